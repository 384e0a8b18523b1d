// A cell's formula element: its text and shared-group or array role, the
// formula kept current with the book's log of row and column edits, and its
// reference shifts.
#include "model/worksheet/sheet_data.h"

#include <algorithm>

#include "model/workbook/number_text.h"
#include "model/worksheet/sheet_data_helpers.h"
#include "model/worksheet/worksheet_elements.h"

using cf::sheet_data::SetChainEntry;
using cf::sheet_data::SheetDataAbove;
using cf::sheet_data::WorksheetAbove;

namespace {
// The DOM reader and the streaming reader share this table, so both fill the same three members;
// ParseSharedRef then derives the numbers from them.
const CXlsxField kFormulaFields[] = {
    CXlsxField::Attribute<&CT_f::m_t>(u"t"),
    CXlsxField::Attribute<&CT_f::m_ref>(u"ref"),
    CXlsxField::Attribute<&CT_f::m_si>(u"si"),
};
}  // namespace

CT_f::CT_f(const cf::xml::Node& node, CXlsxBase* parent) {
  // The parent is set before reading, because ParseSharedRef climbs from it to reach the sheet
  // data and the book.
  SetParent(parent);
  GetElementData(node);
}

CT_f::CT_f(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_f::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFormulaFields);
  ParseSharedRef();
  // The version is left as a marker here and resolved in CatchUpShifts, once the log can be
  // reached.
  MarkAsRead();
  return ok;
}

int CT_f::ReadFromParser(CQorXml& parser) {
  const int ok = ReadElement(parser, kFormulaFields);
  ParseSharedRef();
  MarkAsRead();
  return ok;
}

// Everything is reset first, so an emptied or unreadable attribute leaves no old number behind.
// The four range members are set together or not at all, which is why other methods test
// m_groupCol1 alone.
void CT_f::ParseSharedRef() {
  m_sharedIndex = -1;
  m_groupCol1 = m_groupRow1 = m_groupCol2 = m_groupRow2 = -1;
  int32_t si = 0;
  // The upper bound keeps index + 1 within int32_t.
  if (!m_si.View().empty() && cf::ParseBoundedInt(m_si.View(), 0, INT32_MAX - 1, si)) m_sharedIndex = si;
  int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
  if (!m_ref.View().empty() && ParseRangeRef(m_ref.View(), c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2)) {
    m_groupCol1 = c1;
    m_groupRow1 = r1;
    m_groupCol2 = c2;
    m_groupRow2 = r2;
  }
  NoteSharedIndex();
}

void CT_f::NoteSharedIndex() {
  // The book knows which formulas have a range of their own.
  if (const auto* cell = dynamic_cast<const CT_c*>(GetParent()); cell && cell->m_formula == this) {
    const CT_worksheet* ws = WorksheetAbove(cell);
    if (ws && ws->GetBook())
      ws->GetBook()->OnFormulaRangeChanged(ws->GetSheetId(), cell->m_col, cell->GetRow(), m_groupCol1 >= 0);
  }
  CT_sheetData* sd = SheetDataAbove(this);
  if (!sd) return;
  // Every "si" counts, followers included, so that a new group never takes
  // the index of followers whose master is gone.
  if (m_sharedIndex >= 0) sd->NoteSharedIndex(m_sharedIndex);
  sd->NoteCellsChanged();
}

int32_t CT_f::SheetIdOfCell() const {
  const CT_worksheet* ws = WorksheetAbove(this);
  return ws ? ws->GetSheetId() : -1;
}

void CT_f::ParseText() {
  const CT_worksheet* ws = WorksheetAbove(this);
  m_formula.Parse(GetText(), ws ? ws->GetSheetNameLookup() : nullptr, ws ? ws->GetSheetId() : -1);
  m_parsed = true;
}

