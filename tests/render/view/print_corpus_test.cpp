// Corpus workbooks and the example report printed to PDF: the page sizes of
// each job, every cell's display text found on its page inside its cell's
// box, and the pictures and shapes present.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win/text.h"
#include "tests/render/document/view_fixture.h"
#include "tests/platform/pixel_probe.h"
#include "tests/render/view/pdf_probe.h"

namespace cf::test {
namespace {


struct Printed {
  std::vector<std::string> files;  // one per job
  std::vector<PdfPage> pages;  // of every job, in order
  int images = 0;
  int checked = 0;             // cell texts looked for
};

// Loads every sheet of the book, prints it, and looks for each cell's text
// on its page: the first word of a plain one-line text, in a word whose box
// meets the cell's (points, a tolerance of 3).
// The PDF goes to `pdf` when given (the caller keeps it), else into the
// fixture's folder.
void PrintAndCompare(const std::string& book, Printed& out, const std::string& pdf = "") {
  SCOPED_TRACE(book);
  ViewFixture f;
  std::vector<std::u16string> names;
  {
    ComPtr<IXlsObject> engine = ComPtr<IXlsObject>::Attach(new CXlsObject());
    ASSERT_EQ(engine->ReadBook(U16(book).c_str(), nullptr), S_OK);
    for (INT n = 0;; ++n) {
      Bstr name;
      if (engine->GetSheetName(n, name.Put()) != S_OK) break;
      names.emplace_back(name.View());
    }
    engine->CloseBook(1);
  }
  f.view->PrepareDocument(-1);
  for (size_t i = 0; i < names.size(); ++i) f.view->PrepareDocument(static_cast<int32_t>(i));
  f.view->BeginLoad();
  for (const std::u16string& name : names) f.view->LoadSheet(U16(book).c_str(), name.c_str(), -1, "", 0);
  f.view->EndLoad();
  int32_t total = 0;
  f.view->GetAllPage(&total);
  ASSERT_GT(total, 0);
  f.view->SetPrintDestination(pdf.empty() ? f.scratch.File("printed.pdf") : pdf);
  ASSERT_EQ(f.view->ViewPrint("corpus", nullptr, 1), 0);
  for (const std::string& file : f.view->GetPrintedFiles()) {
    out.files.push_back(file);
    const std::vector<PdfPage> pages = ReadPdfPages(file);
    out.pages.insert(out.pages.end(), pages.begin(), pages.end());
    out.images += std::max(PdfImageCount(file), 0);
  }
  ASSERT_EQ(out.pages.size(), static_cast<size_t>(total));

  const double toPoints = 72.0 / f.view->GetResolutionX();
  for (int32_t page = 1; page <= total; ++page) {
    const PageListEntry* entry = f.view->GetPageEntry(page - 1);
    ASSERT_NE(entry, nullptr);
    CSheetDocument& sheet = const_cast<CSheetDocument&>(f.Sheet(entry->sheet));
    const PageRect rect = *sheet.pages.GetAt(entry->page);
    const PdfPage& printed = out.pages[static_cast<size_t>(page - 1)];
    // The paper of the sheet.
    EXPECT_NEAR(printed.width, sheet.paperWidth * toPoints, 1.5) << "page " << page;
    EXPECT_NEAR(printed.height, sheet.paperHeight * toPoints, 1.5) << "page " << page;
    for (int32_t i = 0; i < sheet.cellCount; ++i) {
      const SheetCellRecord& r = *sheet.cells.GetAt(i);
      // Records wholly on this page, of a size that draws.
      if (r.firstCol < rect.firstCol || r.lastCol > rect.lastCol || r.firstRow < rect.firstRow || r.lastRow > rect.lastRow)
        continue;
      if (r.right <= r.left || r.bottom <= r.top) continue;
      uint32_t format = 0;
      std::u16string runs;
      if (!f.view->GetPageStore().ReadCellStream(r.stream, format, runs)) continue;
      CellAttrInfo attr;
      if (format < sheet.formatPositions.size()) f.view->GetPageStore().ReadCellAttr(sheet.formatPositions[format], attr);
      if (attr.rotation != 0 || attr.verticalText != 0 || attr.wrap || attr.shrink) continue;
      const std::string text = U8(RunText(runs));
      const size_t start = text.find_first_not_of(' ');
      if (start == std::string::npos || text.find_first_of("\n\r\t") != std::string::npos) continue;
      const std::string first = text.substr(start, text.find(' ', start) - start);
      // Plain printable words only: pdftotext joins and splits other scripts its own way.
      if (!std::all_of(first.begin(), first.end(), [](char c) { return c > 0x20 && c < 0x7F; })) continue;
      ++out.checked;
      const double left = r.left * toPoints, right = r.right * toPoints, top = r.top * toPoints, bottom = r.bottom * toPoints;
      const bool found = std::any_of(printed.words.begin(), printed.words.end(), [&](const PdfWord& w) {
        // A text cut at the next cell shows the start of its first word.
        const bool same = !w.text.empty() && (first.rfind(w.text, 0) == 0 || w.text.rfind(first, 0) == 0);
        return same && w.xMax >= left - 3 && w.xMin <= right + 3 && w.yMax >= top - 3 && w.yMin <= bottom + 3;
      });
      EXPECT_TRUE(found) << "\"" << first << "\" of the cell at column " << r.firstCol << ", row " << r.firstRow
                         << " (" << left << ", " << top << ")-(" << right << ", " << bottom << ") not on page " << page
                         << ": " << printed.Text();
    }
  }
}

// One test per workbook, so that ctest spreads them.
class CorpusPrint : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusPrint, EveryCellsTextIsOnItsPageInItsCell) {
  CF_REQUIRE_SHARED();
  Printed printed;
  PrintAndCompare(SharedDir() + "/corpus/excel/" + GetParam() + ".xlsx", printed);
  EXPECT_FALSE(printed.pages.empty());
  EXPECT_GT(printed.checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, CorpusPrint,
                         ::testing::Values("merge_cells01", "merge_range01", "page_breaks01", "page_breaks04",
                                           "print_across01", "print_area01", "print_options01", "set_print_scale01",
                                           "fit_to_pages01", "merge_range04", "page_breaks02",
                                           "print_options03", "default_row01"));

TEST(CorpusPrintPictures, PicturesTextBoxesAndHeadersOfTheCorpusArePrinted) {
  CF_REQUIRE_SHARED();
  Printed picture, textBox, header;
  PrintAndCompare(SharedDir() + "/corpus/excel/image04.xlsx", picture);
  EXPECT_GE(picture.images, 1);
  PrintAndCompare(SharedDir() + "/corpus/excel/textbox19.xlsx", textBox);
  ASSERT_FALSE(textBox.pages.empty());
  EXPECT_FALSE(textBox.pages[0].words.empty());
  PrintAndCompare(SharedDir() + "/corpus/excel/header04.xlsx", header);
  ASSERT_FALSE(header.pages.empty());
  EXPECT_FALSE(header.pages[0].words.empty());
}

#ifdef CELLFORGE_EXAMPLE_PROGRAM
TEST(CorpusPrintPictures, TheExampleReportPrintsItsPagesLogosAndTexts) {
  ScratchDir dir;
  std::string output;
  const std::string report = MakeExampleReport(dir, &output);
  ASSERT_FALSE(report.empty()) << output;
  Printed printed;
  PrintAndCompare(report, printed, dir.File("report.pdf"));
  ASSERT_EQ(printed.pages.size(), 3u);
  EXPECT_EQ(printed.images, 3);  // a logo a page
  EXPECT_GT(printed.checked, 30);
  // The text box's fill drawn on the first page (rendered back by poppler).
  const std::string png = dir.File("page");
  ASSERT_EQ(RunCommand("pdftoppm -r 72 -f 1 -l 1 -png " + Quote(printed.files.at(0)) + " " + Quote(png) + " 2>&1", &output), 0)
      << output;
  cairo_surface_t* page = cairo_image_surface_create_from_png((png + "-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
  const Pixels pixels(page);
  EXPECT_GT(pixels.CountWhere([](COLORREF c) { return c == 0x00F7EBDD; }), 100);  // DDEBF7
  cairo_surface_destroy(page);
  // The text box and the footer of each page.
  for (size_t i = 0; i < printed.pages.size(); ++i) {
    EXPECT_NE(printed.pages[i].Text().find("Thank you"), std::string::npos) << i;
    EXPECT_NE(printed.pages[i].Text().find("Page " + std::to_string(i + 1) + " of 3"), std::string::npos)
        << printed.pages[i].Text();
  }
}
#endif

}  // namespace
}  // namespace cf::test
