// The sheet data classes: streamed and DOM readers, the text and DOM
// write-back of rows and cells, the objects made for compact rows and cells,
// the row and cell operations, the cell cursor and the shared-formula
// bookkeeping.
#include "model/worksheet/sheet_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/text_writer.h"
#include "model/worksheet/attribute_fields.h"
#include "model/worksheet/child_order.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"

// ============================================================ Helpers

namespace {

// Names the element after the parser's current tag; the common unprefixed
// names of the sheet data share one name object each.
void NameFromTag(CXlsxBase& e, const CQorXml& parser, std::u16string_view common, const CXlsxName& name) {
  if (parser.GetToken().NameIs(common)) {
    e.SetName(name);
  } else {
    e.SetNameFromParser(parser);
  }
}

const CXlsxName& CellName() {
  static const CXlsxName name(u"c");
  return name;
}

const CXlsxName& ValueName() {
  static const CXlsxName name(u"v");
  return name;
}

const CXlsxName& FormulaName() {
  static const CXlsxName name(u"f");
  return name;
}

const CXlsxName& RowName() {
  static const CXlsxName name(u"row");
  return name;
}

// A text held as UTF-8 (checked when the part was read) as UTF-16.
std::u16string Wide(std::string_view utf8) {
  std::u16string out;
  cf::Utf8ToUtf16(utf8, out);
  return out;
}

// Skips what a child reader left unread of its element.
void SkipRest(CQorXml& parser, int32_t childDepth) {
  while (parser.ReadNext(1)) {
    if (parser.GetToken().GetDepth() <= childDepth) {
      parser.PushBack();
      break;
    }
  }
}

// Reads the cells of the usual shapes of the row the parser is in, in
// place, up to the next child they do not cover (not a text): true with that
// child as the parser's current token, false at the row's end.
bool NextUnusualChild(CQorXml& parser, cf::RowBuilder& builder, int32_t childDepth) {
  for (;;) {
    const std::string_view rest = parser.PeekUnread();
    if (rest.empty()) return false;
    bool ended = false;
    const size_t taken = builder.ScanCells(rest, ended);
    if (ended) {
      parser.ConsumeUnread(taken, true);
      return false;
    }
    if (taken) parser.ConsumeUnread(taken, false);
    if (!parser.NextChild(childDepth, nullptr)) return false;
    if (!parser.GetToken().IsText()) return true;
  }
}

// Hands each attribute of the parser's current tag to `take(name, value)`,
// references decoded. False when an attribute cannot be read.
template <class Take>
bool TakeAttributes(CQorXml& parser, const XmlToken& tag, Take take) {
  const uint32_t count = tag.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (!parser.GetAttribute(static_cast<int>(i))) return false;
    take(std::u16string_view(parser.GetAttributeName()), std::u16string_view(parser.GetAttributeValue()));
  }
  return true;
}

CT_sheetData* SheetDataAbove(const CXlsxBase* element) {
  for (CXlsxBase* p = element ? element->GetParent() : nullptr; p; p = p->GetParent()) {
    if (auto* sd = dynamic_cast<CT_sheetData*>(p)) return sd;
  }
  return nullptr;
}

CT_worksheet* WorksheetAbove(const CXlsxBase* element) {
  for (CXlsxBase* p = element ? element->GetParent() : nullptr; p; p = p->GetParent()) {
    if (auto* ws = dynamic_cast<CT_worksheet*>(p)) return ws;
  }
  return nullptr;
}

// Writes the attribute records with the "r" record (bound to `ref`) as the
// given text; without such a record "r" comes first.
int WriteRecordsWithRef(const CXlsxBase& e, const cf::Bstr* ref, std::string_view refText, CXlsxTextWriter& out) {
  const int n = e.GetAttributeCount();
  bool bound = false;
  for (int i = 0; i < n && !bound; ++i) bound = e.GetAttributeRecord(i)->field == ref;
  if (!bound && !refText.empty() && (!out.Raw(" r=\"") || !out.Raw(refText) || !out.Raw("\""))) return 0;
  for (int i = 0; i < n; ++i) {
    const ElementAttribute* rec = e.GetAttributeRecord(i);
    if (rec->field == ref) {
      if (refText.empty()) continue;
      if (!out.Raw(" r=\"") || !out.Raw(refText) || !out.Raw("\"")) return 0;
      continue;
    }
    if (!out.Record(*rec)) return 0;
  }
  return 1;
}

// The calculation-chain entry of a formula cell at its column and `row`:
// added (remove 0) or dropped (remove 1). Nothing for a cell without formula.
void SetChainEntry(CT_worksheet* ws, CT_c& cell, int32_t row, int remove) {
  if (cell.m_formula && ws && ws->GetBook())
    ws->GetBook()->SetCalcChainCell(cell.m_col, row, ws->GetSheetId(), remove, &cell);
}

// The same drop for a compact formula cell, which no one holds as an object.
void DropChainEntry(CT_worksheet* ws, int32_t col, int32_t row) {
  if (ws && ws->GetBook()) ws->GetBook()->SetCalcChainCell(col, row, ws->GetSheetId(), 1, nullptr);
}

// An array formula's range goes with a copied cell: moved by the cell's
// offset from its template, or reduced to the cell itself when the range's
// start would leave the sheet (its end stops at the sheet's end).
void MoveArrayRange(CT_c& cell, int32_t colOffset, int32_t rowOffset) {
  if ((colOffset == 0 && rowOffset == 0) || !cell.m_formula || !cell.m_formula->IsArray()) return;
  int32_t c1, r1, c2, r2;
  if (!cell.m_formula->GetGroupRange(c1, r1, c2, r2)) return;
  const int64_t n1 = int64_t{c1} + colOffset, m1 = int64_t{r1} + rowOffset;
  if (n1 >= 0 && m1 >= 0 && n1 <= cf::kLastColumn && m1 <= cf::kLastRow) {
    cell.m_formula->SetGroupRange(static_cast<int32_t>(n1), static_cast<int32_t>(m1),
                                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{c2} + colOffset, 0, cf::kLastColumn)),
                                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{r2} + rowOffset, 0, cf::kLastRow)));
  } else {
    cell.m_formula->SetGroupRange(cell.m_col, cell.m_row, cell.m_col, cell.m_row);
  }
}

// A row's own height: "ht" with "customHeight" set.
void SetCustomHeight(CT_row& row, std::u16string_view height) {
  row.m_ht = cf::Bstr(height);
  row.m_customHeight = cf::Bstr(u"1");
  row.BindAttribute(u"ht", &row.m_ht);
  row.BindAttribute(u"customHeight", &row.m_customHeight);
}

// Is a cell counted by GetLastCell: a direct value, a formula, an inline
// string or a non-empty value text?
bool IsFilled(const cf::CellSlot& c, const cf::TextBlock& store) {
  if (c.IsObject()) return c.object->IsFilled();
  if (c.flags & (cf::CellSlot::kDirect | cf::CellSlot::kFormula)) return true;
  return (c.flags & cf::CellSlot::kValue) && !store.ValueText(c).empty();
}

