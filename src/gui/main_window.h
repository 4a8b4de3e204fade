#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/export_clock.h"
#include "app/export_run.h"
#include "app/settings.h"
#include "common/secret_protector.h"
#include "gui/qt_ui_timer.h"
#include "ui/main_window_presenter.h"

class QCheckBox;
class QDateEdit;
class QKeyEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace velora::gui {

class TDatasetGridModel;
class TWindowDialogs;

// What the main window uses from outside; every member has a working
// default, tests replace them.
struct TMainWindowServices {
    // The message boxes; empty: the real ones (TStandardDialogs).
    std::shared_ptr<TWindowDialogs> dialogs;
    // Opens the release-check window; empty: OpenReleaseCheck.
    std::function<void(QWidget* owner)> open_release_check;
    // Shows the new workbook in the file manager; empty: RevealInFileManager.
    std::function<void(const QString& path)> reveal_file;
    // The settings file; empty: the one beside the program.
    std::filesystem::path settings_file;
    // Where the stored password's key lives.
    SecretProtectorOptions protector;
    // The clock the export names its files by.
    TExportClock clock = TExportClock::System();
    // Whether a release address is configured; empty: the deployment's.
    std::function<bool()> release_address_configured;
};

// The operator's window: connection boxes, period and filters, the buttons
// Connect, Disconnect, Preview and "Export to .csv", and the preview grid.
// A view only: what it does on each event is decided by its presenter
// (ui::MainWindowPresenter), which holds the export run. Every control's
// object name is its component name (btnConnect, lblserver, gridExport...).
class TfrmExport_KORDAN_VELORA : public QWidget, private ui::MainWindowView, private ui::MessageBoxes {
    Q_OBJECT

public:
    explicit TfrmExport_KORDAN_VELORA(TMainWindowServices services = {}, QWidget* parent = nullptr);
    ~TfrmExport_KORDAN_VELORA() override;

    // The settings file's name without folder (set when the window shows).
    QString IniFileName() const { return QString::fromStdString(presenter_->IniFileName()); }
    // Set once the window has accepted to close.
    bool Closing() const { return presenter_->Closing(); }
    // True while "Export to .csv" is at work.
    bool Exporting() const { return presenter_->Exporting(); }

    TExportRun& Run() { return presenter_->Run(); }
    TDatasetGridModel& GridModel() { return *grid_model_; }

public Q_SLOTS:
    void btnConnectClick() { presenter_->btnConnectClick(); }
    void btnDisconnectClick() { presenter_->btnDisconnectClick(); }
    void btnPreviewClick() { presenter_->btnPreviewClick(); }
    void btnExportClick() { presenter_->btnExportClick(); }
    void btnCekReleaseClick() { presenter_->btnCekReleaseClick(); }
    void timerCekReleaseTimer() { presenter_->timerCekReleaseTimer(); }
    void LoadIt() { presenter_->LoadIt(); }
    void SaveIt() { presenter_->SaveIt(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildTopStrip();
    QWidget* BuildInputPanel();
    QWidget* BuildConnectionBoxes();
    QWidget* BuildExportBoxes();
    void SetInitialStates();
    void FitGridColumns();
    // The eight boxes of the settings file, in its key order.
    std::array<QLineEdit*, 8> SavedBoxes() const;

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
    bool shown_ = false;
    QElapsedTimer paint_clock_;

    // Top strip and page.
    QFrame* Panel1 = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton* btnCekRelease = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QFrame* Panel3 = nullptr;
    // Connection.
    QPushButton* btnConnect = nullptr;
    QPushButton* btnDisconnect = nullptr;
    QCheckBox* lbldirect = nullptr;
    QLineEdit* lblserver = nullptr;
    QLineEdit* lbluser = nullptr;
    QLineEdit* lblport = nullptr;
    QLineEdit* lblpassw = nullptr;
    QLineEdit* lbldb = nullptr;
    QLineEdit* lbldll = nullptr;
    // Export.
    QLineEdit* lblseparate = nullptr;
    QDateEdit* lbltgl1 = nullptr;
    QDateEdit* lbltgl2 = nullptr;
    QCheckBox* lblmasterbarang = nullptr;
    QLineEdit* lblnoinv = nullptr;
    QLineEdit* lblsls = nullptr;
    QLineEdit* lbldirektori = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnExport = nullptr;
    QProgressBar* lblprogress = nullptr;
    QPlainTextEdit* lbloutput = nullptr;
    QTableView* gridExport = nullptr;
    QTimer* timerCekRelease = nullptr;

    std::unique_ptr<QtUiTimer> release_timer_;
    TDatasetGridModel* grid_model_ = nullptr;
    std::unique_ptr<ui::MainWindowPresenter> presenter_;
};

}  // namespace velora::gui
