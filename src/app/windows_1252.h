#pragma once

#include <string>
#include <string_view>

namespace velora {

// Appends a text in Windows-1252, the single-byte code page of the
// installations that import the sales file. A well-formed UTF-8 text (what
// our drivers hand out) is converted character by character, and each
// character the code page lacks becomes one "?". A text that is not
// well-formed UTF-8 holds legacy single-byte text already and is copied as
// it stands.
void AppendAsWindows1252(std::string_view text, std::string& out);

}  // namespace velora
