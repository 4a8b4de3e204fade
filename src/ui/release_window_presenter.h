#pragma once

#include <functional>
#include <memory>

#include "ui/release_window_view.h"
#include "ui/ui_timer.h"
#include "update/release_check.h"

namespace velora::ui {

// What the release window runs on.
struct ReleaseWindowSetup {
    update::ReleaseCheckSetup check;
    std::shared_ptr<const update::LogClock> clock;
    std::shared_ptr<update::CommandStarter> starter;
    // Ends the program without a close request (the replacement script then
    // swaps the program file).
    std::function<void()> end_program;
};

// The release window's decisions: it checks one second after it is shown,
// closes itself two seconds after a check that found nothing to install,
// shows a check's error in the error box and stays open. The check's steps
// and log lines are the release check's (update::TReleaseCheck).
class ReleaseWindowPresenter {
public:
    // `timerCek` (1 s) and `timerTutup` (2 s) are the view's timers; the view
    // calls timerCekTimer and timerTutupTimer when they fire.
    ReleaseWindowPresenter(ReleaseWindowView& view, UiTimer& timerCek, UiTimer& timerTutup,
                           ReleaseWindowSetup setup);

    void FormShow();
    void btnCekReleaseClick();
    void btnTutupClick();
    void timerCekTimer();
    void timerTutupTimer();

    update::TReleaseCheck& Check() { return check_; }

private:
    ReleaseWindowView& view_;
    UiTimer& timerCek_;
    UiTimer& timerTutup_;
    std::shared_ptr<const update::LogClock> clock_;
    std::shared_ptr<update::CommandStarter> starter_;
    update::TReleaseCheck check_;
};

}  // namespace velora::ui
