// Preset shapes: the drawing objects of a sheet (rectangles, ellipses,
// brackets, cubes and the other auto shapes) and the shapes of a canvas,
// each turned into point lists in the shape's box and filled and outlined
// with the shape's fill and line. Twenty-four kinds are drawn, the
// straight line among them; any other kind draws nothing. Text, shadows
// and 3-D effects are not drawn here.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"
#include "render/document/sheet_document.h"
#include "render/gdi/geometry.h"

namespace cf::gdi {
class DeviceContext;
}

// The preset kinds drawn (XLSX_SHAPETYPE), and the straight line (XLSX_LINETYPE).
namespace shape_kind {
inline constexpr int32_t kLine = 1, kLineInverse = 2;
inline constexpr int32_t kTriangle = 3, kRightTriangle = 4, kRect = 5, kDiamond = 6, kParallelogram = 7,
                         kTrapezoid = 8, kPentagon = 10, kHexagon = 11, kOctagon = 13, kRoundRect = 26,
                         kPlaque = 34, kEllipse = 35, kCube = 73, kCan = 74, kFoldedCorner = 82, kBevel = 83,
                         kLeftBracket = 90, kRightBracket = 91, kLeftBrace = 92, kRightBrace = 93,
                         kBracketPair = 94, kBracePair = 95, kPlus = 131;
}  // namespace shape_kind

// What of a list to draw: bit 1 the fill, bit 2 the outline.
inline constexpr int32_t kShapeFill = 1, kShapeOutline = 2, kShapeBoth = 255;

// Draws a shape into a box (device units) on a device context, which is the
// render context's for the call. With noTransform clear the box is turned
// for the shape's rotation and its flips; canvas shapes pass it set.
void DrawPresetShape(cf::gdi::DeviceContext* dc, RenderContext& context, const RECT& box, const ViewShape& shape,
                     bool noTransform);

// Draws one point list of a shape (relative to the box's top-left corner)
// turned by the shape's rotation about the box's centre: its fill at a
// brightness (percent of colour 1) and its outline, as parts asks.
void DrawShapePolygon(const RenderContext& context, int32_t x, int32_t y, int32_t w, int32_t h, const PointList& points,
                      const ViewShape& shape, int32_t parts, int32_t brightness);

// The point the turned list is moved to: the box's top-left corner turned
// about its centre.
POINT RotatedBoxOrigin(int32_t x, int32_t y, int32_t w, int32_t h, const ViewShape& shape);

// Drops every point equal to the one after it, but for the last two.
void RemoveRepeatedPoints(PointList& points);
