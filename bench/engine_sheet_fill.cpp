// A sheet of N cells filled through the engine: a new book, ten columns,
// every cell named with Cell and given its value with PutValue, then
// CloseBook(1) saves it. Four kinds of value: whole numbers, non-whole
// numbers (prices with two decimals), texts and formulas (=A7*3+B7 and the
// like). For each: the time from the new book to the saved file, the fill
// and the close apart, the process's peak, and the heap the cells hold once
// filled, per cell. Next to it openpyxl doing the same job (cells, then
// save) in a process of its own. Each measurement runs in a process of its
// own.
//
// usage: bench_engine_sheet_fill [--cells N] [--no-peer]   (N: 1000000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sheet_fill_values.h"
#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

constexpr int kColumns = cf::bench::kFillColumns;
using Kind = cf::bench::FillKind;
constexpr auto& kKinds = cf::bench::kFillKinds;
constexpr auto KindName = cf::bench::FillKindName;
constexpr auto CellName = cf::bench::FillCellName;
constexpr auto Value = cf::bench::FillValue;

struct Measurement {
  double fill = 0;
  double close = 0;
  long peakMiB = 0;
  double heapPerCell = 0;
};

bool Fill(long cells, Kind kind, Measurement& m) {
  const std::u16string path = u"engine-sheet-fill.xlsx";
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  const size_t heapBefore = cf::bench::HeapBytes();
  const auto start = std::chrono::steady_clock::now();
  if (engine->CreateBook(path.c_str(), 2007, 1, nullptr) != 0) return false;
  const long rows = cells / kColumns;
  for (long row = 0; row < rows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const cf::Variant value = Value(kind, col, row);
      if (engine->Cell(CellName(col, row).c_str(), 0, 0) != 0 || engine->PutValue(*value.Get()) != 0) {
        std::fprintf(stderr, "put failed at %s\n", cf::U8(CellName(col, row)).c_str());
        return false;
      }
    }
  }
  m.fill = cf::bench::Seconds(start);
  m.heapPerCell = static_cast<double>(cf::bench::HeapBytes() - heapBefore) / static_cast<double>(rows * kColumns);
  const auto closing = std::chrono::steady_clock::now();
  if (engine->CloseBook(1) != 0) {
    std::fprintf(stderr, "close failed\n");
    return false;
  }
  m.close = cf::bench::Seconds(closing);
  m.peakMiB = cf::bench::PeakMiB();
  cf::RemoveFile(cf::U8(path));
  return true;
}

const char kPeerJob[] = R"(import sys
import openpyxl
kind, rows = sys.argv[1], int(sys.argv[2])
book = openpyxl.Workbook()
sheet = book.active
for row in range(rows):
    for col in range(10):
        i = row * 10 + col
        if kind == "whole":
            v = i
        elif kind == "nonwhole":
            v = (i % 100000) / 100.0 + 0.01
        elif kind == "text":
            v = "Item %d" % i
        else:
            v = "=A%d*%d+B%d" % (row + 1, col + 1, row + 1)
        sheet.cell(row=row + 1, column=col + 1, value=v)
book.save(sys.argv[3])
)";

const char* PeerKind(Kind kind) {
  switch (kind) {
    case Kind::kWhole: return "whole";
    case Kind::kNonWhole: return "nonwhole";
    case Kind::kText: return "text";
    case Kind::kFormula: return "formula";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  long cells = 1000000;
  bool noPeer = false;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_engine_sheet_fill [--cells N] [--no-peer]",
                            {{"--cells", &cells, kColumns}, {"--no-peer", nullptr, 0, &noPeer}}, 0, none))
    return 2;
  const bool peer = !noPeer && std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0;
  const std::string script = "engine-sheet-fill-peer.py";
  if (peer) std::ofstream(script) << kPeerJob;
  std::printf("%ld cells in %d columns of a new book through Cell + PutValue, saved by CloseBook(1)\n", cells,
              kColumns);
  for (const Kind kind : kKinds) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return Fill(cells, kind, r); })) {
      std::fprintf(stderr, "the fill failed\n");
      return 1;
    }
    std::printf("  %-18s %.3f s (fill %.3f s, close %.3f s), peak %ld MiB, heap %.0f B a cell", KindName(kind),
                m.fill + m.close, m.fill, m.close, m.peakMiB, m.heapPerCell);
    if (peer) {
      const cf::bench::Process p = cf::bench::RunProcess(
          {"/usr/bin/python3", script, PeerKind(kind), std::to_string(cells / kColumns), "engine-sheet-fill-peer.xlsx"});
      if (p.ok) std::printf("; openpyxl %.3f s, peak %ld MiB", p.seconds, p.peakMiB);
    }
    std::printf("\n");
  }
  cf::RemoveFile(script);
  cf::RemoveFile("engine-sheet-fill-peer.xlsx");
  return 0;
}
