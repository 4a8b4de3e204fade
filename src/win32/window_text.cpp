/*
 * Reads and writes a window's text, converting between UTF-16 and UTF-8.
 */
#include "win32/window_text.h"

#include "win32/wide_text.h"

namespace velora::win32 {

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The extra element holds the terminator; resizing to the copied count drops it and any
    // shortfall from the reported length.
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return Utf8(text);
}

void SetText(HWND window, const std::string& text) { SetWindowTextW(window, Wide(text).c_str()); }

}  // namespace velora::win32
