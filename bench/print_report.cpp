// Printing a 100-page report to PDF: the example's template
// (examples/make_template.py) copied into one book of 100 pages through the
// engine, each page filled as the example fills its pages; then that book's
// sheets loaded into the print document, laid out and printed to the
// default PDF printer (aim: under 1 s, peak memory under 200 MiB), in a
// process of its own, best of the runs. The peer, in the same run:
// LibreOffice's PDF export of the same book (soffice --headless
// --convert-to pdf), best of its runs.
//
// usage: bench_print_report [--pages N] [--runs N] [TEMPLATE.xlsx]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/engine_services.h"
#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"
#include "render/document/render_context.h"
#include "render/view/xls_view.h"

namespace {

struct Result {
  double loadSeconds = 0;   // the sheets read and laid out
  double printSeconds = 0;  // the pages printed
  long peakMiB = 0;
  int pages = 0;
};

void Put(IXlsObject& xls, const char16_t* ref, const cf::Variant& value) {
  xls.Cell(ref, 0, 0);
  xls.PutValue(*value.Get());
}
void PutAt(IXlsObject& xls, INT col, INT row, const cf::Variant& value) {
  xls.Pos(col, row, -1, -1);
  xls.PutValue(*value.Get());
}

// The book of `pages` pages, each a filled copy of the template's sheet.
bool MakeReport(const std::string& templ, const std::string& out, int pages) {
  auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  IXlsObject& xls = *engine.Get();
  const std::u16string target = cf::U16(out), source = cf::U16(templ);
  if (xls.OpenBook(target.c_str(), source.c_str(), nullptr) != S_OK) return false;
  for (int i = 0; i < pages; ++i) {
    if (xls.CopySheet(0, i + 1) != S_OK || xls.SheetNo(i + 1) != S_OK) return false;
    xls.PutSheetName(cf::U16("Page " + std::to_string(i + 1)).c_str());
    Put(xls, u"**Title", cf::Variant(u"Statement of account"));
    Put(xls, u"**Customer", cf::Variant(cf::U16("Customer " + std::to_string(i + 1))));
    Put(xls, u"**Date", cf::Variant(46053.0 + i));
    Put(xls, u"**Page", cf::Variant(cf::U16(std::to_string(i + 1) + " / " + std::to_string(pages))));
    Put(xls, u"**Note", cf::Variant(u"Payment within 30 days. お支払いは30日以内にお願いします。"));
    for (INT row = 5; row < 7; ++row) {
      PutAt(xls, 0, row, cf::Variant(static_cast<LONG>(row - 4)));
      PutAt(xls, 1, row, cf::Variant(cf::U16("Item " + std::to_string(i * 2 + row))));
      PutAt(xls, 2, row, cf::Variant(static_cast<LONG>(i % 7 + 1)));
      PutAt(xls, 3, row, cf::Variant(4.8 + i));
    }
  }
  if (xls.DelSheet(0, 1) != S_OK) return false;
  return xls.CloseBook(1) == S_OK;
}

bool PrintOurs(const std::string& book, const std::string& pdf, Result& r) {
  cf::RegisterFontMeasure(&cf::render::ScreenFontMeasure());
  const auto start = std::chrono::steady_clock::now();
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  CXlsView view(engine.Get());
  const std::u16string file = cf::U16(book);
  if (engine->ReadBook(file.c_str(), nullptr) != S_OK) return false;
  std::vector<std::u16string> names;
  for (INT n = 0;; ++n) {
    cf::Bstr name;
    if (engine->GetSheetName(n, name.Put()) != S_OK) break;
    names.emplace_back(name.View());
  }
  engine->CloseBook(1);
  view.PrepareDocument(-1);
  for (size_t i = 0; i < names.size(); ++i) view.PrepareDocument(static_cast<int32_t>(i));
  // The book is read once: its first sheet opens it, the others follow.
  view.BeginLoad();
  for (size_t i = 0; i < names.size(); ++i)
    view.LoadSheet(i == 0 ? file.c_str() : nullptr, names[i].c_str(), static_cast<int32_t>(i), "", 0);
  view.EndLoad();
  engine->CloseBook(0);
  view.GetAllPage(&r.pages);
  r.loadSeconds = cf::bench::Seconds(start);
  const auto printing = std::chrono::steady_clock::now();
  view.SetPrintDestination(pdf);
  if (view.ViewPrint("report", nullptr, 1) != 0) return false;
  r.printSeconds = cf::bench::Seconds(printing);
  r.peakMiB = cf::bench::PeakMiB();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long pagesArg = 100, runsArg = 5;
  std::string templ;
  int status = 0;
  if (!cf::bench::ExampleArgs(argc, argv, "bench_print_report [--pages N] [--runs N] [TEMPLATE.xlsx]",
                              {{"--pages", &pagesArg}, {"--runs", &runsArg}}, templ, status))
    return status;
  const int pages = static_cast<int>(std::min(pagesArg, 100000L)), runs = static_cast<int>(std::min(runsArg, 1000L));

  const std::string folder = std::filesystem::temp_directory_path() / ("cellforge-print-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string book = folder + "/report.xlsx", ours = folder + "/ours.pdf";
  if (!MakeReport(templ, book, pages)) {
    std::fprintf(stderr, "cannot make the %d-page report\n", pages);
    return 1;
  }

  Result best;
  std::vector<double> totals;
  for (int i = 0; i < runs; ++i) {
    Result r;
    if (!cf::bench::InChild(r, [&](Result& slot) { return PrintOurs(book, ours, slot); })) {
      std::fprintf(stderr, "the printout failed\n");
      return 1;
    }
    const double total = r.loadSeconds + r.printSeconds;
    if (totals.empty() || total < best.loadSeconds + best.printSeconds) best = r;
    totals.push_back(total);
  }
  std::sort(totals.begin(), totals.end());

  // LibreOffice, with a profile of its own made by a first run that is not counted.
  const std::string profile = "-env:UserInstallation=file://" + folder + "/lo-profile";
  const std::vector<std::string> soffice = {"/usr/bin/soffice", profile, "--headless", "--convert-to", "pdf",
                                            "--outdir", folder, book};
  cf::bench::Process theirs;
  double theirMedian = 0;
  const bool peer = cf::bench::RunProcess(soffice).ok && cf::bench::Measure(soffice, std::min(runs, 3), theirs, theirMedian);

  std::printf("%d pages (%d printed) of %s, best of %d runs (median):\n", pages, best.pages, templ.c_str(), runs);
  std::printf("  ours:        %.3f s (%.3f s): loading and layout %.3f s, printing %.3f s; peak %ld MiB\n",
              best.loadSeconds + best.printSeconds, totals[totals.size() / 2], best.loadSeconds, best.printSeconds,
              best.peakMiB);
  if (peer) {
    std::printf("  LibreOffice: %.3f s (%.3f s), peak %ld MiB\n", theirs.seconds, theirMedian, theirs.peakMiB);
  } else {
    std::printf("  LibreOffice: could not be run\n");
  }
  std::printf("  aim: under 1 s and 200 MiB\n");
  std::filesystem::remove_all(folder);
  return 0;
}
