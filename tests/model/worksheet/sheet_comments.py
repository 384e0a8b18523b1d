#!/usr/bin/python3
"""Prints the cell comments of workbooks as openpyxl reads them.

Usage: sheet_comments.py BOOK...

For each book a line "== <path>", then one line per comment in sheet order,
then row and column order: "<sheet>!<A1>=<text>" (line breaks as "|"); a
book openpyxl cannot read gives "!! <reason>" instead.
"""
import sys
import warnings

import openpyxl


def comments(path):
    out = []
    for ws in openpyxl.load_workbook(path).worksheets:
        for (row, col), cell in sorted(ws._cells.items()):
            if cell.comment is not None:
                text = cell.comment.text.replace("\r", "").strip().replace("\n", "|")
                out.append("%s!%s=%s" % (ws.title, cell.coordinate, text))
    return out


def main():
    warnings.simplefilter("ignore")
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            lines = comments(path)
        except Exception as e:  # the reason goes into the output
            lines = ["!! %s: %s" % (type(e).__name__, e)]
        for line in lines:
            print(line)


main()
