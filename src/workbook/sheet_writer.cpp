#include "workbook/sheet_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "workbook/cell_heap.h"
#include "workbook/column_info.h"
#include "workbook/encode_rk.h"
#include "workbook/format_records.h"
#include "workbook/little_endian.h"
#include "workbook/row_info.h"
#include "workbook/string_table.h"
#include "workbook/style_xf.h"

namespace xls {

namespace {

constexpr std::int32_t kRowsPerBlock = 32;
// The error code of #NUM! in a BOOLERR record.
constexpr std::uint8_t kErrorNum = 0x24;
constexpr std::uint16_t kDefaultRowXF = 15;
// The number of bytes a ROW record takes; DBCELL offsets start after the first.
constexpr std::uint64_t kRowRecordSize = 20;

std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

void AddSheetRecord(TXLSBlobList& list, TXLSBlob&& record) {
    if (record.Length() == 0) return;  // no record produced
    list.AppendSplit(std::move(record));
}

bool WriteSheet(const TXLSSheetLists& lists, XLSOutputStream& stream) {
    for (const TXLSBlobList* list :
         {&lists.head, &lists.settings, &lists.cells, &lists.drawing, &lists.view}) {
        if (!list->WriteTo(stream)) return false;
    }
    return true;
}

// --- Row blocks

// One block of up to 32 rows while it is being written.
struct TXLSSheetWriter::RowBlock {
    std::int32_t first_row = 0;
    std::uint64_t start = 0;  // size of the cell-block list when the block opened
    std::array<bool, kRowsPerBlock> present{};
    std::array<std::uint64_t, kRowsPerBlock> first_cell{};
    std::int32_t present_count = 0;
    std::int32_t lowest = -1;
    std::int32_t highest = -1;
};

TXLSSheetWriter::TXLSSheetWriter(TXLSSheetSource& sheet, const TXLSSheetContext& context)
    : sheet_(sheet), context_(context) {}

void TXLSSheetWriter::Reset() {
    written_ = TXLSWrittenCells{};
    row_level_ = 0;
    column_level_ = 0;
    dbcells_.clear();
    first_present_row_ = -1;
    last_present_row_ = -1;
}

void TXLSSheetWriter::BuildSheet(std::uint32_t bof_offset, TXLSSheetLists& lists) {
    Reset();
    WriteCellBlocks(lists.cells);
    WriteSettings(lists.settings);
    WriteHead(lists.head, bof_offset, lists.settings.TotalSize());
    // No drawing objects are made, so the drawing list stays empty.
    WriteView(lists.view);

    dbcells_.clear();
    dbcells_.shrink_to_fit();
}

bool TXLSSheetWriter::WriteStreamed(XLSOutputStream& stream) {
    Reset();
    const TXLSIndexPlan plan = PlanIndex();
    const std::uint64_t bof_offset = stream.Position();

    // The INDEX, GUTS and DIMENSIONS records depend on the cells: they go out
    // with the right size and are filled in once the cells are written.
    TXLSBlobList head;
    AddSheetRecord(head, MakeBOFRecord(kBOFWorksheet));
    const std::uint64_t index_at = bof_offset + head.TotalSize();
    if (plan.any) {
        AddSheetRecord(head, IndexRecord(plan.first_row, plan.last_row, 0,
                                         std::vector<std::uint64_t>(static_cast<std::size_t>(plan.blocks))));
    }
    TXLSBlobList settings;
    WriteSettings(settings);
    const std::uint64_t settings_at = bof_offset + head.TotalSize();
    if (!head.WriteTo(stream) || !settings.WriteTo(stream)) return false;
    settings = TXLSBlobList();

    const std::uint64_t cells_start = stream.Position();
    TXLSBlobList cells = TXLSBlobList::Draining(stream);
    WriteCellBlocks(cells);
    if (!cells.Flush()) return false;

    const bool as_planned =
        plan.any == (first_present_row_ >= 0) &&
        (!plan.any || (plan.first_row == first_present_row_ && plan.last_row == last_present_row_ &&
                       static_cast<std::size_t>(plan.blocks) == dbcells_.size()));
    if (!as_planned) return false;  // the sizes written before the cells would be wrong
    if (plan.any && !PatchRecord(stream, index_at,
                                 IndexRecord(first_present_row_, last_present_row_, cells_start, dbcells_)))
        return false;
    dbcells_.clear();
    if (!PatchRecord(stream, settings_at + guts_at_, GutsRecord(row_level_, column_level_)) ||
        !PatchRecord(stream, settings_at + dimensions_at_, DimensionsRecord(written_)))
        return false;

    TXLSBlobList view;
    WriteView(view);
    return view.WriteTo(stream);
}

TXLSSheetWriter::TXLSIndexPlan TXLSSheetWriter::PlanIndex() const {
    // As WriteCellBlocks goes: one block per 32 rows from the first row with
    // settings to the last one the file holds.
    const TXLSRowInfoList& rows = sheet_.rows;
    TXLSIndexPlan plan;
    if (rows.Count() == 0 || rows.FirstRow() > kMaxFileRow) return plan;
    const std::int32_t last = std::min(rows.LastRow(), kMaxFileRow);
    plan.any = true;
    plan.first_row = rows.FirstRow();
    plan.last_row = last;
    while (rows.Find(plan.last_row) == nullptr) --plan.last_row;
    plan.blocks = (last - plan.first_row) / kRowsPerBlock + 1;
    return plan;
}

bool TXLSSheetWriter::PatchRecord(XLSOutputStream& stream, std::uint64_t offset, const TXLSBlob& record) {
    return stream.Patch(offset, record.Data(), record.Length());
}

void TXLSSheetWriter::WriteCellBlocks(TXLSBlobList& list) {
    const TXLSRowInfoList& rows = sheet_.rows;
    const std::int32_t first = rows.Count() > 0 ? rows.FirstRow() : 0;
    const std::int32_t last = std::min(rows.Count() > 0 ? rows.LastRow() : 0, kMaxFileRow);
    if (first > kMaxFileRow) return;

    RowBlock block;
    for (std::int32_t r = first; r <= last; ++r) {
        const std::int32_t in_block = (r - first) % kRowsPerBlock;
        if (in_block == 0) {
            block = RowBlock{};
            block.first_row = r;
            block.start = list.TotalSize();
            WriteRowRecords(list, r, std::min(r + kRowsPerBlock - 1, last));
        }
        if (rows.Find(r) != nullptr) {
            block.present[static_cast<std::size_t>(in_block)] = true;
            block.first_cell[static_cast<std::size_t>(in_block)] = list.TotalSize();
            ++block.present_count;
            if (block.lowest < 0) block.lowest = r;
            block.highest = r;
        }
        WriteRowCells(list, r);
        if (r == last || in_block == kRowsPerBlock - 1) CloseBlock(list, block);
    }
}

bool TXLSSheetWriter::SummarizesCollapsedGroup(std::int32_t row, std::int32_t level) const {
    // A group is collapsed when its detail rows are hidden; the flag goes on
    // the summary row beside them (below or above, as the sheet's outline says).
    const std::int32_t detail = sheet_.summary_rows_below ? row - 1 : row + 1;
    if (detail < 0) return false;
    const TXLSRowInfo* info = sheet_.rows.Find(detail);
    return info != nullptr && info->outline_level > level && info->hidden;
}

void TXLSSheetWriter::WriteRowRecords(TXLSBlobList& list, std::int32_t from, std::int32_t to) {
    for (std::int32_t r = from; r <= to; ++r) {
        const TXLSRowInfo* info = sheet_.rows.Find(r);
        if (info == nullptr) continue;
        const std::int32_t level = info->outline_level & 7;
        std::uint16_t flags = static_cast<std::uint16_t>(0x0100 | level);
        if (SummarizesCollapsedGroup(r, info->outline_level)) flags |= 0x0010;
        if (info->hidden) flags |= 0x0020;
        if (info->custom_height && info->height_set && !info->hidden) flags |= 0x0040;
        if (info->has_format) flags |= 0x0080;
        const std::uint16_t xf =
            info->has_format ? context_.formats.XFFileIndex(info->format) : kDefaultRowXF;

        TXLSFixedRecord<16> record(kRecordRow);
        record.Word(U16(r))
            .Word(U16(info->first_used_column >= 0 ? info->first_used_column : 0))
            .Word(U16(info->last_used_column >= 0 ? std::min(info->last_used_column, kMaxFileColumn) + 1 : 0))
            .Word(info->custom_height ? info->height : 0x00FF)
            .Word(0)
            .Word(0)
            .Word(flags)
            .Word(xf);
        list.Append(record);
        row_level_ = std::max(row_level_, level);
    }
}

void TXLSSheetWriter::WriteRowCells(TXLSBlobList& list, std::int32_t row) {
    TXLSCellHeap& cells = sheet_.cells;
    TXLSCellRef cell = cells.FirstCellInRow(row);
    while (cell && cell.Column() <= kMaxFileColumn) {
        const TXLSCellRef next = cells.NextCellInRow(cell);
        HandleCell(list, cell);
        if (!next || next.Column() != cell.Column() + 1) FlushRuns(list);
        cell = next;
    }
    // A run can still be open when the walk stopped at the last file column.
    FlushRuns(list);
}

void TXLSSheetWriter::HandleCell(TXLSBlobList& list, TXLSCellRef cell) {
    const TXLSCell& c = cell.Cell();
    if (c.IsMerged()) {
        FlushRuns(list);
        if (sheet_.cells.IsMergeAnchor(cell)) WriteMergedArea(list, cell);
        return;
    }
    switch (c.Kind()) {
        case XLSCellKind::Number: {
            FlushBlanks(list);
            const double value = WrittenValue(cell);
            // NaN and the infinities would pass as RK values; no spreadsheet
            // has them, so they go out as an error cell (see PutNumber).
            if (!std::isfinite(value)) {
                FlushNumbers(list);
                PutNumber(list, cell.Row(), cell.Column(), CellXF(c), value);
                return;
            }
            if (const std::optional<std::uint32_t> rk = EncodeRK(value)) {
                if (numbers_.count == 0) numbers_ = Run{cell, cell.Row(), cell.Column(), 0};
                run_rk_[static_cast<std::size_t>(numbers_.count++)] = *rk;
            } else {
                FlushNumbers(list);
                PutNumber(list, cell.Row(), cell.Column(), CellXF(c), WrittenValue(cell));
            }
            return;
        }
        case XLSCellKind::Blank:
            FlushNumbers(list);
            if (blanks_.count == 0) blanks_ = Run{cell, cell.Row(), cell.Column(), 0};
            ++blanks_.count;
            return;
        default:
            FlushRuns(list);
            WriteValueRecord(list, cell, cell.Row(), cell.Column());
            return;
    }
}

void TXLSSheetWriter::FlushRuns(TXLSBlobList& list) {
    FlushNumbers(list);
    FlushBlanks(list);
}

void TXLSSheetWriter::FlushNumbers(TXLSBlobList& list) {
    const Run run = numbers_;
    if (run.count == 0) return;
    numbers_ = Run{};
    // Every member of the run passed EncodeRK when it joined.
    if (run.count == 1) {
        TXLSFixedRecord<10> record(kRecordRK);
        record.Word(U16(run.row)).Word(U16(run.column)).Word(CellXF(run.first.Cell())).DWord(run_rk_[0]);
        list.Append(record);
        written_.Widen(run.row, run.column);
        return;
    }
    WriteMultiCellRecord(list, run, kRecordMulRK, 4, [this](std::uint8_t* p, std::int32_t i) {
        return le::Put32(p, run_rk_[static_cast<std::size_t>(i)]);
    });
}

void TXLSSheetWriter::FlushBlanks(TXLSBlobList& list) {
    const Run run = blanks_;
    if (run.count == 0) return;
    blanks_ = Run{};
    if (run.count == 1) {
        PutBlank(list, run.row, run.column, CellXF(run.first.Cell()));
        return;
    }
    WriteMultiCellRecord(list, run, kRecordMulBlank, 0, [](std::uint8_t* p, std::int32_t) { return p; });
}

template <typename PutValue>
void TXLSSheetWriter::WriteMultiCellRecord(TXLSBlobList& list, const Run& run, std::uint16_t type,
                                           std::size_t value_bytes, PutValue put_value) {
    const std::size_t body = 6 + (2 + value_bytes) * static_cast<std::size_t>(run.count);
    scratch_.Reset();
    std::uint8_t* p = le::PutRecordHeader(scratch_.AddSpace(4 + body), type, body);
    p = le::Put16(p, U16(run.row));
    p = le::Put16(p, U16(run.column));
    TXLSCellRef cell = run.first;
    for (std::int32_t i = 0; i < run.count; ++i) {
        p = le::Put16(p, CellXF(cell.Cell()));
        p = put_value(p, i);
        if (i + 1 < run.count) cell = sheet_.cells.NextCellInRow(cell);
    }
    le::Put16(p, U16(run.column + run.count - 1));
    list.AppendBytes(scratch_.Data(), scratch_.Length());
    written_.Widen(run.row, run.column);
    written_.Widen(run.row, run.column + run.count - 1);
}

void TXLSSheetWriter::WriteMergedArea(TXLSBlobList& list, TXLSCellRef anchor) {
    TXLSCellHeap& cells = sheet_.cells;
    const TXLSMergeLink link = cells.MergeLink(anchor);
    const std::int32_t r1 = anchor.Row();
    const std::int32_t c1 = anchor.Column();
    const std::int32_t r2 = std::min(r1 + std::max(link.rows, 1) - 1, kMaxFileRow);
    const std::int32_t c2 = std::min(c1 + std::max(link.columns, 1) - 1, kMaxFileColumn);

    WriteValueRecord(list, anchor, r1, c1);
    const std::uint16_t anchor_xf = CellXF(anchor.Cell());
    for (std::int32_t r = r1; r <= r2; ++r) {
        for (std::int32_t c = c1; c <= c2; ++c) {
            if (r == r1 && c == c1) continue;
            const TXLSCellRef other = cells.GetCell(r, c);
            PutBlank(list, r, c, other ? CellXF(other.Cell()) : anchor_xf);
        }
    }
    if (r1 == r2 && c1 == c2) return;
    TXLSFixedRecord<10> record(kRecordMergedCells);
    record.Word(1).Word(U16(r1)).Word(U16(r2)).Word(U16(c1)).Word(U16(c2));
    list.Append(record);
}

void TXLSSheetWriter::WriteValueRecord(TXLSBlobList& list, TXLSCellRef cell, std::int32_t row,
                                       std::int32_t column) {
    const TXLSCell& c = cell.Cell();
    const std::uint16_t xf = CellXF(c);
    switch (c.Kind()) {
        case XLSCellKind::Blank:
            PutBlank(list, row, column, xf);
            return;
        case XLSCellKind::Text:
            PutLabelSST(list, row, column, xf, c.StringNumber());
            return;
        case XLSCellKind::Boolean:
            PutBoolErr(list, row, column, xf, c.Value() > 0 ? 1 : 0, false);
            return;
        case XLSCellKind::Number:
        case XLSCellKind::Date:
        case XLSCellKind::Formula:
            // No formula engine compiles formulas yet, so a formula cell
            // goes out as its cached result.
            PutNumber(list, row, column, xf, WrittenValue(cell));
            return;
    }
}

void TXLSSheetWriter::CloseBlock(TXLSBlobList& list, const RowBlock& block) {
    const std::uint64_t position = list.TotalSize();
    const std::size_t body = 4 + 2 * static_cast<std::size_t>(block.present_count);
    scratch_.Reset();
    std::uint8_t* p = le::PutRecordHeader(scratch_.AddSpace(4 + body), kRecordDBCell, body);
    p = le::Put32(p, static_cast<std::uint32_t>(position - block.start));
    std::uint64_t previous = block.start + kRowRecordSize;
    bool overflow = false;
    for (std::size_t i = 0; i < block.present.size(); ++i) {
        if (!block.present[i]) continue;
        const std::uint64_t offset = block.first_cell[i] - previous;
        overflow = overflow || offset > 0xFFFF;
        p = le::Put16(p, overflow ? 0 : static_cast<std::uint16_t>(offset));
        previous = block.first_cell[i];
    }
    list.AppendBytes(scratch_.Data(), scratch_.Length());

    dbcells_.push_back(position);
    if (block.present_count > 0) {
        if (first_present_row_ < 0) first_present_row_ = block.lowest;
        last_present_row_ = block.highest;
    }
}

// --- Small cell records

void TXLSSheetWriter::PutBlank(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf) {
    if (xf == 0) return;  // a blank in the default format needs no record
    TXLSFixedRecord<6> record(kRecordBlank);
    record.Word(U16(row)).Word(U16(column)).Word(xf);
    list.Append(record);
    written_.Widen(row, column);
}

void TXLSSheetWriter::PutNumber(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf,
                                double value) {
    if (!std::isfinite(value)) {
        PutBoolErr(list, row, column, xf, kErrorNum, true);
        return;
    }
    TXLSFixedRecord<14> record(kRecordNumber);
    record.Word(U16(row)).Word(U16(column)).Word(xf).Double(value);
    list.Append(record);
    written_.Widen(row, column);
}

void TXLSSheetWriter::PutLabelSST(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf,
                                  std::int32_t string_number) {
    TXLSFixedRecord<10> record(kRecordLabelSST);
    record.Word(U16(row))
        .Word(U16(column))
        .Word(xf)
        .DWord(static_cast<std::uint32_t>(context_.strings.SSTPosition(string_number)));
    list.Append(record);
    written_.Widen(row, column);
}

void TXLSSheetWriter::PutBoolErr(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf,
                                 std::uint8_t value, bool is_error) {
    TXLSFixedRecord<8> record(kRecordBoolErr);
    record.Word(U16(row)).Word(U16(column)).Word(xf).Byte(value).Byte(is_error ? 1 : 0);
    list.Append(record);
    written_.Widen(row, column);
}

std::uint16_t TXLSSheetWriter::CellXF(const TXLSCell& cell) const {
    return context_.formats.XFFileIndex(cell.FormatIndex());
}

double TXLSSheetWriter::WrittenValue(TXLSCellRef cell) const {
    const TXLSCell& c = cell.Cell();
    const double value = c.Value();
    if (!context_.date_1904) return value;
    bool is_date = c.Kind() == XLSCellKind::Date;
    if (!is_date && c.Kind() != XLSCellKind::Boolean && c.Kind() != XLSCellKind::Text) {
        std::int32_t xf = c.FormatIndex();
        if (xf <= 0) {
            const TXLSRowInfo* row = sheet_.rows.Find(cell.Row());
            xf = row != nullptr && row->has_format ? row->format : sheet_.columns.Format(cell.Column());
        }
        is_date = context_.xfs.IsDateFormat(xf);
    }
    if (!is_date) return value;
    // Serial 1462 is 1904-01-01 in the 1900 system, day 0 of the 1904 system.
    return value >= 1462 ? value - 1462 : 0;
}

// --- Settings list

void TXLSSheetWriter::WriteSettings(TXLSBlobList& list) {
    const TXLSPageSetup& page = sheet_.settings.page;
    AddSheetRecord(list, WordRecord(kRecordCalcMode, 1));
    AddSheetRecord(list, WordRecord(kRecordCalcCount, 100));
    AddSheetRecord(list, WordRecord(kRecordRefMode, 1));
    AddSheetRecord(list, WordRecord(kRecordIteration, 0));
    AddSheetRecord(list, DoubleRecord(kRecordDelta, 0.001));
    AddSheetRecord(list, WordRecord(kRecordSaveRecalc, 1));
    AddSheetRecord(list, WordRecord(kRecordDefColWidth, 8));
    WriteColumnInfos(list);
    const TXLSRowInfo& default_row = sheet_.rows.Default();
    AddSheetRecord(list, DefaultRowHeightRecord(default_row.height_set ? default_row.height : 255));
    AddSheetRecord(list, WordRecord(kRecordPrintHeaders, page.print_headings ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordPrintGridlines, page.print_gridlines ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordGridSet, page.print_gridlines ? 0 : 1));
    guts_at_ = list.TotalSize();
    AddSheetRecord(list, GutsRecord(row_level_, column_level_));
    AddSheetRecord(list,
                   WsBoolRecord(sheet_.summary_rows_below, sheet_.summary_columns_right, page.fit_to_page));
    AddSheetRecord(list, PageBreaksRecord(kRecordHorizontalPageBreaks, page.row_breaks, kMaxFileRow, 255));
    AddSheetRecord(list,
                   PageBreaksRecord(kRecordVerticalPageBreaks, page.column_breaks, kMaxFileColumn, 65535));
    AddSheetRecord(list, SetupRecord(page));
    WriteProtection(list);
    dimensions_at_ = list.TotalSize();
    AddSheetRecord(list, DimensionsRecord(written_));
}

void TXLSSheetWriter::WriteProtection(TXLSBlobList& list) {
    const TXLSSheetProtection& protection = sheet_.settings.protection;
    if (!protection.enabled) return;
    AddSheetRecord(list, WordRecord(kRecordProtect, 1));
    AddSheetRecord(list, WordRecord(kRecordScenProtect, 1));
    AddSheetRecord(list, WordRecord(kRecordObjProtect, 1));
    AddSheetRecord(list, WordRecord(kRecordPassword, protection.password_verifier));
}

void TXLSSheetWriter::WriteColumnInfos(TXLSBlobList& list) {
    TXLSColumnInfoList& columns = sheet_.columns;
    column_level_ = 0;
    std::int32_t c = 0;
    while (c <= kMaxFileColumn) {
        const TXLSColumnInfo* info = columns.Find(c);
        if (info == nullptr) {
            ++c;
            continue;
        }
        std::int32_t last = c;
        while (last < kMaxFileColumn) {
            const TXLSColumnInfo* next = columns.Find(last + 1);
            if (next == nullptr || !next->SameSettings(*info)) break;
            ++last;
        }
        const std::int32_t level = info->outline_level & 7;
        TXLSFixedRecord<12> record(kRecordColInfo);
        record.Word(U16(c))
            .Word(U16(last == kMaxFileColumn && last > c ? kMaxFileColumn + 1 : last))
            .Word(info->width)
            .Word(context_.formats.XFFileIndex(info->format))
            .Word(static_cast<std::uint16_t>(0x0002 | (info->hidden ? 0x0001 : 0) | (level << 8)))
            .Word(2);
        list.Append(record);
        column_level_ = std::max(column_level_, level);
        c = last + 1;
    }
    columns.SetHighestOutlineLevel(column_level_);
}

// --- Head and view lists

void TXLSSheetWriter::WriteHead(TXLSBlobList& list, std::uint32_t bof_offset, std::uint64_t settings_size) {
    AddSheetRecord(list, MakeBOFRecord(kBOFWorksheet));
    if (first_present_row_ < 0) return;  // no row block holds a row: no INDEX
    // The cell blocks follow the BOF (20 bytes), the INDEX and the settings.
    const std::uint64_t cells_start =
        std::uint64_t{bof_offset} + 20 + IndexRecordSize(dbcells_.size()) + settings_size;
    AddSheetRecord(list, IndexRecord(first_present_row_, last_present_row_, cells_start, dbcells_));
}

void TXLSSheetWriter::WriteView(TXLSBlobList& list) {
    const TXLSPageSetup& page = sheet_.settings.page;
    AddSheetRecord(list, DoubleRecord(kRecordBottomMargin, page.bottom_margin));
    AddSheetRecord(list, DoubleRecord(kRecordTopMargin, page.top_margin));
    AddSheetRecord(list, DoubleRecord(kRecordRightMargin, page.right_margin));
    AddSheetRecord(list, DoubleRecord(kRecordLeftMargin, page.left_margin));
    AddSheetRecord(list, WordRecord(kRecordVCenter, page.center_vertically ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordHCenter, page.center_horizontally ? 1 : 0));
    AddSheetRecord(list, HeaderFooterRecord(kRecordFooter, page.footer));
    AddSheetRecord(list, HeaderFooterRecord(kRecordHeader, page.header));

    const TXLSSheetView& view = sheet_.settings.view;
    const TXLSFrozenSplit split = FrozenSplit(view);
    const TXLSWindowOrigin origin = WindowOrigin();
    AddSheetRecord(list, Window2Record(view, split, origin));
    AddSheetRecord(list, SclRecord(view.zoom));
    AddSheetRecord(list, PaneRecord(split, origin));
    AddSheetRecord(list, SelectionRecord(view.selection, split));
    const std::uint16_t default_width = sheet_.columns.Default().width;
    if (default_width != kDefaultColumnWidthUnits)
        AddSheetRecord(list, WordRecord(kRecordStandardWidth, default_width));
    AddSheetRecord(list, TXLSBlob::Record(kRecordEOF, 0));
}

TXLSWindowOrigin TXLSSheetWriter::WindowOrigin() const {
    // The window never opens on a hidden row or column.
    const TXLSSheetView& view = sheet_.settings.view;
    TXLSWindowOrigin origin;
    if (view.scroll_row > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxRowIndex && sheet_.rows.Hidden(first_shown)) ++first_shown;
        origin.top_row = std::min(std::max(view.scroll_row, first_shown), kMaxFileRow);
    }
    if (view.scroll_column > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxColumnIndex && sheet_.columns.Hidden(first_shown)) ++first_shown;
        origin.left_column = std::max(view.scroll_column, first_shown);
        if (origin.left_column > kMaxFileColumn) origin.left_column = 0;
    }
    return origin;
}

}  // namespace xls
