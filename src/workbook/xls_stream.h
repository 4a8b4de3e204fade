#pragma once

#include <cstddef>
#include <cstdint>

namespace xls {

// A sequential byte sink the record writers write to (the compound file's
// "Workbook" stream in production, memory in tests).
class XLSOutputStream {
public:
    virtual ~XLSOutputStream() = default;
    // Writes up to `size` bytes and returns how many were written; anything
    // short of `size` is a failed write.
    virtual std::size_t Write(const void* data, std::size_t size) = 0;
    // Bytes written so far (the offset of the next byte).
    virtual std::uint64_t Position() const = 0;
};

}  // namespace xls
