#!/usr/bin/python3
"""Prints every place of workbooks that can name a sheet, as the XML holds it.

Usage: sheet_refs.py BOOK...

For each book a line "== <path>", then one line per place, the texts
unescaped:
  cell <sheet>!<A1>=<formula>      a cell's formula
  value <sheet>!<A1>=<value>       a formula cell's cached value
  name <name>[@<localSheetId>]=<text>
  dv <sqref>=<formula1>[;<formula2>]   a validation (x14dv: the extension form)
  cf <sqref>=<formula>[;...]       a conditional format's rule formulas (x14cf)
  link <ref>=<location>            a hyperlink within the book
  chart <part>=<c:f>               each chart formula
  table <name>.<column>=<formula>  a calculated column's formula
  pivot <part>=<sheet>!<ref>       a pivot cache's worksheet source
A book that cannot be read gives "!! <reason>".
"""
import posixpath
import sys
import zipfile

from lxml import etree

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
XM = "http://schemas.microsoft.com/office/excel/2006/main"
CHART = "http://schemas.openxmlformats.org/drawingml/2006/chart"


def q(ns, name):
    return "{%s}%s" % (ns, name)


def relations(archive, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in archive.namelist():
        return {}
    out = {}
    for r in etree.fromstring(archive.read(rels)).iter(q(PKG, "Relationship")):
        if r.get("TargetMode") == "External":
            continue
        target = r.get("Target")
        path = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        out[r.get("Id")] = (r.get("Type").rsplit("/", 1)[-1], path)
    return out


def text(element):
    return (element.text or "") if element is not None else ""


def sheet_lines(archive, sheet, part, out):
    root = etree.fromstring(archive.read(part))
    for c in root.iter(q(MAIN, "c")):
        f = c.find(q(MAIN, "f"))
        if f is None:
            continue
        ref = "%s!%s" % (sheet, c.get("r"))
        out.append("cell %s=%s" % (ref, text(f)))
        v = c.find(q(MAIN, "v"))
        if v is not None:
            out.append("value %s=%s" % (ref, text(v)))
    for dv in root.iter(q(MAIN, "dataValidation")):
        formulas = [text(dv.find(q(MAIN, n))) for n in ("formula1", "formula2") if dv.find(q(MAIN, n)) is not None]
        out.append("dv %s=%s" % (dv.get("sqref"), ";".join(formulas)))
    for dv in root.iter(q(X14, "dataValidation")):
        formulas = [text(dv.find("%s/%s" % (q(X14, n), q(XM, "f")))) for n in ("formula1", "formula2")
                    if dv.find(q(X14, n)) is not None]
        out.append("x14dv %s=%s" % (text(dv.find(q(XM, "sqref"))), ";".join(formulas)))
    for cf in root.iter(q(MAIN, "conditionalFormatting")):
        formulas = [text(f) for f in cf.iter(q(MAIN, "formula"))]
        out.append("cf %s=%s" % (cf.get("sqref"), ";".join(formulas)))
    for cf in root.iter(q(X14, "conditionalFormatting")):
        formulas = [text(f) for f in cf.iter(q(XM, "f"))]
        out.append("x14cf %s=%s" % (text(cf.find(q(XM, "sqref"))), ";".join(formulas)))
    for link in root.iter(q(MAIN, "hyperlink")):
        if link.get("location") is not None:
            out.append("link %s=%s" % (link.get("ref"), link.get("location")))
    for kind, target in relations(archive, part).values():
        if target not in archive.namelist():
            continue
        if kind == "table":
            table = etree.fromstring(archive.read(target))
            for column in table.iter(q(MAIN, "tableColumn")):
                calc = column.find(q(MAIN, "calculatedColumnFormula"))
                if calc is not None:
                    out.append("table %s.%s=%s" % (table.get("name"), column.get("name"), text(calc)))
        elif kind == "drawing":
            for kind2, chart in relations(archive, target).values():
                if kind2 == "chart" and chart in archive.namelist():
                    for f in etree.fromstring(archive.read(chart)).iter(q(CHART, "f")):
                        out.append("chart %s=%s" % (chart, text(f)))


def book_lines(path):
    out = []
    with zipfile.ZipFile(path) as archive:
        book = etree.fromstring(archive.read("xl/workbook.xml"))
        rels = relations(archive, "xl/workbook.xml")
        for sheet in book.iter(q(MAIN, "sheet")):
            kind, part = rels.get(sheet.get(q(REL, "id")), ("", ""))
            if kind == "worksheet" and part in archive.namelist():
                sheet_lines(archive, sheet.get("name"), part, out)
        for name in book.iter(q(MAIN, "definedName")):
            local = name.get("localSheetId")
            out.append("name %s%s=%s" % (name.get("name"), "@" + local if local is not None else "", text(name)))
        for part in archive.namelist():
            if not part.startswith("xl/pivotCache/pivotCacheDefinition") or not part.endswith(".xml"):
                continue
            for source in etree.fromstring(archive.read(part)).iter(q(MAIN, "worksheetSource")):
                out.append("pivot %s=%s!%s" % (part, source.get("sheet"), source.get("ref")))
    return out


def main():
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            lines = book_lines(path)
        except Exception as error:  # a damaged book is reported, not raised
            lines = ["!! %s" % error]
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
