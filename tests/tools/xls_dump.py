#!/usr/bin/python3
r"""Dumps what xlrd reads from an .xls file, for the project's tests.

Run with Debian's interpreter (python3-xlrd 1.2, python3-olefile):

  /usr/bin/python3 xls_dump.py FILE.xls                 whole workbook as JSON
  /usr/bin/python3 xls_dump.py --flat FILE.xls          the same facts as key=value lines
  /usr/bin/python3 xls_dump.py --sheet NAME FILE.xls    only that sheet (JSON or --flat)
  /usr/bin/python3 xls_dump.py --cell SHEET A1 FILE.xls one cell as key=value lines
  /usr/bin/python3 xls_dump.py FILE.xls --cells SHEET A1 C7 ...
                                                   several cells, each key prefixed "A1."
  /usr/bin/python3 xls_dump.py --no-cells FILE.xls      leave "cells" out (large files)

The file is first opened with olefile (raise_defects=DEFECT_INCORRECT), then
with xlrd (formatting_info=True). Any exception of either, or a missing
"Workbook" stream, prints a message on stderr and exits with code 1. Lesser
olefile defects and everything xlrd logs are listed in "ole_defects" and
"xlrd_log" (--strict turns them into a failure, exit code 2).

JSON layout:
  {"ole_defects": [...], "xlrd_log": [...], "datemode": 0, "codepage": 1200,
   "sheets": [{"name", "visibility", "nrows", "ncols",
               "merged": ["A1:C1", ...],                  (inclusive ranges)
               "columns": {"A": {"width", "xf", "hidden", "outline_level"}},
               "rows": {"1": {"height", "custom_height", "hidden", "xf", "outline_level"}},
               "cells": {"A1": CELL, ...}}]}               (empty cells left out)
  CELL = {"type": "text"|"number"|"date"|"bool"|"blank"|"error",
          "value": text | number | "yyyy-mm-dd[Thh:mm:ss]" | true/false | null | "#DIV/0!",
          "number": the stored number (dates only),
          "xf": XF index,
          "font": {"name", "height" (twips), "bold", "weight", "italic",
                   "underline" ("none"|"single"|"double"|"single-accounting"|
                   "double-accounting"), "strikeout", "colour", "charset", "family"},
          "fill": {"pattern" (number, 0 none, 1 solid), "fore", "back"},
          "border": {"left"|"right"|"top"|"bottom": {"style", "colour"}},
          "alignment": {"horizontal", "vertical", "wrap", "rotation", "indent", "shrink"},
          "num_format": format string, "num_format_index": number}
  Colours are "#RRGGBB" from xlrd's colour_map, or a name for indexes without
  an RGB value: "system-foreground" (64), "system-background" (65),
  "chart-foreground" (77), "chart-background" (78), "chart-neutral" (79),
  "tooltip-text" (81), "automatic" (32767), otherwise "index-N".
  Border styles are names: none, thin, medium, dashed, dotted, thick, double,
  hair, medium-dashed, dash-dot, medium-dash-dot, dash-dot-dot,
  medium-dash-dot-dot, slanted-dash-dot. Alignments: general, left, center,
  right, fill, justify, center-across, distributed; top, center, bottom,
  justify, distributed.

Flat lines (--flat, --cell): one "key=value" per leaf, keys joined with "."
and list items numbered from 0; a list also prints its length, e.g.
  ole_defects=0
  sheets=1
  sheets.0.name=Data
  sheets.0.cells.A1.value=Hello
  sheets.0.cells.A1.font.bold=true
--cell leaves out the "sheets.N.cells.A1." prefix (type=text, font.name=Arial),
prints type=empty for a cell without a record, and ends with ole_defects=N and
xlrd_log=N. --cells prints the same per cell with "A1." in front, then the
sheet's nrows=, ncols=, merged ranges (merged=N, merged.0=A1:C1, ...), and
ole_defects=N and xlrd_log=N. --cell, --cells and --no-cells describe cells
only where asked, so they stay fast on sheets of millions of cells.
Numbers with an integral value print without ".0"; true/false/null as in
JSON; in texts a backslash prints as \\ and a line break as \n.
"""

import argparse
import datetime
import io
import json
import sys

import olefile
import xlrd

UNDERLINES = {0: 'none', 1: 'single', 2: 'double', 0x21: 'single-accounting',
              0x22: 'double-accounting'}
BORDER_STYLES = ['none', 'thin', 'medium', 'dashed', 'dotted', 'thick', 'double', 'hair',
                 'medium-dashed', 'dash-dot', 'medium-dash-dot', 'dash-dot-dot',
                 'medium-dash-dot-dot', 'slanted-dash-dot']
HORIZONTAL = ['general', 'left', 'center', 'right', 'fill', 'justify', 'center-across',
              'distributed']
