// Shape fills, gradients and the clip to the shape.
#include "render/gdi/shape_fill.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "render/gdi/cell_fill.h"
#include "render/gdi/gdi_scope.h"
#include "render/gdi/pattern_bitmaps.h"

namespace {

using cf::gdi::DeviceContext;
using cf::gdi::POINT;
using cf::render::MadeObject;
using cf::render::Selected;

// Fills a closed polygon by one of two routes: a plain solid is drawn as a polygon with a brush,
// and the rest make the polygon the clip region and then paint a larger area. A gradient goes
// through three steps: FillGradation turns the style word and two colours into a list of stops,
// GradientStops::Draw maps neighbouring stops to percent ranges by type and variation, and
// FillGradientBands lays each range as solid bands. Bands may hang over the shape, so the clip has
// to be set before them and the device context restored after them.
struct PresetStop {
  // Percent of the way through the gradient. It rises from 0 to 100 in the lists below, and Draw
  // relies on that: a range whose end lies before its start lays no bands.
  uint8_t position;
  // Red sits in the low byte: 0x007FFF is red 255, green 127 and blue 0.
  COLORREF color;
};

// The preset gradients, by number 1 to 24 (after glow to sapphire).
const std::vector<PresetStop> kPresets[24] = {
    {{0, 0x820003}, {20, 0x8A0045}, {40, 0x82007F}, {60, 0x6B00AE}, {80, 0x2600E4}, {100, 0x007FFF}},
    {{0, 0x030000}, {20, 0x400001}, {40, 0x40002A}, {60, 0x400061}, {80, 0x272BB4}, {100, 0x00BCFE}},
    {{0, 0x020000}, {20, 0x460905}, {40, 0x8C120A}, {60, 0xB41813}, {80, 0xCE0E4A}, {100, 0x913C8B}},
    {{0, 0xFF9E5E}, {20, 0xFFB072}, {40, 0xFEC286}, {60, 0xF1CFB0}, {80, 0xF0DDD8}, {100, 0xF9FEFE}},
    {{0, 0xEFE3D2}, {7, 0xC7AC8A}, {14, 0xB98F76}, {20, 0xC1A481}, {40, 0xE8DED0}, {54, 0xE8E9F0},
     {56, 0x6C6EA2}, {58, 0x2D3081}, {70, 0x5156C1}, {80, 0x878CD2}, {94, 0xD1D7EA}, {100, 0x1E2857}},
    {{0, 0xC69FFB}, {10, 0x8DA7FA}, {20, 0x4AAFF8}, {40, 0x97C9FA}, {62, 0xF1E6FD}, {63, 0xDDC2FC},
     {66, 0x9448F2}, {67, 0x4908C4}, {75, 0x6723BC}, {80, 0x8039B5}, {90, 0x647CD9}, {100, 0x49AFF7}},
    {{0, 0xA8D403}, {20, 0xD6D51B}, {40, 0xE1BE16}, {60, 0xE49E09}, {80, 0xDC7C00}, {100, 0xBF5C00}},
    {{0, 0xFFCCC9}, {17, 0xFFCC99}, {27, 0xFF6699}, {50, 0xFF85B8}, {60, 0xFF98CB}, {80, 0xFFC99B}, {100, 0xFFCCCB}},
    {{0, 0x00F1FF}, {20, 0x00BAFF}, {40, 0x0084FF}, {60, 0x0030FF}, {70, 0x0003F7}, {80, 0x0204BE}, {100, 0x07074E}},
    {{0, 0xC48884}, {20, 0xD29C97}, {40, 0xE1B2AB}, {60, 0xEEC6BE}, {80, 0xFCDAD0}, {90, 0xCDC6B7}, {100, 0x96AC97}},
    {{0, 0xCCE9DB}, {20, 0xA6D5C2}, {40, 0x80C1A8}, {60, 0x5BA880}, {80, 0x358848}, {100, 0x136B15}},
    {{0, 0xFC9B30}, {10, 0xDBBC0F}, {16, 0xCCCB02}, {30, 0xE5B24D}, {40, 0xF4A378}, {47, 0xFD9897},
     {56, 0xB4764F}, {60, 0x92672E}, {70, 0xCC3332}, {80, 0xFD6F10}, {90, 0xC06906}, {100, 0x996600}},
    {{0, 0xC8E9FB}, {18, 0xEFE6FD}, {33, 0x8ECBFA}, {50, 0x7DB5FA}, {60, 0x7DA9FA}, {80, 0x99D0FB}, {100, 0xF1E6FD}},
    {{0, 0xD1EEFD}, {40, 0xD3ECF6}, {60, 0xD4EBF0}, {100, 0xA7C9D5}},
    {{0, 0x9BB0D5}, {20, 0x7BA4D4}, {40, 0x5A8AC7}, {60, 0x3866B0}, {80, 0x20488F}, {100, 0x123066}},
    {{0, 0xAD03A2}, {10, 0xD40E54}, {22, 0xEA2309}, {25, 0xC13E0D}, {40, 0x2FB366}, {52, 0x00FBFE},
     {60, 0x09ADF7}, {70, 0x1547EE}, {80, 0x4029EA}, {90, 0x6915E4}, {100, 0xAA03A6}},
    {{0, 0x9534FF}, {20, 0x455CFF}, {40, 0x13C3FF}, {50, 0x03FDF9}, {60, 0x3CD993}, {80, 0xA9970C}, {100, 0xFE6632}},
    {{0, 0xA9DBE6}, {10, 0x8DD7E6}, {20, 0x6BC2D6}, {30, 0x4DACC7}, {40, 0x78CADD}, {45, 0x89D6E5},
     {50, 0x80D0E1}, {60, 0x6EC4D8}, {70, 0x5BC0CE}, {80, 0x56B1CA}, {90, 0x7EC5D7}, {100, 0xA8DAE5}},
    {{0, 0xA8E0F8}, {20, 0x2B93BD}, {40, 0x67B8D9}, {64, 0x9FDAF4}, {68, 0x2078A1}, {70, 0x1A6185},
     {80, 0x43849E}, {100, 0xB5E1F8}},
    {{0, 0x005784}, {14, 0x00A7FE}, {28, 0x005784}, {42, 0x00A7FE}, {56, 0x005784}, {70, 0x00A7FE},
     {84, 0x005784}, {100, 0x00A7FE}},
    {{0, 0xFFFFFF}, {16, 0x202020}, {18, 0xFEFEFE}, {42, 0x646464}, {65, 0xC9C9C9}, {76, 0x202020},
     {80, 0xFFFFFF}, {100, 0x838383}},
    {{0, 0xC8C8C8}, {20, 0x5F5F5F}, {40, 0xABABAB}, {64, 0xF1F1F1}, {69, 0x6F6F6F}, {71, 0x2A2A2A},
     {80, 0x707070}, {100, 0xE9E9E9}},
    {{0, 0xFCFCFC}, {32, 0x96847D}, {47, 0xE5E5E5}, {85, 0x96857E}, {100, 0xE0E0E0}},
    {{0, 0x840100}, {14, 0xFD4600}, {28, 0x840100}, {42, 0xFD4600}, {56, 0x840100}, {70, 0xFD4600},
     {84, 0x840100}, {100, 0xFD4600}},
};

// Shift 0 gives red, 8 green and 16 blue.
int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Takes channels already within 0 to 255: MixStop caps them, Between masks them and FillGradation
// clamps them first.
COLORREF FromChannels(int r, int g, int b) { return cf::gdi::RGB(r, g, b); }

// Per channel: c2 x p / 100 + c1 x q / 100, no higher than the brighter of
// the two (the middle stops are brighter than a straight blend).
COLORREF MixStop(COLORREF c1, COLORREF c2, int p, int q) {
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int a = Channel(c1, 8 * i), b = Channel(c2, 8 * i);
    // The weights can add up to more than 100, hence the cap. With 40 and 70, channels of 200 (c2)
    // and 100 (c1) give 80 + 70 = 150, where a straight blend gives 140; two channels of 255 would
    // give 102 + 178 = 280 and are held at 255.
    out[i] = std::min(b * p / 100 + a * q / 100, std::max(a, b));
  }
  return FromChannels(out[0], out[1], out[2]);
}

