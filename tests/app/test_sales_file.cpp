// The sales file: value texts in rule order, escaping, the date and file
// name forms, the code page, the folder checks, and the exact bytes written,
// over an in-memory dataset. Expectations are written out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_error.h"
#include "app/export_text_forms.h"
#include "app/sales_file.h"
#include "app/windows_1252.h"
#include "support/dates.h"
#include "support/fake_dataset.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

namespace fs = std::filesystem;
using testsupport::Column;
using testsupport::DateValue;
using testsupport::Day;
using testsupport::FakeDataset;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::Value;

Column Col(std::string name, vdb::FieldKind kind, std::vector<Value> values) {
    Column column;
    column.name = std::move(name);
    column.kind = kind;
    column.values = std::move(values);
    return column;
}

// Each pair is an input and its expected escaped text. The cases cover the seven characters that
// become backslash pairs: NUL, tab, LF, CR, double quote, single quote and backslash. They also
// show that the separators and UTF-8 bytes pass through unchanged. The NUL input is built with an
// explicit length of 3 because a plain literal would end at the zero byte.
TEST(EscapeValue, WritesSevenCharactersAsBackslashPairs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {std::string("a\0b", 3), "a\\0b"},
        {"a\tb", "a\\tb"},
        {"line1\nline2", "line1\\nline2"},
        {"cr\r\nlf", "cr\\r\\nlf"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"TOKO MAMA'S", "TOKO MAMA\\'S"},
        {"C:\\dir\\", "C:\\\\dir\\\\"},
        {"a|b;c", "a|b;c"},  // the separator is never escaped
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(EscapeValue(text), escaped) << text;
        // As long as the text plus one per escaped character.
    }
}

TEST(ExportDateForms, UseFourDigitYearsAndTwoDigitFields) {
    // A day has 86,400 seconds, so adding 9/86400 to the day value for 14:07 adds exactly nine
    // seconds.
    const double value = Day(2017, 3, 5, 14, 7) + 9.0 / 86400;  // 14:07:09
    EXPECT_EQ(FormatExportDate(value), "2017/03/05");
    EXPECT_EQ(FormatExportDateTime(value), "2017/03/05 14:07:09");
    EXPECT_EQ(FormatExportTime(value), "14:07:09");
    EXPECT_EQ(FormatFileDate(value), "2017-03-05");
    // At midnight the date-time form still writes the time, as 00:00:00, instead of dropping it.
    EXPECT_EQ(FormatExportDateTime(Day(2009, 12, 31)), "2009/12/31 00:00:00");
    // The last second of a day must come out as 23:59:59, not carried over into the next day by
    // floating-point error.
    EXPECT_EQ(FormatExportTime(Day(2017, 1, 1, 23, 59) + 59.0 / 86400), "23:59:59");
    EXPECT_EQ(FormatFileDate(Day(2017, 3, 25)), "2017-03-25");
}

TEST(SalesFileName, IsTheDayAloneOrTheRangeWithTheTime) {
    // When start and end are the same day, the name is that day alone and the time text "143005"
    // is not used. Different days give "start to end-time".
    EXPECT_EQ(SalesFileName(Day(2017, 3, 25), Day(2017, 3, 25), "143005"), "KORDAN-PENJUALAN-2017-03-25.csv");
    EXPECT_EQ(SalesFileName(Day(2017, 3, 1), Day(2017, 3, 31), "143005"),
              "KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv");
    // Written as given when the start lies after the end.
    EXPECT_EQ(SalesFileName(Day(2017, 4, 1), Day(2017, 3, 1), "090000"),
              "KORDAN-PENJUALAN-2017-04-01 to 2017-03-01-090000.csv");
}

