// The SQL side of the export: the stored templates, the quoting of operator
// text, the marker substitution and the period dates. Expected texts are
// written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_sql.h"
#include "app/sql_date.h"
#include "app/sql_quote.h"
#include "app/sql_substitution.h"
#include "app/sql_templates.h"
#include "support/dates.h"
#include "support/kordan_templates.h"

namespace velora {
namespace {

using testsupport::Day;

// Index of the first line equal to `line`, or -1.
int FindLine(const vdb::SqlLines& sql, const std::string& line) {
    // Compares whole lines exactly: tabs and trailing blanks count.
    for (std::size_t i = 0; i < sql.Count(); ++i) {
        if (sql[i] == line) return static_cast<int>(i);
    }
    return -1;
}

// The counts and indexes below are the positions the builders rely on when they replace lines.
TEST(SqlTemplates, KeepTheirLinesWithTabsAndTrailingBlanks) {
    const vdb::SqlLines& sales = sql_penjualan_detail();
    ASSERT_EQ(sales.Count(), 90u);
    EXPECT_EQ(sales[0], "SELECT");
    EXPECT_EQ(sales[5], "S.SLSNAME as SalesmanNama,\t");
    EXPECT_EQ(sales[14], "D1.NOBRS as \tNomor,");
    EXPECT_EQ(
        sales[30],
        "\t(D1.BRUTAMOUNT-( COALESCE(D4.DISC1,0) + COALESCE(D4.DISC2,0) + COALESCE(D4.PROAMOUNT,0) )) ");
    EXPECT_EQ(sales[31], "\t/ ");
    EXPECT_EQ(sales[34], "");
    EXPECT_EQ(sales[41], " * ");
    // The period line carries the template's own dates; BuildSalesSql replaces them with the
    // filter's.
    EXPECT_EQ(sales[84], "H.INVDATE BETWEEN '01-JAN-2017' AND '31-JAN-2018'");
    EXPECT_EQ(sales[87], "-- AND H.INVNO LIKE INVXXX");
    EXPECT_EQ(sales[88], "-- AND H.SLSNO=SLSXXX");
    EXPECT_EQ(sales[89], "-- AND H.TRANSTYPE=TIPEXXX");

    const vdb::SqlLines& master = sql_masterproduk();
    ASSERT_EQ(master.Count(), 88u);
    EXPECT_EQ(master[0], "select");
    EXPECT_EQ(master[27], "");
    EXPECT_EQ(master[84], "0 as persenCharge");
    EXPECT_EQ(master[85], "");
    EXPECT_EQ(master[86], "from");
    EXPECT_EQ(master[87], "FMASTER mp");

    const vdb::SqlLines& sold = sql_produk();
    ASSERT_EQ(sold.Count(), 17u);
    EXPECT_EQ(sold[1], "D1.PCODE as SKUCode");
    EXPECT_EQ(sold[16], "GROUP BY D1.PCODE");
}

// The data-access layer's tests carry their own transcription of the three
// templates; two transcriptions made apart must agree byte for byte.
TEST(SqlTemplates, AgreeWithTheDataAccessTestsTranscription) {
    // A newline follows every line, the last one included.
    const auto text_of = [](const vdb::SqlLines& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
        return text;
    };
    EXPECT_EQ(text_of(sql_penjualan_detail()), kordan_templates::kSqlPenjualanDetail);
    EXPECT_EQ(text_of(sql_masterproduk()), kordan_templates::kSqlMasterproduk);
    EXPECT_EQ(text_of(sql_produk()), kordan_templates::kSqlProduk);
}

// Only single quotes are doubled; a backslash gets no special treatment, as the a\'b case shows.
TEST(QuoteSqlText, EnclosesInSingleQuotesAndDoublesInnerOnes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "''"},
        {"S01", "'S01'"},
        {"A'B", "'A''B'"},
        {"'", "''''"},
        {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
        {"%7000", "'%7000'"},
        {"a\\'b", "'a\\''b'"},
        {"-- AND H.SLSNO=SLSXXX", "'-- AND H.SLSNO=SLSXXX'"},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(QuoteSqlText(text), quoted) << text;
}

// Markers match whatever their letter case; the second case replaces the same marker twice,
// written in two cases.
TEST(ReplaceMarkers, ReplacesEveryOccurrenceIgnoringCaseInOnePass) {
    struct Case {
        std::string text;
        std::vector<TSqlMarker> markers;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"BETWEEN '01-JAN-2017' AND '31-jan-2018'",
         {{"01-JAN-2017", "1-Mar-17"}, {"31-JAN-2018", "31-Mar-17"}},
         "BETWEEN '1-Mar-17' AND '31-Mar-17'"},
        {"01-jan-2017 x 01-Jan-2017", {{"01-JAN-2017", "D"}}, "D x D"},
        {"no marker here", {{"01-JAN-2017", "D"}}, "no marker here"},
        {"", {{"01-JAN-2017", "D"}}, ""},
        // A replacement is not scanned again, neither alone nor together
        // with the text after it.
        {"-- AND H.INVNO LIKE INVXXX\r\n-- AND H.SLSNO=SLSXXX\r\n",
         {{"-- AND H.INVNO LIKE INVXXX", "AND H.INVNO LIKE '%-- AND H.SLSNO=SLSXXX'"},
          {"-- AND H.SLSNO=SLSXXX", "AND H.SLSNO='S01'"}},
         "AND H.INVNO LIKE '%-- AND H.SLSNO=SLSXXX'\r\nAND H.SLSNO='S01'\r\n"},
        {"AB", {{"A", "0"}, {"0B", "boom"}}, "0B"},
        {"ab", {{"", "x"}}, "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceMarkers(c.text, c.markers), c.expected) << c.text;
}

TEST(SubstituteMarkers, JoinsWithCrLfAndSplitsAgain) {
    // The lines are joined with CR LF, replaced, then split on CR LF again, so a replacement
    // holding CR LF adds a line: three lines become four.
    vdb::SqlLines sql;
    sql.Add("WHERE");
    sql.Add("X = 'MARK'");
    sql.Add("\t");
    // The lower-case marker still finds MARK.
    SubstituteMarkers(sql, {{"mark", "a\r\nb"}});
    ASSERT_EQ(sql.Count(), 4u);
    EXPECT_EQ(sql[0], "WHERE");
    EXPECT_EQ(sql[1], "X = 'a");
    EXPECT_EQ(sql[2], "b'");
    EXPECT_EQ(sql[3], "\t");
}

// The day loses its leading zero, the month becomes its English abbreviation and the year keeps
// its last two digits: 2000 gives 00, 2101 gives 01.
TEST(FormatSqlDate, WritesDayMonthAbbreviationAndTwoDigitYear) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01/03/2017", "1-Mar-17"},  {"25/12/2018", "25-Dec-18"}, {"05/01/2009", "5-Jan-09"},
        {"31/01/2000", "31-Jan-00"}, {"29/02/2016", "29-Feb-16"}, {"1/3/2017", "1-Mar-17"},
        {"15/06/1999", "15-Jun-99"}, {"30/11/2101", "30-Nov-01"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(FormatSqlDate(text), expected) << text;
}

// Refused are impossible days and months, other separators, a three-digit year, extra parts,
// letters and year 0000, each with the same message quoting the text.
TEST(FormatSqlDate, RejectsTextsThatAreNoDateInTheShortFormat) {
    for (const std::string text : {"", "31/02/2017", "01/13/2017", "2017-03-01", "01-03-2017", "00/01/2017",
                                   "01/03/017", "01/03/2017/1", "a1/03/2017", "01/03/0000"}) {
        try {
            FormatSqlDate(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid date");
        }
    }
}

TEST(ShortDate, WritesTwoDigitDayAndMonth) {
    // Day and month are padded to two digits; ParseShortDate reads the same form back.
    EXPECT_EQ(FormatShortDate(Day(2017, 3, 1)), "01/03/2017");
    EXPECT_EQ(FormatShortDate(Day(2018, 12, 25)), "25/12/2018");
    EXPECT_EQ(ParseShortDate("25/12/2018"), Day(2018, 12, 25));
}

TEST(BuildSalesSql, PutsThePeriodAndQuotedFiltersInPlaceOfTheMarkers) {
    TExportFilter filter;
    filter.start_date = Day(2017, 3, 1);
    filter.end_date = Day(2017, 3, 31);
    filter.invoice = "7000";
    filter.salesman = "S01";
    vdb::SqlLines sql;
    // The leftover line is gone after the build, which still has 90 lines, so BuildSalesSql
    // replaces the contents instead of appending.
    sql.Add("left over from an earlier preview");
    BuildSalesSql(filter, sql);
    ASSERT_EQ(sql.Count(), 90u);
    EXPECT_EQ(sql[0], "SELECT");
    EXPECT_EQ(sql[84], "H.INVDATE BETWEEN '1-Mar-17' AND '31-Mar-17'");
    // A commented line that holds no marker is left as it was.
    EXPECT_EQ(sql[86], "-- AND H.INVNO in ('70000560','70000031','70000043', '81000002','81000026')");
    // The invoice becomes LIKE '%' plus the text: a match on the end of the invoice number.
    EXPECT_EQ(sql[87], "AND H.INVNO LIKE '%7000'");
    EXPECT_EQ(sql[88], "AND H.SLSNO='S01'");
    EXPECT_EQ(sql[89], "-- AND H.TRANSTYPE=TIPEXXX");
    EXPECT_EQ(sql[5], "S.SLSNAME as SalesmanNama,\t");  // the rest untouched
}

TEST(BuildSalesSql, LeavesTheFilterLinesCommentedWhenTheBoxesAreEmpty) {
    TExportFilter filter;
    filter.start_date = Day(2017, 3, 25);
    filter.end_date = Day(2017, 3, 25);
    vdb::SqlLines sql;
    BuildSalesSql(filter, sql);
    // A one-day period puts the same date on both sides of BETWEEN.
    EXPECT_EQ(sql[84], "H.INVDATE BETWEEN '25-Mar-17' AND '25-Mar-17'");
    EXPECT_EQ(sql[87], "-- AND H.INVNO LIKE INVXXX");
    EXPECT_EQ(sql[88], "-- AND H.SLSNO=SLSXXX");
}

TEST(BuildSalesSql, KeepsOperatorTextInsideItsQuotes) {
    TExportFilter filter;
    filter.start_date = Day(2017, 3, 1);
    filter.end_date = Day(2017, 3, 31);
    filter.invoice = "-- AND H.SLSNO=SLSXXX";  // holds the other marker
    filter.salesman = "A'B";
    vdb::SqlLines sql;
    BuildSalesSql(filter, sql);
    // The invoice holds the salesman marker, yet the salesman line is filled correctly and the
    // invoice line keeps the marker text inside its quotes: one pass, no rescan.
    EXPECT_EQ(sql[87], "AND H.INVNO LIKE '%-- AND H.SLSNO=SLSXXX'");
    EXPECT_EQ(sql[88], "AND H.SLSNO='A''B'");

    // The same SqlLines are built again; blanks are not trimmed and still make a filter.
    filter.invoice = "  ";  // blanks are a filter
    filter.salesman = "x' OR '1'='1";
    BuildSalesSql(filter, sql);
    EXPECT_EQ(sql[87], "AND H.INVNO LIKE '%  '");
    EXPECT_EQ(sql[88], "AND H.SLSNO='x'' OR ''1''=''1'");
}

// Without the sold-products limit the filter does not matter: the result equals the template line
// for line.
TEST(BuildMasterSql, IsTheBareTemplateForAllProducts) {
    TExportFilter filter;
    filter.start_date = Day(2017, 3, 1);
    filter.end_date = Day(2017, 3, 31);
    filter.invoice = "7000";
    vdb::SqlLines sql;
    BuildMasterSql(filter, false, sql);
    EXPECT_EQ(sql.Lines(), sql_masterproduk().Lines());
}

TEST(BuildMasterSql, AppendsTheProductsSoldWithTheSameMarkers) {
    TExportFilter filter;
    filter.start_date = Day(2017, 3, 1);
    filter.end_date = Day(2017, 3, 31);
    filter.invoice = "7000";
    vdb::SqlLines sql;
    // 88 template lines, WHERE and the "in (" line, the 17 lines of the sold-products query, and
    // the closing bracket make 108.
    BuildMasterSql(filter, true, sql);
    ASSERT_EQ(sql.Count(), 88u + 2 + 17 + 1);
    EXPECT_EQ(sql[87], "FMASTER mp");
    EXPECT_EQ(sql[88], "WHERE");
    EXPECT_EQ(sql[89], "mp.PCODE in (");
    EXPECT_EQ(sql[90], "SELECT");
    EXPECT_EQ(sql[91], "D1.PCODE as SKUCode");
    // The sold-products query gets the same period and invoice markers as the sales query; with no
    // salesman its salesman line stays commented.
    EXPECT_EQ(sql[90 + 10], "H.INVDATE BETWEEN '1-Mar-17' AND '31-Mar-17'");
    EXPECT_EQ(sql[90 + 13], "AND H.INVNO LIKE '%7000'");
    EXPECT_EQ(sql[90 + 14], "-- AND H.SLSNO=SLSXXX");
    EXPECT_EQ(sql[90 + 16], "GROUP BY D1.PCODE");
    EXPECT_EQ(sql[107], ")");
    EXPECT_EQ(FindLine(sql, "-- FMASTER M"), -1);  // only in the sales template
}

}  // namespace
}  // namespace velora
