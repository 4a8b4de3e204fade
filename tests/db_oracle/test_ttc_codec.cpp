/*
 * Tests the TTC field codec: TtcWriter encodes into a byte buffer, and TtcReader decodes from a
 * PayloadSource that hands over one payload at a time. Unsigned integers carry a length byte
 * before big-endian bytes, signed integers keep their sign in that length byte's high bit, and
 * values with a length use a short form or a chunked form. Payloads serves fixed vectors and
 * throws the closed-connection error once they are used up. Running out of data therefore yields
 * vdb::Error, while malformed or oversized fields yield ProtocolError. The final tests cut one
 * mixed stream at every offset to show that fields spanning payloads decode the same.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/errors.h"
#include "db/oracle/ttc_reader.h"
#include "db/oracle/ttc_writer.h"

namespace vdb::oracle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Serves fixed payloads in turn; throws when they are used up, like a
// connection that ended.
class Payloads : public PayloadSource {
public:
    explicit Payloads(std::vector<Bytes> payloads) : payloads_(std::move(payloads)) {}
    // Returns a span into payloads_, which is never changed after construction, so the bytes stay
    // valid while this object lives.
    std::span<const std::uint8_t> NextPayload() override {
        if (next_ >= payloads_.size()) throw vdb::Error("Oracle server closed the connection");
        return payloads_[next_++];
    }
    // Counts the payloads handed out; the one-byte test uses it to show that every payload was
    // consumed.
    std::size_t served() const { return next_; }

private:
    std::vector<Bytes> payloads_;
    std::size_t next_ = 0;
};

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- writer ---------------------------------------------------------------

TEST(TtcWriter, CompressedIntegersUseWidthsOneTwoFourEight) {
    struct Case {
        std::uint64_t value;
        Bytes wire;
    };
    // UB8 picks the smallest of 1, 2, 4 or 8 bytes that holds the value, and zero is the single
    // length byte 0x00. For example, 70000 = 0x00011170 needs 3 bytes but is written in 4: 0x04
    // 0x00 0x01 0x11 0x70.
    const Case cases[] = {
        {0, {0x00}},
        {5, {0x01, 0x05}},
        {0xFF, {0x01, 0xFF}},
        {0x101, {0x02, 0x01, 0x01}},
        {0x8061, {0x02, 0x80, 0x61}},
        {0x10000, {0x04, 0x00, 0x01, 0x00, 0x00}},
        {70000, {0x04, 0x00, 0x01, 0x11, 0x70}},
        {0x7FFFFFFF, {0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {0x100000000ull, {0x08, 0, 0, 0, 0x01, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TtcWriter w;
        w.UB8(c.value);
        EXPECT_EQ(w.bytes(), c.wire) << c.value;
        // UB4 must give the same bytes as UB8 for every value that fits 32 bits.
        if (c.value <= 0xFFFFFFFFu) {
            TtcWriter w4;
            w4.UB4(static_cast<std::uint32_t>(c.value));
            EXPECT_EQ(w4.bytes(), c.wire) << c.value;
        }
    }
}

TEST(TtcWriter, SignedIntegersCarryTheSignInTheLengthByte) {
    struct Case {
        std::int32_t value;
        Bytes wire;
    };
    // A negative value sets 0x80 in the length byte and writes the magnitude: -300 has magnitude
    // 0x012C, giving 0x82 0x01 0x2C. INT32_MIN has magnitude 0x80000000, which needs four bytes.
    const Case cases[] = {
        {0, {0x00}},
        {14, {0x01, 0x0E}},
        {-14, {0x81, 0x0E}},
        {-300, {0x82, 0x01, 0x2C}},
        {INT32_MIN, {0x84, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        TtcWriter w;
        w.SB4(c.value);
        EXPECT_EQ(w.bytes(), c.wire) << c.value;
    }
}

TEST(TtcWriter, FixedWidthFields) {
    TtcWriter w;
    w.U8(0xAB);
    w.U16BE(0x0102);
    w.U16LE(0x0102);
    w.U32BE(0x0A0B0C0D);
    EXPECT_EQ(w.bytes(), (Bytes{0xAB, 0x01, 0x02, 0x02, 0x01, 0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(TtcWriter, BytesWithLengthShortAndChunkedForms) {
    TtcWriter empty;
    empty.BytesWithLength(std::string_view());
    EXPECT_EQ(empty.bytes(), Bytes{0x00});

    // 252 bytes is the longest short form: one length byte, then the data.
    std::string longest_short(252, 'x');
    TtcWriter short_form;
    short_form.BytesWithLength(longest_short);
    ASSERT_EQ(short_form.size(), 253u);
    EXPECT_EQ(short_form.bytes()[0], 252);

    std::string chunked(253, 'y');
    TtcWriter chunked_form;
    chunked_form.BytesWithLength(chunked);
    // From 253 bytes the value is chunked: 0xFE, then each chunk as a UB4 length (0x01 0xFD = 253)
    // and its data, then a 0x00 end marker.
    Bytes expected = {0xFE, 0x01, 0xFD};
    expected.insert(expected.end(), 253, 'y');
    expected.push_back(0x00);
    EXPECT_EQ(chunked_form.bytes(), expected);

    // Chunks stop at 64 KiB.
    std::string big(65536 + 10, 'z');
    TtcWriter two_chunks;
    two_chunks.BytesWithLength(big);
    const Bytes& b = two_chunks.bytes();
    // 65546 bytes become a 65536-byte chunk with length 0x04 0x00 0x01 0x00 0x00, then a 10-byte
    // chunk with length 0x01 0x0A, then 0x00.
    ASSERT_EQ(b.size(), 1u + 5 + 65536 + 2 + 10 + 1);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0xFE, 0x04, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Bytes(b.begin() + 6 + 65536, b.begin() + 6 + 65536 + 2), (Bytes{0x01, 0x0A}));
    EXPECT_EQ(b.back(), 0x00);
}

TEST(TtcWriter, KeyValuePairAsCaptured) {
    TtcWriter w;
    w.KeyValue("AUTH_TERMINAL", "unknown", 0);
    // The key is a UB4 length (0x01 0x0D = 13) followed by a short-form value (0x0D and the text);
    // the value is encoded the same way, and the last argument follows as a UB4.
    Bytes expected = {0x01, 0x0D, 0x0D};
    auto key = Text("AUTH_TERMINAL");
    expected.insert(expected.end(), key.begin(), key.end());
    expected.insert(expected.end(), {0x01, 0x07, 0x07});
    auto value = Text("unknown");
    expected.insert(expected.end(), value.begin(), value.end());
    expected.push_back(0x00);
    EXPECT_EQ(w.bytes(), expected);

    TtcWriter no_value;
    no_value.KeyValue("K", "", 1);
    // An empty value is only the UB4 zero, with no length byte or text, and the flag 1 becomes
    // 0x01 0x01.
    EXPECT_EQ(no_value.bytes(), (Bytes{0x01, 0x01, 0x01, 'K', 0x00, 0x01, 0x01}));
}

TEST(TtcWriter, ClearEmptiesTheBuffer) {
    TtcWriter w;
    w.Raw(std::string_view("secret"));
    w.Clear();
    EXPECT_TRUE(w.bytes().empty());
}

// ---- reader: integers -------------------------------------------------------

TEST(TtcReader, UnsignedIntegersOfAnyWidthUpToTheirType) {
    struct Case {
        Bytes wire;
        std::uint64_t value;
    };
    // The reader takes any width up to the type's size, including 3, which the writer never
    // produces.
    const Case cases[] = {
        {{0x00}, 0},
        {{0x01, 0x05}, 5},
        {{0x02, 0x80, 0x61}, 0x8061},
        {{0x03, 0x01, 0x11, 0x70}, 70000},  // widths Oracle's writers never use are read too
        {{0x04, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Payloads p({c.wire});
        TtcReader r(p);
        EXPECT_EQ(r.UB4(), c.value);
        Payloads p8({c.wire});
        TtcReader r8(p8);
        EXPECT_EQ(r8.UB8(), c.value);
    }
    Payloads p({{0x08, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}});
    TtcReader r(p);
    EXPECT_EQ(r.UB8(), 0x0102030405060708ull);
}

TEST(TtcReader, IntegersWiderThanTheirTypeOrNegativeUnsignedAreErrors) {
    struct Case {
        const char* name;
        Bytes wire;
        int kind;  // 2 = UB2, 4 = UB4, 8 = UB8, -2 = SB2, -4 = SB4
    };
    // The sign bit is refused for unsigned reads. For signed reads the magnitude must fit: +0x8000
    // exceeds SB2, and a negative magnitude of 0x80000001 is below INT32_MIN.
    const Case cases[] = {
        {"UB2 of 3 bytes", {0x03, 1, 2, 3}, 2},
        {"UB4 of 5 bytes", {0x05, 1, 2, 3, 4, 5}, 4},
        {"UB8 of 9 bytes", {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8},
        {"UB4 with the sign bit", {0x81, 0x0E}, 4},
        {"SB2 of 3 bytes", {0x83, 1, 2, 3}, -2},
        {"SB2 beyond 32767", {0x02, 0x80, 0x00}, -2},
        {"SB4 beyond its range", {0x84, 0x80, 0x00, 0x00, 0x01}, -4},
    };
    for (const Case& c : cases) {
        Payloads p({c.wire});
        TtcReader r(p);
        switch (c.kind) {
            case 2:
                EXPECT_THROW(r.UB2(), ProtocolError) << c.name;
                break;
            case 4:
                EXPECT_THROW(r.UB4(), ProtocolError) << c.name;
                break;
            case 8:
                EXPECT_THROW(r.UB8(), ProtocolError) << c.name;
                break;
            case -2:
                EXPECT_THROW(r.SB2(), ProtocolError) << c.name;
                break;
            default:
                EXPECT_THROW(r.SB4(), ProtocolError) << c.name;
                break;
        }
    }
}

TEST(TtcReader, SignedIntegers) {
    // Traced: 0x81 0x0E is -14, 0x01 0x0E is 14, 0x00 is 0, and 0x82 0x80 0x00 is -32768, a
    // magnitude allowed only when negative. Then come INT32_MIN, INT64_MIN from eight magnitude
    // bytes, and 0x81 0x01, which is -1.
    Payloads p({{0x81, 0x0E, 0x01, 0x0E, 0x00, 0x82, 0x80, 0x00, 0x84, 0x80, 0x00, 0x00,
                 0x00, 0x88, 0x80, 0,    0,    0,    0,    0,    0,    0,    0x81, 0x01}});
    TtcReader r(p);
    EXPECT_EQ(r.SB4(), -14);
    EXPECT_EQ(r.SB4(), 14);
    EXPECT_EQ(r.SB2(), 0);
    EXPECT_EQ(r.SB2(), -32768);
    EXPECT_EQ(r.SB4(), INT32_MIN);
    EXPECT_EQ(r.SB8(), INT64_MIN);
    EXPECT_EQ(r.SB8(), -1);
}

TEST(TtcReader, FixedWidthFields) {
    Payloads p({{0x01, 0x02, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D}});
    TtcReader r(p);
    EXPECT_EQ(r.U16BE(), 0x0102);
    // The same bytes 0x01 0x02 read little-endian give 0x0201.
    EXPECT_EQ(r.U16LE(), 0x0201);
    EXPECT_EQ(r.U32BE(), 0x0A0B0C0Du);
    EXPECT_TRUE(r.AtEndOfPayload());
    // With the payload used up, U8 asks for another and gets the closed-connection error.
    EXPECT_THROW(r.U8(), vdb::Error);
}

// ---- reader: values with length -------------------------------------------

TEST(TtcReader, BytesWithLengthNullShortAndChunked) {
    // In order: zero length, NULL (0xFF), short "abc", then 0xFD, which the reader still takes as
    // a short length of 253 although the writer would chunk it. Two chunked values follow.
    Bytes wire = {0x00, 0xFF, 0x03, 'a', 'b', 'c', 0xFD};
    wire.insert(wire.end(), 253, 'q');
    // chunked: 2 + 3 bytes, then the end marker
    wire.insert(wire.end(), {0xFE, 0x01, 0x02, 'x', 'y', 0x01, 0x03, 'z', 'z', 'z', 0x00});
    // chunked with no chunk at all: an empty, non-NULL value
    wire.insert(wire.end(), {0xFE, 0x00});
    Payloads p({wire});
    TtcReader r(p);
    Bytes out = {1, 2};
    // A zero length gives false just as NULL does, and it clears out (which held {1, 2}).
    EXPECT_FALSE(r.BytesWithLength(out, 1000));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(r.BytesWithLength(out, 1000));
    EXPECT_TRUE(r.BytesWithLength(out, 1000));
    EXPECT_EQ(out, Text("abc"));
    EXPECT_TRUE(r.BytesWithLength(out, 1000));
    EXPECT_EQ(out, Bytes(253, 'q'));
    EXPECT_TRUE(r.BytesWithLength(out, 1000));
    EXPECT_EQ(out, Text("xyzzz"));
    EXPECT_TRUE(r.BytesWithLength(out, 1000));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(r.AtEndOfPayload());
}

TEST(TtcReader, LengthsAboveTheCallersLimitAreErrors) {
    struct Case {
        const char* name;
        Bytes wire;
        std::size_t limit;
    };
    // The limit is checked against a short length, a single chunk and the running sum of chunks (3
    // + 2 = 5 > 4).
    const Case cases[] = {
        {"short form", {0x05, 1, 2, 3, 4, 5}, 4},
        {"one chunk", {0xFE, 0x01, 0x05, 1, 2, 3, 4, 5, 0x00}, 4},
        {"chunks adding up", {0xFE, 0x01, 0x03, 1, 2, 3, 0x01, 0x02, 4, 5, 0x00}, 4},
        // A hostile chunk length is refused before any data arrives.
        {"huge chunk", {0xFE, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}, 1 << 20},
    };
    for (const Case& c : cases) {
        Payloads p({c.wire});
        TtcReader r(p);
        Bytes out;
        EXPECT_THROW(r.BytesWithLength(out, c.limit), ProtocolError) << c.name;
    }
    Payloads raw({{1, 2, 3}});
    TtcReader r(raw);
    Bytes out;
    // Raw refuses a count above kMaxValueBytes even though only 3 bytes exist, so the count is
    // judged before any read.
    EXPECT_THROW(r.Raw(kMaxValueBytes + 1, out), ProtocolError);
}

TEST(TtcReader, TruncatedValueEndsWithTheConnectionError) {
    // The length 5 is within the limit but only two bytes follow, so the source running out gives
    // the connection error.
    Payloads p({{0x05, 'a', 'b'}});
    TtcReader r(p);
    Bytes out;
    EXPECT_THROW(r.BytesWithLength(out, 100), vdb::Error);
}

TEST(TtcReader, SkipsValuesOfEveryForm) {
    // The four skipped values are an empty value, a NULL, short "ab" and chunked "c" + "de". The
    // 0x07 after them shows that each skip consumed exactly its bytes.
    Payloads p({{0x00, 0xFF, 0x02, 'a', 'b', 0xFE, 0x01, 0x01, 'c', 0x01, 0x02, 'd', 'e', 0x00, 0x07}});
    TtcReader r(p);
    for (int i = 0; i < 4; ++i) r.SkipBytesWithLength();
    EXPECT_EQ(r.U8(), 0x07);
}

TEST(TtcReader, StringsAndNullTerminatedText) {
    Payloads p({{0x00, 0x02, 'h', 'i', 'x', '8', '6', 0x00, 'a', 'b', 'c'}});
    TtcReader r(p);
    EXPECT_EQ(r.Str(10), "");
    EXPECT_EQ(r.Str(10), "hi");
    EXPECT_EQ(r.NullTerminated(10), "x86");
    // "abc" has no terminator within 2 bytes; a ProtocolError rather than the connection error
    // shows the limit stops the read before the source runs out.
    EXPECT_THROW(r.NullTerminated(2), ProtocolError);
}

TEST(TtcReader, ResetDropsTheRestOfThePayload) {
    Payloads p({{0x01, 0x02}, {0x03}});
    TtcReader r(p);
    EXPECT_EQ(r.U8(), 0x01);
    // Reset discards the unread 0x02, so the next read starts on the following payload.
    r.Reset();
    EXPECT_EQ(r.U8(), 0x03);
}

TEST(TtcReader, EmptyPayloadsAreSkipped) {
    // The reader keeps asking for payloads until one has bytes.
    Payloads p({{}, {}, {0x01, 0x09}});
    TtcReader r(p);
    EXPECT_EQ(r.UB4(), 9u);
}

// ---- reads across payload boundaries ---------------------------------------

// One stream holding every kind of field; read back after cutting it into
// payloads at every offset and into single bytes.
Bytes MixedStream() {
    Bytes s = {0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,             // U8, U16BE, U32BE
               0x04, 0x00, 0x01, 0x11, 0x70,                         // UB4 70000
               0x82, 0x01, 0x2C,                                     // SB4 -300
               0x08, 1,    2,    3,    4,    5,    6,    7,   8,     // UB8
               0x03, 'a',  'b',  'c',                                // short BWL
               0xFE, 0x01, 0x02, 'd',  'e',  0x01, 0x01, 'f', 0x00,  // chunked BWL
               0xFF,                                                 // NULL
               'n',  'u',  'l',  0x00,                               // null-terminated text
               0x02, 'z',  'z',                                      // skipped BWL
               0x11, 0x22, 0x33};                                    // Raw 3
    return s;
}

// Reads the fields in MixedStream's order, reusing out, which each value read overwrites.
void ReadMixedStream(TtcReader& r) {
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16BE(), 0x0102);
    EXPECT_EQ(r.U32BE(), 0x03040506u);
    EXPECT_EQ(r.UB4(), 70000u);
    EXPECT_EQ(r.SB4(), -300);
    EXPECT_EQ(r.UB8(), 0x0102030405060708ull);
    Bytes out;
    EXPECT_TRUE(r.BytesWithLength(out, 100));
    EXPECT_EQ(out, Text("abc"));
    EXPECT_TRUE(r.BytesWithLength(out, 100));
    EXPECT_EQ(out, Text("def"));
    EXPECT_FALSE(r.BytesWithLength(out, 100));
    EXPECT_EQ(r.NullTerminated(10), "nul");
    r.SkipBytesWithLength();
    r.Raw(3, out);
    EXPECT_EQ(out, (Bytes{0x11, 0x22, 0x33}));
}

TEST(TtcReader, FieldsSplitAcrossPayloadsAtEveryOffset) {
    Bytes stream = MixedStream();
    // Cuts run from 0 to the full size, so at the ends one payload is empty, a case the reader
    // skips.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Payloads p({Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                    Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end())});
        TtcReader r(p);
        ReadMixedStream(r);
        EXPECT_TRUE(r.AtEndOfPayload());
    }
}

TEST(TtcReader, FieldsFromOneBytePayloads) {
    Bytes stream = MixedStream();
    std::vector<Bytes> pieces;
    for (std::uint8_t b : stream) pieces.push_back({b});
    Payloads p(pieces);
    TtcReader r(p);
    ReadMixedStream(r);
    // With one byte per payload, every field longer than a byte spans payloads, and all of them
    // must be fetched exactly once.
    EXPECT_EQ(p.served(), stream.size());
}

}  // namespace
}  // namespace vdb::oracle
