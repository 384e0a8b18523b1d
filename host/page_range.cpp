// Page-range texts of the host: read by the print document's reader, taken
// whole or refused.
#include "host/page_range.h"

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
