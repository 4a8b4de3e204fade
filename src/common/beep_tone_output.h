#pragma once

#include "common/tone_output.h"

namespace velora {

// Tones on the machine's beep service (platform/beep.h): Windows' Beep,
// played by the tone player's worker thread.
class BeepToneOutput final : public ToneOutput {
public:
    void Play(std::uint16_t frequency, std::uint32_t durationMs) override;
};

}  // namespace velora
