/*
 * Turns each font, interior and border setter into one TXLSFormatChange that the range applies to
 * its cells, rows or columns, and answers each getter from the format shown at the range's
 * top-left position in the workbook's XF table. Colours go through one resolver that yields either
 * an RGB change or the matching automatic or no-colour change. A border index becomes edge changes
 * on the cells along the range's sides. The facing edge of the neighbouring row or column outside
 * the range is then cleared, so a shared edge is not drawn in two styles. Reading one edge
 * combines the cell's own edge with its neighbour's facing edge.
 */
#include "workbook/range_views.h"

#include <optional>

#include "workbook/range_format.h"
#include "workbook/wide_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace xls {

namespace {

// An interface colour as RGB: none gives nothing; a system colour is read
// from the platform now.
std::optional<std::uint32_t> ResolveColor(const TXLSRange& range, std::uint32_t color) {
    // No colour becomes an empty result, so callers pick the "automatic" or "remove" operation
    // instead of an RGB one.
    if (color == kXlColorNone) return std::nullopt;
    // The top byte marks a system colour and the low byte is its number. It is resolved to RGB at
    // call time, so the stored format keeps that RGB even if the platform colour changes later.
    if ((color & 0xFF000000U) == kXlSystemColorFlag) {
        return range.Worksheet().Workbook().Colors().System().ByNumber(static_cast<int>(color & 0xFF));
    }
    // A plain colour keeps only its low 24 bits, so any other top byte is dropped; 0x000000FF
    // stays 0xFF.
    return color & 0x00FFFFFFU;
}

// Builds a change with one operation; a bool passed as `number` becomes 0 or 1.
TXLSFormatChange Change(XLSFormatOp op, std::int64_t number = 0, std::uint32_t edges = 0) {
    TXLSFormatChange change;
    change.op = op;
    change.number = number;
    change.edges = edges;
    return change;
}

// With a colour, the RGB operation carries the resolved value; with none, the other operation
// carries no value at all.
TXLSFormatChange ColorChange(const TXLSRange& range, std::uint32_t color, XLSFormatOp rgb_op,
                             XLSFormatOp none_op) {
    const std::optional<std::uint32_t> rgb = ResolveColor(range, color);
    return rgb ? Change(rgb_op, *rgb) : Change(none_op);
}

// Every getter reads from this table using the top-left format, so a mixed range reports only its
// first cell.
const TXLSStyleXFs& XFsOf(const TXLSRange& range) { return range.Worksheet().Workbook().XFs(); }

// Maps the public underline constants to the font's stored codes; both setter and getter search
// this one table.
struct UnderlineEntry {
    std::int32_t public_value;
    std::uint8_t code;
};
// Each public value and each code appears once, so the search in either direction finds at most
// one match.
constexpr UnderlineEntry kUnderlines[] = {
    {kXlUnderlineNone, kUnderlineNone},
    {kXlUnderlineSingle, kUnderlineSingle},
    {kXlUnderlineDouble, kUnderlineDouble},
    {kXlUnderlineSingleAccounting, kUnderlineSingleAccounting},
    {kXlUnderlineDoubleAccounting, kUnderlineDoubleAccounting},
};

}  // namespace

// --- Font

void TXLSFont::SetName(std::u16string_view name) const {
    TXLSFormatChange change = Change(XLSFormatOp::FontName);
    change.text = std::u16string(name);
    range_.ApplyFormatChange(change);
}

// The UTF-8 overload converts once and shares the UTF-16 path.
void TXLSFont::SetName(std::string_view utf8_name) const { SetName(Utf8ToUtf16(utf8_name)); }

std::u16string TXLSFont::Name() const { return XFsOf(range_).Font(range_.TopLeftFormat()).Name(); }

void TXLSFont::SetSize(float points) const {
    TXLSFormatChange change = Change(XLSFormatOp::FontSize);
    change.real = points;
    range_.ApplyFormatChange(change);
}

float TXLSFont::Size() const {
    // The font height is stored in twentieths of a point, so a height of 240 reads back as 12.0
    // points.
    return static_cast<float>(XFsOf(range_).Font(range_.TopLeftFormat()).Height()) / 20.0f;
}

void TXLSFont::SetColor(std::uint32_t color) const {
    range_.ApplyFormatChange(
        ColorChange(range_, color, XLSFormatOp::FontColorRGB, XLSFormatOp::FontColorAutomatic));
}

