// Column records, merged ranges, hyperlinks, views and the other small
// worksheet elements: readers, the order and search of column records and
// merged ranges, and their editing.
#include "model/worksheet/columns_merges.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "model/formula/cell_ref.h"
#include "model/formula/formula_refs.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/attribute_fields.h"
#include "model/worksheet/child_order.h"
#include "model/worksheet/sheet_refs.h"

// ============================================================ CT_col

namespace {

// Reads the small worksheet elements through tables like this one, which pair an attribute or
// child name with its member. The node reader and the parser reader share a table, so both accept
// the same names. For columns and merged ranges, AfterRead then turns the texts into numbers, and
// searches and edits work on those numbers. Text and numbers must therefore change together, which
// the SetRange methods take care of. This table also serves BindMembers after a column record is
// copied.
const CXlsxField kColFields[] = {
    CXlsxField::Attribute<&CT_col::m_bestFit>(u"bestFit"),
    CXlsxField::Attribute<&CT_col::m_collapsed>(u"collapsed"),
    CXlsxField::Attribute<&CT_col::m_customWidth>(u"customWidth"),
    CXlsxField::Attribute<&CT_col::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_col::m_max>(u"max"),
    CXlsxField::Attribute<&CT_col::m_min>(u"min"),
    CXlsxField::Attribute<&CT_col::m_outlineLevel>(u"outlineLevel"),
    CXlsxField::Attribute<&CT_col::m_phonetic>(u"phonetic"),
    CXlsxField::Attribute<&CT_col::m_style>(u"style"),
    CXlsxField::Attribute<&CT_col::m_width>(u"width"),
};

// The void pointer must have been made from a CXlsxBase*, so the cast goes back through that type
// before going down to CT_col. Casting straight to CT_col would be wrong if the base did not sit
// at the start of the object. Nothing is checked at run time.
inline const CT_col* ColOf(const void* e) { return static_cast<const CT_col*>(static_cast<const CXlsxBase*>(e)); }

}  // namespace

