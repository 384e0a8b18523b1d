// The reference resolver: items of a reference text to cell ranges and
// variables, against whatever book the lookup answers for.
#include "engine/reference_resolver.h"

#include <algorithm>
#include <limits>
#include <string>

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

// Corners moved by the offset into `r`, in order; invalid when a corner
// leaves the sheet.
void PlaceRange(cf::ResolvedRef& r, int64_t c1, int64_t r1, int64_t c2, int64_t r2, bool hasEnd) {
  c1 += r.dx;
  c2 += r.dx;
  r1 += r.dy;
  r2 += r.dy;
  if (!cf::IsOnSheet(c1, r1) || !cf::IsOnSheet(c2, r2)) return;
  r.kind = cf::ResolvedRef::kRange;
  r.startCol = static_cast<int32_t>(std::min(c1, c2));
  r.endCol = static_cast<int32_t>(std::max(c1, c2));
  r.startRow = static_cast<int32_t>(std::min(r1, r2));
  r.endRow = static_cast<int32_t>(std::max(r1, r2));
  r.hasEnd = hasEnd;
  r.colsReversed = c1 > c2;
  r.rowsReversed = r1 > r2;
}

}  // namespace

namespace cf {

bool IsOnSheet(int64_t col, int64_t row) { return col >= 0 && col <= kLastColumn && row >= 0 && row <= kLastRow; }

bool FindNameOnSheet(IReferenceLookup* lookup, int32_t sheetIndex, std::u16string_view name, NameRef& ref) {
  if (!lookup || name.empty()) return false;
  const int32_t sheetId = lookup->GetSheetIdAt(sheetIndex);
  if (sheetId < 0) return false;
  for (const int32_t local : {sheetIndex, int32_t{-1}}) {
    if (lookup->FindNameRef(name, local, ref) && ref.sheetId == sheetId) return true;
  }
  return false;
}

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