// This is the resolved RGB of the top-left format's font colour, not the value passed to SetColor;
// a system colour comes back as the RGB it had when set.
std::uint32_t TXLSFont::Color() const { return XFsOf(range_).FontColorRGB(range_.TopLeftFormat()); }

void TXLSFont::SetBold(bool value) const { range_.ApplyFormatChange(Change(XLSFormatOp::FontBold, value)); }
bool TXLSFont::Bold() const { return XFsOf(range_).Font(range_.TopLeftFormat()).Bold(); }

void TXLSFont::SetItalic(bool value) const {
    range_.ApplyFormatChange(Change(XLSFormatOp::FontItalic, value));
}
bool TXLSFont::Italic() const { return XFsOf(range_).Font(range_.TopLeftFormat()).Italic(); }

void TXLSFont::SetStrikethrough(bool value) const {
    range_.ApplyFormatChange(Change(XLSFormatOp::FontStrikeout, value));
}
bool TXLSFont::Strikethrough() const { return XFsOf(range_).Font(range_.TopLeftFormat()).Strikeout(); }

void TXLSFont::SetUnderline(std::int32_t value) const {
    // An unknown value matches no entry and returns without applying any change, so the range
    // keeps its underline.
    for (const UnderlineEntry& entry : kUnderlines) {
        if (entry.public_value == value) {
            range_.ApplyFormatChange(Change(XLSFormatOp::FontUnderline, entry.code));
            return;
        }
    }
}

std::int32_t TXLSFont::Underline() const {
    const std::uint8_t code = XFsOf(range_).Font(range_.TopLeftFormat()).Underline();
    for (const auto& entry : kUnderlines) {
        if (entry.code == code) return entry.public_value;
    }
    // A stored code outside the table reads as no underline.
    return kXlUnderlineNone;
}

void TXLSFont::SetCharset(std::uint8_t charset) const {
    range_.ApplyFormatChange(Change(XLSFormatOp::FontCharset, charset));
}

std::uint8_t TXLSFont::Charset() const { return XFsOf(range_).Font(range_.TopLeftFormat()).Charset(); }

// --- Interior

void TXLSInterior::SetColor(std::uint32_t color) const {
    range_.ApplyFormatChange(
        ColorChange(range_, color, XLSFormatOp::InteriorColorRGB, XLSFormatOp::InteriorNone));
}

std::uint32_t TXLSInterior::Color() const {
    const std::int32_t format = range_.TopLeftFormat();
    // Without a fill pattern the range reads as having no colour, even if the format still stores
    // an interior colour.
    if (XFsOf(range_).FillPattern(format) == kFillPatternNone) return kXlColorNone;
    return XFsOf(range_).InteriorColorRGB(format);
}

// --- Borders

