// Text in device contexts: glyphs of the installed faces placed at the
// whole-pixel advances the measuring gives, so that what is drawn is as
// wide as what was measured.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/fonts.h"

namespace cf::gdi {
namespace {

// The font a context draws with before one is selected.
const FontRealization* DefaultFont() {
  static const std::shared_ptr<const FontRealization> font = [] {
    LOGFONT lf;
    SetFaceName(lf, kFallbackFace);
    lf.lfHeight = -16;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    return RealizeFont(lf);
  }();
  return font.get();
}

const FontRealization* Realized(const HFONT& font) { return font ? font->realized.get() : DefaultFont(); }

struct Vec {
  double x, y;
};

}  // namespace

BOOL DeviceContext::TextOut(LONG x, LONG y, std::u16string_view text) {
  return ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

BOOL DeviceContext::ExtTextOut(LONG x, LONG y, UINT options, const RECT* rect, std::u16string_view text,
                               const INT* dx) {
  const FontRealization* font = Realized(m_state.font);
  if (!font) return 0;
  cairo_t* cr = Cairo();
  if (!cr) return 1;
  RECT clip{0, 0, 0, 0};
  if (rect) {
    const POINT a = ToDevice(rect->left, rect->top), b = ToDevice(rect->right, rect->bottom);
    clip = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (options & ETO_OPAQUE) FillSolidRects(&clip, 1, m_state.bkColor);
  }
  if (text.empty()) return 1;

  thread_local std::vector<PlacedGlyph> glyphs;
  thread_local std::vector<double> offsets;
  LookUpGlyphs(*font, text, glyphs);
  // Advances: the caller's for each unit of the text, else the font's.
  offsets.assign(glyphs.size() + 1, 0.0);
  {
    size_t unit = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const bool pair = unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] <= 0xDBFF &&
                        text[unit + 1] >= 0xDC00 && text[unit + 1] <= 0xDFFF;
      double advance = glyphs[i].advance;
      if (dx) advance = dx[unit] + (pair ? dx[unit + 1] : 0);
      offsets[i + 1] = offsets[i] + advance;
      unit += pair ? 2 : 1;
    }
  }
  const double width = offsets.back();

  // Along the baseline u, down the glyphs v, turned by the escapement.
  const double angle = font->escapement;
  const Vec u{std::cos(angle), -std::sin(angle)};
  const Vec v{std::sin(angle), std::cos(angle)};
  const POINT ref = ToDevice(x, y);
  double down = font->ascent;  // from the reference point to the baseline
  const UINT vertical = m_state.textAlign & TA_BASELINE;
  if (vertical == TA_BASELINE)
    down = 0;
  else if (vertical == TA_BOTTOM)
    down = -font->descent;
  double along = 0;
  if ((m_state.textAlign & TA_CENTER) == TA_CENTER)
    along = -width / 2;
  else if ((m_state.textAlign & TA_CENTER) == TA_RIGHT)
    along = -width;
  const Vec base{ref.x + u.x * along + v.x * down, ref.y + u.y * along + v.y * down};
  auto at = [&](double a, double d) { return Vec{base.x + u.x * a + v.x * d, base.y + u.y * a + v.y * d}; };
  auto quad = [&](double a0, double a1, double d0, double d1) {
    const Vec p[4] = {at(a0, d0), at(a1, d0), at(a1, d1), at(a0, d1)};
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
  };

