// Open and save of the large benchmark workbooks through the package layer,
// each next to the floor of the same run (every part inflated, then
// deflated again at level 1):
//   - untouched: open and save, nothing changed (peak set against the
//     compressed file: the parts are kept compressed);
//   - rewritten: open, the worksheet read into its element tree, marked
//     changed, written back as text and saved (peak set against the sheet
//     XML);
//   - the whole process of xlsx-roundtrip, untouched and with --rewrite
//     (time and peak of the child, from its resource usage).
// The machine is shared: every figure is the best of a few runs, each in a
// process of its own. With two books, the growth from the first to the last
// tells whether time and memory stay linear.
//
// usage: bench_package_open_save [WORKBOOK.xlsx ...]
// Without arguments the 100k and 400k x 10 books are made with
// ../shared/bench/make-workbook.py into the current folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

constexpr int kRuns = 5;

struct Run {
  double seconds = 0;
  long peakMiB = 0;
};

// The best of the runs: the least time and the least peak.
struct Best {
  Run best;
  int runs = 0;
  void Add(const Run& r) {
    best = runs++ == 0 ? r : Run{std::min(best.seconds, r.seconds), std::min(best.peakMiB, r.peakMiB)};
  }
};

template <class Measure>
bool BestOf(Best& result, Measure measure) {
  for (int i = 0; i < kRuns; ++i) {
    Run r;
    if (cf::bench::InChild(r, measure)) result.Add(r);
  }
  return result.runs > 0;
}

bool Floor(const std::string& path, Run& r) {
  size_t bytes = 0;
  r.seconds = cf::bench::InflateDeflateFloor(path, bytes);
  r.peakMiB = cf::bench::PeakMiB();
  return r.seconds > 0;
}

// Open and save, nothing changed.
bool Untouched(const std::string& path, Run& r) {
  const auto start = std::chrono::steady_clock::now();
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  const std::string out = path + ".saved.xlsx";
  const bool saved = zip.Save(cf::U16(out));
  r.seconds = cf::bench::Seconds(start);
  r.peakMiB = cf::bench::PeakMiB();
  cf::RemoveFile(out);
  return saved;
}

// Open, every worksheet read into its tree, marked changed, written back as
// text, and saved.
bool Rewritten(const std::string& path, Run& r) {
  const auto start = std::chrono::steady_clock::now();
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  const int sheets = cf::RewriteWorksheets(zip);
  const std::string out = path + ".saved.xlsx";
  const bool saved = sheets > 0 && zip.Save(cf::U16(out));
  r.seconds = cf::bench::Seconds(start);
  r.peakMiB = cf::bench::PeakMiB();
  cf::RemoveFile(out);
  return saved;
}