// Edits are applied to the parsed formula, not to the text, which UpdateText rebuilds later. With
// the log at version 7, a formula at 7 returns early, while one at 5 is parsed if needed and
// handed to ApplyPending. Without a book the version stays as it is.
void CT_f::CatchUpShifts() {
  const CT_worksheet* ws = WorksheetAbove(this);
  const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
  if (!log) return;
  // A new text already describes the present positions, so it takes the log's version and no edit;
  // applying older edits would move its references wrongly.
  if (m_shiftVersion == kShiftNew) {
    m_shiftVersion = log->Version();
    return;
  }
  if (m_shiftVersion == kShiftAsRead) {
    const CT_sheetData* sd = SheetDataAbove(this);
    const uint64_t read = sd ? sd->GetReadShiftVersion() : UINT64_MAX;
    m_shiftVersion = read != UINT64_MAX ? read : log->Version();
  }
  // Returning before the parse leaves a formula unparsed while no edit is pending.
  if (m_shiftVersion >= log->Version()) return;
  if (!m_parsed) ParseText();
  if (log->ApplyPending(m_formula, m_shiftVersion)) SetDirty();
}

void CT_f::TakeCurrentText() {
  m_shiftVersion = kShiftNew;
  CatchUpShifts();
}

int CT_f::ParseFormula() {
  // A text that edits changed is rebuilt first, so that they stay.
  UpdateText();
  ParseText();
  return GetText().empty() ? 0 : 1;
}

int CT_f::UpdateText() {
  CatchUpShifts();
  // Without a changed reference the text keeps its original spelling.
  if (m_parsed && m_formula.IsModified()) {
    std::u16string text;
    m_formula.BuildText(text);
    PutText(text);
  }
  return 1;
}

std::u16string_view CT_f::GetFormulaText() {
  UpdateText();
  return GetText();
}

int CT_f::SetFormulaText(std::u16string_view text) {
  // Only one sign goes: "==A1" leaves "=A1".
  if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
  PutText(text);
  // Without this, edits logged before the call would later be applied to the new text.
  TakeCurrentText();
  ParseText();
  SetDirty();
  // The book keeps what it knows of the formula current.
  if (auto* cell = dynamic_cast<CT_c*>(GetParent()); cell && cell->m_formula == this)
    SetChainEntry(WorksheetAbove(cell), *cell, cell->GetRow(), 0);
  return 1;
}

int CT_f::ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                    int32_t colOffset, int32_t rowOffset, int moveAbsolute) {
  // Pending edits come first, since this shift is expressed in positions that already include
  // them. MarkSheetRefs and MarkSheetsDeleted keep the same order.
  CatchUpShifts();
  if (!m_parsed) ParseText();
  m_formula.ShiftRefs(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset, moveAbsolute != 0);
  if (m_formula.IsModified()) SetDirty();
  return 1;
}

int CT_f::ShiftGroupRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                          int32_t rowOffset) {
  if (m_groupCol1 < 0) return cf::kShiftUnchanged;
  // The shift works on copies, so a deleted range leaves the members and "ref" as they were for
  // the caller to handle.
  int32_t c1 = m_groupCol1, r1 = m_groupRow1, c2 = m_groupCol2, r2 = m_groupRow2;
  const int r = ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, cf::kBothRelative, c2,
                           r2, cf::kBothRelative, true);
  if (r == cf::kShiftChanged) SetGroupRange(c1, r1, c2, r2);
  return r;
}

int CT_f::MoveForCopy(int32_t colOffset, int32_t rowOffset) {
  if (colOffset == 0 && rowOffset == 0) return 1;
  CatchUpShifts();
  if (!m_parsed) ParseText();
  m_formula.ShiftRefsForCopy(colOffset, rowOffset);
  if (m_formula.IsModified()) SetDirty();
  if (m_groupCol1 < 0) return 1;
  // The group range goes with its cell; a range pushed past the sheet's
  // end stops there, one whose start leaves the sheet is dropped.
  const int64_t c1 = int64_t{m_groupCol1} + colOffset, r1 = int64_t{m_groupRow1} + rowOffset;
  // The sums are 64-bit, so a large offset cannot overflow before the limits are checked.
  int64_t c2 = int64_t{m_groupCol2} + colOffset, r2 = int64_t{m_groupRow2} + rowOffset;
  // A range starting at row 1 moved by -2 would start at -1, so it is dropped. The formula's own
  // references have already moved and stay moved, although 0 is returned.
  if (c1 < 0 || r1 < 0 || c1 > cf::kLastColumn || r1 > cf::kLastRow) {
    m_ref = cf::Bstr();
    ParseSharedRef();
    SetDirty();
    return 0;
  }
  // A range over columns 0 to 2 moved by kLastColumn - 1 keeps its start there and ends at
  // kLastColumn.
  c2 = std::clamp<int64_t>(c2, 0, cf::kLastColumn);
  r2 = std::clamp<int64_t>(r2, 0, cf::kLastRow);
  SetGroupRange(static_cast<int32_t>(c1), static_cast<int32_t>(r1), static_cast<int32_t>(c2),
                static_cast<int32_t>(r2));
  return 1;
}

