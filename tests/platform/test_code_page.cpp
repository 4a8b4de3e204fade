// Code pages on this system: a known one through the system's converter, an
// unknown one through the ASCII-only fallback.

#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velora::platform {
namespace {

TEST(CodePage, KnownCodePageConverts) {
    struct Case {
        std::string_view bytes;
        int code_page;
        std::u16string text;
    };
    const Case cases[] = {
        {"Caf\xE9 \x80", 1252, u"Caf\u00E9 \u20AC"},
        // 1252's five undefined bytes, each between defined neighbours: one
        // U+FFFD each, and the rest still converts.
        {"\x80\x81\x82\x8D\x8E\x8F\x90\x91\x9D\x9E", 1252,
         u"\u20AC\uFFFD\u201A\uFFFD\u017D\uFFFD\uFFFD\u2018\uFFFD\u017E"},
        // 1258 writes tone marks as combining marks after their letter; a
        // letter and mark become the one character Unicode has for them.
        {"Ti\xEA\xECng Vi\xEA\xF2t", 1258, u"Ti\u1EBFng Vi\u1EC7t"},
        {"\xC3\xEC", 1258, u"\u1EAE"},
        // No single character for b with an acute: the mark stays apart.
        {"b\xEC", 1258, u"b\u0301"},
        // An undefined byte after a letter: the letter is kept, and the mark
        // after the byte stays apart.
        {"a\x81\xECt", 1258, u"a\uFFFD\u0301t"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeCodePage(c.bytes, c.code_page), c.text) << c.code_page;
}

TEST(CodePage, UnknownCodePageKeepsAsciiOnly) {
    EXPECT_EQ(DecodeCodePage("Caf\xE9 \x80!", 12345), u"Caf\uFFFD \uFFFD!");
}

}  // namespace
}  // namespace velora::platform
