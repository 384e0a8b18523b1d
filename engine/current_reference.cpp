// The engine's current reference: the methods that set and read it, its
// items resolved against the current book, and the item walk that every
// writing method shares.
#include <string>
#include <utility>

#include "engine/reference_resolver.h"
#include "engine/xls_object.h"

using cf::FindNameOnSheet;
using cf::IsOnSheet;

// ---------------------------------------------------------------------------
// Resolving against the current book

cf::ResolvedRef CXlsObject::ResolveRef(std::u16string_view text, size_t pos) const {
  // Without a current book the resolver runs with a null lookup and sheet 0. The text is resolved
  // anew on each call, so the result follows the book and sheet that are current at that moment.
  const BookHandle* handle = m_state.current;
  cf::IReferenceLookup* lookup = handle ? handle->book.get() : nullptr;
  return cf::ResolveRefItem(text, pos, m_state.keyword, lookup, handle ? handle->sheetNo : 0);
}

// Finds the first cell place of the variable and moves it by dx and dy. It writes col and row only
// when it returns 0; otherwise it returns errNotVariable, errLocate or kOnlyTextBoxes, and callers
// treat the last one differently.
int CXlsObject::FirstVariableCell(std::u16string_view name, int32_t dx, int32_t dy, int32_t& col, int32_t& row) const {
  const BookHandle* handle = m_state.current;
  int32_t first = 0, count = 0;
  if (!handle || !handle->book || !handle->book->FindVariable(handle->sheetNo, name, first, count) || count <= 0)
    return errNotVariable;
  cf::VariablePlace place;
  for (int32_t i = first; i < first + count; ++i) {
    if (!handle->book->GetVariablePlace(handle->sheetNo, i, place) || !place.isCell) continue;
    // Added in 64 bits because the offset comes from the reference text: column 5 with dx
    // 2147483647 gives 2147483652, which IsOnSheet can judge, where a 32-bit sum would overflow.
    const int64_t c = int64_t{place.column} + dx, r = int64_t{place.row} + dy;
    // The first cell place decides: when the offset takes it off the sheet the search ends, and
    // later places are not tried.
    if (!IsOnSheet(c, r)) return errLocate;
    col = static_cast<int32_t>(c);
    row = static_cast<int32_t>(r);
    return 0;
  }
  return kOnlyTextBoxes;
}

// Uses the first item of the reference and ignores the rest of a list. With asWritten the corners
// go back to the order of the text: startCol 1 and endCol 4 with colsReversed give left 4 and
// right 1, so such a caller must not assume left <= right.
int CXlsObject::GetCurrentRange(RECT& range, bool asWritten) {
  const cf::ResolvedRef r = ResolveRef(m_state.reference, 0);
  if (r.kind == cf::ResolvedRef::kRange) {
    range = {r.startCol, r.startRow, r.endCol, r.endRow};
    if (asWritten && r.colsReversed) std::swap(range.left, range.right);
    if (asWritten && r.rowsReversed) std::swap(range.top, range.bottom);
    return 0;
  }
  if (r.kind == cf::ResolvedRef::kInvalid) return errLocate;
  // A range has returned by now, so the sheet is checked only for a name. A book that is not open
  // is reported as errSheetNo here.
  if (const int err = CheckSheet()) return err == errNotOpen ? errSheetNo : err;
  int32_t col = -1, row = -1;
  const int err = FirstVariableCell(r.name, r.dx, r.dy, col, row);
  // A range needs a cell, so a variable found only in text boxes is an error here, while
  // GetCurrentPos and GetNthRange answer S_OK for it.
  if (err == kOnlyTextBoxes) return errLocate;
  if (err) return err;
  range = {col, row, col, row};
  return 0;
}

