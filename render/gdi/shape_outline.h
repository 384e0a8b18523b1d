// Shape outlines: a polyline of device points stroked with the line style
// of a drawing object or canvas line: a width in EMU, a dash style
// (solid, square dots, round dots, dashes, dash-dots, long dashes, round),
// a compound type (single, double, thick-thin, thin-thick, triple) and
// optionally one of the 48 fill patterns painted inside the stroke. Every
// dash is a filled quadrilateral; dashes continue across the vertices and
// meet with mitred joins, so a dashed rectangle shows one rhythm.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"

// The LineStyle word.
namespace line_style {
inline constexpr uint32_t kDashMask = 0xF;
inline constexpr uint32_t kNone = 0, kNormal = 1, kSysDot = 2, kSysDash = 3, kDash = 4, kDashDot = 5, kLongDash = 6,
                          kLongDashDot = 7, kLongDashDotDot = 8, kRound = 9;
// Used inside the stroking only: a disc at both ends of every dash, no body.
inline constexpr uint32_t kRoundCaps = 10;
inline constexpr uint32_t kCompoundMask = 0xF0;
inline constexpr uint32_t kSingle = 16, kDouble = 32, kThickThin = 48, kThinThick = 64, kTriple = 80;
inline int32_t PatternNumber(uint32_t style) { return static_cast<int32_t>((style >> 8) & 0x3F); }
}  // namespace line_style

// Device pixels of an EMU length through the context: EMU / 72 x
// horizontal resolution / 100 x zoom / 12700, truncated at each division
// (negative lengths count as 0).
int32_t EmuToPixels(const RenderContext& context, int64_t emu);

// Strokes a polyline (closed when its first point equals its last). Colour
// 1 is the line's, colour 2 the ground of a line pattern. The dash list,
// in EMU with a terminating 0 or the single value -1 for solid, is given
// only by the calls this operation makes to itself; callers pass none.
// Fewer than 2 points draw nothing.
void DrawShapeOutline(const RenderContext& context, const cf::gdi::POINT* points, int32_t count, int32_t widthEmu,
                      uint32_t lineStyle, COLORREF color1, COLORREF color2,
                      const std::vector<int64_t>* dashes = nullptr);

// A filled disc in the selected pen and brush; a radius below 2 is one pixel.
void DrawDot(const RenderContext& context, int32_t x, int32_t y, int32_t radius);
