/*
 * Holds one worksheet: its name, view settings, row and column settings, and a cell heap. The heap
 * stores the cells against the workbook's shared string and format tables. Every range handed out
 * goes through Handle, so it shares the workbook's ownership. Queries that read cells, areas or
 * formats first materialize the format changes that AddPendingFormat queues.
 */
#include "workbook/worksheet.h"

#include <algorithm>

#include "workbook/a1_reference.h"
#include "workbook/wide_text.h"
#include "workbook/workbook.h"

namespace xls {

namespace {

// Clamps a 1-based public number to 1..count and makes it 0-based.
std::int32_t ClampToIndex(std::int64_t number, std::int32_t max_index) {
    // The 64-bit clamp keeps huge public numbers from overflowing. For example, 0 clamps up to
    // index 0, 5 becomes 4, and anything past max_index + 1 becomes max_index.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, 1, std::int64_t{max_index} + 1) - 1);
}

}  // namespace

TXLSWorksheet::TXLSWorksheet(TXLSWorkbook& workbook, std::int32_t position, std::int32_t creation_number,
                             std::u16string name)
    : workbook_(workbook),
      position_(position),
      creation_number_(creation_number),
      name_(std::move(name)),
      rows_(workbook.XFs()),
      columns_(workbook.XFs()),
      cells_(std::make_unique<TXLSCellHeap>(rows_, columns_, workbook.Strings(), workbook.XFs(),
                                            workbook.LargeChunks())) {}

TXLSWorksheet::~TXLSWorksheet() = default;

IXLSWorksheet TXLSWorksheet::Handle() const {
    // Shares the workbook's ownership and points at this sheet.
    return IXLSWorksheet(workbook_.shared_from_this(), const_cast<TXLSWorksheet*>(this));
}

std::string TXLSWorksheet::NameUtf8() const { return Utf16ToUtf8(name_); }

bool TXLSWorksheet::SetName(std::u16string_view name) {
    // On rejection the old name stays unchanged.
    if (!workbook_.Sheets().IsValidName(name, this)) return false;
    name_ = std::u16string(name);
    return true;
}

// Malformed UTF-8 becomes U+FFFD characters before the name check, rather than being refused.
bool TXLSWorksheet::SetName(std::string_view utf8_name) { return SetName(Utf8ToUtf16(utf8_name)); }

TXLSRange TXLSWorksheet::Cells() const { return TXLSRange(Handle(), 0, 0, kMaxRowIndex, kMaxColumnIndex); }

TXLSRange TXLSWorksheet::Range(std::u16string_view first, std::u16string_view last) const {
    // A corner that cannot be read stays at A1.
    std::int32_t first_row = 0, first_column = 0, last_row = 0, last_column = 0;
    ParseA1(first, first_row, first_column);
    ParseA1(last, last_row, last_column);
    return TXLSRange(Handle(), first_row, first_column, last_row, last_column);
}

TXLSRange TXLSWorksheet::Range(std::string_view first, std::string_view last) const {
    return Range(std::u16string_view(Utf8ToUtf16(first)), std::u16string_view(Utf8ToUtf16(last)));
}

TXLSRange TXLSWorksheet::Range(std::string_view reference) const {
    // Only the first colon splits. "A1:B2" gives corners A1 and B2, a text with no colon gives a
    // one-cell range, and "A1:B2:C3" passes "B2:C3" as the second corner.
    const std::size_t colon = reference.find(':');
    if (colon == std::string_view::npos) return Range(reference, reference);
    return Range(reference.substr(0, colon), reference.substr(colon + 1));
}

TXLSRange TXLSWorksheet::RCRange(std::int64_t first_row, std::int64_t first_column, std::int64_t last_row,
                                 std::int64_t last_column) const {
    return TXLSRange(Handle(), ClampToIndex(first_row, kMaxRowIndex),
                     ClampToIndex(first_column, kMaxColumnIndex), ClampToIndex(last_row, kMaxRowIndex),
                     ClampToIndex(last_column, kMaxColumnIndex));
}

TXLSRange TXLSWorksheet::UsedRange() const {
    MaterializePendingFormats();
    if (cells_->CellCount() == 0) return TXLSRange(Handle(), 0, 0, 0, 0);
    return TXLSRange(Handle(), cells_->FirstRow(), cells_->FirstColumn(), cells_->LastRow(),
                     cells_->LastColumn());
}

std::vector<TXLSCellArea> TXLSWorksheet::MergedAreas() const {
    MaterializePendingFormats();
    std::vector<TXLSCellArea> areas;
    // The row scan ends when NextRow returns a negative row, or after kMaxRowIndex, so no row past
    // the sheet is requested.
    auto& rows = const_cast<TXLSRowInfoList&>(rows_);
    // Every row holding a cell has row settings, so the settings lead to the cells.
    for (std::int32_t row = rows.NextRow(0); row >= 0;
         row = row < kMaxRowIndex ? rows.NextRow(row + 1) : -1) {
        for (TXLSCellRef cell = cells_->FirstCellInRow(row); cell; cell = cells_->NextCellInRow(cell)) {
            if (!cell->IsMerged()) continue;
            const TXLSMergeLink link = cells_->MergeLink(cell);
            // Only the anchor cell reports an area, so each merged area appears once however many
            // cells it covers.
            if (!link.AnchoredAt(row, cell.Column())) continue;
            // A link size below 1 counts as 1. An anchor at row 3 with rows 0 spans row 3 only;
            // with rows 2 it spans rows 3 to 4.
            areas.push_back({row, cell.Column(), row + std::max(link.rows, 1) - 1,
                             cell.Column() + std::max(link.columns, 1) - 1});
        }
    }
    return areas;
}

void TXLSWorksheet::SetVisibility(std::uint8_t value) {
    // Values above kSheetVeryHidden are ignored and leave the visibility unchanged.
    if (value <= kSheetVeryHidden) settings_.view.visibility = value;
}

void TXLSWorksheet::SetZoom(std::int32_t percent) {
    if (percent >= 10 && percent <= 400) settings_.view.zoom = static_cast<std::uint16_t>(percent);
}

void TXLSWorksheet::Activate() {
    workbook_.Sheets().SetActive(*this);
    // The sheet is also marked selected, and the save counts selected sheets for its window
    // record.
    settings_.view.selected = true;
}

std::int32_t TXLSWorksheet::PositionFormat(std::int32_t row, std::int32_t column) const {
    MaterializePendingFormats();
    const TXLSCellRef cell = const_cast<TXLSCellHeap&>(*cells_).GetCell(row, column);
    // A positive format on the cell wins; otherwise the row's format applies, then the resolved
    // column format.
    if (cell && cell->FormatIndex() > 0) return cell->FormatIndex();
    return FormatWithoutCell(row, column);
}

std::int32_t TXLSWorksheet::FormatWithoutCell(std::int32_t row, std::int32_t column) const {
    const std::int32_t row_format = rows_.Format(row);
    if (row_format > 0) return row_format;
    return TXLSStyleXFs::Resolve(columns_.Format(column));
}

void TXLSWorksheet::AddPendingFormat(const TXLSCellArea& area, const TXLSFormatChange& change,
                                     bool skip_merged) {
    // The queue is created on the first change and reused afterwards.
    if (pending_formats_ == nullptr) pending_formats_ = std::make_unique<TXLSPendingFormats>(*this);
    pending_formats_->Add(area, change, skip_merged);
}

}  // namespace xls
