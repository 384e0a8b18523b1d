#!/usr/bin/python3
"""Reads saved workbooks with openpyxl and prints what follows row and column
edits besides the cells, one line each, sorted per book:

  SHEET merge RANGE
  SHEET link CELL TARGET
  SHEET cf SQREF FORMULA...
  SHEET dv SQREF FORMULA1
  SHEET filter REF colId...
  SHEET rowbreak ID / colbreak ID
  SHEET col MIN:MAX width=W style=S
  SHEET table NAME REF COLUMN,...
  name NAME TEXT (local names: name SHEET!NAME TEXT)

usage: sheet_structure.py BOOK...   ("== BOOK" before each book's lines; a
book openpyxl cannot read gives "!! reason")
"""
import sys

import openpyxl


def lines(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for dn in wb.defined_names.definedName:
        scope = ""
        if dn.localSheetId is not None:
            scope = wb.sheetnames[int(dn.localSheetId)] + "!"
        out.append("name %s%s %s" % (scope, dn.name, dn.attr_text))
    for ws in wb.worksheets:
        t = ws.title
        for r in ws.merged_cells.ranges:
            out.append("%s merge %s" % (t, r.coord))
        for link in ws._hyperlinks:
            out.append("%s link %s %s" % (t, link.ref, link.location or link.target))
        for row in ws.iter_rows():
            for c in row:
                if c.hyperlink is not None and c.hyperlink not in ws._hyperlinks:
                    out.append("%s link %s %s" % (t, c.coordinate, c.hyperlink.location or c.hyperlink.target))
        for cf in ws.conditional_formatting:
            formulas = [f for rule in cf.rules for f in (rule.formula or [])]
            out.append("%s cf %s %s" % (t, cf.sqref, " ".join(formulas)))
        for dv in ws.data_validations.dataValidation:
            out.append("%s dv %s %s" % (t, dv.sqref, dv.formula1))
        if ws.auto_filter.ref:
            cols = " ".join(str(f.colId) for f in ws.auto_filter.filterColumn)
            out.append("%s filter %s %s" % (t, ws.auto_filter.ref, cols))
        for b in ws.row_breaks.brk:
            out.append("%s rowbreak %d" % (t, b.id))
        for b in ws.col_breaks.brk:
            out.append("%s colbreak %d" % (t, b.id))
        for dim in ws.column_dimensions.values():
            if dim.customWidth or dim.style_id:
                out.append("%s col %d:%d width=%s style=%s" % (t, dim.min, dim.max,
                                                              dim.width if dim.customWidth else "-",
                                                              dim.style_id))
        for table in ws.tables.values():
            cols = ",".join(c.name for c in table.tableColumns)
            out.append("%s table %s %s %s" % (t, table.name, table.ref, cols))
    return sorted(out)


def main():
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            for line in lines(path):
                print(line)
        except Exception as e:  # noqa: BLE001 - the reason is the output
            print("!! %s: %s" % (type(e).__name__, e))


if __name__ == "__main__":
    main()
