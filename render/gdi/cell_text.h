// Cell text: the display text of a cell, of a header or footer section and
// of a canvas text box, drawn into a rectangle. The text is laid out in
// lines (hard breaks, word wrap with Japanese line breaking) once at a
// reference scale that does not depend on the view zoom, so that lines
// break at the same characters at every zoom; the drawing then scales the
// measured positions. Alignment, indent, shrink to fit, rotation from 0 to
// 180 degrees, the fill repetition of number formats, font runs,
// superscript, subscript and underlines are handled here; vertical stacked
// text goes to the vertical writer.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"

namespace cf::gdi {
class DeviceContext;
}

// Alignment codes, in the order of the engine's values.
namespace text_align {
inline constexpr int32_t kGeneral = 0, kLeft = 1, kCentre = 2, kRight = 3, kFill = 4, kJustify = 5,
                         kCentreAcross = 6, kDistributed = 7;
inline constexpr int32_t kTop = 0, kMiddle = 1, kBottom = 2, kVerticalJustify = 3, kVerticalDistributed = 4;
inline constexpr int32_t kStacked = 255;  // the rotation code of vertical stacked text
}  // namespace text_align

// Draws a run stream (byteLength: its length in bytes with the terminating
// 0 unit). The layout rectangle is the cell at the reference scale (view
// zoom 100, the sheet's print scale applied), the drawing rectangle the
// same cell at the current zoom; no glyph leaves the clip rectangle.
// Rotation 0 horizontal, 1 to 90 rising, 91 to 180 falling by rotation -
// 90 degrees, 255 stacked. The escapement turns a canvas text (degrees).
void DrawCellText(const RenderContext& context, const char16_t* text, int32_t byteLength, const RECT& layout,
                  const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap, int32_t horizontal,
                  int32_t shrink, int32_t indent, const RECT& clip, int32_t escapement);

// The same into another device context, which the render context holds
// for the call only.
void DrawTextOnDC(RenderContext& context, cf::gdi::DeviceContext* dc, const char16_t* text, int32_t byteLength,
                  const RECT& layout, const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap,
                  int32_t horizontal, int32_t shrink, int32_t indent, const RECT& clip);
