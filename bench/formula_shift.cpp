// Benchmarks of the formula reference engine: one million formulas of a
// typical shape parsed, shifted for a row insertion and rebuilt, and the
// pending-shift log bringing them up to date after a long band report.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/formula/cell_ref.h"
#include "model/formula/formula_refs.h"
#include "platform/win/text.h"

namespace {

constexpr size_t kFormulaCount = 1000000;

class BenchBook : public cf::ISheetNameLookup {
 public:
  int32_t FindSheetIdByName(std::u16string_view name) const override {
    if (cf::SheetNamesEqual(name, u"Sheet1")) return 1;
    if (cf::SheetNamesEqual(name, u"Sheet2")) return 2;
    return -1;
  }
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override {
    if (sheetId != 1 && sheetId != 2) return false;
    name = sheetId == 1 ? u"Sheet1" : u"Sheet2";
    return true;
  }
};

// =SUM(A1:A10)*$B$2+Sheet2!C3 with the rows varying down the sheet.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    t.reserve(kFormulaCount);
    for (size_t i = 0; i < kFormulaCount; ++i) {
      const int32_t row = static_cast<int32_t>(i % 1000000);
      t.push_back(u"SUM(" + CellRefText(0, row).Wide() + u":" + CellRefText(0, row + 9).Wide() + u")*$B$2+Sheet2!" +
                  CellRefText(2, row + 2).Wide());
    }
    return t;
  }();
  return texts;
}

// Parse, insert 3 rows at row 501 of Sheet1, rebuild: per formula.
void BM_ParseShiftRebuild(benchmark::State& state) {
  const BenchBook book;
  const auto& texts = Texts();
  CXlsxFormula f;
  std::u16string out;
  for (auto _ : state) {
    size_t chars = 0;
    for (const std::u16string& t : texts) {
      f.Parse(t, &book, 1);
      f.ShiftRefs(1, 0, 500, 0, 0, 0, 3, true);
      f.BuildText(out);
      chars += out.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseShiftRebuild)->Unit(benchmark::kMillisecond);

// The eager cost of one row insertion on a book of a million parsed formulas.
void BM_ShiftParsed(benchmark::State& state) {
  const BenchBook book;
  const auto& texts = Texts();
  std::vector<CXlsxFormula> formulas(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) formulas[i].Parse(texts[i], &book, 1);
  for (auto _ : state) {
    for (CXlsxFormula& f : formulas) f.ShiftRefs(1, 0, 500, 0, 0, 0, 1, true);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * formulas.size()));
}
BENCHMARK(BM_ShiftParsed)->Unit(benchmark::kMillisecond);

// A band report of 10000 row insertions, each below the last, logged; then
// every formula is brought up to date once (as at save) and rebuilt.
void BM_PendingBandReport(benchmark::State& state) {
  const BenchBook book;
  const auto& texts = Texts();
  std::vector<CXlsxFormula> formulas(texts.size());
  std::u16string out;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < texts.size(); ++i) formulas[i].Parse(texts[i], &book, 1);
    std::vector<uint64_t> versions(formulas.size(), 0);
    state.ResumeTiming();
    cf::FormulaShiftLog log;
    for (int32_t band = 0; band < 10000; ++band) log.AddShift(1, 0, 20 + band, 0, 0, 0, 1);
    size_t chars = 0;
    for (size_t i = 0; i < formulas.size(); ++i) {
      log.ApplyPending(formulas[i], versions[i]);
      formulas[i].BuildText(out);
      chars += out.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * formulas.size()));
}
BENCHMARK(BM_PendingBandReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
