#pragma once

#include <windows.h>

namespace velora::win32 {

// Shows window and runs the messages until `closed` turns true, with the
// owner disabled meanwhile (as a modal dialog does); dialog keys (Tab,
// Enter, Esc) go through IsDialogMessage. Returns false when the program is
// quitting (WM_QUIT came first; it is posted again for the outer loop).
bool RunModalLoop(HWND window, HWND owner, const bool& closed);

}  // namespace velora::win32
