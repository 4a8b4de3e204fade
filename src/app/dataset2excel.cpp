/*
 * Copies the records of an open dataset into worksheets: an optional header row, one row per
 * record, and group title rows above a record whenever a group field's value changes, formatted
 * from fonts, borders, colours and field formats. Export checks room, picks or adds a sheet, fixes
 * the row and column bases, then writes header and details. Details move to a new sheet with its
 * own header once a sheet's row limit is reached. Handlers are called after cells, rows, blocks
 * and new sheets. SaveToFile and SaveToSink export to a new sheet, save, then release the
 * workbook.
 */
#include "app/dataset2excel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/code_page_text.h"
#include "app/number_format_text.h"
#include "workbook/sheet_settings.h"
#include "workbook/workbook_writer.h"
#include "workbook/xl_constants.h"

namespace velora {

namespace {

// Rows a sheet of the binary file holds; the writer drops what lies beyond.
constexpr std::int64_t kFileRows = std::int64_t{xls::kLastFileRow} + 1;
// Upper bound SetRowsPerSheet accepts; a larger value is ignored and the earlier limit stays.
constexpr std::int32_t kMaxRowsPerSheet = 1048575;

// One border line as the workbook takes it: a line style constant and a weight constant.
struct BorderLine {
    std::int32_t line_style;
    std::int32_t weight;
};

// Line style and weight of a border style; nothing for BorderStyleNone.
std::optional<BorderLine> LineOf(TBorderStyle style) {
    // A double line is paired with the thick weight here; ApplyHeaderBorders leaves the weight out
    // for it.
    switch (style) {
        case TBorderStyle::BorderStyleSingleHair:
            return BorderLine{xls::kLineStyleContinuous, xls::kWeightHairline};
        case TBorderStyle::BorderStyleSingleThick:
            return BorderLine{xls::kLineStyleContinuous, xls::kWeightThick};
        case TBorderStyle::BorderStyleSingleThin:
            return BorderLine{xls::kLineStyleContinuous, xls::kWeightThin};
        case TBorderStyle::BorderStyleDouble:
            return BorderLine{xls::kLineStyleDouble, xls::kWeightThick};
        case TBorderStyle::BorderStyleNone:
            break;
    }
    return std::nullopt;
}

std::int32_t HorizontalAlignmentOf(vdb::Alignment alignment) {
    switch (alignment) {
        case vdb::Alignment::kRight:
            return xls::kXlHAlignRight;
        case vdb::Alignment::kCenter:
            return xls::kXlHAlignCenter;
        case vdb::Alignment::kLeft:
            break;
    }
    return xls::kXlHAlignLeft;
}

// A field value as a cell value; texts are 8-bit and read as for a font with
// `charset`.
xls::TXLSVariant CellValueOf(const vdb::Variant& value, std::uint8_t charset) {
    switch (value.type()) {
        case vdb::Variant::Type::kNull:
            return xls::XLSNull{};
        case vdb::Variant::Type::kBoolean:
            return value.AsBoolean();
        case vdb::Variant::Type::kInteger:
            return value.AsInteger();
        case vdb::Variant::Type::kDouble:
            return value.AsDouble();
        case vdb::Variant::Type::kDateTime:
            return xls::XLSDate{value.AsDateTime()};
        case vdb::Variant::Type::kText:
            return FieldTextToWide(value.AsText(), charset);
    }
    // Reached only for a type value outside the cases above; it becomes an empty cell.
    return xls::XLSNull{};
}

// True when any part of the time of day is nonzero, down to the millisecond; ApplyNumberFormat
// uses it to decide whether a date-time gets a time in its format.
bool HasTimeOfDay(vdb::DateTime value) {
    const vdb::CivilDateTime civil = vdb::DecodeDateTime(value);
    return civil.hour != 0 || civil.minute != 0 || civil.second != 0 || civil.millisecond != 0;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false when the lengths differ, so "Name" matches "NAME"
    // but not "Names"; only A to Z are folded, other bytes must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string LastFourLower(const std::string& text) {
    // Takes the last four characters, or the whole text when shorter, and lowers A to Z:
    // "Report.XLSX" gives "xlsx", "a.html" gives "html".
    std::string tail = text.size() > 4 ? text.substr(text.size() - 4) : text;
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return tail;
}

// Save format numbers of the workbook for the roads chosen by extension.
constexpr int kSaveFormatHtml = 3;
constexpr int kSaveFormatRtf = 4;
constexpr int kSaveFormatOpenXml = 9;

// ".htm" or "html" saves as HTML, ".rtf" as RTF, "xlsx" as Open XML, and anything else, such as
// ".xls", takes the workbook's default SaveAs; the result code is passed back unchanged.
int SaveByExtension(xls::TXLSWorkbook& workbook, const std::string& file_name) {
    const std::string tail = LastFourLower(file_name);
    if (tail == ".htm" || tail == "html") return workbook.SaveAs(file_name, kSaveFormatHtml);
    if (tail == ".rtf") return workbook.SaveAs(file_name, kSaveFormatRtf);
    if (tail == "xlsx") return workbook.SaveAs(file_name, kSaveFormatOpenXml);
    return workbook.SaveAs(file_name);
}

// Returns the dataset to where it was and lets its controls follow it again,
// however the details end.
class DatasetPositionGuard {
public:
    // Controls are turned off before the bookmark is taken, so moving through the records does not
    // drive them while the export runs.
    explicit DatasetPositionGuard(vdb::Dataset& dataset) : dataset_(dataset) {
        dataset_.DisableControls();
        bookmark_ = dataset_.GetBookmark();
    }
    // Going back comes before EnableControls, and the bookmark is freed only after it was used;
    // the destructor also runs when the export throws, EAbort included.
    ~DatasetPositionGuard() {
        try {
            dataset_.GotoBookmark(bookmark_);
        } catch (...) {
            // The export's own outcome (result or exception) is what counts.
        }
        dataset_.EnableControls();
        dataset_.FreeBookmark(bookmark_);
    }
    DatasetPositionGuard(const DatasetPositionGuard&) = delete;
    DatasetPositionGuard& operator=(const DatasetPositionGuard&) = delete;

private:
    vdb::Dataset& dataset_;
    vdb::Bookmark bookmark_;
};

}  // namespace

// Headers start bold and group titles bold at size 12; the detail font keeps its defaults.
TDataset2Excel::TDataset2Excel() {
    header_font_.style.bold = true;
    group_font_.size = 12;
    group_font_.style.bold = true;
}

void TDataset2Excel::SetRowsPerSheet(std::int32_t rows) {
    // A value is taken only when it leaves at least one row below the start row and stays within
    // kMaxRowsPerSheet: with start_row_ 0, 1 is ignored and 2 accepted; a refused value keeps the
    // previous limit without any error.
    if (std::int32_t{start_row_} + 1 < rows && rows <= kMaxRowsPerSheet) rows_per_sheet_ = rows;
}

void TDataset2Excel::SetExportHeader(bool value) {
    export_header_ = value;
    // header_rows_ is what the row arithmetic uses; it follows export_header_ so that detail rows
    // start directly under the base when no header is written.
    header_rows_ = value ? 1 : 0;
}

void TDataset2Excel::SetWorkbook(xls::IXLSWorkBook workbook) {
    workbook_ = std::move(workbook);
    // The held sheet belongs to the old workbook; clearing it makes Export take the new workbook's
    // active sheet or add one.
    worksheet_.reset();
}

int TDataset2Excel::SaveToFile(const std::string& file_name) {
    return ExportAndSave([&](xls::TXLSWorkbook& workbook) { return SaveByExtension(workbook, file_name); });
}

int TDataset2Excel::SaveToSink(xls::XLSFileSink& sink) {
    return ExportAndSave(
        [&](xls::TXLSWorkbook& workbook) { return xls::SaveResultCode(xls::SaveBiff8(workbook, sink)); });
}

// Export(true) adds a new sheet when a workbook is already held. Whatever code the save returns,
// the workbook is then released, so the next save starts a new one; EAbort from a handler also
// releases it and gives -100, while other exceptions propagate and leave the workbook held.
int TDataset2Excel::ExportAndSave(const std::function<int(xls::TXLSWorkbook&)>& save) {
    try {
        Export(true);
        // A handler may have released the workbook during Export; that gives -1 without saving.
        if (!workbook_) return -1;
        const int result = save(*workbook_);
        SetWorkbook(nullptr);
        return result;
    } catch (const EAbort&) {
        SetWorkbook(nullptr);
        return -100;
    }
}

// Throws EDataset2Excel for an unassigned or closed dataset; Export calls it first, so nothing is
// created for such a dataset.
vdb::Dataset& TDataset2Excel::RequireOpenDataset() const {
    if (dataset_ == nullptr) throw EDataset2Excel("Dataset is not assigned");
    if (!dataset_->Active()) throw EDataset2Excel("Cannot perform this operation on a closed dataset");
    return *dataset_;
}

void TDataset2Excel::Export(bool new_sheet, std::int32_t row, std::int32_t column) {
    RequireOpenDataset();
    // Refused before a sheet is added when the bases are known beforehand;
    // a block below a sheet's used rows is checked once its row is known.
    if (row >= 0 && column >= 0) {
        RequireRoom(row, column);
    } else if (!workbook_ || new_sheet) {
        RequireRoom(start_row_, start_col_);
    }
    // fresh marks a sheet added by this call, whose rows start at start_row_ rather than below its
    // used range.
    bool fresh = false;
    if (!workbook_) {
        workbook_ = xls::CreateWorkbook();
        workbook_->SetLargeChunks(*large_chunks_);
        AddWorksheet();
        fresh = true;
    } else if (new_sheet) {
        AddWorksheet();
        fresh = true;
    } else {
        // Without a new sheet the held sheet is reused, or else the workbook's active sheet.
        if (!worksheet_) worksheet_ = workbook_->ActiveSheet();
        if (!worksheet_) {  // a workbook without sheets
            AddWorksheet();
            fresh = true;
        }
    }
    SetBases(fresh, row, column);
    RequireRoom(row_base_, column_base_);

    // The field count is fixed here; header and details loop over this number, not the dataset's
    // live count.
    field_count_ = dataset_->FieldCount();
    WriteHeader();
    WriteDetails();

    // detail_rows_ counts the rows of the last sheet only, titles included, so after a split this
    // block covers the last sheet; earlier sheets got their AfterExport from CloseFullSheet.
    if (AfterExport && header_rows_ + detail_rows_ > 0 && columns_ > 0) {
        AfterExport(*this, Block(row_base_ + 1, column_base_ + 1, row_base_ + header_rows_ + detail_rows_,
                                 column_base_ + columns_));
    }
}

void TDataset2Excel::AddWorksheet() {
    worksheet_ = workbook_->Worksheets()->Add();
    worksheet_->Outline().SetSummaryRow(0);
    // The default name is stored in worksheet_name_, so every later sheet asks for the same name.
    if (worksheet_name_.empty()) worksheet_name_ = "Sheet1";
    // A name the workbook refuses (a second "Sheet1") leaves the sheet's own.
    worksheet_->SetName(std::string_view(worksheet_name_));
    // Each new sheet starts its bases and its record count afresh, before OnWorksheetCreate sees
    // it.
    column_base_ = start_col_;
    row_base_ = start_row_;
    sheet_records_ = 0;
    if (OnWorksheetCreate) OnWorksheetCreate(*this, worksheet_);
}

// Explicit bases win only when both are non-negative; otherwise the column comes from start_col_
// and the row from the sheet.
void TDataset2Excel::SetBases(bool fresh_sheet, std::int32_t row, std::int32_t column) {
    if (row >= 0 && column >= 0) {
        row_base_ = row;
        column_base_ = column;
        return;
    }
    column_base_ = start_col_;
    // With a used range starting at row 1 and spanning 10 rows and start_row_ 2, row_base_ becomes
    // 12 and the header goes to row 13, two empty rows below the used ones.
    const xls::TXLSRange used = worksheet_->UsedRange();
    // A used range of a single cell is taken as an empty sheet, so the block then starts at
    // start_row_.
    if (fresh_sheet || used.Count() == 1) {
        row_base_ = start_row_;
    } else {
        // The block starts StartRow rows below the last used row.
        row_base_ = used.Row() + used.RowCount() - 1 + start_row_;
    }
}

// Counts all fields, or only visible ones when visible_fields_only_ is set; it asks the dataset
// each time, so it follows the live field list.
int TDataset2Excel::ExportedFieldCount() const {
    int count = 0;
    for (int i = 0; i < dataset_->FieldCount(); ++i) {
        if (!visible_fields_only_ || dataset_->FieldByIndex(i).Visible()) ++count;
    }
    return count;
}

void TDataset2Excel::RequireRoom(std::int64_t row_base, std::int64_t column_base) const {
    // The file format keeps 256 columns (A to IV); the writer would drop the rest.
    const std::int64_t last_column = column_base + ExportedFieldCount();
    // Base 250 (start column 251) with 7 fields gives 257, past the 256 the format keeps, so it
    // throws; with 6 fields the block ends on IV.
    if (last_column > std::int64_t{xls::kLastFileColumn} + 1) {
        throw EDataset2Excel("The fields run past column IV, the last column of a sheet (start column " +
                             std::to_string(column_base + 1) + ", " + std::to_string(ExportedFieldCount()) +
                             " fields)");
    }
    // The first record row, with one group title above it per group field.
    const std::int64_t first_record_row =
        row_base + header_rows_ + 1 + static_cast<std::int64_t>(group_fields_.size());
    // Row base 5, one header row and two group fields put the first record on row 9, which must
    // not pass rows_per_sheet_ or the file's row count.
    if (first_record_row > std::min<std::int64_t>(rows_per_sheet_, kFileRows)) {
        throw EDataset2Excel("The start row leaves no room for records on a sheet (start row " +
                             std::to_string(row_base + 1) + ")");
    }
}

// --- Header

void TDataset2Excel::WriteHeader() {
    vdb::Dataset& dataset = *dataset_;
    // The header takes the row just under the base; its columns run from column_base_ + 1 on, one
    // per exported field.
    const std::int64_t row = std::int64_t{row_base_} + 1;
    columns_ = 0;
    for (int i = 0; i < field_count_; ++i) {
        vdb::Field& field = dataset.FieldByIndex(i);
        if (visible_fields_only_ && !field.Visible()) continue;
        // columns_ is counted before the cell is taken, so it is this field's 1-based offset from
        // the column base.
        ++columns_;
        const xls::IXLSRange cell = CellAt(row, std::int64_t{column_base_} + columns_);
        // Widths are set also when no header is written.
        if (set_columns_width_ && field.DisplayWidth() > 0) {
            cell.EntireColumn().SetColumnWidth(field.DisplayWidth());
        }
        if (!export_header_) continue;

        switch (header_source_) {
            case THeaderSource::hsFieldName:
                cell.SetValue(FieldTextToWide(field.Name(), header_font_.charset));
                break;
            case THeaderSource::hsDisplayLabel:
                cell.SetValue(FieldTextToWide(field.DisplayLabel(), header_font_.charset));
                break;
            case THeaderSource::hsEmpty:
                cell.ClearContents();
                break;
        }
        // The fill belongs to the font settings: disabling fonts drops it too.
        if (!Disabled(TFormatOption::foFont)) {
            ApplyFont(cell, header_font_);
            if (header_color_ != kColorNone) cell.Interior().SetColor(header_color_);
        }
        if (!Disabled(TFormatOption::foBorders)) ApplyHeaderBorders(cell);
        if (!Disabled(TFormatOption::foAlignment)) {
            cell.SetHorizontalAlignment(xls::kXlHAlignCenter);
            cell.SetVerticalAlignment(xls::kXlVAlignCenter);
        }
        // The handler gets the dataset's field index, not the column number, so hidden fields
        // leave gaps in it.
        if (AfterHeaderCell) AfterHeaderCell(*this, cell, i, field);
    }
    // AfterHeader fires only when a header row was written and has at least one column.
    if (export_header_ && columns_ > 0 && AfterHeader) {
        AfterHeader(*this, Block(row, column_base_ + 1, row, std::int64_t{column_base_} + columns_));
    }
}

// --- Details

void TDataset2Excel::WriteDetails() {
    vdb::Dataset& dataset = *dataset_;
    // The guard is built before First, so the bookmark holds the position the caller left, and
    // that position is restored on any exit.
    DatasetPositionGuard guard(dataset);
    dataset.First();
    WriteDetailRecords(dataset);
}

std::int64_t TDataset2Excel::LastRecordRow() const {
    // The binary file keeps 65536 rows a sheet and the writer drops the rest,
    // so a sheet takes no record beyond that row; the group titles a record
    // opens come above it, hence room for one title per group.
    return std::min<std::int64_t>(rows_per_sheet_, kFileRows - groups_.Count());
}

void TDataset2Excel::WriteDetailRecords(vdb::Dataset& dataset) {
    // Prepare comes before LastRecordRow, which reads the group count it sets up.
    groups_.Prepare(dataset, group_fields_, visible_fields_only_);
    worksheet_->Outline().SetSummaryRow(0);
    std::int64_t current_row = std::int64_t{row_base_} + header_rows_ + 1;
    std::int64_t first_detail_row = current_row;
    // record counts across all sheets and is what handlers get; sheet_records_ restarts on each
    // sheet.
    std::int64_t record = 0;
    sheet_records_ = 0;
    const std::int64_t last_row = LastRecordRow();

    while (!dataset.Eof()) {
        ++record;
        ++sheet_records_;
        // columns_ is rebuilt for each record so the cell loop can place each field.
        columns_ = 0;
        current_row = WriteGroupTitles(current_row);
        for (int i = 0; i < field_count_; ++i) {
            vdb::Field& field = dataset.FieldByIndex(i);
            if (visible_fields_only_ && !field.Visible()) continue;
            ++columns_;
            // A cleared group field still counts as a column, so the other fields keep their
            // places and this cell stays empty.
            if (clear_group_fields_ && IsGroupField(field.Name())) continue;
            WriteDetailCell(field, i, current_row, record);
        }
        if (columns_ > 0 && AfterDetailRow) {
            AfterDetailRow(
                *this,
                Block(current_row, column_base_ + 1, current_row, std::int64_t{column_base_} + columns_),
                record);
        }

        dataset.Next();
        ++current_row;
        // The split waits for another record, so a sheet ending exactly on its last row leaves no
        // extra sheet holding only a header.
        if (current_row > last_row && !dataset.Eof()) {
            // The full sheet gets its AfterDetail and AfterExport before the new sheet is added,
            // because AddWorksheet moves the bases.
            CloseFullSheet(first_detail_row, current_row);
            AddWorksheet();
            WriteHeader();
            current_row = std::int64_t{row_base_} + header_rows_ + 1;
            first_detail_row = current_row;
            groups_.ResetOutermost();
        }
    }

    // Row count of the last sheet's block, group titles included; Export uses it for its final
    // AfterExport.
    detail_rows_ = current_row - first_detail_row;
    if (columns_ > 0 && detail_rows_ > 0 && AfterDetail) {
        AfterDetail(*this, Block(first_detail_row, column_base_ + 1, current_row - 1,
                                 std::int64_t{column_base_} + columns_));
    }
}

// Reports the sheet being left: its detail rows go to AfterDetail and its header and details to
// AfterExport, each only when the block has a column and a row.
void TDataset2Excel::CloseFullSheet(std::int64_t first_detail_row, std::int64_t current_row) {
    const std::int64_t last = current_row - 1;
    const std::int64_t first_column = std::int64_t{column_base_} + 1;
    const std::int64_t last_column = std::int64_t{column_base_} + columns_;
    if (columns_ > 0 && last >= first_detail_row && AfterDetail) {
        AfterDetail(*this, Block(first_detail_row, first_column, last, last_column));
    }
    if (columns_ > 0 && last >= std::int64_t{row_base_} + 1 && AfterExport) {
        AfterExport(*this, Block(std::int64_t{row_base_} + 1, first_column, last, last_column));
    }
}

bool TDataset2Excel::IsGroupField(const std::string& name) const {
    // Names are compared without regard to ASCII case, so "CITY" in group_fields_ matches a field
    // named "City".
    return std::any_of(group_fields_.begin(), group_fields_.end(),
                       [&](const std::string& group) { return EqualIgnoringAsciiCase(group, name); });
}

void TDataset2Excel::WriteDetailCell(vdb::Field& field, int field_index, std::int64_t row,
                                     std::int64_t record) {
    // columns_ already counts this field, so it gives the field's column.
    const xls::IXLSRange cell = CellAt(row, std::int64_t{column_base_} + columns_);
    cell.SetValue(DetailValue(field));
    if (!Disabled(TFormatOption::foFont)) ApplyFont(cell, detail_font_);
    if (!Disabled(TFormatOption::foBorders)) {
        ApplyEdgeBorders(cell, detail_border_style_, detail_border_color_, false);
    }
    if (!Disabled(TFormatOption::foNumberFormat)) ApplyNumberFormat(cell, field);
    if (!Disabled(TFormatOption::foAlignment)) {
        cell.SetHorizontalAlignment(HorizontalAlignmentOf(field.GetAlignment()));
    }
    // record is 1-based and runs on across sheets.
    if (AfterDetailCell) AfterDetailCell(*this, cell, record, field_index, field);
}

xls::TXLSVariant TDataset2Excel::DetailValue(vdb::Field& field) const {
    // String fields give their display text converted with the detail font's charset; a non-null
    // FMTBCD gives a double.
    switch (field.Kind()) {
        case vdb::FieldKind::kString:
            return FieldTextToWide(field.DisplayText(), detail_font_.charset);
        case vdb::FieldKind::kFMTBCD:
            if (!field.IsNull()) return field.AsDouble();
            break;
        case vdb::FieldKind::kTimestamp:
            // A null is an empty cell, not the date 0 (30/12/1899).
            if (field.IsNull()) return xls::XLSNull{};
            return xls::XLSDate{field.AsDateTime()};
        default:
            break;
    }
    // Other kinds, and a null FMTBCD, go through CellValueOf with kDefaultCharset, whose code page
    // falls to the ANSI default for texts that are not UTF-8.
    return CellValueOf(field.AsVariant(), kDefaultCharset);
}

void TDataset2Excel::ApplyNumberFormat(const xls::IXLSRange& cell, vdb::Field& field) const {
    const std::string& display = field.DisplayFormat();
    const auto set = [&](std::string_view format) {
        cell.SetNumberFormat(FieldTextToWide(format, kDefaultCharset));
    };
    switch (field.Kind()) {
        case vdb::FieldKind::kSmallInt:
        case vdb::FieldKind::kInteger:
        case vdb::FieldKind::kWord:
        case vdb::FieldKind::kFloat:
        case vdb::FieldKind::kBCD:
        case vdb::FieldKind::kLargeInt:
        case vdb::FieldKind::kFMTBCD:
            // Numeric kinds keep the cell's format unless the field has a display format, which is
            // escaped for the workbook first.
            if (!display.empty()) set(EscapeNumberFormat(display));
            break;
        case vdb::FieldKind::kBoolean:
            // A boolean cell's value is replaced by the field's edit text, so it holds text rather
            // than true or false; with foNumberFormat disabled it keeps the boolean.
            cell.SetValue(FieldTextToWide(field.EditText(), detail_font_.charset));
            break;
        // Currency without a display format gets two decimals with thousands separators.
        case vdb::FieldKind::kCurrency:
            set(display.empty() ? std::string_view("#,##0.00") : std::string_view(display));
            break;
        // Date and time fall back to the short formats in formats_, converted the same way as a
        // display format.
        case vdb::FieldKind::kDate:
            set(ConvertDateFormat(display.empty() ? formats_.short_date : display));
            break;
        case vdb::FieldKind::kTime:
            set(ConvertDateFormat(display.empty() ? formats_.short_time : display));
            break;
        case vdb::FieldKind::kTimestamp:
            // A timestamp always carries its time of day.
            set(ConvertDateFormat(display.empty() ? formats_.short_date + " " + formats_.short_time
                                                  : display));
            break;
        // The choice is made per value: a date-time at midnight gets the date alone, one with any
        // time of day gets date and time, so cells of one column can differ.
        case vdb::FieldKind::kDateTime:
            if (!display.empty()) {
                set(ConvertDateFormat(display));
            } else if (HasTimeOfDay(field.AsDateTime())) {
                set(ConvertDateFormat(formats_.short_date + " " + formats_.short_time));
            } else {
                set(ConvertDateFormat(formats_.short_date));
            }
            break;
        default:
            break;
    }
}

// --- Groups

std::int64_t TDataset2Excel::WriteGroupTitles(std::int64_t current_row) {
    // Without active groups the record goes straight to current_row and no outline level is set.
    if (!groups_.Active()) return current_row;
    bool outer_opened = false;
    for (int g = 0; g < groups_.Count(); ++g) {
        TXLSGroupItem& item = groups_.Item(g);
        xls::TXLSVariant value =
            CellValueOf(dataset_->FieldByIndex(item.field_index).AsVariant(), group_font_.charset);
        // Once one level opens, every inner one opens too. With groups Region and City and records
        // (A, x), (A, y), (B, y), the first record writes two titles, the second one for City, and
        // the third two again, though City is unchanged.
        const bool opens =
            outer_opened || !item.has_value || item.title_row < 0 || !(value == item.last_value);
        if (!opens) continue;
        // The value is stored before WriteGroupTitle runs, because that method writes
        // item.last_value.
        item.last_value = std::move(value);
        item.has_value = true;
        item.title_row = current_row;
        WriteGroupTitle(g, current_row);
        ++current_row;
        outer_opened = true;
    }
    // The record's first cell sits one outline level below the deepest group title.
    CellAt(current_row, std::int64_t{column_base_} + 1).SetOutlineLevel(groups_.Count() + 1);
    return current_row;
}

void TDataset2Excel::WriteGroupTitle(int group_index, std::int64_t row) {
    const TXLSGroupItem& item = groups_.Item(group_index);
    const std::int64_t first_column = std::int64_t{column_base_} + item.position + 1;
    // The title spans from the group's own column to the last exported column; max keeps at least
    // one cell when the group column lies past that end.
    const std::int64_t last_column =
        std::max(first_column, std::int64_t{column_base_} + groups_.ExportedColumns());
    const xls::IXLSRange cell = CellAt(row, first_column);
    const xls::IXLSRange title_row = Block(row, first_column, row, last_column);

    cell.SetValue(item.last_value);
    // Title outline levels are capped at 8.
    cell.SetOutlineLevel(std::min(group_index + 1, 8));
    if (!Disabled(TFormatOption::foFont)) {
        ApplyFont(cell, group_font_);
        if (group_color_ != kColorNone) title_row.Interior().SetColor(group_color_);
    }
    if (!Disabled(TFormatOption::foBorders)) {
        // From a sheet's second record on, the top edge is drawn whatever the row above shows; for
        // the first record it is drawn only where no line is there yet.
        ApplyEdgeBorders(title_row, group_border_style_, group_border_color_, sheet_records_ >= 2);
    }
    if (AfterGroupTitle) AfterGroupTitle(*this, group_index, title_row, cell);
}

// --- Cells and formats

xls::IXLSRange TDataset2Excel::CellAt(std::int64_t row, std::int64_t column) const {
    // A handler that released the workbook mid-export leaves nothing to write to.
    if (!worksheet_) throw EDataset2Excel("The worksheet was released during the export");
    return worksheet_->Cells().Item(row, column);
}

xls::IXLSRange TDataset2Excel::Block(std::int64_t first_row, std::int64_t first_column, std::int64_t last_row,
                                     std::int64_t last_column) const {
    // Both corners go through CellAt, so a released worksheet throws here too; the block is
    // rebuilt from each corner's first row and column.
    const xls::IXLSRange first = CellAt(first_row, first_column);
    const xls::IXLSRange last = CellAt(last_row, last_column);
    return xls::IXLSRange(worksheet_, first.FirstRow(), first.FirstColumn(), last.FirstRow(),
                          last.FirstColumn());
}

void TDataset2Excel::ApplyFont(const xls::IXLSRange& cell, const TFontDescription& font) const {
    // The font is set one property at a time on the cell's font view.
    const xls::TXLSFont view = cell.Font();
    view.SetCharset(font.charset);
    view.SetName(std::string_view(font.name));
    view.SetSize(static_cast<float>(font.size));
    // The view replaces a system colour by the platform's current value.
    if (font.color != kColorNone) view.SetColor(font.color);
    // Bold and italic are always set and so can clear a cell's earlier style; underline and
    // strike-out are only ever turned on.
    view.SetBold(font.style.bold);
    view.SetItalic(font.style.italic);
    if (font.style.underline) view.SetUnderline(xls::kXlUnderlineSingle);
    if (font.style.strike_out) view.SetStrikethrough(true);
}

void TDataset2Excel::ApplyHeaderBorders(const xls::IXLSRange& cell) const {
    const std::optional<BorderLine> line = LineOf(header_border_style_);
    // With no style nothing is set, the colour included.
    if (!line) return;
    const xls::TXLSBorders borders = cell.Borders();
    borders.SetLineStyle(line->line_style);
    // A double line has one weight only; setting one would make it a thick line.
    if (header_border_style_ != TBorderStyle::BorderStyleDouble) borders.SetWeight(line->weight);
    if (header_border_color_ != kColorNone) borders.SetColor(header_border_color_);
}

void TDataset2Excel::ApplyEdgeBorders(const xls::IXLSRange& range, TBorderStyle style, TColor color,
                                      bool always_top) const {
    const xls::TXLSBorders borders = range.Borders();
    // The row above may already draw this line as its bottom edge; drawing it
    // twice would show the upper row's colour and style twice.
    const bool set_top = always_top || borders.Item(xls::kXlEdgeTop).LineStyle() == xls::kLineStyleNone;
    constexpr std::int32_t kSides[] = {xls::kXlEdgeBottom, xls::kXlEdgeLeft, xls::kXlEdgeRight};

    // Bottom, left and right always take the style and weight; the top takes them only when
    // set_top holds.
    if (const std::optional<BorderLine> line = LineOf(style)) {
        for (const std::int32_t side : kSides) borders.Item(side).SetLineStyle(line->line_style);
        for (const std::int32_t side : kSides) borders.Item(side).SetWeight(line->weight);
        if (set_top) {
            borders.Item(xls::kXlEdgeTop).SetLineStyle(line->line_style);
            borders.Item(xls::kXlEdgeTop).SetWeight(line->weight);
        }
    }
    // The colour goes on even without a style (a coloured edge is drawn thin).
    if (color != kColorNone) {
        for (const std::int32_t side : kSides) borders.Item(side).SetColor(color);
        if (set_top) borders.Item(xls::kXlEdgeTop).SetColor(color);
    }
}

}  // namespace velora
