// Display texts of many cells: 1M cells of a mix of General, fixed,
// grouped, percent, date and time codes, as the print snapshot makes them
// (one formatter, one reused result, the code of each cell looked up in the
// formatter's store), beside the same with the read formats held by the
// caller, with every code read again for each cell (what the store saves),
// and the floor of writing each number's digits alone (std::to_chars).
// The aim is 5M cells per second or more through the store.
//
// usage: bench_display_texts [--cells N]   (N: 1000000 by default)
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "render/format/display_text.h"

namespace {

using cf::format::CellValue;
using cf::format::DisplayText;
using cf::format::DisplayTextFormatter;
using cf::format::NumberFormat;

struct Cell {
  double value;
  int code;
};

// The codes of a report's cells and values that suit them.
const std::u16string kCodes[] = {u"General",  u"0.00",       u"#,##0",   u"#,##0.00;[Red]-#,##0.00",
                                 u"0%",       u"0.0%",       u"yyyy/m/d", u"h:mm:ss",
                                 u"yyyy/m/d h:mm", u"\"$\"#,##0_);(\"$\"#,##0)"};
constexpr int kCodeCount = sizeof kCodes / sizeof kCodes[0];

std::vector<Cell> MakeCells(long n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> amount(-1e6, 1e6), ratio(0, 1), serial(36526, 47483);
  std::vector<Cell> cells(n);
  for (long i = 0; i < n; ++i) {
    const int code = static_cast<int>(random() % kCodeCount);
    double value = amount(random);
    if (code == 4 || code == 5) value = ratio(random);
    if (code == 6 || code == 8) value = serial(random);
    if (code == 7) value = ratio(random);
    if (code == 0 && i % 3 == 0) value = static_cast<double>(static_cast<long>(value));  // whole numbers too
    cells[i] = {value, code};
  }
  return cells;
}

// Cells per second, and a checksum of the texts so nothing is optimized away.
template <class Format>
double Rate(const std::vector<Cell>& cells, size_t& checksum, Format format) {
  const auto start = std::chrono::steady_clock::now();
  for (const Cell& cell : cells) checksum += format(cell);
  return static_cast<double>(cells.size()) / cf::bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  long n = 1000000;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_display_texts [--cells N]", {{"--cells", &n}}, 0, none)) return 2;
  const std::vector<Cell> cells = MakeCells(n);
  size_t checksum = 0;

  DisplayTextFormatter formatter;
  DisplayText shown;
  const auto throughStore = [&](const Cell& cell) {
    formatter.Format(CellValue::Number(cell.value), kCodes[cell.code], shown);
    return shown.runs.size();
  };
  Rate(cells, checksum, throughStore);  // warm up
  const double store = Rate(cells, checksum, throughStore);

  std::vector<const NumberFormat*> parsed;
  for (const std::u16string& code : kCodes) parsed.push_back(&formatter.Parsed(code));
  const double held = Rate(cells, checksum, [&](const Cell& cell) {
    formatter.Format(CellValue::Number(cell.value), *parsed[cell.code], shown);
    return shown.runs.size();
  });

  // Every code read again for each cell, on a tenth of the cells.
  const std::vector<Cell> tenth(cells.begin(), cells.begin() + static_cast<long>(cells.size() / 10));
  const double reread = Rate(tenth, checksum, [&](const Cell& cell) {
    const NumberFormat format(kCodes[cell.code]);
    formatter.Format(CellValue::Number(cell.value), format, shown);
    return shown.runs.size();
  });

  const double floor = Rate(cells, checksum, [](const Cell& cell) {
    char digits[32];
    return static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, cell.value).ptr - digits);
  });

  std::printf("display texts of %ld cells, %d codes mixed (General, fixed, grouped, percent, date, time, currency)\n",
              n, kCodeCount);
  std::printf("  through the formatter's store of codes : %6.2f M cells/s   (aim: at least 5)\n", store / 1e6);
  std::printf("  with the read formats held by the caller: %6.2f M cells/s\n", held / 1e6);
  std::printf("  every code read again for each cell    : %6.2f M cells/s\n", reread / 1e6);
  std::printf("  floor, the number's digits alone       : %6.2f M cells/s   (std::to_chars)\n", floor / 1e6);
  std::printf("  (checksum %zu)\n", checksum);
  return 0;
}