// The colour at i of n between two colours: per channel, truncated toward
// zero, kept to 8 bits.
COLORREF Between(COLORREF c1, COLORREF c2, int64_t i, int64_t n) {
  int out[3];
  for (int k = 0; k < 3; ++k) {
    const int64_t a = Channel(c1, 8 * k), b = Channel(c2, 8 * k);
    // The band loops keep i below n, so the last band stops just short of c2. From 0 to 255 at i
    // 50 of 200 the channel is 63. An n of 0 gives c1 instead of a division by zero.
    out[k] = static_cast<int>((a + (n == 0 ? 0 : (b - a) * i / n)) & 0xFF);
  }
  return FromChannels(out[0], out[1], out[2]);
}

// The scale of pattern pixels: one per 1/75 inch at the view zoom.
int32_t PatternScale(const RenderContext& context) {
  const int64_t layout = std::max(1, context.GetLayoutScale());
  // Multiplies first, in 64 bits, to keep the fraction: a resolution of 600 at zoom 100 and layout
  // scale 96 gives 600 * 100 * 96 / 96 / 100 / 75 = 8.
  const int64_t s = int64_t{context.GetHorizontalResolution()} * context.GetZoom() * 96 / layout / 100 / 75;
  return static_cast<int32_t>(std::clamp<int64_t>(s, 1, 4096));
}

}  // namespace

