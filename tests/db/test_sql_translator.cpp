// The Oracle-subset translation: exact SQLite text for a table of inputs,
// clear errors for what is outside the subset, and, run on SQLite, the
// values Oracle would give.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "db/sqlite/sql_translator.h"
#include "support/dates.h"
#include "support/temp_database.h"

namespace {

// Answers only for the table named T and returns nullptr for any other name, which is what makes
// the query on nosuch fail. Queries write t in lower case, so they find this table only when the
// name reaches FindTable as T.
class FixedCatalog : public vdb::Catalog {
public:
    // The returned pointer refers to this object's own member, so it stays valid only while the
    // catalog lives.
    const std::vector<vdb::CatalogColumn>* FindTable(std::string_view name) override {
        if (name != "T") return nullptr;
        return &columns_;
    }

private:
    std::vector<vdb::CatalogColumn> columns_ = {
        {"D", vdb::OracleType::Date()},
        {"N", vdb::OracleType::Number(10, 2)},
        {"S", vdb::OracleType::Varchar2(20)},
        {"I", vdb::OracleType::Number(5, 0)},
    };
};

// A fresh catalog per call, and a fixed clock, so SYSDATE and CURRENT_DATE become the literal
// '2024-05-06 14:15:16' and RR years are resolved against 2024.
vdb::Translation Translate(const std::string& sql) {
    FixedCatalog catalog;
    return vdb::TranslateOracleSelect(sql, catalog, testsupport::FixedNow());
}

// In the rejection test the second member holds a fragment of the expected error message rather
// than SQLite text.
struct Case {
    const char* oracle;
    const char* sqlite;
};

// Comparison is exact, so any change in spacing, parentheses or quoting fails a case. Unquoted
// names are upper-cased, quoted ones keep their case, and every column reference is qualified by
// its table or alias. A column without an alias is named after its expression text with spaces
// removed, as in "N/2".
TEST(SqlTranslator, TranslatesTheSubsetToExactSqliteText) {
    const Case cases[] = {
        {"SELECT s FROM t", R"~(SELECT "T"."S" AS "S" FROM "T")~"},
        {"select s as \"Mixed\", n total from t x",
         R"~(SELECT "X"."S" AS "Mixed", "X"."N" AS "TOTAL" FROM "T" AS "X")~"},
        // Literal text is re-quoted from its value and never leaves the literal.
        {"SELECT 'x'' OR 1=1 --' AS a FROM t", R"~(SELECT 'x'' OR 1=1 --' AS "A" FROM "T")~"},
        {"SELECT s FROM t WHERE s = 'a'';DROP TABLE t;--'",
         R"~(SELECT "T"."S" AS "S" FROM "T" WHERE ("T"."S" = 'a'';DROP TABLE t;--'))~"},
        {"SELECT s FROM t WHERE s = '/* not a comment */ -- nor this'",
         R"~(SELECT "T"."S" AS "S" FROM "T" WHERE ("T"."S" = '/* not a comment */ -- nor this'))~"},
        {"SELECT s FROM t -- a comment ' with a quote\nWHERE /* block ' */ i = 1",
         R"~(SELECT "T"."S" AS "S" FROM "T" WHERE ("T"."I" = 1))~"},
        // DD-MON-RR literals compared with a DATE become dates; both ends stay inclusive.
        {"SELECT d FROM t WHERE d BETWEEN '1-Mar-17' AND '31-mar-2017'",
         R"~(SELECT "T"."D" AS "D" FROM "T" WHERE ("T"."D" BETWEEN '2017-03-01 00:00:00' AND '2017-03-31 00:00:00'))~"},
        {"SELECT d FROM t WHERE '05-JAN-99' < d",
         R"~(SELECT "T"."D" AS "D" FROM "T" WHERE ('1999-01-05 00:00:00' < "T"."D"))~"},
        {"SELECT d - d AS x, d + 1 AS y, d - 1.5 AS z, 2 + d w FROM t",
         R"~(SELECT ora_date_diff("T"."D", "T"."D") AS "X", ora_date_add("T"."D", 1) AS "Y", )~"
         R"~(ora_date_add("T"."D", -(1.5)) AS "Z", ora_date_add("T"."D", 2) AS "W" FROM "T")~"},
        {"SELECT s || n || '' AS c FROM t", R"~(SELECT ora_concat("T"."S", "T"."N", NULL) AS "C" FROM "T")~"},
        {"SELECT n / 2 FROM t", R"~(SELECT ora_div("T"."N", 2) AS "N/2" FROM "T")~"},
        {"SELECT 1 FROM dual", R"~(SELECT 1 AS "1")~"},
        {"SELECT .5 AS h, -i AS m FROM t", R"~(SELECT 0.5 AS "H", (-"T"."I") AS "M" FROM "T")~"},
        {"SELECT * FROM t",
         R"~(SELECT "T"."D" AS "D", "T"."N" AS "N", "T"."S" AS "S", "T"."I" AS "I" FROM "T")~"},
        {"SELECT s FROM t ORDER BY n DESC, s",
         R"~(SELECT "T"."S" AS "S" FROM "T" ORDER BY "T"."N" DESC NULLS FIRST, "S" ASC NULLS LAST)~"},
        {"SELECT CURRENT_DATE AS c, SYSDATE s, TRUNC(SYSDATE) t FROM dual",
         R"~(SELECT '2024-05-06 14:15:16' AS "C", '2024-05-06 14:15:16' AS "S", )~"
         R"~(ora_trunc_date('2024-05-06 14:15:16') AS "T")~"},
        {"SELECT n FROM t WHERE n = '5' OR i IN (1, ' 2')",
         R"~(SELECT "T"."N" AS "N" FROM "T" WHERE (("T"."N" = 5) OR ("T"."I" IN (1, 2))))~"},
        {"SELECT TO_CHAR(d, 'DD-Mon-YYYY HH24:MI') FROM t",
         R"~(SELECT ora_date_to_char("T"."D", 'DD-Mon-YYYY HH24:MI') AS "TO_CHAR(D,'DD-Mon-YYYY HH24:MI')" FROM "T")~"},
        {"SELECT DECODE(s, 'a', 1, 2) AS k FROM t",
         R"~(SELECT (CASE WHEN "T"."S" IS 'a' THEN 1 ELSE 2 END) AS "K" FROM "T")~"},
        {"SELECT ROUND(n), ROUND(n, 1), TRUNC(n, -1) FROM t",
         R"~(SELECT ora_round("T"."N") AS "ROUND(N)", ora_round("T"."N", 1) AS "ROUND(N,1)", )~"
         R"~(ora_trunc("T"."N", (-1)) AS "TRUNC(N,-1)" FROM "T")~"},
        {"SELECT COUNT(*) c, MAX(d) m FROM t GROUP BY s HAVING COUNT(DISTINCT i) > 1",
         R"~(SELECT COUNT(*) AS "C", MAX("T"."D") AS "M" FROM "T" GROUP BY "T"."S" HAVING (COUNT(DISTINCT "T"."I") > 1))~"},
        {"SELECT s FROM t a WHERE NOT EXISTS (SELECT 1 FROM t b WHERE b.i = a.i AND b.s LIKE 'x!%' ESCAPE "
         "'!')",
         R"~(SELECT "A"."S" AS "S" FROM "T" AS "A" WHERE (NOT (EXISTS (SELECT 1 AS "1" FROM "T" AS "B" )~"
         R"~(WHERE (("B"."I" = "A"."I") AND ("B"."S" LIKE 'x!%' ESCAPE '!'))))))~"},
        {"SELECT s FROM t UNION ALL SELECT s FROM t MINUS SELECT 'z' FROM dual ORDER BY 1",
         R"~(SELECT "T"."S" AS "S" FROM "T" UNION ALL SELECT "T"."S" AS "S" FROM "T" EXCEPT SELECT 'z' AS "'z'" ORDER BY 1 ASC NULLS LAST)~"},
        {"SELECT CASE WHEN i > 1 THEN 'big' ELSE NULL END AS sz FROM t;",
         R"~(SELECT (CASE WHEN ("T"."I" > 1) THEN 'big' ELSE NULL END) AS "SZ" FROM "T")~"},
        {"SELECT NVL(d, '1-Jan-00') AS d2 FROM t",
         R"~(SELECT COALESCE("T"."D", '2000-01-01 00:00:00') AS "D2" FROM "T")~"},
        {"SELECT TRIM(s) AS t1 FROM t", R"~(SELECT NULLIF(TRIM("T"."S"), '') AS "T1" FROM "T")~"},
    };
    // The Oracle input is streamed with each failure so the failing case is named.
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.oracle).sql, c.sqlite) << c.oracle;
    }
}

