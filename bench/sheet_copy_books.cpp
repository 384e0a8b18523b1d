// A page of the example report (its template filled by the example program:
// values, a table of items, a logo and a text box) copied into another book
// that already holds N pages, as the join of page books does, one copy after
// another: the time of each copy, at several N, beside the in-book copy of
// the same sheet into the same book (the same path with nothing to remap).
//
// usage: bench_sheet_copy_books [--pages N] [REPORT.xlsx]
//        (without REPORT, the example program makes one from the example
//        template)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

// Makes the example report (the example template filled, three pages).
bool MakeReport(const std::string& path) {
  if (cf::FileExists(path)) return true;
  const std::string templ = path + ".template.xlsx";
  const std::string logo = std::string(CELLFORGE_BENCH_DIR) + "/../examples/logo.png";
  // No shell: the paths go to the programs as arguments of their own.
  const bool made = cf::bench::MakeExampleTemplate(templ) &&
                    cf::bench::RunProcess({CELLFORGE_EXAMPLE_PROGRAM, templ, logo, path}, true).ok;
  cf::RemoveFile(templ);
  if (!made) std::fprintf(stderr, "cannot make the example report %s\n", path.c_str());
  return made;
}

struct Timing {
  double first = 0;   // ms, the first copy into the book
  double median = 0;  // ms, of the copies
};

// `copies` copies of the page into a book of `pages` pages (in-book: the
// page's own book, grown to that many copies first; else a new book grown
// with copies of the page).
bool Run(const std::string& report, bool inBook, int pages, int copies, Timing& timing) {
  CXlsxZip sourceZip;
  CXlsxBookData sourceBook;
  if (!cf::bench::OpenWorkbook(sourceZip, report) || !sourceBook.Load(sourceZip)) return false;
  CXlsxSheetData* page = sourceBook.GetSheet(0);
  if (!page) return false;
  CXlsxZip zip;
  CXlsxBookData fresh;
  CXlsxBookData& book = inBook ? sourceBook : fresh;
  if (!inBook && !cf::bench::NewBookSheet(zip, fresh)) return false;
  // Each copy under a name of its own, as the join names the page sheet
  // before it copies it (the rename in the small page book not timed).
  const std::u16string pageName = page->GetName();
  int copied = 0;
  const auto name = [&] {
    const std::u16string next = u"Page " + cf::U16(std::to_string(++copied));
    return inBook || sourceBook.RenameSheet(page->GetName(), next) ? next : std::u16string();
  };
  const auto copy = [&](const std::u16string& as) {
    if (as.empty()) return false;
    if (inBook) return book.AddSheet(as, -1, pageName) != 0;
    return CopySheetToBook(*page, book, book.GetSheetCount(), cf::U16(report)) != nullptr;
  };
  while (book.GetSheetCount() < pages + 1) {
    if (!copy(name())) return false;
  }
  std::vector<double> ms;
  for (int i = 0; i < copies; ++i) {
    const std::u16string as = name();
    const auto t = std::chrono::steady_clock::now();
    if (!copy(as)) return false;
    ms.push_back(cf::bench::Seconds(t) * 1000);
  }
  timing.first = ms.front();
  std::sort(ms.begin(), ms.end());
  timing.median = ms[ms.size() / 2];
  // The book still saves whole.
  return book.Save() != 0;
}

}  // namespace

int main(int argc, char** argv) {
  long pageCount = 100;
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_sheet_copy_books [--pages N] [REPORT.xlsx]",
                            {{"--pages", &pageCount}}, 1, named))
    return 2;
  const std::string report = named.empty() ? std::string("bench-report.xlsx") : named[0];
  if (!MakeReport(report)) return 1;
  const int most = static_cast<int>(std::clamp(pageCount, 1L, 2000L));
  constexpr int kCopies = 21;
  std::printf("copies of the first page of %s, %d each, median (first) in ms\n", report.c_str(), kCopies);
  std::printf("%8s %22s %22s\n", "pages", "into another book", "within its book");
  for (const int pages : {most / 4, most / 2, most, most * 2}) {
    Timing across, within;
    if (!Run(report, false, pages, kCopies, across) || !Run(report, true, pages, kCopies, within)) {
      std::fprintf(stderr, "a copy failed at %d pages\n", pages);
      return 1;
    }
    std::printf("%8d %13.3f (%6.3f) %13.3f (%6.3f)\n", pages, across.median, across.first, within.median,
                within.first);
  }
  return 0;
}
