/*
 * Encodes one block of sheet rows into BIFF bytes in three steps. First come the ROW records for
 * rows with settings, then each row's cell records in column order, and last a DBCELL record
 * pointing back at each row's first cell. Consecutive RK-encodable numbers and blanks in adjacent
 * columns are gathered into a pending run and flushed as one RK or MULRK, or BLANK or MULBLANK,
 * record. At most one run is pending, and any other record flushes it first. Merged areas are
 * written whole at their anchor cell. Encode sets the output buffer for the duration of the call,
 * and every Put method writes into it and widens the recorded extent of written cells.
 */
#include "workbook/row_block_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "workbook/biff_records.h"
#include "workbook/cell_heap.h"
#include "workbook/column_info.h"
#include "workbook/encode_rk.h"
#include "workbook/format_records.h"
#include "workbook/little_endian.h"
#include "workbook/row_info.h"
#include "workbook/sheet_writer.h"
#include "workbook/style_xf.h"

namespace xls {

namespace {

// The error code of #NUM! in a BOOLERR record.
constexpr std::uint8_t kErrorNum = 0x24;
// Row-record XF used when a row has no format of its own.
constexpr std::uint16_t kDefaultRowXF = 15;
// The number of bytes a ROW record takes; DBCELL offsets start after the first.
constexpr std::uint64_t kRowRecordSize = 20;

// Truncates to 16 bits for record fields; callers clamp rows and columns to the file limits
// beforehand where needed.
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// The record header and the row, column and XF that every cell record
// starts with, as two stores: the host is little-endian (see xls_blob.cpp).
std::uint8_t* PutCellHead(std::uint8_t* p, std::uint16_t type, std::size_t body, std::int32_t row,
                          std::int32_t column, std::uint16_t xf) {
    // The single 64-bit store assumes little-endian layout, so other hosts fail to compile instead
    // of writing swapped fields.
    static_assert(std::endian::native == std::endian::little);
    // Bytes 0-1 hold the type, 2-3 the body length, 4-5 the row, 6-7 the column, and 8-9 the XF.
    const std::uint64_t head = std::uint64_t{type} | std::uint64_t{static_cast<std::uint16_t>(body)} << 16 |
                               std::uint64_t{U16(row)} << 32 | std::uint64_t{U16(column)} << 48;
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + 8, &xf, sizeof xf);
    // Returns the end of the 10 shared bytes. A LABELSST takes 14 bytes: these 10, then its 4-byte
    // string position.
    return p + 10;
}

}  // namespace

TXLSRowBlockEncoder::TXLSRowBlockEncoder(const TXLSSheetSource& sheet, const TXLSSheetContext& context)
    : sheet_(sheet), context_(context), sst_positions_(context.strings.SSTPositions()) {}

void TXLSRowBlockEncoder::Encode(std::int32_t first, std::int32_t last, TXLSEncodedRowBlock& block) {
    // Resets the block, so an encoder can reuse one TXLSEncodedRowBlock for block after block.
    block.bytes.Clear();
    block.lowest = -1;
    block.highest = -1;
    out_ = &block.bytes;
    // All ROW records precede the cells, which is why a row's first-cell offset is only known once
    // its cells start below.
    PutRowRecords(first, last);

    std::array<std::uint64_t, kRowsPerBlock> first_cells{};
    std::uint32_t present = 0;  // bit i: row first + i has settings
    // The block may span at most kRowsPerBlock rows: in_block indexes first_cells and shifts a
    // 32-bit mask.
    for (std::int32_t r = first; r <= last; ++r) {
        const TXLSRowInfo* info = sheet_.rows.Find(r);
        if (info != nullptr) {
            const auto in_block = static_cast<unsigned>(r - first);
            present |= 1U << in_block;
            // Recorded before the row's cells are written, so a row with settings but no cells
            // still gets an offset to where its cells would have started.
            first_cells[in_block] = out_->Size();
            if (block.lowest < 0) block.lowest = r;
            block.highest = r;
        }
        // Rows without settings are still scanned for cells.
        PutRowCells(r, info);
    }
    block.dbcell_at = out_->Size();
    PutDBCell(first_cells, present);
    // Cleared so no Put call can write into the block after Encode returns.
    out_ = nullptr;
}

