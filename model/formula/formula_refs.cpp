// The formula reference engine: tokenizer, range arithmetic for edits and
// copies, text rebuild, and the log of pending shifts.
#include "model/formula/formula_refs.h"

#include <algorithm>
#include <limits>

#include "model/formula/cell_ref.h"

using cf::kBothRelative;
using cf::kColumnRelative;
using cf::kLastColumn;
using cf::kLastRow;
using cf::kRowRelative;
using cf::kShiftChanged;
using cf::kShiftDeleted;
using cf::kShiftUnchanged;

namespace {

// ---------------------------------------------------------------------------
// Edits: the shift arguments decoded once, so every caller reads them alike

struct AxisEdit {
  enum Kind : uint8_t { kNone, kInsert, kDelete };
  Kind kind = kNone;
  int32_t pos = 0;
  int32_t count = 0;
};

struct Edit {
  AxisEdit col;
  AxisEdit row;
};

int32_t ClampCount(int64_t count, int32_t last) {
  return count > int64_t(last) + 1 ? last + 1 : static_cast<int32_t>(count);
}

// A count deletes its band (the column count wins over the row count); with
// both counts 0 a positive offset inserts and a negative one deletes the
// band that starts at the position, so both forms of a deletion agree.
Edit DecodeEdit(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                int32_t rowOffset) {
  Edit e;
  if (colCount != 0) {
    if (colCount > 0 && colPos >= 0) e.col = {AxisEdit::kDelete, colPos, ClampCount(colCount, kLastColumn)};
    return e;
  }
  if (rowCount != 0) {
    if (rowCount > 0 && rowPos >= 0) e.row = {AxisEdit::kDelete, rowPos, ClampCount(rowCount, kLastRow)};
    return e;
  }
  const auto axis = [](int32_t pos, int32_t offset, int32_t last) -> AxisEdit {
    if (offset == 0 || pos < 0) return {};
    if (offset > 0) return {AxisEdit::kInsert, pos, ClampCount(offset, last)};
    return {AxisEdit::kDelete, pos, ClampCount(-int64_t(offset), last)};
  };
  e.col = axis(colPos, colOffset, kLastColumn);
  e.row = axis(rowPos, rowOffset, kLastRow);
  return e;
}

// Insertion of `count` at `pos`: values at or after it move; a value pushed
// past the sheet's end stops at it and reports kShiftDeleted.
int InsertValue(int32_t pos, int32_t count, int32_t& value, int32_t last) {
  if (value < pos) return kShiftUnchanged;
  const int64_t moved = int64_t(value) + count;
  if (moved > last) {
    value = last;
    return kShiftDeleted;
  }
  value = static_cast<int32_t>(moved);
  return kShiftChanged;
}

// Deletion of the band [pos, pos + count) from the span a..b of one axis:
// a span wholly inside is deleted, one that overlaps shrinks, one after it
// moves back. Each end moves only when its own flag lets it.
int DeleteBand(int32_t pos, int32_t count, int32_t& a, int32_t& b, bool moveA, bool moveB) {
  int32_t* lo = &a;
  int32_t* hi = &b;
  bool moveLo = moveA, moveHi = moveB;
  if (a > b) {
    std::swap(lo, hi);
    std::swap(moveLo, moveHi);
  }
  if (!moveLo && !moveHi) return kShiftUnchanged;
  const int64_t end = int64_t(pos) + count;
  if (*hi < pos) return kShiftUnchanged;
  if (*lo >= pos && *hi < end) return kShiftDeleted;
  const int32_t newLo = *lo < pos ? *lo : (*lo >= end ? static_cast<int32_t>(*lo - count) : pos);
  const int32_t newHi = *hi >= end ? static_cast<int32_t>(*hi - count) : pos - 1;
  bool changed = false;
  if (moveLo && newLo != *lo) {
    *lo = newLo;
    changed = true;
  }
  if (moveHi && newHi != *hi) {
    *hi = newHi;
    changed = true;
  }
  return changed ? kShiftChanged : kShiftUnchanged;
}

int ShiftRangeByEdit(const Edit& e, int32_t& c1, int32_t& r1, int32_t f1, int32_t& c2, int32_t& r2, int32_t f2,
                     bool moveAbsolute) {
  const auto movable = [moveAbsolute](int32_t flags, int32_t bit) { return moveAbsolute || (flags & bit) != 0; };
  const bool hasCols = c1 >= 0 && c2 >= 0;  // a bare row has no column to move
  const bool hasRows = r1 >= 0 && r2 >= 0;  // a bare column has no row to move
  bool changed = false;
  if (e.col.kind == AxisEdit::kDelete && hasCols) {
    const int r = DeleteBand(e.col.pos, e.col.count, c1, c2, movable(f1, kColumnRelative),
                             movable(f2, kColumnRelative));
    if (r == kShiftDeleted) return kShiftDeleted;
    changed |= r == kShiftChanged;
  }
  if (e.row.kind == AxisEdit::kDelete && hasRows) {
    const int r = DeleteBand(e.row.pos, e.row.count, r1, r2, movable(f1, kRowRelative), movable(f2, kRowRelative));
    if (r == kShiftDeleted) return kShiftDeleted;
    changed |= r == kShiftChanged;
  }
  int corner1 = kShiftUnchanged, corner2 = kShiftUnchanged;
  if (e.col.kind == AxisEdit::kInsert && hasCols) {
    if (movable(f1, kColumnRelative)) corner1 = std::max(corner1, InsertValue(e.col.pos, e.col.count, c1, kLastColumn));
    if (movable(f2, kColumnRelative)) corner2 = std::max(corner2, InsertValue(e.col.pos, e.col.count, c2, kLastColumn));
  }
  if (e.row.kind == AxisEdit::kInsert && hasRows) {
    if (movable(f1, kRowRelative)) corner1 = std::max(corner1, InsertValue(e.row.pos, e.row.count, r1, kLastRow));
    if (movable(f2, kRowRelative)) corner2 = std::max(corner2, InsertValue(e.row.pos, e.row.count, r2, kLastRow));
  }
  if (corner1 == kShiftDeleted && corner2 == kShiftDeleted) return kShiftDeleted;
  changed |= corner1 != kShiftUnchanged || corner2 != kShiftUnchanged;
  return changed ? kShiftChanged : kShiftUnchanged;
}

// ---------------------------------------------------------------------------
// Character classes of the tokenizer

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that make up names, references, numbers and sheet names.
bool IsWordChar(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '.' ||
         c == '_' || c == '\\' || c == '?' || c >= 0x80;
}

bool IsUnitStart(char16_t c) { return IsWordChar(c) || c == '['; }

// What may follow a reference: an operator, a separator, a closing
// parenthesis or brace, a postfix "%", the spill "#", space or the end (0).
bool EndsReference(char16_t c) {
  static constexpr std::u16string_view kEnders = u"+-*/^&=<>,;)%}#:";
  return c == 0 || IsSpace(c) || kEnders.find(c) != std::u16string_view::npos;
}

char16_t AsciiUpper(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c; }

// Error literals; "#" followed by anything else is read as one opaque word.
constexpr std::u16string_view kErrorLiterals[] = {
    u"#GETTING_DATA", u"#EXTERNAL!", u"#UNKNOWN!", u"#BLOCKED!", u"#CONNECT!", u"#PYTHON!", u"#DIV/0!",
    u"#VALUE!",       u"#SPILL!",    u"#FIELD!",   u"#NAME?",    u"#NULL!",    u"#CALC!",   u"#BUSY!",
    u"#NUM!",         u"#REF!",      u"#N/A"};

// ---------------------------------------------------------------------------
// Tokenizer

struct Prefix {
  bool active = false;
  bool deletedSheet = false;  // "#REF!" written for a deleted sheet
  bool unresolved = false;
  bool is3D = false;
  int32_t start = 0;
  int32_t end = 0;  // after the "!"
  int32_t sheetId = -1;
  int32_t lastSheetId = -1;
};

class Tokenizer {
 public:
  Tokenizer(std::u16string_view text, const cf::ISheetNameLookup* book, std::vector<FormulaRefToken>& tokens)
      : m_t(text), m_n(static_cast<int32_t>(text.size())), m_book(book), m_tokens(tokens) {}

