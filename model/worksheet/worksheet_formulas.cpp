// The worksheet tree's cells as the book's formula upkeep reads and changes
// them: formula cells viewed as they are held, and cell objects made only
// where a walk changes a formula.
#include "model/worksheet/worksheet_elements.h"

namespace {

void ToFormulaView(const SheetCellView& cell, cf::FormulaCellView& view) {
  view.col = cell.col;
  view.row = cell.row;
  view.formula = cell.formula;
  view.formulaType = cell.formulaType;
  view.sharedIndex = cell.sharedIndex;
  view.formulaRef = cell.formulaRef;
  view.isObject = cell.object != nullptr;
}

}  // namespace

void CT_worksheet::ForEachFormulaCell(const std::function<void(const cf::FormulaCellView&)>& visit) const {
  if (!m_sheetData) return;
  cf::FormulaCellView view;
  m_sheetData->ForEachCell([&](const SheetCellView& cell) {
    if (cell.hasFormula) {
      ToFormulaView(cell, view);
      visit(view);
    }
    return true;
  });
}

bool CT_worksheet::ReadFormulaCell(int32_t col, int32_t row, cf::FormulaCellView& view, std::string& scratch) const {
  SheetCellView cell;
  if (!m_sheetData || !m_sheetData->GetCellView(col, row, cell, scratch) || !cell.hasFormula) return false;
  ToFormulaView(cell, view);
  return true;
}

cf::IFormulaCell* CT_worksheet::GetFormulaCell(int32_t col, int32_t row) {
  CT_c* cell = m_sheetData ? m_sheetData->GetCell(col, row) : nullptr;
  return cell ? cell->m_formula : nullptr;
}

int CT_worksheet::ExpandSharedGroup(int32_t si, std::vector<cf::FormulaCellRef>& changed) {
  if (!m_sheetData) return 0;
  std::vector<CT_c*> cells;
  const int expanded = m_sheetData->ExpandSharedGroup(si, &cells);
  for (CT_c* cell : cells) changed.push_back({cell->m_col, cell->GetRow(), cell->m_formula});
  return expanded;
}
