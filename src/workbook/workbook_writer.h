#pragma once

#include <string>

namespace xls {

class TXLSWorkbook;

// Results of a save.
inline constexpr int kSaveOk = 1;
inline constexpr int kSaveFailed = -1;          // empty name, no sheet, or a failed write
inline constexpr int kSaveNotCreatable = -2;    // the compound file could not be created

// Saves the workbook as a BIFF8 workbook stream inside a new compound file
// (an existing file of that name is replaced). Returns kSaveOk or a failure.
int SaveBiff8(TXLSWorkbook& workbook, const std::string& file_name);

}  // namespace xls
