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

// The cells' array holds the keys after its gap relative to a pending
// amount: their keys are read through Pending, so that finding a cell never
// brings the amount into every later key. The few ranged cells are a
// plain vector.
template <class Entries>
constexpr bool kLazy = requires(const Entries& e) { e.Pending(0); };

template <class Entries>
int64_t KeyAt(const Entries& entries, size_t i) {
  if constexpr (kLazy<Entries>) {
    return entries.Stored(i).key + entries.Pending(i);
  } else {
    return entries[i].key;
  }
}

// The entry as held: its flags are true, its key is KeyAt's less what is
// pending (adding to it adds to the true key).
template <class Entries>
auto& StoredAt(Entries& entries, size_t i) {
  if constexpr (kLazy<Entries>) {
    return entries.Stored(i);
  } else {
    return entries[i];
  }
}

template <class Entries>
auto At(Entries& entries, size_t i) {
  return entries.begin() + static_cast<ptrdiff_t>(i);
}

// The index of the first entry at or after the key. Cells are mostly added
// in reading order: the end is looked at first.
template <class Entries>
size_t LowerIndex(const Entries& entries, int64_t key, size_t lo = 0) {
  size_t hi = entries.size();
  if (hi == lo || KeyAt(entries, hi - 1) < key) return hi;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (KeyAt(entries, mid) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The index of the key's entry, or the size when absent.
template <class Entries>
size_t ExactIndex(const Entries& entries, int64_t key) {
  const size_t i = LowerIndex(entries, key);
  return i < entries.size() && KeyAt(entries, i) == key ? i : entries.size();
}

// Puts (key, flags) at its place: true when new or changed.
template <class Entries>
bool Put(Entries& entries, int64_t key, uint8_t flags) {
  const size_t i = LowerIndex(entries, key);
  if (i < entries.size() && KeyAt(entries, i) == key) {
    auto& entry = StoredAt(entries, i);
    if (entry.flags == flags) return false;
    entry.flags = flags;
    return true;
  }
  entries.insert(At(entries, i), typename Entries::value_type{key, flags});
  return true;
}

template <class Entries>
bool Erase(Entries& entries, int64_t key) {
  const size_t i = ExactIndex(entries, key);
  if (i == entries.size()) return false;
  entries.erase(At(entries, i));
  return true;
}

// Removes the entries of a range (corners inclusive, ordered and on the
// sheet). The number removed. Runs of removed entries go at once, from the
// last: a band of whole rows is one run.
template <class Entries>
size_t EraseRange(Entries& entries, int64_t firstKey, int64_t lastKey, int32_t col1, int32_t col2,
                  int32_t (*colOf)(int64_t)) {
  const size_t first = LowerIndex(entries, firstKey);
  size_t end = LowerIndex(entries, lastKey + 1, first);
  size_t removed = 0;
  while (end > first) {
    const auto inRange = [&](size_t i) {
      const int32_t col = colOf(KeyAt(entries, i));
      return col >= col1 && col <= col2;
    };
    while (end > first && !inRange(end - 1)) --end;
    size_t start = end;
    while (start > first && inRange(start - 1)) --start;
    if (start == end) break;
    entries.erase(At(entries, start), At(entries, end));
    removed += end - start;
    end = start;
  }
  return removed;
}

enum class Moved { kNone, kMoved, kMerged };

// Keys moved back onto or past cells that stayed (callers delete a band
// before they close it): the moved ones, `moved` entries from `at`, win and
// the order is mended.
template <class Entry>
void MergeMoved(std::vector<Entry>& entries, size_t at, size_t moved) {
  const auto begin = At(entries, LowerIndex(entries, entries[at].key));
  const auto mid = At(entries, at);
  const auto end = mid + static_cast<ptrdiff_t>(moved);
  std::vector<Entry> merged;
  merged.reserve(static_cast<size_t>(end - begin));
  std::merge(mid, end, begin, mid, std::back_inserter(merged), [](const auto& a, const auto& b) { return a.key < b.key; });
  const auto same = [](const auto& a, const auto& b) { return a.key == b.key; };
  merged.erase(std::unique(merged.begin(), merged.end(), same), merged.end());
  entries.insert(entries.erase(begin, end), merged.begin(), merged.end());
}

// Moves the keys of [first, last) by `delta`, dropping those that leave
// [lowest, highest]; kMerged when moved keys landed on keys that stayed.
template <class Entries>
Moved Move(Entries& entries, int64_t first, int64_t last, int64_t delta, int64_t lowest, int64_t highest) {
  const size_t from = LowerIndex(entries, first);
  size_t to = LowerIndex(entries, last, from);
  if (from == to) return Moved::kNone;
  if constexpr (kLazy<Entries>) {
    // Every key from `from` on moves: they take the amount as pending, when
    // none leaves at the low end and none lands on a key that stays.
    const int64_t movedFirst = KeyAt(entries, from) + delta;
    if (to == entries.size() && movedFirst >= lowest && (from == 0 || KeyAt(entries, from - 1) < movedFirst)) {
      // Keys pushed past the highest are the last ones.
      if (KeyAt(entries, to - 1) + delta > highest) {
        const size_t cut = LowerIndex(entries, highest - delta + 1, from);
        entries.erase(At(entries, cut), entries.end());
        to = cut;
      }
      if (from < to) entries.ShiftKeysFrom(from, delta);
      return Moved::kMoved;
    }
  }
  // Every key moves by the same amount, so their order stays, and keys
  // that leave the span can only be at its ends.
  for (size_t i = from; i < to; ++i) StoredAt(entries, i).key += delta;
  size_t keptFrom = from;
  while (keptFrom != to && KeyAt(entries, keptFrom) < lowest) ++keptFrom;
  size_t keptTo = to;
  while (keptTo != keptFrom && KeyAt(entries, keptTo - 1) > highest) --keptTo;
  entries.erase(At(entries, keptTo), At(entries, to));
  const size_t moved = keptTo - keptFrom;
  const size_t at = from;
  entries.erase(At(entries, from), At(entries, keptFrom));
  if (delta < 0 && moved && at > 0 && KeyAt(entries, at - 1) >= KeyAt(entries, at)) {
    if constexpr (kLazy<Entries>) {
      std::vector<typename Entries::value_type> plain(entries.begin(), entries.end());
      MergeMoved(plain, at, moved);
      entries.clear();
      entries.reserve(plain.size());
      for (auto& e : plain) entries.push_back(std::move(e));
    } else {
      MergeMoved(entries, at, moved);
    }
    return Moved::kMerged;
  }
  return Moved::kMoved;
}

}  // namespace

bool CFormulaIndex::Add(int32_t sheetId, int32_t col, int32_t row, uint8_t flags) {
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow) return false;
  Sheet& sheet = m_sheets[sheetId];
  const int64_t key = Key(col, row);
  const bool added = ExactIndex(sheet.cells, key) == sheet.cells.size();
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
  const size_t i = ExactIndex(sheet->cells, Key(col, row));
  if (i == sheet->cells.size()) return;
  const uint8_t flags = StoredAt(sheet->cells, i).flags;
  Add(sheetId, col, row, on ? (flags | flag) : (flags & ~flag));
}

bool CFormulaIndex::Contains(int32_t sheetId, int32_t col, int32_t row) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  return ExactIndex(sheet->cells, Key(col, row)) != sheet->cells.size();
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
  const auto collect = [&](const auto& entries) {
    out.reserve(mask ? 0 : entries.size());
    for (const auto& e : entries) {
      if (mask && !(e.flags & mask)) continue;
      out.push_back({ColOf(e.key), RowOf(e.key)});
    }
  };
  if (mask && !(mask & ~kRanged)) {
    collect(sheet->ranged);
  } else {
    collect(sheet->cells);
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
