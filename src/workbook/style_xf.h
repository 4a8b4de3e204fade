#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "workbook/keyed_table.h"
#include "workbook/num_format_list.h"
#include "workbook/regional_formats.h"
#include "workbook/style_border.h"
#include "workbook/style_entries.h"
#include "workbook/style_fill.h"
#include "workbook/style_font.h"
#include "workbook/xf_references.h"

namespace xls {

class TXLSColorManager;

// Apply flags of an XF entry. In a cell format a set bit means the attribute
// is the entry's own; in a style XF it means the attribute is not part of the style.
inline constexpr std::uint8_t kApplyNumberFormat = 0x01;
inline constexpr std::uint8_t kApplyFont = 0x02;
inline constexpr std::uint8_t kApplyAlignment = 0x04;
inline constexpr std::uint8_t kApplyBorder = 0x08;
inline constexpr std::uint8_t kApplyFill = 0x10;
inline constexpr std::uint8_t kApplyProtection = 0x20;

// Bits of the protection byte.
inline constexpr std::uint8_t kProtectionLocked = 0x01;
inline constexpr std::uint8_t kProtectionHidden = 0x02;
inline constexpr std::uint8_t kProtectionStyle = 0x04;

// Alignment codes as stored.
inline constexpr std::uint8_t kHorizontalGeneral = 0;
inline constexpr std::uint8_t kHorizontalLeft = 1;
inline constexpr std::uint8_t kHorizontalCenter = 2;
inline constexpr std::uint8_t kHorizontalRight = 3;
inline constexpr std::uint8_t kHorizontalFill = 4;
inline constexpr std::uint8_t kHorizontalJustify = 5;
inline constexpr std::uint8_t kHorizontalCenterAcross = 6;
inline constexpr std::uint8_t kHorizontalDistributed = 7;
inline constexpr std::uint8_t kVerticalTop = 0;
inline constexpr std::uint8_t kVerticalCenter = 1;
inline constexpr std::uint8_t kVerticalBottom = 2;
inline constexpr std::uint8_t kVerticalJustify = 3;
inline constexpr std::uint8_t kVerticalDistributed = 4;

// The XF index a cell, row or column format of 0 stands for.
inline constexpr int32_t kDefaultCellXF = 15;
inline constexpr int32_t kBuiltInXFCount = 21;

// The alignment group of an XF; read and copied as a whole.
struct TXLSAlignment {
    std::uint8_t readingOrder = 0;  // 0-2
    bool shrinkToFit = false;
    std::uint8_t indent = 0;        // 0-15
    int32_t relativeIndent = 0;     // kept for other formats, never written to BIFF8
    std::uint8_t textRotation = 0;  // 0-90, 91-180, 255 stacked
    bool wrapText = false;
    std::uint8_t vertical = kVerticalBottom;
    std::uint8_t horizontal = kHorizontalGeneral;
    bool justifyLastLine = false;  // kept for other formats, never written to BIFF8

    friend bool operator==(const TXLSAlignment&, const TXLSAlignment&) = default;
};

// A cell format or style XF entry. A new entry is a style XF with `locked`
// set and everything else 0 (vertical bottom).
class TXLSStyleXF final : public THashtableKey {
public:
    TXLSStyleXF();

    std::unique_ptr<THashtableKey> Clone() const override;
    std::uint32_t HashCode() const override;
    bool Equals(const THashtableKey* other) const override;

    int32_t fontIndex = 0;
    int32_t numFormatIndex = 0;
    int32_t borderIndex = 0;
    int32_t fillIndex = 0;
    int32_t parent = -1;  // style XF this cell format derives from; -1 for a style
    TXLSAlignment alignment;
    std::uint8_t protection = kProtectionLocked | kProtectionStyle;
    std::uint8_t applyFlags = 0;

    bool IsStyle() const { return (protection & kProtectionStyle) != 0; }
    // Style: sets the style bit and parent -1. Cell: clears it; a parent of -1 becomes 0.
    void SetStyle(bool style);
    bool Applies(std::uint8_t flag) const { return (applyFlags & flag) != 0; }
    bool Locked() const { return (protection & kProtectionLocked) != 0; }
    bool Hidden() const { return (protection & kProtectionHidden) != 0; }
};

// The table of cell formats (XF entries) with its sub-tables. Created with
// the workbook after the colour service and filled with the 21 built-in
// entries. Every index argument of 0 stands for XF 15.
//
// Derive operations take an XF index `xf`, whether the caller holds its own
// reference on it (`own_ref`), and a value; they return the XF index equal to
// `xf` but for the change (`xf`, after 0 -> 15, when nothing changes). The
// caller then holds one reference on the result; its reference on `xf` is
// released when `own_ref` is set. Built-in positions are never counted.
class TXLSStyleXFs final : public TXLSTypedKeyList<TXLSStyleXF>, public XFReferences {
public:
    // Without `regional` the platform's regional formats are used.
    explicit TXLSStyleXFs(const TXLSColorManager& colors,
                          std::shared_ptr<const RegionalFormats> regional = nullptr);
    ~TXLSStyleXFs() override;

