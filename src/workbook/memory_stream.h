#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "workbook/xls_stream.h"

namespace xls {

// An XLSOutputStream that collects the bytes in memory, for tests. A capacity
// makes it behave like a full disk: a write that does not fit stores what
// fits and returns that shorter count.
class MemoryOutputStream final : public XLSOutputStream {
public:
    explicit MemoryOutputStream(std::size_t capacity = std::numeric_limits<std::size_t>::max());

    std::size_t Write(const void* data, std::size_t size) override;
    std::uint64_t Position() const override { return bytes_.size(); }
    bool Patch(std::uint64_t offset, const void* data, std::size_t size) override;

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // How many Write calls were made, failed ones included.
    std::size_t WriteCount() const { return write_count_; }

private:
    std::size_t capacity_;
    std::size_t write_count_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace xls
