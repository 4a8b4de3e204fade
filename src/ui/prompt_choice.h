#pragma once

namespace velora::ui {

// What ActivePassw does before it asks: run the current prompt as it is,
// reuse it for this call (taking the call's capture mode), or create a new
// one that becomes the current prompt.
enum class PromptChoice { kRunCurrent, kReuseCurrent, kCreate };

// `child_found`: the owner has an MDI child named frmPassword (brought to
// the front); `have_current`: a current prompt exists; `same_owner`: it
// belongs to this call's owner (both may be none). A prompt is reused for
// the same owner rather than a new hidden one made per call.
PromptChoice ChoosePrompt(bool child_found, bool have_current, bool same_owner);

}  // namespace velora::ui
