// The print document: a report of N pages (the one-page template of
// make-workbook.py --template copied N times through the engine, 20 values
// put on each copy) loaded sheet by sheet into the view and paginated for
// the default PDF printer, as the preview loads a report. Timed for 50, 100
// and 200 pages (linear in the pages), each in a process of its own, with
// the pagination alone beside it (the layout of the loaded sheets again);
// the snapshot's memory (page store and the heap of the sheet documents) is
// set beside the pages' cell data: their worksheet parts as text, and the
// heap the engine holds for the book once read.
//
// usage: bench_view_pagination [TEMPLATE.xlsx]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "foundation/package.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"
#include "render/view/xls_view.h"

namespace {

constexpr int kValueRows = 10;  // rows 7..16, columns E and F of the table area

bool Ok(HRESULT hr, const char* call) {
  if (hr == S_OK) return true;
  std::fprintf(stderr, "bench_view_pagination: %s failed with %d\n", call, static_cast<int>(hr));
  return false;
}

// The report of `pages` copies of the template's sheet.
bool MakeReport(const std::string& templ, const std::string& out, int pages) {
  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  IXlsObject& xls = *engine.Get();
  if (!Ok(xls.OpenBook(cf::U16(out).c_str(), cf::U16(templ).c_str(), nullptr), "OpenBook")) return false;
  for (int page = 1; page <= pages; ++page) {
    if (!Ok(xls.CopySheet(0, page), "CopySheet") || !Ok(xls.SheetNo(page), "SheetNo") ||
        !Ok(xls.PutSheetName(cf::U16("Page " + std::to_string(page)).c_str()), "PutSheetName"))
      return false;
    for (int r = 0; r < kValueRows; ++r) {
      for (int c = 4; c <= 5; ++c) {
        if (!Ok(xls.Pos(c, 6 + r, -1, -1), "Pos") ||
            !Ok(xls.PutValue(*cf::Variant(static_cast<double>(page * 100 + r * 2 + c)).Get()), "PutValue"))
          return false;
      }
    }
  }
  return Ok(xls.DelSheet(0, 1), "DelSheet") && Ok(xls.CloseBook(1), "CloseBook");
}

// The bytes of the report's worksheet parts, as text.
size_t WorksheetBytes(const std::string& path) {
  CXlsxZip zip;
  if (!zip.Open(cf::U16(path))) return 0;
  size_t bytes = 0;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* entry = zip.GetEntry(i);
    if (!entry || entry->GetFullName().find(u"xl/worksheets/sheet") != 0 || !entry->IsXml()) continue;
    std::string text;
    if (entry->GetDocument().Save(text) == S_OK) bytes += text.size();
  }
  return bytes;
}

// The heap the engine holds for the report's book once read: the pages'
// cells as the model keeps them.
// Its time is the floor of the load: the book must be read before any sheet.
struct BookResult {
  uint64_t bytes = 0;
  double seconds = 0;
};

bool MeasureBook(const std::string& report, BookResult& result) {
  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  const size_t before = cf::bench::HeapBytes();
  const auto start = std::chrono::steady_clock::now();
  INT id = 0;
  if (!Ok(engine->ReadBook(cf::U16(report).c_str(), &id), "ReadBook")) return false;
  result.seconds = cf::bench::Seconds(start);
  const size_t after = cf::bench::HeapBytes();
  result.bytes = after > before ? after - before : 0;
  return Ok(engine->CloseBook(1), "CloseBook");
}

struct Result {
  double load = 0;      // load + paginate, seconds
  double layout = 0;    // paginate again, seconds
  int32_t pages = 0;
  uint64_t storeBytes = 0;
  uint64_t documentBytes = 0;
};

bool Measure(const std::string& report, int sheets, Result& result) {
  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  CXlsView view(engine.Get());
  const size_t heapBefore = cf::bench::HeapBytes();
  const auto start = std::chrono::steady_clock::now();
  if (view.PrepareDocument(-1) != S_OK) return false;
  for (int i = 0; i < sheets; ++i) view.PrepareDocument(i);
  view.BeginLoad();
  const std::u16string file = cf::U16(report);
  for (int i = 0; i < sheets; ++i) {
    const std::u16string name = cf::U16("Page " + std::to_string(i + 1));
    view.LoadSheet(file.c_str(), name.c_str(), i, "", 0);  // 0 reads the book, the others follow in it
  }
  view.EndLoad();
  result.load = cf::bench::Seconds(start);
  engine->CloseBook(1);
  const size_t heapAfter = cf::bench::HeapBytes();
  const auto again = std::chrono::steady_clock::now();
  view.LayOutDocument(0);
  result.layout = cf::bench::Seconds(again);
  view.GetAllPage(&result.pages);
  result.storeBytes = view.GetPageStore().End();
  result.documentBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_view_pagination [TEMPLATE.xlsx]", {}, 1, named)) return 2;
  const std::string templ = named.empty() ? std::string("bench-template.xlsx") : named[0];
  if (named.empty() && !cf::bench::MakeTemplateWorkbook(templ)) return 1;
  std::printf("%-6s %10s %10s %10s %7s %10s %10s %10s %10s\n", "sheets", "load+pag s", "read s", "paginate s", "pages",
              "store KiB", "heap KiB", "xml KiB", "book KiB");
  for (const int sheets : {50, 100, 200}) {
    const std::string report = "bench-view-report-" + std::to_string(sheets) + ".xlsx";
    if (!MakeReport(templ, report, sheets)) return 1;
    const size_t cellBytes = WorksheetBytes(report);
    Result best;
    best.load = 1e9;
    for (int run = 0; run < 3; ++run) {
      Result r;
      if (!cf::bench::InChild(r, [&](Result& out) { return Measure(report, sheets, out); })) return 1;
      if (r.load < best.load) best = r;
    }
    BookResult book;
    book.seconds = 1e9;
    for (int run = 0; run < 3; ++run) {
      BookResult r;
      if (!cf::bench::InChild(r, [&](BookResult& out) { return MeasureBook(report, out); })) return 1;
      if (r.seconds < book.seconds) book = r;
    }
    std::printf("%-6d %10.4f %10.4f %10.5f %7d %10.1f %10.1f %10.1f %10.1f\n", sheets, best.load, book.seconds,
                best.layout, best.pages, best.storeBytes / 1024.0, best.documentBytes / 1024.0, cellBytes / 1024.0,
                book.bytes / 1024.0);
    std::remove(report.c_str());
  }
  return 0;
}