CT_col::CT_col(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_col::GetElementData(const cf::xml::Node& node) { return AfterRead(ReadElement(node, kColFields)); }
int CT_col::ReadFromParser(CQorXml& parser) { return AfterRead(ReadElement(parser, kColFields)); }

// Turns the 1-based "min" and "max" of the file into the 0-based range the methods use: min 2 and
// max 4 become 1 to 3. The result of the read is passed through unchanged, so a record with a bad
// range does not fail the sheet.
int CT_col::AfterRead(int ok) {
  int32_t first = 0, last = 0;
  if (cf::ParseColumnNumber(m_min.View(), first) && cf::ParseColumnNumber(m_max.View(), last) && first <= last) {
    m_firstCol = first - 1;
    m_lastCol = last - 1;
  } else {
    // A record that names no columns covers none.
    m_firstCol = -1;
    // The last column lies below the first on purpose. That makes range tests match no column, and
    // DeleteColumns and InsertColumns recognise such a record by it and leave it alone.
    m_lastCol = -2;
  }
  return ok;
}

// Ties the attributes to this object's own members by the field table. CopyFrom needs it once the
// base class has copied the element.
void CT_col::BindMembers() { cf::RebindAttributeFields(*this, kColFields); }

int CT_col::CopyFrom(const CT_col& source) {
  if (&source == this) return 1;
  CXlsxBase::CopyFrom(source);
  BindMembers();
  // The numeric range is no attribute, so neither the base copy nor the field table brings it
  // over.
  m_firstCol = source.m_firstCol;
  m_lastCol = source.m_lastCol;
  return 1;
}

// Takes 0-based columns and keeps numbers and texts in step: SetRange(1, 3) writes min 2 and max
// 4. Order and sheet bounds are not checked here, so callers must pass a proper range.
void CT_col::SetRange(int32_t firstCol, int32_t lastCol) {
  m_firstCol = firstCol;
  m_lastCol = lastCol;
  m_min = cf::Bstr(IntToString(firstCol + 1));
  m_max = cf::Bstr(IntToString(lastCol + 1));
  if (FindAttribute(u"min") < 0) BindAttribute(u"min", &m_min, 0);
  // A missing "max" is bound directly after "min", which exists by now because the line before has
  // added it if needed.
  if (FindAttribute(u"max") < 0) BindAttribute(u"max", &m_max, FindAttribute(u"min") + 1);
  SetDirty();
}

// Tells whether two records differ in nothing but their columns, so that they can be joined.
// Attributes are sorted first, so their order in the file does not matter, and an empty one counts
// as absent. Values are compared as text: widths "9" and "9.0" count as different. A child element
// in either record rules a join out, since its content is not compared.
bool CT_col::SameFormat(const CT_col& other) const {
  auto collect = [](const CT_col& c) {
    std::vector<std::pair<std::u16string_view, std::u16string_view>> items;
    for (int i = 0; i < c.GetAttributeCount(); ++i) {
      const ElementAttribute* rec = c.GetAttributeRecord(i);
      const std::u16string_view name = rec->name.View();
      if (name == u"min" || name == u"max" || rec->Value().empty()) continue;
      items.emplace_back(name, rec->Value());
    }
    std::sort(items.begin(), items.end());
    return items;
  };
  return collect(*this) == collect(other) && GetChildEntryCount() == 0 && other.GetChildEntryCount() == 0;
}

// False means that the record gives no usable width; the caller must then take the width from
// elsewhere.
bool CT_col::GetWidth(double& width) const {
  if (m_width.View().empty()) return false;
  return cf::ParseDouble(m_width.View(), width);
}

// Gives -1 when the style is absent, negative or not a number, so 0 remains a real style index.
int32_t CT_col::GetStyleIndex() const {
  int32_t s = -1;
  if (m_style.View().empty() || !cf::ParseBoundedInt(m_style.View(), 0, INT32_MAX, s)) return -1;
  return s;
}

bool CT_col::IsHidden() const { return cf::IsFlagSet(m_hidden.View()); }

// ============================================================ CT_cols

namespace {
const CXlsxField kColsFields[] = {
    CXlsxField::Typed<CT_col>(u"col"),
};
}  // namespace

CT_cols::CT_cols(const cf::xml::Node& node, CXlsxBase* parent) {
  // The collection is set up before the read, because reading adds the "col" children to it.
  InitCollection();
  SetParent(parent);
  GetElementData(node);
}

// Gives 0 exactly when the item holds the key's first column, so the order of the arguments
// matters: 1-5 against 3-4 gives 0, but 3-4 against 1-5 gives 1. It is a proper ordering only
// while the records do not overlap.
int CT_cols::Compare(const void* item, const void* key) const {
  const CT_col* a = ColOf(item);
  const CT_col* b = ColOf(key);
  if (a->m_lastCol < b->m_firstCol) return -1;
  if (a->m_firstCol > b->m_firstCol) return 1;
  return 0;
}

int CT_cols::GetElementData(const cf::xml::Node& node) { return AfterRead(ReadElement(node, kColsFields)); }
int CT_cols::ReadFromParser(CQorXml& parser) { return AfterRead(ReadElement(parser, kColsFields)); }

int CT_cols::AfterRead(int ok) {
  // Files keep the records in order and apart; when one does not, the
  // records are searched one by one.
  m_linear = false;
  // Comparing neighbours is enough: if each record starts after the one before it ends, the whole
  // list is ordered. A record without columns that follows a normal one also sets the flag, as its
  // first column is -1.
  for (int i = 1; i < GetColCount(); ++i) {
    if (GetColAt(i)->m_firstCol <= GetColAt(i - 1)->m_lastCol) m_linear = true;
  }
  return ok;
}

// Finds the first record that ends at or after the column, which need not contain it. With records
// 0-2 and 5-7, column 3 gives index 1 and column 8 gives -1. In a linear list "first" means first
// in list order.
int CT_cols::IndexAtOrAfter(int32_t col) const {
  const std::vector<CXlsxBase*>& cols = GetTypedChildren();
  if (m_linear) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (ColOf(cols[i])->m_lastCol >= col) return static_cast<int>(i);
    }
    return -1;
  }
  // The bisection needs ascending last columns, which the check in AfterRead establishes; lists
  // that fail it took the scan above.
  auto it = std::lower_bound(cols.begin(), cols.end(), col,
                             [](const CXlsxBase* e, int32_t key) { return ColOf(e)->m_lastCol < key; });
  return it == cols.end() ? -1 : static_cast<int>(it - cols.begin());
}

