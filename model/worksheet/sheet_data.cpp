// The sheet data: rows and cells found, made, deleted and moved; cells read
// without their objects; restyling, the cell cursor, row heights and the
// shared-formula groups.
#include "model/worksheet/sheet_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/workbook/number_text.h"
#include "model/worksheet/keyed_slots.h"
#include "model/worksheet/sheet_data_helpers.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"

using cf::sheet_data::Cells;
using cf::sheet_data::DropChainEntry;
using cf::sheet_data::FillCellView;
using cf::sheet_data::MoveArrayRange;
using cf::sheet_data::Rows;
using cf::sheet_data::SetChainEntry;
using cf::sheet_data::StyleOf;

// ============================================================ CT_sheetData

namespace {

// A row's own height: "ht" with "customHeight" set.
void SetCustomHeight(CT_row& row, std::u16string_view height) {
  // Both fields are set and bound together: a height without its custom flag would not count as
  // the row's own.
  row.m_ht = cf::Bstr(height);
  row.m_customHeight = cf::Bstr(u"1");
  row.BindAttribute(u"ht", &row.m_ht);
  row.BindAttribute(u"customHeight", &row.m_customHeight);
}

// Is a cell counted by GetLastCell: a direct value, a formula, an inline
// string or a non-empty value text?
bool IsFilled(const cf::CellSlot& c, const cf::TextBlock& store) {
  // A cell with an object answers for itself. For a compact cell a direct value, a formula or a
  // number held in binary is enough, and only a text value has to be looked up in the store, since
  // an empty text does not count.
  if (c.IsObject()) return c.object->IsFilled();
  if (c.flags & (cf::CellSlot::kDirect | cf::CellSlot::kFormula) || c.HoldsBinaryValue()) return true;
  return (c.flags & cf::CellSlot::kValue) && !store.ValueText(c).empty();
}

}  // namespace

int CT_sheetData::Compare(const void* item, const void* key) const {
  // Both pointers arrive as void and go back through CXlsxBase before CT_row, so they must have
  // been handed over as CXlsxBase pointers. The key is thus a whole row element, not a bare
  // number. Comparing instead of subtracting leaves no room for overflow.
  const int32_t a = static_cast<const CT_row*>(static_cast<const CXlsxBase*>(item))->m_rowNumber;
  const int32_t b = static_cast<const CT_row*>(static_cast<const CXlsxBase*>(key))->m_rowNumber;
  return a < b ? -1 : (a > b ? 1 : 0);
}

CT_worksheet* CT_sheetData::GetWorksheet() const { return dynamic_cast<CT_worksheet*>(GetParent()); }

int CT_sheetData::FindRowIndex(int32_t row, bool atOrAfter) const { return Rows::FindIndex(m_rows, row, atOrAfter); }

// Gives one view of a row's cells whether the row is an object or still compact, so searches need
// not care which. The index is not checked. Take the span again after records are erased or the
// row becomes an object, as ShiftColumns and RemapCells do.
cf::CellSpan CT_sheetData::CellsOfRow(size_t index) const {
  const cf::RowSlot& slot = m_rows[index];
  return slot.object ? slot.object->m_cells.Span() : slot.CompactCells();
}

int32_t CT_sheetData::RowNumberOf(size_t index) const { return RowKeys::KeyAt(m_rows, index); }

// Although const, this turns a compact row into an object through ObjectOf. To learn only the
// number, use GetRowNumberAt, which leaves the row as it is.
CT_row* CT_sheetData::GetRowAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
  return ObjectOf(m_rows[static_cast<size_t>(index)]);
}

int32_t CT_sheetData::GetRowNumberAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return -1;
  return RowNumberOf(static_cast<size_t>(index));
}

// Null means a row number outside the sheet, or an absent row when create is 0.
CT_row* CT_sheetData::GetRow(int32_t row, int create) {
  if (row < 0 || row > cf::kLastRow) return nullptr;
  const int i = FindRowIndex(row, false);
  if (i >= 0) return GetRowAt(i);
  return create ? CreateRow(row, nullptr) : nullptr;
}

