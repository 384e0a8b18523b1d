// Reading a number format code: the numeral modifier, the sections, the
// tokens of each section and what kind of value display each section is.
#include "render/format/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace cf::format {

namespace {

// ============================================================ Characters

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// "0" counts as a placeholder here, so a run of fixed digits in a section can start only with "1"
// to "9".
bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// `text` starts with `word` (ASCII, compared without letter case).
bool StartsWithNoCase(std::u16string_view text, std::u16string_view word) {
  // The length check keeps text[i] in range in the loop. Both sides go through Upper, so `word`
  // may be written in mixed case, as "DBNum" is.
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(text[i]) != Upper(word[i])) return false;
  return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Where the escape or quote that starts at `i` ends (the index after it):
// a quoted text, or a backslash, "*" or "_" with the character after it.
size_t SkipQuotedOrEscaped(std::u16string_view code, size_t i) {
  // `i` must be inside the code. The result is at least i + 1 and at most the code's size, so the
  // loops that step with it come to an end without leaving the text.
  const char16_t c = code[i];
  if (c == u'"') {
    const size_t close = code.find(u'"', i + 1);
    return close == std::u16string_view::npos ? code.size() : close + 1;
  }
  // A backslash as the last character has nothing to escape; the clamp keeps the result from
  // passing the end.
  if (c == u'\\' || c == u'*' || c == u'_') return std::min(i + 2, code.size());
  return i + 1;
}

// ============================================================ Brackets

constexpr std::array<std::u16string_view, 8> kColorNames = {u"Black", u"White",  u"Red",     u"Green",
                                                            u"Blue",  u"Yellow", u"Magenta", u"Cyan"};
// Added to a name's place in kColorNames: "Red" is at 2 and gives 10. Reordering the table would
// change the colours.
constexpr int32_t kFirstColorIndex = 8;

// The index after the "]" that closes the "[" at `open` (nested brackets
// counted), npos when none does.
size_t BracketEnd(std::u16string_view code, size_t open) {
  // In "[a[b]]" the depth goes 1, 2, 1, 0, so the result is the index after the second "]".
  int depth = 0;
  for (size_t i = open; i < code.size(); ++i) {
    if (code[i] == u'[') ++depth;
    if (code[i] == u']' && --depth == 0) return i + 1;
  }
  return std::u16string_view::npos;
}

// The number of a condition, as far as it reads ("[<=1e3]"); 0 when none.
double LeadingNumber(std::u16string_view text) {
  // The characters let through are all ASCII, so the cast below loses nothing. Spaces are dropped
  // rather than ending the number: "1 000" reads as 1000.
  std::string ascii;
  for (char16_t c : text) {
    if (!(IsDigit(c) || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E' || c == u' ')) break;
    if (c != u' ') ascii += static_cast<char>(c);
  }
  // The longest prefix that is a number: "5e" reads as 5.
  while (!ascii.empty()) {
    char* end = nullptr;
    const double value = std::strtod(ascii.c_str(), &end);
    if (end == ascii.c_str() + ascii.size() && std::isfinite(value)) return value;
    ascii.pop_back();
  }
  return 0.0;
}

// A bracket of only one letter, repeated ("[h]", "[mm]", "[SS]").
bool IsElapsed(std::u16string_view inside, char16_t letter) {
  // Without this check an empty bracket would pass the loop with no mismatch and count as a match.
  if (inside.empty()) return false;
  for (char16_t c : inside)
    if (Upper(c) != letter) return false;
  return true;
}

// ============================================================ The numeral modifier

struct Modifier {
  std::u16string code;  // without the modifier tokens
  // 0 means that no numeral modifier applies.
  int32_t mode = 0;
};

// Takes every "[DBNum...]" out of the code wherever it stands (outside
// quotes); the first one gives the mode. "[$-FFFF]" turns the mode off.
Modifier TakeNumeralModifier(std::u16string_view code) {
  Modifier out;
  out.code.reserve(code.size());
  bool found = false;
  bool noNumerals = false;
  for (size_t i = 0; i < code.size();) {
    const char16_t c = code[i];
    if (c == u'[') {
      const size_t end = BracketEnd(code, i);
      if (end != std::u16string_view::npos) {
        // Leaves out both brackets: `end` is already one past the "]".
        const std::u16string_view inside = code.substr(i + 1, end - i - 2);
        if (StartsWithNoCase(inside, u"DBNum")) {
          if (!found) {
            // The character right after "DBNum" picks the mode: "1" gives 1, "2" gives 2, and
            // anything else, even a bare "[DBNum]", gives 3.
            const char16_t kind = inside.size() > 5 ? inside[5] : 0;
            out.mode = kind == u'1' ? 1 : kind == u'2' ? 2 : 3;
            found = true;
          }
          // Stepping past the bracket without appending it is what removes it from the code.
          i = end;
          continue;
        }
        // This bracket stays in the code. The section reader later sees a "$" with no text before
        // the dash and adds no token for it.
        if (EqualsNoCase(inside, u"$-FFFF")) noNumerals = true;
        out.code.append(code.substr(i, end - i));
        i = end;
        continue;
      }
    }
    // Also reached by an unclosed "[", which is copied as one character. Quoted and escaped text
    // is copied whole, so a "[DBNum1]" inside quotes stays literal.
    const size_t next = SkipQuotedOrEscaped(code, i);
    out.code.append(code.substr(i, next - i));
    i = next;
  }
  // Done after the loop so that "[$-FFFF]" wins whether it stands before or after the modifier.
  if (noNumerals) out.mode = 0;
  return out;
}

// ============================================================ Tokens of one section

class SectionReader {
 public:
  // Reads the part from `begin` up to `end` of the whole code into `section`. Token positions
  // therefore count from the start of the whole code, not of the section.
  SectionReader(std::u16string_view code, size_t begin, size_t end, FormatSection& section)
      : m_code(code), m_begin(begin), m_end(end), m_section(section) {}

  void Read();
  // Meaningful once Read() has run.
  bool SawGeneral() const { return m_sawGeneral; }

 private:
  // Leaves the token's `length` at its default. Bracket and DateLetters set it afterwards, through
  // tokens.back(), for the tokens made of repeated letters.
  void Add(TokenType type, size_t at, size_t length, char16_t ch = 0, int32_t number = 0) {
    FormatToken token;
    token.type = type;
    token.ch = ch;
    token.number = number;
    token.textAt = static_cast<uint32_t>(at);
    token.textLength = static_cast<uint32_t>(length);
    m_section.tokens.push_back(token);
  }
  // The run of the same letter (either case) that starts at `i`.
  size_t RunLength(size_t i) const {
    size_t n = 1;
    while (i + n < m_end && Upper(m_code[i + n]) == Upper(m_code[i])) ++n;
    return n;
  }
  void Bracket(size_t i, size_t end);
  void DateLetters(size_t i, size_t length);
  bool MinuteAhead(size_t from) const;

  std::u16string_view m_code;
  size_t m_begin, m_end;
  FormatSection& m_section;
  bool m_numeric = false;      // a placeholder came before any date letter
  bool m_date = false;         // a date or time token was read
  bool m_hourPending = false;  // an hour came and no minute since
  bool m_sawGeneral = false;
};

// One pass that turns characters into tokens. The order of the branches matters: "General",
// "AM/PM", "A/P" and an exponent are tried before the date letters, which would otherwise take
// their first letter as an era, a weekday run or an era year.
void SectionReader::Read() {
  size_t i = m_begin;
  while (i < m_end) {
    const char16_t c = m_code[i];
    const char16_t u = Upper(c);
    if (c == u'"') {
      // The search stops at the section's end. A quote that is not closed there takes the rest of
      // the section as literal text.
      const size_t close = m_code.substr(0, m_end).find(u'"', i + 1);
      const size_t stop = close == std::u16string_view::npos ? m_end : close;
      Add(TokenType::kLiteral, i + 1, stop - i - 1);
      i = stop == m_end ? m_end : stop + 1;
    } else if (c == u'\\' || c == u'*' || c == u'_') {
      // A lone backslash, "*" or "_" at the end of the section adds no token. The step of 2 may
      // then pass m_end, which the loop condition allows for.
      if (i + 1 < m_end) {
        const TokenType type = c == u'\\' ? TokenType::kLiteral : c == u'*' ? TokenType::kFill : TokenType::kBlank;
        Add(type, i + 1, 1, m_code[i + 1]);
      }
      i += 2;
    } else if (c == u'[') {
      const size_t end = BracketEnd(m_code.substr(0, m_end), i);
      if (end == std::u16string_view::npos) {
        Add(TokenType::kLiteral, i, 1);  // an unclosed "[" is a character
        ++i;
      } else {
        Bracket(i, end);
        i = end;
      }
    } else if (IsPlaceholder(c)) {
      Add(TokenType::kPlaceholder, i, 1, c);
      // Once a placeholder has come first, later date letters become literals: in "0 d" the "d" is
      // a plain character. Placeholders after a date token, as in "ss.00", don't set this, so date
      // letters behind them still work.
      if (!m_date) m_numeric = true;
      ++i;
    } else if (c >= u'1' && c <= u'9') {
      // Zeros after the first digit belong to the run, so the "100" of "?/100" is one token with
      // the number 100.
      size_t n = 1;
      int64_t value = c - u'0';
      while (i + n < m_end && IsDigit(m_code[i + n])) {
        // Clamping on each digit keeps the 64-bit product far from overflow, however long the run
        // is, and makes the later cast to 32 bits exact.
        value = std::min<int64_t>(value * 10 + (m_code[i + n] - u'0'), INT32_MAX);
        ++n;
      }
      Add(TokenType::kDigits, i, n, 0, static_cast<int32_t>(value));
      i += n;
    } else if (c == u'.' || c == u',' || c == u'%' || c == u'/' || c == u'@') {
      const TokenType type = c == u'.'   ? TokenType::kPoint
                             : c == u',' ? TokenType::kComma
                             : c == u'%' ? TokenType::kPercent
                             : c == u'/' ? TokenType::kSlash
                                         : TokenType::kText;
      Add(type, i, 1, c);
      ++i;
    } else if (u == u'G' && StartsWithNoCase(m_code.substr(i, m_end - i), u"General")) {
      Add(TokenType::kGeneral, i, 7);
      m_sawGeneral = true;
      i += 7;
    } else if (u == u'A' && StartsWithNoCase(m_code.substr(i, m_end - i), u"AM/PM")) {
      // The number 2 tells this form from "A/P", which stores 1.
      Add(TokenType::kAmPm, i, 5, 0, 2);
      m_section.amPm = m_date = true;
      i += 5;
    } else if (u == u'A' && StartsWithNoCase(m_code.substr(i, m_end - i), u"A/P")) {
      Add(TokenType::kAmPm, i, 3, 0, 1);
      m_section.amPm = m_date = true;
      i += 3;
    } else if (u == u'E' && m_numeric && i + 1 < m_end && (m_code[i + 1] == u'+' || m_code[i + 1] == u'-')) {
      // Keeps the sign in `ch`. The placeholders that follow become ordinary tokens and are
      // counted as exponent digits in AnalyzeNumber.
      Add(TokenType::kExponent, i, 2, m_code[i + 1]);
      i += 2;
    } else if (!m_numeric && (u == u'Y' || u == u'M' || u == u'D' || u == u'H' || u == u'S' || u == u'N' ||
                              u == u'G' || u == u'E' || u == u'A')) {
      const size_t n = RunLength(i);
      DateLetters(i, n);
      i += n;
    } else {
      // Takes separators such as ":" and "-", and also date letters once the section is numeric.
      Add(TokenType::kLiteral, i, 1);
      ++i;
    }
  }
}

// Sorts a closed bracket by its content: colour, condition, currency, then elapsed time. `end` is
// the index after the "]".
void SectionReader::Bracket(size_t i, size_t end) {
  const std::u16string_view inside = m_code.substr(i + 1, end - i - 2);
  for (size_t k = 0; k < kColorNames.size(); ++k) {
    if (EqualsNoCase(inside, kColorNames[k])) {
      // The first colour of the section wins; a negative value means none was set yet.
      if (m_section.color < 0) m_section.color = kFirstColorIndex + static_cast<int32_t>(k);
      return;
    }
  }
  struct Operator {
    std::u16string_view text;
    Condition condition;
  };
  // The two-character operators must come first. If "<" were tried first, "[<=5]" would match it
  // and leave "=5", which LeadingNumber reads as 0.
  static constexpr Operator kOperators[] = {{u"<=", Condition::kLessEqual}, {u">=", Condition::kGreaterEqual},
                                            {u"<>", Condition::kNotEqual},  {u"<", Condition::kLess},
                                            {u">", Condition::kGreater},    {u"=", Condition::kEqual}};
  for (const Operator& op : kOperators) {
    if (inside.substr(0, op.text.size()) == op.text) {
      // The first condition of a section is kept and later ones are dropped without a token.
      if (m_section.condition == Condition::kNone) {
        m_section.condition = op.condition;
        m_section.conditionValue = LeadingNumber(inside.substr(op.text.size()));
      }
      return;
    }
  }
  if (!inside.empty() && inside[0] == u'$') {
    // "[$¥-411]" shows "¥"; "[$-411]" shows nothing.
    const size_t dash = inside.find(u'-');
    // The 1 taken off is the "$". "[$¥-411]" has its dash at 2 and gives length 1; "[$-411]" has
    // it at 1 and gives 0. The dash can't be at 0, where the "$" stands, so the subtraction
    // doesn't wrap.
    const size_t length = (dash == std::u16string_view::npos ? inside.size() : dash) - 1;
    if (length > 0) Add(TokenType::kCurrency, i + 2, length);
    return;
  }
  const char16_t letter = inside.empty() ? 0 : Upper(inside[0]);
  if ((letter == u'H' || letter == u'M' || letter == u'S') && IsElapsed(inside, letter)) {
    const TokenType type = letter == u'H'   ? TokenType::kElapsedHours
                           : letter == u'M' ? TokenType::kElapsedMinutes
                                            : TokenType::kElapsedSeconds;
    // The token's text includes the brackets, while its `length` counts the letters: 2 for "[hh]".
    Add(type, i, end - i);
    m_section.tokens.back().length = static_cast<uint16_t>(std::min<size_t>(inside.size(), 64));
    m_section.elapsed = m_date = true;
    // Makes the "mm" of "[h]:mm" minutes, just as after a plain "h".
    if (letter == u'H') m_hourPending = true;
  }
  // Anything else (a locale tag, an unknown name) shows nothing.
}

// An "m" run means minutes when an "s" follows before any "y", "d" or "h".
bool SectionReader::MinuteAhead(size_t from) const {
  for (size_t i = from; i < m_end;) {
    const char16_t u = Upper(m_code[i]);
    if (m_code[i] == u'"' || m_code[i] == u'\\' || m_code[i] == u'*' || m_code[i] == u'_') {
      // Steps over literals so that an "s" or "d" in quoted or escaped text doesn't decide what
      // the "m" means.
      i = SkipQuotedOrEscaped(m_code.substr(0, m_end), i);
      continue;
    }
    if (u == u'S') return true;
    if (u == u'Y' || u == u'D' || u == u'H') return false;
    ++i;
  }
  return false;
}

// Turns one run of a letter into a token. In "yyyy/mm/dd hh:mm" the first "mm" meets a "d" ahead
// and is a month; the second follows an hour and is minutes.
void SectionReader::DateLetters(size_t i, size_t length) {
  const char16_t u = Upper(m_code[i]);
  TokenType type = TokenType::kLiteral;
  switch (u) {
    case u'Y':
      type = TokenType::kYear;
      break;
    case u'D':
      type = TokenType::kDay;
      break;
    case u'H':
      type = TokenType::kHour;
      m_hourPending = true;
      break;
    case u'S':
      type = TokenType::kSecond;
      break;
    case u'N':
      type = TokenType::kMinute;
      // "n" means minutes without looking around, and uses up the pending hour as an "m" would.
      m_hourPending = false;
      break;
    case u'G':
      type = TokenType::kEra;
      break;
    case u'E':
      type = TokenType::kEraYear;
      break;
    case u'A':
      // "aaa" and longer are weekdays; "a" and "aa" stand for themselves.
      type = length >= 3 ? TokenType::kWeekday : TokenType::kLiteral;
      break;
    case u'M':
      if (m_hourPending || MinuteAhead(i + length)) {
        type = TokenType::kMinute;
        // An hour claims one minute run. In "h:mm m" the last "m" is a month again.
        m_hourPending = false;
      } else {
        type = TokenType::kMonth;
      }
      break;
    default:
      break;
  }
  Add(type, i, length);
  m_section.tokens.back().length = static_cast<uint16_t>(std::min<size_t>(length, 64));
  // A literal "a" or "aa" doesn't make the section a date, so a placeholder after it can still
  // make it numeric.
  if (type != TokenType::kLiteral) m_date = true;
}

// ============================================================ What a section is

bool IsPlaceholderToken(const FormatToken& token) { return token.type == TokenType::kPlaceholder; }

// Counts from `from` up to but not including `to`; an empty or reversed range gives 0.
int32_t CountPlaceholders(const std::vector<FormatToken>& tokens, size_t from, size_t to) {
  int32_t n = 0;
  for (size_t i = from; i < to && i < tokens.size(); ++i) n += IsPlaceholderToken(tokens[i]) ? 1 : 0;
  return n;
}

bool HasPlaceholder(const std::vector<FormatToken>& tokens, size_t from, size_t to) {
  return CountPlaceholders(tokens, from, to) > 0;
}

// The roles of the commas of a number: one between placeholders of the
// integer part groups thousands; one after the last placeholder of its part
// (the integer part or the decimals) scales by 1000; any other shows nothing.
void CommaRoles(FormatSection& s, size_t decimalsEnd) {
  // Needs integerEnd to be set. In "#,##0.0," the first comma has placeholders on both sides and
  // groups; the last has none after it and scales. "0,," has two scaling commas, so thousands
  // becomes 2.
  std::vector<FormatToken>& t = s.tokens;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].type != TokenType::kComma) continue;
    const bool inInteger = i < s.integerEnd;
    const size_t partEnd = inInteger ? s.integerEnd : decimalsEnd;
    if (!inInteger && i >= decimalsEnd) continue;  // past the decimals: nothing
    const bool before = HasPlaceholder(t, 0, i);
    const bool after = HasPlaceholder(t, i + 1, partEnd);
    if (inInteger && before && after) {
      t[i].number = kCommaGroup;
      s.grouping = true;
    } else if (before && !after) {
      t[i].number = kCommaScale;
      ++s.thousands;
    }
  }
}

