#pragma once

#include <windows.h>

#include <string>

namespace velora::win32 {

// A control's text, UTF-8.
std::string TextOf(HWND window);
void SetText(HWND window, const std::string& text);

}  // namespace velora::win32
