// Code pages through the system's own tables (MultiByteToWideChar).
#include <windows.h>

#include "encoding/ascii_only.h"
#include "platform/code_page.h"

namespace velora::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr UINT kVietnamese = 1258;  // keeps combining marks apart from their letters

// A single-byte code page turns the bytes it does not define into the C1
// controls of the same number (1252's 0x81 into U+0081); they are unknown.
void ReplaceUndefinedBytes(UINT code_page, std::u16string& text) {
    CPINFO info{};
    if (!GetCPInfo(code_page, &info) || info.MaxCharSize != 1) return;
    for (char16_t& c : text) {
        if (c >= 0x80 && c <= 0x9F) c = kReplacement;
    }
}

// Letters followed by combining marks as single characters where Unicode
// has them (normalisation form C).
void Compose(std::u16string& text) {
    const std::wstring wide(text.begin(), text.end());
    const int length =
        NormalizeString(NormalizationC, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0);
    if (length <= 0) return;
    std::wstring composed(static_cast<std::size_t>(length), L'\0');
    const int written =
        NormalizeString(NormalizationC, wide.c_str(), static_cast<int>(wide.size()), composed.data(), length);
    if (written <= 0) return;
    text.assign(composed.begin(), composed.begin() + written);
}

// The whole of `bytes`, or nothing when a byte is not defined.
bool DecodeStrictly(std::string_view bytes, UINT code_page, std::u16string& out) {
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    out.append(wide.begin(), wide.end());
    return true;
}

// Character by character (one byte, or a lead byte and its trail), an
// undefined one as U+FFFD.
std::u16string DecodeEachCharacter(std::string_view bytes, UINT page) {
    std::u16string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const bool lead = IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[at])) && at + 1 < bytes.size();
        const std::size_t length = lead ? 2 : 1;
        if (DecodeStrictly(bytes.substr(at, length), page, out)) {
            at += length;
        } else {
            out.push_back(kReplacement);  // and on after this one byte, as a trail may start anew
            ++at;
        }
    }
    return out;
}

}  // namespace

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    if (bytes.empty()) return {};
    const UINT page = static_cast<UINT>(code_page);
    if (!IsValidCodePage(page)) return encoding::DecodeAsciiOnly(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    if (!DecodeStrictly(bytes, page, out)) out = DecodeEachCharacter(bytes, page);
    ReplaceUndefinedBytes(page, out);
    if (page == kVietnamese) Compose(out);
    return out;
}

}  // namespace velora::platform