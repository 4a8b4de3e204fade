#include "db/sqlite/sqlite_catalog.h"

#include <sqlite3.h>

#include <cctype>

#include "db/errors.h"

namespace vdb {

const std::vector<CatalogColumn>* SqliteCatalog::FindTable(std::string_view name) {
    std::string key(name);
    // ASCII upper-casing, so "emp" and "EMP" share one cache entry and one lookup.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto it = tables_.find(key); it != tables_.end()) return &it->second;
    if (missing_.count(key) != 0) return nullptr;

    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1)", -1, &stmt, nullptr) !=
        SQLITE_OK)
        throw Error(sqlite3_errmsg(db_));
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::vector<CatalogColumn> columns;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        columns.push_back({column ? column : "", ParseDeclaredType(type ? type : "")});
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db_));
    if (columns.empty()) {
        missing_[key] = true;
        return nullptr;
    }
    // std::map nodes never move on later inserts, so the returned pointer stays valid for the
    // catalog's lifetime.
    return &(tables_[key] = std::move(columns));
}

}  // namespace vdb
