#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/abort.h"
#include "app/export_groups.h"
#include "app/export_options.h"
#include "app/font_description.h"
#include "db/dataset.h"
#include "workbook/file_sink.h"
#include "workbook/workbook.h"

namespace velora {

// Raised for a component that cannot export (no dataset, closed dataset).
class EDataset2Excel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide date and time patterns (platform pattern language) that
// stand in for a date or time field without a display format.
struct TDateTimeFormats {
    std::string short_date = "dd/mm/yyyy";  // set by the main window at start
    std::string short_time = "hh:nn";
};

// Turns the current result of a dataset into a formatted worksheet - a
// header row of field titles, then one row per record, optionally with group
// title rows and outline levels - and saves the workbook.
//
// Typical use: set the properties and events, then SaveToFile(path); the
// component creates a workbook, adds a sheet (OnWorksheetCreate lets the
// caller write a title block), writes header and details, rolls over to a
// new sheet after RowsPerSheet, saves and releases the workbook.
//
// The component does not own the dataset. Whoever destroys the dataset first
// clears the reference (SetDataset(nullptr)).
class TDataset2Excel {
public:
    // --- Events; `sender` is this component. Ranges are 1-based as usual.
    using TWorksheetEvent = std::function<void(TDataset2Excel& sender, const xls::IXLSWorksheet& worksheet)>;
    using THeaderCellEvent = std::function<void(TDataset2Excel& sender, const xls::IXLSRange& cell,
                                                int field_index, vdb::Field& field)>;
    using TRangeEvent = std::function<void(TDataset2Excel& sender, const xls::IXLSRange& range)>;
    using TDetailCellEvent = std::function<void(TDataset2Excel& sender, const xls::IXLSRange& cell,
                                                std::int64_t row_index, int field_index, vdb::Field& field)>;
    using TDetailRowEvent =
        std::function<void(TDataset2Excel& sender, const xls::IXLSRange& range, std::int64_t row_index)>;
    using TGroupTitleEvent =
        std::function<void(TDataset2Excel& sender, int group_index, const xls::IXLSRange& group_row,
                           const xls::IXLSRange& group_cell)>;

    // After each detail cell; row_index counts records from 1 over the whole
    // export, field_index is the field's 0-based index in the dataset.
    TDetailCellEvent AfterDetailCell;
    // After each header cell (only when ExportHeader is true).
    THeaderCellEvent AfterHeaderCell;
    // After each record that wrote at least one column: its row across the
    // written columns.
    TDetailRowEvent AfterDetailRow;
    // After the header row (ExportHeader true, at least one column).
    TRangeEvent AfterHeader;
    // When a sheet is closed (full, or at the end) holding detail rows: those rows.
    TRangeEvent AfterDetail;
    // When a sheet is closed (full, or at the end): its header and detail rows.
    TRangeEvent AfterExport;
    // For every new worksheet, after its name and bases are set and before its header.
    TWorksheetEvent OnWorksheetCreate;
    // After each group title row; group_index counts from 0.
    TGroupTitleEvent AfterGroupTitle;

    TDataset2Excel();

