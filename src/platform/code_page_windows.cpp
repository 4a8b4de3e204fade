// Code pages through the system's own tables (MultiByteToWideChar).
#include <windows.h>

#include "platform/code_page.h"

namespace velora::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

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

std::u16string DecodeAsciiOnly(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement);
    }
    return out;
}

}  // namespace

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    if (bytes.empty()) return {};
    const UINT page = static_cast<UINT>(code_page);
    if (!IsValidCodePage(page)) return DecodeAsciiOnly(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    if (DecodeStrictly(bytes, page, out)) return out;
    // Character by character (one byte, or a lead byte and its trail), an
    // undefined one as U+FFFD.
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

}  // namespace velora::platform
