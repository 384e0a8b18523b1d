// The reference resolver: items of a reference text to cell ranges and
// variables, the engine methods that set and read the current reference,
// and the item walk that every writing method shares.
#include "engine/reference_resolver.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/xls_object.h"
#include "model/formula/cell_ref.h"

namespace {

constexpr std::u16string_view kOffsetMark = u"_[";
constexpr size_t npos = std::u16string_view::npos;

// A decimal number with an optional sign, read up to the first other
// character; clamped to 32 bits (a clamped offset lands off the sheet).
int32_t ParseClampedNumber(std::u16string_view text) {
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min(value * 10 + (text[i] - u'0'), kLimit);
  if (negative) value = -value;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool OnSheet(int64_t col, int64_t row) { return col >= 0 && col <= cf::kLastColumn && row >= 0 && row <= cf::kLastRow; }

// Corners moved by the offset into `r`, in order; invalid when a corner
// leaves the sheet.
void PlaceRange(cf::ResolvedRef& r, int64_t c1, int64_t r1, int64_t c2, int64_t r2, bool hasEnd) {
  c1 += r.dx;
  c2 += r.dx;
  r1 += r.dy;
  r2 += r.dy;
  if (!OnSheet(c1, r1) || !OnSheet(c2, r2)) return;
  r.kind = cf::ResolvedRef::kRange;
  r.startCol = static_cast<int32_t>(std::min(c1, c2));
  r.endCol = static_cast<int32_t>(std::max(c1, c2));
  r.startRow = static_cast<int32_t>(std::min(r1, r2));
  r.endRow = static_cast<int32_t>(std::max(r1, r2));
  r.hasEnd = hasEnd;
  r.colsReversed = c1 > c2;
  r.rowsReversed = r1 > r2;
}

// The first reference of a defined name on the sheet at `sheetIndex`: a
// name local to that sheet first, then one of the whole book; a name whose
// reference lies on another sheet does not count.
bool FindNameOnSheet(cf::IReferenceLookup* lookup, int32_t sheetIndex, std::u16string_view name, cf::NameRef& ref) {
  if (!lookup || name.empty()) return false;
  const int32_t sheetId = lookup->GetSheetIdAt(sheetIndex);
  if (sheetId < 0) return false;
  for (const int32_t local : {sheetIndex, int32_t{-1}}) {
    if (lookup->FindNameRef(name, local, ref) && ref.sheetId == sheetId) return true;
  }
  return false;
}

}  // namespace

namespace cf {

void ParseRefOffset(std::u16string_view text, int32_t& dx, int32_t& dy) {
  dx = 0;
  dy = 0;
  const size_t mark = text.find(kOffsetMark);
  if (mark == npos) return;
  const std::u16string_view rest = text.substr(mark + kOffsetMark.size());
  const size_t colon = rest.find(u':');
  if (colon == npos) return;
  dx = ParseClampedNumber(rest.substr(0, colon));
  const std::u16string_view second = rest.substr(colon + 1);
  const size_t close = second.find(u']');
  if (close != npos) dy = ParseClampedNumber(second.substr(0, close));
}

ResolvedRef ResolveRefItem(std::u16string_view text, size_t pos, std::u16string_view keyword, IReferenceLookup* lookup,
                           int32_t sheetIndex) {
  ResolvedRef r;
  if (pos > text.size()) return r;
  const std::u16string_view rest = text.substr(pos);
  ParseRefOffset(rest, r.dx, r.dy);
  const size_t comma = rest.find(u',');
  if (comma != npos) r.next = pos + comma + 1;
  const std::u16string_view item = rest.substr(0, std::min(comma, rest.find(kOffsetMark)));

  if (!keyword.empty() && item.substr(0, keyword.size()) == keyword) {
    r.kind = ResolvedRef::kVariable;
    r.name = item;
    return r;
  }
  // Each corner must read as a cell; anything else may be a defined name.
  int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
  if (ParseRangeRef(item, c1, r1, c2, r2) && c1 >= 0 && r1 >= 0) {
    PlaceRange(r, c1, r1, c2, r2, item.find(u':') != npos);
    return r;
  }
  NameRef ref;
  if (FindNameOnSheet(lookup, sheetIndex, item, ref)) {
    PlaceRange(r, ref.col1, ref.row1, ref.col2 < 0 ? ref.col1 : ref.col2, ref.row2 < 0 ? ref.row1 : ref.row2, true);
  }
  return r;
}

std::u16string CellText(int32_t col, int32_t row) {
  if (col < 0 || row < 0) return {};
  return CellRefText(col, row).Wide();
}

}  // namespace cf

// ---------------------------------------------------------------------------
// Resolving against the current book

cf::ResolvedRef CXlsObject::ResolveRef(std::u16string_view text, size_t pos) const {
  const BookHandle* handle = m_state.current;
  cf::IReferenceLookup* lookup = handle ? handle->book.get() : nullptr;
  return cf::ResolveRefItem(text, pos, m_state.keyword, lookup, handle ? handle->sheetNo : 0);
}

int CXlsObject::FirstVariableCell(std::u16string_view name, int32_t dx, int32_t dy, int32_t& col, int32_t& row) const {
  const BookHandle* handle = m_state.current;
  int32_t first = 0, count = 0;
  if (!handle || !handle->book || !handle->book->FindVariable(handle->sheetNo, name, first, count) || count <= 0)
    return errNotVariable;
  cf::VariablePlace place;
  for (int32_t i = first; i < first + count; ++i) {
    if (!handle->book->GetVariablePlace(handle->sheetNo, i, place) || !place.isCell) continue;
    const int64_t c = int64_t{place.column} + dx, r = int64_t{place.row} + dy;
    if (!OnSheet(c, r)) return errLocate;
    col = static_cast<int32_t>(c);
    row = static_cast<int32_t>(r);
    return 0;
  }
  return kOnlyTextBoxes;
}

int CXlsObject::GetCurrentRange(RECT& range, bool asWritten) {
  const cf::ResolvedRef r = ResolveRef(m_state.reference, 0);
  if (r.kind == cf::ResolvedRef::kRange) {
    range = {r.startCol, r.startRow, r.endCol, r.endRow};
    if (asWritten && r.colsReversed) std::swap(range.left, range.right);
    if (asWritten && r.rowsReversed) std::swap(range.top, range.bottom);
    return 0;
  }
  if (r.kind == cf::ResolvedRef::kInvalid) return errLocate;
  if (const int err = CheckSheet()) return err == errNotOpen ? errSheetNo : err;
  int32_t col = -1, row = -1;
  const int err = FirstVariableCell(r.name, r.dx, r.dy, col, row);
  if (err == kOnlyTextBoxes) return errLocate;
  if (err) return err;
  range = {col, row, col, row};
  return 0;
}

int CXlsObject::WalkReference(const RangeVisitor& onRange, const VariableVisitor& onVariable, int missingVariable) {
  // A copy: a visitor may set another reference.
  const std::u16string text = m_state.reference;
  const BookHandle* handle = m_state.current;
  IBookModel* book = handle ? handle->book.get() : nullptr;
  size_t pos = 0;
  for (;;) {
    const cf::ResolvedRef r = ResolveRef(text, pos);
    int err = 0;
    if (r.kind == cf::ResolvedRef::kRange) {
      if (onRange) err = onRange(r.startCol, r.startRow, r.endCol, r.endRow);
    } else if (r.kind == cf::ResolvedRef::kInvalid) {
      err = errLocate;
    } else {
      int32_t first = 0, count = 0;
      if (!book || !book->FindVariable(handle->sheetNo, r.name, first, count) || count <= 0) {
        err = missingVariable;
      }
      cf::VariablePlace place;
      for (int32_t i = first; err == 0 && i < first + count; ++i) {
        if (!book->GetVariablePlace(handle->sheetNo, i, place)) continue;
        VariableTarget target{i, -1, -1, place.isCell};
        if (place.isCell) {
          const int64_t c = int64_t{place.column} + r.dx, row = int64_t{place.row} + r.dy;
          if (!OnSheet(c, row)) {
            err = errLocate;
            break;
          }
          target.column = static_cast<int32_t>(c);
          target.row = static_cast<int32_t>(row);
        }
        if (onVariable) err = onVariable(target);
      }
    }
    if (err) return err;
    if (r.next == npos) return 0;
    pos = r.next;
  }
}

// ---------------------------------------------------------------------------
// Methods

HRESULT CXlsObject::Cell(const WCHAR* pszCell, INT x, INT y) {
  // Bounded: a text longer than a reference can be is not read to its end.
  size_t length = 0;
  while (pszCell && length <= cf::kMaxReferenceLength && pszCell[length]) ++length;
  std::u16string text(pszCell ? pszCell : u"", length);
  if (x != 0 || y != 0) {
    const std::string suffix = "_[" + std::to_string(x) + ":" + std::to_string(y) + "]";
    text.append(suffix.begin(), suffix.end());
  }
  if (text.size() > cf::kMaxReferenceLength) {
    // No reference at all, so that the next write fails instead of using
    // a cut text.
    m_state.reference.clear();
    return StoreError(errParam);
  }
  m_state.reference = std::move(text);
  return S_OK;
}

HRESULT CXlsObject::Pos(INT sx, INT sy, INT ex, INT ey) {
  std::u16string text = cf::CellText(sx, sy);
  if (!text.empty() && ex != -1) {
    const std::u16string end = cf::CellText(ex, ey);
    text = end.empty() ? std::u16string() : text + u":" + end;
  }
  m_state.reference = text;
  return text.empty() ? StoreError(errLocate) : S_OK;
}

HRESULT CXlsObject::GetCurrentPos(INT* px, INT* py) {
  if (!px || !py) return StoreError(errParam);
  const cf::ResolvedRef r = ResolveRef(m_state.reference, 0);
  if (r.kind == cf::ResolvedRef::kRange) {
    *px = r.startCol;
    *py = r.startRow;
    return S_OK;
  }
  if (r.kind == cf::ResolvedRef::kInvalid) {
    *px = *py = -1;
    return errLocate;
  }
  if (const int err = CheckSheet()) return StoreError(err);
  const int err = FirstVariableCell(r.name, r.dx, r.dy, *px, *py);
  return err == kOnlyTextBoxes ? S_OK : err;
}

HRESULT CXlsObject::GetNthRange(INT n, RECT* prc) {
  if (!CurrentSheet()) return StoreError(errSheetNo);
  if (!prc) return StoreError(errParam);
  if (n < 0) return 1;
  size_t pos = 0;
  cf::ResolvedRef r;
  for (INT i = 0;; ++i) {
    r = ResolveRef(m_state.reference, pos);
    if (i == n) break;
    if (r.next == npos) return 1;  // the list has no item n
    pos = r.next;
  }
  if (r.kind == cf::ResolvedRef::kInvalid) return errLocate;
  if (r.kind == cf::ResolvedRef::kRange) {
    *prc = {r.startCol, r.startRow, r.hasEnd ? r.endCol : -1, r.hasEnd ? r.endRow : -1};
    return S_OK;
  }
  int32_t col = -1, row = -1;
  const int err = FirstVariableCell(r.name, r.dx, r.dy, col, row);
  if (err == 0) *prc = {col, row, -1, -1};
  return err == kOnlyTextBoxes ? S_OK : err;
}

HRESULT CXlsObject::CellToPos(const WCHAR* pszCell, RECT* prc) {
  if (!prc) return StoreError(errParam);
  size_t length = 0;
  while (pszCell && length <= cf::kMaxReferenceLength && pszCell[length]) ++length;
  const cf::ResolvedRef r = ResolveRef(std::u16string_view(pszCell ? pszCell : u"", length), 0);
  *prc = {-1, -1, -1, -1};
  if (r.kind == cf::ResolvedRef::kRange)
    *prc = {r.startCol, r.startRow, r.hasEnd ? r.endCol : -1, r.hasEnd ? r.endRow : -1};
  return StoreError(0);
}

HRESULT CXlsObject::VarCheck(BSTR pszVarName, LONG* pVal) {
  if (const int err = CheckSheet()) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  int32_t first = 0, count = 0;
  const BookHandle& handle = *m_state.current;
  *pVal = handle.book->FindVariable(handle.sheetNo, cf::BstrView(pszVarName), first, count) && count > 0 ? -1 : 0;
  return StoreError(0);
}

HRESULT CXlsObject::GetVarNamePos(BSTR strVarName, INT* cx, INT* cy, INT nIndex) {
  if (!cx || !cy) return StoreError(errParam);
  *cx = *cy = -1;
  if (const int err = CheckSheet()) return StoreError(err);
  const BookHandle& handle = *m_state.current;
  int32_t first = 0, count = 0;
  cf::VariablePlace place;
  if (!handle.book->FindVariable(handle.sheetNo, cf::BstrView(strVarName), first, count) || nIndex < 0 ||
      nIndex >= count || !handle.book->GetVariablePlace(handle.sheetNo, first + nIndex, place))
    return StoreError(errVarPoint);
  *cx = place.column;
  *cy = place.row;
  return StoreError(0);
}

HRESULT CXlsObject::GetNamePos(BSTR strName, INT* cx, INT* cy) {
  if (!cx || !cy) return StoreError(errParam);
  *cx = *cy = -1;
  if (const int err = CheckSheet()) return StoreError(err);
  const BookHandle& handle = *m_state.current;
  cf::NameRef ref;
  if (FindNameOnSheet(handle.book.get(), handle.sheetNo, cf::BstrView(strName), ref)) {
    *cx = ref.col1;
    *cy = ref.row1;
  }
  return StoreError(0);
}
