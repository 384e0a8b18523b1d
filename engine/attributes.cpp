// Cell formats of the current reference: number format, font, borders, fill, alignment, merge, box, format index; and
// colours. Not built yet: every method answers errOther.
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

int32_t CXlsObject::GetThemeColor(int32_t theme) { return -1; }

int32_t CXlsObject::AdjustLuminance(int32_t color, int32_t lumMod, int32_t lumOff, int32_t extra) { return color; }
