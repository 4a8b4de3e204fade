#pragma once

// Helpers for the Windows sources of this folder and the Win32 views
// (src/win32/wide_text.cpp): UTF-8 <-> UTF-16 and the system's own words for
// an error code.

#include <string>
#include <string_view>

namespace velora::platform::windows {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// FormatMessageW's text for a GetLastError() or WSAGetLastError() code,
// without the trailing period and line end.
std::string SystemMessage(unsigned long code);

}  // namespace velora::platform::windows
