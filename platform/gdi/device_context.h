// Device contexts: what a drawing or a layout is made for. A context knows
// its device's resolution and page geometry, answering GetDeviceCaps as the
// callers expect, and measures text in the fonts of its device. A printer's
// context takes its paper and orientation from the printer settings; the
// display's is a 96-dpi screen without paper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/gdi/devmode.h"
#include "platform/gdi/printers.h"

namespace cf::gdi {

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

inline constexpr int MM_TEXT = 1;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int HALFTONE = 4;
inline constexpr int kScreenDpi = 96;

class DeviceContext {
 public:
  // The screen.
  static std::unique_ptr<DeviceContext> CreateDisplay();
  // A printer with its settings: the settings' paper (by number among the
  // printer's papers, else their own width and length, else the printer's
  // first paper) in their orientation. Null when the printer is unknown.
  static std::unique_ptr<DeviceContext> CreatePrinter(const PrinterRegistry& printers, std::string_view name,
                                                      const DevMode& settings);
  virtual ~DeviceContext() = default;

  int GetDeviceCaps(int index) const;
  int SetMapMode(int mode);
  // Drawing modes the renderers set once per context; each returns the old one.
  int SetBkMode(int mode) { return std::exchange(m_bkMode, mode); }
  int SetPolyFillMode(int mode) { return std::exchange(m_polyFillMode, mode); }
  int SetStretchBltMode(int mode) { return std::exchange(m_stretchMode, mode); }
  int GetBkMode() const { return m_bkMode; }
  int GetPolyFillMode() const { return m_polyFillMode; }
  int GetStretchBltMode() const { return m_stretchMode; }
  bool IsPrinter() const { return m_printer; }
  const std::string& GetDeviceName() const { return m_name; }

  // The width in device units of a text in a face (UTF-8 name) whose em is
  // `height` device units, as the whole-pixel advances of the device give it.
  int32_t MeasureTextWidth(std::string_view faceName, int32_t height, std::u16string_view text) const;

 private:
  DeviceContext() = default;

  std::string m_name;
  bool m_printer = false;
  int m_mapMode = MM_TEXT;
  int m_bkMode = OPAQUE;
  int m_polyFillMode = ALTERNATE;
  int m_stretchMode = BLACKONWHITE;
  int32_t m_dpiX = kScreenDpi, m_dpiY = kScreenDpi;
  int32_t m_physicalWidth = 0, m_physicalHeight = 0;  // device units
  int32_t m_offsetX = 0, m_offsetY = 0;
};

}  // namespace cf::gdi
