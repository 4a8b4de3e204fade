#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_heap.h"
#include "workbook/column_info.h"
#include "workbook/pending_formats.h"
#include "workbook/range.h"
#include "workbook/row_info.h"
#include "workbook/sheet_settings.h"
#include "workbook/xls_outline.h"

namespace xls {

class TXLSWorkbook;

// One worksheet: its cells, row and column settings, merged areas (kept as
// links in the cell store) and page and view settings. Owned by the
// workbook's collection; handed out as IXLSWorksheet, which shares the
// workbook's life.
class TXLSWorksheet {
public:
    // Created by the collection only.
    TXLSWorksheet(TXLSWorkbook& workbook, std::int32_t position, std::int32_t creation_number,
                  std::u16string name);
    ~TXLSWorksheet();
    TXLSWorksheet(const TXLSWorksheet&) = delete;
    TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;

    TXLSWorkbook& Workbook() const { return workbook_; }
    // A handle to this sheet sharing the workbook's life.
    IXLSWorksheet Handle() const;

    // 1-based position in the collection.
    std::int32_t Index() const { return position_; }
    std::int32_t CreationNumber() const { return creation_number_; }

    const std::u16string& Name() const { return name_; }
    std::string NameUtf8() const;
    // A name that fails validation (see TXLSWorksheets::IsValidName) is
    // ignored; the result tells whether the name was taken.
    bool SetName(std::u16string_view name);
    bool SetName(std::string_view utf8_name);

    // --- Ranges (public coordinates are 1-based).
    // The whole sheet: rows 1-1048576, columns 1-16384.
    TXLSRange Cells() const;
    // From two A1 references; a reference that cannot be read leaves its
    // corner at A1. A single argument may also be "A1:B2".
    TXLSRange Range(std::string_view first, std::string_view last) const;
    TXLSRange Range(std::u16string_view first, std::u16string_view last) const;
    TXLSRange Range(std::string_view reference) const;
    // Each number is clamped to 1..limit and each pair ordered.
    TXLSRange RCRange(std::int64_t first_row, std::int64_t first_column, std::int64_t last_row,
                      std::int64_t last_column) const;
    // The rectangle of the stored cells, or A1 when there is none.
    TXLSRange UsedRange() const;

    TXLSOutline& Outline() { return outline_; }
    const TXLSOutline& Outline() const { return outline_; }

    // --- The sheet's storage, for ranges and the file writer. Each accessor
    // first materialises the pending formats (see TXLSPendingFormats).
    TXLSCellHeap& CellHeap() { return Materialized(*cells_); }
    const TXLSCellHeap& CellHeap() const { return Materialized(*cells_); }
    TXLSRowInfoList& RowInfo() { return Materialized(rows_); }
    const TXLSRowInfoList& RowInfo() const { return Materialized(rows_); }
    TXLSColumnInfoList& ColumnInfo() { return Materialized(columns_); }
    const TXLSColumnInfoList& ColumnInfo() const { return Materialized(columns_); }
    // The cell store for writing values only (creating cells, setting and
    // releasing their values), which may go on while formats are pending: a
    // cell created under a pending format takes it as it is created.
    TXLSCellHeap& CellHeapForValues() { return *cells_; }
    // A format change to the stored cells of a large area now and to its
    // other positions as their cells are created (see ApplyToCells).
    void AddPendingFormat(const TXLSCellArea& area, const TXLSFormatChange& change, bool skip_merged);
    // Creates the blank cells that pending formats owe.
    void MaterializePendingFormats() const {
        if (pending_formats_ != nullptr && !pending_formats_->Empty()) pending_formats_->Materialize();
    }
    // Merged areas in row order of their anchors (walks the stored cells).
    std::vector<TXLSCellArea> MergedAreas() const;

    // --- Page and view settings.
    TXLSSheetSettings& Settings() { return settings_; }
    const TXLSSheetSettings& Settings() const { return settings_; }
    bool Selected() const { return settings_.view.selected; }
    void SetSelected(bool value) { settings_.view.selected = value; }
    std::uint8_t Visibility() const { return settings_.view.visibility; }
    // 0 visible, 1 hidden, 2 very hidden; other values are ignored.
    void SetVisibility(std::uint8_t value);
    std::uint16_t Zoom() const { return settings_.view.zoom; }
    // 10..400; other values are ignored.
    void SetZoom(std::int32_t percent);
    // Makes this the workbook's active sheet and selects it.
    void Activate();

    // The cell format that applies at a 0-based position: the cell's own,
    // else the row's, else the column's (0 never comes back: 15 is the default).
    std::int32_t PositionFormat(std::int32_t row, std::int32_t column) const;
    // The format of a position as a cell created there would take it: the
    // row's, else the column's; pending formats are not materialised.
    std::int32_t FormatWithoutCell(std::int32_t row, std::int32_t column) const;

private:
    friend class TXLSWorksheets;
    friend class TXLSPendingFormats;
    template <class Part>
    Part& Materialized(Part& part) const {
        MaterializePendingFormats();
        return part;
    }
    void SetIndex(std::int32_t position) { position_ = position; }

    TXLSWorkbook& workbook_;
    std::int32_t position_;
    std::int32_t creation_number_;
    std::u16string name_;
    TXLSOutline outline_;
    TXLSSheetSettings settings_;
    // The cell store points into the row and column settings: declared after them.
    TXLSRowInfoList rows_;
    TXLSColumnInfoList columns_;
    std::unique_ptr<TXLSCellHeap> cells_;
    // Made on first use; the cell store points at it while it holds changes.
    std::unique_ptr<TXLSPendingFormats> pending_formats_;
};

}  // namespace xls
