// OutFile of a report through the control's own workbook automation: the
// example's template (examples/make_template.py), N pages of 20 values
// each, then OutFile, which writes the page books, joins them into one
// workbook through the in-process application and copies it to the target.
// Beside it, in the same process: the floor of the same pages saved
// without the join (each page book opened and saved again by the model),
// and a second OutFile, whose page books are already written. Each page
// count runs in a process of its own (best of the runs); the peak is the
// resident size the output added beyond what the open page books held.
// Every file is written beside its target and synced before the rename:
// with TMPDIR on a tmpfs the run folder is there and the figures leave
// the disk's syncs out.
//
// With --logo 1 each page also gets the example's logo (examples/logo.png,
// the same bytes on every page), and the output's picture parts are counted.
//
// usage: bench_join_output [--runs N] [--logo 0|1] [TEMPLATE.xlsx]
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/example_pages.h"
#include "engine/xls_interface.h"
#include "foundation/package.h"
#include "host/module.h"
#include "host/sheetcast.h"
#include "model/drawing/shape_record.h"
#include "model/workbook/book.h"
#include "platform/com/variant.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

constexpr char16_t kSheet[] = u"Template";

struct Result {
  double outFile = 0;  // the first OutFile: page books written, joined, copied
  double again = 0;    // a second OutFile of the same pages
  double floor = 0;    // each page book opened and saved by the model
  long peakBeforeMiB = 0;
  long peakAfterMiB = 0;
  long outputKiB = 0;
  int mediaParts = 0;  // the output's parts under xl/media/
};

const std::string& LogoFile() {
  static const std::string logo = std::string(CELLFORGE_BENCH_DIR) + "/../examples/logo.png";
  return logo;
}

// The files of a folder whose names begin with "CFT".
std::vector<std::string> TempFiles(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.rfind("CFT", 0) == 0) out.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool SaveWithoutJoin(const std::vector<std::string>& pages, const std::string& scratch) {
  for (size_t i = 0; i < pages.size(); ++i) {
    // Only the written page books: a name taken for a later file is still empty.
    std::vector<uint8_t> head;
    if (cf::ReadRegularFile(pages[i], uint64_t{1} << 32, head) != cf::FileReadStatus::kOk || head.empty()) continue;
    CXlsxZip zip;
    CXlsxBookData book;
    if (!cf::bench::OpenWorkbook(zip, pages[i]) || !book.Load(zip)) return false;
    const std::string out = scratch + "/floor" + std::to_string(i) + ".xlsx";
    if (!book.Save() || !zip.Save(cf::U16(out))) return false;
    cf::RemoveFile(out);
  }
  return true;
}

bool Measure(const std::string& templ, int pages, bool logo, Result& r) {
  cf::host::AttachModule();
  cf::ComPtr<CSheetcast> control = CSheetcast::Create();
  if (!control) return false;
  IXlsObject* engine = nullptr;
  control->GetXlsObject(&engine);
  const cf::Bstr file(cf::U16(templ)), sheet(kSheet), one(u"1"), logoFile(cf::U16(LogoFile())), corner(u"E1");
  if (control->put_FileName(file.Get()) != S_OK || control->StartFile() != S_OK) return false;
  for (int page = 0; page < pages; ++page) {
    if (control->PageBegin(sheet.Get(), one.Get()) != S_OK || !cf::bench::FillExamplePage(*engine, page)) return false;
    ShapeRecord shape;
    if (logo && (engine->Cell(corner.Get(), 0, 0) != 0 ||
                 engine->AddImage(logoFile.Get(), 56, 4, -1, -1, 40, 40, &shape) != S_OK))
      return false;
    if (control->PageEnd() != S_OK) return false;
  }
  const std::string scratch = cf::RunFolder();
  // The page books' files, made at each page's start and written by OutFile.
  const std::vector<std::string> pageFiles = TempFiles(scratch);
  const std::string target = scratch + "/joined.xlsx";
  const cf::Bstr targetText(cf::U16(target));
  r.peakBeforeMiB = cf::bench::CurrentMiB();
  auto start = std::chrono::steady_clock::now();
  if (control->OutFile(targetText.Get(), 2007) != S_OK) {
    LONG err = 0;
    control->get_ErrorNo(&err);
    std::fprintf(stderr, "OutFile failed: %d\n", static_cast<int>(err));
    return false;
  }
  r.outFile = cf::bench::Seconds(start);
  r.peakAfterMiB = cf::bench::PeakMiB();
  std::vector<uint8_t> bytes;
  cf::ReadRegularFile(target, uint64_t{1} << 32, bytes);
  r.outputKiB = static_cast<long>(bytes.size() / 1024);
  CXlsxZip joined;
  if (!cf::bench::OpenWorkbook(joined, target)) return false;
  for (size_t i = 0; i < joined.GetCount(); ++i)
    r.mediaParts += joined.GetEntry(i)->GetFullName().rfind(u"xl/media/", 0) == 0;
  start = std::chrono::steady_clock::now();
  if (control->OutFile(targetText.Get(), 2007) != S_OK) return false;
  r.again = cf::bench::Seconds(start);
  // The floor: the same page books saved without the join.
  start = std::chrono::steady_clock::now();
  if (!SaveWithoutJoin(pageFiles, scratch)) return false;
  r.floor = cf::bench::Seconds(start);
  cf::RemoveFile(target);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long runsArg = 3;
  long logoArg = 0;
  std::string templ;
  int status = 0;
  if (!cf::bench::ExampleArgs(argc, argv, "bench_join_output [--runs N] [--logo 0|1] [TEMPLATE.xlsx]",
                              {{"--runs", &runsArg}, {"--logo", &logoArg}}, templ, status))
    return status;
  const int runs = static_cast<int>(std::min(runsArg, 1000L));
  const bool logo = logoArg != 0;
  std::printf("OutFile of a report from %s%s, best of %d runs each:\n", templ.c_str(),
              logo ? ", a logo on each page" : "", runs);
  double per100 = 0;
  for (const int pages : {25, 50, 100, 200}) {
    Result best;
    for (int i = 0; i < runs; ++i) {
      Result r;
      if (!cf::bench::InChild(r, [&](Result& slot) { return Measure(templ, pages, logo, slot); })) {
        std::fprintf(stderr, "a run of %d pages failed\n", pages);
        return 1;
      }
      if (i == 0 || r.outFile < best.outFile) best = r;
    }
    if (pages == 100) per100 = best.outFile;
    std::printf("  %3d pages: OutFile %.4f s (%.2f ms a page), again %.4f s; floor (pages saved without the join) "
                "%.4f s; output %ld KiB, %d picture parts; resident %ld MiB before, peak %ld MiB (+%ld MiB)\n",
                pages, best.outFile, best.outFile * 1000 / pages, best.again, best.floor, best.outputKiB, best.mediaParts,
                best.peakBeforeMiB, best.peakAfterMiB, best.peakAfterMiB - best.peakBeforeMiB);
  }
  std::printf("  aim: 100 pages under 0.3 s (measured %.4f s), linear, peak under 64 MiB beyond the page books\n",
              per100);
  return 0;
}
