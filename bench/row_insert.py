#!/usr/bin/python3
"""row_insert.py - the peer of bench_row_insert: the same work through openpyxl.

usage: row_insert.py WORKBOOK.xlsx INSERTS

Opens the workbook, inserts INSERTS rows below the header of sheet "Data",
fills each with ten values as the data rows hold them, saves. openpyxl moves
every cell below on each insert (seconds per insert on 100k rows), so only
the first few inserts are made one by one and timed; the rest go in one
block insert, and the one-by-one total is estimated from the timed ones.
openpyxl moves no formula references: its file has them wrong.
"""
import os
import sys
import tempfile
import time

import openpyxl

TIMED = 5


def main():
    path, inserts = sys.argv[1], int(sys.argv[2])
    start = time.time()
    wb = openpyxl.load_workbook(path)
    ws = wb["Data"]
    load = time.time() - start

    first = 3  # 1-based: below the title and the header
    timed = min(TIMED, inserts)
    start = time.time()
    for i in range(timed):
        ws.insert_rows(first + i)
    one = (time.time() - start) / timed
    start = time.time()
    if inserts > timed:
        ws.insert_rows(first + timed, inserts - timed)
    block = time.time() - start

    start = time.time()
    for i in range(inserts):
        r = first + i
        ws.cell(r, 1, i % 1000 + 1)
        ws.cell(r, 2, 12.5)
        ws.cell(r, 3, i - 500)
        ws.cell(r, 4, 43831 + i)
        ws.cell(r, 5, "Inserted %d" % i)
        ws.cell(r, 6, "=A%d*B%d+C%d" % (r, r, r))
        ws.cell(r, 7, 0.25)
        ws.cell(r, 8, "Branch")
        ws.cell(r, 9, 1000000 + i)
        ws.cell(r, 10, 1.125)
    fill = time.time() - start

    out = tempfile.NamedTemporaryFile(suffix=".xlsx", delete=False).name
    start = time.time()
    wb.save(out)
    save = time.time() - start
    os.unlink(out)

    print("openpyxl: load %.3f s, %d inserts one by one at %.3f s each (the rest in one block insert of %.3f s), "
          "fill %.3f s, save %.3f s" % (load, timed, one, block, fill, save))
    print("  as run: %.3f s; one by one for all %d inserts: about %.0f s" %
          (load + one * timed + block + fill + save, inserts, load + one * inserts + fill + save))


if __name__ == "__main__":
    main()
