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

class QCheckBox;
class QDateEdit;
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
};

// The operator's window: connection boxes, period and filters, the buttons
// Connect, Disconnect, Preview and "Export to .csv", and the preview grid.
// It only wires its controls to the export run (TExportRun), which holds the
// connection, the queries and the export itself. Every control's object name
// is its component name (btnConnect, lblserver, gridExport...).
class TfrmExport_KORDAN_VELORA : public QWidget {
    Q_OBJECT

public:
    explicit TfrmExport_KORDAN_VELORA(TMainWindowServices services = {}, QWidget* parent = nullptr);
    ~TfrmExport_KORDAN_VELORA() override;

    // The settings file's name without folder (set when the window shows).
    const QString& IniFileName() const { return ini_file_name_; }
    // Set once the window has accepted to close.
    bool Closing() const { return closing_; }
    // True while "Export to .csv" is at work.
    bool Exporting() const { return exporting_; }

    TExportRun& Run() { return *run_; }
    TDatasetGridModel& GridModel() { return *grid_model_; }

public Q_SLOTS:
    void btnConnectClick();
    void btnDisconnectClick();
    void btnPreviewClick();
    void btnExportClick();
    void btnCekReleaseClick();
    void timerCekReleaseTimer();
    // Reads the settings file into the eight boxes / writes them to it.
    void LoadIt();
    void SaveIt();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildTopStrip();
    QWidget* BuildInputPanel();
    QWidget* BuildConnectionBoxes();
    QWidget* BuildExportBoxes();
    void SetInitialStates();
    void FormShow();
    bool FormCloseQuery();

    TExportRunEvents RunEvents();
    void SetButtons(const TButtonStates& buttons);
    void ShowProgress(std::int64_t position, std::int64_t max);
    void KeepPainting();
    void FitGridColumns();

    // The eight boxes of the settings file, in its key order.
    std::array<QLineEdit*, 8> SavedBoxes() const;
    Settings BoxTexts() const;
    void SetBoxTexts(const Settings& settings);
    TExportFilter Filter() const;

    // Runs a handler; an error it raises goes to the standard error box.
    void Guarded(const std::function<void()>& handler);
    void ShowError(const QString& message);

    TMainWindowServices services_;
    std::filesystem::path settings_path_;
    SecretProtector protector_;
    QString ini_file_name_;
    bool closing_ = false;
    bool shown_ = false;
    bool exporting_ = false;
    bool close_after_export_ = false;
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

    std::unique_ptr<TExportRun> run_;
    TDatasetGridModel* grid_model_ = nullptr;
};

}  // namespace velora::gui