// The two lists grow together, so one index reads both. Positions are neither sorted nor checked
// here; the caller adds them in rising order.
void GradientStops::AddStop(uint8_t position, COLORREF color) {
  m_positions.push_back(position);
  m_colors.push_back(color);
}

void GradientStops::Draw(const RenderContext& context, const RECT& rect) const {
  const size_t n = m_positions.size();
  // A segment needs two stops. A style with none of the three colour modes adds no stops and ends
  // here.
  if (n < 2) return;
  const uint32_t type = m_style & fill_style::kTypeMask;
  const int32_t variation = fill_style::Variation(m_style);
  auto p = [&](size_t k) { return static_cast<int32_t>(m_positions[k]); };
  auto c = [&](size_t k) { return m_colors[k]; };
  auto bands = [&](int32_t layout, int32_t from, int32_t to, COLORREF a, COLORREF b) {
    FillGradientBands(context, rect, layout, from, to, a, b);
  };
  // The first stop in the middle, and the first stop at both edges.
  auto middleOut = [&](int32_t layout) {
    // Positions are halved to fit half the box: stops 0 and 20 cover 50 to 60 percent here and 40
    // to 50 in the mirrored pass, which swaps the colours because a range runs from its lower
    // percent up. Neighbouring segments halve their shared stop alike, so truncation leaves no
    // gap.
    for (size_t k = 1; k < n; ++k) bands(layout, 50 + p(k - 1) / 2, 50 + p(k) / 2, c(k - 1), c(k));
    for (size_t k = 1; k < n; ++k) bands(layout, 50 - p(k) / 2, 50 - p(k - 1) / 2, c(k), c(k - 1));
  };
  auto edgesIn = [&](int32_t layout) {
    // Stops 0 and 20 cover 90 to 100 percent here and 0 to 10 in the next pass, and the last stop
    // lies in the middle.
    for (size_t k = 1; k < n; ++k) bands(layout, 100 - p(k) / 2, 100 - p(k - 1) / 2, c(k), c(k - 1));
    for (size_t k = 1; k < n; ++k) bands(layout, p(k - 1) / 2, p(k) / 2, c(k - 1), c(k));
  };
  switch (type) {
    case fill_style::kHorizontal:
    case fill_style::kVertical:
    case fill_style::kRisingDiagonal:
    case fill_style::kFallingDiagonal: {
      // Types are multiples of 32 in the order of the layouts: 32 gives 1, 64 gives 2, 96 gives 3
      // and 128 gives 4.
      const int32_t layout = static_cast<int32_t>(type / 32);
      if (variation == 0) {
        for (size_t k = 1; k < n; ++k) bands(layout, p(k - 1), p(k), c(k - 1), c(k));
      } else if (variation == 1) {
        // The same gradient backwards: stops 20 and 40 become the range 60 to 80 with their
        // colours swapped.
        for (size_t k = 1; k < n; ++k) bands(layout, 100 - p(k), 100 - p(k - 1), c(k), c(k - 1));
      } else if ((variation == 2) == (type == fill_style::kHorizontal)) {
        // Reached by variation 2 of the horizontal type and variation 3 of the other three types;
        // the opposite pairs go to edgesIn.
        middleOut(layout);
      } else {
        edgesIn(layout);
      }
      break;
    }
    case fill_style::kFromCorner:
      // The variation picks the corner: layout 5 is top left, 6 top right, 7 bottom right and 8
      // bottom left.
      for (size_t k = 1; k < n; ++k) bands(5 + variation, p(k - 1), p(k), c(k - 1), c(k));
      break;
    case fill_style::kFromCentre:
      if (variation == 0) {
        // Layout 9 paints filled rectangles that shrink toward the centre, so the outermost range
        // has to come first or it would hide the inner ones. With the positions reversed, that is
        // the last pair of stops.
        for (size_t k = n - 1; k >= 1; --k) bands(9, 100 - p(k), 100 - p(k - 1), c(k), c(k - 1));
      } else if (variation == 1) {
        // Percent 0 is the outer edge, so rising order already paints from the outside in.
        // Variations 2 and 3 draw nothing.
        for (size_t k = 1; k < n; ++k) bands(9, p(k - 1), p(k), c(k - 1), c(k));
      }
      break;
    default:
      break;
  }
}

