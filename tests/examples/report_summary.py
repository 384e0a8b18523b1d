#!/usr/bin/python3
"""report_summary.py REPORT.xlsx: what a reader finds in the example's report.

Prints, per sheet, the header values, the table's range and filter, the item
rows and the total (its formula and its stored value) as openpyxl reads them,
and the drawing objects with the cell they start in. Table names must be unique in the book.
"""

import posixpath
import sys
import zipfile

import openpyxl
from lxml import etree
from openpyxl.utils import get_column_letter

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "pr": "http://schemas.openxmlformats.org/package/2006/relationships",
    "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
}


def rels(z, part):
    path = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    if path not in z.namelist():
        return {}
    root = etree.fromstring(z.read(path))
    return {r.get("Id"): posixpath.normpath(posixpath.join(posixpath.dirname(part), r.get("Target")))
            for r in root.findall("pr:Relationship", NS)}


def drawing_objects(z, sheet_part):
    """The drawing objects of a sheet: (kind, start cell, text)."""
    sheet = etree.fromstring(z.read(sheet_part))
    found = []
    for d in sheet.findall("m:drawing", NS):
        drawing = etree.fromstring(z.read(rels(z, sheet_part)[d.get("{%s}id" % NS["r"])]))
        for anchor in drawing:
            start = anchor.find("xdr:from", NS)
            cell = "%s%d" % (get_column_letter(int(start.find("xdr:col", NS).text) + 1),
                             int(start.find("xdr:row", NS).text) + 1)
            if anchor.find("xdr:pic", NS) is not None:
                found.append(("picture", cell, ""))
            for sp in anchor.findall("xdr:sp", NS):
                text = "".join(t.text or "" for t in sp.iterfind(".//a:t", NS))
                found.append(("text box" if sp.find("xdr:txBody", NS) is not None else "shape", cell, text))
    return found


def show(cell):
    """The cell's value as its number format shows it."""
    value = cell.value
    if hasattr(value, "date"):
        return value.date().isoformat()
    if isinstance(value, (int, float)) and cell.number_format == "#,##0.00":
        return "{:,.2f}".format(value)
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def main(path):
    book = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    z = zipfile.ZipFile(path)
    workbook_rels = rels(z, "xl/workbook.xml")
    parts = {s.get("name"): workbook_rels[s.get("{%s}id" % NS["r"])]
             for s in etree.fromstring(z.read("xl/workbook.xml")).iterfind("m:sheets/m:sheet", NS)}
    print("sheets:", ", ".join(book.sheetnames))
    names = []
    for ws in book.worksheets:
        print(ws.title)
        print("  " + " | ".join("%s %s" % (ref, show(ws[ref])) for ref in ("A1", "B2", "E2", "E3")),
              "| E2 format", ws["E2"].number_format)
        for table in ws.tables.values():
            names.append(table.name)
            print("  table", table.ref, "filter", table.autoFilter.ref if table.autoFilter else None)
        # The item rows down to the total's label in column D.
        row = 6
        while row < 40 and ws.cell(row, 4).value != "Total":
            print("  %d: %s" % (row, " | ".join(show(ws.cell(row, c)) for c in range(1, 6))))
            row += 1
        if row == 40:
            print("  no total")
        else:
            total = ws.cell(row, 5)
            print("  %d: Total %s = %s (%s)" % (row, total.value, show(cached[ws.title].cell(row, 5)),
                                                total.number_format))
            print("  %d: %s" % (row + 2, ws.cell(row + 2, 1).value))
        for kind, cell, text in drawing_objects(z, parts[ws.title]):
            print("  %s at %s%s" % (kind, cell, ": " + text if text else ""))
    print("table names unique:", len(names) == len(set(names)))


if __name__ == "__main__":
    main(sys.argv[1])