VERTICAL = ['top', 'center', 'bottom', 'justify', 'distributed']
COLOUR_NAMES = {64: 'system-foreground', 65: 'system-background', 77: 'chart-foreground',
                78: 'chart-background', 79: 'chart-neutral', 81: 'tooltip-text',
                0x7FFF: 'automatic'}
CELL_TYPES = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number',
              xlrd.XL_CELL_DATE: 'date', xlrd.XL_CELL_BOOLEAN: 'bool',
              xlrd.XL_CELL_BLANK: 'blank', xlrd.XL_CELL_ERROR: 'error'}


def name_of(names, index):
    if isinstance(names, dict):
        return names.get(index, 'code-%d' % index)
    return names[index] if 0 <= index < len(names) else 'code-%d' % index


def colour(book, index):
    rgb = book.colour_map.get(index)
    if rgb is not None:
        return '#%02X%02X%02X' % tuple(rgb)
    return COLOUR_NAMES.get(index, 'index-%d' % index)


def font_facts(book, font):
    return {'name': font.name, 'height': font.height, 'bold': bool(font.bold),
            'weight': font.weight, 'italic': bool(font.italic),
            'underline': name_of(UNDERLINES, font.underline_type),
            'strikeout': bool(font.struck_out), 'colour': colour(book, font.colour_index),
            'charset': font.character_set, 'family': font.family}


def xf_facts(book, xf_index):
    xf = book.xf_list[xf_index]
    fill, border, align = xf.background, xf.border, xf.alignment
    fmt = book.format_map.get(xf.format_key)
    sides = {}
    for side in ('left', 'right', 'top', 'bottom'):
        sides[side] = {'style': name_of(BORDER_STYLES, getattr(border, side + '_line_style')),
                       'colour': colour(book, getattr(border, side + '_colour_index'))}
    return {
        'font': font_facts(book, book.font_list[xf.font_index]),
        'fill': {'pattern': fill.fill_pattern,
                 'fore': colour(book, fill.pattern_colour_index),
                 'back': colour(book, fill.background_colour_index)},
        'border': sides,
        'alignment': {'horizontal': name_of(HORIZONTAL, align.hor_align),
                      'vertical': name_of(VERTICAL, align.vert_align),
                      'wrap': bool(align.text_wrapped), 'rotation': align.rotation,
                      'indent': align.indent_level, 'shrink': bool(align.shrink_to_fit)},
        'num_format': fmt.format_str if fmt is not None else None,
        'num_format_index': xf.format_key,
    }


def cell_facts(book, cell):
    facts = {'type': CELL_TYPES[cell.ctype], 'value': cell.value}
    if cell.ctype == xlrd.XL_CELL_DATE:
        facts['number'] = cell.value
        try:
            parts = xlrd.xldate_as_tuple(cell.value, book.datemode)
            facts['value'] = (datetime.datetime(*parts).isoformat() if any(parts[3:])
                              else datetime.date(*parts[:3]).isoformat())
        except (xlrd.xldate.XLDateError, ValueError) as e:
            facts['value'] = 'invalid date: %s' % e
    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
        facts['value'] = bool(cell.value)
    elif cell.ctype == xlrd.XL_CELL_BLANK:
        facts['value'] = None
    elif cell.ctype == xlrd.XL_CELL_ERROR:
        facts['value'] = xlrd.error_text_from_code.get(cell.value, 'error-%d' % cell.value)
    facts['xf'] = cell.xf_index
    facts.update(xf_facts(book, cell.xf_index))
    return facts


def range_name(rlo, rhi, clo, chi):
    return '%s:%s' % (xlrd.cellname(rlo, clo), xlrd.cellname(rhi - 1, chi - 1))


def sheet_facts(book, sheet, with_cells=True):
    columns = {xlrd.colname(c): {'width': info.width, 'xf': info.xf_index,
                                 'hidden': bool(info.hidden),
                                 'outline_level': info.outline_level}
               for c, info in sorted(sheet.colinfo_map.items())}
    rows = {str(r + 1): {'height': info.height, 'custom_height': bool(info.height_mismatch),
                         'hidden': bool(info.hidden),
                         'xf': info.xf_index if info.has_default_xf_index else None,
                         'outline_level': info.outline_level, 'collapsed': bool(info.outline_group_starts_ends)}
            for r, info in sorted(sheet.rowinfo_map.items())}
    facts = {'name': sheet.name, 'visibility': sheet.visibility,
             'nrows': sheet.nrows, 'ncols': sheet.ncols,
             'merged': [range_name(*m) for m in sheet.merged_cells],
             'columns': columns, 'rows': rows,
             'panes_frozen': bool(sheet.panes_are_frozen),
             'split_rows': sheet.horz_split_pos, 'split_columns': sheet.vert_split_pos}
    if with_cells:
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    cells[xlrd.cellname(r, c)] = cell_facts(book, cell)
        facts['cells'] = cells
    return facts


