// Page-range texts such as "1,3,5-7": which pages of a sheet or a document
// are wanted. Items are single pages, "a-b", "a-" (to the end) and "-b"
// (from the first page), separated by commas; blanks around numbers do not
// count. A reversed range and an item that is no number select nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cf::render {

class PageRangeList {
 public:
  explicit PageRangeList(std::string_view text);
  // Whether the 1-based page lies in one of the ranges.
  bool Contains(int64_t page) const;

 private:
  struct Range {
    int64_t first;
    int64_t last;
  };
  std::vector<Range> m_ranges;
};

}  // namespace cf::render
