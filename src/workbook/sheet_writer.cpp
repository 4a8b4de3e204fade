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

TXLSBlob WordRecord(std::uint16_t type, std::uint16_t value) {
    TXLSBlob record = TXLSBlob::Record(type, 2);
    record.AddWord(value);
    return record;
}

TXLSBlob DoubleRecord(std::uint16_t type, double value) {
    TXLSBlob record = TXLSBlob::Record(type, 8);
    record.AddDouble(value);
    return record;
}

// "&L" left "&C" centre "&R" right, each part only when it is not empty.
std::u16string HeaderFooterText(const TXLSHeaderFooter& parts) {
    std::u16string text;
    auto add = [&](char16_t code, const std::u16string& part) {
        if (part.empty()) return;
        text += u'&';
        text += code;
        text += part;
    };
    add(u'L', parts.left);
    add(u'C', parts.center);
    add(u'R', parts.right);
    return text;
}

// The rows above and columns left of frozen panes, both 0 when none are
// frozen (or the split lies outside the file's grid).
struct TXLSFrozenSplit {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    bool any() const { return rows > 0 || columns > 0; }
    // The pane holding the cursor: 0 lower right, 1 upper right, 2 lower
    // left, 3 the only pane.
    std::uint8_t ActivePane() const {
        if (rows > 0 && columns > 0) return 0;
        if (columns > 0) return 1;
        return rows > 0 ? 2 : 3;
    }
};

TXLSFrozenSplit FrozenSplit(const TXLSSheetView& view) {
    TXLSFrozenSplit split;
    if (!view.frozen_panes) return split;
    if (view.freeze_row > 0 && view.freeze_row <= TXLSSheetWriter::kMaxFileRow) split.rows = view.freeze_row;
    if (view.freeze_column > 0 && view.freeze_column <= TXLSSheetWriter::kMaxFileColumn)
        split.columns = view.freeze_column;
    return split;
}

TXLSBlob TextRecord(std::uint16_t type, const std::u16string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
    TXLSBlob record = TXLSBlob::Record(type, 3 + 2 * length);
    record.AddWord(static_cast<std::uint16_t>(length));
    record.AddByte(1);
    record.AddWide(std::u16string_view(text).substr(0, length));
    return record;
}

}  // namespace

TXLSBlob MakeBOFRecord(std::uint16_t substream_type) {
    TXLSBlob record = TXLSBlob::Record(kRecordBOF, 16);
    record.AddWord(0x0600);  // BIFF8
    record.AddWord(substream_type);
    record.AddWord(0x18AF);       // build
    record.AddWord(0x07CD);       // year
    record.AddDWord(0x000080C9);  // file history flags
    record.AddDWord(0x00000106);  // lowest version that can read the file
    return record;
}

void AddSheetRecord(TXLSBlobList& list, TXLSBlob&& record) {
    if (record.Length() == 0) return;  // no record produced
    list.AppendSplit(std::move(record));
}

