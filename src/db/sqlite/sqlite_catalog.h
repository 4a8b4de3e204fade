#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/sqlite/catalog.h"

struct sqlite3;

namespace vdb {

// The tables and views of an SQLite database, with the Oracle types their
// declared column types carry; read on first use and kept.
class SqliteCatalog : public Catalog {
public:
    explicit SqliteCatalog(sqlite3* db) : db_(db) {}
    const std::vector<CatalogColumn>* FindTable(std::string_view name) override;

private:
    sqlite3* db_;
    std::map<std::string, std::vector<CatalogColumn>> tables_;  // by upper-case name
    std::map<std::string, bool> missing_;
};

}  // namespace vdb
