// A report of 100 pages through the control, next to the same work done
// straight through the engine in the same run: the example's template
// (examples/make_template.py) started with StartFile; per page PageBegin,
// 20 values, PageEnd; the page books stay open, as they do until the
// output. The engine's side takes a page file and opens the template into
// it per page, finds and selects the sheet, and puts the same 20 values.
// Each side runs in a process of its own (best of the runs); the heap held
// by the open page books is measured when the last page has ended.
//
// usage: bench_control_report [--pages N] [--runs N] [TEMPLATE.xlsx]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/example_pages.h"
#include "engine/engine_services.h"
#include "engine/xls_object.h"
#include "foundation/temp_file.h"
#include "host/sheetcast.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "render/document/render_context.h"

namespace {

constexpr char16_t kSheet[] = u"Template";

struct Result {
  double seconds = 0;     // start to the last PageEnd
  double heapMiB = 0;     // heap held then, beyond what was held before the start
  double perPageMiB = 0;  // the same per open page book
  long peakMiB = 0;
};

bool ThroughEngine(const std::string& templ, int pages, Result& r) {
  // As the control does at its start: the engine measures fonts from the files.
  cf::RegisterFontMeasure(&cf::render::ScreenFontMeasure());
  const size_t heapBefore = cf::bench::HeapBytes();
  const auto start = std::chrono::steady_clock::now();
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  const std::u16string source = cf::U16(templ);
  std::vector<std::pair<INT, std::string>> books;
  for (int page = 0; page < pages; ++page) {
    const std::string file = MakeTempFileName();
    INT id = 0, version = 0, sheet = 0;
    if (file.empty() || engine->OpenBook(cf::U16(file).c_str(), source.c_str(), &id) != 0 ||
        engine->GetVersion(&version) != 0 || engine->GetSheetNo(kSheet, &sheet) != 0 || engine->SheetNo(sheet) != 0 ||
        !cf::bench::FillExamplePage(*engine.Get(), page))
      return false;
    books.emplace_back(id, file);
  }
  r.seconds = cf::bench::Seconds(start);
  r.heapMiB = (static_cast<double>(cf::bench::HeapBytes()) - static_cast<double>(heapBefore)) / (1 << 20);
  r.perPageMiB = r.heapMiB / pages;
  r.peakMiB = cf::bench::PeakMiB();
  for (const auto& [id, file] : books) {
    engine->SelectBook(id);
    engine->CloseBook(0);
    cf::RemoveFile(file);
  }
  return true;
}

bool ThroughControl(const std::string& templ, int pages, Result& r) {
  const size_t heapBefore = cf::bench::HeapBytes();
  const auto start = std::chrono::steady_clock::now();
  cf::ComPtr<CSheetcast> control = CSheetcast::Create();
  if (!control) return false;
  IXlsObject* engine = nullptr;
  control->GetXlsObject(&engine);
  const cf::Bstr file(cf::U16(templ)), sheet(kSheet), one(u"1");
  if (control->put_FileName(file.Get()) != S_OK || control->StartFile() != S_OK) return false;
  for (int page = 0; page < pages; ++page) {
    if (control->PageBegin(sheet.Get(), one.Get()) != S_OK || !cf::bench::FillExamplePage(*engine, page) || control->PageEnd() != S_OK)
      return false;
  }
  r.seconds = cf::bench::Seconds(start);
  r.heapMiB = (static_cast<double>(cf::bench::HeapBytes()) - static_cast<double>(heapBefore)) / (1 << 20);
  r.perPageMiB = r.heapMiB / pages;
  r.peakMiB = cf::bench::PeakMiB();
  control.Reset();  // the page books closed and their files deleted
  return true;
}

// The best of `runs` runs, each in a process of its own.
template <class Run>
bool Best(Run run, const std::string& templ, int pages, int runs, Result& best, double& median) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    Result r;
    if (!cf::bench::InChild(r, [&](Result& slot) { return run(templ, pages, slot); })) return false;
    if (times.empty() || r.seconds < best.seconds) best = r;
    times.push_back(r.seconds);
  }
  std::sort(times.begin(), times.end());
  median = times[times.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long pagesArg = 100, runsArg = 5;
  std::string templ;
  int status = 0;
  if (!cf::bench::ExampleArgs(argc, argv, "bench_control_report [--pages N] [--runs N] [TEMPLATE.xlsx]",
                              {{"--pages", &pagesArg}, {"--runs", &runsArg}}, templ, status))
    return status;
  const int pages = static_cast<int>(std::min(pagesArg, 100000L)), runs = static_cast<int>(std::min(runsArg, 1000L));

  Result engine, control;
  double engineMedian = 0, controlMedian = 0;
  if (!Best(ThroughEngine, templ, pages, runs, engine, engineMedian) ||
      !Best(ThroughControl, templ, pages, runs, control, controlMedian)) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("%d pages of %s, best of %d runs each (median):\n", pages, templ.c_str(), runs);
  std::printf("  through the engine:   %.4f s (%.4f s), heap of the open books %.1f MiB (%.3f MiB a page), peak %ld MiB\n",
              engine.seconds, engineMedian, engine.heapMiB, engine.perPageMiB, engine.peakMiB);
  std::printf("  through ISheetcast:   %.4f s (%.4f s), heap of the open books %.1f MiB (%.3f MiB a page), peak %ld MiB\n",
              control.seconds, controlMedian, control.heapMiB, control.perPageMiB, control.peakMiB);
  std::printf("  time: %.2fx the engine's (aim at most 2x); the control's own heap per open page book: %.3f MiB "
              "(aim at most 2 MiB)\n",
              control.seconds / engine.seconds, control.perPageMiB - engine.perPageMiB);
  return 0;
}
