#pragma once
// Recording stand-ins for the views, message boxes and timers of the
// windows' presenters.
#include <string>
#include <vector>

#include "ui/message_boxes.h"
#include "ui/ui_timer.h"

namespace velora::ui::testing {

// Every message shown, in order, as "kind: text".
class RecordingBoxes final : public MessageBoxes {
public:
    void ShowError(const std::string& message) override { shown.push_back("error: " + message); }
    void ShowMessage(const std::string& message) override { shown.push_back("message: " + message); }
    void ShowInformation(const std::string& message) override { shown.push_back("info: " + message); }
    std::vector<std::string> shown;
};

// A timer that fires only when the test says so; starts and stops go to a
// shared log as "<name> start" and "<name> stop".
class ManualTimer final : public UiTimer {
public:
    ManualTimer(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Start() override {
        active_ = true;
        log_.push_back(name_ + " start");
    }
    void Stop() override {
        active_ = false;
        log_.push_back(name_ + " stop");
    }
    bool Active() const override { return active_; }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool active_ = false;
};

}  // namespace velora::ui::testing
