#include "workbook/style_color.h"

#include <bit>

#include "workbook/xls_error.h"

namespace xls {

namespace {

void CheckColor(std::uint8_t color_type, double tint) {
    if (color_type > kColorTypeRGB) throw XLSError("Invalid ColorType value");
    // Written so that NaN fails too: it is not in -1..1 and would break equality.
    if (!(tint >= -1.0 && tint <= 1.0)) throw XLSError("Invalid TintAndShade value");
}

}  // namespace

TXLSStyleColor::TXLSStyleColor(std::uint8_t color_type, std::uint32_t value, double tint) {
    Set(color_type, value, tint);
}

void TXLSStyleColor::Set(std::uint8_t color_type, std::uint32_t value, double tint) {
    CheckColor(color_type, tint);
    color_type_ = color_type;
    value_ = value;
    tint_ = tint;
}

void TXLSStyleColor::SetTintAndShade(double tint) {
    CheckColor(color_type_, tint);
    tint_ = tint;
}

std::uint32_t TXLSStyleColor::HashCode() const {
    // -0.0 equals 0.0, so both must hash alike.
    const double tint = tint_ == 0.0 ? 0.0 : tint_;
    const auto bits = std::bit_cast<std::uint64_t>(tint);
    std::uint32_t h = value_ * 0x9E3779B1u;
    h ^= color_type_ + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint32_t>(bits ^ (bits >> 32)) + 0x85EBCA6Bu + (h << 6) + (h >> 2);
    return h;
}

}  // namespace xls
