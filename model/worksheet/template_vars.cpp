// Template variables: the sorted list of a sheet, and the scan that
// collects a sheet's variables when the book is opened.
#include "model/worksheet/template_vars.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "model/drawing/drawing_part.h"
#include "model/drawing/text_body_elements.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

// ============================================================ The keyword

namespace {

// The keyword and the insert mode of the sheet's book (the defaults for a
// sheet without one).
std::u16string_view KeyWordOf(const CXlsxBookData* book) {
  return book ? std::u16string_view(book->GetVarKeyWord()) : kDefaultVarKeyWord;
}
int32_t InsertModeOf(const CXlsxBookData* book) { return book ? book->GetVarInsertMode() : xvmValidAll; }

}  // namespace

int StartsWithKeyWord(const char16_t* text, size_t length, std::u16string_view keyword) {
  if (!text) return 0;
  return StartsWithKeyWord(std::u16string_view(text, length), keyword);
}

int StartsWithKeyWord(std::u16string_view text, std::u16string_view keyword) {
  return !keyword.empty() && text.size() >= keyword.size() && text.compare(0, keyword.size(), keyword) == 0 ? 1 : 0;
}

// ============================================================ CXlsxVarName

int CXlsxVarName::Compare(const void* item, const void* key) const {
  const auto* a = static_cast<const VarNameEntry*>(item);
  const auto* b = static_cast<const VarNameEntry*>(key);
  if (const int byName = cf::CompareNoCaseAscii(a->name, b->name)) return byName;
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  if (a->kind == kVarTextBox && a->textBody != b->textBody)
    return std::less<const CT_txBody*>()(a->textBody, b->textBody) ? -1 : 1;
  if (a->row != b->row) return a->row < b->row ? -1 : 1;
  if (a->col != b->col) return a->col < b->col ? -1 : 1;
  return 0;
}

int CXlsxVarName::AddIfAbsent(const VarNameEntry& entry) {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), &entry,
                                   [this](const auto& e, const VarNameEntry* k) { return Compare(e.get(), k) < 0; });
  if (at != m_entries.end() && Compare(at->get(), &entry) == 0) return 0;
  m_entries.insert(at, std::make_unique<VarNameEntry>(entry));
  return 1;
}

int CXlsxVarName::FindName(std::u16string_view name, int32_t* first, int32_t* count) const {
  VarNameEntry key;
  key.name.assign(name);
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), &key,
                                   [this](const auto& e, const VarNameEntry* k) { return Compare(e.get(), k) < 0; });
  int32_t n = 0;
  for (auto it = at; it != m_entries.end() && cf::CompareNoCaseAscii((*it)->name, name) == 0; ++it) ++n;
  if (first) *first = static_cast<int32_t>(at - m_entries.begin());
  if (count) *count = n;
  return n > 0 ? 1 : 0;
}

const VarNameEntry* CXlsxVarName::GetAt(int32_t index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

void CXlsxVarName::CopyFrom(const CXlsxVarName& other) {
  if (&other == this) return;
  for (const auto& e : other.m_entries) m_entries.push_back(std::make_unique<VarNameEntry>(*e));
}

void CXlsxVarName::RemoveAt(int32_t index) {
  if (index >= 0 && index < GetCount()) m_entries.erase(m_entries.begin() + index);
}

int CXlsxVarName::ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                            int32_t rowOffset) {
  // Every moved cell of an edit moves by the same amount, so the order of
  // the entries (by name, then row and column) stays.
  int changed = 0;
  for (size_t i = m_entries.size(); i-- > 0;) {
    VarNameEntry& e = *m_entries[i];
    if (e.kind != kVarCell || e.col < 0 || e.row < 0) continue;
    int32_t c1 = e.col, r1 = e.row, c2 = e.col, r2 = e.row;
    const int r = ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, cf::kBothRelative, c2,
                             r2, cf::kBothRelative, false);
    if (r == cf::kShiftUnchanged) continue;
    changed = 1;
    if (r == cf::kShiftDeleted) {
      m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    e.col = c1;
    e.row = r1;
  }
  return changed;
}

// ============================================================ The scan

