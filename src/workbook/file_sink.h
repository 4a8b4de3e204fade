#pragma once

#include <cstddef>
#include <cstdint>

namespace xls {

// Where a compound file's bytes go when the caller owns the file (for
// example a file it created itself and renames when complete).
class XLSFileSink {
public:
    virtual ~XLSFileSink() = default;
    // Appends `size` bytes; false when they did not all go.
    virtual bool Append(const void* data, std::size_t size) = 0;
    // Writes `size` bytes over bytes appended earlier, at `offset` from the
    // start; false when that failed. The next Append still goes to the end
    // (a positional write, such as pwrite, does both).
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

}  // namespace xls
