// Cell fills: solid grounds, gray and grid bitmaps, hatch lines; patterns
// made from bitmap resources and tiled.
#include "render/gdi/cell_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/device_context.h"
#include "render/gdi/border_line.h"
#include "render/gdi/gdi_scope.h"
#include "render/gdi/pattern_bitmaps.h"

namespace {

using cf::gdi::DeviceContext;
using cf::render::FloorDiv;
using cf::render::FloorMod;

// Paints a cell's background in two passes: first the ground, solid colour or bitmap pattern, then
// the hatch lines, which the ground would otherwise cover. FillCellPattern runs either pass with a
// pattern from CreateCellPatternBrush, which picks a bitmap for the gray and grid codes and leaves
// loading and recolouring to CreateResourcePattern. A pattern holds a brush or a bitmap and is
// released with DeletePattern. Hatch lines and bitmap tiles lie on grids counted from coordinate
// 0, not from the rectangle, so adjoining cells continue one another.
constexpr int kDarkGrid = 9;

// The solid hatch line tables: dark horizontal and vertical, dark
// diagonal, light horizontal and vertical, light diagonal.
const DashTable kDarkStraight{0, 6, {-1}};
const DashTable kDarkDiagonal{0, 3, {-1}};
const DashTable kLightStraight{0, 2, {-1}};
const DashTable kLightDiagonal{0, 1, {-1}};

void HorizontalHatch(const RenderContext& context, const RECT& r, COLORREF ink, const DashTable& table) {
  // The minimum of 2 keeps the loop advancing and the divisor above zero. At resolution 600 and
  // view zoom 96 the spacing is 921600 / 100 / 600 = 15.
  const int64_t s = std::max<int64_t>(
      2, static_cast<int64_t>(context.GetVerticalResolution()) * 16 * ViewZoom(context) / 100 / 600);
  // Negating before and after FloorDiv rounds up: with spacing 4, top 10 starts at 12 and top -10
  // at -8. A line exactly at the bottom is left to the cell below.
  for (int64_t y = -FloorDiv(-r.top, s) * s; y < r.bottom; y += s)
    DrawStyledLine(context, r.left, static_cast<int32_t>(y), r.right, static_cast<int32_t>(y), ink, table, false);
}

void VerticalHatch(const RenderContext& context, const RECT& r, COLORREF ink, const DashTable& table) {
  const int64_t s = std::max<int64_t>(
      2, static_cast<int64_t>(context.GetHorizontalResolution()) * 16 * ViewZoom(context) / 100 / 600);
  for (int64_t x = -FloorDiv(-r.left, s) * s; x < r.right; x += s)
    DrawStyledLine(context, static_cast<int32_t>(x), r.top, static_cast<int32_t>(x), r.bottom, ink, table, false);
}

int64_t DiagonalSpacing(const RenderContext& context) {
  // One resolution serves both axes because the lines run at 45 degrees in device units. Unlike
  // the straight hatches this rounds to nearest: 600 at view zoom 96 gives 14.4, so 14.
  const double v = (static_cast<double>(context.GetHorizontalResolution()) * 15 * ViewZoom(context) / 100) / 600.0;
  return std::max<int64_t>(3, static_cast<int64_t>(std::floor(v + 0.5)));
}

// Lines falling to the right, on which x - y is a multiple of s.
void FallingHatch(const RenderContext& context, const RECT& r, COLORREF ink, const DashTable& table) {
  const int64_t s = DiagonalSpacing(context);
  const int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  auto line = [&](int64_t x, int64_t y) {
    // The distance to the nearer of the right and bottom edges, so the line stops at the rectangle
    // while keeping its 45 degrees.
    const int64_t t = std::min(right - x, bottom - y);
    if (t > 0)
      DrawStyledLine(context, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + t),
                     static_cast<int32_t>(y + t), ink, table, false);
  };
  // Through the left edge, then through the top edge.
  int64_t y = FloorDiv(top, s) * s + FloorMod(left, s);
  // The computed start is on the grid but may lie above the edge. With left 7, top 10 and s = 4, y
  // is 8 + 3 = 11 and stays; x further down is 4 + 2 = 6 and moves to 10.
  if (y < top) y += s;
  for (; y < bottom; y += s) line(left, y);
  int64_t x = FloorDiv(left, s) * s + FloorMod(top, s);
  if (x < left) x += s;
  for (; x < right; x += s) line(x, top);
}

