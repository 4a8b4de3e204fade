#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/oracle_type.h"

namespace vdb {

struct CatalogColumn {
    std::string name;  // as the table declares it
    OracleType type;
};

// The tables and views a query may read, with their columns' Oracle types;
// the SQL translation resolves column references and result types through it.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Letter case of `name` is ignored; nullptr when there is no such table
    // or view. The pointer stays valid for the catalog's lifetime.
    virtual const std::vector<CatalogColumn>* FindTable(std::string_view name) = 0;
};

}  // namespace vdb
