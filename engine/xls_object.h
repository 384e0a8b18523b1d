// CXlsObject: the report engine behind IXlsObject. It keeps any number of
// open workbooks as book handles, one of them current, and works on the
// current handle's current sheet.
//
// The methods are implemented by topic, one file per group:
//   xls_object.cpp          books, handles, errors, keyword, font measurement
//   current_reference.cpp   the current reference, its items and the item walk
//   values.cpp              values, texts and formulas
//   attributes.cpp          cell formats and colours
//   sheets_page.cpp         sizes, breaks, sheets, page setup
//   editing.cpp             clear, copy, paste, row and column edits
//   drawing_objects.cpp     pictures, lines, shapes, text boxes; their reading
//   read_side.cpp           what the preview reads
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/xls_interface.h"
#include "model/workbook/format_records.h"
#include "model/worksheet/cell_value.h"
#include "model/worksheet/drawing_anchor.h"
#include "platform/com/unknown.h"

struct ShapeColorRecord;

namespace cf::test {
struct XlsObjectTestAccess;
}

class CXlsObject : public cf::RefCounted<IXlsObject> {
 public:
  // `books` provides the books (borrowed; null: the workbook model).
  explicit CXlsObject(IBookModelProvider* books = nullptr);

  // ---- IXlsObject, in its order ----

  // The current reference
  HRESULT Cell(const WCHAR* pszCell, INT x, INT y) override;
  HRESULT Pos(INT sx, INT sy, INT ex, INT ey) override;
  HRESULT GetCurrentPos(INT* px, INT* py) override;

  // Books
  HRESULT CreateBook(const WCHAR* pszFileName, INT nVersion, INT nSheetMax, INT* pID) override;
  HRESULT ReadBook(const WCHAR* pszFileName, INT* pID) override;
  HRESULT OpenBook(const WCHAR* pszFileName, const WCHAR* pszOverlayName, INT* pID) override;
  HRESULT CloseBook(LONG bFlg) override;
  HRESULT SelectBook(INT newVal) override;
  HRESULT GetVersion(INT* pVal) override;
  HRESULT GetVersionEx(INT* pVal) override;

  // Page setup
  HRESULT SetPageMode2(INT nOrientation, INT nScale, INT nPaperSize, INT nPageStart) override;
  HRESULT SetMargin2(INT nLeft, INT nRight, INT nTop, INT nBottom, INT nHeader, INT nFooter) override;
  HRESULT SetPrintCenter(INT nCenter) override;
  HRESULT SetHeaderFooter(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nMode) override;
  HRESULT SetSheetMode(LONG bGridLine, LONG bBlackWhite, LONG bDraft, LONG bHeadNo, INT nComment, INT nOrder) override;

  // The last error
  HRESULT GetErrorNo(INT* pVal) override;
  HRESULT PutErrorNo(INT newVal) override;
  HRESULT GetErrorMessage(char* psz, INT nLength) override;

  // Sizes
  HRESULT PutColWidth(double newVal) override;
  HRESULT GetColWidth(double* pVal) override;
  HRESULT PutRowHeight(double newVal) override;
  HRESULT GetRowHeight(double* pVal) override;

  // Values
  HRESULT PutValue(const VARIANT& newVal) override;
  HRESULT GetValue(VARIANT* pVal) override;
  HRESULT PutFunc2(const WCHAR* pszFunc, const VARIANT& vAnswer) override;

