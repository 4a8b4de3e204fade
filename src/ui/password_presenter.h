#pragma once

#include <string>

#include "ui/password_view.h"

namespace velora::ui {

// The password prompt's decisions: the comparison (a to z without letter
// case), capture mode, and the prompt label's texts. The window is hidden
// after each prompt, never destroyed by it.
class PasswordPresenter {
public:
    static constexpr const char* kFirstPrompt = "Mohon password anda :";
    static constexpr const char* kLaterPrompt = "Your Password please : ";
    static constexpr const char* kMismatchMessage = "Password tidak sama";

    PasswordPresenter(PasswordView& view, bool capture_mode);

    // Runs the prompt modally; true when it was confirmed and, in normal
    // mode, the entry matched `password`. A non-empty caption replaces the
    // prompt label's text.
    bool AskPassword(const std::string& password, const std::string& caption);
    // The window is shown.
    void FormShow();
    // OK: accepts (capture mode, or a matching entry) or keeps the window
    // open for another try.
    void btnOKClick();
    // Every close of the window ends here, whatever its cause.
    void FormClose(PromptResult result);

    bool Accepted() const { return accepted_; }
    const std::string& ExpectedPassword() const { return expected_password_; }
    const std::string& EnteredPassword() const { return entered_password_; }
    bool CaptureMode() const { return capture_mode_; }
    // A prompt reused by a later call takes that call's mode.
    void SetCaptureMode(bool capture_mode) { capture_mode_ = capture_mode; }

private:
    PasswordView& view_;
    bool accepted_ = false;
    std::string expected_password_;
    std::string entered_password_;
    bool capture_mode_ = false;
};

}  // namespace velora::ui
