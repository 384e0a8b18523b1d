// Open and save of the large benchmark workbook through the workbook model,
// as the report engine opens a template (every sheet read into its element
// tree, template variables scanned, formulas indexed): untouched, and with
// one cell changed per sheet, next to the floor of the same run (inflate
// and deflate of every part at level 1). Each measurement runs in a process
// of its own, so that its peak memory is its own; the peak is set against
// the size of the worksheet XML.
//
// usage: bench_book_open_save [--rows N] [WORKBOOK.xlsx]
// Without a workbook, bench-data.xlsx (100k rows) or bench-data-N.xlsx is
// made with ../shared/bench/make-workbook.py in the current folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

struct Measurement {
  double open = 0;      // the package
  double load = 0;      // the model
  double save = 0;      // the model, then the package
  long openMiB = 0;     // resident after the package open
  long loadMiB = 0;     // after the model load
  long peakMiB = 0;     // of the whole run
  size_t sheetXml = 0;  // bytes of worksheet XML
};

// Opens, loads and saves once; with `change`, one cell of every sheet gets a
// new value first. False when anything failed.
bool OpenSave(const std::string& path, bool change, Measurement& m) {
  CXlsxZip zip;
  auto start = std::chrono::steady_clock::now();
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  m.open = cf::bench::Seconds(start);
  m.openMiB = cf::bench::CurrentMiB();
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    const CXmlsEntry* part = zip.GetEntry(i);
    if (part->GetFullName().rfind(u"xl/worksheets/", 0) == 0) m.sheetXml += part->GetZipInfo().uncompressed_size;
  }
  start = std::chrono::steady_clock::now();
  CXlsxBookData book;
  if (!book.Load(zip)) {
    std::fprintf(stderr, "load failed: %s\n", book.LastErrorText());
    return false;
  }
  m.load = cf::bench::Seconds(start);
  m.loadMiB = cf::bench::CurrentMiB();
  if (change) {
    for (int i = 0; i < book.GetSheetCount(); ++i) {
      CXlsxSheetData* sheet = book.GetSheet(i);
      CT_row* row = sheet ? sheet->GetRow(2, 1) : nullptr;
      CT_c* cell = row ? row->GetCell(0, 1) : nullptr;
      if (!cell) return false;
      cell->CreateValue(1)->SetText(u"12345");
    }
  }
  return cf::bench::SaveAndDiscard(book, zip, path, ".saved.xlsx", m.save, m.peakMiB);
}

}  // namespace

int main(int argc, char** argv) {
  long rows = 100000;
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_book_open_save [--rows N] [WORKBOOK.xlsx]", {{"--rows", &rows}}, 1,
                            named))
    return 2;
  double floor = 0;
  const std::string path = cf::bench::WorkbookAndFloor(rows, named.empty() ? nullptr : named[0].c_str(), floor);
  if (path.empty()) return 1;

  for (const bool change : {false, true}) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return OpenSave(path, change, r); })) {
      std::fprintf(stderr, "open or save failed\n");
      return 1;
    }
    const double total = m.open + m.load + m.save;
    std::printf("%s\n  package open %.3f s, model load %.3f s, save %.3f s: %.3f s = %.2fx the floor\n",
                change ? "one cell changed per sheet:" : "untouched:", m.open, m.load, m.save, total, total / floor);
    std::printf(
        "  resident %ld MiB after the package open, %ld MiB after the model load; peak %ld MiB = %.1fx the "
        "%.1f MiB of worksheet XML\n",
        m.openMiB, m.loadMiB, m.peakMiB, m.peakMiB / (m.sheetXml / 1048576.0), m.sheetXml / 1048576.0);
  }
  return 0;
}