// Makes a row object, optionally as a copy of templ, and places it. There is no check for a row
// already at that number; GetRow looks first and calls this only on a miss.
CT_row* CT_sheetData::CreateRow(int32_t row, const CT_row* templ) {
  if (row < 0 || row > cf::kLastRow) return nullptr;
  auto element = std::make_unique<CT_row>();
  if (templ) element->CopyFrom(*templ);
  element->SetName(cf::ChildName(*this, u"row"));
  // Set after CopyFrom, which would otherwise leave the template's number in place.
  element->m_rowNumber = row;
  element->BindRef();
  if (!element->m_spans.View().empty()) element->BindAttribute(u"spans", &element->m_spans);
  if (templ) {
    // Array ranges move by the distance between the rows: a template at row 4 copied to row 9
    // gives dr = 5, so a range on row 4 lands on row 9. The columns stay.
    const int32_t dr = row - templ->m_rowNumber;
    element->ForEachCellObject([&](CT_c& cell) {
      cell.m_row = row;
      MoveArrayRange(cell, 0, dr);
    });
  }
  CT_worksheet* ws = GetWorksheet();
  const CT_sheetFormatPr* format = ws ? ws->m_sheetFormatPr : nullptr;
  // A height copied from the template wins; the sheet's default is written only into a row that
  // has none.
  if (format && format->HasCustomHeight() && element->m_ht.View().empty())
    SetCustomHeight(*element, format->m_defaultRowHeight.View());
  // Ownership leaves the unique_ptr here and passes to the slot through HoldObject. The raw
  // pointer stays usable after the slot is moved into the list, and it is what the caller gets.
  CT_row* raw = element.release();
  raw->SetParent(this);
  cf::RowSlot slot;
  slot.number = row;
  HoldObject(slot, raw);
  Rows::Place(*this, std::move(slot), true);
  // The copied formulas are formulas of this sheet now.
  if (templ) raw->ForEachCellObject([&](CT_c& cell) { SetChainEntry(ws, cell, row, 0); });
  NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_sheetData::DeleteRow(int32_t row) { return Rows::Delete(*this, row); }

// A miss makes nothing. On a hit the row and the cell become objects, and the index found in the
// compact cells still serves because the order of the cells is the same in both forms.
CT_c* CT_sheetData::GetCell(int32_t col, int32_t row) const {
  const int i = FindRowIndex(row, false);
  if (i < 0) return nullptr;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, false);
  return k < 0 ? nullptr : GetRowAt(i)->GetCellAt(k);
}

// Reads a cell without making objects. Texts in the view may point into scratch, so scratch must
// outlive the view and stay unchanged while it is used. When no cell is found, false comes back
// and the view is left untouched.
bool CT_sheetData::GetCellView(int32_t col, int32_t row, SheetCellView& view, std::string& scratch) const {
  const int i = FindRowIndex(row, false);
  if (i < 0) return false;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, false);
  if (k < 0) return false;
  ViewCell(static_cast<size_t>(i), static_cast<size_t>(k), view, scratch);
  return true;
}

// Both indices must be valid, as they are not checked here.
void CT_sheetData::ViewCell(size_t rowIndex, size_t cellIndex, SheetCellView& view, std::string& scratch) const {
  const cf::CellSpan cells = CellsOfRow(rowIndex);
  FillCellView(cells[cellIndex], *cells.texts, RowNumberOf(rowIndex), view, scratch);
  // A compact formula's text is as read (or as put): the edits since come in here.
  if (view.hasFormula && !view.object) view.formula = CurrentFormulaText(view.formula, view.formulaVersion, scratch);
}

void CT_sheetData::StampShifts(const cf::FormulaShiftLog* log) {
  // UINT64_MAX marks a sheet not stamped yet, so only the first call with a log counts. Until then
  // CurrentFormulaText takes as-read formulas to be newer than any edit and returns them
  // unchanged.
  if (log && m_readShiftVersion == UINT64_MAX) m_readShiftVersion = log->Version();
}

std::string_view CT_sheetData::CurrentFormulaText(std::string_view text, uint64_t textVersion,
                                                  std::string& scratch) const {
  const CT_worksheet* ws = GetWorksheet();
  const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
  // A formula as read has no version of its own and uses the sheet's stamp; one put later carries
  // its own. With a stamp of 3 and the log at 5, the edits after 3 are still pending; at 5 the
  // text is returned without parsing.
  uint64_t version = textVersion == cf::CompactFormula::kAsRead ? m_readShiftVersion : textVersion;
  if (!log || text.empty() || version >= log->Version()) return text;
  std::u16string wide;
  if (!cf::Utf8ToUtf16(text, wide)) return text;
  CXlsxFormula formula;
  formula.Parse(wide, ws->GetSheetNameLookup(), ws->GetSheetId());
  // The text is rebuilt only if a pending edit really touched the formula. Otherwise the caller
  // gets the original spelling, not a normalized one.
  if (!log->ApplyPending(formula, version)) return text;
  std::u16string rebuilt;
  formula.BuildText(rebuilt);
  scratch = cf::Utf16ToUtf8(rebuilt);
  return scratch;
}

// ----- Cells put compactly