  // Attributes
  HRESULT PutFormat(const WCHAR* pszFormat) override;
  HRESULT PutFontName(const WCHAR* pszFontName) override;
  HRESULT PutFontPoint(double newVal) override;
  HRESULT PutFontColor(INT newVal) override;
  HRESULT PutFontStyle(INT newVal) override;
  HRESULT PutFontULine(INT newVal) override;
  HRESULT PutLineTop(INT nBorderStyle, INT nColor) override;
  HRESULT PutLineBottom(INT nBorderStyle, INT nColor) override;
  HRESULT PutLineLeft(INT nBorderStyle, INT nColor) override;
  HRESULT PutLineRight(INT nBorderStyle, INT nColor) override;
  HRESULT PutLineLeftUp(INT nBorderStyle, INT nColor) override;
  HRESULT PutLineRightUp(INT nBorderStyle, INT nColor) override;
  HRESULT PutPattern(INT newVal) override;
  HRESULT PutForeColor(INT newVal) override;
  HRESULT PutBackColor(INT newVal) override;
  HRESULT PutPosHorz(INT newVal) override;
  HRESULT PutPosVert(INT newVal) override;
  HRESULT PutPosTurn(INT newVal) override;
  HRESULT PutOverReturn(LONG newVal) override;
  HRESULT PutFit(LONG newVal) override;
  HRESULT PutJoint(LONG newVal) override;
  HRESULT PutBreak(LONG newVal) override;
  HRESULT PutBox(INT nLineStyle, INT nBoxType, INT nColor) override;

  // Sheets
  HRESULT GetSheetName(INT nSheetNo, BSTR* pbstrSheetName) override;
  HRESULT DelSheet(INT nSheetNo, INT nCount) override;
  HRESULT PutSheetName(const WCHAR* pszSheetName) override;

  // Read side
  HRESULT GetAttrCnt(INT* pxf, INT* pFmt, INT* pFont) override;
  HRESULT SheetNo(INT nSheetNo) override;
  HRESULT GetMaxData(INT* px, INT* py) override;
  HRESULT GetColWidth2(INT nCol, INT* pVal) override;
  HRESULT GetColWidthEx(INT nCol, INT* pVal) override;  // pVal holds nCol entries
  HRESULT GetRowHeight2(INT nRow, double* pVal) override;
  HRESULT GetRowHeightEx(INT nRow, INT* pVal) override;  // pVal holds nRow entries
  HRESULT GetFont(INT nFontNo, char* psz, INT nLength, double* pPoint, INT* pColor, INT* pStyle,
                  INT* pUnderLine) override;
  HRESULT GetAttr(INT xfno, CellAttrInfo* pAttr) override;
  HRESULT GetReadBin(INT* px, INT* py, INT* pxfno, WCHAR* psz, INT nLength, INT* pType, double* pdbl, LONG* plong,
                     INT nOffset, INT* pVal) override;
  HRESULT GetFormat(INT nFmtNo, WCHAR* psz, INT nLength) override;
  HRESULT GetPageMode(INT* pPaperSize, INT* pScale, INT* pOption, RECT* pRect) override;
  HRESULT GetPageMode2(INT* pPaperSize, INT* pScale, INT* pOrientation, INT* pXResolution, INT* pYResolution) override;
  HRESULT GetPaperSize(INT* pPaperLength, INT* pPaperWidth, BSTR* pbstrPaperName) override;
  HRESULT SetPaperSize(INT nPaperLength, INT nPaperWidth, const char* lpszPaperName,
                       const char* lpszPrinterName) override;
  HRESULT GetfMCellCnt(INT* pVal) override;
  HRESULT GetfMCellScope(RECT* pVal, INT nCount) override;  // pVal holds nCount entries
  HRESULT GetBreakCnt(INT* pVCount, INT* pHCount) override;
  HRESULT GetVBreak(INT* pVBreak, INT nVCount) override;  // pVBreak holds nVCount entries
  HRESULT GetHBreak(INT* pHBreak, INT nHCount) override;  // pHBreak holds nHCount entries
  HRESULT GetSheetNo(const WCHAR* pszSheetName, INT* pVal) override;
  HRESULT GetHeadFoot(BSTR* pbstrHeader, BSTR* pbstrFooter) override;
  HRESULT GetMargin(RECT* prcMargin, SHORT* pshHeader, SHORT* pshFooter) override;
  HRESULT GetSheetMode(LONG* pGridLine, LONG* pBlackWhite, LONG* pDraft, LONG* pHeadNo, INT* pComment, INT* pOrder,
                       INT* pCenter) override;
  HRESULT GetShapeCnt(INT* pCount, INT* pPos) override;
  HRESULT GetShapeType(INT* pType, INT* pPos) override;
  HRESULT GetShapeData(INT Pos, ShapeDrawInfo* pShape, ShapeCellPos* pSpPos) override;
  HRESULT GetTextBoxInfo(INT nPos, TextBoxInfo* pData) override;
  HRESULT GetTextBoxData(INT nPos, INT row, INT col, TextRunInfo* pData) override;
  HRESULT GetObjectData(INT Pos, IUnknown** pStorage, LONG bOleFlg) override;
  HRESULT GetColXfNo(INT nCol, INT* pVal) override;