// Lines rising to the right, on which x + y is s - 1 modulo s.
void RisingHatch(const RenderContext& context, const RECT& r, COLORREF ink, const DashTable& table) {
  const int64_t s = DiagonalSpacing(context);
  const int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  auto line = [&](int64_t x, int64_t y) {
    const int64_t t = std::min(right - x, y - top);
    if (t > 0)
      DrawStyledLine(context, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + t),
                     static_cast<int32_t>(y - t), ink, table, false);
  };
  // Through the left edge, then through the bottom edge.
  int64_t y = FloorDiv(bottom, s) * s + (s - 1 - FloorMod(left, s));
  // This walk goes upward, so a start below the bottom edge steps back. With left 7, bottom 18 and
  // s = 4, y is 16 + 0 = 16, and 7 + 16 = 23 leaves 3, which is s - 1.
  if (y > bottom) y -= s;
  for (; y > top; y -= s) line(left, y);
  int64_t x = FloorDiv(left, s) * s + (s - 1 - FloorMod(bottom, s));
  if (x < left) x += s;
  for (; x < right; x += s) line(x, bottom);
}

// Tiles a bitmap over a rectangle on the grid of its width in logical
// units, each tile cut to the rectangle.
void TileBitmap(DeviceContext& dc, const cf::gdi::HBITMAP& bitmap, const RECT& r) {
  // The width is the period in both directions, so the bitmap is expected to be square.
  const int64_t w = bitmap->Width();
  if (w <= 0) return;
  std::unique_ptr<DeviceContext> memory = dc.CreateCompatibleDC();
  cf::render::Selected<cf::gdi::HBITMAP> select(*memory, bitmap);
  for (int64_t ty = FloorDiv(r.top, w) * w; ty < r.bottom; ty += w)
    for (int64_t tx = FloorDiv(r.left, w) * w; tx < r.right; tx += w) {
      // With w = 8 and left -3 the tile begins at -8, x0 is -3 and copying starts at source column
      // 5.
      const int64_t x0 = std::max<int64_t>(tx, r.left), y0 = std::max<int64_t>(ty, r.top);
      const int64_t x1 = std::min<int64_t>(tx + w, r.right), y1 = std::min<int64_t>(ty + w, r.bottom);
      // An empty or inverted rectangle can still reach a tile and must copy nothing.
      if (x1 <= x0 || y1 <= y0) continue;
      dc.BitBlt(static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1 - x0), static_cast<LONG>(y1 - y0),
                memory.get(), static_cast<LONG>(x0 - tx), static_cast<LONG>(y0 - ty), cf::gdi::SRCCOPY);
    }
}

}  // namespace

void DeletePattern(PatternObject& pattern) {
  cf::gdi::DeleteGdiObject(pattern.brush);
  cf::gdi::DeleteGdiObject(pattern.bitmap);
}

int32_t ViewZoom(const RenderContext& context) {
  // The snapshot keeps the print scale in 10 to 400; an unset scale must
  // not divide by zero here either.
  const int64_t scale = std::max(1, context.GetLayoutScale());
  // Zoom 100 at layout scale 100 gives 96, not 100. The upper limit keeps the products later made
  // from it within 64 bits.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{context.GetZoom()} * 96 / scale, 0, 1 << 20));
}

int32_t EffectiveResolution(const RenderContext& context) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{context.GetHorizontalResolution()} * ViewZoom(context) / 100, 0, 1 << 24));
}

