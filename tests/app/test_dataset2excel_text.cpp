// Texts and formats the export takes from fields: code pages by font
// character set, and display formats turned into number formats.

#include <gtest/gtest.h>

#include <string>

#include "app/code_page_text.h"
#include "app/number_format_text.h"

namespace velora {
namespace {

TEST(CodePageOfCharset, EveryNamedCharsetAndTheFallbacks) {
    const struct {
        int charset;
        int code_page;
    } cases[] = {
        {0, 1252},
        {77, 10000},
        {128, 932},
        {129, 949},
        {130, 1361},
        {134, 936},
        {136, 950},
        {161, 1253},
        {162, 1254},
        {163, 1258},
        {177, 1255},
        {178, 1256},
        {186, 1257},
        {204, 1251},
        {222, 874},
        {238, 1250},
        {255, 850},
        // The default character set and anything unnamed: the ANSI code page.
        {1, 1252},
        {2, 1252},
        {100, 1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePageOfCharset(static_cast<std::uint8_t>(c.charset)), c.code_page) << c.charset;
    }
}

TEST(FieldTextToWide, Utf8StaysUnicodeWhateverTheCharset) {
    // Our drivers deliver UTF-8: no font character set may re-decode it.
    for (const int charset : {0, 1, 77, 128, 161, 163, 204, 238, 255}) {
        EXPECT_EQ(FieldTextToWide("Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8", static_cast<std::uint8_t>(charset)),
                  u"Caf\u00E9 \u041F\u0440\u0438")
            << charset;
        EXPECT_EQ(FieldTextToWide("", static_cast<std::uint8_t>(charset)), u"");
        EXPECT_EQ(FieldTextToWide("PT. ABADI 'JAYA' \\ 50%", static_cast<std::uint8_t>(charset)),
                  u"PT. ABADI 'JAYA' \\ 50%");
    }
}

TEST(FieldTextToWide, LegacyBytesAreReadInTheCodePageOfTheCharset) {
    const struct {
        const char* bytes;
        int charset;
        std::u16string wide;
    } cases[] = {
        {"Caf\xE9", 0, u"Caf\u00E9"},                  // 1252
        {"Caf\xE9", 1, u"Caf\u00E9"},                  // default: ANSI 1252
        {"\x80 5", 0, u"\u20AC 5"},                    // euro sign in 1252
        {"\xCF\xF0\xE8", 204, u"\u041F\u0440\u0438"},  // 1251
        {"\xE9", 161, u"\u03B9"},                      // 1253
        {"\xE0", 177, u"\u05D0"},                      // 1255
        {"\xA1", 222, u"\u0E01"},                      // 874
        {"\x82\xA0", 128, u"\u3042"},                  // 932
        {"\xB0\xA1", 129, u"\uAC00"},                  // 949
        {"\xC4\xE3", 134, u"\u4F60"},                  // 936
        {"\x82", 255, u"\u00E9"},                      // OEM 850
        {"\x8E", 77, u"\u00E9"},                       // Mac Roman
        // 1258 keeps combining marks apart; the conversion composes them.
        {"a\xEC", 163, u"\u00E1"},
        // ... and a base letter at the very end is not lost while the
        // converter waits for a mark.
        {"\xEA", 163, u"\u00EA"},
        // A byte the code page does not define, or a sequence cut short,
        // becomes one replacement character; the rest still converts.
        {"A\x81"
         "B\xE9",
         0, u"A\uFFFDB\u00E9"},
        {"\x82\xA0\x82", 128, u"\u3042\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldTextToWide(c.bytes, static_cast<std::uint8_t>(c.charset)), c.wide)
            << c.bytes << " / " << c.charset;
    }
}

TEST(ConvertDateFormat, MinutesMillisecondsAndAmPm) {
    const struct {
        const char* pattern;
        const char* format;
    } cases[] = {
        {"dd/mm/yyyy", "dd/mm/yyyy"},
        {"hh:nn", "hh:mm"},
        {"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy hh:mm:ss"},
        {"hh:nn:ss.zzz", "hh:mm:ss.000"},
        {"h:nn ampm", "h:mm AM/PM"},
        {"h:nn AmPm", "h:mm AM/PM"},
        {"h:nn a/p", "h:mm AM/PM"},
        {"h:nn A/P", "h:mm AM/PM"},
        {"h:nn am/pm", "h:mm am/pm"},  // already a spreadsheet form
        {"d-mmm-yy", "d-mmm-yy"},
        {"hh:NN", "hh:NN"},                            // character by character: lower case only
        {"dd mmmm yyyy 'jan'", "dd mmmm yyyy 'jam'"},  // quoted text is not spared
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertDateFormat(c.pattern), c.format) << c.pattern;
}

TEST(EscapeNumberFormat, EscapesBothLetterCasesOfS) {
    EXPECT_EQ(EscapeNumberFormat("#,##0.00"), "#,##0.00");
    EXPECT_EQ(EscapeNumberFormat("0 Sks"), "0 \\Sk\\s");
    EXPECT_EQ(EscapeNumberFormat(""), "");
}

}  // namespace
}  // namespace velora
