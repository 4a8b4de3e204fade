// Field values and their text forms, read from a database made with plain
// SQLite: numbers in the 15-digit general form with ".", dates across
// centuries as day serials from 1899-12-30, NULLs, Booleans, display formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "support/temp_database.h"

namespace {

// Q is NUMBER(18) to hold integers wider than a double's 15 to 16 digits. Row 12 and row 6 are all
// NULL to test the empty cases.
class FieldValues : public ::testing::Test {
protected:
    FieldValues()
        : db_("CREATE TABLE NUMS (K NUMBER(3), X NUMBER, Q NUMBER(18));"
              "INSERT INTO NUMS VALUES (1, 1234.5, NULL), (2, 100, NULL), (3, 0.1, NULL),"
              " (4, -0.25, NULL), (5, 1e15, NULL), (6, 0.0001, NULL), (7, 0.00001, NULL),"
              " (8, -1.5e-7, NULL), (9, 123456789.123456789, 123456789012345678),"
              " (10, 0.30000000000000004, -42), (11, 99999999999999.9, NULL), (12, NULL, NULL);"
              "CREATE TABLE DATES (K NUMBER(3), D DATE, B BOOLEAN, T TEXT);"
              "INSERT INTO DATES VALUES (1, '1899-12-30 00:00:00', 1, 'x'),"
              " (2, '1900-01-01 00:00:00', 0, ''),"
              " (3, '1753-01-01 12:00:00', NULL, 'tab\tand\nline'),"
              " (4, '2100-02-28 06:00:00', NULL, NULL),"
              " (5, '2017-03-05 14:07:09', NULL, 'Rp 1.000'),"
              " (6, NULL, NULL, NULL);"),
          query_(&connection_) {
        connection_.SetServer(db_.path());
        connection_.Open();
    }

    // Closes first so the SQL can be replaced and the query reopened on the same connection.
    void Open(const std::string& sql) {
        query_.Close();
        query_.Sql().SetText(sql);
        query_.Open();
    }