PatternObject CreateResourcePattern(const RenderContext& context, int resourceId, int32_t scale, COLORREF color0,
                                    COLORREF color1) {
  PatternObject out;
  DeviceContext* dc = context.GetDC();
  DWORD size = 0;
  const HMODULE module = resourceId >= cf::render::kFirstTexture ? cf::render::RendererModuleWithTextures()
                                                                  : cf::render::RendererModule();
  std::unique_ptr<BYTE[]> copy = LoadResourceCopy(module, resourceId, cf::render::kResourceBitmap, &size);
  if (!copy) return out;
  std::span<uint8_t> bytes(copy.get(), size);
  cf::gdi::DibView dib;
  if (!cf::gdi::ParsePackedDib(bytes, dib)) return out;
  // A two-colour bitmap takes the two colours: entry 0 and entry 1.
  if (dib.header.biBitCount <= 8 && dib.colors.size() == 2 && (size_t{1} << dib.header.biBitCount) == 2) {
    // Only a 1-bit bitmap gets here. Its colour table directly follows the header, four bytes an
    // entry in the order blue, green, red, reserved.
    uint8_t* table = bytes.data() + dib.header.biSize;
    const COLORREF colors[2] = {color0, color1};
    for (int i = 0; i < 2; ++i) {
      table[4 * i] = static_cast<uint8_t>(cf::gdi::GetBValue(colors[i]));
      table[4 * i + 1] = static_cast<uint8_t>(cf::gdi::GetGValue(colors[i]));
      table[4 * i + 2] = static_cast<uint8_t>(cf::gdi::GetRValue(colors[i]));
      table[4 * i + 3] = 0;
    }
  }
  if (scale <= 0) scale = 1;
  const int32_t width = dib.header.biWidth;
  const int32_t height = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  if (width <= 8 && height <= 8 && scale == 1) {
    out.brush = cf::gdi::CreateDIBPatternBrushPt(bytes, cf::gdi::DIB_RGB_COLORS);
    if (out.brush && dc) {
      // The pattern stays fixed to the page as the window origin scrolls it.
      cf::gdi::POINT origin;
      dc->GetWindowOrgEx(&origin);
      // Window origin 0 gives 7, 3 gives 4 and 10 gives 5. The brush origin stays set on the
      // device context after the return, and the later fill relies on it.
      dc->SetBrushOrgEx(7 - origin.x % 8, 7 - origin.y % 8);
    }
  } else {
    const int64_t w = int64_t{width} * scale, h = int64_t{height} * scale;
    if (w > 32768 || h > 32768) return out;
    cf::gdi::BITMAPINFOHEADER header = dib.header;
    header.biWidth = static_cast<LONG>(w);
    header.biHeight = static_cast<LONG>(h);
    out.bitmap = cf::gdi::CreateDIBitmap(header, dib.colors, {});
    if (out.bitmap) {
      // The bitmap was made without pixels; stretching the source into it through a memory context
      // fills it. Without a device context a display context stands in.
      std::unique_ptr<DeviceContext> memory =
          dc ? dc->CreateCompatibleDC() : DeviceContext::CreateDisplay()->CreateCompatibleDC();
      cf::render::Selected<cf::gdi::HBITMAP> select(*memory, out.bitmap);
      memory->StretchDIBits(0, 0, static_cast<LONG>(w), static_cast<LONG>(h), 0, 0, width, height, dib,
                            cf::gdi::DIB_RGB_COLORS, cf::gdi::SRCCOPY);
    }
  }
  cf::gdi::RegisterGdiObject(out.brush.get());
  cf::gdi::RegisterGdiObject(out.bitmap.get());
  return out;
}

PatternObject CreateCellPatternBrush(const RenderContext& context, int32_t code, COLORREF ink, COLORREF ground) {
  PatternObject out;
  if (code == 0) return out;
  int number = 0;
  switch (code) {
    case 3: number = 1; break;
    case 2: number = 2; break;
    case 4: number = 3; break;
    case 17: number = 4; break;
    case 18: number = 5; break;
    case kDarkGrid: number = 9; break;
    default:
      // The solid fill, and the ground of every hatch pattern.
      out.brush = cf::gdi::CreateSolidBrush(ground);
      cf::gdi::RegisterGdiObject(out.brush.get());
      return out;
  }
  // From 300 upward code 2 moves from bitmap number 2 to 3 and code 18 from 5 to 6; the grid keeps
  // 9 and is enlarged instead.
  const int32_t d = EffectiveResolution(context);
  // At high resolutions a dot of the dither is small: the next lighter gray.
  if (number != 9 && d >= 300) ++number;
  // An effective resolution of 96 gives 1, 288 gives 2 and 576 gives (6 + 1) / 2 = 3. Below 96 the
  // division yields 0, which the maximum lifts to 1.
  const int32_t scale = code == kDarkGrid ? std::max(1, (d / 96 + 1) / 2) : 1;
  return CreateResourcePattern(context, cf::render::kFirstGrayPattern - 1 + number, scale, ink, ground);
}