// The view of one cell of a row numbered `row`.
void FillCellView(const cf::CellSlot& c, const cf::TextBlock& store, int32_t row, SheetCellView& view,
                  std::string& scratch) {
  view = SheetCellView();
  view.row = row;
  if (!c.IsObject()) {
    view.col = c.col;
    view.styleIndex = c.style;
    view.type = cf::CellTypeText(c.type);
    view.hasValue = (c.flags & cf::CellSlot::kValue) != 0;
    view.direct = (c.flags & cf::CellSlot::kDirect) != 0;
    if (view.direct) {
      view.directValue = c.DirectValue();
    } else if (view.hasValue) {
      view.value = store.ValueText(c);
    }
    if (c.flags & cf::CellSlot::kFormula) {
      const cf::CompactFormula f = store.FormulaOf(c);
      view.hasFormula = true;
      view.formula = f.text;
      view.formulaType = f.Find(cf::kFormulaT);
      view.formulaRef = f.Find(cf::kFormulaRef);
      const std::string_view si = f.Find(cf::kFormulaSi);
      int32_t index = -1;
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
  size_t at[6] = {};
  auto add = [&](int k, std::u16string_view text) {
    at[k] = scratch.size();
    scratch += cf::Utf16ToUtf8(text);
  };
  add(0, cell.m_t.View());
  add(1, cell.m_value && !cell.m_direct ? cell.m_value->GetText() : std::u16string_view());
  if (cell.m_formula) {
    view.hasFormula = true;
    add(2, cell.m_formula->GetFormulaText());
    add(3, cell.m_formula->m_t.View());
    add(4, cell.m_formula->m_ref.View());
    view.sharedIndex = cell.m_formula->GetSharedIndex();
  } else {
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

// The texts of a sheet data's compact formulas brought up to date as they
// are written.
class CompactFormulas : public cf::FormulaTextSource {
 public:
  explicit CompactFormulas(const CT_sheetData* data) : m_data(data) {
    const CT_worksheet* ws = data ? data->GetWorksheet() : nullptr;
    const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
    m_needed = log && data->GetReadShiftVersion() < log->Version();
  }
  bool Needed() const { return m_needed; }
  std::string_view Current(std::string_view text, std::string& scratch) const override {
    return m_data->CurrentFormulaText(text, scratch);
  }

 private:
  const CT_sheetData* m_data;
  bool m_needed = false;
};

}  // namespace

// ----- Keyed slots
//
// The rows of the sheet data and the cells of a row are kept alike: slots
// sorted by a number (the row number, the column) that ends at the sheet's
// last row or column. KeyedSlots holds the operations once; each kind says
// how its number is read and set, what a slot that goes must forget, and
// what an edit of the layout marks.

// Cells in a row, by column.
struct CellKeys {
  using Owner = CT_row;
  using Slot = cf::CellSlot;
  static constexpr int32_t kLast = cf::kLastColumn;
  using Array = cf::SlotArray<Slot>;
  static Array& Slots(CT_row& row) { return row.m_cells.cells; }
  static const Array& Slots(const CT_row& row) { return row.m_cells.cells; }
  static int32_t KeyOf(const Slot& c) { return c.IsObject() ? c.object->m_col : c.col; }
  static void SetKey(Slot& c, int32_t col) {
    c.col = static_cast<int16_t>(col);
    if (c.IsObject()) c.object->m_col = col;
  }
  // The calculation-chain entry of a formula cell goes with the cell.
  static void Forget(CT_row& row, Slot& c) {
    CT_sheetData* sd = row.GetSheetData();
    CT_worksheet* ws = sd ? sd->GetWorksheet() : nullptr;
    if (c.IsObject()) {
      SetChainEntry(ws, *c.object, row.m_rowNumber, 1);
    } else if (c.flags & cf::CellSlot::kFormula) {
      DropChainEntry(ws, c.col, row.m_rowNumber);
    }
  }
  static void Destroy(Slot& c) {
    if (c.IsObject()) delete c.object;
    c = Slot();
  }
  static void NoteChanged(CT_row& row) {
    if (CT_sheetData* sd = row.GetSheetData()) sd->NoteLayoutChanged();
    row.SetDirty();
  }
  // The book's index of formula cells moves with the cells.
  static void NoteMoved(CT_row& row, int32_t from, int32_t delta) {
    CT_sheetData* sd = row.GetSheetData();
    CT_worksheet* ws = sd ? sd->GetWorksheet() : nullptr;
    if (ws && ws->GetBook()) ws->GetBook()->OnCellsMoved(ws->GetSheetId(), row.m_rowNumber, from, delta);
  }
};

// Rows in the sheet data, by row number.
struct RowKeys {
  using Owner = CT_sheetData;
  using Slot = cf::RowSlot;
  static constexpr int32_t kLast = cf::kLastRow;
  using Array = cf::GapArray<Slot>;
  static Array& Slots(CT_sheetData& sd) { return sd.m_rows; }
  static const Array& Slots(const CT_sheetData& sd) { return sd.m_rows; }
  static int32_t KeyOf(const Slot& r) { return r.object ? r.object->m_rowNumber : r.number; }
  // The cells of a row know its number.
  static void SetKey(Slot& r, int32_t number) {
    r.number = number;
    if (!r.object) return;
    r.object->m_rowNumber = number;
    r.object->ForEachCellObject([number](CT_c& c) { c.m_row = number; });
  }
  static void Forget(CT_sheetData& sd, Slot& r) {
    CT_worksheet* ws = sd.GetWorksheet();
    if (r.object) {
      for (cf::CellSlot& c : r.object->m_cells.cells) CellKeys::Forget(*r.object, c);
      return;
    }
    for (const cf::CellSlot& c : r.CompactCells()) {
      if (c.flags & cf::CellSlot::kFormula) DropChainEntry(ws, c.col, r.number);
    }
  }
  static void Destroy(Slot& r) { r = Slot(); }
  static void NoteChanged(CT_sheetData& sd) {
    sd.NoteLayoutChanged();
    sd.SetDirty();
  }
  static void NoteMoved(CT_sheetData& sd, int32_t from, int32_t delta) {
    CT_worksheet* ws = sd.GetWorksheet();
    if (ws && ws->GetBook()) ws->GetBook()->OnRowsMoved(ws->GetSheetId(), from, delta);
  }
};

namespace {

template <class Keys>
struct KeyedSlots {
  using Owner = typename Keys::Owner;
  using Slot = typename Keys::Slot;

  // Index of the slot of a number: exact (-1 when absent), or the first at
  // or after it (-1 when none). Appending is the common case: the last slot
  // is looked at first.
  template <class It>
  static int FindIndex(It slots, size_t count, int32_t key, bool atOrAfter) {
    if (count == 0) return -1;
    const int32_t last = Keys::KeyOf(slots[count - 1]);
    if (last < key) return -1;
    if (last == key) return static_cast<int>(count - 1);
    const It end = slots + static_cast<ptrdiff_t>(count);
    const It it = std::lower_bound(slots, end, key, [](const Slot& s, int32_t k) { return Keys::KeyOf(s) < k; });
    if (it == end) return -1;
    if (!atOrAfter && Keys::KeyOf(*it) != key) return -1;
    return static_cast<int>(it - slots);
  }
  static int FindIndex(const typename Keys::Array& slots, int32_t key, bool atOrAfter) {
    return FindIndex(slots.begin(), slots.size(), key, atOrAfter);
  }
  static int FindIndex(const cf::CellSpan& span, int32_t key, bool atOrAfter) {
    return FindIndex(span.cells, span.count, key, atOrAfter);
  }

  // Deletes the slots [a, b).
  static void EraseRange(typename Keys::Array& slots, size_t a, size_t b) {
    for (size_t i = a; i < b; ++i) Keys::Destroy(slots[i]);
    slots.erase(slots.begin() + static_cast<ptrdiff_t>(a), slots.begin() + static_cast<ptrdiff_t>(b));
  }

  // Puts a slot at its number's place; a slot already there is replaced
  // (with `forget`, it forgets first, as an edit's slot does).
  static void Place(Owner& owner, Slot&& slot, bool forget) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int32_t key = Keys::KeyOf(slot);
    const int at = FindIndex(slots, key, true);
    if (at < 0) {
      slots.push_back(std::move(slot));
      return;
    }
    Slot& there = slots[static_cast<size_t>(at)];
    if (Keys::KeyOf(there) == key) {
      if (forget) Keys::Forget(owner, there);
      Keys::Destroy(there);
      there = std::move(slot);
      return;
    }
    slots.insert(slots.begin() + at, std::move(slot));
  }

  // 1 when the slot of the number existed and was deleted, else 0.
  static int Delete(Owner& owner, int32_t key) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int i = FindIndex(slots, key, false);
    if (i < 0) return 0;
    Keys::Forget(owner, slots[static_cast<size_t>(i)]);
    EraseRange(slots, static_cast<size_t>(i), static_cast<size_t>(i) + 1);
    Keys::NoteChanged(owner);
    return 1;
  }

  // Deletes the slots numbered first..last at once. The number deleted.
  static int Erase(Owner& owner, int32_t first, int32_t last) {
    if (first > last) return 0;
    typename Keys::Array& slots = Keys::Slots(owner);
    const int a = FindIndex(slots, first, true);
    if (a < 0) return 0;
    int b = last >= Keys::kLast ? -1 : FindIndex(slots, last + 1, true);
    if (b < 0) b = static_cast<int>(slots.size());
    if (b <= a) return 0;
    for (int i = a; i < b; ++i) Keys::Forget(owner, slots[static_cast<size_t>(i)]);
    EraseRange(slots, static_cast<size_t>(a), static_cast<size_t>(b));
    Keys::NoteChanged(owner);
    return b - a;
  }

  // Moves every slot at or after `from` by `delta`; slots pushed past the
  // last number are deleted. 0 (nothing changed) when a slot would land on
  // or before one that stays.
  static int Shift(Owner& owner, int32_t from, int32_t delta) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int a = FindIndex(slots, from, true);
    if (a < 0 || delta == 0) return 1;
    const size_t first = static_cast<size_t>(a);
    if (delta < 0) {
      const int64_t moved = int64_t{Keys::KeyOf(slots[first])} + delta;
      if (moved < 0 || (first > 0 && moved <= Keys::KeyOf(slots[first - 1]))) return 0;
    } else {
      // Slots pushed past the last number go.
      size_t cut = slots.size();
      for (size_t i = first; i < slots.size(); ++i) {
        if (int64_t{Keys::KeyOf(slots[i])} + delta > Keys::kLast) {
          cut = i;
          break;
        }
      }
      if (cut < slots.size()) {
        for (size_t i = cut; i < slots.size(); ++i) Keys::Forget(owner, slots[i]);
        EraseRange(slots, cut, slots.size());
      }
    }
    // Only the numbers change: the "r" texts are made when the sheet is written.
    for (size_t i = first; i < slots.size(); ++i) Keys::SetKey(slots[i], Keys::KeyOf(slots[i]) + delta);
    Keys::NoteMoved(owner, from, delta);
    Keys::NoteChanged(owner);
    return 1;
  }
};

using Cells = KeyedSlots<CellKeys>;
using Rows = KeyedSlots<RowKeys>;

}  // namespace