int32_t CT_sheetData::GetNewCellStyle(int32_t col, int32_t row) const {
  // The row's format comes before the column's. An object row decides alone; a compact row counts
  // only if its custom-format flag is set and its style is a valid index. Otherwise the column's
  // format is used, or -1 without a worksheet.
  const int i = FindRowIndex(row, false);
  if (i >= 0) {
    const cf::RowSlot& slot = m_rows[static_cast<size_t>(i)];
    if (slot.object) return slot.object->GetNewCellStyle(col);
    const cf::RowAttributeList attributes = slot.block.RowAttributes();
    std::string_view flag, s;
    int32_t style = -1;
    if (attributes.Find(cf::kRowCustomFormat, flag) && cf::IsFlagSet(flag) && attributes.Find(cf::kRowS, s) &&
        cf::ParseBoundedInt(s, 0, INT32_MAX, style))
      return style;
  }
  const CT_worksheet* ws = GetWorksheet();
  return ws ? ws->GetColXfNo(col) : -1;
}

// Writes a value while keeping the row compact if it already is. False means the position is off
// the sheet or the existing cell cannot be replaced this way.
bool CT_sheetData::PutCompactCell(int32_t col, int32_t row, const cf::CompactCellValue& value) {
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow) return false;
  int i = FindRowIndex(row, false);
  if (i < 0) {
    // A new row as CreateRow makes it ("r", and the sheet's own height
    // when its rows have one), held compactly.
    cf::RowAttributeList attributes;
    // The "r" entry carries no text, because the number itself is handed to RowSlot::Compact
    // beside the list.
    attributes.items[attributes.count++] = {cf::kRowR, {}};
    std::string height;
    const CT_worksheet* ws = GetWorksheet();
    const CT_sheetFormatPr* format = ws ? ws->m_sheetFormatPr : nullptr;
    if (format && format->HasCustomHeight()) {
      height = cf::Utf16ToUtf8(format->m_defaultRowHeight.View());
      // An empty height is not written: only the row's object knows that.
      if (height.empty()) {
        CT_row* made = GetRow(row, 1);
        return made && made->PutCompactCell(col, value);
      }
      attributes.items[attributes.count++] = {cf::kRowHt, height};
      attributes.items[attributes.count++] = {cf::kRowCustomHeight, "1"};
    }
    Rows::Place(*this, cf::RowSlot::Compact(row, attributes, &m_arena), false);
    NoteLayoutChanged();
    // The row has to be searched again, since its index is known only once it has been placed
    // among the others.
    i = FindRowIndex(row, false);
  }
  cf::RowSlot& slot = m_rows[static_cast<size_t>(i)];
  if (slot.object) return slot.object->PutCompactCell(col, value);
  const cf::CellSpan cells = slot.CompactCells();
  const int at = Cells::FindIndex(cells, col, false);
  if (at >= 0) {
    // Checked before anything is written, so a refused cell keeps its old content.
    if (!cf::sheet_data::IsReplaceable(cells[static_cast<size_t>(at)], slot.block)) return false;
    slot.PutCell(static_cast<size_t>(at), true, value, col, &m_arena);
  } else {
    // The insertion point is the first cell at or after col. With cells in columns 1, 3 and 7,
    // column 5 goes in at index 2; column 9 finds nothing and goes to the end, index 3. This keeps
    // the columns ascending, which the searches rely on.
    const int after = Cells::FindIndex(cells, col, true);
    slot.PutCell(after < 0 ? cells.size() : static_cast<size_t>(after), false, value, col, &m_arena);
    NoteLayoutChanged();
  }
  KeepArenaSmall();
  SetDirty();
  return true;
}

// Restyles an existing cell only: a missing row or cell gives false and is not created. A compact
// cell is changed in place, with no object made.
bool CT_sheetData::SetCellStyle(int32_t col, int32_t row, int32_t style) {
  const int i = FindRowIndex(row, false);
  if (i < 0) return false;
  cf::RowSlot& slot = m_rows[static_cast<size_t>(i)];
  if (slot.object) {
    const int at = slot.object->FindCellIndex(col, false);
    return at >= 0 && slot.object->SetCellStyleAt(at, style);
  }
  const cf::CellSpan cells = slot.CompactCells();
  const int at = Cells::FindIndex(cells, col, false);
  if (at < 0) return false;
  // Any negative style is stored as -1, the one mark for "no style".
  cells[static_cast<size_t>(at)].style = style < 0 ? -1 : style;
  SetDirty();
  return true;
}

int CT_sheetData::EraseRows(int32_t firstRow, int32_t lastRow) { return Rows::Erase(*this, firstRow, lastRow); }

int CT_sheetData::ShiftRowNumbers(int32_t fromRow, int32_t delta) { return Rows::Shift(*this, fromRow, delta); }

