// The report run through ISheetcast with the recording view: pages from a
// template file and from new books, what a failed page leaves, the texts a
// page refuses, bands, sheet names, the error procedure, the guard during a
// print and the page files of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/engine_errors.h"
#include "host/xls_page.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// Adds nothing to ControlTest; the separate name only groups the tests of the run. The control,
// the recording view and helpers such as StartFromTemplate, Begin and Put come from the base
// fixture.
class ReportRun : public ControlTest {};

// Three begin and end pairs on one control must give three records and three files. The values
// differ by page, so a value that landed in another page's book would show.
TEST_F(ReportRun, ThreePagesFromTheTemplateEachInItsOwnPageBook) {
  StartFromTemplate();
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK) << page;
    Put(u"B2", u"page " + U16(std::to_string(page)));
    Put(u"C3", page * 10);
    ASSERT_EQ(control->PageEnd(), S_OK);
  }
  // This is an ASSERT because the loop below reads records 0 to 2 by index.
  ASSERT_EQ(Access::PageCount(*control.Get()), 3);
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 3);
  EXPECT_EQ(view->prepared, 3) << "one sheet document per page";
  LONG version = 0;
  control->GetFileType(&version);
  EXPECT_EQ(version, 2007);

  // BookReader opens the files from disk, so the page books have to be written out before any of
  // them is read back.
  Access::WritePageBooks(*control.Get());
  // A set drops equal names, so its size of 3 at the end proves that no two pages share a file.
  std::set<std::u16string> files;
  for (LONG i = 0; i < 3; ++i) {
    const PageRecord& record = Access::Record(*control.Get(), i);
    files.insert(record.FileName);
    EXPECT_EQ(record.SheetName, u"Sheet1");
    EXPECT_EQ(record.Page, "1");
    // The pages text "1" names a single page, so each record counts one; a range such as "1-2"
    // counts more under one record.
    EXPECT_EQ(record.PageCount, 1);
    // Each page book lies in the process's private run folder, for its owner only.
    EXPECT_EQ(U8(record.FileName).rfind(RunFolder() + "/CFT", 0), 0u) << U8(record.FileName);
    struct stat st {};
    ASSERT_EQ(stat(U8(record.FileName).c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    BookReader book(record.FileName);
    ASSERT_TRUE(book.Opened());
    // Records count from 0 and the pages above from 1, so record 0 holds "page 1" and 10, and
    // record 2 holds "page 3" and 30.
    EXPECT_EQ(book.Value(u"Sheet1", u"B2"), u"page " + U16(std::to_string(i + 1)));
    EXPECT_EQ(book.Value(u"Sheet1", u"C3"), U16(std::to_string((i + 1) * 10)));
    EXPECT_EQ(book.Value(u"Sheet1", u"A1"), u"Title") << "the template's cells stay";
  }
  EXPECT_EQ(files.size(), 3u);
}

TEST_F(ReportRun, APageOfASheetTheTemplateLacksLeavesNothingBehind) {
  StartFromTemplate();
  // The range "1-2" makes one record but two pages. That is why the checks below expect a page
  // count of 1 and a total of 2, both unchanged by the failed call.
  ASSERT_EQ(Begin(u"Sheet1", u"1-2"), S_OK);
  Put(u"B2", u"first");
  // Taken after the good page has its file, so a difference later can only come from the failed
  // call.
  const std::set<std::string> files = RunFolderFiles();
  EXPECT_EQ(Begin(u"NoSuch", u"1"), Failure(errNotSheet));
  EXPECT_EQ(ErrorNo(), errNotSheet);
  EXPECT_EQ(Access::PageCount(*control.Get()), 1);
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 2);
  EXPECT_EQ(RunFolderFiles(), files) << "the failed page's file is gone";
  // The view got one document for the good page and none for the failed one.
  EXPECT_EQ(view->prepared, 1);
  // The page begun before is still the one values go to.
  Put(u"B3", u"still first");
  Access::WritePageBooks(*control.Get());
  BookReader book(Access::Record(*control.Get(), 0).FileName);
  EXPECT_EQ(book.Value(u"Sheet1", u"B3"), u"still first");
}

