#pragma once

#include <QString>

namespace velora::gui {

// The application's title, the caption of the error box and of plain
// messages. The program makes it the Qt application name, which those
// messages read; as the display name Qt would append it to every window
// caption.
QString ApplicationTitle();

}  // namespace velora::gui
