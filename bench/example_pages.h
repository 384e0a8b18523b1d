// The page the report benchmarks fill on the example's template: 20 values,
// numbers and texts, into A6:E9 of the current page.
#pragma once

#include <string>

#include "engine/xls_interface.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace cf::bench {

inline bool FillExamplePage(IXlsObject& engine, int page) {
  static const char16_t* const kCells[] = {u"A6", u"B6", u"C6", u"D6", u"E6", u"A7", u"B7", u"C7", u"D7", u"E7",
                                           u"A8", u"B8", u"C8", u"D8", u"E8", u"A9", u"B9", u"C9", u"D9", u"E9"};
  for (int i = 0; i < 20; ++i) {
    const cf::Variant value = i % 4 == 1 ? cf::Variant(cf::U16("Item " + std::to_string(page * 20 + i)))
                                         : cf::Variant(static_cast<double>(page * 100 + i) + 0.5);
    if (engine.Cell(kCells[i], 0, 0) != 0 || engine.PutValue(*value.Get()) != 0) return false;
  }
  return true;
}

}  // namespace cf::bench
