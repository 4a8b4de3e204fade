#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The engine's headers come before <windows.h>, whose RGB macro would
// rewrite the workbook's TXLSStyleColor::RGB.
#include "app/export_clock.h"
#include "common/secret_protector.h"
#include "ui/main_window_presenter.h"

#include <windows.h>

#include "win32/dataset_list_view.h"
#include "win32/ui_fonts.h"
#include "win32/window_procedure.h"
#include "win32/window_timer.h"

namespace velora::win32 {

// What the main window uses from outside; every empty member takes the
// program's own (tests replace them).
struct TMainWindowServices {
    // The three kinds of message; empty: the message boxes (error box,
    // plain message, ShowInfo with its tone).
    std::function<void(HWND owner, const std::string& message)> show_error;
    std::function<void(HWND owner, const std::string& message)> show_message;
    std::function<void(HWND owner, const std::string& message)> show_information;
    // Opens the release-check window; empty: RunReleaseCheckWindow.
    std::function<void(HWND owner)> open_release_check;
    // Shows the new workbook; empty: Explorer with the file selected.
    std::function<void(const std::string& path)> reveal_file;
    // The settings file; empty: the one beside the program.
    std::filesystem::path settings_file;
    SecretProtectorOptions protector;
    TExportClock clock = TExportClock::System();
    std::function<bool()> release_address_configured;
    std::function<bool()> developer_marker_exists;
};

// The operator's window on Win32: the connection boxes, period and filters,
// Connect, Disconnect, Preview and "Export to .csv", the progress bar, the
// page control and the preview grid (a virtual list view over the open
// query). Captions, disabled boxes and tab order are the Qt window's. A view
// only: ui::MainWindowPresenter decides.
class TfrmExport_KORDAN_VELORA final : private ui::MainWindowView, private ui::MessageBoxes {
public:
    static constexpr wchar_t kClassName[] = L"TfrmExport_KORDAN_VELORA";
    static constexpr const char* kCaption = "Export KORDAN VELORA - RELEASE 21.04.2017";
    // Control identifiers (GetDlgItem on the window finds each).
    enum Id : int {
        kPanel1 = 300,
        kLabel14,
        kBtnCekRelease,
        kPageControl1,
        kLblServer,
        kLblUser,
        kLblPassw,
        kLblPort,
        kLblDb,
        kLblDll,
        kLblDirect,
        kBtnConnect,
        kBtnDisconnect,
        kLblTgl1,
        kLblTgl2,
        kLblNoInv,
        kLblSls,
        kLblDirektori,
        kLblSeparate,
        kLblMasterBarang,
        kBtnPreview,
        kBtnExport,
        kLblProgress,
        kGridExport,
        kLblOutput,
        kFirstCaption = 400,  // the boxes' caption labels, in layout order
    };

    explicit TfrmExport_KORDAN_VELORA(TMainWindowServices services = {});
    ~TfrmExport_KORDAN_VELORA() override;
    TfrmExport_KORDAN_VELORA(const TfrmExport_KORDAN_VELORA&) = delete;
    TfrmExport_KORDAN_VELORA& operator=(const TfrmExport_KORDAN_VELORA&) = delete;

    // Shows the window (centred) and runs FormShow.
    void Show(int show_command = SW_SHOWNORMAL);
    HWND Handle() const { return window_; }
    // The program's message loop until the window is gone or WM_QUIT.
    static int RunMessageLoop(HWND window);
    ui::MainWindowPresenter& Presenter() { return *presenter_; }

private:
    friend struct WindowProcedure<TfrmExport_KORDAN_VELORA>;

    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void BuildControls();
    void BuildTopStrip();
    void BuildConnectionBoxes();
    void BuildExportBoxes();
    void BuildFrames();
    void SetInitialStates();
    void OnCommand(int id, int code);
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    std::array<int, 8> SavedBoxes() const;
    void OnClose();

    // ui::MainWindowView
    Settings BoxTexts() const override;
    void SetBoxTexts(const Settings& settings) override;
    TExportRequest ExportRequest() const override;
    void SetButtons(const TButtonStates& buttons) override;
    void ShowProgress(std::int64_t position, std::int64_t max) override;
    void SelectFirstPage() override;
    void SetExporting(bool exporting) override;
    void KeepPainting() override;
    void KeepResponsive() override;
    void CloseLater() override;
    void OpenReleaseCheck() override;
    void RevealFile(const std::string& path) override;
    void CopyToClipboard(const std::string& text) override;
    // ui::MessageBoxes
    void ShowError(const std::string& message) override;
    void ShowMessage(const std::string& message) override;
    void ShowInformation(const std::string& message) override;

    TMainWindowServices services_;
    HWND window_ = nullptr;
    UiFonts fonts_;
    HBRUSH greyed_brush_ = nullptr;
    bool shown_ = false;
    DWORD last_paint_ = 0;
    int next_caption_id_ = kFirstCaption;
    std::unique_ptr<WindowTimer> timerCekRelease;
    std::unique_ptr<ui::MainWindowPresenter> presenter_;
    std::unique_ptr<DatasetListView> gridExport;
};

}  // namespace velora::win32
