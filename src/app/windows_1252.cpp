#include "app/windows_1252.h"

#include <cstdint>

#include "app/code_page_text.h"

namespace velora {
namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the code page defines none.
// Bytes 0xA0 to 0xFF are the Latin-1 characters of the same number.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char ByteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes the character at `at` of a well-formed UTF-8 text and moves past it.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> extra);
    for (; extra > 0; --extra) c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return c;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

void AppendAsWindows1252(std::string_view text, std::string& out) {
    if (IsAscii(text) || !IsWellFormedUtf8(text)) {
        out += text;
        return;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
        } else {
            out += ByteFor(NextCharacter(text, at));
        }
    }
}

}  // namespace velora
