// CPageRange: a page-range text such as "1,3,5-7", the form in which a
// script names the pages of a report page and the pages to print: whether
// a page is selected and how many pages the text covers.
//
// Items are separated by ","; an item is a page "n", a range "a-b", a
// range open at its end "a-" (to the last page) or at its start "-b" (from
// page 1). Blanks around numbers are ignored and empty items are skipped.
// Page numbers start at 1. A range whose end lies before its start selects
// nothing. Any other text is malformed: it selects nothing and Error() says
// so with 34.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

class CPageRange {
 public:
  // The print-all text's last page, and where an open range ends when the
  // caller names no other last page.
  static constexpr int64_t kLastPage = 999999;
  // What Next gives as the last page of a range open at its end.
  static constexpr int64_t kOpenEnd = INT64_MAX;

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
  int Contains(int64_t page) const;
  // The pages the items cover, overlaps counted as often as they occur; an
  // open end counts to `lastPage`. Summed in 64 bits and kept within 32.
  LONG Count(int64_t lastPage = kLastPage) const;

 private:
  struct Item {
    int64_t first;
    int64_t last;  // kOpenEnd for "a-"
  };
  bool Parse(std::string_view text);

  std::vector<Item> m_items;
  size_t m_cursor = 0;
  LONG m_error = 0;
};
