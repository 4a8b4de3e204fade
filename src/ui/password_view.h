#pragma once

#include <string>

namespace velora::ui {

// How the password prompt closed.
enum class PromptResult { kOk, kCancel };

// What the password prompt's presenter needs from the window of a toolkit.
class PasswordView {
public:
    virtual ~PasswordView() = default;

    virtual std::string EntryText() const = 0;
    virtual void ClearEntry() = 0;
    // The prompt label (lblTextPassword).
    virtual void SetPromptText(const std::string& text) = 0;
    // Gives the entry the focus when it can take it.
    virtual void FocusEntry() = 0;
    // A plain message with the application title over the prompt.
    virtual void ShowPlainMessage(const std::string& message) = 0;
    // Shows the window modally; returns once it has closed (hidden).
    virtual void RunModal() = 0;
    // Closes the modal window with this result; the view then calls the
    // presenter's FormClose, as for every other close.
    virtual void CloseWith(PromptResult result) = 0;
};

}  // namespace velora::ui