  void Run() {
    int32_t i = 0;
    while (i < m_n) {
      const char16_t c = m_t[i];
      if (IsSpace(c)) {  // a pending prefix survives spaces
        ++i;
      } else if (c == '"') {
        i = SkipString(i);
        m_pending = {};
      } else if (c == '\'') {
        bool closed = false;
        const int32_t j = SkipQuoted(i, closed);
        m_pending = {};
        if (closed && At(j) == '!') {
          SetQuotedPrefix(i, j);
          i = j + 1;
        } else {
          i = j;
        }
      } else if (c == '{') {
        i = SkipArray(i);
        m_pending = {};
      } else if (c == '#') {
        i = OnHash(i);
      } else if (IsUnitStart(c)) {
        i = OnUnit(i);
      } else {
        ++i;  // operators, parentheses, separators
        m_pending = {};
      }
    }
  }

 private:
  char16_t At(int32_t k) const { return k < m_n ? m_t[k] : 0; }

  int32_t SkipString(int32_t i) const {
    for (int32_t j = i + 1; j < m_n; ++j) {
      if (m_t[j] == '"') {
        if (At(j + 1) == '"') {
          ++j;
          continue;
        }
        return j + 1;
      }
    }
    return m_n;
  }

  // A quoted sheet name: up to the apostrophe not followed by another one.
  int32_t SkipQuoted(int32_t i, bool& closed) const {
    for (int32_t j = i + 1; j < m_n; ++j) {
      if (m_t[j] == '\'') {
        if (At(j + 1) == '\'') {
          ++j;
          continue;
        }
        closed = true;
        return j + 1;
      }
    }
    closed = false;
    return m_n;
  }

