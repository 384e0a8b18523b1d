// Ranges, rows and columns of a sheet copied into the book's copy buffer,
// pasted from it any number of times and cleared, and the two operations on
// shared formula groups that copying and clearing need.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"

namespace {

int Refuse(const char** reason, const char* text) {
  if (reason) *reason = text;
  return 0;
}

// The block (col, row, width, height) lies on the sheet.
bool BlockOnSheet(int32_t col, int32_t row, int32_t width, int32_t height) {
  return col >= 0 && row >= 0 && width >= 1 && height >= 1 && int64_t{col} + width - 1 <= cf::kLastColumn &&
         int64_t{row} + height - 1 <= cf::kLastRow;
}

bool Inside(int32_t col, int32_t row, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  return col >= col1 && col <= col2 && row >= row1 && row <= row2;
}

// Is the cell at the view a member of group `si` (not its master)?
bool IsMemberView(const SheetCellView& view, int32_t si) {
  return view.hasFormula && view.sharedIndex == si && view.formulaType == "shared" && view.formulaRef.empty();
}

}  // namespace

// ============================================================ Shared formulas

int CXlsxSheetData::ExpandSharedFormula(CT_c& cell, CT_c& master) {
  CT_f* f = master.m_formula;
  if (!f || !f->IsSharedMaster() || !cell.m_formula || &cell == &master) return 0;
  const std::u16string text(f->GetFormulaText());
  cell.m_formula->ExpandFrom(text, cell.m_col - master.m_col, cell.GetRow() - master.GetRow(),
                             m_worksheet ? m_worksheet->GetSheetNameLookup() : nullptr, GetSheetId());
  cell.SetDirty();
  // The cell has a text of its own now, which may name other sheets.
  if (m_book) m_book->SetCalcChainCell(cell.m_col, cell.GetRow(), GetSheetId(), 0, &cell);
  return 1;
}

int CXlsxSheetData::MoveSharedFormulaMaster(CT_c& master, int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  CT_sheetData* data = GetSheetData();
  CT_f* f = master.m_formula;
  if (!data || !f || !f->IsSharedMaster() || !NormalizeRange(col1, row1, col2, row2)) return 0;
  const int32_t masterCol = master.m_col, masterRow = master.GetRow();
  if (!Inside(masterCol, masterRow, col1, row1, col2, row2)) return 0;
  int32_t g1, h1, g2, h2;
  f->GetGroupRange(g1, h1, g2, h2);
  if (g1 >= col1 && g2 <= col2 && h1 >= row1 && h2 <= row2) return 0;
  const int32_t si = f->GetSharedIndex();

  // The part of the group outside the area that the new master heads: the
  // columns right of it, else the rows below, else left, else above.
  int32_t a1 = g1, b1 = h1, a2 = g2, b2 = h2;
  if (g2 > col2) {
    a1 = std::max(col2 + 1, g1);
  } else if (h2 > row2) {
    b1 = std::max(row2 + 1, h1);
  } else if (g1 < col1) {
    a2 = col1 - 1;
  } else {
    b2 = row1 - 1;
  }
  // The members of the group, in reading order.
  std::vector<std::pair<int32_t, int32_t>> members;
  SheetCellView view;
  std::string scratch;
  for (int i = data->FindRowIndex(h1, true); i >= 0 && i < data->GetRowCount() && data->GetRowNumberAt(i) <= h2; ++i) {
    CT_row* row = data->GetRowAt(i);
    for (int k = row->FindCellIndex(g1, true); k >= 0 && k < row->GetCellCount() && row->GetCellColumnAt(k) <= g2;
         ++k) {
      if (row->GetCellView(k, view, scratch) && IsMemberView(view, si)) members.emplace_back(view.col, view.row);
    }
  }
  const auto heir = std::find_if(members.begin(), members.end(), [&](const auto& m) {
    return Inside(m.first, m.second, a1, b1, a2, b2);
  });
  const bool moved = heir != members.end();
  const int32_t newCol = moved ? heir->first : -1, newRow = moved ? heir->second : -1;

  const std::u16string text(f->GetFormulaText());
  const cf::ISheetNameLookup* book = m_worksheet->GetSheetNameLookup();
  const int32_t sheetId = GetSheetId();
  // Members the new range leaves out (left of or above the new master), or
  // all of them when none can head the group, would have no master: they
  // become plain formulas of their own.
  for (const auto& [col, row] : members) {
    if (Inside(col, row, col1, row1, col2, row2) || (moved && Inside(col, row, newCol, newRow, a2, b2))) continue;
    CT_c* cell = data->GetCell(col, row);
    if (cell && cell->m_formula) ExpandSharedFormula(*cell, master);
  }
  if (!moved) {
    f->ClearShared();
    master.SetDirty();
    return 0;
  }
  CT_c* heirCell = data->GetCell(newCol, newRow);
  if (!heirCell || !heirCell->m_formula) return 0;
  CT_f& g = *heirCell->m_formula;
  g.ExpandFrom(text, newCol - masterCol, newRow - masterRow, book, sheetId);
  g.m_t = cf::Bstr(u"shared");
  g.BindAttribute(u"t", &g.m_t, 0);
  g.SetGroupRange(newCol, newRow, a2, b2);
  g.SetSharedIndex(si);
  heirCell->SetDirty();
  // The old master keeps its own formula, no longer heading the group.
  f->ClearShared();
  master.SetDirty();
  if (m_book) {
    m_book->SetCalcChainCell(newCol, newRow, sheetId, 0, heirCell);
    m_book->SetCalcChainCell(masterCol, masterRow, sheetId, 0, &master);
  }
  return 1;
}

