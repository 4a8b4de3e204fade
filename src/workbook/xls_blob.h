#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "workbook/fixed_record.h"
#include "workbook/xls_stream.h"

namespace xls {

// Largest record body BIFF8 allows; longer bodies go on in CONTINUE records.
inline constexpr std::size_t kMaxRecordBody = 8224;

// A growable little-endian byte buffer that holds one record while it is
// built (every record but the fixed-size ones of TXLSFixedRecord). Records
// are created with their exact size, so it normally never grows; when it
// must, it grows to exactly the size needed.
class TXLSBlob {
public:
    TXLSBlob() = default;
    explicit TXLSBlob(std::size_t capacity);
    // A buffer of capacity 4 + body_length holding the record header.
    static TXLSBlob Record(std::uint16_t type, std::size_t body_length);

    TXLSBlob(TXLSBlob&&) noexcept = default;
    TXLSBlob& operator=(TXLSBlob&&) noexcept = default;
    TXLSBlob(const TXLSBlob&) = delete;
    TXLSBlob& operator=(const TXLSBlob&) = delete;

    void AddByte(std::uint8_t value);
    void AddWord(std::uint16_t value);
    void AddDWord(std::uint32_t value);
    void AddDouble(double value);
    void AddBytes(const void* data, std::size_t size);
    void AddAnsi(std::string_view text);     // the bytes, no length, no terminator
    void AddWide(std::u16string_view text);  // two bytes per unit, no terminator
    void AddBlob(const TXLSBlob& other);     // its used bytes
    void AddBlob(const TXLSBlob& other, std::size_t offset, std::size_t size);
    // Makes `size` more bytes used and returns where they start, for the
    // caller to fill with the le:: writers.
    std::uint8_t* AddSpace(std::size_t size);

    // Overwrites at `offset`; raises the used length when the write ends past it.
    void PutWord(std::size_t offset, std::uint16_t value);
    void PutDWord(std::size_t offset, std::uint32_t value);
    void Fill(std::size_t offset, std::size_t size, std::uint8_t value);
    void Reset() { used_ = 0; }

    std::size_t Length() const { return used_; }
    std::size_t Capacity() const { return capacity_; }
    const std::uint8_t* Data() const { return bytes_.get(); }
    std::uint8_t* Data() { return bytes_.get(); }

    // For a buffer holding one record: the body length from its header.
    std::size_t RecordBodyLength() const;

    // One write of the used bytes: true when all were written.
    bool WriteTo(XLSOutputStream& stream) const;

private:
    void Reserve(std::size_t offset, std::size_t size);
    void Put(std::size_t offset, const void* data, std::size_t size);

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// A record whose body exceeds kMaxRecordBody as the record cut to that size
// followed by CONTINUE records; any other record as it is.
std::vector<TXLSBlob> SplitRecord(TXLSBlob&& record);

// The bytes of many records in order, held in fixed chunks of 4048 bytes so
// that appending never moves bytes already held.
class TXLSBlobList {
public:
    static constexpr std::size_t kChunkSize = 4048;

    TXLSBlobList() = default;
    TXLSBlobList(TXLSBlobList&&) noexcept = default;
    TXLSBlobList& operator=(TXLSBlobList&&) noexcept = default;

    // Takes the record and frees it after copying its bytes.
    void Append(TXLSBlob&& record);
    // Appends the record, split into CONTINUE records when its body is too long.
    void AppendSplit(TXLSBlob&& record);
    template <std::size_t Body>
    void Append(const TXLSFixedRecord<Body>& record) {
        static_assert(Body <= kMaxRecordBody);
        AppendBytes(record.Data(), record.Size());
    }
    // Copies all bytes of another list; the other list keeps its own.
    void Append(const TXLSBlobList& other);
    void AppendBytes(const void* data, std::size_t size);

    std::uint64_t TotalSize() const { return total_; }
    std::size_t ChunkCount() const { return chunks_.size(); }

    // Copies `size` bytes from `offset`; raises "XLSBlobList overflow" past the end.
    void ReadSlice(std::uint64_t offset, void* out, std::size_t size) const;

    // One write per chunk, stopping at the first short write: false then.
    bool WriteTo(XLSOutputStream& stream) const;

private:
    std::vector<TXLSBlob> chunks_;
    std::uint64_t total_ = 0;
};

}  // namespace xls