    // --- Properties (defaults in brackets).
    vdb::Dataset* Dataset() const { return dataset_; }
    void SetDataset(vdb::Dataset* dataset) { dataset_ = dataset; }
    // [""] given to each new worksheet; "Sheet1" is filled in at export time when empty.
    const std::string& WorksheetName() const { return worksheet_name_; }
    void SetWorksheetName(std::string name) { worksheet_name_ = std::move(name); }
    // ["Arial" 10 pt bold]
    const TFontDescription& HeaderFont() const { return header_font_; }
    void SetHeaderFont(const TFontDescription& font) { header_font_ = font; }
    // ["Arial" 10 pt]
    const TFontDescription& DetailFont() const { return detail_font_; }
    void SetDetailFont(const TFontDescription& font) { detail_font_ = font; }
    // ["Arial" 12 pt bold]
    const TFontDescription& GroupFont() const { return group_font_; }
    void SetGroupFont(const TFontDescription& font) { group_font_ = font; }
    // [none] fill of the header cells.
    TColor HeaderColor() const { return header_color_; }
    void SetHeaderColor(TColor color) { header_color_ = color; }
    // [none] kept for the caller; detail cells get no fill.
    TColor DetailColor() const { return detail_color_; }
    void SetDetailColor(TColor color) { detail_color_ = color; }
    // [none] fill of the group title rows.
    TColor GroupColor() const { return group_color_; }
    void SetGroupColor(TColor color) { group_color_ = color; }
    // [0] sheet rows left free above the header row.
    std::uint16_t StartRow() const { return start_row_; }
    void SetStartRow(std::uint16_t rows) { start_row_ = rows; }
    // [0] sheet columns left free left of the first column.
    std::uint16_t StartCol() const { return start_col_; }
    void SetStartCol(std::uint16_t columns) { start_col_ = columns; }
    // [BorderStyleNone] and [none] for each row kind.
    TBorderStyle HeaderBorderStyle() const { return header_border_style_; }
    void SetHeaderBorderStyle(TBorderStyle style) { header_border_style_ = style; }
    TBorderStyle DetailBorderStyle() const { return detail_border_style_; }
    void SetDetailBorderStyle(TBorderStyle style) { detail_border_style_ = style; }
    TBorderStyle GroupBorderStyle() const { return group_border_style_; }
    void SetGroupBorderStyle(TBorderStyle style) { group_border_style_ = style; }
    TColor HeaderBorderColor() const { return header_border_color_; }
    void SetHeaderBorderColor(TColor color) { header_border_color_ = color; }
    TColor DetailBorderColor() const { return detail_border_color_; }
    void SetDetailBorderColor(TColor color) { detail_border_color_ = color; }
    TColor GroupBorderColor() const { return group_border_color_; }
    void SetGroupBorderColor(TColor color) { group_border_color_ = color; }
    // [empty] field names that open group title rows, outermost first.
    const std::vector<std::string>& GroupFields() const { return group_fields_; }
    void SetGroupFields(const std::vector<std::string>& names) { group_fields_ = names; }
    // [65535] last sheet row (1-based) that may hold a record; every sheet
    // takes at least one. A value is taken only when StartRow + 1 < value
    // <= 1048575; otherwise the old value stays.
    std::int32_t RowsPerSheet() const { return rows_per_sheet_; }
    void SetRowsPerSheet(std::int32_t rows);
    // [true] column widths from the fields' display widths.
    bool SetColumnsWidth() const { return set_columns_width_; }
    void SetSetColumnsWidth(bool value) { set_columns_width_ = value; }
    // [true] write the header row.
    bool ExportHeader() const { return export_header_; }
    void SetExportHeader(bool value);
    // [hsDisplayLabel]
    THeaderSource HeaderSource() const { return header_source_; }
    void SetHeaderSource(THeaderSource source) { header_source_ = source; }
    // [empty set] kinds of formatting not applied.
    TFormatOptions DisableFormat() const { return disable_format_; }
    void SetDisableFormat(TFormatOptions options) { disable_format_ = options; }
    // [false] skip fields that are not visible.
    bool VisibleFieldsOnly() const { return visible_fields_only_; }
    void SetVisibleFieldsOnly(bool value) { visible_fields_only_ = value; }
    // [true] leave the cells of group fields empty in detail rows.
    bool ClearGroupFields() const { return clear_group_fields_; }
    void SetClearGroupFields(bool value) { clear_group_fields_ = value; }

    // The process date and time patterns used for date and time fields
    // without a display format.
    const TDateTimeFormats& FormatSettings() const { return formats_; }
    void SetFormatSettings(TDateTimeFormats formats) { formats_ = std::move(formats); }

    // --- Operations.
    // Exports the dataset into a new worksheet (creating a workbook first
    // when none is held), saves the workbook as `file_name`, releases it and
    // returns the save result: 1 success; -1 when no workbook is held at save
    // time (or the workbook's own -1: empty name, failed write, a format not
    // built); -2 when the file cannot be created; -100 when an event handler
    // aborted (EAbort) - the workbook is released then too. Any other
    // exception propagates and the partly filled workbook stays held.
    int SaveToFile(const std::string& file_name);
    // The same, saved as a BIFF8 workbook into a sink the caller owns (-2 is
    // then never the result).
    int SaveToSink(xls::XLSFileSink& sink);

    // The workbook being filled (null between exports).
    const xls::IXLSWorkBook& Workbook() const { return workbook_; }
    // Makes `workbook` (or none) the one to fill and forgets the current sheet.
    void SetWorkbook(xls::IXLSWorkBook workbook);
    // Where the workbooks this component creates take the large chunks of
    // their cell memory (the C++ heap until set); must outlive them.
    void SetLargeChunks(xls::TXLSChunkMemory& chunks) { large_chunks_ = &chunks; }

