// The fallback for a code page nothing can convert: ASCII stays, every other
// byte is one U+FFFD.

#include "encoding/ascii_only.h"

#include <gtest/gtest.h>

namespace velora::encoding {
namespace {

TEST(AsciiOnly, AsciiStaysAndEveryOtherByteIsUnknown) {
    EXPECT_EQ(DecodeAsciiOnly("Caf\xE9 \x80!"), u"Caf\uFFFD \uFFFD!");
    EXPECT_EQ(DecodeAsciiOnly("\xC3\xA9"), u"\uFFFD\uFFFD");
    EXPECT_EQ(DecodeAsciiOnly(std::string_view("a\0\x7F", 3)), std::u16string(u"a\0\x7F", 3));
    EXPECT_EQ(DecodeAsciiOnly(""), u"");
}

}  // namespace
}  // namespace velora::encoding
