#pragma once

#include <string>
#include <string_view>

namespace velora::cli {

// Outside text made safe to print on a terminal: control bytes (but line
// feed and tab), DEL and
// bytes that are not part of valid UTF-8 are written as \xNN, so they
// cannot move the cursor or change the terminal's state.
std::string TerminalSafe(std::string_view text);

}  // namespace velora::cli
