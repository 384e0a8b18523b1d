// The book's index of formula cells by position.
#include "model/workbook/formula_index.h"

#include <algorithm>
#include <iterator>

#include "model/worksheet/cell_ref.h"

// Holds, for each sheet, a vector of formula cells sorted by a 64-bit key with the row above the
// column, so lookups are binary searches and walks run row by row. Edits find their place through
// LowerBound, and moves add one offset to a run of keys. The count of kGroup entries has to follow
// the flags, because Cells trusts it to skip a walk. Changes to cells or flags raise m_version,
// which SyncCalcChain compares with the value it last saw. The list of sheets that formulas may
// name is kept beside the cells and leaves the version alone.
CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

const CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) const {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

std::vector<CFormulaIndex::Entry>::iterator CFormulaIndex::LowerBound(std::vector<Entry>& cells, int64_t key) {
  // Cells are mostly added in reading order: the end is looked at first.
  if (cells.empty() || cells.back().key < key) return cells.end();
  // Reached when the last key is not below the wanted one, so the result is an existing entry,
  // though its key may be a larger one: callers still compare it.
  return std::lower_bound(cells.begin(), cells.end(), key, [](const Entry& e, int64_t k) { return e.key < k; });
}

std::vector<CFormulaIndex::Entry>::const_iterator CFormulaIndex::LowerBound(const std::vector<Entry>& cells,
                                                                             int64_t key) {
  if (cells.empty() || cells.back().key < key) return cells.end();
  return std::lower_bound(cells.begin(), cells.end(), key, [](const Entry& e, int64_t k) { return e.key < k; });
}

size_t CFormulaIndex::CountGroups(std::vector<Entry>::const_iterator first, std::vector<Entry>::const_iterator last) {
  return static_cast<size_t>(std::count_if(first, last, [](const Entry& e) { return (e.flags & kGroup) != 0; }));
}

// True means a new cell was added. A cell already present gives false even when its flags are
// replaced, and that replacement still raises the version.
bool CFormulaIndex::Add(int32_t sheetId, int32_t col, int32_t row, uint8_t flags) {
  // Checked before m_sheets[sheetId], so a refused position does not create an empty sheet entry.
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow) return false;
  Sheet& sheet = m_sheets[sheetId];
  const int64_t key = Key(col, row);
  const auto it = LowerBound(sheet.cells, key);
  if (it != sheet.cells.end() && it->key == key) {
    if (it->flags == flags) return false;
    // Takes away the old flag's share and adds the new one's: with groups at 3, going from kGroup
    // to no flags gives 3 - 1 + 0 = 2.
    sheet.groups = sheet.groups - ((it->flags & kGroup) ? 1 : 0) + ((flags & kGroup) ? 1 : 0);
    it->flags = flags;
    ++m_version;
    return false;
  }
  if (flags & kGroup) ++sheet.groups;
  sheet.cells.insert(it, Entry{key, flags});
  ++m_version;
  return true;
}

bool CFormulaIndex::Remove(int32_t sheetId, int32_t col, int32_t row) {
  Sheet* sheet = Find(sheetId);
  // The column needs an upper bound because a larger one would run into the row bits of the key. A
  // row past the last just finds no entry.
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  const int64_t key = Key(col, row);
  const auto it = LowerBound(sheet->cells, key);
  if (it == sheet->cells.end() || it->key != key) return false;
  if (it->flags & kGroup) --sheet->groups;
  sheet->cells.erase(it);
  ++m_version;
  return true;
}

void CFormulaIndex::SetFlag(int32_t sheetId, int32_t col, int32_t row, uint8_t flag, bool on) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return;
  const int64_t key = Key(col, row);
  const auto it = LowerBound(sheet->cells, key);
  if (it == sheet->cells.end() || it->key != key) return;
  const uint8_t flags = on ? (it->flags | flag) : (it->flags & ~flag);
  // An unchanged flag leaves the version alone, so it does not cause the chain to be written
  // again.
  if (flags == it->flags) return;
  if (on) {
    ++sheet->groups;
  } else {
    --sheet->groups;
  }
  it->flags = flags;
  ++m_version;
}

