#pragma once

#include <string>
#include <string_view>

namespace xls {

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence
// (stray continuation byte, overlong form, surrogate code point, value above
// U+10FFFF, truncated sequence) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace xls
