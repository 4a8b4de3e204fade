#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "workbook/little_endian.h"

namespace xls {

// A record of a fixed, small body built on the stack: the cell and row
// records, made millions of times, where a heap buffer per record would cost
// more than the record. Every other record is a TXLSBlob.
template <std::size_t Body>
class TXLSFixedRecord {
public:
    explicit TXLSFixedRecord(std::uint16_t type) : at_(le::PutRecordHeader(bytes_.data(), type, Body)) {}
    TXLSFixedRecord(const TXLSFixedRecord&) = delete;
    TXLSFixedRecord& operator=(const TXLSFixedRecord&) = delete;

    TXLSFixedRecord& Byte(std::uint8_t v) {
        at_ = le::Put8(at_, v);
        return *this;
    }
    TXLSFixedRecord& Word(std::uint16_t v) {
        at_ = le::Put16(at_, v);
        return *this;
    }
    TXLSFixedRecord& DWord(std::uint32_t v) {
        at_ = le::Put32(at_, v);
        return *this;
    }
    TXLSFixedRecord& Double(double v) {
        at_ = le::PutDouble(at_, v);
        return *this;
    }

    const std::uint8_t* Data() const { return bytes_.data(); }
    static constexpr std::size_t Size() { return 4 + Body; }

private:
    std::array<std::uint8_t, 4 + Body> bytes_;  // every byte is written before use
    std::uint8_t* at_;
};

}  // namespace xls
