// Number and flag texts of the element model: decimal and double texts
// written and read independently of the locale, bounded integer parses (the
// sheet's row and column numbers among them), the lenient leading-number
// parse of drawing texts and xsd:boolean flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Plain signed decimal text.
std::u16string IntToString(int32_t value);
std::u16string Int64ToString(int64_t value);

// The shortest text that reads back as the same double ("0.1", "3", "1E+20",
// "1.7976931348623157E+308"); negative zero is written "0". NaN and the
// infinities have no valid cell text: the result is then empty, and a value
// writer must refuse the value instead of writing it.
std::u16string DoubleToString(double value);

namespace cf {

// The text DoubleToString gives, as ASCII into `out` (room for 32
// characters): its length, 0 for NaN and the infinities.
size_t DoubleDigits(double value, char* out);

// Reads a number text of a file (xsd:double lexical form without INF/NaN:
// optional sign, digits, optional fraction and exponent, surrounding XML
// whitespace allowed), independently of the locale. False for anything
// else, for values out of the double range, and for empty text; `value` is
// then left as it was.
bool ParseDouble(std::u16string_view text, double& value);
bool ParseDouble(std::string_view text, double& value);

// Reads a non-negative decimal integer (optional "+", leading zeros and
// surrounding XML whitespace allowed) that must lie in [minValue, maxValue].
// The value is refused as soon as it passes maxValue, so no text can wrap.
// `value` is set only on success.
bool ParseBoundedInt(std::u16string_view text, int32_t minValue, int32_t maxValue, int32_t& value);
bool ParseBoundedInt(std::string_view text, int32_t minValue, int32_t maxValue, int32_t& value);

// A row number as a file writes it: 1..1048576 (the row's "r"). The result
// is the number itself, not the 0-based index.
bool ParseRowNumber(std::u16string_view text, int32_t& number);
bool ParseRowNumber(std::string_view text, int32_t& number);
// A column number as a file writes it: 1..16384 (a column record's "min"
// and "max").
bool ParseColumnNumber(std::u16string_view text, int32_t& number);
bool ParseColumnNumber(std::string_view text, int32_t& number);

// Reads an xsd:boolean: "1" and "true" are set, "0" and "false" are clear
// (surrounding XML whitespace allowed). False for any other text, leaving
// `value` as it was. Flags are written back as "1" and "0".
bool ParseXsdBoolean(std::u16string_view text, bool& value);
bool ParseXsdBoolean(std::string_view text, bool& value);
// True only for a text that reads as a set xsd:boolean; absent, empty,
// "0", "false" and unreadable texts are all clear.
bool IsFlagSet(std::u16string_view text);
bool IsFlagSet(std::string_view text);

}  // namespace cf

// A decimal number as drawing texts hold them: leading white space, an
// optional sign, then digits up to the first other character; no digits give
// 0, a value beyond the signed 32-bit range its nearest limit.
int32_t ParseLeadingInt32(std::u16string_view text);
