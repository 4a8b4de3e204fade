/*
 * Keeps the fill table and turns interior and pattern colour edits into fill indexes. Each setter
 * reads the fill at `index`, returns `index` when the edit would change nothing, and otherwise
 * hands Derive an edit of a copy and returns its result. A fill with no pattern counts as
 * colourless: HashCode, Equals and the reads ignore its colours, and any colour write first makes
 * it solid. Index and RGB reads convert colours through the shared TXLSColorManager.
 */
#include "workbook/style_fill.h"

#include "workbook/color_manager.h"

namespace xls {

namespace {

std::uint32_t Mix(std::uint32_t h, std::uint32_t v) { return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2)); }

// A fill without a pattern takes a colour by becoming solid; `keep_interior`
// tells which of its colours survives into the other slot.
void MakeSolid(TXLSStyleFill& f, bool keep_interior) {
    if (f.Pattern() != kFillPatternNone) return;
    // Trace for a new fill (background palette 65, foreground 64): keep_interior copies foreground
    // into background, giving 64/64, and SetInterior then overwrites the solid interior, the
    // foreground; otherwise both become 65 and SetPatternColor overwrites the background.
    f.SetPattern(kFillPatternSolid);
    if (keep_interior) {
        f.SetBackground(f.Foreground());
    } else {
        f.SetForeground(f.Background());
    }
}

}  // namespace

std::unique_ptr<THashtableKey> TXLSStyleFill::Clone() const { return std::make_unique<TXLSStyleFill>(*this); }

std::uint32_t TXLSStyleFill::HashCode() const {
    // An unpatterned fill hashes to 0 whatever its colours, matching Equals, which ignores colours
    // when there is no pattern.
    if (pattern_ == kFillPatternNone) return 0;
    return Mix(Mix(pattern_, background_.HashCode()), foreground_.HashCode());
}

bool TXLSStyleFill::Equals(const THashtableKey* other) const {
    if (other == this) return true;
    const auto* f = dynamic_cast<const TXLSStyleFill*>(other);
    if (f == nullptr) return false;
    return pattern_ == f->pattern_ &&
           (pattern_ == kFillPatternNone || (background_ == f->background_ && foreground_ == f->foreground_));
}

TXLSStyleFills::TXLSStyleFills(const TXLSColorManager& colors)
    : TXLSTypedKeyList(kFixedCount, 0, std::make_unique<TXLSStyleFill>()), colors_(colors) {}

int32_t TXLSStyleFills::SetPattern(int32_t index, std::uint32_t pattern) {
    // Only the low 7 bits count, so 0x81 selects code 1 (solid); a code above 18 leaves the fill
    // as it is.
    const std::uint8_t code = static_cast<std::uint8_t>(pattern & 0x7F);
    if (code > kFillPatternLast) return index;
    const TXLSStyleFill& current = Get(index);
    if (current.Pattern() == code) return index;
    return Derive(index, [&](TXLSStyleFill& f) {
        if (code == kFillPatternNone) {
            // Removing the pattern also resets both colours to the defaults, so the result equals
            // a new fill.
            f = TXLSStyleFill();
            return;
        }
        // Swapping keeps the interior colour when solid-ness changes.
        if ((f.Pattern() == kFillPatternSolid) != (code == kFillPatternSolid)) {
            // E.g. a solid fill with a red foreground moving to pattern 2: red goes to the
            // background, which Interior() reads for a non-solid pattern.
            const TXLSStyleColor background = f.Background();
            f.SetBackground(f.Foreground());
            f.SetForeground(background);
        }
        f.SetPattern(code);
    });
}

int32_t TXLSStyleFills::SetInterior(int32_t index, const TXLSStyleColor& color) {
    const TXLSStyleFill& current = Get(index);
    // An unpatterned fill always derives, even for an equal colour, because the write must make it
    // solid.
    if (current.Pattern() != kFillPatternNone && current.Interior() == color) return index;
    return Derive(index, [&](TXLSStyleFill& f) {
        MakeSolid(f, true);
        f.MutableInterior() = color;
    });
}

int32_t TXLSStyleFills::SetPatternColor(int32_t index, const TXLSStyleColor& color) {
    const TXLSStyleFill& current = Get(index);
    if (current.Pattern() != kFillPatternNone && current.PatternColor() == color) return index;
    return Derive(index, [&](TXLSStyleFill& f) {
        MakeSolid(f, false);
        f.MutablePatternColor() = color;
    });
}

