/*
 * Drives the release window. Showing it starts timerCek, and timerCek's firing runs one check. A
 * check that ends in kAutoExit starts timerTutup, and timerTutup's firing closes the window.
 */
#include "ui/release_window_presenter.h"

#include <exception>
#include <utility>

namespace velora::ui {

ReleaseWindowPresenter::ReleaseWindowPresenter(ReleaseWindowView& view, UiTimer& timerCek,
                                               UiTimer& timerTutup, ReleaseWindowSetup setup)
    : view_(view),
      timerCek_(timerCek),
      timerTutup_(timerTutup),
      clock_(setup.clock ? std::move(setup.clock) : std::make_shared<update::SystemLogClock>()),
      starter_(setup.starter ? std::move(setup.starter) : std::make_shared<update::DetachedCommandStarter>()),
      check_(std::move(setup.check), view, *clock_, *starter_, std::move(setup.end_program)) {}

void ReleaseWindowPresenter::FormShow() { timerCek_.Start(); }

void ReleaseWindowPresenter::timerCekTimer() {
    // Stopped first, so each start of the timer runs the check once.
    timerCek_.Stop();
    btnCekReleaseClick();
}

void ReleaseWindowPresenter::btnCekReleaseClick() {
    try {
        if (check_.Check(view_.Url()) == update::CheckOutcome::kAutoExit) timerTutup_.Start();
    } catch (const std::exception& error) {
        // The error is shown and the window stays open; timerTutup is not started.
        view_.ShowError(error.what());
    }
}

void ReleaseWindowPresenter::btnTutupClick() {
    check_.RequestClose();
    view_.Close();
}

void ReleaseWindowPresenter::timerTutupTimer() {
    timerTutup_.Stop();
    view_.Close();
}

}  // namespace velora::ui