// ============================================================ Clear

int CXlsxSheetData::Clear(int32_t col, int32_t row, int32_t width, int32_t height, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (!data) return Refuse(reason, "the sheet has no sheet data");
  if (!BlockOnSheet(col, row, width, height)) return Refuse(reason, "the range does not lie on the sheet");
  const int32_t col2 = col + width - 1, row2 = row + height - 1;
  if (m_book) {
    // Masters of shared groups that reach beyond the range hand their role
    // on before they go (the book flags the cells with a range of their own).
    std::vector<std::pair<int32_t, int32_t>> masters;
    SheetCellView view;
    std::string scratch;
    for (const CFormulaIndex::Position& p : m_book->GetFormulaIndex().Cells(GetSheetId(), CFormulaIndex::kGroup)) {
      if (!Inside(p.col, p.row, col, row, col2, row2) || !data->GetCellView(p.col, p.row, view, scratch)) continue;
      if (view.formulaType == "shared" && !view.formulaRef.empty()) masters.emplace_back(p.col, p.row);
    }
    for (const auto& [c1, r1] : masters) {
      if (CT_c* master = data->GetCell(c1, r1)) MoveSharedFormulaMaster(*master, col, row, col2, row2);
    }
  }
  // The deleted cells leave the book's index of formulas with them.
  data->EraseCellRange(col, row, col2, row2);
  return 1;
}

// ============================================================ Copy

