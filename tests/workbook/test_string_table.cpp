/*
 * Tests the shared string table. They cover TextHash's values, how AddString numbers texts from 1
 * and counts references, how released numbers are reused last-freed-first, and how Count falls
 * only when the top number goes. Line-feed flags, hash prefetching, ReplaceString, index growth
 * and SST positions after PrepareForSave are covered too. The WriteSST tests check SST and EXTSST
 * bytes, including where strings break into CONTINUE records at the 8224-byte body limit, and
 * ParseSST reads a written table back the way a reader would, to check every EXTSST entry for 1000
 * texts. Small helpers build and read little-endian bytes and whole records.
 */
#include "workbook/string_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_stream.h"

namespace {

using xls::TXLSStringTable;

// Widens each byte to one UTF-16 unit, which is right only for ASCII input.
std::u16string Text(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
// `prefix` followed by `number`, as a text.
std::u16string Numbered(std::string_view prefix, int number) {
    std::string ascii(prefix);
    ascii += std::to_string(number);
    return Text(ascii);
}

// Writes a list to memory and returns its bytes, failing the test if the write fails.
std::vector<std::uint8_t> Bytes(const xls::TXLSBlobList& list) {
    xls::MemoryOutputStream stream;
    EXPECT_TRUE(list.WriteTo(stream));
    return stream.Bytes();
}

// Little-endian reads and writes, as in the record layout.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}
void PutWide(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (char16_t c : text) Put16(out, c);
}

// The bytes of a record: header then body.
std::vector<std::uint8_t> Record(std::uint16_t type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    Put16(out, type);
    Put16(out, static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(TextHash, HandComputedValues) {
    EXPECT_EQ(xls::TextHash(u""), 0U);
    EXPECT_EQ(xls::TextHash(u"a"), 100U);                     // 97 + 97 div 32
    EXPECT_EQ(xls::TextHash(u"ab"), 3402U);                   // h = 98 + 33 * 97 = 3299; 3299 + 103
    EXPECT_EQ(xls::TextHash(u"Hello, world!"), 2016453525U);  // wraps past 32 bits
}

TEST(StringTable, SameTextIsStoredOnceWithAReferencePerUse) {
    TXLSStringTable table;
    // Numbers start at 1; a repeat of the same text returns its number and adds a reference.
    EXPECT_EQ(table.AddString(u"a"), 1);
    EXPECT_EQ(table.AddString(u"a"), 1);
    EXPECT_EQ(table.AddString(u"a"), 1);
    EXPECT_EQ(table.ReferenceCount(1), 3);
    EXPECT_EQ(table.TotalReferences(), 3);
    EXPECT_EQ(table.UniqueCount(), 1);
    // Count is the highest number in use and UniqueCount the live texts; the two part once a lower
    // number is freed.
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.AddString(u"A"), 2);  // exact comparison
    EXPECT_EQ(table.StringAt(2), u"A");
}

TEST(StringTable, ReleasedNumbersAreReused) {
    TXLSStringTable table;
    for (int i = 1; i <= 7; ++i) ASSERT_EQ(table.AddString(Numbered("t", i)), i);

    // Releasing the only reference frees slot 5: its text reads as empty, but Count stays 7 since
    // 7 is still in use.
    table.ReleaseString(5);
    EXPECT_EQ(table.StringAt(5), u"");
    EXPECT_EQ(table.Count(), 7);
    EXPECT_EQ(table.UniqueCount(), 6);
    EXPECT_EQ(table.AddString(u"new"), 5);
    EXPECT_EQ(table.StringAt(5), u"new");

    // Freeing the top number lowers Count.
    table.ReleaseString(7);
    EXPECT_EQ(table.Count(), 6);
    EXPECT_EQ(table.AddString(u"seven"), 7);

    // Most recently freed first.
    table.ReleaseString(2);
    table.ReleaseString(4);
    EXPECT_EQ(table.AddString(u"x"), 4);
    EXPECT_EQ(table.AddString(u"y"), 2);
    // With no freed number left, the next text gets Count + 1, which is 8.
    EXPECT_EQ(table.AddString(u"z"), 8);
    // A released text is gone from the hash: adding it again gives a new slot.
    EXPECT_EQ(table.AddString(u"t5"), 9);
}

TEST(StringTable, LineFeedIsKnownPerTextAndLeavesWithIt) {
    TXLSStringTable table;
    const std::int32_t plain = table.AddString(u"one line");
    const std::int32_t broken = table.AddString(u"two\nlines");
    EXPECT_FALSE(table.HasLineFeed(plain));
    EXPECT_TRUE(table.HasLineFeed(broken));
    // Number 0 and numbers past the table have no line feed.
    EXPECT_FALSE(table.HasLineFeed(0));
    EXPECT_FALSE(table.HasLineFeed(99));
    table.ReleaseString(broken);
    EXPECT_FALSE(table.HasLineFeed(broken));
    table.AddString(u"third");  // `broken`'s slot, reused
    ASSERT_EQ(table.StringAt(broken), u"third");
    // The reused slot takes the new text's flag, not the old one's.
    EXPECT_FALSE(table.HasLineFeed(broken));
}

// Fetching texts ahead of their look-ups changes nothing and gives back
// hashes that the look-ups can take: with them, stored texts are found and new
// ones are stored once (a plain AddString finds them again). The hand-computed
// hashes come back in the first group of 32 texts and in the last, partial one.
TEST(StringTable, PrefetchingTextsGivesTheirHashesAndChangesNothing) {
    struct Pinned {
        std::u16string_view text;
        std::uint32_t hash;
    };
    const Pinned pinned[] = {{u"", 0}, {u"a", 100}, {u"ab", 3402}, {u"Hello, world!", 2016453525}};
    // Index 66 lies in the last group (64-69) and leaves room for the four pinned texts.
    constexpr std::size_t kLastGroupAt = 66;
    std::vector<std::u16string> owned;
    // Numbers repeat every 50, so texts recur within the list.
    for (int i = 0; i < 70; ++i) owned.push_back(Numbered("text ", i % 50));
    for (std::size_t k = 0; k < std::size(pinned); ++k) {
        owned[k] = pinned[k].text;
        owned[kLastGroupAt + k] = pinned[k].text;
    }
    const std::vector<std::u16string_view> texts(owned.begin(), owned.end());
    // All 50 numbered texts still occur after the overwrites (0-3 come again at 50-53, and 16-19
    // stand at their own indexes), plus the four pinned texts: 54 in all.
    const std::int32_t distinct = 50 + static_cast<std::int32_t>(std::size(pinned));
    // Run once on an empty table and once with the first 40 texts, all distinct, already stored as
    // numbers 1-40.
    for (const std::size_t stored : {std::size_t{0}, std::size_t{40}}) {
        SCOPED_TRACE(stored);
        TXLSStringTable table;
        for (std::size_t i = 0; i < stored; ++i) table.AddString(texts[i]);
        const std::int32_t count = table.Count();
        const std::int32_t references = table.TotalReferences();
        std::vector<std::uint32_t> hashes(texts.size());
        table.PrefetchTexts(texts, hashes.data());
        EXPECT_EQ(table.Count(), count);
        EXPECT_EQ(table.TotalReferences(), references);
        EXPECT_EQ(table.UniqueCount(), count);
        for (std::size_t k = 0; k < std::size(pinned); ++k) {
            EXPECT_EQ(hashes[k], pinned[k].hash) << k;
            EXPECT_EQ(hashes[kLastGroupAt + k], pinned[k].hash) << k;
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The look-up takes the prefetched hash; the plain AddString after it finds the same
            // number only if that hash agrees with the table's own.
            const std::int32_t number = table.AddString(texts[i], hashes[i]);
            if (i < stored) {
                EXPECT_EQ(number, static_cast<std::int32_t>(i) + 1) << i;
            }
            EXPECT_EQ(table.AddString(texts[i]), number) << i;
        }
        EXPECT_EQ(table.UniqueCount(), distinct);
    }
}

TEST(StringTable, ReleaseKeepsTheTextWhileReferenced) {
    TXLSStringTable table;
    table.AddString(u"a");
    table.AddString(u"a");
    table.ReleaseString(1);
    EXPECT_EQ(table.StringAt(1), u"a");
    EXPECT_EQ(table.ReferenceCount(1), 1);
    EXPECT_EQ(table.TotalReferences(), 1);
    EXPECT_EQ(table.UniqueCount(), 1);
    table.ReleaseString(1);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.TotalReferences(), 0);
    table.ReleaseString(1);  // no reference left: nothing
    // Negative, zero and unused numbers are ignored.
    for (std::int32_t bad : {-1, 0, 2, 1000}) table.ReleaseString(bad);
    EXPECT_EQ(table.TotalReferences(), 0);
    EXPECT_EQ(table.UniqueCount(), 0);
}

TEST(StringTable, AscendingReleaseLowersTheCountOnlyFromTheTop) {
    TXLSStringTable table;
    for (int i = 1; i <= 400; ++i) table.AddString(Text(std::to_string(i)));
    // Released from the bottom up, only the last release frees the top number, so Count falls
    // once, to 399, and the freed numbers below it stay on the free list.
    for (int i = 1; i <= 400; ++i) table.ReleaseString(i);
    EXPECT_EQ(table.UniqueCount(), 0);
    EXPECT_EQ(table.Count(), 399);
    EXPECT_EQ(table.AddString(u"again"), 399);  // top of the free list
    EXPECT_EQ(table.AddString(u"more"), 398);
}

TEST(StringTable, DescendingReleaseEmptiesTheTable) {
    TXLSStringTable table;
    for (int i = 1; i <= 400; ++i) table.AddString(Text(std::to_string(i)));
    // Each release frees the current top, so Count falls step by step to 0 and numbering starts
    // over at 1.
    for (int i = 400; i >= 1; --i) table.ReleaseString(i);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.AddString(u"first"), 1);
}

TEST(StringTable, ReplaceString) {
    TXLSStringTable table;
    table.AddString(u"old");
    table.AddString(u"new");
    // Number 1 loses its reference and 2 gains one.
    table.ReplaceString(1, 2);
    EXPECT_EQ(table.ReferenceCount(1), 0);
    EXPECT_EQ(table.ReferenceCount(2), 2);
    EXPECT_EQ(table.TotalReferences(), 2);

    table.ReplaceString(0, 2);  // no old text
    EXPECT_EQ(table.ReferenceCount(2), 3);

    table.ReplaceString(2, 2);  // same text: kept
    EXPECT_EQ(table.ReferenceCount(2), 3);
    EXPECT_EQ(table.StringAt(2), u"new");

    // The old text still loses a reference when the new number is unknown.
    table.ReplaceString(2, 99);  // nothing to take
    EXPECT_EQ(table.ReferenceCount(2), 2);
    EXPECT_EQ(table.TotalReferences(), 2);
}

TEST(StringTable, IndexDoublesBeforeAnInsertionThatWouldFillMoreThanThreeQuarters) {
    TXLSStringTable table;
    EXPECT_EQ(table.IndexSize(), 0U);  // nothing held before the first text
    // 12 texts fill 16 slots to exactly three quarters, which is allowed.
    for (int i = 0; i < 12; ++i) table.AddString(Numbered("s", i));
    EXPECT_EQ(table.IndexSize(), 16U);
    // A 13th would make 13 of 16, above three quarters, so the index doubles before inserting.
    table.AddString(u"thirteenth");
    EXPECT_EQ(table.IndexSize(), 32U);
    table.AddString(u"s0");  // a hit inserts nothing
    EXPECT_EQ(table.IndexSize(), 32U);
}

TEST(StringTable, ManyTextsSurviveGrowthAndReuse) {
    TXLSStringTable table;
    const int n = 20000;
    for (int i = 0; i < n; ++i) ASSERT_EQ(table.AddString(Numbered("text ", i)), i + 1);
    // Frees the odd numbers 1, 3, ..., 19999.
    for (int i = 0; i < n; i += 2) table.ReleaseString(i + 1);
    for (int i = 1; i < n; i += 2) {
        // The even-numbered texts are still held, so adding them again returns their number with a
        // second reference.
        ASSERT_EQ(table.AddString(Numbered("text ", i)), i + 1);
        ASSERT_EQ(table.ReferenceCount(i + 1), 2);
    }
    EXPECT_EQ(table.UniqueCount(), n / 2);
    EXPECT_EQ(table.TotalReferences(), n);
    // 20000 texts outgrew 16384 slots (three quarters is 12288) but fit in 32768; releasing half
    // does not shrink the index.
    EXPECT_EQ(table.IndexSize(), 32768U);
}

TEST(StringTable, SSTPositionsFollowStringNumbersSkippingFreeSlots) {
    TXLSStringTable table;
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"}) table.AddString(text);
    EXPECT_EQ(table.SSTPosition(1), -1);  // not prepared yet
    table.ReleaseString(2);
    // Positions count live texts in number order: 1, 3, 4 and 5 get 0-3, while freed 2 gets -1,
    // and 0 and 6 lie outside the table.
    table.PrepareForSave();
    const std::int32_t expected[] = {-1, 0, -1, 1, 2, 3, -1};
    for (std::int32_t number = 0; number <= 6; ++number) {
        EXPECT_EQ(table.SSTPosition(number), expected[number]) << number;
    }
    EXPECT_EQ(table.StringAt(0), u"");
    // Out-of-range numbers read as empty text.
    EXPECT_EQ(table.StringAt(6), u"");

    // A number freed and taken by a new text has no position until the next
    // preparation, in both views of the positions.
    table.ReleaseString(4);
    ASSERT_EQ(table.AddString(u"new"), 4);
    EXPECT_EQ(table.SSTPosition(4), -1);
    EXPECT_EQ(table.SSTPositions()[4], -1);
    table.PrepareForSave();
    EXPECT_EQ(table.SSTPosition(4), 2);
    EXPECT_EQ(table.SSTPositions()[4], 2);
}

TEST(StringTableSST, NoTextsWriteNothing) {
    TXLSStringTable table;
    xls::TXLSBlobList list;
    table.WriteSST(list, 100);
    EXPECT_EQ(list.TotalSize(), 0U);

    table.AddString(u"gone");
    table.ReleaseString(1);
    // A table whose texts were all released writes nothing either.
    table.WriteSST(list, 100);
    EXPECT_EQ(list.TotalSize(), 0U);
}

TEST(StringTableSST, SmallTableBytes) {
    TXLSStringTable table;
    table.AddString(u"ab");
    table.AddString(u"ab");
    table.AddString(u"c");
    xls::TXLSBlobList list;
    // The base is the stream offset where the SST record starts; EXTSST entries are absolute
    // offsets built from it.
    table.WriteSST(list, 0x1000);

    const std::vector<std::uint8_t> expected = {
        0xFC, 0x00, 0x14, 0x00,             // SST, body 20
        0x03, 0x00, 0x00, 0x00,             // total references 3
        0x02, 0x00, 0x00, 0x00,             // unique 2
        0x02, 0x00, 0x01, 'a',  0, 'b', 0,  // "ab"
        0x01, 0x00, 0x01, 'c',  0,          // "c"
        0xFF, 0x00, 0x0A, 0x00,             // EXTSST, body 10
        0x08, 0x00,                         // 8 strings per bucket
        0x0C, 0x10, 0x00, 0x00,             // "ab" at stream offset 0x1000 + 12
        0x0C, 0x00, 0x00, 0x00,             // 12 bytes into its record
    };
    EXPECT_EQ(Bytes(list), expected);
}

TEST(StringTableSST, FiveThousandCharactersSplitIntoAContinue) {
    TXLSStringTable table;
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char16_t>(u'A' + i % 26));
    table.AddString(text);
    xls::TXLSBlobList list;
    table.WriteSST(list, 500);