// TO_CHAR with 'YYYY/MM/DD' reports VARCHAR2(10), the length of its output: 4 + 1 + 2 + 1 + 2. The
// literal 'T' is CHAR(1), while the empty literal is CHAR with no length.
TEST(SqlTranslator, ReportsColumnNamesAndTypesAsOracleWould) {
    const vdb::Translation t = Translate(
        "SELECT s, s AS \"lower\", n + 1, d, TO_CHAR(d, 'YYYY/MM/DD') f, '' e, 'T' c, d - d g, "
        "TRUNC(d) h, s || '-' || i k FROM t");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S", "VARCHAR2(20)"}, {"lower", "VARCHAR2(20)"}, {"N+1", "NUMBER"},
        {"D", "DATE"},         {"F", "VARCHAR2(10)"},     {"E", "CHAR"},
        {"C", "CHAR(1)"},      {"G", "NUMBER"},           {"H", "DATE"},
        {"K", "VARCHAR2(61)"}};
    // ASSERT rather than EXPECT, because the loop below indexes columns by the expected count.
    ASSERT_EQ(t.columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.columns[i].name, expected[i].first);
        EXPECT_EQ(t.columns[i].type.ToString(), expected[i].second) << expected[i].first;
    }
    // Column 5 is the empty literal: even though its type is CHAR with no length, its field kind
    // is still a string.
    EXPECT_EQ(t.columns[5].type.Kind(), vdb::FieldKind::kString);
}