// Returns how many cells went. The rows themselves stay, even when they end up empty. A reversed
// range erases nothing.
int CT_sheetData::EraseCellRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  if (col1 > col2 || row1 > row2) return 0;
  CT_worksheet* ws = GetWorksheet();
  int erased = 0;
  bool compact = false;
  const int first = FindRowIndex(row1, true);
  for (size_t i = first < 0 ? m_rows.size() : static_cast<size_t>(first); i < m_rows.size(); ++i) {
    cf::RowSlot& slot = m_rows[i];
    const int32_t number = RowNumberOf(i);
    // Rows are in ascending order, so the first one past row2 ends the walk.
    if (number > row2) break;
    if (slot.object) {
      erased += slot.object->EraseCells(col1, col2);
      continue;
    }
    const cf::CellSpan cells = slot.CompactCells();
    const int a = Cells::FindIndex(cells, col1, true);
    if (a < 0) continue;
    // The end is the first cell beyond col2. For cells in columns 2, 4, 6 and 9 with the range 4
    // to 6, a is 1 and b is 3, so two cells go. A range reaching the last column runs to the end
    // of the row without a search.
    int b = col2 >= cf::kLastColumn ? -1 : Cells::FindIndex(cells, col2 + 1, true);
    if (b < 0) b = static_cast<int>(cells.size());
    if (b <= a) continue;
    for (size_t k = static_cast<size_t>(a); k < static_cast<size_t>(b); ++k) {
      // Chain entries go first, because the columns they are found by are read from the records
      // erased next.
      if (cells[k].flags & cf::CellSlot::kFormula) DropChainEntry(ws, cells[k].col, number);
    }
    slot.block.EraseRecords(static_cast<size_t>(a), static_cast<size_t>(b));
    erased += b - a;
    compact = true;
  }
  if (compact) RowKeys::NoteChanged(*this);
  return erased;
}

// Moves the cells from fromCol on by delta in all rows. Returns 0 if a move to the left is
// refused, otherwise 1.
int CT_sheetData::ShiftColumns(int32_t fromCol, int32_t delta) {
  if (delta == 0) return 1;
  CT_worksheet* ws = GetWorksheet();
  // Every row is checked first, so that a refused move changes nothing.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    const int a = Cells::FindIndex(cells, fromCol, true);
    // A move to the right can hit nothing, since all cells from fromCol on move together; those
    // leaving the sheet are dropped later.
    if (a < 0 || delta > 0) continue;
    const int64_t moved = int64_t{CellKeys::KeyOf(cells[static_cast<size_t>(a)])} + delta;
    // Checking the first moving cell is enough, as the others follow it in order. With delta -2 a
    // cell in column 5 would land on 3: refused if its left neighbour is in column 3 or 4, allowed
    // if it is in column 2. The 64-bit sum cannot overflow.
    if (moved < 0 || (a > 0 && moved <= CellKeys::KeyOf(cells[static_cast<size_t>(a) - 1]))) return 0;
  }
  bool compact = false;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    cf::RowSlot& slot = m_rows[i];
    if (slot.object) {
      slot.object->ShiftCellColumns(fromCol, delta);
      continue;
    }
    cf::CellSpan cells = slot.CompactCells();
    const int a = Cells::FindIndex(cells, fromCol, true);
    if (a < 0) continue;
    const int32_t number = slot.number;
    if (delta > 0) {
      // Cells pushed past the last column go, their index entries first.
      size_t cut = cells.size();
      for (size_t k = static_cast<size_t>(a); k < cells.size(); ++k) {
        // Columns ascend, so from the first cell that overruns the edge all later ones do too.
        // With delta 3 that is the first cell beyond kLastColumn - 3.
        if (int64_t{cells[k].col} + delta > cf::kLastColumn) {
          cut = k;
          break;
        }
      }
      if (cut < cells.size()) {
        for (size_t k = cut; k < cells.size(); ++k) {
          if (cells[k].flags & cf::CellSlot::kFormula) DropChainEntry(ws, cells[k].col, number);
        }
        slot.block.EraseRecords(cut, cells.size());
        // The span is taken again because records were erased under it. Index a still holds, since
        // cut is never below it; if they are equal, no cell is left to move.
        cells = slot.CompactCells();
      }
    }
    for (size_t k = static_cast<size_t>(a); k < cells.size(); ++k)
      cells[k].col = static_cast<int16_t>(cells[k].col + delta);
    // The book is told the original column and the distance, once for each compact row with cells
    // at or after fromCol.
    if (ws && ws->GetBook()) ws->GetBook()->OnCellsMoved(ws->GetSheetId(), number, fromCol, delta);
    compact = true;
  }
  if (compact) RowKeys::NoteChanged(*this);
  return 1;
}

