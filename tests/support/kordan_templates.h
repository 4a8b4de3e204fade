/*
 * Holds the export window's three SQL templates as raw string literals, so tests run the exact
 * stored text, tabs and trailing blanks included. The detail query joins invoice headers to
 * customers, salesmen, invoice lines, line tax detail and products, and reads the distributor code
 * and name from FMEMO. The master query lists every product, and the product query lists the codes
 * sold.
 */
#pragma once

// The three SQL templates of the export window, line by line as stored
// (some lines hold tabs or end in blanks).

namespace kordan_templates {

inline constexpr const char* kSqlPenjualanDetail = R"sql(SELECT
(SELECT memostring FROM fmemo WHERE memonama = 'KODEDIST') as DistID,
(SELECT memostring FROM fmemo WHERE memonama = 'COMPANYNAME') as DistName,
H.TRANSTYPE as Tipe,
(SELECT memostring FROM fmemo WHERE memonama = 'KODEDIST') || '-' || H.SLSNO as Salesman,
S.SLSNAME as SalesmanNama,	
H.REMARK as Keterangan,
H.ORDERNO as NoOrder,
H.PONO as NoPOOutlet,
H.INVNO as INVNumber,
to_char(TRUNC(H.INVDATE), 'YYYY/MM/DD') as INVDate,
(SELECT memostring FROM fmemo WHERE memonama = 'KODEDIST') || '-' || H.CUSTNO as Outlet,
C.CUSTNAME as OutletName,
C.CUSTADD1 as	OutletAddress,
D1.NOBRS as 	Nomor,
(SELECT memostring FROM fmemo WHERE memonama = 'KODEDIST') || '-' || D1.PCODE as	SKUCode,
M.PCODENAME as ProductName,
D1.QTY as	QtyOrder,
D1.QTY as	QtyDeliver,
D1.QTY as	QtyInvoice,
ROUND(D1.SELLPRICE3/(1+(COALESCE(D4.PPN,0)/100))) as	HargaBesar,
ROUND(D1.SELLPRICE2/(1+(COALESCE(D4.PPN,0)/100))) as	HargaTengah,
ROUND(D1.SELLPRICE1/(1+(COALESCE(D4.PPN,0)/100))) as	HargaKecil,
ROUND(D1.BRUTAMOUNT/(1+(COALESCE(D4.PPN,0)/100)),1) as Gross,
COALESCE(D4.DISC1,0) as Discount1,
COALESCE(D4.DISC2,0) as	Discount2,
0 as	Discount3,
ROUND(COALESCE(D4.PROAMOUNT,0)/(1+(COALESCE(D4.PPN,0)/100)),1) as	Promo,
ROUND
(
	(D1.BRUTAMOUNT-( COALESCE(D4.DISC1,0) + COALESCE(D4.DISC2,0) + COALESCE(D4.PROAMOUNT,0) )) 
	/ 
	(1+(COALESCE(D4.PPN,0)/100))
,1) as	Nett,

ROUND
(
	(D1.BRUTAMOUNT-( COALESCE(D4.DISC1,0) + COALESCE(D4.DISC2,0) + COALESCE(D4.PROAMOUNT,0) )) 
	/ 
	(1+(COALESCE(D4.PPN,0)/100))
,1)
 * 
(COALESCE(D4.PPN,0)/100) 
as Tax,

ROUND(
ROUND
(
	(D1.BRUTAMOUNT-( COALESCE(D4.DISC1,0) + COALESCE(D4.DISC2,0) + COALESCE(D4.PROAMOUNT,0) )) 
	/ 
	(1+(COALESCE(D4.PPN,0)/100))
,1) 
+ 
(
ROUND
(
	(D1.BRUTAMOUNT-( COALESCE(D4.DISC1,0) + COALESCE(D4.DISC2,0) + COALESCE(D4.PROAMOUNT,0) )) 
	/ 
	(1+(COALESCE(D4.PPN,0)/100))
,1)
 * 
(COALESCE(D4.PPN,0)/100) 
)
)
as NettPPN,
ROUND(H.SUBTOTALR/(1+(COALESCE(D4.PPN,0)/100)),1) as	Gross_H,
ROUND(H.TOTDISC1/(1+(COALESCE(D4.PPN,0)/100)),1) as Discount1_H,
ROUND(H.TOTDISC2/(1+(COALESCE(D4.PPN,0)/100)),1) as Discount2_H,
0 as Discount3_H,
ROUND((COALESCE(H.SUBTOTALB,0) + COALESCE(H.SUBTOTALU, 0))/(1+(COALESCE(D4.PPN,0)/100)),1) as Promo_H,
ROUND(H.INVAMOUNTINP/(1+(COALESCE(D4.PPN,0)/100)),0) as Nett_H,
ROUND(H.INVAMOUNTINP - ROUND(H.INVAMOUNTINP/(1+(COALESCE(D4.PPN,0)/100)),1)) as Tax_H,
H.INVAMOUNTINP as NettPPN_H,
'T' as	is_promo,
H.DUEDATE-H.INVDATE as	TopDay
FROM
FJUAL_H H
LEFT OUTER JOIN FCUSTMST C ON (H.CUSTNO = C.CUSTNO)
LEFT OUTER JOIN FSLS S ON (H.SLSNO = S.SLSNO)
LEFT OUTER JOIN FJUAL_D1 D1 ON (H.ORDERNO=D1.ORDERNO) and (H.SLSNO=D1.SLSNO) and (H.TRANSTYPE=D1.TRANSTYPE)
LEFT OUTER JOIN FJUAL_D4 D4 ON (D1.ORDERNO=D4.ORDERNO) AND (D1.SLSNO=D4.SLSNO)  AND (D1.TRANSTYPE=D4.TRANSTYPE) AND (D1.NOBRS=D4.NOBRS) AND (D1.PCODE=D4.PCODE)  AND (D1.RETURCODE=D4.RETURCODE)
LEFT OUTER JOIN FMASTER M ON (D1.PCODE=M.PCODE)
-- FMASTER M
WHERE
H.INVDATE BETWEEN '01-JAN-2017' AND '31-JAN-2018'
AND H.INVNO IS NOT NULL
-- AND H.INVNO in ('70000560','70000031','70000043', '81000002','81000026')
-- AND H.INVNO LIKE INVXXX
-- AND H.SLSNO=SLSXXX
-- AND H.TRANSTYPE=TIPEXXX
)sql";

