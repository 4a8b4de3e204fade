#pragma once

#include <stdexcept>

namespace velora::update {

// An error that ends a release check and reaches the window's standard error
// box (the program's unreadable size, a replacement script that cannot be
// written or started), or, inside the download, the log's " => ERROR, " line.
class ReleaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velora::update
