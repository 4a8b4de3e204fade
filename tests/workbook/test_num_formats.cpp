/*
 * These tests check the number format list: the built-in format texts by index, texts taken from
 * the regional date and time formats, and the flags that mark date formats. They also check the
 * list's own entries and how Add reuses an index or appends a new one from 164 on. Each test
 * builds its list from FixedRegionalFormats, which decides the regional texts. The default
 * regional formats give "DD/MM/YYYY".
 */
#include <gtest/gtest.h>

#include "workbook/num_format_list.h"

namespace xls {
namespace {

TEST(NumFormats, BuiltInTextsAndRegionalFormats) {
    const TXLSNumFormatList list(FixedRegionalFormats{});
    EXPECT_EQ(list.Text(0), u"General");
    EXPECT_EQ(list.Text(13),
              u"# ?"
              u"?/??");  // split: not a trigraph
    EXPECT_EQ(list.Text(14), u"DD/MM/YYYY");
    EXPECT_EQ(list.Text(22), u"DD/MM/YYYY HH:mm");
    EXPECT_EQ(list.Text(44), u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
    EXPECT_EQ(list.Text(49), u"@");
    // Indices without a built-in text, such as 30 and 164, return an empty string rather than
    // failing.
    EXPECT_EQ(list.Text(30), u"");
    EXPECT_EQ(list.Text(164), u"");

    const TXLSNumFormatList us(FixedRegionalFormats(u"M/d/yyyy", u"h:mm AMPM"));
    // The regional date pattern "M/d/yyyy" comes back upper-cased as "M/D/YYYY". The time part
    // keeps "h:mm", and its "AMPM" becomes "AM/PM".
    EXPECT_EQ(us.Text(14), u"M/D/YYYY");
    EXPECT_EQ(us.Text(22), u"M/D/YYYY h:mm AM/PM");
}

TEST(NumFormats, DateFlags) {
    const TXLSNumFormatList list(FixedRegionalFormats{});
    for (int32_t i = 0; i < 60; ++i) {
        // Among indices 0–59, only 14–22 and 45–47 are date formats. Out-of-range indices such as
        // -1 and 1000 read as not dates.
        const bool date = (i >= 14 && i <= 22) || (i >= 45 && i <= 47);
        EXPECT_EQ(list.IsDateFormat(i), date) << i;
    }
    EXPECT_FALSE(list.IsDateFormat(-1));
    EXPECT_FALSE(list.IsDateFormat(1000));
}

TEST(NumFormats, OwnListStartsWithTheCurrencyFormats) {
    const TXLSNumFormatList list(FixedRegionalFormats{});
    for (int32_t i = 0; i < 164; ++i) {
        // Among the built-in indices, the list holds only 5–8 as entries of its own.
        EXPECT_EQ(list.OwnText(i).empty(), i < 5 || i > 8) << i;
    }
    EXPECT_EQ(list.OwnText(5), u"\"$\"#,##0_);(\"$\"#,##0)");
    EXPECT_EQ(list.NextIndex(), 164);
}

TEST(NumFormats, AddLooksUpBeforeAppending) {
    TXLSNumFormatList list(FixedRegionalFormats{});
    struct Case {
        std::u16string text;
        int32_t index;
        bool date;
    };
    // Add matches the exact text, case included. "General" and "0.00" give their built-in indices,
    // while "general" and "dd/mm/yyyy" are appended as new entries. A repeated "0.000" reuses 164,
    // and an empty text gives 0 without appending. The date flag comes from the text: "hh:mm" is a
    // date, "0 \"d\"" is not.
    const Case cases[] = {
        {u"General", 0, false},     {u"0.000", 164, false},
        {u"dd/mm/yyyy", 165, true}, {u"0.000", 164, false},
        {u"0.00", 2, false},        {u"DD/MM/YYYY", 14, true},
        {u"general", 166, false},   {u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", 8, false},
        {u"0 \"d\"", 167, false},  // only doubled letters mark a date
        {u"hh:mm", 168, true},      {u"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.Add(c.text), c.index);
        EXPECT_EQ(list.IsDateFormat(c.index), c.date);
    }
    // Five texts were appended, at 164 to 168, so the next free index is 169.
    EXPECT_EQ(list.NextIndex(), 169);
    EXPECT_EQ(list.Text(165), u"dd/mm/yyyy");
    EXPECT_EQ(list.OwnText(164), u"0.000");
}

}  // namespace
}  // namespace xls
