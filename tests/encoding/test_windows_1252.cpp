// Windows-1252 both ways: every byte has a character (the five undefined
// bytes their C1 control), and only the code page's own characters have a
// byte.

#include "encoding/windows_1252.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velora::encoding {
namespace {

TEST(Windows1252, EveryByteHasACharacterAndTheDefinedOnesComeBack) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = Windows1252Character(static_cast<std::uint8_t>(byte));
        const bool undefined = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        if (undefined) {
            EXPECT_EQ(c, static_cast<char32_t>(byte));
            EXPECT_EQ(Windows1252Byte(c), std::nullopt) << byte;
        } else {
            EXPECT_EQ(Windows1252Byte(c), byte) << byte;
        }
    }
}

TEST(Windows1252, NamedCharactersAndOnesTheCodePageLacks) {
    EXPECT_EQ(Windows1252Character(0x80), 0x20AC);     // euro sign
    EXPECT_EQ(Windows1252Character(0x9F), 0x0178);     // Y with diaeresis
    EXPECT_EQ(Windows1252Character(0xE9), 0x00E9);     // Latin-1 range
    EXPECT_EQ(Windows1252Byte(0x2122), 0x99);          // trade mark sign
    EXPECT_EQ(Windows1252Byte(0x0101), std::nullopt);  // a with macron
    EXPECT_EQ(Windows1252Byte(0x1F600), std::nullopt);
}

TEST(Windows1252, UTF8TextGoesCharacterByCharacter) {
    struct Case {
        std::string_view utf8;
        std::string_view bytes;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC"
         "5",
         "caf\xE9 \x80"
         "5"},                        // e acute, euro sign
        {"\xF0\x9F\x98\x80!", "?!"},  // not in the code page
        {"a\xFF"
         "b",
         "a?b"},  // starts no sequence
    };
    for (const Case& c : cases) {
        std::string out;
        for (std::size_t at = 0; at < c.utf8.size();) out += NextWindows1252Byte(c.utf8, at);
        EXPECT_EQ(out, c.bytes) << c.utf8;
    }
}

}  // namespace
}  // namespace velora::encoding
