#pragma once

#include <memory>

namespace xls {

// A compiled formula. Cells of kind formula own one; its contents belong to
// the formula engine, which fills this in.
struct XLSFormula {};

using XLSFormulaPtr = std::unique_ptr<XLSFormula>;

}  // namespace xls
