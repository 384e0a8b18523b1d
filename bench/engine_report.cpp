// A report grown row by row through the engine: the one-page template of
// make-workbook.py --template is opened, 1,000 rows are inserted into its
// detail band one RowInsert + TableRowInsert at a time, each filled with ten
// values (A to F and H to K) and the amount formula (G) through Cell and
// PutValue, and the book is closed and saved. Measured as a whole process of
// its own (start to exit) and inside it (open, rows, close), next to openpyxl
// doing the same job in a process of its own.
//
// usage: bench_engine_report [--rows N] [TEMPLATE.xlsx]
//        bench_engine_report --job TEMPLATE.xlsx OUT.xlsx ROWS   (one run)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

// The first detail row of the template (0-based; Excel row 7) and the
// detail band's columns.
constexpr int kFirstDetailRow = 6;

std::u16string CellName(char column, int row) {
  std::u16string name = cf::U16(std::to_string(row + 1));
  name.insert(name.begin(), static_cast<char16_t>(column));
  return name;
}

bool Put(CXlsObject& engine, char column, int row, const cf::Variant& value) {
  return engine.Cell(CellName(column, row).c_str(), 0, 0) == 0 && engine.PutValue(*value.Get()) == 0;
}

// Row `row` as a detail line: number, date, code, description, quantity,
// unit price, the amount formula, and four more values beside the band.
bool FillRow(CXlsObject& engine, int row, int i) {
  const std::string r = std::to_string(row + 1);
  return Put(engine, 'A', row, cf::Variant(static_cast<LONG>(i + 1))) &&
         Put(engine, 'B', row, cf::Variant(45000.0 + i)) &&
         Put(engine, 'C', row, cf::Variant(cf::U16("C-" + std::to_string(1000 + i % 500)))) &&
         Put(engine, 'D', row, cf::Variant(cf::U16("Item " + std::to_string(i)))) &&
         Put(engine, 'E', row, cf::Variant(static_cast<LONG>(i % 17 + 1))) &&
         Put(engine, 'F', row, cf::Variant(12.5 + i % 7)) &&
         Put(engine, 'G', row, cf::Variant(cf::U16("=E" + r + "*F" + r))) &&
         Put(engine, 'H', row, cf::Variant(static_cast<LONG>(i * 3))) &&
         Put(engine, 'I', row, cf::Variant(0.25 * i)) && Put(engine, 'J', row, cf::Variant(std::u16string(u"Branch"))) &&
         Put(engine, 'K', row, cf::Variant(static_cast<LONG>(1000000 + i)));
}

// One run: the job, its in-process times printed.
int Job(const char* templ, const char* out, int rows) {
  const auto start = std::chrono::steady_clock::now();
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (engine->OpenBook(cf::U16(out).c_str(), cf::U16(templ).c_str(), nullptr) != 0) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  const double open = cf::bench::Seconds(start);
  for (int i = 0; i < rows; ++i) {
    // Each row below the one before, inside the band, so that the band's
    // totals and the names over it grow.
    const int row = kFirstDetailRow + 1 + i;
    if (engine->RowInsert(row, 1) != 0 || engine->TableRowInsert(row, 1) != 0 || !FillRow(*engine.Get(), row, i)) {
      std::fprintf(stderr, "row %d failed (error %d)\n", row, [&] {
        INT e = 0;
        engine->GetErrorNo(&e);
        return e;
      }());
      return 1;
    }
  }
  const double edit = cf::bench::Seconds(start) - open;
  if (engine->CloseBook(1) != 0) {
    std::fprintf(stderr, "save failed\n");
    return 1;
  }
  const double total = cf::bench::Seconds(start);
  std::printf("  in process: open %.4f s, %d rows inserted and filled %.4f s, close and save %.4f s, total %.4f s\n",
              open, rows, edit, total - open - edit, total);
  return 0;
}

const char kOpenpyxlJob[] = R"(import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book["Template"]
for i in range(int(sys.argv[3])):
    r = 8 + i
    sheet.insert_rows(r)
    for c, v in (("A", i + 1), ("B", 45000.0 + i), ("C", "C-%d" % (1000 + i % 500)), ("D", "Item %d" % i),
                 ("E", i % 17 + 1), ("F", 12.5 + i % 7), ("G", "=E%d*F%d" % (r, r)), ("H", i * 3),
                 ("I", 0.25 * i), ("J", "Branch"), ("K", 1000000 + i)):
        sheet["%s%d" % (c, r)] = v
book.save(sys.argv[2])
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--job") == 0) return Job(argv[2], argv[3], std::atoi(argv[4]));
  long rowCount = 1000;
  std::string templ;
  int status = 0;
  if (!cf::bench::TemplateArgs(argc, argv, "bench_engine_report [--rows N] [TEMPLATE.xlsx]", "--rows", 1000000,
                               rowCount, templ, status))
    return status;
  const int rows = static_cast<int>(rowCount);
  const std::string out = templ + ".report.xlsx";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  constexpr int kRuns = 9;
  cf::bench::Process best;
  double median = 0;
  if (!cf::bench::Measure({self, "--job", templ, out, std::to_string(rows)}, kRuns, best, median)) {
    std::fprintf(stderr, "the job failed\n");
    return 1;
  }
  std::printf("%d rows into %s: whole process %.4f s (median of %d %.4f s), peak %ld MiB\n", rows, templ.c_str(),
              best.seconds, kRuns, median, best.peakMiB);

  const std::string script = templ + ".openpyxl.py";
  std::ofstream(script) << kOpenpyxlJob;
  cf::bench::Process peer;
  double peerMedian = 0;
  if (cf::bench::Measure({"/usr/bin/python3", script, templ, out + ".openpyxl.xlsx", std::to_string(rows)}, 3, peer,
                         peerMedian)) {
    std::printf("openpyxl, the same job (insert_rows, which moves no formula): %.3f s (median of 3 %.3f s), peak %ld "
                "MiB: %.1fx\n",
                peer.seconds, peerMedian, peer.peakMiB, peer.seconds / best.seconds);
  } else {
    std::printf("openpyxl: not run\n");
  }
  for (const std::string& f : {out + ".openpyxl.xlsx", script}) cf::RemoveFile(f);
  return 0;
}
