/*
 * Validates and decodes UTF-8 and encodes code points back into it. Utf8SequenceLength is the
 * single check: IsWellFormedUtf8 walks the text with it and NextCodePoint decodes only what it
 * accepts, stepping one byte past anything rejected.
 */
#include "encoding/utf8.h"

namespace velora::encoding {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    // Reads relative to `at`; the lead byte is read before any bounds check, so `at` must be below
    // text.size().
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte (Unicode table 3-7)
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence: stray continuations,
        // overlong two-byte forms or values beyond range.
        return 0;
    }
    // A sequence cut short by the end fails: E2 82 as the last two bytes gives 0.
    if (text.size() - at < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool IsWellFormedUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
        // Consuming one byte lets decoding resume at the next byte.
        ++at;
        return kReplacementCharacter;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) {
        ++at;
        return lead;
    }
    // 0x7F >> length keeps the lead's payload bits: for C3 A9, (0xC3 & 0x1F) << 6 | 0x29 gives
    // U+00E9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return c;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace velora::encoding
