#pragma once

#include <cstdint>
#include <optional>

namespace xls {

// The 32-bit RK form of a number, when the number survives it exactly:
// a 30-bit integer, a 30-bit integer / 100, or the top 30 bits of the IEEE
// double (optionally / 100). Empty when it does not fit; the number then goes
// out as a NUMBER record.
std::optional<std::uint32_t> EncodeRK(double value);

// The two forms that nearly every number takes, a 30-bit integer or one
// with two decimals, inline; empty for every other number (NaN and the
// infinities included), which may still have an RK form.
inline std::optional<std::uint32_t> EncodeRKCommon(double value) {
    constexpr double kTwoPow29 = 536870912.0;
    if (value >= -kTwoPow29 && value < kTwoPow29) {
        const auto integral = static_cast<std::int32_t>(value);
        if (static_cast<double>(integral) == value) return (static_cast<std::uint32_t>(integral) << 2) | 2U;
        // The hundredfold rounded half away from zero; when it divides back
        // to the value it is the exactly rounded hundredfold, as EncodeRK takes it.
        const double hundredfold = value * 100.0;
        if (hundredfold > -kTwoPow29 && hundredfold < kTwoPow29) {
            const auto scaled = static_cast<std::int32_t>(hundredfold + (hundredfold < 0 ? -0.5 : 0.5));
            if (scaled < static_cast<std::int32_t>(kTwoPow29) && static_cast<double>(scaled) / 100.0 == value)
                return (static_cast<std::uint32_t>(scaled) << 2) | 3U;
        }
    }
    return std::nullopt;
}

}  // namespace xls
