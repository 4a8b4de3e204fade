/*
 * Escapes text for a terminal byte by byte. TerminalSafe keeps printable ASCII, line feed and tab,
 * and copies whole UTF-8 sequences that Utf8Length accepts. Every other byte is written as \xNN
 * and the scan moves on by one byte. So a broken sequence is escaped only at its lead byte, and
 * the bytes after it are checked again on their own.
 */
#include "cli/terminal_text.h"

#include <cstdio>

namespace velora::cli {
namespace {

// The length of the valid UTF-8 sequence starting at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    // Lead bytes C0, C1 and F5 or above fall to the else branch, since they could only give
    // overlong or out-of-range values.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // C1 controls (U+0080-U+009F) act on terminals too.
    const bool c1 = value >= 0x80 && value <= 0x9F;
    // Overlong forms fail the minimum check: E0 80 80 decodes to 0, which is below 0x800.
    if (value < minimum || value > 0x10FFFF || surrogate || c1) return 0;
    return length;
}

void AppendHex(unsigned char byte, std::string& out) {
    char hex[5];
    // The buffer holds backslash, x, two hex digits and the terminator. ESC (0x1B) becomes \x1B.
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t') {
            out += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = byte >= 0x80 ? Utf8Length(text, at) : 0; length != 0) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            AppendHex(byte, out);
            ++at;
        }
    }
    return out;
}

}  // namespace velora::cli