// Gives the record that covers the column, or null when it lies in a gap. If records of a linear
// list overlap, the first in list order wins.
CT_col* CT_cols::FindCol(int32_t col) const {
  if (m_linear) {
    for (int i = 0; i < GetColCount(); ++i) {
      CT_col* c = GetColAt(i);
      if (c->m_firstCol <= col && col <= c->m_lastCol) return c;
    }
    return nullptr;
  }
  const int i = IndexAtOrAfter(col);
  if (i < 0) return nullptr;
  CT_col* c = GetColAt(i);
  // The record found ends late enough but may begin past the column: for column 3 it could be 5-7,
  // which is no match.
  return c->m_firstCol <= col ? c : nullptr;
}

// Works in two modes. With `shift` the columns are taken out of the sheet and the records to their
// right move left by `count`. Without it the columns stay and merely lose their records, which is
// how PutRecord and AddColRecord clear a range. Each record falls into one case: outside the
// range, inside it, around it, or overlapping one of its ends.
int CT_cols::DeleteColumns(int32_t col, int32_t count, int shift) {
  if (count < 1) return 1;
  const int32_t last = col + count - 1;
  bool changed = false;
  for (int i = 0; i < GetColCount();) {
    CT_col* r = GetColAt(i);
    const int32_t m = r->m_firstCol;
    const int32_t M = r->m_lastCol;
    // The first test passes over records without columns, whose last column is below their first.
    if (M < m || M < col) {
      ++i;
      continue;
    }
    if (m > last) {
      if (shift) {
        // A record that reaches the last column keeps reaching it, since the columns entering at
        // the sheet's end should have its format too. Deleting two columns turns 10-to-end into
        // 8-to-end.
        r->SetRange(m - count, M >= cf::kLastColumn ? M : M - count);
        changed = true;
      }
      ++i;
      continue;
    }
    changed = true;
    if (m >= col && M <= last) {
      // The index is not advanced, because the next record now stands at this position.
      RemoveChildren(i, 1);
    } else if (m < col && M > last) {
      if (shift) {
        // The record closes over the gap: deleting 4-5 from 2-9 leaves 2-7.
        r->SetRange(m, M >= cf::kLastColumn ? M : M - count);
        ++i;
      } else {
        // Without a shift the record splits around the range: clearing 4-5 in 2-9 leaves 2-3 and
        // 6-9. The right part is a full copy, so it keeps width, style and the other attributes,
        // and it goes in directly behind the left part to keep the list ordered.
        auto right = std::make_unique<CT_col>();
        right->CopyFrom(*r);
        right->SetRange(last + 1, M);
        r->SetRange(m, col - 1);
        InsertAt(std::move(right), i + 1);
        i += 2;
      }
    } else if (m < col) {
      // The tail of the record lies within the deleted range, so the result is the same in both
      // modes: 2-5 with 4-7 deleted becomes 2-3.
      r->SetRange(m, col - 1);
      ++i;
    } else {
      // The first surviving column is last + 1. With a shift it lands on `col`, as last + 1 -
      // count equals col: deleting 4-5 turns 5-9 into 4-7. Without a shift the record becomes 6-9.
      r->SetRange(shift ? last + 1 - count : last + 1, (shift && M < cf::kLastColumn) ? M - count : M);
      ++i;
    }
  }
  if (changed) SetDirty();
  return 1;
}

