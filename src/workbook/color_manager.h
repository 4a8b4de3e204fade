#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "workbook/style_color.h"
#include "workbook/system_colors.h"
#include "workbook/xls_blob.h"

namespace xls {

inline constexpr int kPaletteSize = 64;       // file indexes 0-63
inline constexpr int kUserPaletteCount = 56;  // object-model indexes 1-56 = file 8-63

// The twelve theme colours. Slots 0 and 1 are markers for the system window
// and window-text colours, resolved when used.
class TXLSThemeColors {
public:
    static constexpr int kCount = 12;
    TXLSThemeColors();
    // The stored value (a marker for slots 0 and 1); 0 outside 0..11.
    std::uint32_t Raw(std::uint32_t slot) const;
    // The slot's colour with system markers resolved; black outside 0..11.
    std::uint32_t Resolve(std::uint32_t slot, const SystemColors& system) const;

private:
    std::array<std::uint32_t, kCount> colors_;
};

// The workbook's colour service: palette, theme, conversions between colour
// values, palette indexes and RGB, and the PALETTE record. All RGB values are
// 0x00BBGGRR.
class TXLSColorManager {
public:
    // Without `system` the platform's system colours are used.
    explicit TXLSColorManager(std::shared_ptr<const SystemColors> system = nullptr);

    static const std::array<std::uint32_t, kPaletteSize>& DefaultPalette();

    // 1..56: the object-model index of the user palette colour nearest to `rgb`.
    std::int32_t NearestPaletteIndex(std::uint32_t rgb) const;
    // The palette index written to the file for a colour value.
    std::uint32_t ColorToFileIndex(const TXLSStyleColor& color) const;
    // The colour value as RGB.
    std::uint32_t ColorToRGB(const TXLSStyleColor& color) const;
    // Object-model index (1..56, 0, 57, -4105/-4112, 80) to RGB; others black.
    std::uint32_t IndexToRGB(std::int32_t index) const;
    // n in 1..56, else "Invalid color index value! (n)".
    void SetPaletteColor(std::int32_t index, std::uint32_t rgb);
    // Palette colour at file index 0..63; black outside.
    std::uint32_t PaletteColor(int file_index) const;
    bool Modified() const { return modified_; }

    // For save-time copies: the colour becomes palette kind with its file
    // index and tint 0.
    void ConvertForSaving(TXLSStyleColor& color) const;

    // Lightens (t > 0) or darkens (t < 0) through integer HLS; t = 0 returns
    // the colour unchanged.
    static std::uint32_t ApplyTint(std::uint32_t rgb, double tint);
    // Theme slot colour (system colours read now), then the tint.
    std::uint32_t ThemeColor(std::uint32_t slot, double tint = 0.0) const;

    const TXLSThemeColors& ThemeColors() const { return theme_; }
    const SystemColors& System() const { return *system_; }

    // The BIFF8 PALETTE record (header included): the 56 user colours.
    TXLSBlob PaletteRecord() const;

private:
    std::shared_ptr<const SystemColors> system_;
    std::array<std::uint32_t, kPaletteSize> palette_;
    TXLSThemeColors theme_;
    bool modified_ = false;
};

}  // namespace xls
