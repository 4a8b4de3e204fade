/*
 * Checks the colour layer. TXLSStyleColor holds a kind, a value and a tint. TXLSColorManager turns
 * these colours into 0x00BBGGRR values and into file palette indexes, using its palette, its theme
 * table and a SystemColors source that can be injected. Several tests build the manager with
 * TestSystemColors, so results that pass through system colours can be told apart from palette
 * ones. Expected values are traced by hand, and where an index is expected, the case comments name
 * the colour that decided it. MessageOf turns an XLSError into its text so error cases compare as
 * strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbook/color_manager.h"
#include "workbook/style_color.h"
#include "workbook/xls_error.h"

namespace xls {
namespace {

// Colours in these tests are 0x00BBGGRR, as the library stores them.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;

// Distinct system colours, so that each lookup shows which one it used.
class TestSystemColors final : public SystemColors {
public:
    std::uint32_t Window() const override { return 0xFF0000; }      // pure blue
    std::uint32_t WindowText() const override { return 0x00FF00; }  // pure green
    // Only this value is checked, through index 80 in the IndexToRGB test.
    std::uint32_t InfoBackground() const override { return 0x123456; }
};

// Runs the action and returns the text of any XLSError it throws, or "(no error)" when it returns
// normally; any other exception passes through and fails the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const XLSError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(StyleColor, NewValueIsTheEmptyColour) {
    TXLSStyleColor c;
    EXPECT_EQ(c.ColorType(), 0);
    EXPECT_EQ(c.Value(), 0u);
    EXPECT_EQ(c.TintAndShade(), 0.0);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_FALSE(TXLSStyleColor::Palette(8).IsEmpty());
    EXPECT_FALSE(TXLSStyleColor::RGB(0).IsEmpty());
    // Emptiness needs all three parts at zero: a tint alone makes kind 0 with value 0 a non-empty
    // colour.
    EXPECT_FALSE(TXLSStyleColor(0, 0, 0.1).IsEmpty());
}

TEST(StyleColor, SetChecksKindBeforeTintAndKeepsOldContentOnFailure) {
    struct Case {
        std::uint8_t kind;
        double tint;
        const char* message;
    };
    // Kind 3 with tint 2.0 reports the kind, so the kind is checked first; kind 2 with a bad tint
    // reports the tint, so kinds 0 to 2 are accepted; NaN fails the tint range as well.
    const Case cases[] = {
        {3, 0.0, "Invalid ColorType value"},        {255, 0.0, "Invalid ColorType value"},
        {3, 2.0, "Invalid ColorType value"},        {0, 1.0001, "Invalid TintAndShade value"},
        {2, -1.0001, "Invalid TintAndShade value"}, {1, std::nan(""), "Invalid TintAndShade value"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh colour, so the comparison after the failed Set shows that
        // neither the kind, the value 99 nor the tint was applied.
        TXLSStyleColor color(kColorTypeRGB, 0x123456, 0.25);
        EXPECT_EQ(MessageOf([&] { color.Set(c.kind, 99, c.tint); }), c.message)
            << int(c.kind) << " " << c.tint;
        EXPECT_EQ(color, TXLSStyleColor(kColorTypeRGB, 0x123456, 0.25));
    }
    TXLSStyleColor color;
    // Both ends of the tint range, -1 and 1, are accepted.
    color.Set(kColorTypeTheme, 4, -1.0);
    EXPECT_EQ(color.TintAndShade(), -1.0);
    color.Set(kColorTypeTheme, 4, 1.0);
    EXPECT_EQ(color.TintAndShade(), 1.0);
    // SetTintAndShade uses the same range check and also leaves the stored tint alone when it
    // fails.
    EXPECT_EQ(MessageOf([&] { color.SetTintAndShade(1.5); }), "Invalid TintAndShade value");
    EXPECT_EQ(color.TintAndShade(), 1.0);
}

TEST(StyleColor, EqualityAndHashCoverKindValueAndTint) {
    const TXLSStyleColor a(kColorTypePalette, 10, 0.5);
    TXLSStyleColor b;
    b.Assign(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.HashCode(), b.HashCode());
    // Each line changes exactly one field, so equality compares kind, value and tint separately.
    EXPECT_FALSE(a == TXLSStyleColor(kColorTypeRGB, 10, 0.5));
    EXPECT_FALSE(a == TXLSStyleColor(kColorTypePalette, 11, 0.5));
    EXPECT_FALSE(a == TXLSStyleColor(kColorTypePalette, 10, 0.25));
    // Negative zero is the same tint as zero.
    const TXLSStyleColor zero(kColorTypeRGB, 5, 0.0);
    const TXLSStyleColor negative_zero(kColorTypeRGB, 5, -0.0);
    EXPECT_EQ(zero, negative_zero);
    // The two zero signs compare equal, so the hash has to treat them alike too.
    EXPECT_EQ(zero.HashCode(), negative_zero.HashCode());
}

TEST(ColorManager, DefaultPaletteSamples) {
    TXLSColorManager m;
    struct Case {
        int file_index;
        std::uint32_t bgr;
    };
    // File indexes 0 to 2 read the same as 8 to 10, and indexes outside 0 to 63, here 64 and -1,
    // read as black.
    const Case cases[] = {
        {0, kBlack},    {1, kWhite},    {2, kRed},      {8, kBlack},    {9, kWhite},    {10, kRed},
        {16, 0x00007F}, {22, 0xC0C0C0}, {23, 0x7F7F7F}, {24, 0xFF9999}, {29, 0x7F7FFF}, {55, 0x969696},
        {56, 0x663300}, {63, 0x333333}, {64, kBlack},   {-1, kBlack},
    };
    for (const Case& c : cases) EXPECT_EQ(m.PaletteColor(c.file_index), c.bgr) << c.file_index;
    // Reading the palette does not mark it modified.
    EXPECT_FALSE(m.Modified());
}

TEST(ColorManager, NearestPaletteIndexPrefersTheFirstOfEqualEntries) {
    TXLSColorManager m;
    struct Case {
        std::uint32_t bgr;
        std::int32_t index;
    };
    // The result is the file index minus 7: black at file 8 gives 1 and grey 7F7F7F at file 23
    // gives 16; 808080 and 800080 have no exact entry and land on the closest one.
    const Case cases[] = {
        {kBlack, 1},                    // file 8, not file 0
        {kRed, 3},                      // file 10
        {0x808080, 16},                 // 7F7F7F, file 23
        {0xC0C0C0, 15},                 // file 22
        {0x7F007F, 13},                 // file 20 before its twin at 36
        {0x800080, 13}, {0xFF0000, 5},  // blue, file 12
    };
    for (const Case& c : cases) EXPECT_EQ(m.NearestPaletteIndex(c.bgr), c.index) << std::hex << c.bgr;
}

TEST(ColorManager, IndexToRGB) {
    TXLSColorManager m(std::make_shared<TestSystemColors>());
    struct Case {
        std::int32_t index;
        std::uint32_t bgr;
    };
    // Indexes 1 to 56 read files 8 to 63, so 56 gives file 63's 333333; 0, 57, 58, -1 and -4142
    // give black, -4105 and -4112 give the source's window text green, and 80 gives its
    // InfoBackground value.
    const Case cases[] = {
        {0, kBlack},  {1, kBlack},  {2, kWhite},       {3, kRed},         {56, 0x333333}, {57, kBlack},
        {58, kBlack}, {-1, kBlack}, {-4105, 0x00FF00}, {-4112, 0x00FF00}, {80, 0x123456}, {-4142, kBlack},
    };
    for (const Case& c : cases) EXPECT_EQ(m.IndexToRGB(c.index), c.bgr) << c.index;
}

TEST(ColorManager, ColorToFileIndex) {
    TXLSColorManager m;
    struct Case {
        TXLSStyleColor color;
        std::uint32_t file_index;
    };
    // Untinted palette colours come back unchanged here even outside the 64 file entries; tinted,
    // RGB and theme colours are first resolved to a colour and then matched to the nearest entry.
    const std::vector<Case> cases = {
        {TXLSStyleColor::Palette(0x7FFF), 0x7FFF},
        {TXLSStyleColor::Palette(64), 64},
        {TXLSStyleColor::Palette(65), 65},
        {TXLSStyleColor::Palette(0), 0},
        {TXLSStyleColor::Palette(30), 30},
        // automatic resolves to black; lightened by half it is 7F7F7F
        {TXLSStyleColor(kColorTypePalette, 0x7FFF, 0.5), 23},
        // red lightened by half is FF8080, nearest FF7F7F
        {TXLSStyleColor(kColorTypePalette, 10, 0.5), 29},
        {TXLSStyleColor(kColorTypeRGB, kRed, 0.5), 29},
        {TXLSStyleColor::RGB(0x808080), 23},
        {TXLSStyleColor::RGB(0xC0C0C0), 22},
        {TXLSStyleColor::Theme(0), 9},    // window: white
        {TXLSStyleColor::Theme(1), 8},    // window text: black
        {TXLSStyleColor::Theme(10), 12},  // 0000FF
        {TXLSStyleColor::Theme(11), 20},  // 800080 -> 7F007F
        {TXLSStyleColor::Theme(12), 8},   // no such slot: black
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(m.ColorToFileIndex(cases[i].color), cases[i].file_index) << "case " << i;
    }
}

TEST(ColorManager, SystemColoursComeFromTheInjectedSource) {
    TXLSColorManager m(std::make_shared<TestSystemColors>());
    // Theme slots 0 and 1 take the source's window and window text colours, which then pick the
    // blue and green palette entries.
    EXPECT_EQ(m.ThemeColor(0), 0xFF0000u);
    EXPECT_EQ(m.ThemeColor(1), 0x00FF00u);
    EXPECT_EQ(m.ColorToFileIndex(TXLSStyleColor::Theme(0)), 12u);  // blue
    EXPECT_EQ(m.ColorToFileIndex(TXLSStyleColor::Theme(1)), 11u);  // green
    EXPECT_EQ(m.ThemeColor(3), 0x7D491Fu);                         // 1F497D
    // The raw entries for slots 0 and 1 differ from the resolved colours above, so the table keeps
    // a fixed value there and the colour is looked up when read.
    EXPECT_EQ(m.ThemeColors().Raw(0), 0x85000000u);
    EXPECT_EQ(m.ThemeColors().Raw(1), 0x88000000u);
}

TEST(ColorManager, ColorToRGB) {
    TXLSColorManager m(std::make_shared<TestSystemColors>());
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::Palette(10)), kRed);
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::Palette(0)), kBlack);  // none
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::Palette(0x7FFF)), kBlack);
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::Palette(3)), kRed);  // 1-7 read as object-model 1-7
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::RGB(0x808080)), 0x808080u);
    // Red shaded by half: lightness 120 becomes 60, so the red channel falls to 0x80 while green
    // and blue stay 0.
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor(kColorTypeRGB, kRed, -0.5)), 0x000080u);
    EXPECT_EQ(m.ColorToRGB(TXLSStyleColor::Theme(0)), 0xFF0000u);
}

TEST(ColorManager, SetPaletteColor) {
    TXLSColorManager m;
    // Index 1 is file 8, which already holds black.
    m.SetPaletteColor(1, kBlack);  // same value: not a change
    EXPECT_FALSE(m.Modified());
    // The top byte is dropped when stored, and index 56 lands on file 63, as the next two reads
    // show.
    m.SetPaletteColor(56, 0xFF123456);
    EXPECT_EQ(m.PaletteColor(63), 0x123456u);
    EXPECT_EQ(m.IndexToRGB(56), 0x123456u);
    EXPECT_TRUE(m.Modified());
    // Only indexes 1 to 56 are accepted, and the message carries the rejected index.
    EXPECT_EQ(MessageOf([&] { m.SetPaletteColor(57, kWhite); }), "Invalid color index value! (57)");
    EXPECT_EQ(MessageOf([&] { m.SetPaletteColor(0, kWhite); }), "Invalid color index value! (0)");
    EXPECT_EQ(MessageOf([&] { m.SetPaletteColor(-4, kWhite); }), "Invalid color index value! (-4)");
    EXPECT_EQ(m.PaletteColor(7), 0xFFFF00u);  // file 7 untouched by the failed n = 0
    // Files 0 to 7 are kept apart from 8 to 15: changing index 1 moves file 8, while file 0 stays
    // black.
    m.SetPaletteColor(1, kWhite);
    EXPECT_EQ(m.PaletteColor(8), kWhite);
    EXPECT_EQ(m.PaletteColor(0), kBlack);
}

TEST(ColorManager, ConvertForSaving) {
    TXLSColorManager m;
    TXLSStyleColor c(kColorTypeRGB, 0x808080, 0.0);
    // An untinted RGB colour is replaced by the palette entry nearest to it, with tint 0.
    m.ConvertForSaving(c);
    EXPECT_EQ(c, TXLSStyleColor::Palette(23));
    TXLSStyleColor automatic = TXLSStyleColor::Palette(0x7FFF);
    m.ConvertForSaving(automatic);
    // The palette value 0x7FFF is left as it is, but with a tint it is resolved like any other
    // colour and replaced by a plain palette entry.
    EXPECT_EQ(automatic, TXLSStyleColor::Palette(0x7FFF));
    TXLSStyleColor tinted(kColorTypePalette, 0x7FFF, 0.5);
    m.ConvertForSaving(tinted);
    EXPECT_EQ(tinted, TXLSStyleColor::Palette(23));
}

TEST(ColorManager, ApplyTint) {
    struct Case {
        std::uint32_t bgr;
        double tint;
        std::uint32_t expected;
    };
    // The expectations fit a 0 to 240 lightness scale where a negative tint t gives L*(1+t) and a
    // positive one gives L+(240-L)*t; white at -0.25 is 240*0.75 = 180.
    const Case cases[] = {
        {0x808080, 0.0, 0x808080},  {0xAB123456, 0.0, 0xAB123456},  // tint 0 returns the value untouched
        {0x808080, 0.5, 0xBFBFBF},                                  // grey: L 120 -> 180, S stays 0
        {0x808080, -0.5, 0x3F3F3F},                                 // L 120 -> 60
        {kBlack, 0.5, 0x7F7F7F},                                    // L 0 -> 120
        {kWhite, -0.25, 0xBFBFBF},                                  // L 240 -> 180
        {kWhite, 1.0, kWhite},      {kBlack, -1.0, kBlack},
        {kRed, 0.5, 0x8080FF},   // H 0, S 240, L 120 -> 180
        {kRed, -0.5, 0x000080},  // L 120 -> 60
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TXLSColorManager::ApplyTint(c.bgr, c.tint), c.expected)
            << std::hex << c.bgr << " " << c.tint;
    }
}

TEST(ColorManager, PaletteRecord) {
    TXLSColorManager m;
    // The length is 6 bytes before the first entry plus 56 four-byte entries, 6 + 224 = 230; the
    // head runs through entry 3 and the tail is entry 56, file 63's 333333.
    const TXLSBlob record = m.PaletteRecord();
    ASSERT_EQ(record.Length(), 230u);
    const std::vector<std::uint8_t> head = {0x92, 0x00, 0xE2, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(record.Data(), record.Data() + head.size()), head);
    const std::vector<std::uint8_t> tail = {0x33, 0x33, 0x33, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(record.Data() + 226, record.Data() + 230), tail);

    m.SetPaletteColor(1, 0x563412);  // RGB 12 34 56
    const TXLSBlob changed = m.PaletteRecord();
    const std::vector<std::uint8_t> first = {0x12, 0x34, 0x56, 0x00};
    // Entry 1 starts at offset 6 and is written in R, G, B order with a zero fourth byte.
    EXPECT_EQ(std::vector<std::uint8_t>(changed.Data() + 6, changed.Data() + 10), first);
}

}  // namespace
}  // namespace xls
