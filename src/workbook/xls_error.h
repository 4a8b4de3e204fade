#pragma once

#include <stdexcept>
#include <string>

namespace xls {

// Raised by the workbook library for invalid arguments. The message texts are
// fixed English texts that callers (and users) see as they stand.
class XLSError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace xls