// Characters outside the code page become a single '?' however many UTF-8 bytes they take (two,
// three and four in these cases). Bytes that do not form valid UTF-8 are copied through as they
// are.
TEST(Windows1252, ConvertsUtf8AndMarksMissingCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC xyz", "ABC xyz"},
        {"Caf\xC3\xA9", "Caf\xE9"},                    // é
        {"\xC3\x91usa \xC3\xBF", "\xD1usa \xFF"},      // Ñ, ÿ
        {"\xE2\x82\xAC 5", "\x80 5"},                  // €
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},    // “q”
        {"\xC5\xA0\xC5\xBE\xC5\xB8", "\x8A\x9E\x9F"},  // Š ž Ÿ
        {"\xC4\x81", "?"},                             // ā: not in the code page
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},            // two CJK characters
        {"\xF0\x9F\x98\x80!", "?!"},                   // an emoji
        {"\xC2\xA0\xC2\xA9", "\xA0\xA9"},              // no-break space, ©
        {"\xC2\x81", "?"},                             // U+0081: 0x81 is undefined
        {"legacy \xE9t\xE9", "legacy \xE9t\xE9"},      // not UTF-8: kept as it is
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [text, expected] : cases) {
        // out starts empty, so the comparison covers exactly what was appended.
        std::string out;
        AppendAsWindows1252(text, out);
        EXPECT_EQ(out, expected) << text;
    }
}

// One column of every kind the value rules tell apart, and a text column.
FakeDataset RuleDataset() {
    // There are two records: the first has a value in every column, and the second has NULL
    // everywhere except TEXTCOL, which holds an empty string.
    std::vector<Column> columns(8);
    columns[0] = Col("INTCOL", vdb::FieldKind::kInteger, {std::int64_t{42}, Value{}});
    // The float arrives as text with a decimal comma, and the expected "1234.5" shows it is
    // written with a point.
    columns[1] = Col("NUMCOL", vdb::FieldKind::kFloat, {std::string("1234,5"), Value{}});
    columns[2] = Col("DATECOL", vdb::FieldKind::kDate, {DateValue{Day(2017, 3, 5)}, Value{}});
    // The time sits on 1899-12-30, and the expected text is the clock time alone, 14:07:09.
    columns[3] =
        Col("TIMECOL", vdb::FieldKind::kTime, {DateValue{Day(1899, 12, 30, 14, 7) + 9.0 / 86400}, Value{}});
    columns[4] =
        Col("DTCOL", vdb::FieldKind::kDateTime, {DateValue{Day(2017, 3, 5, 14, 7) + 9.0 / 86400}, Value{}});
    // The timestamp is given as day/month text and is expected back unchanged, not reformatted to
    // 2017/03/05.
    columns[5] = Col("TSCOL", vdb::FieldKind::kTimestamp, {std::string("05/03/2017 14:07:09"), Value{}});
    // The literal holds it's, a backslash and a tab, and each of those three characters is
    // expected escaped: it\'s\\\t.
    columns[6] = Col("TEXTCOL", vdb::FieldKind::kString, {std::string("it's\\\t"), std::string()});
    columns[7] = Col("BOOLCOL", vdb::FieldKind::kBoolean, {true, Value{}});
    return FakeDataset(std::move(columns));
}

// Record one checks each kind's text form. Next then moves to record two, where NULL is written as
// the word NULL for every kind, while the empty string in the text column stays empty.
TEST(ValueText, FollowsTheRulesInOrder) {
    FakeDataset dataset = RuleDataset();
    const std::vector<std::string> first = {"42",
                                            "1234.5",
                                            "2017/03/05",
                                            "14:07:09",
                                            "2017/03/05 14:07:09",
                                            "05/03/2017 14:07:09",
                                            "it\\'s\\\\\\t",
                                            "True"};
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        std::string out;
        AppendValueText(dataset.FieldByIndex(i), out);
        EXPECT_EQ(out, first[static_cast<std::size_t>(i)]) << dataset.FieldByIndex(i).Name();
    }
    dataset.Next();
    const std::vector<std::string> second = {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "", "NULL"};
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        std::string out;
        AppendValueText(dataset.FieldByIndex(i), out);
        EXPECT_EQ(out, second[static_cast<std::size_t>(i)]) << dataset.FieldByIndex(i).Name();
    }
}