int CXlsxSheetData::Copy(int32_t col, int32_t row, int32_t width, int32_t height, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (!data || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  if (!BlockOnSheet(col, row, width, height)) return Refuse(reason, "the range does not lie on the sheet");
  const int32_t col2 = col + width - 1, row2 = row + height - 1;
  CXlsxClipData& clip = m_book->GetClipData();
  clip.Clear();
  clip.m_sourceSheet = GetSheetId();
  clip.m_originColumn = col;
  clip.m_originRow = row;
  clip.m_width = width;
  clip.m_height = height;
  // Copies in reading order; a copy settles its shared-formula role (a
  // master becomes a plain formula, a member one expanded from its master,
  // a member whose master is gone keeps its cached value).
  int32_t c = 0, r = 0;
  for (int more = data->SeekCell(col, row); more && data->NextCell(&c, &r, nullptr, nullptr);) {
    if (r > row2) break;
    if (c < col || c > col2) continue;
    const CT_c* source = data->GetCell(c, r);
    if (!source) continue;
    auto copy = std::make_unique<CT_c>();
    copy->CopyFrom(*source);
    clip.AddCell(std::move(copy));
  }
  for (int i = 0; i < GetMergeCellCount(); ++i) {
    int32_t c1, r1, c2, r2;
    if (!GetMergeCell(i, &c1, &r1, &c2, &r2) || !RangesOverlap(c1, r1, c2, r2, col, row, col2, row2)) continue;
    clip.AddMergeRange({std::max(c1, col) - col, std::max(r1, row) - row, std::min(c2, col2) - col,
                        std::min(r2, row2) - row});
  }
  clip.m_mode = CXlsxClipData::kCells;
  return 1;
}

int CXlsxSheetData::CopyRows(int32_t row, int32_t count, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (!data || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  if (!BlockOnSheet(0, row, 1, count)) return Refuse(reason, "the rows do not lie on the sheet");
  if (!Copy(0, row, cf::kLastColumn + 1, count, reason)) return 0;
  CXlsxClipData& clip = m_book->GetClipData();
  // The row elements come along for their attributes (height, style, ...);
  // their cells are in the buffer already.
  for (int i = data->FindRowIndex(row, true);
       i >= 0 && i < data->GetRowCount() && data->GetRowNumberAt(i) <= row + count - 1; ++i) {
    const CT_row* source = data->GetRowAt(i);
    auto copy = std::make_unique<CT_row>();
    copy->CXlsxBase::CopyFrom(*source);
    copy->m_rowNumber = source->m_rowNumber;
    clip.AddRow(std::move(copy));
  }
  clip.m_mode = CXlsxClipData::kRows;
  return 1;
}

int CXlsxSheetData::CopyColumns(int32_t col, int32_t count, const char** reason) {
  if (!GetSheetData() || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  if (!BlockOnSheet(col, 0, count, 1)) return Refuse(reason, "the columns do not lie on the sheet");
  if (!Copy(col, 0, count, cf::kLastRow + 1, reason)) return 0;
  CXlsxClipData& clip = m_book->GetClipData();
  for (int32_t c = col; c < col + count; ++c) {
    const CT_col* record = GetColRecordFor(c);
    if (!record) continue;
    ClipColumnRecord copy;
    copy.firstColumn = copy.lastColumn = c;
    copy.styleIndex = record->GetStyleIndex();
    // A record without a width keeps having none.
    double width = -1.0;
    if (record->GetWidth(width) && width >= 0) copy.width = width;
    clip.AddColumnRecord(copy);
  }
  clip.m_mode = CXlsxClipData::kColumns;
  return 1;
}

// ============================================================ Paste

namespace {

// The buffer's cells pasted with the block's origin at (col, row), which the
// caller has checked: the target emptied first when `clear`, then each
// copy placed, its relative references moved by the distance, then the
// merged ranges laid over the target's.
int PasteBlock(CXlsxSheetData& sheet, CXlsxClipData& clip, int32_t col, int32_t row, bool clear) {
  if (clear) sheet.Clear(col, row, clip.m_width, clip.m_height);
  const int32_t dc = col - clip.m_originColumn, dr = row - clip.m_originRow;
  CT_row* target = nullptr;
  int32_t targetRow = -1;
  for (int i = 0; i < clip.GetCellCount(); ++i) {
    const auto* templ = static_cast<const CT_c*>(clip.GetCell(i));
    const int32_t r = templ->GetRow() + dr;
    if (r != targetRow || !target) {
      target = sheet.GetRow(r, 1);
      targetRow = r;
    }
    CT_c* cell = target ? target->CreateCell(templ->m_col + dc, templ, 1) : nullptr;
    if (!cell || !cell->m_formula || (dc == 0 && dr == 0)) continue;
    // The cell took an array range moved with it; the references move as a
    // copy moves them (relative parts only, #REF! off the sheet).
    CT_f& f = *cell->m_formula;
    f.ParseFormula();
    f.Formula().ShiftRefsForCopy(dc, dr);
    if (f.Formula().IsModified()) f.SetDirty();
  }
  sheet.SetMergeCell(col, row, col + clip.m_width - 1, row + clip.m_height - 1, 1);
  for (const ClipMergeRange& m : clip.GetMergeRanges())
    sheet.SetMergeCell(col + m.firstColumn, row + m.firstRow, col + m.lastColumn, row + m.lastRow, 0);
  if (sheet.GetWorksheet()) sheet.GetWorksheet()->SetDirty();
  return 1;
}

}  // namespace

int CXlsxSheetData::Paste(int32_t col, int32_t row, const char** reason) {
  if (!GetSheetData() || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  CXlsxClipData& clip = m_book->GetClipData();
  if (clip.m_mode != CXlsxClipData::kCells) return Refuse(reason, "the copy buffer holds no copied range");
  if (!BlockOnSheet(col, row, clip.m_width, clip.m_height))
    return Refuse(reason, "the pasted block would not lie on the sheet");
  return PasteBlock(*this, clip, col, row, true);
}

int CXlsxSheetData::PasteRows(int32_t row, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (!data || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  CXlsxClipData& clip = m_book->GetClipData();
  if (clip.m_mode != CXlsxClipData::kRows) return Refuse(reason, "the copy buffer holds no copied rows");
  // The fit is checked before anything of the target goes.
  if (!BlockOnSheet(0, row, 1, clip.m_height)) return Refuse(reason, "the pasted rows would not lie on the sheet");
  const int32_t last = row + clip.m_height - 1;
  Clear(0, row, cf::kLastColumn + 1, clip.m_height);
  data->EraseRows(row, last);
  for (int i = 0; i < clip.GetRowCount(); ++i) {
    const auto* templ = static_cast<const CT_row*>(clip.GetRow(i));
    data->CreateRow(templ->m_rowNumber - clip.m_originRow + row, templ);
  }
  return PasteBlock(*this, clip, 0, row, false);
}

int CXlsxSheetData::PasteColumns(int32_t col, const char** reason) {
  if (!GetSheetData() || !m_book) return Refuse(reason, "the sheet has no sheet data or no book");
  CXlsxClipData& clip = m_book->GetClipData();
  if (clip.m_mode != CXlsxClipData::kColumns) return Refuse(reason, "the copy buffer holds no copied columns");
  if (!BlockOnSheet(col, 0, clip.m_width, 1)) return Refuse(reason, "the pasted columns would not lie on the sheet");
  if (!PasteBlock(*this, clip, col, 0, true)) return Refuse(reason, "the columns could not be pasted");
  ClipColumnRecord band;
  band.firstColumn = col;
  band.lastColumn = col + clip.m_width - 1;
  band.emptyOnly = 1;
  SetColRecord(band);
  for (const ClipColumnRecord& from : clip.GetColumnRecords()) {
    if (from.width < 0 && from.styleIndex < 0) continue;
    ClipColumnRecord to = from;
    to.firstColumn = from.firstColumn - clip.m_originColumn + col;
    to.lastColumn = from.lastColumn - clip.m_originColumn + col;
    if (to.firstColumn < 0 || to.lastColumn > cf::kLastColumn) continue;
    SetColRecord(to);
  }
  return 1;
}
