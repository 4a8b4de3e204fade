/*
 * Tests TXLSBlob, a growable byte builder, and TXLSBlobList, a chunked list that collects records.
 * They also test the splitting of long record bodies into CONTINUE pieces and the fixed-size
 * TXLSFixedRecord. Each record is a 4-byte header, its type then its body length as little-endian
 * words, followed by the body. CountingRecord fills bodies with 0, 1, 2 and so on, so any lost,
 * doubled or reordered byte shows up. LimitedStream is an output that accepts a set number of
 * bytes and logs each call's size, so short writes can be checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <ostream>
#include <vector>

#include "workbook/xls_blob.h"
#include "workbook/xls_error.h"

namespace xls {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies only the used bytes, Length, not the whole Capacity.
Bytes BytesOf(const TXLSBlob& blob) { return Bytes(blob.Data(), blob.Data() + blob.Length()); }

// Copies the whole list into one flat buffer through ReadSlice, so its bytes can be compared
// across chunk boundaries.
Bytes BytesOf(const TXLSBlobList& list) {
    Bytes out(list.TotalSize());
    list.ReadSlice(0, out.data(), out.size());
    return out;
}

// Accepts `budget` bytes in all, then reports short writes; remembers each call.
class LimitedStream : public XLSOutputStream {
public:
    explicit LimitedStream(std::size_t budget) : budget_(budget) {}
    std::size_t Write(const void* data, std::size_t size) override {
        calls.push_back(size);
        // Takes at most what is left of the budget and returns that count, so a caller sees a
        // short write once size exceeds it. calls logs the requested size, not the size accepted.
        const std::size_t take = std::min(size, budget_);
        const auto* p = static_cast<const std::uint8_t*>(data);
        written.insert(written.end(), p, p + take);
        budget_ -= take;
        return take;
    }
    std::uint64_t Position() const override { return written.size(); }
    // Patch always reports failure.
    bool Patch(std::uint64_t, const void*, std::size_t) override { return false; }
    std::vector<std::size_t> calls;
    Bytes written;

private:
    std::size_t budget_;
};

// A record of `body` bytes whose body counts 0, 1, 2, ... (mod 256).
TXLSBlob CountingRecord(std::uint16_t type, std::size_t body) {
    // Record writes the 4-byte header carrying the body length and reserves room for exactly that
    // body; the loop then fills the body.
    TXLSBlob rec = TXLSBlob::Record(type, body);
    for (std::size_t i = 0; i < body; ++i) rec.AddByte(static_cast<std::uint8_t>(i));
    return rec;
}

// Words and dwords go out low byte first, and 1.0 goes out as its 8 IEEE bytes ending F0 3F.
// AddAnsi writes one byte per character with no length or terminator, and AddWide writes two bytes
// per character, so é becomes E9 00.
TEST(TXLSBlob, WritesLittleEndianValues) {
    TXLSBlob blob(0);
    blob.AddWord(0x1234);
    blob.AddDWord(0xA1B2C3D4);
    blob.AddDouble(1.0);
    blob.AddByte(0x7F);
    blob.AddAnsi("Ab");
    blob.AddWide(u"\u00e9Z");
    EXPECT_EQ(BytesOf(blob), (Bytes{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0,    0,    0,   0,   0,
                                    0,    0xF0, 0x3F, 0x7F, 'A',  'b',  0xE9, 0x00, 'Z', 0x00}));
}

TEST(TXLSBlob, RecordHasExactCapacityAndHeader) {
    // Capacity is 20, the 16-byte body plus the 4-byte header, but only the header is written yet;
    // the length field reads 10 00.
    TXLSBlob rec = TXLSBlob::Record(0x0809, 16);
    EXPECT_EQ(rec.Capacity(), 20u);
    EXPECT_EQ(BytesOf(rec), (Bytes{0x09, 0x08, 0x10, 0x00}));
    EXPECT_EQ(rec.RecordBodyLength(), 16u);
}

TEST(TXLSBlob, GrowsToExactlyWhatAWriteNeeds) {
    // Starting from capacity 2, writes needing 6 bytes in all leave capacity at exactly 6, with no
    // spare room.
    TXLSBlob blob(2);
    blob.AddWord(1);
    blob.AddDWord(2);
    EXPECT_EQ(blob.Capacity(), 6u);
    EXPECT_EQ(blob.Length(), 6u);
}

TEST(TXLSBlob, PutWordPatchesAndExtendsUsedLength) {
    TXLSBlob blob = TXLSBlob::Record(0x00FC, 0);
    blob.AddDWord(0);
    // PutWord(2, 4) overwrites the header's length field in place and leaves Length at 8; only a
    // write past the end moves Length.
    blob.PutWord(2, 4);
    EXPECT_EQ(BytesOf(blob), (Bytes{0xFC, 0x00, 0x04, 0x00, 0, 0, 0, 0}));
    blob.PutWord(9, 0xBEEF);  // past the end: the used length follows the write
    EXPECT_EQ(blob.Length(), 11u);
    EXPECT_EQ(blob.Data()[9], 0xEF);
    EXPECT_EQ(blob.Data()[10], 0xBE);
    blob.Reset();
    EXPECT_EQ(blob.Length(), 0u);
}

TEST(TXLSBlob, FillAndSliceAppend) {
    TXLSBlob src(0);
    src.AddAnsi("abcdef");
    TXLSBlob dst(0);
    // Fill writes three 0xAA bytes from offset 0, then AddBlob appends three bytes of src starting
    // at offset 2, which are c, d and e.
    dst.Fill(0, 3, 0xAA);
    dst.AddBlob(src, 2, 3);
    EXPECT_EQ(BytesOf(dst), (Bytes{0xAA, 0xAA, 0xAA, 'c', 'd', 'e'}));
}

TEST(TXLSBlob, WriteReportsShortWrite) {
    TXLSBlob blob(0);
    blob.AddDWord(7);
    // The blob holds 4 bytes: the 100-byte budget takes all of them, while the 3-byte budget takes
    // only 3, so WriteTo returns false.
    LimitedStream full(100), tight(3);
    EXPECT_TRUE(blob.WriteTo(full));
    EXPECT_FALSE(blob.WriteTo(tight));
}

TEST(TXLSBlobList, NewListOpensAChunkOnFirstAppend) {
    // An empty list holds no chunks. The first Append opens one, and a record with an empty body
    // still counts its 4 header bytes.
    TXLSBlobList list;
    EXPECT_EQ(list.ChunkCount(), 0u);
    list.Append(CountingRecord(0x0A, 0));
    EXPECT_EQ(list.ChunkCount(), 1u);
    EXPECT_EQ(list.TotalSize(), 4u);
}

TEST(TXLSBlobList, RecordStraddlesChunks) {
    TXLSBlobList list;
    // A chunk holds 4048 bytes and the first record leaves 8 free. The 10-byte record puts its
    // header and first 4 body bytes in chunk one and its last 2 bytes in a new chunk. ReadSlice
    // reads back across that boundary.
    list.Append(CountingRecord(0x1, 4036));  // 4040 bytes
    ASSERT_EQ(list.TotalSize(), 4040u);
    list.Append(CountingRecord(0x2, 6));  // 10 bytes: 8 fill the chunk, 2 open a new one
    EXPECT_EQ(list.TotalSize(), 4050u);
    EXPECT_EQ(list.ChunkCount(), 2u);
    Bytes tail(10);
    list.ReadSlice(4040, tail.data(), tail.size());
    EXPECT_EQ(tail, (Bytes{0x02, 0x00, 0x06, 0x00, 0, 1, 2, 3, 4, 5}));
}

TEST(TXLSBlobList, AppendListCopiesAndKeepsTheOther) {
    // Appending a copies its bytes onto b: b ends with 5 + 7 = 12 bytes. a stays usable and its
    // later append does not reach b, so a grows to 7 + 4 = 11 bytes.
    TXLSBlobList a, b;
    a.Append(CountingRecord(0x1, 3));
    b.Append(CountingRecord(0x2, 1));
    b.Append(a);
    a.Append(CountingRecord(0x3, 0));
    EXPECT_EQ(BytesOf(b), (Bytes{0x02, 0, 1, 0, 0, 0x01, 0, 3, 0, 0, 1, 2}));
    EXPECT_EQ(a.TotalSize(), 11u);
}

TEST(TXLSBlobList, ReadPastTheEndRaises) {
    // The list holds 6 bytes, so reading 3 bytes from offset 4 would need 7 and throws, and
    // reading 7 bytes from offset 0 throws with the message checked below.
    TXLSBlobList list;
    list.Append(CountingRecord(0x1, 2));
    std::uint8_t out[8];
    EXPECT_THROW(list.ReadSlice(4, out, 3), XLSError);
    try {
        list.ReadSlice(0, out, 7);
    } catch (const XLSError& e) {
        EXPECT_STREQ(e.what(), "XLSBlobList overflow");
    }
}

TEST(TXLSBlobList, WriteStopsAtFirstShortChunk) {
    TXLSBlobList list;
    // Each record is kChunkSize − 4 body bytes plus a 4-byte header, exactly one chunk, so three
    // records make three full chunks.
    for (int i = 0; i < 3; ++i) list.Append(CountingRecord(0x1, TXLSBlobList::kChunkSize - 4));
    ASSERT_EQ(list.ChunkCount(), 3u);
    // With a budget of kChunkSize + 100, the first chunk is written in full and the second is
    // accepted for only 100 bytes. WriteTo then stops, and the third chunk is never passed to
    // Write.
    LimitedStream stream(TXLSBlobList::kChunkSize + 100);
    EXPECT_FALSE(list.WriteTo(stream));
    EXPECT_EQ(stream.calls, (std::vector<std::size_t>{4048, 4048}));  // third chunk never offered

    // With a large budget every chunk is written in order, and the bytes match what ReadSlice
    // returns.
    LimitedStream roomy(1 << 20);
    EXPECT_TRUE(list.WriteTo(roomy));
    EXPECT_EQ(roomy.written, BytesOf(list));
}

// How a body is cut into the record and its CONTINUE records.
struct SplitCase {
    // The body length to split and the expected body length of each piece, in order.
    std::size_t body;
    std::vector<std::size_t> pieces;
};

// Lets gtest name a failing case by its body size rather than by a dump of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << "body " << c.body; }

class RecordSplitting : public ::testing::TestWithParam<SplitCase> {};

// Checks headers (type, then CONTINUE) and that the bodies, joined, are the original body.
void ExpectPieces(const Bytes& bytes, std::uint16_t type, const SplitCase& c) {
    // Walks the joined bytes header by header: the first piece keeps the record's type and every
    // later piece carries 0x003C. body_index checks that the counting pattern runs on across
    // pieces, so no byte is lost or repeated at a cut.
    std::size_t at = 0, body_index = 0;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        ASSERT_LE(at + 4, bytes.size());
        const std::uint16_t t = bytes[at] | (bytes[at + 1] << 8);
        const std::size_t len = bytes[at + 2] | (bytes[at + 3] << 8);
        EXPECT_EQ(t, i == 0 ? type : 0x003C) << "piece " << i;
        EXPECT_EQ(len, c.pieces[i]) << "piece " << i;
        for (std::size_t k = 0; k < len; ++k, ++body_index) {
            ASSERT_EQ(bytes[at + 4 + k], static_cast<std::uint8_t>(body_index));
        }
        at += 4 + len;
    }
    // The pieces must use up the bytes exactly and carry the whole original body between them.
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(body_index, c.body);
}

TEST_P(RecordSplitting, SplitRecordCutsAt8224) {
    const SplitCase& c = GetParam();
    std::vector<TXLSBlob> pieces = SplitRecord(CountingRecord(0x00FC, c.body));
    ASSERT_EQ(pieces.size(), c.pieces.size());
    Bytes joined;
    for (const TXLSBlob& p : pieces) {
        const Bytes b = BytesOf(p);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    ExpectPieces(joined, 0x00FC, c);
}

TEST_P(RecordSplitting, ListAppendSplitMatches) {
    const SplitCase& c = GetParam();
    TXLSBlobList list;
    // AppendSplit must lay out the same pieces inside the list, checked here with type 0x00E5.
    list.AppendSplit(CountingRecord(0x00E5, c.body));
    ExpectPieces(BytesOf(list), 0x00E5, c);
}

// Bodies up to 8224 stay whole, and an empty body still yields one piece. 8225 is one byte over
// and spills 1 byte, 16448 makes exactly two full pieces with no empty third, and 16449 needs a
// third piece.
INSTANTIATE_TEST_SUITE_P(Bodies, RecordSplitting,
                         ::testing::Values(SplitCase{0, {0}}, SplitCase{100, {100}}, SplitCase{8224, {8224}},
                                           SplitCase{8225, {8224, 1}}, SplitCase{16448, {8224, 8224}},
                                           SplitCase{16449, {8224, 8224, 1}}));

// A fixed record and a blob record built from the same values hold the same bytes.
TEST(FixedRecord, MatchesTheBlobsBytes) {
    // The 15-byte body is 2 + 4 + 8 + 1 bytes. The chained writers must produce the blob's bytes,
    // and the header must be type 0x0205 with length 15, both little endian.
    TXLSFixedRecord<15> fixed(0x0205);
    fixed.Word(0x1234).DWord(0x89ABCDEF).Double(-2.5).Byte(0x7F);
    TXLSBlob blob = TXLSBlob::Record(0x0205, 15);
    blob.AddWord(0x1234);
    blob.AddDWord(0x89ABCDEF);
    blob.AddDouble(-2.5);
    blob.AddByte(0x7F);
    ASSERT_EQ(fixed.Size(), blob.Length());
    EXPECT_EQ(Bytes(fixed.Data(), fixed.Data() + fixed.Size()), BytesOf(blob));
    const Bytes head = {0x05, 0x02, 15, 0, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    EXPECT_EQ(Bytes(fixed.Data(), fixed.Data() + head.size()), head);

    TXLSBlobList list;
    // Appending a fixed record to a list must store its bytes unchanged.
    list.Append(fixed);
    EXPECT_EQ(BytesOf(list), BytesOf(blob));
}

}  // namespace
}  // namespace xls
