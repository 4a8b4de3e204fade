/*
 * Builds one worksheet substream from a sheet's rows, columns, cells and settings, either into
 * five record lists held in memory (BuildSheet) or straight to an output stream (WriteStreamed).
 * The walk over the cell row blocks records each block's DBCELL offset, the first and last rows
 * present, the cells written and the row outline level. The GUTS, DIMENSIONS and INDEX records
 * read those results. BuildSheet walks the cells before building anything that needs them.
 * WriteStreamed writes those three records first at their final length and patches them at
 * remembered offsets. Large sheets have their row blocks encoded by a helper thread and the main
 * thread together, but handed on in row order.
 */
#include "workbook/sheet_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <system_error>

#include "workbook/cell_heap.h"
#include "workbook/column_info.h"
#include "workbook/format_records.h"
#include "workbook/helper_thread.h"
#include "workbook/row_info.h"
#include "workbook/string_table.h"
#include "workbook/style_xf.h"

namespace xls {

namespace {

constexpr std::int32_t kRowsPerBlock = TXLSRowBlockEncoder::kRowsPerBlock;
// Row blocks shared out between the two threads at a time: 512 rows, about
// 0.4 MB of a dense 80-column sheet. Two batches are held at once, which
// must stay small beside the sheet (the product master's peak memory).
constexpr std::int32_t kBlocksPerBatch = 16;

// Keeps the low 16 bits of `v`; here it only takes column numbers, which stay at or below
// kLastFileColumn + 1.
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

// The record functions return an empty blob where the settings call for no record, so callers can
// add every record without checking.
void AddSheetRecord(TXLSBlobList& list, TXLSBlob&& record) {
    if (record.Length() == 0) return;  // no record produced
    list.AppendSplit(std::move(record));
}

// The list order is the substream order, and the offsets that WriteHead computes depend on it.
bool WriteSheet(const TXLSSheetLists& lists, XLSOutputStream& stream) {
    for (const TXLSBlobList* list :
         {&lists.head, &lists.settings, &lists.cells, &lists.drawing, &lists.view}) {
        if (!list->WriteTo(stream)) return false;
    }
    return true;
}

TXLSSheetWriter::TXLSSheetWriter(TXLSSheetSource& sheet, const TXLSSheetContext& context)
    : sheet_(sheet), context_(context) {}

// Clears everything a walk over the cells collects, so the same writer can build or stream a sheet
// again; -1 rows mean no block has held a row yet. guts_at_ and dimensions_at_ are set again by
// WriteSettings.
void TXLSSheetWriter::Reset() {
    written_ = TXLSWrittenCells{};
    row_level_ = 0;
    column_level_ = 0;
    dbcells_.clear();
    cell_bytes_ = 0;
    first_present_row_ = -1;
    last_present_row_ = -1;
}

void TXLSSheetWriter::BuildSheet(std::uint32_t bof_offset, TXLSSheetLists& lists) {
    Reset();
    // The cells go first: GUTS and DIMENSIONS in the settings need the outline level and the cell
    // extent from the walk, and the INDEX in the head needs the DBCELL positions and the size of
    // the settings.
    WriteCellBlocks([&lists](const TXLSEncodedRowBlock& block) {
        lists.cells.AppendBytes(block.bytes.Data(), block.bytes.Size());
        return true;
    });
    WriteSettings(lists.settings);
    WriteHead(lists.head, bof_offset, lists.settings.TotalSize());
    // No drawing objects are made, so the drawing list stays empty.
    WriteView(lists.view);

    // The DBCELL positions only serve the INDEX, so their memory is released once the head is
    // built.
    dbcells_.clear();
    dbcells_.shrink_to_fit();
}

bool TXLSSheetWriter::WriteStreamed(XLSOutputStream& stream) {
    Reset();
    const TXLSIndexPlan plan = PlanIndex();
    // The INDEX offsets and the patch positions are counted from the stream's position at the BOF.
    const std::uint64_t bof_offset = stream.Position();

    // The INDEX, GUTS and DIMENSIONS records depend on the cells: they go out
    // with the right size and are filled in once the cells are written.
    TXLSBlobList head;
    AddSheetRecord(head, MakeBOFRecord(kBOFWorksheet));
    const std::uint64_t index_at = bof_offset + head.TotalSize();
    // The placeholder INDEX holds plan.blocks zero offsets, so it already has its final length.
    if (plan.any) {
        AddSheetRecord(head, IndexRecord(plan.first_row, plan.last_row, 0,
                                         std::vector<std::uint64_t>(static_cast<std::size_t>(plan.blocks))));
    }
    TXLSBlobList settings;
    // Because Reset has just run, GUTS goes in with row level 0 and DIMENSIONS with an empty
    // extent. Only the column level is final, and both records are patched below.
    WriteSettings(settings);
    const std::uint64_t settings_at = bof_offset + head.TotalSize();
    if (!head.WriteTo(stream) || !settings.WriteTo(stream)) return false;
    // Frees the settings records before the cell walk; only the offsets taken above are needed
    // later.
    settings = TXLSBlobList();

    const std::uint64_t cells_start = stream.Position();
    const bool cells_written = WriteCellBlocks([&stream](const TXLSEncodedRowBlock& block) {
        return stream.Write(block.bytes.Data(), block.bytes.Size()) == block.bytes.Size();
    });
    if (!cells_written) return false;

    // The patch overwrites the placeholder in place, so the rows present and the block count must
    // match the plan; another block count would change the INDEX length.
    const bool as_planned =
        plan.any == (first_present_row_ >= 0) &&
        (!plan.any || (plan.first_row == first_present_row_ && plan.last_row == last_present_row_ &&
                       static_cast<std::size_t>(plan.blocks) == dbcells_.size()));
    if (!as_planned) return false;  // the sizes written before the cells would be wrong
    if (plan.any && !PatchRecord(stream, index_at,
                                 IndexRecord(first_present_row_, last_present_row_, cells_start, dbcells_)))
        return false;
    dbcells_.clear();
    // Overwriting GUTS and DIMENSIONS in place leaves every later byte where it was, provided the
    // values do not change the records' length.
    if (!PatchRecord(stream, settings_at + guts_at_, GutsRecord(row_level_, column_level_)) ||
        !PatchRecord(stream, settings_at + dimensions_at_, DimensionsRecord(written_)))
        return false;

    TXLSBlobList view;
    WriteView(view);
    return view.WriteTo(stream);
}

std::int32_t TXLSSheetWriter::TXLSRowBlockSpan::Count() const {
    // Blocks of kRowsPerBlock rows start at `first`, and the last one may be shorter. At 32 rows a
    // block, rows 5..70 give (70 - 5) / 32 + 1 = 3 blocks: 5..36, 37..68 and 69..70.
    return last < first ? 0 : (last - first) / kRowsPerBlock + 1;
}

std::int32_t TXLSSheetWriter::TXLSRowBlockSpan::FirstRowOf(std::int32_t block) const {
    return first + block * kRowsPerBlock;
}

std::int32_t TXLSSheetWriter::TXLSRowBlockSpan::LastRowOf(std::int32_t block) const {
    return std::min(FirstRowOf(block) + kRowsPerBlock - 1, last);
}

TXLSSheetWriter::TXLSRowBlockSpan TXLSSheetWriter::CellBlockSpan() const {
    const TXLSRowInfoList& rows = sheet_.rows;
    // A sheet without rows still has one block: a lone DBCELL.
    if (rows.Count() == 0) return {0, 0, false};
    const std::int32_t first = rows.FirstRow();
    // The model may hold rows past kLastFileRow; the span stops at that row.
    const std::int32_t last = std::min(rows.LastRow(), kLastFileRow);
    return {first, last, first <= last};  // rows all beyond the file: no block
}

TXLSSheetWriter::TXLSIndexPlan TXLSSheetWriter::PlanIndex() const {
    // As WriteCellBlocks goes.
    const TXLSRowBlockSpan span = CellBlockSpan();
    TXLSIndexPlan plan;
    if (!span.holds_rows) return plan;
    const TXLSRowInfoList& rows = sheet_.rows;
    plan.any = true;
    plan.first_row = span.first;
    // The capped last row may have no settings, so the loop below steps back to the nearest row
    // that has some.
    plan.last_row = span.last;
    while (rows.Find(plan.last_row) == nullptr) --plan.last_row;
    plan.blocks = span.Count();
    return plan;
}

bool TXLSSheetWriter::PatchRecord(XLSOutputStream& stream, std::uint64_t offset, const TXLSBlob& record) {
    return stream.Patch(offset, record.Data(), record.Length());
}

template <typename Emit>
bool TXLSSheetWriter::WriteCellBlocks(Emit emit) {
    const TXLSRowBlockSpan span = CellBlockSpan();
    // The second thread is used only when the sheet has at least parallel_cells_ cells and more
    // than one batch of blocks.
    if (sheet_.cells.CellCount() >= parallel_cells_ && span.Count() > kBlocksPerBatch)
        return WriteCellBlocksInParallel(span, emit);

    // One encoder and one block buffer serve every block in turn; each block is handed on before
    // the buffer is reused.
    TXLSRowBlockEncoder encoder(sheet_, context_);
    TXLSEncodedRowBlock block;
    bool ok = true;
    for (std::int32_t i = 0; ok && i < span.Count(); ++i) {
        encoder.Encode(span.FirstRowOf(i), span.LastRowOf(i), block);
        ok = HandOn(block, emit);
    }
    // Taken even after `emit` failed, so the results cover every block that was encoded.
    TakeEncoderResults(encoder);
    return ok;
}

template <typename Emit>
bool TXLSSheetWriter::HandOn(const TXLSEncodedRowBlock& block, Emit& emit) {
    // dbcell_at counts from the start of this block; adding the bytes of all earlier blocks gives
    // an offset from the first cell byte. A first block of 1000 bytes with its DBCELL at 980 gives
    // 980, and a second block with its DBCELL at 500 gives 1500.
    dbcells_.push_back(cell_bytes_ + block.dbcell_at);
    cell_bytes_ += block.bytes.Size();
    // A block with no row present has lowest < 0 and leaves the range alone. Blocks arrive in
    // order, so the first block with a row sets the first row and each later one moves the last
    // row.
    if (block.lowest >= 0) {
        if (first_present_row_ < 0) first_present_row_ = block.lowest;
        last_present_row_ = block.highest;
    }
    return emit(block);
}

void TXLSSheetWriter::TakeEncoderResults(const TXLSRowBlockEncoder& encoder) {
    written_.Widen(encoder.Written());
    // Only the row level comes from the encoder; WriteColumnInfos sets the column level.
    row_level_ = std::max(row_level_, encoder.HighestRowLevel());
}

// The blocks go in batches. While the helper thread encodes blocks of batch
// k, the main thread hands on batch k - 1 and then helps with batch k; both
// take the next block from a shared counter, each with an encoder of its own.
// Every block is handed on in order, as the serial walk does.
template <typename Emit>
bool TXLSSheetWriter::WriteCellBlocksInParallel(const TXLSRowBlockSpan& span, Emit& emit) {
    TXLSRowBlockEncoder mine(sheet_, context_);
    TXLSRowBlockEncoder theirs(sheet_, context_);
    std::array<std::vector<TXLSEncodedRowBlock>, 2> batches;
    // Each batch has a fixed slot per block index, so the two threads write separate slots of
    // batches[current] while the other batch is read.
    for (std::vector<TXLSEncodedRowBlock>& batch : batches) batch.resize(kBlocksPerBatch);
    const std::int32_t blocks = span.Count();
    std::size_t current = 0;
    std::int32_t first_block = 0;
    std::int32_t count = 0;
    std::atomic<std::int32_t> next{0};

    auto encode = [&](TXLSRowBlockEncoder& encoder) {
        std::vector<TXLSEncodedRowBlock>& batch = batches[current];
        // `current`, `count` and `first_block` change only between Wait and the next Start, while
        // no thread is encoding. fetch_add gives each index to one thread.
        for (std::int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            encoder.Encode(span.FirstRowOf(first_block + i), span.LastRowOf(first_block + i),
                           batch[static_cast<std::size_t>(i)]);
        }
    };
    auto hand_on = [&](const std::vector<TXLSEncodedRowBlock>& batch, std::int32_t batch_count) {
        for (std::int32_t i = 0; i < batch_count; ++i) {
            if (!HandOn(batch[static_cast<std::size_t>(i)], emit)) return false;
        }
        return true;
    };
    // Made after everything its jobs use, so that it is gone before they are.
    std::optional<TXLSHelperThread> helper;
    try {
        helper.emplace();
    } catch (const std::system_error&) {
        // No second thread to be had: the main thread encodes alone.
    }
    bool ok = true;
    std::int32_t previous_count = 0;
    // With 40 blocks, three rounds encode 16, 16 and 8 blocks. Each round hands on the previous
    // round's batch (none in the first round), and the last 8 blocks are handed on after the loop.
    for (; ok && first_block < blocks; first_block += kBlocksPerBatch) {
        count = std::min(kBlocksPerBatch, blocks - first_block);
        next.store(0);
        if (helper) helper->Start([&] { encode(theirs); });
        ok = hand_on(batches[1 - current], previous_count);
        if (!ok) next.store(count);  // the helper stops at its current block
        // The main thread takes the blocks still left in this batch; after a failed hand-on it
        // gets none.
        encode(mine);
        // Waits for the helper's blocks and passes on what it threw.
        if (helper) helper->Wait();
        current = 1 - current;
        previous_count = count;
    }
    // The batch encoded last has not been handed on yet; after a failure it is dropped.
    if (ok) ok = hand_on(batches[1 - current], previous_count);
    TakeEncoderResults(mine);
    TakeEncoderResults(theirs);
    return ok;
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
    // 255 goes in when the default row has no height set.
    AddSheetRecord(list, DefaultRowHeightRecord(default_row.height_set ? default_row.height : 255));
    AddSheetRecord(list, WordRecord(kRecordPrintHeaders, page.print_headings ? 1 : 0));
    AddSheetRecord(list, WordRecord(kRecordPrintGridlines, page.print_gridlines ? 1 : 0));
    // GRIDSET always takes the opposite of the print-gridlines flag.
    AddSheetRecord(list, WordRecord(kRecordGridSet, page.print_gridlines ? 0 : 1));
    // GUTS's offset within this list is taken before the record is added; WriteStreamed patches
    // GUTS there.
    guts_at_ = list.TotalSize();
    AddSheetRecord(list, GutsRecord(row_level_, column_level_));
    AddSheetRecord(list,
                   WsBoolRecord(sheet_.summary_rows_below, sheet_.summary_columns_right, page.fit_to_page));
    // Row breaks go up to kLastFileRow, each spanning columns 0..255; column breaks go up to
    // kLastFileColumn, each spanning rows 0..65535.
    AddSheetRecord(list, PageBreaksRecord(kRecordHorizontalPageBreaks, page.row_breaks, kLastFileRow, 255));
    AddSheetRecord(list,
                   PageBreaksRecord(kRecordVerticalPageBreaks, page.column_breaks, kLastFileColumn, 65535));
    AddSheetRecord(list, SetupRecord(page));
    WriteProtection(list);
    // DIMENSIONS is the last record of the list, at this offset.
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
    // Reset here so that a second call does not keep the level from the first.
    column_level_ = 0;
    std::int32_t c = 0;
    // Columns with no info are skipped, and each run of adjacent columns with the same settings
    // becomes one COLINFO record.
    while (c <= kLastFileColumn) {
        const TXLSColumnInfo* info = columns.Find(c);
        if (info == nullptr) {
            ++c;
            continue;
        }
        std::int32_t last = c;
        while (last < kLastFileColumn) {
            const TXLSColumnInfo* next = columns.Find(last + 1);
            if (next == nullptr || !next->SameSettings(*info)) break;
            ++last;
        }
        // Only the low three bits of the level are kept: 5 stays 5, and 9 becomes 1.
        const std::int32_t level = info->outline_level & 7;
        TXLSFixedRecord<12> record(kRecordColInfo);
        // A run that reaches the last file column and covers more than that one column ends at
        // kLastFileColumn + 1: 250..255 is written as 250..256, but 255 alone as 255..255. The
        // options word always has 0x0002, bit 0 set when hidden, and the level in bits 8..10, so a
        // hidden column at level 5 gives 0x0503.
        record.Word(U16(c))
            .Word(U16(last == kLastFileColumn && last > c ? kLastFileColumn + 1 : last))
            .Word(info->width)
            .Word(context_.formats.XFFileIndex(info->format))
            .Word(static_cast<std::uint16_t>(0x0002 | (info->hidden ? 0x0001 : 0) | (level << 8)))
            .Word(2);
        list.Append(record);
        column_level_ = std::max(column_level_, level);
        c = last + 1;
    }
    // Passes the highest level seen back to the column list.
    columns.SetHighestOutlineLevel(column_level_);
}

// --- Head and view lists

void TXLSSheetWriter::WriteHead(TXLSBlobList& list, std::uint32_t bof_offset, std::uint64_t settings_size) {
    AddSheetRecord(list, MakeBOFRecord(kBOFWorksheet));
    // This matches WriteStreamed, which writes an INDEX only when its plan finds a row.
    if (first_present_row_ < 0) return;  // no row block holds a row: no INDEX
    // The cell blocks follow the BOF (20 bytes), the INDEX and the settings.
    const std::uint64_t cells_start =
        std::uint64_t{bof_offset} + 20 + IndexRecordSize(dbcells_.size()) + settings_size;
    // With the BOF at 1000, 3 blocks and 400 bytes of settings, the cells start at 1000 + 20 + (4
    // + 16 + 12) + 400 = 1452.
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
    // STANDARDWIDTH is written only when the default column width differs from
    // kDefaultColumnWidthUnits.
    if (default_width != kDefaultColumnWidthUnits)
        AddSheetRecord(list, WordRecord(kRecordStandardWidth, default_width));
    // The EOF record closes the substream.
    AddSheetRecord(list, TXLSBlob::Record(kRecordEOF, 0));
}

TXLSWindowOrigin TXLSSheetWriter::WindowOrigin() const {
    // The window never opens on a hidden row or column.
    const TXLSSheetView& view = sheet_.settings.view;
    TXLSWindowOrigin origin;
    // Only a scrolled window is moved: with scroll_row 0 the top row stays 0 even if row 0 is
    // hidden. With scroll_row 3 and rows 0..9 hidden, the top row becomes 10, and the result is
    // capped at kLastFileRow.
    if (view.scroll_row > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxRowIndex && sheet_.rows.Hidden(first_shown)) ++first_shown;
        origin.top_row = std::min(std::max(view.scroll_row, first_shown), kLastFileRow);
    }
    if (view.scroll_column > 0) {
        std::int32_t first_shown = 0;
        while (first_shown < kMaxColumnIndex && sheet_.columns.Hidden(first_shown)) ++first_shown;
        origin.left_column = std::max(view.scroll_column, first_shown);
        // Unlike the top row, a left column past the file's last column is not capped but replaced
        // by 0.
        if (origin.left_column > kLastFileColumn) origin.left_column = 0;
    }
    return origin;
}

}  // namespace xls