// True for "#,##0", false for "000-00", where a literal stands between the digits. An empty
// integer part, as in ".00", also gives true.
bool OnlyPlaceholdersAndCommas(const std::vector<FormatToken>& tokens, size_t end) {
  for (size_t i = 0; i < end && i < tokens.size(); ++i)
    if (tokens[i].type != TokenType::kPlaceholder && tokens[i].type != TokenType::kComma) return false;
  return true;
}

// For "0.00E+00" the point is token 1 and the exponent token 4. That gives integerEnd 1, with one
// integer, two decimal and two exponent placeholders.
void AnalyzeNumber(FormatSection& s) {
  std::vector<FormatToken>& t = s.tokens;
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    if (t[i].type == TokenType::kPoint && s.pointAt < 0) s.pointAt = static_cast<int32_t>(i);
    if (t[i].type == TokenType::kExponent && s.exponentAt < 0 && HasPlaceholder(t, 0, i))
      s.exponentAt = static_cast<int32_t>(i);
  }
  // A point after the exponent is a character.
  if (s.exponentAt >= 0 && s.pointAt > s.exponentAt) s.pointAt = -1;
  s.kind = s.exponentAt >= 0 ? SectionKind::kScientific : SectionKind::kNumber;
  // The end of the mantissa: decimals are counted up to here, and commas behind it get no role.
  const size_t exponentEnd = s.exponentAt >= 0 ? static_cast<size_t>(s.exponentAt) : n;
  s.integerEnd = static_cast<uint32_t>(s.pointAt >= 0 ? static_cast<size_t>(s.pointAt) : exponentEnd);
  s.integerPlaceholders = CountPlaceholders(t, 0, s.integerEnd);
  s.integerPlain = OnlyPlaceholdersAndCommas(t, s.integerEnd);
  if (s.pointAt >= 0) s.decimalPlaceholders = CountPlaceholders(t, s.pointAt + 1, exponentEnd);
  if (s.exponentAt >= 0) s.exponentPlaceholders = CountPlaceholders(t, exponentEnd + 1, n);
  CommaRoles(s, exponentEnd);
}

