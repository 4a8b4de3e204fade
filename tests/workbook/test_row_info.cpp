/*
 * Tests the per-row table of a worksheet against an XFReferences implementation that logs each
 * call, so every change in format references can be compared exactly. Rows without an entry read
 * as the table's defaults. Heights convert between points and twips in quarter-point steps.
 * Entries are created on demand and removed, with the first and last row bounds kept up to date,
 * and NextRow walks across gaps. Rows outside 0 to 1048575 are ignored. Outline levels are stored
 * minus one. CopyFrom either copies an entry or resets it, moving its single format reference with
 * one retarget.
 */
#include "workbook/row_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xls::TXLSRowInfo;
using xls::TXLSRowInfoList;

// Records every reference operation so tests can check the exact traffic.
class RecordingXFs : public xls::XFReferences {
public:
    // Each operation appends one string in call order, so tests compare the whole sequence of
    // reference traffic.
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

// rows is constructed from xfs, which is declared first so that it already exists when rows is
// built.
class RowInfoTest : public ::testing::Test {
protected:
    RecordingXFs xfs;
    TXLSRowInfoList rows{xfs};
};

TEST_F(RowInfoTest, NewTableReadsAsDefaults) {
    for (std::int32_t row : {0, 1, 65535, 1048575}) {
        EXPECT_DOUBLE_EQ(rows.Height(row), 12.75) << row;
        EXPECT_EQ(rows.Format(row), 0) << row;
        EXPECT_EQ(rows.OutlineLevel(row), 1) << row;
        EXPECT_FALSE(rows.Hidden(row)) << row;
        EXPECT_FALSE(rows.CustomHeight(row)) << row;
        EXPECT_EQ(rows.Find(row), nullptr) << row;
    }
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(rows.FirstRow(), 0);
    EXPECT_EQ(rows.LastRow(), 0);
    EXPECT_EQ(rows.NextRow(0), -1);
    EXPECT_DOUBLE_EQ(rows.DefaultHeight(), 12.75);

    const TXLSRowInfo& def = rows.Default();
    EXPECT_EQ(def.height, 255);
    EXPECT_TRUE(def.custom_height);
    EXPECT_TRUE(def.height_set);
    EXPECT_FALSE(def.hidden);
    EXPECT_EQ(def.format, 0);
}

TEST(RowHeightConversion, PointsToTwipsRoundsQuartersHalfToEven) {
    struct Case {
        double points;
        std::uint16_t twips;
    };
    const Case cases[] = {
        {12.75, 255},  {56.25, 1125}, {0.0, 0}, {409.0, 8180}, {12.1, 240},  // 0.4 quarter rounds down
        {12.2, 245},                                                         // 0.8 quarter rounds up
        {12.125, 240},                                                       // half a quarter: 0.5 -> 0
        {12.375, 250},                                                       // 1.5 -> 2
        {12.625, 250},                                                       // 2.5 -> 2
        {12.875, 260},                                                       // 3.5 -> 4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xls::RowHeightToTwips(c.points), c.twips) << c.points;
    }
}

// Twips are rounded to the nearest quarter point: 241 twips is 48.2 quarters, giving 12.0; 247 is
// 49.4 quarters, giving 12.25; 248 is 49.6 quarters, giving 12.5.
TEST(RowHeightConversion, TwipsToPointsRoundsToQuarterPoints) {
    struct Case {
        std::uint16_t twips;
        double points;
    };
    const Case cases[] = {{255, 12.75}, {1125, 56.25}, {0, 0.0},   {241, 12.0},
                          {243, 12.25}, {247, 12.25},  {248, 12.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(xls::RowTwipsToHeight(c.twips), c.points) << c.twips;
    }
}

// A hidden row reads as height 0. SetHeight stores 56.25 × 20 = 1125 twips, marks the height as
// custom and set, and clears the hidden flag.
TEST_F(RowInfoTest, SetHeightStoresTwipsAndShowsTheRow) {
    rows.SetHidden(0, true);
    EXPECT_DOUBLE_EQ(rows.Height(0), 0.0);
    rows.SetHeight(0, 56.25);
    const TXLSRowInfo* entry = rows.Find(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->height, 1125);
    EXPECT_TRUE(entry->custom_height);
    EXPECT_TRUE(entry->height_set);
    EXPECT_FALSE(entry->hidden);
    EXPECT_DOUBLE_EQ(rows.Height(0), 56.25);
    EXPECT_TRUE(rows.CustomHeight(0));
}

// After the default height is set to 15 points, a new entry gets 300 twips and format 15, where
// the default entry has format 0. Its height flags are false and its used-column range is -1.
// FindOrCreate returns the same entry for a row that already has one.
TEST_F(RowInfoTest, NewEntryTakesTheDefaultHeightAndIsNotDefault) {
    rows.SetDefaultHeight(15);
    EXPECT_DOUBLE_EQ(rows.DefaultHeight(), 15.0);
    TXLSRowInfo* entry = rows.FindOrCreate(7);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->height, 300);
    EXPECT_FALSE(entry->custom_height);
    EXPECT_FALSE(entry->height_set);
    EXPECT_FALSE(entry->has_format);
    EXPECT_EQ(entry->format, 15);
    EXPECT_EQ(entry->first_used_column, -1);
    EXPECT_EQ(entry->last_used_column, -1);
    // Format 15 and both flags false differ from the default entry.
    EXPECT_FALSE(rows.IsDefault(*entry));
    EXPECT_EQ(rows.FindOrCreate(7), entry);
    EXPECT_EQ(rows.Count(), 1);
}

// Removing the first or last entry moves that bound to the nearest remaining row. When the table
// becomes empty, both bounds return to 0.
TEST_F(RowInfoTest, RemovingFirstAndLastMovesTheBounds) {
    for (std::int32_t row : {2, 5, 9}) rows.FindOrCreate(row);
    EXPECT_EQ(rows.FirstRow(), 2);
    EXPECT_EQ(rows.LastRow(), 9);
    EXPECT_EQ(rows.Count(), 3);

    rows.Remove(2);
    EXPECT_EQ(rows.FirstRow(), 5);
    EXPECT_EQ(rows.LastRow(), 9);
    EXPECT_EQ(rows.Count(), 2);

    rows.Remove(9);
    EXPECT_EQ(rows.FirstRow(), 5);
    EXPECT_EQ(rows.LastRow(), 5);
    EXPECT_EQ(rows.Count(), 1);

    rows.Remove(4);  // absent: nothing happens
    EXPECT_EQ(rows.Count(), 1);

    rows.Remove(5);
    EXPECT_EQ(rows.FirstRow(), 0);
    EXPECT_EQ(rows.LastRow(), 0);
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(rows.Find(5), nullptr);
}

// Rows 3, 70000 and 1048575 are far apart, so each bound must be found again across widely
// separated entries after a removal.
TEST_F(RowInfoTest, RemoveFindsBoundsAcrossLeavesAndMiddles) {
    for (std::int32_t row : {3, 70000, 1048575}) rows.FindOrCreate(row);
    rows.Remove(3);
    EXPECT_EQ(rows.FirstRow(), 70000);
    rows.Remove(1048575);
    EXPECT_EQ(rows.LastRow(), 70000);
    EXPECT_EQ(rows.FirstRow(), 70000);
}

// NextRow(from) returns the first row at or after from that has an entry, and passes that entry
// out through the pointer; it returns -1 and null when none is found. The out-of-range starts -1
// and 1048576 both give -1.
TEST_F(RowInfoTest, NextRowSkipsGaps) {
    for (std::int32_t row : {3, 300, 70000, 1048575}) rows.FindOrCreate(row);
    struct Case {
        std::int32_t from, expected;
    };
    const Case cases[] = {{0, 3}, {3, 3}, {4, 300}, {301, 70000}, {70001, 1048575}, {-1, -1}, {1048576, -1}};
    for (const Case& c : cases) {
        TXLSRowInfo* entry = nullptr;
        EXPECT_EQ(rows.NextRow(c.from, &entry), c.expected) << c.from;
        EXPECT_EQ(entry, c.expected >= 0 ? rows.Find(c.expected) : nullptr) << c.from;
    }
    rows.Remove(1048575);
    EXPECT_EQ(rows.NextRow(70001), -1);
}

// For rows -1 and 1048576, every setter and CopyFrom does nothing, FindOrCreate returns null,
// reads return the defaults, and no reference call is made. The last valid row, 1048575, still
// gets an entry.
TEST_F(RowInfoTest, OutOfRangeRowsAreIgnored) {
    for (std::int32_t row : {-1, 1048576}) {
        rows.SetHeight(row, 30);
        rows.SetHidden(row, true);
        rows.SetFormat(row, 20);
        rows.SetOutlineLevel(row, 3);
        rows.CopyFrom(row, &rows.Default());
        rows.Remove(row);
        EXPECT_EQ(rows.FindOrCreate(row), nullptr);
        EXPECT_DOUBLE_EQ(rows.Height(row), 12.75);
    }
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_TRUE(xfs.log.empty());
    EXPECT_NE(rows.FindOrCreate(1048575), nullptr);
}

// The entry created for row 4 starts at format 15, so one retarget moves its reference to 20.
// Changing the format again is one more retarget, not a release followed by an add. Removing the
// entry releases its current format.
TEST_F(RowInfoTest, SetFormatMovesOneReference) {
    rows.SetFormat(4, 20);
    EXPECT_EQ(rows.Format(4), 20);
    rows.SetFormat(4, 21);
    EXPECT_EQ(rows.Format(4), 21);
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 15->20", "retarget 20->21"}));
    // The entry's reference goes with it.
    rows.Remove(4);
    EXPECT_EQ(xfs.log.back(), "release 21");
}

// The outline_level field holds the level minus one. Levels outside 1 to 8 (0, 9, -1) are ignored.
// RecountOutline returns the highest stored value: 7 for row 6 at level 8, then 2 (row 3) once row
// 6 goes back to level 1.
TEST_F(RowInfoTest, OutlineLevelRules) {
    rows.SetOutlineLevel(3, 1);
    EXPECT_EQ(rows.Find(3), nullptr);  // level 1 never creates an entry

    rows.SetOutlineLevel(3, 3);
    ASSERT_NE(rows.Find(3), nullptr);
    EXPECT_EQ(rows.Find(3)->outline_level, 2);
    EXPECT_EQ(rows.OutlineLevel(3), 3);

    for (std::int32_t ignored : {0, 9, -1}) {
        rows.SetOutlineLevel(3, ignored);
        rows.SetOutlineLevel(4, ignored);
    }
    EXPECT_EQ(rows.OutlineLevel(3), 3);
    EXPECT_EQ(rows.Find(4), nullptr);

    rows.SetOutlineLevel(6, 8);
    EXPECT_EQ(rows.RecountOutline(), 7);
    EXPECT_EQ(rows.HighestOutlineLevel(), 7);
    rows.SetOutlineLevel(6, 1);  // an existing entry goes back to level 1
    EXPECT_EQ(rows.Find(6)->outline_level, 0);
    EXPECT_EQ(rows.RecountOutline(), 2);
}

// Row 3 has no used columns (first_used_column is -1), so resetting it removes the entry
// altogether.
TEST_F(RowInfoTest, CopyFromNoneDropsAnEntryWithoutCells) {
    rows.SetHeight(3, 30);
    rows.CopyFrom(3, nullptr);
    EXPECT_EQ(rows.Find(3), nullptr);
    EXPECT_EQ(rows.Count(), 0);
}

// Here the entry records used columns 2 to 6, so it is kept but reset to the default entry's
// values, and the used columns and height_set stay untouched. Its one format reference moves from
// 20 to 0 with a single retarget.
TEST_F(RowInfoTest, CopyFromNoneResetsAnEntryWithCells) {
    rows.SetHeight(3, 30);
    rows.SetFormat(3, 20);
    rows.SetOutlineLevel(3, 4);
    rows.SetHidden(3, true);
    TXLSRowInfo* entry = rows.Find(3);
    entry->first_used_column = 2;
    entry->last_used_column = 6;
    xfs.log.clear();

    rows.CopyFrom(3, nullptr);
    ASSERT_EQ(rows.Find(3), entry);
    EXPECT_EQ(entry->height, 255);
    EXPECT_TRUE(entry->custom_height);
    EXPECT_EQ(entry->format, 0);
    EXPECT_FALSE(entry->has_format);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->outline_level, 0);
    EXPECT_EQ(entry->first_used_column, 2);
    EXPECT_EQ(entry->last_used_column, 6);
    EXPECT_TRUE(entry->height_set);  // not copied; it came from SetHeight
    EXPECT_TRUE(rows.IsDefault(*entry));
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 20->0"}));
}