    // XFReferences (index 0 stands for 15, a built-in: no-op).
    void AddRef(int32_t index) override;
    void AddRefs(int32_t index, int32_t count) override;
    void Release(int32_t index) override;
    void Retarget(int32_t from, int32_t to) override;

    // The entry of an XF index (0 -> 15).
    const TXLSStyleXF& XF(int32_t index) const { return Get(Resolve(index)); }
    static int32_t Resolve(int32_t index) { return index == 0 ? kDefaultCellXF : index; }

    // --- Effective values (own value or the parent style's, see apply flags).
    int32_t FontIndex(int32_t xf) const;
    int32_t NumFormatIndex(int32_t xf) const;
    int32_t BorderIndex(int32_t xf) const;
    int32_t FillIndex(int32_t xf) const;
    std::uint8_t Protection(int32_t xf) const;
    const TXLSAlignment& Alignment(int32_t xf) const;
    const TXLSStyleFont& Font(int32_t xf) const { return fonts_->Get(FontIndex(xf)); }
    const TXLSStyleBorder& Border(int32_t xf) const { return borders_->Get(BorderIndex(xf)); }
    const TXLSStyleFill& Fill(int32_t xf) const { return fills_->Get(FillIndex(xf)); }
    const std::u16string& NumFormatText(int32_t xf) const { return num_formats_->Text(NumFormatIndex(xf)); }
    bool IsDateFormat(int32_t xf) const { return num_formats_->IsDateFormat(NumFormatIndex(xf)); }
    bool Locked(int32_t xf) const { return (Protection(xf) & kProtectionLocked) != 0; }
    bool Hidden(int32_t xf) const { return (Protection(xf) & kProtectionHidden) != 0; }
    // Font colour as object-model index / RGB.
    int32_t FontColorIndex(int32_t xf) const { return fonts_->ColorIndex(FontIndex(xf)); }
    std::uint32_t FontColorRGB(int32_t xf) const { return fonts_->ColorRGB(FontIndex(xf)); }
    // Border reads of one edge bit; HasBorder is the XF's applyBorder bit.
    bool HasBorder(int32_t xf) const { return XF(xf).Applies(kApplyBorder); }
    std::int32_t LineStyle(int32_t xf, std::uint32_t edge) const {
        return borders_->LineStyle(BorderIndex(xf), edge);
    }
    std::int32_t Weight(int32_t xf, std::uint32_t edge) const {
        return borders_->Weight(BorderIndex(xf), edge);
    }
    std::int32_t BorderColorIndex(int32_t xf, std::uint32_t edge) const {
        return borders_->ColorIndex(BorderIndex(xf), edge);
    }
    std::uint32_t BorderColorRGB(int32_t xf, std::uint32_t edge) const {
        return borders_->ColorRGB(BorderIndex(xf), edge);
    }
    // Fill reads.
    std::uint8_t FillPattern(int32_t xf) const { return Fill(xf).Pattern(); }
    int32_t InteriorColorIndex(int32_t xf) const { return fills_->InteriorColorIndex(FillIndex(xf)); }
    std::uint32_t InteriorColorRGB(int32_t xf) const { return fills_->InteriorColorRGB(FillIndex(xf)); }
    int32_t PatternColorIndex(int32_t xf) const { return fills_->PatternColorIndex(FillIndex(xf)); }
    std::uint32_t PatternColorRGB(int32_t xf) const { return fills_->PatternColorRGB(FillIndex(xf)); }

    // --- Derives: sub-table indexes.
    int32_t SetFontIndex(int32_t xf, bool own_ref, int32_t font);
    int32_t SetNumFormatIndex(int32_t xf, bool own_ref, int32_t format);
    int32_t SetNumFormat(int32_t xf, bool own_ref, const std::u16string& text);
    int32_t SetBorderIndex(int32_t xf, bool own_ref, int32_t border);
    int32_t SetFillIndex(int32_t xf, bool own_ref, int32_t fill);

    // --- Derives: font attributes.
    int32_t SetFontName(int32_t xf, bool own_ref, const std::u16string& name);
    int32_t SetFontSize(int32_t xf, bool own_ref, float points);
    int32_t SetFontBold(int32_t xf, bool own_ref, bool value);
    int32_t SetFontItalic(int32_t xf, bool own_ref, bool value);
    int32_t SetFontStrikeout(int32_t xf, bool own_ref, bool value);
    int32_t SetFontOutline(int32_t xf, bool own_ref, bool value);
    int32_t SetFontShadow(int32_t xf, bool own_ref, bool value);
    int32_t SetFontSubscript(int32_t xf, bool own_ref, bool value);
    int32_t SetFontSuperscript(int32_t xf, bool own_ref, bool value);
    int32_t SetFontUnderline(int32_t xf, bool own_ref, std::uint8_t code);
    int32_t SetFontFamily(int32_t xf, bool own_ref, std::uint8_t family);
    int32_t SetFontCharset(int32_t xf, bool own_ref, std::uint8_t charset);
    int32_t SetFontColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb);
    int32_t SetFontColorTheme(int32_t xf, bool own_ref, std::uint32_t slot);
    int32_t SetFontColorTint(int32_t xf, bool own_ref, double tint);
    int32_t SetFontColorIndex(int32_t xf, bool own_ref, int32_t color_index);

