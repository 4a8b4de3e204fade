#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vdb::oracle {

// Builds a TTC request. Compressed integers (UB*/SB*) are a length byte and
// the big-endian value bytes. The owner clears the buffer after writing a
// secret through it (see SecretBytes).
class TtcWriter {
public:
    void U8(std::uint8_t value);
    void U16BE(std::uint16_t value);
    void U16LE(std::uint16_t value);
    void U32BE(std::uint32_t value);
    void UB2(std::uint16_t value);
    void UB4(std::uint32_t value);
    void UB8(std::uint64_t value);
    void SB4(std::int32_t value);
    void Raw(std::span<const std::uint8_t> bytes);
    void Raw(std::string_view bytes);
    // A length byte for up to 252 bytes, else the chunked form (0xFE, UB4
    // length + bytes per chunk, UB4 0). Empty writes the single byte 0.
    void BytesWithLength(std::span<const std::uint8_t> bytes);
    void BytesWithLength(std::string_view bytes);
    // UB4 key length, key, UB4 value length, value (when not empty), UB4 flags.
    void KeyValue(std::string_view key, std::string_view value, std::uint32_t flags);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // Overwrites the buffer with zeros before emptying it.
    void Clear();

private:
    void Unsigned(std::uint64_t value);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace vdb::oracle
