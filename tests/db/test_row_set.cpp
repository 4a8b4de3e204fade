// The compact row store: what goes in comes out, read in order or by jumps
// across the checkpoint rows, with repeated, inline, long and NULL values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "db/row_set.h"

namespace {

using vdb::RowSet;

// Row r of the test data: a value repeated in runs of 7 rows, an integer
// changing every row, a double, an inline text, a long text shared by many
// rows, and a column that is NULL on every third row.
struct Expected {
    std::int64_t run;
    std::int64_t integer;
    double real;
    std::string short_text;
    std::string long_text;
    bool null;
};

Expected Make(std::int64_t r) {
    return {r / 7,
            (r % 2 ? -1 : 1) * r * 1'000'000'007,
            r == 50 ? -0.0 : r / 4.0,
            std::string(static_cast<std::size_t>(r % 9), 'x'),
            "a long product name number " + std::to_string(r % 5),
            r % 3 == 0};
}

std::vector<vdb::ColumnDescription> Columns() {
    std::vector<vdb::ColumnDescription> columns;
    for (const char* name : {"RUN", "INT", "REAL", "SHORT", "LONG", "MAYBE"})
        columns.push_back({name, vdb::OracleType::Number(), vdb::FieldKind::kFloat});
    return columns;
}

void Check(const RowSet::Cell* cells, std::int64_t r) {
    const Expected e = Make(r);
    EXPECT_EQ(cells[0].tag, RowSet::Tag::kInteger);
    EXPECT_EQ(cells[0].integer, e.run) << r;
    EXPECT_EQ(cells[1].integer, e.integer) << r;
    EXPECT_EQ(cells[2].tag, RowSet::Tag::kDouble);
    EXPECT_EQ(cells[2].real, e.real) << r;
    EXPECT_EQ(std::signbit(cells[2].real), std::signbit(e.real)) << r;
    EXPECT_EQ(cells[3].tag, RowSet::Tag::kText);
    EXPECT_EQ(cells[3].text, e.short_text) << r;
    EXPECT_EQ(cells[4].text, e.long_text) << r;
    if (e.null) {
        EXPECT_EQ(cells[5].tag, RowSet::Tag::kNull) << r;
    } else {
        EXPECT_EQ(cells[5].tag, RowSet::Tag::kDateTime) << r;
        EXPECT_EQ(cells[5].real, 40000.5) << r;
    }
}

class RowSetTest : public ::testing::Test {
protected:
    RowSetTest() : rows_(Columns()) {
        for (std::int64_t r = 0; r < kRows; ++r) {
            const Expected e = Make(r);
            rows_.AddInteger(e.run);
            rows_.AddInteger(e.integer);
            rows_.AddDouble(e.real);
            const std::string short_copy = e.short_text;  // the caller's buffer goes away
            rows_.AddText(short_copy);
            rows_.AddText(std::string(e.long_text));
            if (e.null)
                rows_.AddNull();
            else
                rows_.AddDateTime(40000.5);
        }
    }

    static constexpr std::int64_t kRows = 100;
    RowSet rows_;
};

TEST_F(RowSetTest, ReadsBackInOrder) {
    ASSERT_EQ(rows_.row_count(), kRows);
    vdb::RowCursor cursor(rows_);
    for (std::int64_t r = 0; r < kRows; ++r) {
        const RowSet::Cell cells[6] = {cursor.At(r, 0), cursor.At(r, 1), cursor.At(r, 2),
                                       cursor.At(r, 3), cursor.At(r, 4), cursor.At(r, 5)};
        Check(cells, r);
    }
    EXPECT_EQ(rows_.MaxTextLength(3), 8u);
    EXPECT_EQ(rows_.MaxTextLength(4), 28u);
}

TEST_F(RowSetTest, ReadsBackByJumpsAcrossCheckpoints) {
    vdb::RowCursor cursor(rows_);
    for (std::int64_t r : {77, 5, 64, 63, 31, 32, 33, 99, 0, 50, 96, 1}) {
        const RowSet::Cell cells[6] = {cursor.At(r, 0), cursor.At(r, 1), cursor.At(r, 2),
                                       cursor.At(r, 3), cursor.At(r, 4), cursor.At(r, 5)};
        Check(cells, r);
    }
}

TEST(RowSet, RepeatedValuesTakeNoRoomAndLongTextsAreStoredOnce) {
    std::vector<vdb::ColumnDescription> columns = {
        {"A", vdb::OracleType::Varchar2(100), vdb::FieldKind::kString}};
    RowSet same(columns), distinct(columns);
    const std::string text(60, 'n');
    for (int r = 0; r < 10000; ++r) {
        same.AddText(text);
        distinct.AddText(text + std::to_string(r % 2));  // alternating: never equal to the row above
    }
    // Both: an 8-byte row start per row. Same as above: one tag byte per
    // row, except the 313 checkpoint rows (every 32nd), which hold a tag and
    // a pointer; the text once (4-byte length + 60). Alternating: a tag and a
    // pointer per row; two texts of 61 bytes once each.
    EXPECT_EQ(same.MemoryUsage(), 80000u + 313u * 9 + 9687u * 1 + 64);
    EXPECT_EQ(distinct.MemoryUsage(), 80000u + 10000u * 9 + 2 * 65);
}

}  // namespace