  // "[...]", nested, with "'" escaping the next character as structured
  // references write it: one opaque unit.
  int32_t SkipBracket(int32_t i) const {
    int depth = 0;
    for (int32_t j = i; j < m_n; ++j) {
      const char16_t c = m_t[j];
      if (c == '\'') {
        ++j;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (--depth == 0) return j + 1;
      }
    }
    return m_n;
  }

  int32_t SkipArray(int32_t i) const {
    for (int32_t j = i + 1; j < m_n;) {
      if (m_t[j] == '"') {
        j = SkipString(j);
      } else if (m_t[j] == '}') {
        return j + 1;
      } else {
        ++j;
      }
    }
    return m_n;
  }

  // Word characters and bracket groups from i; `bracket` tells whether it held one.
  int32_t ScanUnit(int32_t i, bool& bracket) const {
    bracket = false;
    int32_t j = i;
    while (j < m_n) {
      if (m_t[j] == '[') {
        j = SkipBracket(j);
        bracket = true;
      } else if (IsWordChar(m_t[j])) {
        ++j;
      } else {
        break;
      }
    }
    return j;
  }

  int32_t OnHash(int32_t i) {
    int32_t length = 0;
    for (std::u16string_view e : kErrorLiterals) {
      if (i + static_cast<int32_t>(e.size()) > m_n) continue;
      bool same = true;
      for (size_t k = 0; k < e.size() && same; ++k) same = AsciiUpper(m_t[i + static_cast<int32_t>(k)]) == e[k];
      if (same) {
        length = static_cast<int32_t>(e.size());
        break;
      }
    }
    const bool isRef = length == 5 && AsciiUpper(m_t[i + 1]) == 'R';
    if (length == 0) {
      length = 1;
      while (i + length < m_n && IsWordChar(m_t[i + length])) ++length;
    }
    const bool hadPrefix = m_pending.active;
    m_pending = {};
    if (isRef && !hadPrefix && IsUnitStart(At(i + length))) {
      // "#REF!A1": a reference into a deleted sheet, kept as written.
      m_pending.active = true;
      m_pending.deletedSheet = true;
      m_pending.start = i;
      m_pending.end = i + length;
    }
    return i + length;
  }

  int32_t OnUnit(int32_t i) {
    bool bracket1 = false;
    const int32_t j = ScanUnit(i, bracket1);
    if (At(j) == ':' && IsUnitStart(At(j + 1))) {
      bool bracket2 = false;
      const int32_t k = ScanUnit(j + 1, bracket2);
      const char16_t next = At(k);
      if (next == '!' && !m_pending.active && !bracket2 &&
          (bracket1 || CheckSheetName(m_t.substr(i, j - i)) == 1)) {
        Set3DPrefix(i, j, k, bracket1);  // Sheet1:Sheet3!
        return k + 1;
      }
      if (!bracket1 && !bracket2 && next != '(' && next != '!' && EndsReference(next) &&
          AddReference(i, j, j + 1, k)) {
        m_pending = {};
        return k;
      }
      // Not a range: the first unit stands alone and the ":" is an operator.
      if (!bracket1) AddReference(i, j, -1, -1);
      m_pending = {};
      return j;
    }
    const char16_t next = At(j);
    if (next == '!') {
      SetUnitPrefix(i, j, bracket1);
      return j + 1;
    }
    if (next != '(' && !bracket1 && EndsReference(next)) AddReference(i, j, -1, -1);
    m_pending = {};  // a function name, a structured reference or a name
    return j;
  }

  int32_t Resolve(std::u16string_view name) const {
    if (!m_book || name.empty() || name.size() > cf::kMaxSheetNameLength) return -1;
    return m_book->FindSheetIdByName(name);
  }

  void SetSheets(int32_t first, int32_t last, bool is3D) {
    m_pending.sheetId = first;
    m_pending.lastSheetId = last;
    m_pending.is3D = is3D;
    m_pending.unresolved = first < 0 || last < 0;
  }

  void SetQuotedPrefix(int32_t i, int32_t j) {
    m_pending = {};
    m_pending.active = true;
    m_pending.start = i;
    m_pending.end = j + 1;
    const std::u16string_view quoted = m_t.substr(i, j - i);
    if (quoted.find('[') != std::u16string_view::npos) {  // another workbook
      SetSheets(-1, -1, false);
      return;
    }
    const std::u16string name = cf::UnquoteSheetName(quoted);
    const size_t colon = name.find(':');
    if (colon == std::u16string::npos) {
      const int32_t id = Resolve(name);
      SetSheets(id, id, false);
    } else {
      const std::u16string_view view = name;
      SetSheets(Resolve(view.substr(0, colon)), Resolve(view.substr(colon + 1)), true);
    }
  }

  void SetUnitPrefix(int32_t i, int32_t j, bool bracket) {
    m_pending = {};
    m_pending.active = true;
    m_pending.start = i;
    m_pending.end = j + 1;
    if (bracket) {
      SetSheets(-1, -1, false);
    } else {
      const int32_t id = Resolve(m_t.substr(i, j - i));
      SetSheets(id, id, false);
    }
  }

