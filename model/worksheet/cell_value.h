// CellValueRecord, the form in which one cell value passes between the report
// engine and the worksheet model: read out of a cell (CT_c::GetValue) and
// written into one (CT_c::PutValue, CT_sheetData::PutValue).
#pragma once

#include <cstdint>
#include <string>

struct CellValueRecord {
  // Types. Written: kClear empties the cell and keeps its style; kStyle
  // changes only the style; kRemove removes the value. Read: kStyle is an
  // empty cell, kInteger also a boolean (0 or 1), kNumber a number (with the
  // formula text when the cell has a formula), kString a text, kFormulaString
  // a formula with a text or error result, or an error value.
  static constexpr int32_t kClear = 0;
  static constexpr int32_t kStyle = 1;
  static constexpr int32_t kInteger = 5;
  static constexpr int32_t kInteger64 = 6;
  static constexpr int32_t kNumber = 7;
  static constexpr int32_t kString = 8;
  static constexpr int32_t kFormulaNumber = 9;
  static constexpr int32_t kFormulaString = 10;
  static constexpr int32_t kRemove = 11;

  int32_t type = kStyle;
  // The string of kString; the formula of kFormulaNumber and
  // kFormulaString (a leading "=" is dropped); when read, also the formula
  // of a formula cell.
  std::u16string text;
  // The cached result of kFormulaString; when read, the value text of a
  // text or error result.
  std::u16string resultText;
  double number = -1.0;  // kNumber, and the cached result of kFormulaNumber
  int32_t integer = -1;  // kInteger
  int64_t integer64 = -1;  // kInteger64
  // The cell format to give the cell; -1 keeps the cell's, except that
  // kStyle with -1 resets it to format 0.
  int32_t styleIndex = -1;
  // Nonzero: the formula types are written without a cached result.
  int32_t noCachedResult = 0;

  void Clear() { *this = CellValueRecord(); }
};
