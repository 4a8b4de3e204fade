// The export's three SQL templates, with the period and filter markers
// replaced as the export window does, run unchanged on a small KORDAN
// database made by hand. Every expected value below is worked out by hand
// from the fixture rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/kordan_schema.h"
#include "support/dates.h"
#include "support/kordan_templates.h"
#include "support/temp_database.h"

namespace {

// Orders O1 to O3 fall inside March 2017. O4 to O7 each miss the period in one way: a date in
// April, no invoice number, a time late on 28 February, and 08:00 on 31 March. Only the first line
// of O1 has a matching FJUAL_D4 row with a promotion; its second line has none.
const char* kFixtureRows = R"sql(
INSERT INTO FMEMO VALUES ('KODEDIST', 'D01'), ('COMPANYNAME', 'PT Maju Jaya');
INSERT INTO FSLS VALUES ('S01', 'Budi Santoso'), ('S02', 'Siti Aminah');
INSERT INTO FCUSTMST VALUES ('C001', 'TOKO MAMA''S', 'Jl. Merdeka 1'),
                            ('C002', 'Warung Bu Ani', NULL);
-- PCODE, PCODENAME, SUPPNO, PRLIN, BRAND, SBRA1, SBRA2, FLAVR, PRKAT, PACKT,
-- PACKS, RPTNAME1..3, MWEEKNO, SORTNO, UNIT1..3, CONVUNIT2, CONVUNIT3,
-- BUYPRICE3, SELLPRICE1..3, DATA01 (PPN %), WEIGHT2
INSERT INTO FMASTER VALUES
 ('P001', 'Kopi Bubuk 200g', 'SUP1', 'PL1', 'BR1', 'SB1', 'SB2', 'ORI', 'KAT1', 'BOX', '200G',
  'Kopi', NULL, NULL, 12, 1, 'PCS', 'PAK', 'KRT', 10, 50, 99000, 11000, 55000, 110000, 10, 0.205),
 ('P002', 'Teh Celup', 'SUP1', 'PL2', 'BR2', NULL, NULL, NULL, 'KAT2', 'BOX', '25S',
  NULL, NULL, NULL, NULL, 2, 'PCS', NULL, 'KRT', NULL, 24, 18000, 1000, 5000, 10000, 11, NULL),
 ('P003', 'Gula Pasir 1kg', 'SUP2', 'PL3', 'BR3', NULL, NULL, NULL, 'KAT3', 'SAK', '1KG',
  NULL, NULL, NULL, NULL, 3, 'KG', NULL, NULL, NULL, NULL, 12000, 14000, 14000, 14000, NULL, 1);
-- TRANSTYPE, SLSNO, ORDERNO, INVNO, INVDATE, DUEDATE, CUSTNO, PONO, REMARK,
-- SUBTOTALR, TOTDISC1, TOTDISC2, SUBTOTALB, SUBTOTALU, INVAMOUNTINP
INSERT INTO FJUAL_H VALUES
 ('J', 'S01', 'O1', 'INV7000', '2017-03-01 00:00:00', '2017-03-31 00:00:00', 'C001', 'PO-1',
  'kirim pagi', 220000, 11000, 0, 5500, NULL, 203500),
 ('J', 'S02', 'O2', 'INV8000', '2017-03-31 00:00:00', '2017-04-14 00:00:00', 'C002', NULL,
  NULL, 3000, NULL, 0, NULL, NULL, 3330),
 ('R', 'S01', 'O3', 'RET7001', '2017-03-15 10:30:00', '2017-03-15 00:00:00', 'C001', NULL,
  'retur', -110.25, 0, 0, 0, 0, -110.25),
 ('J', 'S01', 'O4', 'INV9001', '2017-04-01 00:00:00', '2017-04-01 00:00:00', 'C001', NULL,
  NULL, 1, 0, 0, 0, 0, 1),
 ('J', 'S01', 'O5', NULL,      '2017-03-10 00:00:00', '2017-03-10 00:00:00', 'C001', NULL,
  NULL, 1, 0, 0, 0, 0, 1),
 ('J', 'S01', 'O6', 'INV9002', '2017-02-28 23:59:59', '2017-03-01 00:00:00', 'C001', NULL,
  NULL, 1, 0, 0, 0, 0, 1),
 ('J', 'S01', 'O7', 'INV9003', '2017-03-31 08:00:00', '2017-03-31 08:00:00', 'C001', NULL,
  NULL, 1, 0, 0, 0, 0, 1);
-- TRANSTYPE, SLSNO, ORDERNO, NOBRS, PCODE, RETURCODE, QTY, SELLPRICE1..3, BRUTAMOUNT
INSERT INTO FJUAL_D1 VALUES
 ('J', 'S01', 'O1', 1, 'P001', 'N', 2, 11000, 55000, 110000, 220000),
 ('J', 'S01', 'O1', 2, 'P002', 'N', 1, 2000, 10000, 20000, 2000.25),
 ('J', 'S02', 'O2', 1, 'P002', 'N', 3, 1000, 5000, 10000, 3000),
 ('R', 'S01', 'O3', 1, 'P001', 'R', -1, 0, 0, 0, -110.25),
 ('J', 'S01', 'O4', 1, 'P003', 'N', 1, 1, 1, 1, 1),
 ('J', 'S01', 'O5', 1, 'P003', 'N', 1, 1, 1, 1, 1),
 ('J', 'S01', 'O6', 1, 'P003', 'N', 1, 1, 1, 1, 1),
 ('J', 'S01', 'O7', 1, 'P003', 'N', 1, 1, 1, 1, 1);
-- TRANSTYPE, SLSNO, ORDERNO, NOBRS, PCODE, RETURCODE, PPN, DISC1, DISC2, PROAMOUNT
INSERT INTO FJUAL_D4 VALUES
 ('J', 'S01', 'O1', 1, 'P001', 'N', 10, 11000, NULL, 5500),
 ('J', 'S02', 'O2', 1, 'P002', 'N', 11, 0, 0, 0),
 ('R', 'S01', 'O3', 1, 'P001', 'R', 0, 0, 0, 0);
)sql";

