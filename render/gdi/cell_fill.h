// Cell fills and pattern brushes. A cell fill has one of the eighteen
// pattern codes of a spreadsheet cell, an ink colour and a ground colour:
// the fill pass paints the ground, the solid colour or the gray and grid
// patterns (bitmaps recoloured at run time), the border pass draws the
// hatch lines of the line patterns. Two primitives serve the shape
// renderer too: a bitmap resource made into a brush or an enlarged bitmap
// in two colours, and a rectangle covered with such a pattern.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"

// A pattern as CreateResourcePattern makes it: a pattern brush, or a bitmap
// to tile (a large or enlarged one). The caller deletes it with
// DeletePattern.
struct PatternObject {
  cf::gdi::HBRUSH brush;
  cf::gdi::HBITMAP bitmap;
  explicit operator bool() const { return brush || bitmap; }
  int Type() const { return brush ? cf::gdi::OBJ_BRUSH : bitmap ? cf::gdi::OBJ_BITMAP : 0; }
};
void DeletePattern(PatternObject& pattern);

// The view zoom of a context, zoom x 96 / layout scale (a layout scale
// below 1 counts as 1), and the effective resolution of the page as drawn,
// horizontal resolution x view zoom / 100.
int32_t ViewZoom(const RenderContext& context);
int32_t EffectiveResolution(const RenderContext& context);

// A bitmap resource of the renderer's module in two colours (for a
// two-colour bitmap), as a brush aligned to the window origin when it is
// small and not enlarged, else as a bitmap enlarged by the scale (0 counts
// as 1). Nothing for a missing resource.
PatternObject CreateResourcePattern(const RenderContext& context, int resourceId, int32_t scale, COLORREF color0,
                                    COLORREF color1);

// The brush or bitmap of a cell pattern code (0 to 18): nothing for 0, the
// ground colour for the solid and hatch codes (and codes out of range).
PatternObject CreateCellPatternBrush(const RenderContext& context, int32_t code, COLORREF ink, COLORREF ground);

// Paints a cell's fill into a device rectangle: the brush pass (brushPass
// set) fills, the border pass draws the hatch lines.
void FillCellPattern(const RenderContext& context, const RECT& rect, int32_t code, COLORREF ink, COLORREF ground,
                     bool brushPass);

// Covers a rectangle with a pattern: a brush fills it, a bitmap's tiles
// (enlarged by the scale) lie on a grid fixed in logical units, each drawn
// with the raster operation where the clip region shows it.
void PaintPatternRect(const RenderContext& context, const PatternObject& pattern, const RECT& rect, int32_t scale,
                      DWORD rop);
