#!/usr/bin/python3
"""make_template.py - writes the example's report template (one sheet, "Template").

Usage: make_template.py OUT.xlsx

  A1:D1  **Title (merged)           E1     room for a logo
  B2     **Customer                 E2     **Date (yyyy-mm-dd)
                                    E3     **Page
  A5:E7  the table "Items": No., Item, Qty, Unit price, Amount (E = C * D),
         a header row and two formatted item rows; a page with more items
         inserts rows and gives them these formats
  E8     the total, =SUM(E6:E7)
  A10:E10  **Note (merged)
  A12    room for a text box

Cells whose text begins with "**" are template variables: the report fills
them by name. Written with Debian's python3-xlsxwriter, byte for byte the same
on every run (fixed document date, fixed zip timestamps).
"""

import datetime
import sys

import xlsxwriter


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    wb = xlsxwriter.Workbook(argv[1], {"strings_to_numbers": False})
    wb.set_properties({"title": "Report template", "created": datetime.datetime(2026, 1, 1)})
    ws = wb.add_worksheet("Template")

    title = wb.add_format({"bold": True, "font_size": 16, "valign": "vcenter"})
    label = wb.add_format({"bold": True, "align": "right"})
    var = wb.add_format({"bottom": 1})
    date = wb.add_format({"bottom": 1, "num_format": "yyyy-mm-dd", "align": "left"})
    whole = wb.add_format({"num_format": "0", "align": "center"})
    text = wb.add_format({"align": "left"})
    money = wb.add_format({"num_format": "#,##0.00"})
    total = wb.add_format({"bold": True, "num_format": "#,##0.00", "top": 6})
    note = wb.add_format({"italic": True, "text_wrap": True, "valign": "top"})

    for col, width in enumerate([10, 30, 8, 12, 14]):
        ws.set_column(col, col, width)
    ws.set_row(0, 36)
    ws.merge_range("A1:D1", "**Title", title)
    ws.write("A2", "Customer:", label)
    ws.write("B2", "**Customer", var)
    ws.write("D2", "Date:", label)
    ws.write("E2", "**Date", date)
    ws.write("D3", "Page:", label)
    ws.write("E3", "**Page", var)

    ws.add_table("A5:E7", {
        "name": "Items",
        "style": "Table Style Medium 2",
        "columns": [{"header": h} for h in ("No.", "Item", "Qty", "Unit price", "Amount")],
    })
    for row in (6, 7):
        ws.write_blank("A%d" % row, None, whole)
        ws.write_blank("B%d" % row, None, text)
        ws.write_blank("C%d" % row, None, whole)
        ws.write_blank("D%d" % row, None, money)
        ws.write_formula("E%d" % row, "=C%d*D%d" % (row, row), money, 0)
    ws.write("D8", "Total", label)
    ws.write_formula("E8", "=SUM(E6:E7)", total, 0)
    ws.set_row(9, 30)
    ws.merge_range("A10:E10", "**Note", note)

    ws.set_paper(9)
    ws.fit_to_pages(1, 0)
    ws.set_footer("&CPage &P of &N")
    wb.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