// ============================================================ CT_v

CT_v::CT_v(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_v::CT_v(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_v::GetElementData(const cf::xml::Node& node) { return ReadElement(node, {}); }

int CT_v::ReadFromParser(CQorXml& parser) { return ReadElement(parser, {}); }

// ============================================================ CT_f

namespace {
const CXlsxField kFormulaFields[] = {
    CXlsxField::Attribute<&CT_f::m_t>(u"t"),
    CXlsxField::Attribute<&CT_f::m_ref>(u"ref"),
    CXlsxField::Attribute<&CT_f::m_si>(u"si"),
};
}  // namespace

CT_f::CT_f(const cf::xml::Node& node, CXlsxBase* parent) {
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
  MarkAsRead();
  return ok;
}

int CT_f::ReadFromParser(CQorXml& parser) {
  const int ok = ReadElement(parser, kFormulaFields);
  ParseSharedRef();
  MarkAsRead();
  return ok;
}

void CT_f::ParseSharedRef() {
  m_sharedIndex = -1;
  m_groupCol1 = m_groupRow1 = m_groupCol2 = m_groupRow2 = -1;
  int32_t si = 0;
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

void CT_f::CatchUpShifts() {
  const CT_worksheet* ws = WorksheetAbove(this);
  const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
  if (!log) return;
  if (m_shiftVersion == kShiftNew) {
    m_shiftVersion = log->Version();
    return;
  }
  if (m_shiftVersion == kShiftAsRead) {
    const CT_sheetData* sd = SheetDataAbove(this);
    const uint64_t read = sd ? sd->GetReadShiftVersion() : UINT64_MAX;
    m_shiftVersion = read != UINT64_MAX ? read : log->Version();
  }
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
  if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
  PutText(text);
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
  CatchUpShifts();
  if (!m_parsed) ParseText();
  m_formula.ShiftRefs(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset, moveAbsolute != 0);
  if (m_formula.IsModified()) SetDirty();
  return 1;
}

int CT_f::ShiftGroupRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                          int32_t rowOffset) {
  if (m_groupCol1 < 0) return cf::kShiftUnchanged;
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
  int64_t c2 = int64_t{m_groupCol2} + colOffset, r2 = int64_t{m_groupRow2} + rowOffset;
  if (c1 < 0 || r1 < 0 || c1 > cf::kLastColumn || r1 > cf::kLastRow) {
    m_ref = cf::Bstr();
    ParseSharedRef();
    SetDirty();
    return 0;
  }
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

bool CT_f::IsShared() const { return m_sharedIndex >= 0 && m_t.View() == u"shared"; }

bool CT_f::GetGroupRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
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
    const int t = FindAttribute(u"t");
    BindAttribute(u"ref", &m_ref, t >= 0 ? t + 1 : 0);
  } else {
    BindAttribute(u"ref", &m_ref);
  }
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
  ParseSharedRef();
  SetDirty();
}

void CT_f::ExpandFrom(std::u16string_view masterText, int32_t colOffset, int32_t rowOffset,
                      const cf::ISheetNameLookup* book, int32_t sheetId) {
  std::u16string text(masterText);
  m_formula.Parse(text, book, sheetId);
  m_formula.ShiftRefsForCopy(colOffset, rowOffset);
  m_formula.BuildText(text);
  m_formula.Clear();
  m_parsed = false;
  ClearShared();
  PutText(text);
  TakeCurrentText();
}

int CT_f::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  UpdateText();
  if (!element) return 1;
  return WriteToNode(part, element);
}

int CT_f::WriteElementText(CXlsxTextWriter& out, int level) {
  UpdateText();
  return CXlsxBase::WriteElementText(out, level);
}

// ============================================================ CT_c

namespace {
const CXlsxField kCellFields[] = {
    CXlsxField::Attribute<&CT_c::m_r>(u"r"),
    CXlsxField::Attribute<&CT_c::m_s>(u"s"),
    CXlsxField::Attribute<&CT_c::m_t>(u"t"),
    CXlsxField::Member<&CT_c::m_value>(u"v"),
    CXlsxField::Member<&CT_c::m_formula>(u"f"),
};
}  // namespace

CT_c::CT_c(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_c::CT_c(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_c::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kCellFields);
  // "r" is kept as the position, not as text; only a whole cell reference
  // gives the column, the row always comes from the row element.
  m_col = -1;
  int32_t c = -1, r = -1;
  if (ParseCellRef(m_r.View(), c, r) && c >= 0 && r >= 0) m_col = c;
  AfterRead();
  return ok;
}

int CT_c::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  NameFromTag(*this, parser, u"c", CellName());
  m_col = -1;
  const bool read = TakeAttributes(parser, tag, [this](std::u16string_view name, std::u16string_view value) {
    if (name == u"r") {
      // Only a whole cell reference gives the column; the row always comes
      // from the row element. The text is made again when written, so a
      // streamed cell keeps no record of it (most cells then keep none).
      int32_t c = -1, r = -1;
      if (ParseCellRef(value, c, r) && c >= 0 && r >= 0) m_col = c;
    } else if (name == u"s") {
      BindReadAttribute(name, value, &m_s);
    } else if (name == u"t") {
      BindReadAttribute(name, value, &m_t);
    } else {
      SetAttribute(name, value, nullptr);
    }
  });
  if (!read) return 0;
  if (tag.GetKind() != XmlToken::kEmptyTag) {
    const int32_t childDepth = tag.GetDepth() + 1;
    // A value that turns out to be the only child becomes the direct value
    // without ever being placed.
    std::unique_ptr<CT_v> pending;
    while (parser.NextChild(childDepth, nullptr)) {
      const XmlToken& t = parser.GetToken();
      if (t.IsText()) continue;
      if (pending) AdoptChild(std::move(pending));
      const std::u16string_view local = cf::LocalName(t.GetNameText());
      if (local == u"v" && !m_value) {
        auto v = std::make_unique<CT_v>();
        v->SetParent(this);
        NameFromTag(*v, parser, u"v", ValueName());
        v->ReadFromParser(parser);
        m_value = v.get();
        if (GetChildEntryCount() == 0) {
          pending = std::move(v);
        } else {
          AdoptChild(std::move(v));
        }
      } else if (local == u"f" && !m_formula) {
        auto f = std::make_unique<CT_f>();
        f->SetParent(this);
        f->ReadFromParser(parser);
        m_formula = f.get();
        AdoptChild(std::move(f));
      } else {
        AddChildFromParser(parser, nullptr);
      }
      SkipRest(parser, childDepth);
    }
    if (pending) {
      const std::u16string_view type = m_t.View();
      int32_t direct = 0;
      if ((type.empty() || type == u"s") && pending->GetAttributeCount() == 0 &&
          pending->GetChildEntryCount() == 0 && cf::ParseDirectValue(pending->GetText(), direct)) {
        m_direct = 1;
        m_directValue = direct;
        m_value = nullptr;
        pending.reset();
      } else {
        AdoptChild(std::move(pending));
      }
    }
  }
  AfterRead();
  return 1;
}

void CT_c::AfterRead() {
  m_r = cf::Bstr();
  int32_t s = -1;
  m_styleIndex = (!m_s.View().empty() && cf::ParseBoundedInt(m_s.View(), 0, INT32_MAX, s)) ? s : -1;
}

void CT_c::BindRef() {
  // A record of "r" (read from the DOM, or copied) reports the position.
  if (FindAttribute(u"r") >= 0) SetAttribute(u"r", {}, &m_r);
}

int32_t CT_c::GetRow() const {
  const CT_row* row = GetRowElement();
  return row ? row->m_rowNumber : m_row;
}

CT_row* CT_c::GetRowElement() const { return dynamic_cast<CT_row*>(GetParent()); }

bool CT_c::HasInlineString() const { return FindChild(u"is") >= 0; }

bool CT_c::IsFilled() const {
  if (m_direct || m_formula || HasInlineString()) return true;
  return m_value && !m_value->GetText().empty();
}

void CT_c::PlaceChild(CXlsxBase* child, std::unique_ptr<CXlsxBase> owned) {
  const int rank = cf::CellChildRankOf(child->GetNameText());
  int at = -1;
  for (int i = 0; i < GetChildEntryCount(); ++i) {
    const CXlsxBase* e = GetChildEntry(i);
    if (e->IsElement() && cf::CellChildRankOf(e->GetNameText()) > rank) {
      at = i;
      break;
    }
  }
  if (owned) {
    AdoptChild(std::move(owned), at);
  } else {
    AddChild(child, at);
  }
}

void CT_c::RemoveValue() {
  if (m_value) {
    CT_v* v = m_value;
    m_value = nullptr;
    RemoveChildObject(v);
  }
  m_direct = 0;
  m_directValue = 0;
  SetDirty();
}

