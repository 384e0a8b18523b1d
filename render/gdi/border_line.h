// Border lines: straight lines in the thirteen border styles of a cell and
// the solid hatch lines of cell fill patterns. Each style is a small table
// of a kind, a width and a dash pattern in physical units that follow the
// resolution and the zoom; dash patterns are anchored to the device
// coordinates, so the borders of neighbouring cells continue one another,
// and horizontal lines reach half their width beyond each end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/types.h"
#include "render/document/render_context.h"

// The table of one line style.
struct DashTable {
  int32_t kind = 0;   // 0 single, 1 double, 2 slanted (ends cut at 45 degrees)
  int32_t width = 0;  // 1/8 point at zoom 100; -1 the thinnest line the device draws
  // Drawn and skipped lengths in the same units, ending with 0; {-1} solid.
  std::vector<int32_t> pattern{-1};

  bool IsSolid() const { return pattern.empty() || pattern.front() <= 0; }
};

// The table of a border style index (1 to 13); null for any other.
const DashTable* BorderDashTable(int32_t index);

// A length of the tables in device units: value x horizontal resolution x
// zoom / 96 / 600, truncated after each division.
int32_t BorderDeviceLength(const RenderContext& context, int32_t value);

// Draws a border style (its index shifted left by 24 bits) from one point
// to another, horizontal lines lengthened at their ends; other values draw
// nothing.
void DrawBorderLine(const RenderContext& context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t style,
                    COLORREF color);

// Draws a line by a table. Axis-parallel lines are drawn rightward or
// downward from the first point; an axis-parallel dash of device width w
// covers w + 1 rows (or columns) of pixels.
void DrawStyledLine(const RenderContext& context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color,
                    const DashTable& table, bool extendEnds);
