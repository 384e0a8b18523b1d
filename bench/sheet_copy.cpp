// A report of 100 pages: the one-page template of make-workbook.py
// --template, given a picture, a text box holding a variable and printer
// settings, is opened, its sheet copied 100 times (drawing, names, print
// settings and variables with it), 20 values put on each copy, and saved.
// Measured as a whole process of its own (start to exit), next to the same
// job done by openpyxl (copy_worksheet) and by LibreOffice (a Basic macro),
// each in processes of their own.
//
// usage: bench_sheet_copy [--pages N] [TEMPLATE.xlsx]
//        bench_sheet_copy --job TEMPLATE.xlsx OUT.xlsx PAGES   (one run)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/drawing/shape_record.h"
#include "model/workbook/enum_tables.h"
#include "model/worksheet/cell_value.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/template_vars.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

extern char** environ;

namespace {

constexpr int kValueRows = 10;  // rows 7..16, columns E and F of the table area

// ---------------------------------------------------------------- the job

int Job(const std::string& in, const std::string& out, int pages) {
  const bool phases = std::getenv("CF_BENCH_PHASES") != nullptr;
  auto t = std::chrono::steady_clock::now();
  const auto phase = [&](const char* name) {
    if (phases) std::fprintf(stderr, "%s %.4f\n", name, cf::bench::Seconds(t));
    t = std::chrono::steady_clock::now();
  };
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, in)) return 1;
  phase("open");
  CXlsxBookData book;
  if (!book.Load(zip)) return 1;
  phase("load");
  CellValueRecord value;
  value.type = CellValueRecord::kInteger;
  for (int page = 1; page <= pages; ++page) {
    const std::u16string name = u"Page " + cf::U16(std::to_string(page));
    if (!book.AddSheet(name, -1, std::u16string_view(u"Template"))) return 1;
    CXlsxSheetData* sheet = book.GetSheetByName(name);
    if (!sheet) return 1;
    for (int r = 0; r < kValueRows; ++r) {
      for (int c = 4; c <= 5; ++c) {
        value.integer = page * 100 + r * 2 + c;
        if (!sheet->PutValue(c, 6 + r, value)) return 1;
      }
    }
  }
  phase("copies and values");
  if (!book.Save()) return 1;
  phase("model save");
  if (!zip.Save(cf::U16(out))) return 1;
  phase("package save");
  return 0;
}

// ---------------------------------------------------------------- the template

// The template with a picture, a text box holding **Note and printer
// settings on its sheet, as a report template has them.
bool PrepareTemplate(const std::string& plain, const std::string& prepared, const std::string& picture) {
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, plain)) return false;
  CXlsxBookData book;
  // The template keeps its variables: the scan leaves them alone here.
  book.SetVariableSettings(kDefaultVarKeyWord, xvmInvalidCellText | xvmInvalidTextBox);
  if (!book.Load(zip)) return false;
  CXlsxSheetData* sheet = book.GetSheetByName(u"Template");
  if (!sheet) return false;
  const auto place = [](ShapeRecord& r, int32_t kind, AnchorPoint from, AnchorPoint to, int32_t cx, int32_t cy) {
    r.kind = kind;
    r.from = from;
    r.to = to;
    r.presetShape = ParsePresetShape(u"rect");
    r.cx = cx;
    r.cy = cy;
  };
  ShapeRecord logo;
  place(logo, kShapeKindPicture, AnchorPoint{0, 0, 0, 0}, AnchorPoint{1, 0, 1, 0}, 952500, 381000);
  logo.path = cf::U16(picture);
  ShapeRecord note;
  place(note, kShapeKindShape, AnchorPoint{4, 0, 27, 0}, AnchorPoint{6, 0, 30, 0}, 1905000, 571500);
  note.isTextBox = true;
  note.textBody.defaultRun.size = 1100;
  note.textBody.defaultRun.text = u"**Note";
  if (!sheet->AddDrawingObject(&logo) || !sheet->AddDrawingObject(&note)) return false;
  std::vector<uint8_t> devmode(1024, 0);
  for (size_t i = 0; i < devmode.size(); ++i) devmode[i] = static_cast<uint8_t>(i * 31);
  if (!sheet->SetPrinterSettings(devmode.data(), static_cast<int32_t>(devmode.size()))) return false;
  return book.Save() && zip.Save(cf::U16(prepared));
}

// The PNG of a corpus workbook, written out as the picture file to add.
bool WritePicture(const std::string& path) {
  CXlsxZip zip;
  const std::string source = std::string(CELLFORGE_SHARED_DIR) + "/corpus/excel/hyperlink49.xlsx";
  if (!zip.Open(cf::U16(source))) return false;
  const CXmlsEntry* png = zip.FindEntry(nullptr, u"xl/media/image1.png");
  if (!png || !png->GetRawBytes()) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->GetRawBytes()), png->GetRawCount());
  return static_cast<bool>(out);
}

using cf::bench::Measure;
using cf::bench::Process;
using cf::bench::RunProcess;

