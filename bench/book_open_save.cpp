// Open and save of the large benchmark workbook through the workbook model,
// as the report engine opens a template (every sheet read into its element
// tree, template variables scanned, formulas indexed): untouched, and with
// one cell changed per sheet, next to the floor of the same run (inflate
// and deflate of every part at level 1). Peak memory against the size of
// the worksheet XML.
//
// usage: bench_book_open_save [--rows N] [WORKBOOK.xlsx]
// Without a workbook, bench-data.xlsx (100k rows) or bench-data-N.xlsx is
// made with ../shared/bench/make-workbook.py in the current folder. Run
// once per size: the peak memory is that of the process.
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

struct Timing {
  double open = 0;   // package
  double load = 0;   // model
  double save = 0;   // model and package
  long openMiB = 0;  // resident after the package open
  long loadMiB = 0;  // after the model load
};

// Opens, loads and saves once; with `change`, one cell of every sheet gets a
// new value first. False when anything failed.
bool OpenSave(const std::string& path, bool change, Timing& t, size_t& sheetBytes) {
  CXlsxZip zip;
  auto start = std::chrono::steady_clock::now();
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  t.open = cf::bench::Seconds(start);
  t.openMiB = cf::bench::CurrentMiB();
  sheetBytes = 0;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    const CXmlsEntry* part = zip.GetEntry(i);
    if (part->GetFullName().rfind(u"xl/worksheets/", 0) == 0) sheetBytes += part->GetZipInfo().uncompressed_size;
  }
  start = std::chrono::steady_clock::now();
  CXlsxBookData book;
  if (!book.Load(zip)) {
    std::fprintf(stderr, "load failed: %s\n", book.LastErrorText());
    return false;
  }
  t.load = cf::bench::Seconds(start);
  t.loadMiB = cf::bench::CurrentMiB();
  if (change) {
    for (int i = 0; i < book.GetSheetCount(); ++i) {
      CXlsxSheetData* sheet = book.GetSheet(i);
      CT_row* row = sheet ? sheet->GetRow(2, 1) : nullptr;
      CT_c* cell = row ? row->GetCell(0, 1) : nullptr;
      if (!cell) return false;
      cell->CreateValue(1)->SetText(u"12345");
    }
  }
  start = std::chrono::steady_clock::now();
  const std::string out = path + ".saved.xlsx";
  const bool saved = book.Save() && zip.Save(cf::U16(out));
  t.save = cf::bench::Seconds(start);
  cf::RemoveFile(out);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000;
  int at = 1;
  if (at + 1 < argc && std::strcmp(argv[at], "--rows") == 0) {
    rows = std::atoi(argv[at + 1]);
    at += 2;
  }
  std::string path =
      at < argc ? argv[at] : (rows == 100000 ? "bench-data.xlsx" : "bench-data-" + std::to_string(rows) + ".xlsx");
  if (at >= argc && !cf::FileExists(path)) {
    const std::string cmd = std::string("/usr/bin/python3 ") + CELLFORGE_SHARED_DIR +
                            "/bench/make-workbook.py --rows " + std::to_string(rows) + " " + path;
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "cannot make %s\n", path.c_str());
      return 1;
    }
  }
  size_t bytes = 0;
  const double floor = cf::bench::InflateDeflateFloor(path, bytes);
  std::printf("%s: floor (inflate + deflate level 1) %.3f s for %.1f MB of parts\n", path.c_str(), floor, bytes / 1e6);

  size_t sheetBytes = 0;
  for (const bool change : {false, true}) {
    Timing t;
    if (!OpenSave(path, change, t, sheetBytes)) {
      std::fprintf(stderr, "open or save failed\n");
      return 1;
    }
    const double total = t.open + t.load + t.save;
    std::printf("%-28s package open %.3f s, model load %.3f s, save %.3f s: %.3f s = %.2fx the floor\n",
                change ? "one cell changed per sheet:" : "untouched:", t.open, t.load, t.save, total, total / floor);
    std::printf("%-28s resident %ld MiB after the package open, %ld MiB after the model load\n", "", t.openMiB,
                t.loadMiB);
  }
  const long peak = cf::bench::PeakMiB();
  std::printf("peak %ld MiB = %.1fx the %.1f MiB of worksheet XML\n", peak, peak / (sheetBytes / 1048576.0),
              sheetBytes / 1048576.0);
  return 0;
}
