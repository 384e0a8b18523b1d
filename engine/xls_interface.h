// IXlsObject: the interface of the report engine, through which the control,
// its automation objects, the C API and the preview fill and read workbooks.
// Each method returns the error number itself (0 on success, see
// engine_errors.h), stored as the engine's last error unless the method says
// otherwise.
#pragma once

#include "engine/engine_records.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"

class ShapeRecord;

// The methods stand in vtable order, which the host's type library follows;
// it fixes no dispatch id for any of them (they are numbered in this order),
// and GetNthRange, the last, is outside it. Texts in are UTF-16 (null counts
// as empty); texts out without a size are BSTRs the caller frees; a buffer
// with a size is written with that size at most, always terminated. Colours
// are Windows colours (red in the low byte) or palette values; the
// enumerations of the type library are INT.
//
// Releasing the last reference writes every book still open back to its
// file (read-only books excepted) and drops the results: a host that needs
// to know whether a book was written calls CloseBook itself.
class IXlsObject : public IUnknown {
 public:
  static constexpr GUID kIid = {0xB8941B8D, 0x2352, 0x4FA8, {0x89, 0x9E, 0x68, 0x47, 0x77, 0x7E, 0x4A, 0x91}};

  // The current reference
  virtual HRESULT Cell(const WCHAR* pszCell, INT x, INT y) = 0;
  virtual HRESULT Pos(INT sx, INT sy, INT ex, INT ey) = 0;
  virtual HRESULT GetCurrentPos(INT* px, INT* py) = 0;

  // Books
  virtual HRESULT CreateBook(const WCHAR* pszFileName, INT nVersion, INT nSheetMax, INT* pID) = 0;
  virtual HRESULT ReadBook(const WCHAR* pszFileName, INT* pID) = 0;
  virtual HRESULT OpenBook(const WCHAR* pszFileName, const WCHAR* pszOverlayName, INT* pID) = 0;
  // Writes the current book back first when bFlg is nonzero and the book is
  // not read-only (5 when that fails; the book is closed all the same).
  virtual HRESULT CloseBook(LONG bFlg) = 0;
  virtual HRESULT SelectBook(INT newVal) = 0;
  virtual HRESULT GetVersion(INT* pVal) = 0;
  virtual HRESULT GetVersionEx(INT* pVal) = 0;

  // Page setup
  virtual HRESULT SetPageMode2(INT nOrientation, INT nScale, INT nPaperSize, INT nPageStart) = 0;
  virtual HRESULT SetMargin2(INT nLeft, INT nRight, INT nTop, INT nBottom, INT nHeader, INT nFooter) = 0;
  virtual HRESULT SetPrintCenter(INT nCenter) = 0;
  virtual HRESULT SetHeaderFooter(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nMode) = 0;
  virtual HRESULT SetSheetMode(LONG bGridLine, LONG bBlackWhite, LONG bDraft, LONG bHeadNo, INT nComment,
                               INT nOrder) = 0;

  // The last error
  virtual HRESULT GetErrorNo(INT* pVal) = 0;
  virtual HRESULT PutErrorNo(INT newVal) = 0;
  virtual HRESULT GetErrorMessage(char* psz, INT nLength) = 0;

  // Sizes
  virtual HRESULT PutColWidth(double newVal) = 0;
  virtual HRESULT GetColWidth(double* pVal) = 0;
  virtual HRESULT PutRowHeight(double newVal) = 0;
  virtual HRESULT GetRowHeight(double* pVal) = 0;

  // Values
  virtual HRESULT PutValue(const VARIANT& newVal) = 0;
  virtual HRESULT GetValue(VARIANT* pVal) = 0;
  virtual HRESULT PutFunc2(const WCHAR* pszFunc, const VARIANT& vAnswer) = 0;