  void Set3DPrefix(int32_t i, int32_t j, int32_t k, bool bracket) {
    m_pending = {};
    m_pending.active = true;
    m_pending.start = i;
    m_pending.end = k + 1;
    if (bracket) {
      SetSheets(-1, -1, true);
    } else {
      SetSheets(Resolve(m_t.substr(i, j - i)), Resolve(m_t.substr(j + 1, k - j - 1)), true);
    }
  }

  // Adds the token of [b1, e1) or of the range [b1, e1):[b2, e2) when it is
  // one; true when the text is a reference (even one that gets no token).
  bool AddReference(int32_t b1, int32_t e1, int32_t b2, int32_t e2) {
    FormulaRefToken token;
    if (!ParseCellRef(m_t.substr(b1, e1 - b1), token.col1, token.row1, &token.flags1)) return false;
    if (b2 < 0) {
      // A bare column or row is a reference only as one side of a range:
      // alone it is a name (TAX, a LET parameter X).
      if (token.col1 < 0 || token.row1 < 0) return false;
      token.col2 = token.col1;
      token.row2 = token.row1;
      token.flags2 = token.flags1;
      token.flags = FormulaRefToken::kRef;
    } else {
      if (!ParseCellRef(m_t.substr(b2, e2 - b2), token.col2, token.row2, &token.flags2)) return false;
      const auto kind = [](int32_t col, int32_t row) { return row < 0 ? 1 : (col < 0 ? 2 : 0); };
      if (kind(token.col1, token.row1) != kind(token.col2, token.row2)) return false;
      token.flags = FormulaRefToken::kRef | FormulaRefToken::kRange;
    }
    const int32_t end = b2 < 0 ? e1 : e2;
    if (m_pending.active && m_pending.deletedSheet) return true;  // stays as written
    token.refPos = b1;
    if (m_pending.active) {
      token.flags |= FormulaRefToken::kSheet;
      if (m_pending.is3D) token.flags |= FormulaRefToken::k3D;
      if (m_pending.unresolved) token.flags |= FormulaRefToken::kUnresolved;
      token.sheetId = m_pending.unresolved ? -1 : m_pending.sheetId;
      token.lastSheetId = m_pending.unresolved ? -1 : m_pending.lastSheetId;
      token.pos = m_pending.start;
      token.prefixEnd = m_pending.end;
    } else {
      token.pos = b1;
      token.prefixEnd = b1;
    }
    token.length = end - token.pos;
    m_tokens.push_back(token);
    return true;
  }

