// The render context and the measurement of the default font's digit.
#include "render/document/render_context.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "platform/win/text.h"

namespace {

// The em of a font of `size` points on a device of `dpi` dots per inch,
// rounded as the font height of the digit measurement is.
int32_t FontHeight(double size, int32_t dpi) {
  const double tenths = std::trunc(std::clamp(size, 0.0, 10000.0) * 10.0);
  return static_cast<int32_t>((static_cast<int64_t>(tenths) * dpi + 360) / 720);
}

}  // namespace

void RenderContext::SetDC(cf::gdi::DeviceContext* dc) {
  m_dc = dc;
  if (!dc) return;
  dc->SetBkMode(cf::gdi::TRANSPARENT);
  dc->SetPolyFillMode(cf::gdi::WINDING);
  dc->SetStretchBltMode(cf::gdi::HALFTONE);
}

void SetDefaultFont(RenderContext& context, std::string_view name, double size, int32_t style, int32_t underline) {
  context.m_fontName = std::string(name);
  context.m_fontSize = size;
  context.m_fontStyle = style;
  context.m_fontUnderline = underline;
  int32_t width = 0;
  if (const cf::gdi::DeviceContext* dc = context.m_dc)
    width = dc->MeasureTextWidth(name, FontHeight(size, dc->GetDeviceCaps(cf::gdi::LOGPIXELSY)), u"9");
  context.m_digitWidth = std::max(width, 1);
}

int32_t GetDigitWidthFactor(std::string_view name, double size) {
  const std::unique_ptr<cf::gdi::DeviceContext> screen = cf::gdi::DeviceContext::CreateDisplay();
  const int32_t width = std::max(screen->MeasureTextWidth(name, FontHeight(size, cf::gdi::kScreenDpi), u"9"), 1);
  return 2048 / width + 2048;
}

namespace cf::render {
namespace {

class FontFileMeasure : public IFontMeasure {
 public:
  int32_t MeasureDigitWidth(std::u16string_view faceName, double pointSize) override {
    const std::unique_ptr<cf::gdi::DeviceContext> screen = cf::gdi::DeviceContext::CreateDisplay();
    return screen->MeasureTextWidth(cf::U8(faceName), FontHeight(pointSize, cf::gdi::kScreenDpi), u"9");
  }
};

}  // namespace

IFontMeasure& ScreenFontMeasure() {
  static FontFileMeasure measure;
  return measure;
}

}  // namespace cf::render
