// Clear, copy and paste of cells, rows and columns; row and column insert and
// delete; tables and charts following table rows; the variable insert mode.
#include <utility>
#include <vector>

#include "engine/xls_object.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/template_vars.h"

namespace {

constexpr int64_t kRows = int64_t{cf::kLastRow} + 1;
constexpr int64_t kColumns = int64_t{cf::kLastColumn} + 1;

bool IsRow(int64_t row) { return row >= 0 && row < kRows; }
bool IsColumn(int64_t col) { return col >= 0 && col < kColumns; }

// A band of `count` rows (columns) from `first` within `size`: 0, errLocate
// for a first one off the sheet, errParam for a count below 1 or a band
// that runs past the end. In 64 bits, so no sum wraps.
int CheckBand(INT first, INT count, int64_t size) {
  if (first < 0 || first >= size) return errLocate;
  if (count < 1 || int64_t{first} + count > size) return errParam;
  return 0;
}

// The model's answer as the engine's: 0 when done, else `err`.
int ModelResult(int done, int err) { return done ? 0 : err; }

// A table the model could not move (its range does not read, or it would
// leave the sheet) stays where it was while its rows moved: that is the
// edit's failure, not a success.
int ShiftTablesResult(CXlsxSheetData& sheet, INT sy, INT count, int err) {
  std::vector<std::u16string> left;
  return sheet.ShiftTables(sy, count, &left) && left.empty() ? 0 : err;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cells of the current reference

namespace {

// The first item of the current reference as a block on the sheet: false
// for a variable, a name that is not found or a range off the sheet.
struct Block {
  int32_t col = -1, row = -1, width = 0, height = 0;
};

bool BlockOf(const cf::ResolvedRef& r, Block& block) {
  if (r.kind != cf::ResolvedRef::kRange) return false;
  block.col = r.startCol;
  block.row = r.startRow;
  block.width = r.endCol - r.startCol + 1;
  block.height = r.endRow - r.startRow + 1;
  return true;
}

}  // namespace

HRESULT CXlsObject::Clear() { return Clear2(0); }

HRESULT CXlsObject::Clear2(INT mode) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (mode < 0 || mode > 2) return StoreError(errParam);
  Block block;
  if (!BlockOf(ResolveRef(m_state.reference, 0), block)) return StoreError(errClear);
  if (mode == 0) return StoreError(ModelResult(sheet->Clear(block.col, block.row, block.width, block.height), errClear));

  // The cells that exist in the block, found row by row through the
  // cursor (missing cells are passed over), then written.
  const int32_t lastCol = block.col + block.width - 1, lastRow = block.row + block.height - 1;
  std::vector<std::pair<int32_t, int32_t>> cells;
  int32_t nextRow = block.row;
  while (nextRow <= lastRow && sheet->SeekCell(block.col, nextRow)) {
    int32_t col = 0, row = 0;
    if (!sheet->NextCell(&col, &row, nullptr, nullptr) || row > lastRow) break;
    // The landing row had nothing from the block's first column on, so the
    // cursor went on into a later row: seek again in that one.
    if (col < block.col) {
      nextRow = row;
      continue;
    }
    const int32_t walked = row;
    do {
      if (row != walked || col > lastCol) break;
      cells.emplace_back(col, row);
    } while (sheet->NextCell(&col, &row, nullptr, nullptr));
    nextRow = walked + 1;
  }
  CellValueRecord record;
  record.type = mode == 1 ? CellValueRecord::kRemove : CellValueRecord::kStyle;
  record.styleIndex = -1;
  for (const auto& [col, row] : cells)
    if (!sheet->PutValue(col, row, record)) return StoreError(errClear);
  return StoreError(0);
}

HRESULT CXlsObject::Copy(const WCHAR* pszCell) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  Block block;
  if (!BlockOf(ResolveRef(m_state.reference, 0), block)) return StoreError(errCopy);
  const std::u16string_view target = CallerText(pszCell);
  Block at;
  if (!target.empty() && !BlockOf(ResolveRef(target, 0), at)) return StoreError(errCopy);
  if (!sheet->Copy(block.col, block.row, block.width, block.height)) return StoreError(errCopy);
  if (target.empty()) return StoreError(0);
  return StoreError(ModelResult(sheet->Paste(at.col, at.row), errPaste));
}

HRESULT CXlsObject::Paste() {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  Block at;
  if (!BlockOf(ResolveRef(m_state.reference, 0), at)) return StoreError(errPaste);
  return StoreError(ModelResult(sheet->Paste(at.col, at.row), errPaste));
}

// ---------------------------------------------------------------------------
// Rows and columns

namespace {

// A copy of one row (column) `from` that is pasted at `to` unless that is
// -1: errLocate for either off the sheet or both the same.
int CheckCopy(INT from, INT to, int64_t size) {
  const auto on = [size](INT i) { return i >= 0 && i < size; };
  return on(from) && (to == -1 || on(to)) && from != to ? 0 : errLocate;
}

int CopyAndPaste(CXlsxSheetData& sheet, bool rows, INT from, INT to) {
  if (!(rows ? sheet.CopyRows(from, 1) : sheet.CopyColumns(from, 1))) return errCopy;
  if (to == -1) return 0;
  return ModelResult(rows ? sheet.PasteRows(to) : sheet.PasteColumns(to), errPaste);
}

}  // namespace

