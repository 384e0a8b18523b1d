// The book's index of formula cells by position.
#include "model/formula/formula_index.h"

#include <algorithm>
#include <iterator>

#include "model/formula/cell_ref.h"

CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

const CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) const {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

namespace {

constexpr uint8_t kRanged = CFormulaIndex::kGroup | CFormulaIndex::kArray;

// The first entry at or after the key. Cells are mostly added in reading
// order: the end is looked at first.
template <class Vector>
auto LowerBound(Vector& entries, int64_t key) {
  if (entries.empty() || entries.back().key < key) return entries.end();
  return std::lower_bound(entries.begin(), entries.end(), key, [](const auto& e, int64_t k) { return e.key < k; });
}

template <class Vector>
auto Exact(Vector& entries, int64_t key) {
  const auto it = LowerBound(entries, key);
  return it != entries.end() && it->key == key ? it : entries.end();
}

// Puts (key, flags) at its place: true when new or changed.
template <class Entries>
bool Put(Entries& entries, int64_t key, uint8_t flags) {
  const auto it = LowerBound(entries, key);
  if (it != entries.end() && it->key == key) {
    if (it->flags == flags) return false;
    it->flags = flags;
    return true;
  }
  entries.insert(it, typename Entries::value_type{key, flags});
  return true;
}

template <class Entries>
bool Erase(Entries& entries, int64_t key) {
  const auto it = Exact(entries, key);
  if (it == entries.end()) return false;
  entries.erase(it);
  return true;
}

// Removes the entries of a range (corners inclusive, ordered and on the
// sheet). The number removed.
template <class Entries>
size_t EraseRange(Entries& entries, int64_t firstKey, int64_t lastKey, int32_t col1, int32_t col2,
                  int32_t (*colOf)(int64_t)) {
  const auto first = LowerBound(entries, firstKey);
  const auto last = LowerBound(entries, lastKey + 1);
  const auto kept = std::remove_if(first, last, [&](const auto& e) {
    const int32_t col = colOf(e.key);
    return col >= col1 && col <= col2;
  });
  const auto removed = static_cast<size_t>(last - kept);
  entries.erase(kept, last);
  return removed;
}

enum class Moved { kNone, kMoved, kMerged };

// Moves the keys of [first, last) by `delta`, dropping those that leave
// [lowest, highest]; kMerged when moved keys landed on keys that stayed.
template <class Entries>
Moved Move(Entries& entries, int64_t first, int64_t last, int64_t delta, int64_t lowest, int64_t highest) {
  const auto from = LowerBound(entries, first);
  const auto to = LowerBound(entries, last);
  if (from == to) return Moved::kNone;
  // Every key moves by the same amount, so their order stays, and keys
  // that leave the span can only be at its ends.
  for (auto it = from; it != to; ++it) it->key += delta;
  auto keptFrom = from;
  while (keptFrom != to && keptFrom->key < lowest) ++keptFrom;
  auto keptTo = to;
  while (keptTo != keptFrom && (keptTo - 1)->key > highest) --keptTo;
  entries.erase(keptTo, to);
  const size_t moved = static_cast<size_t>(keptTo - keptFrom);
  const size_t at = static_cast<size_t>(from - entries.begin());
  entries.erase(from, keptFrom);
  // Keys moved back onto or past cells that stayed (callers delete a band
  // before they close it): the moved ones win and the order is mended.
  if (delta < 0 && moved && at > 0 && entries[at - 1].key >= entries[at].key) {
    const auto begin = LowerBound(entries, entries[at].key);
    const auto mid = entries.begin() + static_cast<ptrdiff_t>(at);
    const auto end = mid + static_cast<ptrdiff_t>(moved);
    Entries merged;
    merged.reserve(static_cast<size_t>(end - begin));
    std::merge(mid, end, begin, mid, std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.key < b.key; });
    const auto same = [](const auto& a, const auto& b) { return a.key == b.key; };
    merged.erase(std::unique(merged.begin(), merged.end(), same), merged.end());
    entries.insert(entries.erase(begin, end), merged.begin(), merged.end());
    return Moved::kMerged;
  }
  return Moved::kMoved;
}

}  // namespace

bool CFormulaIndex::Add(int32_t sheetId, int32_t col, int32_t row, uint8_t flags) {
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow) return false;
  Sheet& sheet = m_sheets[sheetId];
  const int64_t key = Key(col, row);
  const bool added = Exact(sheet.cells, key) == sheet.cells.end();
  if (!Put(sheet.cells, key, flags)) return false;
  if (flags & kRanged) {
    Put(sheet.ranged, key, flags);
  } else {
    Erase(sheet.ranged, key);
  }
  ++m_version;
  return added;
}

bool CFormulaIndex::Remove(int32_t sheetId, int32_t col, int32_t row) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  const int64_t key = Key(col, row);
  if (!Erase(sheet->cells, key)) return false;
  Erase(sheet->ranged, key);
  ++m_version;
  return true;
}

void CFormulaIndex::SetFlag(int32_t sheetId, int32_t col, int32_t row, uint8_t flag, bool on) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return;
  const auto it = Exact(sheet->cells, Key(col, row));
  if (it == sheet->cells.end()) return;
  Add(sheetId, col, row, on ? (it->flags | flag) : (it->flags & ~flag));
}

bool CFormulaIndex::Contains(int32_t sheetId, int32_t col, int32_t row) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  return Exact(sheet->cells, Key(col, row)) != sheet->cells.end();
}