bool CFormulaIndex::Contains(int32_t sheetId, int32_t col, int32_t row) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  const int64_t key = Key(col, row);
  const auto it = LowerBound(sheet->cells, key);
  return it != sheet->cells.end() && it->key == key;
}

size_t CFormulaIndex::RemoveRange(int32_t sheetId, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  Sheet* sheet = Find(sheetId);
  if (!sheet) return 0;
  // The range is cut to the grid, so callers may pass open-ended bounds; one that lies wholly
  // outside becomes empty and removes nothing.
  col1 = std::max(col1, 0);
  row1 = std::max(row1, 0);
  col2 = std::min(col2, cf::kLastColumn);
  row2 = std::min(row2, cf::kLastRow);
  if (col1 > col2 || row1 > row2) return 0;
  std::vector<Entry>& cells = sheet->cells;
  const auto first = LowerBound(cells, Key(col1, row1));
  // The span runs in reading order from the first corner to the last, so it also holds cells of
  // the rows between that lie left or right of the range. The column test in inside leaves those
  // in place.
  const auto last = LowerBound(cells, Key(col2, row2) + 1);
  const auto inside = [&](const Entry& e) {
    const int32_t col = ColOf(e.key);
    return col >= col1 && col <= col2;
  };
  // Counted before remove_if, which overwrites the removed entries as it moves the kept ones
  // forward.
  sheet->groups -= static_cast<size_t>(
      std::count_if(first, last, [&](const Entry& e) { return (e.flags & kGroup) && inside(e); }));
  const auto kept = std::remove_if(first, last, inside);
  const auto removed = static_cast<size_t>(last - kept);
  cells.erase(kept, last);
  if (removed) ++m_version;
  return removed;
}

void CFormulaIndex::RemoveSheet(int32_t sheetId) {
  if (m_sheets.erase(sheetId)) ++m_version;
}

// Adds delta to the keys in [first, last), then drops those that end up outside lowest to highest,
// both inclusive. Entries outside the span keep their keys.
void CFormulaIndex::MoveKeys(Sheet& sheet, int64_t first, int64_t last, int64_t delta, int64_t lowest,
                             int64_t highest) {
  if (delta == 0) return;
  std::vector<Entry>& cells = sheet.cells;
  const auto from = LowerBound(cells, first);
  const auto to = LowerBound(cells, last);
  if (from == to) return;
  // Every key moves by the same amount, so their order stays, and keys
  // that leave the span can only be at its ends.
  for (auto it = from; it != to; ++it) it->key += delta;
  auto keptFrom = from;
  while (keptFrom != to && keptFrom->key < lowest) ++keptFrom;
  auto keptTo = to;
  while (keptTo != keptFrom && (keptTo - 1)->key > highest) --keptTo;
  // The dropped entries have to be counted while they are still in the vector.
  sheet.groups -= CountGroups(keptTo, to) + CountGroups(from, keptFrom);
  // The tail goes first: erasing it leaves from and keptFrom valid, as they lie before it.
  cells.erase(keptTo, to);
  const size_t moved = static_cast<size_t>(keptTo - keptFrom);
  const size_t at = static_cast<size_t>(from - cells.begin());
  cells.erase(from, keptFrom);
  // Keys moved back onto or past cells that stayed (callers delete a band
  // before they close it): the moved ones win and the order is mended.
  if (delta < 0 && moved && at > 0 && cells[at - 1].key >= cells[at].key) {
    // The vector is out of order here, but the search still holds: entries below this key all sit
    // in front, and everything from there on is at or above it.
    const auto begin = LowerBound(cells, cells[at].key);
    const auto mid = cells.begin() + static_cast<ptrdiff_t>(at);
    const auto end = mid + static_cast<ptrdiff_t>(moved);
    std::vector<Entry> merged;
    merged.reserve(static_cast<size_t>(end - begin));
    // The moved run is given first, and merge puts entries of the first range ahead of equal ones
    // from the second. unique keeps the first of equals, so a moved cell replaces the one that
    // stayed.
    std::merge(mid, end, begin, mid, std::back_inserter(merged),
               [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const auto same = [](const Entry& a, const Entry& b) { return a.key == b.key; };
    merged.erase(std::unique(merged.begin(), merged.end(), same), merged.end());
    sheet.groups = sheet.groups - CountGroups(begin, end) + CountGroups(merged.begin(), merged.end());
    const auto first = cells.erase(begin, end);
    cells.insert(first, merged.begin(), merged.end());
  }
  ++m_version;
}

void CFormulaIndex::MoveRows(int32_t sheetId, int32_t fromRow, int32_t delta) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || delta == 0) return;
  // One row is 1 << 14 in the key. With delta 2 the offset is 32768, so column 3 of row 5, key
  // 81923, becomes 114691, which is column 3 of row 7.
  MoveKeys(*sheet, Key(0, std::max(fromRow, 0)), Key(0, cf::kLastRow + 1), int64_t{delta} << 14, 0,
           Key(cf::kLastColumn, cf::kLastRow));
}