  // Editing
  HRESULT SetKeyWord(const WCHAR* pszKeyWord) override;
  HRESULT Clear() override;
  HRESULT Copy(const WCHAR* pszCell) override;
  HRESULT Paste() override;
  HRESULT Clear2(INT mode) override;
  HRESULT RowDelete(INT sy, INT nCount) override;
  HRESULT TableRowDelete(INT sy, INT nCount) override;
  HRESULT RowClear(INT sy, INT nCount) override;
  HRESULT RowInsert(INT sy, INT nCount) override;
  HRESULT TableRowInsert(INT sy, INT nCount) override;
  HRESULT RowCopy(INT sy, INT dy) override;
  HRESULT RowPaste(INT dy) override;
  HRESULT RowCopyEx(INT nSheetNo, INT sy, INT dy, INT nCount) override;
  HRESULT RowPasteEx(INT nSheetNo, INT dy, INT nCount) override;
  HRESULT ColumnDelete(INT sx, INT nCount) override;
  HRESULT ColumnClear(INT sx, INT nCount) override;
  HRESULT ColumnInsert(INT sx, INT nCount) override;
  HRESULT ColumnCopy(INT sx, INT dx) override;
  HRESULT ColumnPaste(INT dx) override;
  HRESULT CellToPos(const WCHAR* pszCell, RECT* prc) override;
  HRESULT CopySheet(INT nSheetNo, INT nInsertPos) override;
  HRESULT GetLastPos(INT* ex, INT* ey, LONG bData, INT pt) override;
  HRESULT SetBreak(INT nSheetNo, INT x, INT y, LONG bBreak) override;
  HRESULT PutAttrNo(INT newVal) override;
  HRESULT GetAttrNo(INT* pVal) override;
  HRESULT PutValue2(const VARIANT& newVal, INT xfno) override;
  HRESULT SetVarInsertMode(INT newVal) override;
  HRESULT VarCheck(BSTR pszVarName, LONG* pVal) override;
  HRESULT SetPrintArea(INT sx, INT sy, INT ex, INT ey) override;
  HRESULT GetVarNamePos(BSTR strVarName, INT* cx, INT* cy, INT nIndex) override;
  HRESULT GetNamePos(BSTR strName, INT* cx, INT* cy) override;
  HRESULT PutStr(const WCHAR* val) override;
  HRESULT SetHeaderFooterMode(INT nHeaderFooterMode) override;
  HRESULT SetHeaderFooterEx(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nFooterMode,
                            INT nMode) override;
  HRESULT SetPrintTitle(INT sy, INT ey, INT sx, INT ex) override;

  // Drawing objects; pVal is the caller's shape record
  HRESULT AddImage(BSTR strFileName, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) override;
  HRESULT AddLine(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) override;
  HRESULT AddShape(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) override;
  HRESULT AddTextBox(INT nType, BSTR strText, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                     ShapeRecord* pVal) override;

  // Outside the type library: the range of item n of the current reference
  HRESULT GetNthRange(INT n, RECT* prc) override;

  // The control that owns the engine (borrowed, not counted).
  void SetHostControl(IEngineHost* host) { m_state.host = host; }
  // True when a book is open and current.
  bool IsBookOpen() const { return CheckBook() == 0; }

  // The default font of the current book, measured the first time it is
  // asked for: the column width in 1/256 character and the pixel width of
  // the digit "9" (always at least 1).
  int32_t GetDefaultColWidth();
  int32_t GetDigitWidth();

  // One place that a variable item names: a cell position moved by the
  // item's offset (on the sheet), or a text box (isCell false, column and
  // row -1). `entry` is the index in the sheet's variable list.
  struct VariableTarget {
    int32_t entry = -1;
    int32_t column = -1;
    int32_t row = -1;
    bool isCell = false;
  };
  // A rectangle of an item: corners in order and on the sheet.
  using RangeVisitor = std::function<int(int32_t sx, int32_t sy, int32_t ex, int32_t ey)>;
  using VariableVisitor = std::function<int(const VariableTarget& target)>;

