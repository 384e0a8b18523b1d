// Open and save of a book of many formulas and their calculation chain
// through the workbook model, as the engine opens a template: opened and
// closed, saved untouched, saved after one value put into a new cell, and
// saved after one formula put into a new cell (which needs the chain's
// entries). Next to it the floor of the same run: the package alone opened
// and saved. Each measurement runs in a process of its own, so that its
// peak memory is its own.
//
// usage: bench_chain_open_save [--cells N] [WORKBOOK.xlsx]
// Without a workbook, chain-formulas-N.xlsx (N formulas in ten columns,
// 1000000 by default) is made in the current folder by the engine, as
// bench_engine_sheet_fill's formula job makes it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/cell_value.h"
#include "model/worksheet/sheet.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

constexpr int kColumns = 10;

std::u16string CellName(int col, long row) {
  return std::u16string(1, static_cast<char16_t>(u'A' + col)) + cf::U16(std::to_string(row + 1));
}

// The book of `cells` formulas (=A7*3+B7 and the like) with its chain.
bool MakeFormulaBook(const std::string& path, long cells) {
  if (cf::FileExists(path)) return true;
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (engine->CreateBook(cf::U16(path).c_str(), 2007, 1, nullptr) != 0) return false;
  for (long row = 0; row < cells / kColumns; ++row) {
    const std::string r = std::to_string(row + 1);
    for (int col = 0; col < kColumns; ++col) {
      const cf::Variant value(cf::U16("=A" + r + "*" + std::to_string(col + 1) + "+B" + r));
      if (engine->Cell(CellName(col, row).c_str(), 0, 0) != 0 || engine->PutValue(*value.Get()) != 0) return false;
    }
  }
  return engine->CloseBook(1) == 0;
}

enum class Job { kFloor, kOpenClose, kUntouched, kValue, kFormula };
constexpr Job kJobs[] = {Job::kFloor, Job::kOpenClose, Job::kUntouched, Job::kValue, Job::kFormula};

const char* JobName(Job job) {
  switch (job) {
    case Job::kFloor: return "floor: package open + save";
    case Job::kOpenClose: return "open + close";
    case Job::kUntouched: return "open + untouched save";
    case Job::kValue: return "open + one value + save";
    case Job::kFormula: return "open + one formula + save";
  }
  return "";
}

struct Measurement {
  double open = 0;  // package and model
  double rest = 0;  // the edit and the save, or the close
  long peakMiB = 0;
};

bool Run(const std::string& path, Job job, Measurement& m) {
  const std::string out = path + ".saved.xlsx";
  const auto start = std::chrono::steady_clock::now();
  {
    CXlsxZip zip;
    if (!cf::bench::OpenWorkbook(zip, path)) return false;
    if (job == Job::kFloor) {
      m.open = cf::bench::Seconds(start);
      const auto saving = std::chrono::steady_clock::now();
      if (!zip.Save(cf::U16(out))) return false;
      m.rest = cf::bench::Seconds(saving);
      m.peakMiB = cf::bench::PeakMiB();
      cf::RemoveFile(out);
      return true;
    }
    auto book = std::make_unique<CXlsxBookData>();
    if (!book->Load(zip)) {
      std::fprintf(stderr, "load failed: %s\n", book->LastErrorText());
      return false;
    }
    m.open = cf::bench::Seconds(start);
    const auto after = std::chrono::steady_clock::now();
    if (job == Job::kValue || job == Job::kFormula) {
      CellValueRecord r;
      r.type = job == Job::kValue ? CellValueRecord::kNumber : CellValueRecord::kFormulaNumber;
      r.number = 1;
      r.text = u"A1+1";
      if (book->GetSheet(0)->PutValue(kColumns + 1, 0, r) != 1) return false;
    }
    if (job != Job::kOpenClose && (!book->Save() || !zip.Save(cf::U16(out)))) return false;
    book.reset();
    m.rest = cf::bench::Seconds(after);
  }
  m.peakMiB = cf::bench::PeakMiB();
  cf::RemoveFile(out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long cells = 1000000;
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_chain_open_save [--cells N] [WORKBOOK.xlsx]",
                            {{"--cells", &cells, kColumns}}, 1, named))
    return 2;
  const std::string path = named.empty() ? "chain-formulas-" + std::to_string(cells) + ".xlsx" : named[0];
  // Made in a process of its own, so that the measurements start small.
  int made = 0;
  if (named.empty() && !cf::bench::InChild(made, [&](int&) { return MakeFormulaBook(path, cells); })) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  for (const Job job : kJobs) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return Run(path, job, r); })) {
      std::fprintf(stderr, "%s failed\n", JobName(job));
      return 1;
    }
    std::printf("  %-28s %.3f s (open %.3f s, then %.3f s), peak %ld MiB\n", JobName(job), m.open + m.rest, m.open,
                m.rest, m.peakMiB);
  }
  return 0;
}
