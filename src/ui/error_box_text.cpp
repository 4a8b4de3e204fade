#include "ui/error_box_text.h"

namespace velora::ui {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The last byte of a multi-byte character is >= 0x80: after "." as well.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

}  // namespace velora::ui
