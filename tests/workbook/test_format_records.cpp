/*
 * Tests how TXLSFormatRecords turns the style tables of a TXLSStyleXFs into FONT, FORMAT, XF and
 * STYLE record bytes. Each test first changes `xfs` the way the object model would, then calls
 * PrepareForSave, and only then reads record counts, record bytes and the file indexes that stand
 * for model indexes. Between them the tests show that a new workbook writes fixed built-in
 * records, that added entries follow them, that entries with no users are left out, and that
 * entries equal in the file share one record. The last two tests check the errors
 * CreateReferredList raises.
 */
#include "workbook/format_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "workbook/color_manager.h"
#include "workbook/regional_formats.h"
#include "workbook/style_xf.h"
#include "workbook/system_colors.h"
#include "workbook/xls_error.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

// The whole record, header included; in DefaultFontRecord the header reads 0x31 0x00 0x1A 0x00 and
// 0x1A = 26 is the length of what follows it.
Bytes BytesOf(const xls::TXLSBlob& record) { return Bytes(record.Data(), record.Data() + record.Length()); }
// Skips the four header bytes, so index 0 is the first byte of the record's body, as the XF and
// FORMAT tests index it.
Bytes BodyOf(const xls::TXLSBlob& record) {
    return Bytes(record.Data() + 4, record.Data() + record.Length());
}

// Members are built in declaration order, so `colors` exists before `xfs` takes it and `xfs`
// exists before `records` is built on it; reordering the fields would break that.
class FormatRecordsTest : public ::testing::Test {
protected:
    FormatRecordsTest()
        : colors(std::make_shared<xls::FixedSystemColors>()),
          xfs(colors, std::make_shared<xls::FixedRegionalFormats>()),
          records(xfs) {}

    // A cell's format as the object model takes it: the cell holds a reference.
    std::int32_t BoldCellFormat() { return xfs.SetFontBold(0, false, true); }

    xls::TXLSColorManager colors;
    xls::TXLSStyleXFs xfs;
    xls::TXLSFormatRecords records;
};

// Without any change the counts are 4 fonts, 4 formats, 21 XFs (file indexes 0 to 20) and 6
// styles; later tests expect their added XF at 21 and their added font as the fifth record.
TEST_F(FormatRecordsTest, NewWorkbookWritesTheBuiltInRecords) {
    records.PrepareForSave();
    EXPECT_EQ(records.FontRecordCount(), 4);
    EXPECT_EQ(records.FormatRecords().size(), 4U);
    EXPECT_EQ(records.XFRecordCount(), 21);
    EXPECT_EQ(records.StyleRecordCount(), 6);
}

TEST_F(FormatRecordsTest, DefaultFontRecord) {
    records.PrepareForSave();
    // All four built-in font records are the same default font, byte for byte.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_THAT(BytesOf(records.FontRecord(i)),
                    ElementsAre(0x31, 0x00, 0x1A, 0x00,              // FONT, 26 bytes
                                0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F,  // 200 twips, no options, automatic
                                0x90, 0x01, 0x00, 0x00,              // weight 400, no escapement
                                0x00, 0x00, 0x00, 0x00,              // underline, family, charset, 0
                                0x05, 0x01, 'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0));
    }
}

TEST_F(FormatRecordsTest, BuiltInXFBodies) {
    records.PrepareForSave();
    EXPECT_THAT(BodyOf(records.XFRecord(0)),
                ElementsAre(0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20));
    EXPECT_THAT(BodyOf(records.XFRecord(15)),
                ElementsAre(0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20));
    EXPECT_THAT(BodyOf(records.XFRecord(16)),
                ElementsAre(0x01, 0x00, 0x2C, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20));
    // Styles 1-14 carry the apply bits alignment, fill and protection.
    EXPECT_EQ(BodyOf(records.XFRecord(1))[9], 0xD0);
}