void CFormulaIndex::MoveCells(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || delta == 0 || row < 0 || row > cf::kLastRow) return;
  // The bounds are the ends of this row. Without them, column 16382 moved by 3 would come out as
  // column 1 of the next row.
  MoveKeys(*sheet, Key(std::clamp(fromCol, 0, cf::kLastColumn), row), Key(0, row + 1), delta, Key(0, row),
           Key(cf::kLastColumn, row));
}

// Returns a copy of the positions, so a caller can change the index while it walks them, as
// ShiftFormulaRefs does when it expands groups. A mask of 0 takes every cell; otherwise one shared
// bit is enough.
std::vector<CFormulaIndex::Position> CFormulaIndex::Cells(int32_t sheetId, uint8_t mask) const {
  std::vector<Position> out;
  const Sheet* sheet = Find(sheetId);
  if (!sheet || (mask == kGroup && sheet->groups == 0)) return out;
  out.reserve(mask ? 0 : sheet->cells.size());
  for (const Entry& e : sheet->cells) {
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
    // A sheet can have an entry without cells, left by Remove or made by SetRefersTo, and such a
    // sheet is passed over.
    if (!sheet.cells.empty()) ids.push_back(id);
  }
  return ids;
}

// Adds to the sorted list without duplicates. Removing a formula does not take its target out, so
// the list can name more sheets than the formulas still do until SetRefersTo replaces it.
void CFormulaIndex::NoteRefersTo(int32_t sheetId, int32_t targetId) {
  Sheet& sheet = m_sheets[sheetId];
  const auto at = std::lower_bound(sheet.refersTo.begin(), sheet.refersTo.end(), targetId);
  if (at == sheet.refersTo.end() || *at != targetId) sheet.refersTo.insert(at, targetId);
}

void CFormulaIndex::SetRefersTo(int32_t sheetId, std::vector<int32_t> targets) {
  Sheet& sheet = m_sheets[sheetId];
  // Sorted first because unique drops only neighbouring duplicates and MayReferTo searches by
  // halves: 5, 2, 5 becomes 2, 5.
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  sheet.refersTo = std::move(targets);
  sheet.refersStale = false;
}

bool CFormulaIndex::MayReferTo(int32_t sheetId, int32_t targetId) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet) return false;
  // A stale list answers yes for any target, so a caller may look at a sheet needlessly but does
  // not skip one.
  return sheet->refersStale || std::binary_search(sheet->refersTo.begin(), sheet->refersTo.end(), targetId);
}

bool CFormulaIndex::IsRefersToStale(int32_t sheetId) const {
  const Sheet* sheet = Find(sheetId);
  return sheet && sheet->refersStale;
}

void CFormulaIndex::MarkRefersToStale() {
  // The lists stay as they are until RefreshRefersTo reads the qualified formulas again and
  // SetRefersTo clears the mark.
  for (auto& [id, sheet] : m_sheets) sheet.refersStale = true;
}

void CFormulaIndex::Clear() {
  m_sheets.clear();
  ++m_version;
}
