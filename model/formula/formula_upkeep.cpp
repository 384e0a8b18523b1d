// Formula upkeep: the index of formula cells and the walks over the book's
// sheets that it drives.
#include "model/formula/formula_upkeep.h"

#include <algorithm>

#include "model/formula/cell_ref.h"
#include "platform/win/text.h"

namespace cf {

namespace {

// The sheets a formula text names, resolved by the book. True when a
// sheet prefix names no sheet of the book.
bool CollectNamedSheets(std::u16string_view text, const ISheetNameLookup* book, int32_t sheetId,
                        std::vector<int32_t>& ids) {
  CXlsxFormula formula;
  formula.Parse(text, book, sheetId);
  bool unresolved = false;
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (!token.Has(FormulaRefToken::kSheet)) continue;
    if (token.Has(FormulaRefToken::kUnresolved)) {
      unresolved = true;
      continue;
    }
    ids.push_back(token.sheetId);
    if (token.lastSheetId != token.sheetId) ids.push_back(token.lastSheetId);
  }
  return unresolved;
}

bool HasGroupRange(const IFormulaCell& formula) {
  int32_t c1, r1, c2, r2;
  return formula.GetGroupRange(c1, r1, c2, r2);
}

}  // namespace

// ============================================================ Life

void FormulaUpkeep::Reset() {
  m_readVersion = m_index.Version();
  m_loaded = m_wantChain = m_chainStale = false;
}

void FormulaUpkeep::Clear() {
  m_index.Clear();
  Reset();
}

void FormulaUpkeep::FinishReading() {
  m_readVersion = m_index.Version();
  m_loaded = true;
}

// ============================================================ The index

uint8_t FormulaUpkeep::FormulaFlags(int32_t sheetId, std::u16string_view text) {
  // Only a text with a sheet prefix can point into another sheet: most
  // formulas are told apart without being parsed.
  if (text.find(u'!') == std::u16string_view::npos) return 0;
  if (!m_index.IsRefersToStale(sheetId)) {
    std::vector<int32_t> ids;
    if (CollectNamedSheets(text, &m_names, sheetId, ids)) m_index.NoteUnresolved(sheetId);
    for (int32_t id : ids) m_index.NoteRefersTo(sheetId, id);
  }
  return CFormulaIndex::kQualified;
}

uint8_t FormulaUpkeep::FormulaFlagsUtf8(int32_t sheetId, std::string_view text) {
  if (text.find('!') == std::string_view::npos) return 0;
  std::u16string wide;
  return Utf8ToUtf16(text, wide) ? FormulaFlags(sheetId, wide) : CFormulaIndex::kQualified;
}

uint8_t FormulaUpkeep::FormulaFlags(int32_t sheetId, const FormulaCellView& cell) {
  uint8_t flags = cell.formulaRef.empty() ? 0 : CFormulaIndex::kGroup;
  if (cell.formulaType == "array") flags |= CFormulaIndex::kArray;
  return flags | FormulaFlagsUtf8(sheetId, cell.formula);
}

void FormulaUpkeep::IndexSheet(IFormulaCells& sheet) {
  const int32_t sheetId = sheet.GetSheetId();
  m_index.RemoveSheet(sheetId);
  m_index.SetRefersTo(sheetId, {});
  // The cells are read as they are held: no cell object is made.
  sheet.ForEachFormulaCell(
      [&](const FormulaCellView& cell) { m_index.Add(sheetId, cell.col, cell.row, FormulaFlags(sheetId, cell)); });
}

void FormulaUpkeep::RefreshRefersTo() {
  if (!m_index.AnyRefersToStale()) return;
  FormulaCellView view;
  std::string scratch;
  std::u16string text;
  m_book.ForEachFormulaSheet([&](int32_t sheetId, IFormulaCells& sheet) {
    if (!sheet.HoldsCells() || !m_index.IsRefersToStale(sheetId)) return;
    std::vector<int32_t> ids;
    bool unresolved = false;
    for (const CFormulaIndex::Position& p : m_index.Cells(sheetId, CFormulaIndex::kQualified)) {
      if (sheet.ReadFormulaCell(p.col, p.row, view, scratch) && Utf8ToUtf16(view.formula, text))
        unresolved |= CollectNamedSheets(text, &m_names, sheetId, ids);
    }
    m_index.SetRefersTo(sheetId, std::move(ids), unresolved);
  });
}

