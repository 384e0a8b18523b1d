// Page-range texts: read once into items, then asked.
#include "host/page_range.h"

#include <algorithm>
#include <limits>

namespace {

constexpr LONG kErrParam = 34;
// More digits than a page number could need: the text is not a page list.
constexpr size_t kMostDigits = 15;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A page number: decimal digits only, at least 1. False for anything else.
bool PageNumber(std::string_view s, int64_t& out) {
  if (s.empty() || s.size() > kMostDigits) return false;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return false;
  out = n;
  return true;
}

}  // namespace

CPageRange::CPageRange(std::string_view text) {
  if (!Parse(text)) {
    m_items.clear();
    m_error = kErrParam;
  }
}

bool CPageRange::Parse(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = Trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    const size_t dash = item.find('-');
    Item read{};
    if (dash == std::string_view::npos) {
      if (!PageNumber(item, read.first)) return false;
      read.last = read.first;
    } else {
      const std::string_view from = Trimmed(item.substr(0, dash));
      const std::string_view to = Trimmed(item.substr(dash + 1));
      if (from.empty() && to.empty()) return false;
      read.first = 1;
      read.last = kOpenEnd;
      if (!from.empty() && !PageNumber(from, read.first)) return false;
      if (!to.empty() && !PageNumber(to, read.last)) return false;  // also refuses a second "-"
    }
    m_items.push_back(read);
  }
  return true;
}

int CPageRange::Next(int64_t& first, int64_t& last) {
  if (m_cursor >= m_items.size()) return 0;
  first = m_items[m_cursor].first;
  last = m_items[m_cursor].last;
  ++m_cursor;
  return 1;
}

int CPageRange::Contains(int64_t page) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [page](const Item& i) { return i.first <= page && page <= i.last; })
             ? 1
             : 0;
}

LONG CPageRange::Count(int64_t lastPage) const {
  constexpr int64_t kMost = std::numeric_limits<LONG>::max();
  int64_t sum = 0;
  for (const Item& i : m_items) {
    const int64_t last = i.last == kOpenEnd ? lastPage : i.last;
    if (last < i.first) continue;  // a reversed range, or an open one past the last page
    sum = std::min(kMost, sum + std::min(kMost, last - i.first + 1));
  }
  return static_cast<LONG>(sum);
}
