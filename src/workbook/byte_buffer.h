#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace xls {

// A growable run of bytes that record writers fill in place: Take(n) hands
// out the next n bytes for the le:: writers, so that a cell record costs a
// bounds check and its stores, nothing more. Reused between row blocks, so
// it grows only in the first few and keeps its room afterwards.
class TXLSByteBuffer {
public:
    TXLSByteBuffer() = default;
    TXLSByteBuffer(TXLSByteBuffer&&) noexcept = default;
    TXLSByteBuffer& operator=(TXLSByteBuffer&&) noexcept = default;
    TXLSByteBuffer(const TXLSByteBuffer&) = delete;
    TXLSByteBuffer& operator=(const TXLSByteBuffer&) = delete;

    std::uint8_t* Take(std::size_t size) {
        if (size > capacity_ - size_) Grow(size);
        std::uint8_t* at = bytes_.get() + size_;
        size_ += size;
        return at;
    }
    void Clear() { size_ = 0; }

    std::size_t Size() const { return size_; }
    const std::uint8_t* Data() const { return bytes_.get(); }
    std::uint8_t* Data() { return bytes_.get(); }

private:
    void Grow(std::size_t more) {
        std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
        while (capacity - size_ < more) capacity *= 2;
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace xls