// Matches the marker in any letter case. The search resumes after the inserted text, so a
// replacement that contains the marker is not matched again. Lowering bytes one by one keeps every
// position the same, so positions found in the lowered copy fit the original.
std::string ReplaceNoCase(std::string text, const std::string& marker, const std::string& by) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string folded_marker = lower(marker);
    std::size_t at = 0;
    while ((at = lower(text).find(folded_marker, at)) != std::string::npos) {
        text.replace(at, marker.size(), by);
        at += by.size();
    }
    return text;
}

// Doubles each single quote and wraps the result in quotes, so A'B becomes 'A''B' and stays one
// SQL literal.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// What the export window does to a template before opening it.
std::string Substitute(std::string sql, const std::string& start, const std::string& end,
                       const std::string& invoice = "", const std::string& salesman = "") {
    // The filter markers are commented-out SQL lines. Replacing one turns it into a live
    // condition, and an empty argument leaves the comment in place. The invoice pattern gets a
    // leading %, so "7000" matches invoice numbers ending in 7000.
    sql = ReplaceNoCase(sql, "01-JAN-2017", start);
    sql = ReplaceNoCase(sql, "31-JAN-2018", end);
    if (!invoice.empty())
        sql = ReplaceNoCase(sql, "-- AND H.INVNO LIKE INVXXX", "AND H.INVNO LIKE " + Quoted("%" + invoice));
    if (!salesman.empty())
        sql = ReplaceNoCase(sql, "-- AND H.SLSNO=SLSXXX", "AND H.SLSNO=" + Quoted(salesman));
    return sql;
}

using Row = std::map<std::string, std::string>;

class KordanTemplates : public ::testing::Test {
protected:
    // The fixed clock makes CURRENT_DATE in the templates give the same day on every run.
    KordanTemplates() : db_(std::string(vdb::KordanSchemaSql()) + kFixtureRows), query_(&connection_) {
        connection_.SetServer("sqlite:" + db_.path());
        connection_.SetClock(testsupport::FixedNow);
        connection_.Open();
    }

