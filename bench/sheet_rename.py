#!/usr/bin/python3
"""sheet_rename.py - the workbook of bench_sheet_rename.

usage: sheet_rename.py WORKBOOK.xlsx PAGES

Writes a book of the sheet "Data" and PAGES sheets "P1".."Pn", each of which
names Data in every place a rename or deletion must reach: 20 cell formulas,
10 list validations, 10 conditional formats, 5 hyperlinks and a defined
name. Beside it, WORKBOOK.xlsx.texts lists every formula text it wrote, one
a line (hyperlinks as their location), for the benchmark's floor.
"""
import sys

import xlsxwriter


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    texts = []
    book = xlsxwriter.Workbook(path)
    red = book.add_format({"font_color": "red"})
    data = book.add_worksheet("Data")
    for row in range(10):
        data.write_number(row, 0, row + 1)
    for page in range(1, pages + 1):
        ws = book.add_worksheet("P%d" % page)
        for row in range(20):
            formula = "Data!A%d*2" % (row % 10 + 1)
            ws.write_formula(row, 0, "=" + formula, None, (row % 10 + 1) * 2)
            texts.append(formula)
        for row in range(10):
            source = "Data!$A$1:$A$%d" % (row + 1)
            ws.data_validation(row, 1, row, 1, {"validate": "list", "source": "=" + source})
            texts.append(source)
            criteria = "Data!$A$%d>%d" % (row + 1, row)
            ws.conditional_format(row, 2, row, 2, {"type": "formula", "criteria": "=" + criteria, "format": red})
            texts.append(criteria)
        for row in range(5):
            location = "Data!A%d" % (row + 1)
            ws.write_url(row, 3, "internal:" + location)
            texts.append(location)
        name = "Data!$A$1:$A$%d" % (page % 10 + 1)
        book.define_name("Pick_%d" % page, "=" + name)
        texts.append(name)
    book.close()
    with open(path + ".texts", "w", encoding="utf-8") as out:
        out.write("\n".join(texts) + "\n")


if __name__ == "__main__":
    main()