bool CT_sheetData::RestyleColumns(int32_t col1, int32_t col2, bool rows,
                                  const std::function<int32_t(int32_t)>& restyle) {
  // The first negative answer from restyle ends the walk with false, and cells restyled before it
  // keep their new style. There is no checking pass as in ShiftColumns.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    bool changed = false;
    // FindIndex gives -1 when no cell lies at or after col1, and the loop then does not run.
    for (int k = Cells::FindIndex(cells, col1, true);
         k >= 0 && static_cast<size_t>(k) < cells.size() && CellKeys::KeyOf(cells[static_cast<size_t>(k)]) <= col2;
         ++k) {
      cf::CellSlot& c = cells[static_cast<size_t>(k)];
      const int32_t style = restyle(StyleOf(c));
      if (style < 0) return false;
      if (c.IsObject()) {
        c.object->SetStyleIndex(style);
      } else {
        c.style = style;
      }
      changed = true;
    }
    cf::RowSlot& slot = m_rows[i];
    if (rows) {
      std::string_view flag;
      const bool formatted = slot.object ? slot.object->GetRowStyle() >= 0
                                         : slot.block.RowAttributes().Find(cf::kRowCustomFormat, flag) &&
                                               cf::IsFlagSet(flag);
      // Only a row with a format of its own becomes an object, and this happens even if it has no
      // cell between the two columns.
      if (formatted) {
        CT_row* row = ObjectOf(slot);
        const int32_t style = row->GetRowStyle() >= 0 ? restyle(row->GetRowStyle()) : -1;
        // A row flagged as formatted but without a usable style is passed over; only a refusal by
        // restyle counts as failure.
        if (row->GetRowStyle() >= 0 && style < 0) return false;
        if (style >= 0) row->SetRowStyle(style);
      }
    }
    if (changed) {
      if (slot.object) slot.object->SetDirty();
      SetDirty();
    }
  }
  return true;
}

// Renumbers styles and shared-string indices through the two maps. A negative answer for an index
// in use stops the work with false, leaving what was already renumbered. Running it twice would
// map the new numbers again.
bool CT_sheetData::RemapCells(const std::function<int32_t(int32_t)>& style,
                              const std::function<int32_t(int32_t)>& sharedString) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    cf::RowSlot& slot = m_rows[i];
    // A row's own format: a compact row becomes an object only when it has one.
    std::string_view rowStyle;
    if (slot.object ? !slot.object->m_s.View().empty() : slot.block.RowAttributes().Find(cf::kRowS, rowStyle)) {
      CT_row* row = ObjectOf(slot);
      int32_t from = -1;
      // A style text that is not a valid index is left as it stands.
      if (cf::ParseBoundedInt(row->m_s.View(), 0, INT32_MAX, from)) {
        const int32_t to = style(from);
        if (to < 0) return false;
        row->m_s = cf::Bstr(IntToString(to));
        row->BindAttribute(u"s", &row->m_s);
        row->SetDirty();
      }
    }
    // Taken only now, because the row may just have become an object, which changes where its
    // cells are held.
    cf::CellSpan cells = CellsOfRow(i);
    for (size_t k = 0; k < cells.size(); ++k) {
      cf::CellSlot& c = cells[k];
      // A cell without "s" asks too (its book's default format may not be
      // this one's); -1 leaves it so.
      const int32_t format = style(StyleOf(c));
      // A refusal is an error only for a cell that had a style.
      if (format < 0 && StyleOf(c) >= 0) return false;
      if (format >= 0) {
        if (c.IsObject()) {
          c.object->SetStyleIndex(format);
        } else {
          c.style = format;
        }
      }
      const bool shared = c.IsObject() ? c.object->m_t.View() == u"s" : c.type == cf::CellType::kSharedString;
      if (!shared) continue;
      // A compact direct index is overwritten in place, so the common case makes no object.
      if (!c.IsObject() && (c.flags & cf::CellSlot::kDirect)) {
        const int32_t to = sharedString(c.DirectValue());
        if (to < 0) return false;
        c.at.value = static_cast<uint32_t>(to);
        continue;
      }
      // The index held as text: through the cell's object.
      if (!c.IsObject()) {
        CT_row* row = ObjectOf(slot);
        row->GetCellAt(static_cast<int>(k));
        // Making the object changes the row's storage, so the span is renewed and the cell is read
        // from it below. The reference c must not be used after this point.
        cells = CellsOfRow(i);
      }
      CT_c& cell = *cells[k].object;
      int32_t from = -1;
      // An object cell holds its index either as a direct number or as text, and the new one goes
      // back into the same form.
      if (cell.m_direct) {
        from = cell.m_directValue;
      } else if (!cell.m_value || !cf::ParseBoundedInt(cell.m_value->GetText(), 0, INT32_MAX, from)) {
        continue;  // no index: nothing to renumber
      }
      const int32_t to = sharedString(from);
      if (to < 0) return false;
      if (cell.m_direct) {
        cell.m_directValue = to;
      } else {
        cell.m_value->SetText(IntToString(to));
      }
      cell.SetDirty();
    }
    if (slot.object) slot.object->SetDirty();
  }
  SetDirty();
  return true;
}

