// Read and write of the large benchmark sheets (100k and 400k rows x 10
// columns) as a worksheet element tree, in MB/s of the worksheet part:
//   - the sheet data alone, from the part's bytes: the streamed read into the
//     element tree, the tree's own memory (per cell and per row), the text
//     write, and the peak of that whole read + write;
//   - the component's road: package open, worksheet read, a change in the
//     middle, text write and save of the whole package, with its peak.
// Each measurement runs in a process of its own, so that every peak is its
// own; the 400k book shows whether time and memory grow linearly.
//
// usage: bench_worksheet_read_write [WORKBOOK.xlsx ...]
// Without arguments the 100k and 400k books are made with
// ../shared/bench/make-workbook.py into the current folder.

#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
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

// The bytes of the largest worksheet, straight from the zip (no package, no
// DOM); empty when there is none.
std::string LargestWorksheetBytes(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return {};
  std::string best;
  uint64_t bestSize = 0;
  char name[512];
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    const std::string n(name);
    if (n.rfind("xl/worksheets/sheet", 0) != 0 || info.uncompressed_size <= bestSize) continue;
    std::string bytes(static_cast<size_t>(info.uncompressed_size), '\0');
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    const int got = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    unzCloseCurrentFile(zip);
    if (got != static_cast<int>(bytes.size())) break;
    best = std::move(bytes);
    bestSize = info.uncompressed_size;
  }
  unzClose(zip);
  return best;
}

// Cells and rows of a sheet's text, counted on the text itself (so that
// counting makes no element objects).
void CountCellsAndRows(const std::string& xml, long& cells, long& rows) {
  cells = rows = 0;
  for (size_t at = xml.find("<c"); at != std::string::npos; at = xml.find("<c", at + 2)) {
    const char next = at + 2 < xml.size() ? xml[at + 2] : '\0';
    if (next == ' ' || next == '>' || next == '/') ++cells;
  }
  for (size_t at = xml.find("<row"); at != std::string::npos; at = xml.find("<row", at + 4)) ++rows;
}

// The tree's bytes for `xml` read as sheet data: the heap after the read
// (the parser's text released) minus the heap before the text was loaded.
size_t TreeBytes(const std::string& xml) {
  const size_t before = cf::bench::HeapBytes();
  auto parser = std::make_unique<CQorXml>();
  parser->Load(xml.data(), xml.size());
  auto data = std::make_unique<CT_sheetData>(*parser, nullptr);
  parser->Clear();
  const size_t after = cf::bench::HeapBytes();
  return after > before ? after - before : 0;
}

struct SheetFigures {
  double readSeconds = 0, writeSeconds = 0, mb = 0;
  size_t treeBytes = 0;
  long cells = 0, rows = 0, peakMiB = 0;
};

// The sheet data alone: load, streamed read, tree memory, text write.
bool MeasureSheetData(const std::string& path, SheetFigures& f) {
  // The heap before the part's bytes are read: once the read has released
  // them, what the heap holds beyond this is the tree.
  const size_t before = cf::bench::HeapBytes();
  std::string xml = LargestWorksheetBytes(path);
  if (xml.empty()) {
    std::fprintf(stderr, "no worksheet in %s\n", path.c_str());
    return false;
  }
  f.mb = xml.size() / 1e6;
  CountCellsAndRows(xml, f.cells, f.rows);
  auto parser = std::make_unique<CQorXml>();
  if (!parser->Load(std::move(xml))) return false;
  auto start = std::chrono::steady_clock::now();
  auto data = std::make_unique<CT_sheetData>(*parser, nullptr);
  f.readSeconds = cf::bench::Seconds(start);
  const size_t after = cf::bench::HeapBytes();
  f.treeBytes = after > before ? after - before : 0;
  data->SetDirty();
  start = std::chrono::steady_clock::now();
  if (!data->WriteXmlTempFile(*parser)) return false;
  f.writeSeconds = cf::bench::Seconds(start);
  f.peakMiB = cf::bench::PeakMiB();
  return true;
}

void PrintSheetData(const SheetFigures& f, int runs) {
  std::printf(
      "  sheet data alone: %.1f MB, %ld rows, %ld cells (best of %d runs)\n"
      "    streamed read:  %.3f s, %.1f MB/s\n"
      "    text write:     %.3f s, %.1f MB/s\n"
      "    element tree:   %.1f MB (%.1f bytes per cell, rows included)\n"
      "    peak of read + write: %ld MiB (%.2fx the sheet XML)\n",
      f.mb, f.rows, f.cells, runs, f.readSeconds, f.mb / f.readSeconds, f.writeSeconds, f.mb / f.writeSeconds,
      f.treeBytes / 1e6, double(f.treeBytes) / f.cells, f.peakMiB, f.peakMiB * 1048576.0 / (f.mb * 1e6));
}

