/*
 * Tests TXLSColumnInfoList, which keeps settings only for columns that have an entry and reads
 * every other column in 0..16383 as the defaults. Each change that creates, reformats or removes
 * an entry moves references on the XF list passed in. RecordingXFs logs those calls so the tests
 * can check their exact order. ColumnWidthToUnits and ColumnUnitsToWidth convert between character
 * widths and the stored 16-bit units. Outline levels read one above the stored value.
 */
#include "workbook/column_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xls::TXLSColumnInfo;
using xls::TXLSColumnInfoList;

// Records each reference call as text, so both the order and the arguments can be compared.
class RecordingXFs : public xls::XFReferences {
public:
    void AddRef(std::int32_t index) override { log.push_back("add " + std::to_string(index)); }
    void AddRefs(std::int32_t index, std::int32_t count) override {
        log.push_back("add " + std::to_string(index) + " x" + std::to_string(count));
    }
    void Release(std::int32_t index) override { log.push_back("release " + std::to_string(index)); }
    void Retarget(std::int32_t from, std::int32_t to) override {
        log.push_back("retarget " + std::to_string(from) + "->" + std::to_string(to));
    }
    std::vector<std::string> log;
};

class ColumnInfoTest : public ::testing::Test {
protected:
    RecordingXFs xfs;
    // Declared after xfs, so xfs exists when the list is built from it and outlives the list.
    TXLSColumnInfoList columns{xfs};
};

TEST(ColumnWidthConversion, CharactersToUnits) {
    struct Case {
        double characters;
        std::uint16_t units;
    };
    // Below one character the units are characters*256*1.8, rounded; from one character on they
    // are characters*256 + 182, e.g. 8.43 gives 2158.08 + 182, which rounds to 2340.
    const Case cases[] = {
        {8.43, 2340},
        {10.0, 2742},
        {0.5, 230},   // round(128 * 1.8) = round(230.4)
        {0.25, 115},  // round(64 * 1.8) = round(115.2)
        {0.0, 0},
        {1.0, 438},              // 256 + 0 + 182
        {255.0, 65462},          // 255 * 256 + 182
        {2.0 + 0.5 / 256, 694},  // fraction 0.5 units rounds to even 0
        {2.0 + 1.5 / 256, 696},  // 1.5 rounds to even 2
        {300.0, 11446},          // 300 * 256 + 182 = 76982, kept to 16 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xls::ColumnWidthToUnits(c.characters), c.units) << c.characters;
    }
}

TEST(ColumnWidthConversion, UnitsToCharacters) {
    struct Case {
        std::uint16_t units;
        double characters;
    };
    // The inverse rounds to two decimals: 2340 gives (2340 - 182) / 256 = 8.4297, read as 8.43,
    // while units below 438 are divided by 460.8.
    const Case cases[] = {
        {2340, 8.43},   {2742, 10.0}, {230, 0.5}, {0, 0.0}, {437, 0.95},  // 437 / 460.8 = 0.9483...
        {438, 1.0},                                                       // (438 - 182) / 256
        {65462, 255.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(xls::ColumnUnitsToWidth(c.units), c.characters) << c.units;
    }
}

TEST_F(ColumnInfoTest, NewTableReadsAsDefaults) {
    for (std::int32_t column : {0, 1, 255, 16383}) {
        // A column without an entry reads outline level 1.
        EXPECT_DOUBLE_EQ(columns.Width(column), 8.43) << column;
        EXPECT_EQ(columns.Format(column), 15) << column;
        EXPECT_EQ(columns.OutlineLevel(column), 1) << column;
        EXPECT_FALSE(columns.Hidden(column)) << column;
        EXPECT_FALSE(columns.Exists(column)) << column;
    }
    EXPECT_EQ(columns.Count(), 0);
    // With no entries both bounds read 0, the same as a table whose only entry is column 0.
    EXPECT_EQ(columns.FirstColumn(), 0);
    EXPECT_EQ(columns.LastColumn(), 0);
    EXPECT_EQ(columns.Default().width, 2340);
    EXPECT_EQ(columns.Default().format, 15);
    std::int32_t first = -1, last = -1;
    EXPECT_FALSE(columns.NextRun(0, first, last));
}

TEST_F(ColumnInfoTest, SetWidthHalfCharacterRoundTrips) {
    columns.SetWidth(1, 0.5);
    ASSERT_TRUE(columns.Exists(1));
    EXPECT_EQ(columns.Find(1)->width, 230);
    EXPECT_DOUBLE_EQ(columns.Width(1), 0.5);
    columns.SetWidth(2, 10);
    EXPECT_EQ(columns.Find(2)->width, 2742);
    // Creation moves the bare entry's reference on 15 to the default format.
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 15->15", "retarget 15->15"}));
}

TEST_F(ColumnInfoTest, NewEntryTakesTheDefaultWidth) {
    columns.SetDefaultWidth(10);
    // The default width applies both to new entries and to columns that have none.
    EXPECT_DOUBLE_EQ(columns.DefaultWidth(), 10.0);
    EXPECT_EQ(columns.FindOrCreate(4)->width, 2742);
    EXPECT_DOUBLE_EQ(columns.Width(5), 10.0);
}

TEST_F(ColumnInfoTest, RemovingFirstAndLastMovesTheBounds) {
    for (std::int32_t column : {2, 5, 9}) columns.FindOrCreate(column);
    columns.Remove(2);
    // Removing the first or the last entry recomputes that bound from the entries left.
    EXPECT_EQ(columns.FirstColumn(), 5);
    EXPECT_EQ(columns.LastColumn(), 9);
    columns.Remove(9);
    EXPECT_EQ(columns.FirstColumn(), 5);
    EXPECT_EQ(columns.LastColumn(), 5);
    EXPECT_EQ(columns.Count(), 1);
    columns.Remove(5);
    EXPECT_EQ(columns.FirstColumn(), 0);
    EXPECT_EQ(columns.LastColumn(), 0);
    EXPECT_EQ(columns.Count(), 0);
}

TEST_F(ColumnInfoTest, SetFormatMovesOneReference) {
    columns.SetFormat(3, 40);
    EXPECT_EQ(columns.Format(3), 40);
    columns.SetFormat(3, 41);
    columns.Remove(3);
    EXPECT_EQ(columns.Format(3), 15);
    // Each format change retargets the one reference the entry holds, Remove releases it, and the
    // column then reads the default format again.
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 15->15", "retarget 15->40", "retarget 40->41",
                                                 "release 41"}));
}

