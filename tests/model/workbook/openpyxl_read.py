#!/usr/bin/python3
"""Reads a saved workbook with openpyxl and prints what the model tests compare.

  openpyxl_read.py styles BOOK   one line per font, fill, border, number format,
                                 cell format and cell style of xl/styles.xml
  openpyxl_read.py strings BOOK  one JSON text per shared string

The whole workbook is loaded first, so a book openpyxl cannot open fails.
"""
import json
import sys
import zipfile

import openpyxl
from openpyxl.reader.excel import ExcelReader
from openpyxl.styles.stylesheet import Stylesheet
from openpyxl.xml.functions import fromstring


def colour(c):
    if c is None:
        return "-"
    if c.type == "rgb":
        return "rgb:" + str(c.rgb)
    if c.type == "theme":
        return "theme:%d" % c.theme
    if c.type == "indexed":
        return "indexed:%d" % c.indexed
    return "auto"


def flag(v):
    return "1" if v else "0"


def styles(path):
    with zipfile.ZipFile(path) as z:
        sheet = Stylesheet.from_tree(fromstring(z.read("xl/styles.xml")))
    for i, f in enumerate(sheet.fonts):
        print("font %d name=%s sz=%s b=%s i=%s u=%s strike=%s color=%s"
              % (i, f.name, f.sz, flag(f.b), flag(f.i), f.u, flag(f.strike), colour(f.color)))
    for i, f in enumerate(sheet.fills):
        kind = type(f).__name__
        if kind == "PatternFill":
            print("fill %d pattern=%s fg=%s bg=%s" % (i, f.patternType, colour(f.fgColor), colour(f.bgColor)))
        else:
            print("fill %d gradient=%s degree=%s" % (i, f.type, f.degree))
    for i, b in enumerate(sheet.borders):
        sides = " ".join("%s=%s:%s" % (n, getattr(b, n).style if getattr(b, n) else None,
                                       colour(getattr(b, n).color) if getattr(b, n) else "-")
                         for n in ("left", "right", "top", "bottom", "diagonal"))
        print("border %d %s up=%s down=%s" % (i, sides, flag(b.diagonalUp), flag(b.diagonalDown)))
    for f in sheet.numFmts.numFmt:
        print("numfmt %d %s" % (f.numFmtId, f.formatCode))
    for i, x in enumerate(sheet.cellXfs.xf):
        a = x.alignment
        p = x.protection
        print("xf %d numFmtId=%d fontId=%d fillId=%d borderId=%d horizontal=%s vertical=%s wrap=%s locked=%s hidden=%s"
              % (i, x.numFmtId, x.fontId, x.fillId, x.borderId, a.horizontal if a else None,
                 a.vertical if a else None, flag(a.wrapText) if a else "0",
                 flag(p.locked) if p else "-", flag(p.hidden) if p else "-"))
    for s in sheet.cellStyles.cellStyle:
        print("style %s xfId=%d builtinId=%s" % (s.name, s.xfId, s.builtinId))


def strings(path):
    reader = ExcelReader(path)
    reader.read_manifest()
    reader.read_strings()
    for s in reader.shared_strings:
        print(json.dumps(s))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    openpyxl.load_workbook(path)
    {"styles": styles, "strings": strings}[mode](path)


if __name__ == "__main__":
    main()