// Lists every FMASTER row without a WHERE clause, so a product never sold (P003) still appears,
// and most columns are constants. Prices are divided by 1 + DATA01/100 and rounded, so P001's
// SELLPRICE3 of 110000 gives 100000; with DATA01 NULL, as for P003, the divisor and so the prices
// are NULL under SQL's rules. tglHrg comes from the SQL clock's current date, which FixedNow holds
// still in tests.
inline constexpr const char* kSqlMasterproduk = R"sql(select
mp.PCODE as kd_produk,
mp.PCODENAME as nm_produk,
1 as aktif,
mp.SUPPNO as kd_supplier,
mp.PRLIN as kd_pline,
mp.BRAND as kd_brand,
mp.SBRA1 as kd_subbrand1,
mp.SBRA2 as kd_subbrand2,
mp.FLAVR as kd_flavor,
mp.PRKAT as kd_kategori,
mp.PACKT as kd_packtype,
mp.PACKS as kd_packsize,
0 as rppqty,
0 as rpprp,
mp.RPTNAME1 as nm_lap1,
mp.RPTNAME2 as nm_lap2,
mp.RPTNAME3 as nm_lap3,
'0' as ProdukBr,
'Ak' as kd_status,
0 as berat,
mp.MWEEKNO as pknawalpemsrn,
sortno as nourut,
0 as minBPitem,
UNIT3 as satuan_bsr,
UNIT2 as satuan_tgh,
UNIT1 as satuan_kcl,