// ----- Cell views

void cf::sheet_data::FillCellView(const cf::CellSlot& c, const cf::TextBlock& store, int32_t row, SheetCellView& view,
                  std::string& scratch) {
  // A full reset, so that nothing of the previous cell remains when a caller reuses one view for
  // many cells.
  view = SheetCellView();
  view.row = row;
  if (!c.IsObject()) {
    view.col = c.col;
    view.styleIndex = c.style;
    view.type = cf::CellTypeText(c.type);
    view.hasValue = (c.flags & cf::CellSlot::kValue) != 0;
    view.direct = (c.flags & cf::CellSlot::kDirect) != 0;
    // The order matters: a direct value is given as a number with no text, then a binary number is
    // written out into scratch, and only then is text taken straight from the store.
    if (view.direct) {
      view.directValue = c.DirectValue();
    } else if (c.HoldsBinaryValue()) {
      // A number held as one is seen as the text it is written with.
      scratch.assign(cf::NumberDigits(c).View());
      view.value = scratch;
    } else if (view.hasValue) {
      view.value = store.ValueText(c);
    }
    if (c.flags & cf::CellSlot::kFormula) {
      const cf::CompactFormula f = store.FormulaOf(c);
      view.hasFormula = true;
      view.formula = f.text;
      // The version goes along with the text so that ViewCell can tell which edits the formula
      // still lacks.
      view.formulaVersion = f.version;
      view.formulaType = f.Find(cf::kFormulaT);
      view.formulaRef = f.Find(cf::kFormulaRef);
      const std::string_view si = f.Find(cf::kFormulaSi);
      int32_t index = -1;
      // A missing or malformed index leaves sharedIndex at its reset value.
      if (!si.empty() && cf::ParseBoundedInt(si, 0, INT32_MAX - 1, index)) view.sharedIndex = index;
    }
    return;
  }
  const CT_c& cell = *c.object;
  view.object = &cell;
  view.col = cell.m_col;
  view.styleIndex = cell.m_styleIndex;
  view.hasValue = cell.m_direct || cell.m_value;
  view.direct = cell.m_direct != 0;
  view.directValue = cell.m_direct ? cell.m_directValue : 0;
  view.inlineString = cell.HasInlineString();
  // The texts go to the scratch one after another; the views are taken once
  // it no longer grows.
  scratch.clear();
  // Marks where each text starts; each ends where the next begins. Type "n", value "12", formula
  // "A1+1" and no formula type or range give 0, 1, 3, 7, 7, 7: the value is bytes 1 to 3, the
  // formula 3 to 7, the rest empty.
  size_t at[6] = {};
  auto add = [&](int k, std::u16string_view text) {
    at[k] = scratch.size();
    scratch += cf::Utf16ToUtf8(text);
  };
  add(0, cell.m_t.View());
  // Added even when empty, as with a direct value, since the type's end is read from this start.
  add(1, cell.m_value && !cell.m_direct ? cell.m_value->GetText() : std::u16string_view());
  if (cell.m_formula) {
    view.hasFormula = true;
    add(2, cell.m_formula->GetFormulaText());
    add(3, cell.m_formula->m_t.View());
    add(4, cell.m_formula->m_ref.View());
    view.sharedIndex = cell.m_formula->GetSharedIndex();
  } else {
    // Without a formula the three starts still have to be set: the value's end is at[2].
    at[2] = at[3] = at[4] = scratch.size();
  }
  at[5] = scratch.size();
  const std::string_view all(scratch);
  view.type = all.substr(at[0], at[1] - at[0]);
  view.value = all.substr(at[1], at[2] - at[1]);
  view.formula = all.substr(at[2], at[3] - at[2]);
  view.formulaType = all.substr(at[3], at[4] - at[3]);
  view.formulaRef = all.substr(at[4], at[5] - at[4]);
}

// ----- The cell cursor

