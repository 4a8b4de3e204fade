#pragma once

// The statement both Oracle fetch benchmarks run: the exporter's sales query
// over the demo database's two years.
#include <string>

#include "app/export_sql.h"
#include "db/date_time.h"

namespace bench {

inline std::string SalesFetchSql() {
    velora::TExportFilter filter;
    filter.start_date = vdb::EncodeDateTime({2017, 1, 1});
    filter.end_date = vdb::EncodeDateTime({2018, 12, 31});
    vdb::SqlLines sql;
    velora::BuildSalesSql(filter, sql);
    return sql.Text();
}

}  // namespace bench
