// Shape fills: the inside of a shape or canvas area, a closed polygon of
// device points, filled with a solid colour, one of 48 two-colour
// patterns, one of 24 textures, a gradient (one colour and a brightness,
// two colours, or one of 24 preset colour sequences, in six directions
// with four variations) or a translucent colour. Every fill but the plain
// solid one is clipped to the polygon, and the clip region of the device
// context comes back afterwards. Gradients are bands of solid colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"

// The FillStyle word.
namespace fill_style {
inline constexpr uint32_t kKindMask = 0x7;  // 0 solid, 1 pattern, 2 texture, 4 gradient, 5 translucent
inline constexpr uint32_t kSolid = 0, kPattern = 1, kTexture = 2, kGradient = 4, kTranslucent = 5;
inline constexpr uint32_t kColourModeMask = 0x18;  // 8 one colour, 16 two colours, 24 preset
inline constexpr uint32_t kOneColour = 8, kTwoColours = 16, kPreset = 24;
inline constexpr uint32_t kTypeMask = 0xE0;  // 32 horizontal ... 192 from the centre
inline constexpr uint32_t kHorizontal = 32, kVertical = 64, kRisingDiagonal = 96, kFallingDiagonal = 128,
                          kFromCorner = 160, kFromCentre = 192;
inline int32_t PatternNumber(uint32_t style) { return static_cast<int32_t>((style >> 8) & 0x3F); }
inline int32_t TextureNumber(uint32_t style) { return static_cast<int32_t>((style >> 14) & 0x1F); }
inline int32_t Variation(uint32_t style) { return static_cast<int32_t>((style >> 20) & 0x3); }  // 0 to 3
inline int32_t PresetNumber(uint32_t style) { return static_cast<int32_t>((style >> 24) & 0x1F); }
}  // namespace fill_style

// The gradient being drawn: its stops, drawn pairwise in the order added.
class GradientStops {
 public:
  explicit GradientStops(uint32_t fillStyle = 0) : m_style(fillStyle) {}
  void AddStop(uint8_t position, COLORREF color);
  size_t Count() const { return m_positions.size(); }
  // Draws the gradient of the style's type and variation into the rectangle.
  void Draw(const RenderContext& context, const RECT& rect) const;

 private:
  uint32_t m_style;
  std::vector<uint8_t> m_positions;  // percent
  std::vector<COLORREF> m_colors;
};

// Fills a closed polygon with a fill style; colour 1 and 2 as the style
// asks (a solid's colour; a pattern's ink and ground; a one-colour
// gradient's colour and brightness 0 to 1000; two colours; colour 2 of a
// preset carries the preset's bits). Fewer than 2 points fill nothing.
void FillShapePolygon(const RenderContext& context, const cf::gdi::POINT* points, int32_t count, uint32_t fillStyle,
                      COLORREF color1, COLORREF color2);

// The gradient of a fill style into a rectangle (the clip region limits
// it to the shape).
void FillGradation(const RenderContext& context, const RECT& rect, uint32_t fillStyle, COLORREF color1,
                   COLORREF color2);

// One colour segment of a gradient: bands from start to end percent of
// the rectangle in one of the nine layouts (1 horizontal bands, 2 vertical,
// 3 and 4 diagonal, 5 to 8 from a corner, 9 from the centre).
void FillGradientBands(const RenderContext& context, const RECT& rect, int32_t layout, int32_t start, int32_t end,
                       COLORREF color1, COLORREF color2);
