#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace xls {

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence
// (stray continuation byte, overlong form, surrogate code point, value above
// U+10FFFF, truncated sequence) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Equal texts, compared bytewise at once: the standard comparison of 16-bit
// strings goes one unit at a time, which hot look-ups feel.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace xls
