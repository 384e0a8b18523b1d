// Page-range texts such as "1,3,5-7": which pages of a sheet or a document
// are wanted. Items are single pages "n", ranges "a-b", ranges open at the
// end "a-" (to the last page) or at the start "-b" (from page 1), separated
// by commas; blanks around numbers do not count and empty items are
// skipped. Page numbers start at 1 and are written in decimal digits only.
// A range whose end lies before its start selects nothing. An item of any
// other form is malformed: it is skipped, and the list says that it met one,
// so that a reader of a caller's text can refuse the whole text instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cf::render {

class PageRangeList {
 public:
  // The print-all text's last page, and where an open range ends when the
  // caller names no other last page.
  static constexpr int64_t kLastPage = 999999;
  // The last page of a range open at its end.
  static constexpr int64_t kOpenEnd = INT64_MAX;

  struct Range {
    int64_t first;
    int64_t last;  // kOpenEnd for "a-"
  };

  PageRangeList() = default;
  explicit PageRangeList(std::string_view text);

  // False when an item was malformed (and skipped).
  bool AllItemsRead() const { return m_allRead; }
  // Forgets every item.
  void Clear() { m_ranges.clear(); }

  const std::vector<Range>& Ranges() const { return m_ranges; }
  // Whether the 1-based page lies in one of the ranges.
  bool Contains(int64_t page) const;
  // The pages the ranges cover, overlaps counted as often as they occur; an
  // open end counts to `lastPage`. Summed in 64 bits and kept within 32.
  int32_t Count(int64_t lastPage = kLastPage) const;

 private:
  std::vector<Range> m_ranges;
  bool m_allRead = true;
};

}  // namespace cf::render