// xlsx-roundtrip [--rewrite] IN OUT as a process of its own: its wall time
// and its peak from its resource usage.
bool WholeProcess(const std::string& path, bool rewrite, Run& r) {
  const std::string out = path + ".tool.xlsx";
  std::vector<std::string> args = {CELLFORGE_ROUNDTRIP_TOOL};
  if (rewrite) args.push_back("--rewrite");
  args.push_back(path);
  args.push_back(out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ok = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.seconds = cf::bench::Seconds(start);
  r.peakMiB = usage.ru_maxrss / 1024;
  cf::RemoveFile(out);
  return ok;
}

struct Book {
  explicit Book(std::string p) : path(std::move(p)) {}
  std::string path;
  double fileMiB = 0, sheetMB = 0;
  Best floor, untouched, rewritten, toolUntouched, toolRewrite;
};

bool Measure(Book& b) {
  struct stat st {};
  if (stat(b.path.c_str(), &st) != 0) return false;
  b.fileMiB = st.st_size / 1048576.0;
  {
    CXlsxZip zip;
    zip.SetOptions(0);
    if (!zip.Open(cf::U16(b.path))) return false;
    for (size_t i = 0; i < zip.GetCount(); ++i) {
      const CXmlsEntry* part = zip.GetEntry(i);
      if (part->GetFullName().rfind(u"xl/worksheets/sheet", 0) == 0) b.sheetMB += part->GetZipInfo().uncompressed_size / 1e6;
    }
  }
  return BestOf(b.floor, [&](Run& r) { return Floor(b.path, r); }) &&
         BestOf(b.untouched, [&](Run& r) { return Untouched(b.path, r); }) &&
         BestOf(b.rewritten, [&](Run& r) { return Rewritten(b.path, r); }) &&
         BestOf(b.toolUntouched, [&](Run& r) { return WholeProcess(b.path, false, r); }) &&
         BestOf(b.toolRewrite, [&](Run& r) { return WholeProcess(b.path, true, r); });
}

void Print(const Book& b) {
  const double floor = b.floor.best.seconds;
  std::printf("%s: %.1f MiB compressed, %.1f MB of sheet XML; best of %d runs, each in its own process\n",
              b.path.c_str(), b.fileMiB, b.sheetMB, kRuns);
  std::printf("  floor (inflate + deflate level 1):  %.3f s\n", floor);
  const auto untouched = [&](const char* what, const Run& r) {
    std::printf("  %-35s %.3f s = %.2fx the floor (aim 1.2x); peak %ld MiB = compressed + %.1f MiB (aim 64)\n", what,
                r.seconds, r.seconds / floor, r.peakMiB, r.peakMiB - b.fileMiB);
  };
  const auto rewritten = [&](const char* what, const Run& r) {
    std::printf("  %-35s %.3f s = %.2fx the floor (aim 2x); peak %ld MiB = %.2fx the sheet XML (aim 3x)\n", what,
                r.seconds, r.seconds / floor, r.peakMiB, r.peakMiB * 1048576.0 / (b.sheetMB * 1e6));
  };
  untouched("open + save, untouched:", b.untouched.best);
  rewritten("open, rewrite the sheet, save:", b.rewritten.best);
  untouched("xlsx-roundtrip IN OUT:", b.toolUntouched.best);
  rewritten("xlsx-roundtrip --rewrite IN OUT:", b.toolRewrite.best);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_package_open_save [WORKBOOK.xlsx ...]", {}, size_t(argc), named))
    return 2;
  std::vector<Book> books;
  for (const std::string& path : named) books.emplace_back(path);
  if (books.empty()) {
    if (!cf::bench::MakeBenchWorkbook("bench-100k.xlsx", 100000) ||
        !cf::bench::MakeBenchWorkbook("bench-400k.xlsx", 400000))
      return 1;
    books.emplace_back("bench-100k.xlsx");
    books.emplace_back("bench-400k.xlsx");
  }
  for (Book& b : books) {
    if (!Measure(b)) {
      std::fprintf(stderr, "%s: a measurement failed\n", b.path.c_str());
      return 1;
    }
    Print(b);
  }
  if (books.size() >= 2) {
    // Linear: time and peak grow as the sheet XML does.
    const Book& a = books.front();
    const Book& z = books.back();
    const auto growth = [](const Best& from, const Best& to) {
      return std::pair{to.best.seconds / from.best.seconds, double(to.best.peakMiB) / from.best.peakMiB};
    };
    const double floorTime = z.floor.best.seconds / a.floor.best.seconds;
    const auto [time, peak] = growth(a.rewritten, z.rewritten);
    const auto [toolTime, toolPeak] = growth(a.toolRewrite, z.toolRewrite);
    std::printf("growth %.2fx the sheet XML: floor time %.2fx; rewrite time %.2fx, peak %.2fx; "
                "xlsx-roundtrip --rewrite time %.2fx, peak %.2fx\n",
                z.sheetMB / a.sheetMB, floorTime, time, peak, toolTime, toolPeak);
  }
  return 0;
}
