#pragma once

#include <QString>

namespace velora::gui {

// Shows a file in the desktop's file manager with the file selected, through
// the freedesktop.org file-manager interface on the session bus when a file
// manager offers it (or can be started for it); otherwise opens the file's
// folder with the desktop's default handler. Does not wait for the file
// manager, and a desktop without any file manager is not an error.
void RevealInFileManager(const QString& path);

}  // namespace velora::gui