int CT_sheetData::SeekCell(int32_t col, int32_t row) {
  // The cursor holds positions in the row and cell lists, not sheet coordinates, so adding or
  // removing rows or cells during a walk makes it point elsewhere.
  const int i = FindRowIndex(row, true);
  if (i < 0) {
    m_cursorRow = INT32_MAX;
    return 0;
  }
  m_cursorRow = i;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, true);
  // INT32_MAX lies past any row's end, so NextCell goes on to the start of the next row. The
  // result 1 therefore promises a row, not a cell.
  m_cursorCell = k < 0 ? INT32_MAX : k;
  return 1;
}

int CT_sheetData::NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell) {
  const int n = GetRowCount();
  // Passes over used-up and empty rows, and stops at once if SeekCell found no row.
  while (m_cursorRow >= 0 && m_cursorRow < n &&
         static_cast<size_t>(m_cursorCell) >= CellsOfRow(static_cast<size_t>(m_cursorRow)).size()) {
    ++m_cursorRow;
    m_cursorCell = 0;
  }
  if (m_cursorRow < 0 || m_cursorRow >= n) return 0;
  const auto r = static_cast<size_t>(m_cursorRow);
  // The cursor is already past the cell when the call returns; GetLastCell relies on this and
  // looks at m_cursorCell - 1.
  const int k = m_cursorCell++;
  if (col) *col = CellKeys::KeyOf(CellsOfRow(r)[static_cast<size_t>(k)]);
  if (row) *row = RowNumberOf(r);
  // Objects are made only for a caller that asks for one, so a walk over coordinates alone leaves
  // compact rows compact.
  if (rowElement || cell) {
    CT_row* element = GetRowAt(m_cursorRow);
    if (rowElement) *rowElement = element;
    if (cell) *cell = element->GetCellAt(k);
  }
  return 1;
}

int CT_sheetData::GetLastCell(int32_t* lastCol, int32_t* lastRow, int skipEmpty, int widest) {
  int32_t c = -1, r = -1;
  // Uses the sheet's one cursor, so a call in the middle of another SeekCell and NextCell walk
  // loses that walk's place.
  SeekCell(0, 0);
  int32_t col = 0, row = 0;
  while (NextCell(&col, &row, nullptr, nullptr)) {
    if (skipEmpty) {
      const cf::CellSpan cells = CellsOfRow(static_cast<size_t>(m_cursorRow));
      if (!IsFilled(cells[static_cast<size_t>(m_cursorCell - 1)], *cells.texts)) continue;
    }
    r = row;
    // If row 1 ends in column 7 and row 3 in column 2, the last row is 3 and the column is 7 with
    // widest, 2 without. Both stay -1 if no cell counts.
    c = widest ? std::max(c, col) : col;
  }
  if (lastCol) *lastCol = c;
  if (lastRow) *lastRow = r;
  return r >= 0 ? 1 : 0;
}

bool CT_sheetData::GetUsedRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
  if (m_rows.empty()) return false;
  // The rows span all held rows, even those without cells, while the columns come from cells
  // alone. Row 2 with columns 3 to 5 and an empty row 6 give columns 3 to 5 and rows 2 to 6.
  row1 = RowNumberOf(0);
  row2 = RowNumberOf(m_rows.size() - 1);
  bool anyCell = false;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    if (cells.empty()) continue;
    const int32_t first = CellKeys::KeyOf(cells[0]);
    const int32_t last = CellKeys::KeyOf(cells[cells.size() - 1]);
    col1 = anyCell ? std::min(col1, first) : first;
    col2 = anyCell ? std::max(col2, last) : last;
    anyCell = true;
  }
  // Rows without a single cell still make a used range, at column 0.
  if (!anyCell) col1 = col2 = 0;
  return true;
}

// ----- Row heights

int CT_sheetData::GetRowHeight(int32_t row, double* height) const {
  // Returns 0 if the row is absent or has no usable height, leaving the output alone for the
  // caller's default. A hidden row is a success with height 0, whatever its stored height. The
  // output pointer may be null.
  const int i = FindRowIndex(row, false);
  if (i < 0) return 0;
  const cf::RowSlot& slot = m_rows[static_cast<size_t>(i)];
  double h = 0;
  if (slot.object) {
    if (slot.object->IsHidden()) {
      if (height) *height = 0.0;
      return 1;
    }
    if (!slot.object->GetHeight(h)) return 0;
  } else {
    const cf::RowAttributeList attributes = slot.block.RowAttributes();
    std::string_view text;
    if (attributes.Find(cf::kRowHidden, text) && cf::IsFlagSet(text)) {
      if (height) *height = 0.0;
      return 1;
    }
    if (!attributes.Find(cf::kRowHt, text) || text.empty() || !cf::ParseDouble(text, h)) return 0;
  }
  if (height) *height = h;
  return 1;
}

