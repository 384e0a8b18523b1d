// The registry of font width tables and the built-in table measured from
// the font file.
#include "render/util/font_width_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gdi/fonts.h"
#include "render/util/segmented_array.h"

namespace cf::render {

std::vector<int16_t> MeasureWidthFactors(std::string_view faceName, double largestSize) {
  // 409 units of the row factor make one point at 300 dots per inch when
  // the text is as wide on the screen as in print. A screen gives each
  // character whole pixels, so its digits are wider than their true width;
  // printed rows shrink by the same ratio as the printed digits, keeping
  // the page's proportions those of the screen.
  constexpr double kTrueWidthFactor = 409.0 * 300.0 / 72.0;
  constexpr double kScreenDpi = 96.0;
  constexpr std::u16string_view kDigits = u"0123456789";
  const int count = std::max(0, static_cast<int>(std::lround(largestSize * 10.0)) - 9);
  std::vector<int16_t> values(static_cast<size_t>(count), kLargestFactor);
  cf::gdi::FontFile font;
  if (!cf::gdi::FindFontFile(faceName, font)) return values;
  for (int k = 0; k < count; ++k) {
    const double points = (k + 10) / 10.0;
    const cf::gdi::TextWidth width = cf::gdi::MeasureText(font, kDigits, points * kScreenDpi / 72.0);
    if (width.wholePixels <= 0) continue;
    const double factor = std::round(kTrueWidthFactor * width.linear / width.wholePixels);
    values[static_cast<size_t>(k)] =
        static_cast<int16_t>(std::clamp<double>(factor, kSmallestFactor, kLargestFactor));
  }
  return values;
}

}  // namespace cf::render

namespace {

// The registry: written at registration, read by every lookup; lookups
// also move its cached last index, so both take the lock.
struct Registry {
  std::mutex mutex;
  CSegmentedArray<const FontWidthTable*, 16> tables;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::vector<int16_t> g_builtinValues;
FontWidthTable g_builtinTable;
std::once_flag g_builtinOnce;

// The built-in table is registered before the registry is first used.
void EnsureBuiltin() {
  std::call_once(g_builtinOnce, [] {
    g_builtinValues = cf::render::MeasureWidthFactors(cf::render::kBuiltinWidthFace, cf::render::kBuiltinLargestSize);
    static const std::string name(cf::render::kBuiltinWidthFace);
    g_builtinTable = FontWidthTable{name.c_str(), cf::render::kBuiltinLargestSize, g_builtinValues.data()};
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    *r.tables.GetAt(r.tables.GetCount()) = &g_builtinTable;
  });
}

}  // namespace

void RegisterFontWidthTable(const FontWidthTable* table) {
  if (!table || !table->name || !table->values) return;
  EnsureBuiltin();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  *r.tables.GetAt(r.tables.GetCount()) = table;
}

int32_t GetFontWidthFactor(const char* faceName, int32_t tenths) {
  EnsureBuiltin();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const FontWidthTable* table = *r.tables.GetAt(0);
  for (int32_t i = 0; faceName && i < r.tables.GetCount(); ++i) {
    const FontWidthTable* candidate = *r.tables.GetAt(i);
    if (std::strcmp(candidate->name, faceName) == 0) {
      table = candidate;
      break;
    }
  }
  const int32_t last = std::max(0, static_cast<int32_t>(std::lround(table->largestSize * 10.0)) - 10);
  return table->values[std::clamp(tenths - 10, 0, last)];
}