void CT_c::RemoveFormula() {
  if (!m_formula) return;
  SetChainEntry(WorksheetAbove(this), *this, GetRow(), 1);
  CT_f* f = m_formula;
  m_formula = nullptr;
  RemoveChildObject(f);
  if (CT_sheetData* sd = SheetDataAbove(this)) sd->NoteCellsChanged();
  SetDirty();
}

CT_v* CT_c::CreateValue(int add) {
  if (m_value) RemoveValue();
  m_direct = 0;
  m_directValue = 0;
  auto v = std::make_unique<CT_v>();
  v->SetParent(this, cf::ChildName(*this, u"v"));
  CT_v* raw = v.get();
  PlaceChild(raw, std::move(v));
  m_value = raw;
  if (add) SetDirty();
  return raw;
}

CT_f* CT_c::CreateFormula(int add) {
  if (m_formula) RemoveFormula();
  auto f = std::make_unique<CT_f>();
  f->SetParent(this, cf::ChildName(*this, u"f"));
  CT_f* raw = f.get();
  PlaceChild(raw, std::move(f));
  m_formula = raw;
  if (CT_sheetData* sd = SheetDataAbove(this)) sd->NoteCellsChanged();
  SetChainEntry(WorksheetAbove(this), *this, GetRow(), 0);
  if (add) SetDirty();
  return raw;
}

int CT_c::CopyFrom(const CT_c& source) {
  if (&source == this) return 1;
  CXlsxBase::CopyFrom(source);
  m_value = nullptr;
  m_formula = nullptr;
  m_s = cf::Bstr(source.m_s.View());
  m_t = cf::Bstr(source.m_t.View());
  if (FindAttribute(u"s") >= 0) SetAttribute(u"s", {}, &m_s);
  if (FindAttribute(u"t") >= 0) SetAttribute(u"t", {}, &m_t);
  m_r = cf::Bstr();
  BindRef();

  // The generic copies of value and formula become typed again.
  for (int i = 0; i < GetChildEntryCount(); ++i) {
    CXlsxBase* e = GetChildEntry(i);
    if (!e->IsElement()) continue;
    const std::u16string_view local = e->GetLocalName();
    if (local == u"v" && !m_value) {
      auto v = std::make_unique<CT_v>();
      v->CXlsxBase::CopyFrom(*e);
      m_value = static_cast<CT_v*>(ReplaceChildAt(i, std::move(v)));
    } else if (local == u"f" && !m_formula) {
      auto f = std::make_unique<CT_f>();
      f->CXlsxBase::CopyFrom(*e);
      if (source.m_formula) {
        // A formula whose references moved is written from its rebuilt text.
        f->PutText(const_cast<CT_f*>(source.m_formula)->GetFormulaText());
      }
      f->m_t = cf::Bstr(f->GetAttribute(u"t"));
      f->m_ref = cf::Bstr(f->GetAttribute(u"ref"));
      f->m_si = cf::Bstr(f->GetAttribute(u"si"));
      if (f->FindAttribute(u"t") >= 0) f->SetAttribute(u"t", {}, &f->m_t);
      if (f->FindAttribute(u"ref") >= 0) f->SetAttribute(u"ref", {}, &f->m_ref);
      if (f->FindAttribute(u"si") >= 0) f->SetAttribute(u"si", {}, &f->m_si);
      m_formula = static_cast<CT_f*>(ReplaceChildAt(i, std::move(f)));
      m_formula->ParseSharedRef();
    }
  }

  m_col = source.m_col;
  m_row = source.GetRow();
  m_styleIndex = source.m_styleIndex;
  m_direct = source.m_direct;
  m_directValue = source.m_directValue;

  // No copy carries a shared-formula role: a second master of one group, or
  // a follower away from its master, would corrupt the sheet.
  if (m_formula && m_formula->IsShared()) {
    if (m_formula->IsSharedMaster()) {
      m_formula->ClearShared();
    } else {
      CT_sheetData* sd = SheetDataAbove(&source);
      CT_c* master = sd ? sd->FindSharedMaster(m_formula->GetSharedIndex()) : nullptr;
      if (master && master->m_formula) {
        const CT_worksheet* ws = sd->GetWorksheet();
        m_formula->ExpandFrom(master->m_formula->GetFormulaText(), m_col - master->m_col, m_row - master->GetRow(),
                              ws ? ws->GetSheetNameLookup() : nullptr, ws ? ws->GetSheetId() : -1);
      } else {
        // Without its master the follower has no formula text: the cached
        // value stays as a constant.
        RemoveFormula();
      }
    }
  }
  return 1;
}

int CT_c::WriteDirectValueText(CXlsxTextWriter& out) {
  const std::u16string_view prefix = GetName().Prefix();
  if (prefix.empty()) return out.Raw("<v>") && out.Int(m_directValue) && out.Raw("</v>");
  const CXlsxName name(cf::ChildName(*this, u"v"));
  return out.Raw("<") && out.Name(name) && out.Raw(">") && out.Int(m_directValue) && out.Raw("</") &&
         out.Name(name) && out.Raw(">");
}

int CT_c::WriteElementText(CXlsxTextWriter& out, int level) {
  const CellRefText ref(m_col, GetRow());
  if (!out.Raw("<") || !out.Name(GetName()) || !WriteRecordsWithRef(*this, &m_r, ref.View(), out)) return 0;
  const bool content = HasContent();
  if (m_direct) {
    if (!out.Raw(">")) return 0;
    if (!content) return WriteDirectValueText(out) && WriteEndTagText(out);
    // The value goes to its schema place among the other children.
    bool written = false;
    for (int i = 0; i < GetChildEntryCount(); ++i) {
      CXlsxBase* e = GetChildEntry(i);
      if (!written && e->IsElement() && cf::CellChildRankOf(e->GetNameText()) > cf::kCellRankValue) {
        if (!WriteDirectValueText(out)) return 0;
        written = true;
      }
      if ((e->GetFlags() & kOmitWhenEmpty) && e->GetChildCount() == 0 && e->IsElement()) continue;
      if (!e->WriteElementText(out, level + 1)) return out.Fail();
    }
    if (!written && !WriteDirectValueText(out)) return 0;
    return out.Text(GetText()) && WriteEndTagText(out);
  }
  if (!content) return out.Raw("/>");
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

int CT_c::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  const CellRefText ref(m_col, GetRow());
  m_r = cf::Bstr(ref.Wide());
  // "r" goes first, as the text writer writes it.
  const bool added = FindAttribute(u"r") < 0;
  if (added) SetAttribute(u"r", {}, &m_r, 1, 0);
  const int ok = WriteToNode(part, element);
  if (added) RemoveAttribute(u"r");
  m_r = cf::Bstr();
  if (!ok || !m_direct) return ok;
  cf::xml::Node target = element ? element : part->GetRoot();
  cf::xml::Document doc = part->GetDocument();
  cf::xml::Node v = doc.CreateElement(cf::ChildName(*this, u"v"), target.NamespaceUri());
  cf::xml::Node text = doc.CreateTextNode(IntToString(m_directValue));
  if (!v || !text || FAILED(v.AppendChild(text))) return 0;
  cf::xml::Node before;
  for (const cf::xml::Node& k : target.Children()) {
    if (k.Type() == cf::xml::NODE_ELEMENT && cf::CellChildRankOf(k.Name()) > cf::kCellRankValue) {
      before = k;
      break;
    }
  }
  return SUCCEEDED(target.InsertBefore(v, before)) ? 1 : 0;
}

// ============================================================ CT_row

namespace {

const CXlsxField kRowFields[] = {
    CXlsxField::Attribute<&CT_row::m_r>(u"r"),
    CXlsxField::Attribute<&CT_row::m_collapsed>(u"collapsed"),
    CXlsxField::Attribute<&CT_row::m_customFormat>(u"customFormat"),
    CXlsxField::Attribute<&CT_row::m_customHeight>(u"customHeight"),
    CXlsxField::Attribute<&CT_row::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_row::m_ht>(u"ht"),
    CXlsxField::Attribute<&CT_row::m_outlineLevel>(u"outlineLevel"),
    CXlsxField::Attribute<&CT_row::m_ph>(u"ph"),
    CXlsxField::Attribute<&CT_row::m_s>(u"s"),
    CXlsxField::Attribute<&CT_row::m_spans>(u"spans"),
    CXlsxField::Attribute<&CT_row::m_thickBot>(u"thickBot"),
    CXlsxField::Attribute<&CT_row::m_thickTop>(u"thickTop"),
    CXlsxField::Typed<CT_c>(u"c"),
};

}  // namespace

