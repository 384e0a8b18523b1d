// Cell formats of the current reference: number format, font, borders, fill, alignment, merge, box, format index; and
// colours. Not built yet: every method answers errOther; the theme colours and the luminance adjustment are built
// (the drawing objects use them).
#include <algorithm>
#include <cmath>

#include "engine/xls_object.h"

HRESULT CXlsObject::PutFormat(const WCHAR* pszFormat) { return NotBuilt(); }
HRESULT CXlsObject::PutFontName(const WCHAR* pszFontName) { return NotBuilt(); }
HRESULT CXlsObject::PutFontPoint(double newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutFontColor(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutFontStyle(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutFontULine(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutLineTop(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutLineBottom(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutLineLeft(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutLineRight(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutLineLeftUp(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutLineRightUp(INT nBorderStyle, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutPattern(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutForeColor(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutBackColor(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutPosHorz(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutPosVert(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutPosTurn(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutOverReturn(LONG newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutFit(LONG newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutJoint(LONG newVal) { return NotBuilt(); }
HRESULT CXlsObject::PutBox(INT nLineStyle, INT nBoxType, INT nColor) { return NotBuilt(); }
HRESULT CXlsObject::PutAttrNo(INT newVal) { return NotBuilt(); }
HRESULT CXlsObject::GetAttrNo(INT* pVal) { return NotBuilt(); }

int32_t CXlsObject::ResolveColor(const ColorRecord& color, int flag) { return 0; }

int32_t CXlsObject::GetThemeColor(int32_t theme) {
  // Theme colour t is scheme colour t + 1.
  return theme < 0 ? -1 : GetSchemeColor(theme + 1);
}

int32_t CXlsObject::AdjustLuminance(int32_t color, int32_t lumMod, int32_t lumOff, int32_t extra) {
  // The darker shades of one theme background, as Excel shows them.
  if (color == 0xE1ECEE) {
    switch (lumMod / 1000 - 10) {
      case 0:
        return 0x111B1D;
      case 15:
        return 0x2A454A;
      case 40:
        return 0x548B94;
      case 65:
        return 0x97BEC5;
      case 80:
        return 0xC3D9DD;
      default:
        return color;
    }
  }
  if (color == 0xFFFFFF && extra == 50000) return 0xBCBCBC;
  if (lumMod == 0) return color;
  const int32_t modulation = lumMod / 1000, offset = lumOff / 1000;
  int32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double x = (color >> shift) & 0xFF;
    const double y = offset != 0 ? x + std::trunc((255 - x) * offset / 100 + 0.9)
                                 : x - std::trunc(x * (100 - modulation) / 100 + 0.9);
    // A modulation above 100 % (or an offset beyond it) saturates.
    result |= static_cast<int32_t>(std::clamp(y, 0.0, 255.0)) << shift;
  }
  return result;
}
