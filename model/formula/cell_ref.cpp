// A1 references and sheet names: the bounded parse every position read from
// a file goes through, their A1 texts, and the rules for sheet names.
#include "model/formula/cell_ref.h"

#include <algorithm>

using cf::kBothRelative;
using cf::kColumnRelative;
using cf::kLastColumn;
using cf::kLastRow;
using cf::kRowRelative;

namespace {

// ---------------------------------------------------------------------------
// Position parsing

// Parses one position of `text` up to its end or a ":" and returns the
// index where it stopped, or npos when the text is not a valid position.
template <typename Char>
size_t ParsePosition(std::basic_string_view<Char> text, int32_t& col, int32_t& row, int32_t& flags) {
  constexpr size_t kBad = std::basic_string_view<Char>::npos;
  const size_t n = text.size();
  size_t i = 0;
  // Both parts start as relative; a "$" clears the bit of the part it precedes.
  flags = kBothRelative;
  bool colDollar = false;
  if (i < n && text[i] == '$') {
    colDollar = true;
    ++i;
  }
  int32_t letters = 0;
  int32_t colValue = 0;
  while (i < n) {
    Char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<Char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // Letters are base-26 digits with A = 1 and no zero: "AB" gives 1 * 26 + 2 = 28, column index
    // 27. "XFD" gives 24 * 676 + 6 * 26 + 4 = 16384, the last value allowed. Since the check
    // follows each letter, the value never exceeds 16384 * 26 + 26 and cannot overflow however
    // long the text is.
    colValue = colValue * 26 + (c - 'A' + 1);
    if (colValue > kLastColumn + 1) return kBad;  // past XFD: stop before the value can grow further
    ++letters;
    ++i;
  }
  if (letters == 0 && colDollar) {
    // A "$" with no letters after it belongs to the row ("$7").
    colDollar = false;
    // Steps back onto the "$" so that the row part below reads it. For "$7" the index returns to
    // 0, the row bit is cleared and 7 is parsed; "$$7" fails at its second "$".
    --i;
  }
  if (colDollar) flags &= ~kColumnRelative;
  // Letters followed by the end or ":" are a bare column: "$C" gives column 2 and row -1, with the
  // row bit left set.
  if (letters > 0 && (i == n || text[i] == ':')) {
    col = colValue - 1;
    row = -1;
    return i;
  }
  if (i < n && text[i] == '$') {
    flags &= ~kRowRelative;
    ++i;
  }
  // This refuses a missing row number as well, such as "$" alone or "A$", along with "A0" and
  // "A01".
  if (i >= n || text[i] < '1' || text[i] > '9') return kBad;  // no leading zero
  int32_t rowValue = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    rowValue = rowValue * 10 + (text[i] - '0');
    if (rowValue > kLastRow + 1) return kBad;  // refused as soon as it passes 1048576
    ++i;
  }
  if (i < n && text[i] != ':') return kBad;
  // Without letters the position is a bare row: "7" gives column -1 and row 6. Columns and rows
  // leave here zero-based.
  col = letters > 0 ? colValue - 1 : -1;
  row = rowValue - 1;
  return i;
}

template <typename Char>
bool ParseCellRefImpl(std::basic_string_view<Char> text, int32_t& col, int32_t& row, int32_t* flags) {
  // Parsing goes into locals, so the caller's variables keep their values on failure. Success does
  // not mean a full cell: a bare column has row -1 and a bare row has column -1, and callers that
  // need a cell must test for that.
  int32_t c = 0, r = 0, f = 0;
  if (ParsePosition(text, c, r, f) == std::basic_string_view<Char>::npos) return false;
  col = c;
  row = r;
  if (flags) *flags = f;
  return true;
}

// The kind of a parsed position: 0 cell, 1 bare column, 2 bare row.
int PositionKind(int32_t col, int32_t row) { return row < 0 ? 1 : (col < 0 ? 2 : 0); }

