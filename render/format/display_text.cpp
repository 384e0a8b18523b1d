// The display text of a cell value under a read number format: the choice
// of the section, then numbers, scientific numbers, fractions, dates and
// times, General and texts, each written as a run stream and a plain text
// side by side, and the numeral modes over the result.
#include "render/format/display_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "render/format/date_serial.h"
#include "render/format/decimal_digits.h"
#include "render/format/fractions.h"
#include "render/format/kanji_numerals.h"

namespace cf::format {

// ============================================================ Names

namespace {

// Indexed by month - 1, which is safe as long as SetSerial succeeded, since a failed one leaves
// the month 0. A month token of length 5 takes the first letter from here, so January, June and
// July all show as "J".
constexpr std::array<std::u16string_view, 12> kMonthNames = {u"January", u"February", u"March",     u"April",
                                                             u"May",     u"June",     u"July",      u"August",
                                                             u"September", u"October", u"November", u"December"};
constexpr std::array<std::u16string_view, 12> kMonthShort = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
// Weekdays from 0, Saturday, as DisplayDateTime::Weekday counts them.
constexpr std::array<std::u16string_view, 7> kDayNames = {u"Saturday",  u"Sunday",   u"Monday", u"Tuesday",
                                                          u"Wednesday", u"Thursday", u"Friday"};
// These arrays must keep the order of kDayNames: DateTime indexes each of them with the same
// Weekday() number.
constexpr std::array<std::u16string_view, 7> kDayShort = {u"Sat", u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri"};
constexpr std::array<std::u16string_view, 7> kDayJapanese = {u"土", u"日", u"月", u"火", u"水", u"木", u"金"};
constexpr std::array<std::u16string_view, 7> kDayJapaneseLong = {u"土曜日", u"日曜日", u"月曜日", u"火曜日",
                                                                 u"水曜日", u"木曜日", u"金曜日"};

// Run-stream units of the cell text writer.
constexpr char16_t kUnitNumber = 1;
// A kind unit, like kUnitNumber, stands at index 0 of the stream. ApplyNumerals reads it there to
// tell texts from numbers, and TextFromRuns skips it in that place alone.
constexpr char16_t kUnitText = 2;
// Takes one more unit, the character of the blank token. In the plain text the pair is a single
// space.
constexpr char16_t kUnitBlank = 3;
// Takes one more unit, the character to repeat. The pair adds nothing to the plain text; its
// position is kept in fillAt.
constexpr char16_t kUnitFill = 4;
// Takes one more unit, the raw color number. That number does not pass through SafeUnit and may
// equal a control value, so a reader has to consume the two units together.
constexpr char16_t kUnitColor = 11;

// A character as the run stream may carry it: the values the writer reads
// as control units (and the terminator) become a space (TAB) or U+FFFD.
char16_t SafeUnit(char16_t c) {
  // A line feed (10) passes unchanged, the one value below 12 that does so; 0 to 8 and 11 become
  // U+FFFD.
  if (c > 11 || c == 10) return c;
  return c == 9 ? u' ' : u'\uFFFD';
}

// The ASCII digits of a non-negative integer.
void AppendInteger(std::u16string& out, int64_t value, int minDigits = 1) {
  char16_t digits[24];
  int n = 0;
  // The negation is done in unsigned arithmetic, so the smallest int64_t does not overflow. The
  // sign is dropped; callers write it themselves.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 24);
  // Padding goes in front of the digits and never cuts them: 7 with two digits is "07", 123 with
  // two stays "123".
  for (int i = n; i < minDigits; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

// Division rounded toward minus infinity, for a positive b. Plain division would round -4 / 3 to
// -1; here it is -((4 + 2) / 3) = -2, so an exponent of -4 in steps of 3 becomes -6 and the
// mantissa keeps an integer digit.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The integer digits of a value ("" for a value below 1).
void IntegerDigits(const DecimalDigits& value, std::u16string& out) {
  out.clear();
  if (value.IsZero() || value.exponent < 0) return;
  // The digits carry no trailing zeros, so the string is first filled with zeros up to the units
  // place and then overwritten from the left. 1200 is stored as "12" with exponent 3: four zeros,
  // two of them replaced. For 12.34 the count is limited to 2, which leaves the decimals out.
  const int significant = std::min(value.count, value.exponent + 1);
  out.resize(static_cast<size_t>(value.exponent + 1), u'0');
  char16_t* digits = out.data();
  for (int i = 0; i < significant; ++i) digits[i] = static_cast<char16_t>(value.digits[i]);
}

// ============================================================ Writing both texts

// The run stream and the plain text side by side, gathered in small
// buffers and handed to the strings in pieces.
class Writer {
 public:
  explicit Writer(DisplayText& out) : m_out(out) {}

  // Has to come before any other output, because readers expect the kind at index 0 and the color
  // pair right after it. A negative color writes no pair and leaves the result's color as Clear
  // set it.
  void Start(char16_t kindUnit, int32_t color) {
    Unit(kindUnit);
    if (color >= 0) {
      Unit(kUnitColor);
      Unit(static_cast<char16_t>(color));
      m_out.color = color;
    }
  }
  void Char(char16_t c) {
    Room(1);
    // The two texts may differ here: a tab stays a tab in the plain text but is a space in the run
    // stream.
    m_runs[m_runsUsed++] = SafeUnit(c);
    m_text[m_textUsed++] = c;
  }
  void Text(std::u16string_view s) {
    // A string longer than half the buffer goes straight to the result. What is already gathered
    // must be flushed first, or it would end up behind this string.
    if (s.size() > kBuffer / 2) {
      Flush();
      for (char16_t c : s) m_out.runs += SafeUnit(c);
      m_out.text.append(s);
      return;
    }
    Room(s.size());
    for (char16_t c : s) {
      m_runs[m_runsUsed++] = SafeUnit(c);
      m_text[m_textUsed++] = c;
    }
  }
  // Characters known to be safe in the run stream (digits, separators).
  void Plain(std::u16string_view s) {
    // The long path goes through Text, which filters the characters again; for digits and
    // separators that changes nothing.
    if (s.size() > kBuffer / 2) {
      Text(s);
      return;
    }
    Room(s.size());
    for (char16_t c : s) Put(c);
  }
  // Digits with a "," (or a space beside padding) between every three.
  void Grouped(std::u16string_view s) {
    // The last character is written apart through back(), which needs a string that is not empty.
    if (s.empty()) return;
    // The limit is lower than in Text because separators add up to a third: 64 digits come with 21
    // of them.
    if (s.size() > kBuffer / 4) {
      Flush();
      for (size_t i = 0; i < s.size(); ++i) {
        Char(s[i]);
        const size_t right = s.size() - 1 - i;
        if (right > 0 && right % 3 == 0) Char(s[i] == u' ' ? u' ' : u',');
      }
      return;
    }
    Room(s.size() + s.size() / 3);
    // For "1234567" this is 6 % 3 = 0, so the first comma follows the "1"; the counter then
    // restarts at 2 and the next comma follows the "4", giving "1,234,567". The loop stops before
    // the last digit, so no comma can trail.
    size_t untilComma = (s.size() - 1) % 3;  // digits before the next ","
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      Put(s[i]);
      if (untilComma-- == 0) {
        Put(s[i] == u' ' ? u' ' : u',');
        untilComma = 2;
      }
    }
    Put(s.back());
  }
  // A number's digits, at least `minDigits` of them.
  void Number(int64_t value, int minDigits) {
    // Short path for the usual date and time fields. The tens digit appears from 10 up or when two
    // digits are asked for: 5 gives "5" or "05".
    if (value >= 0 && value < 100 && minDigits <= 2) {
      Room(2);
      if (value >= 10 || minDigits == 2) Put(static_cast<char16_t>(u'0' + value / 10));
      Put(static_cast<char16_t>(u'0' + value % 10));
      return;
    }
    char16_t digits[24];
    // Digits works on the magnitude, so a negative value loses its sign here; the caller writes
    // the minus beforehand.
    const int n = Digits(value, digits);
    Room(static_cast<size_t>(std::max(n, minDigits)));
    for (int i = n; i < minDigits; ++i) Put(u'0');
    for (int i = 0; i < n; ++i) Put(digits[i]);
  }
  void Fill(char16_t c) {
    Room(1);
    m_runs[m_runsUsed++] = kUnitFill;
    m_runs[m_runsUsed++] = SafeUnit(c);
    // The stream receives each fill it is given, but the result's fill and fillAt describe the
    // first one; a fill of 0 means that none has been seen.
    if (m_out.fill == 0) {
      m_out.fill = c;
      m_out.fillAt = TextSize();
    }
  }
  void Blank(char16_t c) {
    Room(1);
    m_runs[m_runsUsed++] = kUnitBlank;
    m_runs[m_runsUsed++] = SafeUnit(c);
    // The position is taken before the space is added, so it is the index of that space in the
    // plain text.
    m_out.blanks.push_back({TextSize(), c});
    m_text[m_textUsed++] = u' ';
  }
  // Hands what is gathered to the strings.
  void Flush() {
    // The destructor does not do this. Whoever owns a Writer must flush it before reading the
    // result, or the last piece is missing.
    m_out.runs.append(m_runs, m_runsUsed);
    m_out.text.append(m_text, m_textUsed);
    m_runsUsed = m_textUsed = 0;
  }

  // The decimal digits of a value's magnitude; their count.
  static int Digits(int64_t value, char16_t* out) {
    // 24 places are enough, as a 64-bit integer has at most 20 decimal digits. The loop runs once
    // even for 0, which gives "0".
    char16_t reversed[24];
    int n = 0;
    uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      reversed[n++] = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
  }

 private:
  static constexpr size_t kBuffer = 256;

  void Unit(char16_t unit) {
    // Room(0) still keeps two units free, enough for the single one stored here.
    Room(0);
    m_runs[m_runsUsed++] = unit;
  }
  // A character known to be safe in the run stream (a digit, a separator).
  void Put(char16_t c) {
    // Does not check for space: the caller must have asked Room for at least as many characters as
    // it then puts.
    m_runs[m_runsUsed++] = c;
    m_text[m_textUsed++] = c;
  }
  // Room for `characters` more characters, each with a unit before it (the
  // stream never holds fewer units than the text characters).
  void Room(size_t characters) {
    // Testing the run units alone also protects the text buffer, which has the same size and is
    // never fuller. The caller must not ask for more than an empty buffer can hold, which is why
    // the string methods send long input another way.
    if (m_runsUsed + 2 * characters + 2 > kBuffer) Flush();
  }
  // Counts the characters still in the buffer too, so recorded positions do not depend on when a
  // flush happened.
  uint32_t TextSize() const { return static_cast<uint32_t>(m_out.text.size() + m_textUsed); }

  DisplayText& m_out;
  char16_t m_runs[kBuffer];
  char16_t m_text[kBuffer];
  size_t m_runsUsed = 0;
  size_t m_textUsed = 0;
};

// The plain text, blanks and fill read back from a run stream (after a
// numeral mode rewrote it).
void TextFromRuns(DisplayText& out) {
  // The text now comes from the filtered stream, so a character that SafeUnit replaced appears
  // replaced here as well. The color is left as it was.
  out.text.clear();
  out.blanks.clear();
  out.fill = 0;
  out.fillAt = 0;
  const std::u16string& runs = out.runs;
  size_t i = !runs.empty() && (runs[0] == kUnitNumber || runs[0] == kUnitText) ? 1 : 0;
  for (; i < runs.size(); ++i) {
    const char16_t c = runs[i];
    // The color number is skipped along with its marker; read on its own it could pass for a
    // character or another control unit. Blank and fill consume their second unit for the same
    // reason.
    if (c == kUnitColor && i + 1 < runs.size()) {
      ++i;
    } else if (c == kUnitBlank && i + 1 < runs.size()) {
      out.blanks.push_back({static_cast<uint32_t>(out.text.size()), runs[++i]});
      out.text += u' ';
    } else if (c == kUnitFill && i + 1 < runs.size()) {
      if (out.fill == 0) {
        out.fill = runs[i + 1];
        out.fillAt = static_cast<uint32_t>(out.text.size());
      }
      ++i;
    } else {
      out.text += c;
    }
  }
}

}  // namespace

// ============================================================ The formatter's work space

struct DisplayTextFormatter::Scratch {
  // These strings keep their storage between calls, so formatting many values need not allocate
  // for each. As one formatter has one set of them, it cannot format two values at the same time.
  std::u16string digits;    // integer digits of the value being written
  std::u16string reversed;  // integer part, written from the right
  // For each integer placeholder, counted from the right, the length that `reversed` had reached
  // after it was served.
  std::vector<uint32_t> pieces;
  std::u16string number;  // a number's text (General, fixed, exponent)
};

namespace {

// One call: the value written under one section of a read format.
class SectionWriter {
 public:
  // Keeps references to the format, its section, the scratch strings and the result, so these must
  // outlive the writer.
  SectionWriter(const NumberFormat& format, const FormatSection& section, int32_t significant,
                std::u16string& digits, std::u16string& reversed, std::vector<uint32_t>& pieces,
                std::u16string& number, DisplayText& out)
      : m_format(format),
        m_section(section),
        m_tokens(section.tokens),
        m_significant(significant),
        m_digits(digits),
        m_reversed(reversed),
        m_pieces(pieces),
        m_number(number),
        m_out(out),
        m_writer(out) {}

  // A caller uses one of these six methods once and then Finish. Each of them starts the stream
  // itself, so a second call would put another kind unit in the middle.
  void Number(double value);
  void Scientific(double value);
  void Fraction(double value);
  void DateTime(double value);
  void General(double value, bool fixed);
  void Text(std::u16string_view text, double value, bool isText);
  // Hands the written text to the result.
  void Finish() { m_writer.Flush(); }

 private:
  // With `numberContext` a comma token writes nothing, because there it stands for grouping or
  // scaling; in dates, General and texts it is an ordinary comma.
  void Emit(const FormatToken& token, bool numberContext);
  void WriteInteger(size_t end, bool grouping);
  void WriteDecimals(const DecimalDigits& value, int32_t exponent);
  void AppendElapsed(int64_t count, int minDigits) { m_writer.Number(count, minDigits); }
  // What a placeholder without a digit shows: "0" a zero, "?" a space, "#" nothing.
  void WritePadding(char16_t placeholder) {
    if (placeholder == u'0') m_writer.Char(u'0');
    if (placeholder == u'?') m_writer.Char(u' ');
  }
  // The value text "@" and "General" show.
  void NumberText(double value, bool fixed);
  double Scaled(double magnitude) const {
    // Multiplies by 100 per percent sign and divides by 1000 per scaling comma, with a bound on
    // both loops. 0.25 with one percent sign becomes 25 before it is rounded, so the decimals
    // shown are those of the percentage.
    for (int32_t i = 0; i < m_section.percents && i < 8; ++i) magnitude *= 100.0;
    for (int32_t i = 0; i < m_section.thousands && i < 110; ++i) magnitude /= 1000.0;
    return magnitude;
  }

  const NumberFormat& m_format;
  const FormatSection& m_section;
  const std::vector<FormatToken>& m_tokens;
  int32_t m_significant;
  std::u16string& m_digits;
  std::u16string& m_reversed;
  std::vector<uint32_t>& m_pieces;
  std::u16string& m_number;
  DisplayText& m_out;
  Writer m_writer;
  // A view of the caller's text, read by Emit during the call to Text and not valid for longer.
  std::u16string_view m_textValue;
  // Each of the writing methods sets this before its tokens are emitted, since an "@" or General
  // token among them shows the value unscaled.
  double m_value = 0.0;
  bool m_isText = false;
};

// ------------------------------------------------------------ Tokens that write themselves

void SectionWriter::Emit(const FormatToken& token, bool numberContext) {
  switch (token.type) {
    case TokenType::kFill:
      m_writer.Fill(token.ch);
      return;
    case TokenType::kBlank:
      m_writer.Blank(token.ch);
      return;
    case TokenType::kPoint:
      m_writer.Char(u'.');
      return;
    case TokenType::kPercent:
      m_writer.Char(u'%');
      return;
    case TokenType::kSlash:
      m_writer.Char(u'/');
      return;
    case TokenType::kComma:
      if (!numberContext) m_writer.Char(u',');
      return;
    // Reached from date, General and text sections and after a fraction's denominator, where no
    // digit belongs to the placeholder; it shows as its own character. The integer and decimal
    // parts handle theirs before calling Emit.
    case TokenType::kPlaceholder:
      m_writer.Char(token.ch);
      return;
    case TokenType::kText:
      if (m_isText) {
        m_writer.Text(m_textValue);
      } else {
        // A number under "@" is written out in fixed notation, however large or small it is.
        NumberText(m_value, true);
      }
      return;
    case TokenType::kGeneral:
      if (m_isText) {
        m_writer.Text(m_textValue);
      } else {
        // Under a numeral mode the digits are written out in full; without one, very large and
        // very small values take the exponent form.
        NumberText(m_value, m_format.NumeralMode() != 0);
      }
      return;
    // DateTime handles this token itself, with digits. In other sections just the point remains.
    case TokenType::kSecondFraction:
      m_writer.Char(u'.');
      return;
    case TokenType::kLiteral:
      if (token.textLength == 1) {
        m_writer.Char(m_format.TextOf(token)[0]);
        return;
      }
      m_writer.Text(m_format.TextOf(token));
      return;
    default:
      m_writer.Text(m_format.TextOf(token));
      return;
  }
}

void SectionWriter::NumberText(double value, bool fixed) {
  m_number.clear();
  // Covers negative zero too, so no minus can appear before a lone "0".
  if (value == 0.0) {
    m_writer.Char(u'0');
    return;
  }
  if (value < 0) m_number += u'-';
  const double magnitude = std::fabs(value);
  const DecimalDigits digits = SignificantDigits(magnitude, m_significant);
  // 12345678901 has exponent 10 and is written out; 123456789012 has exponent 11 and becomes
  // "1.23457E+11". At the other end 0.000001 is still fixed, while 0.00000012 becomes "1.200E-07".
  if (fixed || (digits.exponent <= 10 && digits.exponent >= -6)) {
    AppendFixed(digits, m_number);
  } else {
    // "%1.5E" above 10, "%1.3E" below -6: a two-digit exponent at least.
    const int decimals = digits.exponent > 10 ? 5 : 3;
    // Rounded afresh from the value rather than from `digits`, which avoids rounding twice. A
    // carry may raise the exponent, so the mantissa's own is printed: 999999999999 gives
    // "1.00000E+12".
    const DecimalDigits mantissa = SignificantDigits(magnitude, decimals + 1);
    m_number += static_cast<char16_t>(mantissa.DigitAt(mantissa.exponent));
    m_number += u'.';
    // Trailing zeros are trimmed from the digits, but DigitAt answers "0" beyond them, so the
    // number of decimals stays fixed.
    for (int i = 1; i <= decimals; ++i) m_number += static_cast<char16_t>(mantissa.DigitAt(mantissa.exponent - i));
    m_number += mantissa.exponent < 0 ? u"E-" : u"E+";
    AppendInteger(m_number, std::abs(mantissa.exponent), 2);
  }
  m_writer.Plain(m_number);
}

// ------------------------------------------------------------ Integer and decimal parts

// Writes tokens [0, end): the placeholders take the integer digits in
// m_digits from the right, the leftmost all that remain; with grouping a ","
// stands between every three digits written.
void SectionWriter::WriteInteger(size_t end, bool grouping) {
  // integerPlaceholders must equal the number of placeholders among the tokens [0, end): it tells
  // which one is leftmost and where the pieces are indexed.
  m_reversed.clear();
  m_pieces.clear();
  const int32_t placeholders = m_section.integerPlaceholders;
  if (m_section.integerPlain && placeholders > 0) {
    // Only placeholders and commas: padding, then the digits, left to right.
    const std::u16string_view digits = m_digits;
    // The number of leading placeholders that get no digit. 12 under "0000" has two, which write
    // "00" before the "12". With more digits than placeholders it is negative and the digits go
    // out as they are.
    int32_t pads = placeholders - static_cast<int32_t>(digits.size());
    if (pads > 0) {
      for (size_t i = 0; i < end && pads > 0; ++i) {
        if (m_tokens[i].type != TokenType::kPlaceholder) continue;
        --pads;
        if (m_tokens[i].ch != u'#') m_reversed += m_tokens[i].ch == u'0' ? u'0' : u' ';
      }
      m_reversed += digits;
    }
    // On this path m_reversed reads from left to right. When it is empty nothing was padded, and
    // the digits serve directly without a copy.
    const std::u16string_view field = m_reversed.empty() ? digits : std::u16string_view(m_reversed);
    if (grouping) {
      m_writer.Grouped(field);
    } else {
      m_writer.Plain(field);
    }
    return;
  }
  // The general path, for literals standing between placeholders. Digits are dealt out from the
  // right first, then the tokens are written from the left. 12345 under "00-00" builds "54321"
  // with pieces ending at 1, 2, 3 and 5, and the output is "123-45".
  size_t left = m_digits.size();
  int written = 0;
  const auto push = [&](char16_t c) {
    // The separator is added before the digit to its left, so it falls into that digit's piece and
    // stays next to it when a literal follows. Beside a space it is a space, as in Grouped.
    if (grouping && written > 0 && written % 3 == 0) m_reversed += c == u' ' ? u' ' : u',';
    m_reversed += c;
    ++written;
  };
  int32_t seen = 0;
  for (size_t i = end; i-- > 0;) {
    const FormatToken& token = m_tokens[i];
    if (token.type != TokenType::kPlaceholder) continue;
    const bool leftmost = ++seen == placeholders;
    if (left > 0) {
      push(m_digits[--left]);
      while (leftmost && left > 0) push(m_digits[--left]);
    } else if (token.ch == u'0') {
      push(u'0');
    } else if (token.ch == u'?') {
      push(u' ');
    }
    // Recorded even when a "#" wrote nothing, so there is one entry per placeholder and the
    // indexes below stay in step.
    m_pieces.push_back(static_cast<uint32_t>(m_reversed.size()));
  }
  int32_t piece = placeholders - 1;
  for (size_t i = 0; i < end; ++i) {
    const FormatToken& token = m_tokens[i];
    if (token.type != TokenType::kPlaceholder) {
      Emit(token, true);
      continue;
    }
    // The pieces were stored from the right, so the first placeholder owns the last one. It spans
    // from the previous entry's end to its own and is read backward to restore the order of the
    // digits.
    const uint32_t from = piece > 0 ? m_pieces[piece - 1] : 0;
    for (uint32_t k = m_pieces[piece]; k > from; --k) m_writer.Char(m_reversed[k - 1]);
    --piece;
  }
}

// Writes the tokens from the integer part's end: the point, the decimals of
// `value`, the exponent (when `exponent` is not INT_MIN) and what follows.
void SectionWriter::WriteDecimals(const DecimalDigits& value, int32_t exponent) {
  // Digits past this count are padding: 1.5 under "0.0?0" shows "1.5", a space and a "0", while a
  // "#" in such a place would show nothing.
  const int places = value.DecimalPlaces();
  int decimal = 0;
  bool inExponent = false;
  size_t exponentDigits = 0;
  int32_t exponentIndex = 0;
  m_number.clear();
  // INT_MIN means that there is no exponent. It also must not reach std::abs, whose result would
  // not fit.
  if (exponent != std::numeric_limits<int32_t>::min()) AppendInteger(m_number, std::abs(exponent));
  const int32_t exponentPad = m_section.exponentPlaceholders - static_cast<int32_t>(m_number.size());
  for (size_t i = m_section.integerEnd; i < m_tokens.size(); ++i) {
    const FormatToken& token = m_tokens[i];
    if (static_cast<int32_t>(i) == m_section.pointAt) {
      // Integer digits without a placeholder of their own stand before it.
      if (m_section.integerPlaceholders == 0) m_writer.Plain(m_digits);
      m_writer.Char(u'.');
    } else if (static_cast<int32_t>(i) == m_section.exponentAt) {
      // Just the letter is taken from the token; the sign is decided separately from the exponent
      // and the token's own sign.
      m_writer.Text(m_format.TextOf(token).substr(0, 1));
      // "E+" always shows the exponent's sign, "E-" only a minus.
      if (exponent < 0) {
        m_writer.Char(u'-');
      } else if (token.ch == u'+') {
        m_writer.Char(u'+');
      }
      inExponent = true;
    } else if (token.type == TokenType::kPlaceholder && !inExponent) {
      ++decimal;
      if (decimal <= places) {
        m_writer.Char(static_cast<char16_t>(value.DigitAt(-decimal)));
      } else if (token.ch != u'#') {
        m_writer.Char(u'0' == token.ch ? u'0' : u' ');
      }
    } else if (token.type == TokenType::kPlaceholder) {
      // The exponent's digits, right-aligned; extra ones go to the first place.
      const int32_t at = exponentIndex++ - exponentPad;
      // Negative while there are more places than digits left. Exponent 5 under "E+00" has a pad
      // of 1, so the first place is padded with "0" and the second takes the "5".
      if (at < 0) {
        WritePadding(token.ch);
      } else if (exponentIndex == 1) {
        // The first place takes the surplus. Exponent 123 under "E+00" has a pad of -1, so this
        // writes "12" and the next place continues at index 2 with the "3".
        for (size_t k = 0; k <= static_cast<size_t>(at); ++k) m_writer.Char(m_number[k]);
        exponentDigits = static_cast<size_t>(at) + 1;
      } else if (exponentDigits < m_number.size()) {
        m_writer.Char(m_number[exponentDigits++]);
      }
    } else {
      Emit(token, true);
    }
  }
}

// ------------------------------------------------------------ Numbers

void SectionWriter::Number(double value) {
  m_value = value;
  // The magnitude is scaled and rounded, and the sign is handled apart, so -2.5 and 2.5 round to
  // the same digits.
  const DecimalDigits rounded = ShownDigits(Scaled(std::fabs(value)), m_significant, m_section.decimalPlaceholders);
  const bool hasDigits = m_section.integerPlaceholders + m_section.decimalPlaceholders > 0;
  // A value that shows as zero without a point shows no minus ("0" with -0.3).
  const bool minus = value < 0 && hasDigits && !(rounded.IsZero() && m_section.pointAt < 0);
  m_writer.Start(kUnitNumber, m_section.color);
  // The minus goes before the whole section, leading literals included: -5 under "$0" is "-$5".
  // With a point in the section it stays even when the digits round to zero, so -0.001 under
  // "0.00" is "-0.00".
  if (minus) m_writer.Char(u'-');
  // Fills m_digits, which both WriteInteger and WriteDecimals read.
  IntegerDigits(rounded, m_digits);
  WriteInteger(m_section.integerEnd, m_section.grouping);
  WriteDecimals(rounded, std::numeric_limits<int32_t>::min());
}

void SectionWriter::Scientific(double value) {
  m_value = value;
  // At least 1, because a section such as ".00E+0" has no integer placeholder and the step is used
  // as a divisor.
  const int32_t step = std::max<int32_t>(m_section.integerPlaceholders, 1);
  const int32_t decimals = m_section.decimalPlaceholders;
  // Only the first rounding is done here; the place of the second depends on the exponent, which
  // is not known until these digits are.
  DecimalDigits mantissa = SignificantDigits(Scaled(std::fabs(value)), m_significant);
  int32_t shown = 0;
  if (!mantissa.IsZero()) {
    // The shown exponent is a multiple of the integer placeholders; the
    // rounding may carry into the next one (9.996 is 1.00E+01).
    shown = FloorDiv(mantissa.exponent, step) * step;
    // The decimals count from the shifted point. 12345 under "##0.0E+0" has exponent 4 and shows
    // 3, so it is rounded at 1 - 3 = -2, the hundreds: 12300, written "12.3E+3".
    DecimalDigits rounded = RoundAtDecimals(mantissa, decimals - shown);
    if (rounded.exponent != mantissa.exponent) {
      // 999.96 under "##0.0E+0" rounds to 1000, whose exponent 3 belongs to the next step; the
      // shown exponent moves from 0 to 3 and the mantissa is 1.0.
      shown = FloorDiv(rounded.exponent, step) * step;
      rounded = RoundAtDecimals(rounded, decimals - shown);
    }
    mantissa = rounded;
    mantissa.exponent -= shown;
  }
  m_writer.Start(kUnitNumber, m_section.color);
  if (value < 0 && !mantissa.IsZero()) m_writer.Char(u'-');
  IntegerDigits(mantissa, m_digits);
  WriteInteger(m_section.integerEnd, m_section.grouping);
  // Without a point and without integer placeholders neither helper would write the integer
  // digits.
  if (m_section.pointAt < 0 && m_section.integerPlaceholders == 0) m_writer.Plain(m_digits);
  WriteDecimals(mantissa, shown);
}

void SectionWriter::Fraction(double value) {
  m_value = value;
  const double magnitude = Scaled(std::fabs(value));
  double whole = std::floor(magnitude);
  const double part = magnitude - whole;
  int32_t numerator = 0, denominator = 0;
  if (m_section.fixedDenominator > 0) {
    denominator = m_section.fixedDenominator;
    // Rounds half up to the nearest numerator: 0.3 in eighths is 2.4 + 0.5, cut to 2. 0.97 gives
    // 8.26, cut to 8, a full whole that is carried below.
    const double n = std::trunc(part * denominator + 0.5);
    numerator = n >= denominator ? denominator : static_cast<int32_t>(n);
  } else {
    // At most 9 digits, so the largest denominator, 999999999, still fits an int32_t. A width of 2
    // gives 99.
    const int32_t width = std::clamp<int32_t>(m_section.denominatorWidth, 1, 9);
    int32_t maxDenominator = 9;
    for (int32_t i = 1; i < width; ++i) maxDenominator = maxDenominator * 10 + 9;
    BestFraction(part, maxDenominator, denominator, numerator);
  }
  // A fraction that rounds to a whole one is carried.
  if (numerator > 0 && numerator == denominator) {
    whole += 1.0;
    numerator = 0;
  }
  // Without integer placeholders the whole part goes into the numerator: 2.5 under "?/?" is "5/2".
  const bool improper = m_section.integerPlaceholders == 0;
  m_number.clear();  // the numerator's digits
  if (improper) {
    const int32_t over = denominator > 0 ? denominator : 1;
    // 9e15 lies below 2^53, so under this limit the whole numbers are exact in a double and fit
    // the integer arithmetic.
    if (whole * over + numerator < 9e15) {
      AppendInteger(m_number, static_cast<int64_t>(whole) * over + numerator);
    } else {
      AppendFixed(SignificantDigits(whole, m_significant), m_number);
    }
    if (denominator == 0) denominator = 1;
  } else if (numerator > 0) {
    AppendInteger(m_number, numerator);
  }
  // A mixed number without a fraction writes spaces for the numerator, the slash and the
  // denominator, so it keeps the width of its neighbors: 3 under "# ?/?" is "3" followed by four
  // spaces.
  const bool blank = !improper && numerator == 0;
  IntegerDigits(RoundAtDecimals(SignificantDigits(whole, m_significant), 0), m_digits);
  // Without a fraction to show, a value below 1 still shows its "0".
  if (blank && m_digits.empty()) m_digits = u"0";
  // What shows as zero takes no minus: -0.01 under "# ?/?" finds no fraction with a one-digit
  // denominator and shows "0".
  const bool zero = whole == 0.0 && (blank || m_number == u"0");
  m_writer.Start(kUnitNumber, m_section.color);
  if (value < 0 && !zero) m_writer.Char(u'-');
  WriteInteger(m_section.integerEnd, m_section.grouping);
  // The numerator, right-aligned in its placeholders.
  const int32_t numeratorWidth = static_cast<int32_t>(m_section.slashAt - m_section.integerEnd);
  // Negative when the numerator has more digits than places. The first place then takes 1 - pad
  // digits, and the later ones continue at k - pad.
  const int32_t pad = numeratorWidth - static_cast<int32_t>(m_number.size());
  for (int32_t k = 0; k < numeratorWidth; ++k) {
    const char16_t placeholder = m_tokens[m_section.integerEnd + k].ch;
    if (blank) {
      if (placeholder != u'#') m_writer.Char(u' ');
    } else if (k < pad) {
      WritePadding(placeholder);
    } else if (k == 0 && pad < 0) {
      m_writer.Text(std::u16string_view(m_number).substr(0, 1 - pad));  // more digits than places
    } else {
      m_writer.Char(m_number[k - pad]);
    }
  }
  m_writer.Char(blank ? u' ' : u'/');
  // The denominator: fixed, or left-aligned after a "?", else right-aligned.
  m_number.clear();
  AppendInteger(m_number, denominator);
  const size_t first = m_section.slashAt + 1;
  if (m_section.fixedDenominator > 0) {
    // A fixed denominator is shown with the characters of the format code, not from the number.
    const std::u16string_view digits = m_format.TextOf(m_tokens[first]);
    for (char16_t c : digits) m_writer.Char(blank ? u' ' : c);
  } else {
    const int32_t width = m_section.denominatorWidth;
    const int32_t extra = width - static_cast<int32_t>(m_number.size());
    const bool leftAligned = m_tokens[first].ch == u'?';
    if (blank) {
      for (int32_t k = 0; k < width; ++k)
        if (m_tokens[first + k].ch != u'#') m_writer.Char(u' ');
    } else if (leftAligned) {
      m_writer.Text(m_number);
      for (int32_t k = width - extra; k < width; ++k)
        if (m_tokens[first + k].ch != u'#') m_writer.Char(u' ');
    } else {
      for (int32_t k = 0; k < extra; ++k) WritePadding(m_tokens[first + k].ch);
      m_writer.Text(m_number);
    }
  }
  for (size_t i = m_section.denominatorEnd; i < m_tokens.size(); ++i) Emit(m_tokens[i], true);
}

// ------------------------------------------------------------ Dates and times

void SectionWriter::DateTime(double value) {
  m_value = value;
  DisplayDateTime date;
  // Serves as the rounding of SetSerial and as the index into kScale, so it must lie in 0 to 3.
  const int32_t digits = m_section.secondDigits;
  if (!date.SetSerial(value, digits)) {
    // A serial outside the calendar fills the cell with "#".
    m_writer.Start(kUnitNumber, m_section.color);
    // The fill adds no character, so the plain text stays empty and the "#" is found in the
    // result's fill.
    m_writer.Fill(u'#');
    return;
  }
  const CalendarFields& f = date.Fields();
  // Elapsed time counts from one rounding of the whole value, in the units
  // of the smallest field shown.
  static constexpr int64_t kScale[] = {1, 10, 100, 1000};
  // Rounding before the division lets a carry reach the whole seconds: 59.996 seconds with two
  // digits are 6000 hundredths, thus 60, in agreement with the rounded fraction. A value of 1.5
  // gives 129600 seconds, which "[h]" shows as 36.
  const int64_t seconds =
      m_section.elapsed ? std::llround(std::fabs(value) * 86400.0 * static_cast<double>(kScale[digits])) / kScale[digits]
                        : 0;
  const int32_t mode = m_format.NumeralMode();
  m_writer.Start(kUnitNumber, m_section.color);
  // The elapsed count is taken from the magnitude, so the sign has to be written here. Without an
  // elapsed field a negative serial is just an early date and shows no minus.
  if (value < 0 && m_section.elapsed) m_writer.Char(u'-');
  // A number field, converted by the numeral mode unless `plain`.
  const auto field = [&](int64_t number, int minDigits, bool positional) {
    // Converts here, field by field, because ApplyNumerals leaves date sections alone. Elapsed
    // counts and second fractions do not pass through this and keep their ASCII digits.
    if (mode == 0) {
      m_writer.Number(number, minDigits);
      return;
    }
    m_number.clear();
    AppendInteger(m_number, number, minDigits);
    if (mode == kNumeralWideUnits || !positional) {
      m_writer.Text(DigitsToKanji(m_number, mode == kNumeralWideUnits ? kNumeralWide : mode));
    } else {
      m_writer.Text(FormatKanjiNumeral(m_number, static_cast<double>(number), mode));
    }
  };
  for (const FormatToken& token : m_tokens) {
    const int length = token.length;
    switch (token.type) {
      case TokenType::kYear:
        // Up to two letters show the last two digits of the year, padded: 2005 is "05". Longer
        // tokens show at least four.
        field(length <= 2 ? f.year % 100 : f.year, length <= 2 ? 2 : 4, false);
        break;
      case TokenType::kMonth:
        if (length <= 2) {
          field(f.month, length, true);
        } else if (length == 3) {
          m_writer.Text(kMonthShort[f.month - 1]);
        } else if (length == 5) {
          m_writer.Text(kMonthNames[f.month - 1].substr(0, 1));
        } else {
          m_writer.Text(kMonthNames[f.month - 1]);
        }
        break;
      case TokenType::kDay:
        if (length <= 2) {
          field(f.day, length, true);
        } else {
          m_writer.Text(length == 3 ? kDayShort[date.Weekday()] : kDayNames[date.Weekday()]);
        }
        break;
      case TokenType::kWeekday:
        m_writer.Text(length == 3 ? kDayJapanese[date.Weekday()] : kDayJapaneseLong[date.Weekday()]);
        break;
      case TokenType::kHour: {
        int32_t hour = f.hour;
        // The 12-hour clock has no 0: both 0 and 12 show as 12, and 13 as 1.
        if (m_section.amPm) hour = hour % 12 == 0 ? 12 : hour % 12;
        field(hour, length >= 2 ? 2 : 1, true);
        break;
      }
      case TokenType::kMinute:
        field(f.minute, length >= 2 ? 2 : 1, true);
        break;
      case TokenType::kSecond:
        field(f.second, length >= 2 ? 2 : 1, true);
        break;
      case TokenType::kSecondFraction: {
        m_writer.Char(u'.');
        int64_t shown = f.fraction;
        // The fraction counts units of the section's rounding, so a shorter token drops digits
        // without rounding again: 456 thousandths under a one-digit token is ".4".
        for (int i = length; i < digits; ++i) shown /= 10;
        m_writer.Number(shown, length);
        break;
      }
      case TokenType::kAmPm: {
        const std::u16string_view text = m_format.TextOf(token);
        // token.number is the index of the "/" in the token's text, 2 for "AM/PM". The half of the
        // day is chosen by the 24-hour field, not by the hour shown.
        const size_t slash = static_cast<size_t>(token.number);
        m_writer.Text(f.hour < 12 ? text.substr(0, slash) : text.substr(slash + 1));
        break;
      }
      case TokenType::kEra:
        m_writer.Text(date.EraName(length));
        break;
      case TokenType::kEraYear:
        field(date.EraYear(), length >= 2 ? 2 : 1, true);
        break;
      case TokenType::kElapsedHours:
        // Not wrapped at a day or an hour: "[h]" can pass 24 and "[m]" can pass 60.
        AppendElapsed(seconds / 3600, length);
        break;
      case TokenType::kElapsedMinutes:
        AppendElapsed(seconds / 60, length);
        break;
      case TokenType::kElapsedSeconds:
        AppendElapsed(seconds, length);
        break;
      default:
        Emit(token, false);
        break;
    }
  }
}

// ------------------------------------------------------------ General and texts

void SectionWriter::General(double value, bool fixed) {
  m_value = value;
  m_writer.Start(kUnitNumber, m_section.color);
  // A section without tokens shows the number as a General token would.
  if (m_section.tokens.empty()) {
    NumberText(value, fixed);
    return;
  }
  // The minus comes from NumberText, at the General token itself, so literals before it precede
  // the sign, unlike in Number.
  for (const FormatToken& token : m_tokens) Emit(token, false);
}

void SectionWriter::Text(std::u16string_view text, double value, bool isText) {
  m_textValue = text;
  m_value = value;
  m_isText = isText;
  // The text kind is also used for a number shown under "@", and ApplyNumerals then treats the
  // result as a text.
  m_writer.Start(kUnitText, m_section.color);
  for (const FormatToken& token : m_tokens) Emit(token, false);
}

}  // namespace

// ============================================================ DisplayText

void DisplayText::Clear() {
  kind = DisplayKind::kNone;
  runs.clear();
  text.clear();
  color = -1;
  fill = 0;
  fillAt = 0;
  blanks.clear();
}

namespace {

// Compares the signed value with the condition's number exactly, without rounding to the digits
// shown. A section without a condition holds for nothing.
bool Holds(const FormatSection& section, double value) {
  const double n = section.conditionValue;
  switch (section.condition) {
    case Condition::kLessEqual:
      return value <= n;
    case Condition::kGreaterEqual:
      return value >= n;
    case Condition::kLess:
      return value < n;
    case Condition::kGreater:
      return value > n;
    case Condition::kEqual:
      return value == n;
    case Condition::kNotEqual:
      return value != n;
    default:
      return false;
  }
}

// The section a number shows in; `negate` when it shows the magnitude (the
// second section chosen by the sign).
const FormatSection& ChooseSection(const NumberFormat& format, double value, bool& negate) {
  const std::vector<FormatSection>& sections = format.Sections();
  negate = false;
  size_t count = sections.size();
  // A last section with "@" is for texts only.
  if (count > 1 && format.TextSection() == static_cast<int32_t>(count - 1)) --count;
  // The first section whose condition holds wins. If none does, the last numeric section serves as
  // the remainder, whether or not it has a condition itself. `negate` stays false on this path, so
  // a negative value keeps its minus.
  if (format.ChoosesByCondition()) {
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
      if (sections[i].condition == Condition::kNone) continue;
      any = true;
      if (Holds(sections[i], value)) return sections[i];
    }
    if (any) return sections[count - 1];
  }
  if (value < 0 && count >= 2) {
    // The second section is expected to mark negatives itself: -5 under "0;(0)" is passed on as 5
    // and shows "(5)". With one section the value stays negative and the minus is written for it.
    negate = true;
    return sections[1];
  }
  // With two sections zero falls to the first one.
  if (value == 0 && count >= 3) return sections[2];
  return sections[0];
}

// The numeral mode over a finished result (dates convert field by field).
void ApplyNumerals(const NumberFormat& format, const FormatSection& section, double value, DisplayText& out) {
  const int32_t mode = format.NumeralMode();
  if (mode == 0 || section.kind == SectionKind::kDateTime || out.runs.empty()) return;
  // An empty section that reaches this point was shown as General, so it counts as one.
  const bool general = section.kind == SectionKind::kGeneral || section.kind == SectionKind::kEmpty;
  const bool text = out.runs[0] == kUnitText;
  bool positional = false;
  // For General the unit style or a General token selects the positional conversion. In other
  // sections the unit style does so for texts, and the other modes when the format has a General
  // token.
  if (general) {
    positional = mode == kNumeralWideUnits || format.HasGeneral();
  } else if (mode == kNumeralWideUnits) {
    positional = text;
  } else {
    positional = format.HasGeneral();
  }
  out.runs = positional ? RunsKanjiNumeral(out.runs, value, mode) : RunsDigitsToKanji(out.runs, mode);
  // The conversion changes the stream alone, so the text, the blanks and their positions must be
  // derived again to match it.
  TextFromRuns(out);
}

// A value that formats give no say: a logical or an error value.
void Fixed(std::u16string_view text, DisplayKind kind, DisplayText& out) {
  out.kind = kind;
  // This writer is separate from SectionWriter, so it needs its own Flush at the end.
  Writer writer(out);
  writer.Start(kUnitText, -1);
  writer.Text(text);
  writer.Flush();
}

}  // namespace

// ============================================================ DisplayTextFormatter

DisplayTextFormatter::DisplayTextFormatter(int32_t doubleMode) : m_scratch(std::make_unique<Scratch>()) {
  SetDoubleMode(doubleMode);
}

// Defined here because destroying the scratch pointer needs the complete Scratch type, which this
// file defines.
DisplayTextFormatter::~DisplayTextFormatter() = default;

// Two levels of cache: a small table found by the address and length of the code, then a map by
// its characters. The returned reference is good until a later call empties the map, so it should
// not be kept.
const NumberFormat& DisplayTextFormatter::Parsed(std::u16string_view code) {
  const uint64_t place = reinterpret_cast<uintptr_t>(code.data()) ^ code.size();
  // The multiplication spreads the bits and the shift keeps the top 6, an index from 0 to 63.
  Recent& recent = m_recent[(place * 0x9E3779B97F4A7C15ull) >> 58];
  // The address alone proves nothing, since a caller's buffer may hold a different code by now;
  // the characters are compared before the entry is used.
  if (recent.format && recent.data == code.data() && recent.key.size() == code.size() &&
      std::memcmp(recent.key.data(), code.data(), code.size() * sizeof(char16_t)) == 0)
    return *recent.format;
  auto found = m_codes.find(code);
  if (found == m_codes.end()) {
    if (m_codes.size() >= kMaxCodes) {
      m_codes.clear();
      // The entries point to formats owned by the map just cleared, so they must go with it.
      m_recent.fill(Recent());
    }
    // The map holds a pointer to the format, so the format's address stays the same when the map
    // grows and the recent entries remain valid.
    found = m_codes.emplace(std::u16string(code), std::make_unique<NumberFormat>(code)).first;
  }
  recent = {code.data(), found->first, found->second.get()};
  return *recent.format;
}

void DisplayTextFormatter::Format(const CellValue& value, std::u16string_view code, DisplayText& out) {
  Format(value, Parsed(code), out);
}

void DisplayTextFormatter::Format(const CellValue& value, const NumberFormat& format, DisplayText& out) {
  // Everything from an earlier use of `out` goes first; an empty cell returns right after this,
  // with no text and no kind.
  out.Clear();
  Scratch& s = *m_scratch;
  const std::vector<FormatSection>& sections = format.Sections();
  const auto writer = [&](const FormatSection& section) {
    return SectionWriter(format, section, m_significant, s.digits, s.reversed, s.pieces, s.number, out);
  };
  switch (value.kind) {
    case CellValue::Kind::kEmpty:
      return;
    case CellValue::Kind::kLogical:
      Fixed(value.number != 0.0 ? u"TRUE" : u"FALSE", DisplayKind::kLogical, out);
      return;
    case CellValue::Kind::kError:
      Fixed(value.text, DisplayKind::kError, out);
      return;
    case CellValue::Kind::kText: {
      const int32_t at = format.TextSection();
      // Texts use the section found by TextSection, else the fourth of four or more, else none.
      const FormatSection* section = at >= 0 ? &sections[at] : sections.size() >= 4 ? &sections[3] : nullptr;
      if (!section) {
        // Shown as it is stored, without a kind unit.
        out.kind = DisplayKind::kText;
        out.text.assign(value.text);
        out.runs.reserve(value.text.size());
        for (char16_t c : value.text) out.runs += SafeUnit(c);
        return;
      }
      if (section->kind == SectionKind::kEmpty) return;  // ";;;" hides texts too
      out.kind = DisplayKind::kText;
      SectionWriter w = writer(*section);
      w.Text(value.text, 0.0, true);
      w.Finish();
      ApplyNumerals(format, *section, 0.0, out);
      return;
    }
    case CellValue::Kind::kNumber:
      break;
  }
  // Infinity and NaN have no digits to show, so they are turned away before a section is chosen.
  if (!std::isfinite(value.number)) {
    Fixed(u"#NUM!", DisplayKind::kError, out);
    return;
  }
  bool negate = false;
  const FormatSection& section = ChooseSection(format, value.number, negate);
  const double v = negate ? -value.number : value.number;
  SectionWriter w = writer(section);
  out.kind = DisplayKind::kNumber;
  switch (section.kind) {
    case SectionKind::kEmpty:
      // An empty code is General; an empty section of several hides the value.
      if (sections.size() > 1) {
        // Returns before anything has been written, so the text and the runs remain empty.
        out.kind = DisplayKind::kNone;
        return;
      }
      w.General(v, format.NumeralMode() != 0);
      break;
    case SectionKind::kGeneral:
      w.General(v, format.NumeralMode() != 0);
      break;
    case SectionKind::kNumber:
      w.Number(v);
      break;
    case SectionKind::kScientific:
      w.Scientific(v);
      break;
    case SectionKind::kFraction:
      w.Fraction(v);
      break;
    case SectionKind::kDateTime:
      w.DateTime(v);
      break;
    case SectionKind::kText:
      // A number under a text section is reported as a text, though its digits come from the
      // value.
      out.kind = DisplayKind::kText;
      w.Text({}, v, false);
      break;
  }
  // Must come before ApplyNumerals, which reads and rewrites the result's strings and would miss
  // what is still in the buffer.
  w.Finish();
  ApplyNumerals(format, section, v, out);
}

void DisplayTextFormatter::FormatInPlace(std::u16string& text, double value, std::u16string_view code,
                                         int32_t doubleMode) {
  if (text.empty() || text[0] == 0) return;
  SetDoubleMode(doubleMode);
  // A text made of the single unit 1 is a marker for "format `value`"; other contents are
  // formatted as a text and `value` is not used.
  const CellValue cell = text.size() == 1 && text[0] == 1 ? CellValue::Number(value) : CellValue::Text(text);
  Format(cell, code, m_inPlace);
  // The caller gets the run stream with its control units, not the plain text. Writing to
  // m_inPlace first keeps `text` intact while it is being read.
  text.assign(m_inPlace.runs);
}

DisplayText FormatDisplayText(const CellValue& value, std::u16string_view code, int32_t doubleMode) {
  // The formatter and its cache last for this one call, so the code is parsed anew each time; for
  // many values a kept DisplayTextFormatter saves that work.
  DisplayTextFormatter formatter(doubleMode);
  DisplayText out;
  formatter.Format(value, code, out);
  return out;
}

std::u16string GeneralText(double value, int32_t doubleMode) {
  return FormatDisplayText(CellValue::Number(value), u"", doubleMode).text;
}

}  // namespace cf::format
