// The sheet data classes: streamed and DOM readers, the text and DOM
// write-back of rows and cells, the row and cell operations, the cell cursor
// and the shared-formula bookkeeping.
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

// ============================================================ Helpers

namespace {

// A value text that the cell may hold as its direct value: 1 to 8
// characters, an optional "-" and at least one digit, written the way the
// number writes back (no leading zero, no "-0"), so that nothing read ever
// changes when written again.
bool ParseDirectValue(std::u16string_view text, int32_t& value) {
  if (text.empty() || text.size() >= 9) return false;
  size_t i = 0;
  const bool negative = text[0] == u'-';
  if (negative) i = 1;
  if (i >= text.size()) return false;
  if (text[i] == u'0' && (text.size() - i > 1 || negative)) return false;
  int32_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = negative ? -v : v;
  return true;
}

// The value of an attribute slot of the current tag, references decoded.
std::u16string_view SlotValue(CQorXml& parser, uint32_t index, const XmlAttributeSlot& slot) {
  if (slot.m_flags == 0) return slot.RawValue();
  if (!parser.GetAttribute(static_cast<int>(index))) return slot.RawValue();
  return parser.GetAttributeValue();
}

// Names the element after the parser's current tag; the common unprefixed
// names of the sheet data share one name object each.
void NameFromTag(CXlsxBase& e, const CQorXml& parser, std::u16string_view common, const CXlsxName& name) {
  if (parser.GetToken().GetNameText() == common) {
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

const CXlsxName& RowName() {
  static const CXlsxName name(u"row");
  return name;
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

// Hands each attribute of the parser's current tag to `take(name, value)`,
// references decoded. False when an attribute cannot be read.
template <class Take>
bool TakeAttributes(CQorXml& parser, const XmlToken& tag, Take take) {
  const uint32_t count = tag.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    const XmlAttributeSlot* slot = tag.GetAttributeSlot(i);
    if (!slot) return false;
    take(slot->Name(), SlotValue(parser, i, *slot));
  }
  return true;
}

// Streams the children of the parser's current tag into `e`: those named
// `local` (any prefix) as new Child elements appended to its typed
// children, the others as generic children.
template <class Child>
void ReadTypedChildren(CXlsxBase& e, CQorXml& parser, const XmlToken& tag, std::u16string_view local) {
  if (tag.GetKind() == XmlToken::kEmptyTag) return;
  const int32_t childDepth = tag.GetDepth() + 1;
  while (parser.NextChild(childDepth, nullptr)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsText()) continue;
    if (cf::LocalName(t.GetNameText()) == local) {
      auto child = std::make_unique<Child>();
      child->SetParent(&e);
      child->ReadFromParser(parser);
      e.InsertAt(std::move(child), -1);
    } else {
      e.AddChildFromParser(parser, nullptr);
    }
    SkipRest(parser, childDepth);
  }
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

// ----- Keyed children
//
// The rows of the sheet data and the cells of a row are kept alike: typed
// children sorted by a number (the row number, the column) that ends at the
// sheet's last row or column. KeyedChildren holds the operations once; each
// kind says how its number is read and set, what a child that goes must
// forget, and what an edit of the layout marks.

// Cells in a row, by column.
struct CellKeys {
  using Owner = CT_row;
  using Child = CT_c;
  static constexpr int32_t kLast = cf::kLastColumn;
  static int32_t KeyOf(const CXlsxBase* e) { return static_cast<const CT_c*>(e)->m_col; }
  static void SetKey(CT_c& cell, int32_t col) { cell.m_col = col; }
  // The calculation-chain entry of a formula cell goes with the cell.
  static void Forget(CT_row& row, CT_c& cell) {
    CT_sheetData* sd = row.GetSheetData();
    SetChainEntry(sd ? sd->GetWorksheet() : nullptr, cell, row.m_rowNumber, 1);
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
  using Child = CT_row;
  static constexpr int32_t kLast = cf::kLastRow;
  static int32_t KeyOf(const CXlsxBase* e) { return static_cast<const CT_row*>(e)->m_rowNumber; }
  // The cells of a row know its number.
  static void SetKey(CT_row& row, int32_t number) {
    row.m_rowNumber = number;
    for (int k = 0; k < row.GetCellCount(); ++k) row.GetCellAt(k)->m_row = number;
  }
  static void Forget(CT_sheetData&, CT_row& row) {
    for (int i = 0; i < row.GetCellCount(); ++i) CellKeys::Forget(row, *row.GetCellAt(i));
  }
  static void NoteChanged(CT_sheetData& sd) {
    sd.NoteLayoutChanged();
    sd.SetDirty();
  }
  static void NoteMoved(CT_sheetData& sd, int32_t from, int32_t delta) {
    CT_worksheet* ws = sd.GetWorksheet();
    if (ws && ws->GetBook()) ws->GetBook()->OnRowsMoved(ws->GetSheetId(), from, delta);
  }
};

template <class Keys>
struct KeyedChildren {
  using Owner = typename Keys::Owner;
  using Child = typename Keys::Child;
  using Owned = std::vector<std::unique_ptr<CXlsxBase>>;

  static Child* At(const Owner& owner, int index) { return static_cast<Child*>(owner.GetChild(index)); }
  static int32_t KeyAt(const Owner& owner, int index) { return Keys::KeyOf(owner.GetChild(index)); }

  static int Compare(const void* item, const void* key) {
    const int32_t a = Keys::KeyOf(static_cast<const CXlsxBase*>(item));
    const int32_t b = Keys::KeyOf(static_cast<const CXlsxBase*>(key));
    return a < b ? -1 : (a > b ? 1 : 0);
  }

  // Index of the child of a number: exact (-1 when absent), or the first at
  // or after it (-1 when none). Appending is the common case: the last child
  // is looked at first.
  static int FindIndex(const Owner& owner, int32_t key, bool atOrAfter) {
    const std::vector<CXlsxBase*>& children = owner.GetTypedChildren();
    if (children.empty()) return -1;
    const int32_t last = Keys::KeyOf(children.back());
    if (last < key) return -1;
    if (last == key) return static_cast<int>(children.size() - 1);
    auto it = std::lower_bound(children.begin(), children.end(), key,
                               [](const CXlsxBase* e, int32_t k) { return Keys::KeyOf(e) < k; });
    if (it == children.end()) return -1;
    if (!atOrAfter && Keys::KeyOf(*it) != key) return -1;
    return static_cast<int>(it - children.begin());
  }

  // Puts a child at its number's place; a child already there is replaced
  // (with `forget`, it forgets first, as an edit's child does).
  static void Place(Owner& owner, std::unique_ptr<CXlsxBase> child, bool forget) {
    const int32_t key = Keys::KeyOf(child.get());
    const int at = FindIndex(owner, key, true);
    if (at >= 0 && KeyAt(owner, at) == key) {
      if (forget) Keys::Forget(owner, *At(owner, at));
      owner.RemoveChildren(at, 1);
    }
    owner.InsertAt(std::move(child), at);
  }

  // 1 when the child of the number existed and was deleted, else 0.
  static int Delete(Owner& owner, int32_t key) {
    const int i = FindIndex(owner, key, false);
    if (i < 0) return 0;
    Keys::Forget(owner, *At(owner, i));
    owner.RemoveChildren(i, 1);
    Keys::NoteChanged(owner);
    return 1;
  }

  // Deletes the children numbered first..last at once. The number deleted.
  static int Erase(Owner& owner, int32_t first, int32_t last) {
    if (first > last) return 0;
    const int a = FindIndex(owner, first, true);
    if (a < 0) return 0;
    int b = last >= Keys::kLast ? -1 : FindIndex(owner, last + 1, true);
    if (b < 0) b = owner.GetChildCount();
    if (b <= a) return 0;
    for (int i = a; i < b; ++i) Keys::Forget(owner, *At(owner, i));
    owner.RemoveChildren(a, b - a);
    Keys::NoteChanged(owner);
    return b - a;
  }

  // Moves every child at or after `from` by `delta`; children pushed past
  // the last number are deleted. 0 (nothing changed) when a child would
  // land on or before one that stays.
  static int Shift(Owner& owner, int32_t from, int32_t delta) {
    const int a = FindIndex(owner, from, true);
    if (a < 0 || delta == 0) return 1;
    const int n = owner.GetChildCount();
    if (delta < 0) {
      const int64_t first = int64_t{KeyAt(owner, a)} + delta;
      if (first < 0 || (a > 0 && first <= KeyAt(owner, a - 1))) return 0;
    } else {
      // Children pushed past the last number go.
      int cut = n;
      for (int i = a; i < n; ++i) {
        if (int64_t{KeyAt(owner, i)} + delta > Keys::kLast) {
          cut = i;
          break;
        }
      }
      if (cut < n) {
        for (int i = cut; i < n; ++i) Keys::Forget(owner, *At(owner, i));
        owner.RemoveChildren(cut, n - cut);
      }
    }
    // Only the numbers change: the "r" texts are made when the sheet is written.
    for (int i = a; i < owner.GetChildCount(); ++i) Keys::SetKey(*At(owner, i), KeyAt(owner, i) + delta);
    Keys::NoteMoved(owner, from, delta);
    Keys::NoteChanged(owner);
    return 1;
  }

  // After a read: children without a number (-1) take the one after the
  // child before them (past the last when that is the last); `visit` sees
  // each child. True when the numbers rise strictly and all lie on the sheet.
  template <class Visit>
  static bool NumberAfterRead(Owner& owner, Visit visit) {
    int32_t last = -1;
    bool ordered = true;
    bool offSheet = false;
    for (CXlsxBase* e : owner.GetTypedChildren()) {
      Child& c = *static_cast<Child*>(e);
      if (Keys::KeyOf(&c) < 0) Keys::SetKey(c, last < Keys::kLast ? last + 1 : Keys::kLast + 1);
      const int32_t key = Keys::KeyOf(&c);
      if (key > Keys::kLast) offSheet = true;
      if (key <= last) ordered = false;
      last = std::max(last, key);
      visit(c);
    }
    return ordered && !offSheet;
  }

  // Takes every child out, in number order (children of one number stay in
  // the order they had).
  static Owned DetachSorted(Owner& owner) {
    const int n = owner.GetChildCount();
    Owned children;
    children.reserve(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i) children.push_back(owner.DetachChild(i));
    std::reverse(children.begin(), children.end());
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return Keys::KeyOf(a.get()) < Keys::KeyOf(b.get()); });
    return children;
  }
};

using Cells = KeyedChildren<CellKeys>;
using Rows = KeyedChildren<RowKeys>;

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
  return ok;
}

int CT_f::ReadFromParser(CQorXml& parser) {
  const int ok = ReadElement(parser, kFormulaFields);
  ParseSharedRef();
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

int CT_f::ParseFormula() {
  const CT_worksheet* ws = WorksheetAbove(this);
  m_formula.Parse(GetText(), ws ? ws->GetSheetNameLookup() : nullptr, ws ? ws->GetSheetId() : -1);
  m_parsed = true;
  return GetText().empty() ? 0 : 1;
}

int CT_f::UpdateText() {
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
  ParseFormula();
  SetDirty();
  // The book keeps what it knows of the formula current.
  if (auto* cell = dynamic_cast<CT_c*>(GetParent()); cell && cell->m_formula == this)
    SetChainEntry(WorksheetAbove(cell), *cell, cell->GetRow(), 0);
  return 1;
}

int CT_f::ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                    int32_t colOffset, int32_t rowOffset, int moveAbsolute) {
  if (!m_parsed) ParseFormula();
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
  if (!m_parsed) ParseFormula();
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
  if (!m_parsed) ParseFormula();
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
          pending->GetChildEntryCount() == 0 && ParseDirectValue(pending->GetText(), direct)) {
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

int CT_row::Compare(const void* item, const void* key) const { return Cells::Compare(item, key); }

int CT_row::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kRowFields);
  m_rowNumber = -1;
  int32_t number = 0;
  if (cf::ParseRowNumber(m_r.View(), number)) m_rowNumber = number - 1;
  m_r = cf::Bstr();
  BindRef();
  AfterRead();
  return ok;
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
  ReadTypedChildren<CT_c>(*this, parser, tag, u"c");
  BindRef();
  AfterRead();
  return 1;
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

void CT_row::AfterRead() {
  // Cells without a usable "r" follow the cell before them.
  if (Cells::NumberAfterRead(*this, [this](CT_c& c) { c.m_row = m_rowNumber; })) return;
  // Other producers may write cells out of order or twice: the cells are
  // put in column order, the last of one column winning, so that the
  // searches stay right and no column is written twice.
  Cells::Owned cells = Cells::DetachSorted(*this);
  for (size_t i = 0; i < cells.size(); ++i) {
    const int32_t col = CellKeys::KeyOf(cells[i].get());
    if (col > cf::kLastColumn) break;
    if (i + 1 < cells.size() && CellKeys::KeyOf(cells[i + 1].get()) == col) continue;
    InsertAt(std::move(cells[i]), -1);
  }
}

CT_sheetData* CT_row::GetSheetData() const { return dynamic_cast<CT_sheetData*>(GetParent()); }

int CT_row::FindCellIndex(int32_t col, bool atOrAfter) const { return Cells::FindIndex(*this, col, atOrAfter); }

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
  CT_c* raw = cell.get();
  if (!add) return cell.release();  // the caller owns it
  Cells::Place(*this, std::move(cell), true);
  CT_sheetData* sd = GetSheetData();
  if (templ && sd) SetChainEntry(sd->GetWorksheet(), *raw, m_rowNumber, 0);
  if (sd) sd->NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_row::DeleteCell(int32_t col) { return Cells::Delete(*this, col); }

int CT_row::EraseCells(int32_t firstCol, int32_t lastCol) { return Cells::Erase(*this, firstCol, lastCol); }

int CT_row::ShiftCellColumns(int32_t fromCol, int32_t delta) { return Cells::Shift(*this, fromCol, delta); }

int CT_row::CopyFrom(const CT_row& source) {
  if (&source == this) return 1;
  RemoveChildren(0, GetChildCount());
  CXlsxBase::CopyFrom(source);
  BindMembers();
  m_rowNumber = source.m_rowNumber;
  for (int i = 0; i < source.GetCellCount(); ++i) {
    auto cell = std::make_unique<CT_c>();
    cell->CopyFrom(*source.GetCellAt(i));
    cell->m_row = m_rowNumber;
    InsertAt(std::move(cell), -1);
  }
  return 1;
}

bool CT_row::GetHeight(double& height) const {
  if (m_ht.View().empty()) return false;
  return cf::ParseDouble(m_ht.View(), height);
}

bool CT_row::IsHidden() const { return cf::IsFlagSet(m_hidden.View()); }

int CT_row::WriteElementText(CXlsxTextWriter& out, int level) {
  char number[12];
  const auto end = std::to_chars(number, number + sizeof number, int64_t{m_rowNumber} + 1).ptr;
  if (!out.Raw("<") || !out.Name(GetName()) ||
      !WriteRecordsWithRef(*this, &m_r, std::string_view(number, static_cast<size_t>(end - number)), out))
    return 0;
  if (!HasContent()) return out.Raw("/>");
  // Cells come before any other child (the extension list).
  SetTypedPosition(0);
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

int CT_row::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  m_r = cf::Bstr(IntToString(m_rowNumber + 1));
  SetTypedPosition(0);
  const int ok = WriteToNode(part, element);
  m_r = cf::Bstr();
  return ok;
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

int CT_sheetData::Compare(const void* item, const void* key) const { return Rows::Compare(item, key); }

CT_worksheet* CT_sheetData::GetWorksheet() const { return dynamic_cast<CT_worksheet*>(GetParent()); }

int CT_sheetData::AttachParser(CQorXml* parser) {
  m_parser = parser;
  if (!parser) return 0;
  SetName(u"sheetData");
  return ReadFromParser(*parser);
}

int CT_sheetData::GetElementData(const cf::xml::Node& node) {
  const CT_worksheet* ws = GetWorksheet();
  CQorXml* parser = ws ? ws->GetStreamParser() : nullptr;
  if (parser && parser->IsLoaded()) {
    if (ReadFromParser(*parser)) return 1;
    // Text the parser cannot read the way the DOM does: the DOM decides.
    ResetForDomRead();
  }
  const int ok = ReadElement(node, kSheetDataFields);
  AfterRead();
  return ok;
}

int CT_sheetData::ReadFromParser(CQorXml& parser) {
  if (!parser.BeginParse()) return 0;
  m_parser = &parser;
  bool found = false;
  while (parser.ReadNext(1)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsTag() && t.GetDepth() == 2 && cf::LocalName(t.GetNameText()) == u"sheetData") {
      found = true;
      break;
    }
  }
  if (!found) {
    m_parser = nullptr;
    return 0;
  }
  const XmlToken& tag = parser.GetToken();
  SetNameFromParser(parser);
  const uint32_t count = tag.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    const XmlAttributeSlot* slot = tag.GetAttributeSlot(i);
    if (slot) SetAttribute(slot->Name(), SlotValue(parser, i, *slot), nullptr);
  }
  ReadTypedChildren<CT_row>(*this, parser, tag, u"row");
  const bool failed = parser.Failed();
  parser.ReleaseText();
  m_parser = nullptr;
  if (failed) return 0;
  AfterRead();
  return 1;
}