void FillCellPattern(const RenderContext& context, const RECT& rect, int32_t code, COLORREF ink, COLORREF ground,
                     bool brushPass) {
  DeviceContext* dc = context.GetDC();
  if (!dc) return;
  PatternObject pattern = CreateCellPatternBrush(context, code, ink, ground);
  // Code 0, or a bitmap that could not be made, paints nothing in either pass.
  if (!pattern) return;
  if (brushPass) {
    if (pattern.brush)
      dc->FillRect(rect, pattern.brush);
    else
      TileBitmap(*dc, pattern.bitmap, rect);
    DeletePattern(pattern);
    return;
  }
  // The line pass needs the pattern only for the check above; the ground belongs to the brush
  // pass.
  DeletePattern(pattern);
  switch (code) {
    case 5: HorizontalHatch(context, rect, ink, kDarkStraight); break;
    case 6: VerticalHatch(context, rect, ink, kDarkStraight); break;
    case 7: FallingHatch(context, rect, ink, kDarkDiagonal); break;
    case 8: RisingHatch(context, rect, ink, kDarkDiagonal); break;
    case 10:
      FallingHatch(context, rect, ink, kDarkDiagonal);
      RisingHatch(context, rect, ink, kDarkDiagonal);
      break;
    case 11: HorizontalHatch(context, rect, ink, kLightStraight); break;
    case 12: VerticalHatch(context, rect, ink, kLightStraight); break;
    case 13: FallingHatch(context, rect, ink, kLightDiagonal); break;
    case 14: RisingHatch(context, rect, ink, kLightDiagonal); break;
    case 15:
      HorizontalHatch(context, rect, ink, kLightStraight);
      VerticalHatch(context, rect, ink, kLightStraight);
      break;
    case 16:
      FallingHatch(context, rect, ink, kLightDiagonal);
      RisingHatch(context, rect, ink, kLightDiagonal);
      break;
    default:
      break;
  }
}

void PaintPatternRect(const RenderContext& context, const PatternObject& pattern, const RECT& rect, int32_t scale,
                      DWORD rop) {
  DeviceContext* dc = context.GetDC();
  if (!dc || !pattern) return;
  // The pattern stays the caller's to delete. The scale and the raster operation act on bitmaps
  // only; a brush ignores both.
  if (pattern.brush) {
    dc->FillRect(rect, pattern.brush);
    return;
  }
  if (scale <= 0) scale = 1;
  const int64_t tw = int64_t{pattern.bitmap->Width()} * scale, th = int64_t{pattern.bitmap->Height()} * scale;
  if (tw <= 0 || th <= 0) return;
  std::unique_ptr<DeviceContext> memory = dc->CreateCompatibleDC();
  cf::render::Selected<cf::gdi::HBITMAP> select(*memory, pattern.bitmap);
  // Tiles are drawn whole, not cut as in TileBitmap: with th = 24 and top 50 the first one starts
  // at 48, and only the clip region can hide the overhang.
  for (int64_t y = FloorDiv(rect.top, th) * th; y < rect.bottom; y += th)
    for (int64_t x = FloorDiv(rect.left, tw) * tw; x < rect.right; x += tw) {
      const RECT tile{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + tw), static_cast<LONG>(y + th)};
      if (!dc->RectVisible(tile)) continue;
      if (scale == 1)
        dc->BitBlt(tile.left, tile.top, static_cast<LONG>(tw), static_cast<LONG>(th), memory.get(), 0, 0, rop);
      else
        dc->StretchBlt(tile.left, tile.top, static_cast<LONG>(tw), static_cast<LONG>(th), memory.get(), 0, 0,
                       pattern.bitmap->Width(), pattern.bitmap->Height(), rop);
    }
}
