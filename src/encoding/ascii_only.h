#pragma once

#include <string>
#include <string_view>

namespace velora::encoding {

// Bytes of an unknown 8-bit code page as UTF-16: ASCII stays, every other
// byte becomes U+FFFD.
std::u16string DecodeAsciiOnly(std::string_view bytes);

}  // namespace velora::encoding
