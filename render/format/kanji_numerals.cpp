// Kanji numerals: digit-by-digit and positional conversions.
#include "render/format/kanji_numerals.h"

#include <cmath>

#include "render/format/decimal_digits.h"

namespace cf::format {

namespace {

constexpr int kPositions = 16;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Run-stream units whose next unit is their argument.
bool TakesArgument(char16_t unit) { return unit == 3 || unit == 4 || unit == 11; }

std::u16string_view DigitOf(int digit, int mode) {
  if (mode == kNumeralKanji) return KanjiDigits[digit];
  if (mode == kNumeralFormal) return KanjiDigitsFormal[digit];
  return WideDigits[digit];
}

std::u16string_view UnitOf(int position, int mode) {
  return mode == kNumeralFormal ? KanjiUnitsFormal[position] : KanjiUnits[position];
}

bool IsGroupBoundary(int position) { return position % 4 == 0; }

// The shared walk: `runs` says whether arguments of control units are
// skipped. Digits past the positions (all of them without positions) are
// replaced one by one.
std::u16string Convert(std::u16string_view text, int positions, int mode, bool runs) {
  if (mode == kNumeralWide) positions = 0;
  std::u16string out;
  out.reserve(text.size() * 2);
  bool owed = true;  // a group unit is owed for the digits since the last group
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (runs && TakesArgument(c) && i + 1 < text.size()) {
      out += c;
      out += text[++i];
      continue;
    }
    if (!IsDigit(c)) {
      out += c;
      continue;
    }
    const int digit = c - u'0';
    if (positions <= 0) {
      out += DigitOf(digit, mode);
      continue;
    }
    const int p = --positions;
    const bool boundary = IsGroupBoundary(p);
    if (digit == 0) {
      if (boundary) {
        if (owed && p != 0) out += UnitOf(p, mode);
        owed = false;
      }
    } else if (digit == 1 && !boundary && mode != kNumeralFormal) {
      out += UnitOf(p, mode);  // 十, 百, 千 without 一
      owed = true;
    } else {
      out += DigitOf(digit, mode);
      if (p != 0) out += UnitOf(p, mode);
      owed = !boundary;
    }
  }
  return out;
}

// The digit positions of the value's integer part, 0 when the text is to be
// converted digit by digit.
int PositionsOf(std::u16string_view text, double value, bool runs) {
  if (value == 0.0 || !std::isfinite(value)) return 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (runs && TakesArgument(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == u',') return 0;
  }
  const DecimalDigits digits = SignificantDigits(value, 15);
  const int positions = digits.exponent >= 0 ? digits.exponent + 1 : 1;
  return positions > kPositions ? 0 : positions;
}

}  // namespace

std::u16string DigitsToKanji(std::u16string_view text, int mode) { return Convert(text, 0, mode, false); }

std::u16string FormatKanjiNumeral(std::u16string_view text, double value, int mode) {
  return Convert(text, PositionsOf(text, value, false), mode, false);
}

std::u16string RunsDigitsToKanji(std::u16string_view runs, int mode) { return Convert(runs, 0, mode, true); }

std::u16string RunsKanjiNumeral(std::u16string_view runs, double value, int mode) {
  return Convert(runs, PositionsOf(runs, value, true), mode, true);
}

}  // namespace cf::format
