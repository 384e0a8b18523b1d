#!/usr/bin/python3
"""Checks a joined workbook against its template and page workbooks, with openpyxl.

  join_check.py [--canvas FINAL N] OUTPUT TEMPLATE ACTIVE_TAB ACTIVE_CELL PAGE SHEET FINAL [PAGE SHEET FINAL ...]

Each page's sheet SHEET must be in OUTPUT as FINAL, the sheets exactly in
page order; prints one line per difference, then "ok N" (the cells
compared). Checked: the sheet names; none of the template's defined names,
each page's print area and print titles local to its final sheet; the
active tab, only it selected, its active cell; the named styles (the
template's and the first page's, the first page's winning); each cell's
value (formulas with the renamed sheets' names put back), type and
resolved format; rich text runs; merges, widths, heights, hidden rows and
columns, breaks, conditional formats, the sheet view's zoom; tables (by
range, their names unique in the book), charts (their references naming
the final sheets) and pictures (with N canvas pictures more on FINAL);
every relationship target in the package.
"""
import os
import posixpath
import re
import sys
import warnings
import zipfile

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model", "worksheet"))
import sheet_copy_books_check as copy_check  # noqa: E402


def quoted(name):
    return "'%s'" % name.replace("'", "''") if re.search(r"[^A-Za-z0-9_.]", name) else name


def named_styles(book):
    out = {}
    for s in book._named_styles:
        out[s.name] = (s.font.b, s.font.sz)
    return out


def defined_names(book):
    names = []
    dn = book.defined_names
    items = dn.definedName if hasattr(dn, "definedName") else list(dn.values())
    for d in items:
        names.append((d.name, d.localSheetId, d.attr_text))
    return names


def load(path):
    # By its content: page books are temporary files without the extension.
    return openpyxl.load_workbook(open(path, "rb"))


def rich_runs(path):
    """The shared strings that hold runs, as the texts of their runs."""
    with zipfile.ZipFile(path) as z:
        if "xl/sharedStrings.xml" not in z.namelist():
            return set()
        text = z.read("xl/sharedStrings.xml").decode("utf-8")
    out = set()
    for si in re.findall(r"<si>(.*?)</si>", text, re.S):
        runs = re.findall(r"<r>.*?<t[^>]*>(.*?)</t></r>", si, re.S)
        if runs:
            italic = tuple("<i/>" in r for r in re.findall(r"<r>(.*?)</r>", si, re.S))
            out.add((tuple(runs), italic))
    return out


def missing_targets(path):
    problems = []
    with zipfile.ZipFile(path) as z:
        parts = set(z.namelist())
        for rels in (n for n in parts if n.endswith(".rels")):
            base = posixpath.dirname(posixpath.dirname(rels))
            text = z.read(rels).decode("utf-8")
            for rel in re.findall(r"<Relationship [^>]*>", text):
                if 'TargetMode="External"' in rel:
                    continue
                target = re.search(r'Target="([^"]*)"', rel).group(1)
                full = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(base, target))
                if full not in parts:
                    problems.append("%s names %s, which is not in the package" % (rels, full))
    return problems


