#!/usr/bin/python3
"""Writes the join's fixture: a template and the page workbooks of a report.

  join_fixture.py FOLDER LOGO.png

FOLDER/template.xlsx: sheets "Form" (a print area) and "Master", the
workbook name "Rate", the named style "Heading".
FOLDER/page0.xlsx .. page4.xlsx: one page sheet each, named Data, data,
Data, and a 30-character name twice. Page 0 holds values of every type,
rich text, formulas, formats, a conditional format, merges, widths,
heights, hidden rows and columns, breaks, a view, a print area and print
titles, and the named styles "Heading" (its own definition) and "Total";
page 1 a table, a chart over it and a picture, with formats and strings of
its own; page 2 a table of the same name; pages 3 and 4 a value each.
"""
import os
import shutil
import sys
import tempfile
import zipfile

import xlsxwriter
from xlsxwriter.workbook import Workbook

LONG_NAME = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"  # 30 characters


def add_named_styles(path, styles):
    """Adds named cell styles (name, bold, size) to a workbook's styles part."""
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "xl/styles.xml":
                text = data.decode("utf-8")
                # One font per style, appended to the fonts.
                fonts_at = text.index("</fonts>")
                count_at = text.index('<fonts count="') + len('<fonts count="')
                font_count = int(text[count_at:text.index('"', count_at)])
                new_fonts = "".join(
                    '<font>%s<sz val="%d"/><name val="Calibri"/><family val="2"/></font>' % ("<b/>" if b else "", sz)
                    for _, b, sz in styles)
                text = text[:fonts_at] + new_fonts + text[fonts_at:]
                text = text.replace('<fonts count="%d"' % font_count, '<fonts count="%d"' % (font_count + len(styles)), 1)
                xfs_at = text.index("</cellStyleXfs>")
                xcount_at = text.index('<cellStyleXfs count="') + len('<cellStyleXfs count="')
                xf_count = int(text[xcount_at:text.index('"', xcount_at)])
                new_xfs = "".join('<xf numFmtId="0" fontId="%d" fillId="0" borderId="0" applyFont="1"/>' %
                                  (font_count + i) for i in range(len(styles)))
                text = text[:xfs_at] + new_xfs + text[xfs_at:]
                text = text.replace('<cellStyleXfs count="%d"' % xf_count,
                                    '<cellStyleXfs count="%d"' % (xf_count + len(styles)), 1)
                cs_at = text.index("</cellStyles>")
                scount_at = text.index('<cellStyles count="') + len('<cellStyles count="')
                style_count = int(text[scount_at:text.index('"', scount_at)])
                new_styles = "".join('<cellStyle name="%s" xfId="%d"/>' % (name, xf_count + i)
                                     for i, (name, _, _) in enumerate(styles))
                text = text[:cs_at] + new_styles + text[cs_at:]
                text = text.replace('<cellStyles count="%d"' % style_count,
                                    '<cellStyles count="%d"' % (style_count + len(styles)), 1)
                data = text.encode("utf-8")
            dst.writestr(item, data)
    os.replace(tmp, path)


def new_book(path):
    wb = xlsxwriter.Workbook(path, {"strings_to_numbers": False})
    wb.set_properties({"created": __import__("datetime").datetime(2026, 1, 1)})
    return wb


def template(folder):
    path = os.path.join(folder, "template.xlsx")
    wb = new_book(path)
    form = wb.add_worksheet("Form")
    master = wb.add_worksheet("Master")
    form.write("A1", "form")
    form.print_area("A1:D10")
    master.write("A1", 0.1)
    wb.define_name("Rate", "=Master!$A$1")
    wb.close()
    add_named_styles(path, [("Heading", False, 14)])


def page0(path):
    wb = new_book(path)
    ws = wb.add_worksheet("Data")
    bold_red = wb.add_format({"bold": True, "font_color": "#C00000", "bg_color": "#FFF2CC", "border": 1})
    money = wb.add_format({"num_format": "#,##0.00", "align": "right"})
    italic = wb.add_format({"italic": True})
    ws.write_number("A1", 3)
    ws.write_number("A2", 4.25, money)
    ws.write_string("A3", "text one", bold_red)
    ws.write_boolean("A4", True)
    ws.write_formula("B1", "=A1*2", None, 6)
    ws.write_formula("B2", "=SUM(A1:A2)", money, 7.25)
    ws.write_formula("B3", '=A3&" and more"', None, "text one and more")
    ws.write_rich_string("C1", "plain ", italic, "slanted", " end")
    ws.write_string("C2", "shared")
    ws.merge_range("A8:B8", "merged", bold_red)
    ws.set_column("A:A", 18)
    ws.set_column("D:D", 9, None, {"hidden": True})
    ws.set_row(1, 30)
    ws.set_row(4, None, None, {"hidden": True})
    ws.set_h_pagebreaks([10])
    ws.set_v_pagebreaks([3])
    ws.conditional_format("A1:A2", {"type": "cell", "criteria": ">", "value": 3,
                                    "format": wb.add_format({"font_color": "#006100", "bg_color": "#C6EFCE"})})
    ws.print_area("A1:E20")
    ws.repeat_rows(0, 1)
    ws.set_zoom(90)
    ws.write("E5", "e5")
    wb.close()
    add_named_styles(path, [("Heading", True, 18), ("Total", True, 12)])


def page1(path, logo):
    wb = new_book(path)
    ws = wb.add_worksheet("data")
    head = wb.add_format({"bold": True, "bg_color": "#DDEBF7", "num_format": "@"})
    pct = wb.add_format({"num_format": "0.0%"})
    ws.add_table("A1:C3", {"name": "Items", "columns": [{"header": "Item"}, {"header": "Qty"}, {"header": "Share"}],
                           "data": [["apples", 3, 0.25], ["pears", 9, 0.75]]})
    ws.write_string("A1", "Item", head)
    ws.write_number("C2", 0.25, pct)
    ws.write_number("C3", 0.75, pct)
    ws.write_string("E1", "only here")
    chart = wb.add_chart({"type": "column"})
    chart.add_series({"name": "Qty", "categories": "=data!$A$2:$A$3", "values": "=data!$B$2:$B$3"})
    ws.insert_chart("E3", chart)
    ws.insert_image("A6", logo)
    wb.close()


def page2(path):
    wb = new_book(path)
    ws = wb.add_worksheet("Data")
    ws.add_table("A1:B2", {"name": "Items", "columns": [{"header": "K"}, {"header": "V"}], "data": [["k", 1]]})
    ws.write_string("D1", "third")
    wb.close()


def page_long(path, value):
    wb = new_book(path)
    ws = wb.add_worksheet(LONG_NAME)
    ws.write_string("A1", value)
    ws.write_formula("A2", '=LEN(A1)', None, len(value))
    wb.close()


def main(args):
    if len(args) != 2:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    folder, logo = args
    template(folder)
    page0(os.path.join(folder, "page0.xlsx"))
    page1(os.path.join(folder, "page1.xlsx"), logo)
    page2(os.path.join(folder, "page2.xlsx"))
    page_long(os.path.join(folder, "page3.xlsx"), "first long")
    page_long(os.path.join(folder, "page4.xlsx"), "second long")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
