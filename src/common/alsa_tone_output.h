#pragma once

#include "common/tone_output.h"

namespace velora {

// Plays each tone as a sine wave on the "default" ALSA device. When the device
// cannot be opened or fails while playing, the rest of the tone is a silent
// wait, so a tone always lasts its duration and never reports an error.
class AlsaToneOutput final : public ToneOutput {
public:
    AlsaToneOutput();
    void Play(std::uint16_t frequency, std::uint32_t durationMs) override;
};

}  // namespace velora
