// Open and save of the large benchmark workbook through the package layer,
// next to the floor: a plain inflate + deflate (zlib level 1) of the same parts.
//
// usage: bench_package_open_save [WORKBOOK.xlsx]
// Without an argument the 100k x 10 workbook is made with
// ../shared/bench/make-workbook.py into the current folder.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

int main(int argc, char** argv) {
  const std::string path = cf::bench::BenchWorkbook(argc, argv, "bench-data.xlsx");
  if (path.empty()) return 1;
  size_t bytes = 0;
  const double floor = cf::bench::InflateDeflateFloor(path, bytes);
  std::printf("floor (inflate + deflate level 1): %.3f s for %.1f MB of parts\n", floor, bytes / 1e6);

  CXlsxZip zip;
  auto start = std::chrono::steady_clock::now();
  if (!cf::bench::OpenWorkbook(zip, path)) return 1;
  const double open = cf::bench::Seconds(start);
  std::printf("open: %.3f s (%.1f MB/s), peak %ld MiB\n", open, bytes / 1e6 / open, cf::bench::PeakMiB());

  start = std::chrono::steady_clock::now();
  if (!zip.Save(cf::U16(path + ".saved.xlsx"))) {
    std::fprintf(stderr, "save failed\n");
    return 1;
  }
  const double save = cf::bench::Seconds(start);
  std::printf("save: %.3f s, peak %ld MiB\n", save, cf::bench::PeakMiB());
  std::printf("open + save: %.3f s = %.2fx the floor\n", open + save, (open + save) / floor);
  cf::RemoveFile(path + ".saved.xlsx");
  return 0;
}