TEST(SqlTranslator, RejectsWhatItDoesNotSupportWithAClearMessage) {
    const Case cases[] = {
        {"SELECT s FROM t WHERE d = 'abc'", "expected DD-MON-RR"},
        {"SELECT s FROM t WHERE d = '30-Feb-17'", "day out of range"},
        {"SELECT x FROM t", "\"X\": invalid identifier"},
        {"SELECT t.x FROM t", "\"T\".\"X\": invalid identifier"},
        {"SELECT s FROM nosuch", "table or view \"NOSUCH\" does not exist"},
        {"SELECT s FROM t a, t b", "ambiguously defined"},
        {"SELECT s FROM t WHERE n = :p", "bind variables are not supported"},
        {"SELECT s FROM t WHERE s = 'open", "string literal is not closed"},
        {"SELECT s FROM t /* open", "comment is not closed"},
        {"SELECT NVL2(s, 1, 2) FROM t", "function NVL2 is not supported"},
        {"SELECT a.s FROM t a, t b WHERE a.i = b.i(+)", "outer-join operator (+)"},
        {"SELECT s FROM t START WITH i = 1 CONNECT BY PRIOR i = n", "START is not supported"},
        {"SELECT ROWNUM FROM t", "ROWNUM is not supported"},
        {"SELECT s FROM t AS x", "not Oracle syntax"},
        {"DELETE FROM t", "expected SELECT"},
        {"SELECT s FROM t; DROP TABLE t", "unexpected \"DROP\""},
        {"SELECT TO_CHAR(n, '999') FROM t", "TO_CHAR of a number with a format is not supported"},
        {"SELECT TO_CHAR(d, 'Q') FROM t", "element at \"Q\" is not supported"},
        {"SELECT d + d FROM t", "cannot be added"},
        {"SELECT s FROM t WHERE d = s", "needs TO_DATE"},
        {"SELECT n FROM t WHERE n = 'abc'", "invalid number 'abc'"},
        {"WITH x AS (SELECT s FROM t) SELECT s FROM x", "WITH (subquery factoring) is not supported"},
        {"SELECT q'[x]' FROM t", "q-quoted"},
        {"SELECT s FROM t WHERE n IN (SELECT n, i FROM t)", "too many values"},
        {"SELECT SUM(n) OVER (PARTITION BY s) FROM t", "analytic functions"},
        {"SELECT s\nFROM t\nWHERE ", "line 3, column 7: unexpected end"},
    };
    // Only TranslationError is caught here; if Translate returns normally, ADD_FAILURE records the
    // missing error and the loop goes on.
    for (const Case& c : cases) {
        try {
            Translate(c.oracle);
            ADD_FAILURE() << "no error for: " << c.oracle;
        } catch (const vdb::TranslationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.sqlite), std::string::npos)
                << c.oracle << "\n  gave: " << e.what();
        }
    }
    // The explicit length 31 keeps the NUL byte inside the literal. Building the string from the
    // char pointer alone would stop at the NUL and give a different, unclosed input.
    EXPECT_THROW(Translate(std::string("SELECT s FROM t WHERE s = 'a\0b'", 31)), vdb::TranslationError);
}

