// Border styles and the drawing of styled lines.
#include "render/gdi/border_line.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "render/gdi/gdi_scope.h"
#include "render/gdi/geometry.h"

namespace {

using cf::gdi::POINT;
using cf::render::kHalfPi;
using cf::render::kPi;
using cf::render::RoundCoord;

// Turns a cell border style into filled shapes on a device context. The style number picks a table
// of kind, width and dash pattern, whose lengths become device units through the context's
// resolution and zoom. DrawBorderLine decodes the style and hands over to DrawStyledLine, which
// the hatch fills also call with tables of their own. A double line is drawn by two further calls
// of DrawStyledLine; any other is walked dash by dash.
const DashTable kBorderTables[] = {
    {0, 7, {-1}},                              // thin
    {0, 16, {-1}},                             // medium
    {0, 7, {24, 8, 0}},                        // dashed
    {0, 7, {8, 8, 0}},                         // dotted
    {0, 24, {-1}},                             // thick
    {1, 6, {-1}},                              // double
    {0, -1, {-1}},                             // hair
    {0, 16, {72, 24, 0}},                      // medium dashed
    {0, 8, {24, 24, 72, 24, 0}},               // dash dot
    {0, 16, {24, 24, 72, 24, 0}},              // medium dash dot
    {0, 8, {24, 24, 24, 24, 72, 24, 0}},       // dash dot dot
    {0, 16, {24, 24, 24, 24, 72, 24, 0}},      // medium dash dot dot
    {2, 20, {24, 24, 72, 24, 0}},              // slanted dash dot
};

// Its kind 0 also makes the measuring pass treat a double border as one line.
const DashTable kHairTable{0, -1, {-1}};

// The elements of a dash pattern before its terminating 0.
size_t PatternLength(const DashTable& table) {
  size_t n = 0;
  while (n < table.pattern.size() && table.pattern[n] > 0) ++n;
  return n;
}

}  // namespace

const DashTable* BorderDashTable(int32_t index) {
  // Index 1 is the first of the 13 entries, so the order of the tables is the style numbering and
  // must not change.
  if (index < 1 || index > 13) return nullptr;
  return &kBorderTables[index - 1];
}

int32_t BorderDeviceLength(const RenderContext& context, int32_t value) {
  // Multiplying in 64 bits before dividing keeps small values precise: 16 at resolution 96 and
  // zoom 100 gives 153600 / 96 / 600 = 2, and 8 gives 1. The clamp leaves room to add a few
  // lengths in 32 bits.
  const int64_t v = static_cast<int64_t>(value) * context.GetHorizontalResolution() * context.GetZoom() / 96 / 600;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4));
}

void DrawBorderLine(const RenderContext& context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t style,
                    COLORREF color) {
  // Only the top byte may be set: 0x05000000 is style 5, thick, while 0x05000001 draws nothing.
  if ((style & 0xFFFFFF) != 0) return;
  const DashTable* table = BorderDashTable(static_cast<int32_t>(style >> 24));
  if (table) DrawStyledLine(context, x1, y1, x2, y2, color, *table, true);
}

