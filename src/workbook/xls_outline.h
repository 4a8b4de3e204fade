#pragma once

#include <cstdint>

namespace xls {

// Where outline summaries sit relative to their details: rows below (1) or
// above (0), columns right (1) or left (0). Other values are ignored.
class TXLSOutline {
public:
    std::int32_t SummaryRow() const { return summary_row_; }
    void SetSummaryRow(std::int32_t value) {
        if (value == 0 || value == 1) summary_row_ = value;
    }
    std::int32_t SummaryColumn() const { return summary_column_; }
    void SetSummaryColumn(std::int32_t value) {
        if (value == 0 || value == 1) summary_column_ = value;
    }

    // Summary rows below their details / summary columns right of theirs.
    bool SummaryRowsBelow() const { return summary_row_ == 1; }
    bool SummaryColumnsRight() const { return summary_column_ == 1; }

private:
    std::int32_t summary_row_ = 1;
    std::int32_t summary_column_ = 1;
};

}  // namespace xls