int FormulaUpkeep::SetCell(int32_t sheetId, int32_t col, int32_t row, bool remove, IFormulaCell* formula) {
  if (sheetId < 0) return -1;
  // Edits made while the book is read (the variable scan) leave the chain
  // as the file had it out of step: it is written again.
  if (!m_loaded) m_chainStale = true;
  if (remove || !formula) {
    m_index.Remove(sheetId, col, row);
    return -1;
  }
  // A formula that meets the book here is current as of now.
  formula->CatchUpShifts();
  m_index.Add(sheetId, col, row,
              FormulaFlags(sheetId, formula->HeldText()) | (HasGroupRange(*formula) ? CFormulaIndex::kGroup : 0) |
                  (formula->IsArray() ? CFormulaIndex::kArray : 0));
  if (m_loaded) m_wantChain = true;
  return 0;
}

int FormulaUpkeep::SetCell(int32_t sheetId, int32_t col, int32_t row, std::string_view text) {
  if (sheetId < 0) return -1;
  if (!m_loaded) m_chainStale = true;
  m_index.Add(sheetId, col, row, FormulaFlagsUtf8(sheetId, text));
  if (m_loaded) m_wantChain = true;
  return 0;
}

void FormulaUpkeep::OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange) {
  m_index.SetFlag(sheetId, col, row, CFormulaIndex::kGroup, hasRange);
}

void FormulaUpkeep::OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta) {
  m_index.MoveRows(sheetId, fromRow, delta);
}

void FormulaUpkeep::OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {
  m_index.MoveCells(sheetId, row, fromCol, delta);
}

// ============================================================ Walks

bool FormulaUpkeep::GroupBreaksOnEdit(IFormulaCell& master, int32_t masterCol, int32_t masterRow,
                                      int32_t masterSheetId, int32_t sheetId, int32_t colPos, int32_t rowPos,
                                      int32_t colCount, int32_t rowCount, int32_t colOffset, int32_t rowOffset) {
  int32_t c1, r1, c2, r2;
  if (!master.GetGroupRange(c1, r1, c2, r2)) return false;
  const auto alike = [&](bool rows, int64_t first, int64_t last) {
    first = std::clamp<int64_t>(first, 0, rows ? kLastRow : kLastColumn);
    last = std::clamp<int64_t>(last, 0, rows ? kLastRow : kLastColumn);
    return EditMovesSpanAlike(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, rows,
                              static_cast<int32_t>(first), static_cast<int32_t>(last));
  };
  // The group's cells move alike, or the group cannot stay one.
  if (masterSheetId == sheetId && (!alike(true, r1, r2) || !alike(false, c1, c2))) return true;
  // Nor can it when a relative reference, as the members see it, reaches
  // across the edit: each member would have to move by another amount.
  CXlsxFormula formula;
  formula.Parse(master.GetFormulaText(), &m_names, masterSheetId);
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (token.Has(FormulaRefToken::kUnresolved) || token.Has(FormulaRefToken::k3D) ||
        token.Has(FormulaRefToken::kDeleted))
      continue;
    if ((token.Has(FormulaRefToken::kSheet) ? token.sheetId : masterSheetId) != sheetId) continue;
    const std::array<std::array<int32_t, 3>, 2> corners{
        {{token.col1, token.row1, token.flags1}, {token.col2, token.row2, token.flags2}}};
    for (const auto& [col, row, flags] : corners) {
      if (row >= 0 && (flags & kRowRelative) &&
          !alike(true, int64_t{row} + (r1 - masterRow), int64_t{row} + (r2 - masterRow)))
        return true;
      if (col >= 0 && (flags & kColumnRelative) &&
          !alike(false, int64_t{col} + (c1 - masterCol), int64_t{col} + (c2 - masterCol)))
        return true;
    }
  }
  return false;
}

