// Element-tree read and text write of the large benchmark sheet: the sheet
// streamed from the pull parser and read from the DOM into a generic element
// tree, and the tree written back as text, each in MB/s of sheet XML.
//
// usage: bench_element_tree [WORKBOOK.xlsx]
// Without an argument the 100k x 10 workbook is made with
// ../shared/bench/make-workbook.py into the current folder.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/element_base.h"
#include "platform/win/text.h"

namespace {

size_t CountElements(const CXlsxBase& e) {
  size_t n = 1;
  for (int i = 0; i < e.GetChildEntryCount(); ++i) n += CountElements(*e.GetChildEntry(i));
  for (int i = 0; i < e.GetChildCount(); ++i) n += CountElements(*e.GetChild(i));
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_element_tree [WORKBOOK.xlsx]", {}, 1, named)) return 2;
  const std::string path = named.empty() ? std::string("bench-data.xlsx") : named[0];
  if (named.empty() && !cf::bench::MakeBenchWorkbook(path, 100000)) return 1;
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, path)) return 1;
  // The largest streamed part is the sheet.
  CXmlsEntry* sheet = nullptr;
  size_t bytes = 0;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* part = zip.GetEntry(i);
    if (!part->IsXml() || !part->GetParser().IsLoaded()) continue;
    std::string text;
    part->GetDocument().Save(text);
    if (text.size() > bytes) {
      bytes = text.size();
      sheet = part;
    }
  }
  if (!sheet) {
    std::fprintf(stderr, "no streamed sheet in %s\n", path.c_str());
    return 1;
  }
  const double mb = bytes / 1e6;
  std::printf("%s: %.1f MB of XML; package open, peak %ld MiB\n", cf::U8(sheet->GetFullName()).c_str(), mb,
              cf::bench::PeakMiB());

  CQorXml& parser = sheet->GetParser();
  auto start = std::chrono::steady_clock::now();
  parser.BeginParse();
  parser.ReadNext(1);
  auto streamed = std::make_unique<CXlsxBase>();
  if (!streamed->ReadFromParser(parser)) {
    std::fprintf(stderr, "streamed read failed\n");
    return 1;
  }
  const double streamRead = cf::bench::Seconds(start);
  std::printf("read from the pull parser: %.3f s (%.1f MB/s), %zu elements, peak %ld MiB\n", streamRead,
              mb / streamRead, CountElements(*streamed), cf::bench::PeakMiB());

  start = std::chrono::steady_clock::now();
  if (!streamed->WriteXmlTempFile(parser)) {
    std::fprintf(stderr, "text write failed\n");
    return 1;
  }
  const double write = cf::bench::Seconds(start);
  std::printf("text write: %.3f s (%.1f MB/s)\n", write, mb / write);

  start = std::chrono::steady_clock::now();
  streamed.reset();
  std::printf("tree delete: %.3f s\n", cf::bench::Seconds(start));

  start = std::chrono::steady_clock::now();
  auto fromDom = std::make_unique<CXlsxBase>();
  if (!fromDom->GetElementData(sheet->GetRoot())) {
    std::fprintf(stderr, "DOM read failed\n");
    return 1;
  }
  const double domRead = cf::bench::Seconds(start);
  std::printf("read from the DOM: %.3f s (%.1f MB/s), peak %ld MiB\n", domRead, mb / domRead, cf::bench::PeakMiB());
  return 0;
}
