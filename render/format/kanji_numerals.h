// Japanese numerals for the numeral modifiers of number formats: digits
// replaced one by one ("二〇二四"), or written positionally with their units
// ("二千二十四").
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cf::format {

// The units of the positions 0 to 15 (the power of ten of a digit), plain
// and formal; positions 4, 8 and 12 start the groups of 万, 億 and 兆.
inline constexpr std::array<std::u16string_view, 16> KanjiUnits = {
    u"", u"十", u"百", u"千", u"万", u"十", u"百", u"千", u"億", u"十", u"百", u"千", u"兆", u"十", u"百", u"千"};
inline constexpr std::array<std::u16string_view, 16> KanjiUnitsFormal = {
    u"", u"拾", u"百", u"阡", u"萬", u"拾", u"百", u"阡", u"億", u"拾", u"百", u"阡", u"兆", u"拾", u"百", u"阡"};
inline constexpr std::array<std::u16string_view, 11> KanjiDigits = {u"〇", u"一", u"二", u"三", u"四", u"五",
                                                                   u"六", u"七", u"八", u"九", u"十"};
inline constexpr std::array<std::u16string_view, 11> KanjiDigitsFormal = {u"〇", u"壱", u"弐", u"参", u"四", u"伍",
                                                                         u"六", u"七", u"八", u"九", u"拾"};
inline constexpr std::array<std::u16string_view, 10> WideDigits = {u"０", u"１", u"２", u"３", u"４",
                                                                  u"５", u"６", u"７", u"８", u"９"};

// Numeral modes: 0 full-width digits only, 1 plain kanji, 2 formal kanji, 3
// units in kanji with full-width digits.
constexpr int kNumeralWide = 0;
constexpr int kNumeralKanji = 1;
constexpr int kNumeralFormal = 2;
constexpr int kNumeralWideUnits = 3;

// Each "0".."9" replaced by the digit of the mode (kanji in modes 1 and 2,
// "0" as "〇"; full-width in modes 0 and 3); every other character kept.
std::u16string DigitsToKanji(std::u16string_view text, int mode);

// The positional numeral: the value (written with 15 significant digits)
// gives the number of digit positions, the text the digits, left to right;
// the text's other characters are kept and its digits past the positions
// (the decimals) are replaced one by one. A value of 0, a text with a ",",
// and an integer part of more than 16 digits are converted digit by digit.
// Mode 1: 12 is "十二", 10000 "一万", 1.05 "一.〇五"; mode 2: 12 is "壱拾弐";
// mode 3: 12 is "十２".
std::u16string FormatKanjiNumeral(std::u16string_view text, double value, int mode);

// The same two conversions over a run stream of the cell text writer: the
// units that take the next unit as their argument (3, 4 and 11) keep it
// unchanged, so the stream stays well formed.
std::u16string RunsDigitsToKanji(std::u16string_view runs, int mode);
std::u16string RunsKanjiNumeral(std::u16string_view runs, double value, int mode);

}  // namespace cf::format
