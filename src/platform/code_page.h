#pragma once

#include <string>
#include <string_view>

namespace velora::platform {

// Bytes in a Windows code page (1252, 932, 10000 for Mac Roman, ...) to
// UTF-16, composing characters where the code page has combining marks
// (1258). A byte (or sequence) the code page does not define becomes one
// U+FFFD, and the rest still converts. A code page the system cannot convert
// keeps ASCII and makes every other byte U+FFFD.
std::u16string DecodeCodePage(std::string_view bytes, int code_page);

}  // namespace velora::platform