void CT_sheetData::ResetForDomRead() {
  // Nothing of a failed stream stays, and the clean-up marks nothing dirty
  // above this element.
  CXlsxBase* parent = GetParent();
  SetParent(nullptr);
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
  const bool inOrder = Rows::NumberAfterRead(*this, [](CT_row&) {});
  ++m_cellsVersion;
  if (inOrder) return;
  // Rows out of order or written twice (other producers): put in row order;
  // the cells of a repeated row join the first one, a later cell of a
  // column replacing an earlier one.
  Rows::Owned rows = Rows::DetachSorted(*this);
  CT_row* previous = nullptr;
  for (auto& owned : rows) {
    auto* row = static_cast<CT_row*>(owned.get());
    if (row->m_rowNumber > cf::kLastRow) break;
    if (previous && previous->m_rowNumber == row->m_rowNumber) {
      while (row->GetCellCount() > 0) Cells::Place(*previous, row->DetachChild(0), false);
      continue;
    }
    previous = row;
    InsertAt(std::move(owned), -1);
  }
}

int CT_sheetData::FindRowIndex(int32_t row, bool atOrAfter) const { return Rows::FindIndex(*this, row, atOrAfter); }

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
    for (int i = 0; i < element->GetCellCount(); ++i) {
      CT_c* cell = element->GetCellAt(i);
      cell->m_row = row;
      MoveArrayRange(*cell, 0, dr);
    }
  }
  CT_worksheet* ws = GetWorksheet();
  const CT_sheetFormatPr* format = ws ? ws->m_sheetFormatPr : nullptr;
  if (format && format->HasCustomHeight() && element->m_ht.View().empty())
    SetCustomHeight(*element, format->m_defaultRowHeight.View());
  CT_row* raw = element.get();
  Rows::Place(*this, std::move(element), true);
  // The copied formulas are formulas of this sheet now.
  if (templ) {
    for (int i = 0; i < raw->GetCellCount(); ++i) SetChainEntry(ws, *raw->GetCellAt(i), row, 0);
  }
  NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_sheetData::DeleteRow(int32_t row) { return Rows::Delete(*this, row); }

