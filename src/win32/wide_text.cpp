/*
 * Passes UTF-8 and UTF-16 conversions on to the platform's Windows text helpers.
 */
#include "win32/wide_text.h"

#include "platform/windows_text.h"

namespace velora::win32 {

std::wstring Wide(std::string_view text) { return platform::windows::WideFromUtf8(text); }

std::string Utf8(std::wstring_view text) { return platform::windows::Utf8FromWide(text); }

}  // namespace velora::win32
