// cellforge-example: builds a three-page report from the template that
// make_template.py writes, through the report engine's interface: a page per
// copy of the template sheet, its variables and table filled, a logo and a
// text box added, the template sheet dropped and the book saved.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/drawing/shape_record.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace {

using cf::Variant;

// One page of the report: who it is for and what they bought.
struct Item {
  std::u16string name;
  LONG qty;
  double price;
};
struct Page {
  std::u16string sheetName;
  std::u16string customer;
  double date;  // a date serial: 1 is 1900-01-01
  std::vector<Item> items;
};

const std::vector<Page> kPages = {
    {u"January", u"Alder Street Print Shop", 46053, {{u"Paper, A4, 500 sheets", 12, 4.80}, {u"Toner cartridge", 2, 79.00}}},
    {u"February",
     u"株式会社 山田商事",
     46081,
     {{u"Stapler", 3, 11.50},
      {u"Staples, box of 5000", 6, 2.40},
      {u"Ring binder", 20, 3.15},
      {u"Desk lamp", 1, 34.90}}},
    {u"March",
     u"Blue Heron Office Goods",
     46112,
     {{u"Whiteboard markers", 10, 1.95},
      {u"Whiteboard, 90 x 60 cm", 1, 59.00},
      {u"Sticky notes", 24, 0.85},
      {u"Printer paper, A3", 4, 9.60},
      {u"Shredder", 1, 129.00}}},
};

// The template's table: header on row 5, item rows from row 6; it holds two
// item rows, and the total sits under it (0-based rows here).
constexpr INT kFirstItemRow = 5;
constexpr INT kTemplateItems = 2;

// An engine call that failed: its name and the number it answered.
struct Failure {
  const char* call;
  HRESULT number;
};

void Check(HRESULT hr, const char* call) {
  if (hr != S_OK) throw Failure{call, hr};
}

// The value into the cell or variable named by `ref` ("E2", "**Title").
void Put(IXlsObject& xls, const char16_t* ref, const Variant& value) {
  Check(xls.Cell(ref, 0, 0), "Cell");
  Check(xls.PutValue(*value.Get()), "PutValue");
}

// The value into one cell, by 0-based column and row.
void PutAt(IXlsObject& xls, INT col, INT row, const Variant& value) {
  Check(xls.Pos(col, row, -1, -1), "Pos");
  Check(xls.PutValue(*value.Get()), "PutValue");
}

// A formula with its value, so that a reader that does not calculate shows it too.
void PutFormulaAt(IXlsObject& xls, INT col, INT row, const std::string& formula, double value) {
  Check(xls.Pos(col, row, -1, -1), "Pos");
  Check(xls.PutFunc2(cf::U16(formula).c_str(), *Variant(value).Get()), "PutFunc2");
}

