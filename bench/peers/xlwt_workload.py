#!/usr/bin/python3
"""Peer benchmark: writes the product-master-like workload with Python xlwt.

Usage: xlwt_workload.py OUT.xls [--flush-every N]

--flush-every N calls Worksheet.flush_row_data() after every N data rows,
xlwt's way of keeping memory flat on big sheets (0 = never, the default).
The workload is described in README.md beside this script.
"""
import argparse

import xlwt

DATA_ROWS = 65528
COLS = 80
TITLE_ROWS = 3
HEADER_ROW = 4                     # 0-based: rows 1-3 title, row 4 empty
FIRST_DATA_ROW = HEADER_ROW + 1
DATE_COL = 75
DATE_BASE = 42736                  # 2017-01-01 as a day number since 1899-12-30
HEADER_FILL = 0x13                 # palette olive 0x808000, nearest to RGB 0x808040
TITLE_STAMP = "Tanggal Print 01/01/2017 08:00:00"


def is_text_column(j):
    return j < 30 or j >= 76


def make_styles():
    title = xlwt.easyxf("font: bold on, height 280")
    bold = xlwt.easyxf("font: bold on")
    plain = xlwt.XFStyle()

    header = xlwt.XFStyle()
    header.font = xlwt.Font()
    header.font.bold = True
    header.pattern = xlwt.Pattern()
    header.pattern.pattern = xlwt.Pattern.SOLID_PATTERN
    header.pattern.pattern_fore_colour = HEADER_FILL
    header.borders = xlwt.Borders()
    for edge in ("left", "right", "top", "bottom"):
        setattr(header.borders, edge, xlwt.Borders.THIN)
    header.alignment = xlwt.Alignment()
    header.alignment.horz = xlwt.Alignment.HORZ_CENTER
    header.alignment.vert = xlwt.Alignment.VERT_CENTER

    date = xlwt.easyxf(num_format_str="dd/mm/yyyy")
    money = xlwt.easyxf(num_format_str="#,##0.00")
    return title, bold, plain, header, date, money


def write_title_block(ws, title, bold, plain):
    last_col = COLS - 1
    ws.write_merge(0, 0, 0, last_col, "MASTER PRODUK", title)
    ws.write_merge(1, 1, 0, last_col, "KORDAN", bold)
    ws.write_merge(2, 2, 0, last_col, TITLE_STAMP, plain)


def write_header(ws, header):
    for j in range(COLS):
        ws.col(j).width = 256 * (12 if is_text_column(j) else 10)
        ws.write(HEADER_ROW, j, "COL%d" % j, header)


def write_data_row(row, i, date, money):
    for j in range(30):
        row.write(j, "T%d-%d" % (j, (i * 7 + j) % 500))
    for j in range(30, 75, 2):
        row.write(j, (i * 31 + j) % 100000)
    for j in range(31, 75, 2):
        row.write(j, ((i * 17 + j) % 1000000) / 100.0, money)
    row.write(DATE_COL, DATE_BASE + i % 365, date)
    for j in range(76, COLS):
        row.write(j, "PRODUCT NAME %d %d" % (i % 5000, j))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--flush-every", type=int, default=0, metavar="N")
    args = parser.parse_args()

    wb = xlwt.Workbook()
    ws = wb.add_sheet("Sheet1")
    title, bold, plain, header, date, money = make_styles()
    write_title_block(ws, title, bold, plain)
    write_header(ws, header)
    for i in range(DATA_ROWS):
        write_data_row(ws.row(FIRST_DATA_ROW + i), i, date, money)
        if args.flush_every and (i + 1) % args.flush_every == 0:
            ws.flush_row_data()
    wb.save(args.out)


if __name__ == "__main__":
    main()
