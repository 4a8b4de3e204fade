#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/export_clock.h"
#include "app/export_run.h"
#include "common/secret_protector.h"
#include "ui/main_window_view.h"
#include "ui/message_boxes.h"
#include "ui/ui_timer.h"

namespace velora::ui {

// Where the main window's presenter keeps its settings and what it asks of
// the machine.
struct MainWindowSetup {
    // Empty: the settings file beside the program.
    std::filesystem::path settings_file;
    SecretProtectorOptions protector;
    TExportClock clock = TExportClock::System();
    // Whether the developer marker exists; empty: the machine's marker.
    std::function<bool()> developer_marker_exists;
    // Whether a release address is configured; empty: the deployment's.
    std::function<bool()> release_address_configured;
};

// Everything the operator's window decides, whatever toolkit draws it: the
// handlers of the window, its buttons, its timer and its settings, over the
// export run (TExportRun). The view calls the handlers from its events.
class MainWindowPresenter {
public:
    // `timerCekRelease` is the view's one-shot 500 ms timer; the view calls
    // timerCekReleaseTimer when it fires.
    MainWindowPresenter(MainWindowView& view, MessageBoxes& boxes, UiTimer& timerCekRelease,
                        MainWindowSetup setup);
    ~MainWindowPresenter();
    MainWindowPresenter(const MainWindowPresenter&) = delete;
    MainWindowPresenter& operator=(const MainWindowPresenter&) = delete;

    // The window is shown for the first time.
    void FormShow();
    // The window is asked to close: false while an export or a database
    // call runs (the window then closes when it ends), else saves the
    // settings and accepts.
    bool FormCloseQuery();
    // Reads the settings file into the eight boxes / writes them to it (the
    // view calls SaveIt when any of the eight boxes loses the focus). A
    // failure goes to the error box.
    void LoadIt();
    void SaveIt();

    void btnConnectClick();
    void btnDisconnectClick();
    void btnPreviewClick();
    void btnExportClick();
    void btnCekReleaseClick();
    void timerCekReleaseTimer();
    // Cancel or Esc while a database call waits: the call ends and nothing
    // of it is kept (no file of a cancelled export); the session, out of
    // step with the server then, is closed. Nothing when no call waits.
    void CancelClick();

    // The settings file's name without folder (set by FormShow).
    const std::string& IniFileName() const { return ini_file_name_; }
    // Set once the window has accepted to close.
    bool Closing() const { return closing_; }
    // True while "Export to .csv" is at work.
    bool Exporting() const { return exporting_; }
    // True while any handler that reaches the database is at work.
    bool Busy() const { return busy_; }

    TExportRun& Run() { return *run_; }

private:
    TExportRunEvents RunEvents();
    // Runs a database step: no other step starts meanwhile, the window stays
    // responsive while the database waits, and a close or release check
    // asked for meanwhile happens after it.
    void RunBusy(const std::function<void()>& step);
    void AfterBusy();
    bool CancelCheck();
    void DropCancelledSession();
    // Runs a handler; an error it raises goes to the error box.
    void Guarded(const std::function<void()>& handler);

    MainWindowView& view_;
    MessageBoxes& boxes_;
    UiTimer& timerCekRelease_;
    MainWindowSetup setup_;
    SecretProtector protector_;
    std::string ini_file_name_;
    bool closing_ = false;
    bool busy_ = false;
    bool exporting_ = false;
    bool cancel_requested_ = false;
    bool close_after_busy_ = false;
    bool release_check_after_busy_ = false;
    std::vector<std::string> files_written_;  // by the running export
    std::unique_ptr<TExportRun> run_;
};

}  // namespace velora::ui
