// A1 references of cells and ranges, row and column numbers, and sheet names
// as formulas write them: parse, check, quote and format, and sheet-name
// comparison that ignores letter case and full-width versus half-width forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

// The sheet's last column (XFD) and last row (1048576), 0-based.
constexpr int32_t kLastColumn = 16383;
constexpr int32_t kLastRow = 1048575;

// Relative flags of a reference: bit 2 = the column is relative, bit 1 = the
// row is relative ("A1" 3, "A$1" 2, "$A1" 1, "$A$1" 0).
constexpr int32_t kColumnRelative = 2;
constexpr int32_t kRowRelative = 1;
constexpr int32_t kBothRelative = kColumnRelative | kRowRelative;

// The longest sheet name, in UTF-16 code units.
constexpr size_t kMaxSheetNameLength = 31;

// Sheet names compare equal here when they differ only in letter case or in
// full-width versus half-width forms ("sheet1", "SHEET1" and the full-width
// form of "Sheet1" are one name). Case is folded for ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic; half-width katakana count as their
// full-width forms, a following half-width voiced mark joining its kana.
bool SheetNamesEqual(std::u16string_view a, std::u16string_view b);
// The folded form behind SheetNamesEqual, for hash maps of sheet names.
std::u16string SheetNameKey(std::u16string_view name);

// The name inside a quoted formula prefix: the apostrophes around it removed
// (when both are there) and every doubled apostrophe read as one ("'It''s'"
// gives It's).
std::u16string UnquoteSheetName(std::u16string_view text);

}  // namespace cf

// Parses one A1 position: a cell ("B7", "$B$7", lower case accepted), a bare
// column ("B", "$B") or a bare row ("7", "$7"). The text ends at its end or
// at a ":" ("A1:B2" reads as A1). Column letters past XFD and rows past
// 1048576 are refused as soon as they are exceeded, so no value can wrap.
// On success sets the 0-based column and row (-1 for the missing part of a
// bare row or column) and the relative flags; on failure leaves them as
// they were.
bool ParseCellRef(std::u16string_view text, int32_t& col, int32_t& row, int32_t* flags = nullptr);
bool ParseCellRef(std::string_view text, int32_t& col, int32_t& row, int32_t* flags = nullptr);

// Parses "A1:B2" (two corners of the same kind: cells, bare columns "C:E"
// or bare rows "3:5") or a single position, which then gives both corners,
// its flags included. Outputs are set only on success.
bool ParseRangeRef(std::u16string_view text, int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2,
                   int32_t* flags1 = nullptr, int32_t* flags2 = nullptr);
bool ParseRangeRef(std::string_view text, int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2,
                   int32_t* flags1 = nullptr, int32_t* flags2 = nullptr);

// Orders the corners (first column <= last column, first row <= last row);
// false, leaving them as they were, when any coordinate is off the sheet.
bool NormalizeRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2);

// "B3:D10" of a range (normalised, relative); empty when a corner is off the
// sheet.
std::u16string FormatRangeRef(int32_t col1, int32_t row1, int32_t col2, int32_t row2);

// The letters of a column, "$" first when it is not relative; empty outside
// 0..16383.
std::u16string FormatColRef(int32_t col, bool relative);

// The A1 text of one position ("$XFD$1048576" at most): "$" before each
// absolute part, no letters for column -1 (a bare row), no digits for row -1
// (a bare column). Empty when a part is outside the sheet (or both are -1).
class CellRefText {
 public:
  CellRefText(int32_t col, int32_t row, int32_t flags = cf::kBothRelative);

  std::string_view View() const { return std::string_view(m_text, m_length); }
  const char* c_str() const { return m_text; }
  std::u16string Wide() const;
  bool Empty() const { return m_length == 0; }
  // Appends the text to a wide string without a temporary.
  void AppendTo(std::u16string& out) const;

 private:
  char m_text[14];
  uint8_t m_length = 0;
};

// True when two normalised ranges (first column, first row, last column,
// last row each) share a cell.
bool RangesOverlap(int32_t aCol1, int32_t aRow1, int32_t aCol2, int32_t aRow2, int32_t bCol1, int32_t bRow1,
                   int32_t bCol2, int32_t bRow2);

// Whether a sheet name may be used: 0 invalid (empty, longer than 31, one of
// : \ / ? * [ ] or their full-width forms, an apostrophe or U+2019 first or
// last), 1 valid and written bare in formulas, 2 valid but quoted in formulas
// (begins with a digit, holds a space or punctuation, or reads as an A1 cell,
// an A1 row or an R1C1 reference such as "R1C1", "R2" or "RC").
int CheckSheetName(std::u16string_view name);
// Which of those rules the name breaks, as a reason ("the name is empty",
// ...); null for a valid name.
const char* SheetNameProblem(std::u16string_view name);

// The name as a formula writes it before "!": bare, or between apostrophes
// with each apostrophe (U+0027 only) doubled; empty when the name is invalid.
std::u16string QuoteSheetName(std::u16string_view name);

// True when the text holds one of the characters of `set`.
bool ContainsAnyOf(std::u16string_view text, std::u16string_view set);

namespace cf {

// Column letters "A".."XFD" (either case) to the 0-based column.
bool ParseColumnLetters(std::u16string_view text, int32_t& col);

}  // namespace cf
