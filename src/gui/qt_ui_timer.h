#pragma once

#include <QTimer>

#include "ui/ui_timer.h"

namespace velora::gui {

// A presenter's timer over a QTimer that the window owns.
class QtUiTimer final : public ui::UiTimer {
public:
    explicit QtUiTimer(QTimer& timer) : timer_(timer) {}
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer& timer_;
};

}  // namespace velora::gui
