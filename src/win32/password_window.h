#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui/password_presenter.h"
#include "ui/password_view.h"
#include "win32/ui_fonts.h"
#include "win32/window_procedure.h"

namespace velora::win32 {

// The password prompt on Win32: a 321 x 131 window without caption bar, with
// a thin border, two lowered bevels around the titled gradient panel
// pnlUtama, the prompt label, a padlock, the "*"-masked entry and OK/Batal.
// A view only: ui::PasswordPresenter decides. The window is hidden after
// each prompt, not destroyed; it is destroyed with its owner window (or
// with this object).
class TfrmPassword final : private ui::PasswordView {
public:
    static constexpr wchar_t kClassName[] = L"TfrmPassword";
    static constexpr int kClientWidth = 321;
    static constexpr int kClientHeight = 131;
    static constexpr const char* kPanelTitle = " Proses ini diproteksi.";
    static constexpr const char* kEntryHint = "Mohon masukkan password. HURUF BESAR & KECIL SAMA";
    // Control identifiers (GetDlgItem on the window finds each).
    static constexpr int kIdPanel = 100;       // pnlUtama
    static constexpr int kIdPrompt = 101;      // lblTextPassword
    static constexpr int kIdImage = 102;       // Image1
    static constexpr int kIdEntry = 103;       // lblPassword
    static constexpr int kIdOK = IDOK;         // btnOK
    static constexpr int kIdBatal = IDCANCEL;  // btnBatal

    TfrmPassword(HWND owner, bool capture_mode);
    ~TfrmPassword() override;
    TfrmPassword(const TfrmPassword&) = delete;
    TfrmPassword& operator=(const TfrmPassword&) = delete;

    // Runs the prompt modally; true when it was confirmed and, in normal
    // mode, the entry matched password. A non-empty caption replaces the
    // prompt label's text. UTF-8.
    bool AskPassword(const std::string& password, const std::string& caption);

    HWND Handle() const { return window_; }
    HWND Owner() const { return owner_; }
    // False once the window is gone (destroyed with its owner).
    bool Alive() const { return window_ != nullptr; }
    bool Running() const { return running_; }
    bool Accepted() const { return presenter_.Accepted(); }
    const std::string& EnteredPassword() const { return presenter_.EnteredPassword(); }
    void SetCaptureMode(bool capture_mode) { presenter_.SetCaptureMode(capture_mode); }

private:
    friend struct WindowProcedure<TfrmPassword>;

    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void BuildControls();
    void AddEntryHint();
    void Paint();
    void OnCommand(int id, int code);

    // ui::PasswordView
    std::string EntryText() const override;
    void ClearEntry() override;
    void SetPromptText(const std::string& text) override;
    void FocusEntry() override;
    void ShowPlainMessage(const std::string& message) override;
    void RunModal() override;
    void CloseWith(ui::PromptResult result) override;

    HWND owner_;
    HWND window_ = nullptr;
    HWND panel_ = nullptr;
    HWND prompt_ = nullptr;
    HWND entry_ = nullptr;
    UiFonts fonts_;
    bool closed_ = true;
    bool running_ = false;
    ui::PasswordPresenter presenter_;
};

}  // namespace velora::win32
