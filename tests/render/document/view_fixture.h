// Helpers of the print-document tests: fixture workbooks written from XML
// texts, loaded through the engine into a view with test printers, and
// the expected layout computed from the layout rules on their own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "platform/com/unknown.h"
#include "platform/gdi/printers.h"
#include "render/view/view_owner.h"
#include "render/view/xls_view.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {

// A worksheet: `before` goes ahead of the sheet data (sheetPr,
// sheetFormatPr, cols), `after` behind it (merges, page setup, breaks).
std::string SheetXml(const std::string& before, const std::string& rows, const std::string& after = "");
// Rows 1..count, each of `height` points (0: no height of its own) with a
// number in each of the first `columns` columns.
std::string NumberRows(int count, int columns, double height = 0);

// Cells and rows of sheet XML: an inline text, a number, a row of cells.
std::string Inline(const std::string& ref, const std::string& text, int style = 0);
std::string Number(const std::string& ref, const std::string& value, int style = 0);
std::string Row(int r, const std::string& cells);

// The shown text of a cell stream: what follows its run header, without
// the terminator.
std::u16string RunText(const std::u16string& runs);

#ifdef CELLFORGE_EXAMPLE_PROGRAM
// The example report (three pages) made in the folder as scripts/example
// makes it: its path, or empty with the failing step's output in *output.
std::string MakeExampleReport(const ScratchDir& dir, std::string* output);
#endif

class FakeViewOwner : public IViewOwner {
 public:
  bool GetOverFit() override { return overFit; }
  int32_t GetDoubleMode() override { return doubleMode; }
  bool overFit = false;
  int32_t doubleMode = 0;
};

// The printers of the tests: "Cellforge PDF" (600 dpi, the default),
// "Screen96" (96 dpi), "Strips" (600 dpi, 100 x 120 units it cannot print
// on) and "NoA3" (A4 and A5 only).
void AddTestPrinters(gdi::PrinterRegistry& printers);

struct ViewFixture {
  ViewFixture();
  ~ViewFixture();

  // Writes the book and loads every sheet of it (as the control loads the
  // pages of a report: one sheet document prepared per sheet); false when
  // the book could not be written.
  bool Load(const PartList& sheets, const std::vector<std::string>& pageRanges = {}, const PartList& parts = {},
            const std::string& workbookExtra = "");
  // The same in two steps: the book written and its sheet documents
  // prepared (canvas figures may go onto them then), then loaded.
  bool Prepare(const PartList& sheets, const PartList& parts = {}, const std::string& workbookExtra = "");
  void LoadPrepared(const std::vector<std::string>& pageRanges = {});
  const CSheetDocument& Sheet(int index) const;
  std::vector<PageRect> Pages(int sheet) const;
  std::string path;
  std::vector<std::string> sheetNames;

  ScratchDir scratch;
  ComPtr<IXlsObject> engine;
  gdi::PrinterRegistry printers;
  FakeViewOwner owner;
  std::unique_ptr<CXlsView> view;
};

// The width of "9" in the default font on a device of `dpi` dots per inch,
// and the row factor, measured apart from the view.
int32_t DigitWidthAt(int dpi, const char* face = "ＭＳ Ｐゴシック", double size = 11.0);
int32_t RowFactorAt(int dpi, const char* face = "ＭＳ Ｐゴシック", double size = 11.0);

// Band starts by the layout rule: a band ends before the size that would
// pass the room or at a break; 0 first and the count last.
std::vector<int32_t> ExpectedStarts(const std::vector<int32_t>& sizes, const std::vector<int32_t>& breaks,
                                    int64_t room);

}  // namespace cf::test
