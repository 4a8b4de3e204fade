/*
 * Stands in for a sound device: each tone is only a wait of its duration, its frequency ignored.
 */
#include "common/silent_tone_output.h"

#include <chrono>
#include <thread>

namespace velora {

void SilentToneOutput::Play(std::uint16_t /*frequency*/, std::uint32_t durationMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

}  // namespace velora