  // The glyphs, one run for each face.
  struct Run {
    cairo_font_face_t* face;
    size_t first, count;
  };
  thread_local std::vector<cairo_glyph_t> placed;
  thread_local std::vector<Run> runs;
  placed.clear();
  runs.clear();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Vec p = at(offsets[i], 0);
    placed.push_back(cairo_glyph_t{glyphs[i].glyph, p.x, p.y});
    if (runs.empty() || glyphs[i].fallback != glyphs[i - 1].fallback) {
      const FontFace& face = glyphs[i].fallback ? *font->fallback : *font->face;
      runs.push_back(Run{CairoFontFace(face, font->synthesizeBold, font->synthesizeItalic), i, 0});
    }
    ++runs.back().count;
  }

  // The clip is needed only when ink reaches out of the rectangle: the
  // glyphs' own ink (which may overhang their cells), and the cells when
  // lines or a background are drawn with them.
  bool clipped = rect && (options & ETO_CLIPPED);
  auto inside = [&](double l, double t, double r, double b) {
    return l >= clip.left && t >= clip.top && r <= clip.right && b <= clip.bottom;
  };
  if (clipped) {
    bool cellsInside = true;
    if (font->underline || font->strikeOut || m_state.bkMode == OPAQUE) {
      double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
      for (const Vec& p :
           {at(0, -font->ascent), at(width, -font->ascent), at(width, font->descent), at(0, font->descent)}) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
      }
      cellsInside = inside(l, t, r, b);
    }
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (const Run& run : runs) {
      UseFont(cr, run.face, font->em, angle);
      cairo_text_extents_t ink;
      cairo_glyph_extents(cr, placed.data() + run.first, static_cast<int>(run.count), &ink);
      if (ink.width <= 0 || ink.height <= 0) continue;
      // The bearings are from the run's first glyph.
      const cairo_glyph_t& first = placed[run.first];
      l = std::min(l, first.x + ink.x_bearing);
      t = std::min(t, first.y + ink.y_bearing);
      r = std::max(r, first.x + ink.x_bearing + ink.width);
      b = std::max(b, first.y + ink.y_bearing + ink.height);
    }
    // A pixel to spare for the rounding of rasterized outlines.
    clipped = !(cellsInside && (l > r || inside(l - 1, t - 1, r + 1, b + 1)));
  }
  if (clipped) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
  }
  if (m_state.bkMode == OPAQUE) {
    quad(0, width, -font->ascent, font->descent);
    SolidSource(cr, m_state.bkColor);
    cairo_fill(cr);
  }
  SolidSource(cr, m_state.textColor);
  for (const Run& run : runs) {
    UseFont(cr, run.face, font->em, angle);
    cairo_show_glyphs(cr, placed.data() + run.first, static_cast<int>(run.count));
  }
  if (font->underline) {
    quad(0, width, font->underlinePosition, font->underlinePosition + font->underlineThickness);
    cairo_fill(cr);
  }
  if (font->strikeOut) {
    quad(0, width, -font->strikeoutPosition, -font->strikeoutPosition + font->strikeoutThickness);
    cairo_fill(cr);
  }
  if (clipped) {
    cairo_restore(cr);
    // What was set inside the save is gone again.
    m_sourceKnown = false;
    m_fontFace = nullptr;
  }
  return 1;
}

BOOL DeviceContext::GetTextExtentPoint32(std::u16string_view text, SIZE* out) const {
  const FontRealization* font = Realized(m_state.font);
  if (!out || !font) return 0;
  out->cx = TextAdvance(*font, text);
  out->cy = font->ascent + font->descent;
  return 1;
}

BOOL DeviceContext::GetTextMetrics(TEXTMETRIC* out) const {
  const FontRealization* font = Realized(m_state.font);
  if (!out || !font) return 0;
  out->tmHeight = font->ascent + font->descent;
  out->tmAscent = font->ascent;
  out->tmDescent = font->descent;
  out->tmAveCharWidth = font->averageWidth;
  out->tmMaxCharWidth = font->maxWidth;
  out->tmWeight = font->weight;
  out->tmCharSet = font->charSet;
  return 1;
}

int32_t DeviceContext::MeasureTextWidth(std::string_view faceName, int32_t height, std::u16string_view text) const {
  FontFile font;
  if (height <= 0 || !FindFontFile(faceName, font)) return 0;
  return MeasureText(font, text, height).hinted;
}

}  // namespace cf::gdi
