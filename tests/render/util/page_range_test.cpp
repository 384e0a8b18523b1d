// Page-range texts as the print document reads them: malformed items are
// skipped and told, counts with open ends and overlaps.
#include "render/util/page_range.h"

#include <gtest/gtest.h>

namespace cf::render {
namespace {

TEST(PageRangeList, MalformedItemsAreSkippedAndTold) {
  struct Case {
    const char* text;
    bool allRead;
    int32_t count;
  };
  const Case cases[] = {
      {"1,3,5-7", true, 5}, {"", true, 0},           {"2,,5", true, 2},         {" 1 - 2 , 4 ", true, 3},
      {"7-5", true, 0},     {"1-3,2-4", true, 6},    {"a,3", false, 1},         {"0", false, 0},
      {"-", false, 0},      {"1-2-3", false, 0},     {"+2", false, 0},          {"999999999999999999999", false, 0},
      {"5-", true, 999995}, {"-3", true, 3},         {"1-999999", true, 999999},
  };
  for (const Case& c : cases) {
    const PageRangeList list(c.text);
    EXPECT_EQ(list.AllItemsRead(), c.allRead) << c.text;
    EXPECT_EQ(list.Count(), c.count) << c.text;
  }
  EXPECT_EQ(PageRangeList("5-").Count(10), 6);
  EXPECT_EQ(PageRangeList("1-999999999999").Count(), INT32_MAX);
}

}  // namespace
}  // namespace cf::render
