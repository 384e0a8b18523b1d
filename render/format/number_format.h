// A number format code read once into sections of tokens, so that the
// display texts of many cells under one code do not read the code again.
// The code language is the spreadsheet's: up to four sections split by
// ";", conditions, colours, digit placeholders, dates and times, literals,
// fill and spacing characters, with the numeral modifiers "[DBNum1]",
// "[DBNum2]", "[DBNum3]" and the era letters "g" and "e".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cf::format {

enum class TokenType : uint8_t {
  kLiteral,      // text shown as it is (quoted, escaped, or a plain character)
  kPlaceholder,  // ch: '0', '#' or '?'
  kPoint,
  kComma,  // number: its role (kCommaNone, kCommaGroup, kCommaScale)
  kPercent,
  kSlash,
  kExponent,  // "E+", "E-" (either letter case); ch: the sign as written
  kDigits,    // digits starting 1..9: a fixed denominator or literal digits; number: their value
  kFill,      // "*" and ch
  kBlank,     // "_" and ch
  kCurrency,  // the visible part of "[$...]"
  kText,      // "@"
  kGeneral,
  kYear,
  kMonth,
  kDay,
  kWeekday,  // "aaa": Japanese weekday names
  kHour,
  kMinute,
  kSecond,
  kSecondFraction,  // decimals of the second after "ss"
  kEra,
  kEraYear,
  kAmPm,  // "AM/PM" or "A/P"; number: where "/" stands in the token's text
  kElapsedHours,
  kElapsedMinutes,
  kElapsedSeconds,
};

constexpr int32_t kCommaNone = 0;
constexpr int32_t kCommaGroup = 1;
constexpr int32_t kCommaScale = 2;

// One token; its text is a span of the format's code (for a quoted literal
// the text between the quotes).
struct FormatToken {
  TokenType type = TokenType::kLiteral;
  char16_t ch = 0;
  uint16_t length = 0;  // letters of a date or time token; digits of a second fraction
  int32_t number = 0;
  uint32_t textAt = 0;
  uint32_t textLength = 0;
};

enum class SectionKind : uint8_t {
  kEmpty,       // nothing to show
  kGeneral,     // "General" with literals around it
  kNumber,      // placeholders without exponent or fraction (or literals only)
  kScientific,  // placeholders with an exponent
  kFraction,    // placeholders with a "/"
  kDateTime,    // date, time or elapsed-time tokens
  kText,        // "@" with literals
};

enum class Condition : uint8_t { kNone, kLessEqual, kGreaterEqual, kLess, kGreater, kEqual, kNotEqual };

struct FormatSection {
  std::vector<FormatToken> tokens;
  SectionKind kind = SectionKind::kEmpty;
  int32_t color = -1;  // the palette index of its colour name, -1 without one
  Condition condition = Condition::kNone;
  double conditionValue = 0.0;
  bool hasText = false;  // an "@"
  bool grouping = false;
  bool amPm = false;
  bool elapsed = false;
  bool integerPlain = false;  // the integer part holds only placeholders and commas
  int32_t percents = 0;   // each "%" multiplies by 100
  int32_t thousands = 0;  // each scaling "," divides by 1000
  // Numbers: tokens [0, integerEnd) are the integer part (for fractions,
  // all that stands before the numerator); pointAt is the decimal point's
  // token, exponentAt the exponent's (-1 when absent).
  uint32_t integerEnd = 0;
  int32_t pointAt = -1;
  int32_t exponentAt = -1;
  int32_t integerPlaceholders = 0;
  int32_t decimalPlaceholders = 0;
  int32_t exponentPlaceholders = 0;
  // Fractions: the numerator's placeholders [integerEnd, slashAt), the
  // denominator's [slashAt + 1, denominatorEnd); a fixed denominator is one
  // digits token.
  uint32_t slashAt = 0;
  uint32_t denominatorEnd = 0;
  int32_t fixedDenominator = 0;
  int32_t denominatorWidth = 0;
  // Times: the decimals of the second shown (0 to 3).
  int32_t secondDigits = 0;
};

class NumberFormat {
 public:
  explicit NumberFormat(std::u16string_view code);

  // 0 without a numeral modifier, 1 "[DBNum1]", 2 "[DBNum2]", 3 any other.
  int32_t NumeralMode() const { return m_numeralMode; }
  // The code names "General" somewhere.
  bool HasGeneral() const { return m_hasGeneral; }
  const std::vector<FormatSection>& Sections() const { return m_sections; }
  // The first section with an "@", -1 when none has one.
  int32_t TextSection() const { return m_textSection; }
  // Numbers choose their section by the conditions: the first section
  // starts with "[" and some section has a condition.
  bool ChoosesByCondition() const { return m_choosesByCondition; }
  std::u16string_view TextOf(const FormatToken& token) const {
    return std::u16string_view(m_code).substr(token.textAt, token.textLength);
  }

 private:
  std::u16string m_code;  // the code without its numeral modifier; tokens point into it
  std::vector<FormatSection> m_sections;
  int32_t m_numeralMode = 0;
  int32_t m_textSection = -1;
  bool m_hasGeneral = false;
  bool m_choosesByCondition = false;
};

}  // namespace cf::format