// A "/" with placeholders right before it and a placeholder or digits right
// after it makes a fraction.
bool AnalyzeFraction(FormatSection& s) {
  std::vector<FormatToken>& t = s.tokens;
  size_t slash = 0;
  for (; slash < t.size(); ++slash) {
    // The bounds checks come first because both neighbours of the slash are read next.
    if (t[slash].type != TokenType::kSlash || slash == 0 || slash + 1 >= t.size()) continue;
    if (IsPlaceholderToken(t[slash - 1]) &&
        (IsPlaceholderToken(t[slash + 1]) || t[slash + 1].type == TokenType::kDigits))
      break;
  }
  if (slash >= t.size()) return false;
  s.kind = SectionKind::kFraction;
  s.slashAt = static_cast<uint32_t>(slash);
  size_t numerator = slash;
  while (numerator > 0 && IsPlaceholderToken(t[numerator - 1])) --numerator;
  // The numerator's placeholders start here, so they are not counted as integer digits. "?/?" has
  // no integer part at all.
  s.integerEnd = static_cast<uint32_t>(numerator);
  s.integerPlaceholders = CountPlaceholders(t, 0, numerator);
  if (t[slash + 1].type == TokenType::kDigits) {
    s.fixedDenominator = t[slash + 1].number;
    s.denominatorWidth = static_cast<int32_t>(t[slash + 1].textLength);
    s.denominatorEnd = static_cast<uint32_t>(slash + 2);
  } else {
    size_t end = slash + 1;
    while (end < t.size() && IsPlaceholderToken(t[end])) ++end;
    s.denominatorEnd = static_cast<uint32_t>(end);
    s.denominatorWidth = static_cast<int32_t>(end - slash - 1);
  }
  // With 0 as the end of the decimals, commas from the numerator on get no role. Must follow the
  // setting of integerEnd.
  CommaRoles(s, 0);
  return true;
}

