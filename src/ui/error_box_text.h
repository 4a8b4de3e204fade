#pragma once

#include <string>
#include <string_view>

namespace velora::ui {

// The standard error box's text: the message with a full stop appended when
// its last character sorts after "." (UTF-8; every character outside ASCII
// does).
std::string ErrorBoxText(std::string_view message);

}  // namespace velora::ui