int WriteSheet(const TXLSSheetLists& lists, XLSOutputStream& stream) {
    for (const TXLSBlobList* list :
         {&lists.head, &lists.settings, &lists.cells, &lists.drawing, &lists.view}) {
        if (list->WriteTo(stream) != 1) return -1;
    }
    return 1;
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

void TXLSSheetWriter::BuildSheet(std::uint32_t bof_offset, TXLSSheetLists& lists) {
    written_ = TXLSWrittenCells{};
    row_level_ = 0;
    column_level_ = 0;
    dbcells_.clear();
    first_present_row_ = -1;
    last_present_row_ = -1;

    WriteCellBlocks(lists.cells);
    WriteSettings(lists.settings);
    WriteHead(lists.head, bof_offset, lists.settings.TotalSize());
    // No drawing objects are made, so the drawing list stays empty.
    WriteView(lists.view);

    dbcells_.clear();
    dbcells_.shrink_to_fit();
}

int TXLSSheetWriter::StreamCells(XLSOutputStream& stream, std::uint64_t counted) {
    TXLSBlobList list = TXLSBlobList::Draining(stream);
    WriteCellBlocks(list);
    dbcells_.clear();
    const int flushed = list.Flush();
    return flushed == 1 && list.TotalSize() == counted ? 1 : -1;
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
    const TXLSPageSetup& s = sheet_.settings.page;
    AddSheetRecord(list, WordRecord(kRecordCalcMode, 1));
    AddSheetRecord(list, WordRecord(kRecordCalcCount, 100));
    AddSheetRecord(list, WordRecord(kRecordRefMode, 1));
    AddSheetRecord(list, WordRecord(kRecordIteration, 0));
    AddSheetRecord(list, DoubleRecord(kRecordDelta, 0.001));
    AddSheetRecord(list, WordRecord(kRecordSaveRecalc, 1));
    AddSheetRecord(list, WordRecord(kRecordDefColWidth, 8));
    WriteColumnInfos(list);

    const TXLSRowInfo& default_row = sheet_.rows.Default();
    TXLSBlob row_height = TXLSBlob::Record(kRecordDefaultRowHeight, 4);
    row_height.AddWord(0);
    row_height.AddWord(default_row.height_set ? default_row.height : 255);
    AddSheetRecord(list, std::move(row_height));

    AddSheetRecord(list, WordRecord(kRecordPrintHeaders, s.print_headings ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordPrintGridlines, s.print_gridlines ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordGridSet, s.print_gridlines ? 0 : 1));

    TXLSBlob guts = TXLSBlob::Record(kRecordGuts, 8);
    guts.AddWord(U16(row_level_ * 29));
    guts.AddWord(U16(column_level_ * 29));
    guts.AddWord(U16(row_level_ > 0 ? row_level_ + 1 : 0));
    guts.AddWord(U16(column_level_ > 0 ? column_level_ + 1 : 0));
    AddSheetRecord(list, std::move(guts));

    std::uint16_t wsbool = 0x0401;
    if (sheet_.summary_rows_below) wsbool |= 0x0040;
    if (sheet_.summary_columns_right) wsbool |= 0x0080;
    if (s.fit_to_page) wsbool |= 0x0100;
    AddSheetRecord(list, WordRecord(kRecordWsBool, wsbool));

    auto page_breaks = [&](std::uint16_t type, const std::vector<std::int32_t>& breaks, std::int32_t limit,
                           std::uint16_t span_end) {
        if (breaks.empty()) return;
        std::size_t taken = 0;
        while (taken < breaks.size() && breaks[taken] <= limit) ++taken;
        TXLSBlob record = TXLSBlob::Record(type, 2 + 6 * taken);
        record.AddWord(static_cast<std::uint16_t>(taken));
        for (std::size_t i = 0; i < taken; ++i) {
            record.AddWord(U16(breaks[i]));
            record.AddWord(0);
            record.AddWord(span_end);
        }
        AddSheetRecord(list, std::move(record));
    };
    page_breaks(kRecordHorizontalPageBreaks, s.row_breaks, kMaxFileRow, 255);
    page_breaks(kRecordVerticalPageBreaks, s.column_breaks, kMaxFileColumn, 65535);

    TXLSBlob setup = TXLSBlob::Record(kRecordSetup, 34);
    setup.AddWord(s.paper_size);
    setup.AddWord(s.scale);
    setup.AddWord(1);  // first page number
    setup.AddWord(s.fit_width);
    setup.AddWord(s.fit_height);
    std::uint16_t flags = 0;
    if (s.over_then_down) flags |= 0x0001;
    if (s.portrait) flags |= 0x0002;
    if (s.black_and_white) flags |= 0x0008;
    if (s.draft) flags |= 0x0010;
    if (s.print_notes) flags |= 0x0020;
    setup.AddWord(flags);
    setup.AddWord(600);
    setup.AddWord(600);
    setup.AddDouble(s.header_margin);
    setup.AddDouble(s.footer_margin);
    setup.AddWord(1);  // copies
    AddSheetRecord(list, std::move(setup));

    const TXLSSheetProtection& protection = sheet_.settings.protection;
    if (protection.enabled) {
        AddSheetRecord(list, WordRecord(kRecordProtect, 1));
        AddSheetRecord(list, WordRecord(kRecordScenProtect, 1));
        AddSheetRecord(list, WordRecord(kRecordObjProtect, 1));
        AddSheetRecord(list, WordRecord(kRecordPassword, protection.password_verifier));
    }

    TXLSBlob dimensions = TXLSBlob::Record(kRecordDimensions, 14);
    if (written_.any) {
        dimensions.AddDWord(static_cast<std::uint32_t>(written_.first_row));
        dimensions.AddDWord(static_cast<std::uint32_t>(written_.last_row + 1));
        dimensions.AddWord(U16(written_.first_column));
        dimensions.AddWord(U16(written_.last_column + 1));
    } else {
        dimensions.AddDWord(0);
        dimensions.AddDWord(0);
        dimensions.AddWord(0);
        dimensions.AddWord(256);
    }
    dimensions.AddWord(0);
    AddSheetRecord(list, std::move(dimensions));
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
    const std::size_t blocks = dbcells_.size();
    const std::size_t body = 16 + 4 * blocks;
    TXLSBlob index = TXLSBlob::Record(kRecordIndex, body);
    index.AddDWord(0);
    index.AddDWord(static_cast<std::uint32_t>(first_present_row_));
    index.AddDWord(static_cast<std::uint32_t>(last_present_row_ + 1));
    index.AddDWord(0);
    // The cell blocks follow the BOF (20 bytes), this INDEX and the settings.
    const std::uint64_t cells_start = std::uint64_t{bof_offset} + 20 + (4 + body) + settings_size;
    for (const std::uint64_t position : dbcells_) {
        index.AddDWord(static_cast<std::uint32_t>(cells_start + position));
    }
    AddSheetRecord(list, std::move(index));
}

void TXLSSheetWriter::WriteView(TXLSBlobList& list) {
    const TXLSPageSetup& page = sheet_.settings.page;
    AddSheetRecord(list, DoubleRecord(kRecordBottomMargin, page.bottom_margin));
    AddSheetRecord(list, DoubleRecord(kRecordTopMargin, page.top_margin));
    AddSheetRecord(list, DoubleRecord(kRecordRightMargin, page.right_margin));
    AddSheetRecord(list, DoubleRecord(kRecordLeftMargin, page.left_margin));
    AddSheetRecord(list, WordRecord(kRecordVCenter, page.center_vertically ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordHCenter, page.center_horizontally ? 1 : 0));
    AddSheetRecord(list, TextRecord(kRecordFooter, HeaderFooterText(page.footer)));
    AddSheetRecord(list, TextRecord(kRecordHeader, HeaderFooterText(page.header)));

    const TXLSSheetView& s = sheet_.settings.view;
    std::uint16_t flags = 0x00A4;
    if (s.show_gridlines) flags |= 0x0002;
    if (s.show_zero_values) flags |= 0x0010;
    if (s.right_to_left) flags |= 0x0040;
    if (s.selected) flags |= 0x0200;
    if (s.visibility == 0) flags |= 0x0400;
    if (s.page_layout_view) flags |= 0x0800;
    const TXLSFrozenSplit split = FrozenSplit(s);
    if (split.any()) flags |= 0x0108;  // frozen, and frozen without a split bar
    std::int32_t top_row = 0;
    if (s.scroll_row > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxRowIndex && sheet_.rows.Hidden(first_shown)) ++first_shown;
        top_row = std::min(std::max(s.scroll_row, first_shown), kMaxFileRow);
    }
    std::int32_t left_column = 0;
    if (s.scroll_column > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxColumnIndex && sheet_.columns.Hidden(first_shown)) ++first_shown;
        left_column = std::max(s.scroll_column, first_shown);
        if (left_column > kMaxFileColumn) left_column = 0;
    }
    TXLSBlob window = TXLSBlob::Record(kRecordWindow2, 18);
    window.AddWord(flags);
    window.AddWord(U16(top_row));
    window.AddWord(U16(left_column));
    window.AddWord(64);  // gridline colour: the system window-text colour
    window.AddWord(0);
    window.AddWord(0);
    window.AddWord(0);
    window.AddDWord(0);
    AddSheetRecord(list, std::move(window));

    if (s.zoom != 100) {
        TXLSBlob scl = TXLSBlob::Record(kRecordScl, 4);
        scl.AddWord(U16(s.zoom));
        scl.AddWord(100);
        AddSheetRecord(list, std::move(scl));
    }

    if (split.any()) {
        TXLSBlob pane = TXLSBlob::Record(kRecordPane, 10);
        pane.AddWord(U16(split.columns));
        pane.AddWord(U16(split.rows));
        pane.AddWord(U16(top_row + split.rows));  // first row shown in the lower pane
        pane.AddWord(U16(left_column + split.columns));
        pane.AddByte(split.ActivePane());
        pane.AddByte(0);
        AddSheetRecord(list, std::move(pane));
    }

    const TXLSCellArea& area = s.selection;
    if (area.first_row <= kMaxFileRow && area.first_column <= kMaxFileColumn) {
        TXLSBlob selection = TXLSBlob::Record(kRecordSelection, 15);
        selection.AddByte(split.ActivePane());
        selection.AddWord(U16(area.first_row));
        selection.AddWord(U16(area.first_column));
        selection.AddWord(0);
        selection.AddWord(1);
        selection.AddWord(U16(area.first_row));
        selection.AddWord(U16(std::min(area.last_row, kMaxFileRow)));
        selection.AddByte(static_cast<std::uint8_t>(area.first_column));
        selection.AddByte(static_cast<std::uint8_t>(std::min(area.last_column, kMaxFileColumn)));
        AddSheetRecord(list, std::move(selection));
    }

    const std::uint16_t default_width = sheet_.columns.Default().width;
    if (default_width != kDefaultColumnWidthUnits)
        AddSheetRecord(list, WordRecord(kRecordStandardWidth, default_width));

    AddSheetRecord(list, TXLSBlob::Record(kRecordEOF, 0));
}

}  // namespace xls
