// Page counts against a recalculating reader's PDF export (LibreOffice):
// for sheets cut by manual breaks, and for fit-to-page sheets laid out with
// OverFit, the same number of pages, and on each printed page the same
// texts. Automatic breaks may differ by design
// (row heights go through the font width factors), so the fixtures keep
// every band well inside its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "tests/render/document/view_fixture.h"
#include "tests/render/view/pdf_probe.h"

namespace cf::test {
namespace {

constexpr char kMargins[] =
    "<pageMargins left=\"0.75\" right=\"0.75\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";

std::string Breaks(const char* tag, const std::vector<int>& at) {
  if (at.empty()) return "";
  std::string s = std::string("<") + tag + " count=\"" + std::to_string(at.size()) + "\" manualBreakCount=\"" +
                  std::to_string(at.size()) + "\">";
  for (int b : at) s += "<brk id=\"" + std::to_string(b) + "\" max=\"16383\" man=\"1\"/>";
  return s + "</" + tag + ">";
}

struct Fixture {
  const char* name;
  std::string sheet;
  bool overFit;
};

// The page count in a PDF by pdfinfo; -1 when it cannot be read.
int PdfPages(const std::string& pdf) {
  std::string output;
  if (RunCommand("pdfinfo " + Quote(pdf) + " 2>&1", &output) != 0) return -1;
  const size_t at = output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 6);
}

TEST(ReaderAgreement, PageCountsOfBreaksAndFitToPageEqualLibreOffices) {
  CF_REQUIRE_SHARED();
  const std::string cols = "<cols><col min=\"1\" max=\"12\" width=\"20\" customWidth=\"1\"/></cols>";
  const std::string fit = "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
  const std::vector<Fixture> fixtures = {
      {"row_breaks", SheetXml("", NumberRows(60, 3, 15),
                              std::string(kMargins) + "<pageSetup paperSize=\"9\"/>" + Breaks("rowBreaks", {20, 40})),
       false},
      {"both_breaks", SheetXml("", NumberRows(24, 5, 15),
                               std::string(kMargins) + "<pageSetup paperSize=\"9\"/>" + Breaks("rowBreaks", {10}) +
                                   Breaks("colBreaks", {2})),
       false},
      {"breaks_across_then_down",
       SheetXml("", NumberRows(30, 4, 15),
                std::string(kMargins) + "<pageSetup paperSize=\"9\" pageOrder=\"overThenDown\"/>" +
                    Breaks("rowBreaks", {5, 15}) + Breaks("colBreaks", {1, 3})),
       false},
      {"fit_to_page", SheetXml(fit + cols, NumberRows(200, 12, 15),
                               std::string(kMargins) + "<pageSetup paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"1\"/>"),
       true},
      {"fit_to_page_landscape",
       SheetXml(fit + cols, NumberRows(90, 8, 15),
                std::string(kMargins) + "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" "
                                        "fitToHeight=\"1\"/>"),
       true},
  };
  ScratchDir scratch;
  std::string files;
  for (const Fixture& f : fixtures) {
    const std::string path = scratch.File(std::string(f.name) + ".xlsx");
    ASSERT_TRUE(WriteBook(path, {{"Sheet1", f.sheet}})) << f.name;
    files += " " + Quote(path);
  }
  std::string output;
  // Only a machine without LibreOffice skips; a conversion that fails fails.
  if (cf::test::LibreOfficeMissing(&output) != cf::test::Conversion::kDone) GTEST_SKIP() << output;
  ASSERT_EQ(RunCommand("soffice -env:UserInstallation=file://" + scratch.File("lo-profile") +
                           " --headless --convert-to pdf --outdir " + Quote(scratch.Path()) + files + " 2>&1",
                       &output),
            0)
      << output;
  for (const Fixture& f : fixtures) {
    const int theirs = PdfPages(scratch.File(std::string(f.name) + ".pdf"));
    ASSERT_GT(theirs, 0) << f.name << ": " << output;
    ViewFixture view;
    view.owner.overFit = f.overFit;
    ASSERT_TRUE(view.Load({{"Sheet1", f.sheet}}));
    int32_t ours = 0;
    view.view->GetAllPage(&ours);
    EXPECT_EQ(ours, theirs) << f.name;

    // Our printout: the same words on each page.
    const std::string printed = scratch.File(std::string(f.name) + "-ours.pdf");
    view.view->SetPrintDestination(printed);
    ASSERT_EQ(view.view->ViewPrint(f.name, nullptr, 1), 0) << f.name;
    const std::vector<PdfPage> mine = ReadPdfPages(printed), reference = ReadPdfPages(scratch.File(std::string(f.name) + ".pdf"));
    ASSERT_EQ(mine.size(), reference.size()) << f.name;
    for (size_t page = 0; page < mine.size(); ++page) {
      const auto words = [](const PdfPage& p) {
        std::vector<std::string> w;
        for (const PdfWord& word : p.words) w.push_back(word.text);
        std::sort(w.begin(), w.end());
        return w;
      };
      EXPECT_EQ(words(mine[page]), words(reference[page])) << f.name << " page " << page + 1;
    }
  }
}

}  // namespace
}  // namespace cf::test
