/*
 * Picks the prompt: with no current prompt one is created; a found child runs it; otherwise
 * ownership decides.
 */
#include "ui/prompt_choice.h"

namespace velora::ui {

PromptChoice ChoosePrompt(bool child_found, bool have_current, bool same_owner) {
    if (!have_current) return PromptChoice::kCreate;
    if (child_found) return PromptChoice::kRunCurrent;
    return same_owner ? PromptChoice::kReuseCurrent : PromptChoice::kCreate;
}

}  // namespace velora::ui
