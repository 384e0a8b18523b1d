// Reading page-range texts.
#include "render/util/page_range.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace cf::render {
namespace {

// More digits than a page number could need: the item is not a page.
constexpr size_t kMostDigits = 15;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A page number: decimal digits only, at least 1.
std::optional<int64_t> PageNumber(std::string_view s) {
  if (s.empty() || s.size() > kMostDigits) return std::nullopt;
  int64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

// One item that is not empty; nothing when it is malformed.
std::optional<PageRangeList::Range> ReadItem(std::string_view item) {
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    const auto page = PageNumber(item);
    if (!page) return std::nullopt;
    return PageRangeList::Range{*page, *page};
  }
  const std::string_view from = Trim(item.substr(0, dash));
  const std::string_view to = Trim(item.substr(dash + 1));
  if (from.empty() && to.empty()) return std::nullopt;
  PageRangeList::Range range{1, PageRangeList::kOpenEnd};
  if (!from.empty()) {
    const auto first = PageNumber(from);
    if (!first) return std::nullopt;
    range.first = *first;
  }
  if (!to.empty()) {
    const auto last = PageNumber(to);  // also refuses a second "-"
    if (!last) return std::nullopt;
    range.last = *last;
  }
  return range;
}

}  // namespace

PageRangeList::PageRangeList(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    if (const auto range = ReadItem(item)) {
      m_ranges.push_back(*range);
    } else {
      m_allRead = false;
    }
  }
}

bool PageRangeList::Contains(int64_t page) const {
  return std::any_of(m_ranges.begin(), m_ranges.end(),
                     [page](const Range& r) { return r.first <= page && page <= r.last; });
}

int32_t PageRangeList::Count(int64_t lastPage) const {
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  int64_t sum = 0;
  for (const Range& r : m_ranges) {
    const int64_t last = r.last == kOpenEnd ? lastPage : r.last;
    if (last < r.first) continue;  // a reversed range, or an open one past the last page
    sum = std::min(kMost, sum + std::min(kMost, last - r.first + 1));
  }
  return static_cast<int32_t>(sum);
}

}  // namespace cf::render
