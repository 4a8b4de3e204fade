/*
 * Writes and reads the byte-level fields of the wire format: fixed-width integers, compressed
 * integers whose first byte is their byte count, values with a length prefix that are chunked when
 * long, and hex text. ByteWriter only appends to its byte vector. RequestReader reads from a
 * buffer that Need refills from the Refill callback, one DATA payload per call, so a field may
 * span packets. UB and SB, and the two WithLength methods, are mirror images of each other.
 */
#include "wire_bytes.h"

#include <algorithm>

namespace ots {

void ByteWriter::U16BE(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v >> 8));
    U8(static_cast<std::uint8_t>(v));
}

void ByteWriter::U16LE(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32BE(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) U8(static_cast<std::uint8_t>(v >> shift));
}

// The width is the count of non-zero trailing bytes: 300 is written as 02 01 2C, and 0 as the lone
// byte 00.
void ByteWriter::UB(std::uint64_t v) {
    std::uint8_t width = 0;
    for (std::uint64_t rest = v; rest != 0; rest >>= 8) ++width;
    U8(width);
    for (int i = width - 1; i >= 0; --i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::SB(std::int64_t v) {
    const bool negative = v < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const std::size_t at = bytes_.size();
    UB(magnitude);
    // The sign goes into the count byte UB just wrote: -5 becomes 81 05.
    if (negative) bytes_[at] |= 0x80;
}

void ByteWriter::Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::WithLength(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // A length of 0 writes the single byte 00, which readers take as NULL.
    if (n <= 252) {
        U8(static_cast<std::uint8_t>(n));
        Raw(p, n);
        return;
    }
    // Chunks of 32 KiB, as a server's buffers hand them out.
    constexpr std::size_t kChunk = 32767;
    U8(0xFE);
    // Each chunk is a UB length and its bytes: 70000 bytes become chunks of 32767, 32767 and 4466,
    // then UB 0.
    for (std::size_t done = 0; done < n;) {
        const std::size_t piece = std::min(kChunk, n - done);
        UB(piece);
        Raw(p + done, piece);
        done += piece;
    }
    UB(0);
}

void ByteWriter::KeyValue(std::string_view key, std::string_view value, std::uint32_t flags) {
    // The key's length is given twice, as a UB and again inside WithLength.
    UB(key.size());
    WithLength(key);
    UB(value.size());
    // An empty value is only its UB length 0.
    if (!value.empty()) WithLength(value);
    UB(flags);
}

void RequestReader::Need(std::size_t n) {
    // The consumed prefix is dropped before each refill, so the buffer holds only unread bytes
    // plus the new payload. The loop ends either when n bytes are present or when refill_ throws.
    while (buffer_.size() - pos_ < n) {
        if (pos_ > 0) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
            pos_ = 0;
        }
        refill_(buffer_);
    }
}

std::uint8_t RequestReader::U8() {
    Need(1);
    return buffer_[pos_++];
}

std::uint16_t RequestReader::U16BE() {
    Need(2);
    const std::uint16_t v = static_cast<std::uint16_t>(buffer_[pos_] << 8 | buffer_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint16_t RequestReader::U16LE() {
    Need(2);
    const std::uint16_t v = static_cast<std::uint16_t>(buffer_[pos_] | buffer_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::uint64_t RequestReader::UB(unsigned max_width) {
    const std::uint8_t width = U8();
    // Unsigned fields may not use the sign bit of the count byte that SB writes.
    if (width & 0x80) throw ProtocolViolation("negative value in an unsigned integer field");
    if (width > max_width)
        throw ProtocolViolation("integer field wider than " + std::to_string(max_width) + " bytes");
    Need(width);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = v << 8 | buffer_[pos_++];
    return v;
}

std::int64_t RequestReader::SB(unsigned max_width) {
    std::uint8_t width = U8();
    const bool negative = width & 0x80;
    width &= 0x7F;
    if (width > max_width)
        throw ProtocolViolation("integer field wider than " + std::to_string(max_width) + " bytes");
    Need(width);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = v << 8 | buffer_[pos_++];
    // The magnitude is masked to 63 bits, so its negation cannot overflow.
    const auto magnitude = static_cast<std::int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
    return negative ? -magnitude : magnitude;
}

void RequestReader::Raw(std::size_t n, Bytes& out) {
    Need(n);
    out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
               buffer_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
}

void RequestReader::Skip(std::size_t n) {
    Need(n);
    pos_ += n;
}

bool RequestReader::WithLength(Bytes& out, std::size_t max_bytes) {
    out.clear();
    const std::uint8_t length = U8();
    // 00 and FF mean NULL; every other byte except FE is a short length.
    if (length == 0 || length == 0xFF) return false;
    if (length != 0xFE) {
        if (length > max_bytes)
            throw ProtocolViolation("value longer than " + std::to_string(max_bytes) + " bytes");
        Raw(length, out);
        return true;
    }
    for (;;) {
        const std::uint32_t chunk = UB4();
        if (chunk == 0) return true;
        // out.size() never exceeds max_bytes here, so the subtraction cannot wrap; a zero chunk
        // ends the value, even one with no data chunks.
        if (chunk > max_bytes - out.size())
            throw ProtocolViolation("value longer than " + std::to_string(max_bytes) + " bytes");
        Raw(chunk, out);
    }
}

std::string RequestReader::Text(std::size_t max_bytes) {
    Bytes bytes;
    // A NULL value reads as an empty string.
    WithLength(bytes, max_bytes);
    return {bytes.begin(), bytes.end()};
}

std::string RequestReader::NullTerminated(std::size_t max_bytes) {
    std::string text;
    for (;;) {
        const std::uint8_t c = U8();
        if (c == 0) return text;
        // Up to max_bytes characters are accepted; a further non-zero byte throws.
        if (text.size() == max_bytes) throw ProtocolViolation("unterminated text");
        text.push_back(static_cast<char>(c));
    }
}

void RequestReader::Discard() {
    // The next read refills from the next DATA packet.
    buffer_.clear();
    pos_ = 0;
}

std::string HexUpper(const std::uint8_t* data, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 15]);
    }
    return hex;
}

bool HexDecode(std::string_view hex, Bytes& out) {
    out.clear();
    if (hex.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace ots
