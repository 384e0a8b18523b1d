#!/usr/bin/python3
"""Prints the cells of every worksheet of workbooks as openpyxl reads them.

Usage: book_cells.py [--tables] BOOK...

For each book a line "== <path>", then one line per cell that has a value:
"<sheet>!<A1>=<value>", formulas as their text, numbers in their repr, in
sheet order, then row and column order; a book openpyxl cannot read gives
"!! <reason>" instead of its cells. With --tables, one line per table in
its place, by name in sheet order: "<sheet>!<name>=<ref> filter=<ref>"
(the filter empty when the table has none).
"""
import sys

import warnings

import openpyxl


def cells(path):
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                value = cell.value
                if value is None:
                    continue
                if hasattr(value, "text"):  # an array formula
                    value = "{%s}=%s" % (value.ref, value.text)
                out.append("%s!%s=%r" % (ws.title, cell.coordinate, value))
    return out


def tables(path):
    out = []
    for ws in openpyxl.load_workbook(path).worksheets:
        for name in sorted(ws.tables):
            table = ws.tables[name]
            filter_ref = table.autoFilter.ref if table.autoFilter is not None else ""
            out.append("%s!%s=%s filter=%s" % (ws.title, name, table.ref, filter_ref))
    return out


def main():
    warnings.simplefilter("ignore")
    paths = sys.argv[1:]
    read = cells
    if paths and paths[0] == "--tables":
        paths = paths[1:]
        read = tables
    for path in paths:
        print("== " + path)
        try:
            lines = read(path)
        except Exception as e:  # reported per book, the others still read
            print("!! %s: %s" % (type(e).__name__, e))
            continue
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