bool TXLSRowBlockEncoder::SummarizesCollapsedGroup(std::int32_t row, std::int32_t level) const {
    // A group is collapsed when its detail rows are hidden; the flag goes on
    // the summary row beside them (below or above, as the sheet's outline says).
    const std::int32_t detail = sheet_.summary_rows_below ? row - 1 : row + 1;
    if (detail < 0) return false;
    const TXLSRowInfo* info = sheet_.rows.Find(detail);
    // The comparison uses the full outline level, not the 3 bits written. With summaries below,
    // row 10 at level 0 is flagged when row 9 has level 1 and is hidden.
    return info != nullptr && info->outline_level > level && info->hidden;
}

void TXLSRowBlockEncoder::PutRowRecords(std::int32_t from, std::int32_t to) {
    for (std::int32_t r = from; r <= to; ++r) {
        const TXLSRowInfo* info = sheet_.rows.Find(r);
        // Only rows with settings get a ROW record.
        if (info == nullptr) continue;
        // The level field has 3 bits, so higher levels wrap.
        const std::int32_t level = info->outline_level & 7;
        std::uint16_t flags = static_cast<std::uint16_t>(0x0100 | level);
        if (SummarizesCollapsedGroup(r, info->outline_level)) flags |= 0x0010;
        if (info->hidden) flags |= 0x0020;
        // A hidden row does not set the custom-height flag, even if its height was set.
        if (info->custom_height && info->height_set && !info->hidden) flags |= 0x0040;
        if (info->has_format) flags |= 0x0080;
        const std::uint16_t xf =
            info->has_format ? context_.formats.XFFileIndex(info->format) : kDefaultRowXF;

        std::uint8_t* p = le::PutRecordHeader(out_->Take(kRowRecordSize), kRecordRow, 16);
        p = le::Put16(p, U16(r));
        // A row without used columns writes 0 for both bounds.
        p = le::Put16(p, U16(info->first_used_column >= 0 ? info->first_used_column : 0));
        // The second bound is one past the last used column, clamped to the file: a last used
        // column of 5 writes 6.
        p = le::Put16(
            p, U16(info->last_used_column >= 0 ? std::min(info->last_used_column, kLastFileColumn) + 1 : 0));
        p = le::Put16(p, info->custom_height ? info->height : 0x00FF);
        p = le::Put32(p, 0);
        p = le::Put16(p, flags);
        le::Put16(p, xf);
        // Kept across calls, so it ends as the deepest row level of every block encoded so far.
        row_level_ = std::max(row_level_, level);
    }
}

std::uint16_t TXLSRowBlockEncoder::CellXF(const TXLSCell& cell) const {
    return context_.formats.XFFileIndex(cell.FormatIndex());
}

void TXLSRowBlockEncoder::PutLabelSST(std::int32_t row, std::int32_t column, std::uint16_t xf,
                                      std::int32_t string_number) {
    // The unsigned cast sends negative numbers out of range too. Any string number without a
    // position writes -1, stored as 0xFFFFFFFF.
    const std::int32_t position = static_cast<std::uint32_t>(string_number) < sst_positions_.size()
                                      ? sst_positions_[static_cast<std::size_t>(string_number)]
                                      : -1;
    le::Put32(PutCellHead(out_->Take(14), kRecordLabelSST, 10, row, column, xf),
              static_cast<std::uint32_t>(position));
    written_.Widen(row, column);
}

