#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "gui/qt_ui_timer.h"
#include "ui/release_window_presenter.h"
#include "update/command_starter.h"
#include "update/log_clock.h"
#include "update/release_check.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;

namespace velora::gui {

// What the release window runs on; every empty member takes the program's
// own: the running program and the deployment's key, the release address of
// the deployment, the operator's clock, a detached start of the script,
// QCoreApplication::exit as the end of the program, and the standard error
// box.
struct TReleaseWindowOptions {
    std::optional<update::ReleaseCheckSetup> setup;
    QString url;
    std::shared_ptr<const update::LogClock> clock;
    std::shared_ptr<update::CommandStarter> starter;
    // Ends the program without a close request (the main window's settings
    // are not saved on this path).
    std::function<void()> end_program;
    std::function<void(QWidget* parent, const QString& message)> show_error;
};

// The release-check window: checks the release address one second after it
// is shown, logs each step with a time stamp, closes itself two seconds after
// a check that found nothing to install, or hands over to the replacement
// script, which ends the program. It has no buttons in its title bar. A view
// only: its presenter (ui::ReleaseWindowPresenter) decides.
class TfrmCekRelease final : public QDialog, private ui::ReleaseWindowView {
public:
    explicit TfrmCekRelease(QWidget* parent = nullptr, TReleaseWindowOptions options = {});
    ~TfrmCekRelease() override;

    void btnCekReleaseClick() { presenter_->btnCekReleaseClick(); }
    void btnTutupClick() { presenter_->btnTutupClick(); }
    void timerCekTimer() { presenter_->timerCekTimer(); }
    void timerTutupTimer() { presenter_->timerTutupTimer(); }

    update::TReleaseCheck& Check() { return presenter_->Check(); }

    QLabel* Label1 = nullptr;
    QLineEdit* lblurl = nullptr;
    QPushButton* btnCekRelease = nullptr;
    QProgressBar* progressbar = nullptr;
    QPushButton* btnTutup = nullptr;
    QPlainTextEdit* lblLog = nullptr;
    QPlainTextEdit* lblfile = nullptr;
    QTimer* timerCek = nullptr;
    QTimer* timerTutup = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls(const QString& url);

    // ui::ReleaseWindowView
    void AppendLogLine(const std::string& line) override;
    void SetProgress(int percent) override;
    void SetCheckEnabled(bool enabled) override;
    void SetScriptText(const std::string& text) override;
    std::string Url() const override;
    void Close() override;
    void ShowError(const std::string& message) override;

    std::function<void(QWidget*, const QString&)> show_error_;
    std::unique_ptr<QtUiTimer> check_timer_;
    std::unique_ptr<QtUiTimer> close_timer_;
    std::unique_ptr<ui::ReleaseWindowPresenter> presenter_;
};

// Opens the release window over `owner`, modally, and destroys it when it
// closes.
void RunReleaseCheckWindow(QWidget* owner, TReleaseWindowOptions options = {});

}  // namespace velora::gui
