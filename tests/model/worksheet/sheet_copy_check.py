#!/usr/bin/python3
"""Checks a workbook saved after a sheet copy, independently of the model.

  sheet_copy_check.py INPUT OUTPUT SOURCE COPY [INPUT OUTPUT SOURCE COPY ...]

For each job prints "== OUTPUT", then one line per problem, then "parts N"
(the parts the copy reaches). Problems: a part without content type; a part
the copy reaches that the template sheet reaches too (parts the workbook
names are shared and not followed; pictures' bytes are shared within a
workbook, as a spreadsheet program shares them); an r:id, r:embed or r:link in the copy's parts
that names no relationship of its part; an internal target that is missing;
a copied drawing whose root does not declare every prefix it uses; a copied
chart formula that still names the template sheet; a part the template
sheet reaches whose bytes changed (not checked for an INPUT of "-": a
template edited before the copy).
"""
import posixpath
import re
import sys
import zipfile

from lxml import etree

REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_NS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
CT_NS = "{http://schemas.openxmlformats.org/package/2006/content-types}"
MAIN_NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
C_NS = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"


def rels_name(part):
    folder, name = posixpath.split(part)
    return posixpath.join(folder, "_rels", name + ".rels")


def resolve(source, target):
    if target.startswith("/"):
        path = target[1:]
    else:
        path = posixpath.join(posixpath.dirname(source), target)
    path = posixpath.normpath(path)
    return None if path.startswith("..") else path


def relationships(z, part):
    """[(id, type, target part or None, external)]"""
    name = rels_name(part) if part else "_rels/.rels"
    if name not in z.namelist():
        return []
    out = []
    for r in etree.fromstring(z.read(name)).iter(PKG_NS + "Relationship"):
        external = r.get("TargetMode") == "External"
        target = None if external else resolve(part or "", r.get("Target"))
        out.append((r.get("Id"), r.get("Type"), target, external))
    return out


def sheet_part(z, name):
    book = etree.fromstring(z.read("xl/workbook.xml"))
    rels = {i: t for i, _, t, _ in relationships(z, "xl/workbook.xml")}
    for s in book.iter(MAIN_NS + "sheet"):
        if s.get("name") == name:
            return rels.get(s.get("{%s}id" % REL_NS))
    return None


def reach(z, start, shared):
    seen, todo = [], [start]
    while todo:
        p = todo.pop()
        for _, _, t, ext in relationships(z, p):
            if ext or t is None or t in shared or t in seen or t == start or t not in z.namelist():
                continue
            seen.append(t)
            todo.append(t)
    return seen


def content_types(z):
    root = etree.fromstring(z.read("[Content_Types].xml"))
    overrides = {o.get("PartName").lower() for o in root.iter(CT_NS + "Override")}
    defaults = {d.get("Extension").lower() for d in root.iter(CT_NS + "Default")}
    return overrides, defaults


def prefixes_used(root):
    used = set()
    for e in root.iter():
        if not isinstance(e.tag, str):
            continue
        if e.prefix:
            used.add(e.prefix)
        for a in e.attrib:
            if a.startswith("{"):
                uri = a[1:].split("}")[0]
                for p, u in e.nsmap.items():
                    if u == uri and p:
                        used.add(p)
                        break
    return used


def check(inp, out, source, copy):
    problems = []
    zin, z = (zipfile.ZipFile(inp) if inp != "-" else None), zipfile.ZipFile(out)
    names = set(z.namelist())
    overrides, defaults = content_types(z)
    for n in names:
        if n == "[Content_Types].xml" or n.endswith("/"):
            continue
        extension = posixpath.basename(n).rpartition(".")[2].lower()
        if ("/" + n).lower() not in overrides and extension not in defaults:
            problems.append("no content type: " + n)
    shared = set()
    for _, _, t, ext in relationships(z, None):
        if t:
            shared.add(t)
    for _, _, t, ext in relationships(z, "xl/workbook.xml"):
        if t:
            shared.add(t)
    shared.add("xl/workbook.xml")
    src, cpy = sheet_part(z, source), sheet_part(z, copy)
    if not src or not cpy:
        return ["sheet missing"], 0
    owned = reach(z, cpy, shared)
    template = reach(z, src, shared)
    pictures = {t for p in [cpy] + owned for _, kind, t, _ in relationships(z, p) if t and kind.endswith("/image")}
    for p in set(owned) & set(template):
        if p not in pictures:
            problems.append("shared with the template: " + p)
    for p in [cpy] + owned:
        if p.endswith(".rels") or not (p.endswith(".xml") or p.endswith(".vml")):
            continue
        try:
            root = etree.fromstring(z.read(p))
        except etree.XMLSyntaxError as e:
            problems.append("%s: %s" % (p, e))
            continue
        ids = {i for i, _, _, _ in relationships(z, p)}
        for e in root.iter():
            if not isinstance(e.tag, str):
                continue
            for a, v in e.attrib.items():
                if a.startswith("{%s}" % REL_NS) and v not in ids:
                    problems.append("%s: %s=%s names no relationship" % (p, a.split("}")[1], v))
        for i, _, t, ext in relationships(z, p):
            if not ext and t not in names:
                problems.append("%s: %s leads to missing %s" % (p, i, t))
        if etree.QName(root).localname == "wsDr":
            missing = prefixes_used(root) - {k for k in root.nsmap if k}
            if missing:
                problems.append("%s: root does not declare %s" % (p, sorted(missing)))
        if etree.QName(root).localname == "chartSpace":
            pattern = re.compile(r"(^|[^A-Za-z0-9_.'])('?)%s\2!" % re.escape(source))
            for f in root.iter(C_NS + "f"):
                if f.text and pattern.search(f.text):
                    problems.append("%s: c:f %s names the template" % (p, f.text))
    for p in (template + [rels_name(src)]) if zin else []:
        if p in zin.namelist() and zin.read(p) != z.read(p):
            problems.append("template part changed: " + p)
    return problems, len(owned)


def main(argv):
    for i in range(0, len(argv) - 3, 4):
        inp, out, source, copy = argv[i:i + 4]
        print("== " + out)
        try:
            problems, owned = check(inp, out, source, copy)
        except Exception as e:  # a file the checks cannot read is a problem too
            problems, owned = ["unreadable: %r" % e], 0
        for p in problems:
            print(p)
        print("parts %d" % owned)


if __name__ == "__main__":
    main(sys.argv[1:])