namespace {

// Sets edges of the cells of `area` (created as needed, merged cells
// included), clipped to the sheet.
void SetEdges(TXLSWorksheet& sheet, TXLSCellArea area, const TXLSFormatChange& change, std::uint32_t edges) {
    // Clipping lets callers pass the row or column just outside a range at the sheet's edge. For a
    // range starting at column 0, the column -1 passed for its left neighbour clips to empty and
    // nothing happens.
    area.first_row = std::max(area.first_row, 0);
    area.first_column = std::max(area.first_column, 0);
    area.last_row = std::min(area.last_row, kMaxRowIndex);
    area.last_column = std::min(area.last_column, kMaxColumnIndex);
    // Also catches the empty middle span of a two-row or two-column inside border, where first is
    // greater than last.
    if (area.first_row > area.last_row || area.first_column > area.last_column) return;
    // Merged cells are not skipped here, so every cell of a merged area gets the edge, not only
    // its anchor.
    ApplyToCells(sheet, area, change.ForEdges(edges), false);
}

// Keeps the area's columns and replaces its rows; Columns does the reverse.
TXLSCellArea Rows(const TXLSCellArea& a, std::int32_t first, std::int32_t last) {
    return {first, a.first_column, last, a.last_column};
}
TXLSCellArea Columns(const TXLSCellArea& a, std::int32_t first, std::int32_t last) {
    return {a.first_row, first, a.last_row, last};
}

// Each outer edge is set on the range's side cells and cleared on the facing side of the cells
// just outside. ClearEdges only touches existing cells whose format has a border, so no blank
// cells are created outside the range.
void ApplyBorderIndex(const TXLSRange& range, std::int32_t index, const TXLSFormatChange& change) {
    TXLSWorksheet& sheet = range.Worksheet();
    const TXLSCellArea a = range.Area();
    switch (index) {
        case kXlDiagonalDown:
            SetEdges(sheet, a, change, kEdgeDiagonalDown);
            break;
        case kXlDiagonalUp:
            SetEdges(sheet, a, change, kEdgeDiagonalUp);
            break;
        case kXlEdgeLeft:
            // For a range in columns 3..5, column 3 gets a left edge, and the right edge of any
            // bordered cell in column 2 is cleared.
            SetEdges(sheet, Columns(a, a.first_column, a.first_column), change, kEdgeLeft);
            ClearEdges(sheet, Columns(a, a.first_column - 1, a.first_column - 1), kEdgeRight);
            break;
        case kXlEdgeTop:
            SetEdges(sheet, Rows(a, a.first_row, a.first_row), change, kEdgeTop);
            ClearEdges(sheet, Rows(a, a.first_row - 1, a.first_row - 1), kEdgeBottom);
            break;
        case kXlEdgeBottom:
            SetEdges(sheet, Rows(a, a.last_row, a.last_row), change, kEdgeBottom);
            ClearEdges(sheet, Rows(a, a.last_row + 1, a.last_row + 1), kEdgeTop);
            break;
        case kXlEdgeRight:
            SetEdges(sheet, Columns(a, a.last_column, a.last_column), change, kEdgeRight);
            ClearEdges(sheet, Columns(a, a.last_column + 1, a.last_column + 1), kEdgeLeft);
            break;
        case kXlInsideVertical:
            // A single column has no inside vertical edge, so nothing changes.
            if (a.first_column == a.last_column) break;
            // For columns 2..4, column 2 gets its right edge, column 4 its left edge, and column 3
            // both. With columns 2..3 the middle span 3..2 is empty and is skipped by SetEdges.
            SetEdges(sheet, Columns(a, a.first_column, a.first_column), change, kEdgeRight);
            SetEdges(sheet, Columns(a, a.last_column, a.last_column), change, kEdgeLeft);
            SetEdges(sheet, Columns(a, a.first_column + 1, a.last_column - 1), change,
                     kEdgeLeft | kEdgeRight);
            break;
        case kXlInsideHorizontal:
            // A single row has no inside horizontal edge.
            if (a.first_row == a.last_row) break;
            SetEdges(sheet, Rows(a, a.first_row, a.first_row), change, kEdgeBottom);
            SetEdges(sheet, Rows(a, a.last_row, a.last_row), change, kEdgeTop);
            SetEdges(sheet, Rows(a, a.first_row + 1, a.last_row - 1), change, kEdgeTop | kEdgeBottom);
            break;
        case kXlOutline:
            // The outline is the four outer edges, each with its own neighbour clearing, applied
            // in this order.
            for (std::int32_t edge : {kXlEdgeRight, kXlEdgeTop, kXlEdgeBottom, kXlEdgeLeft}) {
                ApplyBorderIndex(range, edge, change);
            }
            break;
        case kXlInside:
            // Inside is both inside directions in turn; each returns early for a single row or
            // column.
            ApplyBorderIndex(range, kXlInsideHorizontal, change);
            ApplyBorderIndex(range, kXlInsideVertical, change);
            break;
        default:
            break;  // not a border index: ignored
    }
}

// Sets all four edges on every cell of the range, so inner shared edges are stored on both sides.
// It then clears the facing edges of the ring of cells around the range.
void ApplyAllEdges(const TXLSRange& range, const TXLSFormatChange& change) {
    TXLSWorksheet& sheet = range.Worksheet();
    const TXLSCellArea a = range.Area();
    SetEdges(sheet, a, change, kEdgeLeft | kEdgeRight | kEdgeTop | kEdgeBottom);
    ClearEdges(sheet, Rows(a, a.first_row - 1, a.first_row - 1), kEdgeBottom);
    ClearEdges(sheet, Rows(a, a.last_row + 1, a.last_row + 1), kEdgeTop);
    ClearEdges(sheet, Columns(a, a.first_column - 1, a.first_column - 1), kEdgeRight);
    ClearEdges(sheet, Columns(a, a.last_column + 1, a.last_column + 1), kEdgeLeft);
}

// The line style of one edge at a position; none outside the sheet or, for
// a neighbour, when its format has no border at all.
std::int32_t EdgeStyle(const TXLSWorksheet& sheet, std::int32_t row, std::int32_t column, std::uint32_t edge,
                       bool neighbour) {
    // A position outside the sheet, such as row -1 above the first row, reads as no line instead
    // of being looked up.
    if (!TXLSCellHeap::InLimits(row, column)) return kLineStyleNone;
    const TXLSStyleXFs& xfs = sheet.Workbook().XFs();
    // The position's format is the one a cell there would show: its own, or else the row's or
    // column's.
    const std::int32_t format = sheet.PositionFormat(row, column);
    // A neighbour whose format has no border at all is treated as contributing no line.
    if (neighbour && !xfs.HasBorder(format)) return kLineStyleNone;
    return xfs.LineStyle(format, edge);
}

// The neighbour's facing edge first, then the cell's own edge.
std::int32_t NeighbourFirst(const TXLSWorksheet& sheet, std::int32_t row, std::int32_t column,
                            std::uint32_t own, std::int32_t neighbour_row, std::int32_t neighbour_column,
                            std::uint32_t facing) {
    // Used for the top and left edges. Reading the top of B2 returns B1's bottom edge when set,
    // else B2's own top edge.
    const std::int32_t shared = EdgeStyle(sheet, neighbour_row, neighbour_column, facing, true);
    return shared != kLineStyleNone ? shared : EdgeStyle(sheet, row, column, own, false);
}

// The cell's own edge first, then the neighbour's facing edge.
std::int32_t OwnFirst(const TXLSWorksheet& sheet, std::int32_t row, std::int32_t column, std::uint32_t own,
                      std::int32_t neighbour_row, std::int32_t neighbour_column, std::uint32_t facing) {
    // Used for the bottom and right edges. The cell's own edge wins, and the neighbour below or to
    // the right is only a fallback.
    const std::int32_t style = EdgeStyle(sheet, row, column, own, false);
    return style != kLineStyleNone ? style : EdgeStyle(sheet, neighbour_row, neighbour_column, facing, true);
}

}  // namespace