void DrawStyledLine(const RenderContext& context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color,
                    const DashTable& given, bool extendEnds) {
  cf::gdi::DeviceContext* dc = context.GetDC();
  if (!dc) return;
  // The measuring pass wants the extent only: every line is a hair line.
  const DashTable& table = context.GetMeasuring() ? kHairTable : given;

  double angle = LineAngle(x1, y1, x2, y2);
  // Folding opposite directions together puts a double line's offsets on the same sides whichever
  // end comes first.
  if (angle == kPi + kHalfPi) angle = kHalfPi;
  if (angle == kPi) angle = 0;
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  int64_t length = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);

  if (table.kind == 1) {
    // Two solid lines of the table's width whose centres are g apart.
    const int64_t g64 = static_cast<int64_t>(context.GetHorizontalResolution()) * 14 * context.GetZoom() / 96 / 600;
    // At resolution 96 and zoom 100, g64 is 2 and is raised to 3. Then a is 1 and b is 2, so a
    // horizontal border at y = 10 gets lines at 11 and 8.
    const int32_t g = static_cast<int32_t>(std::clamp<int64_t>(g64, 3, INT32_MAX / 4));
    const int32_t a = g / 2, b = g - a;
    DashTable single = table;
    // Without kind 0 in the copy the two calls below would split again without end.
    single.kind = 0;
    const double c = std::cos(angle + kHalfPi), s = std::sin(angle + kHalfPi);
    DrawStyledLine(context, x1 + RoundCoord(a * c), y1 + RoundCoord(a * s), x2 + RoundCoord(a * c),
                   y2 + RoundCoord(a * s), color, single, true);
    DrawStyledLine(context, x1 + RoundCoord(-b * c), y1 + RoundCoord(-b * s), x2 + RoundCoord(-b * c),
                   y2 + RoundCoord(-b * s), color, single, true);
    return;
  }

  const double side = table.kind == 2 ? 3 * kPi / 4 : kHalfPi;
  cf::render::MadeObject<cf::gdi::HBRUSH> brush(cf::gdi::CreateSolidBrush(color));
  cf::render::MadeObject<cf::gdi::HPEN> pen(cf::gdi::CreatePen(cf::gdi::PS_INSIDEFRAME, 0, color));
  // Declared after the brush and the pen, the selections end before the objects they hold do.
  cf::render::Selected<cf::gdi::HBRUSH> selectBrush(*dc, brush.Get());
  cf::render::Selected<cf::gdi::HPEN> selectPen(*dc, pen.Get());

  const int32_t w = std::max(0, BorderDeviceLength(context, table.width == -1 ? 0 : table.width));
  const int32_t a = w / 2, b = w - a;
  const size_t elements = PatternLength(table);
  // Even indexes are dashes and odd ones gaps, so a pattern needs an even count. With no elements
  // the period below would be 0.
  const bool solid = table.IsSolid() || elements < 2;
  // Dashes and gaps shorter than 2 device pixels are drawn as 2.
  auto elementLength = [&](size_t i) { return std::max<int64_t>(2, BorderDeviceLength(context, table.pattern[i])); };

  int64_t p = 0;
  size_t index = 0;
  int64_t firstDash = -1;
  const bool horizontal = y1 == y2 && x1 != x2;
  const bool vertical = x1 == x2;
  if (horizontal || vertical) {
    int64_t origin = y1;
    if (horizontal) {
      if (extendEnds) {
        x1 -= a;
        x2 += b;
        length += w;
      }
      origin = x1;
    }
    if (!solid) {
      // The pattern runs on a grid fixed in device units: find where the
      // line's start falls in it. One period is enough to walk.
      int64_t period = 0;
      for (size_t i = 0; i < elements; ++i) period += elementLength(i);
      const int64_t e = cf::render::FloorMod(origin, period);
      int64_t position = 0;
      for (;;) {
        position += elementLength(index);
        // With dash 4 and gap 2, a start at 9 has e = 3 and lies in the dash, so firstDash is 1. A
        // start at 11 has e = 5 and lies in the gap, so p becomes 1 and the next dash begins at
        // 12.
        if (position > e) {
          firstDash = position - e;
          position = e;
          break;
        }
        index = (index + 1) % elements;
        position += elementLength(index);
        index = (index + 1) % elements;
        if (position >= e) break;
      }
      p = position - e;
    }
  }

  const double ca = std::cos(angle), sa = std::sin(angle);
  const double cn = std::cos(angle + side), sn = std::sin(angle + side);
  auto along = [&](int64_t t) { return POINT{x1 + RoundCoord(t * ca), y1 + RoundCoord(t * sa)}; };
  auto across = [&](const POINT& q, double d) { return POINT{q.x + RoundCoord(d * cn), q.y + RoundCoord(d * sn)}; };
  const cf::gdi::HPEN nullPen = std::static_pointer_cast<const cf::gdi::Pen>(cf::gdi::GetStockObject(cf::gdi::NULL_PEN));
  while (p < length) {
    const POINT start = along(p);
    int64_t step = solid ? length : (firstDash >= 0 ? firstDash : elementLength(index));
    firstDash = -1;
    // A solid line asks for its whole length and so ends after one pass.
    p = std::min(p + std::max<int64_t>(step, 2), length);
    const POINT end = along(p);
    const POINT q[4] = {across(start, a), across(end, a), across(end, -b), across(start, -b)};
    // Tested on the rounded corners rather than the angle, since slanted ends need Polygon even on
    // a horizontal line.
    const bool axisAligned = (q[0].x == q[3].x && q[1].x == q[2].x && q[0].y == q[1].y && q[2].y == q[3].y) ||
                             (q[0].y == q[3].y && q[1].y == q[2].y && q[0].x == q[1].x && q[2].x == q[3].x);
    if (axisAligned) {
      LONG left = q[0].x, top = q[0].y, right = q[0].x, bottom = q[0].y;
      for (const POINT& c : q) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
        right = std::max(right, c.x);
        bottom = std::max(bottom, c.y);
      }
      cf::render::Selected<cf::gdi::HPEN> noOutline(*dc, nullPen);
      dc->Rectangle(left, top, right + 1, bottom + 1);
    } else {
      dc->Polygon(q, 4);
    }
    if (!solid) {
      index = (index + 1) % elements;
      p += elementLength(index);
      index = (index + 1) % elements;
    }
  }
}
