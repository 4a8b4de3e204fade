#pragma once

#include <windows.h>

#include <string>

namespace velora::win32 {

// Opens Explorer on the file's folder with the file selected.
void RevealInExplorer(const std::string& path);

// Puts text on the clipboard (Unicode text), over window; false when the
// clipboard could not be had.
bool CopyTextToClipboard(HWND window, const std::string& text);

}  // namespace velora::win32
