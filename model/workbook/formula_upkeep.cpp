// Formula upkeep: the book's index of formula cells, filled when the book is
// opened and kept by every cell edit, drives every walk that keeps formulas
// right when cells gain or lose formulas, rows or columns move, and sheets
// are copied, renamed or deleted; the calculation chain is written from it.
#include <algorithm>
#include <array>

#include "model/workbook/book.h"
#include "model/workbook/theme_import.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace {

CT_sheetData* DataOf(const CXlsxSheetData& sheet) {
  return sheet.GetWorksheet() ? sheet.GetWorksheet()->m_sheetData : nullptr;
}

// The sheets a formula text names, resolved by the book.
void CollectNamedSheets(std::u16string_view text, const cf::ISheetNameLookup* book, int32_t sheetId,
                        std::vector<int32_t>& ids) {
  CXlsxFormula formula;
  formula.Parse(text, book, sheetId);
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (!token.Has(FormulaRefToken::kSheet) || token.Has(FormulaRefToken::kUnresolved)) continue;
    ids.push_back(token.sheetId);
    if (token.lastSheetId != token.sheetId) ids.push_back(token.lastSheetId);
  }
}

}  // namespace

// ============================================================ The index

uint8_t CXlsxBookData::FormulaFlags(int32_t sheetId, std::u16string_view text) {
  // Only a text with a sheet prefix can point into another sheet: most
  // formulas are told apart without being parsed.
  if (text.find(u'!') == std::u16string_view::npos) return 0;
  if (!m_formulas.IsRefersToStale(sheetId)) {
    std::vector<int32_t> ids;
    CollectNamedSheets(text, this, sheetId, ids);
    for (int32_t id : ids) m_formulas.NoteRefersTo(sheetId, id);
  }
  return CFormulaIndex::kQualified;
}

uint8_t CXlsxBookData::FormulaFlags(int32_t sheetId, const SheetCellView& cell) {
  uint8_t flags = cell.formulaRef.empty() ? 0 : CFormulaIndex::kGroup;
  if (cell.formulaType == "array") flags |= CFormulaIndex::kArray;
  if (cell.formula.find('!') == std::string_view::npos) return flags;
  std::u16string text;
  return flags | (cf::Utf8ToUtf16(cell.formula, text) ? FormulaFlags(sheetId, text) : CFormulaIndex::kQualified);
}

void CXlsxBookData::IndexSheetFormulas(CXlsxSheetData& sheet) {
  const int32_t sheetId = sheet.GetSheetId();
  m_formulas.RemoveSheet(sheetId);
  m_formulas.SetRefersTo(sheetId, {});
  const CT_sheetData* data = DataOf(sheet);
  if (!data) return;
  // The cells are read as they are held: no cell object is made.
  data->ForEachCell([&](const SheetCellView& cell) {
    if (cell.hasFormula) m_formulas.Add(sheetId, cell.col, cell.row, FormulaFlags(sheetId, cell));
    return true;
  });
}

void CXlsxBookData::RefreshRefersTo() {
  SheetCellView view;
  std::string scratch;
  std::u16string text;
  for (const auto& sheet : m_sheets) {
    const int32_t sheetId = sheet->GetSheetId();
    const CT_sheetData* data = DataOf(*sheet);
    if (!data || !m_formulas.IsRefersToStale(sheetId)) continue;
    std::vector<int32_t> ids;
    for (const CFormulaIndex::Position& p : m_formulas.Cells(sheetId, CFormulaIndex::kQualified)) {
      if (data->GetCellView(p.col, p.row, view, scratch) && view.hasFormula && cf::Utf8ToUtf16(view.formula, text))
        CollectNamedSheets(text, this, sheetId, ids);
    }
    m_formulas.SetRefersTo(sheetId, std::move(ids));
  }
}