// A text that is missing, empty, too long or malformed must give errParam before anything is
// created. The same control serves all the cases, so one that left a page behind would show in the
// counts after the loop.
TEST_F(ReportRun, PageTextsAreRefusedWholeNeverCut) {
  StartFromTemplate();
  const std::set<std::string> files = RunFolderFiles();
  struct Case {
    const char16_t* sheet;
    const char16_t* pages;
  };
  // One unit more than the 31 that are accepted further down.
  const std::u16string longSheet(32, u'S');
  std::u16string longPages;
  // Each round adds two bytes, so 32 rounds give 64, one more than the 63 that are accepted. The
  // list is well formed apart from its length and the comma at its end.
  for (int i = 0; i < 32; ++i) longPages += u"1,";  // 64 bytes
  const Case cases[] = {
      {u"", u"1"}, {u"Sheet1", nullptr}, {nullptr, u"1"}, {u"Sheet1", u""},
      {longSheet.c_str(), u"1"}, {u"Sheet1", longPages.c_str()}, {u"Sheet1", u"1-a"}, {u"Sheet1", u"0"},
  };
  for (const Case& c : cases) {
    // A null in the table becomes a default Bstr and not a text of length zero, so the missing and
    // the empty argument are separate cases.
    const Bstr sheet = c.sheet ? Text(c.sheet) : Bstr();
    const Bstr pages = c.pages ? Text(c.pages) : Bstr();
    EXPECT_EQ(control->PageBegin(sheet.Get(), pages.Get()), Failure(errParam))
        << Narrow(c.sheet ? c.sheet : u"(null)") << " / " << Narrow(c.pages ? c.pages : u"(null)");
  }
  EXPECT_EQ(Access::PageCount(*control.Get()), 0);
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 0);
  EXPECT_EQ(RunFolderFiles(), files);
  // 31 units and 63 bytes are taken.
  EXPECT_EQ(Begin(u"Sheet" + std::u16string(26, u'x'), longPages.substr(0, 63)), Failure(errNotSheet))
      << "31 units and 63 bytes are read, and the engine looks for the sheet";
  EXPECT_EQ(Begin(u"Sheet1", u"1-999999"), S_OK);
  // The total is exactly this one range, so the refused calls before it added no pages.
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 999999);
  LONG max = 0;
  control->GetMaxPage(&max);
  EXPECT_EQ(max, 999999);
}

TEST_F(ReportRun, AnErrorProcedureThatCancelsTheNumberMakesTheCallSucceed) {
  StartFromTemplate();
  // The procedure is a lambda without captures, so it can't reach a local variable; a static one
  // carries the number out to the test.
  static LONG seen = 0;
  control->SetOnErrorProc(
      [](LONG* err, intptr_t) {
        // The number has to be read before the next line sets it to 0, because both use the same
        // variable of the caller.
        seen = *err;
        *err = 0;
      },
      0);
  // The empty sheet name is refused as before, but the procedure has set the number to 0, so the
  // caller gets S_OK. Success here does not mean that a page exists, as the page count of 0 below
  // shows.
  EXPECT_EQ(Begin(u"", u"1"), S_OK);
  EXPECT_EQ(seen, errParam);
  EXPECT_EQ(ErrorNo(), errParam) << "the number stored first stays readable";
  EXPECT_EQ(Access::PageCount(*control.Get()), 0);
}

TEST_F(ReportRun, NewBooksTakeThePagesNameAndTheVersion) {
  struct Case {
    LONG version;
    LONG fileVersion;
  };
  // The second round starts on a control that still holds the first round's page. A start discards
  // the earlier pages, so record 0 is the page of the current round each time.
  for (const Case c : {Case{2007, 2007}, Case{12, 2012}}) {
    ASSERT_EQ(control->StartCreate(c.version), S_OK);
    ASSERT_EQ(Begin(u"A", u"1"), S_OK) << c.version;
    LONG version = 0;
    control->GetFileType(&version);
    EXPECT_EQ(version, c.fileVersion);
    Put(u"A1", u"new");
    Access::WritePageBooks(*control.Get());
    BookReader book(Access::Record(*control.Get(), 0).FileName);
    // The new book holds the page's sheet and no default sheet beside it.
    EXPECT_EQ(book.SheetNames(), std::vector<std::u16string>{u"A"});
    EXPECT_EQ(book.Value(u"A", u"A1"), u"new");
  }
}

