#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "workbook/biff_records.h"
#include "workbook/cell.h"
#include "workbook/row_block_encoder.h"
#include "workbook/sheet_records.h"
#include "workbook/sheet_settings.h"
#include "workbook/xls_blob.h"
#include "workbook/xls_stream.h"

namespace xls {

class TXLSCellHeap;
class TXLSColumnInfoList;
class TXLSFormatRecords;
class TXLSRowInfoList;
class TXLSStringTable;
class TXLSStyleXFs;

// Appends a record to a list, cut into CONTINUE records when its body is too long.
void AddSheetRecord(TXLSBlobList& list, TXLSBlob&& record);

// What the writer reads of one worksheet.
struct TXLSSheetSource {
    TXLSCellHeap& cells;
    TXLSRowInfoList& rows;
    TXLSColumnInfoList& columns;
    const TXLSSheetSettings& settings;
    bool summary_rows_below = true;     // outline summaries below their details
    bool summary_columns_right = true;  // outline summaries right of their details
};

// What the writer reads of the workbook, shared by all its sheets.
struct TXLSSheetContext {
    const TXLSFormatRecords& formats;
    const TXLSStringTable& strings;
    const TXLSStyleXFs& xfs;
    bool date_1904 = false;
};

// The five record lists of one worksheet substream, in stream order.
struct TXLSSheetLists {
    TXLSBlobList head;      // BOF, INDEX
    TXLSBlobList settings;  // calculation, columns, print settings, DIMENSIONS
    TXLSBlobList cells;     // row blocks: ROW, cell records, MERGEDCELLS, DBCELL
    TXLSBlobList drawing;   // drawing objects (none are made)
    TXLSBlobList view;      // margins, header/footer, WINDOW2, SELECTION, EOF

    std::uint64_t TotalSize() const {
        return head.TotalSize() + settings.TotalSize() + cells.TotalSize() + drawing.TotalSize() +
               view.TotalSize();
    }
};

// Writes the five lists in order; false at the first short write.
bool WriteSheet(const TXLSSheetLists& lists, XLSOutputStream& stream);

// Assembles one worksheet substream (BOF .. EOF) in memory. Cells go out in
// blocks of 32 rows, each closed by a DBCELL that the INDEX in front of the
// sheet locates by absolute stream offset; so the sheet's BOF offset must be
// known before it is built.
class TXLSSheetWriter {
public:
    // Rows and columns beyond kLastFileRow and kLastFileColumn never reach the file.

    // Sheets of this many cells or more have their row blocks encoded on
    // two threads.
    static constexpr std::int64_t kDefaultParallelCells = 200'000;

    TXLSSheetWriter(TXLSSheetSource& sheet, const TXLSSheetContext& context);

    void SetParallelCells(std::int64_t cells) { parallel_cells_ = cells; }

    // Fills all five lists (which must be empty); the sheet's size is their
    // total afterwards.
    void BuildSheet(std::uint32_t bof_offset, TXLSSheetLists& lists);

    // Writes the whole substream to `stream` in one pass over the cells,
    // which are never held whole (a row block, or two batches of them on
    // two threads, at a time): the records in front of them that depend
    // on them (INDEX, GUTS, DIMENSIONS) go out first with their final size
    // and are patched afterwards. The same bytes as BuildSheet at the
    // stream's position. False at the first failed write or patch.
    bool WriteStreamed(XLSOutputStream& stream);

    const TXLSWrittenCells& WrittenCells() const { return written_; }
    std::int32_t HighestRowOutlineLevel() const { return row_level_; }
    std::int32_t HighestColumnOutlineLevel() const { return column_level_; }

private:
    // What the INDEX will hold, known before the cells are walked.
    struct TXLSIndexPlan {
        bool any = false;  // a row with settings lies within the file's rows
        std::int32_t first_row = 0;
        std::int32_t last_row = 0;
        std::int32_t blocks = 0;
    };

    // The row blocks of the cell table: one per 32 rows from `first` to `last`,
    // none when `last` < `first`.
    struct TXLSRowBlockSpan {
        std::int32_t first = 0;
        std::int32_t last = 0;
        // A row with settings lies within the file's rows. Without one there
        // is no INDEX, though a sheet without rows keeps its one block.
        bool holds_rows = false;
        std::int32_t Count() const;
        std::int32_t FirstRowOf(std::int32_t block) const;
        std::int32_t LastRowOf(std::int32_t block) const;
    };

    void Reset();
    // From the first row with settings to the last one the file holds; rows 0
    // to 0 without any row.
    TXLSRowBlockSpan CellBlockSpan() const;
    TXLSIndexPlan PlanIndex() const;
    static bool PatchRecord(XLSOutputStream& stream, std::uint64_t offset, const TXLSBlob& record);

    // Encodes the row blocks in order and hands each to `emit` (false from it
    // stops the walk: false then); keeps the DBCELL positions, the rows
    // present and what the encoders saw.
    template <typename Emit>
    bool WriteCellBlocks(Emit emit);
    // The same with a second thread: see the definition.
    template <typename Emit>
    bool WriteCellBlocksInParallel(const TXLSRowBlockSpan& span, Emit& emit);
    // Notes the block's DBCELL and rows and hands it to `emit`.
    template <typename Emit>
    bool HandOn(const TXLSEncodedRowBlock& block, Emit& emit);
    // Takes in what an encoder saw: the cells written and the outline levels.
    void TakeEncoderResults(const TXLSRowBlockEncoder& encoder);

    void WriteSettings(TXLSBlobList& list);
    void WriteProtection(TXLSBlobList& list);
    void WriteColumnInfos(TXLSBlobList& list);
    void WriteHead(TXLSBlobList& list, std::uint32_t bof_offset, std::uint64_t settings_size);
    void WriteView(TXLSBlobList& list);
    TXLSWindowOrigin WindowOrigin() const;

    TXLSSheetSource& sheet_;
    const TXLSSheetContext& context_;
    std::int64_t parallel_cells_ = kDefaultParallelCells;

    TXLSWrittenCells written_;
    std::int32_t row_level_ = 0;
    std::int32_t column_level_ = 0;
    // DBCELL index: positions in the cell-block list and the present rows.
    std::vector<std::uint64_t> dbcells_;
    std::uint64_t cell_bytes_ = 0;  // of the blocks handed on so far
    // Where GUTS and DIMENSIONS start in the settings list.
    std::uint64_t guts_at_ = 0;
    std::uint64_t dimensions_at_ = 0;
    std::int32_t first_present_row_ = -1;
    std::int32_t last_present_row_ = -1;
};

}  // namespace xls