// INV|2 contains the pipe separator. The first outlet name mixes an apostrophe, CRLF, é, € and ā,
// which is outside the code page. The second outlet is NULL, the third is empty, and the third QTY
// is NULL.
FakeDataset SmallSales() {
    std::vector<Column> columns(3);
    columns[0] = Col("INVNUMBER", vdb::FieldKind::kString,
                     {std::string("INV1"), std::string("INV|2"), std::string("INV3")});
    columns[1] =
        Col("OUTLETNAME", vdb::FieldKind::kString,
            {std::string("TOKO MAMA'S\r\nCaf\xC3\xA9 \xE2\x82\xAC\xC4\x81"), Value{}, std::string()});
    columns[2] = Col("QTY", vdb::FieldKind::kInteger, {std::int64_t{2}, std::int64_t{-1}, Value{}});
    return FakeDataset(std::move(columns));
}

// One set of records is written with a one-character separator, an empty one and a multi-character
// one. Each value is escaped and then converted to the code page (é to 0xE9, € to 0x80, ā to ?).
// Separators inside values are left as they are, and every line ends in CRLF.
TEST(WriteSalesFile, WritesHeaderAndEscapedLinesInTheCodePageWithCrLf) {
    struct Case {
        std::string separator;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"|",
         "INVNUMBER|OUTLETNAME|QTY\r\n"
         "INV1|TOKO MAMA\\'S\\r\\nCaf\xE9 \x80?|2\r\n"
         "INV|2|NULL|-1\r\n"
         "INV3||NULL\r\n"},
        {";",
         "INVNUMBER;OUTLETNAME;QTY\r\n"
         "INV1;TOKO MAMA\\'S\\r\\nCaf\xE9 \x80?;2\r\n"
         "INV|2;NULL;-1\r\n"
         "INV3;;NULL\r\n"},
        {"",
         "INVNUMBEROUTLETNAMEQTY\r\n"
         "INV1TOKO MAMA\\'S\\r\\nCaf\xE9 \x80?2\r\n"
         "INV|2NULL-1\r\n"
         "INV3NULL\r\n"},
        {" :: ",
         "INVNUMBER :: OUTLETNAME :: QTY\r\n"
         "INV1 :: TOKO MAMA\\'S\\r\\nCaf\xE9 \x80? :: 2\r\n"
         "INV|2 :: NULL :: -1\r\n"
         "INV3 ::  :: NULL\r\n"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        FakeDataset dataset = SmallSales();
        dataset.MoveTo(1);  // the grid stands somewhere: the file starts at the first record
        const std::string path = folder.File("sales.csv");
        std::vector<std::pair<std::int64_t, std::int64_t>> steps;
        // The return value is the number of records written (3). Progress is reported as a
        // position and a maximum.
        const std::int64_t written = WriteSalesFile(
            dataset, path, c.separator, [&](std::int64_t p, std::int64_t m) { steps.emplace_back(p, m); });
        EXPECT_EQ(written, 3);
        EXPECT_EQ(ReadFile(path), c.expected) << "separator '" << c.separator << "'";
        // Progress is reported once before any record (0 of 3), once after each record, and once
        // more at 3 of 3, which makes five calls for three records.
        const std::vector<std::pair<std::int64_t, std::int64_t>> expected_steps = {
            {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 3}};
        EXPECT_EQ(steps, expected_steps);
        // Although writing began with the cursor on record 1, it ends at Eof on the last record
        // (index 2), with the controls enabled again.
        EXPECT_TRUE(dataset.Eof());
        EXPECT_EQ(dataset.RecordIndex(), 2);
        EXPECT_FALSE(dataset.ControlsDisabled());
    }
    // Nothing but the file in the folder: the temporary one was renamed.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.File(""))) ++entries;
    EXPECT_EQ(entries, 1);
}

// With no records the result is 0 and the file holds only the header line.
TEST(WriteSalesFile, AnEmptyDatasetGivesTheHeaderOnly) {
    FakeDataset dataset({Col("A", vdb::FieldKind::kString, {}), Col("B", vdb::FieldKind::kInteger, {})});
    TempFolder folder;
    EXPECT_EQ(WriteSalesFile(dataset, folder.File("x.csv"), "|"), 0);
    EXPECT_EQ(ReadFile(folder.File("x.csv")), "A|B\r\n");
}

