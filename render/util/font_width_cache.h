// The font character-width cache: per font, one width factor per tenth of
// a point, with which pagination turns row heights into device units. The
// process holds one registry of such tables; the built-in one, for the
// Japanese proportional Gothic face, is measured from the installed font
// file that stands for that face the first time a factor is asked for.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// One font's factors.
struct FontWidthTable {
  const char* name = nullptr;  // face name (UTF-8), compared exactly
  double largestSize = 0.0;    // the largest size in points the values cover
  const int16_t* values = nullptr;  // value k is for size (k + 10) tenths of a point
};

// Adds a table at the end of the registry (lookup order is registration
// order). The table is not copied: it must outlive the process's use of it.
void RegisterFontWidthTable(const FontWidthTable* table);

// The factor for a face at a size in tenths of a point: from the first
// registered table of that name, else from the first table. Sizes below
// 1.0 point read the 1.0-point value, sizes above the table's largest the
// largest size's value.
int32_t GetFontWidthFactor(const char* faceName, int32_t tenths);

namespace cf::render {

// The face of the built-in table.
inline constexpr std::string_view kBuiltinWidthFace = "ＭＳ Ｐゴシック";
inline constexpr double kBuiltinLargestSize = 39.9;
// The factors' range: a factor says how much the whole-pixel advances of a
// 96-dpi screen widen text against its true width, 1704 being none.
inline constexpr int16_t kSmallestFactor = 934;
inline constexpr int16_t kLargestFactor = 1663;

// The factors of a face from its installed font file, sizes 1.0 point to
// `largestSize` in tenths: one value per tenth of a point.
std::vector<int16_t> MeasureWidthFactors(std::string_view faceName, double largestSize);

}  // namespace cf::render