    std::vector<std::uint8_t> sst_body;
    Put32(sst_body, 1);
    Put32(sst_body, 1);
    Put16(sst_body, 5000);
    sst_body.push_back(0x01);
    PutWide(sst_body, std::u16string_view(text).substr(0, 4106));
    // 8 count bytes, 3 of string header, then as many whole characters as fit in 8224: 4106 of
    // them, leaving one byte, too few for another.
    ASSERT_EQ(sst_body.size(), 8223U);  // 8 + 3 + 8212

    // A string that goes on into a CONTINUE starts it with a flag byte, then the remaining 894
    // characters.
    std::vector<std::uint8_t> continue_body = {0x01};
    PutWide(continue_body, std::u16string_view(text).substr(4106));
    ASSERT_EQ(continue_body.size(), 1789U);  // 1 + 894 * 2

    std::vector<std::uint8_t> ext_body;
    Put16(ext_body, 8);
    // The one string sits 12 bytes into the SST record: 4 of header and 8 of counts.
    Put32(ext_body, 500 + 12);
    Put16(ext_body, 12);
    Put16(ext_body, 0);

    std::vector<std::uint8_t> expected = Record(0x00FC, sst_body);
    const auto cont = Record(0x003C, continue_body);
    const auto ext = Record(0x00FF, ext_body);
    expected.insert(expected.end(), cont.begin(), cont.end());
    expected.insert(expected.end(), ext.begin(), ext.end());
    EXPECT_EQ(Bytes(list), expected);
}

