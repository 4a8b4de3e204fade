/*
 * Maps beat lengths to milliseconds and wires up the tone player. The constructor builds the
 * worker over the queue and the output, then registers the worker with the queue. PlayTone only
 * pushes a command. The destructor stops the worker before unhooking it.
 */
#include "common/bt_beeper.h"

#include <stdexcept>

namespace velora {

std::uint32_t BeatLengthOf(TBeatDuration duration) {
    switch (duration) {
        case TBeatDuration::bd_500:
            return 500;
        case TBeatDuration::bd_1000:
            return 1000;
        case TBeatDuration::bd_1500:
            return 1500;
        case TBeatDuration::bd_2000:
            return 2000;
    }
    // Reached only for a value outside the enumerators; such a value falls back to one second.
    return 1000;
}

TbtBeeper::TbtBeeper(std::unique_ptr<ToneOutput> output) : output_(std::move(output)) {
    if (!output_) throw std::invalid_argument("TbtBeeper needs a tone output");
    worker_ = std::make_unique<TSoundThread>(queue_, *output_);
    queue_.SetWorker(worker_.get());
}

TbtBeeper::~TbtBeeper() {
    worker_->Stop();
    queue_.SetWorker(nullptr);
    // The queue goes with the object, together with any commands left in it.
}

void TbtBeeper::PlayTone(std::uint16_t frequency, std::uint32_t durationMs) {
    queue_.PushBack(TCmd{frequency, durationMs});
}

}  // namespace velora