TEST_F(FormatRecordsTest, CurrencyFormatRecords) {
    records.PrepareForSave();
    const std::vector<xls::TXLSBlob> formats = records.FormatRecords();
    ASSERT_EQ(formats.size(), 4U);
    // "$"#,##0_);("$"#,##0) at index 5.
    const std::u16string text = u"\"$\"#,##0_);(\"$\"#,##0)";
    // The body is a 2-byte format index, a 2-byte character count, one option byte and two bytes
    // per character; with 21 characters that is 5 + 42 = 47, which fits the one length byte cast
    // here.
    Bytes expected = {0x1E, 0x04, static_cast<std::uint8_t>(5 + 2 * text.size()), 0x00,
                      0x05, 0x00, static_cast<std::uint8_t>(text.size()),         0x00,
                      0x01};
    // Each character is written as its low byte then a zero byte, which only matches because every
    // character of the text is below 256.
    for (char16_t c : text) {
        expected.push_back(static_cast<std::uint8_t>(c));
        expected.push_back(0);
    }
    EXPECT_THAT(BytesOf(formats[0]), ElementsAreArray(expected));
    // The four built-in formats carry indexes 5, 6, 7 and 8, in that order.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(BodyOf(formats[i])[0], 5 + i);
}

// The first added number format gets index 164, written little-endian as 0xA4 0x00; the XF holding
// it lies past the 21 built-in XFs.
TEST_F(FormatRecordsTest, AddedFormatFollowsFromIndex164) {
    const std::int32_t xf = xfs.SetNumFormat(0, false, u"#,##0.00;[Red]-#,##0.00");
    ASSERT_GT(xf, 20);
    records.PrepareForSave();
    const std::vector<xls::TXLSBlob> formats = records.FormatRecords();
    ASSERT_EQ(formats.size(), 5U);
    const Bytes added = BodyOf(formats[4]);
    EXPECT_THAT(Bytes(added.begin(), added.begin() + 2), ElementsAre(0xA4, 0x00));
}

TEST_F(FormatRecordsTest, BuiltInStyleRecords) {
    records.PrepareForSave();
    // Each body starts with the XF index in its low byte and 0x80 in the high byte; the records
    // are written in the order listed, not in XF order.
    const std::vector<Bytes> expected = {
        {0x93, 0x02, 0x04, 0x00, 0x13, 0x80, 0x03, 0xFF},  // comma -> XF 19
        {0x93, 0x02, 0x04, 0x00, 0x10, 0x80, 0x04, 0xFF},  // currency -> XF 16
        {0x93, 0x02, 0x04, 0x00, 0x14, 0x80, 0x06, 0xFF},  // comma without decimals -> XF 20
        {0x93, 0x02, 0x04, 0x00, 0x11, 0x80, 0x07, 0xFF},  // currency without decimals -> XF 17
        {0x93, 0x02, 0x04, 0x00, 0x12, 0x80, 0x05, 0xFF},  // percent -> XF 18
        {0x93, 0x02, 0x04, 0x00, 0x00, 0x80, 0x00, 0xFF},  // normal -> XF 0
    };
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(BytesOf(records.StyleRecord(i)), expected[static_cast<std::size_t>(i)]);
}

// The user style "Mine" shows the user-defined shape: XF 17, then a count of four characters, then
// the option byte and the name. Built-in number 10 is written in that same shape with XF 16, no
// 0x80 bit and a count of zero.
TEST_F(FormatRecordsTest, StyleNumberTenIsWrittenAsUserDefined) {
    xfs.Styles().AddBuiltIn(10, 16, 2);
    xfs.Styles().AddUser(u"Mine", 17);
    records.PrepareForSave();
    EXPECT_THAT(BytesOf(records.StyleRecord(6)),
                ElementsAre(0x93, 0x02, 0x05, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01));
    EXPECT_THAT(BytesOf(records.StyleRecord(7)), ElementsAre(0x93, 0x02, 0x0D, 0x00, 0x11, 0x00, 0x04, 0x00,
                                                             0x01, 'M', 0, 'i', 0, 'n', 0, 'e', 0));
}

