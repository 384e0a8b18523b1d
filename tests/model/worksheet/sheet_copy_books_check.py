#!/usr/bin/python3
"""Compares sheets copied into another book with their sources, with openpyxl.

  sheet_copy_books_check.py SOURCE OUTPUT [SOURCE OUTPUT ...]

Every worksheet of SOURCE that openpyxl reads must be in OUTPUT under the
same name. For each pair prints "== OUTPUT", then one line per difference:
cell values (formulas with "[n]" book references taken out, as the copy
names the source book's other sheets), each cell's resolved format (font,
fill, border, number format, alignment, protection), merged ranges, column
widths, row heights, page breaks, conditional formats with their formats,
validations, tables (by range: the copies are renamed), charts (their
series naming the copy), pictures, comments and hyperlinks. Then
"sheets N cells M" (what was compared).
"""
import datetime
import re
import sys
import warnings

import openpyxl
from openpyxl.utils.datetime import to_excel

BOOK_REF = re.compile(r"\[\d+\]")


def norm_formula(text):
    return BOOK_REF.sub("", text) if isinstance(text, str) else text


def value_of(v, book):
    # A date as its serial: a book of the 1904 system gives the same serial
    # another date, as a spreadsheet program copying the sheet gives it.
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return to_excel(v, book.epoch)
    if hasattr(v, "text") and hasattr(v, "ref"):  # an array formula
        return ("array", v.ref, norm_formula(v.text))
    if isinstance(v, str):
        return norm_formula(v) if v.startswith("=") else v
    return v


def colour(c):
    if c is None:
        return None
    return (c.type, c.value, round(c.tint or 0, 6))


def font(f):
    return (f.name, f.sz, f.b, f.i, f.u, f.strike, f.vertAlign, f.charset, f.scheme, f.outline, f.shadow,
            colour(f.color))


def fill(p):
    if hasattr(p, "patternType"):
        return ("pattern", p.patternType, colour(p.fgColor), colour(p.bgColor))
    return ("gradient", p.type, p.degree, p.left, p.right, p.top, p.bottom,
            tuple((s.position, colour(s.color)) for s in p.stop))


def side(s):
    return (s.style, colour(s.color)) if s is not None else None


def border(b):
    return (side(b.left), side(b.right), side(b.top), side(b.bottom), side(b.diagonal), b.diagonalUp,
            b.diagonalDown)


def alignment(a):
    return (a.horizontal, a.vertical, a.wrapText, a.shrinkToFit, a.indent, a.textRotation, a.readingOrder,
            a.justifyLastLine, a.relativeIndent)


def style(cell):
    return (font(cell.font), fill(cell.fill), border(cell.border), cell.number_format, alignment(cell.alignment),
            (cell.protection.locked, cell.protection.hidden))


def dxf(d):
    if d is None:
        return None
    return (font(d.font) if d.font else None, fill(d.fill) if d.fill else None,
            border(d.border) if d.border else None, d.numFmt.formatCode if d.numFmt else None)


def conditional(ws):
    out = []
    for cf in ws.conditional_formatting:
        for r in cf.rules:
            out.append((str(cf.sqref), r.type, r.operator, tuple(norm_formula(f) for f in r.formula or ()),
                        dxf(r.dxf), r.priority, r.stopIfTrue, r.text))
    return sorted(out, key=repr)


def validations(ws):
    return sorted(((str(v.sqref), v.type, v.operator, norm_formula(v.formula1), norm_formula(v.formula2),
                    v.allow_blank, v.showDropDown) for v in ws.data_validations.dataValidation), key=repr)


def chart_refs(chart):
    refs = []
    for s in getattr(chart, "series", []) or []:
        for attr in ("val", "cat", "xVal", "yVal"):
            ds = getattr(s, attr, None)
            if ds is None:
                continue
            for kind in ("numRef", "strRef"):
                r = getattr(ds, kind, None)
                if r is not None and r.f:
                    refs.append(norm_formula(r.f))
    return refs