TEST(WriteSalesFile, AThousandRecordsGiveAThousandAndOneLines) {
    std::vector<Value> numbers;
    for (int i = 0; i < 1000; ++i) numbers.emplace_back(std::int64_t{i});
    FakeDataset dataset({Col("N", vdb::FieldKind::kInteger, numbers)});
    TempFolder folder;
    std::int64_t last_position = -1, last_max = -1;
    WriteSalesFile(dataset, folder.File("n.csv"), "|", [&](std::int64_t p, std::int64_t m) {
        last_position = p;
        last_max = m;
    });
    const std::string bytes = ReadFile(folder.File("n.csv"));
    // A thousand records plus the header give 1,001 newlines. The first nine bytes check the
    // header and the first two values, and the last progress call is 1000 of 1000.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1001);
    EXPECT_EQ(bytes.substr(0, 9), "N\r\n0\r\n1\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "999\r\n");
    EXPECT_EQ(last_position, 1000);
    EXPECT_EQ(last_max, 1000);
}

TEST(WriteSalesFile, ReplacesAnExistingFileOnlyWithACompleteOne) {
    TempFolder folder;
    const std::string path = folder.File("KORDAN-PENJUALAN-2017-03-25.csv");
    testsupport::WriteFile(path, "old contents\r\n");
    FakeDataset dataset = SmallSales();
    WriteSalesFile(dataset, path, "|");
    // 26 is the header "INVNUMBER|OUTLETNAME|QTY" (24 characters) plus CRLF, so the old contents
    // have been replaced.
    EXPECT_EQ(ReadFile(path).substr(0, 26), "INVNUMBER|OUTLETNAME|QTY\r\n");

    // A field that fails while the lines are written: the old file stays
    // and no partial file is left.
    testsupport::WriteFile(path, "old contents\r\n");
    std::vector<Column> columns(1);
    // Text that is not a date in a date-time column makes the value fail once the header is
    // already written, so the write throws partway through.
    columns[0] = Col("WHEN", vdb::FieldKind::kDateTime, {std::string("not a date")});
    FakeDataset failing(std::move(columns));
    EXPECT_ANY_THROW(WriteSalesFile(failing, path, "|"));
    EXPECT_EQ(ReadFile(path), "old contents\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.File(""))) ++entries;
    // One entry means the old file is intact and no temporary file is left behind.
    EXPECT_EQ(entries, 1);
}

TEST(WriteSalesFile, AFolderInPlaceOfTheFileIsAnErrorNamingTheFile) {
    TempFolder folder;
    const std::string path = folder.File("taken.csv");
    fs::create_directory(path);
    FakeDataset dataset = SmallSales();
    try {
        WriteSalesFile(dataset, path, "|");
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        // The message quotes the target path and then adds the system's reason for the failure.
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". Is a directory");
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.File(""))) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(PrepareTargetFolder, ChecksTheTextAndCreatesMissingParents) {
    TempFolder folder;
    try {
        // An empty folder text is refused before anything is touched.
        PrepareTargetFolder("");
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        EXPECT_STREQ(e.what(), "Direktori tidak boleh kosong");
    }

    const std::string nested = folder.File("NEW/SUB");
    // Both missing levels, NEW and SUB, are created, and the returned path ends in exactly one
    // slash.
    EXPECT_EQ(PrepareTargetFolder(nested), nested + "/");
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(PrepareTargetFolder(nested + "/"), nested + "/");  // existing, separator kept single

    const std::string file = folder.File("plain-file");
    testsupport::WriteFile(file, "x");
    try {
        // A path below a plain file cannot be created, and this gives the same message as a file
        // standing in the folder's place.
        PrepareTargetFolder(file + "/below");
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        EXPECT_STREQ(e.what(), "Force directories gagal");
    }
    try {
        PrepareTargetFolder(file);  // a file of that name is no folder
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        EXPECT_STREQ(e.what(), "Force directories gagal");
    }
}

}  // namespace
}  // namespace velora
