/*
 * Decides the password prompt. AskPassword arms it and blocks in RunModal, btnOKClick accepts or
 * refuses the entry, and FormClose, reached on every close, resets the label and drops the
 * expected password.
 */
#include "ui/password_presenter.h"

#include "ui/password_compare.h"

namespace velora::ui {

PasswordPresenter::PasswordPresenter(PasswordView& view, bool capture_mode)
    : view_(view), capture_mode_(capture_mode) {}

bool PasswordPresenter::AskPassword(const std::string& password, const std::string& caption) {
    accepted_ = false;
    expected_password_ = password;
    if (!caption.empty()) view_.SetPromptText(caption);
    // Blocks until the window closes; accepted_ then holds what btnOKClick or FormClose left in
    // it.
    view_.RunModal();
    return accepted_;
}

void PasswordPresenter::FormShow() {
    view_.FocusEntry();
    view_.ClearEntry();
}

void PasswordPresenter::btnOKClick() {
    // Capture mode takes any entry unchecked, an empty one included.
    if (capture_mode_) {
        accepted_ = true;
        entered_password_ = view_.EntryText();
        view_.CloseWith(PromptResult::kOk);
        return;
    }
    if (!PasswordsMatch(view_.EntryText(), expected_password_)) {
        view_.ShowPlainMessage(kMismatchMessage);
        view_.ClearEntry();
        view_.FocusEntry();
        return;  // the window stays open for another try
    }
    accepted_ = true;
    view_.CloseWith(PromptResult::kOk);
}

void PasswordPresenter::FormClose(PromptResult result) {
    // An OK close keeps accepted_ true; expected_password_ is cleared on either result.
    if (result == PromptResult::kCancel) accepted_ = false;
    expected_password_.clear();
    view_.SetPromptText(kLaterPrompt);
    view_.ClearEntry();
}

}  // namespace velora::ui
