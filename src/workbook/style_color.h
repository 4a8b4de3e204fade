#pragma once

#include <cstdint>

namespace xls {

// Kinds of colour value (TXLSStyleColor::ColorType).
inline constexpr std::uint8_t kColorTypePalette = 0;  // value is a file (BIFF8) palette index
inline constexpr std::uint8_t kColorTypeTheme = 1;    // value is a theme slot 0-11
inline constexpr std::uint8_t kColorTypeRGB = 2;      // value is 0x00BBGGRR

// File palette indexes with a fixed meaning.
inline constexpr std::uint32_t kPaletteSystemForeground = 64;  // window text
inline constexpr std::uint32_t kPaletteSystemBackground = 65;  // window
inline constexpr std::uint32_t kPaletteAutomatic = 0x7FFF;

// Object-model colour indexes with a fixed meaning.
inline constexpr std::int32_t kColorIndexAutomatic = -4105;
inline constexpr std::int32_t kColorIndexNone = -4142;

// A colour as it was specified: palette index, theme slot or RGB, plus a
// tint. A default-constructed value is the "empty" colour (palette 0, tint 0).
class TXLSStyleColor {
public:
    TXLSStyleColor() = default;
    // Checked like Set(); throws XLSError on a bad kind or tint.
    TXLSStyleColor(std::uint8_t color_type, std::uint32_t value, double tint = 0.0);

    static TXLSStyleColor Palette(std::uint32_t file_index) { return {kColorTypePalette, file_index}; }
    static TXLSStyleColor Theme(std::uint32_t slot) { return {kColorTypeTheme, slot}; }
    static TXLSStyleColor RGB(std::uint32_t bgr) { return {kColorTypeRGB, bgr}; }

    // Raises "Invalid ColorType value" for a kind of 3 or more, then
    // "Invalid TintAndShade value" for a tint outside -1..1; on failure
    // nothing changes.
    void Set(std::uint8_t color_type, std::uint32_t value, double tint);
    // Keeps kind and value; same tint check as Set().
    void SetTintAndShade(double tint);
    void Assign(const TXLSStyleColor& other) { *this = other; }

    std::uint8_t ColorType() const { return color_type_; }
    std::uint32_t Value() const { return value_; }
    double TintAndShade() const { return tint_; }

    bool IsEmpty() const { return color_type_ == kColorTypePalette && value_ == 0 && tint_ == 0.0; }
    std::uint32_t HashCode() const;

    friend bool operator==(const TXLSStyleColor& a, const TXLSStyleColor& b) {
        return a.color_type_ == b.color_type_ && a.value_ == b.value_ && a.tint_ == b.tint_;
    }

private:
    std::uint8_t color_type_ = kColorTypePalette;
    std::uint32_t value_ = 0;
    double tint_ = 0.0;
};

}  // namespace xls
