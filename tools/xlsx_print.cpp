// xlsx-print: prints a workbook's sheets as the report's printout prints
// its pages: every sheet loaded into the print document, laid out into
// pages for the default printer and printed into a PDF file; or each page
// drawn into a PNG image, so that a user can look at the pages.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_services.h"
#include "engine/xls_object.h"
#include "foundation/package.h"
#include "platform/com/bstr.h"
#include "platform/gdi/device_context.h"
#include "platform/win/text.h"
#include "render/document/render_context.h"
#include "render/util/page_range.h"
#include "render/view/xls_view.h"

namespace {

constexpr const char* kTool = "xlsx-print";

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: xlsx-print IN OUT.pdf [PAGES]   print the workbook's pages into a PDF file\n"
               "       xlsx-print --png DIR IN         draw each page into DIR/page-NNN.png at 96 dpi\n"
               "       xlsx-print --help               this text\n"
               "\n"
               "Every sheet of IN is laid out into pages for the default printer, as the\n"
               "report's printout lays them out, with its fills, borders, texts, drawing\n"
               "objects, header and footer. PAGES selects pages of the whole document,\n"
               "as \"1,3,5-7\". Pages of another paper size or orientation than the pages\n"
               "before them go into a print job, and so a file, of their own: OUT-2.pdf,\n"
               "OUT-3.pdf, ... beside OUT.pdf. The files written are listed, one a line.\n"
               "\n"
               "Exit status 0 on success, 1 with a one-line error otherwise.\n");
}

int UsageError(const char* what) {
  std::fprintf(stderr, "%s: %s\n\n", kTool, what);
  PrintUsage(stderr);
  return 1;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kTool, what.c_str());
  return 1;
}

// Why IN cannot be read: the package layer says why; a package that opens
// there but not in the engine is no workbook the engine reads.
int CannotOpen(const char* in) {
  struct stat info {};
  if (stat(in, &info) == 0 && S_ISDIR(info.st_mode)) return Fail(std::string("cannot open ") + in + ": it is a folder, not a workbook");
  CXlsxZip zip;
  const char* reason = "not a workbook the report engine can read";
  if (!zip.Open(cf::U16(in), nullptr)) reason = zip.LastErrorText();
  return Fail(std::string("cannot open ") + in + ": " + reason);
}

// Loads every worksheet of IN into the view as the report's output loads
// its pages; the number of pages, or -1 when IN cannot be read.
int32_t LoadBook(CXlsObject& engine, CXlsView& view, const char* in) {
  const std::u16string file = cf::U16(in);
  if (engine.ReadBook(file.c_str(), nullptr) != S_OK) return -1;
  std::vector<std::u16string> names;
  for (INT n = 0;; ++n) {
    cf::Bstr name;
    if (engine.GetSheetName(n, name.Put()) != S_OK) break;
    names.emplace_back(name.View());
  }
  engine.CloseBook(1);
  if (view.PrepareDocument(-1) != S_OK) return -1;
  for (size_t i = 0; i < names.size(); ++i) view.PrepareDocument(static_cast<int32_t>(i));
  // The book is read once: its first sheet opens it, the others follow.
  view.BeginLoad();
  for (size_t i = 0; i < names.size(); ++i)
    view.LoadSheet(i == 0 ? file.c_str() : nullptr, names[i].c_str(), static_cast<int32_t>(i), "", 0);
  view.EndLoad();
  engine.CloseBook(0);
  int32_t pages = 0;
  view.GetAllPage(&pages);
  return pages;
}

int PrintPdf(CXlsView& view, int32_t pages, const char* in, const char* out, const char* pageText) {
  if (pageText) {
    const cf::render::PageRangeList range(pageText);
    if (!range.AllItemsRead()) return Fail(std::string("\"") + pageText + "\" is not a page list such as 1,3,5-7");
    bool any = false;
    for (int32_t i = 1; i <= pages && !any; ++i) any = range.Contains(i);
    if (!any) return Fail(std::string("the pages \"") + pageText + "\" select none of the " + std::to_string(pages) + " pages of " + in);
  }
  view.SetPrintDestination(out);
  const int32_t result = view.ViewPrint(in, pageText, 1);
  if (result == 222) return Fail(std::string("cannot print to ") + out + ": the print job could not start (its file cannot be written there)");
  if (result == 223) return Fail(std::string("cannot print to ") + out + ": the print job could not be finished");
  if (result != 0) return Fail("the printout stopped with error " + std::to_string(result));
  for (const std::string& file : view.GetPrintedFiles()) std::printf("%s\n", file.c_str());
  return 0;
}

int DrawPngs(CXlsView& view, int32_t pages, const char* dir) {
  struct stat info {};
  if (stat(dir, &info) != 0) {
    if (mkdir(dir, 0777) != 0) return Fail(std::string("cannot make the folder ") + dir + ": " + std::strerror(errno));
  } else if (!S_ISDIR(info.st_mode)) {
    return Fail(std::string(dir) + " is not a folder");
  }
  for (int32_t page = 1; page <= pages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%03d.png", static_cast<int>(page));
    const std::string path = std::string(dir) + name;
    const std::unique_ptr<cf::gdi::DeviceContext> image = view.DrawPageImage(page, 100);
    if (!image) return Fail("page " + std::to_string(page) + " cannot be drawn");
    if (!image->WritePng(path)) return Fail("cannot write " + path);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  const bool png = argc >= 2 && std::strcmp(argv[1], "--png") == 0;
  for (int i = png ? 2 : 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0) {
      const std::string what = std::string("unknown option ") + argv[i];
      return UsageError(what.c_str());
    }
  }
  if (png ? argc != 4 : (argc < 3 || argc > 4)) return UsageError(argc < 3 ? "too few arguments" : "too many arguments");
  const char* in = png ? argv[3] : argv[1];

  // Columns are measured with the installed fonts, as the control does.
  cf::RegisterFontMeasure(&cf::render::ScreenFontMeasure());
  const auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  CXlsView view(engine.Get());
  const int32_t pages = LoadBook(*engine.Get(), view, in);
  if (pages < 0) return CannotOpen(in);
  if (pages == 0) return Fail(std::string(in) + " has no page to print: its sheets are empty");
  return png ? DrawPngs(view, pages, argv[2]) : PrintPdf(view, pages, in, argv[2], argc == 4 ? argv[3] : nullptr);
}
