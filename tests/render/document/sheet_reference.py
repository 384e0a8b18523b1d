#!/usr/bin/env python3
"""sheet_reference.py BOOK.xlsx: what an independent reader finds in each sheet.

Prints one line per fact, fields separated by TABs, all positions 0-based:
  sheet NAME              the facts of that sheet follow
  merge C1 R1 C2 R2       a merged range
  rowbreak N / colbreak N the first row (column) of a new page
  cell C R                a cell the sheet holds
  text C R TEXT           a plain text cell (backslash, TAB and LF escaped)
  anchor C R              the from cell of an anchor of the sheet's drawing
"""
import posixpath
import sys
import zipfile
from xml.etree import ElementTree

import openpyxl

XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
OFFICE_REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def rels_of(archive, part):
    folder, name = posixpath.split(part)
    path = posixpath.join(folder, "_rels", name + ".rels")
    if path not in archive.namelist():
        return {}
    root = ElementTree.fromstring(archive.read(path))
    return {r.get("Id"): posixpath.normpath(posixpath.join(folder, r.get("Target")))
            for r in root.iter(REL + "Relationship") if r.get("TargetMode") != "External"}


def drawing_anchors(archive):
    """Sheet name -> list of [from column, from row] of its drawing's anchors."""
    workbook = ElementTree.fromstring(archive.read("xl/workbook.xml"))
    book_rels = rels_of(archive, "xl/workbook.xml")
    result = {}
    for sheet in workbook.iter(MAIN + "sheet"):
        part = book_rels.get(sheet.get(OFFICE_REL + "id"))
        anchors = []
        if part and part in archive.namelist():
            root = ElementTree.fromstring(archive.read(part))
            sheet_rels = rels_of(archive, part)
            for drawing in root.iter(MAIN + "drawing"):
                target = sheet_rels.get(drawing.get(OFFICE_REL + "id"))
                if not target or target not in archive.namelist():
                    continue
                for anchor in ElementTree.fromstring(archive.read(target)):
                    start = anchor.find(XDR + "from")
                    if start is not None:
                        anchors.append([int(start.findtext(XDR + "col")), int(start.findtext(XDR + "row"))])
        result[sheet.get("name")] = anchors
    return result


def main():
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    with zipfile.ZipFile(path) as archive:
        anchors = drawing_anchors(archive)
    out = []
    for ws in book.worksheets:
        out.append("sheet\t" + ws.title)
        for r in ws.merged_cells.ranges:
            out.append("merge\t%d\t%d\t%d\t%d" % (r.min_col - 1, r.min_row - 1, r.max_col - 1, r.max_row - 1))
        out += ["rowbreak\t%d" % b.id for b in ws.row_breaks.brk]
        out += ["colbreak\t%d" % b.id for b in ws.col_breaks.brk]
        for (row, col), cell in ws._cells.items():
            out.append("cell\t%d\t%d" % (col - 1, row - 1))
            if cell.data_type == "s" and isinstance(cell.value, str):
                text = cell.value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                out.append("text\t%d\t%d\t%s" % (col - 1, row - 1, text))
        out += ["anchor\t%d\t%d" % tuple(a) for a in anchors.get(ws.title, [])]
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
