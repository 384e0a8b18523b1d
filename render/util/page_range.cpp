// Reading page-range texts.
#include "render/util/page_range.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace cf::render {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A page number: digits only, saturating far beyond any page count.
std::optional<int64_t> Number(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = std::min(n * 10 + (c - '0'), kCap);
  }
  return n;
}

}  // namespace

PageRangeList::PageRangeList(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (const auto page = Number(item)) m_ranges.push_back({*page, *page});
      continue;
    }
    const std::string_view left = Trim(item.substr(0, dash)), right = Trim(item.substr(dash + 1));
    const auto first = left.empty() ? std::optional<int64_t>(1) : Number(left);
    const auto last = right.empty() ? std::optional<int64_t>(std::numeric_limits<int64_t>::max()) : Number(right);
    if (first && last && *first <= *last && !(left.empty() && right.empty())) m_ranges.push_back({*first, *last});
  }
}

bool PageRangeList::Contains(int64_t page) const {
  return std::any_of(m_ranges.begin(), m_ranges.end(),
                     [page](const Range& r) { return r.first <= page && page <= r.last; });
}

}  // namespace cf::render