// What a row costs on its own: the same number of rows as the benchmark
// sheet writes them, without cells.
bool MeasureRowCost(long rows) {
  std::string xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (long r = 1; r <= rows; ++r) xml += "<row r=\"" + std::to_string(r) + "\" spans=\"1:10\"/>";
  xml += "</sheetData></worksheet>";
  const size_t bytes = TreeBytes(xml);
  std::printf("    a row alone:    %.1f bytes (r, spans; no cells)\n", double(bytes) / rows);
  return true;
}

// The component's road through the package.
bool MeasurePackage(const std::string& path) {
  CXlsxZip zip;
  auto start = std::chrono::steady_clock::now();
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  std::printf("  package open: %.3f s, peak %ld MiB\n", cf::bench::Seconds(start), cf::bench::PeakMiB());
  size_t bytes = 0;
  CXmlsEntry* part = LargestWorksheet(zip, bytes);
  if (!part || !part->GetParser().IsLoaded()) {
    std::fprintf(stderr, "no streamed worksheet\n");
    return false;
  }
  const double mb = bytes / 1e6;

  start = std::chrono::steady_clock::now();
  auto sheet = std::make_unique<CT_worksheet>(*part, nullptr, &part->GetParser());
  const double read = cf::bench::Seconds(start);
  std::printf("  worksheet read (streamed): %.3f s, %.1f MB/s of %.1f MB, %d rows, peak %ld MiB\n", read, mb / read,
              mb, sheet->m_sheetData->GetRowCount(), cf::bench::PeakMiB());

  // A cell in the middle of the sheet and a new row inserted there.
  start = std::chrono::steady_clock::now();
  CT_sheetData* data = sheet->m_sheetData;
  const int32_t middle = data->GetRowCount() / 2;
  for (int32_t i = 0; i < 1000; ++i) {
    CT_c* cell = data->GetRow(middle + i * 7, 1)->GetCell(11, 1);
    cell->m_direct = 1;
    cell->m_directValue = i;
    cell->SetDirty();
  }
  std::printf("  1000 cells found or created in the middle: %.3f ms\n", cf::bench::Seconds(start) * 1e3);

  start = std::chrono::steady_clock::now();
  if (!sheet->WriteText(part, part->GetParser())) {
    std::fprintf(stderr, "write failed\n");
    return false;
  }
  const double write = cf::bench::Seconds(start);
  std::printf("  worksheet write (text): %.3f s, %.1f MB/s\n", write, mb / write);

  start = std::chrono::steady_clock::now();
  const std::string saved = path + ".saved.xlsx";
  if (!zip.Save(cf::U16(saved))) {
    std::fprintf(stderr, "save failed\n");
    return false;
  }
  std::printf("  package save: %.3f s, peak %ld MiB\n", cf::bench::Seconds(start), cf::bench::PeakMiB());
  cf::RemoveFile(saved);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> books;
  if (!cf::bench::ParseArgs(argc, argv, "bench_worksheet_read_write [WORKBOOK.xlsx ...]", {}, size_t(argc), books))
    return 2;
  if (books.empty()) {
    if (!cf::bench::MakeBenchWorkbook("bench-100k.xlsx", 100000) ||
        !cf::bench::MakeBenchWorkbook("bench-400k.xlsx", 400000))
      return 1;
    books = {"bench-100k.xlsx", "bench-400k.xlsx"};
  }
  std::vector<SheetFigures> figures;
  bool ok = true;
  constexpr int kRuns = 3;
  for (const std::string& book : books) {
    std::printf("%s\n", book.c_str());
    // The machine is shared: the best of a few runs, each in a fresh process.
    SheetFigures best;
    int runs = 0;
    for (int i = 0; i < kRuns; ++i) {
      SheetFigures f;
      if (!cf::bench::InChild(f, [&](SheetFigures& out) { return MeasureSheetData(book, out); })) continue;
      if (runs++ == 0) {
        best = f;
      } else {
        best.readSeconds = std::min(best.readSeconds, f.readSeconds);
        best.writeSeconds = std::min(best.writeSeconds, f.writeSeconds);
        best.peakMiB = std::min(best.peakMiB, f.peakMiB);
      }
    }
    if (runs == 0) {
      ok = false;
    } else {
      PrintSheetData(best, runs);
      figures.push_back(best);
      int done = 0;
      ok = cf::bench::InChild(done, [&](int&) { return MeasureRowCost(best.rows); }) && ok;
    }
    int done = 0;
    ok = cf::bench::InChild(done, [&](int&) { return MeasurePackage(book); }) && ok;
  }
  if (figures.size() >= 2) {
    // Linear growth: the figures per cell stay when the sheet grows.
    const SheetFigures& a = figures.front();
    const SheetFigures& b = figures.back();
    const double cells = double(b.cells) / a.cells;
    std::printf("growth %.1fx the cells: read time %.2fx, write time %.2fx, tree %.2fx, peak %.2fx\n", cells,
                b.readSeconds / a.readSeconds, b.writeSeconds / a.writeSeconds, double(b.treeBytes) / a.treeBytes,
                double(b.peakMiB) / a.peakMiB);
  }
  return ok ? 0 : 1;
}
