#pragma once

#include <string>
#include <string_view>

#include "app/dataset2excel.h"
#include "app/export_clock.h"
#include "app/sales_file.h"
#include "db/dataset.h"

namespace velora {

// The product master workbook: the export component set up as the window
// loads it, the title block written into every new sheet, and the save.

// The component's settings as the window is loaded: header Arial 8 pt white
// on 0x808040 with thin black borders, details Arial 8 pt black, groups
// Arial 12 pt bold, detail colour silver (kept, not applied), start at row
// and column 0, 65535 rows a sheet, column widths from the fields, header
// from the display labels, visible fields only, no groups, nothing disabled.
void ApplyMasterExportSettings(TDataset2Excel& exporter);

// What each export sets before it runs: detail font Arial 8 pt, header on,
// start row 6 and column 1 (header on row 7 from column B, products from
// row 8), visible fields only, the dataset, sheet name "Sheet1".
void PrepareMasterExport(TDataset2Excel& exporter, vdb::Dataset& master);

// Row 1 56.25 points high, B1:J1 merged with "Velora Distribution Sistem" in
// Arial 20 pt bold black; B2:L2 Arial 10 pt bold with "KORDAN to VELORA
// EXPORT"; B3:L3 and B4:L4 Arial 8 pt dark red (0x000080) with "Tanggal
// Print <printed>" and "Pilihan Data : ".
void WriteTitleBlock(const xls::IXLSWorksheet& sheet, std::string_view printed);

// "<date in the short date format> <time in the long time format>" now.
std::string PrintedText(const TExportClock& clock);

// "KORDAN-MASTER-<file date>-<time without colons>.xls", date and time from
// two readings of the clock.
std::string MasterWorkbookName(const TExportClock& clock);

// Exports the open `master` dataset into the folder (which ends in a path
// separator) and returns the workbook's full path. Progress: (0, 10), then
// 1 to 5, the save, then 6 to 10. The workbook is saved under a temporary
// name in the folder and renamed when complete. A save that fails raises
// EExportError naming the file, or "Operation aborted" when an event handler
// aborted (nothing is reported as done then).
std::string SaveMasterWorkbook(TDataset2Excel& exporter, vdb::Dataset& master, const std::string& folder,
                               const TExportClock& clock, const TProgressEvent& progress = {});

}  // namespace velora