// The decimals of the second: a "." right after a second token with "0"s
// after it (at most three count; more stand for themselves).
void AnalyzeTime(FormatSection& s) {
  // In "ss.000" the point becomes a kSecondFraction token of length 3 and the three placeholders
  // are erased. With "ss.0000" the fourth "0" stays as a placeholder.
  std::vector<FormatToken>& t = s.tokens;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    const TokenType before = t[i - 1].type;
    if (t[i].type != TokenType::kPoint || (before != TokenType::kSecond && before != TokenType::kElapsedSeconds))
      continue;
    size_t zeros = 0;
    while (i + 1 + zeros < t.size() && zeros < 3 && t[i + 1 + zeros].type == TokenType::kPlaceholder &&
           t[i + 1 + zeros].ch == u'0')
      ++zeros;
    // "ss." and "ss.#" keep their point as an ordinary token.
    if (zeros == 0) continue;
    t[i].type = TokenType::kSecondFraction;
    t[i].length = static_cast<uint16_t>(zeros);
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i + 1), t.begin() + static_cast<std::ptrdiff_t>(i + 1 + zeros));
    // With several fractions in one section, the longest one counts.
    s.secondDigits = std::max<int32_t>(s.secondDigits, static_cast<int32_t>(zeros));
  }
  s.kind = SectionKind::kDateTime;
}