TEST_F(ColumnInfoTest, OutlineLevelRules) {
    // Level 1 equals the default, so no entry is created for it.
    columns.SetOutlineLevel(3, 1);
    EXPECT_FALSE(columns.Exists(3));
    columns.SetOutlineLevel(3, 3);
    EXPECT_EQ(columns.Find(3)->outline_level, 2);
    EXPECT_EQ(columns.OutlineLevel(3), 3);
    // Levels 9 and 0 are ignored: column 3 keeps level 3 and column 4 gets no entry.
    columns.SetOutlineLevel(3, 9);
    columns.SetOutlineLevel(4, 0);
    EXPECT_EQ(columns.OutlineLevel(3), 3);
    EXPECT_FALSE(columns.Exists(4));
    // Here RecountOutline returns 2, the stored level of column 3, the only entry.
    EXPECT_EQ(columns.RecountOutline(), 2);
}

TEST_F(ColumnInfoTest, SetAllSetsEverySetting) {
    // Width is given in units, not characters; outline level 2 is stored as 1.
    columns.SetAll(6, 1000, true, 2, 50);
    const TXLSColumnInfo* entry = columns.Find(6);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 1000);
    EXPECT_TRUE(entry->hidden);
    EXPECT_EQ(entry->outline_level, 1);
    EXPECT_EQ(entry->format, 50);

    columns.SetAll(6, -1, false, 1, 51);  // negative width keeps the width
    EXPECT_EQ(entry->width, 1000);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->outline_level, 0);
    EXPECT_EQ(entry->format, 51);
}

TEST_F(ColumnInfoTest, CopyFrom) {
    columns.CopyFrom(3, nullptr);  // no entry, no source: nothing
    EXPECT_FALSE(columns.Exists(3));

    TXLSColumnInfo source;
    source.width = 999;
    source.hidden = true;
    source.outline_level = 4;
    source.format = 60;
    columns.CopyFrom(3, &source);
    ASSERT_TRUE(columns.Exists(3));
    EXPECT_TRUE(columns.Find(3)->SameSettings(source));

    columns.CopyFrom(3, nullptr);  // back to the default settings, entry kept
    ASSERT_TRUE(columns.Exists(3));
    EXPECT_TRUE(columns.Find(3)->SameSettings(columns.Default()));
    // Copying a source retargets the entry's format to the source's, and the reset retargets it
    // back to 15.
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 15->15", "retarget 15->60", "retarget 60->15"}));
}

TEST_F(ColumnInfoTest, NextRunGroupsAdjacentEqualColumns) {
    // Columns 2 to 4 share width 12 and form one run; 5 differs in width and 8 in its hidden flag,
    // so 7 and 8 stand alone.
    for (std::int32_t column : {2, 3, 4, 7}) columns.SetWidth(column, 12);
    columns.SetWidth(5, 13);
    columns.SetHidden(8, true);
    columns.SetWidth(8, 12);
    columns.SetWidth(16383, 12);

    struct Case {
        std::int32_t from, first, last;
    };
    // A start inside a run, as at 3, yields the rest of that run; a start on a gap skips to the
    // next entry, as 6 to 7 and 9 to 16383.
    const Case cases[] = {{0, 2, 4}, {3, 3, 4}, {5, 5, 5}, {6, 7, 7}, {8, 8, 8}, {9, 16383, 16383}};
    for (const Case& c : cases) {
        std::int32_t first = -1, last = -1;
        ASSERT_TRUE(columns.NextRun(c.from, first, last)) << c.from;
        EXPECT_EQ(first, c.first) << c.from;
        EXPECT_EQ(last, c.last) << c.from;
    }
    std::int32_t first = -1, last = -1;
    // Past the last column, or with no entry at or after the start, NextRun returns false.
    EXPECT_FALSE(columns.NextRun(16384, first, last));
    columns.Remove(16383);
    EXPECT_FALSE(columns.NextRun(9, first, last));
}

TEST_F(ColumnInfoTest, OutOfRangeColumnsAreIgnored) {
    // Both lie just outside 0..16383: every setter does nothing and no entry is made, so the XF
    // list is never called.
    for (std::int32_t column : {-1, 16384}) {
        columns.SetWidth(column, 20);
        columns.SetFormat(column, 20);
        columns.SetAll(column, 100, true, 3, 20);
        EXPECT_EQ(columns.FindOrCreate(column), nullptr);
        EXPECT_DOUBLE_EQ(columns.Width(column), 8.43);
        EXPECT_EQ(columns.Format(column), 15);
    }
    EXPECT_EQ(columns.Count(), 0);
    EXPECT_TRUE(xfs.log.empty());
}

}  // namespace