TEST(StringTableSST, AStringStartsInANewRecordWhenLessThanFiveBytesAreLeft) {
    // 8 + 3 + 2 * 4105 = 8221 body bytes: 3 left.
    TXLSStringTable table;
    table.AddString(std::u16string(4105, u'z'));
    table.AddString(u"xy");
    xls::TXLSBlobList list;
    table.WriteSST(list, 0);
    const std::vector<std::uint8_t> bytes = Bytes(list);
    ASSERT_EQ(U16(bytes, 2), 8221);
    const std::size_t next = 4 + 8221;
    // With 3 bytes left, "xy" moves whole into a CONTINUE of 7 bytes: 2 of length, the flag and 2
    // characters, with no extra flag byte since the string starts there.
    const std::vector<std::uint8_t> cont = {0x3C, 0x00, 0x07, 0x00, 0x02, 0x00, 0x01, 'x', 0x00, 'y', 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + next, bytes.begin() + next + 11), cont);
}

TEST(StringTableSST, FiveBytesLeftTakeTheHeaderAndOneCharacter) {
    // 8 + 3 + 2 * 4104 = 8219 body bytes: 5 left.
    TXLSStringTable table;
    table.AddString(std::u16string(4104, u'z'));
    table.AddString(u"xyz");
    xls::TXLSBlobList list;
    table.WriteSST(list, 0);
    const std::vector<std::uint8_t> bytes = Bytes(list);
    // 8219 plus 3 of header plus 2 for 'x' makes 8224 and fills the record.
    ASSERT_EQ(U16(bytes, 2), 8224);
    const std::vector<std::uint8_t> tail = {0x03, 0x00, 0x01, 'x', 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4 + 8219, bytes.begin() + 4 + 8224), tail);
    const std::size_t next = 4 + 8224;
    // The rest of "xyz" resumes after a fresh flag byte with 'y' and 'z'.
    const std::vector<std::uint8_t> cont = {0x3C, 0x00, 0x05, 0x00, 0x01, 'y', 0x00, 'z', 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + next, bytes.begin() + next + 9), cont);
}

