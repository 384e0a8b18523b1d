// IXlsObject: the interface of the report engine, through which the control,
// its automation objects, the C API and the preview fill and read workbooks.
// The methods stand in their fixed order; each returns the error number
// itself (0 on success, see engine_errors.h), stored as the engine's last
// error unless the method says otherwise.
#pragma once

#include "engine/engine_records.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"

class ShapeRecord;

// Every method in interface order: X(name, (parameters)). Texts in are
// UTF-16 (null counts as empty); texts out without a size are BSTRs the
// caller frees; a buffer with a size is written with that size at most,
// always terminated. Colours are Windows colours (red in the low byte) or
// palette values; the enumerations of the type library are INT.
#define CF_XLS_OBJECT_METHODS(X)                                                                                  \
  /* The current reference */                                                                                     \
  X(Cell, (const WCHAR* pszCell, INT x, INT y))                                                                   \
  X(Pos, (INT sx, INT sy, INT ex, INT ey))                                                                        \
  X(GetCurrentPos, (INT * px, INT * py))                                                                          \
  /* Books */                                                                                                     \
  X(CreateBook, (const WCHAR* pszFileName, INT nVersion, INT nSheetMax, INT* pID))                                \
  X(ReadBook, (const WCHAR* pszFileName, INT* pID))                                                               \
  X(OpenBook, (const WCHAR* pszFileName, const WCHAR* pszOverlayName, INT* pID))                                  \
  X(CloseBook, (LONG bFlg))                                                                                       \
  X(SelectBook, (INT newVal))                                                                                     \
  X(GetVersion, (INT * pVal))                                                                                     \
  X(GetVersionEx, (INT * pVal))                                                                                   \
  /* Page setup */                                                                                                \
  X(SetPageMode2, (INT nOrientation, INT nScale, INT nPaperSize, INT nPageStart))                                 \
  X(SetMargin2, (INT nLeft, INT nRight, INT nTop, INT nBottom, INT nHeader, INT nFooter))                         \
  X(SetPrintCenter, (INT nCenter))                                                                                \
  X(SetHeaderFooter, (const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nMode))            \
  X(SetSheetMode, (LONG bGridLine, LONG bBlackWhite, LONG bDraft, LONG bHeadNo, INT nComment, INT nOrder))        \
  /* The last error */                                                                                            \
  X(GetErrorNo, (INT * pVal))                                                                                     \
  X(PutErrorNo, (INT newVal))                                                                                     \
  X(GetErrorMessage, (char* psz, INT nLength))                                                                    \
  /* Sizes */                                                                                                     \
  X(PutColWidth, (double newVal))                                                                                 \
  X(GetColWidth, (double* pVal))                                                                                  \
  X(PutRowHeight, (double newVal))                                                                                \
  X(GetRowHeight, (double* pVal))                                                                                 \
  /* Values */                                                                                                    \
  X(PutValue, (const VARIANT& newVal))                                                                            \
  X(GetValue, (VARIANT * pVal))                                                                                   \
  X(PutFunc2, (const WCHAR* pszFunc, const VARIANT& vAnswer))                                                     \
  /* Attributes */                                                                                                \
  X(PutFormat, (const WCHAR* pszFormat))                                                                          \
  X(PutFontName, (const WCHAR* pszFontName))                                                                      \
  X(PutFontPoint, (double newVal))                                                                                \
  X(PutFontColor, (INT newVal))                                                                                   \
  X(PutFontStyle, (INT newVal))                                                                                   \
  X(PutFontULine, (INT newVal))                                                                                   \
  X(PutLineTop, (INT nBorderStyle, INT nColor))                                                                   \
  X(PutLineBottom, (INT nBorderStyle, INT nColor))                                                                \
  X(PutLineLeft, (INT nBorderStyle, INT nColor))                                                                  \
  X(PutLineRight, (INT nBorderStyle, INT nColor))                                                                 \
  X(PutLineLeftUp, (INT nBorderStyle, INT nColor))                                                                \
  X(PutLineRightUp, (INT nBorderStyle, INT nColor))                                                               \
  X(PutPattern, (INT newVal))                                                                                     \
  X(PutForeColor, (INT newVal))                                                                                   \
  X(PutBackColor, (INT newVal))                                                                                   \
  X(PutPosHorz, (INT newVal))                                                                                     \
  X(PutPosVert, (INT newVal))                                                                                     \
  X(PutPosTurn, (INT newVal))                                                                                     \
  X(PutOverReturn, (LONG newVal))                                                                                 \
  X(PutFit, (LONG newVal))                                                                                        \
  X(PutJoint, (LONG newVal))                                                                                      \
  X(PutBreak, (LONG newVal))                                                                                      \
  X(PutBox, (INT nLineStyle, INT nBoxType, INT nColor))                                                           \
  /* Sheets */                                                                                                    \
  X(GetSheetName, (INT nSheetNo, BSTR * pbstrSheetName))                                                          \
  X(DelSheet, (INT nSheetNo, INT nCount))                                                                         \
  X(PutSheetName, (const WCHAR* pszSheetName))                                                                    \
  /* Read side */                                                                                                 \
  X(GetAttrCnt, (INT * pxf, INT* pFmt, INT* pFont))                                                               \
  X(SheetNo, (INT nSheetNo))                                                                                      \
  X(GetMaxData, (INT * px, INT* py))                                                                              \
  X(GetColWidth2, (INT nCol, INT* pVal))                                                                          \
  X(GetColWidthEx, (INT nCol, INT* pVal)) /* pVal holds nCol entries */                                           \
  X(GetRowHeight2, (INT nRow, double* pVal))                                                                      \
  X(GetRowHeightEx, (INT nRow, INT* pVal)) /* pVal holds nRow entries */                                          \
  X(GetFont, (INT nFontNo, char* psz, INT nLength, double* pPoint, INT* pColor, INT* pStyle, INT* pUnderLine))    \
  X(GetAttr, (INT xfno, CellAttrInfo * pAttr))                                                                    \
  X(GetReadBin, (INT * px, INT* py, INT* pxfno, WCHAR* psz, INT nLength, INT* pType, double* pdbl, LONG* plong,   \
                 INT nOffset, INT* pVal))                                                                         \
  X(GetFormat, (INT nFmtNo, WCHAR * psz, INT nLength))                                                            \
  X(GetPageMode, (INT * pPaperSize, INT* pScale, INT* pOption, RECT* pRect))                                      \
  X(GetPageMode2, (INT * pPaperSize, INT* pScale, INT* pOrientation, INT* pXResolution, INT* pYResolution))       \
  X(GetPaperSize, (INT * pPaperLength, INT* pPaperWidth, BSTR* pbstrPaperName))                                   \
  X(SetPaperSize, (INT nPaperLength, INT nPaperWidth, const char* lpszPaperName, const char* lpszPrinterName))    \
  X(GetfMCellCnt, (INT * pVal))                                                                                   \
  X(GetfMCellScope, (RECT * pVal, INT nCount)) /* pVal holds nCount entries */                                    \
  X(GetBreakCnt, (INT * pVCount, INT* pHCount))                                                                   \
  X(GetVBreak, (INT * pVBreak, INT nVCount)) /* pVBreak holds nVCount entries */                                  \
  X(GetHBreak, (INT * pHBreak, INT nHCount)) /* pHBreak holds nHCount entries */                                  \
  X(GetSheetNo, (const WCHAR* pszSheetName, INT* pVal))                                                           \
  X(GetHeadFoot, (BSTR * pbstrHeader, BSTR* pbstrFooter))                                                         \
  X(GetMargin, (RECT * prcMargin, SHORT* pshHeader, SHORT* pshFooter))                                            \
  X(GetSheetMode, (LONG * pGridLine, LONG* pBlackWhite, LONG* pDraft, LONG* pHeadNo, INT* pComment, INT* pOrder,  \
                   INT* pCenter))                                                                                 \
  X(GetShapeCnt, (INT * pCount, INT* pPos))                                                                       \
  X(GetShapeType, (INT * pType, INT* pPos))                                                                       \
  X(GetShapeData, (INT Pos, ShapeDrawInfo * pShape, ShapeCellPos * pSpPos))                                       \
  X(GetTextBoxInfo, (INT nPos, TextBoxInfo * pData))                                                              \
  X(GetTextBoxData, (INT nPos, INT row, INT col, TextRunInfo* pData))                                             \
  X(GetObjectData, (INT Pos, IUnknown * *pStorage, LONG bOleFlg))                                                 \
  X(GetColXfNo, (INT nCol, INT* pVal))                                                                            \
  /* Editing */                                                                                                   \
  X(SetKeyWord, (const WCHAR* pszKeyWord))                                                                        \
  X(Clear, ())                                                                                                    \
  X(Copy, (const WCHAR* pszCell))                                                                                 \
  X(Paste, ())                                                                                                    \
  X(Clear2, (INT mode))                                                                                           \
  X(RowDelete, (INT sy, INT nCount))                                                                              \
  X(TableRowDelete, (INT sy, INT nCount))                                                                         \
  X(RowClear, (INT sy, INT nCount))                                                                               \
  X(RowInsert, (INT sy, INT nCount))                                                                              \
  X(TableRowInsert, (INT sy, INT nCount))                                                                         \
  X(RowCopy, (INT sy, INT dy))                                                                                    \
  X(RowPaste, (INT dy))                                                                                           \
  X(RowCopyEx, (INT nSheetNo, INT sy, INT dy, INT nCount))                                                        \
  X(RowPasteEx, (INT nSheetNo, INT dy, INT nCount))                                                               \
  X(ColumnDelete, (INT sx, INT nCount))                                                                           \
  X(ColumnClear, (INT sx, INT nCount))                                                                            \
  X(ColumnInsert, (INT sx, INT nCount))                                                                           \
  X(ColumnCopy, (INT sx, INT dx))                                                                                 \
  X(ColumnPaste, (INT dx))                                                                                        \
  X(CellToPos, (const WCHAR* pszCell, RECT* prc))                                                                 \
  X(CopySheet, (INT nSheetNo, INT nInsertPos))                                                                    \
  X(GetLastPos, (INT * ex, INT* ey, LONG bData, INT pt))                                                          \
  X(SetBreak, (INT nSheetNo, INT x, INT y, LONG bBreak))                                                          \
  X(PutAttrNo, (INT newVal))                                                                                      \
  X(GetAttrNo, (INT * pVal))                                                                                      \
  X(PutValue2, (const VARIANT& newVal, INT xfno))                                                                 \
  X(SetVarInsertMode, (INT newVal))                                                                               \
  X(VarCheck, (BSTR pszVarName, LONG* pVal))                                                                      \
  X(SetPrintArea, (INT sx, INT sy, INT ex, INT ey))                                                               \
  X(GetVarNamePos, (BSTR strVarName, INT* cx, INT* cy, INT nIndex))                                               \
  X(GetNamePos, (BSTR strName, INT* cx, INT* cy))                                                                 \
  X(PutStr, (const WCHAR* val))                                                                                   \
  X(SetHeaderFooterMode, (INT nHeaderFooterMode))                                                                 \
  X(SetHeaderFooterEx, (const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nFooterMode,     \
                        INT nMode))                                                                               \
  X(SetPrintTitle, (INT sy, INT ey, INT sx, INT ex))                                                              \
  /* Drawing objects; pVal is the caller's shape record */                                                        \
  X(AddImage, (BSTR strFileName, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal))       \
  X(AddLine, (INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal))               \
  X(AddShape, (INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal))              \
  X(AddTextBox,                                                                                                   \
    (INT nType, BSTR strText, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal))          \
  /* Outside the type library: the range of item n of the current reference */                                  \
  X(GetNthRange, (INT n, RECT * prc))

// The interface; its dispatch ids and names come with the host.
class IXlsObject : public IUnknown {
 public:
  static constexpr GUID kIid = {0xB8941B8D, 0x2352, 0x4FA8, {0x89, 0x9E, 0x68, 0x47, 0x77, 0x7E, 0x4A, 0x91}};

#define CF_DECLARE_ABSTRACT(name, params) virtual HRESULT name params = 0;
  CF_XLS_OBJECT_METHODS(CF_DECLARE_ABSTRACT)
#undef CF_DECLARE_ABSTRACT
};