CONVUNIT3 as konversi_bsr,
CONVUNIT2 as konversi_tgh,

ROUND(BUYPRICE3/(1 + (mp.DATA01/100))) as hrgDistr,
ROUND(SELLPRICE3/(1 + (mp.DATA01/100))) as hrgTkBesar,
ROUND(SELLPRICE2/(1 + (mp.DATA01/100))) as hrgTkTgh,
ROUND(SELLPRICE1/(1 + (mp.DATA01/100))) as hrgTkKcl,
0 as hpp,
1 as batch,
1 as pakepenjthn,
0 as stkmin,
0 as safetyStock,
0 as ppnbmhrgdistr,
0 as ppnbmhrgtk,
0 as RumusanPO,
0 as margin,
TRUNC(CURRENT_DATE) as tglHrg,
0 as rppqty2,
0 as rpprp2,
0 as hrgDistrCUR,
0 as hrgTkBesarCUR,
0 as hrgTkTghCUR,
0 as hrgTkKclCUR,
0 as opn,
'' as kd_barcode,
0 as kd_userdef1,
0 as kd_userdef2,
mp.DATA01 as ppnx,
'Y' as jasa,
0 as swc,
0 as panjang,
0 as lebar,
0 as tinggi,
ROUND(mp.WEIGHT2,2) as volume,
ROUND(mp.WEIGHT2,2) as volumeml,
0 as kd_principal,
0 as kd_produksupplier,
0 as beli1,
0 as hrgbeli1,
0 as beli2,
0 as hrgbeli2,
0 as beli3,
0 as hrgbeli3,
0 as beli4,
0 as hrgbeli4,
0 as beli5,
0 as hrgbeli5,
0 as hrgDistrgross,
0 as kd_migrasi,
0 as isi_migrasi,
0 as kat_migrasi,
0 as gol_migrasi,
0 as sgol1_migrasi,
0 as sgol2_migrasi,
0 as minpoin,
0 as minimalCharge,
0 as persenCharge

from
FMASTER mp
)sql";

// Returns each product code sold on invoices in the same date range, grouped so each code appears
// once. It repeats the detail query's joins though only D1.PCODE is selected, so an invoice
// without lines adds a NULL group.
inline constexpr const char* kSqlProduk = R"sql(SELECT
D1.PCODE as SKUCode
FROM
FJUAL_H H
LEFT OUTER JOIN FCUSTMST C ON (H.CUSTNO = C.CUSTNO)
LEFT OUTER JOIN FSLS S ON (H.SLSNO = S.SLSNO)
LEFT OUTER JOIN FJUAL_D1 D1 ON (H.ORDERNO=D1.ORDERNO) and (H.SLSNO=D1.SLSNO) and (H.TRANSTYPE=D1.TRANSTYPE)
LEFT OUTER JOIN FJUAL_D4 D4 ON (D1.ORDERNO=D4.ORDERNO) AND (D1.SLSNO=D4.SLSNO)  AND (D1.TRANSTYPE=D4.TRANSTYPE) AND (D1.NOBRS=D4.NOBRS) AND (D1.PCODE=D4.PCODE)  AND (D1.RETURCODE=D4.RETURCODE)
LEFT OUTER JOIN FMASTER M ON (D1.PCODE=M.PCODE)
WHERE
H.INVDATE BETWEEN '01-JAN-2017' AND '31-JAN-2018'
AND H.INVNO IS NOT NULL
-- AND H.INVNO in ('70000560','70000031','70000043', '81000002','81000026')
-- AND H.INVNO LIKE INVXXX
-- AND H.SLSNO=SLSXXX
-- AND H.TRANSTYPE=TIPEXXX
GROUP BY D1.PCODE
)sql";

}  // namespace kordan_templates
