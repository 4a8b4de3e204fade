#include "workbook/encode_rk.h"

#include <bit>
#include <cmath>

namespace xls {

namespace {

constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow29 = 536870912.0;
constexpr std::uint64_t kLow34Bits = (std::uint64_t{1} << 34) - 1;

bool InThirtyBitRange(double v) { return v >= -kTwoPow29 && v < kTwoPow29; }

std::uint32_t IntegerField(double integral) {
    // Two's complement of the 30-bit integer, shifted past the two flag bits.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(integral)) << 2;
}

// x * 100 rounded to the nearest integer (ties to even) as if the product
// were taken exactly. The rounded product p is off by at most half an ulp,
// which is far below 0.5 here, so only a product that lands exactly on a
// half decides by the sign of the rounding error.
double RoundedHundredfold(double x) {
    const double p = x * 100.0;
    const double error = std::fma(x, 100.0, -p);  // exact product = p + error
    const double floor_p = std::floor(p);
    if (p - floor_p == 0.5 && error != 0.0) return error > 0.0 ? floor_p + 1.0 : floor_p;
    return std::nearbyint(p);
}

}  // namespace

std::optional<std::uint32_t> EncodeRK(double x) {
    if (std::fabs(x) >= kTwoPow31) return std::nullopt;

    const double t = std::trunc(x);
    if (t == x && InThirtyBitRange(t)) return IntegerField(t) | 2U;

    const double d = RoundedHundredfold(x);
    if (InThirtyBitRange(d) && d / 100.0 == x) return IntegerField(d) | 3U;

    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if ((bits & kLow34Bits) == 0) return static_cast<std::uint32_t>(bits >> 32) & ~3U;

    const double y = x * 100.0;
    const std::uint64_t y_cut = std::bit_cast<std::uint64_t>(y) & ~kLow34Bits;
    // The exact product equals y' only when y is exact and already has its low bits clear.
    if (std::fma(x, 100.0, -y) == 0.0 && std::bit_cast<std::uint64_t>(y) == y_cut) {
        return static_cast<std::uint32_t>(y_cut >> 32) | 1U;
    }
    return std::nullopt;
}

}  // namespace xls