 protected:
  ~CXlsObject() override;

 private:
  friend struct cf::test::XlsObjectTestAccess;

  // ---- Books, errors and the keyword (xls_object.cpp) ----
  // A text from a caller: null counts as empty.
  static std::u16string_view CallerText(const WCHAR* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
  }
  // Stores the number as the last error (folded, see FoldErrorNumber) and
  // returns what was stored.
  int StoreError(int64_t number);
  // 0 when a book is open, else errNotOpen; with a sheet too, else errSheetNo.
  int CheckBook() const;
  int CheckSheet() const;
  CXlsxBookData* CurrentBookData() const { return m_state.current ? m_state.current->BookData() : nullptr; }
  CXlsxSheetData* CurrentSheet() const { return m_state.current ? m_state.current->sheet : nullptr; }
  // Opens, reads or creates a book into a new handle (when the caller wants
  // an id) or into the default handle, reset first; `source` is the package
  // to read. On success the handle is current with sheet 0 and *pID is set;
  // on failure nothing half-built stays and *pID is not written.
  int OpenHandle(INT* pID, int32_t mode, std::u16string_view fileName, std::u16string_view source, INT sheetsToAdd);
  int BuildBook(BookHandle& handle, int32_t mode, std::u16string_view source, INT sheetsToAdd);
  // Writes the book of a handle back when asked and it is not read-only:
  // 0, or errWrite (nothing is written when the model cannot be saved).
  int WriteHandle(BookHandle& handle, bool write);
  // Gives up a handle: a caller's handle leaves the table, the default one
  // is reset.
  void FreeHandle(BookHandle& handle);
  void MeasureDefaultFont(BookHandle& handle);
  // The current handle (or `scratch` without one), measured.
  BookHandle& MeasuredHandle(BookHandle& scratch);
  void SetKeywordText(std::u16string_view keyword);

  // ---- The current reference (reference_resolver.cpp) ----
  // Resolves the item of `text` at `pos` against the current sheet.
  cf::ResolvedRef ResolveRef(std::u16string_view text, size_t pos) const;
  // The first cell of a variable's entries that is a cell position, moved
  // by (dx, dy): 0, errNotVariable when the sheet lacks it, errLocate when
  // the moved cell leaves the sheet, or kOnlyTextBoxes (with the outputs
  // untouched) when it has only text boxes.
  static constexpr int kOnlyTextBoxes = -1;
  int FirstVariableCell(std::u16string_view name, int32_t dx, int32_t dy, int32_t& col, int32_t& row) const;
  // The range of the first item, variables taken at their first cell
  // position and a missing end filled with the start: 0, errLocate,
  // errNotVariable or errSheetNo. The corners come in order, or with
  // `asWritten` as the text wrote them.
  int GetCurrentRange(RECT& range, bool asWritten = false);
  // Walks the items of the current reference from left to right. A range
  // goes whole to `onRange`; a variable goes entry by entry to `onVariable`
  // (a variable the sheet lacks gives `missingVariable`). An item off the
  // sheet gives errLocate. The first nonzero result ends the walk and is
  // returned; earlier items keep their effects.
  int WalkReference(const RangeVisitor& onRange, const VariableVisitor& onVariable, int missingVariable = errVarPoint);