// Fills the current sheet as page `number` of `count`.
void FillPage(IXlsObject& xls, const Page& page, int number, int count, const cf::Bstr& logo) {
  Put(xls, u"**Title", Variant(u"Statement of account"));
  Put(xls, u"**Customer", Variant(page.customer));
  Put(xls, u"**Date", Variant(page.date));  // the cell keeps its date format
  Put(xls, u"**Page", Variant(cf::U16(std::to_string(number) + " / " + std::to_string(count))));
  Put(xls, u"**Note", Variant(u"Payment within 30 days. お支払いは30日以内にお願いします。"));

  // More items than the table holds: rows go in above its last item row,
  // the table (with its filter) grows over them, and they take that row's
  // formats column by column.
  const INT extra = static_cast<INT>(page.items.size()) - kTemplateItems;
  if (extra > 0) {
    const INT at = kFirstItemRow + kTemplateItems - 1;
    Check(xls.RowInsert(at, extra), "RowInsert");
    Check(xls.TableRowInsert(at, extra), "TableRowInsert");
    for (INT col = 0; col < 5; ++col) {
      INT format = 0;
      Check(xls.Pos(col, at + extra, -1, -1), "Pos");
      Check(xls.GetAttrNo(&format), "GetAttrNo");
      Check(xls.Pos(col, at, col, at + extra - 1), "Pos");
      Check(xls.PutAttrNo(format), "PutAttrNo");
    }
  }
  double total = 0;
  for (size_t i = 0; i < page.items.size(); ++i) {
    const Item& item = page.items[i];
    const INT row = kFirstItemRow + static_cast<INT>(i);
    const std::string r = std::to_string(row + 1);
    PutAt(xls, 0, row, Variant(static_cast<LONG>(i + 1)));
    PutAt(xls, 1, row, Variant(item.name));
    PutAt(xls, 2, row, Variant(item.qty));
    PutAt(xls, 3, row, Variant(item.price));
    PutFormulaAt(xls, 4, row, "=C" + r + "*D" + r, item.qty * item.price);
    total += item.qty * item.price;
  }
  // The total's formula followed the inserted rows; its value is new.
  const INT totalRow = kFirstItemRow + std::max<INT>(kTemplateItems, static_cast<INT>(page.items.size()));
  PutFormulaAt(xls, 4, totalRow, "=SUM(E6:E" + std::to_string(totalRow) + ")", total);

  // The logo at the right of E1, 40 x 40 pixels; two rows under the note a
  // text box, its look set as the drawing automation object would set it.
  ShapeRecord logoShape;
  Check(xls.Cell(u"E1", 0, 0), "Cell");
  Check(xls.AddImage(logo.Get(), 56, 4, -1, -1, 40, 40, &logoShape), "AddImage");
  ShapeRecord box;
  box.fill.rgb = u"DDEBF7";
  box.line.color.rgb = u"1F4E78";
  box.textBody.defaultRun.size = 1100;  // hundredths of a point
  box.textBody.defaultRun.bold = 1;
  const cf::Bstr text(u"Thank you for your order.");
  Check(xls.Pos(0, totalRow + 4, -1, -1), "Pos");
  Check(xls.AddTextBox(5 /* rect */, text.Get(), -1, -1, -1, -1, 320, 32, &box), "AddTextBox");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cellforge-example TEMPLATE.xlsx LOGO.png OUT.xlsx\n");
    return 2;
  }
  if (access(argv[2], R_OK) != 0) {
    std::fprintf(stderr, "cellforge-example: cannot read the logo %s\n", argv[2]);
    return 1;
  }
  const std::u16string templ = cf::U16(argv[1]), out = cf::U16(argv[3]);
  const cf::Bstr logo(cf::U16(argv[2]));
  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  IXlsObject& xls = *engine.Get();
  try {
    // The template is read; the report is written to OUT when the book closes.
    Check(xls.OpenBook(out.c_str(), templ.c_str(), nullptr), "OpenBook");
    const int count = static_cast<int>(kPages.size());
    for (int i = 0; i < count; ++i) {
      const INT sheet = i + 1;  // the template stays sheet 0 until the end
      Check(xls.CopySheet(0, sheet), "CopySheet");
      Check(xls.SheetNo(sheet), "SheetNo");
      Check(xls.PutSheetName(kPages[i].sheetName.c_str()), "PutSheetName");
      FillPage(xls, kPages[i], i + 1, count, logo);
    }
    Check(xls.DelSheet(0, 1), "DelSheet");
    Check(xls.CloseBook(1), "CloseBook");
  } catch (const Failure& failure) {
    char message[256] = "";
    xls.PutErrorNo(failure.number);
    xls.GetErrorMessage(message, sizeof message);
    std::fprintf(stderr, "cellforge-example: %s failed with error %d: %s\n", failure.call,
                 static_cast<int>(failure.number), message);
    xls.CloseBook(0);  // nothing half-built is written
    return 1;
  }
  std::printf("cellforge-example: wrote %s, %d pages\n", argv[3], static_cast<int>(kPages.size()));
  return 0;
}
