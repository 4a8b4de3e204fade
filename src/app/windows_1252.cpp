#include "app/windows_1252.h"

#include "encoding/utf8.h"
#include "encoding/windows_1252.h"

namespace velora {
namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

void AppendAsWindows1252(std::string_view text, std::string& out) {
    if (IsAscii(text) || !encoding::IsWellFormedUtf8(text)) {
        out += text;
        return;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
        } else {
            out +=
                static_cast<char>(encoding::Windows1252Byte(encoding::NextCodePoint(text, at)).value_or('?'));
        }
    }
}

}  // namespace velora