HRESULT CXlsObject::EditSheet(int check, const std::function<int(CXlsxSheetData&)>& edit) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (check) return StoreError(check);
  return StoreError(edit(*sheet));
}

HRESULT CXlsObject::RowDelete(INT sy, INT nCount) {
  return EditSheet(CheckBand(sy, nCount, kRows),
                   [&](CXlsxSheetData& s) { return ModelResult(s.DeleteRows(sy, nCount, 1), errDelete); });
}

HRESULT CXlsObject::RowClear(INT sy, INT nCount) {
  return EditSheet(CheckBand(sy, nCount, kRows),
                   [&](CXlsxSheetData& s) { return ModelResult(s.DeleteRows(sy, nCount, 0), errClear); });
}

HRESULT CXlsObject::RowInsert(INT sy, INT nCount) {
  return EditSheet(CheckBand(sy, nCount, kRows),
                   [&](CXlsxSheetData& s) { return ModelResult(s.InsertRows(sy, nCount), errInsert); });
}

// Only the tables and the charts follow; the cells are moved by RowDelete
// and RowInsert.
HRESULT CXlsObject::TableRowDelete(INT sy, INT nCount) {
  return EditSheet(CheckBand(sy, nCount, kRows),
                   [&](CXlsxSheetData& s) { return ShiftTablesResult(s, sy, -nCount, errDelete); });
}

HRESULT CXlsObject::TableRowInsert(INT sy, INT nCount) {
  return EditSheet(CheckBand(sy, nCount, kRows),
                   [&](CXlsxSheetData& s) { return ShiftTablesResult(s, sy, nCount, errInsert); });
}

HRESULT CXlsObject::RowCopy(INT sy, INT dy) {
  return EditSheet(CheckCopy(sy, dy, kRows), [&](CXlsxSheetData& s) { return CopyAndPaste(s, true, sy, dy); });
}

HRESULT CXlsObject::RowPaste(INT dy) {
  return EditSheet(IsRow(dy) ? 0 : errLocate,
                   [&](CXlsxSheetData& s) { return ModelResult(s.PasteRows(dy), errPaste); });
}

int CXlsObject::SheetAt(INT nSheetNo, CXlsxSheetData*& sheet) const {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return err;
  sheet = book->GetSheet(nSheetNo);
  return sheet ? 0 : errSheetNo;
}

HRESULT CXlsObject::RowCopyEx(INT nSheetNo, INT sy, INT dy, INT nCount) {
  CXlsxSheetData* target = nullptr;
  if (const int err = SheetAt(nSheetNo, target)) return StoreError(err);
  if (nCount < 1) nCount = 1;
  int check = 0;
  if (!IsRow(sy) || (dy != -1 && !IsRow(dy))) {
    check = errLocate;
  } else if (int64_t{sy} + nCount > kRows || (dy != -1 && int64_t{dy} + nCount > kRows)) {
    check = errParam;
  }
  return EditSheet(check, [&](CXlsxSheetData& s) {
    if (!s.CopyRows(sy, nCount)) return int{errCopy};
    // Row -1 only fills the copy buffer.
    return dy == -1 ? 0 : ModelResult(target->PasteRows(dy), errPaste);
  });
}

HRESULT CXlsObject::RowPasteEx(INT nSheetNo, INT dy, INT /*nCount*/) {
  CXlsxSheetData* target = nullptr;
  if (const int err = SheetAt(nSheetNo, target)) return StoreError(err);
  if (!IsRow(dy)) return StoreError(errLocate);
  return StoreError(ModelResult(target->PasteRows(dy), errPaste));
}

HRESULT CXlsObject::ColumnDelete(INT sx, INT nCount) {
  // A count below 1 deletes one column; one running past the last column
  // stops there (XFD included).
  int64_t count = nCount < 1 ? 1 : nCount;
  if (sx + count > kColumns) count = kColumns - sx;
  return EditSheet(IsColumn(sx) ? 0 : errLocate, [&](CXlsxSheetData& s) {
    return ModelResult(s.DeleteColumns(sx, static_cast<int32_t>(count), 1), errDelete);
  });
}

HRESULT CXlsObject::ColumnClear(INT sx, INT nCount) {
  return EditSheet(CheckBand(sx, nCount, kColumns),
                   [&](CXlsxSheetData& s) { return ModelResult(s.DeleteColumns(sx, nCount, 0), errClear); });
}

HRESULT CXlsObject::ColumnInsert(INT sx, INT nCount) {
  return EditSheet(CheckBand(sx, nCount, kColumns),
                   [&](CXlsxSheetData& s) { return ModelResult(s.InsertColumns(sx, nCount), errInsert); });
}

HRESULT CXlsObject::ColumnCopy(INT sx, INT dx) {
  return EditSheet(CheckCopy(sx, dx, kColumns), [&](CXlsxSheetData& s) { return CopyAndPaste(s, false, sx, dx); });
}

HRESULT CXlsObject::ColumnPaste(INT dx) {
  return EditSheet(IsColumn(dx) ? 0 : errLocate,
                   [&](CXlsxSheetData& s) { return ModelResult(s.PasteColumns(dx), errPaste); });
}

// ---------------------------------------------------------------------------
// Template variables

HRESULT CXlsObject::SetVarInsertMode(INT newVal) {
  // Read by the variable scan of the books this engine opens from now on.
  m_state.varInsertMode = newVal;
  return StoreError(0);
}