// Records that begin at or after `col` move right, and those that begin before it but reach it
// grow over the new columns. Inserting two columns at 4 turns 4-6 into 6-8, but 2-6 into 2-8.
// Records that end before `col` stay.
int CT_cols::InsertColumns(int32_t col, int32_t count) {
  if (count < 1) return 1;
  // Going from the end keeps the indexes still to be visited valid when a record is removed.
  for (int i = GetColCount() - 1; i >= 0; --i) {
    CT_col* r = GetColAt(i);
    if (r->m_lastCol < col || r->m_lastCol < r->m_firstCol) continue;
    // Only a record that moves can leave the sheet.
    if (r->m_firstCol >= col && int64_t{r->m_firstCol} + count > cf::kLastColumn) {
      RemoveChildren(i, 1);
      continue;
    }
    const int32_t first = r->m_firstCol >= col ? r->m_firstCol + count : r->m_firstCol;
    // A record pushed partly off the sheet is cut at the last column. The sum is made in 64 bits
    // so that a large count cannot overflow before the cut.
    const int32_t last =
        static_cast<int32_t>(std::min<int64_t>(int64_t{r->m_lastCol} + count, cf::kLastColumn));
    r->SetRange(first, last);
  }
  SetDirty();
  return 1;
}

// Joins the record with the one before and the one after it when the columns touch and the formats
// agree: 1-2, 3-3 and 4-6 become 1-6. The record at `index` may be removed on the way, so callers
// must go on with the returned pointer.
CT_col* CT_cols::JoinNeighbours(int index) {
  CT_col* r = GetColAt(index);
  if (index > 0) {
    CT_col* prev = GetColAt(index - 1);
    if (prev->m_lastCol + 1 == r->m_firstCol && prev->SameFormat(*r)) {
      // The range is extended before the removal, because it still reads the last column of the
      // record about to go.
      prev->SetRange(prev->m_firstCol, r->m_lastCol);
      RemoveChildren(index, 1);
      // The index follows the surviving record, so that the check below looks at the record after
      // the joined pair.
      --index;
      r = prev;
    }
  }
  if (index + 1 < GetColCount()) {
    CT_col* next = GetColAt(index + 1);
    if (r->m_lastCol + 1 == next->m_firstCol && r->SameFormat(*next)) {
      r->SetRange(r->m_firstCol, next->m_lastCol);
      RemoveChildren(index + 1, 1);
    }
  }
  return r;
}

// Puts the record in place of whatever covered its columns. The old records are cut back first, so
// the new one overlaps nothing: putting 4-5 over 2-9 gives 2-3, 4-5 and 6-9. The result may be a
// neighbour that absorbed the new record, not the object passed in.
CT_col* CT_cols::PutRecord(std::unique_ptr<CT_col> record) {
  if (!record) return nullptr;
  DeleteColumns(record->m_firstCol, record->m_lastCol - record->m_firstCol + 1, 0);
  // Stays -1 when no record starts after the new one; otherwise the new record goes in front of
  // the first that does.
  int at = -1;
  for (int i = 0; i < GetColCount(); ++i) {
    if (GetColAt(i)->m_firstCol > record->m_lastCol) {
      at = i;
      break;
    }
  }
  // The pointer is taken now because the move below empties `record`.
  CT_col* raw = record.get();
  const int index = InsertAt(std::move(record), at);
  raw->SetDirty();
  // In a linear list neighbours by index need not be neighbours by column, so no join is tried
  // there.
  return m_linear ? raw : JoinNeighbours(index);
}