int32_t TXLSStyleFills::SetInteriorColorIndex(int32_t index, std::uint32_t file_index) {
    const std::uint32_t value = file_index & 0x7F;
    // The masked value is tested, so 128 also removes the fill; nothing is derived when there is
    // no pattern already.
    if (value == 0) {
        if (Get(index).Pattern() == kFillPatternNone) return index;
        return Derive(index, [](TXLSStyleFill& f) { f = TXLSStyleFill(); });
    }
    return SetInterior(index, TXLSStyleColor::Palette(value));
}

int32_t TXLSStyleFills::SetInteriorColorRGB(int32_t index, std::uint32_t rgb) {
    return SetInterior(index, TXLSStyleColor::RGB(rgb));
}

int32_t TXLSStyleFills::SetInteriorColorTheme(int32_t index, std::uint32_t slot) {
    return SetInterior(index, TXLSStyleColor::Theme(slot));
}

int32_t TXLSStyleFills::SetInteriorColorTint(int32_t index, double tint) {
    // The tint is applied to the colour SetInterior would replace, read from a probe made solid
    // the same way; a bad tint throws before the table changes.
    TXLSStyleFill probe = Get(index);
    MakeSolid(probe, true);
    TXLSStyleColor color = probe.Interior();
    color.SetTintAndShade(tint);
    return SetInterior(index, color);
}

int32_t TXLSStyleFills::SetPatternColorIndex(int32_t index, std::uint32_t file_index) {
    // Unlike the interior setter, a masked value of 0 is stored as palette colour 0 rather than
    // removing the fill.
    return SetPatternColor(index, TXLSStyleColor::Palette(file_index & 0x7F));
}

int32_t TXLSStyleFills::SetPatternColorRGB(int32_t index, std::uint32_t rgb) {
    return SetPatternColor(index, TXLSStyleColor::RGB(rgb));
}

int32_t TXLSStyleFills::SetPatternColorTheme(int32_t index, std::uint32_t slot) {
    return SetPatternColor(index, TXLSStyleColor::Theme(slot));
}

int32_t TXLSStyleFills::SetPatternColorTint(int32_t index, double tint) {
    TXLSStyleFill probe = Get(index);
    MakeSolid(probe, false);
    TXLSStyleColor color = probe.PatternColor();
    color.SetTintAndShade(tint);
    return SetPatternColor(index, color);
}

int32_t TXLSStyleFills::ColorIndexOf(const TXLSStyleColor& color) const {
    const std::uint32_t file_index =
        color.ColorType() == kColorTypePalette ? color.Value() : colors_.ColorToFileIndex(color);
    // File index 0 reads as none and 1-7 pass through; system colours 64 and 65 read as automatic;
    // higher indexes shift down by 7, so file 8 gives 1 and file 63 gives 56.
    if (file_index == 0) return kColorIndexNone;
    if (file_index <= 7) return static_cast<int32_t>(file_index);
    if (file_index == kPaletteSystemForeground || file_index == kPaletteSystemBackground)
        return kColorIndexAutomatic;
    return static_cast<int32_t>(file_index) - 7;
}

int32_t TXLSStyleFills::InteriorColorIndex(int32_t index) const {
    const TXLSStyleFill& f = Get(index);
    return f.Pattern() == kFillPatternNone ? 0 : ColorIndexOf(f.Interior());
}

int32_t TXLSStyleFills::PatternColorIndex(int32_t index) const {
    const TXLSStyleFill& f = Get(index);
    return f.Pattern() == kFillPatternNone ? 0 : ColorIndexOf(f.PatternColor());
}

std::uint32_t TXLSStyleFills::InteriorColorRGB(int32_t index) const {
    const TXLSStyleFill& f = Get(index);
    return f.Pattern() == kFillPatternNone ? 0 : colors_.ColorToRGB(f.Interior());
}

std::uint32_t TXLSStyleFills::PatternColorRGB(int32_t index) const {
    const TXLSStyleFill& f = Get(index);
    return f.Pattern() == kFillPatternNone ? 0 : colors_.ColorToRGB(f.PatternColor());
}

}  // namespace xls