CT_row::CT_row(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_row::CT_row(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_row::Compare(const void* item, const void* key) const {
  const int32_t a = static_cast<const CT_c*>(static_cast<const CXlsxBase*>(item))->m_col;
  const int32_t b = static_cast<const CT_c*>(static_cast<const CXlsxBase*>(key))->m_col;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CT_row::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kRowFields);
  m_rowNumber = -1;
  int32_t number = 0;
  if (cf::ParseRowNumber(m_r.View(), number)) m_rowNumber = number - 1;
  m_r = cf::Bstr();
  BindRef();
  AdoptTypedCells();
  return ok;
}

void CT_row::AdoptTypedCells() {
  cf::RowBuilder builder;
  builder.Begin();
  std::vector<CXlsxBase*>& typed = TypedChildrenArray();
  for (CXlsxBase* e : typed) {
    auto* cell = static_cast<CT_c*>(e);
    cell->m_row = m_rowNumber;
    builder.AddObject(cell);
  }
  typed.clear();
  bool reordered = false;
  m_cells = builder.Finish(&reordered);
  // A repaired order is written back.
  if (reordered) SetDirty();
}

int CT_row::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  NameFromTag(*this, parser, u"row", RowName());
  m_rowNumber = -1;
  const bool read = TakeAttributes(parser, tag, [this](std::u16string_view name, std::u16string_view value) {
    if (name == u"r") {
      int32_t number = 0;
      if (cf::ParseRowNumber(value, number)) m_rowNumber = number - 1;
      SetAttribute(name, {}, &m_r);
    } else {
      BindReadAttribute(name, value, cf::AttributeField(*this, kRowFields, name));
    }
  });
  if (!read) return 0;
  const int32_t childDepth = tag.GetDepth() + 1;
  const bool empty = tag.GetKind() == XmlToken::kEmptyTag;
  cf::RowBuilder builder;
  builder.Begin();
  if (!empty) ReadContent(parser, childDepth, builder);
  if (CT_sheetData* sd = GetSheetData()) sd->NoteSharedIndex(builder.HighestSharedIndex());
  bool reordered = false;
  m_cells = builder.Finish(&reordered);
  if (reordered) SetDirty();
  ForEachCellObject([this](CT_c& c) { c.m_row = m_rowNumber; });
  BindRef();
  return 1;
}

void CT_row::ReadContent(CQorXml& parser, int32_t childDepth, cf::RowBuilder& builder) {
  while (NextUnusualChild(parser, builder, childDepth)) {
    const XmlToken& t = parser.GetToken();
    if (cf::LocalName(t.GetNameText()) == u"c") {
      auto cell = std::make_unique<CT_c>();
      cell->SetParent(this);
      cell->ReadFromParser(parser);
      builder.AddObject(cell.release());
    } else {
      AddChildFromParser(parser, nullptr);
    }
    SkipRest(parser, childDepth);
  }
}

std::unique_ptr<CT_c> CT_row::MakeCell(const cf::CellSlot& slot, const cf::TextBlock& store, CT_row* row) {
  auto c = std::make_unique<CT_c>();
  c->SetParent(row);
  c->SetName(CellName());
  c->m_col = slot.col;
  c->m_row = row ? row->m_rowNumber : -1;
  auto bindStyle = [&] {
    if (slot.style >= 0) c->BindReadAttribute(u"s", IntToString(slot.style), &c->m_s);
  };
  auto bindType = [&] {
    if (slot.type != cf::CellType::kNone) c->BindReadAttribute(u"t", Wide(cf::CellTypeText(slot.type)), &c->m_t);
  };
  if (slot.flags & cf::CellSlot::kTypeFirst) {
    bindType();
    bindStyle();
  } else {
    bindStyle();
    bindType();
  }
  if (slot.flags & cf::CellSlot::kFormula) {
    const cf::CompactFormula parts = store.FormulaOf(slot);
    auto f = std::make_unique<CT_f>();
    f->SetParent(c.get());
    f->SetName(FormulaName());
    f->MarkRead();
    for (uint8_t i = 0; i < parts.count; ++i) {
      const uint8_t id = parts.attributes[i].id;
      cf::Bstr* field = id == cf::kFormulaT ? &f->m_t : id == cf::kFormulaRef ? &f->m_ref : &f->m_si;
      f->BindReadAttribute(cf::FormulaAttributeName(id), Wide(parts.attributes[i].text), field);
    }
    f->PutText(Wide(parts.text));
    f->ParseSharedRef();
    // Its text is the compact one, current as of the sheet's joining the book.
    f->MarkAsRead();
    c->m_formula = f.get();
    c->AdoptChild(std::move(f));
  }
  if (slot.flags & cf::CellSlot::kDirect) {
    c->m_direct = 1;
    c->m_directValue = slot.DirectValue();
  } else if (slot.flags & cf::CellSlot::kValue) {
    auto v = std::make_unique<CT_v>();
    v->SetParent(c.get());
    v->SetName(ValueName());
    v->MarkRead();
    v->PutText(Wide(store.ValueText(slot)));
    c->m_value = v.get();
    c->AdoptChild(std::move(v));
  }
  c->AfterRead();
  return c;
}

void CT_row::BindRef() {
  if (FindAttribute(u"r") < 0) {
    SetAttribute(u"r", {}, &m_r, 1, 0);
  } else {
    SetAttribute(u"r", {}, &m_r);
  }
}

void CT_row::BindMembers() {
  cf::RebindAttributeFields(*this, kRowFields);
  m_r = cf::Bstr();
  BindRef();
}

CT_sheetData* CT_row::GetSheetData() const { return dynamic_cast<CT_sheetData*>(GetParent()); }

int CT_row::FindCellIndex(int32_t col, bool atOrAfter) const { return Cells::FindIndex(m_cells.cells, col, atOrAfter); }

CT_c* CT_row::GetCellAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return nullptr;
  cf::CellSlot& slot = m_cells.cells[static_cast<size_t>(index)];
  if (!slot.IsObject()) {
    // From now on the object stands in the record's place.
    CT_c* made = MakeCell(slot, m_cells.texts, const_cast<CT_row*>(this)).release();
    slot.flags = cf::CellSlot::kObject;
    slot.object = made;
  }
  return slot.object;
}

int32_t CT_row::GetCellColumnAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return -1;
  return CellKeys::KeyOf(m_cells.cells[static_cast<size_t>(index)]);
}

bool CT_row::GetCellView(int index, SheetCellView& view, std::string& scratch) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return false;
  FillCellView(m_cells.cells[static_cast<size_t>(index)], m_cells.texts, m_rowNumber, view, scratch);
  if (view.hasFormula && !view.object) {
    if (const CT_sheetData* sd = GetSheetData()) view.formula = sd->CurrentFormulaText(view.formula, scratch);
  }
  return true;
}

CT_c* CT_row::GetCell(int32_t col, int create) {
  const int i = FindCellIndex(col, false);
  if (i >= 0) return GetCellAt(i);
  return create ? CreateCell(col, nullptr, 1) : nullptr;
}