TEST(StringTableSST, AnEmptyStringFitsInThreeBytes) {
    TXLSStringTable table;
    table.AddString(std::u16string(4105, u'z'));
    table.AddString(u"");
    table.AddString(u"q");
    xls::TXLSBlobList list;
    table.WriteSST(list, 0);
    const std::vector<std::uint8_t> bytes = Bytes(list);
    // 8221 plus the empty string's 3-byte header makes 8224, so "q" starts the CONTINUE.
    ASSERT_EQ(U16(bytes, 2), 8224);
    const std::size_t next = 4 + 8224;
    const std::vector<std::uint8_t> cont = {0x3C, 0x00, 0x05, 0x00, 0x01, 0x00, 0x01, 'q', 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + next, bytes.begin() + next + 9), cont);
}

// Reads the SST back the way a reader does, noting where each string starts.
struct ParsedSST {
    std::uint32_t total = 0, unique = 0;
    std::vector<std::u16string> strings;
    std::vector<std::uint32_t> string_offsets;  // stream offset of each string's first byte
    std::vector<std::uint32_t> string_records;  // stream offset of its record's header
    // Per EXTSST entry: a string's absolute offset and its distance from the header of the record
    // it starts in.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> extsst;
    std::uint16_t bucket = 0;
};

// Splits the bytes into records by their length fields, walks the SST strings across CONTINUE
// records, then reads 8-byte EXTSST entries, which may run into CONTINUEs as well.
ParsedSST ParseSST(const std::vector<std::uint8_t>& bytes, std::uint32_t base) {
    struct Rec {
        std::uint16_t type;
        std::size_t header, body, length;
    };
    std::vector<Rec> records;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = U16(bytes, at + 2);
        records.push_back({U16(bytes, at), at, at + 4, length});
        at += 4 + length;
    }
    ParsedSST out;
    std::size_t r = 0;
    EXPECT_EQ(records[0].type, 0x00FC);
    out.total = U32(bytes, records[0].body);
    out.unique = U32(bytes, records[0].body + 4);
    std::size_t at = records[0].body + 8;
    auto record_end = [&] { return records[r].body + records[r].length; };
    for (std::uint32_t s = 0; s < out.unique; ++s) {
        // A string that begins at a record's end opens the next CONTINUE with its own header and
        // no flag byte.
        if (at == record_end()) {
            ++r;
            EXPECT_EQ(records[r].type, 0x003C);
            at = records[r].body;
        }
        out.string_offsets.push_back(static_cast<std::uint32_t>(base + at));
        out.string_records.push_back(static_cast<std::uint32_t>(base + records[r].header));
        std::size_t left = U16(bytes, at);
        EXPECT_EQ(bytes[at + 2], 0x01);
        at += 3;
        std::u16string text;
        while (left > 0) {
            // A string broken mid-text resumes after a flag byte in the next record.
            if (at == record_end()) {
                ++r;
                EXPECT_EQ(records[r].type, 0x003C);
                at = records[r].body;
                EXPECT_EQ(bytes[at], 0x01);
                ++at;
            }
            text.push_back(static_cast<char16_t>(U16(bytes, at)));
            at += 2;
            --left;
        }
        out.strings.push_back(std::move(text));
    }
    // The last string must end exactly at its record's end, with EXTSST next.
    EXPECT_EQ(at, record_end());
    ++r;
    EXPECT_EQ(records[r].type, 0x00FF);
    out.bucket = U16(bytes, records[r].body);
    at = records[r].body + 2;
    for (; r < records.size(); ++r) {
        if (records[r].type == 0x003C) at = records[r].body;
        // Each entry is 8 bytes: a 4-byte offset, a 2-byte in-record offset, and 2 bytes that are
        // not read.
        for (; at < record_end(); at += 8) out.extsst.emplace_back(U32(bytes, at), U16(bytes, at + 4));
    }
    return out;
}

