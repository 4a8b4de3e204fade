/*
 * Builds BIFF records in growable byte buffers and gathers them in a chunked list for writing. A
 * TXLSBlob is usually made by Record at its exact size, then filled by Add* calls that append at
 * the used length, or by Put* calls that overwrite bytes written earlier. TXLSBlobList copies each
 * record's bytes into 4048-byte chunks, filling the last chunk before it starts another, so every
 * chunk but the last stays full. AppendSplit first passes a record through SplitRecord, which cuts
 * an overlong body into CONTINUE pieces.
 */
#include "workbook/xls_blob.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "workbook/biff_records.h"
#include "workbook/little_endian.h"
#include "workbook/xls_error.h"

namespace xls {

// AddWide copies UTF-16 code units as they are in memory.
static_assert(std::endian::native == std::endian::little, "the record writers assume a little-endian host");

TXLSBlob::TXLSBlob(std::size_t capacity) {
    // A failed allocation leaves an empty buffer; it grows on first write.
    bytes_.reset(new (std::nothrow) std::uint8_t[capacity]);
    capacity_ = bytes_ ? capacity : 0;
}

// The four header bytes count as used at once, so the body's Add* calls follow them; Record(type,
// 10) has capacity 14 and Length 4.
TXLSBlob TXLSBlob::Record(std::uint16_t type, std::size_t body_length) {
    TXLSBlob blob(4 + body_length);
    le::PutRecordHeader(blob.AddSpace(4), type, body_length);
    return blob;
}

// Grows to exactly offset + size, with no spare room, so each write past capacity reallocates: at
// capacity 14 and used 14, AddWord makes a 16-byte buffer. Only the used bytes are carried over.
void TXLSBlob::Reserve(std::size_t offset, std::size_t size) {
    const std::size_t needed = offset + size;
    if (needed <= capacity_) return;
    auto grown = std::make_unique<std::uint8_t[]>(needed);
    if (used_ > 0) std::memcpy(grown.get(), bytes_.get(), used_);
    bytes_ = std::move(grown);
    capacity_ = needed;
}

// Returning on size 0 keeps an empty text from allocating. Taking the maximum keeps the length
// when an earlier part is overwritten.
void TXLSBlob::Put(std::size_t offset, const void* data, std::size_t size) {
    if (size == 0) return;
    Reserve(offset, size);
    std::memcpy(bytes_.get() + offset, data, size);
    used_ = std::max(used_, offset + size);
}

// The returned pointer lasts only until the next call that grows the buffer.
std::uint8_t* TXLSBlob::AddSpace(std::size_t size) {
    Reserve(used_, size);
    std::uint8_t* at = bytes_.get() + used_;
    used_ += size;
    return at;
}

void TXLSBlob::AddByte(std::uint8_t value) { le::Put8(AddSpace(1), value); }
void TXLSBlob::AddWord(std::uint16_t value) { le::Put16(AddSpace(2), value); }
void TXLSBlob::AddDWord(std::uint32_t value) { le::Put32(AddSpace(4), value); }
void TXLSBlob::AddDouble(double value) { le::PutDouble(AddSpace(8), value); }
void TXLSBlob::AddBytes(const void* data, std::size_t size) { Put(used_, data, size); }
void TXLSBlob::AddAnsi(std::string_view text) { Put(used_, text.data(), text.size()); }
void TXLSBlob::AddWide(std::u16string_view text) { Put(used_, text.data(), text.size() * sizeof(char16_t)); }
void TXLSBlob::AddBlob(const TXLSBlob& other) { Put(used_, other.Data(), other.Length()); }
void TXLSBlob::AddBlob(const TXLSBlob& other, std::size_t offset, std::size_t size) {
    Put(used_, other.Data() + offset, size);
}

// Serialising into a local array first lets Put handle the growth and the used length.
void TXLSBlob::PutWord(std::size_t offset, std::uint16_t value) {
    std::uint8_t bytes[2];
    le::Put16(bytes, value);
    Put(offset, bytes, 2);
}
void TXLSBlob::PutDWord(std::size_t offset, std::uint32_t value) {
    std::uint8_t bytes[4];
    le::Put32(bytes, value);
    Put(offset, bytes, 4);
}

void TXLSBlob::Fill(std::size_t offset, std::size_t size, std::uint8_t value) {
    if (size == 0) return;
    Reserve(offset, size);
    std::memset(bytes_.get() + offset, value, size);
    used_ = std::max(used_, offset + size);
}

// Reads header bytes 2 and 3 as a little-endian count; a buffer shorter than a header gives 0.
std::size_t TXLSBlob::RecordBodyLength() const {
    if (used_ < 4) return 0;
    return static_cast<std::size_t>(bytes_[2]) | (static_cast<std::size_t>(bytes_[3]) << 8);
}

bool TXLSBlob::WriteTo(XLSOutputStream& stream) const { return stream.Write(bytes_.get(), used_) == used_; }

// A body of 20000 bytes becomes pieces of 8224, 8224 and 3552 bytes. Only the first piece keeps
// the original type, read from bytes 0 and 1.
std::vector<TXLSBlob> SplitRecord(TXLSBlob&& record) {
    std::vector<TXLSBlob> pieces;
    const std::size_t body = record.Length() >= 4 ? record.Length() - 4 : 0;
    if (body <= kMaxRecordBody) {
        pieces.push_back(std::move(record));
        return pieces;
    }
    const std::uint8_t* src = record.Data();
    const std::uint16_t type = static_cast<std::uint16_t>(src[0] | (src[1] << 8));
    std::size_t offset = 4;
    std::size_t left = body;
    bool first = true;
    while (left > 0) {
        const std::size_t take = std::min(left, kMaxRecordBody);
        TXLSBlob piece = TXLSBlob::Record(first ? type : kRecordContinue, take);
        piece.AddBlob(record, offset, take);
        pieces.push_back(std::move(piece));
        offset += take;
        left -= take;
        first = false;
    }
    // Frees the original buffer once its bytes have been copied into the pieces.
    record = TXLSBlob();
    return pieces;
}

// The total is raised before the loop. If the last chunk holds 4000 bytes and 100 are appended, 48
// fill that chunk and 52 start a new one.
void TXLSBlobList::AppendBytes(const void* data, std::size_t size) {
    const auto* src = static_cast<const std::uint8_t*>(data);
    total_ += size;
    while (size > 0) {
        if (chunks_.empty() || chunks_.back().Length() == kChunkSize) chunks_.emplace_back(kChunkSize);
        TXLSBlob& last = chunks_.back();
        const std::size_t take = std::min(size, kChunkSize - last.Length());
        last.AddBytes(src, take);
        src += take;
        size -= take;
    }
}

void TXLSBlobList::Append(TXLSBlob&& record) {
    AppendBytes(record.Data(), record.Length());
    record = TXLSBlob();
}

void TXLSBlobList::AppendSplit(TXLSBlob&& record) {
    for (TXLSBlob& piece : SplitRecord(std::move(record))) Append(std::move(piece));
}

// Going through AppendBytes repacks the bytes, so the other list's partial last chunk does not
// leave a gap in this list.
void TXLSBlobList::Append(const TXLSBlobList& other) {
    for (const TXLSBlob& chunk : other.chunks_) AppendBytes(chunk.Data(), chunk.Length());
}

// The check is written as size > total_ - offset so that offset + size cannot overflow. Offset
// 5000 starts in chunk 1 at byte 952; the loop then goes on from byte 0 of each following chunk.
void TXLSBlobList::ReadSlice(std::uint64_t offset, void* out, std::size_t size) const {
    if (offset > total_ || size > total_ - offset) throw XLSError("XLSBlobList overflow");
    auto* dst = static_cast<std::uint8_t*>(out);
    // Every chunk but the last is full, so the chunk of an offset is a division.
    std::size_t chunk = static_cast<std::size_t>(offset / kChunkSize);
    std::size_t within = static_cast<std::size_t>(offset % kChunkSize);
    while (size > 0) {
        const TXLSBlob& c = chunks_[chunk];
        const std::size_t take = std::min(size, c.Length() - within);
        std::memcpy(dst, c.Data() + within, take);
        dst += take;
        size -= take;
        ++chunk;
        within = 0;
    }
}

// Earlier chunks stay written when a later one fails.
bool TXLSBlobList::WriteTo(XLSOutputStream& stream) const {
    for (const TXLSBlob& chunk : chunks_) {
        if (!chunk.WriteTo(stream)) return false;
    }
    return true;
}

}  // namespace xls
