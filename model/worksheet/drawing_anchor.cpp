// Drawing anchors from pixels: each axis walks the columns (rows) from the
// start cell until the offset and then the size are used up, every walk
// bounded by the sheet's last column (row).
#include "model/worksheet/drawing_anchor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/drawing/shape_record.h"
#include "model/formula/cell_ref.h"
#include "model/worksheet/sheet.h"

namespace {

// Without a default row height the rows are as high as the default font
// makes them.
constexpr double kFallbackRowHeight = 13.5;
// A pixel size that no column or row reaches; keeps sums far from overflow.
constexpr int64_t kPixelLimit = int64_t{1} << 40;

// A pixel value's EMU, when they fit in 32 bits.
bool ToEmu(int64_t pixels, int32_t& emu) {
  const int64_t value = pixels * cf::kEmuPerPixel;
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) return false;
  emu = static_cast<int32_t>(value);
  return true;
}

int64_t ClampPixels(double pixels) {
  if (!(pixels > 0)) return 0;
  return static_cast<int64_t>(std::min(std::trunc(pixels), static_cast<double>(kPixelLimit)));
}

// One axis of an anchor: cells and pixel offsets from their left (top)
// edges.
struct AxisPlace {
  int32_t fromCell = 0;
  int64_t fromPixels = 0;
  int32_t toCell = 0;
  int64_t toPixels = 0;
  int32_t flip = 0;
};

// Places one axis: `start` and `end` are the range's cells as written,
// `offset` moves the start from the start cell's edge, `endOffset` puts
// the end relative to the end cell's edge, `size` runs from the start
// instead (-1: not given). Every walk stops at `last`: false when the
// object would run past it.
template <class Pixels>
bool PlaceAxis(int32_t start, int32_t end, int32_t offset, int32_t endOffset, int32_t size, int32_t last,
               const Pixels& pixels, AxisPlace& out) {
  int64_t from = start;
  int64_t rest = std::max(offset, 0);
  if (offset > 0) {
    for (;; ++from) {
      if (from > last) return false;
      const int64_t p = pixels(static_cast<int32_t>(from));
      if (rest <= p) break;
      rest -= p;
    }
  }
  int64_t to = end;
  int64_t toPixels = 0;
  if (size == 0) {
    to = from;
    toPixels = rest;
  } else if (size > 0) {
    // The start cell holds the object only from its offset on.
    int64_t sum = 0;
    for (to = from;; ++to) {
      if (to > last) return false;
      const int64_t inCell = to == from ? rest : 0;
      const int64_t room = pixels(static_cast<int32_t>(to)) - inCell;
      if (sum + room >= size) {
        toPixels = size - sum + inCell;
        break;
      }
      sum += room;
    }
  } else if (endOffset >= 0) {
    toPixels = endOffset;
    for (;; ++to) {
      if (to > last) return false;
      const int64_t p = pixels(static_cast<int32_t>(to));
      if (toPixels <= p) break;
      toPixels -= p;
    }
  } else {
    toPixels = pixels(end);  // the far edge of the end cell
  }
  out = {static_cast<int32_t>(from), rest, static_cast<int32_t>(to), toPixels, 0};
  if (out.fromCell > out.toCell || (out.fromCell == out.toCell && out.fromPixels > out.toPixels)) {
    std::swap(out.fromCell, out.toCell);
    std::swap(out.fromPixels, out.toPixels);
    out.flip = 1;
  }
  return true;
}

}  // namespace

namespace cf {

int64_t AnchorColumnPixels(const CXlsxSheetData& sheet, int32_t col, int32_t digitWidth, double fallbackWidth) {
  double width = -1.0;
  if (!sheet.GetColWidth(col, &width) || !std::isfinite(width)) width = -1.0;
  if (width < 0 && (!sheet.GetColWidth(-1, &width) || !std::isfinite(width))) width = -1.0;
  if (width < 0) width = fallbackWidth;
  return ClampPixels(digitWidth * width);
}

int64_t AnchorRowPixels(const CXlsxSheetData& sheet, int32_t row) {
  // A hidden row reads as 0, like a hidden column.
  double height = -1.0;
  if (!sheet.GetRowHeight(row, &height) || !std::isfinite(height)) height = -1.0;
  if (height < 0 && (!sheet.GetRowHeight(-1, &height) || !std::isfinite(height))) height = -1.0;
  if (height < 0) height = kFallbackRowHeight;
  return ClampPixels(height * 96 / 72);
}

bool ComputeDrawingAnchor(ShapeRecord& record, const CXlsxSheetData& sheet, int32_t col1, int32_t row1,
                          int32_t col2, int32_t row2, const AnchorPixels& at, int32_t digitWidth,
                          double fallbackWidth) {
  int32_t unused = 0;
  for (const int32_t value : {at.sx, at.sy, at.ex, at.ey, at.width, at.height}) {
    if (value < -1 || (value > 0 && !ToEmu(value, unused))) return false;
  }
  const auto columnPixels = [&](int32_t col) { return AnchorColumnPixels(sheet, col, digitWidth, fallbackWidth); };
  const auto rowPixels = [&](int32_t row) { return AnchorRowPixels(sheet, row); };
  AxisPlace cols, rows;
  if (!PlaceAxis(col1, col2, at.sx, at.ex, at.width, kLastColumn, columnPixels, cols) ||
      !PlaceAxis(row1, row2, at.sy, at.ey, at.height, kLastRow, rowPixels, rows))
    return false;
  AnchorPoint from{cols.fromCell, 0, rows.fromCell, 0};
  AnchorPoint to{cols.toCell, 0, rows.toCell, 0};
  if (!ToEmu(cols.fromPixels, from.colOffset) || !ToEmu(rows.fromPixels, from.rowOffset) ||
      !ToEmu(cols.toPixels, to.colOffset) || !ToEmu(rows.toPixels, to.rowOffset))
    return false;
  record.from = from;
  record.to = to;
  record.flipH = cols.flip;
  record.flipV = rows.flip;
  return true;
}

}  // namespace cf
