/*
 * Drives TXLSStyleFonts through a fixture holding four equal default fonts at keys 0 to 3. Each
 * Set call takes a font index and returns the input index when nothing changes, an equal font
 * already stored, or a new font. New fonts are numbered from 4 upward in the order they are first
 * made. The colour tests show the object-model index mapping and how RGB and theme colours read
 * back as their nearest palette index.
 */
#include <gtest/gtest.h>

#include "workbook/color_manager.h"
#include "workbook/style_font.h"
#include "workbook/xls_error.h"

namespace xls {
namespace {

class FontsTest : public ::testing::Test {
protected:
    FontsTest() : fonts(colors) {
        // Keys 0 to 3 hold equal default fonts, and a search for the default font returns 0.
        for (int i = 0; i < 4; ++i) fonts.PutKey(i, std::make_unique<TXLSStyleFont>());
        fonts.PutKey(0, std::make_unique<TXLSStyleFont>());
    }
    // colors is declared before fonts so that it is constructed before the fonts constructor
    // receives it.
    TXLSColorManager colors;
    TXLSStyleFonts fonts;
};

// Height is in twentieths of a point, so 200 is the 10-point size that SetSize later finds
// unchanged; the colour is palette entry 0x7FFF.
TEST_F(FontsTest, DefaultFont) {
    const TXLSStyleFont& f = fonts.Default();
    EXPECT_EQ(f.Name(), u"Arial");
    EXPECT_EQ(f.Height(), 200);
    EXPECT_EQ(f.Color(), TXLSStyleColor::Palette(0x7FFF));
    EXPECT_FALSE(f.Bold() || f.Italic() || f.Strikeout() || f.Outline() || f.Shadow() || f.Subscript() ||
                 f.Superscript());
    EXPECT_EQ(f.Underline() | f.Family() | f.Charset(), 0);
    EXPECT_EQ(fonts.Find(TXLSStyleFont()), 0);
}

// Index -4105 maps to palette 0x7FFF, the default font's own colour, so that call changes nothing
// either.
TEST_F(FontsTest, UnchangedValuesReturnTheInputIndex) {
    EXPECT_EQ(fonts.SetBold(2, false), 2);
    EXPECT_EQ(fonts.SetName(3, u"Arial"), 3);
    EXPECT_EQ(fonts.SetSize(1, 10.0f), 1);
    EXPECT_EQ(fonts.SetColorIndex(0, -4105), 0);
    EXPECT_EQ(fonts.Count(), 4);
}

// Bold on key 3 finds the font made from key 0 because keys 0 to 3 are equal, and clearing bold
// finds key 0. A lower-case name does not match "Arial" and so makes font 5.
TEST_F(FontsTest, DerivedFontsAreSharedAndNameIsCaseSensitive) {
    const int32_t bold = fonts.SetBold(0, true);
    EXPECT_EQ(bold, 4);
    EXPECT_EQ(fonts.SetBold(3, true), 4);
    EXPECT_EQ(fonts.SetBold(bold, false), 0);
    const int32_t lower = fonts.SetName(0, u"arial");
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(fonts.Get(lower).Name(), u"arial");
}

// Points are multiplied by 20 and rounded half to even: 10.125 gives 202.5, which rounds to 202,
// and 10.375 gives 207.5, which rounds to 208. Results are clamped to 0..65535.
TEST_F(FontsTest, SizeRoundsHalvesToEven) {
    struct Case {
        float points;
        std::uint16_t twips;
    };
    const Case cases[] = {{10.5f, 210}, {10.125f, 202}, {10.375f, 208},
                          {8.0f, 160},  {-3.0f, 0},     {1e9f, 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(fonts.Get(fonts.SetSize(0, c.points)).Height(), c.twips) << c.points;
}

// Subscript on a superscript font clears superscript, so turning superscript back on finds sup
// again.
TEST_F(FontsTest, SubscriptAndSuperscriptExcludeEachOther) {
    const int32_t sup = fonts.SetSuperscript(0, true);
    const int32_t sub = fonts.SetSubscript(sup, true);
    EXPECT_TRUE(fonts.Get(sub).Subscript());
    EXPECT_FALSE(fonts.Get(sub).Superscript());
    const int32_t back = fonts.SetSuperscript(sub, true);
    EXPECT_EQ(back, sup);
    // Clearing one does not set the other.
    EXPECT_EQ(fonts.SetSubscript(sub, false), 0);
}

// An index n from 1 to 56 is stored as palette entry n + 7; -4105 is stored as 0x7FFF; 0 and -4142
// store the empty colour, which reads back as -4142. Indexes outside the range, such as 57 and -5,
// leave the font unchanged.
TEST_F(FontsTest, ColorByObjectModelIndex) {
    struct Case {
        int32_t set;
        TXLSStyleColor stored;
        int32_t read;
    };
    const Case cases[] = {
        {1, TXLSStyleColor::Palette(8), 1},
        {56, TXLSStyleColor::Palette(63), 56},
        {-4105, TXLSStyleColor::Palette(0x7FFF), -4105},
        {0, TXLSStyleColor(), -4142},
        {-4142, TXLSStyleColor(), -4142},
    };
    for (const Case& c : cases) {
        const int32_t i = fonts.SetColorIndex(0, c.set);
        EXPECT_EQ(fonts.Get(i).Color(), c.stored) << c.set;
        EXPECT_EQ(fonts.ColorIndex(i), c.read) << c.set;
    }
    EXPECT_EQ(fonts.SetColorIndex(0, 57), 0);
    EXPECT_EQ(fonts.SetColorIndex(0, -5), 0);
}

// RGB C0C0C0 reads as index 15 and theme 10 as index 5. A tint of 0.5 keeps the RGB value, while a
// tint of 2.0 throws XLSError.
TEST_F(FontsTest, RgbAndThemeColoursReadAsTheirNearestPaletteIndex) {
    const int32_t grey = fonts.SetColorRGB(0, 0xC0C0C0);
    EXPECT_EQ(fonts.Get(grey).Color(), TXLSStyleColor::RGB(0xC0C0C0));
    EXPECT_EQ(fonts.ColorIndex(grey), 15);
    EXPECT_EQ(fonts.ColorRGB(grey), 0xC0C0C0u);
    const int32_t theme = fonts.SetColorTheme(0, 10);
    EXPECT_EQ(fonts.ColorIndex(theme), 5);
    const int32_t tinted = fonts.SetColorTint(grey, 0.5);
    EXPECT_EQ(fonts.Get(tinted).Color(), TXLSStyleColor(kColorTypeRGB, 0xC0C0C0, 0.5));
    EXPECT_THROW(fonts.SetColorTint(grey, 2.0), XLSError);
}

// Each of these twelve setters is applied to font 0 and makes its own new font, numbered 4 to 15
// in call order. Elements of a braced array initializer are evaluated left to right, which fixes
// that order.
TEST_F(FontsTest, EveryMemberTakesPartInEquality) {
    const int32_t derived[] = {
        fonts.SetItalic(0, true),    fonts.SetStrikeout(0, true),   fonts.SetOutline(0, true),
        fonts.SetShadow(0, true),    fonts.SetUnderline(0, 0x21),   fonts.SetFamily(0, 2),
        fonts.SetCharset(0, 238),    fonts.SetSize(0, 11.0f),       fonts.SetName(0, u"Tahoma"),
        fonts.SetSubscript(0, true), fonts.SetSuperscript(0, true), fonts.SetBold(0, true),
    };
    for (std::size_t i = 0; i < std::size(derived); ++i) EXPECT_EQ(derived[i], static_cast<int32_t>(4 + i));
}

}  // namespace
}  // namespace xls
