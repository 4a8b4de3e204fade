/*
 * Turns the workbook's colour descriptions (a palette index, a theme slot or an RGB value, each
 * with a tint) into 0x00BBGGRR values, and turns them back into palette file indices for saving.
 * Each palette holds a default table whose first eight entries stay fixed. User index n sits at
 * palette_[n + 7], and every method here uses that same offset. Theme slots whose value carries a
 * marker are read from the system colours, and tints change only the luminance through an integer
 * HLS round trip.
 */
#include "workbook/color_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "workbook/biff_records.h"
#include "workbook/xls_error.h"

namespace xls {

namespace {

// Tables below are written as RRGGBB, as colours are usually read; stored
// values are 0x00BBGGRR.
constexpr std::uint32_t FromRRGGBB(std::uint32_t rrggbb) {
    // Swaps the outer bytes and keeps green, so FromRRGGBB(0x1F497D) gives 0x7D491F.
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// Being constexpr, the default palette is converted once at compile time and not at each start-up.
constexpr std::array<std::uint32_t, kPaletteSize> MakeDefaultPalette() {
    constexpr std::uint32_t rrggbb[kPaletteSize] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
        0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x7F0000, 0x007F00, 0x00007F, 0x7F7F00,
        0x7F007F, 0x007F7F, 0xC0C0C0, 0x7F7F7F, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF7F7F,
        0x0066CC, 0xCCCCFF, 0x00007F, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x7F007F, 0x7F0000, 0x007F7F, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
        0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
        0x993300, 0x993366, 0x333399, 0x333333,
    };
    std::array<std::uint32_t, kPaletteSize> palette{};
    for (int i = 0; i < kPaletteSize; ++i) palette[i] = FromRRGGBB(rrggbb[i]);
    return palette;
}

constexpr std::array<std::uint32_t, kPaletteSize> kDefaultPalette = MakeDefaultPalette();

// Theme slots 0 and 1 hold markers: high bit set, system colour number in bits 24-28.
constexpr std::uint32_t kSystemMarker = 0x80000000u;
// SystemMarker(n) sets bit 31 and puts n from bit 24 up; Resolve masks five bits back out, so only
// numbers 0..31 survive the round trip.
constexpr std::uint32_t SystemMarker(int number) {
    return kSystemMarker | (static_cast<std::uint32_t>(number) << 24);
}

int Red(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
std::uint32_t Compose(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Integer HLS with hue, luminance and saturation on 0..240, RGB on 0..255.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

struct Hls {
    int h;
    int l;
    int s;
};

// Luminance is the rounded mean of the largest and smallest channel scaled to 0..240. Pure red
// (r=255, g=0, b=0) gives l = 61455/510 = 120, s = 61327/255 = 240, gd = bd = 40 and h = bd - gd =
// 0.
Hls ToHls(std::uint32_t rgb) {
    const int r = Red(rgb), g = Green(rgb), b = Blue(rgb);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    Hls out{};
    out.l = ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // A grey has no hue; it gets 160 with saturation 0, and FromHls ignores the hue when
    // saturation is 0.
    if (mx == mn) {
        out.s = 0;
        out.h = kUndefinedHue;
        return out;
    }
    const int sum = mx + mn;
    if (out.l <= kHlsMax / 2) {
        out.s = ((mx - mn) * kHlsMax + sum / 2) / sum;
    } else {
        const int rest = 2 * kRgbMax - sum;
        out.s = ((mx - mn) * kHlsMax + rest / 2) / rest;
    }
    const int d = mx - mn;
    const int rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    const int gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    const int bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    if (r == mx) {
        out.h = bd - gd;
    } else if (g == mx) {
        out.h = kHlsMax / 3 + rd - bd;
    } else {
        out.h = 2 * kHlsMax / 3 + gd - rd;
    }
    // Moves a hue pushed out of range by the sector offsets back into 0..240.
    if (out.h < 0) out.h += kHlsMax;
    if (out.h > kHlsMax) out.h -= kHlsMax;
    return out;
}

// Piecewise-linear ramp over the hue circle: rises from p to q over the first sixth, stays at q up
// to half, falls back to p by two thirds, then stays at p.
int HueToRgb(int p, int q, int h) {
    if (h < 0) h += kHlsMax;
    if (h > kHlsMax) h -= kHlsMax;
    if (h < kHlsMax / 6) return p + ((q - p) * h + kHlsMax / 12) / (kHlsMax / 6);
    if (h < kHlsMax / 2) return q;
    if (h < kHlsMax * 2 / 3) return p + ((q - p) * (kHlsMax * 2 / 3 - h) + kHlsMax / 12) / (kHlsMax / 6);
    return p;
}

// Inverse of ToHls. For (0, 120, 240), m2 = 240 and m1 = 0, and the three hues 80, 0 and -80 give
// red 255, green 0 and blue 0 again.
std::uint32_t FromHls(const Hls& c) {
    if (c.s == 0) {
        const int v = c.l * kRgbMax / kHlsMax;
        return Compose(v, v, v);
    }
    const int m2 = c.l <= kHlsMax / 2 ? (c.l * (kHlsMax + c.s) + kHlsMax / 2) / kHlsMax
                                      : c.l + c.s - (c.l * c.s + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * c.l - m2;
    // Scales a 0..240 component to 0..255 with rounding, e.g. 240 becomes 255.
    auto component = [&](int h) { return (HueToRgb(m1, m2, h) * kRgbMax + kHlsMax / 2) / kHlsMax; };
    return Compose(component(c.h + kHlsMax / 3), component(c.h), component(c.h - kHlsMax / 3));
}

// Rounds to the nearest integer, halves to even (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TXLSThemeColors::TXLSThemeColors()
    : colors_{SystemMarker(kSystemColorWindow),
              SystemMarker(kSystemColorWindowText),
              FromRRGGBB(0xEEECE1),
              FromRRGGBB(0x1F497D),
              FromRRGGBB(0x4F81BD),
              FromRRGGBB(0xC0504D),
              FromRRGGBB(0x9BBB59),
              FromRRGGBB(0x8064A2),
              FromRRGGBB(0x4BACC6),
              FromRRGGBB(0xF79646),
              FromRRGGBB(0x0000FF),
              FromRRGGBB(0x800080)} {}

// A slot past the table reads as 0, which has no marker bit and so resolves to black.
std::uint32_t TXLSThemeColors::Raw(std::uint32_t slot) const {
    return slot < static_cast<std::uint32_t>(kCount) ? colors_[slot] : 0;
}

std::uint32_t TXLSThemeColors::Resolve(std::uint32_t slot, const SystemColors& system) const {
    const std::uint32_t raw = Raw(slot);
    if ((raw & kSystemMarker) == 0) return raw;
    return system.ByNumber(static_cast<int>((raw >> 24) & 0x1F));
}

// A null system-colour source falls back to the defaults; the palette starts as a copy of the
// default table, so edits stay local to this manager.
TXLSColorManager::TXLSColorManager(std::shared_ptr<const SystemColors> system)
    : system_(system ? std::move(system) : DefaultSystemColors()), palette_(kDefaultPalette) {}

const std::array<std::uint32_t, kPaletteSize>& TXLSColorManager::DefaultPalette() { return kDefaultPalette; }

// Sum of absolute channel differences, at most 765. Starting at 768 lets entry 1 always win first,
// a strict < keeps the lower index on ties, and an exact match stops the search.
std::int32_t TXLSColorManager::NearestPaletteIndex(std::uint32_t rgb) const {
    int best_distance = 768;
    std::int32_t best = 0;
    for (std::int32_t n = 1; n <= kUserPaletteCount; ++n) {
        const std::uint32_t entry = palette_[static_cast<std::size_t>(n + 7)];
        const int distance = std::abs(Red(rgb) - Red(entry)) + std::abs(Green(rgb) - Green(entry)) +
                             std::abs(Blue(rgb) - Blue(entry));
        if (distance == 0) return n;
        if (distance < best_distance) {
            best_distance = distance;
            best = n;
        }
    }
    return best;
}

// An untinted palette colour keeps its file index; anything else is resolved to RGB and matched,
// and the +7 turns the user index back into a file index.
std::uint32_t TXLSColorManager::ColorToFileIndex(const TXLSStyleColor& color) const {
    if (color.ColorType() == kColorTypePalette && color.TintAndShade() == 0.0) return color.Value();
    return static_cast<std::uint32_t>(NearestPaletteIndex(ColorToRGB(color)) + 7);
}

std::uint32_t TXLSColorManager::ColorToRGB(const TXLSStyleColor& color) const {
    const double tint = color.TintAndShade();
    switch (color.ColorType()) {
        case kColorTypeTheme:
            return ThemeColor(color.Value(), tint);
        case kColorTypeRGB:
            return ApplyTint(color.Value() & 0xFFFFFF, tint);
        default: {
            const std::uint32_t v = color.Value();
            std::int32_t index = static_cast<std::int32_t>(v);
            // File indices 8..63 become user indices 1..56, 0 becomes kColorIndexNone, and any
            // other value is passed to IndexToRGB unchanged.
            if (v >= 8 && v <= 63) {
                index = static_cast<std::int32_t>(v) - 7;
            } else if (v == 0) {
                index = kColorIndexNone;
            }
            return ApplyTint(IndexToRGB(index), tint);
        }
    }
}

std::uint32_t TXLSColorManager::IndexToRGB(std::int32_t index) const {
    // Index 0 reads the palette's first entry; index values it does not map give 0.
    if (index == 0) return palette_[0];
    if (index >= 1 && index <= kUserPaletteCount) return palette_[static_cast<std::size_t>(index + 7)];
    const std::uint32_t low = static_cast<std::uint32_t>(index) & 0xFFFF;
    if (low == 0xEFF7 || low == 0xEFF0) return system_->WindowText();  // -4105, -4112
    if (index == 80) return system_->InfoBackground();
    return 0;
}

// Only user entries can change; the top byte is dropped, and modified_ is set only when the stored
// value really changes.
void TXLSColorManager::SetPaletteColor(std::int32_t index, std::uint32_t rgb) {
    if (index < 1 || index > kUserPaletteCount) {
        throw XLSError("Invalid color index value! (" + std::to_string(index) + ")");
    }
    std::uint32_t& slot = palette_[static_cast<std::size_t>(index + 7)];
    const std::uint32_t value = rgb & 0xFFFFFF;
    if (slot != value) {
        slot = value;
        modified_ = true;
    }
}

std::uint32_t TXLSColorManager::PaletteColor(int file_index) const {
    // Takes a raw file index, with no +7 shift; indices out of range read as 0.
    if (file_index < 0 || file_index >= kPaletteSize) return 0;
    return palette_[static_cast<std::size_t>(file_index)];
}

// After saving, the colour is a plain palette index with tint 0, so later reads give the matched
// palette entry and not the exact colour.
void TXLSColorManager::ConvertForSaving(TXLSStyleColor& color) const {
    color.Set(kColorTypePalette, ColorToFileIndex(color), 0.0);
}

// A positive tint moves luminance toward 240 by l*(1-t) + 240*t, so l=120 with t=0.5 gives 180. A
// negative tint scales it down, so t=-0.25 gives 90. Hue and saturation are kept.
std::uint32_t TXLSColorManager::ApplyTint(std::uint32_t rgb, double tint) {
    if (tint == 0.0 || std::isnan(tint)) return rgb;
    tint = std::clamp(tint, -1.0, 1.0);  // colour values never hold more; keeps L in 0..240
    Hls hls = ToHls(rgb);
    if (tint > 0) {
        const double lighter = hls.l * (1.0 - tint) + (kHlsMax - kHlsMax * (1.0 - tint));
        hls.l = std::min(RoundEven(lighter), kHlsMax);
    } else {
        hls.l = RoundEven(hls.l * (1.0 + tint));
    }
    return FromHls(hls);
}

// The theme slot is resolved first, markers included, and only then tinted.
std::uint32_t TXLSColorManager::ThemeColor(std::uint32_t slot, double tint) const {
    return ApplyTint(theme_.Resolve(slot, *system_), tint);
}

// The body is a count word followed by one 4-byte value for each entry from file index 8 up; the
// eight fixed entries are never written.
TXLSBlob TXLSColorManager::PaletteRecord() const {
    constexpr std::size_t kBodyLength = 2 + 4 * kUserPaletteCount;
    TXLSBlob record = TXLSBlob::Record(kRecordPalette, kBodyLength);
    record.AddWord(kUserPaletteCount);
    for (int i = 8; i < kPaletteSize; ++i) record.AddDWord(palette_[static_cast<std::size_t>(i)]);
    return record;
}

}  // namespace xls
