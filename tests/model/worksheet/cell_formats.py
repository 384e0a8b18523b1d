#!/usr/bin/python3
"""Prints the formats of a workbook's cells, columns and rows as openpyxl reads them.

Usage: cell_formats.py BOOK

For every sheet, one line per cell openpyxl holds ("<sheet>!B2 <look>"), per
column record ("<sheet>!col B:D width=<w> <look>") and per row with a format
of its own ("<sheet>!row 3 <look>"), in that order; then one line
"formats <n> alike <m>": the number of cell formats, fonts, fills and
borders of the style sheet and how many of them equal an earlier one.
"""
import sys
import warnings
import zipfile

import openpyxl
from openpyxl.styles.stylesheet import Stylesheet
from openpyxl.utils import get_column_letter
from openpyxl.xml.functions import fromstring


def look(o):
    parts = []
    f = o.font
    parts.append("font=%s%s%s" % (f.name, ",b" if f.b else "", ",i" if f.i else ""))
    fill = o.fill
    if getattr(fill, "fill_type", None):
        colour = fill.fgColor.rgb if fill.fgColor.type == "rgb" else fill.fgColor.type
        parts.append("fill=%s:%s" % (fill.fill_type, colour))
    b = o.border
    sides = []
    for name in ("left", "right", "top", "bottom", "diagonal"):
        side = getattr(b, name)
        if side is not None and side.style:
            sides.append("%s:%s" % (name, side.style))
    if b.diagonalUp:
        sides.append("up")
    if b.diagonalDown:
        sides.append("down")
    if sides:
        parts.append("border=" + ",".join(sides))
    if o.number_format != "General":
        parts.append("numfmt=" + o.number_format)
    a = o.alignment
    if a.horizontal or a.wrap_text:
        parts.append("align=%s%s" % (a.horizontal, ",wrap" if a.wrap_text else ""))
    return " ".join(parts)


def alike(items, key):
    seen = set()
    count = 0
    for item in items:
        k = key(item)
        if k in seen:
            count += 1
        seen.add(k)
    return count


def main():
    warnings.simplefilter("ignore")
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.has_style or cell.value is not None:
                    print("%s!%s %s" % (ws.title, cell.coordinate, look(cell)))
        for key in sorted(ws.column_dimensions, key=lambda k: ws.column_dimensions[k].min or 0):
            d = ws.column_dimensions[key]
            if d.min is None:
                continue
            print("%s!col %s:%s width=%s %s" % (ws.title, get_column_letter(d.min), get_column_letter(d.max),
                                                 d.width, look(d)))
        for r in sorted(ws.row_dimensions):
            d = ws.row_dimensions[r]
            if d.s:
                print("%s!row %d %s" % (ws.title, r, look(d)))
    with zipfile.ZipFile(path) as z:
        sheet = Stylesheet.from_tree(fromstring(z.read("xl/styles.xml")))
    xfs = sheet.cellXfs.xf
    same = alike(xfs, lambda x: (x.numFmtId, x.fontId, x.fillId, x.borderId, repr(x.alignment), repr(x.protection)))
    same += alike(sheet.fonts, repr) + alike(sheet.fills, repr) + alike(sheet.borders, repr)
    print("formats %d alike %d" % (len(xfs), same))


if __name__ == "__main__":
    main()