TEST_F(ReportRun, AStartDiscardsTheEarlierRunsPagesAndTheControlItsOwn) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  ASSERT_EQ(Begin(u"Sheet2", u"1"), S_OK);
  // The names are copied out because StartFile drops the records they come from, and the files are
  // looked for after that.
  const std::u16string first = Access::Record(*control.Get(), 0).FileName;
  const std::u16string second = Access::Record(*control.Get(), 1).FileName;
  // Without this check the test could pass on a file that was never there.
  ASSERT_TRUE(FileExists(U8(first)));
  ASSERT_EQ(control->StartFile(), S_OK);
  EXPECT_EQ(Access::PageCount(*control.Get()), 0);
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 0);
  EXPECT_FALSE(FileExists(U8(first)));
  EXPECT_FALSE(FileExists(U8(second)));
  EXPECT_EQ(view->calls.back(), "PrepareDocument -1");

  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  // Copied for the same reason: the record goes with the control on the next line.
  const std::u16string third = Access::Record(*control.Get(), 0).FileName;
  // Gives up the fixture's reference. The file disappears only if this was the last one, so the
  // check also fails if something still holds the control.
  control.Reset();
  EXPECT_FALSE(FileExists(U8(third))) << "the control deletes its page books when it goes";
}

// The busy state is set by hand, so no print has to run. Steps that would change the run or the
// view must answer errNowPrint, while the steps of a page already begun go on working.
TEST_F(ReportRun, DuringAPrintTheGuardedStepsRefuse) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  Access::SetBusy(*control.Get(), true);
  EXPECT_EQ(control->StartFile(), Failure(errNowPrint));
  EXPECT_EQ(control->StartCreate(2007), Failure(errNowPrint));
  // The null arguments don't matter, because the print guard answers before they could be refused
  // for their own sake.
  EXPECT_EQ(control->StartEmbed(nullptr, nullptr), Failure(errNowPrint));
  EXPECT_EQ(Begin(u"Sheet1", u"1"), Failure(errNowPrint));
  EXPECT_EQ(control->OutCancel(), Failure(errNowPrint));
  EXPECT_EQ(control->SetViewPage(1), Failure(errNowPrint));
  EXPECT_EQ(control->SetViewZoom(50), Failure(errNowPrint));
  // The band steps and the page's own end still run.
  EXPECT_EQ(control->PageStart(5, 2), S_OK);
  EXPECT_EQ(control->PageNext(0), S_OK);
  EXPECT_EQ(control->PageEnd(), S_OK);
  LONG printing = 0;
  control->OutGetIsPrint(&printing);
  // True is reported as -1, the COM form, so a caller that compares with 1 would miss it.
  EXPECT_EQ(printing, -1);
  Access::SetBusy(*control.Get(), false);
  // Still the one page from the start of the test: the Begin refused during the print left no
  // record.
  EXPECT_EQ(Access::PageCount(*control.Get()), 1);
}

// ---------------------------------------------------------------------------
// Bands

class Bands : public ControlTest {};

// Each band copies template rows 5 and 6 below the rows already put out, so three bands fill
// output rows 1 to 6. Values are put at the template's addresses, and the control moves them to
// the band's place.
TEST_F(Bands, ThreeBandsWithBreaksMakeOnePageSheetOfSixRows) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Bands", u"1"), S_OK);
  for (int band = 1; band <= 3; ++band) {
    ASSERT_EQ(control->PageStart(5, 2), S_OK) << band;
    LONG inBand = 0;
    control->GetStatus(&inBand);
    EXPECT_EQ(inBand, 1);
    LONG offset = 0;
    control->GetRowOffset(&offset);
    // The offset is the output row less the template row. Band 1 goes to row 1, which gives 1 - 5
    // = -4; bands 2 and 3 go to rows 3 and 5 and give -2 and 0.
    EXPECT_EQ(offset, (band - 1) * 2 - 4) << "template row 5 goes to output row " << (band - 1) * 2 + 1;
    // The address stays B5 in every round. With the offsets above the values arrive in B1, B3 and
    // B5, and those put at C6 in C2, C4 and C6.
    Put(u"B5", band * 100);
    Put(u"C6", u"band " + U16(std::to_string(band)));
    // The argument 1 asks for a page break after the band; 0 closes the band without one.
    ASSERT_EQ(control->PageNext(1), S_OK);
  }
  ASSERT_EQ(control->PageEnd(), S_OK);
  const PageRecord& record = Access::Record(*control.Get(), 0);
  EXPECT_EQ(record.Page, "1-3");
  EXPECT_EQ(Access::TotalPageCount(*control.Get()), 3) << "one page more for each break after the first band";

  // A second end changes nothing.
  ASSERT_EQ(control->PageEnd(), S_OK);
  // If the end were counted twice, the range would grow past 3 here.
  EXPECT_EQ(Access::Record(*control.Get(), 0).Page, "1-3");

  Access::WritePageBooks(*control.Get());
  BookReader book(record.FileName);
  EXPECT_EQ(book.SheetNames(), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Bands"}))
      << "the template sheet and the work copy are gone; the output sheet is named as the page";
  EXPECT_EQ(book.LastRow(u"Bands"), 5) << "six rows, 0 to 5";
  // There is a break after each band of two rows, the last band included.
  EXPECT_EQ(book.RowBreaks(u"Bands"), (std::vector<INT>{2, 4, 6}));
  for (int band = 1; band <= 3; ++band) {
    // Band 2, for example, is read from rows 3 and 4. Columns A come from the template's own
    // cells, while B and C hold what the test put while the band was open.
    const std::u16string first = U16(std::to_string(band * 2 - 1)), second = U16(std::to_string(band * 2));
    EXPECT_EQ(book.Value(u"Bands", u"A" + first), u"band");
    EXPECT_EQ(book.Value(u"Bands", u"B" + first), U16(std::to_string(band * 100)));
    EXPECT_EQ(book.Value(u"Bands", u"C" + second), u"band " + U16(std::to_string(band)));
    EXPECT_EQ(book.Value(u"Bands", u"A" + second), u"end");
  }
}

