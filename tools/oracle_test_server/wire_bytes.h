#pragma once

// Byte-level building blocks of the test server's side of the Oracle wire
// format: a writer for responses and a bounded reader for requests. The
// server keeps its own codec (it shares nothing with the client driver) so
// that a mistake mirrored in both is still caught.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ots {

using Bytes = std::vector<std::uint8_t>;

// The client sent something the server cannot follow; the connection ends.
class ProtocolViolation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client went away (end of stream or the close request).
class ClientGone : public std::runtime_error {
public:
    ClientGone() : std::runtime_error("client closed the connection") {}
};

class ByteWriter {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void S8(std::int8_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void U16BE(std::uint16_t v);
    void U16LE(std::uint16_t v);
    void U32BE(std::uint32_t v);
    // The compressed integer: a byte count, then the value big-endian in as
    // few bytes as it needs (0 is the single byte 00).
    void UB(std::uint64_t v);
    // Signed form: the sign rides in the top bit of the count byte.
    void SB(std::int64_t v);
    void Raw(const void* data, std::size_t n);
    void Raw(std::string_view s) { Raw(s.data(), s.size()); }
    void Raw(const Bytes& b) { Raw(b.data(), b.size()); }
    // One length byte (1..252) and the bytes; longer values in the chunked
    // form 0xFE, (UB4 length, bytes)..., UB4 0. Empty writes the NULL 00.
    void WithLength(const void* data, std::size_t n);
    void WithLength(std::string_view s) { WithLength(s.data(), s.size()); }
    void WithLength(const Bytes& b) { WithLength(b.data(), b.size()); }
    // Key/value pair as in the logon messages: UB4 key length, key with
    // length, UB4 value length, value with length (when not empty), UB4 flags.
    void KeyValue(std::string_view key, std::string_view value, std::uint32_t flags);

    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

private:
    Bytes bytes_;
};

// Reads one request. Bytes come from DATA packets fetched on demand, so any
// field may straddle a packet boundary. Every length is checked against a
// bound before anything is allocated.
class RequestReader {
public:
    // Appends the payload of the next DATA packet; throws ClientGone at the end.
    using Refill = std::function<void(Bytes&)>;
    explicit RequestReader(Refill refill) : refill_(std::move(refill)) {}

    std::uint8_t U8();
    std::uint16_t U16BE();
    std::uint16_t U16LE();
    std::uint64_t UB(unsigned max_width);  // 2, 4 or 8
    std::uint16_t UB2() { return static_cast<std::uint16_t>(UB(2)); }
    std::uint32_t UB4() { return static_cast<std::uint32_t>(UB(4)); }
    std::uint64_t UB8() { return UB(8); }
    std::int64_t SB(unsigned max_width);
    void Raw(std::size_t n, Bytes& out);
    void Skip(std::size_t n);
    // A value with length (short or chunked); false for NULL (00 or FF).
    bool WithLength(Bytes& out, std::size_t max_bytes);
    std::string Text(std::size_t max_bytes);
    std::string NullTerminated(std::size_t max_bytes);

    // Drops what is left of the request (after one the server cannot parse).
    void Discard();
    // True when every byte received so far has been read.
    bool Drained() const { return pos_ == buffer_.size(); }

private:
    void Need(std::size_t n);

    Refill refill_;
    Bytes buffer_;
    std::size_t pos_ = 0;
};

std::string HexUpper(const std::uint8_t* data, std::size_t n);
inline std::string HexUpper(const Bytes& b) { return HexUpper(b.data(), b.size()); }
// False for odd lengths or other characters than hex digits.
bool HexDecode(std::string_view hex, Bytes& out);

}  // namespace ots