  std::u16string_view m_t;
  int32_t m_n;
  const cf::ISheetNameLookup* m_book;
  std::vector<FormulaRefToken>& m_tokens;
  Prefix m_pending;
};

// The sheet a token points into for the edits of one sheet, -1 when it
// follows no single sheet of the book.
int32_t TargetSheet(const FormulaRefToken& token, int32_t formulaSheetId) {
  if (token.Has(FormulaRefToken::kUnresolved)) return -1;
  if (!token.Has(FormulaRefToken::kSheet)) return formulaSheetId;
  if (token.Has(FormulaRefToken::k3D) && token.sheetId != token.lastSheetId) return -1;
  return token.sheetId;
}

void AppendQuotedInner(std::u16string_view name, std::u16string& out) {
  for (char16_t c : name) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// CXlsxFormula

void CXlsxFormula::Clear() {
  m_modified = false;
  m_deletedRef = false;
  m_tokens.clear();
  m_book = nullptr;
  m_sheetId = -1;
  m_text.clear();
}

bool CXlsxFormula::Parse(std::u16string_view text, const cf::ISheetNameLookup* book, int32_t sheetId) {
  Clear();
  m_book = book;
  m_sheetId = sheetId;
  m_text.assign(text);
  Tokenize();
  return true;
}

void CXlsxFormula::Tokenize() {
  m_tokens.clear();
  // Positions are 32-bit; a text too long for them keeps no references.
  if (m_text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
  Tokenizer(m_text, m_book, m_tokens).Run();
}

// Inline: it runs once for every reference of every shifted formula.
inline bool CXlsxFormula::NoteShift(FormulaRefToken& token, bool deleted, bool moved) {
  if (deleted) {
    token.flags |= FormulaRefToken::kDeleted;
    m_deletedRef = true;
  }
  if (!deleted && !moved) return false;
  token.refModified = true;
  m_modified = true;
  return true;
}

bool CXlsxFormula::ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                             int32_t colOffset, int32_t rowOffset, bool moveAbsolute) {
  if (sheetId < 0) return true;
  const Edit edit = DecodeEdit(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  if (edit.col.kind == AxisEdit::kNone && edit.row.kind == AxisEdit::kNone) return true;
  for (FormulaRefToken& token : m_tokens) {
    if (token.Has(FormulaRefToken::kDeleted) || TargetSheet(token, m_sheetId) != sheetId) continue;
    const int r = ShiftRangeByEdit(edit, token.col1, token.row1, token.flags1, token.col2, token.row2,
                                   token.flags2, moveAbsolute);
    NoteShift(token, r == kShiftDeleted, r != kShiftUnchanged);
  }
  return true;
}

bool CXlsxFormula::ShiftRefsForCopy(int32_t colOffset, int32_t rowOffset) {
  if (colOffset == 0 && rowOffset == 0) return true;
  for (FormulaRefToken& token : m_tokens) {
    if (token.Has(FormulaRefToken::kDeleted)) continue;
    const int r = ShiftRangeForCopy(colOffset, rowOffset, token.col1, token.row1, token.flags1, token.col2,
                                    token.row2, token.flags2);
    NoteShift(token, r == kShiftDeleted, r != kShiftUnchanged);
  }
  return true;
}

bool CXlsxFormula::MarkSheetRefs(int32_t sheetId) {
  if (sheetId < 0) return true;
  for (FormulaRefToken& token : m_tokens) {
    if (!token.Has(FormulaRefToken::kSheet) || token.Has(FormulaRefToken::kUnresolved)) continue;
    if (token.sheetId == sheetId || token.lastSheetId == sheetId) {
      token.prefixModified = true;
      m_modified = true;
    }
  }
  return true;
}

bool CXlsxFormula::MarkSheetsDeleted(const cf::SheetDeletion& deletion) {
  for (FormulaRefToken& token : m_tokens) {
    if (!token.Has(FormulaRefToken::kSheet) || token.Has(FormulaRefToken::kUnresolved)) continue;
    if (!deletion.Contains(token.sheetId) && !deletion.Contains(token.lastSheetId)) continue;
    if (token.Has(FormulaRefToken::k3D) && token.sheetId != token.lastSheetId) {
      const int32_t first = deletion.SpanEnd(token.sheetId, token.lastSheetId);
      const int32_t last = deletion.SpanEnd(token.lastSheetId, token.sheetId);
      // With no sheet of the span left the ends stay, and print "#REF" once
      // they are gone.
      if (first >= 0 && last >= 0) {
        token.sheetId = first;
        token.lastSheetId = last;
      }
    }
    token.prefixModified = true;
    m_modified = true;
  }
  return true;
}

bool CXlsxFormula::RenumberSheetRefs(int32_t oldSheetId, int32_t newSheetId) {
  if (oldSheetId < 0) return true;
  for (FormulaRefToken& token : m_tokens) {
    if (!token.Has(FormulaRefToken::kSheet) || token.Has(FormulaRefToken::kUnresolved)) continue;
    bool hit = false;
    if (token.sheetId == oldSheetId) {
      token.sheetId = newSheetId;
      hit = true;
    }
    if (token.lastSheetId == oldSheetId) {
      token.lastSheetId = newSheetId;
      hit = true;
    }
    if (hit) {
      token.prefixModified = true;
      m_modified = true;
    }
  }
  return true;
}

void CXlsxFormula::AppendSheetPart(const FormulaRefToken& token, std::u16string& out) const {
  // A span whose ends are one sheet (what a deletion left of it) is written
  // as that sheet.
  const bool span = token.Has(FormulaRefToken::k3D) && token.sheetId != token.lastSheetId;
  std::u16string first, last;
  bool found = m_book && m_book->FindSheetNameById(token.sheetId, first);
  if (found && span) found = m_book->FindSheetNameById(token.lastSheetId, last);
  const int check1 = found ? CheckSheetName(first) : 0;
  const int check2 = found && span ? CheckSheetName(last) : 1;
  if (check1 == 0 || check2 == 0) {
    out.append(u"#REF");  // the sheet is gone
    return;
  }
  if (!span) {
    out.append(check1 == 2 ? QuoteSheetName(first) : first);
    return;
  }
  // A span of sheets is quoted as a whole when either name needs it.
  if (check1 == 2 || check2 == 2) {
    out.push_back('\'');
    AppendQuotedInner(first, out);
    out.push_back(':');
    AppendQuotedInner(last, out);
    out.push_back('\'');
  } else {
    out.append(first);
    out.push_back(':');
    out.append(last);
  }
}

bool CXlsxFormula::BuildText(std::u16string& text) {
  if (!m_modified) {
    text = m_text;
    return true;
  }
  const std::u16string_view source = m_text;
  std::u16string out;
  out.reserve(source.size() + 16);
  size_t copied = 0;
  for (const FormulaRefToken& token : m_tokens) {
    if (!token.refModified && !token.prefixModified) continue;
    const size_t pos = static_cast<size_t>(token.pos);
    const size_t end = pos + static_cast<size_t>(token.length);
    out.append(source.substr(copied, pos - copied));
    if (token.Has(FormulaRefToken::kSheet)) {
      if (token.prefixModified) {
        AppendSheetPart(token, out);
        out.push_back('!');
      } else {
        out.append(source.substr(pos, static_cast<size_t>(token.prefixEnd) - pos));
      }
      out.append(source.substr(static_cast<size_t>(token.prefixEnd),
                               static_cast<size_t>(token.refPos - token.prefixEnd)));
    }
    if (!token.refModified) {
      out.append(source.substr(static_cast<size_t>(token.refPos), end - static_cast<size_t>(token.refPos)));
    } else if (token.Has(FormulaRefToken::kDeleted)) {
      out.append(u"#REF!");
    } else {
      CellRefText(token.col1, token.row1, token.flags1).AppendTo(out);
      if (token.Has(FormulaRefToken::kRange)) {
        out.push_back(':');
        CellRefText(token.col2, token.row2, token.flags2).AppendTo(out);
      }
    }
    copied = end;
  }
  out.append(source.substr(copied));
  m_text = std::move(out);
  // The tokens described the old text: read the new one so that a later
  // edit or rebuild works on true positions.
  m_modified = false;
  Tokenize();
  text = m_text;
  return true;
}

bool CXlsxFormula::GetFirstRef(int32_t& sheetId, int32_t& col1, int32_t& row1, int32_t& col2,
                               int32_t& row2) const {
  if (m_tokens.empty()) return false;
  const FormulaRefToken& token = m_tokens.front();
  sheetId = token.Has(FormulaRefToken::kUnresolved) ? -1
            : token.Has(FormulaRefToken::kSheet)    ? token.sheetId
                                                    : m_sheetId;
  col1 = token.col1;
  row1 = token.row1;
  col2 = token.col2;
  row2 = token.row2;
  return true;
}

// ---------------------------------------------------------------------------
// Sheet deletions and pending sheet names

namespace cf {

SheetDeletion::SheetDeletion(std::vector<int32_t> order, int32_t first, int32_t count) : m_order(std::move(order)) {
  const auto size = static_cast<int32_t>(m_order.size());
  m_first = std::clamp(first, 0, size);
  m_count = std::clamp(count, 0, size - m_first);
  for (int32_t i = 0; i < size; ++i) m_positions.emplace(m_order[static_cast<size_t>(i)], i);
}

int32_t SheetDeletion::PositionOf(int32_t sheetId) const {
  const auto it = m_positions.find(sheetId);
  return it == m_positions.end() ? -1 : it->second;
}

bool SheetDeletion::Contains(int32_t sheetId) const {
  const int32_t at = PositionOf(sheetId);
  return at >= m_first && at < m_first + m_count;
}

std::span<const int32_t> SheetDeletion::Deleted() const {
  return std::span<const int32_t>(m_order).subspan(static_cast<size_t>(m_first), static_cast<size_t>(m_count));
}

int32_t SheetDeletion::SpanEnd(int32_t end, int32_t other) const {
  const int32_t from = PositionOf(end);
  const int32_t to = PositionOf(other);
  if (from < 0 || to < 0) return -1;
  if (from < m_first || from >= m_first + m_count) return end;
  // The deleted sheets are one run: the first sheet past it, on the way
  // to the other end.
  const int32_t next = to > from ? m_first + m_count : m_first - 1;
  if (to > from ? next > to : next < to) return -1;
  return m_order[static_cast<size_t>(next)];
}

int32_t PendingSheetNames::FindSheetIdByName(std::u16string_view name) const {
  return m_book ? m_book->FindSheetIdByName(name) : -1;
}

bool PendingSheetNames::FindSheetNameById(int32_t sheetId, std::u16string& name) const {
  if (m_deletion && m_deletion->Contains(sheetId)) return false;
  if (m_renamedId >= 0 && sheetId == m_renamedId) {
    name = m_newName;
    return true;
  }
  return m_book && m_book->FindSheetNameById(sheetId, name);
}

}  // namespace cf

// ---------------------------------------------------------------------------
// Range functions

int ShiftRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
               int32_t rowOffset, int32_t& col1, int32_t& row1, int32_t flags1, int32_t& col2, int32_t& row2,
               int32_t flags2, bool moveAbsolute) {
  const Edit edit = DecodeEdit(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  return ShiftRangeByEdit(edit, col1, row1, flags1, col2, row2, flags2, moveAbsolute);
}

bool EditMovesSpanAlike(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                        int32_t rowOffset, bool rows, int32_t first, int32_t last) {
  const Edit edit = DecodeEdit(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  const AxisEdit& axis = rows ? edit.row : edit.col;
  if (first > last) std::swap(first, last);
  switch (axis.kind) {
    case AxisEdit::kNone:
      return true;
    case AxisEdit::kInsert:
      if (last < axis.pos) return true;
      return first >= axis.pos && int64_t{last} + axis.count <= (rows ? kLastRow : kLastColumn);
    case AxisEdit::kDelete:
      return last < axis.pos || int64_t{first} >= int64_t{axis.pos} + axis.count;
  }
  return true;
}

int ShiftRangeText(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                   int32_t rowOffset, std::u16string& text) {
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0, f1 = 0, f2 = 0;
  if (!ParseRangeRef(std::u16string_view(text), c1, r1, c2, r2, &f1, &f2)) return kShiftUnchanged;
  const int r = ShiftRange(colPos, rowPos, colCount, rowCount, colOffset, rowOffset, c1, r1, kBothRelative, c2, r2,
                           kBothRelative, false);
  if (r != kShiftChanged) return r;
  const bool range = text.find(':') != std::u16string::npos;
  std::u16string out;
  CellRefText(c1, r1, f1).AppendTo(out);
  if (range) {
    out.push_back(':');
    CellRefText(c2, r2, f2).AppendTo(out);
  }
  text = std::move(out);
  return r;
}

int ShiftRangeForCopy(int32_t colOffset, int32_t rowOffset, int32_t& col1, int32_t& row1, int32_t flags1,
                      int32_t& col2, int32_t& row2, int32_t flags2) {
  bool offSheet = false;
  const auto move = [&offSheet](int32_t value, bool relative, int32_t offset, int32_t last) {
    if (value < 0 || !relative || offset == 0) return value;
    const int64_t moved = int64_t(value) + offset;
    if (moved < 0 || moved > last) {
      offSheet = true;
      return value;
    }
    return static_cast<int32_t>(moved);
  };
  const int32_t c1 = move(col1, flags1 & kColumnRelative, colOffset, kLastColumn);
  const int32_t r1 = move(row1, flags1 & kRowRelative, rowOffset, kLastRow);
  const int32_t c2 = move(col2, flags2 & kColumnRelative, colOffset, kLastColumn);
  const int32_t r2 = move(row2, flags2 & kRowRelative, rowOffset, kLastRow);
  if (offSheet) return kShiftDeleted;
  const bool changed = c1 != col1 || r1 != row1 || c2 != col2 || r2 != row2;
  col1 = c1;
  row1 = r1;
  col2 = c2;
  row2 = r2;
  return changed ? kShiftChanged : kShiftUnchanged;
}

// ---------------------------------------------------------------------------
// FormulaShiftLog

namespace cf {

namespace {

uint64_t AxisKey(int32_t sheetId, bool rows) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(sheetId)) << 1) | (rows ? 1u : 0u);
}

}  // namespace

void FormulaShiftLog::AddShift(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                               int32_t colOffset, int32_t rowOffset) {
  if (sheetId < 0) return;
  const Edit edit = DecodeEdit(colPos, rowPos, colCount, rowCount, colOffset, rowOffset);
  if (edit.col.kind == AxisEdit::kNone && edit.row.kind == AxisEdit::kNone) return;
  ++m_version;
  // Columns and rows move independently of each other, so each axis keeps
  // its own list, in the same order as ShiftRefs would apply the edit.
  const auto record = [&](const AxisEdit& axis, bool rows) {
    const uint64_t key = AxisKey(sheetId, rows);
    if (axis.kind == AxisEdit::kDelete) AddDeletion(key, axis.pos, axis.count);
    if (axis.kind == AxisEdit::kInsert) AddInsertion(key, axis.pos, axis.count);
  };
  record(edit.col, false);
  record(edit.row, true);
}

void FormulaShiftLog::AddDeletion(uint64_t key, int32_t pos, int32_t count) {
  Segment segment;
  segment.kind = Segment::kDeletion;
  segment.lastSeq = m_version;
  segment.pos = pos;
  segment.count = count;
  m_axes[key].push_back(std::move(segment));
}

void FormulaShiftLog::AddInsertion(uint64_t key, int32_t pos, int32_t count) {
  std::vector<Segment>& segments = m_axes[key];
  if (!segments.empty() && segments.back().kind != Segment::kDeletion) {
    Segment& run = segments.back();
    const Insertion& prev = run.insertions.back();
    // After: each insertion lands at or after the rows the previous one added;
    // Before: at or before the previous one's position.
    const bool after = int64_t(pos) >= int64_t(prev.pos) + prev.count;
    const bool before = pos <= prev.pos;
    Segment::Kind kind = Segment::kSingle;
    if (run.kind == Segment::kSingle) kind = after ? Segment::kAfter : (before ? Segment::kBefore : Segment::kSingle);
    else if (run.kind == Segment::kAfter && after) kind = Segment::kAfter;
    else if (run.kind == Segment::kBefore && before) kind = Segment::kBefore;
    if (kind != Segment::kSingle) {
      run.kind = kind;
      run.insertions.push_back({m_version, pos, count, run.total});
      run.total += count;
      run.lastSeq = m_version;
      return;
    }
  }
  Segment segment;
  segment.kind = Segment::kSingle;
  segment.lastSeq = m_version;
  segment.insertions.push_back({m_version, pos, count, 0});
  segment.total = count;
  segments.push_back(std::move(segment));
}

// The value after the insertions of a run recorded after `version`, applied
// one after the other; past the sheet's end it is not clamped here.
int64_t FormulaShiftLog::ApplyRun(const Segment& run, uint64_t version, int64_t value) {
  const std::vector<Insertion>& ins = run.insertions;
  const auto first = std::upper_bound(ins.begin(), ins.end(), version,
                                      [](uint64_t v, const Insertion& x) { return v < x.seq; });
  if (first == ins.end()) return value;
  const int64_t base = first->before;
  if (run.kind == Segment::kBefore) {
    // Positions never rise: the value stays until the first insertion at or
    // before it, and moves with every one from there on.
    const auto hit = std::partition_point(first, ins.end(), [value](const Insertion& x) { return x.pos > value; });
    return hit == ins.end() ? value : value + (run.total - hit->before);
  }
  // kAfter (or a single insertion): the value moves with every insertion
  // until the first one that lands after it; none after that reaches it.
  // Insertion x reaches it when value + (x.before - base) >= x.pos.
  const int64_t w = value - base;
  const auto stop = std::partition_point(first, ins.end(),
                                         [w](const Insertion& x) { return int64_t(x.pos) - x.before <= w; });
  const int64_t reached = (stop == ins.end() ? run.total : stop->before) - base;
  return value + reached;
}

bool FormulaShiftLog::ApplyAxis(uint64_t key, uint64_t version, int32_t& v1, int32_t& v2, int32_t last,
                                bool& deleted) const {
  const auto it = m_axes.find(key);
  if (it == m_axes.end()) return false;
  const std::vector<Segment>& segments = it->second;
  auto seg = std::upper_bound(segments.begin(), segments.end(), version,
                              [](uint64_t v, const Segment& s) { return v < s.lastSeq; });
  int32_t a = v1, b = v2;
  for (; seg != segments.end(); ++seg) {
    if (seg->kind == Segment::kDeletion) {
      if (DeleteBand(seg->pos, seg->count, a, b, true, true) == kShiftDeleted) {
        deleted = true;
        return true;
      }
      continue;
    }
    const int64_t na = ApplyRun(*seg, version, a);
    const int64_t nb = ApplyRun(*seg, version, b);
    // Both ends past the sheet's end: deleted, as the insertion that pushed
    // the later of them off would have found; one end alone stops at the end.
    if (na > last && nb > last) {
      deleted = true;
      return true;
    }
    a = static_cast<int32_t>(std::min<int64_t>(na, last));
    b = static_cast<int32_t>(std::min<int64_t>(nb, last));
  }
  const bool changed = a != v1 || b != v2;
  v1 = a;
  v2 = b;
  return changed;
}

bool FormulaShiftLog::ApplyPending(CXlsxFormula& formula, uint64_t& version) const {
  if (version >= m_version) {
    version = m_version;
    return false;
  }
  bool any = false;
  for (FormulaRefToken& token : formula.m_tokens) {
    if (token.Has(FormulaRefToken::kDeleted)) continue;
    const int32_t sheet = TargetSheet(token, formula.m_sheetId);
    if (sheet < 0) continue;
    bool deleted = false;
    bool changed = false;
    if (token.col1 >= 0 && token.col2 >= 0)
      changed |= ApplyAxis(AxisKey(sheet, false), version, token.col1, token.col2, kLastColumn, deleted);
    if (!deleted && token.row1 >= 0 && token.row2 >= 0)
      changed |= ApplyAxis(AxisKey(sheet, true), version, token.row1, token.row2, kLastRow, deleted);
    if (formula.NoteShift(token, deleted, changed)) any = true;
  }
  version = m_version;
  return any;
}

// ---------------------------------------------------------------------------
// The shape of a formula

const char* FormulaSyntaxProblem(std::u16string_view text) {
  static constexpr std::u16string_view kBinary = u"+-*/^&=<>";
  int depth = 0;
  char16_t last = 0;  // the last character outside spaces, strings and names
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsSpace(c)) continue;
    if (c == '"' || c == '\'') {
      // A string, or a quoted sheet name; a doubled mark stands for itself.
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] != c) continue;
        if (j + 1 < text.size() && text[j + 1] == c) {
          ++j;
          continue;
        }
        break;
      }
      if (j >= text.size()) return c == '"' ? "a string is not closed" : "a quoted sheet name is not closed";
      if (c == '\'' && (j + 1 >= text.size() || text[j + 1] != '!'))
        return "a quoted sheet name is not followed by \"!\"";
      i = j;
      last = 'a';
      continue;
    }
    if (c == '[' || c == '{') {
      // Brackets nest (structured references); braces hold a constant array.
      const char16_t close = c == '[' ? ']' : '}';
      int open = 0;
      size_t j = i;
      for (; j < text.size(); ++j) {
        if (c == '[' && text[j] == '\'') {
          ++j;
        } else if (c == '{' && text[j] == '"') {
          for (++j; j < text.size() && text[j] != '"'; ++j) {
          }
        } else if (text[j] == c) {
          ++open;
        } else if (text[j] == close && --open == 0) {
          break;
        }
      }
      if (j >= text.size()) return c == '[' ? "a bracket is not closed" : "a brace is not closed";
      i = j;
      last = 'a';
      continue;
    }
    if (c == ']' || c == '}') return c == ']' ? "a bracket closes that was not opened" : "a brace closes that was not opened";
    if (c == '(') ++depth;
    if (c == ')') {
      if (kBinary.find(last) != std::u16string_view::npos) return "an operator has nothing on its right";
      if (--depth < 0) return "a parenthesis closes that was not opened";
    }
    if (c == ',' && kBinary.find(last) != std::u16string_view::npos) return "an operator has nothing on its right";
    last = c;
  }
  if (depth > 0) return "a parenthesis is not closed";
  if (last != 0 && kBinary.find(last) != std::u16string_view::npos) return "an operator has nothing on its right";
  return nullptr;
}

}  // namespace cf
