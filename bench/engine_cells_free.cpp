// What a book's cells cost to free, and what many edits of one row cost in
// memory. First, for each kind of value of bench_engine_sheet_fill (whole
// numbers, non-whole numbers, texts, formulas): a new book of N cells in ten
// columns through Cell + PutValue, then CloseBook(0), which frees the book
// without saving it: the time of that close beside the fill's. Then a book
// of N whole numbers whose one row gets E edits, a formula of changing length
// into each of its ten cells in turn: the time, the heap before and after the
// edits and the process's peak. Each measurement runs in a process of its own.
//
// usage: bench_engine_cells_free [--cells N] [--edits E]   (N: 1000000, E: 1000000 by default)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sheet_fill_values.h"
#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

using cf::bench::FillKind;
using cf::bench::kFillColumns;

struct Measurement {
  double fill = 0;
  double edits = 0;
  double close = 0;
  long peakMiB = 0;
  double heapBeforeMiB = 0;
  double heapAfterMiB = 0;
};

bool Put(CXlsObject& engine, int col, long row, const cf::Variant& value) {
  const std::u16string name = cf::bench::FillCellName(col, row);
  if (engine.Cell(name.c_str(), 0, 0) == 0 && engine.PutValue(*value.Get()) == 0) return true;
  std::fprintf(stderr, "put failed at %s\n", cf::U8(name).c_str());
  return false;
}

bool FillBook(CXlsObject& engine, long cells, FillKind kind) {
  if (engine.CreateBook(u"engine-cells-free.xlsx", 2007, 1, nullptr) != 0) return false;
  for (long row = 0; row < cells / kFillColumns; ++row) {
    for (int col = 0; col < kFillColumns; ++col) {
      if (!Put(engine, col, row, cf::bench::FillValue(kind, col, row))) return false;
    }
  }
  return true;
}

bool Close(CXlsObject& engine, Measurement& m) {
  const auto closing = std::chrono::steady_clock::now();
  if (engine.CloseBook(0) != 0) {
    std::fprintf(stderr, "close failed\n");
    return false;
  }
  m.close = cf::bench::Seconds(closing);
  return true;
}

bool FillAndFree(long cells, FillKind kind, Measurement& m) {
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  const auto start = std::chrono::steady_clock::now();
  if (!FillBook(*engine.Get(), cells, kind)) return false;
  m.fill = cf::bench::Seconds(start);
  if (!Close(*engine.Get(), m)) return false;
  m.peakMiB = cf::bench::PeakMiB();
  return true;
}

constexpr double kMiB = 1024.0 * 1024.0;

bool EditOneRow(long cells, long edits, Measurement& m) {
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  const auto start = std::chrono::steady_clock::now();
  if (!FillBook(*engine.Get(), cells, FillKind::kWhole)) return false;
  m.fill = cf::bench::Seconds(start);
  m.heapBeforeMiB = static_cast<double>(cf::bench::HeapBytes()) / kMiB;
  // A row in the middle, so that its block is never the last one made.
  const long row = cells / kFillColumns / 2;
  const auto editing = std::chrono::steady_clock::now();
  for (long i = 0; i < edits; ++i) {
    const int col = static_cast<int>(i % kFillColumns);
    const std::string formula = "=A1+" + std::string(static_cast<size_t>(i % 50), '1') + "*B2";
    if (!Put(*engine.Get(), col, row, cf::Variant(cf::U16(formula)))) return false;
  }
  m.edits = cf::bench::Seconds(editing);
  m.heapAfterMiB = static_cast<double>(cf::bench::HeapBytes()) / kMiB;
  if (!Close(*engine.Get(), m)) return false;
  m.peakMiB = cf::bench::PeakMiB();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long cells = 1000000;
  long edits = 1000000;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_engine_cells_free [--cells N] [--edits E]",
                            {{"--cells", &cells, kFillColumns}, {"--edits", &edits, 1}}, 0, none))
    return 2;
  std::printf("%ld cells in %d columns of a new book through Cell + PutValue, freed by CloseBook(0)\n", cells,
              kFillColumns);
  for (const FillKind kind : cf::bench::kFillKinds) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return FillAndFree(cells, kind, r); })) {
      std::fprintf(stderr, "the fill failed\n");
      return 1;
    }
    std::printf("  %-18s close %.1f ms (%.1f%% of fill and close; fill %.3f s), peak %ld MiB\n",
                cf::bench::FillKindName(kind), m.close * 1000, 100 * m.close / (m.fill + m.close), m.fill, m.peakMiB);
  }
  Measurement m;
  if (!cf::bench::InChild(m, [&](Measurement& r) { return EditOneRow(cells, edits, r); })) {
    std::fprintf(stderr, "the edits failed\n");
    return 1;
  }
  std::printf("%ld formulas put into the ten cells of one row of those whole numbers, in turn:\n", edits);
  std::printf("  edits %.3f s (%.2f us each), heap %.1f MiB before, %.1f MiB after; close %.1f ms, peak %ld MiB\n",
              m.edits, m.edits * 1e6 / static_cast<double>(edits), m.heapBeforeMiB, m.heapAfterMiB, m.close * 1000,
              m.peakMiB);
  cf::RemoveFile("engine-cells-free.xlsx");
  return 0;
}
