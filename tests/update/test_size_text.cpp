// Sizes as the log writes them, file sizes, and the announced length.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/update_test_support.h"
#include "update/content_length.h"
#include "update/size_text.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;

// A unit is used only once the count exceeds 1024 of the unit below, so 1024 stays in bytes and
// 1025 becomes 1 KB. Values are rounded to two decimals with trailing zeros dropped. For example,
// 1234 / 1024 = 1.205 gives 1.21, and 2147483647 gives 1.99999 GB, shown as 2.
TEST(SizeToText, ScalesAndTrimsAsTheLogShowsIt) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {700, "700 bytes"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1152, "1.13 KB"},  // 1.125: halves round away from zero
        {1234, "1.21 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {5767168, "5.5 MB"},
        {1073741824, "1024 MB"},
        {1073741825, "1 GB"},
        {2147483647, "2 GB"},
        {-5, "-5 bytes"},
        // Taken as a signed 32-bit number.
        {4294967296LL + 700, "700 bytes"},
        {2147483648LL, "-2147483648 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeToText(c.count), c.text) << c.count;
}

// A missing file gives -1, which keeps it apart from an empty file's 0.
TEST(GetFileSize64, SizeOrMinusOne) {
    TempFolder scratch;
    WriteBytes(scratch.path() / "empty", "");
    WriteBytes(scratch.path() / "five", "12345");
    EXPECT_EQ(GetFileSize64(scratch.path() / "empty"), 0);
    EXPECT_EQ(GetFileSize64(scratch.path() / "five"), 5);
    EXPECT_EQ(GetFileSize64(scratch.path() / "missing"), -1);
}

// Only leading whitespace, one sign and decimal digits to the end are accepted. Trailing
// characters, hex prefixes, empty text and values outside the int32 range all give 0 instead of a
// partial or clamped number.
TEST(ParseInt32OrZero, LeadingSpacesAndSignOnly) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"1234", 1234},
        {" 1234", 1234},
        {"\t 7", 7},
        {"-5", -5},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"99999999999", 0},
        {"12 ", 0},
        {"1a", 0},
        {"", 0},
        {" ", 0},
        {"-", 0},
        {"0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInt32OrZero(c.text), c.value) << '"' << c.text << '"';
}

// The name is matched regardless of case. A value that is not a number gives 0, and no matching
// line gives nullopt, so a bad length stays distinct from an absent one.
TEST(AnnouncedLength, FirstLineThatNamesIt) {
    EXPECT_EQ(AnnouncedLength({"Server: test", "content-length: 42", "Content-Length: 7"}), 42);
    EXPECT_EQ(AnnouncedLength({"CONTENT-LENGTH:99"}), 99);
    // Any line that contains the name counts, as the first one found.
    EXPECT_EQ(AnnouncedLength({"X-Original-Content-Length: 3", "Content-Length: 7"}), 3);
    EXPECT_EQ(AnnouncedLength({"Content-Length: lots"}), 0);
    EXPECT_EQ(AnnouncedLength({"Server: test", "Content-Type: text/plain"}), std::nullopt);
    EXPECT_EQ(AnnouncedLength({}), std::nullopt);
}

}  // namespace
}  // namespace velora::update
