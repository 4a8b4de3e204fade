/*
 * Converts text from one of four server character sets into UTF-8. ToUtf8 checks the id with
 * IsSupportedCharset, clears the output and dispatches. AL32UTF8 and the older UTF8 go through
 * Utf8ToUtf8, with UTF8 also joining CESU-8 surrogate pairs. WE8MSWIN1252 maps each byte through
 * Windows1252Character. AL16UTF16 is read as big-endian 16-bit units. Malformed input is replaced
 * with U+FFFD, never rejected.
 */
#include "db/oracle/charset.h"

#include <string_view>

#include "encoding/utf8.h"
#include "encoding/windows_1252.h"

namespace vdb::oracle {

namespace {

using velora::encoding::AppendUtf8;
using velora::encoding::kReplacementCharacter;

// The older UTF8 character set writes characters above U+FFFF as two
// three-byte surrogates (CESU-8). Returns the code point of such a pair at
// in[i], or 0 when there is none.
char32_t CesuPair(std::span<const std::uint8_t> in, std::size_t i) {
    // The size test comes first, so the reads below stay inside the span. Callers always pass i <
    // in.size(), so the subtraction cannot wrap.
    if (in.size() - i < 6 || in[i] != 0xED || in[i + 3] != 0xED) return 0;
    if (in[i + 1] < 0xA0 || in[i + 1] > 0xAF || (in[i + 2] & 0xC0) != 0x80) return 0;
    if (in[i + 4] < 0xB0 || in[i + 4] > 0xBF || (in[i + 5] & 0xC0) != 0x80) return 0;
    // Worked example: U+1F600 arrives as ED A0 BD ED B8 80. high = 0x3D and low = (0x8 << 6) | 0 =
    // 0x200. The result is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    char32_t high = ((in[i + 1] & 0x0F) << 6) | (in[i + 2] & 0x3F);
    char32_t low = ((in[i + 4] & 0x0F) << 6) | (in[i + 5] & 0x3F);
    return 0x10000 + (high << 10) + low;
}

void Utf8ToUtf8(std::span<const std::uint8_t> in, bool cesu, std::string& out) {
    out.reserve(in.size());
    const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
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
        // A valid pair becomes one four-byte sequence and consumes six bytes. Anything else falls
        // through to the ordinary validation below.
        if (cesu) {
            if (char32_t c = CesuPair(in, i); c != 0) {
                AppendUtf8(c, out);
                i += 6;
                continue;
            }
        }
        const std::size_t length = velora::encoding::Utf8SequenceLength(text, i);
        // A zero length means the sequence at i is invalid. Only that one byte is replaced, and
        // scanning resumes at the next byte.
        if (length == 0) {
            AppendUtf8(kReplacementCharacter, out);
            ++i;
            continue;
        }
        // Valid sequences are copied byte for byte, not decoded and re-encoded.
        out.append(reinterpret_cast<const char*>(in.data() + i), length);
        i += length;
    }
}

// Each input byte yields exactly one character, so no input is rejected.
void Win1252ToUtf8(std::span<const std::uint8_t> in, std::string& out) {
    out.reserve(in.size());
    for (std::uint8_t b : in) {
        AppendUtf8(velora::encoding::Windows1252Character(b), out);
    }
}

void Utf16BeToUtf8(std::span<const std::uint8_t> in, std::string& out) {
    out.reserve(in.size());
    std::size_t units = in.size() / 2;
    auto unit = [&](std::size_t k) { return static_cast<char16_t>(in[2 * k] << 8 | in[2 * k + 1]); };
    for (std::size_t k = 0; k < units; ++k) {
        char16_t u = unit(k);
        // A high surrogate combines only when a low one follows. The k + 1 < units test keeps a
        // high surrogate in the last unit from reading past the end. For example, D83D DE00 gives
        // 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t next = unit(k + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendUtf8(0x10000 + ((char32_t{u} - 0xD800) << 10) + (next - 0xDC00), out);
                ++k;
                continue;
            }
        }
        // A lone surrogate of either kind becomes U+FFFD.
        AppendUtf8(u >= 0xD800 && u <= 0xDFFF ? kReplacementCharacter : char32_t{u}, out);
    }
    // An odd trailing byte cannot form a unit, so it becomes one U+FFFD.
    if (in.size() % 2 != 0) AppendUtf8(kReplacementCharacter, out);
}

}  // namespace

bool IsSupportedCharset(std::uint16_t charset_id) {
    return charset_id == kAl32Utf8 || charset_id == kUtf8 || charset_id == kWe8MsWin1252 ||
           charset_id == kAl16Utf16;
}

// The check comes before out.clear(), so an unknown set leaves out untouched.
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
        // Reached only for kAl16Utf16, because the support check above admits no other id.
        default:
            Utf16BeToUtf8(in, out);
            break;
    }
    return true;
}

}  // namespace vdb::oracle
