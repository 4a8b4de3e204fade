#pragma once

#include <cstdint>

#include "workbook/keyed_table.h"
#include "workbook/style_color.h"

namespace xls {

class TXLSColorManager;

inline constexpr std::uint8_t kFillPatternNone = 0;
inline constexpr std::uint8_t kFillPatternSolid = 1;
inline constexpr std::uint8_t kFillPatternGray125 = 17;
inline constexpr std::uint8_t kFillPatternLast = 18;

// A fill: pattern code, background and foreground colour. The interior
// colour is the foreground of a solid fill and the background otherwise.
class TXLSStyleFill final : public THashtableKey {
public:
    std::unique_ptr<THashtableKey> Clone() const override;
    std::uint32_t HashCode() const override;
    bool Equals(const THashtableKey* other) const override;

    std::uint8_t Pattern() const { return pattern_; }
    const TXLSStyleColor& Background() const { return background_; }
    const TXLSStyleColor& Foreground() const { return foreground_; }
    // The colour the user sees as the cell's colour, and the other one.
    const TXLSStyleColor& Interior() const {
        return pattern_ == kFillPatternSolid ? foreground_ : background_;
    }
    const TXLSStyleColor& PatternColor() const {
        return pattern_ == kFillPatternSolid ? background_ : foreground_;
    }

    void SetPattern(std::uint8_t pattern) { pattern_ = pattern; }
    void SetBackground(const TXLSStyleColor& c) { background_ = c; }
    void SetForeground(const TXLSStyleColor& c) { foreground_ = c; }
    TXLSStyleColor& MutableInterior() { return pattern_ == kFillPatternSolid ? foreground_ : background_; }
    TXLSStyleColor& MutablePatternColor() {
        return pattern_ == kFillPatternSolid ? background_ : foreground_;
    }

private:
    std::uint8_t pattern_ = kFillPatternNone;
    TXLSStyleColor background_ = TXLSStyleColor::Palette(kPaletteSystemBackground);
    TXLSStyleColor foreground_ = TXLSStyleColor::Palette(kPaletteSystemForeground);
};

// The fill table: position 0 no fill, position 1 the 12.5 % grey pattern.
class TXLSStyleFills final : public TXLSTypedKeyList<TXLSStyleFill> {
public:
    static constexpr int32_t kFixedCount = 2;
    explicit TXLSStyleFills(const TXLSColorManager& colors);

    // value & 0x7F; codes above 18 are ignored.
    int32_t SetPattern(int32_t index, std::uint32_t pattern);
    // Palette file index (low 7 bits); 0 removes the fill.
    int32_t SetInteriorColorIndex(int32_t index, std::uint32_t file_index);
    int32_t SetInteriorColorRGB(int32_t index, std::uint32_t rgb);
    int32_t SetInteriorColorTheme(int32_t index, std::uint32_t slot);
    int32_t SetInteriorColorTint(int32_t index, double tint);
    // Palette file index (low 7 bits).
    int32_t SetPatternColorIndex(int32_t index, std::uint32_t file_index);
    int32_t SetPatternColorRGB(int32_t index, std::uint32_t rgb);
    int32_t SetPatternColorTheme(int32_t index, std::uint32_t slot);
    int32_t SetPatternColorTint(int32_t index, double tint);

    // Object-model index of the interior / pattern colour; 0 without a pattern.
    int32_t InteriorColorIndex(int32_t index) const;
    int32_t PatternColorIndex(int32_t index) const;
    // RGB of the interior / pattern colour; 0 without a pattern.
    std::uint32_t InteriorColorRGB(int32_t index) const;
    std::uint32_t PatternColorRGB(int32_t index) const;

private:
    int32_t SetInterior(int32_t index, const TXLSStyleColor& color);
    int32_t SetPatternColor(int32_t index, const TXLSStyleColor& color);
    int32_t ColorIndexOf(const TXLSStyleColor& color) const;
    const TXLSColorManager& colors_;
};

}  // namespace xls