  // Attributes
  virtual HRESULT PutFormat(const WCHAR* pszFormat) = 0;
  virtual HRESULT PutFontName(const WCHAR* pszFontName) = 0;
  virtual HRESULT PutFontPoint(double newVal) = 0;
  virtual HRESULT PutFontColor(INT newVal) = 0;
  virtual HRESULT PutFontStyle(INT newVal) = 0;
  virtual HRESULT PutFontULine(INT newVal) = 0;
  virtual HRESULT PutLineTop(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutLineBottom(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutLineLeft(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutLineRight(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutLineLeftUp(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutLineRightUp(INT nBorderStyle, INT nColor) = 0;
  virtual HRESULT PutPattern(INT newVal) = 0;
  virtual HRESULT PutForeColor(INT newVal) = 0;
  virtual HRESULT PutBackColor(INT newVal) = 0;
  virtual HRESULT PutPosHorz(INT newVal) = 0;
  virtual HRESULT PutPosVert(INT newVal) = 0;
  virtual HRESULT PutPosTurn(INT newVal) = 0;
  virtual HRESULT PutOverReturn(LONG newVal) = 0;
  virtual HRESULT PutFit(LONG newVal) = 0;
  virtual HRESULT PutJoint(LONG newVal) = 0;
  virtual HRESULT PutBreak(LONG newVal) = 0;
  virtual HRESULT PutBox(INT nLineStyle, INT nBoxType, INT nColor) = 0;

  // Sheets
  virtual HRESULT GetSheetName(INT nSheetNo, BSTR* pbstrSheetName) = 0;
  virtual HRESULT DelSheet(INT nSheetNo, INT nCount) = 0;
  virtual HRESULT PutSheetName(const WCHAR* pszSheetName) = 0;

  // Read side
  virtual HRESULT GetAttrCnt(INT* pxf, INT* pFmt, INT* pFont) = 0;
  virtual HRESULT SheetNo(INT nSheetNo) = 0;
  virtual HRESULT GetMaxData(INT* px, INT* py) = 0;
  virtual HRESULT GetColWidth2(INT nCol, INT* pVal) = 0;
  virtual HRESULT GetColWidthEx(INT nCol, INT* pVal) = 0;  // pVal holds nCol entries
  virtual HRESULT GetRowHeight2(INT nRow, double* pVal) = 0;
  virtual HRESULT GetRowHeightEx(INT nRow, INT* pVal) = 0;  // pVal holds nRow entries
  virtual HRESULT GetFont(INT nFontNo, char* psz, INT nLength, double* pPoint, INT* pColor, INT* pStyle,
                          INT* pUnderLine) = 0;
  virtual HRESULT GetAttr(INT xfno, CellAttrInfo* pAttr) = 0;
  virtual HRESULT GetReadBin(INT* px, INT* py, INT* pxfno, WCHAR* psz, INT nLength, INT* pType, double* pdbl,
                             LONG* plong, INT nOffset, INT* pVal) = 0;
  virtual HRESULT GetFormat(INT nFmtNo, WCHAR* psz, INT nLength) = 0;
  virtual HRESULT GetPageMode(INT* pPaperSize, INT* pScale, INT* pOption, RECT* pRect) = 0;
  virtual HRESULT GetPageMode2(INT* pPaperSize, INT* pScale, INT* pOrientation, INT* pXResolution,
                               INT* pYResolution) = 0;
  virtual HRESULT GetPaperSize(INT* pPaperLength, INT* pPaperWidth, BSTR* pbstrPaperName) = 0;
  virtual HRESULT SetPaperSize(INT nPaperLength, INT nPaperWidth, const char* lpszPaperName,
                               const char* lpszPrinterName) = 0;
  virtual HRESULT GetfMCellCnt(INT* pVal) = 0;
  virtual HRESULT GetfMCellScope(RECT* pVal, INT nCount) = 0;  // pVal holds nCount entries
  virtual HRESULT GetBreakCnt(INT* pVCount, INT* pHCount) = 0;
  virtual HRESULT GetVBreak(INT* pVBreak, INT nVCount) = 0;  // pVBreak holds nVCount entries
  virtual HRESULT GetHBreak(INT* pHBreak, INT nHCount) = 0;  // pHBreak holds nHCount entries
  virtual HRESULT GetSheetNo(const WCHAR* pszSheetName, INT* pVal) = 0;
  virtual HRESULT GetHeadFoot(BSTR* pbstrHeader, BSTR* pbstrFooter) = 0;
  virtual HRESULT GetMargin(RECT* prcMargin, SHORT* pshHeader, SHORT* pshFooter) = 0;
  virtual HRESULT GetSheetMode(LONG* pGridLine, LONG* pBlackWhite, LONG* pDraft, LONG* pHeadNo, INT* pComment,
                               INT* pOrder, INT* pCenter) = 0;
  virtual HRESULT GetShapeCnt(INT* pCount, INT* pPos) = 0;
  virtual HRESULT GetShapeType(INT* pType, INT* pPos) = 0;
  virtual HRESULT GetShapeData(INT Pos, ShapeDrawInfo* pShape, ShapeCellPos* pSpPos) = 0;
  virtual HRESULT GetTextBoxInfo(INT nPos, TextBoxInfo* pData) = 0;
  virtual HRESULT GetTextBoxData(INT nPos, INT row, INT col, TextRunInfo* pData) = 0;
  virtual HRESULT GetObjectData(INT Pos, IUnknown** pStorage, LONG bOleFlg) = 0;
  virtual HRESULT GetColXfNo(INT nCol, INT* pVal) = 0;

  // Editing
  virtual HRESULT SetKeyWord(const WCHAR* pszKeyWord) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Copy(const WCHAR* pszCell) = 0;
  virtual HRESULT Paste() = 0;
  virtual HRESULT Clear2(INT mode) = 0;
  virtual HRESULT RowDelete(INT sy, INT nCount) = 0;
  virtual HRESULT TableRowDelete(INT sy, INT nCount) = 0;
  virtual HRESULT RowClear(INT sy, INT nCount) = 0;
  virtual HRESULT RowInsert(INT sy, INT nCount) = 0;
  virtual HRESULT TableRowInsert(INT sy, INT nCount) = 0;
  virtual HRESULT RowCopy(INT sy, INT dy) = 0;
  virtual HRESULT RowPaste(INT dy) = 0;
  virtual HRESULT RowCopyEx(INT nSheetNo, INT sy, INT dy, INT nCount) = 0;
  virtual HRESULT RowPasteEx(INT nSheetNo, INT dy, INT nCount) = 0;
  virtual HRESULT ColumnDelete(INT sx, INT nCount) = 0;
  virtual HRESULT ColumnClear(INT sx, INT nCount) = 0;
  virtual HRESULT ColumnInsert(INT sx, INT nCount) = 0;
  virtual HRESULT ColumnCopy(INT sx, INT dx) = 0;
  virtual HRESULT ColumnPaste(INT dx) = 0;
  virtual HRESULT CellToPos(const WCHAR* pszCell, RECT* prc) = 0;
  virtual HRESULT CopySheet(INT nSheetNo, INT nInsertPos) = 0;
  virtual HRESULT GetLastPos(INT* ex, INT* ey, LONG bData, INT pt) = 0;
  virtual HRESULT SetBreak(INT nSheetNo, INT x, INT y, LONG bBreak) = 0;
  virtual HRESULT PutAttrNo(INT newVal) = 0;
  virtual HRESULT GetAttrNo(INT* pVal) = 0;
  virtual HRESULT PutValue2(const VARIANT& newVal, INT xfno) = 0;
  virtual HRESULT SetVarInsertMode(INT newVal) = 0;
  virtual HRESULT VarCheck(BSTR pszVarName, LONG* pVal) = 0;
  virtual HRESULT SetPrintArea(INT sx, INT sy, INT ex, INT ey) = 0;
  virtual HRESULT GetVarNamePos(BSTR strVarName, INT* cx, INT* cy, INT nIndex) = 0;
  virtual HRESULT GetNamePos(BSTR strName, INT* cx, INT* cy) = 0;
  virtual HRESULT PutStr(const WCHAR* val) = 0;
  virtual HRESULT SetHeaderFooterMode(INT nHeaderFooterMode) = 0;
  virtual HRESULT SetHeaderFooterEx(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight,
                                    INT nFooterMode, INT nMode) = 0;
  virtual HRESULT SetPrintTitle(INT sy, INT ey, INT sx, INT ex) = 0;

  // Drawing objects; pVal is the caller's shape record
  virtual HRESULT AddImage(BSTR strFileName, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                           ShapeRecord* pVal) = 0;
  virtual HRESULT AddLine(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) = 0;
  virtual HRESULT AddShape(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) = 0;
  virtual HRESULT AddTextBox(INT nType, BSTR strText, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                             ShapeRecord* pVal) = 0;

  // Outside the type library: the range of item n of the current reference
  virtual HRESULT GetNthRange(INT n, RECT* prc) = 0;
};
