// Windows-1252 both ways: every byte has a character (the five undefined
// bytes their C1 control), and only the code page's own characters have a
// byte.

#include "encoding/windows_1252.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velora::encoding