int CT_sheetData::PutRowHeight(int32_t row, double height) {
  // Written as a negated comparison so that NaN is refused too. Zero is accepted.
  if (!(height >= 0) || !std::isfinite(height) || row < 0 || row > cf::kLastRow) return 0;
  const std::u16string text = DoubleToString(height);
  if (text.empty()) return 0;
  CT_row* r = GetRow(row, 1);
  if (!r) return 0;
  SetCustomHeight(*r, text);
  r->SetDirty();
  return 1;
}

// ----- Shared formulas

CT_c* CT_sheetData::FindSharedMaster(int32_t si) {
  // The map from group index to master position is only a hint. Each hit is checked against the
  // cell itself, which may have been moved, changed or erased since.
  if (si < 0) return nullptr;
  auto lookup = [&]() -> CT_c* {
    const auto it = m_masters.find(si);
    if (it == m_masters.end()) return nullptr;
    CT_c* c = GetCell(it->second.first, it->second.second);
    if (c && c->m_formula && c->m_formula->IsSharedMaster() && c->m_formula->GetSharedIndex() == si) return c;
    return nullptr;
  };
  if (CT_c* c = lookup()) return c;
  // The map was built from the cells as they are now, so a miss is final and no new scan is
  // needed.
  if (m_mastersVersion == m_cellsVersion) return nullptr;
  m_masters.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    const int32_t number = RowNumberOf(i);
    for (const cf::CellSlot& c : cells) {
      if (c.IsObject()) {
        const CT_f* f = c.object->m_formula;
        // If two masters claim one index, emplace keeps the first in row order.
        if (f && f->IsSharedMaster()) m_masters.emplace(f->GetSharedIndex(), std::make_pair(c.object->m_col, number));
      } else if (c.flags & cf::CellSlot::kSharedMaster) {
        int32_t index = -1;
        if (cf::ParseBoundedInt(cells.texts->FormulaOf(c).Find(cf::kFormulaSi), 0, INT32_MAX - 1, index))
          m_masters.emplace(index, std::make_pair(c.col, number));
      }
    }
  }
  m_mastersVersion = m_cellsVersion;
  return lookup();
}

int CT_sheetData::ExpandSharedGroup(int32_t si, std::vector<CT_c*>* changed) {
  // Gives each member of the group its own formula text, then ends the sharing. Returns the number
  // of formulas changed, master included, or 0 if there is no master or no range.
  CT_c* master = FindSharedMaster(si);
  if (!master || !master->m_formula) return 0;
  int32_t c1, r1, c2, r2;
  if (!master->m_formula->GetGroupRange(c1, r1, c2, r2)) return 0;
  // A copy of its own, so the text does not depend on the master's formula while other cells are
  // changed.
  const std::u16string text(master->m_formula->GetFormulaText());
  const int32_t masterCol = master->m_col, masterRow = master->GetRow();
  const CT_worksheet* ws = GetWorksheet();
  const cf::ISheetNameLookup* book = ws ? ws->GetSheetNameLookup() : nullptr;
  const int32_t sheetId = ws ? ws->GetSheetId() : -1;
  int count = 0;
  SheetCellView view;
  std::string scratch;
  // The members lie within the master's range: only those rows are visited,
  // and only members are made into objects.
  const int firstRow = FindRowIndex(r1, true);
  for (int i = firstRow; i >= 0 && i < GetRowCount() && GetRowNumberAt(i) <= r2; ++i) {
    CT_row* row = GetRowAt(i);
    const int firstCell = row->FindCellIndex(c1, true);
    for (int k = firstCell; k >= 0 && k < row->GetCellCount() && row->GetCellColumnAt(k) <= c2; ++k) {
      // The view decides before GetCellAt is called, so cells in the range that belong to other
      // groups or to none are not made into objects.
      if (!row->GetCellView(k, view, scratch) || view.sharedIndex != si || view.formulaType != "shared") continue;
      CT_c* cell = row->GetCellAt(k);
      if (cell == master || !cell->m_formula || !cell->m_formula->IsShared()) continue;
      // The text is shifted by the distance from the master. With the master at column 2, row 1, a
      // member at column 4, row 5 gets offsets 2 and 4.
      cell->m_formula->ExpandFrom(text, cell->m_col - masterCol, row->m_rowNumber - masterRow, book, sheetId);
      if (changed) changed->push_back(cell);
      ++count;
    }
  }
  // The master comes last, after the members have been filled, and also goes last into the list of
  // changed cells.
  master->m_formula->ClearShared();
  if (changed) changed->push_back(master);
  NoteCellsChanged();
  return count + 1;
}