// The bold font is the fifth record (position 4), yet cells refer to it as 5, and its XF is the
// first after the built-ins at 21.
TEST_F(FormatRecordsTest, BoldFontIsTheFifthRecordReferencedAsFive) {
    const std::int32_t bold = BoldCellFormat();
    records.PrepareForSave();
    ASSERT_EQ(records.FontRecordCount(), 5);
    ASSERT_EQ(records.XFRecordCount(), 22);
    const Bytes font = BytesOf(records.FontRecord(4));
    EXPECT_EQ(font[6], 0x01);   // bold flag, for readers that look at it
    // Weight 700 is 0x02BC, stored little-endian across bytes 10 and 11.
    EXPECT_EQ(font[10], 0xBC);  // weight 700
    EXPECT_EQ(font[11], 0x02);
    EXPECT_EQ(records.FontFileIndex(xfs.At(bold).fontIndex), 5);
    EXPECT_EQ(records.XFFileIndex(bold), 21);
    const Bytes xf = BodyOf(records.XFRecord(21));
    // The XF body starts with the font file index 5, not the record position 4.
    EXPECT_THAT(Bytes(xf.begin(), xf.begin() + 6), ElementsAre(0x05, 0x00, 0x00, 0x00, 0x01, 0x00));
    EXPECT_EQ(xf[9], 0x08);  // applyFont shifted left by 2
}

// Only the italic format has users at save time, so it takes XF 21 and the one added font record
// that the bold format would otherwise have had.
TEST_F(FormatRecordsTest, FormatWithoutUsersIsDroppedWithItsFont) {
    const std::int32_t bold = BoldCellFormat();
    const std::int32_t italic = xfs.SetFontItalic(0, false, true);
    xfs.Release(bold);  // every cell went back to another format
    records.PrepareForSave();
    EXPECT_EQ(records.XFRecordCount(), 22);
    EXPECT_EQ(records.XFFileIndex(italic), 21);
    ASSERT_EQ(records.FontRecordCount(), 5);
    EXPECT_EQ(BytesOf(records.FontRecord(4))[6], 0x02);  // the italic font, not the bold one
}

// The two model fonts stay distinct, but both write colour index 8 (bytes 8 and 9 of the record),
// so the save keeps one record for both.
TEST_F(FormatRecordsTest, FontsEqualInTheFileShareOneRecord) {
    // Pure black as RGB and as palette colour 1 are both file index 8.
    const std::int32_t rgb = xfs.SetFontColorRGB(0, false, 0x000000);
    const std::int32_t palette = xfs.SetFontColorIndex(0, false, 1);
    ASSERT_NE(xfs.At(rgb).fontIndex, xfs.At(palette).fontIndex);
    records.PrepareForSave();
    EXPECT_EQ(records.FontRecordCount(), 5);
    EXPECT_EQ(records.FontFileIndex(xfs.At(rgb).fontIndex), 5);
    EXPECT_EQ(records.FontFileIndex(xfs.At(palette).fontIndex), 5);
    // With equal fonts the two cell formats are equal in the file too.
    EXPECT_EQ(records.XFRecordCount(), 22);
    EXPECT_EQ(records.XFFileIndex(rgb), records.XFFileIndex(palette));
    const Bytes font = BytesOf(records.FontRecord(4));
    EXPECT_THAT(Bytes(font.begin() + 8, font.begin() + 10), ElementsAre(0x08, 0x00));
}

// Bytes 2 and 3 (0x2C 0x00) are the same as in the body of style XF 16, which the new format is
// derived from.
TEST_F(FormatRecordsTest, CellFormatDerivedFromAStyle) {
    const std::int32_t derived = xfs.SetFontBold(16, false, true);
    records.PrepareForSave();
    const Bytes xf = BodyOf(records.XFRecord(records.XFFileIndex(derived)));
    EXPECT_THAT(Bytes(xf.begin() + 2, xf.begin() + 6), ElementsAre(0x2C, 0x00, 0x01, 0x01));
}

