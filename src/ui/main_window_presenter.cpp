#include "ui/main_window_presenter.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/developer_marker.h"
#include "common/settings_location.h"
#include "db/errors.h"
#include "update/release_settings.h"

namespace velora::ui {

MainWindowPresenter::MainWindowPresenter(MainWindowView& view, MessageBoxes& boxes, UiTimer& timerCekRelease,
                                         MainWindowSetup setup)
    : view_(view),
      boxes_(boxes),
      timerCekRelease_(timerCekRelease),
      setup_(std::move(setup)),
      protector_(setup_.protector) {
    if (setup_.settings_file.empty()) setup_.settings_file = SettingsFileLocationForWriting();
    if (!setup_.developer_marker_exists) setup_.developer_marker_exists = DeveloperMarkerExists;
    if (!setup_.release_address_configured)
        setup_.release_address_configured = update::ReleaseAddressConfigured;
    run_ = std::make_unique<TExportRun>(RunEvents(), setup_.clock);
    run_->Connection().SetCancelCheck([this] { return CancelCheck(); });
    run_->MasterExporter().AfterDetailRow = [this](TDataset2Excel&, const xls::IXLSRange&, std::int64_t) {
        view_.KeepPainting();
    };
}

MainWindowPresenter::~MainWindowPresenter() = default;

TExportRunEvents MainWindowPresenter::RunEvents() {
    TExportRunEvents events;
    events.info = [this](const std::string& message) { boxes_.ShowInformation(message); };
    events.progress = [this](std::int64_t position, std::int64_t max) {
        view_.ShowProgress(position, max);
        view_.KeepPainting();
    };
    events.buttons = [this](const TButtonStates& buttons) { view_.SetButtons(buttons); };
    events.reveal_file = [this](const std::string& path) { view_.RevealFile(path); };
    events.file_written = [this](const std::string& path) { files_written_.push_back(path); };
    events.copy_to_clipboard = [this](const std::string& sql) { view_.CopyToClipboard(sql); };
    events.developer_marker_exists = [this] { return setup_.developer_marker_exists(); };
    return events;
}

// ------------------------------------------------------------- the window

void MainWindowPresenter::FormShow() {
    ini_file_name_ = setup_.settings_file.filename().string();
    view_.SelectFirstPage();
    closing_ = false;
    // A toolkit may take the operator's locale for the C library when it
    // starts; the export's number texts need "." whatever that locale says.
    // Dates are read and written by the core in the fixed dd/mm/yyyy form.
    std::setlocale(LC_NUMERIC, "C");
    LoadIt();
    // Without a release address there is nothing to ask; "Cek Release" says so.
    if (!setup_.developer_marker_exists() && setup_.release_address_configured()) timerCekRelease_.Start();
}

bool MainWindowPresenter::FormCloseQuery() {
    if (busy_) {
        // The running step holds the window; the close goes through once it
        // ends.
        close_after_busy_ = true;
        return false;
    }
    SaveIt();
    closing_ = true;
    run_->SetClosing();
    return true;
}

void MainWindowPresenter::LoadIt() {
    // An empty or missing value leaves its box as it is.
    Guarded([this] {
        SettingsLoadNotes notes;
        view_.SetBoxTexts(LoadSettings(setup_.settings_file, protector_, view_.BoxTexts(), &notes));
        // A password that was stored but cannot be read, or a file whose
        // values are not used, would otherwise go unnoticed until the logon
        // fails.
        for (const std::string& note : {notes.section, notes.password}) {
            if (!note.empty()) boxes_.ShowMessage(note);
        }
    });
}

void MainWindowPresenter::SaveIt() {
    Guarded([this] { SaveSettings(setup_.settings_file, view_.BoxTexts(), protector_); });
}

// ------------------------------------------------------------- the buttons

void MainWindowPresenter::btnConnectClick() {
    RunBusy([this] {
        const Settings texts = view_.BoxTexts();
        try {
            run_->Connect(texts.server, texts.user, texts.password);
        } catch (const vdb::Cancelled&) {
            // The operator's own choice: the window stays disconnected.
        } catch (const std::exception& e) {
            boxes_.ShowMessage(e.what());
        } catch (...) {
            boxes_.ShowMessage("Unknown error");
        }
    });
}

void MainWindowPresenter::btnDisconnectClick() {
    RunBusy([this] { Guarded([this] { run_->Disconnect(); }); });
}

void MainWindowPresenter::btnPreviewClick() {
    RunBusy([this] {
        Guarded([this] {
            try {
                run_->Preview(view_.ExportRequest().filter);
            } catch (const vdb::Cancelled&) {
                DropCancelledSession();
            }
        });
    });
}

void MainWindowPresenter::btnExportClick() {
    RunBusy([this] {
        const TExportRequest request = view_.ExportRequest();
        exporting_ = true;
        files_written_.clear();
        view_.SetExporting(true);
        Guarded([this, &request] {
            try {
                run_->Export(request);
            } catch (const vdb::Cancelled&) {
                // Nothing of a cancelled export stays: a sales file already
                // complete goes as well (its workbook was never written).
                for (const std::string& path : files_written_) {
                    std::error_code ignored;
                    std::filesystem::remove(path, ignored);
                }
                DropCancelledSession();
            }
        });
        view_.SetExporting(false);
        exporting_ = false;
    });
}

void MainWindowPresenter::btnCekReleaseClick() { timerCekRelease_.Start(); }

void MainWindowPresenter::timerCekReleaseTimer() {
    timerCekRelease_.Stop();
    if (busy_) {
        // An update found now would end the program in the middle of the
        // step: the check waits until it is done.
        release_check_after_busy_ = true;
        return;
    }
    Guarded([this] { view_.OpenReleaseCheck(); });
}

void MainWindowPresenter::CancelClick() {
    if (busy_) cancel_requested_ = true;
}

// ------------------------------------------------------------- helpers

void MainWindowPresenter::RunBusy(const std::function<void()>& step) {
    // A click that reaches the window while a step runs (the window takes
    // input while the database waits) starts nothing.
    if (busy_) return;
    busy_ = true;
    cancel_requested_ = false;
    step();
    busy_ = false;
    AfterBusy();
}

void MainWindowPresenter::AfterBusy() {
    if (close_after_busy_) {
        close_after_busy_ = false;
        view_.CloseLater();
    }
    if (release_check_after_busy_) {
        release_check_after_busy_ = false;
        timerCekRelease_.Start();
    }
}

void MainWindowPresenter::DropCancelledSession() {
    // A cancelled wait leaves the session out of step with the server: it is
    // closed, and the buttons show the window disconnected.
    run_->Disconnect();
}

bool MainWindowPresenter::CancelCheck() {
    // Only a step of the operator's waits with the window responsive; the
    // close of the connection when the window goes away does not.
    if (!busy_) return false;
    view_.KeepResponsive();
    return cancel_requested_;
}

void MainWindowPresenter::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        boxes_.ShowError(e.what());
    } catch (...) {
        boxes_.ShowError("Unknown error");
    }
}

}  // namespace velora::ui
