/*
 * Turns 8-bit field text into UTF-16 for a cell. FieldTextToWide passes well-formed UTF-8 straight
 * to the UTF-16 converter and sends anything else through DecodeCodePage, using the code page that
 * CodePageOfCharset picks for the font's character-set byte. DecodeCodePage itself only forwards
 * to the platform decoder.
 */
#include "app/code_page_text.h"

#include "encoding/utf8.h"
#include "platform/code_page.h"
#include "workbook/wide_text.h"

namespace velora {

int CodePageOfCharset(std::uint8_t charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 77:
            return kMacCodePage;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return kOemCodePage;
        default:
            // Unlisted bytes, kDefaultCharset (1) among them, fall to the ANSI code page.
            return kAnsiCodePage;
    }
}

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    return platform::DecodeCodePage(bytes, code_page);
}

std::u16string FieldTextToWide(std::string_view text, std::uint8_t charset) {
    // An empty text gives an empty string without asking either decoder.
    if (text.empty()) return {};
    if (encoding::IsWellFormedUtf8(text)) return xls::Utf8ToUtf16(text);
    return DecodeCodePage(text, CodePageOfCharset(charset));
}

}  // namespace velora