template <typename Char>
bool ParseRangeRefImpl(std::basic_string_view<Char> text, int32_t& col1, int32_t& row1, int32_t& col2,
                       int32_t& row2, int32_t* flags1, int32_t* flags2) {
  constexpr size_t kBad = std::basic_string_view<Char>::npos;
  int32_t c1 = 0, r1 = 0, f1 = 0, c2 = 0, r2 = 0, f2 = 0;
  const size_t stop = ParsePosition(text, c1, r1, f1);
  if (stop == kBad) return false;
  if (stop == text.size()) {
    // A single position stands for a range of itself: "B3" gives the same corner and flags twice.
    c2 = c1;
    r2 = r1;
    f2 = f1;
  } else {
    // `stop` is the index of the ":" here; for "B3:D9" it is 2 and the second part is "D9". An
    // empty second part, as in "B3:", fails in ParsePosition.
    const std::basic_string_view<Char> second = text.substr(stop + 1);
    if (ParsePosition(second, c2, r2, f2) != second.size()) return false;  // also refuses a second ":"
    // Both ends must be of one kind: "A:C" and "2:5" pass, "A1:C" does not. The corners keep the
    // order they were written in; NormalizeRange sorts them.
    if (PositionKind(c1, r1) != PositionKind(c2, r2)) return false;
  }
  col1 = c1;
  row1 = r1;
  col2 = c2;
  row2 = r2;
  if (flags1) *flags1 = f1;
  if (flags2) *flags2 = f2;
  return true;
}

// ---------------------------------------------------------------------------
// Sheet-name folding

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr char16_t kHalfWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// Tells whether the voiced form sits right behind this full-width kana. From U+30AB to U+30C2 the
// plain kana have odd codes; the small U+30C3 in between shifts the rest to even ones, up to
// U+30C8. From U+30CF to U+30DB kana come in threes: plain, voiced, semi-voiced.
bool TakesVoicedMark(char16_t kana) {
  return (kana >= 0x30AB && kana <= 0x30C8 && kana != 0x30C3 && (kana <= 0x30C2 ? kana % 2 == 1 : kana % 2 == 0)) ||
         (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0);
}
// Only the groups of three have a semi-voiced form, two codes behind the plain kana.
bool TakesSemiVoicedMark(char16_t kana) { return kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0; }

// Full-width ASCII forms and the ideographic space as their ASCII characters.
char16_t NarrowAscii(char16_t c) {
  // The two blocks run in parallel at a fixed distance: U+FF21 minus 0xFEE0 is 0x41, "A".
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char16_t>(c - 0xFEE0);
  if (c == 0x3000) return u' ';
  return c;
}

// Kept apart from NarrowAscii because the results are not ASCII: the sheet-name checks call only
// NarrowAscii, while FoldAt applies both for comparing.
char16_t NarrowOther(char16_t c) {
  switch (c) {
    case 0xFFE0: return 0x00A2;
    case 0xFFE1: return 0x00A3;
    case 0xFFE2: return 0x00AC;
    case 0xFFE3: return 0x00AF;
    case 0xFFE4: return 0x00A6;
    case 0xFFE5: return 0x00A5;
    case 0xFFE6: return 0x20A9;
    default: return c;
  }
}

// Folds towards upper case by fixed ranges, independent of any locale; a character outside them
// comes back unchanged.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 0x20) : c;
  // U+00F7, the division sign, lies among the lower-case letters but has no upper-case partner.
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  // Here upper case is even and lower case the next odd code, so clearing the lowest bit folds:
  // U+0101 becomes U+0100. U+0130 and U+0131, the dotted and dotless i, are left out because they
  // are not such a pair.
  if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
    return static_cast<char16_t>(c & ~1u);
  // In these ranges the parity is reversed: upper case is odd, so U+013A becomes U+0139.
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
    return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
  // The final sigma U+03C2 folds to the same capital as U+03C3; subtracting 0x20 would give
  // U+03A2, which is no letter.
  if (c >= 0x03B1 && c <= 0x03C9) return c == 0x03C2 ? char16_t(0x03A3) : static_cast<char16_t>(c - 0x20);
  if (c == 0x03AC) return 0x0386;
  if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 0x25);
  if (c == 0x03CC) return 0x038C;
  if (c == 0x03CD || c == 0x03CE) return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF)) return static_cast<char16_t>(c & ~1u);
  return c;
}