// Makes a column record from a clipboard record. A null result with `emptyOnly` set is no failure:
// the range has been cleared and there is no record to return. Columns given in reverse order are
// swapped.
CT_col* CT_cols::AddColRecord(const ClipColumnRecord& record) {
  int32_t first = record.firstColumn;
  int32_t last = record.lastColumn;
  if (first > last) std::swap(first, last);
  if (record.emptyOnly) {
    DeleteColumns(first, last - first + 1, 0);
    return nullptr;
  }
  auto col = std::make_unique<CT_col>();
  col->SetParent(nullptr, cf::ChildName(*this, u"col"));
  col->m_firstCol = first;
  col->m_lastCol = last;
  col->m_min = cf::Bstr(IntToString(first + 1));
  col->m_max = cf::Bstr(IntToString(last + 1));
  // A negative or non-finite width means that none is given. A given one is also marked as custom.
  if (record.width >= 0 && std::isfinite(record.width)) {
    col->m_width = cf::Bstr(DoubleToString(record.width));
    col->m_customWidth = cf::Bstr(u"1");
  }
  if (record.styleIndex >= 0) col->m_style = cf::Bstr(IntToString(record.styleIndex));
  col->BindAttribute(u"min", &col->m_min);
  col->BindAttribute(u"max", &col->m_max);
  // Width, style and custom width are bound even when they are empty. SameFormat skips empty
  // values, so this does not stop the record from joining one that lacks those attributes.
  col->BindAttribute(u"width", &col->m_width);
  col->BindAttribute(u"style", &col->m_style);
  col->BindAttribute(u"customWidth", &col->m_customWidth);
  return PutRecord(std::move(col));
}

// ============================================================ Merged ranges

namespace {
const CXlsxField kMergeCellFields[] = {
    CXlsxField::Attribute<&CT_mergeCell::m_ref>(u"ref"),
};
const CXlsxField kMergeCellsFields[] = {
    CXlsxField::Attribute<&CT_mergeCells::m_count>(u"count"),
    CXlsxField::Typed<CT_mergeCell>(u"mergeCell"),
};
inline const CT_mergeCell* MergeOf(const void* e) {
  return static_cast<const CT_mergeCell*>(static_cast<const CXlsxBase*>(e));
}
}  // namespace

CT_mergeCell::CT_mergeCell(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_mergeCell::GetElementData(const cf::xml::Node& node) { return AfterRead(ReadElement(node, kMergeCellFields)); }
int CT_mergeCell::ReadFromParser(CQorXml& parser) { return AfterRead(ReadElement(parser, kMergeCellFields)); }

int CT_mergeCell::AfterRead(int ok) {
  ParseRef();
  return ok;
}

// Derives the four numbers from the "ref" text. They are reset first, so a text that does not give
// a range leaves all of them at -1 instead of keeping an earlier range.
void CT_mergeCell::ParseRef() {
  m_col1 = m_row1 = m_col2 = m_row2 = -1;
  int32_t c1, r1, c2, r2;
  if (ParseRangeRef(m_ref.View(), c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2)) {
    m_col1 = c1;
    m_row1 = r1;
    m_col2 = c2;
    m_row2 = r2;
  }
}

// Writes the text first and reads the numbers back from it, so the two cannot disagree.
void CT_mergeCell::SetRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  m_ref = cf::Bstr(FormatRangeRef(col1, row1, col2, row2));
  BindAttribute(u"ref", &m_ref);
  ParseRef();
  SetDirty();
}

CT_mergeCells::CT_mergeCells(const cf::xml::Node& node, CXlsxBase* parent) {
  InitCollection();
  SetParent(parent);
  GetElementData(node);
}

// Gives 0 when the item holds the key's top-left cell; otherwise rows decide before columns. Tall
// ranges break the ordering: rows 1-5 in column 3 and rows 3-4 in column 1 each compare greater
// than the other.
int CT_mergeCells::Compare(const void* item, const void* key) const {
  const CT_mergeCell* a = MergeOf(item);
  const CT_mergeCell* b = MergeOf(key);
  if (a->m_row2 < b->m_row1) return -1;
  if (a->m_row1 > b->m_row1) return 1;
  if (a->m_col2 < b->m_col1) return -1;
  if (a->m_col1 > b->m_col1) return 1;
  return 0;
}

