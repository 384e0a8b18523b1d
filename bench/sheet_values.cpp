// Cell values put through the workbook model: N values (integers, numbers or
// texts) into one column of a new sheet, its rows made top-down and
// bottom-up, then saved; N rows made in a band between N rows that stay;
// and a new column filled into the rows of the benchmark workbook, top-down
// and bottom-up. Sizes double so that the growth shows (linear: twice the
// values, about twice the time). Next to it openpyxl doing the same puts and
// save, as a peer. Each measurement runs in a process of its own.
//
// usage: bench_sheet_values [--rows N]   (N: the largest size, 100000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

enum class Kind { kInteger, kNumber, kText };

const char* KindName(Kind kind) {
  return kind == Kind::kInteger ? "integers" : kind == Kind::kNumber ? "numbers" : "texts";
}

struct Measurement {
  double put = 0;
  double save = 0;
  long peakMiB = 0;
};

CellValueRecord Value(Kind kind, long i) {
  CellValueRecord r;
  switch (kind) {
    case Kind::kInteger:
      r.type = CellValueRecord::kInteger;
      r.integer = static_cast<int32_t>(i);
      break;
    case Kind::kNumber:
      r.type = CellValueRecord::kNumber;
      r.number = i + 0.25;
      break;
    case Kind::kText:
      r.type = CellValueRecord::kString;
      r.text = u"text " + cf::U16(std::to_string(i));
      break;
  }
  return r;
}

// Puts n values into column `col` of the sheet, rows 1..n (0-based row
// `first` on), top-down or bottom-up. False when a put failed.
bool Fill(CXlsxSheetData& sheet, int32_t col, long first, long n, bool bottomUp, Kind kind) {
  for (long k = 0; k < n; ++k) {
    const long i = bottomUp ? n - 1 - k : k;
    const char* reason = nullptr;
    if (!sheet.PutValue(col, static_cast<int32_t>(first + i), Value(kind, i), &reason)) {
      std::fprintf(stderr, "put failed: %s\n", reason ? reason : "?");
      return false;
    }
  }
  return true;
}

bool Save(CXlsxBookData& book, CXlsxZip& zip, const std::string& out, Measurement& m) {
  const auto start = std::chrono::steady_clock::now();
  const bool saved = book.Save() && zip.Save(cf::U16(out));
  m.save = cf::bench::Seconds(start);
  m.peakMiB = cf::bench::PeakMiB();
  cf::RemoveFile(out);
  return saved;
}

// A new workbook with one sheet, n values put into column A.
bool NewSheet(long n, bool bottomUp, Kind kind, Measurement& m) {
  CXlsxZip zip;
  CXlsxBookData book;
  CXlsxSheetData* sheet = cf::bench::NewBookSheet(zip, book);
  if (!sheet) return false;
  const auto start = std::chrono::steady_clock::now();
  if (!Fill(*sheet, 0, 0, n, bottomUp, kind)) return false;
  m.put = cf::bench::Seconds(start);
  return Save(book, zip, "sheet-values-new.xlsx", m);
}

// A new sheet with n/2 rows above and n/2 below a band of n rows, the band
// then filled (measured).
bool Band(long n, bool bottomUp, Measurement& m) {
  CXlsxZip zip;
  CXlsxBookData book;
  CXlsxSheetData* sheet = cf::bench::NewBookSheet(zip, book);
  if (!sheet || !Fill(*sheet, 0, 0, n / 2, false, Kind::kInteger) || !Fill(*sheet, 0, n / 2 + n, n / 2, false, Kind::kInteger))
    return false;
  const auto start = std::chrono::steady_clock::now();
  if (!Fill(*sheet, 0, n / 2, n, bottomUp, Kind::kInteger)) return false;
  m.put = cf::bench::Seconds(start);
  return Save(book, zip, "sheet-values-band.xlsx", m);
}

// The benchmark workbook: a new column K filled into its data rows.
bool ExistingSheet(const std::string& path, long n, bool bottomUp, Measurement& m) {
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  CXlsxBookData book;
  if (!book.Load(zip)) return false;
  CXlsxSheetData* sheet = book.GetSheet(0);
  if (!sheet) return false;
  const auto start = std::chrono::steady_clock::now();
  if (!Fill(*sheet, 10, 1, n, bottomUp, Kind::kNumber)) return false;
  m.put = cf::bench::Seconds(start);
  return Save(book, zip, path + ".values.xlsx", m);
}