// ---------------------------------------------------------------------------
// Sheet-name checks

bool IsForbiddenInName(char16_t c) {
  return c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']';
}

bool NeedsQuoting(char16_t c) {
  static constexpr std::u16string_view kSpecial = u" !\"#$%&'()+,-.;<=>@^`{|}~";
  // Control characters are quoted too (unquoted they would end the name), and
  // so is U+2019, which reads like an apostrophe.
  return c < 0x20 || c == 0x2019 || kSpecial.find(c) != std::u16string_view::npos;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// "R", "C", "R1", "C1", "RC", "R1C", "RC1", "R1C1" (any case): a name that an
// R1C1 reader would take for a reference.
bool ReadsAsR1C1(std::u16string_view s) {
  // The digits are optional and their value is not checked, so "R99999999" counts as well. A name
  // such as "Row5" fails because "o" is left over. `any` keeps the empty string from passing.
  size_t i = 0;
  bool any = false;
  if (i < s.size() && (s[i] == 'R' || s[i] == 'r')) {
    any = true;
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'C' || s[i] == 'c')) {
    any = true;
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return any && i == s.size();
}

// Expects a column already checked against the limit, so three letters suffice. Letters come out
// last first: column 27 gives v = 28, then "B", then v = 1 and "A", written as "AB". The v - 1 is
// needed because there is no zero digit: column 25 must give "Z" and stop.
void AppendColumnLetters(int32_t col, char* out, uint8_t& length) {
  char letters[3];
  int n = 0;
  int32_t v = col + 1;
  while (v > 0 && n < 3) {
    const int32_t rem = (v - 1) % 26;
    letters[n++] = static_cast<char>('A' + rem);
    v = (v - 1) / 26;
  }
  while (n > 0) out[length++] = letters[--n];
}

}  // namespace

// ---------------------------------------------------------------------------
// Sheet names (namespace cf)

namespace cf {

namespace {

// The folded character at name[i]; returns the index after what it used
// (a half-width kana and its voiced mark count as one character).
size_t FoldAt(std::u16string_view name, size_t i, char16_t& folded) {
  // The caller must pass i below the size. At least one unit is used each time, so loops over a
  // name always advance.
  char16_t c = NarrowOther(NarrowAscii(name[i++]));
  if (c >= 0xFF61 && c <= 0xFF9F) {
    c = kHalfWidthKana[c - 0xFF61];
    const char16_t next = i < name.size() ? name[i] : 0;
    // U+FF76 followed by U+FF9E becomes U+30AB and then U+30AC, the same as the full-width letter.
    // U+30A6 is handled by itself because its voiced form, U+30F4, is not the next code. A mark
    // that does not fit is left for the next call and folds as its own character.
    if (next == 0xFF9E && (TakesVoicedMark(c) || c == 0x30A6)) {
      c = c == 0x30A6 ? char16_t(0x30F4) : static_cast<char16_t>(c + 1);
      ++i;
    } else if (next == 0xFF9F && TakesSemiVoicedMark(c)) {
      c = static_cast<char16_t>(c + 2);
      ++i;
    }
  }
  // Case comes last, since a full-width letter is only recognised by FoldCase once narrowed:
  // U+FF41 becomes "a", then "A".
  folded = FoldCase(c);
  return i;
}

}  // namespace

// Two names have equal keys exactly when SheetNamesEqual holds, as both fold through FoldAt. The
// key can be shorter than the name and is meant for comparing, not for display.
std::u16string SheetNameKey(std::u16string_view name) {
  std::u16string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    char16_t c;
    i = FoldAt(name, i, c);
    key.push_back(c);
  }
  return key;
}