    testsupport::TempDatabase db_;
    vdb::Connection connection_;
    vdb::Query query_;
};

// Expected texts use at most 15 significant digits and switch to E notation for 1e15 and below
// 1e-4, so 123456789.123456789 becomes 123456789.123457 and 0.30000000000000004 becomes 0.3. A
// NULL gives "".
TEST_F(FieldValues, NumbersUseTheShortestGeneralFormWithFifteenDigits) {
    Open("SELECT x, q FROM nums ORDER BY k");
    const std::vector<std::string> expected = {"1234.5",
                                               "100",
                                               "0.1",
                                               "-0.25",
                                               "1E15",
                                               "0.0001",
                                               "1E-5",
                                               "-1.5E-7",
                                               "123456789.123457",
                                               "0.3",
                                               "99999999999999.9",
                                               ""};
    std::vector<std::string> texts;
    for (query_.First(); !query_.Eof(); query_.Next()) texts.push_back(query_.FieldByIndex(0).AsText());
    EXPECT_EQ(texts, expected);

    // Field references stay bound to their columns and read the current record after each move.
    vdb::Field& x = query_.FieldByName("X");
    vdb::Field& q = query_.FieldByName("Q");
    EXPECT_EQ(x.Kind(), vdb::FieldKind::kFloat);
    EXPECT_EQ(q.Kind(), vdb::FieldKind::kLargeInt);
    query_.First();
    // Eight steps from the first row land on k = 9, the row with the 18-digit Q.
    for (int i = 0; i < 8; ++i) query_.Next();
    EXPECT_EQ(q.AsText(), "123456789012345678");  // beyond a double's digits, kept exact
    EXPECT_EQ(q.AsVariant(), vdb::Variant::Integer(123456789012345678));
    query_.Next();
    EXPECT_EQ(q.AsText(), "-42");
    // The text shows 0.3, but the stored double keeps every digit.
    EXPECT_DOUBLE_EQ(x.AsDouble(), 0.30000000000000004);
    query_.Next();
    // Two more steps reach k = 12, where X is NULL: AsDouble gives 0 and the variant is null.
    query_.Next();
    EXPECT_TRUE(x.IsNull());
    EXPECT_EQ(x.AsDouble(), 0);
    EXPECT_TRUE(x.AsVariant().IsNull());
    EXPECT_EQ(x.DisplayWidth(), 10);
    EXPECT_EQ(q.DisplayWidth(), 15);
}

// A midnight value is shown without a time, as in "30/12/1899", and any other time is shown with
// seconds. After the five expected rows the loop stands on the NULL date of row 6.
TEST_F(FieldValues, DatesAcrossCenturiesAsDaySerialsAndTexts) {
    Open("SELECT d, b, t FROM dates ORDER BY k");
    vdb::Field& d = query_.FieldByIndex(0);
    EXPECT_EQ(d.Kind(), vdb::FieldKind::kDateTime);
    struct Expected {
        double serial;
        const char* text;
    };
    // Serials: 1900-01-01 is day 2; 1753-01-01 is day -53688 (noon adds a
    // half day backwards); 2100-01-01 is 73051, so 2100-02-28 is 73109;
    // 2017-03-05 is 42799 and 14:07:09 is 50829 of 86400 seconds.
    const Expected expected[] = {
        {0, "30/12/1899"},
        {2, "01/01/1900"},
        {-53688.5, "01/01/1753 12:00:00"},
        {73109.25, "28/02/2100 06:00:00"},
        {42799 + 50829.0 / 86400, "05/03/2017 14:07:09"},
    };
    query_.First();
    for (const Expected& e : expected) {
        EXPECT_NEAR(d.AsDateTime(), e.serial, 1e-9) << e.text;
        EXPECT_EQ(d.AsText(), e.text);
        EXPECT_EQ(d.AsVariant().type(), vdb::Variant::Type::kDateTime);
        query_.Next();
    }
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(d.AsDateTime(), 0);
    EXPECT_EQ(d.DisplayWidth(), 19);
}

// B is declared BOOLEAN and reads as True or False. The empty text in row 2 reads as NULL.
TEST_F(FieldValues, TextsBooleansAndEmptyTexts) {
    Open("SELECT b, t FROM dates ORDER BY k");
    vdb::Field& b = query_.FieldByIndex(0);
    vdb::Field& t = query_.FieldByIndex(1);
    EXPECT_EQ(b.Kind(), vdb::FieldKind::kBoolean);
    EXPECT_EQ(t.Kind(), vdb::FieldKind::kString);
    EXPECT_EQ(b.AsText(), "True");
    EXPECT_EQ(b.AsVariant(), vdb::Variant::Boolean(true));
    EXPECT_EQ(t.AsVariant(), vdb::Variant::Text("x"));
    query_.Next();
    EXPECT_EQ(b.AsText(), "False");
    EXPECT_TRUE(t.IsNull());  // Oracle has no empty texts
    query_.Next();
    EXPECT_EQ(t.AsText(), "tab\tand\nline");
    // A text field refuses conversion to a date or a number and throws instead of returning 0.
    EXPECT_THROW(t.AsDateTime(), vdb::Error);
    EXPECT_THROW(t.AsDouble(), vdb::Error);
    // 12 is the length of "tab\tand\nline", where the tab and newline count as one character each.
    EXPECT_EQ(t.DisplayWidth(), 12);  // no declared length: the longest value
    EXPECT_EQ(t.GetAlignment(), vdb::Alignment::kLeft);
    EXPECT_TRUE(t.Visible());
}

// A display format changes only DisplayText: EditText and AsText keep the plain forms.
TEST_F(FieldValues, DisplayFormatsShapeTheDisplayTextOnly) {
    Open("SELECT x, d FROM nums, dates WHERE nums.k = 1 AND dates.k = 5");
    vdb::QueryField& x = query_.FieldByIndex(0);
    vdb::QueryField& d = query_.FieldByIndex(1);
    EXPECT_EQ(x.DisplayText(), "1234.5");
    x.SetDisplayFormat("#,##0.00");
    EXPECT_EQ(x.DisplayText(), "1,234.50");
    EXPECT_EQ(x.EditText(), "1234.5");
    // With three sections, the first applies to a positive value, giving "1234.5" here.
    x.SetDisplayFormat("0.0;(0.0);nil");
    EXPECT_EQ(x.DisplayText(), "1234.5");
    d.SetDisplayFormat("yyyy-mm-dd hh:nn");
    EXPECT_EQ(d.DisplayText(), "2017-03-05 14:07");
    // After an hour, "mm" means minutes, and am/pm picks a 12-hour clock, so 14:07 becomes "2:07
    // pm".
    d.SetDisplayFormat("d mmm yy, h:mm am/pm");
    EXPECT_EQ(d.DisplayText(), "5 Mar 17, 2:07 pm");
    EXPECT_EQ(d.AsText(), "05/03/2017 14:07:09");
    // The label changes DisplayName only, and Name stays the column name.
    x.SetDisplayLabel("Amount");
    EXPECT_EQ(x.DisplayName(), "Amount");
    EXPECT_EQ(x.Name(), "X");
}

}  // namespace
