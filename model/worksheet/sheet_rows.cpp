// Rows and columns of a sheet inserted, deleted and emptied: the cells move,
// and what points at them follows: the formulas of the whole book, defined
// names, merged ranges, hyperlinks, conditional formats, data validations,
// the auto-filter, template variables, page breaks, column records, the
// anchors of the sheet's drawing objects, the cell comments and their notes,
// and on column edits the sheet's tables and the book's charts.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/workbook/relationships.h"
#include "model/workbook/tables.h"
#include "model/workbook/workbook_part.h"
#include "model/worksheet/comment_shift.h"
#include "model/worksheet/part_path.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/sheet_refs.h"

namespace {

int Refuse(const char** reason, const char* text) {
  if (reason) *reason = text;
  return 0;
}

// One edit in the shift arguments of CXlsxFormula::ShiftRefs: an insertion
// is a move by a positive offset, a deletion a band count.
struct Edit {
  int32_t colPos = 0, rowPos = 0, colCount = 0, rowCount = 0, colOffset = 0, rowOffset = 0;

  static Edit InsertRows(int32_t row, int32_t count) { return {0, row, 0, 0, 0, count}; }
  static Edit DeleteRows(int32_t row, int32_t count) { return {0, row, 0, count, 0, 0}; }
  static Edit InsertColumns(int32_t col, int32_t count) { return {col, 0, 0, 0, count, 0}; }
  static Edit DeleteColumns(int32_t col, int32_t count) { return {col, 0, count, 0, 0, 0}; }
  bool OnColumns() const { return colCount != 0 || colOffset != 0; }

  int Range(int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) const {
    return ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, cf::kBothRelative, c2, r2,
                      cf::kBothRelative, false);
  }
  int RangeText(std::u16string& text) const {
    return ShiftRangeText(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, text);
  }
  void Formula(CXlsxFormula& formula, int32_t sheetId) const {
    formula.ShiftRefs(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset, true);
  }
};

// ----- Conditional formats, data validations, auto-filters

bool IsElementNamed(const CXlsxBase* e, std::u16string_view local) {
  return e && e->IsElement() && e->GetLocalName() == local;
}

// A list of ranges ("A1:B2 D4") after the edit; ranges wholly deleted drop
// out. False when nothing is left. `changed` tells whether the text changed.
bool ShiftRangeList(const Edit& edit, std::u16string_view list, std::u16string& out, bool& changed) {
  out.clear();
  changed = false;
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && list[at] == u' ') ++at;
    const size_t end = std::min(list.find(u' ', at), list.size());
    if (end == at) break;
    std::u16string item(list.substr(at, end - at));
    at = end;
    const int r = edit.RangeText(item);
    if (r == cf::kShiftDeleted) {
      changed = true;
      continue;
    }
    if (r == cf::kShiftChanged) changed = true;
    if (!out.empty()) out.push_back(u' ');
    out += item;
  }
  return !out.empty();
}

// The formula texts of a conditional format or validation follow the edit
// of sheet `editedId`; `ownerId` is the sheet they live on.
void ShiftRuleFormulas(CXlsxBase& element, const Edit& edit, const cf::ISheetNameLookup* book, int32_t ownerId,
                       int32_t editedId) {
  cf::EditFormulaTexts(element, book, ownerId, [&](CXlsxFormula& f) { edit.Formula(f, editedId); }, false);
}

// The sqref of a conditional format or validation: its attribute, or in
// the extension form its "xm:sqref" child. False when the element is to go.
bool ShiftSqref(CXlsxBase& element, const Edit& edit) {
  std::u16string out;
  bool changed = false;
  if (element.HasAttribute(u"sqref")) {
    const bool kept = ShiftRangeList(edit, element.GetAttribute(u"sqref"), out, changed);
    if (changed && kept) element.SetAttributeValue(u"sqref", out);
    return kept;
  }
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    CXlsxBase* child = element.GetChildEntry(i);
    if (!IsElementNamed(child, u"sqref")) continue;
    const std::u16string text(child->GetText());
    const bool kept = ShiftRangeList(edit, text, out, changed);
    if (changed && kept) child->SetText(out);
    return kept;
  }
  return true;
}

