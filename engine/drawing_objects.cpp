// Pictures, lines, shapes and text boxes anchored to cells, and the drawing objects as the preview reads them.
// Not built yet: every method answers errOther.
#include "engine/xls_object.h"

HRESULT CXlsObject::GetShapeCnt(INT* pCount, INT* pPos) { return NotBuilt(); }
HRESULT CXlsObject::GetShapeType(INT* pType, INT* pPos) { return NotBuilt(); }
HRESULT CXlsObject::GetShapeData(INT Pos, ShapeDrawInfo* pShape, ShapeCellPos* pSpPos) { return NotBuilt(); }
HRESULT CXlsObject::GetTextBoxInfo(INT nPos, TextBoxInfo* pData) { return NotBuilt(); }
HRESULT CXlsObject::GetTextBoxData(INT nPos, INT row, INT col, TextRunInfo* pData) { return NotBuilt(); }
HRESULT CXlsObject::GetObjectData(INT Pos, IUnknown** pStorage, LONG bOleFlg) { return NotBuilt(); }
HRESULT CXlsObject::AddImage(BSTR strFileName, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                             ShapeRecord* pVal) {
  return NotBuilt();
}
HRESULT CXlsObject::AddLine(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) {
  return NotBuilt();
}
HRESULT CXlsObject::AddShape(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) {
  return NotBuilt();
}
HRESULT CXlsObject::AddTextBox(INT nType, BSTR strText, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                               ShapeRecord* pVal) {
  return NotBuilt();
}