bool SheetNamesEqual(std::u16string_view a, std::u16string_view b) {
  // Each name needs its own index: a half-width kana with its mark uses two units where the
  // full-width form uses one. For the same reason, different lengths do not rule out equality.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char16_t ca, cb;
    i = FoldAt(a, i, ca);
    j = FoldAt(b, j, cb);
    if (ca != cb) return false;
  }
  return i == a.size() && j == b.size();
}

std::u16string UnquoteSheetName(std::u16string_view text) {
  // The size test keeps a lone apostrophe from being taken as both opening and closing quote.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
  std::u16string name;
  name.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    name.push_back(text[i]);
    // One apostrophe of each doubled pair is skipped, also in text without outer quotes: 'It''s'
    // gives It's.
    if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
  }
  return name;
}

}  // namespace cf

// ---------------------------------------------------------------------------
// Positions and ranges

bool ParseCellRef(std::u16string_view text, int32_t& col, int32_t& row, int32_t* flags) {
  return ParseCellRefImpl(text, col, row, flags);
}

bool ParseCellRef(std::string_view text, int32_t& col, int32_t& row, int32_t* flags) {
  return ParseCellRefImpl(text, col, row, flags);
}

bool ParseRangeRef(std::u16string_view text, int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2,
                   int32_t* flags1, int32_t* flags2) {
  return ParseRangeRefImpl(text, col1, row1, col2, row2, flags1, flags2);
}

bool ParseRangeRef(std::string_view text, int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2,
                   int32_t* flags1, int32_t* flags2) {
  return ParseRangeRefImpl(text, col1, row1, col2, row2, flags1, flags2);
}

// All checks come before the swaps, so a refused range is left untouched. Bare columns and rows
// from ParseRangeRef carry -1 and are refused. Columns and rows are sorted separately: C1:A5
// becomes A1:C5.
bool NormalizeRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) {
  if (col1 < 0 || row1 < 0 || col2 < 0 || row2 < 0) return false;
  if (col1 > kLastColumn || col2 > kLastColumn || row1 > kLastRow || row2 > kLastRow) return false;
  if (col1 > col2) std::swap(col1, col2);
  if (row1 > row2) std::swap(row1, row2);
  return true;
}

// The corners are copies, so sorting them does not reach the caller. A single cell is still
// written with both corners, as in "B3:B3"; an invalid range gives an empty string.
std::u16string FormatRangeRef(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  if (!NormalizeRange(col1, row1, col2, row2)) return {};
  std::u16string text;
  CellRefText(col1, row1).AppendTo(text);
  text.push_back(':');
  CellRefText(col2, row2).AppendTo(text);
  return text;
}

std::u16string FormatColRef(int32_t col, bool relative) {
  if (col < 0 || col > kLastColumn) return {};
  // Row -1 leaves the row out. Passing only the row bit means the column is not relative, which
  // writes the "$": column 2 gives "C" or "$C".
  return CellRefText(col, -1, relative ? kBothRelative : kRowRelative).Wide();
}

CellRefText::CellRefText(int32_t col, int32_t row, int32_t flags) {
  m_text[0] = 0;
  // One coordinate may be -1 and is then left out, but not both. The limits also bound the length:
  // the longest text, "$XFD$1048576", has 12 characters plus the terminator.
  if (col < -1 || col > kLastColumn || row < -1 || row > kLastRow || (col < 0 && row < 0)) return;
  if (col >= 0) {
    if (!(flags & kColumnRelative)) m_text[m_length++] = '$';
    AppendColumnLetters(col, m_text, m_length);
  }
  if (row >= 0) {
    if (!(flags & kRowRelative)) m_text[m_length++] = '$';
    char digits[8];
    int n = 0;
    for (int32_t v = row + 1; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) m_text[m_length++] = digits[--n];
  }
  m_text[m_length] = 0;
}

std::u16string CellRefText::Wide() const {
  std::u16string text;
  AppendTo(text);
  return text;
}

