#pragma once

#include <stdexcept>

namespace velora {

// An export run that cannot go on; the message is what the operator sees
// ("Tidak ada data", "Direktori tidak boleh kosong", a file error naming the
// file). Errors of the data-access layer (vdb::Error) pass through as they
// are.
class EExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velora
