#pragma once

#include <cstdint>
#include <memory>

#include "common/queue_list.h"
#include "common/sound_thread.h"
#include "common/tone_output.h"

namespace velora {

// Beat length choices of the tone player.
enum class TBeatDuration { bd_500, bd_1000, bd_1500, bd_2000 };

// Preset sounds of the tone player (kept as a setting; the program only ever
// queues single tones).
enum class TPresetSound {
    psOK,
    psError,
    psWelcome,
    psEmergency,
    psWrong,
    psCall,
    psOfficial,
    psDaze,
    psFall,
    psChord,
    psWhisle,
    psHanging,
    psClimb
};

// Beat length in milliseconds of a TBeatDuration.
std::uint32_t BeatLengthOf(TBeatDuration duration);

// The tone player: a command queue and a worker thread that plays the queued
// tones in order on its output. Destroying it stops the worker after the tone
// in play (see TSoundThread::Stop) and drops the commands still queued.
class TbtBeeper {
public:
    explicit TbtBeeper(std::unique_ptr<ToneOutput> output);
    ~TbtBeeper();
    TbtBeeper(const TbtBeeper&) = delete;
    TbtBeeper& operator=(const TbtBeeper&) = delete;

    // Queues a tone of frequency Hz (1: a pause) for durationMs and returns
    // at once.
    void PlayTone(std::uint16_t frequency, std::uint32_t durationMs);

    TQueueList& Queue() { return queue_; }

    TBeatDuration BeatDuration() const { return beatDuration_; }
    void SetBeatDuration(TBeatDuration duration) { beatDuration_ = duration; }
    std::uint32_t BeatLength() const { return BeatLengthOf(beatDuration_); }

    TPresetSound DefaultSound() const { return defaultSound_; }
    void SetDefaultSound(TPresetSound sound) { defaultSound_ = sound; }

private:
    std::unique_ptr<ToneOutput> output_;
    TQueueList queue_;
    std::unique_ptr<TSoundThread> worker_;
    TBeatDuration beatDuration_ = TBeatDuration::bd_1000;
    TPresetSound defaultSound_ = TPresetSound::psOK;
};

}  // namespace velora
