/*
 * Builds the group state of an export: each named group field is mapped to its dataset index and
 * to its column among the exported fields, and a new sheet can make the outermost group start
 * again.
 */
#include "app/export_groups.h"

namespace velora {

void TXLSGroupStorage::Prepare(vdb::Dataset& dataset, const std::vector<std::string>& group_fields,
                               bool visible_fields_only) {
    items_.clear();
    const int field_count = dataset.FieldCount();
    // A hidden field (skipped) has the position the next exported column gets.
    std::vector<int> positions(static_cast<std::size_t>(field_count), 0);
    exported_columns_ = 0;
    for (int i = 0; i < field_count; ++i) {
        // Example: fields A, hidden B, C with visible_fields_only give positions 0, 1, 1, so a
        // hidden group field takes the column of the next shown one.
        positions[static_cast<std::size_t>(i)] = exported_columns_;
        if (!visible_fields_only || dataset.FieldByIndex(i).Visible()) ++exported_columns_;
    }
    for (const std::string& name : group_fields) {
        vdb::Field* field = dataset.FindField(name);
        if (field == nullptr) continue;
        int index = 0;
        while (&dataset.FieldByIndex(index) != field) ++index;
        TXLSGroupItem item;
        item.name = field->Name();
        item.field_index = index;
        item.position = positions[static_cast<std::size_t>(index)];
        items_.push_back(std::move(item));
    }
}

void TXLSGroupStorage::ResetOutermost() {
    if (items_.empty()) return;
    items_.front().has_value = false;
    items_.front().title_row = -1;
}

}  // namespace velora