int CXlsxBookData::SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) {
  if (sheetId < 0) return -1;
  // Edits made while the book is read (the variable scan) leave the chain
  // as the file had it out of step: it is written again.
  if (!m_loaded) m_chainStale = true;
  if (remove || !cell || !cell->m_formula) {
    m_formulas.Remove(sheetId, col, row);
    return -1;
  }
  // A formula that meets the book here is current as of now.
  cell->m_formula->CatchUpShifts();
  m_formulas.Add(sheetId, col, row,
                 FormulaFlags(sheetId, cell->m_formula->GetText()) |
                     (cell->m_formula->m_groupCol1 >= 0 ? CFormulaIndex::kGroup : 0) |
                     (cell->m_formula->IsArray() ? CFormulaIndex::kArray : 0));
  if (m_loaded) m_wantCalcChain = true;
  return 0;
}

void CXlsxBookData::OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange) {
  m_formulas.SetFlag(sheetId, col, row, CFormulaIndex::kGroup, hasRange);
}

void CXlsxBookData::OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta) {
  m_formulas.MoveRows(sheetId, fromRow, delta);
}

void CXlsxBookData::OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {
  m_formulas.MoveCells(sheetId, row, fromCol, delta);
}

// ============================================================ Walks

bool CXlsxBookData::GroupBreaksOnEdit(const CT_c& master, int32_t masterSheetId, int32_t sheetId, int32_t colPos,
                                      int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                                      int32_t rowOffset) {
  int32_t c1, r1, c2, r2;
  if (!master.m_formula->GetGroupRange(c1, r1, c2, r2)) return false;
  const auto alike = [&](bool rows, int64_t first, int64_t last) {
    first = std::clamp<int64_t>(first, 0, rows ? cf::kLastRow : cf::kLastColumn);
    last = std::clamp<int64_t>(last, 0, rows ? cf::kLastRow : cf::kLastColumn);
    return EditMovesSpanAlike(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, rows,
                              static_cast<int32_t>(first), static_cast<int32_t>(last));
  };
  // The group's cells move alike, or the group cannot stay one.
  if (masterSheetId == sheetId && (!alike(true, r1, r2) || !alike(false, c1, c2))) return true;
  // Nor can it when a relative reference, as the members see it, reaches
  // across the edit: each member would have to move by another amount.
  const int32_t masterCol = master.m_col, masterRow = master.GetRow();
  CXlsxFormula formula;
  formula.Parse(master.m_formula->GetFormulaText(), this, masterSheetId);
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (token.Has(FormulaRefToken::kUnresolved) || token.Has(FormulaRefToken::k3D) ||
        token.Has(FormulaRefToken::kDeleted))
      continue;
    if ((token.Has(FormulaRefToken::kSheet) ? token.sheetId : masterSheetId) != sheetId) continue;
    const std::array<std::array<int32_t, 3>, 2> corners{
        {{token.col1, token.row1, token.flags1}, {token.col2, token.row2, token.flags2}}};
    for (const auto& [col, row, flags] : corners) {
      if (row >= 0 && (flags & cf::kRowRelative) &&
          !alike(true, int64_t{row} + (r1 - masterRow), int64_t{row} + (r2 - masterRow)))
        return true;
      if (col >= 0 && (flags & cf::kColumnRelative) &&
          !alike(false, int64_t{col} + (c1 - masterCol), int64_t{col} + (c2 - masterCol)))
        return true;
    }
  }
  return false;
}

