// The server driven through the wrappers the way the component joins page
// workbooks into one book and prints them: every member those runs call
// answers, and the joined file is whole (the package checker, openpyxl).
#include <gtest/gtest.h>

#include "excel/excel_wrappers.h"
#include "platform/gdi/clipboard.h"
#include "tests/excelapp/server_fixture.h"

namespace {

using cf::test::OpenpyxlRun;
using cf::test::Wide;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

class ServerRuns : public cf::test::ServerTest {
 protected:
  void SetUp() override {
    // The base sets up the server class and COM on the thread; the books written after it go into
    // the scratch folder it owns.
    ServerTest::SetUp();
    // The template: a placeholder sheet, a second one and a book name.
    ASSERT_TRUE(WriteBook(m_scratch.File("template.xlsx"),
                          {{"Form", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>0</v></c></row>")},
                           {"Extra", WorksheetXml("")}},
                          {}, {}, "<definedNames><definedName name=\"Area\">Form!$A$1</definedName></definedNames>"));
    // Pages: each a sheet named as the report names it and a sheet it refers to.
    const char* names[] = {"Data", "data", "Other", "Data"};
    // Page i + 1 holds that number in A1 and in Sums!A1, so the stored result of B1 is twice it:
    // page 3 has 3 and 6. Only the named sheet is copied later, which leaves the formula pointing
    // at a sheet outside the joined book.
    for (int i = 0; i < 4; ++i) {
      const std::string value = std::to_string(i + 1);
      ASSERT_TRUE(WriteBook(m_scratch.File("page" + value + ".xlsx"),
                            {{names[i], WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>" + value +
                                                     "</v></c><c r=\"B1\"><f>Sums!A1+A1</f><v>" +
                                                     std::to_string(2 * (i + 1)) + "</v></c></row>")},
                             {"Sums", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>" + value + "</v></c></row>")}}));
      m_pages.push_back({m_scratch.File("page" + value + ".xlsx"), Wide(names[i])});
    }
  }

  struct Page {
    std::string file;
    std::u16string sheet;
  };
  std::vector<Page> m_pages;
};

// The numbered form of a sheet name: "Name (n)", cut to 31 characters.
std::u16string Numbered(const std::u16string& name, int n) {
  const std::u16string suffix = u" (" + cf::test::Wide(std::to_string(n)) + u")";
  if (name.size() + suffix.size() <= 31) return name + suffix;
  // The name is cut, never the suffix: " (1)" takes 4 units and leaves 27 for the name, " (12)"
  // takes 5 and leaves 26.
  return name.substr(0, 31 - suffix.size()) + suffix;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds the letters A to Z alone, by adding 32; other characters must match exactly. That is
    // enough to count "Data" and "data" as one name.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

TEST_F(ServerRuns, ThePageBooksAreJoinedIntoOneBook) {
  const std::string work = m_scratch.File("work.xlsx");
  {
    CExcelApplication app;
    ASSERT_EQ(app.Start(), 1);
    ASSERT_GE(app.GetVersion(), 12.0);
    ASSERT_EQ(app.SetDisplayAlerts(0), 1);
    CExcelWorkbooks* books = app.GetWorkbooks();
    CExcelWorkbook* base = books->Open(Wide(m_scratch.File("template.xlsx")));
    ASSERT_NE(base, nullptr);
    // The template's names renamed, then deleted.
    const LONG names = base->GetNames()->GetCount();
    ASSERT_EQ(names, 1);
    // The first name is taken in each round, since deleting it moves the next one into its place.
    // The counter only makes the new names differ.
    for (LONG i = 1; i <= names; ++i) {
      EXPECT_EQ(base->GetName(1)->SetName(u"__NAME_Modify__" + Wide(std::to_string(i))), 1);
      EXPECT_EQ(base->GetName(1)->Delete(), 1);
    }
    // The template's first sheet stays as a placeholder, because a book cannot lose its only
    // sheet. The unusual name keeps it apart from the page sheets and lets it be found again for
    // deletion at the end.
    EXPECT_EQ(base->GetSheet(1)->SetName(u"__WorkSheet66234__"), 1);
    const LONG sheets = base->GetSheets()->GetCount();
    // Index 2 stays fixed for the same reason: after each deletion the following sheet becomes the
    // second.
    for (LONG i = 2; i <= sheets; ++i) ASSERT_EQ(base->GetSheet(2)->Delete(), 1);
    // The pages, each copied behind the last sheet under a numbered name.
    std::vector<std::pair<std::u16string, int>> counts;
    for (size_t i = 0; i < m_pages.size(); ++i) {
      CExcelWorkbook* page = books->Open(Wide(m_pages[i].file));
      ASSERT_NE(page, nullptr);
      // Styles are merged once, from the first page, before any sheet is copied.
      if (i == 0) ASSERT_EQ(base->GetStyles()->Merge(page), 1);
      const LONG last = base->GetSheets()->GetCount();
      CExcelSheet* after = base->GetSheet(last);
      int n = 1;
      // The names Data, data, Other, Data get the numbers 1, 2, 1, 3. The entry keeps the spelling
      // that came first, which is the one restored after the loop.
      auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return SameNoCase(e.first, m_pages[i].sheet); });
      if (found != counts.end()) {
        n = ++found->second;
      } else {
        counts.push_back({m_pages[i].sheet, 1});
      }
      CExcelSheet* sheet = page->GetSheetByName(m_pages[i].sheet);
      // Renamed in the page's own book before the copy, so the sheet arrives under a name not yet
      // taken in the joined book. With the plain names, "data" would meet "Data".
      EXPECT_EQ(sheet->SetName(Numbered(m_pages[i].sheet, n)), 1);
      ASSERT_EQ(sheet->CopyTo(after, 2), 1);
      ASSERT_EQ(page->Close(0), 1);
      ASSERT_EQ(books->Discard(page), 1);
      // A canvas picture on the copy.
      const LONG c = base->GetSheets()->GetCount();
      CExcelSheet* copy = base->GetSheet(c);
      auto bitmap = std::make_shared<cf::gdi::Bitmap>(20, 20, 24);
      cf::gdi::Picture picture{cf::gdi::PICTYPE_BITMAP, bitmap, nullptr, 529, 529};
      cf::gdi::CopyPictureToClipboard(&picture);
      // The target cell is selected first because Paste names no place of its own.
      EXPECT_EQ(copy->GetCells(2, 2)->Select(), 1);
      EXPECT_EQ(copy->Paste(), 1);
      CExcelShapes* shapes = copy->GetShapes();
      ASSERT_EQ(shapes->GetCount(), 1);
      CExcelShape* shape = shapes->GetShape(1);
      // Unlocked before the sizes are set. The picture is square and becomes 60 wide by 30 high;
      // with the ratio locked, setting the width would change the height again.
      EXPECT_EQ(shape->SetLockAspectRatio(0), 1);
      EXPECT_EQ(shape->SetHeight(30), 1);
      EXPECT_EQ(shape->SetWidth(60), 1);
      EXPECT_EQ(shape->IncrementLeft(4.5), 1);
      EXPECT_EQ(shape->IncrementTop(3), 1);
    }
    // The first of each name gets its plain name back.
    for (const auto& [name, count] : counts) EXPECT_EQ(base->GetSheetByName(Numbered(name, 1))->SetName(name), 1);
    // The placeholder is still sheet 1, so page n is sheet n + 1 and this is the second page. Row
    // 5, column 3 is C5. Both are checked in the saved file, where "data (2)" is the active sheet.
    EXPECT_EQ(base->GetSheet(2 + 1)->Select(1), 1);
    EXPECT_EQ(base->GetSheet(2 + 1)->GetCells(5, 3)->Activate(), 1);
    // Possible only now that the pages are in the book.
    ASSERT_EQ(base->GetSheetByName(u"__WorkSheet66234__")->Delete(), 1);
    ASSERT_EQ(base->SaveAs(Wide(work)), 1);
    EXPECT_EQ(base->Close(1), 1);
    EXPECT_EQ(books->Discard(base), 1);
    EXPECT_EQ(books->Close(), 1);
    EXPECT_EQ(app.SetDisplayAlerts(1), 1);
    EXPECT_EQ(app.Quit(), 1);
  }
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({work}, true, &output)) << output;
  // Each copied formula must point to an external link of its own, [1] to [4], as every page had a
  // separate Sums sheet. The output also shows one picture per sheet and an empty list of names,
  // so nothing of the template's name is left.
  EXPECT_EQ(OpenpyxlRun(work,
                        "print(wb.sheetnames, wb.active.title, wb.active.active_cell)\n"
                        "for s in wb: print(s['A1'].value, s['B1'].value, len(s._images))\n"
                        "print(len(wb._external_links), [d.name for d in wb.defined_names.definedName])\n"),
            "['Data', 'data (2)', 'Other', 'Data (3)'] data (2) C5\n"
            "1 =[1]Sums!A1+A1 1\n2 =[2]Sums!A1+A1 1\n3 =[3]Sums!A1+A1 1\n4 =[4]Sums!A1+A1 1\n"
            "4 []\n");
  // Every call went to the server and came back.
  for (const auto& call : cf::excelapp::Calls()) EXPECT_EQ(call.result, S_OK) << cf::test::Narrow(call.member);
}

TEST_F(ServerRuns, WithoutPagesTheOnlySheetOfANewBookCannotBeDeleted) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbook* base = app.GetWorkbooks()->Add();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetSheet(1)->SetName(u"__WorkSheet66234__"), 1);
  // The wrapper reports the refusal as 0. A run that copied no pages therefore ends with the
  // placeholder still in its book.
  EXPECT_EQ(base->GetSheetByName(u"__WorkSheet66234__")->Delete(), 0);
  EXPECT_EQ(app.GetWorkbooks()->Close(), 1);
  EXPECT_EQ(app.Quit(), 1);
}

TEST_F(ServerRuns, EachPageIsPrintedByAPrintOutOfItsOwn) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbooks* books = app.GetWorkbooks();
  // Runs on across the books: each prints its own page 1, and this number makes &P count 1 to 4
  // over the whole report.
  LONG first = 1;
  for (const Page& p : m_pages) {
    CExcelWorkbook* page = books->Open(Wide(p.file));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(app.CalculateFull(), 1);
    // The sheet is selected first, since the page setup and the print go through whichever sheet
    // is active.
    ASSERT_EQ(page->GetSheetByName(p.sheet)->Select(1), 1);
    CExcelSheet* active = page->GetActiveSheet();
    ASSERT_NE(active, nullptr);
    CExcelPageSetup* setup = active->GetPageSetup();
    ASSERT_EQ(setup->SetFirstPageNumber(first), 1);
    EXPECT_EQ(setup->SetLeftHeader(u"Report"), 1);
    EXPECT_EQ(setup->SetCenterHeader(u""), 1);
    EXPECT_EQ(setup->SetRightHeader(u"&D"), 1);
    EXPECT_EQ(setup->SetLeftFooter(u""), 1);
    // The total is plain text, because &N would count only the pages of this one book. &P is left
    // for the application to fill in.
    EXPECT_EQ(setup->SetCenterFooter(u"Page &P of 4"), 1);
    EXPECT_EQ(setup->SetRightFooter(u""), 1);
    // First page, last page, copies, preview and printer, as the recorded prints confirm below.
    EXPECT_EQ(active->PrintOut(1, 1, 2, 0, u"Cellforge PDF"), 1);
    // Closed without saving, so the headers set for printing stay out of the page file.
    ASSERT_EQ(page->Close(0), 1);
    ASSERT_EQ(books->Discard(page), 1);
    ++first;
  }
  EXPECT_EQ(books->Close(), 1);
  EXPECT_EQ(app.Quit(), 1);
  // Read after Quit: the record of prints does not go away with the application. It is in printing
  // order, so entry i belongs to page i.
  const auto prints = cf::excelapp::Prints();
  ASSERT_EQ(prints.size(), 4u);
  for (size_t i = 0; i < prints.size(); ++i) {
    EXPECT_EQ(prints[i].sheet, m_pages[i].sheet);
    EXPECT_EQ(prints[i].firstPageNumber, static_cast<LONG>(i + 1));
    EXPECT_EQ(prints[i].from, 1);
    EXPECT_EQ(prints[i].to, 1);
    EXPECT_EQ(prints[i].copies, 2);
    EXPECT_FALSE(prints[i].preview);
    EXPECT_EQ(prints[i].printer, u"Cellforge PDF");
    EXPECT_EQ(prints[i].leftHeader, u"Report");
    EXPECT_EQ(prints[i].rightHeader, u"&D");
    EXPECT_EQ(prints[i].centerFooter, u"Page &P of 4");
  }
  // Nothing was written back.
  for (const Page& p : m_pages) EXPECT_EQ(OpenpyxlRun(p.file, "print(ws.oddHeader.left.text)\n"), "None\n");
}

TEST_F(ServerRuns, AFailureInjectedIntoTheRunReachesTheWrappers) {
  // Arranged before the application starts. Only one call of each member fails: the next SaveAs
  // succeeds on the same workbook, so a failed save does not spoil it.
  cf::excelapp::FailMember(u"Workbook.SaveAs", 1, E_FAIL);
  cf::excelapp::FailMember(u"Application.Quit", 1, E_FAIL);
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbook* page = app.GetWorkbooks()->Open(Wide(m_pages[0].file));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->SaveAs(Wide(m_scratch.File("never.xlsx"))), 0);
  EXPECT_EQ(page->SaveAs(Wide(m_scratch.File("second.xlsx"))), 1);
  // A refused quit still lets the tree go; the destructor quits again.
  EXPECT_EQ(app.Quit(), 0);
  EXPECT_EQ(app.GetWorkbooks(), nullptr);
}

}  // namespace
