#include "app/code_page_text.h"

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
            return kAnsiCodePage;
    }
}

bool IsWellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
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
            return false;
        }
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    return platform::DecodeCodePage(bytes, code_page);
}

std::u16string FieldTextToWide(std::string_view text, std::uint8_t charset) {
    if (text.empty()) return {};
    if (IsWellFormedUtf8(text)) return xls::Utf8ToUtf16(text);
    return DecodeCodePage(text, CodePageOfCharset(charset));
}

}  // namespace velora