// The copy takes height, custom_height, format, has_format, hidden and outline_level. The new
// entry starts at format 15, so its reference moves by one retarget to 33.
TEST_F(RowInfoTest, CopyFromSourceCreatesTheEntry) {
    TXLSRowInfo source;
    source.height = 600;
    source.custom_height = true;
    source.format = 33;
    source.has_format = true;
    source.hidden = true;
    source.outline_level = 5;
    source.height_set = true;
    source.first_used_column = 9;

    rows.CopyFrom(8, &source);
    const TXLSRowInfo* entry = rows.Find(8);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->height, 600);
    EXPECT_TRUE(entry->custom_height);
    EXPECT_EQ(entry->format, 33);
    EXPECT_TRUE(entry->has_format);
    EXPECT_TRUE(entry->hidden);
    EXPECT_EQ(entry->outline_level, 5);
    EXPECT_FALSE(entry->height_set);          // not part of the copy
    EXPECT_EQ(entry->first_used_column, -1);  // kept by the cell store, not copied
    EXPECT_EQ(xfs.log, (std::vector<std::string>{"retarget 15->33"}));

    // Copying from another entry of the same table.
    rows.CopyFrom(9, rows.Find(8));
    EXPECT_EQ(rows.Format(9), 33);
    EXPECT_EQ(rows.Count(), 2);
}

// Hiding a row makes it read as height 0 but keeps its stored height, so showing it again gives 20
// points.
TEST_F(RowInfoTest, HiddenRowReadsAsZeroHeight) {
    rows.SetHeight(2, 20);
    rows.SetHidden(2, true);
    EXPECT_DOUBLE_EQ(rows.Height(2), 0.0);
    EXPECT_TRUE(rows.Hidden(2));
    rows.SetHidden(2, false);
    EXPECT_DOUBLE_EQ(rows.Height(2), 20.0);
}

}  // namespace