    void Run(const std::string& sql) {
        query_.Close();
        query_.Sql().Clear();
        query_.Sql().SetText(sql);
        query_.Open();
    }

    // Rows by a key column, each as field name -> text form ("NULL" for null).
    std::map<std::string, Row> Rows(const std::vector<std::string>& key_fields) {
        std::map<std::string, Row> rows;
        for (query_.First(); !query_.Eof(); query_.Next()) {
            Row row;
            for (int i = 0; i < query_.FieldCount(); ++i) {
                vdb::Field& f = query_.FieldByIndex(i);
                row[f.Name()] = f.IsNull() ? "NULL" : f.AsText();
            }
            std::string key;
            for (const std::string& k : key_fields) key += (key.empty() ? "" : "/") + row[k];
            rows[key] = row;
        }
        return rows;
    }

    testsupport::TempDatabase db_;
    vdb::Connection connection_;
    vdb::Query query_;
};

// All 40 columns are checked by name, display name and kind in order.
TEST_F(KordanTemplates, SalesQueryGivesTheFieldNamesAndKindsOracleReports) {
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17"));
    const std::vector<std::pair<std::string, vdb::FieldKind>> expected = {
        {"DISTID", vdb::FieldKind::kString},
        {"DISTNAME", vdb::FieldKind::kString},
        {"TIPE", vdb::FieldKind::kString},
        {"SALESMAN", vdb::FieldKind::kString},
        {"SALESMANNAMA", vdb::FieldKind::kString},
        {"KETERANGAN", vdb::FieldKind::kString},
        {"NOORDER", vdb::FieldKind::kString},
        {"NOPOOUTLET", vdb::FieldKind::kString},
        {"INVNUMBER", vdb::FieldKind::kString},
        {"INVDATE", vdb::FieldKind::kString},
        {"OUTLET", vdb::FieldKind::kString},
        {"OUTLETNAME", vdb::FieldKind::kString},
        {"OUTLETADDRESS", vdb::FieldKind::kString},
        {"NOMOR", vdb::FieldKind::kSmallInt},
        {"SKUCODE", vdb::FieldKind::kString},
        {"PRODUCTNAME", vdb::FieldKind::kString},
        {"QTYORDER", vdb::FieldKind::kInteger},
        {"QTYDELIVER", vdb::FieldKind::kInteger},
        {"QTYINVOICE", vdb::FieldKind::kInteger},
        {"HARGABESAR", vdb::FieldKind::kFloat},
        {"HARGATENGAH", vdb::FieldKind::kFloat},
        {"HARGAKECIL", vdb::FieldKind::kFloat},
        {"GROSS", vdb::FieldKind::kFloat},
        {"DISCOUNT1", vdb::FieldKind::kFloat},
        {"DISCOUNT2", vdb::FieldKind::kFloat},
        {"DISCOUNT3", vdb::FieldKind::kFloat},
        {"PROMO", vdb::FieldKind::kFloat},
        {"NETT", vdb::FieldKind::kFloat},
        {"TAX", vdb::FieldKind::kFloat},
        {"NETTPPN", vdb::FieldKind::kFloat},
        {"GROSS_H", vdb::FieldKind::kFloat},
        {"DISCOUNT1_H", vdb::FieldKind::kFloat},
        {"DISCOUNT2_H", vdb::FieldKind::kFloat},
        {"DISCOUNT3_H", vdb::FieldKind::kFloat},
        {"PROMO_H", vdb::FieldKind::kFloat},
        {"NETT_H", vdb::FieldKind::kFloat},
        {"TAX_H", vdb::FieldKind::kFloat},
        {"NETTPPN_H", vdb::FieldKind::kFloat},
        {"IS_PROMO", vdb::FieldKind::kString},
        {"TOPDAY", vdb::FieldKind::kFloat},
    };
    ASSERT_EQ(query_.FieldCount(), 40);
    for (int i = 0; i < 40; ++i) {
        const vdb::Field& f = query_.FieldByIndex(i);
        EXPECT_EQ(f.Name(), expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(f.DisplayName(), expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(f.Kind(), expected[static_cast<std::size_t>(i)].second) << f.Name();
    }
    // The lower-case lookup still finds INVDATE. Its source type shows that the date arrives as a
    // 10-character text.
    EXPECT_EQ(query_.FieldByName("invdate").SourceType().ToString(), "VARCHAR2(10)");
    EXPECT_EQ(query_.FieldByName("NOMOR").SourceType().ToString(), "NUMBER(4)");
    EXPECT_EQ(query_.FieldByName("OUTLETNAME").DisplayWidth(), 60);
    EXPECT_EQ(query_.FieldByName("GROSS").GetAlignment(), vdb::Alignment::kRight);
    EXPECT_EQ(query_.FieldByName("TIPE").GetAlignment(), vdb::Alignment::kLeft);
}

TEST_F(KordanTemplates, SalesQueryIncludesBothEndsOfThePeriodAndComputesLikeOracle) {
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17"));
    // In the period: O1 (first day, midnight), O2 (last day, midnight), O3
    // (a return, mid-month). Out: O4 (1 April), O5 (no invoice number), O6
    // (28 February 23:59:59), O7 (31 March 08:00, after the end's midnight).
    const auto rows = Rows({"INVNUMBER", "NOMOR"});
    // Four records and four distinct keys together show that no line appears twice.
    ASSERT_EQ(query_.RecordCount(), 4);
    ASSERT_EQ(rows.size(), 4u);

    const Row& a = rows.at("INV7000/1");
    const Row expected_a = {{"DISTID", "D01"},
                            {"DISTNAME", "PT Maju Jaya"},
                            {"TIPE", "J"},
                            {"SALESMAN", "D01-S01"},
                            {"SALESMANNAMA", "Budi Santoso"},
                            {"KETERANGAN", "kirim pagi"},
                            {"NOORDER", "O1"},
                            {"NOPOOUTLET", "PO-1"},
                            {"INVNUMBER", "INV7000"},
                            {"INVDATE", "2017/03/01"},
                            {"OUTLET", "D01-C001"},
                            {"OUTLETNAME", "TOKO MAMA'S"},
                            {"OUTLETADDRESS", "Jl. Merdeka 1"},
                            {"NOMOR", "1"},
                            {"SKUCODE", "D01-P001"},
                            {"PRODUCTNAME", "Kopi Bubuk 200g"},
                            {"QTYORDER", "2"},
                            {"QTYDELIVER", "2"},
                            {"QTYINVOICE", "2"},
                            {"HARGABESAR", "100000"},
                            {"HARGATENGAH", "50000"},
                            {"HARGAKECIL", "10000"},
                            {"GROSS", "200000"},
                            {"DISCOUNT1", "11000"},
                            {"DISCOUNT2", "0"},
                            {"DISCOUNT3", "0"},
                            {"PROMO", "5000"},
                            {"NETT", "185000"},
                            {"TAX", "18500"},
                            {"NETTPPN", "203500"},
                            {"GROSS_H", "200000"},
                            {"DISCOUNT1_H", "10000"},
                            {"DISCOUNT2_H", "0"},
                            {"DISCOUNT3_H", "0"},
                            {"PROMO_H", "5000"},
                            {"NETT_H", "185000"},
                            {"TAX_H", "18500"},
                            {"NETTPPN_H", "203500"},
                            {"IS_PROMO", "T"},
                            {"TOPDAY", "30"}};
    // Worked checks: TAX 18500 is 10% of NETT 185000, and NETTPPN 203500 is their sum, equal to
    // INVAMOUNTINP. TOPDAY 30 is the days from 1 March to the 31 March due date. PROMO_H 5000 is
    // SUBTOTALB 5500 divided by 1.1.
    EXPECT_EQ(a, expected_a);

    // No tax detail row: PPN, discounts and promotion count as 0; 2000.25
    // rounds half away from zero to 2000.3.
    const Row& b = rows.at("INV7000/2");
    EXPECT_EQ(b.at("HARGABESAR"), "20000");
    EXPECT_EQ(b.at("GROSS"), "2000.3");
    EXPECT_EQ(b.at("DISCOUNT1"), "0");
    EXPECT_EQ(b.at("PROMO"), "0");
    EXPECT_EQ(b.at("NETT"), "2000.3");
    EXPECT_EQ(b.at("TAX"), "0");
    EXPECT_EQ(b.at("NETTPPN"), "2000");
    // With PPN 0 the header totals are not divided: GROSS_H is SUBTOTALR 220000 and PROMO_H is
    // SUBTOTALB 5500.
    EXPECT_EQ(b.at("GROSS_H"), "220000");
    EXPECT_EQ(b.at("PROMO_H"), "5500");
    EXPECT_EQ(b.at("TAX_H"), "0");

    // PPN 11: 10000/1.11 = 9009.009.., 5000/1.11 = 4504.50.., 1000/1.11 =
    // 900.90..; 3000/1.11 = 2702.70..; tax 2702.7 * 0.11 = 297.297.
    const Row& c = rows.at("INV8000/1");
    EXPECT_EQ(c.at("SALESMAN"), "D01-S02");
    EXPECT_EQ(c.at("NOPOOUTLET"), "NULL");
    EXPECT_EQ(c.at("KETERANGAN"), "NULL");
    EXPECT_EQ(c.at("OUTLETADDRESS"), "NULL");
    EXPECT_EQ(c.at("INVDATE"), "2017/03/31");
    EXPECT_EQ(c.at("HARGABESAR"), "9009");
    EXPECT_EQ(c.at("HARGATENGAH"), "4505");
    EXPECT_EQ(c.at("HARGAKECIL"), "901");
    EXPECT_EQ(c.at("GROSS"), "2702.7");
    EXPECT_EQ(c.at("NETT"), "2702.7");
    EXPECT_EQ(c.at("TAX"), "297.297");
    EXPECT_EQ(c.at("NETTPPN"), "3000");
    EXPECT_EQ(c.at("DISCOUNT1_H"), "NULL");  // TOTDISC1 is NULL
    EXPECT_EQ(c.at("PROMO_H"), "0");
    EXPECT_EQ(c.at("NETT_H"), "3000");
    // TAX_H 330 is 11% of 3000, NETTPPN_H 3330 equals INVAMOUNTINP, and TOPDAY 14 counts from 31
    // March to 14 April.
    EXPECT_EQ(c.at("TAX_H"), "330");
    EXPECT_EQ(c.at("NETTPPN_H"), "3330");
    EXPECT_EQ(c.at("TOPDAY"), "14");

    // A return: negative amounts round away from zero; the invoice time
    // 10:30 makes the term -0.4375 days.
    const Row& d = rows.at("RET7001/1");
    EXPECT_EQ(d.at("TIPE"), "R");
    EXPECT_EQ(d.at("INVDATE"), "2017/03/15");
    EXPECT_EQ(d.at("QTYINVOICE"), "-1");
    EXPECT_EQ(d.at("GROSS"), "-110.3");
    EXPECT_EQ(d.at("NETT"), "-110.3");
    EXPECT_EQ(d.at("TAX"), "0");
    EXPECT_EQ(d.at("NETTPPN"), "-110");
    EXPECT_EQ(d.at("NETT_H"), "-110");
    EXPECT_EQ(d.at("TAX_H"), "0");
    EXPECT_EQ(d.at("NETTPPN_H"), "-110.25");
    EXPECT_EQ(d.at("TOPDAY"), "-0.4375");
}

// "7000" keeps both lines of INV7000 and drops RET7001, whose number does not end in 7000. The
// executed SQL must no longer hold the marker.
TEST_F(KordanTemplates, InvoiceAndSalesmanFiltersNarrowTheRows) {
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17", "7000"));
    EXPECT_EQ(query_.ExecutedSql().find("INVXXX"), std::string::npos);
    auto rows = Rows({"INVNUMBER", "NOMOR"});
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.count("INV7000/1") && rows.count("INV7000/2"));

    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17", "", "S02"));
    rows = Rows({"INVNUMBER", "NOMOR"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "INV8000/1");

    // A quote in the operator's text stays inside the literal.
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17", "", "A'B"));
    EXPECT_EQ(query_.RecordCount(), 0);
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "31-Mar-17", "x' OR 1=1 --"));
    EXPECT_EQ(query_.RecordCount(), 0);
}