// Each setter returns a new XF index that the next call builds on, so all six changes end up in
// the last `xf`.
TEST_F(FormatRecordsTest, HeaderFormatBordersFillAndAlignment) {
    std::int32_t xf = xfs.SetFontBold(0, false, true);
    xf = xfs.SetInteriorColorRGB(xf, true, 0x00808040);  // red 0x40, green 0x80, blue 0x80
    xf = xfs.SetBorderLineStyle(xf, true, xls::kEdgeLeft | xls::kEdgeRight | xls::kEdgeTop | xls::kEdgeBottom,
                                xls::kLineStyleContinuous);
    xf = xfs.SetHorizontal(xf, true, xls::kHorizontalCenter);
    xf = xfs.SetVertical(xf, true, xls::kVerticalCenter);
    xf = xfs.SetWrapText(xf, true, true);
    records.PrepareForSave();
    const Bytes body = BodyOf(records.XFRecord(records.XFFileIndex(xf)));
    // The nearest palette colour is 339966 at file index 57 (distance 13 + 25 + 26).
    const std::uint32_t fill = 57;
    EXPECT_EQ(body[6], 0x02 | 0x08 | 0x10);  // centre, wrap, vertical centre
    // Thin lines (code 1) on all four edges with the system foreground colour 64.
    EXPECT_THAT(Bytes(body.begin() + 10, body.begin() + 14), ElementsAre(0x11, 0x11, 0x40, 0x20));
    EXPECT_THAT(Bytes(body.begin() + 14, body.begin() + 18), ElementsAre(0x40, 0x20, 0x00, 0x04));
    EXPECT_THAT(Bytes(body.begin() + 18, body.end()),
                ElementsAre(static_cast<std::uint8_t>(fill), 0x20));  // background 64 << 7 = 0x2000
}

// The map's only key is a bold font, which no font in the default table equals, so the lookup
// fails with the message checked below.
TEST_F(FormatRecordsTest, ReferredListFailsOnAMapOfOtherKeys) {
    xls::TXLSStyleFonts& fonts = xfs.Fonts();
    const xls::TXLSUniqueKeyMap bold_only(1, [](std::int32_t) -> std::unique_ptr<xls::THashtableKey> {
        auto font = std::make_unique<xls::TXLSStyleFont>();
        font->SetBold(true);
        return font;
    });
    try {
        xls::CreateReferredList(fonts, bold_only,
                                [&](std::int32_t p) -> const xls::THashtableKey& { return fonts.At(p); });
        FAIL() << "no error";
    } catch (const xls::XLSError& e) {
        EXPECT_STREQ(e.what(), "CreateReferredList: Unique key not found!");
    }
}

// Positions 0 to 6 get heights 100 to 106 and position 7 gets 200, the height of the default font
// record (0xC8), so that font's first match in the map lies after the position being resolved.
TEST_F(FormatRecordsTest, ReferredListFailsOnAnOwnerAfterThePosition) {
    xls::TXLSStyleFonts& fonts = xfs.Fonts();
    // A map that first sees the default font at position 7.
    const xls::TXLSUniqueKeyMap late(8, [](std::int32_t p) -> std::unique_ptr<xls::THashtableKey> {
        auto font = std::make_unique<xls::TXLSStyleFont>();
        font->SetHeight(static_cast<std::uint16_t>(p < 7 ? 100 + p : 200));
        return font;
    });
    try {
        xls::CreateReferredList(fonts, late,
                                [&](std::int32_t p) -> const xls::THashtableKey& { return fonts.At(p); });
        FAIL() << "no error";
    } catch (const xls::XLSError& e) {
        EXPECT_STREQ(e.what(), "CreateReferredList: ki > i!");
    }
}

}  // namespace