TEST_F(Bands, AnOpenBandIsClosedByPageEndAndABandUpToTheLastRowStartsAtItsFirstRow) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Bands", u"1"), S_OK);
  // A count of -1 means up to the last used row; other counts below 1 are refused, as the next
  // test shows.
  ASSERT_EQ(control->PageStart(5, -1), S_OK);  // rows 5 to the last used row, 6
  Put(u"C6", u"last");
  ASSERT_EQ(control->PageNext(0), S_OK);
  // This band is left open on purpose, so that PageEnd has to close it.
  ASSERT_EQ(control->PageStart(5, -1), S_OK);
  ASSERT_EQ(control->PageEnd(), S_OK);
  EXPECT_EQ(Access::Record(*control.Get(), 0).Page, "1-2");
  Access::WritePageBooks(*control.Get());
  BookReader book(Access::Record(*control.Get(), 0).FileName);
  EXPECT_EQ(book.LastRow(u"Bands"), 5) << "two bands of two rows: template rows 5 to 6, not from row 1";
  EXPECT_EQ(book.Value(u"Bands", u"A3"), u"band") << "the second band follows the first at once";
  EXPECT_EQ(book.Value(u"Bands", u"C2"), u"last");
  // The first band was closed with 0 and has no break after row 2, so the only one follows row 4.
  EXPECT_EQ(book.RowBreaks(u"Bands"), (std::vector<INT>{4})) << "the break PageEnd closes the band with";
}

// The calls have to nest: Begin, then PageStart and PageNext in pairs, then PageEnd. Outside a
// page the answer is errBeginEnd, and a band step at the wrong moment gives errStartNext.
TEST_F(Bands, StepsOutOfOrderAndBadRowsAreRefused) {
  StartFromTemplate();
  EXPECT_EQ(control->PageStart(5, 2), Failure(errBeginEnd)) << "no page begun";
  EXPECT_EQ(control->PageEnd(), Failure(errBeginEnd));
  ASSERT_EQ(Begin(u"Bands", u"1"), S_OK);
  EXPECT_EQ(control->PageNext(1), Failure(errStartNext)) << "no band open";
  // Rows count from 1, so 0 and -3 are refused. A count must be at least 1 or exactly -1, so 0 and
  // -2 are refused too.
  for (const auto& [row, count] : {std::pair{0, 2}, std::pair{-3, 2}, std::pair{5, 0}, std::pair{5, -2}})
    EXPECT_EQ(control->PageStart(row, count), Failure(errParam)) << row << "," << count;
  ASSERT_EQ(control->PageStart(5, 2), S_OK);
  EXPECT_EQ(control->PageStart(5, 2), Failure(errStartNext)) << "a band is open";
  // The page attributes refuse a header while the band is open.
  ComPtr<IXlsPage> page;
  ASSERT_EQ(control->get_Page(page.Put()), S_OK);
  ComPtr<IXlsPageAttr> attr;
  ASSERT_EQ(page->get_Attr(attr.Put()), S_OK);
  // The same call with the same arguments succeeds after PageNext below, so the open band is the
  // only reason for this refusal.
  EXPECT_EQ(attr->Header(*Variant(std::u16string(u"left")).Get(), VARIANT{}, VARIANT{}), Failure(errInStartNext));
  ASSERT_EQ(control->PageNext(0), S_OK);
  EXPECT_EQ(attr->Header(*Variant(std::u16string(u"left")).Get(), VARIANT{}, VARIANT{}), S_OK);
}