// kSecondFraction isn't listed: AnalyzeTime creates it after this test has already been made.
bool IsDateToken(TokenType type) {
  switch (type) {
    case TokenType::kYear:
    case TokenType::kMonth:
    case TokenType::kDay:
    case TokenType::kWeekday:
    case TokenType::kHour:
    case TokenType::kMinute:
    case TokenType::kSecond:
    case TokenType::kEra:
    case TokenType::kEraYear:
    case TokenType::kAmPm:
    case TokenType::kElapsedHours:
    case TokenType::kElapsedMinutes:
    case TokenType::kElapsedSeconds:
      return true;
    default:
      return false;
  }
}

// Picks the kind by priority: date, then placeholders, then "General", then "@". hasText and
// percents are recorded for all kinds, so a date section with an "@" still has hasText set.
void Analyze(FormatSection& s) {
  bool date = false, placeholder = false, general = false;
  for (const FormatToken& token : s.tokens) {
    date |= IsDateToken(token.type);
    placeholder |= IsPlaceholderToken(token);
    general |= token.type == TokenType::kGeneral;
    s.hasText |= token.type == TokenType::kText;
    if (token.type == TokenType::kPercent) ++s.percents;
  }
  if (date) {
    AnalyzeTime(s);
  } else if (placeholder) {
    // The fraction is tried first; a "/" without the right neighbours leaves the section an
    // ordinary number.
    if (!AnalyzeFraction(s)) AnalyzeNumber(s);
  } else if (general) {
    s.kind = SectionKind::kGeneral;
  } else if (s.hasText) {
    s.kind = SectionKind::kText;
  } else {
    // Literals alone are shown as they are (a number shows no digits).
    s.kind = s.tokens.empty() ? SectionKind::kEmpty : SectionKind::kNumber;
    // Puts all the literals on the integer side, since there is no point to split them.
    s.integerEnd = static_cast<uint32_t>(s.tokens.size());
  }
}

}  // namespace

