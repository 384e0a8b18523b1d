// What the preview and the page output read of a finished workbook.
// Not built yet: every method answers errOther.
#include "engine/xls_object.h"

HRESULT CXlsObject::GetAttrCnt(INT* pxf, INT* pFmt, INT* pFont) { return NotBuilt(); }
HRESULT CXlsObject::GetMaxData(INT* px, INT* py) { return NotBuilt(); }
HRESULT CXlsObject::GetColWidth2(INT nCol, INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetColWidthEx(INT nCol, INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetRowHeight2(INT nRow, double* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetRowHeightEx(INT nRow, INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetFont(INT nFontNo, char* psz, INT nLength, double* pPoint, INT* pColor, INT* pStyle,
                            INT* pUnderLine) {
  return NotBuilt();
}
HRESULT CXlsObject::GetAttr(INT xfno, CellAttrInfo* pAttr) { return NotBuilt(); }
HRESULT CXlsObject::GetReadBin(INT* px, INT* py, INT* pxfno, WCHAR* psz, INT nLength, INT* pType, double* pdbl,
                               LONG* plong, INT nOffset, INT* pVal) {
  return NotBuilt();
}
HRESULT CXlsObject::GetFormat(INT nFmtNo, WCHAR* psz, INT nLength) { return NotBuilt(); }
HRESULT CXlsObject::GetPageMode(INT* pPaperSize, INT* pScale, INT* pOption, RECT* pRect) { return NotBuilt(); }
HRESULT CXlsObject::GetPageMode2(INT* pPaperSize, INT* pScale, INT* pOrientation, INT* pXResolution,
                                 INT* pYResolution) {
  return NotBuilt();
}
HRESULT CXlsObject::GetPaperSize(INT* pPaperLength, INT* pPaperWidth, BSTR* pbstrPaperName) { return NotBuilt(); }
HRESULT CXlsObject::GetfMCellCnt(INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetfMCellScope(RECT* pVal, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::GetBreakCnt(INT* pVCount, INT* pHCount) { return NotBuilt(); }
HRESULT CXlsObject::GetVBreak(INT* pVBreak, INT nVCount) { return NotBuilt(); }
HRESULT CXlsObject::GetHBreak(INT* pHBreak, INT nHCount) { return NotBuilt(); }
HRESULT CXlsObject::GetHeadFoot(BSTR* pbstrHeader, BSTR* pbstrFooter) { return NotBuilt(); }
HRESULT CXlsObject::GetMargin(RECT* prcMargin, SHORT* pshHeader, SHORT* pshFooter) { return NotBuilt(); }
HRESULT CXlsObject::GetSheetMode(LONG* pGridLine, LONG* pBlackWhite, LONG* pDraft, LONG* pHeadNo, INT* pComment,
                                 INT* pOrder, INT* pCenter) {
  return NotBuilt();
}
HRESULT CXlsObject::GetColXfNo(INT nCol, INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::GetLastPos(INT* ex, INT* ey, LONG bData, INT pt) { return NotBuilt(); }
