#!/usr/bin/python3
"""Prints the tables of every worksheet of workbooks as openpyxl reads them.

Usage: table_refs.py BOOK...

For each book a line "== <path>", then one line per table in sheet order:
"<sheet>!<name>=<ref> filter=<auto-filter ref>" (the filter empty when the
table has none); a book openpyxl cannot read gives "!! <reason>" instead.
"""
import sys
import warnings

import openpyxl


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
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            lines = tables(path)
        except Exception as error:  # noqa: BLE001 - the reason is the output
            print("!! %s: %s" % (type(error).__name__, error))
            continue
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
