// Values put through the engine: N cells of column A of a new book, each
// named with Cell and given an integer with PutValue, top-down and
// bottom-up; beside it the floor, the same records put straight into the
// worksheet model. Then one attribute over the filled range: the time and
// the number of formats it added (one: the new format is reused within the
// call). Sizes double, so that the growth shows (linear: twice the cells,
// about twice the time). Each measurement runs in a process of its own.
//
// usage: bench_engine_values [--rows N]   (N: the largest size, 100000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

struct Measurement {
  double put = 0;
  double attribute = 0;
  int formatsAdded = 0;
  long peakMiB = 0;
};

// The row filled at step k of n.
long RowAt(long k, long n, bool bottomUp) { return bottomUp ? n - 1 - k : k; }

std::u16string CellName(long row) { return u"A" + cf::U16(std::to_string(row + 1)); }

int FormatCount(CXlsObject& engine) {
  INT xf = 0, formats = 0, fonts = 0;
  engine.GetAttrCnt(&xf, &formats, &fonts);
  return xf;
}

// Through the engine: Cell + PutValue for each cell, then PutFontPoint over
// the column.
bool ThroughEngine(long n, bool bottomUp, Measurement& m) {
  const std::u16string path = u"engine-values.xlsx";
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (engine->CreateBook(path.c_str(), 2007, 1, nullptr) != 0) return false;
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < n; ++k) {
    const long row = RowAt(k, n, bottomUp);
    cf::Variant value(static_cast<LONG>(row));
    if (engine->Cell(CellName(row).c_str(), 0, 0) != 0 || engine->PutValue(*value.Get()) != 0) {
      std::fprintf(stderr, "put failed at row %ld\n", row);
      return false;
    }
  }
  m.put = cf::bench::Seconds(start);
  const int before = FormatCount(*engine.Get());
  const std::u16string range = u"A1:" + CellName(n - 1);
  start = std::chrono::steady_clock::now();
  if (engine->Cell(range.c_str(), 0, 0) != 0 || engine->PutFontPoint(12.5) != 0) return false;
  m.attribute = cf::bench::Seconds(start);
  m.formatsAdded = FormatCount(*engine.Get()) - before;
  m.peakMiB = cf::bench::PeakMiB();
  engine->CloseBook(0);
  return true;
}

// The floor: the same records put straight into the sheet of a new book of
// the workbook model.
bool IntoModel(long n, bool bottomUp, Measurement& m) {
  CXlsxZip zip;
  CXlsxBookData book;
  CXlsxSheetData* sheet = cf::bench::NewBookSheet(zip, book);
  if (!sheet) return false;
  const auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < n; ++k) {
    const long row = RowAt(k, n, bottomUp);
    CellValueRecord record;
    record.type = CellValueRecord::kInteger;
    record.integer = static_cast<int32_t>(row);
    if (!sheet->PutValue(0, static_cast<int32_t>(row), record)) return false;
  }
  m.put = cf::bench::Seconds(start);
  m.peakMiB = cf::bench::PeakMiB();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long largest = 100000;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_engine_values [--rows N]", {{"--rows", &largest, 4}}, 0, none)) return 2;
  std::printf("integers put into column A of a new book through Cell + PutValue (each size in a process of its own)\n");
  for (const bool bottomUp : {false, true}) {
    for (long n = largest / 4; n <= largest; n *= 2) {
      Measurement engine, floor;
      if (!cf::bench::InChild(engine, [&](Measurement& r) { return ThroughEngine(n, bottomUp, r); }) ||
          !cf::bench::InChild(floor, [&](Measurement& r) { return IntoModel(n, bottomUp, r); })) {
        std::fprintf(stderr, "the fill failed\n");
        return 1;
      }
      std::printf(
          "  %-9s %7ld cells: engine %.3f s (%.0f ns a cell), floor (model put) %.3f s (%.0f ns); "
          "PutFontPoint over them %.3f s (%.0f ns a cell), %d format(s) added; peak %ld MiB\n",
          bottomUp ? "bottom-up" : "top-down", n, engine.put, engine.put / n * 1e9, floor.put, floor.put / n * 1e9,
          engine.attribute, engine.attribute / n * 1e9, engine.formatsAdded, engine.peakMiB);
    }
  }
  return 0;
}
