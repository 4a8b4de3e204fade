#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velora::encoding {

// Windows-1252, the single-byte code page of the installations that import
// the sales file and of WE8MSWIN1252 databases.

// The character of a byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of the same value, so
// that no byte is lost.
char32_t Windows1252Character(std::uint8_t byte);

// The byte of a character; none for a character the code page lacks
// (the C1 controls included).
std::optional<std::uint8_t> Windows1252Byte(char32_t c);

// The byte of the character of UTF-8 `text` at `at`, moving `at` past it;
// '?' for a character the code page lacks (and for a byte that starts no
// well-formed sequence).
char NextWindows1252Byte(std::string_view text, std::size_t& at);

}  // namespace velora::encoding
