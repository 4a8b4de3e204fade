#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/tone_output.h"

namespace velora::testing {

struct PlayedTone {
    std::uint16_t frequency = 0;
    std::uint32_t durationMs = 0;
    bool completed = false;
};

// What the tone outputs of one test played, in order. Tones can be held in
// play (HoldTones) so that a test controls when the worker is busy.
class ToneRecording {
public:
    std::vector<PlayedTone> Tones() const {
        const std::lock_guard guard(lock_);
        return tones_;
    }

    // Waits until count tones have started (or completed); false on timeout.
    bool WaitForStarted(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return tones_.size() >= count; });
    }
    bool WaitForCompleted(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return CompletedLocked() >= count; });
    }

    void HoldTones() {
        const std::lock_guard guard(lock_);
        held_ = true;
    }
    void ReleaseTones() {
        {
            const std::lock_guard guard(lock_);
            held_ = false;
        }
        changed_.notify_all();
    }

    // The output's side.
    void Play(std::uint16_t frequency, std::uint32_t durationMs) {
        std::size_t index = 0;
        {
            std::unique_lock guard(lock_);
            index = tones_.size();
            tones_.push_back(PlayedTone{frequency, durationMs, false});
            changed_.notify_all();
            changed_.wait(guard, [&] { return !held_; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
        {
            const std::lock_guard guard(lock_);
            tones_[index].completed = true;
        }
        changed_.notify_all();
    }

private:
    std::size_t CompletedLocked() const {
        std::size_t count = 0;
        for (const auto& tone : tones_) count += tone.completed ? 1 : 0;
        return count;
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<PlayedTone> tones_;
    bool held_ = false;
};

// A tone output that plays into a recording: each tone lasts its duration
// (slept, not sounded) and is marked completed only at its end.
class RecordingToneOutput final : public ToneOutput {
public:
    explicit RecordingToneOutput(std::shared_ptr<ToneRecording> recording)
        : recording_(std::move(recording)) {}
    void Play(std::uint16_t frequency, std::uint32_t durationMs) override {
        recording_->Play(frequency, durationMs);
    }

private:
    std::shared_ptr<ToneRecording> recording_;
};

}  // namespace velora::testing
