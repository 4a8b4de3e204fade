#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace xls {

// The unit conversions of rows and columns round to the nearest integer with
// halves to even.
inline double RoundHalfEven(double x) {
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Keeps the low 16 bits of a rounded value, without the undefined behaviour
// of converting an out-of-range double.
inline std::uint16_t Low16(double value) {
    const double limited = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(limited));
}

}  // namespace xls
