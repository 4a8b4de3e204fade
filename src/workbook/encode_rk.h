#pragma once

#include <cstdint>
#include <optional>

namespace xls {

// The 32-bit RK form of a number, when the number survives it exactly:
// a 30-bit integer, a 30-bit integer / 100, or the top 30 bits of the IEEE
// double (optionally / 100). Empty when it does not fit; the number then goes
// out as a NUMBER record.
std::optional<std::uint32_t> EncodeRK(double value);

}  // namespace xls
