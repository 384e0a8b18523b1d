// Printing to the PDF printers: one job per run of one paper, every cell's
// text on its page inside its cell, headers and footers in their boxes,
// page ranges, copies, progress with a stop, and a reset asked for in the
// middle of a job.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "tests/render/document/view_fixture.h"
#include "tests/render/view/pdf_probe.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// An owner that records the progress steps and stops, or acts, at one.
class PrintOwner : public FakeViewOwner {
 public:
  HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop) override {
    steps.push_back({kind, count, total});
    if (onStep) onStep(count);
    *stop = count == stopAt ? 1 : 0;
    return S_OK;
  }
  void ShowMessage(std::u16string_view text, std::u16string_view caption) override {
    messages.push_back(std::u16string(text));
  }
  struct Step {
    LONG kind, count, total;
  };
  std::vector<Step> steps;
  std::vector<std::u16string> messages;
  LONG stopAt = -1;
  std::function<void(LONG)> onStep;
};

struct PrintFixture {
  PrintFixture() {
    f.view->SetOwner(&owner);
    f.printers.AddProfile("[NoCopies]\nresolution = 300\nfields = 7183\npaper = 9, A4, 2100, 2970\n");
  }
  std::string Out(const std::string& name) {
    const std::string path = f.scratch.File(name);
    f.view->SetPrintDestination(path);
    return path;
  }
  ViewFixture f;
  PrintOwner owner;
};

const std::string kMargins =
    "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>";

// Rows 1..n with "rR" in A and R x 1000 + 7 in B; page breaks after every
// `perPage` rows.
std::string TextRows(int n) {
  std::string rows;
  for (int r = 1; r <= n; ++r)
    rows += Row(r, Inline("A" + std::to_string(r), "r" + std::to_string(r)) + Number("B" + std::to_string(r), std::to_string(r * 1000 + 7)));
  return rows;
}
std::string Breaks(int n, int perPage) {
  std::string breaks = "<rowBreaks>";
  for (int r = perPage; r < n; r += perPage) breaks += "<brk id=\"" + std::to_string(r) + "\" max=\"16383\" man=\"1\"/>";
  return breaks + "</rowBreaks>";
}

TEST(ViewPrint, EachCellsTextLiesOnItsPageInsideItsCell) {
  PrintFixture p;
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(6),
                                            kMargins +
                                                "<headerFooter><oddHeader>&amp;LLeftHead&amp;CMiddle&amp;RRightHead</oddHeader>"
                                                "<oddFooter>&amp;CPage &amp;P of &amp;N</oddFooter></headerFooter>" +
                                                Breaks(6, 3))}}));
  const std::string pdf = p.Out("cells.pdf");
  ASSERT_EQ(p.f.view->ViewPrint("cells", nullptr, 1), 0);
  ASSERT_EQ(p.f.view->GetPrintedFiles().size(), 1u);
  const std::vector<PdfPage> pages = ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[0].width, 595, 1);
  EXPECT_NEAR(pages[0].height, 842, 1);

  // Each text inside the box of its cell, in points (a tolerance of 2).
  CSheetDocument& sheet = const_cast<CSheetDocument&>(p.f.Sheet(0));
  const double toPoints = 72.0 / p.f.view->GetResolutionX();
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    const SheetCellRecord& r = *sheet.cells.GetAt(i);
    const int page = r.firstRow < 3 ? 0 : 1;
    const std::string text = r.firstCol == 0 ? "r" + std::to_string(r.firstRow + 1) : std::to_string((r.firstRow + 1) * 1000 + 7);
    const PdfWord* word = pages[page].Find(text);
    ASSERT_NE(word, nullptr) << text << " on page " << page + 1 << ": " << pages[page].Text();
    // Each record keeps the box of its page's layout.
    EXPECT_GE(word->xMin, r.left * toPoints - 2) << text;
    EXPECT_LE(word->xMax, r.right * toPoints + 2) << text;
    EXPECT_GE(word->yMin, r.top * toPoints - 3) << text;
    EXPECT_LE(word->yMax, r.bottom * toPoints + 3) << text;
    EXPECT_EQ(pages[1 - page].Find(text), nullptr) << text;
  }
  // The sections of the header 18 mm from the sides, at the header margin.
  const PdfWord* left = pages[0].Find("LeftHead");
  const PdfWord* right = pages[0].Find("RightHead");
  ASSERT_NE(left, nullptr) << pages[0].Text();
  ASSERT_NE(right, nullptr);
  EXPECT_NEAR(left->xMin, 18 * 72 / 25.4, 3);
  EXPECT_NEAR(right->xMax, 595 - 18 * 72 / 25.4, 3);
  EXPECT_NEAR(left->yMin, 0.5 * 72, 4);
  const PdfWord* middle = pages[0].Find("Middle");
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR((middle->xMin + middle->xMax) / 2, 595 / 2.0, 3);
  // The footer at the bottom, with the page numbers.
  EXPECT_NE(pages[1].Text().find("Page 2 of 2"), std::string::npos) << pages[1].Text();
  const PdfWord* of = pages[1].Find("of");
  ASSERT_NE(of, nullptr);
  EXPECT_NEAR(of->yMax, 842 - 0.5 * 72, 4);
}

