// The print through the application, read from what reached a recording
// application: one PrintOut per report page in the print range, with its
// sheet page (From = To), copies, the first page number set before it and
// the six header and footer sections.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "excel/excel_run.h"
#include "platform/com/class_table.h"
#include "platform/win/text.h"
#include "tests/excel/recorder_app.h"
#include "tests/excel/run_site.h"

namespace {

using cf::test::RecordingJournal;
using cf::test::TestRunSite;

// Each test registers its recorder under this id as the local server for "Excel.Application"; what
// the run then calls lands in the recorder's journal, which the tests read back.
constexpr CLSID kRecorderClsid = {0x5A1E0003, 0x24, 0x4C0F, {0x9E, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x27}};


// One PrintOut as the application saw it.
struct Printed {
  std::u16string book;  // the page workbook opened last before it
  LONG from = 0, to = 0, copies = 0;
  LONG firstPageNumber = 0;
  std::u16string sections[6];  // left, centre, right header; left, centre, right footer
  // EXPECT_EQ on two lists of prints compares with this, so a field added to the struct must be
  // added here too or a difference in it goes unnoticed.
  bool operator==(const Printed& o) const {
    for (int i = 0; i < 6; ++i) {
      if (sections[i] != o.sections[i]) return false;
    }
    return book == o.book && from == o.from && to == o.to && copies == o.copies &&
           firstPageNumber == o.firstPageNumber;
  }
};

// GoogleTest finds this by argument type and prints both lists with it on a mismatch.
std::ostream& operator<<(std::ostream& out, const Printed& p) {
  out << "{" << cf::U8(p.book) << " from " << p.from << " to " << p.to << " copies " << p.copies << " first "
      << p.firstPageNumber;
  for (const auto& s : p.sections) out << " [" << cf::U8(s) << "]";
  return out << "}";
}

// Replays the journal in call order: page setup values gather in `next` until a PrintOut closes
// the record. The book is held apart from `next`, since several prints can follow one Open.
std::vector<Printed> PrintsOf(const RecordingJournal& journal) {
  static const std::u16string kSections[6] = {u"LeftHeader",  u"CenterHeader", u"RightHeader",
                                              u"LeftFooter", u"CenterFooter", u"RightFooter"};
  std::vector<Printed> out;
  Printed next;
  std::u16string book;
  for (const auto& call : journal.calls) {
    // Index 0 is the last argument of the call. It is the value itself for a property put, and the
    // file name only as long as Open is given nothing after it.
    const VARIANT* first = call.args.empty() ? nullptr : call.args[0].Get();
    if (call.member == u"Open") book = std::u16string(cf::BstrView(first->bstrVal));
    if (call.member == u"FirstPageNumber") next.firstPageNumber = first->lVal;
    for (int i = 0; i < 6; ++i) {
      if (call.member == kSections[i]) next.sections[i] = std::u16string(cf::BstrView(first->bstrVal));
    }
    if (call.member == u"PrintOut") {
      // The arguments lie last first.
      next.book = book;
      // With five arguments (From, To, Copies, Preview, ActivePrinter) stored in reverse, From is
      // at 4, To at 3 and Copies at 2. Fewer arguments would put these reads past the end, and
      // more would shift them.
      next.from = call.args[4].Get()->lVal;
      next.to = call.args[3].Get()->lVal;
      next.copies = call.args[2].Get()->lVal;
      out.push_back(next);
      // Nothing carries over to the next print: a page whose setup was not set again shows first
      // page number 0 and empty sections.
      next = Printed();
    }
  }
  return out;
}

// One page workbook of a case: its page count and page list (empty: every
// page up to the count), header and footer.
struct Book {
  LONG pageCount;
  std::set<LONG> pageList;
  std::u16string header, footer;
};

struct PrintCase {
  const char* what;
  std::vector<Book> books;
  std::set<LONG> printRange;  // empty: every page
  LONG copies;
  LONG viewTotal;
  std::vector<Printed> expected;
};

// Builds an expected print of a single sheet page, hence one number for both From and To. Sections
// left out stay empty, so {"", "Title"} expects a centre header alone.
Printed P(const char16_t* book, LONG from, LONG copies, LONG first, std::vector<std::u16string> sections = {}) {
  Printed p;
  p.book = book;
  p.from = from;
  p.to = from;
  p.copies = copies;
  p.firstPageNumber = first;
  for (size_t i = 0; i < sections.size() && i < 6; ++i) p.sections[i] = sections[i];
  return p;
}

std::u16string Repeat(std::u16string_view text, int times) {
  std::u16string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The expected first page number is report page - sheet page + 1, so that the sheet page prints
// with its report number: report page 4 on sheet page 2 gives 3, and report page 1 on sheet page 5
// gives -3. A book takes up its full page count even when its list is shorter: after a book of 3
// that lists one page, the next starts at 4. &N becomes the total, &F the file name, while &&
// pairs stay, so "C&&&N" reads as && then &N and gives "C&&1".
const PrintCase kPrintCases[] = {
    {"two books in a range",
     {{2, {}, u"", u""}, {3, {}, u"", u""}},
     {2, 3, 4},
     1,
     0,
     {P(u"b0", 2, 1, 1), P(u"b1", 1, 1, 3), P(u"b1", 2, 1, 3)}},
    {"a page count of 0 counts as one", {{0, {}, u"", u""}, {1, {}, u"", u""}}, {}, 1, 0, {P(u"b0", 1, 1, 1), P(u"b1", 1, 1, 2)}},
    {"the total in a footer without a section code",
     {{7, {}, u"", u"Page &P of &N"}},
     {1},
     1,
     0,
     {P(u"b0", 1, 1, 1, {u"", u"", u"", u"", u"Page &P of 7", u""})}},
    {"sections and the file name",
     {{1, {}, u"&LReport &F&R&D", u""}},
     {},
     1,
     0,
     {P(u"b0", 1, 1, 1, {u"Report (FileName)", u"", u"&D"})}},
    {"a header without codes, an empty footer, a lower-case code",
     {{1, {}, u"Title", u""}, {1, {}, u"&lx", u""}},
     {},
     1,
     0,
     {P(u"b0", 1, 1, 1, {u"", u"Title", u""}), P(u"b1", 1, 1, 2, {u"", u"&lx", u""})}},
    {"literal ampersands", {{1, {}, u"&LA&&B&RC&&&N", u"&&&F"}}, {}, 1, 0,
     {P(u"b0", 1, 1, 1, {u"A&&B", u"", u"C&&1", u"", u"&&(FileName)", u""})}},
    {"forty file names", {{1, {}, Repeat(u"&F", 40), u""}}, {}, 1, 0,
     {P(u"b0", 1, 1, 1, {u"", Repeat(u"(FileName)", 40), u""})}},
    {"three copies of every page", {{2, {}, u"", u""}}, {}, 3, 0, {P(u"b0", 1, 3, 1), P(u"b0", 2, 3, 1)}},
    {"the view's total bounds the print and the total",
     {{3, {}, u"&N", u""}},
     {},
     1,
     2,
     {P(u"b0", 1, 1, 1, {u"", u"2", u""}), P(u"b0", 2, 1, 1, {u"", u"2", u""})}},
    {"a page list of later sheet pages", {{2, {2, 4}, u"", u""}}, {}, 1, 0, {P(u"b0", 2, 1, 0), P(u"b0", 4, 1, -1)}},
    {"a page list \"5\" in the first book", {{1, {5}, u"", u""}}, {}, 1, 0, {P(u"b0", 5, 1, -3)}},
    {"a page list shorter than the page count ends",
     {{3, {1}, u"", u""}, {1, {}, u"", u""}},
     {},
     1,
     0,
     {P(u"b0", 1, 1, 1), P(u"b1", 1, 1, 4)}},
    {"nothing in the range", {{2, {}, u"", u""}}, {9}, 1, 0, {}},
};

class PagePrint : public ::testing::TestWithParam<PrintCase> {
 protected:
  void SetUp() override {
    recorder = std::make_unique<cf::test::RecorderApplication>(kRecorderClsid);
  }
  void TearDown() override {
    // Every object handed out must have been released by now, after failed runs too. This comes
    // before the reset because J() goes through the recorder.
    EXPECT_EQ(J().alive, 0);
    recorder.reset();
  }
  RecordingJournal& J() const { return recorder->J(); }
  // A print of the first case with `member` failing: its result.
  int PrintFailing(const char16_t* member) {
    // One recorder serves several runs within a test, so calls and failures of the previous member
    // must go first.
    J().calls.clear();
    J().failures.clear();
    J().failures[member] = E_FAIL;
    TestRunSite site;
    Load(site, kPrintCases[0]);
    cf::excel::CExcelRun run(site);
    return run.Run(true);
  }
  std::unique_ptr<cf::test::RecorderApplication> recorder;
  // Appends to the site, so it needs a fresh one. An empty page list is pushed as well, to keep
  // the lists at the same index as their pages.
  void Load(TestRunSite& site, const PrintCase& c) {
    for (size_t i = 0; i < c.books.size(); ++i) {
      const std::u16string name = u"b" + cf::U16(std::to_string(i));
      site.pages.push_back({name, u"Sheet", c.books[i].pageCount});
      site.pageLists.push_back(c.books[i].pageList);
      site.headFoot[static_cast<LONG>(i)] = {c.books[i].header, c.books[i].footer};
    }
    site.printRange = c.printRange;
    site.copies = c.copies;
    site.viewTotal = c.viewTotal;
  }
};

TEST_P(PagePrint, PrintsEachPageOnItsOwn) {
  const PrintCase& c = GetParam();
  TestRunSite site;
  Load(site, c);
  // The site reports this as the number of pages selected, which the progress total is checked
  // against when the view gives no total.
  site.selected = static_cast<LONG>(c.expected.size());
  cf::excel::CExcelRun run(site);
  ASSERT_EQ(run.Run(true), 0) << c.what;
  EXPECT_EQ(PrintsOf(J()), c.expected) << c.what;
  // One progress step of kind 1 per page printed, counted after its PrintOut.
  LONG printSteps = 0;
  for (const auto& p : site.progress) {
    if (p.kind != 1) continue;
    EXPECT_EQ(p.count, ++printSteps) << c.what;
    EXPECT_EQ(p.total, c.viewTotal != 0 ? c.viewTotal : site.selected) << c.what;
  }
  // Catches missing steps, which the loop above would pass over in silence. With nothing in the
  // range both sides are 0.
  EXPECT_EQ(printSteps, static_cast<LONG>(c.expected.size())) << c.what;
  EXPECT_EQ(site.printed, printSteps);
}

INSTANTIATE_TEST_SUITE_P(PagePrint, PagePrint, ::testing::ValuesIn(kPrintCases));

// Borrows the recorder and Load for plain tests. TEST_F supplies no parameter, so GetParam must
// not be called here.
class PagePrintFailures : public PagePrint {};

TEST_F(PagePrintFailures, ARefusedPrintOutFailsThePrintAndIsNotCounted) {
  TestRunSite site;
  Load(site, kPrintCases[0]);
  J().failures[u"PrintOut"] = E_FAIL;
  cf::excel::CExcelRun run(site);
  EXPECT_EQ(run.Run(true), 216);
  EXPECT_EQ(site.printed, 0);
  // The case has three pages to print, so a single call shows that the run stops at the first
  // refusal.
  EXPECT_EQ(J().CallsOf(u"PrintOut").size(), 1u);
}

TEST_F(PagePrintFailures, EachCheckedStepFailsThePrint) {
  for (const char16_t* member : {u"Open", u"Select", u"FirstPageNumber", u"Close", u"ActiveSheet"}) {
    EXPECT_EQ(PrintFailing(member), 216) << cf::U8(member);
    // Every workbook still open is closed on the way out.
    EXPECT_FALSE(J().CallsOf(u"Close").empty()) << cf::U8(member);
  }
  // Unchecked steps print on.
  for (const char16_t* member : {u"CalculateFull", u"LeftHeader", u"CenterFooter", u"Paste"}) {
    EXPECT_EQ(PrintFailing(member), 0) << cf::U8(member);
    // The recorder journals a call before it answers with the failure, so refused steps are on
    // record as well; only the number of prints is compared, one for each of report pages 2, 3 and
    // 4.
    EXPECT_EQ(PrintsOf(J()).size(), 3u) << cf::U8(member);
  }
}

}  // namespace
