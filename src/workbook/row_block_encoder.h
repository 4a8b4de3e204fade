#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "workbook/byte_buffer.h"
#include "workbook/cell.h"
#include "workbook/sheet_records.h"
#include "workbook/sheet_settings.h"

namespace xls {

struct TXLSMergeLink;
struct TXLSRowInfo;
struct TXLSSheetContext;
struct TXLSSheetSource;

// One block of up to 32 rows as the file holds it: the ROW records, the
// rows' cell records and the closing DBCELL. Aligned to a cache line, as
// neighbouring blocks may be filled by different threads.
struct alignas(64) TXLSEncodedRowBlock {
    TXLSByteBuffer bytes;
    std::uint64_t dbcell_at = 0;  // where the DBCELL starts within `bytes`
    std::int32_t lowest = -1;     // the first and last row with settings, -1 for none
    std::int32_t highest = -1;
};

// Encodes row blocks of one worksheet. A block depends only on the sheet,
// which the encoder never changes, so encoders on different threads may
// encode different blocks of the same sheet at once; what each saw of the
// cells is gathered in its own Written() and HighestRowLevel().
class alignas(64) TXLSRowBlockEncoder {
public:
    static constexpr std::int32_t kRowsPerBlock = 32;

    // Text cells take their SST places from the context's string table
    // (TXLSStringTable::SSTPositions, after PrepareForSave).
    TXLSRowBlockEncoder(const TXLSSheetSource& sheet, const TXLSSheetContext& context);

    // Encodes rows first .. last (at most 32 of them) into `block`, replacing
    // what it held.
    void Encode(std::int32_t first, std::int32_t last, TXLSEncodedRowBlock& block);

    const TXLSWrittenCells& Written() const { return written_; }
    std::int32_t HighestRowLevel() const { return row_level_; }

private:
    // Consecutive cells of one row waiting to go out as one record.
    struct Run {
        std::int32_t row = 0;
        std::int32_t column = 0;
        std::int32_t count = 0;
        std::int32_t End() const { return column + count; }
    };

    void PutRowRecords(std::int32_t from, std::int32_t to);
    void PutRowCells(std::int32_t row, const TXLSRowInfo* info);
    void PutCell(TXLSCellRef cell, std::int32_t row, std::int32_t column);
    // Inline, as PutLabelSST and CellXF: the per-cell work of the row walk,
    // defined in the source ahead of it.
    // `common_rk` is EncodeRKCommon(value), which the caller has taken already.
    inline void PutNumberCell(const TXLSCell& cell, std::int32_t row, std::int32_t column, double value,
                              std::optional<std::uint32_t> common_rk);
    void FlushRuns() {
        FlushNumbers();
        FlushBlanks();
    }
    // Nearly every cell finds no run pending: only a pending one costs a call.
    void FlushNumbers() {
        if (numbers_.count > 0) PutNumberRun();
    }
    void FlushBlanks() {
        if (blanks_.count > 0) PutBlankRun();
    }
    void JoinNumberRun(std::uint32_t rk, std::uint16_t xf) {
        const auto i = static_cast<std::size_t>(numbers_.count++);
        run_rk_[i] = rk;
        run_xf_[i] = xf;
    }
    void PutNumberRun();
    void PutBlankRun();
    // A MULRK or MULBLANK record over a run of two or more cells: row, first
    // column, each cell's `cell_bytes` as put(p, i) writes them, last column.
    template <typename PutCellPart>
    void PutMultiRecord(const Run& run, std::uint16_t type, std::size_t cell_bytes, PutCellPart put);
    void PutMergedArea(TXLSCellRef anchor, const TXLSMergeLink& link);
    void PutValueRecord(TXLSCellRef cell, std::int32_t row, std::int32_t column);
    void PutDBCell(const std::array<std::uint64_t, kRowsPerBlock>& first_cells, std::uint32_t present);

    void PutBlank(std::int32_t row, std::int32_t column, std::uint16_t xf);
    void PutNumber(std::int32_t row, std::int32_t column, std::uint16_t xf, double value);
    inline void PutLabelSST(std::int32_t row, std::int32_t column, std::uint16_t xf,
                            std::int32_t string_number);
    void PutBoolErr(std::int32_t row, std::int32_t column, std::uint16_t xf, std::uint8_t value,
                    bool is_error);

    inline std::uint16_t CellXF(const TXLSCell& cell) const;
    // The value as written: date serials shift under the 1904 date system.
    double WrittenValue(const TXLSCell& cell, std::int32_t row, std::int32_t column) const;
    bool SummarizesCollapsedGroup(std::int32_t row, std::int32_t level) const;

    const TXLSSheetSource& sheet_;
    const TXLSSheetContext& context_;
    const std::vector<std::int32_t>& sst_positions_;
    TXLSByteBuffer* out_ = nullptr;

    TXLSWrittenCells written_;
    std::int32_t row_level_ = 0;
    Run numbers_;
    Run blanks_;
    // The RK values and XFs of the pending runs; a run never spans more than
    // the 256 file columns.
    std::array<std::uint32_t, kLastFileColumn + 1> run_rk_{};
    std::array<std::uint16_t, kLastFileColumn + 1> run_xf_{};
};

}  // namespace xls