TEST(ViewPrint, OneJobPerRunOfOnePaperAndOrientation) {
  PrintFixture p;
  const std::string landscape = "<pageSetup orientation=\"landscape\"/>";
  ASSERT_TRUE(p.f.Load({{"P1", SheetXml("", TextRows(2))},
                        {"P2", SheetXml("", TextRows(2))},
                        {"L1", SheetXml("", TextRows(2), landscape)},
                        {"P3", SheetXml("", TextRows(2))}}));
  const std::string pdf = p.Out("runs.pdf");
  ASSERT_EQ(p.f.view->ViewPrint("runs", "", 1), 0);
  const std::vector<std::string>& files = p.f.view->GetPrintedFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], pdf);
  EXPECT_EQ(files[1], p.f.scratch.File("runs-2.pdf"));
  const std::vector<PdfPage> first = ReadPdfPages(files[0]), second = ReadPdfPages(files[1]),
                             third = ReadPdfPages(files[2]);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_NEAR(second[0].width, 842, 1);
  EXPECT_NEAR(second[0].height, 595, 1);
  EXPECT_NEAR(third[0].width, 595, 1);
}

TEST(ViewPrint, PageRangesAndProgress) {
  PrintFixture p;
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(10), Breaks(10, 2))}}));
  int32_t all = 0;
  p.f.view->GetAllPage(&all);
  ASSERT_EQ(all, 5);
  const std::string pdf = p.Out("range.pdf");
  ASSERT_EQ(p.f.view->ViewPrint("range", "2,4", 1), 0);
  const std::vector<PdfPage> pages = ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].Find("r3"), nullptr) << pages[0].Text();
  EXPECT_NE(pages[1].Find("r7"), nullptr) << pages[1].Text();
  ASSERT_EQ(p.owner.steps.size(), 2u);
  EXPECT_EQ(p.owner.steps[0].kind, 1);
  EXPECT_EQ(p.owner.steps[0].count, 1);
  EXPECT_EQ(p.owner.steps[1].count, 2);
  EXPECT_EQ(p.owner.steps[1].total, 2);

  // A range that selects no page prints nothing.
  const std::string none = p.Out("none.pdf");
  EXPECT_EQ(p.f.view->ViewPrint("none", "9-12", 1), 222);
  EXPECT_FALSE(Exists(none));
}

