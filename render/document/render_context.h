// RenderContext: the drawing target every renderer is handed: the device
// context (borrowed), the numbers that turn page units into device units on
// it (resolution, zoom, layout scale), the sheet's default font with its
// digit width, and the flags that switch the renderers into their measuring,
// metafile and screen modes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_services.h"

namespace cf::gdi {
class DeviceContext;
}

class RenderContext {
 public:
  RenderContext() = default;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Stores the context (not owned) and sets its transparent background,
  // winding polygon fill and halftone stretching.
  void SetDC(cf::gdi::DeviceContext* dc);
  cf::gdi::DeviceContext* GetDC() const { return m_dc; }

  void SetResolution(int32_t horizontal, int32_t vertical) {
    m_horizontalResolution = horizontal;
    m_verticalResolution = vertical;
  }
  int32_t GetHorizontalResolution() const { return m_horizontalResolution; }
  int32_t GetVerticalResolution() const { return m_verticalResolution; }
  int32_t GetDigitWidth() const { return m_digitWidth; }
  void SetZoom(int32_t percent) { m_zoom = percent; }
  int32_t GetZoom() const { return m_zoom; }
  void SetLayoutScale(int32_t value) { m_layoutScale = value; }
  int32_t GetLayoutScale() const { return m_layoutScale; }
  void SetMeasuring(int32_t flag) { m_measuring = flag; }
  int32_t GetMeasuring() const { return m_measuring; }
  void SetMetafileOutput(int32_t flag) { m_metafileOutput = flag; }
  int32_t GetMetafileOutput() const { return m_metafileOutput; }
  void SetScreenFlag(int32_t flag) { m_screen = flag; }
  int32_t GetScreenFlag() const { return m_screen; }

  const std::string& GetDefaultFontName() const { return m_fontName; }
  double GetDefaultFontSize() const { return m_fontSize; }
  int32_t GetDefaultFontStyle() const { return m_fontStyle; }
  int32_t GetDefaultFontUnderline() const { return m_fontUnderline; }

 private:
  friend void SetDefaultFont(RenderContext& context, std::string_view name, double size, int32_t style,
                             int32_t underline);

  int32_t m_horizontalResolution = 0;
  int32_t m_verticalResolution = 0;
  int32_t m_digitWidth = 0;
  int32_t m_zoom = 100;
  int32_t m_layoutScale = 96;
  cf::gdi::DeviceContext* m_dc = nullptr;
  int32_t m_screen = 0;
  int32_t m_measuring = 0;
  int32_t m_metafileOutput = 0;
  std::string m_fontName;  // UTF-8 face name
  double m_fontSize = 0.0;
  int32_t m_fontStyle = 0;
  int32_t m_fontUnderline = 0;
};

// Stores the default font in the context and measures the width of "9" in
// it on the context's device (at least 1 device unit).
void SetDefaultFont(RenderContext& context, std::string_view name, double size, int32_t style, int32_t underline);

// 2048 / w + 2048, w being the width of "9" in the font on the screen (at
// least 1): the width, in 1/256 of a digit, of a column that states none.
int32_t GetDigitWidthFactor(std::string_view name, double size);

namespace cf::render {

// The engine's font measurement from the installed font files: the width
// of "9" on a 96-dpi screen. The host registers it once at start-up
// (cf::RegisterFontMeasure); the engine uses 7 pixels until then.
IFontMeasure& ScreenFontMeasure();

}  // namespace cf::render