void TXLSRowBlockEncoder::PutRowCells(std::int32_t row, const TXLSRowInfo* info) {
    // Block by block up to the row's last used column, through each block's
    // occupied slots. BlockAt leaves the store's look-up cache alone, which
    // another encoder may be reading at the same time. Texts and numbers,
    // nearly all cells, are written right here.
    const TXLSCellHeap& cells = sheet_.cells;
    // In the 1904 date system, date values are shifted by WrittenValue, so the fast path below is
    // used only when numbers go out as stored.
    const bool plain_numbers = !context_.date_1904;  // written as stored
    // A row without settings, or without used columns, is scanned up to the last column of the
    // file.
    const std::int32_t last_column = info != nullptr && info->last_used_column >= 0
                                         ? std::min(info->last_used_column, kLastFileColumn)
                                         : kLastFileColumn;
    for (std::int32_t base = 0; base <= last_column; base += 64) {
        // Absent 64-column blocks have no cells and are skipped.
        TXLSCellBlock* block = cells.BlockAt(row, base);
        if (block == nullptr) continue;
        // Quarter by quarter: each quarter's address is read once.
        for (unsigned quarter = 0; quarter < TXLSCellBlock::kQuarters; ++quarter) {
            const unsigned first_slot = quarter * TXLSCellQuarter::kSlots;
            // Each quarter owns 16 bits of the block's occupied mask.
            std::uint64_t slots = (block->occupied >> first_slot) & 0xFFFF;
            if (slots == 0) continue;
            TXLSCell* const quarter_cells = block->quarters[quarter]->cells;
            // Clearing the lowest set bit each time visits the slots in ascending column order.
            // For slots 0b1010, index 1 is visited, then index 3.
            for (; slots != 0; slots &= slots - 1) {
                const auto index = static_cast<unsigned>(std::countr_zero(slots));
                const TXLSCell& c = quarter_cells[index];
                const unsigned slot = first_slot + index;
                const std::int32_t column = base + static_cast<std::int32_t>(slot);
                // Merged cells always take the general path, which writes a whole merged area only
                // at its anchor.
                if (!c.IsMerged()) {
                    if (c.Kind() == XLSCellKind::Text) {
                        // A text cell ends any pending run, because runs must be contiguous
                        // columns of one kind.
                        FlushRuns();
                        PutLabelSST(row, column, CellXF(c), c.StringNumber());
                        continue;
                    }
                    if (c.Kind() == XLSCellKind::Number && plain_numbers) {
                        const double value = c.Value();
                        const std::optional<std::uint32_t> common = EncodeRKCommon(value);
                        // A number that extends the pending run, the usual
                        // case, joins it right here (no blank run is pending).
                        if (common && numbers_.count > 0 && numbers_.End() == column) {
                            JoinNumberRun(*common, CellXF(c));
                            continue;
                        }
                        PutNumberCell(c, row, column, value, common);
                        continue;
                    }
                }
                PutCell(TXLSCellRef(block, slot, &quarter_cells[index]), row, column);
            }
        }
    }
    // Runs never cross rows: whatever is pending is written before the next row starts.
    FlushRuns();
}

void TXLSRowBlockEncoder::PutNumberCell(const TXLSCell& c, std::int32_t row, std::int32_t column,
                                        double value, std::optional<std::uint32_t> common_rk) {
    FlushBlanks();
    // NaN and the infinities would pass as RK values; no spreadsheet has
    // them, so they go out as an error cell (see PutNumber). Neither has a
    // common form.
    const std::optional<std::uint32_t> rk = common_rk || !std::isfinite(value) ? common_rk : EncodeRK(value);
    if (!rk) {
        FlushNumbers();
        PutNumber(row, column, CellXF(c), value);
        return;
    }
    // A gap in columns ends the run, because MULRK covers consecutive columns only.
    if (numbers_.count > 0 && numbers_.End() != column) FlushNumbers();
    // A new run starts at this cell with count 0, and JoinNumberRun then adds the cell.
    if (numbers_.count == 0) numbers_ = Run{row, column, 0};
    JoinNumberRun(*rk, CellXF(c));
}

void TXLSRowBlockEncoder::PutCell(TXLSCellRef cell, std::int32_t row, std::int32_t column) {
    const TXLSCell& c = cell.Cell();
    // Non-anchor cells of a merged area write nothing here; the anchor has already written the
    // whole area.
    if (c.IsMerged()) {
        FlushRuns();
        const TXLSMergeLink link = sheet_.cells.MergeLink(cell);
        if (link.AnchoredAt(row, column)) PutMergedArea(cell, link);
        return;
    }
    switch (c.Kind()) {
        case XLSCellKind::Number: {
            // Numbers reaching this path may be dates under the 1904 system, so the value is
            // adjusted before encoding.
            const double value = WrittenValue(c, row, column);
            PutNumberCell(c, row, column, value, EncodeRKCommon(value));
            return;
        }
        case XLSCellKind::Blank: {
            FlushNumbers();
            if (blanks_.count > 0 && blanks_.End() != column) FlushBlanks();
            if (blanks_.count == 0) blanks_ = Run{row, column, 0};
            // The blank's XF goes into the shared per-run XF buffer at the next free index, which
            // works because only one run is pending.
            run_xf_[static_cast<std::size_t>(blanks_.count++)] = CellXF(c);
            return;
        }
        default:
            FlushRuns();
            PutValueRecord(cell, row, column);
            return;
    }
}

