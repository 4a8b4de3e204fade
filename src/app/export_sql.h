#pragma once

#include <string>
#include <vector>

#include "app/sql_substitution.h"
#include "db/date_time.h"
#include "db/sql_lines.h"

namespace velora {

// What the operator chose for one preview or export: the period (both days
// included) and the two optional filters, taken as they stand (a filter of
// blanks is a filter).
struct TExportFilter {
    vdb::DateTime start_date = 0;  // lbltgl1, midnight of the day
    vdb::DateTime end_date = 0;    // lbltgl2
    std::string invoice;           // lblnoinv: the end of the invoice number
    std::string salesman;          // lblsls: the salesman code
};

// A period end as the templates take it: the date in the short date format
// passed through FormatSqlDate, every "/" then made "-": 1-Mar-17.
std::string PeriodText(vdb::DateTime date);

// The markers and their replacements for a filter: the period's two ends;
// the invoice filter line "AND H.INVNO LIKE '%<text>'" and the salesman
// filter line "AND H.SLSNO='<text>'" when their texts are not empty (the
// texts quoted, so they stay literals whatever they hold).
std::vector<TSqlMarker> FilterMarkers(const TExportFilter& filter);

// The sales query: the lines of sql_penjualan_detail with the filter's
// markers replaced.
void BuildSalesSql(const TExportFilter& filter, vdb::SqlLines& sql);

// The product master query: the lines of sql_masterproduk; when limited to
// the products sold, followed by "WHERE", "mp.PCODE in (", the lines of
// sql_produk and ")", with the filter's markers replaced. Otherwise the bare
// template: every product.
void BuildMasterSql(const TExportFilter& filter, bool sold_products_only, vdb::SqlLines& sql);

}  // namespace velora
