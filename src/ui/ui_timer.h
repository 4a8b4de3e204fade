#pragma once

namespace velora::ui {

// A timer of a window, as its presenter starts and stops it. The view makes
// it with its interval and calls the presenter's handler when it fires.
class UiTimer {
public:
    virtual ~UiTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

}  // namespace velora::ui