// The filter columns count from the filtered range's first column: they
// follow their columns, and go with a deleted one.
void RebaseFilterColumns(CXlsxBase& autoFilter, const Edit& edit, int32_t oldFirstCol, int32_t newFirstCol) {
  if (!edit.OnColumns()) return;
  for (int i = autoFilter.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = autoFilter.GetChildEntry(i);
    if (!IsElementNamed(child, u"filterColumn")) continue;
    int32_t colId = 0;
    if (!cf::ParseBoundedInt(child->GetAttribute(u"colId"), 0, cf::kLastColumn, colId)) continue;
    int32_t c1 = oldFirstCol + colId, r1 = 0, c2 = c1, r2 = 0;
    if (edit.Range(c1, r1, c2, r2) == cf::kShiftDeleted) {
      autoFilter.RemoveChildAt(i);
      continue;
    }
    const int32_t next = c1 - newFirstCol;
    if (next != colId) child->SetAttributeValue(u"colId", IntToString(next));
  }
}

// A sort state's range and its conditions' ranges; false when it is to go.
bool ShiftSortState(CXlsxBase& sortState, const Edit& edit) {
  std::u16string ref(sortState.GetAttribute(u"ref"));
  const int r = edit.RangeText(ref);
  if (r == cf::kShiftDeleted) return false;
  if (r == cf::kShiftChanged) sortState.SetAttributeValue(u"ref", ref);
  for (int i = sortState.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = sortState.GetChildEntry(i);
    if (!IsElementNamed(child, u"sortCondition")) continue;
    std::u16string cref(child->GetAttribute(u"ref"));
    const int c = edit.RangeText(cref);
    if (c == cf::kShiftDeleted) {
      sortState.RemoveChildAt(i);
    } else if (c == cf::kShiftChanged) {
      child->SetAttributeValue(u"ref", cref);
    }
  }
  return true;
}

// An auto-filter (of the sheet or of a table); false when its range is
// wholly deleted.
bool ShiftAutoFilter(CXlsxBase& autoFilter, const Edit& edit) {
  std::u16string ref(autoFilter.GetAttribute(u"ref"));
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  const bool parsed = ParseRangeRef(std::u16string_view(ref), c1, r1, c2, r2);
  const int r = edit.RangeText(ref);
  if (r == cf::kShiftDeleted) return false;
  if (r == cf::kShiftChanged) {
    autoFilter.SetAttributeValue(u"ref", ref);
    int32_t n1 = 0, m1 = 0, n2 = 0, m2 = 0;
    if (parsed && ParseRangeRef(std::u16string_view(ref), n1, m1, n2, m2))
      RebaseFilterColumns(autoFilter, edit, c1, n1);
  }
  for (int i = autoFilter.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = autoFilter.GetChildEntry(i);
    if (IsElementNamed(child, u"sortState") && !ShiftSortState(*child, edit)) autoFilter.RemoveChildAt(i);
  }
  return true;
}

// The conditional formats and validations of an element (the worksheet,
// "dataValidations", or an extension's lists): sqref of the edited sheet's
// own, formulas of every sheet. Returns the validations left, for counts.
int ShiftRulesIn(CXlsxBase& parent, const Edit& edit, const cf::ISheetNameLookup* book, int32_t ownerId,
                 int32_t editedId, bool own) {
  int left = 0;
  for (int i = parent.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = parent.GetChildEntry(i);
    if (!child->IsElement()) continue;
    const std::u16string_view local = child->GetLocalName();
    if (local == u"conditionalFormatting" || local == u"dataValidation") {
      if (own && !ShiftSqref(*child, edit)) {
        parent.RemoveChildAt(i);
        continue;
      }
      ShiftRuleFormulas(*child, edit, book, ownerId, editedId);
      if (local == u"dataValidation") ++left;
      continue;
    }
    if (local == u"dataValidations" || local == u"conditionalFormattings" || local == u"ext" || local == u"extLst") {
      const int validations = ShiftRulesIn(*child, edit, book, ownerId, editedId, own);
      if (local == u"dataValidations") {
        if (validations == 0) {
          parent.RemoveChildAt(i);
          continue;
        }
        const std::u16string count = IntToString(validations);
        if (child->HasAttribute(u"count") && child->GetAttribute(u"count") != count)
          child->SetAttributeValue(u"count", count);
      } else if (local == u"conditionalFormattings" && child->GetChildEntryCount() == 0) {
        parent.RemoveChildAt(i);
      }
    }
  }
  return left;
}

// The sheet's own auto-filter and sort state.
void ShiftFilters(CT_worksheet& ws, const Edit& edit) {
  for (int i = ws.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = ws.GetChildEntry(i);
    if (IsElementNamed(child, u"autoFilter") && !ShiftAutoFilter(*child, edit)) {
      ws.RemoveChildAt(i);
    } else if (IsElementNamed(child, u"sortState") && !ShiftSortState(*child, edit)) {
      ws.RemoveChildAt(i);
    }
  }
}

