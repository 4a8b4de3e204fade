#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vdb::oracle {

// Where a reader gets its bytes: the TTC payload of one DATA packet after
// another. Throws when the connection ends.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    virtual std::span<const std::uint8_t> NextPayload() = 0;
};

// Reads TTC fields from a stream of payloads; any field may continue in the
// next payload. Every length from the server is bounded by the caller's
// limit, and malformed integers raise ProtocolError.
class TtcReader {
public:
    explicit TtcReader(PayloadSource& source);

    std::uint8_t U8() {
        if (position_ < current_.size()) return current_[position_++];
        return U8FromNextPayload();
    }
    std::uint16_t U16BE();
    std::uint16_t U16LE();
    std::uint32_t U32BE();
    std::uint16_t UB2();
    std::uint32_t UB4();
    std::uint64_t UB8();
    std::int16_t SB2();
    std::int32_t SB4();
    std::int64_t SB8();

    // out receives exactly n bytes (at most kMaxValueBytes).
    void Raw(std::size_t n, std::vector<std::uint8_t>& out);
    void Skip(std::size_t n);
    // A value with its length (short or chunked form). Returns false for NULL
    // (length byte 0 or 255); out is then empty. More than max_bytes is a
    // ProtocolError.
    bool BytesWithLength(std::vector<std::uint8_t>& out, std::size_t max_bytes);
    // Skips one length-prefixed value (0/255 empty, 254 chunked).
    void SkipBytesWithLength();
    // BytesWithLength as text; empty when NULL.
    std::string Str(std::size_t max_bytes);
    // Bytes up to a zero byte (not included); more than max_bytes is an error.
    std::string NullTerminated(std::size_t max_bytes);

    // True when the buffered payload is used up (the next read fetches a new one).
    bool AtEndOfPayload() const { return position_ >= current_.size(); }
    // Drops the buffered bytes (after a break/reset exchange).
    void Reset();

private:
    void Fill();
    std::uint8_t U8FromNextPayload();
    std::uint64_t Unsigned(std::size_t max_width, const char* what);
    std::int64_t Signed(std::size_t max_width, const char* what);
    void ReadChunked(std::vector<std::uint8_t>* out, std::size_t max_bytes);

    PayloadSource& source_;
    std::span<const std::uint8_t> current_;
    std::size_t position_ = 0;
};

}  // namespace vdb::oracle
