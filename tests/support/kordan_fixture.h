#pragma once

// The small KORDAN database of the export tests, made with plain SQLite (as
// anyone with ordinary SQLite tools would), and the sales file expected
// from it.

#include <string>

namespace testsupport {

// Runs SQL on a new or existing SQLite file; throws when it fails.
void RunSql(const std::string& path, const std::string& sql);

// One invoice in March 2017 with two lines (the first with its tax detail,
// the second without), whose remark holds NUL, tab, LF, CR, both quotes and
// a backslash; one invoice of salesman A'B on 2 March; one in April; three
// products, the third never sold.
inline constexpr const char* kFixtureRows = R"sql(
INSERT INTO FMEMO VALUES ('KODEDIST', 'D01'), ('COMPANYNAME', 'PT Maju Jaya');
INSERT INTO FSLS VALUES ('S01', 'Budi Santoso'), ('A''B', 'Quote Sales');
INSERT INTO FCUSTMST VALUES ('C001', 'TOKO MAMA''S', 'Jl. Café Ñusa 1 € ā'),
                            ('C002', 'Warung Bu Ani', NULL);
-- PCODE, PCODENAME, SUPPNO, PRLIN, BRAND, SBRA1, SBRA2, FLAVR, PRKAT, PACKT,
-- PACKS, RPTNAME1..3, MWEEKNO, SORTNO, UNIT1..3, CONVUNIT2, CONVUNIT3,
-- BUYPRICE3, SELLPRICE1..3, DATA01 (PPN %), WEIGHT2
INSERT INTO FMASTER VALUES
 ('P001', 'Kopi Bubuk 200g', 'SUP1', 'PL1', 'BR1', 'SB1', 'SB2', 'ORI', 'KAT1', 'BOX', '200G',
  'Kopi', NULL, NULL, 12, 1, 'PCS', 'PAK', 'KRT', 10, 50, 99000, 11000, 55000, 110000, 10, 0.205),
 ('P002', 'Teh "Celup" \ 25', 'SUP1', 'PL2', 'BR2', NULL, NULL, NULL, 'KAT2', 'BOX', '25S',
  NULL, NULL, NULL, NULL, 2, 'PCS', NULL, 'KRT', NULL, 24, 18000, 1000, 5000, 10000, 0, NULL),
 ('P003', 'Gula Pasir 1kg', 'SUP2', 'PL3', 'BR3', NULL, NULL, NULL, 'KAT3', 'SAK', '1KG',
  NULL, NULL, NULL, NULL, 3, 'KG', NULL, NULL, NULL, NULL, 12000, 14000, 14000, 14000, NULL, 1);
-- TRANSTYPE, SLSNO, ORDERNO, INVNO, INVDATE, DUEDATE, CUSTNO, PONO, REMARK,
-- SUBTOTALR, TOTDISC1, TOTDISC2, SUBTOTALB, SUBTOTALU, INVAMOUNTINP
INSERT INTO FJUAL_H VALUES
 ('J', 'S01', 'O1', 'INV7000', '2017-03-01 00:00:00', '2017-03-31 00:00:00', 'C001', 'PO-1',
  'a' || char(0) || 'b' || char(9) || 'c' || char(10) || 'd' || char(13) || 'e"f''g\h',
  220000, 11000, 0, 5500, NULL, 203500),
 ('J', 'A''B', 'O2', 'INV8001', '2017-03-02 00:00:00', '2017-03-02 00:00:00', 'C002', NULL,
  NULL, 3000, NULL, 0, NULL, NULL, 3000),
 ('J', 'S01', 'O3', 'INV9001', '2017-04-01 00:00:00', '2017-04-01 00:00:00', 'C001', NULL,
  NULL, 1, 0, 0, 0, 0, 1);
-- TRANSTYPE, SLSNO, ORDERNO, NOBRS, PCODE, RETURCODE, QTY, SELLPRICE1..3, BRUTAMOUNT
INSERT INTO FJUAL_D1 VALUES
 ('J', 'S01', 'O1', 1, 'P001', 'N', 2, 11000, 55000, 110000, 220000),
 ('J', 'S01', 'O1', 2, 'P002', 'N', 1, 2000, 10000, 20000, 2000.25),
 ('J', 'A''B', 'O2', 1, 'P002', 'N', 3, 1000, 5000, 10000, 3000),
 ('J', 'S01', 'O3', 1, 'P003', 'N', 1, 1, 1, 1, 1);
-- TRANSTYPE, SLSNO, ORDERNO, NOBRS, PCODE, RETURCODE, PPN, DISC1, DISC2, PROAMOUNT
INSERT INTO FJUAL_D4 VALUES
 ('J', 'S01', 'O1', 1, 'P001', 'N', 10, 11000, NULL, 5500);
)sql";

// The sales file of March 2017 for salesman S01 with separator "|", worked
// out by hand from the rows above.
inline const std::string kHeader =
    "DISTID|DISTNAME|TIPE|SALESMAN|SALESMANNAMA|KETERANGAN|NOORDER|NOPOOUTLET|INVNUMBER|INVDATE|"
    "OUTLET|OUTLETNAME|OUTLETADDRESS|NOMOR|SKUCODE|PRODUCTNAME|QTYORDER|QTYDELIVER|QTYINVOICE|"
    "HARGABESAR|HARGATENGAH|HARGAKECIL|GROSS|DISCOUNT1|DISCOUNT2|DISCOUNT3|PROMO|NETT|TAX|NETTPPN|"
    "GROSS_H|DISCOUNT1_H|DISCOUNT2_H|DISCOUNT3_H|PROMO_H|NETT_H|TAX_H|NETTPPN_H|IS_PROMO|TOPDAY\r\n";

// Invoice INV7000: the remark a<NUL>b<TAB>c<LF>d<CR>e"f'g\h escaped, the
// customer's address in Windows-1252 (é, Ñ, €; ā has no byte: "?").
inline const std::string kInvoiceStart =
    "D01|PT Maju Jaya|J|D01-S01|Budi Santoso|a\\0b\\tc\\nd\\re\\\"f\\'g\\\\h|O1|PO-1|INV7000|2017/03/01|"
    "D01-C001|TOKO MAMA\\'S|Jl. Caf\xE9 \xD1usa 1 \x80 ?|";
// Line 1: PPN 10 %, so prices and amounts are divided by 1.1.
inline const std::string kLine1 =
    kInvoiceStart +
    "1|D01-P001|Kopi Bubuk 200g|2|2|2|100000|50000|10000|200000|11000|0|0|5000|185000|18500|203500|"
    "200000|10000|0|0|5000|185000|18500|203500|T|30\r\n";
// Line 2: no tax detail row: PPN 0, no discounts; 2000.25 rounds to 2000.3.
inline const std::string kLine2 =
    kInvoiceStart +
    "2|D01-P002|Teh \\\"Celup\\\" \\\\ 25|1|1|1|20000|10000|2000|2000.3|0|0|0|0|2000.3|0|2000|"
    "220000|11000|0|0|5500|203500|0|203500|T|30\r\n";

// Writes the fixture database to `path`.
void MakeFixtureDatabase(const std::string& path);

}  // namespace testsupport
