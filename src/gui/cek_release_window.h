#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
// script, which ends the program. It has no buttons in its title bar.
class TfrmCekRelease final : public QDialog, private update::ReleaseWindowPort {
public:
    explicit TfrmCekRelease(QWidget* parent = nullptr, TReleaseWindowOptions options = {});
    ~TfrmCekRelease() override;

    void btnCekReleaseClick();
    void btnTutupClick();
    void timerCekTimer();
    void timerTutupTimer();

    update::TReleaseCheck& Check() { return *check_; }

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
    void FormShow();
    void BuildControls(const QString& url);

    void AppendLogLine(const std::string& line) override;
    void SetProgress(int percent) override;
    void SetCheckEnabled(bool enabled) override;
    void SetScriptText(const std::string& text) override;

    std::shared_ptr<const update::LogClock> clock_;
    std::shared_ptr<update::CommandStarter> starter_;
    std::function<void(QWidget*, const QString&)> show_error_;
    std::unique_ptr<update::TReleaseCheck> check_;
};

// Opens the release window over `owner`, modally, and destroys it when it
// closes.
void RunReleaseCheckWindow(QWidget* owner, TReleaseWindowOptions options = {});

}  // namespace velora::gui
