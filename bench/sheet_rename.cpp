// Renaming and deleting a sheet that every other sheet names: the book of
// sheet_rename.py (the sheet Data and N pages, each naming Data in 46
// places: cell formulas, validations, conditional formats, hyperlinks and a
// defined name) for N of 50, 100, 200 and 400. A rename or deletion walks
// each place once, so its time per place stays flat as the book grows.
// Beside each, from the same run, the floor: the formula work alone, every
// text parsed, marked and rebuilt once with no book around it.
//
// usage: bench_sheet_rename [--runs R]   (the books are made in the current folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

bool MakeBook(const std::string& path, int pages) {
  if (cf::FileExists(path) && cf::FileExists(path + ".texts")) return true;
  const std::string cmd = std::string("/usr/bin/python3 ") + CELLFORGE_BENCH_DIR + "/sheet_rename.py " + path + " " +
                          std::to_string(pages);
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot make %s\n", path.c_str());
  return false;
}

std::vector<std::u16string> ReadTexts(const std::string& path) {
  std::vector<std::u16string> texts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) texts.push_back(cf::U16(line));
  }
  return texts;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds of one edit on a freshly opened book; negative when it failed.
template <class Edit>
double TimeEdit(const std::string& path, Edit edit) {
  CXlsxZip zip;
  CXlsxBookData book;
  if (!cf::bench::OpenWorkbook(zip, path) || !book.Load(zip)) return -1;
  const auto start = std::chrono::steady_clock::now();
  if (!edit(book)) return -1;
  return cf::bench::Seconds(start);
}

// Seconds of the formula work alone: each text parsed, its references to
// Data marked and rebuilt under the new name.
double TimeFloor(const std::string& path, const std::vector<std::u16string>& texts) {
  CXlsxZip zip;
  CXlsxBookData book;
  if (!cf::bench::OpenWorkbook(zip, path) || !book.Load(zip)) return -1;
  const int32_t data = book.FindSheetIdByName(u"Data");
  const cf::PendingSheetNames names(&book, data, u"Q1 Data");
  std::u16string out;
  size_t changed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::u16string& text : texts) {
    CXlsxFormula formula;
    formula.Parse(text, &names, -1);
    formula.MarkSheetRefs(data);
    formula.BuildText(out);
    changed += out.size();
  }
  const double seconds = cf::bench::Seconds(start);
  return changed > 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("%6s %7s | %10s %8s | %10s %8s | %10s %8s\n", "pages", "places", "rename ms", "us/place",
              "delete ms", "us/place", "floor ms", "us/place");
  for (const int pages : {50, 100, 200, 400}) {
    const std::string path = "bench-rename-" + std::to_string(pages) + ".xlsx";
    if (!MakeBook(path, pages)) return 1;
    const std::vector<std::u16string> texts = ReadTexts(path + ".texts");
    std::vector<double> rename, remove, floor;
    for (int r = 0; r < runs; ++r) {
      rename.push_back(TimeEdit(path, [](CXlsxBookData& b) { return b.RenameSheet(u"Data", u"Q1 Data") == 1; }));
      remove.push_back(TimeEdit(path, [](CXlsxBookData& b) { return b.DeleteSheets(0, 1) == 1; }));
      floor.push_back(TimeFloor(path, texts));
      if (rename.back() < 0 || remove.back() < 0 || floor.back() < 0) {
        std::fprintf(stderr, "an edit failed on %s\n", path.c_str());
        return 1;
      }
    }
    const double places = static_cast<double>(texts.size());
    const double a = Median(rename), d = Median(remove), f = Median(floor);
    std::printf("%6d %7zu | %10.2f %8.2f | %10.2f %8.2f | %10.2f %8.2f\n", pages, texts.size(), a * 1e3,
                a * 1e6 / places, d * 1e3, d * 1e6 / places, f * 1e3, f * 1e6 / places);
  }
  return 0;
}