// openpyxl putting the same values into a new sheet and saving it, in
// seconds (put, save); false when it cannot run.
bool Openpyxl(long n, bool bottomUp, Kind kind, double& put, double& save) {
  const std::string value = kind == Kind::kInteger ? "i" : kind == Kind::kNumber ? "i + 0.25" : "'text %d' % i";
  const std::string script =
      "import time, openpyxl\n"
      "wb = openpyxl.Workbook(); ws = wb.active\n"
      "t = time.perf_counter()\n"
      "for k in range(" + std::to_string(n) + "):\n"
      "    i = " + (bottomUp ? std::to_string(n - 1) + " - k" : std::string("k")) + "\n"
      "    ws.cell(row=i + 1, column=1, value=" + value + ")\n"
      "p = time.perf_counter() - t; t = time.perf_counter()\n"
      "wb.save('sheet-values-openpyxl.xlsx')\n"
      "print(p, time.perf_counter() - t)\n";
  const std::string file = "sheet-values-openpyxl.py";
  std::ofstream(file) << script;
  FILE* pipe = popen(("/usr/bin/python3 " + file + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  const int got = std::fscanf(pipe, "%lf %lf", &put, &save);
  const int status = pclose(pipe);
  cf::RemoveFile(file);
  cf::RemoveFile("sheet-values-openpyxl.xlsx");
  return got == 2 && status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long largest = 100000;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_sheet_values [--rows N]", {{"--rows", &largest, 4}}, 0, none)) return 2;
  std::printf("values put into column A of a new sheet, then saved (each size in a process of its own)\n");
  for (const Kind kind : {Kind::kInteger, Kind::kNumber, Kind::kText}) {
    for (const bool bottomUp : {false, true}) {
      for (long n = largest / 4; n <= largest; n *= 2) {
        Measurement m;
        if (!cf::bench::InChild(m, [&](Measurement& r) { return NewSheet(n, bottomUp, kind, r); })) {
          std::fprintf(stderr, "the fill failed\n");
          return 1;
        }
        std::printf("  %-8s %-9s %7ld: put %.3f s (%.0f ns a value), save %.3f s, peak %ld MiB", KindName(kind),
                    bottomUp ? "bottom-up" : "top-down", n, m.put, m.put / n * 1e9, m.save, m.peakMiB);
        double put = 0, save = 0;
        if (n == largest && Openpyxl(n, bottomUp, kind, put, save))
          std::printf("; openpyxl put %.3f s, save %.3f s", put, save);
        std::printf("\n");
      }
    }
  }

  std::printf("integers put into a band of rows between rows above and below it, then saved\n");
  for (const bool bottomUp : {false, true}) {
    for (long n = largest / 4; n <= largest; n *= 2) {
      Measurement m;
      if (!cf::bench::InChild(m, [&](Measurement& r) { return Band(n, bottomUp, r); })) {
        std::fprintf(stderr, "the fill failed\n");
        return 1;
      }
      std::printf("  %-9s %7ld rows between 2 x %ld: put %.3f s (%.0f ns a value), save %.3f s, peak %ld MiB\n",
                  bottomUp ? "bottom-up" : "top-down", n, n / 2, m.put, m.put / n * 1e9, m.save, m.peakMiB);
    }
  }

  const std::string path = largest == 100000 ? "bench-data.xlsx" : "bench-data-" + std::to_string(largest) + ".xlsx";
  if (!cf::bench::MakeBenchWorkbook(path, largest)) return 1;
  std::printf("numbers put into a new column K of the %ld data rows of %s, then saved\n", largest, path.c_str());
  for (const bool bottomUp : {false, true}) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return ExistingSheet(path, largest, bottomUp, r); })) {
      std::fprintf(stderr, "the fill failed\n");
      return 1;
    }
    std::printf("  %-9s: put %.3f s (%.0f ns a value), save %.3f s, peak %ld MiB\n", bottomUp ? "bottom-up" : "top-down",
                m.put, m.put / largest * 1e9, m.save, m.peakMiB);
  }
  return 0;
}
