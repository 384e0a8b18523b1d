// Page-range texts as one table: the items read, the pages contained and
// the count (reversed and open ranges, overflow, malformed texts).
#include "host/page_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

TEST(PageRange, TextsAsATable) {
  struct Case {
    const char* text;
    LONG error;
    std::vector<int64_t> in;
    std::vector<int64_t> out;
    LONG count;  // with the default last page
  };
  const Case cases[] = {
      {"1-3,5", 0, {1, 2, 3, 5}, {0, 4, 6}, 4},
      {"1,3,5-7", 0, {1, 3, 5, 6, 7}, {2, 4, 8}, 5},
      {"5-", 0, {5, 6, 999999, 5000000}, {1, 4}, 999995},  // open to the last page
      {"-3", 0, {1, 2, 3}, {0, 4}, 3},                       // open from page 1
      {"7-5", 0, {}, {5, 6, 7}, 0},                          // reversed: nothing
      {"2,,5", 0, {2, 5}, {3, 4}, 2},                        // the empty item is skipped
      {" 1 - 2 ", 0, {1, 2}, {0, 3}, 2},
      {"1-3,2-4", 0, {1, 2, 3, 4}, {5}, 6},  // overlaps count as often as they occur
      {"1-999999", 0, {1, 500000, 999999}, {0, 1000000}, 999999},
      {"999999999999", 0, {999999999999}, {1, 2147483647}, 1},
      {"1-999999999999", 0, {1, 2147483648LL}, {0}, 2147483647},  // clamped to 32 bits
      {"1-999999999999,1-999999999999", 0, {1}, {0}, 2147483647},
      {"", 0, {}, {0, 1}, 0},
      {",", 0, {}, {1}, 0},
      {"0", 34, {}, {0, 1}, 0},
      {"1,0-3", 34, {}, {0, 1, 2}, 0},
      {"a", 34, {}, {0, 1}, 0},
      {"3,a", 34, {}, {3}, 0},
      {"1-2-3", 34, {}, {1, 2, 3}, 0},
      {"-", 34, {}, {1}, 0},
      {"+2", 34, {}, {2}, 0},
      {"-1-", 34, {}, {1}, 0},
      {"99999999999999999999", 34, {}, {1}, 0},  // no page number has so many digits
  };
  for (const Case& c : cases) {
    CPageRange range(c.text);
    EXPECT_EQ(range.Error(), c.error) << c.text;
    for (int64_t page : c.in) EXPECT_EQ(range.Contains(page), 1) << c.text << " has " << page;
    for (int64_t page : c.out) EXPECT_EQ(range.Contains(page), 0) << c.text << " lacks " << page;
    EXPECT_EQ(range.Count(), c.count) << c.text;
  }
  EXPECT_EQ(CPageRange(nullptr).Count(), 0);
}

TEST(PageRange, AnOpenEndCountsToTheLastPageGivenAndItemsAreReadInOrder) {
  CPageRange range("3-, 1, 8-9");
  EXPECT_EQ(range.Count(10), 8 + 1 + 2);
  EXPECT_EQ(range.Count(2), 0 + 1 + 2) << "an open range past the last page counts nothing";
  int64_t first = 0, last = 0;
  ASSERT_EQ(range.Next(first, last), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, CPageRange::kOpenEnd);
  ASSERT_EQ(range.Next(first, last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  ASSERT_EQ(range.Next(first, last), 1);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(range.Next(first, last), 0);
  range.Rewind();
  ASSERT_EQ(range.Next(first, last), 1);
  EXPECT_EQ(first, 3);
  // A long text is held whole, never cut.
  std::string longText;
  for (int i = 1; i <= 200; ++i) longText += std::to_string(i * 2) + ",";
  CPageRange many(longText);
  EXPECT_EQ(many.Count(), 200);
  EXPECT_EQ(many.Contains(400), 1);
}

}  // namespace
