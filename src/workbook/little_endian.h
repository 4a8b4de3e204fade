#pragma once

#include <bit>
#include <cstdint>

// The one little-endian byte writer of the file formats (records, compound
// file sectors): each puts a value at `p` and returns the byte after it.
namespace xls::le {

inline std::uint8_t* Put8(std::uint8_t* p, std::uint8_t v) {
    *p = v;
    return p + 1;
}

inline std::uint8_t* Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    return p + 2;
}

inline std::uint8_t* Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
    return p + 4;
}

inline std::uint8_t* Put64(std::uint8_t* p, std::uint64_t v) {
    return Put32(Put32(p, static_cast<std::uint32_t>(v)), static_cast<std::uint32_t>(v >> 32));
}

// An IEEE 754 double, as BIFF stores it.
inline std::uint8_t* PutDouble(std::uint8_t* p, double v) {
    return Put64(p, std::bit_cast<std::uint64_t>(v));
}

// A record header: type, then body length.
inline std::uint8_t* PutRecordHeader(std::uint8_t* p, std::uint16_t type, std::size_t body) {
    return Put16(Put16(p, type), static_cast<std::uint16_t>(body));
}

}  // namespace xls::le
