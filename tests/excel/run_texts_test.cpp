// The run's own functions: numbered sheet names, header and footer texts
// split into the application's sections, and the walk to the next page to
// print.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "excel/excel_run.h"
#include "platform/win/text.h"

using cf::excel::HeadFootSections;
using cf::excel::MakeNumberedSheetName;
using cf::excel::NextPrintPage;
using cf::excel::PrintPageQuery;
using cf::excel::PrintPageStep;
using cf::excel::SplitHeadFoot;

namespace {

TEST(NumberedSheetName, FitsOrIsCutToThirtyOne) {
  const std::u16string thirty(30, u'x');
  const std::u16string thirtyOne(31, u'y');
  struct Case {
    std::u16string name;
    int number;
    std::u16string expected;
  } cases[] = {
      {u"Data", 1, u"Data (1)"},
      {u"Data", 12, u"Data (12)"},
      {thirty, 1, std::u16string(27, u'x') + u" (1)"},
      {thirty, 2, std::u16string(27, u'x') + u" (2)"},
      {thirty, 123, std::u16string(25, u'x') + u" (123)"},
      {thirtyOne, 7, std::u16string(27, u'y') + u" (7)"},
      {std::u16string(25, u'z'), 2, std::u16string(25, u'z') + u" (2)"},   // 25 + 4 = 29
      {std::u16string(27, u'z'), 2, std::u16string(27, u'z') + u" (2)"},   // exactly 31
      {std::u16string(28, u'z'), 2, std::u16string(27, u'z') + u" (2)"},   // one over
      {std::u16string(64, u'w'), 1, std::u16string(27, u'w') + u" (1)"},   // a long page name
      {u"", 3, u" (3)"},
  };
  for (const Case& c : cases) {
    const std::u16string got = MakeNumberedSheetName(c.name, c.number);
    EXPECT_EQ(got, c.expected) << cf::U8(c.name) << " " << c.number;
    EXPECT_LE(got.size(), 31u);
  }
}

TEST(NumberedSheetName, NeverPartsASurrogatePair) {
  // 26 letters, then a character outside the basic plane at units 26 and 27.
  std::u16string name(26, u'a');
  name += u"\U0001F600tail";
  const std::u16string got = MakeNumberedSheetName(name, 2);
  EXPECT_EQ(got, std::u16string(26, u'a') + u" (2)");
}

TEST(SplitHeadFoot, SectionsAndCodes) {
  const std::u16string fortyFileNames = [] {
    std::u16string t = u"&L";
    for (int i = 0; i < 40; ++i) t += u"&F";
    return t;
  }();
  const std::u16string fortyExpanded = [] {
    std::u16string t;
    for (int i = 0; i < 40; ++i) t += u"(FileName)";
    return t;
  }();
  std::u16string sixtyFileNames;
  for (int i = 0; i < 60; ++i) sixtyFileNames += u"&f";
  struct Case {
    std::u16string text;
    LONG total;
    HeadFootSections expected;
  } cases[] = {
      {u"Page &P of &N", 7, {u"", u"Page &P of 7", u""}},
      {u"&LReport &F&R&D", 3, {u"Report (FileName)", u"", u"&D"}},
      {u"plain", 1, {u"", u"plain", u""}},
      {u"", 1, {u"", u"", u""}},
      {u"&lx", 1, {u"", u"&lx", u""}},
      {u"&Ca&Lb&Rc", 1, {u"b", u"a", u"c"}},
      {u"&n of &N", 12, {u"", u"12 of 12", u""}},
      // "&&" is a literal ampersand: "&&L" starts no section, "&&N" is no total.
      {u"A&&L&&N", 5, {u"", u"A&&L&&N", u""}},
      {u"&LTom&&Jerry&RX", 5, {u"Tom&&Jerry", u"", u"X"}},
      {u"&&&N", 9, {u"", u"&&9", u""}},
      // A code repeated: its later text goes nowhere.
      {u"&La&Lb&Cc", 1, {u"a", u"c", u""}},
      // Text before the first code goes to the centre, before the centre's own.
      {u"lead&Rright", 1, {u"", u"lead", u"right"}},
      {u"lead&Cmid", 1, {u"", u"leadmid", u""}},
      // Font and other codes stay for the application; a lone last "&" stays.
      {u"&\"Arial,Bold\"&12x&", 1, {u"", u"&\"Arial,Bold\"&12x&", u""}},
      {fortyFileNames, 1, {fortyExpanded, u"", u""}},
      {sixtyFileNames, 1, {}},  // checked below
  };
  for (const Case& c : cases) {
    const HeadFootSections got = SplitHeadFoot(c.text, c.total);
    if (c.text == sixtyFileNames) {
      // 600 characters are cut to 511 at hand-off.
      EXPECT_EQ(got.center.size(), 511u);
      EXPECT_EQ(got.center.substr(0, 10), u"(FileName)");
      continue;
    }
    EXPECT_EQ(got.left, c.expected.left) << cf::U8(c.text);
    EXPECT_EQ(got.center, c.expected.center) << cf::U8(c.text);
    EXPECT_EQ(got.right, c.expected.right) << cf::U8(c.text);
  }
}

// Every PrintOut one page workbook gets.
struct Workbook {
  LONG pagesBefore;
  LONG pagesHere;
  std::set<LONG> pageList;  // its sheet pages that are report pages
};

// A print range of pages first .. last.
struct Range {
  LONG first, last;
  bool operator()(LONG p) const { return p >= first && p <= last; }
};

std::vector<PrintPageStep> StepsOf(const Workbook& book, LONG total, const std::function<bool(LONG)>& printRange,
                                   LONG copies = 1) {
  PrintPageQuery query;
  query.total = total;
  query.pagesBefore = book.pagesBefore;
  query.pagesHere = book.pagesHere;
  query.copies = copies;
  query.inPrintRange = printRange;
  query.inPageList = [&](LONG p) { return book.pageList.count(p) != 0; };
  query.pageListHighest = book.pageList.empty() ? 0 : *book.pageList.rbegin();
  std::vector<PrintPageStep> steps;
  LONG pageNumber = book.pagesBefore + 1;
  PrintPageStep step;
  while (NextPrintPage(query, pageNumber, step)) {
    steps.push_back(step);
    ++pageNumber;
    if (steps.size() > 1000) break;  // a walk that does not end fails below
  }
  return steps;
}

std::set<LONG> Pages(LONG first, LONG last) {
  std::set<LONG> out;
  for (LONG p = first; p <= last; ++p) out.insert(p);
  return out;
}

testing::AssertionResult IsStep(const PrintPageStep& step, LONG first, LONG from, LONG copies) {
  if (step.firstPageNumber == first && step.from == from && step.to == from && step.copies == copies)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "first " << step.firstPageNumber << " from " << step.from << " to "
                                     << step.to << " copies " << step.copies;
}

TEST(NextPrintPage, TwoWorkbooksInARange) {
  // Workbooks of 2 and 3 pages, print range 2-4.
  const auto first = StepsOf({0, 2, Pages(1, 2)}, 5, Range{2, 4});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(IsStep(first[0], 1, 2, 1));
  const auto second = StepsOf({2, 3, Pages(1, 3)}, 5, Range{2, 4}, 3);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(IsStep(second[0], 3, 1, 3));
  EXPECT_TRUE(IsStep(second[1], 3, 2, 3));
}

TEST(NextPrintPage, EdgeCases) {
  // Every page of the default range up to the total.
  EXPECT_EQ(StepsOf({0, 4, Pages(1, 4)}, 4, Range{1, 999999}).size(), 4u);
  // The view's total bounds the walk below the workbook's pages.
  EXPECT_EQ(StepsOf({0, 4, Pages(1, 4)}, 2, Range{1, 999999}).size(), 2u);
  // A list of later sheet pages: the second report page is sheet page 5.
  const auto later = StepsOf({0, 2, {3, 5}}, 2, Range{1, 9});
  ASSERT_EQ(later.size(), 2u);
  EXPECT_TRUE(IsStep(later[0], -1, 3, 1));  // report page 1 on sheet page 3
  EXPECT_TRUE(IsStep(later[1], -2, 5, 1));
  // A list "5" in the first book: a first page number below 1.
  const auto five = StepsOf({0, 1, {5}}, 1, Range{1, 9});
  ASSERT_EQ(five.size(), 1u);
  EXPECT_TRUE(IsStep(five[0], -3, 5, 1));
  // A list shorter than the page count ends at its last page.
  EXPECT_EQ(StepsOf({0, 3, {1}}, 3, Range{1, 9}).size(), 1u);
  EXPECT_TRUE(StepsOf({0, 3, {}}, 3, Range{1, 9}).empty());
  // Nothing in range, and a range past the total.
  EXPECT_TRUE(StepsOf({0, 3, Pages(1, 3)}, 3, Range{7, 7}).empty());
}

}  // namespace
