/*
 * Decodes TTC fields from a sequence of payloads that PayloadSource hands over one at a time.
 * current_ is a span over the payload being read and position_ its cursor. The reader keeps no
 * copy of the payload, so those bytes must stay valid while it reads them. Every read goes through
 * U8 or Fill, which fetch the next payload as soon as the current one is used up, so any field may
 * cross a payload boundary. Variable-width integers are a width byte, carrying the sign in its top
 * bit, followed by a big-endian magnitude. Length-prefixed values use a single length byte, with 0
 * and 255 meaning NULL and 254 introducing UB4-sized chunks ended by a zero chunk.
 */
#include "db/oracle/ttc_reader.h"

#include <algorithm>

#include "db/oracle/errors.h"

namespace vdb::oracle {

namespace {

constexpr std::uint8_t kNullLength = 0xFF;
constexpr std::uint8_t kChunkedLength = 0xFE;
constexpr std::uint8_t kNegativeBit = 0x80;
// A server that sends nothing but empty packets is broken; stop instead of
// spinning on it.
constexpr int kMaxEmptyPayloadsInARow = 10000;

}  // namespace

TtcReader::TtcReader(PayloadSource& source) : source_(source) {}

// Fetches payloads until one has an unread byte, skipping empty ones. The empty count starts again
// on every call, so only more than 10,000 empty payloads in a row within one call throw.
void TtcReader::Fill() {
    int empty = 0;
    while (position_ >= current_.size()) {
        current_ = source_.NextPayload();
        position_ = 0;
        if (current_.empty() && ++empty > kMaxEmptyPayloadsInARow) throw ProtocolError("only empty packets");
    }
}

std::uint8_t TtcReader::U8FromNextPayload() {
    Fill();
    return current_[position_++];
}

// The high byte is read in its own statement because the order in which the operands of | are
// evaluated is unspecified; the same holds in U16LE.
std::uint16_t TtcReader::U16BE() {
    std::uint16_t high = U8();
    return static_cast<std::uint16_t>(high << 8 | U8());
}

std::uint16_t TtcReader::U16LE() {
    std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | U8() << 8);
}

std::uint32_t TtcReader::U32BE() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | U8();
    return value;
}

// Reads a width byte, then that many big-endian bytes: 02 01 00 gives 256, and width 0 gives 0
// with no further bytes.
std::uint64_t TtcReader::Unsigned(std::size_t max_width, const char* what) {
    std::uint8_t width = U8();
    if ((width & kNegativeBit) != 0) throw ProtocolError(std::string("negative ") + what);
    if (width > max_width) {
        throw ProtocolError(std::string(what) + " of " + std::to_string(width) + " bytes");
    }
    std::uint64_t value = 0;
    for (std::uint8_t i = 0; i < width; ++i) value = value << 8 | U8();
    return value;
}

std::int64_t TtcReader::Signed(std::size_t max_width, const char* what) {
    std::uint8_t first = U8();
    bool negative = (first & kNegativeBit) != 0;
    std::size_t width = first & static_cast<std::uint8_t>(~kNegativeBit);
    if (width > max_width) throw ProtocolError(std::string(what) + " of " + std::to_string(width) + " bytes");
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < width; ++i) magnitude = magnitude << 8 | U8();
    // The magnitude must fit the signed type (its most negative value included).
    std::uint64_t limit = (std::uint64_t{1} << (8 * max_width - 1)) - (negative ? 0 : 1);
    if (magnitude > limit) throw ProtocolError(std::string(what) + " out of range");
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // A magnitude of 2^63 can only be INT64_MIN, because negating it as an int64 would overflow.
    // For example, 0x81 0x05 decodes to -5.
    return magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

// The narrowing casts lose nothing, because Unsigned and Signed have already limited the width and
// the range to the target type.
std::uint16_t TtcReader::UB2() { return static_cast<std::uint16_t>(Unsigned(2, "UB2")); }
std::uint32_t TtcReader::UB4() { return static_cast<std::uint32_t>(Unsigned(4, "UB4")); }
std::uint64_t TtcReader::UB8() { return Unsigned(8, "UB8"); }
std::int16_t TtcReader::SB2() { return static_cast<std::int16_t>(Signed(2, "SB2")); }
std::int32_t TtcReader::SB4() { return static_cast<std::int32_t>(Signed(4, "SB4")); }
std::int64_t TtcReader::SB8() { return Signed(8, "SB8"); }