CT_c* CT_row::CreateCell(int32_t col, const CT_c* templ, int add) {
  if (col < 0 || col > cf::kLastColumn) return nullptr;
  auto cell = std::make_unique<CT_c>();
  cell->m_styleIndex = 0;
  if (templ) cell->CopyFrom(*templ);
  cell->SetName(cf::ChildName(*this, u"c"));
  cell->m_col = col;
  cell->m_row = m_rowNumber;
  cell->BindRef();
  if (templ) MoveArrayRange(*cell, col - templ->m_col, m_rowNumber - templ->GetRow());
  if (!add) return cell.release();  // the caller owns it
  CT_c* raw = cell.release();
  raw->SetParent(this);
  cf::CellSlot slot;
  slot.flags = cf::CellSlot::kObject;
  slot.object = raw;
  slot.col = static_cast<int16_t>(col);
  Cells::Place(*this, std::move(slot), true);
  if (raw->IsDirty()) SetDirty();
  CT_sheetData* sd = GetSheetData();
  if (templ && sd) SetChainEntry(sd->GetWorksheet(), *raw, m_rowNumber, 0);
  if (sd) sd->NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_row::DeleteCell(int32_t col) { return Cells::Delete(*this, col); }

namespace {

int32_t StyleOf(const cf::CellSlot& c) { return c.IsObject() ? c.object->m_styleIndex : c.style; }

}  // namespace

bool CT_row::SetCellStyleAt(int index, int32_t style) {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return false;
  cf::CellSlot& slot = m_cells.cells[static_cast<size_t>(index)];
  if (slot.IsObject()) {
    slot.object->SetStyleIndex(style);
  } else {
    slot.style = style < 0 ? -1 : style;
  }
  SetDirty();
  return true;
}

int32_t CT_row::GetRowStyle() const {
  int32_t style = -1;
  if (cf::IsFlagSet(m_customFormat.View()) && cf::ParseBoundedInt(m_s.View(), 0, INT32_MAX, style)) return style;
  return -1;
}

void CT_row::SetRowStyle(int32_t style) {
  m_s = cf::Bstr(IntToString(style));
  m_customFormat = cf::Bstr(u"1");
  BindAttribute(u"s", &m_s);
  BindAttribute(u"customFormat", &m_customFormat);
  SetDirty();
}

bool CT_row::PutCompactCell(int32_t col, int32_t style, bool hasValue, bool sharedString, int32_t value) {
  if (col < 0 || col > cf::kLastColumn) return false;
  const int at = FindCellIndex(col, false);
  if (at >= 0) {
    const cf::CellSlot& there = m_cells.cells[static_cast<size_t>(at)];
    if (there.IsObject() || (there.flags & cf::CellSlot::kFormula)) return false;
  }
  cf::CellSlot slot;
  slot.col = static_cast<int16_t>(col);
  slot.style = style < 0 ? -1 : style;
  if (hasValue) {
    slot.flags = cf::CellSlot::kValue | cf::CellSlot::kDirect;
    slot.type = sharedString ? cf::CellType::kSharedString : cf::CellType::kNone;
    slot.at.value = static_cast<uint32_t>(value);
  }
  if (at >= 0) {
    // The texts of the cell it replaces stay unused in the row's block.
    m_cells.cells[static_cast<size_t>(at)] = slot;
  } else {
    Cells::Place(*this, std::move(slot), false);
    if (CT_sheetData* sd = GetSheetData()) sd->NoteLayoutChanged();
  }
  SetDirty();
  return true;
}

int CT_row::EraseCells(int32_t firstCol, int32_t lastCol) { return Cells::Erase(*this, firstCol, lastCol); }

int CT_row::ShiftCellColumns(int32_t fromCol, int32_t delta) { return Cells::Shift(*this, fromCol, delta); }

int CT_row::CopyFrom(const CT_row& source) {
  if (&source == this) return 1;
  m_cells.Clear();
  CXlsxBase::CopyFrom(source);
  BindMembers();
  m_rowNumber = source.m_rowNumber;
  // Cells without a formula are copied as they are held (the copy takes the
  // source's texts); formula cells through CT_c::CopyFrom, which settles
  // their group roles.
  cf::CellStore cells;
  cells.texts.CopyFrom(source.m_cells.texts);
  cells.cells.reserve(source.m_cells.cells.size());
  for (size_t i = 0; i < source.m_cells.cells.size(); ++i) {
    const cf::CellSlot& from = source.m_cells.cells[i];
    if (!from.IsObject() && !(from.flags & cf::CellSlot::kFormula)) {
      cells.cells.push_back(from);
      continue;
    }
    auto cell = std::make_unique<CT_c>();
    cell->CopyFrom(*source.GetCellAt(static_cast<int>(i)));
    cell->m_row = m_rowNumber;
    cell->SetParent(this);
    cf::CellSlot slot;
    slot.flags = cf::CellSlot::kObject;
    slot.object = cell.release();
    cells.cells.push_back(slot);
  }
  m_cells = std::move(cells);
  return 1;
}

bool CT_row::GetHeight(double& height) const {
  if (m_ht.View().empty()) return false;
  return cf::ParseDouble(m_ht.View(), height);
}

bool CT_row::IsHidden() const { return cf::IsFlagSet(m_hidden.View()); }

int CT_row::WriteElementText(CXlsxTextWriter& out, int level) {
  const cf::RowDigits number(m_rowNumber);
  if (!out.Raw("<") || !out.Name(GetName()) || !WriteRecordsWithRef(*this, &m_r, number.View(), out)) return 0;
  if (!HasContent()) return out.Raw("/>");
  // Cells come before any other child (the extension list).
  SetTypedPosition(0);
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

int CT_row::WriteHeldChildrenText(CXlsxTextWriter& out, int level) {
  const cf::RowDigits number(m_rowNumber);
  const CT_sheetData* sd = GetSheetData();
  const CompactFormulas current(sd);
  const cf::FormulaTextSource* formulas = current.Needed() ? &current : nullptr;
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      if (!c.object->WriteElementText(out, level + 1)) return 0;
    } else if (!cf::WriteCompactCell(out, c, m_cells.texts, number, formulas)) {
      return 0;
    }
  }
  return 1;
}

int CT_row::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  m_r = cf::Bstr(IntToString(m_rowNumber + 1));
  SetTypedPosition(0);
  const int ok = WriteToNode(part, element);
  m_r = cf::Bstr();
  return ok;
}

int CT_row::WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) {
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      if (!AppendChildElement(part, target, c.object)) return 0;
      continue;
    }
    // A compact cell is written through an object made for the write.
    std::unique_ptr<CT_c> cell = MakeCell(c, m_cells.texts, this);
    if (!AppendChildElement(part, target, cell.get())) return 0;
  }
  return 1;
}

void CT_row::CloneHeldChildren(CXlsxBase& copy) const {
  // A generic copy takes a formula's text as it stands: it is brought up
  // to date first.
  auto current = [](CT_c& cell) -> CT_c& {
    if (cell.m_formula) cell.m_formula->GetFormulaText();
    return cell;
  };
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      copy.AdoptChild(current(*c.object).CloneGeneric());
    } else {
      copy.AdoptChild(current(*MakeCell(c, m_cells.texts, const_cast<CT_row*>(this))).CloneGeneric());
    }
  }
}

void CT_row::MarkHeldChildrenDirty() {
  ForEachCellObject([](CT_c& c) { c.SetDirtyTree(); });
}

// ============================================================ CT_sheetData

namespace {
const CXlsxField kSheetDataFields[] = {
    CXlsxField::Typed<CT_row>(u"row"),
};

}  // namespace

CT_sheetData::CT_sheetData(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_sheetData::CT_sheetData(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  AttachParser(&parser);
}

int CT_sheetData::Compare(const void* item, const void* key) const {
  const int32_t a = static_cast<const CT_row*>(static_cast<const CXlsxBase*>(item))->m_rowNumber;
  const int32_t b = static_cast<const CT_row*>(static_cast<const CXlsxBase*>(key))->m_rowNumber;
  return a < b ? -1 : (a > b ? 1 : 0);
}

CT_worksheet* CT_sheetData::GetWorksheet() const { return dynamic_cast<CT_worksheet*>(GetParent()); }

int CT_sheetData::AttachParser(CQorXml* parser) {
  m_parser = parser;
  if (!parser) return 0;
  SetName(u"sheetData");
  return StreamFromStart(*parser);
}

int CT_sheetData::StreamFromStart(CQorXml& parser) {
  if (!parser.BeginParse()) return 0;
  bool found = false;
  while (parser.ReadNext(1)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsTag() && t.GetDepth() == 2 && cf::LocalName(t.GetNameText()) == u"sheetData") {
      found = true;
      break;
    }
  }
  const int ok = found ? ReadFromParser(parser) : 0;
  parser.ReleaseText();
  return ok;
}

int CT_sheetData::GetElementData(const cf::xml::Node& node) {
  const CT_worksheet* ws = GetWorksheet();
  CQorXml* parser = ws ? ws->GetStreamParser() : nullptr;
  if (parser && parser->IsLoaded()) {
    if (StreamFromStart(*parser)) return 1;
    // Text the parser cannot read the way the DOM does: the DOM decides.
    ResetForDomRead();
  }
  const int ok = ReadElement(node, kSheetDataFields);
  AdoptTypedRows();
  AfterRead();
  return ok;
}

void CT_sheetData::AdoptTypedRows() {
  std::vector<CXlsxBase*>& typed = TypedChildrenArray();
  m_rows.reserve(m_rows.size() + typed.size());
  for (CXlsxBase* e : typed) {
    cf::RowSlot slot;
    slot.object = static_cast<CT_row*>(e);
    slot.number = slot.object->m_rowNumber;
    m_rows.push_back(std::move(slot));
  }
  typed.clear();
}

int CT_sheetData::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  m_parser = &parser;
  SetNameFromParser(parser);
  for (int i = 0; parser.GetAttribute(i); ++i) SetAttribute(parser.GetAttributeName(), parser.GetAttributeValue(), nullptr);
  if (tag.GetKind() != XmlToken::kEmptyTag) {
    const int32_t childDepth = tag.GetDepth() + 1;
    cf::RowBuilder builder;
    while (parser.NextChild(childDepth, nullptr)) {
      const XmlToken& t = parser.GetToken();
      if (t.IsText()) continue;
      if (cf::LocalName(t.GetNameText()) == u"row") {
        ReadRow(parser, builder);
      } else {
        AddChildFromParser(parser, nullptr);
      }
      SkipRest(parser, childDepth);
    }
  }
  const bool failed = parser.Failed();
  m_parser = nullptr;
  if (failed) return 0;
  m_rows.shrink_to_fit();
  AfterRead();
  return 1;
}

