#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/sheet_settings.h"
#include "workbook/xl_constants.h"
#include "workbook/xls_variant.h"

namespace xls {

class TXLSWorksheet;
class TXLSFont;
class TXLSInterior;
class TXLSBorders;
class TXLSRowsRange;
class TXLSColsRange;
struct TXLSFormatChange;

// Handle to a worksheet; shares the workbook's life.
using IXLSWorksheet = std::shared_ptr<TXLSWorksheet>;

// A rectangle of one worksheet through which cells are read and written.
// A light value: the sheet handle (which keeps the whole workbook alive, so a
// range never dangles) and the corners, 0-based and ordered. Copying or
// dropping a range never changes the sheet; all state lives in the sheet.
// Operations are const because the range is a handle, not the cells.
class TXLSRange {
public:
    // 0-based corners in any order; not clamped.
    TXLSRange(IXLSWorksheet sheet, std::int32_t first_row, std::int32_t first_column, std::int32_t last_row,
              std::int32_t last_column);

    TXLSWorksheet& Worksheet() const { return *sheet_; }
    const IXLSWorksheet& SheetHandle() const { return sheet_; }

    // 0-based corners.
    std::int32_t FirstRow() const { return first_row_; }
    std::int32_t LastRow() const { return last_row_; }
    std::int32_t FirstColumn() const { return first_column_; }
    std::int32_t LastColumn() const { return last_column_; }
    std::int32_t RowCount() const { return last_row_ - first_row_ + 1; }
    std::int32_t ColumnCount() const { return last_column_ - first_column_ + 1; }
    TXLSCellArea Area() const { return {first_row_, first_column_, last_row_, last_column_}; }

    // 1-based first row and column; number of cells.
    std::int32_t Row() const { return first_row_ + 1; }
    std::int32_t Column() const { return first_column_ + 1; }
    std::int64_t Count() const { return std::int64_t{RowCount()} * ColumnCount(); }

    // The cell at 1-based (row, column) relative to the top-left cell.
    // Raises "Invalid row/column index" when it falls outside the sheet.
    TXLSRange Item(std::int64_t row, std::int64_t column) const;

    // Writes every cell (an array is spread over the range).
    void SetValue(const TXLSVariant& value) const;
    // One cell's value, or a 1-based two-dimensional array for a larger range.
    TXLSVariant Value() const;
    // Existing cells become blank; formats stay.
    void ClearContents() const;
    // Merges the range (grown over merged areas crossing its border); with
    // Across true, each row is merged on its own.
    void Merge() const;
    void Merge(const TXLSVariant& across) const;

    TXLSRange EntireRow() const;
    TXLSRange EntireColumn() const;
    TXLSRowsRange Rows() const;
    TXLSColsRange Columns() const;

    TXLSFont Font() const;
    TXLSInterior Interior() const;
    TXLSBorders Borders() const;

    // Formats; reads look at the top-left cell.
    void SetNumberFormat(std::u16string_view format) const;
    void SetNumberFormat(std::string_view utf8_format) const;
    std::u16string NumberFormat() const;
    // kXlHAlign* / kXlVAlign*; other values are ignored.
    void SetHorizontalAlignment(std::int32_t value) const;
    std::int32_t HorizontalAlignment() const;
    void SetVerticalAlignment(std::int32_t value) const;
    std::int32_t VerticalAlignment() const;
    void SetWrapText(bool value) const;
    bool WrapText() const;

    // Row and column settings; reads look at the first row or column.
    // Characters; above 255 is stored as 255, below 0 as 0.
    void SetColumnWidth(double characters) const;
    double ColumnWidth() const;
    // Points; sets a custom height and shows the rows.
    void SetRowHeight(double points) const;
    double RowHeight() const;
    // 1..8; other values are ignored.
    void SetOutlineLevel(std::int32_t level) const;
    std::int32_t OutlineLevel() const;

    // Whole rows: columns 0 to 255 or 16383. Whole columns: rows 0 to 65535
    // or 1048575. A range that is both counts as whole columns.
    bool IsWholeRows() const;
    bool IsWholeColumns() const;

    // Applies one format change with the row / column / cell rules (views use this).
    void ApplyFormatChange(const TXLSFormatChange& change) const;
    // The cell format at the top-left cell.
    std::int32_t TopLeftFormat() const;

private:
    IXLSWorksheet sheet_;
    std::int32_t first_row_;
    std::int32_t first_column_;
    std::int32_t last_row_;
    std::int32_t last_column_;
};

// The rows of a rectangle: Item(i) is its i-th row (1-based) across its columns.
class TXLSRowsRange : public TXLSRange {
public:
    explicit TXLSRowsRange(const TXLSRange& range) : TXLSRange(range) {}
    using TXLSRange::Item;
    TXLSRange Item(std::int64_t index) const;
    // The number of rows.
    std::int32_t Count() const { return RowCount(); }
};

// The columns of a rectangle: Item(i) is its i-th column (1-based) across its rows.
class TXLSColsRange : public TXLSRange {
public:
    explicit TXLSColsRange(const TXLSRange& range) : TXLSRange(range) {}
    using TXLSRange::Item;
    TXLSRange Item(std::int64_t index) const;
    // The number of columns.
    std::int32_t Count() const { return ColumnCount(); }
};

// The names the interface uses for these handles.
using IXLSRange = TXLSRange;
using IXLSRowsRange = TXLSRowsRange;
using IXLSColsRange = TXLSColsRange;

}  // namespace xls

#include "workbook/range_views.h"
