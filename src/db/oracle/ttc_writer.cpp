/*
 * Encodes TTC fields by appending to the byte buffer bytes_, the counterpart of TtcReader's
 * decoding. Fixed-width integers go in big- or little-endian order. Variable-width integers get a
 * width byte followed by the magnitude, with 0x80 added to the width for negative values. Byte
 * strings are written in the short form up to 252 bytes and chunked above that. Clear wipes the
 * buffer's contents before emptying it, so a built request does not stay in memory.
 */
#include "db/oracle/ttc_writer.h"

#include <algorithm>

#include "platform/crypto.h"

namespace vdb::oracle {

namespace platform = velora::platform;

namespace {

// The server accepts chunks of any size; this is the size Oracle's clients use.
constexpr std::size_t kChunkSize = 65536;
// Short lengths stay below 254 and 255, which the reader takes as the chunked marker and NULL.
constexpr std::size_t kLongestShortForm = 252;
constexpr std::uint8_t kChunkedMarker = 0xFE;

}  // namespace

void TtcWriter::U8(std::uint8_t value) { bytes_.push_back(value); }

void TtcWriter::U16BE(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
}

void TtcWriter::U16LE(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void TtcWriter::U32BE(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Oracle's own writers use widths 1, 2, 4 and 8 only; servers expect no others.
void TtcWriter::Unsigned(std::uint64_t value) {
    // Zero is a lone width byte of 0 with no magnitude bytes, which TtcReader::Unsigned reads back
    // as 0.
    if (value == 0) {
        bytes_.push_back(0);
        return;
    }
    // The smallest of widths 1, 2, 4 or 8 that holds the value: 300 becomes 02 01 2C, and 70000
    // becomes 04 00 01 11 70.
    int width = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
    bytes_.push_back(static_cast<std::uint8_t>(width));
    for (int i = width - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void TtcWriter::UB2(std::uint16_t value) { Unsigned(value); }
void TtcWriter::UB4(std::uint32_t value) { Unsigned(value); }
void TtcWriter::UB8(std::uint64_t value) { Unsigned(value); }

void TtcWriter::SB4(std::int32_t value) {
    if (value >= 0) {
        Unsigned(static_cast<std::uint32_t>(value));
        return;
    }
    // Unsigned negation also handles INT32_MIN, giving magnitude 2,147,483,648 at width 4. For
    // example, -5 becomes 81 05.
    std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
    int width = magnitude <= 0xFF ? 1 : magnitude <= 0xFFFF ? 2 : 4;
    bytes_.push_back(static_cast<std::uint8_t>(0x80 | width));
    for (int i = width - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(magnitude >> (8 * i)));
}

void TtcWriter::Raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void TtcWriter::Raw(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

// An empty span becomes the single length byte 0, which TtcReader::BytesWithLength reads as NULL.
// A 100,000-byte value becomes FE, UB4 65536 and its bytes, UB4 34464 and its bytes, then UB4 0.
void TtcWriter::BytesWithLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= kLongestShortForm) {
        bytes_.push_back(static_cast<std::uint8_t>(bytes.size()));
        Raw(bytes);
        return;
    }
    bytes_.push_back(kChunkedMarker);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkSize) {
        std::size_t n = std::min(kChunkSize, bytes.size() - offset);
        UB4(static_cast<std::uint32_t>(n));
        Raw(bytes.subspan(offset, n));
    }
    UB4(0);
}

void TtcWriter::BytesWithLength(std::string_view bytes) {
    BytesWithLength(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Each length is sent as a UB4 ahead of the length-prefixed bytes. An empty key still writes its 0
// length byte, but an empty value writes only its UB4 length.
void TtcWriter::KeyValue(std::string_view key, std::string_view value, std::uint32_t flags) {
    UB4(static_cast<std::uint32_t>(key.size()));
    BytesWithLength(key);
    UB4(static_cast<std::uint32_t>(value.size()));
    if (!value.empty()) BytesWithLength(value);
    UB4(flags);
}

void TtcWriter::Clear() {
    // clear() keeps the allocation, so the bytes are wiped first; otherwise a request such as a
    // logon would stay in the buffer's capacity.
    platform::SecureWipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

}  // namespace vdb::oracle