void CellRefText::AppendTo(std::u16string& out) const {
  for (uint8_t i = 0; i < m_length; ++i) out.push_back(static_cast<char16_t>(m_text[i]));
}

bool RangesOverlap(int32_t aCol1, int32_t aRow1, int32_t aCol2, int32_t aRow2, int32_t bCol1, int32_t bRow1,
                   int32_t bCol2, int32_t bRow2) {
  // The corners are inclusive and must already be ordered. A1:B2 and B2:C3 overlap in B2; A1:B2
  // and C1:D2 do not, since column 1 is less than column 2.
  return aCol1 <= bCol2 && bCol1 <= aCol2 && aRow1 <= bRow2 && bRow1 <= aRow2;
}

// ---------------------------------------------------------------------------
// Sheet names

const char* SheetNameProblem(std::u16string_view name) {
  // Must come first, because front() and back() below need at least one character.
  if (name.empty()) return "the name is empty";
  if (name.size() > cf::kMaxSheetNameLength) return "the name is longer than 31 characters";
  // Full-width forms count as the characters they stand for.
  for (char16_t c : name)
    if (IsForbiddenInName(NarrowAscii(c))) return "the name holds one of : \\ / ? * [ ]";
  // U+2019 counts as an apostrophe only at the ends; inside a name it is allowed and merely calls
  // for quoting.
  const auto isQuote = [](char16_t c) { return c == '\'' || c == 0x2019; };
  if (isQuote(NarrowAscii(name.front())) || isQuote(NarrowAscii(name.back())))
    return "the name begins or ends with an apostrophe";
  return nullptr;
}

// Returns 0 for an invalid name, 1 for one that can stand unquoted and 2 for one that needs
// quotes. The tests run on a narrowed copy, so a full-width digit at the front asks for quotes
// just as an ASCII one does.
int CheckSheetName(std::u16string_view name) {
  if (SheetNameProblem(name)) return 0;
  std::u16string narrow(name);
  for (char16_t& c : narrow) c = NarrowAscii(c);
  if (IsDigit(narrow.front())) return 2;
  for (char16_t c : narrow)
    if (NeedsQuoting(c)) return 2;
  int32_t col = 0, row = 0;
  // "AB12" would read as a cell and needs quotes. "Tax" also parses, as a bare column, but has row
  // -1 and passes this test.
  if (ParseCellRef(std::u16string_view(narrow), col, row) && row >= 0) return 2;
  if (ReadsAsR1C1(narrow)) return 2;
  return 1;
}

std::u16string QuoteSheetName(std::u16string_view name) {
  // UnquoteSheetName turns either result back into the name: It's becomes 'It''s', and a name
  // returned as it stands holds no apostrophe. An invalid name gives an empty string, which
  // callers must not take for a reference.
  switch (CheckSheetName(name)) {
    case 1:
      return std::u16string(name);
    case 2: {
      std::u16string quoted;
      quoted.reserve(name.size() + 4);
      quoted.push_back('\'');
      for (char16_t c : name) {
        quoted.push_back(c);
        if (c == '\'') quoted.push_back('\'');  // U+2019 is an ordinary character here
      }
      quoted.push_back('\'');
      return quoted;
    }
    default:
      return {};
  }
}

bool ContainsAnyOf(std::u16string_view text, std::u16string_view set) {
  return text.find_first_of(set) != std::u16string_view::npos;
}

namespace cf {

bool ParseColumnLetters(std::u16string_view text, int32_t& col) {
  // The letter test shuts out "$", ":" and digits, which ParseCellRef would accept; ParseCellRef
  // then adds the column limit, so "XFD" passes and "XFE" does not. `col` is written only on
  // success.
  if (text.empty() || text.size() > 3) return false;
  for (char16_t ch : text)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
  int32_t c = 0, r = 0;
  if (!ParseCellRef(text, c, r) || r != -1) return false;  // letters only: a bare column
  col = c;
  return true;
}

}  // namespace cf
