// Read and write of the large benchmark sheet (100k rows x 10 columns) as a
// worksheet element tree: streamed read, text write, a change in the middle,
// and a save of the whole package, in MB/s of the worksheet part.
//
// usage: bench_worksheet_read_write [WORKBOOK.xlsx]
// Without an argument the 100k x 10 workbook is made with
// ../shared/bench/make-workbook.py into the current folder.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

CXmlsEntry* LargestWorksheet(CXlsxZip& zip, size_t& bytes) {
  CXmlsEntry* best = nullptr;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* e = zip.GetEntry(i);
    if (e->GetFullName().rfind(u"xl/worksheets/sheet", 0) != 0 || !e->IsXml()) continue;
    const size_t size = static_cast<size_t>(e->GetZipInfo().uncompressed_size);
    if (!best || size > bytes) {
      best = e;
      bytes = size;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = cf::bench::BenchWorkbook(argc, argv, "bench-100k.xlsx");
  if (path.empty()) return 1;
  CXlsxZip zip;
  auto start = std::chrono::steady_clock::now();
  if (!cf::bench::OpenWorkbook(zip, path)) return 1;
  std::printf("package open: %.3f s, peak %ld MiB\n", cf::bench::Seconds(start), cf::bench::PeakMiB());
  size_t bytes = 0;
  CXmlsEntry* part = LargestWorksheet(zip, bytes);
  if (!part || !part->GetParser().IsLoaded()) {
    std::fprintf(stderr, "no streamed worksheet\n");
    return 1;
  }
  const double mb = bytes / 1e6;

  start = std::chrono::steady_clock::now();
  auto sheet = std::make_unique<CT_worksheet>(part->GetRoot(), nullptr, &part->GetParser());
  const double read = cf::bench::Seconds(start);
  std::printf("worksheet read (streamed): %.3f s, %.1f MB/s of %.1f MB, %d rows, peak %ld MiB\n", read, mb / read,
              mb, sheet->m_sheetData->GetRowCount(), cf::bench::PeakMiB());

  // A cell in the middle of the sheet and a new row inserted there.
  start = std::chrono::steady_clock::now();
  CT_sheetData* data = sheet->m_sheetData;
  for (int32_t i = 0; i < 1000; ++i) {
    CT_c* cell = data->GetRow(50000 + i * 7, 1)->GetCell(11, 1);
    cell->m_direct = 1;
    cell->m_directValue = i;
    cell->SetDirty();
  }
  const double edit = cf::bench::Seconds(start);
  std::printf("1000 cells found or created in the middle: %.3f ms\n", edit * 1e3);

  start = std::chrono::steady_clock::now();
  if (!sheet->WriteText(part, part->GetParser())) {
    std::fprintf(stderr, "write failed\n");
    return 1;
  }
  const double write = cf::bench::Seconds(start);
  std::printf("worksheet write (text): %.3f s, %.1f MB/s\n", write, mb / write);

  start = std::chrono::steady_clock::now();
  const std::string saved = path + ".saved.xlsx";
  if (!zip.Save(cf::U16(saved))) {
    std::fprintf(stderr, "save failed\n");
    return 1;
  }
  std::printf("package save: %.3f s, peak %ld MiB\n", cf::bench::Seconds(start), cf::bench::PeakMiB());
  cf::RemoveFile(saved);
  return 0;
}
