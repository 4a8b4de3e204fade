#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "workbook/sheet_settings.h"
#include "workbook/style_xf.h"

namespace xls {

class TXLSWorksheet;

// The kinds of format change a range makes.
enum class XLSFormatOp : std::uint8_t {
    FontName,
    FontSize,
    FontColorRGB,
    FontColorAutomatic,
    FontBold,
    FontItalic,
    FontStrikeout,
    FontUnderline,
    FontCharset,
    InteriorColorRGB,
    InteriorNone,
    NumberFormat,
    Horizontal,
    Vertical,
    WrapText,
    BorderLineStyle,
    BorderWeight,
    BorderColorRGB,
    BorderColorAutomatic,
};

// One format change: the operation, its edge set (borders only) and its value.
struct TXLSFormatChange {
    XLSFormatOp op = XLSFormatOp::FontBold;
    std::uint32_t edges = 0;
    std::int64_t number = 0;   // integers, Booleans, codes, colours
    double real = 0.0;         // sizes
    std::u16string text;       // names, number formats

    // The derive of the XF table for this change: the index equal to `xf`
    // but for the change; the caller then holds one reference on it, and its
    // reference on `xf` is released when `own_ref` is set.
    std::int32_t Apply(TXLSStyleXFs& xfs, std::int32_t xf, bool own_ref) const;
    // The same change for another edge set.
    TXLSFormatChange ForEdges(std::uint32_t other_edges) const;

    friend bool operator==(const TXLSFormatChange&, const TXLSFormatChange&) = default;
};

// Remembers recent (change, source format) -> result pairs, so that a run
// of equally formatted cells costs one table look-up. Entries of the format
// table never change, so a remembered result stays right for the table's life.
class TXLSFormatCache {
public:
    // Like TXLSFormatChange::Apply, reusing a remembered result.
    std::int32_t Derive(TXLSStyleXFs& xfs, const TXLSFormatChange& change, std::int32_t xf,
                        bool own_ref);

private:
    struct Entry {
        bool valid = false;
        TXLSFormatChange change;
        std::int32_t source = 0;
        std::int32_t result = 0;
    };
    static std::size_t SlotOf(const TXLSFormatChange& change);
    std::array<Entry, 64> entries_;
};

// The three ways a format change reaches a sheet.
// Every cell of the area (created as needed); merged cells other than their
// area's anchor are skipped when `skip_merged` is set.
void ApplyToCells(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change,
                  bool skip_merged);
// Whole columns: the column formats, then the cells of the used rows.
void ApplyToWholeColumns(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change);
// Whole rows: the cells of the used columns, then the row formats.
void ApplyToWholeRows(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change);
// Sets the line style of `edges` to none in the existing cells of the area
// whose format has any border (the area is clipped to the sheet).
void ClearEdges(TXLSWorksheet& sheet, TXLSCellArea area, std::uint32_t edges);

}  // namespace xls