void FillGradientBands(const RenderContext& context, const RECT& rect, int32_t layout, int32_t start, int32_t end,
                       COLORREF color1, COLORREF color2) {
  DeviceContext* dc = context.GetDC();
  if (!dc || layout < 1 || layout > 9) return;
  const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const int64_t W = r - l, H = b - t;
  int64_t s = start, e = end;
  // About one band per pixel of the shorter side: 0 to 20 percent of a box 100 wide and 300 high
  // gives 20 bands. The count is taken before the range is rescaled below.
  const int64_t bands = std::max<int64_t>(1, (e - s) * std::min(W, H) / 100);
  if (layout == 3 || layout == 4) {
    // A slanted line from a side edge to the top edge meets the opposite bottom corner only at
    // twice the box's width and height, so the range is doubled. What lies outside the box is left
    // to the clip.
    s *= 2;
    e *= 2;
  } else if (layout == 9) {
    // The rectangles close in from both sides, so 100 percent is reached at half the width and
    // height.
    s /= 2;
    e /= 2;
  }
  // The size is the difference of two truncated ends, not a truncated share, so one segment ends
  // where the next begins.
  const int64_t x0 = W * s / 100, dx = W * e / 100 - x0;
  const int64_t y0 = H * s / 100, dy = H * e / 100 - y0;
  // A box without height has no diagonal or corner bands to lay.
  if (dy == 0 && layout >= 3 && layout <= 8) return;
  // In the example above, 60 rows in 20 bands make a step of 3. At least 1 keeps the loops moving;
  // the last band may pass the segment's end by less than a step.
  int64_t step = std::max<int64_t>(1, dy / bands);
  // The horizontal distance that belongs to row i. It divides by dy: layouts 3 to 8 rely on the
  // return above, and layout 9 uses it only when dy is greater than dx.
  auto X = [&](int64_t i) { return x0 + dx * i / dy; };
  const cf::gdi::HPEN nullPen = std::static_pointer_cast<const cf::gdi::Pen>(cf::gdi::GetStockObject(cf::gdi::NULL_PEN));
  Selected<cf::gdi::HPEN> noOutline(*dc, nullPen);
  auto fill = [&](COLORREF color, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    MadeObject<cf::gdi::HBRUSH> brush(cf::gdi::CreateSolidBrush(color));
    dc->FillRect(RECT{static_cast<LONG>(x1), static_cast<LONG>(y1), static_cast<LONG>(x2), static_cast<LONG>(y2)},
                 brush.Get());
  };
  auto polygon = [&](COLORREF color, std::initializer_list<std::pair<int64_t, int64_t>> corners) {
    MadeObject<cf::gdi::HBRUSH> brush(cf::gdi::CreateSolidBrush(color));
    Selected<cf::gdi::HBRUSH> select(*dc, brush.Get());
    std::vector<POINT> q;
    for (const auto& [x, y] : corners) q.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    dc->Polygon(q.data(), static_cast<int>(q.size()));
  };
  switch (layout) {
    case 1:
      for (int64_t i = 0; i < dy; i += step) fill(Between(color1, color2, i, dy), l, t + y0 + i, r, t + y0 + i + step);
      break;
    case 2:
      for (int64_t i = 0; i < dx; i += step) fill(Between(color1, color2, i, dx), l + x0 + i, t, l + x0 + i + step, b);
      break;
    case 3:
      // A strip between two parallel slanted lines. For 0 to 100 percent of a 200 by 100 box, dx
      // is 400, dy 200 and the step 2: the band at i 50 lies between the line from (l, t + 50) to
      // (l + 100, t) and the line from (l, t + 52) to (l + 104, t).
      for (int64_t i = 0; i < dy; i += step)
        polygon(Between(color1, color2, i, dy),
                {{l, t + y0 + i}, {l + X(i), t}, {l + X(i + step), t}, {l, t + y0 + i + step}});
      break;
    case 4:
      for (int64_t i = 0; i < dy; i += step)
        polygon(Between(color1, color2, i, dy),
                {{r, t + y0 + i}, {r - X(i), t}, {r - X(i + step), t}, {r, t + y0 + i + step}});
      break;
    case 5:
      for (int64_t i = 0; i < dy; i += step) {
        const COLORREF color = Between(color1, color2, i, dy);
        // Each band is an L around the corner: the row stops at the column, and the column takes
        // in the bend, so the two rectangles meet without overlapping.
        fill(color, l, t + y0 + i, l + X(i), t + y0 + i + step);
        fill(color, l + X(i), t, l + X(i + step), t + y0 + i + step);
      }
      break;
    case 6:
      // In layouts 6 to 8 the row takes in the bend and the column stops at it.
      for (int64_t i = 0; i < dy; i += step) {
        const COLORREF color = Between(color1, color2, i, dy);
        fill(color, r - X(i + step), t, r - X(i), t + y0 + i);
        fill(color, r - X(i + step), t + y0 + i, r, t + y0 + i + step);
      }
      break;
    case 7:
      for (int64_t i = 0; i < dy; i += step) {
        const COLORREF color = Between(color1, color2, i, dy);
        fill(color, r - X(i + step), b - (y0 + i), r - X(i), b);
        fill(color, r - X(i + step), b - (y0 + i + step), r, b - (y0 + i));
      }
      break;
    case 8:
      for (int64_t i = 0; i < dy; i += step) {
        const COLORREF color = Between(color1, color2, i, dy);
        fill(color, l, b - (y0 + i + step), l + X(i + step), b - (y0 + i));
        fill(color, l + X(i), b - (y0 + i), l + X(i + step), b);
      }
      break;
    case 9:
      if (dy <= dx) {
        // Steps along the longer axis, so neither side moves more than a step at a time; yi
        // follows in proportion.
        step = std::max<int64_t>(1, dx / bands);
        for (int64_t i = 0; i < dx; i += step) {
          const int64_t yi = dy * i / dx;
          fill(Between(color1, color2, i, dx), l + x0 + i, t + y0 + yi, r - (x0 + i), b - (y0 + yi));
        }
      } else {
        for (int64_t i = 0; i < dy; i += step)
          fill(Between(color1, color2, i, dy), l + X(i), t + y0 + i, r - X(i), b - (y0 + i));
      }
      break;
    default:
      break;
  }
}