// ----- Tables (column edits)

// Header text of a new table column in an empty header cell, as a
// spreadsheet program puts it there.
void PutHeaderName(CXlsxSheetData& sheet, int32_t col, int32_t row, std::u16string_view name) {
  CellValueRecord record;
  if (!sheet.GetValue(col, row, &record) || record.type != CellValueRecord::kStyle) return;
  record.type = CellValueRecord::kString;
  record.text.assign(name);
  sheet.PutValue(col, row, record);
}

}  // namespace

// ============================================================ Tables

namespace {

// One table of the sheet follows a column edit (already applied to the
// cells): moved, widened by new columns, narrowed, or removed (false). A
// table whose ref does not parse is left as it is.
bool ShiftTable(CXlsxSheetData& sheet, CXmlsEntry& part, const Edit& edit) {
  CT_table table(part.GetRoot(), nullptr);
  std::u16string ref(table.m_ref.View());
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ParseRangeRef(std::u16string_view(ref), c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2)) return true;
  const int r = edit.RangeText(ref);
  if (r == cf::kShiftDeleted) return false;
  if (r == cf::kShiftUnchanged) return true;
  int32_t n1 = 0, m1 = 0, n2 = 0, m2 = 0;
  if (!ParseRangeRef(std::u16string_view(ref), n1, m1, n2, m2)) return true;
  table.m_ref = cf::Bstr(ref);
  table.BindAttribute(u"ref", &table.m_ref);
  if (table.m_autoFilter && !ShiftAutoFilter(*table.m_autoFilter, edit)) {
    CT_autoFilter* filter = table.m_autoFilter;
    table.m_autoFilter = nullptr;
    table.RemoveChildObject(filter);
  }
  for (int i = table.GetChildEntryCount() - 1; i >= 0; --i) {
    CXlsxBase* child = table.GetChildEntry(i);
    if (IsElementNamed(child, u"sortState") && !ShiftSortState(*child, edit)) table.RemoveChildAt(i);
  }
  if (CT_tableColumns* columns = table.m_tableColumns) {
    // A column of the table goes with its sheet column.
    for (int k = columns->GetColumnCount() - 1; k >= 0; --k) {
      int32_t a1 = c1 + k, b1 = 0, a2 = a1, b2 = 0;
      if (edit.Range(a1, b1, a2, b2) == cf::kShiftDeleted) columns->RemoveChildren(k, 1);
    }
    // Columns inserted inside the table become table columns.
    const bool header = table.GetAttribute(u"headerRowCount") != u"0";
    if (edit.colOffset > 0 && edit.colPos > c1 && edit.colPos <= c2) {
      for (int32_t k = 0; k < edit.colOffset; ++k) {
        const int32_t col = edit.colPos + k;
        CT_tableColumn* added = columns->NewColumn(u"", col - n1);
        if (added && header) PutHeaderName(sheet, col, r1, added->m_name.View());
      }
    }
    columns->UpdateCount();
    if (columns->GetColumnCount() == 0) return false;
  }
  table.SetDirty();
  table.WritePart(&part);
  return true;
}

}  // namespace

// ============================================================ The edits

