// What the drawing of one page shares between its passes (and the canvas
// replay): the page shown, where its columns and rows begin in device
// units, the zoom and the cell formats read so far. Private to the page
// drawing of the print document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/view/xls_view.h"

// A 64-bit coordinate held inside 32 bits.
inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The page shown and what its passes share: its cells' origin, where each
// column and row begins, the zoom and the formats read so far.
struct CXlsView::PageFrame {
  CSheetDocument* sheet = nullptr;
  PageRect page{};
  int64_t originX = 0, originY = 0;  // the page's cell area, device units at 100 %
  std::vector<int64_t> columnStarts, rowStarts;
  int32_t zoom = 100;
  int32_t scale = 100;
  cf::gdi::DeviceContext* dc = nullptr;
  // The formats of the sheet, read once per drawing.
  mutable std::vector<CellAttrInfo> formats;
  mutable std::vector<uint8_t> formatRead;

  // The left edge of a column (and a column left of the page's first lies
  // before the origin); columns past the used ones have no width.
  int64_t X(int32_t column) const { return originX + Start(columnStarts, column) - Start(columnStarts, page.firstCol); }
  int64_t Y(int32_t row) const { return originY + Start(rowStarts, row) - Start(rowStarts, page.firstRow); }
  int32_t Width(int32_t column) const { return static_cast<int32_t>(Start(columnStarts, column + 1) - Start(columnStarts, column)); }
  int32_t Height(int32_t row) const { return static_cast<int32_t>(Start(rowStarts, row + 1) - Start(rowStarts, row)); }

  bool OnPage(const SheetCellRecord& r) const {
    return r.lastCol >= page.firstCol && r.firstCol <= page.lastCol && r.lastRow >= page.firstRow &&
           r.firstRow <= page.lastRow;
  }
  bool Drawable(const SheetCellRecord& r) const {
    return OnPage(r) && Width(r.firstCol) != 0 && Height(r.firstRow) != 0;
  }

 private:
  static int64_t Start(const std::vector<int64_t>& starts, int32_t i) {
    if (starts.empty()) return 0;
    return starts[static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(starts.size()) - 1))];
  }
};