// Values as Oracle gives them, computed by SQLite with the translation.
class OracleSemantics : public ::testing::Test {
protected:
    // Members are initialised in declaration order: db_, then connection_, then query_. query_
    // therefore receives the address of an already constructed connection. The middle row is NULL
    // in D, N and S, which the NULL-handling checks rely on.
    OracleSemantics()
        : db_("CREATE TABLE T (D DATE, N NUMBER(10,2), S VARCHAR2(20), I NUMBER(5));"
              "INSERT INTO T VALUES ('2017-03-01 00:00:00', 1.5, 'abc', 1),"
              "                     (NULL, NULL, NULL, 2),"
              "                     ('2017-03-02 06:00:00', -2.25, 'ABC', 3);"),
          query_(&connection_) {
        // The server path and clock are set before Open. FixedNow makes CURRENT_DATE give the same
        // value the translator tests expect.
        connection_.SetServer(db_.path());
        connection_.SetClock(testsupport::FixedNow);
        connection_.Open();
    }

    // The text forms of the first column, one per row.
    std::vector<std::string> Column(const std::string& sql) {
        // Closing first lets one query object serve every call, whatever state the previous call
        // left it in.
        query_.Close();
        query_.Sql().SetText(sql);
        query_.Open();
        std::vector<std::string> values;
        for (query_.First(); !query_.Eof(); query_.Next()) {
            const vdb::Field& f = query_.FieldByIndex(0);
            // NULL is written as the word NULL so expectations can tell a null from an empty or
            // real text.
            values.push_back(f.IsNull() ? "NULL" : f.AsText());
        }
        return values;
    }
    // The FROM dual is dropped in translation, as the SELECT 1 FROM dual case shows. at(0) throws
    // std::out_of_range if the query returns no row.
    std::string Value(const std::string& expression) {
        const auto values = Column("SELECT " + expression + " FROM dual");
        return values.at(0);
    }

    testsupport::TempDatabase db_;
    vdb::Connection connection_;
    vdb::Query query_;
};

// These cases need decimal rather than binary arithmetic. As doubles, 1.005 and 2.675 lie just
// below their written values, so binary rounding would give 1.00 and 2.67. Division results carry
// 15 significant digits: 1 / 3 gives 0.333333333333333, and 2 / 3 rounds up to its final 7.
TEST_F(OracleSemantics, RoundsHalvesAwayFromZeroInDecimal) {
    const std::map<std::string, std::string> cases = {
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(1.15, 1)", "1.2"},
        {"ROUND(1.005, 2)", "1.01"},
        {"ROUND(-0.45, 1)", "-0.5"},
        {"ROUND(1234.5678, -2)", "1200"},
        {"ROUND(1250, -2)", "1300"},
        {"ROUND(-1250, -2)", "-1300"},
        {"ROUND(0.0000049, 5)", "0"},
        {"ROUND(2.675, 2)", "2.68"},
        {"TRUNC(-1.99)", "-1"},
        {"TRUNC(1.999, 2)", "1.99"},
        {"ROUND(10 / 4)", "3"},
        {"ROUND(NULL)", "NULL"},
        {"ROUND(7, 2)", "7"},
        {"1 / 3", "0.333333333333333"},
        {"2 / 3", "0.666666666666667"},
        {"0.1 + 0.2", "0.3"},
        {"7 / 2", "3.5"},
        {"6 / 3", "2"},
    };
    // The map iterates in key order; the cases do not depend on one another.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Value(expression), expected) << expression;
}

