// Page-range texts of the host: read by the print document's reader, taken
// whole or refused.
#include "host/page_range.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr LONG kErrParam = 34;

}  // namespace

CPageRange::CPageRange(std::string_view text) : m_list(text) {
  if (!m_list.AllItemsRead()) {
    m_list.Clear();
    m_error = kErrParam;
  }
}

int CPageRange::Next(int64_t& first, int64_t& last) {
  const auto& ranges = m_list.Ranges();
  if (m_cursor >= ranges.size()) return 0;
  first = ranges[m_cursor].first;
  last = ranges[m_cursor].last;
  ++m_cursor;
  return 1;
}

LONG CPageRange::Selected(int64_t lastPage) const {
  // The ranges cut to 1 .. lastPage, sorted and joined where they overlap.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& r : m_list.Ranges()) {
    const int64_t first = std::max<int64_t>(r.first, 1), last = std::min(r.last, lastPage);
    if (first <= last) spans.emplace_back(first, last);
  }
  std::sort(spans.begin(), spans.end());
  int64_t count = 0, end = 0;  // end: the last page counted so far
  for (const auto& [first, last] : spans) {
    if (last <= end) continue;
    count += last - std::max(first, end + 1) + 1;
    end = last;
  }
  return static_cast<LONG>(std::min<int64_t>(count, INT_MAX));
}