void CT_sheetData::ReadRow(CQorXml& parser, cf::RowBuilder& builder) {
  const XmlToken& tag = parser.GetToken();
  const int32_t childDepth = tag.GetDepth() + 1;
  const bool empty = tag.GetKind() == XmlToken::kEmptyTag;
  builder.Begin();
  // A row of the usual shape: named "row", only the attributes a compact
  // row holds, each once and (but "r") not empty.
  bool compact = tag.GetRawName() == "row";
  int32_t number = -1;
  bool seen[cf::kRowAttributeCount] = {};
  for (uint32_t i = 0; compact && i < tag.GetAttributeCount(); ++i) {
    const uint8_t id = cf::RowAttributeIdOf(tag.GetAttributeSlot(i)->Name());
    if (id == cf::kRowAttributeCount || seen[id]) {
      compact = false;
      break;
    }
    seen[id] = true;
    const std::string_view value = parser.GetAttributeValueUtf8(i);
    if (id == cf::kRowR) {
      int32_t n = 0;
      if (cf::ParseRowNumber(value, n)) number = n - 1;
      builder.AddRowRef();
    } else if (value.empty()) {
      compact = false;
    } else {
      builder.AddRowAttribute(id, value);
    }
  }
  cf::RowSlot slot;
  if (!compact) {
    auto row = std::make_unique<CT_row>();
    row->SetParent(this);
    row->ReadFromParser(parser);
    slot.number = row->m_rowNumber;
    slot.object = row.release();
    m_rows.push_back(std::move(slot));
    return;
  }
  slot.number = number;
  std::unique_ptr<CT_row> object;
  if (!empty && NextUnusualChild(parser, builder, childDepth)) {
    // Something a compact row does not hold: from here the row is read as
    // its object, which takes the child again.
    parser.PushBack();
    object = MakeRow(number, builder.RowAttributes());
    object->ReadContent(parser, childDepth, builder);
  }
  NoteSharedIndex(builder.HighestSharedIndex());
  bool reordered = false;
  if (object) {
    object->m_cells = builder.Finish(&reordered);
    object->ForEachCellObject([number](CT_c& c) { c.m_row = number; });
    slot.object = object.release();
  } else {
    slot.block = builder.FinishRecords(&reordered);
  }
  if (reordered) SetDirty();
  m_rows.push_back(std::move(slot));
}

std::unique_ptr<CT_row> CT_sheetData::MakeRow(int32_t number, const cf::RowAttributeList& attributes) const {
  auto row = std::make_unique<CT_row>();
  row->SetParent(const_cast<CT_sheetData*>(this));
  row->SetName(RowName());
  row->m_rowNumber = number;
  for (const cf::RowAttribute& a : attributes) {
    const std::u16string_view name = cf::RowAttributeName(a.id);
    if (a.id == cf::kRowR) {
      row->SetAttribute(name, {}, &row->m_r);
    } else {
      row->BindReadAttribute(name, Wide(a.text), cf::AttributeField(*row, kRowFields, name));
    }
  }
  row->BindRef();
  return row;
}

CT_row* CT_sheetData::ObjectOf(cf::RowSlot& slot) const {
  if (slot.object) return slot.object;
  // From now on the object stands in the record's place and holds its cells.
  std::unique_ptr<CT_row> row = MakeRow(slot.number, slot.block.RowAttributes());
  const cf::CellSpan cells = slot.CompactCells();
  row->m_cells.cells.assign(cells.begin(), cells.end());
  row->m_cells.texts = std::move(slot.block);
  slot.object = row.release();
  return slot.object;
}

template <class F>
auto CT_sheetData::WithRowObject(size_t index, F f) const {
  cf::RowSlot& slot = m_rows[index];
  if (slot.object) return f(*slot.object);
  std::unique_ptr<CT_row> row = MakeRow(slot.number, slot.block.RowAttributes());
  const cf::CellSpan cells = slot.CompactCells();
  row->m_cells.cells.assign(cells.begin(), cells.end());
  row->m_cells.texts = std::move(slot.block);
  auto result = f(*row);
  slot.block = std::move(row->m_cells.texts);
  row->m_cells.cells.clear();
  return result;
}

void CT_sheetData::ResetForDomRead() {
  // Nothing of a failed stream stays, and the clean-up marks nothing dirty
  // above this element.
  CXlsxBase* parent = GetParent();
  SetParent(nullptr);
  m_rows.clear();
  RemoveChildren(0, GetChildCount());
  while (GetChildEntryCount() > 0) RemoveChildAt(GetChildEntryCount() - 1);
  while (GetAttributeCount() > 0) RemoveAttribute(GetAttributeRecord(0)->name.View());
  Init();
  SetParent(parent);
  m_highestSharedIndex = 0;
  m_masters.clear();
  ++m_cellsVersion;
}

void CT_sheetData::AfterRead() {
  // Rows without a usable "r" follow the row before them.
  int32_t last = -1;
  bool inOrder = true;
  for (cf::RowSlot& r : m_rows) {
    if (RowKeys::KeyOf(r) < 0) RowKeys::SetKey(r, last < cf::kLastRow ? last + 1 : cf::kLastRow + 1);
    const int32_t key = RowKeys::KeyOf(r);
    if (key <= last || key > cf::kLastRow) inOrder = false;
    last = std::max(last, key);
  }
  ++m_cellsVersion;
  if (inOrder) return;
  // Rows out of order or written twice (other producers): put in row order;
  // the cells of a repeated row join the first one, a later cell of a
  // column replacing an earlier one. The repaired order is written back.
  SetDirty();
  cf::GapArray<cf::RowSlot> rows = std::move(m_rows);
  m_rows.clear();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const cf::RowSlot& a, const cf::RowSlot& b) { return RowKeys::KeyOf(a) < RowKeys::KeyOf(b); });
  for (cf::RowSlot& row : rows) {
    const int32_t number = RowKeys::KeyOf(row);
    if (number > cf::kLastRow) break;
    if (m_rows.empty() || RowKeys::KeyOf(m_rows.back()) != number) {
      m_rows.push_back(std::move(row));
      continue;
    }
    // The cells move as objects: their texts stay with the row they came from.
    CT_row* previous = ObjectOf(m_rows.back());
    CT_row* repeated = ObjectOf(row);
    for (int k = 0; k < repeated->GetCellCount(); ++k) {
      CT_c* cell = repeated->GetCellAt(k);
      cell->SetParent(previous);
      cell->m_row = number;
      cf::CellSlot slot;
      slot.flags = cf::CellSlot::kObject;
      slot.object = cell;
      Cells::Place(*previous, std::move(slot), false);
    }
    repeated->m_cells.cells.clear();
  }
}

int CT_sheetData::FindRowIndex(int32_t row, bool atOrAfter) const { return Rows::FindIndex(m_rows, row, atOrAfter); }

cf::CellSpan CT_sheetData::CellsOfRow(size_t index) const {
  const cf::RowSlot& slot = m_rows[index];
  return slot.object ? slot.object->m_cells.Span() : slot.CompactCells();
}

int32_t CT_sheetData::RowNumberOf(size_t index) const { return RowKeys::KeyOf(m_rows[index]); }

CT_row* CT_sheetData::GetRowAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
  return ObjectOf(m_rows[static_cast<size_t>(index)]);
}

int32_t CT_sheetData::GetRowNumberAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return -1;
  return RowNumberOf(static_cast<size_t>(index));
}

CT_row* CT_sheetData::GetRow(int32_t row, int create) {
  if (row < 0 || row > cf::kLastRow) return nullptr;
  const int i = FindRowIndex(row, false);
  if (i >= 0) return GetRowAt(i);
  return create ? CreateRow(row, nullptr) : nullptr;
}

CT_row* CT_sheetData::CreateRow(int32_t row, const CT_row* templ) {
  if (row < 0 || row > cf::kLastRow) return nullptr;
  auto element = std::make_unique<CT_row>();
  if (templ) element->CopyFrom(*templ);
  element->SetName(cf::ChildName(*this, u"row"));
  element->m_rowNumber = row;
  element->BindRef();
  if (!element->m_spans.View().empty()) element->BindAttribute(u"spans", &element->m_spans);
  if (templ) {
    const int32_t dr = row - templ->m_rowNumber;
    element->ForEachCellObject([&](CT_c& cell) {
      cell.m_row = row;
      MoveArrayRange(cell, 0, dr);
    });
  }
  CT_worksheet* ws = GetWorksheet();
  const CT_sheetFormatPr* format = ws ? ws->m_sheetFormatPr : nullptr;
  if (format && format->HasCustomHeight() && element->m_ht.View().empty())
    SetCustomHeight(*element, format->m_defaultRowHeight.View());
  CT_row* raw = element.release();
  raw->SetParent(this);
  cf::RowSlot slot;
  slot.number = row;
  slot.object = raw;
  Rows::Place(*this, std::move(slot), true);
  // The copied formulas are formulas of this sheet now.
  if (templ) raw->ForEachCellObject([&](CT_c& cell) { SetChainEntry(ws, cell, row, 0); });
  NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_sheetData::DeleteRow(int32_t row) { return Rows::Delete(*this, row); }

CT_c* CT_sheetData::GetCell(int32_t col, int32_t row) const {
  const int i = FindRowIndex(row, false);
  if (i < 0) return nullptr;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, false);
  return k < 0 ? nullptr : GetRowAt(i)->GetCellAt(k);
}

bool CT_sheetData::GetCellView(int32_t col, int32_t row, SheetCellView& view, std::string& scratch) const {
  const int i = FindRowIndex(row, false);
  if (i < 0) return false;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, false);
  if (k < 0) return false;
  ViewCell(static_cast<size_t>(i), static_cast<size_t>(k), view, scratch);
  return true;
}

void CT_sheetData::ViewCell(size_t rowIndex, size_t cellIndex, SheetCellView& view, std::string& scratch) const {
  const cf::CellSpan cells = CellsOfRow(rowIndex);
  FillCellView(cells[cellIndex], *cells.texts, RowNumberOf(rowIndex), view, scratch);
  // A compact formula's text is as read: the edits since come in here.
  if (view.hasFormula && !view.object) view.formula = CurrentFormulaText(view.formula, scratch);
}