// ============================================================ NumberFormat

NumberFormat::NumberFormat(std::u16string_view code) {
  Modifier modifier = TakeNumeralModifier(code);
  // Stored before the sections are read, because token positions are offsets into this string,
  // without the modifier.
  m_code = std::move(modifier.code);
  m_numeralMode = modifier.mode;
  const std::u16string_view text(m_code);
  // Sections end at every ";" outside quotes and escapes.
  size_t start = 0;
  // The pass with i equal to the size closes the last section. An empty code thus gives one empty
  // section, and "0;" gives two, the second empty.
  for (size_t i = 0; i <= text.size();) {
    if (i < text.size() && text[i] != u';') {
      i = SkipQuotedOrEscaped(text, i);
      continue;
    }
    FormatSection& section = m_sections.emplace_back();
    SectionReader reader(text, start, std::min(i, text.size()), section);
    reader.Read();
    m_hasGeneral |= reader.SawGeneral();
    // Needs the complete token list, so it follows Read().
    Analyze(section);
    // The first section with an "@" handles text: index 3 in "0;0;0;@". It stays negative when
    // there is none.
    if (section.hasText && m_textSection < 0) m_textSection = static_cast<int32_t>(m_sections.size() - 1);
    start = ++i;
  }
  bool anyCondition = false;
  for (const FormatSection& section : m_sections) anyCondition |= section.condition != Condition::kNone;
  // Both parts are needed: "0;[<5]0" has a condition but doesn't open with a bracket, so this is
  // false. The opening bracket need not be the condition itself: "[Red]0;[<5]0" gives true. The
  // numeral modifier is already gone, so it can't count as that bracket.
  m_choosesByCondition = anyCondition && !text.empty() && text[0] == u'[';
}

}  // namespace cf::format