// Visits the items in the order of the text and stops at the first error; what the visitors did
// for earlier items stays done. missingVariable is the result for a name that is not a variable,
// and 0 lets the walk pass over it. Either visitor may be empty.
int CXlsObject::WalkReference(const RangeVisitor& onRange, const VariableVisitor& onVariable, int missingVariable) {
  // A copy: a visitor may set another reference.
  const std::u16string text = m_state.reference;
  // Handle and book are taken once, while ResolveRef reads m_state.current again for every item. A
  // visitor must therefore not close or switch the current book during the walk.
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
      // Without a book count stays 0, so the loop below does not touch the null pointer even when
      // missingVariable is 0.
      if (!book || !book->FindVariable(handle->sheetNo, r.name, first, count) || count <= 0) {
        err = missingVariable;
      }
      cf::VariablePlace place;
      for (int32_t i = first; err == 0 && i < first + count; ++i) {
        if (!book->GetVariablePlace(handle->sheetNo, i, place)) continue;
        // Column and row stay -1 for a text-box place; the visitor then has to go by the entry
        // number i. The offsets dx and dy apply to cells alone.
        VariableTarget target{i, -1, -1, place.isCell};
        if (place.isCell) {
          const int64_t c = int64_t{place.column} + r.dx, row = int64_t{place.row} + r.dy;
          if (!IsOnSheet(c, row)) {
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
    // Tested after the item was handled, so the last item of the list is visited too.
    if (r.next == std::u16string_view::npos) return 0;
    pos = r.next;
  }
}

// ---------------------------------------------------------------------------
// Methods

HRESULT CXlsObject::Cell(const WCHAR* pszCell, INT x, INT y) {
  // Bounded: a text longer than a reference can be is not read to its end.
  size_t length = 0;
  while (pszCell && length <= cf::kMaxReferenceLength && pszCell[length]) ++length;
  // The loop stops at kMaxReferenceLength + 1 characters at the latest, one more than allowed, so
  // a cut text still fails the length check below. A null pointer gives an empty text.
  std::u16string text(pszCell ? pszCell : u"", length);
  if (x != 0 || y != 0) {
    // The offset becomes part of the text: "B2" with x 1 and y -2 is kept as "B2_[1:-2]". It
    // counts towards the length limit, so a text that fits alone can fail with an offset.
    const std::string suffix = "_[" + std::to_string(x) + ":" + std::to_string(y) + "]";
    text.append(suffix.begin(), suffix.end());
  }
  if (text.size() > cf::kMaxReferenceLength) {
    // No reference at all, so that the next write fails instead of using
    // a cut text.
    m_state.reference.clear();
    return StoreError(errParam);
  }
  // Nothing is resolved here; a text that names no cell or variable shows up when a later method
  // uses the reference.
  m_state.reference = std::move(text);
  return S_OK;
}

HRESULT CXlsObject::Pos(INT sx, INT sy, INT ex, INT ey) {
  // An empty CellText marks a position that has no cell text. If either corner gives one, the
  // stored reference becomes empty and errLocate is returned, so the previous reference does not
  // stay in force. With ex -1 the result is a single cell and ey is not looked at.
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
  // An invalid reference gives -1 for both values, and errLocate is returned without going through
  // StoreError.
  if (r.kind == cf::ResolvedRef::kInvalid) {
    *px = *py = -1;
    return errLocate;
  }
  if (const int err = CheckSheet()) return StoreError(err);
  const int err = FirstVariableCell(r.name, r.dx, r.dy, *px, *py);
  // When the variable has only text-box places the call succeeds with *px and *py as the caller
  // left them.
  return err == kOnlyTextBoxes ? S_OK : err;
}

// Items count from 0, and the list is walked from its start on each call. The result 1 (S_FALSE)
// means there is no item n, which lets a caller loop until it appears.
HRESULT CXlsObject::GetNthRange(INT n, RECT* prc) {
  if (!CurrentSheet()) return StoreError(errSheetNo);
  if (!prc) return StoreError(errParam);
  if (n < 0) return 1;
  size_t pos = 0;
  cf::ResolvedRef r;
  for (INT i = 0;; ++i) {
    r = ResolveRef(m_state.reference, pos);
    if (i == n) break;
    if (r.next == std::u16string_view::npos) return 1;  // the list has no item n
    pos = r.next;
  }
  if (r.kind == cf::ResolvedRef::kInvalid) return errLocate;
  // A single cell gives right and bottom -1, which tells it apart from a range whose two corners
  // are the same cell.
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
  // Resolves the given text and leaves the current reference alone. A variable name or an invalid
  // text is no error: the rectangle then stays at four times -1.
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
  // CheckSheet has succeeded, which is what permits using the current handle and its book without
  // a null test here and in the two methods below.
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
  // nIndex counts from 0 among the places of this name, and first turns it into an entry number:
  // first 4 with nIndex 2 reads entry 6. The range test must come before GetVariablePlace, or the
  // entry of another name could be read. Text-box places are reported as well.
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
  // A name that is not found is no failure: the call succeeds and both values stay -1. For an area
  // the first corner is returned.
  if (FindNameOnSheet(handle.book.get(), handle.sheetNo, cf::BstrView(strName), ref)) {
    *cx = ref.col1;
    *cy = ref.row1;
  }
  return StoreError(0);
}
