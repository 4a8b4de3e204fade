/*
 * Drives TXLSStyleFills through a fixture holding the default empty fill at key 0 and a gray125
 * fill at key 1. Set calls take a fill index and return the index of an entry with the change,
 * reusing an equal entry, and reads turn stored palette colours back into object-model indexes.
 * The tests show which colour counts as the interior: the foreground on a solid fill and the
 * background on pattern 17. Colours are swapped when the pattern moves between solid and another
 * pattern.
 */
#include <gtest/gtest.h>

#include "workbook/color_manager.h"
#include "workbook/style_fill.h"

namespace xls {
namespace {

class FillsTest : public ::testing::Test {
protected:
    FillsTest() : fills(colors) {
        fills.PutKey(0, std::make_unique<TXLSStyleFill>());
        auto gray = std::make_unique<TXLSStyleFill>();
        gray->SetPattern(kFillPatternGray125);
        fills.PutKey(1, std::move(gray));
    }
    const TXLSStyleFill& Fill(int32_t i) const { return fills.Get(i); }
    // colors comes before fills because members are constructed in declaration order and fills is
    // built from colors.
    TXLSColorManager colors;
    TXLSStyleFills fills;
};

// Entry 0 has pattern 0 with background palette 65 and foreground 64. A fill with pattern 0 still
// matches entry 0 despite an RGB foreground, so colours are left out of the comparison without a
// pattern, and every colour read on entry 0 gives 0.
TEST_F(FillsTest, DefaultFillAndColoursWithoutPatternDoNotCount) {
    EXPECT_EQ(Fill(0).Pattern(), 0);
    EXPECT_EQ(Fill(0).Background(), TXLSStyleColor::Palette(65));
    EXPECT_EQ(Fill(0).Foreground(), TXLSStyleColor::Palette(64));
    TXLSStyleFill odd;
    odd.SetForeground(TXLSStyleColor::RGB(1));
    EXPECT_EQ(fills.Find(odd), 0);
    EXPECT_EQ(fills.InteriorColorIndex(0), 0);
    EXPECT_EQ(fills.PatternColorIndex(0), 0);
    EXPECT_EQ(fills.InteriorColorRGB(0), 0u);
}

// An interior colour on pattern 0 makes the fill solid with that colour as foreground and palette
// 64 as background, which reads as pattern colour -4105; asking again for the same colour returns
// the same entry.
TEST_F(FillsTest, InteriorColourOnNoFillMakesItSolid) {
    const int32_t red = fills.SetInteriorColorRGB(0, 0x0000FF);
    EXPECT_EQ(Fill(red).Pattern(), kFillPatternSolid);
    EXPECT_EQ(Fill(red).Foreground(), TXLSStyleColor::RGB(0x0000FF));
    EXPECT_EQ(Fill(red).Background(), TXLSStyleColor::Palette(64));
    EXPECT_EQ(fills.InteriorColorIndex(red), 3);
    EXPECT_EQ(fills.InteriorColorRGB(red), 0x0000FFu);
    EXPECT_EQ(fills.PatternColorIndex(red), -4105);
    EXPECT_EQ(fills.SetInteriorColorRGB(red, 0x0000FF), red);
}

// SetInteriorColorIndex stores 10 as palette entry 10, which reads back as index 3. Going from
// solid to pattern 17 moves that colour to the background so the interior stays 3; going from 17
// to 3 swaps nothing, and going back to 1 swaps again and finds the solid entry.
TEST_F(FillsTest, PatternChangesSwapColoursToKeepTheInterior) {
    const int32_t solid = fills.SetInteriorColorIndex(0, 10);
    const int32_t hatched = fills.SetPattern(solid, 17);
    EXPECT_EQ(Fill(hatched).Background(), TXLSStyleColor::Palette(10));
    EXPECT_EQ(Fill(hatched).Foreground(), TXLSStyleColor::Palette(64));
    EXPECT_EQ(fills.InteriorColorIndex(hatched), 3);
    EXPECT_EQ(fills.SetPattern(hatched, 17 | 0x80), hatched);  // high bit dropped
    const int32_t other = fills.SetPattern(hatched, 3);        // no swap between patterns
    EXPECT_EQ(Fill(other).Background(), TXLSStyleColor::Palette(10));
    EXPECT_EQ(fills.SetPattern(other, 1), solid);
    const int32_t none = fills.SetPattern(solid, 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(fills.SetPattern(solid, 19), solid);  // not a pattern code
}

// On the empty fill, pattern 1 swaps the default colours, and pattern 17 with the swapped colours
// equals the fixture's key 1.
TEST_F(FillsTest, PatternOnNoFillSwapsTheDefaults) {
    const int32_t solid = fills.SetPattern(0, 1);
    EXPECT_EQ(Fill(solid).Foreground(), TXLSStyleColor::Palette(65));
    EXPECT_EQ(Fill(solid).Background(), TXLSStyleColor::Palette(64));
    EXPECT_EQ(fills.SetPattern(0, 17), 1);  // the built-in grey fill
}

// Removing works from a solid entry, and on the empty entry index 0 leaves it as it is.
TEST_F(FillsTest, InteriorIndexZeroRemovesTheFill) {
    const int32_t solid = fills.SetInteriorColorIndex(0, 10);
    EXPECT_EQ(fills.SetInteriorColorIndex(solid, 0), 0);
    EXPECT_EQ(fills.SetInteriorColorIndex(solid, 0x80), 0);  // low 7 bits only
    EXPECT_EQ(fills.SetInteriorColorIndex(0, 0), 0);
}

// A pattern colour on pattern 0 also makes the fill solid, keeping palette 65 as foreground, which
// reads as interior -4105.
TEST_F(FillsTest, PatternColourOnNoFillMakesItSolid) {
    const int32_t f = fills.SetPatternColorIndex(0, 10);
    EXPECT_EQ(Fill(f).Pattern(), kFillPatternSolid);
    EXPECT_EQ(Fill(f).Foreground(), TXLSStyleColor::Palette(65));
    EXPECT_EQ(Fill(f).Background(), TXLSStyleColor::Palette(10));
    EXPECT_EQ(fills.InteriorColorIndex(f), -4105);
    EXPECT_EQ(fills.PatternColorIndex(f), 3);
}

// Theme 10 reads as index 5; a tint keeps the theme type and value, and an RGB pattern colour
// 0x00FF00 reads as nearest index 4.
TEST_F(FillsTest, ThemeAndTint) {
    const int32_t theme = fills.SetInteriorColorTheme(0, 10);
    EXPECT_EQ(Fill(theme).Foreground(), TXLSStyleColor::Theme(10));
    EXPECT_EQ(fills.InteriorColorIndex(theme), 5);
    const int32_t tinted = fills.SetInteriorColorTint(theme, -0.5);
    EXPECT_EQ(Fill(tinted).Foreground(), TXLSStyleColor(kColorTypeTheme, 10, -0.5));
    const int32_t pattern = fills.SetPatternColorRGB(theme, 0x00FF00);
    EXPECT_EQ(Fill(pattern).Background(), TXLSStyleColor::RGB(0x00FF00));
    EXPECT_EQ(fills.PatternColorIndex(pattern), 4);
}

// Palette entries below 8 read as themselves, 8 to 63 read as the entry minus 7 (63 gives 56), and
// 64 and 65 both read as -4105. The empty background reads as -4142.
TEST_F(FillsTest, ColourIndexReadMapping) {
    struct Case {
        std::uint32_t file_index;
        int32_t read;
    };
    const Case cases[] = {{3, 3}, {7, 7}, {8, 1}, {63, 56}, {64, -4105}, {65, -4105}};
    for (const Case& c : cases) {
        TXLSStyleFill f;
        f.SetPattern(kFillPatternSolid);
        f.SetForeground(TXLSStyleColor::Palette(c.file_index));
        f.SetBackground(TXLSStyleColor());
        // AddKey with -1 stores the fill and returns the index it ends up under, which the reads
        // then use.
        const int32_t i = fills.AddKey(-1, f);
        EXPECT_EQ(fills.InteriorColorIndex(i), c.read) << c.file_index;
        EXPECT_EQ(fills.PatternColorIndex(i), -4142);
    }
}

}  // namespace
}  // namespace xls
