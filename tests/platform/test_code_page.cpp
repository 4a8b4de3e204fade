// Code pages on this system: a known one through the system's converter, an
// unknown one through the ASCII-only fallback.

#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace velora::platform {
namespace {

TEST(CodePage, KnownCodePageConverts) {
    EXPECT_EQ(DecodeCodePage("Caf\xE9 \x80", 1252), u"Caf\u00E9 \u20AC");
}

TEST(CodePage, UnknownCodePageKeepsAsciiOnly) {
    EXPECT_EQ(DecodeCodePage("Caf\xE9 \x80!", 12345), u"Caf\uFFFD \uFFFD!");
}

}  // namespace
}  // namespace velora::platform
