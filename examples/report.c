/* report: the example report through the C API, as a C host writes it. It
 * builds three pages from the template that make_template.py writes (each
 * page a copy of the sheet "Template": its variables and item table filled,
 * a logo and a text box added) and writes them into one workbook.
 *
 *   cc report.c $(pkg-config --cflags --libs cellforge) -o report
 *   ./report template.xlsx logo.png report.xlsx
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cellforge.h>

struct Item {
  const char *name;
  int qty;
  double price;
};
struct Page {
  const char *sheet;
  const char *customer;
  double date; /* a date serial: 1 is 1900-01-01 */
  int count;
  struct Item items[5];
};

static const struct Page kPages[] = {
    {"January", "Alder Street Print Shop", 46053, 2, {{"Paper, A4, 500 sheets", 12, 4.80}, {"Toner cartridge", 2, 79.00}}},
    {"February",
     "株式会社 山田商事",
     46081,
     4,
     {{"Stapler", 3, 11.50}, {"Staples, box of 5000", 6, 2.40}, {"Ring binder", 20, 3.15}, {"Desk lamp", 1, 34.90}}},
    {"March",
     "Blue Heron Office Goods",
     46112,
     5,
     {{"Whiteboard markers", 10, 1.95},
      {"Whiteboard, 90 x 60 cm", 1, 59.00},
      {"Sticky notes", 24, 0.85},
      {"Printer paper, A3", 4, 9.60},
      {"Shredder", 1, 129.00}}},
};
enum { kPageCount = sizeof kPages / sizeof kPages[0] };

/* The template's item table: header on row 5, two item rows from row 6,
 * the total under them (0-based rows here). */
enum { kFirstItemRow = 5, kTemplateItems = 2 };

static CFHANDLE h;
static const char *failed_call;

/* Stops at the first call that fails, naming it. */
#define CHECK(call)              \
  do {                           \
    if ((call) != 1) {           \
      failed_call = #call;       \
      return 0;                  \
    }                            \
  } while (0)

static CFVARIANT Number(double value) {
  CFVARIANT v;
  memset(&v, 0, sizeof v);
  v.vt = CF_VT_R8;
  v.dblVal = value;
  return v;
}

static int FillPage(const struct Page *page, int number, const char *logo) {
  char text[64];
  CHECK(CellforgeCell(h, "**Title", 0, 0));
  CHECK(CellforgePutValueString(h, "Statement of account"));
  CHECK(CellforgeCell(h, "**Customer", 0, 0));
  CHECK(CellforgePutValueString(h, page->customer));
  CHECK(CellforgeCell(h, "**Date", 0, 0));
  CHECK(CellforgePutValueDouble(h, page->date)); /* the cell keeps its date format */
  snprintf(text, sizeof text, "%d / %d", number, (int)kPageCount);
  CHECK(CellforgeCell(h, "**Page", 0, 0));
  CHECK(CellforgePutValueString(h, text));
  CHECK(CellforgeCell(h, "**Note", 0, 0));
  CHECK(CellforgePutValueString(h, "Payment within 30 days. お支払いは30日以内にお願いします。"));

  /* More items than the table holds: rows go in above its last item row and
   * take that row's formats column by column. */
  const int extra = page->count - kTemplateItems;
  if (extra > 0) {
    const int at = kFirstItemRow + kTemplateItems - 1;
    CHECK(CellforgeRowInsert(h, at, extra));
    CHECK(CellforgeTableRowInsert(h, at, extra));
    for (int col = 0; col < 5; ++col) {
      CHECK(CellforgePos(h, col, at + extra, -1, -1));
      const int format = CellforgeGetAttrNo(h);
      CHECK(CellforgePos(h, col, at, col, at + extra - 1));
      if (CellforgePutAttrNo(h, format) != 0) return failed_call = "CellforgePutAttrNo", 0;
    }
  }
  double total = 0;
  for (int i = 0; i < page->count; ++i) {
    const struct Item *item = &page->items[i];
    const int row = kFirstItemRow + i;
    CHECK(CellforgePos(h, 0, row, -1, -1));
    CHECK(CellforgePutValueLong(h, i + 1));
    CHECK(CellforgePos(h, 1, row, -1, -1));
    CHECK(CellforgePutValueString(h, item->name));
    CHECK(CellforgePos(h, 2, row, -1, -1));
    CHECK(CellforgePutValueLong(h, item->qty));
    CHECK(CellforgePos(h, 3, row, -1, -1));
    CHECK(CellforgePutValueDouble(h, item->price));
    /* A formula with its value, so that a reader that does not calculate shows it too. */
    snprintf(text, sizeof text, "=C%d*D%d", row + 1, row + 1);
    CHECK(CellforgePos(h, 4, row, -1, -1));
    CHECK(CellforgePutFunc(h, text, Number(item->qty * item->price)));
    total += item->qty * item->price;
  }
  const int total_row = kFirstItemRow + (page->count > kTemplateItems ? page->count : kTemplateItems);
  snprintf(text, sizeof text, "=SUM(E6:E%d)", total_row);
  CHECK(CellforgePos(h, 4, total_row, -1, -1));
  CHECK(CellforgePutFunc(h, text, Number(total)));

  /* The logo at the right of E1, 40 x 40 pixels; a text box under the note. */
  CHECK(CellforgeCell(h, "E1", 0, 0));
  CHECK(CellforgeDrawingAddImage(h, logo, 56, 4, -1, -1, 40, 40));
  CHECK(CellforgePos(h, 0, total_row + 4, -1, -1));
  CHECK(CellforgeDrawingInit(h));
  CHECK(CellforgeDrawingPutFillColor(h, 0xF7EBDD)); /* 0x00BBGGRR */
  CHECK(CellforgeDrawingPutLineColor(h, 0x784E1F));
  CHECK(CellforgeDrawingPutFontPoint(h, 11));
  CHECK(CellforgeDrawingPutFontStyle(h, 1));
  CHECK(CellforgeDrawingAddTextBox(h, 5, "Thank you for your order.", -1, -1, -1, -1, 320, 32));
  return 1;
}

static int Report(const char *templ, const char *logo, const char *out) {
  CHECK(CellforgePutFileName(h, templ));
  CHECK(CellforgeStartFile(h));
  for (int i = 0; i < kPageCount; ++i) {
    char range[16];
    snprintf(range, sizeof range, "%d", i + 1);
    CHECK(CellforgePageBegin(h, "Template", range));
    CHECK(CellforgePageName(h, kPages[i].sheet));
    if (!FillPage(&kPages[i], i + 1, logo)) return 0;
    CHECK(CellforgePageEnd(h));
  }
  CHECK(CellforgeOutFile(h, out, -1));
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: report TEMPLATE.xlsx LOGO.png OUT.xlsx\n");
    return 2;
  }
  if (CellforgeCreate(NULL, &h) != 1) {
    fprintf(stderr, "report: no control could be made\n");
    return 1;
  }
  const int done = Report(argv[1], argv[2], argv[3]);
  if (!done) {
    const int error = CellforgeGetErrorNo(h);
    const int size = CellforgeGetErrorMessage(h, NULL, 0);
    char *message = malloc((size_t)size);
    if (message) CellforgeGetErrorMessage(h, message, size);
    fprintf(stderr, "report: %s failed with error %d: %s\n", failed_call, error, message ? message : "");
    free(message);
  } else {
    printf("report: wrote %s, %d pages (%s, %s, %s)\n", argv[3], (int)kPageCount, kPages[0].sheet, kPages[1].sheet,
           kPages[2].sheet);
  }
  CellforgeRelease(h);
  return done ? 0 : 1;
}
