// Column widths and row heights, page breaks, the sheets of the book and their page setup.
// Not built yet: every method answers errOther.
#include "engine/xls_object.h"

HRESULT CXlsObject::SetPageMode2(INT nOrientation, INT nScale, INT nPaperSize, INT nPageStart) { return NotBuilt(); }
HRESULT CXlsObject::SetMargin2(INT nLeft, INT nRight, INT nTop, INT nBottom, INT nHeader, INT nFooter) {
  return NotBuilt();
}
HRESULT CXlsObject::SetPrintCenter(INT nCenter) { return NotBuilt(); }
HRESULT CXlsObject::SetHeaderFooter(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nMode) {
  return NotBuilt();
}
HRESULT CXlsObject::SetSheetMode(LONG bGridLine, LONG bBlackWhite, LONG bDraft, LONG bHeadNo, INT nComment,
                                 INT nOrder) {
  return NotBuilt();
}
HRESULT CXlsObject::PutColWidth(double newVal) { return NotBuilt(); }
HRESULT CXlsObject::GetColWidth(double* pVal) { return NotBuilt(); }
HRESULT CXlsObject::PutRowHeight(double newVal) { return NotBuilt(); }
HRESULT CXlsObject::GetRowHeight(double* pVal) { return NotBuilt(); }
HRESULT CXlsObject::PutBreak(LONG newVal) { return NotBuilt(); }
HRESULT CXlsObject::GetSheetName(INT nSheetNo, BSTR* pbstrSheetName) { return NotBuilt(); }
HRESULT CXlsObject::DelSheet(INT nSheetNo, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::PutSheetName(const WCHAR* pszSheetName) { return NotBuilt(); }
HRESULT CXlsObject::SheetNo(INT nSheetNo) { return NotBuilt(); }
HRESULT CXlsObject::SetPaperSize(INT nPaperLength, INT nPaperWidth, const char* lpszPaperName,
                                 const char* lpszPrinterName) {
  return NotBuilt();
}
HRESULT CXlsObject::GetSheetNo(const WCHAR* pszSheetName, INT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::CopySheet(INT nSheetNo, INT nInsertPos) { return NotBuilt(); }
HRESULT CXlsObject::SetBreak(INT nSheetNo, INT x, INT y, LONG bBreak) { return NotBuilt(); }
HRESULT CXlsObject::SetPrintArea(INT sx, INT sy, INT ex, INT ey) { return NotBuilt(); }
HRESULT CXlsObject::SetHeaderFooterMode(INT nHeaderFooterMode) { return NotBuilt(); }
HRESULT CXlsObject::SetHeaderFooterEx(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight,
                                      INT nFooterMode, INT nMode) {
  return NotBuilt();
}
HRESULT CXlsObject::SetPrintTitle(INT sy, INT ey, INT sx, INT ex) { return NotBuilt(); }
