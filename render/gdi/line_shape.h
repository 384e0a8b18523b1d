// Line shapes: a straight line drawing object and the lines of canvas
// chains, one stroked segment with optional ends at its start (head) and
// its end (tail): triangle, stealth, diamond, oval and open arrow heads,
// sized from the line's width and the size classes of the line ends.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"
#include "render/document/sheet_document.h"

// Line-end types (the low 4 bits of a type byte).
namespace line_end {
inline constexpr int32_t kNone = 0, kTriangle = 1, kStealth = 2, kDiamond = 3, kOval = 4, kArrow = 5;
}

// The size of a line end in 1/300 inch for a size class (16 or 64 medium
// or normal, 32 or 128 large or long, any other small or short) and the
// line's width in EMU.
double LineEndSize(int32_t classValue, int32_t widthEmu);

// Draws the line from (x, y) to (x + w, y + h) with its ends; nothing
// without a line.
void DrawLineShape(const RenderContext& context, int32_t x, int32_t y, int32_t w, int32_t h, const ViewShape& shape);

// Draws one end: base and tip of its segment, its sizes along and across
// (device units), the line's direction; end 0 is the head, 1 the tail.
void DrawLineEnd(const RenderContext& context, const ViewShape& shape, const cf::gdi::POINT& base,
                 const cf::gdi::POINT& tip, int32_t along, int32_t across, double angle, int end);