const char kOpenpyxlJob[] = R"(import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
template = book["Template"]
for page in range(1, int(sys.argv[3]) + 1):
    sheet = book.copy_worksheet(template)
    sheet.title = "Page %d" % page
    for r in range(10):
        for c in (5, 6):
            sheet.cell(row=7 + r, column=c, value=page * 100 + r * 2 + c - 1)
book.save(sys.argv[2])
)";

// LibreOffice's Basic doing the same job; its profile's Standard library
// takes it as Module1.
const char kLibreOfficeJob[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Pages(inUrl As String, outUrl As String, n As Integer)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(inUrl, &quot;_blank&quot;, 0, args())
  For p = 1 To n
    doc.Sheets.copyByName(&quot;Template&quot;, &quot;Page &quot; &amp; p, doc.Sheets.Count)
    sheet = doc.Sheets.getByName(&quot;Page &quot; &amp; p)
    For r = 0 To 9
      For c = 4 To 5
        sheet.getCellByPosition(c, 6 + r).setValue(p * 100 + r * 2 + c)
      Next c
    Next r
  Next p
  Dim save(0) As New com.sun.star.beans.PropertyValue
  save(0).Name = &quot;FilterName&quot;
  save(0).Value = &quot;Calc MS Excel 2007 XML&quot;
  doc.storeToURL(outUrl, save())
  doc.close(True)
End Sub
</script:module>
)";

// The LibreOffice run of the job: a profile of its own, made by a first
// start (not measured), then the macro. False when LibreOffice is missing
// or the job wrote nothing.
bool MeasureLibreOffice(const std::string& in, const std::string& out, int pages, Process& best, double& median) {
  const std::string soffice = "/usr/bin/soffice";
  if (!cf::FileExists(soffice)) return false;
  const std::filesystem::path profile = std::filesystem::absolute(in + ".lo-profile");
  const std::string env = "-env:UserInstallation=file://" + profile.string();
  if (!RunProcess({soffice, env, "--headless", "--terminate_after_init"}).ok) return false;
  const std::filesystem::path module = profile / "user" / "basic" / "Standard" / "Module1.xba";
  if (!std::filesystem::exists(module)) return false;
  std::ofstream(module) << kLibreOfficeJob;
  const std::string macro = "macro:///Standard.Module1.Pages(\"file://" + std::filesystem::absolute(in).string() +
                            "\",\"file://" + std::filesystem::absolute(out).string() + "\"," +
                            std::to_string(pages) + ")";
  cf::RemoveFile(out);
  const bool ran = Measure({soffice, env, "--headless", "--invisible", macro}, 2, best, median) && cf::FileExists(out);
  std::filesystem::remove_all(profile);
  cf::RemoveFile(out);
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--job") == 0) return Job(argv[2], argv[3], std::atoi(argv[4]));
  long pageCount = 100;
  std::string plain;
  int status = 0;
  if (!cf::bench::TemplateArgs(argc, argv, "bench_sheet_copy [--pages N] [TEMPLATE.xlsx]", "--pages", 10000, pageCount,
                               plain, status))
    return status;
  const int pages = static_cast<int>(pageCount);
  const std::string prepared = plain + ".drawn.xlsx";
  const std::string picture = plain + ".logo.png";
  if (!WritePicture(picture) || !PrepareTemplate(plain, prepared, picture)) {
    std::fprintf(stderr, "cannot prepare the template\n");
    return 1;
  }
  const std::string out = plain + ".pages.xlsx";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  constexpr int kRuns = 7;
  Process best;
  double median = 0;
  if (!Measure({self, "--job", prepared, out, std::to_string(pages)}, kRuns, best, median)) {
    std::fprintf(stderr, "the job failed\n");
    return 1;
  }
  std::printf("%d pages from %s: whole process %.3f s (median of %d %.3f s), peak %ld MiB\n", pages,
              prepared.c_str(), best.seconds, kRuns, median, best.peakMiB);

  const std::string script = plain + ".openpyxl.py";
  std::ofstream(script) << kOpenpyxlJob;
  Process peer;
  double peerMedian = 0;
  if (Measure({"/usr/bin/python3", script, prepared, out + ".openpyxl.xlsx", std::to_string(pages)}, 3, peer,
              peerMedian)) {
    std::printf("openpyxl, the same job (copy_worksheet, no drawing copied): %.3f s (median of 3 %.3f s), peak %ld "
                "MiB: %.1fx\n",
                peer.seconds, peerMedian, peer.peakMiB, peer.seconds / best.seconds);
  } else {
    std::printf("openpyxl: not run\n");
  }
  Process lo;
  double loMedian = 0;
  if (MeasureLibreOffice(prepared, out + ".lo.xlsx", pages, lo, loMedian)) {
    std::printf("LibreOffice, the same job (Basic, copyByName): %.3f s (median of 2 %.3f s), peak %ld MiB: %.1fx\n",
                lo.seconds, loMedian, lo.peakMiB, lo.seconds / best.seconds);
  } else {
    std::printf("LibreOffice: not run\n");
  }
  for (const std::string& f : {out, out + ".openpyxl.xlsx", script, picture}) cf::RemoveFile(f);
  return 0;
}
