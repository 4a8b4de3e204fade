#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/dataset.h"
#include "workbook/xls_variant.h"

namespace velora {

// One group field of an export: where its column is and which title it
// wrote last.
struct TXLSGroupItem {
    std::string name;
    int field_index = -1;  // in the dataset
    int position = 0;      // 0-based among the exported columns
    xls::TXLSVariant last_value;
    bool has_value = false;
    std::int64_t title_row = -1;  // 1-based sheet row of its last title; -1 none
};

// The group state of one export: the group items, outermost first, and the
// number of exported columns (the width of a title row).
class TXLSGroupStorage {
public:
    // A fresh state for `dataset`: each name of `group_fields` that finds a
    // field (letter case ignored) becomes an item, in order; names that find
    // none are skipped. With `visible_fields_only` hidden fields take no
    // column.
    void Prepare(vdb::Dataset& dataset, const std::vector<std::string>& group_fields,
                 bool visible_fields_only);

    // True when at least one item was found.
    bool Active() const { return !items_.empty(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TXLSGroupItem& Item(int index) { return items_[static_cast<std::size_t>(index)]; }
    const TXLSGroupItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    int ExportedColumns() const { return exported_columns_; }

    // Makes the outermost item forget its value, so that the next record
    // opens it and with it every inner item (a new sheet repeats all titles).
    void ResetOutermost();

private:
    std::vector<TXLSGroupItem> items_;
    int exported_columns_ = 0;
};

}  // namespace velora
