/*
 * Checks the whole text once; only well-formed UTF-8 is converted, one character at a time through
 * NextWindows1252Byte, which moves `at` past each character it reads.
 */
#include "app/windows_1252.h"

#include "encoding/utf8.h"
#include "encoding/windows_1252.h"

namespace velora {

void AppendAsWindows1252(std::string_view text, std::string& out) {
    if (!encoding::IsWellFormedUtf8(text)) {
        out += text;
        return;
    }
    for (std::size_t at = 0; at < text.size();) out += encoding::NextWindows1252Byte(text, at);
}

}  // namespace velora