void CT_sheetData::StampShifts(const cf::FormulaShiftLog* log) {
  if (log && m_readShiftVersion == UINT64_MAX) m_readShiftVersion = log->Version();
}

std::string_view CT_sheetData::CurrentFormulaText(std::string_view text, std::string& scratch) const {
  const CT_worksheet* ws = GetWorksheet();
  const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
  if (!log || text.empty() || m_readShiftVersion >= log->Version()) return text;
  std::u16string wide;
  if (!cf::Utf8ToUtf16(text, wide)) return text;
  CXlsxFormula formula;
  formula.Parse(wide, ws->GetSheetNameLookup(), ws->GetSheetId());
  uint64_t version = m_readShiftVersion;
  if (!log->ApplyPending(formula, version)) return text;
  std::u16string rebuilt;
  formula.BuildText(rebuilt);
  scratch = cf::Utf16ToUtf8(rebuilt);
  return scratch;
}

int CT_sheetData::EraseRows(int32_t firstRow, int32_t lastRow) { return Rows::Erase(*this, firstRow, lastRow); }

int CT_sheetData::ShiftRowNumbers(int32_t fromRow, int32_t delta) { return Rows::Shift(*this, fromRow, delta); }

int CT_sheetData::EraseCellRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  if (col1 > col2 || row1 > row2) return 0;
  CT_worksheet* ws = GetWorksheet();
  int erased = 0;
  bool compact = false;
  const int first = FindRowIndex(row1, true);
  for (size_t i = first < 0 ? m_rows.size() : static_cast<size_t>(first); i < m_rows.size(); ++i) {
    cf::RowSlot& slot = m_rows[i];
    const int32_t number = RowNumberOf(i);
    if (number > row2) break;
    if (slot.object) {
      erased += slot.object->EraseCells(col1, col2);
      continue;
    }
    const cf::CellSpan cells = slot.CompactCells();
    const int a = Cells::FindIndex(cells, col1, true);
    if (a < 0) continue;
    int b = col2 >= cf::kLastColumn ? -1 : Cells::FindIndex(cells, col2 + 1, true);
    if (b < 0) b = static_cast<int>(cells.size());
    if (b <= a) continue;
    for (size_t k = static_cast<size_t>(a); k < static_cast<size_t>(b); ++k) {
      if (cells[k].flags & cf::CellSlot::kFormula) DropChainEntry(ws, cells[k].col, number);
    }
    slot.block.EraseRecords(static_cast<size_t>(a), static_cast<size_t>(b));
    erased += b - a;
    compact = true;
  }
  if (compact) RowKeys::NoteChanged(*this);
  return erased;
}

int CT_sheetData::ShiftColumns(int32_t fromCol, int32_t delta) {
  if (delta == 0) return 1;
  CT_worksheet* ws = GetWorksheet();
  // Every row is checked first, so that a refused move changes nothing.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    const int a = Cells::FindIndex(cells, fromCol, true);
    if (a < 0 || delta > 0) continue;
    const int64_t moved = int64_t{CellKeys::KeyOf(cells[static_cast<size_t>(a)])} + delta;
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
        cells = slot.CompactCells();
      }
    }
    for (size_t k = static_cast<size_t>(a); k < cells.size(); ++k)
      cells[k].col = static_cast<int16_t>(cells[k].col + delta);
    if (ws && ws->GetBook()) ws->GetBook()->OnCellsMoved(ws->GetSheetId(), number, fromCol, delta);
    compact = true;
  }
  if (compact) RowKeys::NoteChanged(*this);
  return 1;
}

bool CT_sheetData::RestyleColumns(int32_t col1, int32_t col2, bool rows,
                                  const std::function<int32_t(int32_t)>& restyle) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    bool changed = false;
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
      if (formatted) {
        CT_row* row = ObjectOf(slot);
        const int32_t style = row->GetRowStyle() >= 0 ? restyle(row->GetRowStyle()) : -1;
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

// ----- Writing

int CT_sheetData::WriteHeldChildrenText(CXlsxTextWriter& out, int level) {
  const CompactFormulas current(this);
  const cf::FormulaTextSource* formulas = current.Needed() ? &current : nullptr;
  for (const cf::RowSlot& r : m_rows) {
    if (r.object) {
      if (!r.object->WriteElementText(out, level + 1)) return 0;
    } else if (!cf::WriteCompactRow(out, r, formulas)) {
      return 0;
    }
  }
  return 1;
}

int CT_sheetData::WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // A compact row is written through an object made for the write.
    if (!WithRowObject(i, [&](CT_row& row) { return AppendChildElement(part, target, &row); })) return 0;
  }
  return 1;
}

void CT_sheetData::CloneHeldChildren(CXlsxBase& copy) const {
  for (size_t i = 0; i < m_rows.size(); ++i) copy.AdoptChild(WithRowObject(i, [](CT_row& row) { return row.CloneGeneric(); }));
}

void CT_sheetData::MarkHeldChildrenDirty() {
  for (cf::RowSlot& r : m_rows) {
    if (r.object) r.object->SetDirtyTree();
  }
}

// ----- The cell cursor

int CT_sheetData::SeekCell(int32_t col, int32_t row) {
  const int i = FindRowIndex(row, true);
  if (i < 0) {
    m_cursorRow = INT32_MAX;
    return 0;
  }
  m_cursorRow = i;
  const int k = Cells::FindIndex(CellsOfRow(static_cast<size_t>(i)), col, true);
  m_cursorCell = k < 0 ? INT32_MAX : k;
  return 1;
}

int CT_sheetData::NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell) {
  const int n = GetRowCount();
  while (m_cursorRow >= 0 && m_cursorRow < n &&
         static_cast<size_t>(m_cursorCell) >= CellsOfRow(static_cast<size_t>(m_cursorRow)).size()) {
    ++m_cursorRow;
    m_cursorCell = 0;
  }
  if (m_cursorRow < 0 || m_cursorRow >= n) return 0;
  const auto r = static_cast<size_t>(m_cursorRow);
  const int k = m_cursorCell++;
  if (col) *col = CellKeys::KeyOf(CellsOfRow(r)[static_cast<size_t>(k)]);
  if (row) *row = RowNumberOf(r);
  if (rowElement || cell) {
    CT_row* element = GetRowAt(m_cursorRow);
    if (rowElement) *rowElement = element;
    if (cell) *cell = element->GetCellAt(k);
  }
  return 1;
}

int CT_sheetData::GetLastCell(int32_t* lastCol, int32_t* lastRow, int skipEmpty, int widest) {
  int32_t c = -1, r = -1;
  SeekCell(0, 0);
  int32_t col = 0, row = 0;
  while (NextCell(&col, &row, nullptr, nullptr)) {
    if (skipEmpty) {
      const cf::CellSpan cells = CellsOfRow(static_cast<size_t>(m_cursorRow));
      if (!IsFilled(cells[static_cast<size_t>(m_cursorCell - 1)], *cells.texts)) continue;
    }
    r = row;
    c = widest ? std::max(c, col) : col;
  }
  if (lastCol) *lastCol = c;
  if (lastRow) *lastRow = r;
  return r >= 0 ? 1 : 0;
}

bool CT_sheetData::GetUsedRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
  if (m_rows.empty()) return false;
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
  if (!anyCell) col1 = col2 = 0;
  return true;
}

// ----- Row heights

int CT_sheetData::GetRowHeight(int32_t row, double* height) const {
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
  if (si < 0) return nullptr;
  auto lookup = [&]() -> CT_c* {
    const auto it = m_masters.find(si);
    if (it == m_masters.end()) return nullptr;
    CT_c* c = GetCell(it->second.first, it->second.second);
    if (c && c->m_formula && c->m_formula->IsSharedMaster() && c->m_formula->GetSharedIndex() == si) return c;
    return nullptr;
  };
  if (CT_c* c = lookup()) return c;
  if (m_mastersVersion == m_cellsVersion) return nullptr;
  m_masters.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const cf::CellSpan cells = CellsOfRow(i);
    const int32_t number = RowNumberOf(i);
    for (const cf::CellSlot& c : cells) {
      if (c.IsObject()) {
        const CT_f* f = c.object->m_formula;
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
  CT_c* master = FindSharedMaster(si);
  if (!master || !master->m_formula) return 0;
  int32_t c1, r1, c2, r2;
  if (!master->m_formula->GetGroupRange(c1, r1, c2, r2)) return 0;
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
      if (!row->GetCellView(k, view, scratch) || view.sharedIndex != si || view.formulaType != "shared") continue;
      CT_c* cell = row->GetCellAt(k);
      if (cell == master || !cell->m_formula || !cell->m_formula->IsShared()) continue;
      cell->m_formula->ExpandFrom(text, cell->m_col - masterCol, row->m_rowNumber - masterRow, book, sheetId);
      if (changed) changed->push_back(cell);
      ++count;
    }
  }
  master->m_formula->ClearShared();
  if (changed) changed->push_back(master);
  NoteCellsChanged();
  return count + 1;
}