// A one-day period ends at that day's midnight: 1 March keeps O1's two lines, and 15 March loses
// the 10:30 return. A reversed period is valid SQL that opens with no rows.
TEST_F(KordanTemplates, PeriodOfOneDayAndReversedPeriod) {
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "15-Mar-17", "15-Mar-17"));
    EXPECT_EQ(query_.RecordCount(), 0);  // the return is at 10:30, after the day's midnight
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Mar-17", "1-Mar-17"));
    EXPECT_EQ(query_.RecordCount(), 2);
    Run(Substitute(kordan_templates::kSqlPenjualanDetail, "31-Mar-17", "1-Mar-17"));
    EXPECT_EQ(query_.RecordCount(), 0);
    EXPECT_TRUE(query_.Active());
    EXPECT_TRUE(query_.Eof());
}

// Expected values follow the FMASTER columns: HRGDISTR 90000 is BUYPRICE3 99000 / 1.1, the three
// shop prices are SELLPRICE3..1 divided the same way, KONVERSI_BSR is CONVUNIT3 and PKNAWALPEMSRN
// is MWEEKNO.
TEST_F(KordanTemplates, ProductMasterWithoutRestrictionListsEveryProduct) {
    Run(kordan_templates::kSqlMasterproduk);
    ASSERT_EQ(query_.FieldCount(), 82);
    EXPECT_EQ(query_.FieldByIndex(0).Name(), "KD_PRODUK");
    EXPECT_EQ(query_.FieldByIndex(81).Name(), "PERSENCHARGE");
    const auto rows = Rows({"KD_PRODUK"});
    ASSERT_EQ(rows.size(), 3u);

    const Row& p1 = rows.at("P001");
    EXPECT_EQ(p1.at("NM_PRODUK"), "Kopi Bubuk 200g");
    EXPECT_EQ(p1.at("AKTIF"), "1");
    EXPECT_EQ(p1.at("NM_LAP2"), "NULL");
    EXPECT_EQ(p1.at("PRODUKBR"), "0");
    EXPECT_EQ(p1.at("KD_STATUS"), "Ak");
    EXPECT_EQ(p1.at("PKNAWALPEMSRN"), "12");
    EXPECT_EQ(p1.at("NOURUT"), "1");
    EXPECT_EQ(p1.at("SATUAN_BSR"), "KRT");
    EXPECT_EQ(p1.at("KONVERSI_BSR"), "50");
    EXPECT_EQ(p1.at("HRGDISTR"), "90000");
    EXPECT_EQ(p1.at("HRGTKBESAR"), "100000");
    EXPECT_EQ(p1.at("HRGTKTGH"), "50000");
    EXPECT_EQ(p1.at("HRGTKKCL"), "10000");
    EXPECT_EQ(p1.at("TGLHRG"), "06/05/2024");  // TRUNC(CURRENT_DATE) of 2024-05-06 14:15:16
    EXPECT_EQ(p1.at("KD_BARCODE"), "NULL");
    EXPECT_EQ(p1.at("PPNX"), "10");
    EXPECT_EQ(p1.at("JASA"), "Y");
    // 0.205 has no exact binary double; the nearest one lies just below it, so 0.21 shows that
    // rounding works from the decimal value.
    EXPECT_EQ(p1.at("VOLUME"), "0.21");  // ROUND(0.205, 2), half away from zero
    EXPECT_EQ(p1.at("VOLUMEML"), "0.21");

    // No PPN rate: every price divided by it is NULL.
    EXPECT_EQ(rows.at("P003").at("HRGDISTR"), "NULL");
    EXPECT_EQ(rows.at("P003").at("PPNX"), "NULL");
    EXPECT_EQ(rows.at("P002").at("VOLUME"), "NULL");
    EXPECT_EQ(rows.at("P002").at("HRGTKTGH"), "4505");  // 5000 / 1.11 = 4504.50..

    EXPECT_EQ(query_.FieldByName("TGLHRG").Kind(), vdb::FieldKind::kDateTime);
    EXPECT_EQ(query_.FieldByName("KD_BARCODE").Kind(), vdb::FieldKind::kString);
    EXPECT_EQ(query_.FieldByName("AKTIF").Kind(), vdb::FieldKind::kFloat);
    EXPECT_EQ(query_.FieldByName("PKNAWALPEMSRN").Kind(), vdb::FieldKind::kSmallInt);
    EXPECT_EQ(query_.FieldByName("KONVERSI_BSR").Kind(), vdb::FieldKind::kInteger);
    EXPECT_EQ(query_.FieldByName("PPNX").Kind(), vdb::FieldKind::kFloat);
    EXPECT_EQ(query_.FieldByName("KD_STATUS").Kind(), vdb::FieldKind::kString);
}

