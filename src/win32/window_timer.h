#pragma once

#include <windows.h>

#include "ui/ui_timer.h"

namespace velora::win32 {

// A presenter's timer as a Win32 timer of a window: it fires as WM_TIMER
// with its id, which the window hands to the presenter's handler.
class WindowTimer final : public ui::UiTimer {
public:
    WindowTimer(HWND window, UINT_PTR id, UINT interval_ms)
        : window_(window), id_(id), interval_ms_(interval_ms) {}
    ~WindowTimer() override { Stop(); }
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    void Start() override { active_ = SetTimer(window_, id_, interval_ms_, nullptr) != 0; }
    void Stop() override {
        if (active_ && IsWindow(window_)) KillTimer(window_, id_);
        active_ = false;
    }
    bool Active() const override { return active_; }
    UINT_PTR Id() const { return id_; }

private:
    HWND window_;
    UINT_PTR id_;
    UINT interval_ms_;
    bool active_ = false;
};

}  // namespace velora::win32
