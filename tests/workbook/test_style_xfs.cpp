/*
 * Checks TXLSStyleXFs, which owns the font, border and fill tables and the entries that point into
 * them, starting from the tables of a new workbook. Set calls take an entry number, a flag saying
 * whether the caller's reference is handed over, and a value. They return the number of an entry
 * holding the change, reusing equal entries and keeping reference counts. An unchanged value
 * returns the entry given, and number 0 reads as entry 15, the default cell format. Derived
 * entries are cell formats whose parent is the entry they came from.
 */
#include <gtest/gtest.h>

#include "workbook/color_manager.h"
#include "workbook/style_xf.h"

namespace xls {
namespace {

class StyleXFsTest : public ::testing::Test {
protected:
    // colors is declared first so that it exists before xfs is built from it; the regional formats
    // object is passed in as a shared pointer.
    StyleXFsTest() : xfs(colors, std::make_shared<FixedRegionalFormats>()) {}
    const TXLSStyleXF& Entry(int32_t i) const { return xfs.Get(i); }
    TXLSColorManager colors;
    TXLSStyleXFs xfs;
};

// Fill 1 is the built-in pattern 17, and UsedCount of 0 shows that no entry holds counted
// references yet.
TEST_F(StyleXFsTest, NewWorkbookTables) {
    EXPECT_EQ(xfs.Fonts().Count(), 4);
    EXPECT_EQ(xfs.Borders().Count(), 1);
    EXPECT_EQ(xfs.Fills().Count(), 2);
    EXPECT_EQ(xfs.Count(), 21);
    EXPECT_EQ(xfs.Styles().Count(), 6);
    EXPECT_EQ(xfs.Fonts().Find(TXLSStyleFont()), 0);
    EXPECT_EQ(xfs.Fills().Get(1).Pattern(), 17);
    EXPECT_EQ(xfs.UsedCount(), 0);
}

// Each pair is a built-in style id and the entry it names; the last pair names entry 0.
TEST_F(StyleXFsTest, BuiltInStyleList) {
    const std::pair<std::uint8_t, int32_t> expected[] = {{3, 19}, {4, 16}, {6, 20}, {7, 17}, {5, 18}, {0, 0}};
    for (int32_t i = 0; i < 6; ++i) {
        const TXLSStyleEntry& e = xfs.Styles()[i];
        EXPECT_EQ(e.built_in, expected[i].first);
        EXPECT_EQ(e.xf_index, expected[i].second);
        EXPECT_EQ(e.level, -1);
        EXPECT_FALSE(e.user_defined);
    }
}

// Entries 0 to 14 and 16 to 20 are styles with no parent and protection 5; entry 15 is the only
// cell format, with parent 0 and protection 1. Entries 16 to 20 carry number formats 44, 42, 9, 43
// and 41.
TEST_F(StyleXFsTest, BuiltInEntries) {
    struct Case {
        bool style;
        int32_t font;
        int32_t format;
        int32_t parent;
        std::uint8_t apply;
    };
    const Case cases[21] = {
        {true, 0, 0, -1, 0x00},  {true, 1, 0, -1, 0xF4},  {true, 1, 0, -1, 0xF4}, {true, 2, 0, -1, 0xF4},
        {true, 2, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4}, {true, 0, 0, -1, 0xF4},
        {true, 0, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4}, {true, 0, 0, -1, 0xF4},
        {true, 0, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4},  {true, 0, 0, -1, 0xF4}, {false, 0, 0, 0, 0x00},
        {true, 1, 44, -1, 0x3E}, {true, 1, 42, -1, 0x3E}, {true, 1, 9, -1, 0x3E}, {true, 1, 43, -1, 0x3E},
        {true, 1, 41, -1, 0x3E},
    };
    for (int32_t i = 0; i < 21; ++i) {
        const TXLSStyleXF& x = Entry(i);
        const Case& c = cases[i];
        EXPECT_EQ(x.IsStyle(), c.style) << i;
        EXPECT_EQ(x.fontIndex, c.font) << i;
        EXPECT_EQ(x.numFormatIndex, c.format) << i;
        EXPECT_EQ(x.parent, c.parent) << i;
        EXPECT_EQ(x.applyFlags, c.apply) << i;
        EXPECT_EQ(x.protection, c.style ? 5 : 1) << i;
        EXPECT_EQ(x.borderIndex | x.fillIndex, 0) << i;
        EXPECT_EQ(x.alignment, TXLSAlignment{}) << i;
        EXPECT_EQ(x.alignment.vertical, kVerticalBottom);
    }
    EXPECT_EQ(&xfs.XF(0), &Entry(15));
}

// Entry 21 is a cell format under entry 0 that applies only its own font, the new bold font 4.
// Asking again without handing over a reference finds 21 and adds one more count.
TEST_F(StyleXFsTest, BoldOnTheDefaultCellFormat) {
    const int32_t bold = xfs.SetFontBold(0, false, true);
    EXPECT_EQ(bold, 21);
    const TXLSStyleXF& x = Entry(bold);
    EXPECT_FALSE(x.IsStyle());
    EXPECT_EQ(x.parent, 0);
    EXPECT_EQ(x.fontIndex, 4);
    EXPECT_EQ(x.applyFlags, kApplyFont);
    EXPECT_TRUE(xfs.Fonts().Get(4).Bold());
    EXPECT_EQ(xfs.Fonts().Get(4).Name(), u"Arial");
    EXPECT_EQ(xfs.RefCount(bold), 1);

    EXPECT_EQ(xfs.SetFontBold(0, false, true), bold);
    EXPECT_EQ(xfs.RefCount(bold), 2);
    EXPECT_EQ(xfs.SetFontBold(bold, true, true), bold);  // unchanged: the caller's reference stays
    EXPECT_EQ(xfs.RefCount(bold), 2);
    EXPECT_EQ(xfs.Count(), 22);
    EXPECT_EQ(xfs.Fonts().Count(), 5);
}

// The derived cell format carries its parent's number format 44 along with the new font.
TEST_F(StyleXFsTest, BoldOnACurrencyStyleKeepsItsFormat) {
    const int32_t bold = xfs.SetFontBold(16, false, true);
    const TXLSStyleXF& x = Entry(bold);
    EXPECT_EQ(x.parent, 16);
    EXPECT_FALSE(x.IsStyle());
    EXPECT_EQ(x.numFormatIndex, 44);
    EXPECT_EQ(xfs.NumFormatIndex(bold), 44);
    EXPECT_EQ(xfs.FontIndex(bold), 4);
}

// Each call asks for a value the default cell format already has, so 0 comes back as 15 and
// nothing is added to any table.
TEST_F(StyleXFsTest, UnchangedValueReturnsTheInput) {
    EXPECT_EQ(xfs.SetFontBold(0, false, false), 15);
    EXPECT_EQ(xfs.SetFontName(15, true, u"Arial"), 15);
    EXPECT_EQ(xfs.SetNumFormat(0, false, u"General"), 15);
    EXPECT_EQ(xfs.SetBorderLineStyle(0, false, kEdgeLeft, kLineStyleNone), 15);
    EXPECT_EQ(xfs.SetInteriorColorIndex(0, false, 0), 15);
    EXPECT_EQ(xfs.Count(), 21);
    EXPECT_EQ(xfs.Fonts().Count(), 4);
}

// With the reference handed over, deriving italic from bold moves bold's one count to the new
// entry, so UsedCount stays 1.
TEST_F(StyleXFsTest, ReferencesMoveWithOwnedDerives) {
    const int32_t bold = xfs.SetFontBold(0, false, true);
    const int32_t italic = xfs.SetFontItalic(bold, true, true);
    EXPECT_NE(italic, bold);
    EXPECT_EQ(xfs.RefCount(bold), 0);
    EXPECT_EQ(xfs.RefCount(italic), 1);
    EXPECT_EQ(xfs.UsedCount(), 1);
    // Not owned: the source keeps its holder's reference.
    const int32_t underline = xfs.SetFontUnderline(italic, false, kUnderlineSingle);
    EXPECT_EQ(xfs.RefCount(italic), 1);
    EXPECT_EQ(xfs.RefCount(underline), 1);
}

// Adding and releasing on numbers 0, 15 and 20 leaves entry 15 with no count. Retarget moves one
// reference: bold drops to 0 and italic rises to 2, and retargeting to 0 leaves italic at 1.
TEST_F(StyleXFsTest, XFReferencesInterface) {
    XFReferences& refs = xfs;
    const int32_t bold = xfs.SetFontBold(0, false, true);
    refs.AddRef(bold);
    EXPECT_EQ(xfs.RefCount(bold), 2);
    refs.Release(bold);
    EXPECT_EQ(xfs.RefCount(bold), 1);
    refs.AddRef(0);
    refs.AddRef(15);
    refs.Release(20);
    EXPECT_EQ(xfs.RefCount(15), 0);
    const int32_t italic = xfs.SetFontItalic(0, false, true);
    refs.Retarget(bold, italic);
    EXPECT_EQ(xfs.RefCount(bold), 0);
    EXPECT_EQ(xfs.RefCount(italic), 2);
    refs.Retarget(italic, 0);
    EXPECT_EQ(xfs.RefCount(italic), 1);
}

// Indenting a centred entry switches it to left alignment, and centring again clears the indent
// and finds the first centred entry. Setting right keeps the indent of 2, clearing the indent
// keeps right, and a value with bit 8 added still stores right.
TEST_F(StyleXFsTest, HorizontalAndIndent) {
    const int32_t centered = xfs.SetHorizontal(0, false, kHorizontalCenter);
    const int32_t indented = xfs.SetIndent(centered, true, 2);
    EXPECT_EQ(xfs.Alignment(indented).horizontal, kHorizontalLeft);
    EXPECT_EQ(xfs.Alignment(indented).indent, 2);
    const int32_t recentered = xfs.SetHorizontal(indented, true, kHorizontalCenter);
    EXPECT_EQ(xfs.Alignment(recentered).indent, 0);
    EXPECT_EQ(recentered, centered);
    const int32_t right = xfs.SetHorizontal(indented, false, kHorizontalRight);
    EXPECT_EQ(xfs.Alignment(right).indent, 2);
    EXPECT_EQ(xfs.Alignment(xfs.SetIndent(right, false, 0)).horizontal, kHorizontalRight);
    EXPECT_EQ(xfs.Alignment(xfs.SetHorizontal(0, false, 8 | kHorizontalRight)).horizontal, kHorizontalRight);
}

// Each step hands its reference over, so the chain ends in one entry; a reading order of 6 reads
// back as 2.
TEST_F(StyleXFsTest, AlignmentMembers) {
    int32_t x = xfs.SetVertical(0, false, kVerticalTop);
    x = xfs.SetWrapText(x, true, true);
    x = xfs.SetTextRotation(x, true, 90);
    x = xfs.SetShrinkToFit(x, true, true);
    x = xfs.SetReadingOrder(x, true, 6);
    const TXLSAlignment& a = xfs.Alignment(x);
    EXPECT_EQ(a.vertical, kVerticalTop);
    EXPECT_TRUE(a.wrapText);
    EXPECT_EQ(a.textRotation, 90);
    EXPECT_TRUE(a.shrinkToFit);
    EXPECT_EQ(a.readingOrder, 2);
    EXPECT_TRUE(Entry(x).Applies(kApplyAlignment));
    EXPECT_EQ(xfs.Alignment(0).vertical, kVerticalBottom);
    // An unchanged member still marks the alignment as the entry's own.
    const int32_t same = xfs.SetVertical(0, false, kVerticalBottom);
    EXPECT_NE(same, 15);
    EXPECT_EQ(Entry(same).applyFlags, kApplyAlignment);
    EXPECT_EQ(xfs.SetVertical(same, true, kVerticalBottom), same);
}

TEST_F(StyleXFsTest, AlignmentIsReadAndCopiedAsAWholeFromItsSource) {
    // A cell format with its own group but without applyAlignment, below
    // Normal (whose applyAlignment is clear): the group comes from Normal.
    TXLSStyleXF odd;
    odd.SetStyle(false);
    odd.alignment.vertical = kVerticalTop;
    odd.alignment.horizontal = kHorizontalRight;
    const int32_t x = xfs.AddKey(-1, odd);
    EXPECT_EQ(xfs.Alignment(x).vertical, kVerticalBottom);
    // SetWrapText copies the whole group from Normal, not the entry's own top and right values,
    // and then sets wrap.
    const int32_t wrapped = xfs.SetWrapText(x, true, true);
    EXPECT_EQ(Entry(wrapped).alignment.vertical, kVerticalBottom);
    EXPECT_EQ(Entry(wrapped).alignment.horizontal, kHorizontalGeneral);
    EXPECT_TRUE(Entry(wrapped).alignment.wrapText);

    // Below style 1 (applyAlignment set: alignment not part of the style)
    // the cell format's own group counts.
    odd.parent = 1;
    const int32_t y = xfs.AddKey(-1, odd);
    EXPECT_EQ(xfs.Alignment(y).vertical, kVerticalTop);
}

// The first two custom format texts get numbers 164 and 165, and built-in format 14 counts as a
// date.
TEST_F(StyleXFsTest, NumberFormatByText) {
    const int32_t three = xfs.SetNumFormat(0, false, u"0.000");
    EXPECT_EQ(Entry(three).numFormatIndex, 164);
    EXPECT_TRUE(Entry(three).Applies(kApplyNumberFormat));
    EXPECT_FALSE(xfs.IsDateFormat(three));
    EXPECT_EQ(xfs.NumFormatText(three), u"0.000");
    const int32_t date = xfs.SetNumFormat(three, true, u"dd/mm/yyyy");
    EXPECT_EQ(Entry(date).numFormatIndex, 165);
    EXPECT_TRUE(xfs.IsDateFormat(date));
    EXPECT_TRUE(xfs.IsDateFormat(xfs.SetNumFormatIndex(0, false, 14)));
    EXPECT_EQ(xfs.NumFormatText(0), u"General");
}

// Each change also sets kApplyProtection, and setting hidden again on an entry that is already
// hidden returns it.
TEST_F(StyleXFsTest, Protection) {
    EXPECT_TRUE(xfs.Locked(0));
    EXPECT_FALSE(xfs.Hidden(0));
    const int32_t hidden = xfs.SetHidden(0, false, true);
    EXPECT_EQ(Entry(hidden).protection, kProtectionLocked | kProtectionHidden);
    EXPECT_TRUE(Entry(hidden).Applies(kApplyProtection));
    EXPECT_TRUE(xfs.Hidden(hidden));
    const int32_t unlocked = xfs.SetLocked(hidden, true, false);
    EXPECT_EQ(Entry(unlocked).protection, kProtectionHidden);
    EXPECT_FALSE(xfs.Locked(unlocked));
    EXPECT_EQ(xfs.SetHidden(unlocked, true, true), unlocked);
}

// A thick weight on two edges draws both as continuous and leaves the other edges none. Colouring
// the left edge changes only that edge and keeps its code 5.
TEST_F(StyleXFsTest, BordersThroughTheCellFormat) {
    EXPECT_FALSE(xfs.HasBorder(0));
    const int32_t boxed = xfs.SetBorderWeight(0, false, kEdgeLeft | kEdgeTop, kWeightThick);
    EXPECT_TRUE(xfs.HasBorder(boxed));
    EXPECT_EQ(xfs.LineStyle(boxed, kEdgeLeft), kLineStyleContinuous);
    EXPECT_EQ(xfs.Weight(boxed, kEdgeTop), kWeightThick);
    EXPECT_EQ(xfs.LineStyle(boxed, kEdgeBottom), kLineStyleNone);
    EXPECT_EQ(xfs.BorderColorIndex(boxed, kEdgeLeft), -4105);
    const int32_t red = xfs.SetBorderColorIndex(boxed, true, kEdgeLeft, 3);
    EXPECT_EQ(xfs.BorderColorIndex(red, kEdgeLeft), 3);
    EXPECT_EQ(xfs.BorderColorIndex(red, kEdgeTop), -4105);
    EXPECT_EQ(xfs.Borders().Get(xfs.BorderIndex(red)).Line(BorderLine::Left).Code(), 5);
}

// The same RGB from entry 0 finds the same entry again, and pattern 0 takes the cell format back
// to fill 0.
TEST_F(StyleXFsTest, FillThroughTheCellFormat) {
    const int32_t filled = xfs.SetInteriorColorRGB(0, false, 0x00FFFF);  // yellow
    EXPECT_EQ(xfs.FillPattern(filled), kFillPatternSolid);
    EXPECT_EQ(xfs.InteriorColorRGB(filled), 0x00FFFFu);
    EXPECT_EQ(xfs.InteriorColorIndex(filled), 6);
    EXPECT_TRUE(Entry(filled).Applies(kApplyFill));
    EXPECT_EQ(xfs.SetInteriorColorRGB(0, false, 0x00FFFF), filled);
    const int32_t cleared = xfs.SetFillPattern(filled, true, 0);
    EXPECT_EQ(xfs.FillIndex(cleared), 0);
}

// RGB 0x0000FF reads as font colour index 3; resizing to 12 points gives 240 twips and keeps the
// colour.
TEST_F(StyleXFsTest, FontReadsAndColours) {
    const int32_t red = xfs.SetFontColorRGB(0, false, 0x0000FF);
    EXPECT_EQ(xfs.FontColorIndex(red), 3);
    EXPECT_EQ(xfs.FontColorRGB(red), 0x0000FFu);
    EXPECT_EQ(xfs.FontColorIndex(0), -4105);
    const int32_t sized = xfs.SetFontSize(red, true, 12.0f);
    EXPECT_EQ(xfs.Font(sized).Height(), 240);
    EXPECT_EQ(xfs.Font(sized).Color(), TXLSStyleColor::RGB(0x0000FF));
    const int32_t sup = xfs.SetFontSuperscript(sized, true, true);
    const int32_t sub = xfs.SetFontSubscript(sup, true, true);
    EXPECT_TRUE(xfs.Font(sub).Subscript());
    EXPECT_FALSE(xfs.Font(sub).Superscript());
}

// Number 500 has no entry and reads as an entry with parent -1 and font 0. Deriving from it gives
// a cell format under entry 0, and its output number is 0.
TEST_F(StyleXFsTest, OutsideIndexesReadAsTheDefaultEntry) {
    EXPECT_EQ(xfs.XF(500).parent, -1);
    EXPECT_EQ(xfs.FontIndex(500), 0);
    const int32_t bold = xfs.SetFontBold(500, false, true);
    EXPECT_EQ(Entry(bold).parent, 0);
    EXPECT_EQ(xfs.OutputNumber(500), 0);
}

// Marking as a cell format gives a fresh entry parent 0 but keeps a parent already set, and leaves
// protection locked only. Marking as a style sets the parent to -1 and adds the style protection
// bit.
TEST_F(StyleXFsTest, StyleMarking) {
    TXLSStyleXF x;
    x.SetStyle(false);
    EXPECT_EQ(x.parent, 0);
    EXPECT_EQ(x.protection, kProtectionLocked);
    x.parent = 16;
    x.SetStyle(false);
    EXPECT_EQ(x.parent, 16);
    x.SetStyle(true);
    EXPECT_EQ(x.parent, -1);
    EXPECT_EQ(x.protection, kProtectionLocked | kProtectionStyle);
}

}  // namespace
}  // namespace xls
