/*
 * Maps each input byte to one UTF-16 unit, keeping bytes below 0x80 and turning every other byte
 * into U+FFFD.
 */
#include "encoding/ascii_only.h"

#include "encoding/utf8.h"

namespace velora::encoding {

std::u16string DecodeAsciiOnly(std::string_view bytes) {
    constexpr auto kReplacement = static_cast<char16_t>(kReplacementCharacter);
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement);
    }
    return out;
}

}  // namespace velora::encoding