int FormulaUpkeep::ShiftFormulaRefs(IFormulaCells& sheet, int32_t colPos, int32_t rowPos, int32_t colCount,
                                    int32_t rowCount, int32_t colOffset, int32_t rowOffset) {
  const int32_t sheetId = sheet.GetSheetId();
  RefreshRefersTo();
  FormulaCellView view;
  std::string scratch;
  // The sheets whose formulas may point into the edited one: itself, and
  // those whose qualified formulas name it.
  std::vector<std::pair<int32_t, IFormulaCells*>> reaching;
  m_book.ForEachFormulaSheet([&](int32_t id, IFormulaCells& cells) {
    if (id == sheetId || m_index.MayReferTo(id, sheetId)) reaching.emplace_back(id, &cells);
  });
  // Groups the edit would break become plain formulas first, each member
  // from the master as it is before the edit. Only the cells with a range
  // of their own are looked at. A group that cannot be expanded stops the
  // edit before anything moves.
  for (const auto& [id, cells] : reaching) {
    for (const CFormulaIndex::Position& p : m_index.Cells(id, CFormulaIndex::kGroup)) {
      if (!cells->ReadFormulaCell(p.col, p.row, view, scratch) || view.formulaType != "shared" ||
          view.formulaRef.empty())
        continue;
      IFormulaCell* master = cells->GetFormulaCell(p.col, p.row);
      if (!master || !master->IsSharedMaster()) continue;
      if (GroupBreaksOnEdit(*master, p.col, p.row, id, sheetId, colPos, rowPos, colCount, rowCount, colOffset,
                            rowOffset) &&
          !ExpandSharedGroup(*cells, master->GetSharedIndex()))
        return 0;
    }
  }
  // Every formula of the book follows through the log, when it is next read:
  // no formula is visited per edit. The sheets that may change are written.
  m_log.AddShift(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  for (const auto& [id, cells] : reaching) {
    if (id != sheetId) cells->MarkFormulasChanged();
  }
  // A group or array range moves with the cells of its own sheet.
  for (const CFormulaIndex::Position& p : m_index.Cells(sheetId, CFormulaIndex::kGroup)) {
    IFormulaCell* formula = sheet.GetFormulaCell(p.col, p.row);
    if (formula && HasGroupRange(*formula))
      formula->ShiftGroupRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  }
  return 1;
}

int FormulaUpkeep::ExpandSharedGroup(IFormulaCells& sheet, int32_t si) {
  std::vector<FormulaCellRef> changed;
  const int expanded = sheet.ExpandSharedGroup(si, changed);
  // The members have texts of their own now, which may name other sheets.
  for (const FormulaCellRef& cell : changed) SetCell(sheet.GetSheetId(), cell.col, cell.row, false, cell.formula);
  return expanded > 0 ? 1 : 0;
}

bool FormulaUpkeep::ExpandGroupsLeaving(IFormulaCells& sheet, int32_t col1, int32_t row1, int32_t col2,
                                        int32_t row2) {
  FormulaCellView view;
  std::string scratch;
  std::vector<int32_t> groups;
  for (const CFormulaIndex::Position& p : m_index.Cells(sheet.GetSheetId(), CFormulaIndex::kGroup)) {
    if (p.col < col1 || p.col > col2 || p.row < row1 || p.row > row2) continue;
    if (!sheet.ReadFormulaCell(p.col, p.row, view, scratch) || view.formulaType != "shared" || view.sharedIndex < 0)
      continue;
    int32_t c1, r1, c2, r2;
    if (!ParseRangeRef(view.formulaRef, c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2)) continue;
    if (c1 < col1 || c2 > col2 || r1 < row1 || r2 > row2) groups.push_back(view.sharedIndex);
  }
  bool ok = true;
  for (int32_t si : groups) ok = ExpandSharedGroup(sheet, si) && ok;
  return ok;
}

int FormulaUpkeep::RemoveRange(IFormulaCells& sheet, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  // A group whose master goes while members stay becomes plain formulas,
  // so the members keep theirs.
  if (!ExpandGroupsLeaving(sheet, col1, row1, col2, row2)) return 0;
  m_index.RemoveRange(sheet.GetSheetId(), col1, row1, col2, row2);
  return 1;
}

void FormulaUpkeep::MarkNaming(std::span<const int32_t> ids, const std::function<bool(int32_t sheetId)>& isTarget,
                               bool skipTargets, const std::function<void(IFormulaCell&)>& mark) {
  RefreshRefersTo();
  FormulaCellView view;
  std::string scratch;
  std::u16string text;
  std::vector<int32_t> named;
  const auto names = [&](const std::vector<int32_t>& found) { return std::any_of(found.begin(), found.end(), isTarget); };
  const auto visit = [&](int32_t id, IFormulaCells& sheet) {
    if (!sheet.HoldsCells() || (skipTargets && isTarget(id))) return;
    if (std::none_of(ids.begin(), ids.end(), [&](int32_t target) { return m_index.MayReferTo(id, target); })) return;
    for (const CFormulaIndex::Position& p : m_index.Cells(id, CFormulaIndex::kQualified)) {
      if (!sheet.ReadFormulaCell(p.col, p.row, view, scratch)) continue;
      if (!view.isObject) {
        // Only a formula that names the sheet is made into an object.
        named.clear();
        if (!Utf8ToUtf16(view.formula, text)) continue;
        CollectNamedSheets(text, &m_names, id, named);
        if (!names(named)) continue;
      }
      IFormulaCell* formula = sheet.GetFormulaCell(p.col, p.row);
      if (!formula) continue;
      mark(*formula);
      m_marked[id].push_back(p);
    }
  };
  // With every list current, only the sheets listed as naming a target can
  // hold a formula that does: they are found through the index, not by a
  // walk over the book (in id order; each sheet's marks are its own).
  std::set<int32_t> referring;
  bool direct = !m_index.AnyRefersToStale();
  for (size_t i = 0; direct && i < ids.size(); ++i) {
    if (const std::set<int32_t>* found = m_index.ReferringTo(ids[i])) referring.insert(found->begin(), found->end());
  }
  std::vector<std::pair<int32_t, IFormulaCells*>> sheets;
  for (auto it = referring.begin(); direct && it != referring.end(); ++it) {
    if (m_index.Count(*it) == 0) continue;  // no formula of it is indexed (any more)
    IFormulaCells* sheet = nullptr;
    if (!m_book.FindFormulaSheet(*it, sheet)) {
      direct = false;
      break;
    }
    if (sheet) sheets.emplace_back(*it, sheet);
  }
  if (!direct) {
    m_book.ForEachFormulaSheet(visit);
    return;
  }
  for (const auto& [id, sheet] : sheets) visit(id, *sheet);
}

int FormulaUpkeep::MarkSheetRefs(int32_t sheetId) {
  const int32_t ids[] = {sheetId};
  MarkNaming(ids, [sheetId](int32_t id) { return id == sheetId; }, false,
             [sheetId](IFormulaCell& formula) { formula.MarkSheetRefs(sheetId); });
  return 1;
}

int FormulaUpkeep::MarkSheetsDeleted(const SheetDeletion& deletion) {
  // The formulas of the sheets that go go with them.
  MarkNaming(deletion.Deleted(), [&deletion](int32_t id) { return deletion.Contains(id); }, true,
             [&deletion](IFormulaCell& formula) { formula.MarkSheetsDeleted(deletion); });
  return 1;
}

void FormulaUpkeep::RebuildMarkedTexts() {
  if (m_marked.empty()) return;
  m_book.ForEachFormulaSheet([&](int32_t id, IFormulaCells& sheet) {
    const auto marked = m_marked.find(id);
    if (marked == m_marked.end()) return;
    for (const CFormulaIndex::Position& p : marked->second) {
      if (IFormulaCell* formula = sheet.GetFormulaCell(p.col, p.row)) formula->GetFormulaText();
    }
  });
  m_marked.clear();
}

// ============================================================ The calculation chain

void FormulaUpkeep::CollectArrayRanges() {
  m_arrayRanges.clear();
  FormulaCellView view;
  std::string scratch;
  m_book.ForEachFormulaSheet([&](int32_t sheetId, IFormulaCells& sheet) {
    if (!sheet.HoldsCells()) return;
    for (const CFormulaIndex::Position& p : m_index.Cells(sheetId, CFormulaIndex::kGroup)) {
      int32_t c1, r1, c2, r2;
      if (sheet.ReadFormulaCell(p.col, p.row, view, scratch) && view.formulaType == "array" &&
          ParseRangeRef(view.formulaRef, c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2))
        m_arrayRanges[sheetId].push_back({c1, r1, c2, r2});
    }
  });
}

bool FormulaUpkeep::InArrayFormula(int32_t sheetId, int32_t col, int32_t row) const {
  const auto ranges = m_arrayRanges.find(sheetId);
  if (ranges == m_arrayRanges.end()) return false;
  for (const auto& r : ranges->second) {
    if (col >= r[0] && col <= r[2] && row >= r[1] && row <= r[3]) return true;
  }
  return false;
}

void FormulaUpkeep::ChainWritten() {
  m_arrayRanges.clear();
  m_chainStale = false;
  m_readVersion = m_index.Version();
}

}  // namespace cf
