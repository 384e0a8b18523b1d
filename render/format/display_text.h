// Display texts: the text a cell shows under its number format, as the
// preview and the printout draw it and as tools print it.
//
// How to call it (one cell at a time, as the print document does):
//
//   cf::format::DisplayTextFormatter formatter(doubleMode);  // one per caller or thread
//   cf::format::DisplayText shown;                            // reused from cell to cell
//   formatter.Format(cf::format::CellValue::Number(45000.25), u"yyyy/m/d", shown);
//
//   shown.kind    nothing to show, a number, a text, a logical or an error value
//   shown.runs    the run stream for the cell text writer: a kind unit (1 a
//                 number, which right-aligns under General alignment; 2 a
//                 text), then the characters with the control units
//                 3,c (a blank as wide as c), 4,c (fill the cell with c) and
//                 11,n (text colour: palette index n, 8 black .. 15 cyan);
//                 a text shown as it is stored has no kind unit; empty when
//                 nothing is shown. Characters that would read as control
//                 units are replaced (TAB by a space, the others by U+FFFD).
//   shown.text    the characters without control units: each blank as a
//                 space, the fill character left out (what a cell exactly
//                 as wide as the text shows)
//   shown.color   the palette index of the section's colour name, -1 without
//   shown.fill    the fill character (0 without one) and shown.fillAt, where
//                 in `text` it repeats
//   shown.blanks  each blank's place in `text` and the character whose width
//                 it keeps ("_)" keeps the width of ")")
//
// The formatter reads each distinct code once and keeps it; a code read
// once can also be kept by the caller: `const NumberFormat& parsed =
// formatter.Parsed(code)`, then `formatter.Format(value, parsed, shown)`.
// For a single cell, `FormatDisplayText(value, code)` returns the DisplayText.
// The print document's in-place form: `formatter.FormatInPlace(text, number,
// code, doubleMode)`, which fits the view's SetDisplayTextFunction.
// The double mode (the control's option) gives numbers 12 significant digits
// when 0, 15 otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/format/number_format.h"

namespace cf::format {

// A cell's value: its kind and its number or text (borrowed for the call).
struct CellValue {
  enum class Kind : uint8_t { kEmpty, kNumber, kText, kLogical, kError };
  Kind kind = Kind::kEmpty;
  double number = 0.0;     // a number; a logical is 0 or 1
  std::u16string_view text;  // a text, or an error value's text ("#N/A")

  static CellValue Number(double value) { return {Kind::kNumber, value, {}}; }
  static CellValue Text(std::u16string_view value) { return {Kind::kText, 0.0, value}; }
  static CellValue Logical(bool value) { return {Kind::kLogical, value ? 1.0 : 0.0, {}}; }
  static CellValue Error(std::u16string_view value) { return {Kind::kError, 0.0, value}; }
};

enum class DisplayKind : uint8_t { kNone, kNumber, kText, kLogical, kError };

// A blank ("_" and a character): the space at `at` in the text keeps the
// width of `widthOf`.
struct DisplayBlank {
  uint32_t at = 0;
  char16_t widthOf = 0;
  bool operator==(const DisplayBlank&) const = default;
};

struct DisplayText {
  DisplayKind kind = DisplayKind::kNone;
  std::u16string runs;
  std::u16string text;
  int32_t color = -1;
  char16_t fill = 0;
  uint32_t fillAt = 0;
  std::vector<DisplayBlank> blanks;

  // Empties it, keeping the storage for the next cell.
  void Clear();
};

// Makes display texts; keeps the codes it has read. Not shared between
// threads: each thread (each control) has its own.
class DisplayTextFormatter {
 public:
  explicit DisplayTextFormatter(int32_t doubleMode = 0);
  ~DisplayTextFormatter();
  DisplayTextFormatter(const DisplayTextFormatter&) = delete;
  DisplayTextFormatter& operator=(const DisplayTextFormatter&) = delete;

  void SetDoubleMode(int32_t doubleMode) { m_significant = doubleMode != 0 ? 15 : 12; }

  // The code read into sections, from the formatter's store (read on first
  // use). The reference stays valid as long as the formatter, unless the
  // store is emptied when it holds too many codes (see kMaxCodes).
  const NumberFormat& Parsed(std::u16string_view code);

  void Format(const CellValue& value, std::u16string_view code, DisplayText& out);
  void Format(const CellValue& value, const NumberFormat& format, DisplayText& out);

  // The print snapshot's form (the view's display-text function): on input
  // `text` is empty or starts with 0 for an empty cell (it stays as it is),
  // is the single unit 1 for a number (`value`), or is the cell's text; on
  // output it holds the run stream.
  void FormatInPlace(std::u16string& text, double value, std::u16string_view code, int32_t doubleMode);

  // The formatter keeps at most this many codes; past it, it starts afresh.
  static constexpr size_t kMaxCodes = 4096;

 private:
  struct CodeHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view code) const { return std::hash<std::u16string_view>()(code); }
  };
  struct CodeEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
  };
  struct Scratch;

  // Codes used lately, by where the caller keeps them: one found at the
  // same place with the same text needs no hashing.
  struct Recent {
    const char16_t* data = nullptr;
    std::u16string_view key;  // the key in m_codes
    const NumberFormat* format = nullptr;
  };

  std::unordered_map<std::u16string, std::unique_ptr<NumberFormat>, CodeHash, CodeEqual> m_codes;
  std::array<Recent, 64> m_recent{};
  std::unique_ptr<Scratch> m_scratch;
  DisplayText m_inPlace;
  int32_t m_significant = 12;
};

// One cell's display text, reading the code for it alone.
DisplayText FormatDisplayText(const CellValue& value, std::u16string_view code, int32_t doubleMode = 0);

// A number in the General form of the display texts: 12 (15) significant
// digits in fixed notation, or in exponent form when its exponent is above
// 10 ("1.23457E+11") or below -6 ("1.235E-07").
std::u16string GeneralText(double value, int32_t doubleMode = 0);

}  // namespace cf::format
