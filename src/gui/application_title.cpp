#include "gui/application_title.h"

#include "ui/application_title.h"

namespace velora::gui {

QString ApplicationTitle() { return QString::fromUtf8(ui::kApplicationTitle); }

}  // namespace velora::gui
