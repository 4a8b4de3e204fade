/*
 * Appends named-style entries in call order: built-in ones by style number and outline level, user
 * ones by name with the user_defined flag set.
 */
#include "workbook/style_entries.h"

#include <utility>

namespace xls {

void TXLSStyles::AddBuiltIn(std::uint8_t number, int32_t xf_index, int32_t level) {
    TXLSStyleEntry entry;
    entry.xf_index = xf_index;
    entry.built_in = number;
    entry.level = level;
    entries_.push_back(std::move(entry));
}

void TXLSStyles::AddUser(std::u16string name, int32_t xf_index) {
    TXLSStyleEntry entry;
    entry.xf_index = xf_index;
    entry.name = std::move(name);
    entry.user_defined = true;
    entries_.push_back(std::move(entry));
}

}  // namespace xls
