#pragma once

#include <windows.h>

#include <string>

namespace velora::win32 {

// A plain message: the application title, no icon, an OK button.
void ShowPlainMessage(HWND owner, const std::string& message);
// The standard error box: the application title, a stop icon, the message
// with its full stop (ui::ErrorBoxText), an OK button.
void ShowErrorBox(HWND owner, const std::string& message);

}  // namespace velora::win32
