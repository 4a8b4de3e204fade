/*
 * Helpers that split a byte buffer of BIFF records back into type, offset and body, for tests that
 * inspect the writers' output byte by byte. Parse walks 4-byte headers (a little-endian type, then
 * a body length) and copies each body. Substream cuts one BOF-to-EOF run out of that list. Flatten
 * renders a blob list into the bytes Parse takes, and Types and OfType pick records out for
 * assertions. U16, U32 and F64 read little-endian fields from a body.
 */
#pragma once

// Reading back the BIFF records the writers produce, for byte-level tests.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "workbook/memory_stream.h"
#include "workbook/xls_blob.h"

namespace biff_test {

using Bytes = std::vector<std::uint8_t>;

struct Record {
    std::uint16_t type = 0;
    std::size_t offset = 0;  // of the header within the parsed bytes
    Bytes body;
};

inline std::uint16_t U16(const Bytes& b, std::size_t at) {
    // The low byte comes first, so {0x0A, 0x00} gives 0x000A; at() throws std::out_of_range on a
    // short buffer.
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

inline std::uint32_t U32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

inline double F64(const Bytes& b, std::size_t at) {
    double value = 0;
    std::memcpy(&value, b.data() + at, 8);
    return value;
}

// Every record from `from` to `to`; throws when one runs past the end.
inline std::vector<Record> Parse(const Bytes& bytes, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    if (to > bytes.size()) to = bytes.size();
    std::vector<Record> records;
    std::size_t at = from;
    // A trailing fragment shorter than a 4-byte header ends the loop quietly; only a header whose
    // length overruns `to` throws. Example: a header at 10 with length 6 needs `to` of at least
    // 20.
    while (at + 4 <= to) {
        Record r;
        r.type = U16(bytes, at);
        const std::size_t length = U16(bytes, at + 2);
        if (at + 4 + length > to) throw std::runtime_error("record runs past the end");
        r.offset = at;
        r.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        records.push_back(std::move(r));
        at += 4 + length;
    }
    return records;
}

// Records from a BOF up to and including its EOF.
inline std::vector<Record> Substream(const Bytes& bytes, std::size_t bof_offset) {
    std::vector<Record> records;
    for (Record& r : Parse(bytes, bof_offset)) {
        // Parse reads on to the buffer's end, so later substreams are parsed too and then dropped
        // after the first EOF; a truncated record anywhere after the BOF still throws.
        const bool eof = r.type == 0x000A;
        records.push_back(std::move(r));
        if (eof) break;
    }
    return records;
}

inline Bytes Flatten(const xls::TXLSBlobList& list) {
    xls::MemoryOutputStream stream;
    list.WriteTo(stream);
    return stream.Bytes();
}

inline std::vector<std::uint16_t> Types(const std::vector<Record>& records) {
    std::vector<std::uint16_t> types;
    for (const Record& r : records) types.push_back(r.type);
    return types;
}

inline std::vector<Record> OfType(const std::vector<Record>& records, std::uint16_t type) {
    std::vector<Record> found;
    for (const Record& r : records) {
        if (r.type == type) found.push_back(r);
    }
    return found;
}

}  // namespace biff_test