  // ---- Values (values.cpp) ----
  // One value for the cells of the current reference: the record each cell
  // gets, the text a text box of a variable shows (none: it cannot show
  // the value), whether text boxes take it (else they are passed over),
  // and the number of a failed write at a variable (a missing variable is
  // errVarPoint; a failed write into a range errWrite).
  struct CellWrite {
    CellValueRecord record;
    std::optional<std::u16string> boxText;
    bool textBoxes = false;
    int variableFailure = errVarPoint;
  };
  // Writes into every cell of the current reference (a string with a line
  // feed makes its cells wrap first): 0 or the first error; a range of
  // more cells than a sheet takes in one range gives errParam.
  int WriteCells(const CellWrite& write);
  // The writers of PutValue (without a format) and PutValue2 (each cell
  // gets the format): integers of 32 bits or more, numbers, texts (a
  // leading apostrophe dropped) and formulas (a cached answer by its type;
  // PutFormula without one).
  int PutIntegerToRanges(int64_t value);
  int PutNumberToRanges(double value);
  int PutText(std::u16string_view text);
  int PutIntegerWithStyle(int64_t value, int32_t xfno);
  int PutNumberWithStyle(double value, int32_t xfno);
  int PutStringWithStyle(std::u16string_view text, int32_t xfno);
  int PutFormulaAnswer(std::u16string_view formula, const VARIANT& answer);
  int PutFormula(std::u16string_view formula);
  // A VARIANT by its type, with the format of PutValue2 when given; objects
  // and references followed `depth` deep already. E_FAIL when an object's
  // value cannot be read.
  int PutVariant(const VARIANT& value, std::optional<int32_t> xfno, int depth);
  HRESULT StoreValueResult(int result);
  // A format index a cell may be given: -1 (format 0) to count - 1.
  static bool IsFormatIndex(const CXlsxBookData& book, int32_t xfno);