TEST(ViewPrint, CopiesComePageByPage) {
  for (const char* printer : {"Cellforge PDF", "NoCopies"}) {
    PrintFixture p;
    ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(4), Breaks(4, 2))}}));
    ASSERT_EQ(p.f.view->SelectPrinter(0, printer), S_OK) << printer;
    p.f.view->LayOutDocument(0);
    const std::string pdf = p.Out("copies.pdf");
    ASSERT_EQ(p.f.view->ViewPrint("copies", nullptr, 3), 0) << printer;
    const std::vector<PdfPage> pages = ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 6u) << printer;
    for (int i = 0; i < 3; ++i) EXPECT_NE(pages[i].Find("r1"), nullptr) << printer << " " << i;
    for (int i = 3; i < 6; ++i) EXPECT_NE(pages[i].Find("r3"), nullptr) << printer << " " << i;

    // Copies below 1 print one.
    const std::string one = p.Out("one.pdf");
    ASSERT_EQ(p.f.view->ViewPrint("one", "1", 0), 0);
    EXPECT_EQ(ReadPdfPages(one).size(), 1u);
  }
}

TEST(ViewPrint, AStopEndsTheRunWithThePagesBefore) {
  PrintFixture p;
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(8), Breaks(8, 2))}}));
  p.f.view->SetPage(3);
  const std::string pdf = p.Out("stop.pdf");
  p.owner.stopAt = 3;
  EXPECT_EQ(p.f.view->ViewPrint("stop", nullptr, 1), 218);
  EXPECT_EQ(ReadPdfPages(pdf).size(), 2u);
  // The screen shows what it showed before.
  int32_t page = 0;
  p.f.view->GetPage(&page);
  EXPECT_EQ(page, 3);
  EXPECT_FALSE(p.f.view->IsPrinting());

  // A stop at the first page leaves no file.
  const std::string first = p.Out("first.pdf");
  p.owner.stopAt = 1;
  EXPECT_EQ(p.f.view->ViewPrint("first", nullptr, 1), 218);
  EXPECT_FALSE(Exists(first));
}

TEST(ViewPrint, TheScreensPageAndZoomAreTheScreensDuringAJob) {
  PrintFixture p;
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(6), Breaks(6, 2))}}));
  p.f.view->SetPage(2);
  p.Out("screen.pdf");
  std::vector<int32_t> seen;
  p.owner.onStep = [&](LONG) {
    int32_t page = 0;
    p.f.view->GetPage(&page);
    seen.push_back(page);
    // Requests of the preview's buttons are ignored while the job runs.
    p.f.view->SetPage(1);
    p.f.view->SetZoom(50);
  };
  ASSERT_EQ(p.f.view->ViewPrint("screen", nullptr, 1), 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 2, 2}));
  int32_t page = 0;
  p.f.view->GetPage(&page);
  EXPECT_EQ(page, 2);
}

TEST(ViewPrint, AResetDuringTheJobWaitsForItToStop) {
  PrintFixture p;
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(6), Breaks(6, 2))}}));
  const std::string pdf = p.Out("reset.pdf");
  p.owner.onStep = [&](LONG count) {
    if (count == 2) p.f.view->ResetView();
  };
  EXPECT_EQ(p.f.view->ViewPrint("reset", nullptr, 1), 218);
  // The page printed before the reset is kept; the document is gone now.
  EXPECT_EQ(ReadPdfPages(pdf).size(), 1u);
  int32_t all = -1;
  p.f.view->GetAllPage(&all);
  EXPECT_EQ(all, 0);
  EXPECT_FALSE(p.f.view->GetPageStore().IsOpen());
  EXPECT_EQ(p.f.view->DrawPageImage(1, 100), nullptr);

  // A reset asked for during a paint's pump waits as well.
  ASSERT_TRUE(p.f.Load({{"Sheet1", SheetXml("", TextRows(2))}}));
  p.f.view->SetMessagePump([&] { p.f.view->ResetView(); });
  p.Out("pump.pdf");
  EXPECT_EQ(p.f.view->ViewPrint("pump", nullptr, 1), 0);
  p.f.view->GetAllPage(&all);
  EXPECT_EQ(all, 0);
}

}  // namespace
}  // namespace cf::test