CT_c* CT_sheetData::GetCell(int32_t col, int32_t row) const {
  const int i = FindRowIndex(row, false);
  if (i < 0) return nullptr;
  const CT_row* r = GetRowAt(i);
  const int k = r->FindCellIndex(col, false);
  return k < 0 ? nullptr : r->GetCellAt(k);
}

int CT_sheetData::EraseRows(int32_t firstRow, int32_t lastRow) { return Rows::Erase(*this, firstRow, lastRow); }

int CT_sheetData::ShiftRowNumbers(int32_t fromRow, int32_t delta) { return Rows::Shift(*this, fromRow, delta); }

// ----- The cell cursor

int CT_sheetData::SeekCell(int32_t col, int32_t row) {
  const int i = FindRowIndex(row, true);
  if (i < 0) {
    m_cursorRow = INT32_MAX;
    return 0;
  }
  m_cursorRow = i;
  const int k = GetRowAt(i)->FindCellIndex(col, true);
  m_cursorCell = k < 0 ? INT32_MAX : k;
  return 1;
}

int CT_sheetData::NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell) {
  const int n = GetRowCount();
  while (m_cursorRow >= 0 && m_cursorRow < n && m_cursorCell >= GetRowAt(m_cursorRow)->GetCellCount()) {
    ++m_cursorRow;
    m_cursorCell = 0;
  }
  if (m_cursorRow < 0 || m_cursorRow >= n) return 0;
  CT_row* r = GetRowAt(m_cursorRow);
  CT_c* c = r->GetCellAt(m_cursorCell);
  ++m_cursorCell;
  if (col) *col = c->m_col;
  if (row) *row = r->m_rowNumber;
  if (rowElement) *rowElement = r;
  if (cell) *cell = c;
  return 1;
}