def main(args):
    warnings.simplefilter("ignore")
    canvas = {}
    while args and args[0] == "--canvas":
        canvas[args[1]] = int(args[2])
        args = args[3:]
    output, template, active_tab, active_cell = args[0], args[1], int(args[2]), args[3]
    pages = [(args[i], args[i + 1], args[i + 2]) for i in range(4, len(args) - 2, 3)]
    problems = []
    out = load(output)
    templ = load(template)
    finals = [final for _, _, final in pages]
    if out.sheetnames != finals:
        problems.append("sheets %r != %r" % (out.sheetnames, finals))

    # Names: the template's are gone; the print areas and titles are local.
    templ_names = {n for n, _, _ in defined_names(templ)}
    for name, local, text in defined_names(out):
        if name in templ_names:
            problems.append("the template's name %s is left" % name)
        if local is None:
            problems.append("a name of the book %s = %s" % (name, text))
    # The active place.
    if out.active.title != finals[active_tab] if active_tab < len(finals) else True:
        problems.append("active sheet %s, not tab %d" % (out.active.title, active_tab))
    for i, ws in enumerate(out.worksheets):
        selected = bool(ws.sheet_view.tabSelected)
        if selected != (i == active_tab):
            problems.append("%s selected %r" % (ws.title, selected))
    if out.active.sheet_view.selection[0].activeCell != active_cell:
        problems.append("active cell %s" % out.active.sheet_view.selection[0].activeCell)

    # Named styles: the template's and the first page's, the page's winning.
    expected = named_styles(templ)
    if pages:
        expected.update(named_styles(load(pages[0][0])))
    if named_styles(out) != expected:
        problems.append("named styles %r != %r" % (named_styles(out), expected))

    # Each page's sheet against its copy.
    cells = 0
    table_names = []
    renames = {sheet: final for _, sheet, final in pages}
    runs = set()
    for page, sheet, final in pages:
        src = load(page)
        ws = src[sheet]
        if final not in out.sheetnames:
            continue
        cp = out[final]
        runs |= rich_runs(page)
        if (ws.print_area, ws.print_title_rows, ws.print_title_cols) != (cp.print_area, cp.print_title_rows,
                                                                          cp.print_title_cols):
            problems.append("%s print area %r != %r" % (final, (ws.print_area, ws.print_title_rows),
                                                        (cp.print_area, cp.print_title_rows)))
        if ws.sheet_view.zoomScale != cp.sheet_view.zoomScale:
            problems.append("%s zoom %r != %r" % (final, ws.sheet_view.zoomScale, cp.sheet_view.zoomScale))
        for (row, col), cell in ws._cells.items():
            other = cp.cell(row=row, column=col)
            cells += 1
            where = "%s!%s" % (final, cell.coordinate)
            a = copy_check.value_of(cell.value, src)
            b = copy_check.value_of(other.value, out)
            if isinstance(b, str) and b.startswith("="):
                b = b.replace(quoted(final) + "!", quoted(sheet) + "!")
            if a != b or cell.data_type != other.data_type:
                problems.append("%s value %r (%s) != %r (%s)" % (where, a, cell.data_type, b, other.data_type))
            if (cell.has_style or other.has_style) and copy_check.style(cell) != copy_check.style(other):
                problems.append("%s format %r != %r" % (where, copy_check.style(cell), copy_check.style(other)))
        if sorted(map(str, ws.merged_cells.ranges)) != sorted(map(str, cp.merged_cells.ranges)):
            problems.append("%s merges differ" % final)
        for key, dim in ws.column_dimensions.items():
            o = cp.column_dimensions[key]
            if (dim.width, dim.hidden) != (o.width, o.hidden):
                problems.append("%s column %s %r != %r" % (final, key, (dim.width, dim.hidden), (o.width, o.hidden)))
        for key, dim in ws.row_dimensions.items():
            o = cp.row_dimensions[key]
            if (dim.ht, dim.hidden) != (o.ht, o.hidden):
                problems.append("%s row %s %r != %r" % (final, key, (dim.ht, dim.hidden), (o.ht, o.hidden)))
        for kind in ("row_breaks", "col_breaks"):
            if [b.id for b in getattr(ws, kind).brk] != [b.id for b in getattr(cp, kind).brk]:
                problems.append("%s %s differ" % (final, kind))
        if copy_check.conditional(ws) != copy_check.conditional(cp):
            problems.append("%s conditional formats %r != %r" % (final, copy_check.conditional(ws),
                                                                 copy_check.conditional(cp)))
        if sorted(t.ref for t in ws.tables.values()) != sorted(t.ref for t in cp.tables.values()):
            problems.append("%s tables differ" % final)
        table_names += [t.name for t in cp.tables.values()]
        expected_charts = [[r.replace(quoted(sheet) + "!", quoted(final) + "!") for r in copy_check.chart_refs(c)]
                           for c in ws._charts]
        got_charts = [copy_check.chart_refs(c) for c in cp._charts]
        if expected_charts != got_charts:
            problems.append("%s charts %r != %r" % (final, got_charts, expected_charts))
        if len(ws._images) + canvas.get(final, 0) != len(cp._images):
            problems.append("%s pictures %d != %d" % (final, len(cp._images), len(ws._images) + canvas.get(final, 0)))
    if len(set(n.lower() for n in table_names)) != len(table_names):
        problems.append("table names not unique: %r" % table_names)
    got_runs = rich_runs(output)
    for r in runs:
        if r not in got_runs:
            problems.append("rich text %r lost" % (r,))
    problems += missing_targets(output)
    for p in problems:
        print(p)
    print("ok %d" % cells)


if __name__ == "__main__":
    main(sys.argv[1:])