void FillGradation(const RenderContext& context, const RECT& rect, uint32_t fillStyle, COLORREF color1,
                   COLORREF color2) {
  GradientStops stops(fillStyle);
  const uint32_t mode = fillStyle & fill_style::kColourModeMask;
  if (mode == fill_style::kOneColour || mode == fill_style::kTwoColours) {
    COLORREF second = color2;
    if (mode == fill_style::kOneColour) {
      // The colour made lighter or darker by the brightness (500: itself).
      const int64_t brightness = color2;
      int out[3];
      for (int i = 0; i < 3; ++i) {
        const int64_t ch = Channel(color1, 8 * i);
        // Brightness above 500 moves the channel toward 255, and below 500 toward 0: a channel of
        // 100 becomes 177 at 750 and 50 at 250. The clamp catches a brightness above 1000.
        const int64_t v = brightness >= 500 ? ch + (255 - ch) * (brightness - 500) / 500 : ch * brightness / 500;
        out[i] = static_cast<int>(std::clamp<int64_t>(v, 0, 255));
      }
      second = FromChannels(out[0], out[1], out[2]);
    }
    stops.AddStop(0, color1);
    // The first weight belongs to the second colour. The stops at 40 and 60 have weights adding up
    // to 110, which is where MixStop's cap matters.
    stops.AddStop(20, MixStop(color1, second, 10, 90));
    stops.AddStop(40, MixStop(color1, second, 40, 70));
    stops.AddStop(60, MixStop(color1, second, 70, 40));
    stops.AddStop(80, MixStop(color1, second, 90, 10));
    stops.AddStop(100, second);
  } else if (mode == fill_style::kPreset) {
    // The number comes from the style word, or from the same bits of colour 2 when the style holds
    // 0. Five bits can also hold 25 to 31, so the range is checked before the table is indexed.
    int32_t preset = fill_style::PresetNumber(fillStyle);
    if (preset == 0) preset = fill_style::PresetNumber(color2);
    if (preset < 1 || preset > 24) return;
    for (const PresetStop& stop : kPresets[preset - 1]) stops.AddStop(stop.position, stop.color);
  }
  stops.Draw(context, rect);
}