int CT_sheetData::GetLastCell(int32_t* lastCol, int32_t* lastRow, int skipEmpty, int widest) {
  int32_t c = -1, r = -1;
  SeekCell(0, 0);
  int32_t col = 0, row = 0;
  CT_c* cell = nullptr;
  while (NextCell(&col, &row, nullptr, &cell)) {
    if (skipEmpty && !cell->IsFilled()) continue;
    r = row;
    c = widest ? std::max(c, col) : col;
  }
  if (lastCol) *lastCol = c;
  if (lastRow) *lastRow = r;
  return r >= 0 ? 1 : 0;
}

bool CT_sheetData::GetUsedRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
  const int n = GetRowCount();
  if (n == 0) return false;
  row1 = GetRowAt(0)->m_rowNumber;
  row2 = GetRowAt(n - 1)->m_rowNumber;
  bool anyCell = false;
  for (int i = 0; i < n; ++i) {
    const CT_row* r = GetRowAt(i);
    if (r->GetCellCount() == 0) continue;
    const int32_t first = r->GetCellAt(0)->m_col;
    const int32_t last = r->GetCellAt(r->GetCellCount() - 1)->m_col;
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
  const CT_row* r = GetRowAt(i);
  if (r->IsHidden()) {
    if (height) *height = 0.0;
    return 1;
  }
  double h = 0;
  if (!r->GetHeight(h)) return 0;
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
  for (int i = 0; i < GetRowCount(); ++i) {
    const CT_row* r = GetRowAt(i);
    for (int k = 0; k < r->GetCellCount(); ++k) {
      const CT_c* c = r->GetCellAt(k);
      if (c->m_formula && c->m_formula->IsSharedMaster())
        m_masters.emplace(c->m_formula->GetSharedIndex(), std::make_pair(c->m_col, r->m_rowNumber));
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
  // The members lie within the master's range; only those rows are visited.
  const int firstRow = FindRowIndex(r1, true);
  for (int i = firstRow; i >= 0 && i < GetRowCount() && GetRowAt(i)->m_rowNumber <= r2; ++i) {
    CT_row* row = GetRowAt(i);
    const int firstCell = row->FindCellIndex(c1, true);
    for (int k = firstCell; k >= 0 && k < row->GetCellCount(); ++k) {
      CT_c* cell = row->GetCellAt(k);
      if (cell->m_col > c2) break;
      if (cell == master || !cell->m_formula || !cell->m_formula->IsShared() ||
          cell->m_formula->GetSharedIndex() != si)
        continue;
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
