#pragma once

#include "db/sql_lines.h"

namespace velora {

// The three SQL templates of the export, line by line as stored: some lines
// hold tabs or end in a blank or a tab, and they are kept so (white space
// carries no meaning to the database, but the texts are sent as they stand).
// The period and filter markers inside them are replaced by
// sql_substitution.h; everything else goes to the database unchanged.

// Invoice lines of a period: the preview and the sales file.
const vdb::SqlLines& sql_penjualan_detail();
// The product master (workbook export).
const vdb::SqlLines& sql_masterproduk();
// Products sold in a period: appended inside the product master query as
// "mp.PCODE in (...)" when the master is limited to the products sold.
const vdb::SqlLines& sql_produk();

// The marker texts of the templates.
inline constexpr const char* kPeriodStartMarker = "01-JAN-2017";
inline constexpr const char* kPeriodEndMarker = "31-JAN-2018";
inline constexpr const char* kInvoiceFilterMarker = "-- AND H.INVNO LIKE INVXXX";
inline constexpr const char* kSalesmanFilterMarker = "-- AND H.SLSNO=SLSXXX";

}  // namespace velora