// Only the range's first cell is read. The diagonals read only the cell's own edge, and the four
// sides combine it with the neighbour.
std::int32_t TXLSBorder::LineStyle() const {
    const TXLSWorksheet& sheet = range_.Worksheet();
    const std::int32_t r = range_.FirstRow();
    const std::int32_t c = range_.FirstColumn();
    switch (index_) {
        case kXlDiagonalDown:
            return EdgeStyle(sheet, r, c, kEdgeDiagonalDown, false);
        case kXlDiagonalUp:
            return EdgeStyle(sheet, r, c, kEdgeDiagonalUp, false);
        case kXlEdgeTop:
            return NeighbourFirst(sheet, r, c, kEdgeTop, r - 1, c, kEdgeBottom);
        case kXlEdgeLeft:
            return NeighbourFirst(sheet, r, c, kEdgeLeft, r, c - 1, kEdgeRight);
        case kXlEdgeBottom:
            return OwnFirst(sheet, r, c, kEdgeBottom, r + 1, c, kEdgeTop);
        case kXlEdgeRight:
            return OwnFirst(sheet, r, c, kEdgeRight, r, c + 1, kEdgeLeft);
        // Outline, inside and other indexes span several edges, so they read as no line.
        default:
            return kLineStyleNone;
    }
}

void TXLSBorder::SetLineStyle(std::int32_t line_style) const {
    // Setters go through the same edge mapping, so setting an outer edge also clears the
    // neighbour's facing edge.
    ApplyBorderIndex(range_, index_, Change(XLSFormatOp::BorderLineStyle, line_style));
}

void TXLSBorder::SetWeight(std::int32_t weight) const {
    ApplyBorderIndex(range_, index_, Change(XLSFormatOp::BorderWeight, weight));
}

void TXLSBorder::SetColor(std::uint32_t color) const {
    ApplyBorderIndex(
        range_, index_,
        ColorChange(range_, color, XLSFormatOp::BorderColorRGB, XLSFormatOp::BorderColorAutomatic));
}

void TXLSBorders::SetLineStyle(std::int32_t line_style) const {
    // Changes all four edges of every cell, whatever single border index the range would otherwise
    // be viewed through.
    ApplyAllEdges(range_, Change(XLSFormatOp::BorderLineStyle, line_style));
}

void TXLSBorders::SetWeight(std::int32_t weight) const {
    ApplyAllEdges(range_, Change(XLSFormatOp::BorderWeight, weight));
}

void TXLSBorders::SetColor(std::uint32_t color) const {
    ApplyAllEdges(range_,
                  ColorChange(range_, color, XLSFormatOp::BorderColorRGB, XLSFormatOp::BorderColorAutomatic));
}

}  // namespace xls
