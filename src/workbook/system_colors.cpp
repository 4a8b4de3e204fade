/*
 * Resolves Windows system colour numbers through the virtual colour getters, and builds one
 * platform default that all callers share.
 */
#include "workbook/system_colors.h"

namespace xls {

std::uint32_t SystemColors::ByNumber(int number) const {
    switch (number) {
        case kSystemColorWindow:
            return Window();
        case kSystemColorWindowText:
            return WindowText();
        case kSystemColorInfoBackground:
            return InfoBackground();
        default:
            return 0;
    }
}

std::shared_ptr<const SystemColors> DefaultSystemColors() {
    // A function-local static is built once, on the first call, and is shared by every later
    // caller.
    static const auto colors = std::make_shared<const FixedSystemColors>();
    return colors;
}

}  // namespace xls