template <typename PutCellPart>
void TXLSRowBlockEncoder::PutMultiRecord(const Run& run, std::uint16_t type, std::size_t cell_bytes,
                                         PutCellPart put) {
    const auto count = static_cast<std::size_t>(run.count);
    // The body holds row and first column, then the cells, then the last column. Three MULRK cells
    // give 6 + 3 * 6 = 24 body bytes.
    const std::size_t body = 6 + cell_bytes * count;
    std::uint8_t* p = le::PutRecordHeader(out_->Take(4 + body), type, body);
    p = le::Put16(le::Put16(p, U16(run.row)), U16(run.column));
    for (std::size_t i = 0; i < count; ++i) p = put(p, i);
    le::Put16(p, U16(run.End() - 1));
    written_.Widen(run.row, run.column);
    written_.Widen(run.row, run.End() - 1);
}

void TXLSRowBlockEncoder::PutNumberRun() {
    // The pending run is cleared before writing, so the pending state reads as empty from here on.
    const Run run = numbers_;
    numbers_ = Run{};
    // A single number goes out as a plain RK record instead of a one-cell MULRK.
    if (run.count == 1) {
        std::uint8_t* p = PutCellHead(out_->Take(14), kRecordRK, 10, run.row, run.column, run_xf_[0]);
        le::Put32(p, run_rk_[0]);
        written_.Widen(run.row, run.column);
        return;
    }
    PutMultiRecord(run, kRecordMulRK, 6, [this](std::uint8_t* p, std::size_t i) {
        return le::Put32(le::Put16(p, run_xf_[i]), run_rk_[i]);
    });
}

void TXLSRowBlockEncoder::PutBlankRun() {
    const Run run = blanks_;
    blanks_ = Run{};
    // A single blank goes through PutBlank, which drops it when its XF is 0. Blanks inside a
    // MULBLANK are kept whatever their XF.
    if (run.count == 1) {
        PutBlank(run.row, run.column, run_xf_[0]);
        return;
    }
    PutMultiRecord(run, kRecordMulBlank, 2,
                   [this](std::uint8_t* p, std::size_t i) { return le::Put16(p, run_xf_[i]); });
}

void TXLSRowBlockEncoder::PutMergedArea(TXLSCellRef anchor, const TXLSMergeLink& link) {
    const TXLSCellHeap& cells = sheet_.cells;
    const std::int32_t r1 = anchor.Row();
    const std::int32_t c1 = anchor.Column();
    // The extent is at least one cell and is clamped to the file. With 2 rows and 3 columns
    // anchored at (4, 1), the area covers rows 4..5 and columns 1..3.
    const std::int32_t r2 = std::min(r1 + std::max(link.rows, 1) - 1, kLastFileRow);
    const std::int32_t c2 = std::min(c1 + std::max(link.columns, 1) - 1, kLastFileColumn);

    // The anchor carries the area's value; every other position gets a blank record.
    PutValueRecord(anchor, r1, c1);
    const std::uint16_t anchor_xf = CellXF(anchor.Cell());
    for (std::int32_t r = r1; r <= r2; ++r) {
        for (std::int32_t c = c1; c <= c2; ++c) {
            if (r == r1 && c == c1) continue;
            // Not GetCell: it writes the store's look-up cache.
            const TXLSCellBlock* block = cells.BlockAt(r, c);
            const unsigned slot = static_cast<unsigned>(c) & 63;
            // A stored cell keeps its own XF, and an empty position takes the anchor's. Blanks
            // with XF 0 are still dropped by PutBlank.
            PutBlank(r, c, block != nullptr && block->Occupied(slot) ? CellXF(block->Cell(slot)) : anchor_xf);
        }
    }
    // A one-cell merge writes no MERGEDCELLS record.
    if (r1 == r2 && c1 == c2) return;
    std::uint8_t* p = le::PutRecordHeader(out_->Take(14), kRecordMergedCells, 10);
    // The record lists one area: a count of 1, then first row, last row, first column and last
    // column.
    p = le::Put16(le::Put16(p, 1), U16(r1));
    le::Put16(le::Put16(le::Put16(p, U16(r2)), U16(c1)), U16(c2));
}

