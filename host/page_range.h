// CPageRange: a page-range text of the host's, such as "1,3,5-7", the form
// in which a script names the pages of a report page and the pages to
// print: whether a page is selected and how many pages the text covers.
//
// The items are read as the print document reads them (render/util's
// PageRangeList: pages, ranges, ranges open at either end, blanks and
// empty items ignored). A text the host hands in is taken whole or not at
// all: one malformed item makes the whole text select nothing, and
// Error() says so with 34.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/types.h"
#include "render/util/page_range.h"

class CPageRange {
 public:
  static constexpr int64_t kLastPage = cf::render::PageRangeList::kLastPage;
  static constexpr int64_t kOpenEnd = cf::render::PageRangeList::kOpenEnd;

  explicit CPageRange(std::string_view text);
  explicit CPageRange(const char* text) : CPageRange(text ? std::string_view(text) : std::string_view()) {}

  // 0, or 34 when the text is malformed.
  LONG Error() const { return m_error; }

  // Restarts reading the items.
  void Rewind() { m_cursor = 0; }
  // The next item: 1 with its first and last page (kOpenEnd for an open
  // end), 0 after the last.
  int Next(int64_t& first, int64_t& last);
  // 1 when the page lies in an item, else 0.
  int Contains(int64_t page) const { return m_list.Contains(page) ? 1 : 0; }
  // The pages the items cover, overlaps counted as often as they occur; an
  // open end counts to `lastPage`. Summed in 64 bits and kept within 32.
  LONG Count(int64_t lastPage = kLastPage) const { return m_list.Count(lastPage); }
  // The distinct pages from 1 to `lastPage` that the items select.
  LONG Selected(int64_t lastPage) const;

 private:
  cf::render::PageRangeList m_list;
  size_t m_cursor = 0;
  LONG m_error = 0;
};