int CT_mergeCells::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kMergeCellsFields); }
int CT_mergeCells::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kMergeCellsFields); }

// The text is replaced only if the number differs, but it is bound in either case so that an
// element without a "count" gets one.
void CT_mergeCells::UpdateCount() {
  const std::u16string count = IntToString(GetMergeCount());
  if (m_count.View() != count) m_count = cf::Bstr(count);
  BindAttribute(u"count", &m_count);
}

// The count is renewed only after an edit, so an untouched element is written with the count it
// was read with. Without a target node, refreshing the count is all that happens. WriteElementText
// follows the same rule for text output.
int CT_mergeCells::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (IsDirty()) UpdateCount();
  if (!element) return 1;
  return WriteToNode(part, element);
}

int CT_mergeCells::WriteElementText(CXlsxTextWriter& out, int level) {
  if (IsDirty()) UpdateCount();
  return CXlsxBase::WriteElementText(out, level);
}

// Gives the index of the first range that shares a cell with the given one, or -1. Ranges whose
// "ref" could not be read are passed over.
int CT_mergeCells::FindOverlap(int32_t col1, int32_t row1, int32_t col2, int32_t row2) const {
  // A scan, not a bisection: the comparison is no strict order, so a
  // bisection could step over an overlapping range.
  for (int i = 0; i < GetMergeCount(); ++i) {
    const CT_mergeCell* m = GetMergeAt(i);
    if (m->IsValid() && RangesOverlap(m->m_col1, m->m_row1, m->m_col2, m->m_row2, col1, row1, col2, row2)) return i;
  }
  return -1;
}

// With `remove` set, takes out whole each merged range that touches the given one, even where they
// share a single cell, and succeeds when there was none. Otherwise adds one merged range, giving 0
// if the range is not valid, is a single cell or overlaps an existing one. Nothing has changed
// when it gives 0.
int CT_mergeCells::SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove) {
  if (!NormalizeRange(col1, row1, col2, row2)) return 0;
  if (remove) {
    for (int i = GetMergeCount() - 1; i >= 0; --i) {
      const CT_mergeCell* m = GetMergeAt(i);
      if (m->IsValid() && RangesOverlap(m->m_col1, m->m_row1, m->m_col2, m->m_row2, col1, row1, col2, row2))
        RemoveChildren(i, 1);
    }
    SetDirty();
    return 1;
  }
  // Tested after the removal branch, so a single cell can still name the merged range to be
  // removed.
  if (col1 == col2 && row1 == row2) return 0;
  if (FindOverlap(col1, row1, col2, row2) >= 0) return 0;
  auto merge = std::make_unique<CT_mergeCell>();
  merge->SetParent(nullptr, cf::ChildName(*this, u"mergeCell"));
  merge->SetRange(col1, row1, col2, row2);
  // The range must be set before this call, because the sorted insertion compares its rows and
  // columns.
  InsertSorted(std::move(merge));
  SetDirty();
  return 1;
}

// Moves the merged ranges along with an insertion or deletion of cells. The loop runs from the end
// so that removals leave the remaining indexes valid, and ranges that could not be read keep their
// text.
int CT_mergeCells::ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                             int32_t rowOffset) {
  bool changed = false;
  for (int i = GetMergeCount() - 1; i >= 0; --i) {
    CT_mergeCell* m = GetMergeAt(i);
    if (!m->IsValid()) continue;
    // ShiftRange works on these copies; the element itself changes only through SetRange below,
    // which also renews its text.
    int32_t c1 = m->m_col1, r1 = m->m_row1, c2 = m->m_col2, r2 = m->m_row2;
    const int r = ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, cf::kBothRelative, c2,
                             r2, cf::kBothRelative, false);
    if (r == cf::kShiftUnchanged) continue;
    changed = true;
    // A range shrunk to one cell is dropped as well, in line with SetMergeCell, which refuses to
    // make one. A merge over two rows goes this way when one of them is deleted.
    if (r == cf::kShiftDeleted || (c1 == c2 && r1 == r2)) {
      RemoveChildren(i, 1);
    } else {
      m->SetRange(c1, r1, c2, r2);
    }
  }
  if (changed) SetDirty();
  return 1;
}