int CXlsxBookData::ShiftFormulaRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                                    int32_t colOffset, int32_t rowOffset, CT_worksheet* worksheet) {
  if (!worksheet) return 1;
  const int32_t sheetId = worksheet->GetSheetId();
  RefreshRefersTo();
  SheetCellView view;
  std::string scratch;
  // The sheets whose formulas may point into the edited one: itself, and
  // those whose qualified formulas name it.
  std::vector<CXlsxSheetData*> reaching;
  for (const auto& sheet : m_sheets) {
    if (!sheet->GetWorksheet()) continue;
    const int32_t id = sheet->GetSheetId();
    if (id == sheetId || m_formulas.MayReferTo(id, sheetId)) reaching.push_back(sheet.get());
  }
  // Groups the edit would break become plain formulas first, each member
  // from the master as it is before the edit. Only the cells with a range
  // of their own are looked at.
  for (CXlsxSheetData* sheet : reaching) {
    CT_sheetData* data = DataOf(*sheet);
    for (const CFormulaIndex::Position& p : m_formulas.Cells(sheet->GetSheetId(), CFormulaIndex::kGroup)) {
      if (!data->GetCellView(p.col, p.row, view, scratch) || view.formulaType != "shared" || view.formulaRef.empty())
        continue;
      CT_c* cell = data->GetCell(p.col, p.row);
      if (!cell || !cell->m_formula || !cell->m_formula->IsSharedMaster()) continue;
      if (GroupBreaksOnEdit(*cell, sheet->GetSheetId(), sheetId, colPos, rowPos, colCount, rowCount, colOffset,
                            rowOffset))
        ExpandSharedFormulaGroup(sheet, cell->m_formula->GetSharedIndex());
    }
  }
  // Every formula of the book follows through the log, when it is next read:
  // no formula is visited per edit. The sheets that may change are written.
  m_shiftLog.AddShift(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  for (CXlsxSheetData* sheet : reaching) {
    if (sheet->GetSheetId() != sheetId) sheet->GetWorksheet()->SetDirty();
  }
  // A group or array range moves with the cells of its own sheet.
  CT_sheetData* own = worksheet->GetSheet() ? DataOf(*worksheet->GetSheet()) : nullptr;
  for (const CFormulaIndex::Position& p : m_formulas.Cells(sheetId, CFormulaIndex::kGroup)) {
    CT_c* cell = own ? own->GetCell(p.col, p.row) : nullptr;
    if (cell && cell->m_formula && cell->m_formula->m_groupCol1 >= 0)
      cell->m_formula->ShiftGroupRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  }
  return 1;
}

int CXlsxBookData::ExpandSharedFormulaGroup(CXlsxSheetData* sheet, int32_t si) {
  CT_sheetData* data = sheet ? DataOf(*sheet) : nullptr;
  if (!data) return 1;
  std::vector<CT_c*> changed;
  data->ExpandSharedGroup(si, &changed);
  // The members have texts of their own now, which may name other sheets.
  for (CT_c* cell : changed) SetCalcChainCell(cell->m_col, cell->GetRow(), sheet->GetSheetId(), 0, cell);
  return 1;
}

void CXlsxBookData::ExpandGroupsLeaving(CXlsxSheetData& sheet, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  const CT_sheetData* data = DataOf(sheet);
  if (!data) return;
  SheetCellView view;
  std::string scratch;
  std::vector<int32_t> groups;
  for (const CFormulaIndex::Position& p : m_formulas.Cells(sheet.GetSheetId(), CFormulaIndex::kGroup)) {
    if (p.col < col1 || p.col > col2 || p.row < row1 || p.row > row2) continue;
    if (!data->GetCellView(p.col, p.row, view, scratch) || view.formulaType != "shared" || view.sharedIndex < 0)
      continue;
    int32_t c1, r1, c2, r2;
    if (!ParseRangeRef(view.formulaRef, c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2)) continue;
    if (c1 < col1 || c2 > col2 || r1 < row1 || r2 > row2) groups.push_back(view.sharedIndex);
  }
  for (int32_t si : groups) ExpandSharedFormulaGroup(&sheet, si);
}

int CXlsxBookData::RemoveCalcChainRange(CT_worksheet* worksheet, int32_t col1, int32_t row1, int32_t col2,
                                        int32_t row2) {
  if (!worksheet) return 1;
  const int32_t sheetId = worksheet->GetSheetId();
  // A group whose master goes while members stay becomes plain formulas,
  // so the members keep theirs.
  if (CXlsxSheetData* sheet = worksheet->GetSheet()) ExpandGroupsLeaving(*sheet, col1, row1, col2, row2);
  m_formulas.RemoveRange(sheetId, col1, row1, col2, row2);
  return 1;
}

CT_c* CXlsxBookData::FindSharedFormulaMaster(int32_t sheetId, int32_t si) {
  CXlsxSheetData* sheet = FindSheetById(sheetId);
  CT_sheetData* data = sheet ? DataOf(*sheet) : nullptr;
  return data ? data->FindSharedMaster(si) : nullptr;
}

int CXlsxBookData::CopyCalcChainForSheet(CT_worksheet* worksheet, int32_t) {
  if (worksheet && worksheet->GetSheet()) IndexSheetFormulas(*worksheet->GetSheet());
  return 1;
}

int CXlsxBookData::MarkSheetRefsInFormulas(int32_t sheetId) {
  RefreshRefersTo();
  SheetCellView view;
  std::string scratch;
  std::u16string text;
  for (const auto& sheet : m_sheets) {
    CT_sheetData* data = DataOf(*sheet);
    if (!data || !m_formulas.MayReferTo(sheet->GetSheetId(), sheetId)) continue;
    for (const CFormulaIndex::Position& p : m_formulas.Cells(sheet->GetSheetId(), CFormulaIndex::kQualified)) {
      if (!data->GetCellView(p.col, p.row, view, scratch) || !view.hasFormula) continue;
      if (!view.object) {
        // Only a formula that names the sheet is made into an object.
        std::vector<int32_t> ids;
        if (!cf::Utf8ToUtf16(view.formula, text)) continue;
        CollectNamedSheets(text, this, sheet->GetSheetId(), ids);
        if (std::find(ids.begin(), ids.end(), sheetId) == ids.end()) continue;
      }
      CT_c* cell = data->GetCell(p.col, p.row);
      if (cell && cell->m_formula) cell->m_formula->MarkSheetRefs(sheetId);
    }
  }
  return 1;
}

int CXlsxBookData::ShiftChartRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                                  int32_t colOffset, int32_t rowOffset) {
  if (!m_package) return 1;
  for (CXmlsEntry* chart : FindChartParts(*m_package, m_contentTypes.get()))
    CDirectChangeChart().SetShift(chart, this, sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset, 1);
  return 1;
}

