/*
 * Keeps the font table and turns single-property edits into font indexes. Each setter compares the
 * property of the font at `index` with the new value and returns `index` on a match; otherwise it
 * passes Derive an edit of a copy and returns Derive's result. HashCode and Equals cover the same
 * fields, so equal fonts hash alike. Colour reads convert through the shared TXLSColorManager.
 */
#include "workbook/style_font.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "workbook/color_manager.h"

namespace xls {

namespace {

std::uint32_t Mix(std::uint32_t h, std::uint32_t v) { return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2)); }

}  // namespace

TXLSStyleFont::TXLSStyleFont()
    : name_(u"Arial"), height_(200), color_(TXLSStyleColor::Palette(kPaletteAutomatic)) {}

void TXLSStyleFont::SetSubscript(bool v) {
    subscript_ = v;
    // Setting false leaves the other flag alone, so both may be clear but these setters never
    // leave both set.
    if (v) superscript_ = false;
}

void TXLSStyleFont::SetSuperscript(bool v) {
    superscript_ = v;
    if (v) subscript_ = false;
}

std::unique_ptr<THashtableKey> TXLSStyleFont::Clone() const { return std::make_unique<TXLSStyleFont>(*this); }

std::uint32_t TXLSStyleFont::HashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(std::hash<std::u16string>{}(name_));
    // The seven flags take bits 0-6 and are shifted above the 16-bit height, so height and flags
    // share one word without overlap.
    const std::uint32_t flags = static_cast<std::uint32_t>(bold_) | (italic_ << 1) | (strikeout_ << 2) |
                                (outline_ << 3) | (shadow_ << 4) | (subscript_ << 5) | (superscript_ << 6);
    h = Mix(h, height_ | (flags << 16));
    // Underline, family and charset each take their own byte lane.
    h = Mix(h, underline_ | (family_ << 8) | (charset_ << 16));
    return Mix(h, color_.HashCode());
}

bool TXLSStyleFont::Equals(const THashtableKey* other) const {
    if (other == this) return true;
    const auto* f = dynamic_cast<const TXLSStyleFont*>(other);
    if (f == nullptr) return false;
    return name_ == f->name_ && height_ == f->height_ && bold_ == f->bold_ && italic_ == f->italic_ &&
           outline_ == f->outline_ && strikeout_ == f->strikeout_ && subscript_ == f->subscript_ &&
           superscript_ == f->superscript_ && shadow_ == f->shadow_ && underline_ == f->underline_ &&
           family_ == f->family_ && charset_ == f->charset_ && color_ == f->color_;
}

TXLSStyleFonts::TXLSStyleFonts(const TXLSColorManager& colors)
    : TXLSTypedKeyList(kFixedCount, 0, std::make_unique<TXLSStyleFont>()), colors_(colors) {}

// Every derive checks the current value first, so an unchanged value costs
// no copy of the font.
template <class T>
int32_t TXLSStyleFonts::SetMember(int32_t index, T value, T (TXLSStyleFont::*get)() const,
                                  void (TXLSStyleFont::*set)(T)) {
    // The getter and setter are member pointers; a value equal to the current one returns index
    // without calling Derive. The subscript and superscript setters used in the derive may also
    // clear the opposite flag.
    if ((Get(index).*get)() == value) return index;
    return Derive(index, [&](TXLSStyleFont& f) { (f.*set)(value); });
}

int32_t TXLSStyleFonts::SetBold(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Bold, &TXLSStyleFont::SetBold);
}
int32_t TXLSStyleFonts::SetItalic(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Italic, &TXLSStyleFont::SetItalic);
}
int32_t TXLSStyleFonts::SetStrikeout(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Strikeout, &TXLSStyleFont::SetStrikeout);
}
int32_t TXLSStyleFonts::SetOutline(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Outline, &TXLSStyleFont::SetOutline);
}
int32_t TXLSStyleFonts::SetShadow(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Shadow, &TXLSStyleFont::SetShadow);
}
int32_t TXLSStyleFonts::SetSubscript(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Subscript, &TXLSStyleFont::SetSubscript);
}
int32_t TXLSStyleFonts::SetSuperscript(int32_t index, bool value) {
    return SetMember(index, value, &TXLSStyleFont::Superscript, &TXLSStyleFont::SetSuperscript);
}
int32_t TXLSStyleFonts::SetUnderline(int32_t index, std::uint8_t code) {
    return SetMember(index, code, &TXLSStyleFont::Underline, &TXLSStyleFont::SetUnderline);
}
int32_t TXLSStyleFonts::SetFamily(int32_t index, std::uint8_t family) {
    return SetMember(index, family, &TXLSStyleFont::Family, &TXLSStyleFont::SetFamily);
}
int32_t TXLSStyleFonts::SetCharset(int32_t index, std::uint8_t charset) {
    return SetMember(index, charset, &TXLSStyleFont::Charset, &TXLSStyleFont::SetCharset);
}

