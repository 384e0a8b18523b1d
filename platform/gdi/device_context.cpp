// Device contexts of the screen and of the printers.
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/fonts.h"

namespace cf::gdi {

std::unique_ptr<DeviceContext> DeviceContext::CreateDisplay() {
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "DISPLAY";
  // A screen of 1920 x 1080 pixels; it has no unprintable strips.
  dc->m_physicalWidth = 1920;
  dc->m_physicalHeight = 1080;
  return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreatePrinter(const PrinterRegistry& printers, std::string_view name,
                                                            const DevMode& settings) {
  const std::shared_ptr<const PrinterInfo> printer = printers.Find(name);
  if (!printer) return nullptr;
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = printer->name;
  dc->m_printer = true;
  dc->m_dpiX = printer->dpiX;
  dc->m_dpiY = printer->dpiY;
  dc->m_offsetX = printer->offsetX;
  dc->m_offsetY = printer->offsetY;
  int32_t width = 0, length = 0;
  if (const PaperInfo* paper = (settings.fields & DM_PAPERSIZE) ? printer->PaperByNumber(settings.paperSize) : nullptr) {
    width = paper->width;
    length = paper->length;
  } else if (settings.paperWidth > 0 && settings.paperLength > 0) {
    width = settings.paperWidth;
    length = settings.paperLength;
  } else if (!printer->papers.empty()) {
    width = printer->papers.front().width;
    length = printer->papers.front().length;
  }
  if (settings.orientation == DMORIENT_LANDSCAPE) std::swap(width, length);
  dc->m_physicalWidth = static_cast<int32_t>(int64_t{width} * dc->m_dpiX / 254);
  dc->m_physicalHeight = static_cast<int32_t>(int64_t{length} * dc->m_dpiY / 254);
  // Strips wider than half the paper leave nothing to print on: they shrink.
  dc->m_offsetX = std::clamp(dc->m_offsetX, 0, dc->m_physicalWidth / 2);
  dc->m_offsetY = std::clamp(dc->m_offsetY, 0, dc->m_physicalHeight / 2);
  return dc;
}

int DeviceContext::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
      return m_dpiX;
    case LOGPIXELSY:
      return m_dpiY;
    case PHYSICALWIDTH:
      return m_printer ? m_physicalWidth : 0;
    case PHYSICALHEIGHT:
      return m_printer ? m_physicalHeight : 0;
    case PHYSICALOFFSETX:
      return m_printer ? m_offsetX : 0;
    case PHYSICALOFFSETY:
      return m_printer ? m_offsetY : 0;
    case HORZRES:
      return m_physicalWidth - 2 * (m_printer ? m_offsetX : 0);
    case VERTRES:
      return m_physicalHeight - 2 * (m_printer ? m_offsetY : 0);
    default:
      return 0;
  }
}

int DeviceContext::SetMapMode(int mode) { return std::exchange(m_mapMode, mode); }

int32_t DeviceContext::MeasureTextWidth(std::string_view faceName, int32_t height, std::u16string_view text) const {
  FontFile font;
  if (height <= 0 || !FindFontFile(faceName, font)) return 0;
  return MeasureText(font, text, height).hinted;
}

}  // namespace cf::gdi
