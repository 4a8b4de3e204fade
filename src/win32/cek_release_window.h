#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/release_window_presenter.h"
#include "ui/release_window_view.h"
#include "update/command_starter.h"
#include "update/log_clock.h"
#include "update/release_check.h"
#include "win32/ui_fonts.h"
#include "win32/window_procedure.h"
#include "win32/window_timer.h"

namespace velora::win32 {

// What the release window runs on; every empty member takes the program's
// own: the running program and the deployment's key, the deployment's
// release address, the operator's clock, a detached start of the script,
// and PostQuitMessage as the end of the program (the message loop stops
// without a close request).
struct TReleaseWindowOptions {
    std::optional<update::ReleaseCheckSetup> setup;
    std::string url;
    std::shared_ptr<const update::LogClock> clock;
    std::shared_ptr<update::CommandStarter> starter;
    std::function<void()> end_program;
};

// The release-check window on Win32: address box, "Cek Release", progress
// bar, "Tutup", the log and the hidden script box, with timerCek and
// timerTutup. No buttons in its title bar; Esc and Enter do nothing. A view
// only: ui::ReleaseWindowPresenter decides.
class TfrmCekRelease final : private ui::ReleaseWindowView {
public:
    static constexpr wchar_t kClassName[] = L"TfrmCekRelease";
    static constexpr const char* kCaption = "Cek Release Update";
    // Control identifiers (GetDlgItem on the window finds each).
    static constexpr int kIdLabel1 = 200;
    static constexpr int kIdUrl = 201;         // lblurl
    static constexpr int kIdCekRelease = 202;  // btnCekRelease
    static constexpr int kIdProgress = 203;    // progressbar
    static constexpr int kIdTutup = 204;       // btnTutup
    static constexpr int kIdLog = 205;         // lblLog
    static constexpr int kIdFile = 206;        // lblfile (hidden)

    TfrmCekRelease(HWND owner, TReleaseWindowOptions options);
    ~TfrmCekRelease() override;
    TfrmCekRelease(const TfrmCekRelease&) = delete;
    TfrmCekRelease& operator=(const TfrmCekRelease&) = delete;

    // Shows the window modally over its owner until it closes.
    void RunModal();
    HWND Handle() const { return window_; }

private:
    friend struct WindowProcedure<TfrmCekRelease>;

    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void BuildControls(const std::string& url);
    void OnCommand(int id, int code);
    void OnTimer(UINT_PTR id);
    HWND Item(int id) const { return GetDlgItem(window_, id); }

    // ui::ReleaseWindowView
    void AppendLogLine(const std::string& line) override;
    void SetProgress(int percent) override;
    void SetCheckEnabled(bool enabled) override;
    void SetScriptText(const std::string& text) override;
    std::string Url() const override;
    void Close() override;
    void ShowError(const std::string& message) override;

    HWND owner_;
    HWND window_ = nullptr;
    UiFonts fonts_;
    bool closed_ = true;
    std::unique_ptr<WindowTimer> timerCek;
    std::unique_ptr<WindowTimer> timerTutup;
    std::unique_ptr<ui::ReleaseWindowPresenter> presenter_;
};

// Runs one release check in its own window, destroyed when it closes.
void RunReleaseCheckWindow(HWND owner, TReleaseWindowOptions options = {});

}  // namespace velora::win32
