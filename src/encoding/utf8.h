#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velora::encoding {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence that starts at `at` (1 for
// ASCII), or 0 when none does: a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF or a sequence cut short.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// True when `text` is well-formed UTF-8 throughout. Plain ASCII is.
bool IsWellFormedUtf8(std::string_view text);

// The character at `at`, moving `at` past it; where no well-formed sequence
// starts, U+FFFD for that one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

// Appends `c` (at most U+10FFFF) in UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace velora::encoding
