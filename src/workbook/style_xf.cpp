/*
 * Keeps the workbook's table of XF entries (cell formats and style XFs), which is keyed by content
 * and reference-counted, together with its font, border, fill, number-format and style sub-tables.
 * The constructor builds the sub-tables and then places the 21 built-in entries at fixed
 * positions. Reads turn index 0 into 15 and combine an entry's own values with its parent style's
 * according to the apply flags. Each derive follows the same steps: Begin secures the caller's
 * reference, CopyForDerive makes a cell-format copy, the copy is changed, and Store returns either
 * the unchanged index or the entry AddKey finds or adds. Attribute setters first derive a
 * sub-table entry from the effective one and then point the XF at it.
 */
#include "workbook/style_xf.h"

#include <utility>

namespace xls {

namespace {

// Folds one value into the running hash; the result depends on call order, so HashCode must always
// feed fields in the same sequence.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) { return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2)); }

// In memory the built-in styles 1-14 carry these high apply bits; only the
// low six reach the file.
constexpr std::uint8_t kBuiltInStyleApply = 0xF4;
// Every apply bit except the number format, so for the number styles 16-20 only the number format
// is part of the style.
constexpr std::uint8_t kNumberStyleApply =
    kApplyFont | kApplyAlignment | kApplyBorder | kApplyFill | kApplyProtection;

// One built-in XF row: whether it is a style, its font index, its number-format index and its
// in-memory apply flags.
struct BuiltInXF {
    bool style;
    int32_t font;
    int32_t format;
    std::uint8_t apply;
};

// Indexed by XF position: rows 0-14 are styles, row 15 is the only cell format, and rows 16-20 are
// the number styles; the count must stay equal to kBuiltInXFCount.
constexpr BuiltInXF kBuiltInXFs[kBuiltInXFCount] = {
    {true, 0, 0, 0},
    {true, 1, 0, kBuiltInStyleApply},
    {true, 1, 0, kBuiltInStyleApply},
    {true, 2, 0, kBuiltInStyleApply},
    {true, 2, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {true, 0, 0, kBuiltInStyleApply},
    {false, 0, 0, 0},  // 15: the default cell format
    {true, 1, 44, kNumberStyleApply},
    {true, 1, 42, kNumberStyleApply},
    {true, 1, 9, kNumberStyleApply},
    {true, 1, 43, kNumberStyleApply},
    {true, 1, 41, kNumberStyleApply},
};

// Links a built-in style number to the XF position that carries it.
struct BuiltInStyle {
    std::uint8_t number;
    int32_t xf;
};

// For example, Normal sits on XF 0 and Currency on XF 16, matching the rows of kBuiltInXFs.
constexpr BuiltInStyle kBuiltInStyles[] = {
    {kStyleComma, 19},   {kStyleCurrency, 16}, {kStyleCommaNoDecimals, 20}, {kStyleCurrencyNoDecimals, 17},
    {kStylePercent, 18}, {kStyleNormal, 0},
};

// True only for left and right; used to keep indent and horizontal alignment consistent.
bool AlignsToSide(std::uint8_t horizontal) {
    return horizontal == kHorizontalLeft || horizontal == kHorizontalRight;
}

}  // namespace

// --- TXLSStyleXF

TXLSStyleXF::TXLSStyleXF() = default;

// Keeps the style bit and a parent of -1 together; turning an entry into a cell format keeps any
// parent already at 0 or above and moves only -1 to 0 (Normal).
void TXLSStyleXF::SetStyle(bool style) {
    if (style) {
        protection |= kProtectionStyle;
        parent = -1;
    } else {
        protection &= static_cast<std::uint8_t>(~kProtectionStyle);
        if (parent == -1) parent = 0;
    }
}

// Copies every field, including parent and applyFlags, so the clone is Equals to its source.
std::unique_ptr<THashtableKey> TXLSStyleXF::Clone() const { return std::make_unique<TXLSStyleXF>(*this); }

// Hashes exactly the fields Equals compares, so equal entries land in the same bucket.
std::uint32_t TXLSStyleXF::HashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(fontIndex);
    h = Mix(h, static_cast<std::uint32_t>(numFormatIndex));
    h = Mix(h, static_cast<std::uint32_t>(borderIndex));
    h = Mix(h, static_cast<std::uint32_t>(fillIndex));
    h = Mix(h, static_cast<std::uint32_t>(parent));
    const TXLSAlignment& a = alignment;
    h = Mix(h, a.readingOrder | (a.shrinkToFit << 2) | (a.indent << 3) | (a.textRotation << 8) |
                   (a.wrapText << 16) | (a.vertical << 17) | (a.horizontal << 20) |
                   (a.justifyLastLine << 23));
    h = Mix(h, static_cast<std::uint32_t>(a.relativeIndent));
    // Protection takes the low byte and the apply flags the next byte.
    return Mix(h, protection | (applyFlags << 8));
}

// A key of another type never matches; otherwise every stored field must match, including parent.
bool TXLSStyleXF::Equals(const THashtableKey* other) const {
    if (other == this) return true;
    const auto* x = dynamic_cast<const TXLSStyleXF*>(other);
    if (x == nullptr) return false;
    return fontIndex == x->fontIndex && numFormatIndex == x->numFormatIndex &&
           borderIndex == x->borderIndex && fillIndex == x->fillIndex && parent == x->parent &&
           alignment == x->alignment && protection == x->protection && applyFlags == x->applyFlags;
}

// --- TXLSStyleXFs: creation

TXLSStyleXFs::TXLSStyleXFs(const TXLSColorManager& colors, std::shared_ptr<const RegionalFormats> regional)
    : TXLSTypedKeyList(kBuiltInXFCount, 0, std::make_unique<TXLSStyleXF>()),
      colors_(colors),
      regional_(regional ? std::move(regional) : DefaultRegionalFormats()),
      borders_(std::make_unique<TXLSStyleBorders>(colors)),
      styles_(std::make_unique<TXLSStyles>()),
      num_formats_(std::make_unique<TXLSNumFormatList>(*regional_)),
      fonts_(std::make_unique<TXLSStyleFonts>(colors)),
      fills_(std::make_unique<TXLSStyleFills>(colors)) {
    // Runs after every sub-table exists, because it writes into them; num_formats_ reads
    // *regional_, which is declared and so initialised before it.
    LayDownBuiltIns();
}

TXLSStyleXFs::~TXLSStyleXFs() = default;

void TXLSStyleXFs::LayDownBuiltIns() {
    for (const BuiltInStyle& s : kBuiltInStyles) styles_->AddBuiltIn(s.number, s.xf, -1);

    // Fills the fixed font slots with default fonts before the table's own entries refer to font
    // indexes 1 and 2.
    for (int32_t i = 0; i < TXLSStyleFonts::kFixedCount; ++i)
        fonts_->PutKey(i, std::make_unique<TXLSStyleFont>());
    // Equal fonts 0-3: looking up the default font must give 0.
    fonts_->PutKey(0, std::make_unique<TXLSStyleFont>());

    // Border 0 is the empty border that every entry starts with.
    borders_->PutKey(0, std::make_unique<TXLSStyleBorder>());

    // Fill 0 is the default fill, and fill 1 holds the gray pattern at its fixed position.
    fills_->PutKey(0, std::make_unique<TXLSStyleFill>());
    auto gray = std::make_unique<TXLSStyleFill>();
    gray->SetPattern(kFillPatternGray125);
    fills_->PutKey(1, std::move(gray));

    // Each row becomes the entry at its own position; for row 15, SetStyle(false) turns the new
    // entry's parent of -1 into 0, so the default cell format derives from Normal.
    for (int32_t i = 0; i < kBuiltInXFCount; ++i) {
        const BuiltInXF& b = kBuiltInXFs[i];
        auto xf = std::make_unique<TXLSStyleXF>();
        xf->SetStyle(b.style);
        xf->fontIndex = b.font;
        xf->numFormatIndex = b.format;
        xf->applyFlags = b.apply;
        PutKey(i, std::move(xf));
    }
}

// --- References

void TXLSStyleXFs::AddRef(int32_t index) { TXLSObjectKeyList::AddRef(Resolve(index)); }
// Resolving first makes references to 0 and to 15 count on the same entry.
void TXLSStyleXFs::AddRefs(int32_t index, int32_t count) {
    TXLSObjectKeyList::AddRefs(Resolve(index), count);
}
void TXLSStyleXFs::Release(int32_t index) { TXLSObjectKeyList::Release(Resolve(index)); }
// Both ends are resolved, so retargeting between 0 and 15 names one entry.
void TXLSStyleXFs::Retarget(int32_t from, int32_t to) { RetargetRef(Resolve(from), Resolve(to)); }

// --- Effective values

const TXLSStyleXF& TXLSStyleXFs::ParentOf(const TXLSStyleXF& entry) const {
    // A style has parent -1 and so is read against XF 0.
    return Get(entry.parent < 0 ? 0 : entry.parent);
}

namespace {

// The entry's own value when it applies the attribute or its parent does
// (a style's set bit means "not part of the style"); else the parent's.
template <class T>
T Inherited(const TXLSStyleXF& entry, const TXLSStyleXF& parent, T TXLSStyleXF::*member, std::uint8_t flag) {
    // Example: a cell with parent 16 that does not apply the font still gets its own fontIndex,
    // because kNumberStyleApply has kApplyFont set; with neither bit set, the parent's font is
    // used.
    if (entry.Applies(flag) || parent.Applies(flag)) return entry.*member;
    return parent.*member;
}

}  // namespace

// XF resolves 0 to 15 before the lookup.
int32_t TXLSStyleXFs::FontIndex(int32_t xf) const {
    const TXLSStyleXF& e = XF(xf);
    return Inherited(e, ParentOf(e), &TXLSStyleXF::fontIndex, kApplyFont);
}

int32_t TXLSStyleXFs::NumFormatIndex(int32_t xf) const {
    const TXLSStyleXF& e = XF(xf);
    // Any positive own index wins whatever the flags say; only 0 goes through inheritance.
    // Example: a cell with format 0 under parent 16 gets 44, since that style leaves
    // kApplyNumberFormat clear.
    if (e.numFormatIndex > 0) return e.numFormatIndex;
    return Inherited(e, ParentOf(e), &TXLSStyleXF::numFormatIndex, kApplyNumberFormat);
}

int32_t TXLSStyleXFs::BorderIndex(int32_t xf) const {
    const TXLSStyleXF& e = XF(xf);
    return Inherited(e, ParentOf(e), &TXLSStyleXF::borderIndex, kApplyBorder);
}

int32_t TXLSStyleXFs::FillIndex(int32_t xf) const {
    const TXLSStyleXF& e = XF(xf);
    return Inherited(e, ParentOf(e), &TXLSStyleXF::fillIndex, kApplyFill);
}

std::uint8_t TXLSStyleXFs::Protection(int32_t xf) const {
    const TXLSStyleXF& e = XF(xf);
    return Inherited(e, ParentOf(e), &TXLSStyleXF::protection, kApplyProtection);
}

// Same rule as Inherited, but it returns the index of the entry that holds the alignment, so
// Alignment can hand out a reference and DeriveAlignment can tell whether it must copy.
int32_t TXLSStyleXFs::AlignmentSource(int32_t xf) const {
    const int32_t a = Resolve(xf);
    const TXLSStyleXF& e = Get(a);
    if (e.Applies(kApplyAlignment)) return a;
    const int32_t p = e.parent < 0 ? 0 : e.parent;
    return Get(p).Applies(kApplyAlignment) ? a : p;
}

const TXLSAlignment& TXLSStyleXFs::Alignment(int32_t xf) const { return Get(AlignmentSource(xf)).alignment; }

// --- Derive machinery

int32_t TXLSStyleXFs::Begin(int32_t xf, bool own_ref) {
    // Resolved first so the reference and every later lookup go to 15, not 0.
    xf = Resolve(xf);
    // After this the caller holds one reference on xf either way, so a derive that changes nothing
    // can return xf with that reference, as the header promises.
    if (!own_ref) TXLSObjectKeyList::AddRef(xf);
    return xf;
}

// Derived entries are always cell formats; a style source becomes the parent, e.g. deriving from
// XF 16 gives a cell copy with parent 16 that keeps font 1, format 44 and the copied apply flags.
TXLSStyleXF TXLSStyleXFs::CopyForDerive(int32_t xf) const {
    TXLSStyleXF copy = Get(xf);
    if (copy.IsStyle()) {
        copy.SetStyle(false);
        // A copy of the default key (an index outside the table) hangs below Normal.
        copy.parent = Contains(xf) ? xf : 0;
    }
    return copy;
}

int32_t TXLSStyleXFs::Store(int32_t xf, const TXLSStyleXF& copy) {
    // When the copy equals the entry, the table is left alone and the reference taken in Begin
    // stands on xf.
    if (copy.Equals(&Get(xf))) return xf;
    return AddKey(xf, std::make_unique<TXLSStyleXF>(copy));
}

// Shared derive for the int32 index members; `flag` is the apply bit that marks the member as the
// entry's own.
int32_t TXLSStyleXFs::SetMember(int32_t xf, bool own_ref, int32_t TXLSStyleXF::*member, int32_t value,
                                std::uint8_t flag) {
    xf = Begin(xf, own_ref);
    // Compares the entry's stored field, not the effective value, so no copy is made when it
    // already holds `value`.
    if (Get(xf).*member == value) return xf;
    TXLSStyleXF copy = CopyForDerive(xf);
    copy.*member = value;
    // The set bit makes reads take this entry's value instead of falling back to the parent.
    copy.applyFlags |= flag;
    return Store(xf, copy);
}

template <class Change>
int32_t TXLSStyleXFs::DeriveAlignment(int32_t xf, bool own_ref, Change&& change) {
    xf = Begin(xf, own_ref);
    TXLSStyleXF copy = CopyForDerive(xf);
    const int32_t source = AlignmentSource(xf);
    // Starts from the effective alignment, so a cell under a centred style that gets SetWrapText
    // keeps the centring.
    if (source != xf) copy.alignment = Get(source).alignment;
    change(copy.alignment);
    copy.applyFlags |= kApplyAlignment;
    return Store(xf, copy);
}

// --- Derives: sub-table indexes

int32_t TXLSStyleXFs::SetFontIndex(int32_t xf, bool own_ref, int32_t font) {
    return SetMember(xf, own_ref, &TXLSStyleXF::fontIndex, font, kApplyFont);
}

int32_t TXLSStyleXFs::SetNumFormatIndex(int32_t xf, bool own_ref, int32_t format) {
    return SetMember(xf, own_ref, &TXLSStyleXF::numFormatIndex, format, kApplyNumberFormat);
}

int32_t TXLSStyleXFs::SetNumFormat(int32_t xf, bool own_ref, const std::u16string& text) {
    // Add returns the index of the format text, and the XF is then set to that index.
    return SetNumFormatIndex(xf, own_ref, num_formats_->Add(text));
}

int32_t TXLSStyleXFs::SetBorderIndex(int32_t xf, bool own_ref, int32_t border) {
    return SetMember(xf, own_ref, &TXLSStyleXF::borderIndex, border, kApplyBorder);
}

int32_t TXLSStyleXFs::SetFillIndex(int32_t xf, bool own_ref, int32_t fill) {
    return SetMember(xf, own_ref, &TXLSStyleXF::fillIndex, fill, kApplyFill);
}

// --- Derives: font attributes (derive the effective font, then point at it)

int32_t TXLSStyleXFs::SetFontName(int32_t xf, bool own_ref, const std::u16string& name) {
    // Each font setter reads the effective font index first, then asks the font table for the
    // index of a font equal but for one attribute, then points the XF at it.
    return SetFontIndex(xf, own_ref, fonts_->SetName(FontIndex(xf), name));
}
int32_t TXLSStyleXFs::SetFontSize(int32_t xf, bool own_ref, float points) {
    return SetFontIndex(xf, own_ref, fonts_->SetSize(FontIndex(xf), points));
}
int32_t TXLSStyleXFs::SetFontBold(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetBold(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontItalic(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetItalic(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontStrikeout(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetStrikeout(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontOutline(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetOutline(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontShadow(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetShadow(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontSubscript(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetSubscript(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontSuperscript(int32_t xf, bool own_ref, bool value) {
    return SetFontIndex(xf, own_ref, fonts_->SetSuperscript(FontIndex(xf), value));
}
int32_t TXLSStyleXFs::SetFontUnderline(int32_t xf, bool own_ref, std::uint8_t code) {
    return SetFontIndex(xf, own_ref, fonts_->SetUnderline(FontIndex(xf), code));
}
int32_t TXLSStyleXFs::SetFontFamily(int32_t xf, bool own_ref, std::uint8_t family) {
    return SetFontIndex(xf, own_ref, fonts_->SetFamily(FontIndex(xf), family));
}
int32_t TXLSStyleXFs::SetFontCharset(int32_t xf, bool own_ref, std::uint8_t charset) {
    return SetFontIndex(xf, own_ref, fonts_->SetCharset(FontIndex(xf), charset));
}
int32_t TXLSStyleXFs::SetFontColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb) {
    return SetFontIndex(xf, own_ref, fonts_->SetColorRGB(FontIndex(xf), rgb));
}
int32_t TXLSStyleXFs::SetFontColorTheme(int32_t xf, bool own_ref, std::uint32_t slot) {
    return SetFontIndex(xf, own_ref, fonts_->SetColorTheme(FontIndex(xf), slot));
}
int32_t TXLSStyleXFs::SetFontColorTint(int32_t xf, bool own_ref, double tint) {
    return SetFontIndex(xf, own_ref, fonts_->SetColorTint(FontIndex(xf), tint));
}
int32_t TXLSStyleXFs::SetFontColorIndex(int32_t xf, bool own_ref, int32_t color_index) {
    return SetFontIndex(xf, own_ref, fonts_->SetColorIndex(FontIndex(xf), color_index));
}

// --- Derives: borders

int32_t TXLSStyleXFs::SetBorderLineStyle(int32_t xf, bool own_ref, std::uint32_t edges,
                                         std::int32_t line_style) {
    // Like the font setters, but the border table changes only the edges named in `edges`.
    return SetBorderIndex(xf, own_ref, borders_->SetLineStyle(BorderIndex(xf), edges, line_style));
}
int32_t TXLSStyleXFs::SetBorderWeight(int32_t xf, bool own_ref, std::uint32_t edges, std::int32_t weight) {
    return SetBorderIndex(xf, own_ref, borders_->SetWeight(BorderIndex(xf), edges, weight));
}
int32_t TXLSStyleXFs::SetBorderColorIndex(int32_t xf, bool own_ref, std::uint32_t edges,
                                          std::int32_t color_index) {
    return SetBorderIndex(xf, own_ref, borders_->SetColorIndex(BorderIndex(xf), edges, color_index));
}
int32_t TXLSStyleXFs::SetBorderColorRGB(int32_t xf, bool own_ref, std::uint32_t edges, std::uint32_t rgb) {
    return SetBorderIndex(xf, own_ref, borders_->SetColorRGB(BorderIndex(xf), edges, rgb));
}
int32_t TXLSStyleXFs::SetBorderColorTheme(int32_t xf, bool own_ref, std::uint32_t edges, std::uint32_t slot) {
    return SetBorderIndex(xf, own_ref, borders_->SetColorTheme(BorderIndex(xf), edges, slot));
}
int32_t TXLSStyleXFs::SetBorderColorTint(int32_t xf, bool own_ref, std::uint32_t edges, double tint) {
    return SetBorderIndex(xf, own_ref, borders_->SetColorTint(BorderIndex(xf), edges, tint));
}

// --- Derives: fill

int32_t TXLSStyleXFs::SetFillPattern(int32_t xf, bool own_ref, std::uint32_t pattern) {
    // Like the font setters, applied to the effective fill.
    return SetFillIndex(xf, own_ref, fills_->SetPattern(FillIndex(xf), pattern));
}
int32_t TXLSStyleXFs::SetInteriorColorIndex(int32_t xf, bool own_ref, std::uint32_t file_index) {
    return SetFillIndex(xf, own_ref, fills_->SetInteriorColorIndex(FillIndex(xf), file_index));
}
int32_t TXLSStyleXFs::SetInteriorColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb) {
    return SetFillIndex(xf, own_ref, fills_->SetInteriorColorRGB(FillIndex(xf), rgb));
}
int32_t TXLSStyleXFs::SetInteriorColorTheme(int32_t xf, bool own_ref, std::uint32_t slot) {
    return SetFillIndex(xf, own_ref, fills_->SetInteriorColorTheme(FillIndex(xf), slot));
}
int32_t TXLSStyleXFs::SetInteriorColorTint(int32_t xf, bool own_ref, double tint) {
    return SetFillIndex(xf, own_ref, fills_->SetInteriorColorTint(FillIndex(xf), tint));
}
int32_t TXLSStyleXFs::SetPatternColorIndex(int32_t xf, bool own_ref, std::uint32_t file_index) {
    return SetFillIndex(xf, own_ref, fills_->SetPatternColorIndex(FillIndex(xf), file_index));
}
int32_t TXLSStyleXFs::SetPatternColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb) {
    return SetFillIndex(xf, own_ref, fills_->SetPatternColorRGB(FillIndex(xf), rgb));
}
int32_t TXLSStyleXFs::SetPatternColorTheme(int32_t xf, bool own_ref, std::uint32_t slot) {
    return SetFillIndex(xf, own_ref, fills_->SetPatternColorTheme(FillIndex(xf), slot));
}
int32_t TXLSStyleXFs::SetPatternColorTint(int32_t xf, bool own_ref, double tint) {
    return SetFillIndex(xf, own_ref, fills_->SetPatternColorTint(FillIndex(xf), tint));
}

// --- Derives: protection

int32_t TXLSStyleXFs::SetProtection(int32_t xf, bool own_ref, std::uint8_t protection) {
    xf = Begin(xf, own_ref);
    // Compares the whole stored byte, including the style bit, so any style source always goes on
    // to a copy.
    if (Get(xf).protection == protection) return xf;
    TXLSStyleXF copy = CopyForDerive(xf);
    // The copy is a cell format, so the style bit is masked out; passing locked plus style still
    // stores just locked.
    copy.protection = static_cast<std::uint8_t>(protection & ~kProtectionStyle);
    copy.applyFlags |= kApplyProtection;
    return Store(xf, copy);
}

int32_t TXLSStyleXFs::SetLocked(int32_t xf, bool own_ref, bool value) {
    // Starts from the effective protection so only the locked bit changes; with locked and hidden
    // in effect, SetLocked(false) passes just hidden.
    const std::uint8_t p = Protection(xf);
    return SetProtection(xf, own_ref,
                         static_cast<std::uint8_t>(value ? p | kProtectionLocked : p & ~kProtectionLocked));
}

int32_t TXLSStyleXFs::SetHidden(int32_t xf, bool own_ref, bool value) {
    // Same as SetLocked, for the hidden bit only.
    const std::uint8_t p = Protection(xf);
    return SetProtection(xf, own_ref,
                         static_cast<std::uint8_t>(value ? p | kProtectionHidden : p & ~kProtectionHidden));
}

// --- Derives: alignment

int32_t TXLSStyleXFs::SetHorizontal(int32_t xf, bool own_ref, std::uint8_t value) {
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) {
        // Masked to three bits, the width packed into the hash; for example 9 becomes 1 (left).
        a.horizontal = value & 7;
        // Only left and right alignment indent.
        if (!AlignsToSide(a.horizontal)) a.indent = 0;
    });
}

int32_t TXLSStyleXFs::SetVertical(int32_t xf, bool own_ref, std::uint8_t value) {
    // Kept to three bits, like horizontal.
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) { a.vertical = value & 7; });
}

int32_t TXLSStyleXFs::SetWrapText(int32_t xf, bool own_ref, bool value) {
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) { a.wrapText = value; });
}

int32_t TXLSStyleXFs::SetTextRotation(int32_t xf, bool own_ref, std::uint8_t value) {
    // Stored unchecked; the header lists the meaningful ranges.
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) { a.textRotation = value; });
}

int32_t TXLSStyleXFs::SetShrinkToFit(int32_t xf, bool own_ref, bool value) {
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) { a.shrinkToFit = value; });
}

int32_t TXLSStyleXFs::SetReadingOrder(int32_t xf, bool own_ref, std::uint8_t value) {
    // Kept to two bits, matching the hash packing.
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) { a.readingOrder = value & 3; });
}

int32_t TXLSStyleXFs::SetIndent(int32_t xf, bool own_ref, std::uint8_t value) {
    // Example: SetIndent(xf, own_ref, 2) on centred text switches it to left; an indent of 0
    // leaves horizontal as it is.
    return DeriveAlignment(xf, own_ref, [&](TXLSAlignment& a) {
        a.indent = value;
        // An indent needs a side to indent from.
        if (value > 0 && !AlignsToSide(a.horizontal)) a.horizontal = kHorizontalLeft;
    });
}

}  // namespace xls