  // ---- Attributes and colours (attributes.cpp); the read side and the
  // drawing objects use them too ----
  // The internal codes of the attribute methods.
  enum AttributeKind : int {
    kAttrFormat = 0,
    kAttrFontName = 1,
    kAttrFontPoint = 2,
    kAttrFontColor = 3,
    kAttrFontStyle = 4,
    kAttrFontULine = 5,
    kAttrLineRight = 6,
    kAttrLineLeft = 7,
    kAttrLineTop = 8,
    kAttrLineBottom = 9,
    kAttrLineRightUp = 10,
    kAttrLineLeftUp = 11,
    kAttrPattern = 13,
    kAttrForeColor = 14,
    kAttrBackColor = 15,
    kAttrPosHorz = 16,
    kAttrPosVert = 17,
    kAttrPosTurn = 18,
    kAttrOverReturn = 19,
    kAttrFit = 20,
    kAttrJoint = 21,
  };
  // One change of one part of the cells' formats, and the formats it made
  // in this call by the format they replace, so that every cell of one
  // format gets the same new one.
  struct AttributeChange {
    AttributeChange(int kind_, std::u16string_view text_, double number_, int32_t value_)
        : kind(kind_), text(text_), number(number_), value(value_) {}
    int kind;
    std::u16string_view text;  // kAttrFormat, kAttrFontName
    double number;             // kAttrFontPoint
    int32_t value;             // the others
    std::unordered_map<int32_t, int32_t> made;
  };
  // 0 when the value of an attribute method can be used, else errParam.
  static int CheckAttributeValue(int kind, std::u16string_view text, double number, int32_t value);
  // The format that a cell of format `style` (-1: none) gets: -1 when the
  // style sheet lacks the font or fill to start from or cannot take it.
  int32_t MergeCellStyle(CXlsxSheetData& sheet, AttributeChange& change, int32_t style);
  // The change on every cell of the range: true, or false at the first
  // format that could not be made.
  bool RestyleCells(CXlsxSheetData& sheet, AttributeChange& change, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
  // PutFormat to PutJoint: 0 or the error.
  int PutAttribute(int kind, std::u16string_view text, double number, int32_t value);
  // The side of a border method (kAttrLineRight to kAttrLineLeftUp) on
  // every cell of a range, else (`kind` -1) the box of PutBox's type: every
  // side of every cell, or the frame. 1, or 0 when refused.
  static int PutSides(CXlsxSheetData& sheet, int kind, int boxType, const BorderLineRecord& line, int32_t sx,
                      int32_t sy, int32_t ex, int32_t ey);
  // PutLine* and PutBox: 0 or the error.
  int PutLine(int kind, int boxType, INT nBorderStyle, INT nColor);
  // A Windows colour (red in the low byte) from 0xRRGGBB, or back; the top
  // byte dropped.
  static int32_t SwapRedBlue(uint32_t rgb) {
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }
  // An interface colour as the style sheet stores it: a palette colour by
  // its index (index 0 is automatic), a Windows colour as RGB.
  static ColorRecord InterfaceColor(int32_t value);
  // A stored colour as a Windows colour; `flag` picks white (1) or black
  // (0) for a colour without any part.
  int32_t ResolveColor(const ColorRecord& color, int flag);
  // The book's colour of a theme index, -1 outside the table.
  int32_t GetThemeColor(int32_t theme);
  // A colour with luminance modulation and offset (1/1000 percent).
  static int32_t AdjustLuminance(int32_t color, int32_t lumMod, int32_t lumOff, int32_t extra);

  // ---- Sizes, sheets, page setup and the read side (sheets_page.cpp,
  // read_side.cpp) ----
  // The current book's workbook model: 0, or errNotOpen without a book (a
  // stand-in book has no model either).
  int CheckModelBook(CXlsxBookData*& book) const;
  // The same with the current sheet: 0, errNotOpen or errSheetNo.
  int CheckModelSheet(CXlsxSheetData*& sheet) const;
  // The sheet that page setup changes, with its workbook index: the
  // current one, or while the host has a page band open the band's output
  // sheet two places after it. 0, errNotOpen or errSheetNo.
  int PageSetupTarget(CXlsxSheetData*& sheet, int32_t& index) const;
  // The current sheet and the start cell of the first item of the current
  // reference (a variable at its first cell position): 0, errNotOpen,
  // errSheetNo, errLocate or errVarPoint.
  int FirstItemCell(CXlsxSheetData*& sheet, int32_t& col, int32_t& row);
  // Gives every column (or row) of the current reference the width in
  // characters (or the height in points): 0 or the first error.
  int PutSizes(bool columns, double value);

  // ---- Editing (editing.cpp) ----
  // The sheet at a workbook index: 0, errNotOpen without a book, or
  // errSheetNo for an index without a worksheet.
  int SheetAt(INT nSheetNo, CXlsxSheetData*& sheet) const;
  // An edit of the current sheet: the sheet's error, else `check` when
  // not 0, else what `edit` answers (0 or an error); stored.
  HRESULT EditSheet(int check, const std::function<int(CXlsxSheetData&)>& edit);

  // ---- Drawing objects (drawing_objects.cpp) ----
  // A failure stored as the last error; a success returned unstored.
  HRESULT StoreFailure(int err) { return err ? StoreError(err) : S_OK; }
  // What an Add puts on the sheet.
  enum class DrawingKind { kImage, kLine, kShape, kTextBox };
  // The pixel values of an Add (offsets and size; -1 where not given).
  using DrawingOffsets = cf::AnchorPixels;
  // One Add: the sheet, the type and the file name checked, the anchor
  // placed on the current reference, then the record's kind, geometry,
  // picture and text set (what another kind had set cleared) and the
  // object added. 0 or the error.
  int AddDrawing(DrawingKind kind, INT type, std::u16string_view text, const DrawingOffsets& at, ShapeRecord* record);
  // The record's two-cell anchor (EMU offsets) and flips for the range
  // (corners as written) and the pixel values: 0, or errParam for a value
  // below -1, one whose EMU leave 32 bits, or an anchor that runs past the
  // last column or row. The record is left as it was on failure.
  int ComputeAnchor(ShapeRecord& record, const CXlsxSheetData& sheet, const RECT& range, const DrawingOffsets& at);
  // The RGB value (0xRRGGBB) of a scheme colour index: the window and
  // window-text colours for lt1, dk1, bg1, tx1, else the book's theme
  // colour; -1 outside the table.
  int32_t GetSchemeColor(int32_t scheme);
  // A colour group of a drawing object as a Windows colour: its scheme
  // colour adjusted by its modulation, offset and `shade`, else its RGB
  // text, else `fallback`.
  int32_t DrawingColor(const ShapeColorRecord& color, int32_t shade, int32_t fallback);
  // The drawing object at `pos` of the current sheet for the read methods:
  // 0 with `shape` (null when there is none), errNotOpen or errSheetNo.
  int ShapeAt(INT pos, const ShapeRecord*& shape) const;

  EngineState m_state;
};
