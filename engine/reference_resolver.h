// Reference texts of the engine: the cells that the next value, attribute,
// size or drawing call works on. A text is a list of items separated by ",";
// an item is an A1 cell or range ("B3", "$B$3", "b3:D7"), a template
// variable (the keyword and a name, "**TOTAL") or a defined name, each
// optionally moved by an offset suffix "_[dx:dy]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

// The longest reference text the engine keeps, in UTF-16 units.
constexpr size_t kMaxReferenceLength = 8191;
// The keyword of template variables until the host sets another.
constexpr char16_t kDefaultKeyword[] = u"**";
// The longest keyword.
constexpr size_t kMaxKeywordLength = 64;

// The first reference of a defined name: its sheet and corners (0-based;
// -1 for the missing part of a bare row or column).
struct NameRef {
  int32_t sheetId = -1;
  int32_t col1 = -1, row1 = -1, col2 = -1, row2 = -1;
};

// One entry of a template variable.
struct VariablePlace {
  int32_t column = -1;
  int32_t row = -1;
  // A cell position (a cell entry, or a text-box entry without its text
  // element); otherwise a text box.
  bool isCell = false;
};

// What the resolver asks of the open book.
class IReferenceLookup {
 public:
  virtual ~IReferenceLookup() = default;
  // The first reference of the defined name local to the sheet at index
  // `localSheet` (-1: a name of the whole book); false when there is no such
  // name or it holds no reference.
  virtual bool FindNameRef(std::u16string_view name, int32_t localSheet, NameRef& ref) = 0;
  // The sheetId of the sheet at that index, -1 when there is none.
  virtual int32_t GetSheetIdAt(int32_t index) = 0;
  // The entries of a variable of the sheet at `sheetIndex` (names compared
  // with ASCII case ignored): the first entry's index and the count, in
  // entry order (cells before text boxes, then by row and column); false
  // when the sheet has none.
  virtual bool FindVariable(int32_t sheetIndex, std::u16string_view name, int32_t& first, int32_t& count) = 0;
  // One entry by its index; false outside the list.
  virtual bool GetVariablePlace(int32_t sheetIndex, int32_t entry, VariablePlace& place) = 0;
};

// One resolved item.
struct ResolvedRef {
  enum Kind {
    kInvalid,   // no cell: malformed, a name that is not found or on another sheet, or off the sheet
    kRange,     // cells on the sheet
    kVariable,  // a template variable; its places come from the sheet
  };
  Kind kind = kInvalid;
  // kRange: the corners, start before end; without a second corner the end
  // is absent and equals the start.
  int32_t startCol = -1, startRow = -1, endCol = -1, endRow = -1;
  bool hasEnd = false;
  // The text wrote the columns (rows) the other way round, "C2:A2": a
  // drawing object placed on such a range is flipped.
  bool colsReversed = false, rowsReversed = false;
  // kVariable: the name (keyword included), a view into the resolved text.
  std::u16string_view name;
  // The offset of the item (also applied to a variable's places).
  int32_t dx = 0, dy = 0;
  // Where the next item begins in the text; npos after the last one.
  size_t next = std::u16string_view::npos;
};

// Is the position on the sheet? Positions are 64-bit, so that one moved by
// an offset cannot wrap.
bool IsOnSheet(int64_t col, int64_t row);

// The first reference of a defined name on the sheet at `sheetIndex`: a
// name local to that sheet first, then one of the whole book; a name whose
// reference lies on another sheet does not count.
bool FindNameOnSheet(IReferenceLookup* lookup, int32_t sheetIndex, std::u16string_view name, NameRef& ref);

// The offset suffix: the first "_[" of the text, then "dx:dy]". (0, 0)
// without "_[" or without ":" after it; dy is 0 without "]". The numbers are
// decimal with an optional sign; values beyond 32 bits are clamped (and
// then land off the sheet).
void ParseRefOffset(std::u16string_view text, int32_t& dx, int32_t& dy);

// Resolves the item that begins at `pos` of `text`. The offset suffix is
// looked for in the whole remaining text, so a suffix that a caller added to
// a whole list moves every item. An item ends at its first "," or "_["
// (whichever comes first). It is a variable when it begins with the keyword;
// an A1 item when each corner is a cell reference on the sheet; anything
// else is looked up as a defined name, first local to the sheet at
// `sheetIndex`, then of the whole book, and counts only when its first
// reference lies on that sheet. Positions are computed in 64 bits: an item
// whose cells leave the sheet (an offset included) is invalid.
ResolvedRef ResolveRefItem(std::u16string_view text, size_t pos, std::u16string_view keyword, IReferenceLookup* lookup,
                           int32_t sheetIndex);

// The A1 text of one cell ("A1", "XFD1048576"); empty off the sheet.
std::u16string CellText(int32_t col, int32_t row);

}  // namespace cf
