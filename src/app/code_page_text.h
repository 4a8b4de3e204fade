#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velora {

// Code pages the platform would pick for the character sets that name none
// of their own. The tool runs on Indonesian desktops: Western ANSI 1252, OEM
// 850; the Macintosh character set means Mac Roman (10000).
inline constexpr int kAnsiCodePage = 1252;
inline constexpr int kOemCodePage = 850;
inline constexpr int kMacCodePage = 10000;

// The character-set byte of a font description when none is chosen.
inline constexpr std::uint8_t kDefaultCharset = 1;

// The code page that belongs to a font's character set: 0 → 1252,
// 77 → Macintosh, 128 → 932, 129 → 949, 130 → 1361, 134 → 936, 136 → 950,
// 161 → 1253, 162 → 1254, 163 → 1258, 177 → 1255, 178 → 1256, 186 → 1257,
// 204 → 1251, 222 → 874, 238 → 1250, 255 → OEM, anything else → ANSI.
int CodePageOfCharset(std::uint8_t charset);

// Bytes in a Windows code page to UTF-16, composing characters where the code
// page has combining marks (1258). A byte (or sequence) the code page does
// not define becomes one U+FFFD, and the rest still converts.
std::u16string DecodeCodePage(std::string_view bytes, int code_page);

// An 8-bit text taken from a field (display text, edit text, name, label) as
// wide text for a cell whose font has `charset`.
//
// Our drivers hand out texts as UTF-8 already: the embedded database stores
// UTF-8 and the Oracle driver decodes the server character set. Decoding such
// a text once more through a single-byte code page would turn every non-ASCII
// letter into mojibake ("Café" → "CafÃ©"). So a well-formed UTF-8 text is
// taken as Unicode as it stands, and only a text that is not UTF-8 - bytes
// that really are in a legacy code page, for example a snapshot loaded with
// raw Windows-1252 names - is converted with the code page of the font's
// character set. A legacy text that happens to be well-formed UTF-8 is rare
// (it needs a lead byte in 0xC2-0xF4 followed by exactly the right number of
// bytes in 0x80-0xBF) and is read as UTF-8. The UTF-8 text is not normalised:
// the cell holds exactly the characters the database holds.
std::u16string FieldTextToWide(std::string_view text, std::uint8_t charset);

}  // namespace velora