// Grows out as bytes arrive, so that a hostile length costs no more memory
// than the data actually sent.
void TtcReader::Raw(std::size_t n, std::vector<std::uint8_t>& out) {
    // The limit is checked before out is touched.
    if (n > kMaxValueBytes) throw ProtocolError("value of " + std::to_string(n) + " bytes");
    out.clear();
    while (out.size() < n) {
        Fill();
        std::size_t take = std::min(n - out.size(), current_.size() - position_);
        out.insert(out.end(), current_.begin() + static_cast<std::ptrdiff_t>(position_),
                   current_.begin() + static_cast<std::ptrdiff_t>(position_ + take));
        position_ += take;
    }
}

// Unlike Raw, Skip has no size limit, because skipped bytes are never stored.
void TtcReader::Skip(std::size_t n) {
    while (n > 0) {
        Fill();
        std::size_t take = std::min(n, current_.size() - position_);
        position_ += take;
        n -= take;
    }
}

// Reads UB4 chunk lengths until a zero chunk and appends to out without clearing it first.
// Comparing chunk with max_bytes - total keeps total at or below max_bytes without ever computing
// total + chunk, which could overflow. A null out consumes the chunks and keeps nothing.
void TtcReader::ReadChunked(std::vector<std::uint8_t>* out, std::size_t max_bytes) {
    std::size_t total = 0;
    while (true) {
        std::uint32_t chunk = UB4();
        if (chunk == 0) return;
        if (chunk > max_bytes - total)
            throw ProtocolError("value longer than " + std::to_string(max_bytes) + " bytes");
        total += chunk;
        if (out == nullptr) {
            Skip(chunk);
            continue;
        }
        std::size_t remaining = chunk;
        while (remaining > 0) {
            Fill();
            std::size_t take = std::min(remaining, current_.size() - position_);
            out->insert(out->end(), current_.begin() + static_cast<std::ptrdiff_t>(position_),
                        current_.begin() + static_cast<std::ptrdiff_t>(position_ + take));
            position_ += take;
            remaining -= take;
        }
    }
}

bool TtcReader::BytesWithLength(std::vector<std::uint8_t>& out, std::size_t max_bytes) {
    out.clear();
    std::uint8_t length = U8();
    // Both 0 and 255 count as NULL, so an empty value cannot be told apart from NULL.
    if (length == 0 || length == kNullLength) return false;
    if (length == kChunkedLength) {
        ReadChunked(&out, max_bytes);
        return true;
    }
    if (length > max_bytes) throw ProtocolError("value longer than " + std::to_string(max_bytes) + " bytes");
    if (current_.size() - position_ >= length) {
        // The usual case: the whole value lies in the current payload.
        out.assign(current_.begin() + static_cast<std::ptrdiff_t>(position_),
                   current_.begin() + static_cast<std::ptrdiff_t>(position_ + length));
        position_ += length;
        return true;
    }
    // The value crosses into later payloads; Raw gathers it piece by piece.
    Raw(length, out);
    return true;
}

void TtcReader::SkipBytesWithLength() {
    std::uint8_t length = U8();
    if (length == 0 || length == kNullLength) return;
    if (length == kChunkedLength) {
        // Chunked values being skipped are still bounded by kMaxValueBytes.
        ReadChunked(nullptr, kMaxValueBytes);
        return;
    }
    Skip(length);
}

// NULL and an empty value both give "".
std::string TtcReader::Str(std::size_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    BytesWithLength(bytes, max_bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string TtcReader::NullTerminated(std::size_t max_bytes) {
    std::string text;
    while (true) {
        std::uint8_t c = U8();
        if (c == 0) return text;
        // The limit is checked before each append, so exactly max_bytes characters are accepted.
        // The zero byte is consumed but not stored.
        if (text.size() >= max_bytes)
            throw ProtocolError("text longer than " + std::to_string(max_bytes) + " bytes");
        text.push_back(static_cast<char>(c));
    }
}

void TtcReader::Reset() {
    // With an empty span, the next read pulls a fresh payload from the source.
    current_ = {};
    position_ = 0;
}

}  // namespace vdb::oracle
