/*
 * Appends written bytes to a vector, cutting each write off at the capacity, and lets Patch
 * overwrite bytes already written.
 */
#include "workbook/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace xls {

MemoryOutputStream::MemoryOutputStream(std::size_t capacity) : capacity_(capacity) {}

std::size_t MemoryOutputStream::Write(const void* data, std::size_t size) {
    ++write_count_;
    // bytes_ never grows past capacity_, so the subtraction cannot wrap; a full stream stores 0
    // bytes.
    const std::size_t fits = std::min(size, capacity_ - bytes_.size());
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + fits);
    return fits;
}

bool MemoryOutputStream::Patch(std::uint64_t offset, const void* data, std::size_t size) {
    // Checked in two parts so that offset + size cannot overflow; a patch running past the end
    // changes nothing.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(bytes_.data() + offset, data, size);
    return true;
}

}  // namespace xls