int CT_f::MarkSheetRefs(int32_t sheetId) {
  CatchUpShifts();
  if (!m_parsed) ParseText();
  m_formula.MarkSheetRefs(sheetId);
  if (m_formula.IsModified()) SetDirty();
  return 1;
}

int CT_f::MarkSheetsDeleted(const cf::SheetDeletion& deletion) {
  CatchUpShifts();
  if (!m_parsed) ParseText();
  m_formula.MarkSheetsDeleted(deletion);
  if (m_formula.IsModified()) SetDirty();
  return 1;
}

// A "shared" type with a missing or unreadable "si" does not count.
bool CT_f::IsShared() const { return m_sharedIndex >= 0 && m_t.View() == u"shared"; }

bool CT_f::GetGroupRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
  // The caller's variables are left untouched in this case.
  if (m_groupCol1 < 0) return false;
  col1 = m_groupCol1;
  row1 = m_groupRow1;
  col2 = m_groupCol2;
  row2 = m_groupRow2;
  return true;
}

void CT_f::SetGroupRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  m_ref = cf::Bstr(FormatRangeRef(col1, row1, col2, row2));
  if (FindAttribute(u"ref") < 0) {
    // A new "ref" goes directly after "t": with "t" at index 0 it is inserted at 1, and without
    // "t" at 0.
    const int t = FindAttribute(u"t");
    BindAttribute(u"ref", &m_ref, t >= 0 ? t + 1 : 0);
  } else {
    BindAttribute(u"ref", &m_ref);
  }
  // Parsing the text just written keeps the numbers in step with it and passes the range on
  // through NoteSharedIndex.
  ParseSharedRef();
  SetDirty();
}

void CT_f::SetSharedIndex(int32_t index) {
  m_si = cf::Bstr(IntToString(index));
  BindAttribute(u"si", &m_si);
  ParseSharedRef();
  SetDirty();
}

void CT_f::ClearShared() {
  m_t = cf::Bstr();
  m_si = cf::Bstr();
  m_ref = cf::Bstr();
  // The parse turns the emptied texts into -1 and tells the book that the range is gone; the
  // formula text is kept.
  ParseSharedRef();
  SetDirty();
}

// The master's text must already be current, because TakeCurrentText marks the result as up to
// date with the log. For example, "A1+$B$1" with a row offset of 2 becomes "A3+$B$1".
void CT_f::ExpandFrom(std::u16string_view masterText, int32_t colOffset, int32_t rowOffset,
                      const cf::ISheetNameLookup* book, int32_t sheetId) {
  std::u16string text(masterText);
  m_formula.Parse(text, book, sheetId);
  m_formula.ShiftRefsForCopy(colOffset, rowOffset);
  m_formula.BuildText(text);
  // m_formula served only as a workspace for the master's text. Clearing it and m_parsed keeps
  // UpdateText from writing it back over the new text.
  m_formula.Clear();
  m_parsed = false;
  ClearShared();
  PutText(text);
  TakeCurrentText();
}

int CT_f::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  // The text is brought up to date even when there is no element to write to.
  UpdateText();
  if (!element) return 1;
  return WriteToNode(part, element);
}

int CT_f::WriteElementText(CXlsxTextWriter& out, int level) {
  UpdateText();
  return CXlsxBase::WriteElementText(out, level);
}