namespace {

// Everything but the cells, the column records and the tables follows the
// edit of `sheet`: call before the cells move. False when the formulas or
// a chart could not follow (a chart that fails is left as it was).
bool ShiftReferences(CXlsxSheetData& sheet, const Edit& edit) {
  CT_worksheet* ws = sheet.GetWorksheet();
  CXlsxBookData* book = sheet.GetBook();
  const int32_t sheetId = sheet.GetSheetId();
  bool ok = true;
  if (book) {
    ok = book->GetFormulaUpkeep().ShiftFormulaRefs(*ws, edit.colPos, edit.rowPos, edit.colCount, edit.rowCount,
                                                   edit.colOffset, edit.rowOffset) != 0;
    if (CT_workbook* workbook = book->GetWorkbook(); workbook && workbook->m_definedNames)
      workbook->m_definedNames->ShiftRefs(sheetId, edit.colPos, edit.rowPos, edit.colCount, edit.rowCount,
                                          edit.colOffset, edit.rowOffset, 1);
    // Conditional formats and validations of every sheet may name this one.
    for (int i = 0; i < book->GetSheetCount(); ++i) {
      CXlsxSheetData* other = book->GetSheet(i);
      if (!other || !other->GetWorksheet()) continue;
      ShiftRulesIn(*other->GetWorksheet(), edit, book, other->GetSheetId(), sheetId, other == &sheet);
    }
    if (edit.OnColumns() && !book->ShiftChartRefs(sheetId, edit.colPos, edit.rowPos, edit.colCount, edit.rowCount,
                                                  edit.colOffset, edit.rowOffset))
      ok = false;
  } else {
    ShiftRulesIn(*ws, edit, nullptr, sheetId, sheetId, true);
  }
  if (ws->m_mergeCells)
    ws->m_mergeCells->ShiftRefs(edit.colPos, edit.rowPos, edit.colCount, edit.rowCount, edit.colOffset,
                                edit.rowOffset);
  if (ws->m_hyperlinks)
    ws->m_hyperlinks->ShiftRefs(edit.colPos, edit.rowPos, edit.colCount, edit.rowCount, edit.colOffset,
                                edit.rowOffset);
  ShiftFilters(*ws, edit);
  sheet.GetVariables().ShiftRefs(edit.colPos, edit.rowPos, edit.colCount, edit.rowCount, edit.colOffset,
                                 edit.rowOffset);
  const bool columns = edit.OnColumns();
  const int32_t bandFirst = columns ? edit.colPos : edit.rowPos;
  const int32_t bandCount = columns ? (edit.colOffset ? edit.colOffset : -edit.colCount)
                                    : (edit.rowOffset ? edit.rowOffset : -edit.rowCount);
  if (CXlsxDrawing* drawing = sheet.GetDrawing()) drawing->ShiftAnchors(columns, bandFirst, bandCount);
  ShiftCellComments(sheet, columns, bandFirst, bandCount);
  if (columns) {
    if (ws->m_colBreaks) ws->m_colBreaks->ShiftBreaks(bandFirst, bandCount);
  } else if (ws->m_rowBreaks) {
    ws->m_rowBreaks->ShiftBreaks(bandFirst, bandCount);
  }
  return ok;
}

// The sheet's tables follow a column edit made to the cells.
void ShiftTablesForColumns(CXlsxSheetData& sheet, const Edit& edit) {
  CT_Relationships* relations = sheet.GetRelations();
  if (!relations) return;
  std::vector<CT_Relationship*> doomed;
  for (int i = 0; i < relations->GetRelationshipCount(); ++i) {
    CT_Relationship* relationship = relations->GetRelationship(i);
    if (CXlsxBookData::GetRelationKind(relationship->GetType(), nullptr) != CXlsxBookData::kRelationTable) continue;
    CXmlsEntry* part = relationship->m_part;
    if (!part || !part->IsXml() || !part->GetRoot()) continue;
    if (!ShiftTable(sheet, *part, edit)) doomed.push_back(relationship);
  }
  for (CT_Relationship* relationship : doomed) sheet.RemoveTable(relationship);
}

// Would inserting `count` columns at `col` push a table of the sheet past
// the last column? Such an insert is refused: the table would lose columns.
bool PushesTableOff(const CXlsxSheetData& sheet, int32_t col, int32_t count) {
  const CT_Relationships* relations = sheet.GetRelations();
  for (int i = 0; relations && i < relations->GetRelationshipCount(); ++i) {
    const CT_Relationship* relationship = relations->GetRelationship(i);
    const CXmlsEntry* part = relationship->m_part;
    if (CXlsxBookData::GetRelationKind(relationship->GetType(), nullptr) != CXlsxBookData::kRelationTable || !part ||
        !part->IsXml() || !part->GetRoot())
      continue;
    const CT_table table(part->GetRoot(), nullptr);
    int32_t c1, r1, c2, r2;
    if (ParseRangeRef(table.m_ref.View(), c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2) && c2 >= col &&
        int64_t{c2} + count > cf::kLastColumn)
      return true;
  }
  return false;
}

// Why a band of `count` rows (or columns) from `pos` cannot be inserted or
// deleted; null when it can.
const char* BandRefusal(const CT_sheetData* data, int32_t pos, int32_t count, bool rows) {
  const int32_t last = rows ? cf::kLastRow : cf::kLastColumn;
  if (!data) return "the sheet has no sheet data";
  if (pos < 0 || pos > last) return rows ? "the row is outside the sheet" : "the column is outside the sheet";
  if (count < 1 || int64_t{pos} + count > int64_t{last} + 1)
    return rows ? "the rows must number 1 or more and lie on the sheet"
                : "the columns must number 1 or more and lie on the sheet";
  return nullptr;
}

// The reasons of an edit whose steps after the checks fail. The checks at
// the start of each edit make these steps sound (a band on the sheet, the
// rows or columns that would collide erased first), so a failure here is a
// fault of the model: it is reported, never passed over as success.
constexpr char kReferencesFailed[] = "the formulas or charts could not follow the edit";
constexpr char kRenumberFailed[] = "the rows or cells could not be renumbered";
constexpr char kClearFailed[] = "the band's cells could not be deleted";

}  // namespace