size_t CFormulaIndex::RemoveRange(int32_t sheetId, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  Sheet* sheet = Find(sheetId);
  if (!sheet) return 0;
  col1 = std::max(col1, 0);
  row1 = std::max(row1, 0);
  col2 = std::min(col2, cf::kLastColumn);
  row2 = std::min(row2, cf::kLastRow);
  if (col1 > col2 || row1 > row2) return 0;
  const size_t removed = EraseRange(sheet->cells, Key(col1, row1), Key(col2, row2), col1, col2, ColOf);
  EraseRange(sheet->ranged, Key(col1, row1), Key(col2, row2), col1, col2, ColOf);
  if (removed) ++m_version;
  return removed;
}

void CFormulaIndex::RemoveSheet(int32_t sheetId) {
  m_stale.erase(sheetId);
  m_unresolved.erase(sheetId);
  if (m_sheets.erase(sheetId)) ++m_version;
}

void CFormulaIndex::MoveKeys(Sheet& sheet, int64_t first, int64_t last, int64_t delta, int64_t lowest,
                             int64_t highest) {
  if (delta == 0) return;
  const Moved moved = Move(sheet.cells, first, last, delta, lowest, highest);
  if (moved == Moved::kNone) return;
  if (moved == Moved::kMoved) {
    Move(sheet.ranged, first, last, delta, lowest, highest);
  } else {
    // Cells that won over others decide which have a range.
    sheet.ranged.clear();
    std::copy_if(sheet.cells.begin(), sheet.cells.end(), std::back_inserter(sheet.ranged),
                 [](const Entry& e) { return (e.flags & kRanged) != 0; });
  }
  ++m_version;
}

void CFormulaIndex::MoveRows(int32_t sheetId, int32_t fromRow, int32_t delta) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || delta == 0) return;
  MoveKeys(*sheet, Key(0, std::max(fromRow, 0)), Key(0, cf::kLastRow + 1), int64_t{delta} << 14, 0,
           Key(cf::kLastColumn, cf::kLastRow));
}

void CFormulaIndex::MoveCells(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || delta == 0 || row < 0 || row > cf::kLastRow) return;
  MoveKeys(*sheet, Key(std::clamp(fromCol, 0, cf::kLastColumn), row), Key(0, row + 1), delta, Key(0, row),
           Key(cf::kLastColumn, row));
}

std::vector<CFormulaIndex::Position> CFormulaIndex::Cells(int32_t sheetId, uint8_t mask) const {
  std::vector<Position> out;
  const Sheet* sheet = Find(sheetId);
  if (!sheet) return out;
  // Cells with a range of their own are few: they are looked up on their own.
  const Entries& entries = mask && !(mask & ~kRanged) ? sheet->ranged : sheet->cells;
  out.reserve(mask ? 0 : entries.size());
  for (const auto& e : entries) {
    if (mask && !(e.flags & mask)) continue;
    out.push_back({ColOf(e.key), RowOf(e.key)});
  }
  return out;
}

size_t CFormulaIndex::Count(int32_t sheetId) const {
  const Sheet* sheet = Find(sheetId);
  return sheet ? sheet->cells.size() : 0;
}

size_t CFormulaIndex::Count() const {
  size_t n = 0;
  for (const auto& [id, sheet] : m_sheets) n += sheet.cells.size();
  return n;
}

std::vector<int32_t> CFormulaIndex::SheetIds() const {
  std::vector<int32_t> ids;
  for (const auto& [id, sheet] : m_sheets) {
    if (!sheet.cells.empty()) ids.push_back(id);
  }
  return ids;
}

void CFormulaIndex::NoteRefersTo(int32_t sheetId, int32_t targetId) {
  Sheet& sheet = m_sheets[sheetId];
  const auto at = std::lower_bound(sheet.refersTo.begin(), sheet.refersTo.end(), targetId);
  if (at == sheet.refersTo.end() || *at != targetId) sheet.refersTo.insert(at, targetId);
  m_referredBy[targetId].insert(sheetId);
}

const std::set<int32_t>* CFormulaIndex::ReferringTo(int32_t targetId) const {
  const auto it = m_referredBy.find(targetId);
  return it == m_referredBy.end() ? nullptr : &it->second;
}

void CFormulaIndex::SetRefersTo(int32_t sheetId, std::vector<int32_t> targets, bool unresolved) {
  Sheet& sheet = m_sheets[sheetId];
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  sheet.refersTo = std::move(targets);
  for (int32_t target : sheet.refersTo) m_referredBy[target].insert(sheetId);
  sheet.refersStale = false;
  m_stale.erase(sheetId);
  sheet.unresolved = unresolved;
  if (unresolved)
    m_unresolved.insert(sheetId);
  else
    m_unresolved.erase(sheetId);
}

bool CFormulaIndex::MayReferTo(int32_t sheetId, int32_t targetId) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet) return false;
  return sheet->refersStale || std::binary_search(sheet->refersTo.begin(), sheet->refersTo.end(), targetId);
}

bool CFormulaIndex::IsRefersToStale(int32_t sheetId) const {
  const Sheet* sheet = Find(sheetId);
  return sheet && sheet->refersStale;
}

void CFormulaIndex::MarkRefersToStale() {
  for (auto& [id, sheet] : m_sheets) {
    sheet.refersStale = true;
    m_stale.insert(id);
  }
}

void CFormulaIndex::NoteUnresolved(int32_t sheetId) {
  Sheet& sheet = m_sheets[sheetId];
  sheet.unresolved = true;
  m_unresolved.insert(sheetId);
}

void CFormulaIndex::MarkUnresolvedStale() {
  for (int32_t id : m_unresolved) {
    Sheet* sheet = Find(id);
    if (!sheet) continue;
    sheet->refersStale = true;
    m_stale.insert(id);
  }
}

void CFormulaIndex::Clear() {
  m_sheets.clear();
  m_stale.clear();
  m_unresolved.clear();
  m_referredBy.clear();
  ++m_version;
}
