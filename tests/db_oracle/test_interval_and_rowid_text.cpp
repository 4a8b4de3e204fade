// Values the driver shows as text: intervals and universal rowids, in the
// forms Oracle's own tools show them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/interval_values.h"
#include "db/oracle/rowid_text.h"

namespace vdb::oracle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One decode: wire bytes, the described leading and fraction precisions, and the expected text,
// where nullptr means the decoder must return false.
struct IntervalCase {
    const char* name;
    Bytes wire;
    int leading;
    int fraction;      // DAY TO SECOND only
    const char* text;  // nullptr: rejected
};

// Years are zero-padded to the leading precision, so 4 gives "0300". A leading precision of 0
// gives two digits, and a value wider than the precision is printed in full rather than cut.
// Twelve months, disagreeing signs and a short input are rejected.
TEST(DecodeInterval, YearToMonth) {
    const IntervalCase cases[] = {
        {"2-3", {0x80, 0x00, 0x00, 0x02, 63}, 0, 0, "+02-03"},
        {"-1-6", {0x7F, 0xFF, 0xFF, 0xFF, 54}, 2, 0, "-01-06"},
        {"-0-6 (sign in the months only)", {0x80, 0x00, 0x00, 0x00, 54}, 2, 0, "-00-06"},
        {"wide leading precision", {0x80, 0x00, 0x01, 0x2C, 60}, 4, 0, "+0300-00"},
        {"more digits than the precision", {0x80, 0x00, 0x01, 0x2C, 60}, 2, 0, "+300-00"},
        {"12 months", {0x80, 0x00, 0x00, 0x01, 72}, 2, 0, nullptr},
        {"mixed signs", {0x80, 0x00, 0x00, 0x01, 55}, 2, 0, nullptr},
        {"short", {0x80, 0x00, 0x00, 0x01}, 2, 0, nullptr},
    };
    for (const IntervalCase& c : cases) {
        // SCOPED_TRACE adds the case name to every failure inside this iteration.
        SCOPED_TRACE(c.name);
        std::string text;
        const bool ok = DecodeIntervalYm(c.wire, c.leading, text);
        // Success must match exactly whether an expected text exists; ASSERT stops the test before
        // the text is compared for a mismatched case.
        ASSERT_EQ(ok, c.text != nullptr);
        if (ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(DecodeInterval, DayToSecond) {
    // One value is shared so that these cases differ only in the precisions passed.
    const Bytes one_day_and_a_bit = {0x80, 0x00, 0x00, 0x01, 62, 63, 64, 0x9D, 0xCD, 0x65, 0x00};
    // An undescribed column (0 and -1) prints like DAY(2) TO SECOND(6). Fraction precision 0 drops
    // the point, and 9 pads with zeros. The rejected cases are a 24-hour field, disagreeing signs,
    // nanoseconds worth a full second, and a five-byte YEAR TO MONTH value.
    const IntervalCase cases[] = {
        {"described DAY(2) TO SECOND(6)", one_day_and_a_bit, 2, 6, "+01 02:03:04.500000"},
        {"not described", one_day_and_a_bit, 0, -1, "+01 02:03:04.500000"},
        {"DAY(3) TO SECOND(2)", one_day_and_a_bit, 3, 2, "+001 02:03:04.50"},
        {"no fraction", one_day_and_a_bit, 2, 0, "+01 02:03:04"},
        {"nine fraction digits", one_day_and_a_bit, 2, 9, "+01 02:03:04.500000000"},
        {"minus 1.25 seconds",
         {0x80, 0x00, 0x00, 0x00, 60, 60, 59, 0x71, 0x19, 0x4D, 0x80},
         2,
         6,
         "-00 00:00:01.250000"},
        {"24 hours", {0x80, 0x00, 0x00, 0x00, 84, 60, 60, 0x80, 0x00, 0x00, 0x00}, 2, 6, nullptr},
        {"mixed signs", {0x80, 0x00, 0x00, 0x01, 59, 60, 60, 0x80, 0x00, 0x00, 0x00}, 2, 6, nullptr},
        {"a second of nanoseconds",
         {0x80, 0x00, 0x00, 0x00, 60, 60, 60, 0xBB, 0x9A, 0xCA, 0x00},
         2,
         6,
         nullptr},
        {"YEAR TO MONTH bytes", {0x80, 0x00, 0x00, 0x02, 63}, 2, 6, nullptr},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        const bool ok = DecodeIntervalDs(c.wire, c.leading, c.fraction, text);
        ASSERT_EQ(ok, c.text != nullptr);
        if (ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// The first byte selects the form. 0x01 is physical and prints as the 18-character ROWID text.
// 0x02 is logical and prints '*' then the remaining bytes in base64 without '=' padding, so "abcd"
// gives "YWJjZA" and a lone type byte gives "*". A short physical value and empty input are
// rejected.
TEST(DecodeUrowid, PhysicalAndLogicalForms) {
    struct Case {
        const char* name;
        Bytes wire;
        const char* text;
    };
    const Case cases[] = {
        {"physical, as ROWID shows it",
         {0x01, 0x00, 0x01, 0x1F, 0x87, 0x00, 0x04, 0x00, 0x00, 0x08, 0xCB, 0x00, 0x00},
         "AAAR+HAAEAAAAjLAAA"},
        {"logical, whole groups of three", {0x02, 'a', 'b', 'c'}, "*YWJj"},
        {"logical, one byte over", {0x02, 'a', 'b', 'c', 'd'}, "*YWJjZA"},
        {"logical, two bytes over", {0x02, 0xFF, 0xFE}, "*//4"},
        {"logical, type byte only", {0x02}, "*"},
        {"physical, too short", {0x01, 0x00, 0x01, 0x1F}, nullptr},
        {"empty", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        const bool ok = DecodeUrowid(c.wire, text);
        ASSERT_EQ(ok, c.text != nullptr);
        if (ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
}  // namespace vdb::oracle