// The markers are replaced once over the whole joined text, including the subquery. March sales
// name P001 and P002, salesman S02 sold only P002, and April holds only O4 with P003, invoiced at
// midnight on 1 April.
TEST_F(KordanTemplates, ProductMasterRestrictedToProductsSoldInThePeriod) {
    // As the export builds it: the master template, then WHERE, the product
    // list subquery, and the markers replaced over the whole text.
    std::string sql = std::string(kordan_templates::kSqlMasterproduk) + "WHERE\r\nmp.PCODE in (\r\n" +
                      kordan_templates::kSqlProduk + ")\r\n";
    Run(Substitute(sql, "1-Mar-17", "31-Mar-17"));
    auto rows = Rows({"KD_PRODUK"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.count("P001") && rows.count("P002"));

    Run(Substitute(sql, "1-Mar-17", "31-Mar-17", "", "S02"));
    rows = Rows({"KD_PRODUK"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.count("P002"));

    Run(Substitute(sql, "1-Apr-17", "30-Apr-17"));
    rows = Rows({"KD_PRODUK"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.count("P003"));
}

// A database made by someone else with the sqlite3 shell, following only the
// documented conventions: lower-case names, another column order, the
// Oracle types as declared types, dates as ISO text.
TEST(KordanByHand, DatabaseMadeWithTheSqlite3ShellWorksUnchanged) {
    // Used only for its temporary folder. The shell writes its own file there.
    testsupport::TempDatabase folder("SELECT 1");
    const std::string path = (folder.dir() / "snapshot.sqlite").string();
    const std::string script = (folder.dir() / "load.sql").string();
    std::ofstream(script) << R"sql(
create table fmemo (memostring varchar2(100), memonama varchar2(30));
create table fsls (slsname varchar2(40), slsno varchar2(6));
create table fcustmst (custadd1 varchar2(80), custname varchar2(60), custno varchar2(10));
create table fmaster (pcode varchar2(15), pcodename varchar2(80), data01 number(5,2),
  sellprice1 number(15,2), sellprice2 number(15,2), sellprice3 number(15,2), buyprice3 number(15,2),
  suppno varchar2(10), prlin varchar2(10), brand varchar2(10), sbra1 varchar2(10), sbra2 varchar2(10),
  flavr varchar2(10), prkat varchar2(10), packt varchar2(10), packs varchar2(10),
  rptname1 varchar2(40), rptname2 varchar2(40), rptname3 varchar2(40), mweekno number(4),
  sortno number(6), unit1 varchar2(6), unit2 varchar2(6), unit3 varchar2(6),
  convunit2 number(8), convunit3 number(8), weight2 number(12,3));
create table fjual_h (invno varchar2(12), invdate date, duedate date, transtype varchar2(2),
  slsno varchar2(6), orderno varchar2(12), custno varchar2(10), pono varchar2(20),
  remark varchar2(200), subtotalr number(15,2), totdisc1 number(15,2), totdisc2 number(15,2),
  subtotalb number(15,2), subtotalu number(15,2), invamountinp number(15,2));
create table fjual_d1 (orderno varchar2(12), slsno varchar2(6), transtype varchar2(2),
  nobrs number(4), pcode varchar2(15), returcode varchar2(2), qty number(9),
  sellprice1 number(15,2), sellprice2 number(15,2), sellprice3 number(15,2),
  brutamount number(15,2));
create table fjual_d4 (orderno varchar2(12), slsno varchar2(6), transtype varchar2(2),
  nobrs number(4), pcode varchar2(15), returcode varchar2(2), ppn number(5,2),
  disc1 number(15,2), disc2 number(15,2), proamount number(15,2));
insert into fmemo values ('X9', 'KODEDIST');
insert into fsls values ('Eko', 'S1');
insert into fcustmst values (null, 'Kios Eko', 'K1');
insert into fmaster (pcode, pcodename, data01, sellprice3, buyprice3, weight2)
  values ('B1', 'Beras 5kg', 10, 66000, 55000, 5);
insert into fjual_h values ('F1', '2018-12-31 00:00:00', '2018-12-31 00:00:00', 'J', 'S1', 'O1',
  'K1', null, null, 12100, 0, 0, 0, 0, 12100);
insert into fjual_d1 values ('O1', 'S1', 'J', 1, 'B1', 'N', 2, 6050, 6050, 12100, 12100);
)sql";
    const std::string command = "sqlite3 " + path + " < " + script + " > /dev/null 2>&1";
    // A missing shell or a failing script both skip the test rather than fail it.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "sqlite3 shell not available";

    vdb::Connection connection;
    connection.SetServer(path);
    connection.Open();
    vdb::Query sales(&connection);
    sales.Sql().SetText(Substitute(kordan_templates::kSqlPenjualanDetail, "1-Dec-18", "31-Dec-18"));
    sales.Open();
    // FMEMO's columns are swapped here, so DISTID X9 shows that columns are found by name, not
    // position. No COMPANYNAME memo leaves DISTNAME NULL. With no FJUAL_D4 row, prices stay
    // undivided at 12100.
    ASSERT_EQ(sales.RecordCount(), 1);
    EXPECT_EQ(sales.FieldByName("DISTID").AsText(), "X9");
    EXPECT_TRUE(sales.FieldByName("DISTNAME").IsNull());
    EXPECT_EQ(sales.FieldByName("SALESMAN").AsText(), "X9-S1");
    EXPECT_EQ(sales.FieldByName("INVDATE").AsText(), "2018/12/31");
    EXPECT_EQ(sales.FieldByName("HARGABESAR").AsText(), "12100");
    EXPECT_EQ(sales.FieldByName("GROSS").AsText(), "12100");
    EXPECT_EQ(sales.FieldByName("TOPDAY").AsText(), "0");
    EXPECT_EQ(sales.FieldByName("NOMOR").Kind(), vdb::FieldKind::kSmallInt);
    EXPECT_EQ(sales.FieldByName("QTYORDER").Kind(), vdb::FieldKind::kInteger);

    vdb::Query master(&connection);
    master.Sql().SetText(kordan_templates::kSqlMasterproduk);
    master.Open();
    ASSERT_EQ(master.RecordCount(), 1);
    // DATA01 10 gives 55000 / 1.1 = 50000 and 66000 / 1.1 = 60000. WEIGHT2 5 gives VOLUME 5.
    EXPECT_EQ(master.FieldByName("HRGDISTR").AsText(), "50000");
    EXPECT_EQ(master.FieldByName("HRGTKBESAR").AsText(), "60000");
    EXPECT_EQ(master.FieldByName("VOLUME").AsText(), "5");
    EXPECT_TRUE(master.FieldByName("HRGTKKCL").IsNull());  // no SELLPRICE1
}

}  // namespace
