#pragma once

#include <optional>
#include <string>

namespace velora::cli {

// Asks for a password on the controlling terminal without echoing it.
// Nothing when there is no terminal to ask on (a scheduled run, a pipe).
std::optional<std::string> PromptPassword(const std::string& prompt);

}  // namespace velora::cli