// The output sheet must be made once, even when the first band copies nothing. If an empty band
// did not count as the first, the next one could make a second output sheet.
TEST_F(Bands, ABandOfNoRowsStillCountsAsTheFirst) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Bands", u"1"), S_OK);
  ASSERT_EQ(control->PageStart(20, -1), S_OK);  // below the last used row: nothing to copy
  ASSERT_EQ(control->PageNext(0), S_OK);
  ASSERT_EQ(control->PageStart(5, 1), S_OK);
  ASSERT_EQ(control->PageNext(0), S_OK);
  ASSERT_EQ(control->PageEnd(), S_OK);
  Access::WritePageBooks(*control.Get());
  BookReader book(Access::Record(*control.Get(), 0).FileName);
  EXPECT_EQ(book.SheetNames(), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Bands"}))
      << "one output sheet only";
  // The empty band took up no rows, so template row 5 arrives in output row 1.
  EXPECT_EQ(book.Value(u"Bands", u"A1"), u"band");
}

// ---------------------------------------------------------------------------
// Sheet names

class SheetNames : public ControlTest {};

TEST_F(SheetNames, NamesASheetCouldNotHaveAreRefusedAndAGoodOneRenamesThePage) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  ComPtr<IXlsPage> page;
  ASSERT_EQ(control->get_Page(page.Put()), S_OK);
  const std::u16string bad[] = {std::u16string(32, u'x'), u"a:b", u"x\uFF1Ay", u"'x", u"x'", u"a\uFF3Cb",
                                u"a\uFFE5b", u"a/b", u"[a]", u"a?", u"a*", u""};
  for (const std::u16string& name : bad) {
    // Both ways to name the page, through the control and through the page object, must refuse the
    // same names.
    EXPECT_EQ(control->SetSheetName(Text(name).Get()), Failure(errParam)) << Narrow(name);
    EXPECT_EQ(page->put_Name(Text(name).Get()), Failure(errParam)) << Narrow(name);
  }
  EXPECT_EQ(Access::Record(*control.Get(), 0).SheetName, u"Sheet1");
  // Exactly 31 units, the longest name that is taken.
  const std::u16string good(31, u'g');
  EXPECT_EQ(page->put_Name(Text(good).Get()), S_OK);
  EXPECT_EQ(Access::Record(*control.Get(), 0).SheetName, good);
  EXPECT_EQ(control->SetSheetName(Text(u"it's").Get()), S_OK) << "an apostrophe inside is fine";
  EXPECT_EQ(Access::Record(*control.Get(), 0).SheetName, u"it's");
}

TEST_F(SheetNames, ADuplicateNameGivesTheEnginesNumberAndChangesNothing) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  ComPtr<IXlsPage> page;
  ASSERT_EQ(control->get_Page(page.Put()), S_OK);
  // "Sheet2" is a valid name in itself, but the template already has a sheet called that.
  EXPECT_EQ(page->put_Name(Text(u"Sheet2").Get()), Failure(errParam));
  EXPECT_EQ(ErrorNo(), errParam);
  EXPECT_EQ(Access::Record(*control.Get(), 0).SheetName, u"Sheet1");
  // The book is read back as well as the record, since a rename that failed halfway could leave
  // the two with different names.
  Access::WritePageBooks(*control.Get());
  BookReader book(Access::Record(*control.Get(), 0).FileName);
  EXPECT_EQ(book.SheetNames(), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Bands"}));
}

TEST_F(SheetNames, WithoutAPageTheNameIsIgnored) {
  // With no page begun the name isn't even checked: "a:b" would give errParam on an open page.
  EXPECT_EQ(control->SetSheetName(Text(u"a:b").Get()), S_OK);
  EXPECT_TRUE(host::IsPageSheetName(u"Report 1"));
  // The typographic apostrophe U+2019 at the end counts like the plain one.
  EXPECT_FALSE(host::IsPageSheetName(u"Report\u2019"));
}

}  // namespace
}  // namespace cf::test
