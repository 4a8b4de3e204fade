#pragma once

#include <cstdint>
#include <vector>

#include "workbook/sheet_settings.h"
#include "workbook/xls_blob.h"

namespace xls {

// The worksheet records around the cells, one function per record. Each
// returns the whole record, header included; an empty blob where the
// settings call for no record.

// The first and last row and column of the cell records written, when any was.
struct TXLSWrittenCells {
    bool any = false;
    std::int32_t first_row = 0;
    std::int32_t last_row = 0;
    std::int32_t first_column = 0;
    std::int32_t last_column = 0;

    void Widen(std::int32_t row, std::int32_t column) {
        if (!any || row < first_row) first_row = row;
        if (!any || row > last_row) last_row = row;
        if (!any || column < first_column) first_column = column;
        if (!any || column > last_column) last_column = column;
        any = true;
    }
    // Widens to cover what `other` covers.
    void Widen(const TXLSWrittenCells& other) {
        if (!other.any) return;
        Widen(other.first_row, other.first_column);
        Widen(other.last_row, other.last_column);
    }
};

// The rows above and columns left of frozen panes, both 0 when none are
// frozen (or the split lies outside the file's grid).
struct TXLSFrozenSplit {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    bool any() const { return rows > 0 || columns > 0; }
    // The pane holding the cursor: 0 lower right, 1 upper right, 2 lower
    // left, 3 the only pane.
    std::uint8_t ActivePane() const;
};
TXLSFrozenSplit FrozenSplit(const TXLSSheetView& view);

// The top row and left column the window shows, as the file stores them.
struct TXLSWindowOrigin {
    std::int32_t top_row = 0;
    std::int32_t left_column = 0;
};

// The BOF record of the globals or of a worksheet (BIFF8, 16-byte body).
TXLSBlob MakeBOFRecord(std::uint16_t substream_type);

// A record whose body is one 16-bit value or one double.
TXLSBlob WordRecord(std::uint16_t type, std::uint16_t value);
TXLSBlob DoubleRecord(std::uint16_t type, double value);

// INDEX: the rows that hold anything, and the stream offset of each row
// block's DBCELL (`cells_start` plus its position among the cell records).
TXLSBlob IndexRecord(std::int32_t first_row, std::int32_t last_row, std::uint64_t cells_start,
                     const std::vector<std::uint64_t>& dbcell_positions);
inline std::uint64_t IndexRecordSize(std::size_t blocks) { return 4 + 16 + 4 * std::uint64_t{blocks}; }

// Settings, in stream order.
TXLSBlob DefaultRowHeightRecord(std::uint16_t height);
TXLSBlob GutsRecord(std::int32_t row_level, std::int32_t column_level);
TXLSBlob WsBoolRecord(bool summary_rows_below, bool summary_columns_right, bool fit_to_page);
// HORIZONTALPAGEBREAKS or VERTICALPAGEBREAKS: the breaks up to `limit`, each
// spanning 0 .. `span_end`.
TXLSBlob PageBreaksRecord(std::uint16_t type, const std::vector<std::int32_t>& breaks, std::int32_t limit,
                          std::uint16_t span_end);
TXLSBlob SetupRecord(const TXLSPageSetup& page);
TXLSBlob DimensionsRecord(const TXLSWrittenCells& written);

// View, in stream order.
// HEADER or FOOTER: "&L" left "&C" centre "&R" right, each only when not empty.
TXLSBlob HeaderFooterRecord(std::uint16_t type, const TXLSHeaderFooter& parts);
TXLSBlob Window2Record(const TXLSSheetView& view, const TXLSFrozenSplit& split,
                       const TXLSWindowOrigin& origin);
TXLSBlob SclRecord(std::uint16_t zoom);
TXLSBlob PaneRecord(const TXLSFrozenSplit& split, const TXLSWindowOrigin& origin);
TXLSBlob SelectionRecord(const TXLSCellArea& area, const TXLSFrozenSplit& split);

}  // namespace xls
