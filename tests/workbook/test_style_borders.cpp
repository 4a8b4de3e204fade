/*
 * Checks the mapping between one-byte border line codes and the pair of line style and weight,
 * then drives TXLSStyleBorders through a fixture whose only stored entry, key 0, is an empty
 * border. Each Set call takes an entry index and returns the index of an entry holding the result.
 * An equal entry is reused when there is one, so tests compare returned indexes and use Count to
 * check that nothing extra was stored. The diagonal tests cover the single shared diagonal line
 * and its two direction flags.
 */
#include <gtest/gtest.h>

#include "workbook/color_manager.h"
#include "workbook/style_border.h"

namespace xls {
namespace {

// Each code is read both ways; for example code 8 reads as style -4115 with weight -4138, and code
// 13 as style 13 with weight -4138.
TEST(BorderLineCodes, ReadAsLineStyleAndWeight) {
    struct Case {
        std::uint8_t code;
        std::int32_t style;
        std::int32_t weight;
    };
    const Case cases[] = {
        {0, -4142, 2},  {1, 1, 2},     {2, 1, -4138},  {3, -4115, 2},     {4, -4118, 2},
        {5, 1, 4},      {6, -4119, 4}, {7, 1, 1},      {8, -4115, -4138}, {9, 4, 2},
        {10, 4, -4138}, {11, 5, 2},    {12, 5, -4138}, {13, 13, -4138},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineStyleOfCode(c.code), c.style) << int(c.code);
        EXPECT_EQ(WeightOfCode(c.code), c.weight) << int(c.code);
    }
}

// Setting a style tries to keep the current weight, and falls back where the style has no code at
// that weight: style -4115 with weight 4 gives code 3, which reads back with weight 2. An unknown
// style such as 99 gives code 0, the same as style -4142.
TEST(BorderLineCodes, StyleKeepsWeight) {
    struct Case {
        std::int32_t style;
        std::int32_t weight;
        std::uint8_t code;
    };
    const Case cases[] = {
        {1, 1, 7},     {1, 4, 5},         {1, -4138, 2}, {1, 2, 1},      {-4115, -4138, 8}, {-4115, 2, 3},
        {-4115, 4, 3}, {-4118, -4138, 4}, {-4119, 2, 6}, {4, -4138, 10}, {4, 1, 9},         {5, -4138, 12},
        {5, 2, 11},    {13, 2, 13},       {-4142, 2, 0}, {99, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeForLineStyle(c.style, c.weight), c.code) << c.style << "/" << c.weight;
}

// Setting a weight tries to keep the current style: weight 1 on style -4115 gives code 7, which
// reads as style 1, and weight 2 on style -4142 gives code 1, so a weight alone turns a missing
// line into a continuous one. Weight 3 is not in the table and gives code 0.
TEST(BorderLineCodes, WeightKeepsStyle) {
    struct Case {
        std::int32_t weight;
        std::int32_t style;
        std::uint8_t code;
    };
    const Case cases[] = {
        {1, -4115, 7},   {2, 4, 9},         {2, 5, 11},        {2, -4118, 4}, {2, -4115, 3},  {2, 1, 1},
        {2, -4142, 1},   {4, -4119, 6},     {4, 1, 5},         {4, -4142, 5}, {-4138, 4, 10}, {-4138, 5, 12},
        {-4138, 13, 13}, {-4138, -4115, 8}, {-4138, -4119, 2}, {3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeForWeight(c.weight, c.style), c.code) << c.weight << "/" << c.style;
}

class BordersTest : public ::testing::Test {
protected:
    // Key 0 holds the empty border, the entry that clearing every line is expected to find again.
    BordersTest() : borders(colors) { borders.PutKey(0, std::make_unique<TXLSStyleBorder>()); }
    const TXLSStyleBorderLine& Line(int32_t index, BorderLine which) const {
        return borders.Get(index).Line(which);
    }
    // colors is declared before borders because members are constructed in declaration order and
    // the borders constructor is handed colors.
    TXLSColorManager colors;
    TXLSStyleBorders borders;
};

// A weight on an undrawn edge draws it with code 5 in palette colour 64, which ColorIndex reports
// as -4105; style none afterwards matches the empty entry 0 again and empties the colour.
TEST_F(BordersTest, ThickWeightOnNoLineDrawsInSystemForegroundAndNoneRemovesIt) {
    const int32_t thick = borders.SetWeight(0, kEdgeLeft, kWeightThick);
    EXPECT_EQ(Line(thick, BorderLine::Left).Code(), 5);
    EXPECT_EQ(Line(thick, BorderLine::Left).Color(), TXLSStyleColor::Palette(64));
    EXPECT_EQ(borders.ColorIndex(thick, kEdgeLeft), -4105);
    const int32_t none = borders.SetLineStyle(thick, kEdgeLeft, kLineStyleNone);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(Line(none, BorderLine::Left).Code(), 0);
    EXPECT_TRUE(Line(none, BorderLine::Left).Color().IsEmpty());
}

// The count of 2 is entry 0 plus the one thin border; the two no-op calls on entry 0 and the two
// repeats on thin store nothing.
TEST_F(BordersTest, SkipsWhenUnchanged) {
    EXPECT_EQ(borders.SetLineStyle(0, kEdgeTop, kLineStyleNone), 0);
    EXPECT_EQ(borders.SetColorIndex(0, kEdgeTop, 0), 0);
    const int32_t thin = borders.SetLineStyle(0, kEdgeTop, kLineStyleContinuous);
    EXPECT_EQ(borders.SetWeight(thin, kEdgeTop, kWeightThin), thin);
    EXPECT_EQ(borders.SetLineStyle(thin, kEdgeTop, kLineStyleContinuous), thin);
    EXPECT_EQ(borders.Count(), 2);
}

// Trace: dash gives code 3, medium weight on a dash gives code 8, and continuous at medium weight
// gives code 2, which still reads back as medium.
TEST_F(BordersTest, StyleAndWeightCombine) {
    int32_t b = borders.SetLineStyle(0, kEdgeBottom, kLineStyleDash);
    EXPECT_EQ(Line(b, BorderLine::Bottom).Code(), 3);
    b = borders.SetWeight(b, kEdgeBottom, kWeightMedium);
    EXPECT_EQ(Line(b, BorderLine::Bottom).Code(), 8);
    b = borders.SetLineStyle(b, kEdgeBottom, kLineStyleContinuous);
    EXPECT_EQ(Line(b, BorderLine::Bottom).Code(), 2);
    EXPECT_EQ(borders.LineStyle(b, kEdgeBottom), kLineStyleContinuous);
    EXPECT_EQ(borders.Weight(b, kEdgeBottom), kWeightMedium);
}

// One call with four edge bits writes all four lines into a single new entry and leaves the
// diagonal untouched.
TEST_F(BordersTest, SeveralEdgesAtOnce) {
    const int32_t b =
        borders.SetLineStyle(0, kEdgeLeft | kEdgeRight | kEdgeTop | kEdgeBottom, kLineStyleContinuous);
    for (BorderLine line : {BorderLine::Left, BorderLine::Right, BorderLine::Top, BorderLine::Bottom}) {
        EXPECT_EQ(Line(b, line).Code(), 1);
        EXPECT_EQ(Line(b, line).Color(), TXLSStyleColor::Palette(64));
    }
    EXPECT_EQ(Line(b, BorderLine::Diagonal).Code(), 0);
    EXPECT_EQ(borders.Count(), 2);  // no intermediate entries
}

// A colour index on an undrawn edge draws it with code 1, and index 3 is stored as palette entry
// 10. Index 0 turns the line off and returns entry 0, while an RGB value is kept as RGB and reads
// back as its nearest palette index, here 16.
TEST_F(BordersTest, ColourSwitchesTheLineOnAndOff) {
    const int32_t red = borders.SetColorIndex(0, kEdgeRight, 3);
    EXPECT_EQ(Line(red, BorderLine::Right).Code(), 1);
    EXPECT_EQ(Line(red, BorderLine::Right).Color(), TXLSStyleColor::Palette(10));
    EXPECT_EQ(borders.ColorIndex(red, kEdgeRight), 3);
    const int32_t automatic = borders.SetColorIndex(red, kEdgeRight, -4105);
    EXPECT_EQ(Line(automatic, BorderLine::Right).Color(), TXLSStyleColor::Palette(64));
    const int32_t off = borders.SetColorIndex(red, kEdgeRight, 0);
    EXPECT_EQ(off, 0);
    const int32_t rgb = borders.SetColorRGB(0, kEdgeRight, 0x808080);
    EXPECT_EQ(Line(rgb, BorderLine::Right).Code(), 1);
    EXPECT_EQ(borders.ColorIndex(rgb, kEdgeRight), 16);
    EXPECT_EQ(borders.ColorRGB(rgb, kEdgeRight), 0x808080u);
}

// Colouring a line that is already drawn keeps its code 5 instead of resetting it to 1.
TEST_F(BordersTest, ColourKeepsADrawnLinesCode) {
    const int32_t thick = borders.SetWeight(0, kEdgeTop, kWeightThick);
    const int32_t red = borders.SetColorIndex(thick, kEdgeTop, 3);
    EXPECT_EQ(Line(red, BorderLine::Top).Code(), 5);
}

// Both diagonal edges map to the one BorderLine::Diagonal line; the edge constants only choose
// which of the two flags is read or written.
TEST_F(BordersTest, DiagonalsShareOneLine) {
    int32_t b = borders.SetLineStyle(0, kEdgeDiagonalUp, kLineStyleContinuous);
    EXPECT_TRUE(borders.Get(b).DiagonalUp());
    EXPECT_FALSE(borders.Get(b).DiagonalDown());
    EXPECT_EQ(borders.LineStyle(b, kEdgeDiagonalUp), kLineStyleContinuous);
    // Reads through the diagonal whose flag is clear.
    EXPECT_EQ(borders.LineStyle(b, kEdgeDiagonalDown), kLineStyleNone);
    EXPECT_EQ(borders.Weight(b, kEdgeDiagonalDown), kWeightThin);
    EXPECT_EQ(borders.ColorIndex(b, kEdgeDiagonalDown), 0);
    EXPECT_EQ(borders.ColorRGB(b, kEdgeDiagonalDown), 0u);

    // The same style through the other diagonal only raises its flag.
    b = borders.SetLineStyle(b, kEdgeDiagonalDown, kLineStyleContinuous);
    EXPECT_TRUE(borders.Get(b).DiagonalUp());
    EXPECT_TRUE(borders.Get(b).DiagonalDown());

    // None through one diagonal keeps the line for the other.
    b = borders.SetLineStyle(b, kEdgeDiagonalUp, kLineStyleNone);
    EXPECT_FALSE(borders.Get(b).DiagonalUp());
    EXPECT_TRUE(borders.Get(b).DiagonalDown());
    EXPECT_EQ(Line(b, BorderLine::Diagonal).Code(), 1);
    EXPECT_EQ(borders.ColorIndex(b, kEdgeDiagonalUp), -4142);

    b = borders.SetLineStyle(b, kEdgeDiagonalDown, kLineStyleNone);
    EXPECT_EQ(b, 0);
}

// Index 0 through one diagonal clears only that flag and the other keeps the line; clearing the
// second flag leaves nothing, so entry 0 comes back.
TEST_F(BordersTest, ColourIndexZeroThroughADiagonal) {
    int32_t b = borders.SetLineStyle(0, kEdgeDiagonalUp | kEdgeDiagonalDown, kLineStyleContinuous);
    b = borders.SetColorIndex(b, kEdgeDiagonalDown, 0);
    EXPECT_TRUE(borders.Get(b).DiagonalUp());
    EXPECT_FALSE(borders.Get(b).DiagonalDown());
    EXPECT_EQ(Line(b, BorderLine::Diagonal).Code(), 1);
    b = borders.SetColorIndex(b, kEdgeDiagonalUp, 0);
    EXPECT_EQ(b, 0);
}

// Weight 3 gives code 0 in CodeForWeight, and a code-0 diagonal clears both direction flags even
// though only the up edge was named.
TEST_F(BordersTest, WeightNoneThroughADiagonalClearsBothFlags) {
    int32_t b = borders.SetLineStyle(0, kEdgeDiagonalUp | kEdgeDiagonalDown, kLineStyleContinuous);
    b = borders.SetWeight(b, kEdgeDiagonalUp, 3);  // not a weight: no line
    EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace xls
