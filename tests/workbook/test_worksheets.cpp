/*
 * Tests the workbook and its worksheet collection. They cover a new workbook's defaults, how Add
 * names, numbers and activates sheets, and which names SetName accepts. They also cover each
 * sheet's settings and the setters that refuse out-of-range values, how range handles keep the
 * workbook alive, and which SaveAs calls fail before anything is written. Every test builds its
 * own workbook through NewWorkbook, so no state passes from one test to the next, and sheets are
 * always addressed by a 1-based index.
 */
#include "workbook/worksheets.h"

#include <gtest/gtest.h>

#include <utility>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "test_range_support.h"
#include "workbook/workbook.h"
#include "workbook/xls_error.h"

namespace {

using xls::test::NewWorkbook;

// A fresh workbook has no sheets and so no active sheet, yet its XF table is not empty: it already
// holds exactly kBuiltInXFCount built-in entries.
TEST(Workbook, StartsEmptyWithItsDefaults) {
    auto book = NewWorkbook();
    EXPECT_EQ(book->Worksheets()->Count(), 0);
    EXPECT_EQ(book->ActiveSheet(), nullptr);
    EXPECT_EQ(book->CodePage(), 1252);
    EXPECT_EQ(book->BaseSheetName(), u"Sheet");
    EXPECT_EQ(book->DefaultSaveFormat(), 2);
    EXPECT_FALSE(book->Date1904());
    EXPECT_EQ(book->FirstTab(), 0);
    EXPECT_TRUE(book->LastFileName().empty());
    EXPECT_TRUE(book->Idle());
    EXPECT_EQ(book->XFs().Count(), xls::kBuiltInXFCount);
}

// Add names each sheet from BaseSheetName plus a number and gives it a 1-based position (Index)
// and a creation number. The collection's CreationCounter equals the last creation number handed
// out, 2 after two adds.
TEST(Worksheets, AddNamesNumbersAndActivates) {
    auto book = NewWorkbook();
    auto sheets = book->Worksheets();
    auto first = sheets->Add();
    auto second = sheets->Add();
    EXPECT_EQ(sheets->Count(), 2);
    EXPECT_EQ(first->Name(), u"Sheet1");
    EXPECT_EQ(second->Name(), u"Sheet2");
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(second->Index(), 2);
    EXPECT_EQ(first->CreationNumber(), 1);
    EXPECT_EQ(second->CreationNumber(), 2);
    EXPECT_EQ(sheets->CreationCounter(), 2);
    // The first sheet added is the active one and the only selected one.
    EXPECT_EQ(book->ActiveSheet(), first);
    EXPECT_EQ(sheets->ActiveIndex(), 1);
    EXPECT_TRUE(first->Selected());
    EXPECT_FALSE(second->Selected());
    EXPECT_EQ(sheets->Item(2), second);

    // Activate moves the active sheet and also marks the newly active sheet selected.
    second->Activate();
    EXPECT_EQ(book->ActiveSheet(), second);
    EXPECT_TRUE(second->Selected());
}

// Renaming Sheet1 to Sheet2 shows how Add picks a free number: it does not reuse the freed Sheet1
// and instead climbs past taken names.
TEST(Worksheets, NewNameSkipsTakenNames) {
    auto book = NewWorkbook();
    auto sheets = book->Worksheets();
    auto first = sheets->Add();
    EXPECT_TRUE(first->SetName(u"Sheet2"));
    // With one sheet present the candidate is Sheet2 (Count + 1), which the renamed first sheet
    // now holds, so the number steps on to 3.
    EXPECT_EQ(sheets->Add()->Name(), u"Sheet3");
    // Count + 1 is 3 here, taken, so 4.
    EXPECT_EQ(sheets->Add()->Name(), u"Sheet4");
}

// Item takes a 1-based index, so with one sheet only 1 is valid: both 0 and 2 throw XLSError.
TEST(Worksheets, ItemOutsideTheCollectionRaises) {
    auto book = NewWorkbook();
    auto sheets = book->Worksheets();
    sheets->Add();
    EXPECT_THROW(sheets->Item(0), xls::XLSError);
    EXPECT_THROW(sheets->Item(2), xls::XLSError);
    try {
        sheets->Item(5);
    } catch (const xls::XLSError& e) {
        EXPECT_STREQ(e.what(), "Invalid worksheet index");
    }
}

// Each case renames the second sheet while the first keeps Sheet1, so names are tried both against
// another sheet's name and against the sheet's own name.
TEST(Worksheets, NameValidation) {
    auto book = NewWorkbook();
    auto sheets = book->Worksheets();
    auto first = sheets->Add();
    auto second = sheets->Add();
    struct Case {
        std::u16string name;
        bool accepted;
    };
    // The cases pin these rules: a name has 1 to 31 characters and none of [ ] : * ? / \, and it
    // may not equal another sheet's name when letter case is ignored. A trailing space makes a
    // different name, and a sheet may take its own name in any letter case.
    const Case cases[] = {
        {u"Data", true},
        {std::u16string(31, u'x'), true},
        {std::u16string(32, u'x'), false},
        {u"a[b", false},
        {u"a]b", false},
        {u"a:b", false},
        {u"a*b", false},
        {u"a?b", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"Sheet1", false},  // the other sheet's name
        {u"sheet1", false},  // names differing only in letter case clash
        {u"SHEET1", false},
        {u"Sheet1 ", true},
        {u"SHEET2", true},  // its own name in other letters
        {u"Sheet2", true},  // its own name
        {u"", false},
        {u"Penjualan \u00C9t\u00E9", true},
    };
    // A refused name leaves the old name in place, and each case ends by setting Sheet2 back, so
    // every case starts from the same state.
    for (const Case& c : cases) {
        const std::u16string before = second->Name();
        EXPECT_EQ(second->SetName(c.name), c.accepted);
        EXPECT_EQ(second->Name(), c.accepted ? c.name : before);
        second->SetName(u"Sheet2");
    }
    // The first sheet's name never changed, because every clash with it was refused.
    EXPECT_EQ(first->Name(), u"Sheet1");
    // Letters beyond ASCII fold too: (first sheet's name, clashing name).
    const std::pair<std::u16string, std::u16string> clashes[] = {
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9"},                                    // Latin-1
        {u"\u0394\u03B5\u03BB\u03C4\u03B1", u"\u03B4\u0395\u039B\u03A4\u0391"},  // Greek
        {u"\u041F\u0440\u043E\u0434\u0430\u0436\u0438",
         u"\u043F\u0420\u041E\u0414\u0410\u0416\u0418"},  // Cyrillic
        {u"\u0401\u0436", u"\u0451\u0416"},               // Cyrillic with a mark
    };
    // The first sheet takes each name in turn, then the second tries a variant in other letter
    // case; Sheet2 staying unchanged shows that the case folding covers Latin-1, Greek and
    // Cyrillic letters.
    for (const auto& [taken, clashing] : clashes) {
        ASSERT_TRUE(first->SetName(taken));
        EXPECT_FALSE(second->SetName(clashing));
        EXPECT_EQ(second->Name(), u"Sheet2");
    }
    // The narrow-string overload takes UTF-8. These bytes give the same letters that Name returns
    // as UTF-16, and NameUtf8 encodes them back to the identical bytes.
    EXPECT_TRUE(first->SetName(u"Sheet1"));
    EXPECT_TRUE(
        first->SetName("Gr\xC3\xBC\xC3\x9F"
                       "e"));
    EXPECT_EQ(first->Name(), u"Gr\u00FC\u00DFe");
    EXPECT_EQ(first->NameUtf8(),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

// Checks the page and view defaults of a new sheet, then checks that out-of-range setter values
// are ignored rather than clamped. Zoom 9 and zoom 401 both leave 100 in place, while 400 is
// accepted.
TEST(Worksheets, SheetSettingsDefaultsAndLimits) {
    auto book = NewWorkbook();
    auto sheet = book->Worksheets()->Add();
    const xls::TXLSSheetSettings& s = sheet->Settings();
    EXPECT_EQ(s.page.left_margin, 0.75);
    EXPECT_EQ(s.page.top_margin, 1.0);
    EXPECT_EQ(s.page.header_margin, 0.5);
    EXPECT_EQ(s.page.scale, 100);
    EXPECT_TRUE(s.page.portrait);
    EXPECT_FALSE(s.page.print_gridlines);
    EXPECT_TRUE(s.view.show_gridlines);
    EXPECT_TRUE(s.view.show_zero_values);
    EXPECT_EQ(s.view.selection, (xls::TXLSCellArea{0, 0, 0, 0}));
    EXPECT_EQ(sheet->Zoom(), 100);
    sheet->SetZoom(9);
    sheet->SetZoom(401);
    EXPECT_EQ(sheet->Zoom(), 100);
    sheet->SetZoom(400);
    EXPECT_EQ(sheet->Zoom(), 400);
    // Visibility 3 is refused and the sheet stays visible, while kSheetHidden is taken.
    sheet->SetVisibility(3);
    EXPECT_EQ(sheet->Visibility(), xls::kSheetVisible);
    sheet->SetVisibility(xls::kSheetHidden);
    EXPECT_EQ(sheet->Visibility(), xls::kSheetHidden);

    EXPECT_EQ(sheet->Outline().SummaryRow(), 1);
    EXPECT_EQ(sheet->Outline().SummaryColumn(), 1);
    // SummaryRow accepts 0 and then refuses 2, so the value read back is the 0 set first.
    sheet->Outline().SetSummaryRow(0);
    sheet->Outline().SetSummaryRow(2);
    EXPECT_EQ(sheet->Outline().SummaryRow(), 0);
    EXPECT_EQ(sheet->RowInfo().Default().height, 255);
    EXPECT_EQ(sheet->ColumnInfo().Default().width, 2340);
}

// Handles share the workbook's ownership: a range keeps everything alive
// after every other handle is gone (and the sanitizer build sees no leak).
TEST(Workbook, RangesKeepTheWorkbookAlive) {
    // The test holds only a weak_ptr, so expired() shows when the last owning handle goes.
    // Resetting book and sheet leaves the workbook alive through cell alone.
    auto book = NewWorkbook();
    std::weak_ptr<xls::TXLSWorkbook> watch = book;
    auto sheet = book->Worksheets()->Add();
    xls::TXLSRange cell = sheet->Range("B2");
    book.reset();
    sheet.reset();
    ASSERT_FALSE(watch.expired());
    // Writing through the range still works after book and sheet are reset, and an integer 7 reads
    // back as the double 7.0.
    cell.SetValue(7);
    EXPECT_EQ(cell.Value(), xls::TXLSVariant(7.0));
    cell = cell.Worksheet().Cells();  // still a handle into the same workbook
    EXPECT_FALSE(watch.expired());
    // The new workbook is a temporary whose only owner becomes cell, so overwriting cell drops the
    // old workbook's last owner and the weak pointer expires.
    cell = xls::test::NewWorkbook()->Worksheets()->Add()->Cells();
    EXPECT_TRUE(watch.expired());
}

// Every refused call returns -1 and leaves the folder empty, the file name unset and the workbook
// idle. The refused calls are blank names, whitespace-only names, and format numbers 9 and 3 even
// with a valid folder and file name. A path that cannot be opened gives -2 instead.
TEST(Workbook, SaveAsRefusesBlankNamesAndUnbuiltFormats) {
    const testsupport::TempFolder scratch;  // builds' tests may run side by side
    const std::filesystem::path& dir = scratch.path();
    auto book = NewWorkbook();
    book->Worksheets()->Add();
    EXPECT_EQ(book->SaveAs(""), -1);
    EXPECT_EQ(book->SaveAs("  \t"), -1);
    EXPECT_EQ(book->SaveAs((dir / "a.xlsx").string(), 9), -1);
    EXPECT_EQ(book->SaveAs((dir / "a.htm").string(), 3), -1);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(book->LastFileName().empty());
    EXPECT_TRUE(book->Idle());
    // A file that cannot be created: -2, and no name is remembered.
    EXPECT_EQ(book->SaveAs((dir / "missing" / "a.xls").string()), -2);
    EXPECT_TRUE(book->LastFileName().empty());
}

}  // namespace
