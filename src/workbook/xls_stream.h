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
    // Writes `size` bytes over bytes written earlier, starting at `offset`;
    // the next Write still goes to the end. False when the range was not
    // written before or the bytes did not go. This is how the writers fill
    // in offsets and sizes that are only known after what follows them.
    virtual bool Patch(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

}  // namespace xls
