#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velora {

// Where the tone player's worker sends its tones. Play blocks until the tone
// (or the pause, for frequency 1) has lasted its duration.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    virtual void Play(std::uint16_t frequency, std::uint32_t durationMs) = 0;
};

// Makes the output for a new tone player.
using ToneOutputFactory = std::function<std::unique_ptr<ToneOutput>()>;

}  // namespace velora
