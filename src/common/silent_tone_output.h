#pragma once

#include "common/tone_output.h"

namespace velora {

// Produces no sound; every tone is a wait of its duration, so callers keep
// the same timing on a machine without a sound device.
class SilentToneOutput final : public ToneOutput {
public:
    void Play(std::uint16_t frequency, std::uint32_t durationMs) override;
};

}  // namespace velora
