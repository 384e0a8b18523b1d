// The book's index of formula cells by position.
#include "model/workbook/formula_index.h"

#include <algorithm>

#include "model/worksheet/cell_ref.h"

CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

const CFormulaIndex::Sheet* CFormulaIndex::Find(int32_t sheetId) const {
  const auto it = m_sheets.find(sheetId);
  return it == m_sheets.end() ? nullptr : &it->second;
}

bool CFormulaIndex::Add(int32_t sheetId, int32_t col, int32_t row, uint8_t flags) {
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow) return false;
  Sheet& sheet = m_sheets[sheetId];
  const auto [it, added] = sheet.cells.try_emplace(Key(col, row), flags);
  if (!added) {
    if (it->second == flags) return false;
    it->second = flags;
  }
  if (flags & kArray) {
    sheet.arrays.insert_or_assign(Key(col, row), flags);
  } else {
    sheet.arrays.erase(Key(col, row));
  }
  ++m_version;
  return added;
}

bool CFormulaIndex::Remove(int32_t sheetId, int32_t col, int32_t row) {
  Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  if (sheet->cells.erase(Key(col, row)) == 0) return false;
  sheet->arrays.erase(Key(col, row));
  ++m_version;
  return true;
}

bool CFormulaIndex::Contains(int32_t sheetId, int32_t col, int32_t row) const {
  const Sheet* sheet = Find(sheetId);
  if (!sheet || col < 0 || col > cf::kLastColumn || row < 0) return false;
  return sheet->cells.count(Key(col, row)) != 0;
}

size_t CFormulaIndex::RemoveMapRange(CellMap& map, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  size_t removed = 0;
  auto it = map.lower_bound(Key(col1, row1));
  const int64_t end = Key(col2, row2);
  while (it != map.end() && it->first <= end) {
    const int32_t col = ColOf(it->first);
    if (col >= col1 && col <= col2) {
      it = map.erase(it);
      ++removed;
      continue;
    }
    // Past the range's columns: go on at its first column of the next row.
    it = col > col2 ? map.lower_bound(Key(col1, RowOf(it->first) + 1)) : map.lower_bound(Key(col1, RowOf(it->first)));
  }
  return removed;
}

size_t CFormulaIndex::RemoveRange(int32_t sheetId, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  Sheet* sheet = Find(sheetId);
  if (!sheet) return 0;
  col1 = std::max(col1, 0);
  row1 = std::max(row1, 0);
  col2 = std::min(col2, cf::kLastColumn);
  row2 = std::min(row2, cf::kLastRow);
  if (col1 > col2 || row1 > row2) return 0;
  const size_t removed = RemoveMapRange(sheet->cells, col1, row1, col2, row2);
  RemoveMapRange(sheet->arrays, col1, row1, col2, row2);
  if (removed) ++m_version;
  return removed;
}

void CFormulaIndex::RemoveSheet(int32_t sheetId) {
  if (m_sheets.erase(sheetId)) ++m_version;
}

bool CFormulaIndex::MoveMapKeys(CellMap& map, int64_t first, int64_t last, int64_t delta, int64_t lowest,
                                int64_t highest) {
  auto from = map.lower_bound(first);
  auto to = map.lower_bound(last);
  if (from == to) return false;
  std::vector<std::pair<int64_t, uint8_t>> moved(from, to);
  map.erase(from, to);
  // Every key moves by the same amount, so their order stays; the hint keeps
  // the reinsertion linear.
  auto hint = map.end();
  for (const auto& [key, flags] : moved) {
    const int64_t next = key + delta;
    if (next < lowest || next > highest) continue;
    hint = map.insert_or_assign(hint, next, flags);
    ++hint;
  }
  return true;
}

void CFormulaIndex::MoveKeys(Sheet& sheet, int64_t first, int64_t last, int64_t delta, int64_t lowest,
                             int64_t highest) {
  if (delta == 0) return;
  MoveMapKeys(sheet.arrays, first, last, delta, lowest, highest);
  if (MoveMapKeys(sheet.cells, first, last, delta, lowest, highest)) ++m_version;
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
  out.reserve(mask ? 0 : sheet->cells.size());
  for (const auto& [key, flags] : mask == kArray ? sheet->arrays : sheet->cells) {
    if (mask && !(flags & mask)) continue;
    out.push_back({ColOf(key), RowOf(key)});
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
}

void CFormulaIndex::SetRefersTo(int32_t sheetId, std::vector<int32_t> targets) {
  Sheet& sheet = m_sheets[sheetId];
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  sheet.refersTo = std::move(targets);
  sheet.refersStale = false;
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
  for (auto& [id, sheet] : m_sheets) sheet.refersStale = true;
}

void CFormulaIndex::Clear() {
  m_sheets.clear();
  ++m_version;
}