TEST(StringTableSST, ExtSSTPointsAtEveryEighthStringFor1000Texts) {
    TXLSStringTable table;
    std::vector<std::u16string> texts;
    for (int i = 0; i < 1000; ++i) {
        // Lengths 10..190 so that strings straddle record boundaries.
        std::string text = "string " + std::to_string(i) + " ";
        text.append(static_cast<std::size_t>(i * 37 % 180), static_cast<char>('a' + i % 26));
        texts.push_back(Text(text));
        table.AddString(texts.back());
    }
    table.AddString(texts[3]);  // a second reference: one more in the total only
    xls::TXLSBlobList list;
    // A large base shows that EXTSST offsets are absolute.
    const std::uint32_t base = 123456;
    table.WriteSST(list, base);

    const ParsedSST sst = ParseSST(Bytes(list), base);
    EXPECT_EQ(sst.total, 1001U);
    EXPECT_EQ(sst.unique, 1000U);
    EXPECT_EQ(sst.strings, texts);
    EXPECT_EQ(sst.bucket, 8);
    ASSERT_EQ(sst.extsst.size(), 125U);  // positions 0, 8, ..., 992
    for (std::size_t i = 0; i < sst.extsst.size(); ++i) {
        const std::size_t k = i * 8;
        EXPECT_EQ(sst.extsst[i].first, sst.string_offsets[k]) << k;
        EXPECT_EQ(sst.extsst[i].second, sst.string_offsets[k] - sst.string_records[k]) << k;
    }
}

TEST(StringTableSST, TextsBeyond65535CharactersAreCut) {
    TXLSStringTable table;
    table.AddString(std::u16string(70000, u'w'));
    xls::TXLSBlobList list;
    table.WriteSST(list, 0);
    const ParsedSST sst = ParseSST(Bytes(list), 0);
    ASSERT_EQ(sst.strings.size(), 1U);
    // The length field is 16 bits, so 70000 characters are cut to 65535.
    EXPECT_EQ(sst.strings[0], std::u16string(65535, u'w'));
}

}  // namespace
