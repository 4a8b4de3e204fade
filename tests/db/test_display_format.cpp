// Number display patterns: thousands grouping, signs and the decimal part.
#include <gtest/gtest.h>

#include <string>

#include "db/display_format.h"

namespace {

struct PatternCase {
    double value;
    const char* pattern;
    const char* text;
};

// A second section after ";" formats negatives without the minus sign, as in (1,234). A value that
// rounds to 0.00 loses its sign, and "#" decimals drop trailing zeros, so 2 with "0.###" is "2".
TEST(FormatNumberPattern, GroupsThousandsAndSignsNegatives) {
    const PatternCase cases[] = {
        {0, "#,##0", "0"},
        {12, "#,##0", "12"},
        {123, "#,##0", "123"},
        {1234, "#,##0", "1,234"},
        {12345, "#,##0", "12,345"},
        {123456, "#,##0", "123,456"},
        {1234567, "#,##0", "1,234,567"},
        {1000000000, "#,##0", "1,000,000,000"},
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-1234, "#,##0;(#,##0)", "(1,234)"},
        {-1.5, "0.00", "-1.50"},
        {-0.001, "0.00", "0.00"},  // rounds to zero: no sign
        {1.5, "0.###", "1.5"},
        {2, "0.###", "2"},
        {1234567, "0", "1234567"},
    };
    // SCOPED_TRACE names the pattern and value in any failure inside the loop.
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(vdb::FormatNumberPattern(c.value, c.pattern), c.text);
    }
}

}  // namespace
