/*
 * Hands the prompt to the platform console's hidden-line reader and returns its result unchanged.
 */
#include "cli/password_prompt.h"

#include "platform/console.h"

namespace velora::cli {

std::optional<std::string> PromptPassword(const std::string& prompt) {
    return platform::ReadHiddenLine(prompt);
}

}  // namespace velora::cli
