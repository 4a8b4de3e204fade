#include "workbook/range.h"

#include <algorithm>
#include <utility>

namespace xls {

TXLSRange::TXLSRange(IXLSWorksheet sheet, std::int32_t first_row, std::int32_t first_column,
                     std::int32_t last_row, std::int32_t last_column)
    : sheet_(std::move(sheet)),
      first_row_(std::min(first_row, last_row)),
      first_column_(std::min(first_column, last_column)),
      last_row_(std::max(first_row, last_row)),
      last_column_(std::max(first_column, last_column)) {}

}  // namespace xls