namespace {

// Empties a variable's cell for its value: value, formula, inline string and
// "t" go, the style stays. A shared group that the cell is the master of
// becomes plain formulas first, so that its members keep theirs.
void EmptyVariableCell(CXlsxSheetData& sheet, CT_c& cell) {
  if (cell.m_formula && cell.m_formula->IsSharedMaster() && sheet.GetBook())
    sheet.GetBook()->GetFormulaUpkeep().ExpandSharedGroup(*sheet.GetWorksheet(), cell.m_formula->GetSharedIndex());
  cell.RemoveFormula();
  cell.RemoveValue();
  for (int i = cell.GetChildEntryCount() - 1; i >= 0; --i) cell.RemoveChildAt(i);
  if (!cell.m_t.View().empty() || cell.HasAttribute(u"t")) {
    cell.m_t = cf::Bstr();
    cell.RemoveAttribute(u"t");
  }
  cell.SetDirty();
}

}  // namespace

int CXlsxSheetData::ScanCellVariables(int32_t mode) {
  CT_sheetData* data = GetSheetData();
  if (!data) return 1;
  const bool readStrings = !(mode & xvmInvalidCellText);
  // The cells are read without their objects; only the places that are
  // variables are made into objects, to be emptied, after the walk.
  std::vector<VarNameEntry> found;
  std::u16string text;
  const std::u16string_view keyword = KeyWordOf(m_book);
  data->ForEachCell([&](const SheetCellView& cell) {
    bool readable = false;
    if (cell.direct && cell.type == "s" && readStrings) {
      readable = m_book && m_book->GetSharedString(cell.directValue, text);
    } else if (cell.type.empty() || !cell.hasValue) {
      return true;
    } else if (cell.type == "s" && readStrings) {
      // An empty or unreadable index names no string (it is not string 0).
      int32_t index = 0;
      readable = cf::ParseBoundedInt(cell.value, 0, INT32_MAX, index) && m_book && m_book->GetSharedString(index, text);
    } else if ((mode & xvmInvalidAnswer) || cell.type != "str") {
      return true;
    } else {
      readable = cf::Utf8ToUtf16(cell.value, text);
    }
    if (!readable || !StartsWithKeyWord(text, keyword)) return true;
    VarNameEntry entry;
    entry.name = text;
    entry.col = cell.col;
    entry.row = cell.row;
    entry.styleIndex = cell.styleIndex;
    entry.kind = kVarCell;
    found.push_back(std::move(entry));
    return true;
  });
  for (const VarNameEntry& entry : found) {
    m_variables.AddIfAbsent(entry);
    if (CT_c* cell = data->GetCell(entry.col, entry.row)) EmptyVariableCell(*this, *cell);
  }
  return 1;
}

int CXlsxSheetData::ScanTextBoxVariables() {
  if (!m_drawing) return 1;
  const std::u16string_view keyword = KeyWordOf(m_book);
  for (int i = 0; i < m_drawing->GetShapeCount(); ++i) {
    ShapeRecord* shape = m_drawing->GetShapeToEdit(i);
    if (!shape->isTextBox || !shape->textBodyElement || shape->textBody.paragraphs.size() != 1) continue;
    auto& runs = shape->textBody.paragraphs.front()->runs;
    if (runs.empty() || runs.front()->text.empty() || !StartsWithKeyWord(runs.front()->text, keyword)) continue;
    std::u16string name;
    if (runs.size() > 1) {
      // A name split into runs counts only when the keyword is a run of its own.
      if (runs.front()->text != keyword) continue;
      for (const auto& run : runs) name += run->text;
    } else {
      name = runs.front()->text;
    }
    shape->textBodyElement->SetFirstRunText(u"");
    VarNameEntry entry;
    entry.name = name;
    entry.col = entry.row = entry.styleIndex = -1;
    entry.kind = kVarTextBox;
    entry.textBody = shape->textBodyElement;
    m_variables.AddIfAbsent(entry);
    runs.erase(runs.begin() + 1, runs.end());
  }
  return 1;
}

int CXlsxSheetData::ScanVariables() {
  const int32_t mode = InsertModeOf(m_book);
  ScanCellVariables(mode);
  if (!(mode & xvmInvalidTextBox)) ScanTextBoxVariables();
  return 1;
}
