#pragma once

#include <cstdint>

namespace velora {

// One command of the tone player: a tone of Frequency Hz for Duration ms.
// Frequency 1 is a pause of Duration ms.
struct TCmd {
    std::uint16_t Frequency = 1;
    std::uint32_t Duration = 0;

    friend bool operator==(const TCmd&, const TCmd&) = default;
};

inline constexpr std::uint16_t kSilenceFrequency = 1;

}  // namespace velora