TEST_F(OracleSemantics, ConcatenationTreatsNullAsEmptyAndEmptyAsNull) {
    EXPECT_EQ(Value("'a' || NULL || 'b'"), "ab");
    EXPECT_EQ(Value("NULL || ''"), "NULL");
    EXPECT_EQ(Value("'x' || 1.5 || 0.5 || -0.25 || 10"), "x1.5.5-.2510");
    EXPECT_EQ(Value("'' || 'z'"), "z");
    EXPECT_EQ(Column("SELECT s || '-' || d FROM t ORDER BY i"),
              (std::vector<std::string>{"abc-01-MAR-17", "-", "ABC-02-MAR-17"}));
    EXPECT_EQ(Column("SELECT i FROM t WHERE s = '' OR s IS NULL"), std::vector<std::string>{"2"});
}

TEST_F(OracleSemantics, DatesCompareConvertAndSubtract) {
    EXPECT_EQ(Column("SELECT i FROM t WHERE d BETWEEN '1-Mar-17' AND '2-Mar-17' ORDER BY i"),
              std::vector<std::string>{"1"});  // 2 March 06:00 is after 2 March 00:00
    EXPECT_EQ(Column("SELECT d - TO_DATE('2017-02-28', 'YYYY-MM-DD') FROM t ORDER BY i"),
              (std::vector<std::string>{"1", "NULL", "2.25"}));
    EXPECT_EQ(Column("SELECT TO_CHAR(d + 0.5, 'DD/MM/YYYY HH24:MI:SS') FROM t WHERE i = 3"),
              std::vector<std::string>{"02/03/2017 18:00:00"});
    EXPECT_EQ(Column("SELECT TO_CHAR(TRUNC(d), 'FMDD Month YYYY, Dy') FROM t WHERE i = 3"),
              std::vector<std::string>{"2 March 2017, Thu"});
    // RR years: with 2024 as now, 49 is 2049 and 50 is 1950.
    EXPECT_EQ(Value("TO_CHAR(TO_DATE('1-Mar-49'), 'YYYY')"), "2049");
    // With 2024 as the current year, RR maps 49 to 2049 and 50 to 1950.
    EXPECT_EQ(Value("TO_CHAR(TO_DATE('1-Mar-50'), 'YYYY')"), "1950");
    EXPECT_EQ(Value("TO_CHAR(CURRENT_DATE, 'YYYY-MM-DD HH24:MI:SS')"), "2024-05-06 14:15:16");
}

TEST_F(OracleSemantics, LikeHonoursLetterCaseAndNullsSortLast) {
    EXPECT_EQ(Column("SELECT i FROM t WHERE s LIKE 'A%'"), std::vector<std::string>{"3"});
    EXPECT_EQ(Column("SELECT i FROM t ORDER BY n"), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(Column("SELECT i FROM t ORDER BY n DESC"), (std::vector<std::string>{"2", "1", "3"}));
}

// The failure surfaces as vdb::Error thrown from within Value, rather than as a NULL row.
TEST_F(OracleSemantics, DivisionByZeroIsAnErrorNotANull) {
    try {
        Value("1 / 0");
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("divisor is equal to zero"), std::string::npos) << e.what();
    }
    // After the failed open, the query is not left active.
    EXPECT_FALSE(query_.Active());
}

}  // namespace