void FillShapePolygon(const RenderContext& context, const POINT* points, int32_t count, uint32_t fillStyle,
                      COLORREF color1, COLORREF color2) {
  DeviceContext* dc = context.GetDC();
  if (!dc || !points || count < 2) return;
  const uint32_t kind = fillStyle & fill_style::kKindMask;
  const int32_t pattern = fill_style::PatternNumber(fillStyle);
  const int32_t texture = fill_style::TextureNumber(fillStyle);
  const cf::gdi::HPEN nullPen = std::static_pointer_cast<const cf::gdi::Pen>(cf::gdi::GetStockObject(cf::gdi::NULL_PEN));
  // A pattern number turns even the solid kind into a pattern fill, so it is tested with the kind;
  // a texture number on a solid kind has no effect.
  if (kind == fill_style::kSolid && pattern == 0) {
    MadeObject<cf::gdi::HBRUSH> brush(cf::gdi::CreateSolidBrush(color1));
    Selected<cf::gdi::HBRUSH> selectBrush(*dc, brush.Get());
    Selected<cf::gdi::HPEN> selectPen(*dc, nullPen);
    dc->Polygon(points, count);
    return;
  }
  // Every other fill is clipped to the polygon; the clip region the context
  // had comes back whole afterwards.
  const int saved = dc->SaveDC();
  {
    Selected<cf::gdi::HBRUSH> black(*dc, std::static_pointer_cast<const cf::gdi::Brush>(
                                             cf::gdi::GetStockObject(cf::gdi::BLACK_BRUSH)));
    Selected<cf::gdi::HPEN> selectPen(*dc, nullPen);
    // Drawing inside the path is recorded and not painted, so the black brush does not show.
    dc->BeginPath();
    dc->Polygon(points, count);
    dc->EndPath();
    // A recording's own clip box is no visible area: the path replaces it.
    dc->SelectClipPath(context.GetMetafileOutput() ? cf::gdi::RGN_COPY : cf::gdi::RGN_AND);
  }
  RECT box{INT32_MAX, INT32_MAX, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  const bool measuring = context.GetMeasuring() != 0;
  // A pattern number wins over a texture number. Number 1 is the first resource of its group, and
  // 0 means none.
  if (pattern != 0 || texture != 0) {
    RECT clip;
    dc->GetClipBox(&clip);
    if (!measuring) {
      const int id = pattern != 0 ? cf::render::kFirstFillPattern - 1 + pattern : cf::render::kFirstTexture - 1 + texture;
      PatternObject made = CreateResourcePattern(context, id, PatternScale(context), color1, color2);
      PaintPatternRect(context, made, clip, 1, cf::gdi::SRCCOPY);
      DeletePattern(made);
    }
  }
  // Laid over the box of the points and not the clip box, so the colours stay in place when only
  // part of the shape is visible.
  if (kind == fill_style::kGradient && !measuring) FillGradation(context, box, fillStyle, color1, color2);
  if (kind == fill_style::kTranslucent) {
    if (measuring) {
      dc->Rectangle(box.left, box.top, box.right, box.bottom);
    } else {
      // Every other diagonal of pixels in the colour: half of what lies
      // under it shows through.
      MadeObject<cf::gdi::HPEN> pen(cf::gdi::CreatePen(cf::gdi::PS_SOLID, 0, color1));
      Selected<cf::gdi::HPEN> select(*dc, pen.Get());
      // Line i holds the pixels whose distances from the left and top add up to i. The far corner
      // lies at width plus height, which twice the longer side covers: a 30 by 20 box needs 50 and
      // gets 60.
      const int64_t reach = 2 * std::max<int64_t>(int64_t{box.right} - box.left, int64_t{box.bottom} - box.top);
      for (int64_t i = 0; i < reach; i += 2) {
        dc->MoveToEx(static_cast<LONG>(box.left + i), box.top);
        dc->LineTo(box.left, static_cast<LONG>(box.top + i));
      }
    }
  }
  // A return added between SaveDC and this line would leave the shape's clip on the device
  // context.
  dc->RestoreDC(saved);
}
