// The cells the engine's sheet-fill benches put: ten columns of one kind of
// value, each cell named by its reference.
#pragma once

#include <string>

#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace cf::bench {

constexpr int kFillColumns = 10;

enum class FillKind { kWhole, kNonWhole, kText, kFormula };
constexpr FillKind kFillKinds[] = {FillKind::kWhole, FillKind::kNonWhole, FillKind::kText, FillKind::kFormula};

inline const char* FillKindName(FillKind kind) {
  switch (kind) {
    case FillKind::kWhole: return "whole numbers";
    case FillKind::kNonWhole: return "non-whole numbers";
    case FillKind::kText: return "texts";
    case FillKind::kFormula: return "formulas";
  }
  return "";
}

inline std::u16string FillCellName(int col, long row) {
  std::u16string name(1, static_cast<char16_t>(u'A' + col));
  return name + cf::U16(std::to_string(row + 1));
}

// The value of the cell (bench_engine_sheet_fill's peer puts the same).
inline cf::Variant FillValue(FillKind kind, int col, long row) {
  const long i = row * kFillColumns + col;
  switch (kind) {
    case FillKind::kWhole:
      return cf::Variant(static_cast<LONG>(i));
    case FillKind::kNonWhole:
      return cf::Variant(static_cast<double>(i % 100000) / 100.0 + 0.01);
    case FillKind::kText:
      return cf::Variant(cf::U16("Item " + std::to_string(i)));
    case FillKind::kFormula: {
      const std::string r = std::to_string(row + 1);
      return cf::Variant(cf::U16("=A" + r + "*" + std::to_string(col + 1) + "+B" + r));
    }
  }
  return cf::Variant();
}

}  // namespace cf::bench
