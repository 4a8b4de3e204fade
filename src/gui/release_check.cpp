#include "gui/release_check.h"

namespace velora::gui {

// The release-check window is not part of this build yet: the timer and the
// button open nothing until it is wired in here.
void OpenReleaseCheck(QWidget* /*owner*/) {}

}  // namespace velora::gui