// ============================================================ The calculation chain

bool CXlsxBookData::IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const {
  if (m_formulas.Contains(sheetId, col, row)) return true;
  const auto it = m_sheetsById.find(sheetId);
  if (it == m_sheetsById.end()) return false;    // the sheet is gone
  if (!it->second->GetWorksheet()) return true;  // a sheet the book did not read keeps its entries
  // A cell inside an array formula belongs to it.
  const auto ranges = m_arrayRanges.find(sheetId);
  if (ranges == m_arrayRanges.end()) return false;
  for (const auto& r : ranges->second) {
    if (col >= r[0] && col <= r[2] && row >= r[1] && row <= r[3]) return true;
  }
  return false;
}

int CXlsxBookData::SyncCalcChain() {
  const bool changed = m_chainStale || m_formulas.Version() != m_formulasReadVersion;
  if (!m_calcChain || !m_calcChain->GetModel()) {
    // A book without a chain gets one only when the engine gave it formulas.
    if (!changed || !m_wantCalcChain || m_formulas.Count() == 0) return 1;
    if (!CreateCalcChainPart()) return 1;  // a book does without a chain
  }
  if (!changed) return m_calcChain->Save();
  // The chain is written from the index: one entry per formula cell.
  m_arrayRanges.clear();
  SheetCellView view;
  std::string scratch;
  for (const auto& sheet : m_sheets) {
    const CT_sheetData* data = DataOf(*sheet);
    if (!data) continue;
    for (const CFormulaIndex::Position& p : m_formulas.Cells(sheet->GetSheetId(), CFormulaIndex::kGroup)) {
      int32_t c1, r1, c2, r2;
      if (data->GetCellView(p.col, p.row, view, scratch) && view.formulaType == "array" &&
          ParseRangeRef(view.formulaRef, c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2))
        m_arrayRanges[sheet->GetSheetId()].push_back({c1, r1, c2, r2});
    }
  }
  CT_calcChain& chain = *m_calcChain->GetModel();
  chain.BuildIndex();
  for (int32_t sheetId : m_formulas.SheetIds()) {
    for (const CFormulaIndex::Position& p : m_formulas.Cells(sheetId)) chain.SetCell(p.col, p.row, sheetId, 0, nullptr);
  }
  const int ok = m_calcChain->SaveOrRemove(*this, *m_package, *m_contentTypes, *GetWorkbookRelations());
  m_arrayRanges.clear();
  if (!m_calcChain->GetModel()) m_calcChain.reset();
  m_chainStale = false;
  m_formulasReadVersion = m_formulas.Version();
  return ok;
}