// ============================================================ Hyperlinks

namespace {
const CXlsxField kHyperlinkFields[] = {
    CXlsxField::Attribute<&CT_hyperlink::m_display>(u"display"),
    CXlsxField::Attribute<&CT_hyperlink::m_location>(u"location"),
    CXlsxField::Attribute<&CT_hyperlink::m_ref>(u"ref"),
    CXlsxField::Attribute<&CT_hyperlink::m_tooltip>(u"tooltip"),
};
const CXlsxField kHyperlinksFields[] = {
    CXlsxField::Typed<CT_hyperlink>(u"hyperlink"),
};
}  // namespace

CT_hyperlink::CT_hyperlink(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_hyperlink::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kHyperlinkFields); }
int CT_hyperlink::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kHyperlinkFields); }

CT_hyperlinks::CT_hyperlinks(const cf::xml::Node& node, CXlsxBase* parent) {
  InitCollection();
  SetParent(parent);
  GetElementData(node);
}

int CT_hyperlinks::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kHyperlinksFields); }
int CT_hyperlinks::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kHyperlinksFields); }

// Works like the shift of merged ranges, but the range is parsed from "ref" each time, as a
// hyperlink keeps no numbers beside its text. A "ref" that does not parse is left as it stands.
int CT_hyperlinks::ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                             int32_t rowOffset) {
  bool changed = false;
  for (int i = GetHyperlinkCount() - 1; i >= 0; --i) {
    CT_hyperlink* h = GetHyperlinkAt(i);
    int32_t c1, r1, c2, r2;
    if (!ParseRangeRef(h->m_ref.View(), c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2)) continue;
    const int r = ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, cf::kBothRelative, c2,
                             r2, cf::kBothRelative, false);
    if (r == cf::kShiftUnchanged) continue;
    changed = true;
    if (r == cf::kShiftDeleted) {
      RemoveChildren(i, 1);
      continue;
    }
    // Unlike a merged range, a link reduced to one cell stays, and is written as a plain cell
    // reference such as B3 instead of B3:B3.
    h->m_ref = cf::Bstr((c1 == c2 && r1 == r2) ? CellRefText(c1, r1).Wide() : FormatRangeRef(c1, r1, c2, r2));
    h->BindAttribute(u"ref", &h->m_ref);
    h->SetDirty();
  }
  if (changed) SetDirty();
  return 1;
}

// Treats each link's location as formula text and runs `edit` on it, so that links into the book
// can follow the same changes as formulas. Where EditFormulaText gives false, the location and the
// link's dirty state stay as they were.
int CT_hyperlinks::EditLocations(const cf::ISheetNameLookup& names, int32_t ownerId,
                                 const std::function<void(CXlsxFormula&)>& edit) {
  std::u16string text;
  for (int i = 0; i < GetHyperlinkCount(); ++i) {
    CT_hyperlink* h = GetHyperlinkAt(i);
    if (!cf::EditFormulaText(h->m_location.View(), &names, ownerId, edit, true, text)) continue;
    h->m_location = cf::Bstr(text);
    h->BindAttribute(u"location", &h->m_location);
    h->SetDirty();
  }
  return 1;
}

// ============================================================ Views

namespace {
const CXlsxField kSelectionFields[] = {
    CXlsxField::Attribute<&CT_selection::m_activeCell>(u"activeCell"),
    CXlsxField::Attribute<&CT_selection::m_sqref>(u"sqref"),
};
const CXlsxField kSheetViewFields[] = {
    CXlsxField::Attribute<&CT_sheetView::m_tabSelected>(u"tabSelected"),
    CXlsxField::Attribute<&CT_sheetView::m_workbookViewId>(u"workbookViewId"),
    CXlsxField::Listed<CT_selection, &CT_sheetView::m_selections>(u"selection"),
};
const CXlsxField kSheetViewsFields[] = {
    CXlsxField::Typed<CT_sheetView>(u"sheetView"),
};
}  // namespace

