// The preview grid's rows without a toolkit: read on demand without moving
// the dataset, left alone while an export walks it, kept up to a bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_dataset.h"
#include "ui/dataset_rows.h"

namespace velora::ui {
namespace {

using testsupport::Column;
using testsupport::FakeDataset;
using testsupport::Value;

// Builds a dataset with a text column KODE holding K0, K1, ... and a right-aligned integer column
// JUMLAH that is null wherever the index is divisible by 3, so rows 0, 3 and 6 have no amount.
FakeDataset Numbered(std::int64_t records) {
    Column code{.name = "KODE"};
    Column amount{.name = "JUMLAH", .kind = vdb::FieldKind::kInteger, .alignment = vdb::Alignment::kRight};
    for (std::int64_t i = 0; i < records; ++i) {
        code.values.push_back(Value{"K" + std::to_string(i)});
        // Made in place: moving a conditional's variant trips g++ 12's
        // -Wmaybe-uninitialized.
        if (i % 3 == 0) {
            amount.values.emplace_back();  // null
        } else {
            amount.values.emplace_back(i);
        }
    }
    return FakeDataset({code, amount});
}

TEST(DatasetRows, ColumnsAndRowsComeFromTheFieldsWithNullsBlank) {
    FakeDataset dataset = Numbered(5);
    DatasetRows rows(&dataset);
    ASSERT_EQ(rows.Columns().size(), 2u);
    EXPECT_EQ(rows.Columns()[0].title, "KODE");
    EXPECT_EQ(rows.Columns()[1].alignment, vdb::Alignment::kRight);
    EXPECT_EQ(rows.RowCount(), 5);
    // Row 3's amount is null (3 % 3 == 0) and shows as an empty string, while row 4 shows 4.
    EXPECT_EQ(rows.Row(3), (std::vector<std::string>{"K3", ""}));
    EXPECT_EQ(rows.Row(4), (std::vector<std::string>{"K4", "4"}));
    EXPECT_TRUE(rows.Row(5).empty()) << "past the last record";
}

TEST(DatasetRows, ReadingARowLeavesTheCurrentRecordAndEndOfData) {
    FakeDataset dataset = Numbered(10);
    DatasetRows rows(&dataset);
    dataset.MoveTo(2);
    // Reading row 7 means visiting another record, and the checks below prove the dataset returns
    // to record 2.
    rows.Row(7);
    EXPECT_EQ(dataset.RecordIndex(), 2);
    EXPECT_FALSE(dataset.Eof());
    dataset.MoveTo(9);
    dataset.Next();  // past the end
    ASSERT_TRUE(dataset.Eof());
    // Reading a row while past the end must restore both the record index and the Eof state.
    rows.Row(1);
    EXPECT_EQ(dataset.RecordIndex(), 9);
    EXPECT_TRUE(dataset.Eof());
    // Two Row calls were made, so exactly two bookmarks must have been freed.
    EXPECT_EQ(dataset.FreedBookmarks(), 2);
}

TEST(DatasetRows, WhileFrozenOrControlsDisabledOnlyRowsReadBeforeShow) {
    FakeDataset dataset = Numbered(10);
    DatasetRows rows(&dataset);
    // Row 1 is read before freezing and so is cached, while row 2 never is, so only row 1 can come
    // back while frozen.
    rows.Row(1);
    rows.SetFrozen(true);
    dataset.MoveTo(4);
    EXPECT_EQ(rows.Row(1)[0], "K1");
    EXPECT_TRUE(rows.Row(2).empty());
    rows.SetFrozen(false);
    // Disabled controls, as during an export's walk, also keep uncached rows empty even when the
    // rows are not frozen.
    dataset.DisableControls();
    EXPECT_TRUE(rows.Row(2).empty());
    EXPECT_EQ(dataset.RecordIndex(), 4) << "the export's walk is not disturbed";
    dataset.EnableControls();
    // Once controls are enabled again, the uncached row is read from the dataset.
    EXPECT_EQ(rows.Row(2)[0], "K2");
}

TEST(DatasetRows, SyncFollowsOpenAndCloseAndForgetsRows) {
    FakeDataset dataset = Numbered(4);
    DatasetRows rows(&dataset);
    // Nothing has changed since construction, so Sync has nothing to report.
    EXPECT_FALSE(rows.Sync()) << "nothing changed";
    dataset.SetActive(false);
    // Row notices the closed dataset by itself, before Sync has run.
    EXPECT_TRUE(rows.Row(0).empty()) << "closed before Sync: nothing of the old result";
    EXPECT_TRUE(rows.Sync());
    EXPECT_EQ(rows.RowCount(), 0);
    EXPECT_TRUE(rows.Columns().empty());
    dataset.SetActive(true);
    EXPECT_TRUE(rows.Sync());
    EXPECT_EQ(rows.RowCount(), 4);
}

TEST(DatasetRows, KeepsOnlyTheMostRecentlyReadRows) {
    // Reads bound + 1 rows, one more than the cache holds, then freezes so that only cached rows
    // can come back. Row 0, read first, must have been dropped.
    const auto bound = static_cast<std::int64_t>(DatasetRows::kCachedRows);
    FakeDataset dataset = Numbered(bound + 1);
    DatasetRows rows(&dataset);
    for (std::int64_t row = 0; row <= bound; ++row) rows.Row(row);
    rows.SetFrozen(true);
    EXPECT_TRUE(rows.Row(0).empty()) << "the oldest went";
    EXPECT_EQ(rows.Row(1)[0], "K1");
    EXPECT_EQ(rows.Row(bound)[0], "K" + std::to_string(bound));
}

}  // namespace
}  // namespace velora::ui
