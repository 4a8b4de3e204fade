/*
 * Hands out one fixed set of regional patterns, built on first use.
 */
#include "workbook/regional_formats.h"

namespace xls {

std::shared_ptr<const RegionalFormats> DefaultRegionalFormats() {
    // A function-local static is initialised once, so every call shares this object.
    static const auto formats = std::make_shared<const FixedRegionalFormats>();
    return formats;
}

}  // namespace xls