    // --- Derives: border lines of the edges in `edges` (kEdge* bits).
    int32_t SetBorderLineStyle(int32_t xf, bool own_ref, std::uint32_t edges, std::int32_t line_style);
    int32_t SetBorderWeight(int32_t xf, bool own_ref, std::uint32_t edges, std::int32_t weight);
    int32_t SetBorderColorIndex(int32_t xf, bool own_ref, std::uint32_t edges, std::int32_t color_index);
    int32_t SetBorderColorRGB(int32_t xf, bool own_ref, std::uint32_t edges, std::uint32_t rgb);
    int32_t SetBorderColorTheme(int32_t xf, bool own_ref, std::uint32_t edges, std::uint32_t slot);
    int32_t SetBorderColorTint(int32_t xf, bool own_ref, std::uint32_t edges, double tint);

    // --- Derives: fill.
    int32_t SetFillPattern(int32_t xf, bool own_ref, std::uint32_t pattern);
    int32_t SetInteriorColorIndex(int32_t xf, bool own_ref, std::uint32_t file_index);
    int32_t SetInteriorColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb);
    int32_t SetInteriorColorTheme(int32_t xf, bool own_ref, std::uint32_t slot);
    int32_t SetInteriorColorTint(int32_t xf, bool own_ref, double tint);
    int32_t SetPatternColorIndex(int32_t xf, bool own_ref, std::uint32_t file_index);
    int32_t SetPatternColorRGB(int32_t xf, bool own_ref, std::uint32_t rgb);
    int32_t SetPatternColorTheme(int32_t xf, bool own_ref, std::uint32_t slot);
    int32_t SetPatternColorTint(int32_t xf, bool own_ref, double tint);

    // --- Derives: protection.
    int32_t SetProtection(int32_t xf, bool own_ref, std::uint8_t protection);
    int32_t SetLocked(int32_t xf, bool own_ref, bool value);
    int32_t SetHidden(int32_t xf, bool own_ref, bool value);

    // --- Derives: alignment (stored codes, see kHorizontal*/kVertical*).
    int32_t SetHorizontal(int32_t xf, bool own_ref, std::uint8_t value);
    int32_t SetVertical(int32_t xf, bool own_ref, std::uint8_t value);
    int32_t SetWrapText(int32_t xf, bool own_ref, bool value);
    int32_t SetTextRotation(int32_t xf, bool own_ref, std::uint8_t value);
    int32_t SetShrinkToFit(int32_t xf, bool own_ref, bool value);
    int32_t SetReadingOrder(int32_t xf, bool own_ref, std::uint8_t value);
    int32_t SetIndent(int32_t xf, bool own_ref, std::uint8_t value);

    // --- Sub-tables.
    TXLSStyleFonts& Fonts() { return *fonts_; }
    const TXLSStyleFonts& Fonts() const { return *fonts_; }
    TXLSStyleBorders& Borders() { return *borders_; }
    const TXLSStyleBorders& Borders() const { return *borders_; }
    TXLSStyleFills& Fills() { return *fills_; }
    const TXLSStyleFills& Fills() const { return *fills_; }
    TXLSNumFormatList& NumFormats() { return *num_formats_; }
    const TXLSNumFormatList& NumFormats() const { return *num_formats_; }
    TXLSStyles& Styles() { return *styles_; }
    const TXLSStyles& Styles() const { return *styles_; }
    const TXLSColorManager& Colors() const { return colors_; }

private:
    void LayDownBuiltIns();
    // The parent style whose values a cell format inherits (0 when negative).
    const TXLSStyleXF& ParentOf(const TXLSStyleXF& entry) const;
    int32_t AlignmentSource(int32_t xf) const;
    // Takes the caller's reference, then stores the changed copy.
    int32_t Begin(int32_t xf, bool own_ref);
    TXLSStyleXF CopyForDerive(int32_t xf) const;
    // `xf` when the copy equals it, else the entry AddKey finds or adds.
    int32_t Store(int32_t xf, const TXLSStyleXF& copy);
    template <class Change>
    int32_t DeriveAlignment(int32_t xf, bool own_ref, Change&& change);
    int32_t SetMember(int32_t xf, bool own_ref, int32_t TXLSStyleXF::*member, int32_t value,
                      std::uint8_t flag);

    const TXLSColorManager& colors_;
    std::shared_ptr<const RegionalFormats> regional_;
    std::unique_ptr<TXLSStyleBorders> borders_;
    std::unique_ptr<TXLSStyles> styles_;
    std::unique_ptr<TXLSNumFormatList> num_formats_;
    std::unique_ptr<TXLSStyleFonts> fonts_;
    std::unique_ptr<TXLSStyleFills> fills_;
};

}  // namespace xls