int32_t TXLSStyleFonts::SetName(int32_t index, const std::u16string& name) {
    if (Get(index).Name() == name) return index;
    return Derive(index, [&](TXLSStyleFont& f) { f.SetName(name); });
}

int32_t TXLSStyleFonts::SetSize(int32_t index, float points) {
    // NaN leaves the font unchanged, since no height can be derived from it.
    if (std::isnan(points)) return index;
    const std::uint16_t height = Get(index).Height();
    // The current height is compared in points: 200 twips is 10.0, so a request for 10 leaves the
    // index as it is.
    if (height / 20.0 == static_cast<double>(points)) return index;
    // Out-of-range sizes are held at the limits of the 16-bit twips field.
    const double twips = std::clamp(std::nearbyint(static_cast<double>(points) * 20.0), 0.0, 65535.0);
    // E.g. 10.5 points gives 210 twips, -3 gives 0, and 4000 points (80000) is held at 65535;
    // infinities land on the same limits.
    return Derive(index, [&](TXLSStyleFont& f) { f.SetHeight(static_cast<std::uint16_t>(twips)); });
}

int32_t TXLSStyleFonts::SetColor(int32_t index, const TXLSStyleColor& color) {
    if (Get(index).Color() == color) return index;
    return Derive(index, [&](TXLSStyleFont& f) { f.MutableColor() = color; });
}

int32_t TXLSStyleFonts::SetColorRGB(int32_t index, std::uint32_t rgb) {
    return SetColor(index, TXLSStyleColor::RGB(rgb));
}

int32_t TXLSStyleFonts::SetColorTheme(int32_t index, std::uint32_t slot) {
    return SetColor(index, TXLSStyleColor::Theme(slot));
}

int32_t TXLSStyleFonts::SetColorTint(int32_t index, double tint) {
    // Only the tint of the current colour changes, keeping its kind and value; an out-of-range or
    // NaN tint throws from SetTintAndShade before any derive.
    TXLSStyleColor color = Get(index).Color();
    color.SetTintAndShade(tint);
    return SetColor(index, color);
}

int32_t TXLSStyleFonts::SetColorIndex(int32_t index, int32_t color_index) {
    // Object-model indexes 1 to kUserPaletteCount map to file indexes 7 higher: 1 gives 8, 56
    // gives 63.
    if (color_index >= 1 && color_index <= kUserPaletteCount) {
        return SetColor(index, TXLSStyleColor::Palette(static_cast<std::uint32_t>(color_index + 7)));
    }
    if (color_index == kColorIndexAutomatic)
        return SetColor(index, TXLSStyleColor::Palette(kPaletteAutomatic));
    // 0 and the none index store the empty colour, palette 0; any other value leaves the font as
    // it is.
    if (color_index == 0 || color_index == kColorIndexNone) return SetColor(index, TXLSStyleColor());
    return index;
}

int32_t TXLSStyleFonts::ColorIndex(int32_t index) const {
    const TXLSStyleColor& color = Get(index).Color();
    const std::uint32_t file_index =
        color.ColorType() == kColorTypePalette ? color.Value() : colors_.ColorToFileIndex(color);
    // File indexes 8-63 shift down by 7; 0 reads as none and 0x7FFF as automatic; others, such as
    // 1-7 or 64, are returned unchanged.
    if (file_index >= 8 && file_index <= 63) return static_cast<int32_t>(file_index) - 7;
    if (file_index == 0) return kColorIndexNone;
    if (file_index == kPaletteAutomatic) return kColorIndexAutomatic;
    return static_cast<int32_t>(file_index);
}

std::uint32_t TXLSStyleFonts::ColorRGB(int32_t index) const { return colors_.ColorToRGB(Get(index).Color()); }

}  // namespace xls