CT_selection::CT_selection(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_selection::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kSelectionFields); }
int CT_selection::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kSelectionFields); }

// Remembers the selection added last, beside the list itself. The cast is unchecked, so only
// CT_selection objects may be added.
void CSelectionList::Add(CXlsxBase* element) {
  CXlsxDeleteTable::Add(element);
  m_last = static_cast<CT_selection*>(element);
}

CT_sheetView::CT_sheetView(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_sheetView::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kSheetViewFields); }
int CT_sheetView::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kSheetViewFields); }

bool CT_sheetView::IsTabSelected() const { return cf::IsFlagSet(m_tabSelected.View()); }

// Does nothing when the state already matches, so the view is not marked dirty without need.
// Deselecting stores an empty value instead of "0".
int CT_sheetView::SetTabSelected(bool selected) {
  if (IsTabSelected() == selected) return 1;
  m_tabSelected = selected ? cf::Bstr(u"1") : cf::Bstr();
  BindAttribute(u"tabSelected", &m_tabSelected, 0);
  SetDirty();
  return 1;
}

CT_sheetViews::CT_sheetViews(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_sheetViews::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kSheetViewsFields); }
int CT_sheetViews::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kSheetViewsFields); }

// ============================================================ Other children

namespace {
const CXlsxField kDimensionFields[] = {
    CXlsxField::Attribute<&CT_dimension::m_ref>(u"ref"),
};
const CXlsxField kSheetFormatFields[] = {
    CXlsxField::Attribute<&CT_sheetFormatPr::m_baseColWidth>(u"baseColWidth"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_customHeight>(u"customHeight"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_defaultColWidth>(u"defaultColWidth"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_defaultRowHeight>(u"defaultRowHeight"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_outlineLevelCol>(u"outlineLevelCol"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_outlineLevelRow>(u"outlineLevelRow"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_thickBottom>(u"thickBottom"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_thickTop>(u"thickTop"),
    CXlsxField::Attribute<&CT_sheetFormatPr::m_zeroHeight>(u"zeroHeight"),
};
const CXlsxField kDrawingFields[] = {
    CXlsxField::Attribute<&CT_drawing::m_rid>(u"id", kRelationshipsNamespace),
};
}  // namespace

CT_dimension::CT_dimension(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_dimension::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kDimensionFields); }
int CT_dimension::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kDimensionFields); }

void CT_dimension::SetRef(std::u16string_view ref) {
  // The attribute must also be present for the early return. Otherwise an empty text set on a new
  // element would look unchanged and never be bound.
  if (m_ref.View() == ref && FindAttribute(u"ref") >= 0) return;
  m_ref = cf::Bstr(ref);
  BindAttribute(u"ref", &m_ref);
  SetDirty();
}

CT_sheetFormatPr::CT_sheetFormatPr(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_sheetFormatPr::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kSheetFormatFields); }
int CT_sheetFormatPr::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kSheetFormatFields); }

bool CT_sheetFormatPr::HasCustomHeight() const { return cf::IsFlagSet(m_customHeight.View()); }

// Testing for an empty text keeps a missing height apart from a height of zero. The output is
// meaningful only when the result is true.
bool CT_sheetFormatPr::GetDefaultRowHeight(double& height) const {
  return !m_defaultRowHeight.View().empty() && cf::ParseDouble(m_defaultRowHeight.View(), height);
}

// Reads the explicit default width alone; the base column width is not used in its place when it
// is missing.
bool CT_sheetFormatPr::GetDefaultColWidth(double& width) const {
  return !m_defaultColWidth.View().empty() && cf::ParseDouble(m_defaultColWidth.View(), width);
}

CT_drawing::CT_drawing(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_drawing::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kDrawingFields); }
int CT_drawing::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kDrawingFields); }