void TXLSRowBlockEncoder::PutValueRecord(TXLSCellRef cell, std::int32_t row, std::int32_t column) {
    const TXLSCell& c = cell.Cell();
    const std::uint16_t xf = CellXF(c);
    switch (c.Kind()) {
        case XLSCellKind::Blank:
            PutBlank(row, column, xf);
            return;
        case XLSCellKind::Text:
            PutLabelSST(row, column, xf, c.StringNumber());
            return;
        case XLSCellKind::Boolean:
            // Any positive stored value is written as true.
            PutBoolErr(row, column, xf, c.Value() > 0 ? 1 : 0, false);
            return;
        case XLSCellKind::Number:
        case XLSCellKind::Date:
        case XLSCellKind::Formula:
            // No formula engine compiles formulas yet, so a formula cell
            // goes out as its cached result.
            PutNumber(row, column, xf, WrittenValue(c, cell.Row(), cell.Column()));
            return;
    }
}

void TXLSRowBlockEncoder::PutDBCell(const std::array<std::uint64_t, kRowsPerBlock>& first_cells,
                                    std::uint32_t present) {
    const std::uint64_t position = out_->Size();
    // The body is a 4-byte offset plus 2 bytes per row with settings; three such rows give a
    // 10-byte body.
    const std::size_t body = 4 + 2 * static_cast<std::size_t>(std::popcount(present));
    std::uint8_t* p = le::PutRecordHeader(out_->Take(4 + body), kRecordDBCell, body);
    // The position field holds the DBCELL's offset within this block's bytes.
    p = le::Put32(p, static_cast<std::uint32_t>(position));
    // Offsets chain from row to row. The first is measured from just after the first ROW record,
    // each later one from the previous row's first cell: first cells at 100 and 160 give 80 and
    // 60.
    std::uint64_t previous = kRowRecordSize;
    bool overflow = false;
    for (std::uint32_t rows = present; rows != 0; rows &= rows - 1) {
        const std::uint64_t first_cell = first_cells[static_cast<std::size_t>(std::countr_zero(rows))];
        const std::uint64_t offset = first_cell - previous;
        // Once any offset exceeds 16 bits, it and every later offset in the record are written as
        // 0.
        overflow = overflow || offset > 0xFFFF;
        p = le::Put16(p, overflow ? 0 : static_cast<std::uint16_t>(offset));
        previous = first_cell;
    }
}

// --- Small cell records

void TXLSRowBlockEncoder::PutBlank(std::int32_t row, std::int32_t column, std::uint16_t xf) {
    if (xf == 0) return;  // a blank in the default format needs no record
    PutCellHead(out_->Take(10), kRecordBlank, 6, row, column, xf);
    written_.Widen(row, column);
}

void TXLSRowBlockEncoder::PutNumber(std::int32_t row, std::int32_t column, std::uint16_t xf, double value) {
    // NaN and the infinities are written as the #NUM! error instead of a NUMBER record.
    if (!std::isfinite(value)) {
        PutBoolErr(row, column, xf, kErrorNum, true);
        return;
    }
    le::PutDouble(PutCellHead(out_->Take(18), kRecordNumber, 14, row, column, xf), value);
    written_.Widen(row, column);
}

void TXLSRowBlockEncoder::PutBoolErr(std::int32_t row, std::int32_t column, std::uint16_t xf,
                                     std::uint8_t value, bool is_error) {
    std::uint8_t* p = PutCellHead(out_->Take(12), kRecordBoolErr, 8, row, column, xf);
    // The value byte comes first, then 1 for an error or 0 for a boolean.
    le::Put8(le::Put8(p, value), is_error ? 1 : 0);
    written_.Widen(row, column);
}

double TXLSRowBlockEncoder::WrittenValue(const TXLSCell& c, std::int32_t row, std::int32_t column) const {
    const double value = c.Value();
    // Values change only in the 1904 date system.
    if (!context_.date_1904) return value;
    bool is_date = c.Kind() == XLSCellKind::Date;
    // Booleans and texts are never dates. Other kinds are dates when their effective format is a
    // date format.
    if (!is_date && c.Kind() != XLSCellKind::Boolean && c.Kind() != XLSCellKind::Text) {
        std::int32_t xf = c.FormatIndex();
        if (xf <= 0) {
            const TXLSRowInfo* info = sheet_.rows.Find(row);
            // A cell without its own format takes the row's format if the row has one, else the
            // column's.
            xf = info != nullptr && info->has_format ? info->format : sheet_.columns.Format(column);
        }
        is_date = context_.xfs.IsDateFormat(xf);
    }
    if (!is_date) return value;
    // Serial 1462 is 1904-01-01 in the 1900 system, day 0 of the 1904 system.
    return value >= 1462 ? value - 1462 : 0;
}

}  // namespace xls
