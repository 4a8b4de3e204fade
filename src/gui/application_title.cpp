#include "gui/application_title.h"

namespace velora::gui {

QString ApplicationTitle() { return QStringLiteral("Velora Exporter - Tolvi To Velora"); }

}  // namespace velora::gui
