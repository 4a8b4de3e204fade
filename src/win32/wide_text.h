#pragma once

#include <string>
#include <string_view>

namespace velora::win32 {

// The windows speak UTF-16; the presenters speak UTF-8.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

}  // namespace velora::win32