int CXlsxSheetData::InsertRows(int32_t row, int32_t count, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (const char* refused = BandRefusal(data, row, count, true)) return Refuse(reason, refused);
  // Rows pushed past the sheet's end go first, their formulas out of the
  // book's index before their cells are deleted.
  const int32_t firstLost = cf::kLastRow + 1 - count;
  if (data->FindRowIndex(firstLost, true) >= 0) {
    if (m_book && !m_book->GetFormulaUpkeep().RemoveRange(*m_worksheet, 0, firstLost, cf::kLastColumn, cf::kLastRow))
      return Refuse(reason, kReferencesFailed);
    data->EraseRows(firstLost, cf::kLastRow);
  }
  const bool moved = ShiftReferences(*this, Edit::InsertRows(row, count));
  const bool renumbered = data->ShiftRowNumbers(row, count) != 0;
  m_worksheet->SetDirty();
  if (!renumbered) return Refuse(reason, kRenumberFailed);
  return moved ? 1 : Refuse(reason, kReferencesFailed);
}

int CXlsxSheetData::DeleteRows(int32_t row, int32_t count, int shift, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (const char* refused = BandRefusal(data, row, count, true)) return Refuse(reason, refused);
  const int32_t last = row + count - 1;
  // Nothing has changed yet when the band's cells cannot be deleted.
  if (!Clear(0, row, cf::kLastColumn + 1, count)) return Refuse(reason, kClearFailed);
  data->EraseRows(row, last);  // the number erased; none is no failure
  bool moved = true, renumbered = true;
  if (shift) {
    moved = ShiftReferences(*this, Edit::DeleteRows(row, count));
    if (last < cf::kLastRow) renumbered = data->ShiftRowNumbers(last + 1, -count) != 0;
  }
  m_worksheet->SetDirty();
  if (!renumbered) return Refuse(reason, kRenumberFailed);
  return moved ? 1 : Refuse(reason, kReferencesFailed);
}

int CXlsxSheetData::InsertColumns(int32_t col, int32_t count, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (const char* refused = BandRefusal(data, col, count, false)) return Refuse(reason, refused);
  if (PushesTableOff(*this, col, count))
    return Refuse(reason, "a table would be pushed past the sheet's last column");
  const int32_t firstLost = cf::kLastColumn + 1 - count;
  if (!Clear(firstLost, 0, count, cf::kLastRow + 1)) return Refuse(reason, kClearFailed);
  const Edit edit = Edit::InsertColumns(col, count);
  const bool moved = ShiftReferences(*this, edit);
  const bool renumbered = data->ShiftColumns(col, count) != 0;
  if (m_worksheet->m_cols) m_worksheet->m_cols->InsertColumns(col, count);
  ShiftTablesForColumns(*this, edit);
  m_worksheet->SetDirty();
  if (!renumbered) return Refuse(reason, kRenumberFailed);
  return moved ? 1 : Refuse(reason, kReferencesFailed);
}

int CXlsxSheetData::DeleteColumns(int32_t col, int32_t count, int shift, const char** reason) {
  CT_sheetData* data = GetSheetData();
  if (const char* refused = BandRefusal(data, col, count, false)) return Refuse(reason, refused);
  if (!Clear(col, 0, count, cf::kLastRow + 1)) return Refuse(reason, kClearFailed);
  bool moved = true, renumbered = true;
  if (shift) {
    const Edit edit = Edit::DeleteColumns(col, count);
    moved = ShiftReferences(*this, edit);
    if (col + count <= cf::kLastColumn) renumbered = data->ShiftColumns(col + count, -count) != 0;
    if (m_worksheet->m_cols) m_worksheet->m_cols->DeleteColumns(col, count, 1);
    ShiftTablesForColumns(*this, edit);
  } else if (m_worksheet->m_cols) {
    m_worksheet->m_cols->DeleteColumns(col, count, 0);
  }
  m_worksheet->SetDirty();
  if (!renumbered) return Refuse(reason, kRenumberFailed);
  return moved ? 1 : Refuse(reason, kReferencesFailed);
}
