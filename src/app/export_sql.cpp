/*
 * Builds the two export queries from SQL templates. Each builder clears the line list, loads a
 * template and hands FilterMarkers' list to SubstituteMarkers, which puts in the period ends and
 * the optional filter lines.
 */
#include "app/export_sql.h"

#include "app/sql_date.h"
#include "app/sql_quote.h"
#include "app/sql_templates.h"

namespace velora {

std::string PeriodText(vdb::DateTime date) {
    std::string text = FormatSqlDate(FormatShortDate(date));
    for (char& c : text) {
        if (c == '/') c = '-';
    }
    return text;
}

std::vector<TSqlMarker> FilterMarkers(const TExportFilter& filter) {
    std::vector<TSqlMarker> markers;
    markers.push_back({kPeriodStartMarker, PeriodText(filter.start_date)});
    markers.push_back({kPeriodEndMarker, PeriodText(filter.end_date)});
    // The leading "%" makes LIKE match invoice numbers that end in the text, so "123" matches any
    // number ending in 123.
    if (!filter.invoice.empty())
        markers.push_back({kInvoiceFilterMarker, "AND H.INVNO LIKE " + QuoteSqlText("%" + filter.invoice)});
    if (!filter.salesman.empty())
        markers.push_back({kSalesmanFilterMarker, "AND H.SLSNO=" + QuoteSqlText(filter.salesman)});
    return markers;
}

void BuildSalesSql(const TExportFilter& filter, vdb::SqlLines& sql) {
    sql.Clear();
    sql.AddStrings(sql_penjualan_detail());
    SubstituteMarkers(sql, FilterMarkers(filter));
}

void BuildMasterSql(const TExportFilter& filter, bool sold_products_only, vdb::SqlLines& sql) {
    sql.Clear();
    sql.AddStrings(sql_masterproduk());
    // The unlimited query returns here, before any marker substitution.
    if (!sold_products_only) return;
    sql.Add("WHERE");
    sql.Add("mp.PCODE in (");
    sql.AddStrings(sql_produk());
    sql.Add(")");
    SubstituteMarkers(sql, FilterMarkers(filter));
}

}  // namespace velora
