#include "db/oracle/charset.h"

namespace vdb::oracle {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F. The five bytes Windows leaves unassigned map
// to the C1 controls of the same value, so that no byte is lost.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendCodePoint(char32_t c, std::string& out) {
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

// Length of the well-formed UTF-8 sequence at in[i], 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t ValidSequenceLength(std::span<const std::uint8_t> in, std::size_t i) {
    std::uint8_t b0 = in[i];
    std::size_t length;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (in.size() - i < length) return 0;
    if (in[i + 1] < low || in[i + 1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((in[i + k] & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The older UTF8 character set writes characters above U+FFFF as two
// three-byte surrogates (CESU-8). Returns the code point of such a pair at
// in[i], or 0 when there is none.
char32_t CesuPair(std::span<const std::uint8_t> in, std::size_t i) {
    if (in.size() - i < 6 || in[i] != 0xED || in[i + 3] != 0xED) return 0;
    if (in[i + 1] < 0xA0 || in[i + 1] > 0xAF || (in[i + 2] & 0xC0) != 0x80) return 0;
    if (in[i + 4] < 0xB0 || in[i + 4] > 0xBF || (in[i + 5] & 0xC0) != 0x80) return 0;
    char32_t high = ((in[i + 1] & 0x0F) << 6) | (in[i + 2] & 0x3F);
    char32_t low = ((in[i + 4] & 0x0F) << 6) | (in[i + 5] & 0x3F);
    return 0x10000 + (high << 10) + low;
}

void Utf8ToUtf8(std::span<const std::uint8_t> in, bool cesu, std::string& out) {
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] < 0x80) {
            // Runs of ASCII (most texts are nothing else) go in one append.
            std::size_t end = i + 1;
            while (end < in.size() && in[end] < 0x80) ++end;
            out.append(reinterpret_cast<const char*>(in.data() + i), end - i);
            i = end;
            continue;
        }
        if (cesu) {
            if (char32_t c = CesuPair(in, i); c != 0) {
                AppendCodePoint(c, out);
                i += 6;
                continue;
            }
        }
        std::size_t length = ValidSequenceLength(in, i);
        if (length == 0) {
            AppendCodePoint(kReplacement, out);
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(in.data() + i), length);
        i += length;
    }
}

void Win1252ToUtf8(std::span<const std::uint8_t> in, std::string& out) {
    out.reserve(in.size());
    for (std::uint8_t b : in) {
        if (b >= 0x80 && b < 0xA0) {
            AppendCodePoint(kWin1252High[b - 0x80], out);
        } else {
            AppendCodePoint(b, out);
        }
    }
}

void Utf16BeToUtf8(std::span<const std::uint8_t> in, std::string& out) {
    out.reserve(in.size());
    std::size_t units = in.size() / 2;
    auto unit = [&](std::size_t k) { return static_cast<char16_t>(in[2 * k] << 8 | in[2 * k + 1]); };
    for (std::size_t k = 0; k < units; ++k) {
        char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t next = unit(k + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendCodePoint(0x10000 + ((char32_t{u} - 0xD800) << 10) + (next - 0xDC00), out);
                ++k;
                continue;
            }
        }
        AppendCodePoint(u >= 0xD800 && u <= 0xDFFF ? kReplacement : char32_t{u}, out);
    }
    if (in.size() % 2 != 0) AppendCodePoint(kReplacement, out);
}

}  // namespace

bool IsSupportedCharset(std::uint16_t charset_id) {
    return charset_id == kAl32Utf8 || charset_id == kUtf8 || charset_id == kWe8MsWin1252 ||
           charset_id == kAl16Utf16;
}

bool ToUtf8(std::uint16_t charset_id, std::span<const std::uint8_t> in, std::string& out) {
    if (!IsSupportedCharset(charset_id)) return false;
    out.clear();
    switch (charset_id) {
        case kAl32Utf8:
            Utf8ToUtf8(in, false, out);
            break;
        case kUtf8:
            Utf8ToUtf8(in, true, out);
            break;
        case kWe8MsWin1252:
            Win1252ToUtf8(in, out);
            break;
        default:
            Utf16BeToUtf8(in, out);
            break;
    }
    return true;
}

}  // namespace vdb::oracle