def compare(src, out, problems):
    cells = 0
    names = set(out.sheetnames)
    for ws in src.worksheets:
        if ws.title not in names:
            problems.append("sheet %s missing" % ws.title)
            continue
        cp = out[ws.title]
        if type(cp).__name__ != "Worksheet":
            problems.append("sheet %s is no worksheet" % ws.title)
            continue
        for (row, col), cell in ws._cells.items():
            other = cp.cell(row=row, column=col)
            cells += 1
            where = "%s!%s" % (ws.title, cell.coordinate)
            if value_of(cell.value, src) != value_of(other.value, out):
                problems.append("%s value %r != %r" % (where, cell.value, other.value))
            # A cell the file does not hold (one openpyxl makes for a merged
            # range or a comment) shows each book's default format.
            if (cell.has_style or other.has_style) and style(cell) != style(other):
                problems.append("%s format %r != %r" % (where, style(cell), style(other)))
            a = cell.comment.text if cell.comment else None
            b = other.comment.text if other.comment else None
            if a != b:
                problems.append("%s comment %r != %r" % (where, a, b))
            ha = cell.hyperlink.target or cell.hyperlink.location if cell.hyperlink else None
            hb = other.hyperlink.target or other.hyperlink.location if other.hyperlink else None
            if ha != hb:
                problems.append("%s hyperlink %r != %r" % (where, ha, hb))
        if sorted(map(str, ws.merged_cells.ranges)) != sorted(map(str, cp.merged_cells.ranges)):
            problems.append("%s merges differ" % ws.title)
        for key, dim in ws.column_dimensions.items():
            o = cp.column_dimensions[key]
            if (dim.width, dim.hidden, dim.outlineLevel) != (o.width, o.hidden, o.outlineLevel):
                problems.append("%s column %s %r != %r" % (ws.title, key, (dim.width, dim.hidden), (o.width, o.hidden)))
        for key, dim in ws.row_dimensions.items():
            o = cp.row_dimensions[key]
            if (dim.ht, dim.hidden, dim.outlineLevel) != (o.ht, o.hidden, o.outlineLevel):
                problems.append("%s row %s %r != %r" % (ws.title, key, (dim.ht, dim.hidden), (o.ht, o.hidden)))
        for kind in ("row_breaks", "col_breaks"):
            a = [b.id for b in getattr(ws, kind).brk]
            b = [b.id for b in getattr(cp, kind).brk]
            if a != b:
                problems.append("%s %s %r != %r" % (ws.title, kind, a, b))
        if conditional(ws) != conditional(cp):
            problems.append("%s conditional formats %r != %r" % (ws.title, conditional(ws), conditional(cp)))
        if validations(ws) != validations(cp):
            problems.append("%s validations %r != %r" % (ws.title, validations(ws), validations(cp)))
        a = sorted(t.ref for t in ws.tables.values())
        b = sorted(t.ref for t in cp.tables.values())
        if a != b:
            problems.append("%s tables %r != %r" % (ws.title, a, b))
        a = [chart_refs(c) for c in ws._charts]
        b = [chart_refs(c) for c in cp._charts]
        if a != b:
            problems.append("%s charts %r != %r" % (ws.title, a, b))
        if len(ws._images) != len(cp._images):
            problems.append("%s pictures %d != %d" % (ws.title, len(ws._images), len(cp._images)))
    return cells


def main(args):
    warnings.simplefilter("ignore")
    for i in range(0, len(args) - 1, 2):
        source, output = args[i], args[i + 1]
        print("== " + output)
        problems = []
        try:
            src = openpyxl.load_workbook(source)
        except Exception:  # a source openpyxl cannot read is not compared
            print("sheets 0 cells 0")
            continue
        try:
            out = openpyxl.load_workbook(output)
        except Exception as e:
            print("!! openpyxl cannot read the copy: %s" % e)
            continue
        cells = compare(src, out, problems)
        for p in problems:
            print(p)
        print("sheets %d cells %d" % (len(src.worksheets), cells))


if __name__ == "__main__":
    main(sys.argv[1:])
