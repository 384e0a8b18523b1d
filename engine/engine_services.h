// Services of higher layers that the engine asks for: the renderer measures
// the default font, the control says whether a page band is open. The layer
// that provides a service registers it; until then the engine uses a default.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/types.h"

// Font measurement, provided by the renderer.
class IFontMeasure {
 public:
  virtual ~IFontMeasure() = default;
  // The pixel width, on a 96-dpi screen, of the digit "9" in the face at the
  // size in points; 0 or less when it cannot be measured.
  virtual int32_t MeasureDigitWidth(std::u16string_view faceName, double pointSize) = 0;
};

// The engine's owner, the control: asked by the page-setup methods.
class IEngineHost {
 public:
  virtual ~IEngineHost() = default;
  // VARIANT_TRUE while the control has a page band open.
  virtual HRESULT GetStatus(VARIANT_BOOL* pVal) = 0;
};

namespace cf {

// The digit width without a measurement: 7 pixels at 96 dpi.
constexpr int32_t kDefaultDigitWidth = 7;

// The process-wide font measurement (borrowed; it must outlive its use);
// null goes back to the default.
void RegisterFontMeasure(IFontMeasure* measure);
IFontMeasure* GetFontMeasure();

}  // namespace cf
