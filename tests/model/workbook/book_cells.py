#!/usr/bin/python3
"""Prints the cells of every worksheet of workbooks as openpyxl reads them.

Usage: book_cells.py BOOK...

For each book a line "== <path>", then one line per cell that has a value:
"<sheet>!<A1>=<value>", formulas as their text, numbers in their repr, in
sheet order, then row and column order; a book openpyxl cannot read gives
"!! <reason>" instead of its cells.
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


def main():
    warnings.simplefilter("ignore")
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            lines = cells(path)
        except Exception as e:  # reported per book, the others still read
            print("!! %s: %s" % (type(e).__name__, e))
            continue
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
