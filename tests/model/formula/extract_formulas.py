#!/usr/bin/python3
"""Lists the formulas of the corpus workbooks for the formula engine's test.

Usage: extract_formulas.py SHARED_DIR > out.txt

For each workbook of SHARED_DIR/corpus/excel/*.xls[xm] and
SHARED_DIR/corpus/other/*.xlsx, writes tab-separated lines; texts are
UTF-8 bytes in hexadecimal so that no character needs escaping:
  B <file>                  a workbook begins
  S <sheetId> <name>        one sheet of it
  F <sheetId> <formula>     an <f> text of that sheet's worksheet part, or a
                            defined name's text (sheetId -1)
  X <file> <reason>         a file that is no readable workbook (skipped)
"""
import glob
import posixpath
import sys
import zipfile

from lxml import etree

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'


def hx(text):
    return text.encode('utf-8').hex()


OFFICE_DOCUMENT = REL + '/officeDocument'


def resolve(base_dir, target):
    if target.startswith('/'):
        return target[1:]
    return posixpath.normpath(posixpath.join(base_dir, target))


def rels_of(z, names, part, parser):
    folder, name = posixpath.split(part)
    rels_part = posixpath.join(folder, '_rels', name + '.rels')
    rels = {}
    if rels_part in names:
        for r in etree.fromstring(z.read(rels_part), parser).iter('{%s}Relationship' % PKG_REL):
            rels[r.get('Id')] = (r.get('Type', ''), r.get('Target', ''))
    return rels


def book_lines(path):
    lines = []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        parser = etree.XMLParser(resolve_entities=False, no_network=True)
        # The workbook part is the package's office document.
        book = None
        if '_rels/.rels' in names:
            for r in etree.fromstring(z.read('_rels/.rels'), parser).iter('{%s}Relationship' % PKG_REL):
                if r.get('Type') == OFFICE_DOCUMENT:
                    book = resolve('', r.get('Target', ''))
        if book not in names:
            raise ValueError('no workbook part')
        wb = etree.fromstring(z.read(book), parser)
        book_dir = posixpath.dirname(book)
        rels = rels_of(z, names, book, parser)
        lines.append('B\t' + hx(path))
        parts = []
        for s in wb.iter('{%s}sheet' % MAIN):
            sheet_id = s.get('sheetId', '-1')
            lines.append('S\t%s\t%s' % (sheet_id, hx(s.get('name', ''))))
            rel = rels.get(s.get('{%s}id' % REL))
            if rel and rel[0].endswith('/worksheet'):
                parts.append((sheet_id, resolve(book_dir, rel[1])))
        for sheet_id, part in parts:
            if part not in names:
                continue
            root = etree.fromstring(z.read(part), parser)
            for f in root.iter('{%s}f' % MAIN):
                if f.text:
                    lines.append('F\t%s\t%s' % (sheet_id, hx(f.text)))
        for d in wb.iter('{%s}definedName' % MAIN):
            if d.text:
                lines.append('F\t-1\t%s' % hx(d.text))
    return lines


def main():
    shared = sys.argv[1]
    files = sorted(glob.glob(shared + '/corpus/excel/*.xlsx') + glob.glob(shared + '/corpus/excel/*.xlsm'))
    files += sorted(glob.glob(shared + '/corpus/other/*.xlsx'))
    out = []
    for path in files:
        try:
            out.extend(book_lines(path))
        except Exception as e:  # damaged or foreign files are reported and skipped
            out.append('X\t%s\t%s' % (hx(path), hx(str(e))))
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