    // Writes the dataset into the held workbook (a new one when none is
    // held): on a new sheet when `new_sheet`, else below what the current
    // (or active) sheet holds. `row` and `column`, when both are given
    // (>= 0), are the 0-based offsets of the block. SaveToFile calls this
    // with a new sheet; callers that assemble a workbook of several blocks
    // call it directly.
    void Export(bool new_sheet, std::int32_t row = -1, std::int32_t column = -1);

    // --- Run-time state, readable by event handlers.
    const xls::IXLSWorksheet& Worksheet() const { return worksheet_; }
    std::int32_t RowBase() const { return row_base_; }
    std::int32_t ColumnBase() const { return column_base_; }

private:
    int ExportAndSave(const std::function<int(xls::TXLSWorkbook&)>& save);
    vdb::Dataset& RequireOpenDataset() const;
    bool Disabled(TFormatOption option) const { return disable_format_.Contains(option); }

    void AddWorksheet();
    void SetBases(bool fresh_sheet, std::int32_t row, std::int32_t column);
    // Raises EDataset2Excel when a block at these 0-based bases would run
    // past the file's last column or leave no row for a record.
    void RequireRoom(std::int64_t row_base, std::int64_t column_base) const;
    int ExportedFieldCount() const;
    void WriteHeader();
    void WriteDetails();
    void WriteDetailRecords(vdb::Dataset& dataset);
    std::int64_t WriteGroupTitles(std::int64_t current_row);
    void WriteGroupTitle(int group_index, std::int64_t row);
    void WriteDetailCell(vdb::Field& field, int field_index, std::int64_t row, std::int64_t record);
    void CloseFullSheet(std::int64_t first_detail_row, std::int64_t current_row);
    std::int64_t LastRecordRow() const;
    bool IsGroupField(const std::string& name) const;

    // 1-based positions on the current sheet.
    xls::IXLSRange CellAt(std::int64_t row, std::int64_t column) const;
    xls::IXLSRange Block(std::int64_t first_row, std::int64_t first_column, std::int64_t last_row,
                         std::int64_t last_column) const;

    void ApplyFont(const xls::IXLSRange& cell, const TFontDescription& font) const;
    void ApplyHeaderBorders(const xls::IXLSRange& cell) const;
    void ApplyEdgeBorders(const xls::IXLSRange& range, TBorderStyle style, TColor color,
                          bool always_top) const;
    void ApplyNumberFormat(const xls::IXLSRange& cell, vdb::Field& field) const;
    xls::TXLSVariant DetailValue(vdb::Field& field) const;

    // Published properties.
    vdb::Dataset* dataset_ = nullptr;
    std::string worksheet_name_;
    TFontDescription header_font_;
    TFontDescription detail_font_;
    TFontDescription group_font_;
    TColor header_color_ = kColorNone;
    TColor detail_color_ = kColorNone;
    TColor group_color_ = kColorNone;
    std::uint16_t start_row_ = 0;
    std::uint16_t start_col_ = 0;
    TBorderStyle header_border_style_ = TBorderStyle::BorderStyleNone;
    TBorderStyle detail_border_style_ = TBorderStyle::BorderStyleNone;
    TBorderStyle group_border_style_ = TBorderStyle::BorderStyleNone;
    TColor header_border_color_ = kColorNone;
    TColor detail_border_color_ = kColorNone;
    TColor group_border_color_ = kColorNone;
    std::vector<std::string> group_fields_;
    std::int32_t rows_per_sheet_ = 65535;
    bool set_columns_width_ = true;
    bool export_header_ = true;
    THeaderSource header_source_ = THeaderSource::hsDisplayLabel;
    TFormatOptions disable_format_;
    bool visible_fields_only_ = false;
    bool clear_group_fields_ = true;
    TDateTimeFormats formats_;

    xls::TXLSChunkMemory* large_chunks_ = &xls::HeapChunkMemory();

    // Run-time state.
    xls::IXLSWorkBook workbook_;
    xls::IXLSWorksheet worksheet_;
    std::int32_t column_base_ = 0;  // 0-based offsets of the block on the sheet
    std::int32_t row_base_ = 0;
    int field_count_ = 0;
    int columns_ = 0;               // columns written for the current record (or header)
    int header_rows_ = 1;           // 1 with ExportHeader, else 0
    std::int64_t detail_rows_ = 0;  // on the last sheet
    std::int64_t sheet_records_ = 0;
    TXLSGroupStorage groups_;
};

}  // namespace velora
