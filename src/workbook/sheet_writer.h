#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "workbook/biff_records.h"
#include "workbook/cell.h"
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
    // Rows and columns beyond these never reach the file.
    static constexpr std::int32_t kMaxFileRow = 65535;
    static constexpr std::int32_t kMaxFileColumn = 255;

    TXLSSheetWriter(TXLSSheetSource& sheet, const TXLSSheetContext& context);

    // Fills all five lists (which must be empty); the sheet's size is their
    // total afterwards.
    void BuildSheet(std::uint32_t bof_offset, TXLSSheetLists& lists);

    // Writes the whole substream to `stream` in one pass over the cells,
    // which are never held whole: the records in front of them that depend
    // on them (INDEX, GUTS, DIMENSIONS) go out first with their final size
    // and are patched afterwards. The same bytes as BuildSheet at the
    // stream's position. False at the first failed write or patch.
    bool WriteStreamed(XLSOutputStream& stream);

    const TXLSWrittenCells& WrittenCells() const { return written_; }
    std::int32_t HighestRowOutlineLevel() const { return row_level_; }
    std::int32_t HighestColumnOutlineLevel() const { return column_level_; }

private:
    struct RowBlock;
    // What the INDEX will hold, known before the cells are walked.
    struct TXLSIndexPlan {
        bool any = false;  // a row with settings lies within the file's rows
        std::int32_t first_row = 0;
        std::int32_t last_row = 0;
        std::int32_t blocks = 0;
    };

    void Reset();
    TXLSIndexPlan PlanIndex() const;
    static bool PatchRecord(XLSOutputStream& stream, std::uint64_t offset, const TXLSBlob& record);
    struct Run {
        TXLSCellRef first;
        std::int32_t row = 0;
        std::int32_t column = 0;
        std::int32_t count = 0;
    };

    void WriteCellBlocks(TXLSBlobList& list);
    void WriteRowRecords(TXLSBlobList& list, std::int32_t from, std::int32_t to);
    void WriteRowCells(TXLSBlobList& list, std::int32_t row);
    void HandleCell(TXLSBlobList& list, TXLSCellRef cell);
    void FlushRuns(TXLSBlobList& list);
    void FlushNumbers(TXLSBlobList& list);
    void FlushBlanks(TXLSBlobList& list);
    // MULRK and MULBLANK: row, first column, per cell its XF followed by
    // `value_bytes` written by put_value(p, i), last column.
    template <typename PutValue>
    void WriteMultiCellRecord(TXLSBlobList& list, const Run& run, std::uint16_t type, std::size_t value_bytes,
                              PutValue put_value);
    void WriteMergedArea(TXLSBlobList& list, TXLSCellRef anchor);
    void WriteValueRecord(TXLSBlobList& list, TXLSCellRef cell, std::int32_t row, std::int32_t column);
    void CloseBlock(TXLSBlobList& list, const RowBlock& block);

    void WriteSettings(TXLSBlobList& list);
    void WriteProtection(TXLSBlobList& list);
    void WriteColumnInfos(TXLSBlobList& list);
    void WriteHead(TXLSBlobList& list, std::uint32_t bof_offset, std::uint64_t settings_size);
    void WriteView(TXLSBlobList& list);
    TXLSWindowOrigin WindowOrigin() const;

    // Small records straight into a list.
    void PutBlank(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf);
    void PutNumber(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf, double value);
    void PutLabelSST(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf,
                     std::int32_t string_number);
    // A Boolean (0 or 1) or, with `is_error`, an error code.
    void PutBoolErr(TXLSBlobList& list, std::int32_t row, std::int32_t column, std::uint16_t xf,
                    std::uint8_t value, bool is_error);

    std::uint16_t CellXF(const TXLSCell& cell) const;
    // The value as written: date serials shift under the 1904 date system.
    double WrittenValue(TXLSCellRef cell) const;
    // Whether the row is the summary of a collapsed group of deeper rows.
    bool SummarizesCollapsedGroup(std::int32_t row, std::int32_t level) const;

    TXLSSheetSource& sheet_;
    const TXLSSheetContext& context_;

    TXLSWrittenCells written_;
    std::int32_t row_level_ = 0;
    std::int32_t column_level_ = 0;
    Run numbers_;
    Run blanks_;
    // DBCELL index: positions in the cell-block list and the present rows.
    std::vector<std::uint64_t> dbcells_;
    // Where GUTS and DIMENSIONS start in the settings list.
    std::uint64_t guts_at_ = 0;
    std::uint64_t dimensions_at_ = 0;
    std::int32_t first_present_row_ = -1;
    std::int32_t last_present_row_ = -1;
    // The RK values of the pending number run, so that each number is
    // converted once; a run never spans more than the 256 file columns.
    std::array<std::uint32_t, kMaxFileColumn + 1> run_rk_{};
    TXLSBlob scratch_;  // reused for the variable-length records of the row blocks
};

}  // namespace xls