def one_cell_lines(book, sheet, address, prefix=''):
    row, col = cell_address(address)
    if row < sheet.nrows and col < sheet.ncols:
        cell = sheet.cell(row, col)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            lines = []
            flatten(cell_facts(book, cell), prefix, lines)
            return lines
    return [prefix + 'type=empty']


def read_workbook(path, only_sheet, with_cells=True):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    defects = ['%s: %s' % (type(e).__name__, e) for e in ole.parsing_issues]
    has_workbook = ole.exists('Workbook')
    ole.close()
    if not has_workbook:
        raise ValueError('no "Workbook" stream')
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log, on_demand=False)
    sheets = book.sheets()
    if only_sheet is not None:
        sheets = [find_sheet(book, only_sheet)]
    return {'ole_defects': defects, 'xlrd_log': log.getvalue().splitlines(),
            'datemode': book.datemode, 'codepage': book.codepage,
            'sheets': [sheet_facts(book, s, with_cells) for s in sheets]}, book


def find_sheet(book, wanted):
    if wanted in book.sheet_names():
        return book.sheet_by_name(wanted)
    if wanted.isdigit() and int(wanted) < book.nsheets:
        return book.sheet_by_index(int(wanted))
    raise ValueError('no sheet %r' % wanted)


def flat_value(value):
    if value is None:
        return 'null'
    if isinstance(value, bool):
        return 'true' if value else 'false'
    if isinstance(value, float):
        return '%d' % value if value.is_integer() and abs(value) < 1e15 else repr(value)
    if isinstance(value, str):
        return value.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')
    return str(value)


def flatten(value, prefix, out):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(item, prefix + str(key) + '.', out)
    elif isinstance(value, list):
        out.append('%s=%d' % (prefix[:-1], len(value)))
        for i, item in enumerate(value):
            flatten(item, prefix + str(i) + '.', out)
    else:
        out.append('%s=%s' % (prefix[:-1], flat_value(value)))


def cell_address(text):
    text = text.upper()
    letters = text.rstrip('0123456789')
    digits = text[len(letters):]
    if not letters.isalpha() or not digits:
        raise ValueError('bad cell address %r' % text)
    col = 0
    for ch in letters:
        col = col * 26 + ord(ch) - ord('A') + 1
    return int(digits) - 1, col - 1


def main():
    parser = argparse.ArgumentParser(description='Dump an .xls file as xlrd reads it.')
    parser.add_argument('file')
    parser.add_argument('--flat', action='store_true', help='key=value lines instead of JSON')
    parser.add_argument('--sheet', help='only this sheet (name or 0-based index)')
    parser.add_argument('--cell', nargs=2, metavar=('SHEET', 'ADDRESS'),
                        help='one cell as key=value lines')
    parser.add_argument('--cells', nargs='+', metavar=('SHEET', 'ADDRESS'),
                        help='several cells of one sheet as key=value lines')
    parser.add_argument('--no-cells', action='store_true', help='leave the cells out')
    parser.add_argument('--strict', action='store_true',
                        help='exit 2 when olefile or xlrd reported anything')
    args = parser.parse_args()
    try:
        if args.cell:
            facts, book = read_workbook(args.file, args.cell[0], with_cells=False)
            sheet = find_sheet(book, args.cell[0])
            lines = one_cell_lines(book, sheet, args.cell[1])
            lines += ['ole_defects=%d' % len(facts['ole_defects']),
                      'xlrd_log=%d' % len(facts['xlrd_log'])]
            print('\n'.join(lines))
        elif args.cells:
            if len(args.cells) < 2:
                parser.error('--cells needs a sheet and at least one address')
            facts, book = read_workbook(args.file, args.cells[0], with_cells=False)
            sheet = find_sheet(book, args.cells[0])
            lines = []
            for address in args.cells[1:]:
                lines += one_cell_lines(book, sheet, address, address.upper() + '.')
            lines += ['nrows=%d' % sheet.nrows, 'ncols=%d' % sheet.ncols]
            flatten({'merged': facts['sheets'][0]['merged']}, '', lines)
            lines += ['ole_defects=%d' % len(facts['ole_defects']),
                      'xlrd_log=%d' % len(facts['xlrd_log'])]
            print('\n'.join(lines))
        else:
            facts, _ = read_workbook(args.file, args.sheet, with_cells=not args.no_cells)
            if args.flat:
                lines = []
                flatten(facts, '', lines)
                print('\n'.join(lines))
            else:
                json.dump(facts, sys.stdout, indent=1, ensure_ascii=False)
                print()
    except Exception as e:  # any reader failure is a test failure
        print('xls_dump: %s: %s: %s' % (args.file, type(e).__name__, e), file=sys.stderr)
        sys.exit(1)
    if args.strict and (facts['ole_defects'] or facts['xlrd_log']):
        print('xls_dump: %s: reader reports: %s' % (
            args.file, '; '.join(facts['ole_defects'] + facts['xlrd_log'])), file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
