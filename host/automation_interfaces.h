// The dual interfaces of the control's automation sub-objects (cell,
// attributes, drawing, output, start, page, page attributes, option,
// printer) and of its embedded-template holder, in their slot order. Their
// dispatch tables live beside the objects. Enumerations of the type library
// are LONG; a BOOL argument is a VARIANT_BOOL.
#pragma once

#include "host/guids.h"
#include "platform/com/dispatch.h"
#include "platform/win/resources.h"

// The page steps of a report run.
struct IXlsPageAttr;
struct IXlsPage : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsPage;
  virtual HRESULT Begin(BSTR sheetName, BSTR pages) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT get_Attr(IXlsPageAttr** attr) = 0;
  virtual HRESULT get_TotalCount(LONG* count) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT Start(LONG row, LONG rowCount) = 0;
  virtual HRESULT Next(VARIANT_BOOL pageBreak) = 0;
};

// The page setup of the page workbook open in the engine.
struct IXlsPageAttr : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsPageAttr;
  virtual HRESULT Size(VARIANT orientation, VARIANT zoom, VARIANT paperSize) = 0;
  virtual HRESULT Margin(VARIANT left, VARIANT right, VARIANT top, VARIANT bottom, VARIANT header,
                         VARIANT footer) = 0;
  virtual HRESULT Header(VARIANT left, VARIANT center, VARIANT right) = 0;
  virtual HRESULT Footer(VARIANT left, VARIANT center, VARIANT right) = 0;
  virtual HRESULT put_Center(LONG center) = 0;
  virtual HRESULT put_PageOrder(LONG order) = 0;
  virtual HRESULT SizeFree(double width, double height, BSTR paperName) = 0;
  virtual HRESULT Size2(VARIANT orientation, VARIANT zoom, VARIANT paperName) = 0;
  virtual HRESULT PrintArea(LONG sx, LONG sy, LONG ex, LONG ey) = 0;
  virtual HRESULT PrintTitle(LONG sy, LONG ey, LONG sx, LONG ex) = 0;
};

// The report's settings; flags read back as -1 or 0.
struct IXlsOption : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsOption;
  virtual HRESULT get_ExcelMode(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ExcelMode(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewZoom(LONG* value) = 0;
  virtual HRESULT put_ViewZoom(LONG value) = 0;
  virtual HRESULT get_ViewPage(LONG* value) = 0;
  virtual HRESULT put_ViewPage(LONG value) = 0;
  virtual HRESULT get_SetPrinter(VARIANT_BOOL dialog, VARIANT printerName, VARIANT_BOOL* chosen) = 0;
  virtual HRESULT get_ScaleMode(LONG* value) = 0;
  virtual HRESULT put_ScaleMode(LONG value) = 0;
  virtual HRESULT get_DspInvalidArea(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_DspInvalidArea(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DspMarginArea(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_DspMarginArea(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ProgressDialog(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ProgressDialog(VARIANT_BOOL value) = 0;
  virtual HRESULT get_OverFit(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_OverFit(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoubleMode(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_DoubleMode(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewCaption(BSTR* value) = 0;
  virtual HRESULT put_ViewCaption(BSTR value) = 0;
  virtual HRESULT get_ViewSaveEnable(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewSaveEnable(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewPrintEnable(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewPrintEnable(VARIANT_BOOL value) = 0;
  virtual HRESULT get_SaveName(BSTR* value) = 0;
  virtual HRESULT put_SaveName(BSTR value) = 0;
  virtual HRESULT get_PrintType(LONG* value) = 0;
  virtual HRESULT put_PrintType(LONG value) = 0;
  virtual HRESULT get_ViewMinimizeBox(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewMinimizeBox(VARIANT_BOOL value) = 0;
  virtual HRESULT put_KeyWord(BSTR value) = 0;
  virtual HRESULT get_ViewSaveButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewSaveButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewPrintButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewPrintButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewPrevButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewPrevButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewNextButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewNextButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewZoomButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewZoomButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ViewCloseButtonHide(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ViewCloseButtonHide(VARIANT_BOOL value) = 0;
  virtual HRESULT put_DefaultSheet(LONG value) = 0;
  virtual HRESULT put_DefaultCell(BSTR value) = 0;
  virtual HRESULT put_SaveMessage(BSTR value) = 0;
  virtual HRESULT get_PrintPropButton(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_PrintPropButton(VARIANT_BOOL value) = 0;
  virtual HRESULT put_VarInsertMode(LONG value) = 0;
  virtual HRESULT put_CalcPage(VARIANT_BOOL value) = 0;
  virtual HRESULT put_ViewProgressCount(LONG value) = 0;
};

// The next printout's settings, kept by the view.
struct IXlsPrinter : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsPrinter;
  virtual HRESULT get_PrintQuality(LONG* value) = 0;
  virtual HRESULT put_PrintQuality(LONG value) = 0;
  virtual HRESULT get_ColorMode(LONG* value) = 0;
  virtual HRESULT put_ColorMode(LONG value) = 0;
  virtual HRESULT get_Duplex(LONG* value) = 0;
  virtual HRESULT put_Duplex(LONG value) = 0;
  virtual HRESULT put_Copies(LONG value) = 0;
};

// The holder of the embedded template. Its texts are in the system code
// page; the slots are reached through the vtable only.
struct IXlsSave : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsSave;
  // The path of the workbook to embed at the next save (and to compare at a load).
  virtual HRESULT SaveName(const char* name) = 0;
  // The extracted template's path (empty when none) into a buffer of
  // `capacity` bytes, always terminated: E_INVALIDARG when it does not fit.
  virtual HRESULT GetPersistName(char* buffer, LONG capacity) = 0;
  // Extracts the module's resource of type "EXCEL" of that name (a number
  // in the integer-resource form, below 0x10000, or a name).
  virtual HRESULT LoadFromResource(HMODULE module, const char* name) = 0;
};

// The format of every cell of the engine's current reference.
struct IXlsAttr : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsAttr;
  virtual HRESULT put_Format(BSTR format) = 0;
  virtual HRESULT put_FontName(BSTR name) = 0;
  virtual HRESULT put_FontPoint(double points) = 0;
  virtual HRESULT put_FontColor(LONG color) = 0;
  virtual HRESULT put_FontStyle(LONG style) = 0;
  virtual HRESULT put_FontULine(LONG underline) = 0;
  virtual HRESULT LineTop(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT LineBottom(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT LineLeft(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT LineRight(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT LineLeftUp(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT LineRightUp(LONG borderStyle, VARIANT color) = 0;
  virtual HRESULT put_Pattern(LONG pattern) = 0;
  virtual HRESULT put_ForeColor(LONG color) = 0;
  virtual HRESULT put_BackColor(LONG color) = 0;
  virtual HRESULT put_PosHorz(LONG position) = 0;
  virtual HRESULT put_PosVert(LONG position) = 0;
  virtual HRESULT put_PosTurn(LONG turn) = 0;
  virtual HRESULT put_OverReturn(VARIANT_BOOL wrap) = 0;
  virtual HRESULT put_Fit(VARIANT_BOOL shrink) = 0;
  virtual HRESULT put_Joint(VARIANT_BOOL merge) = 0;
  virtual HRESULT Box(VARIANT borderStyle, VARIANT boxType, VARIANT color) = 0;
};

// Pictures, lines, shapes and text boxes on the engine's current
// reference, with the line, fill and font set before each Add.
struct IXlsDrawing : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsDrawing;
  virtual HRESULT put_LineColor(LONG color) = 0;
  virtual HRESULT put_LineWeight(double points) = 0;
  virtual HRESULT put_LineStyle(LONG style) = 0;
  virtual HRESULT put_ArrowTypeS(LONG arrow) = 0;
  virtual HRESULT put_ArrowTypeE(LONG arrow) = 0;
  virtual HRESULT put_FillColor(LONG color) = 0;
  virtual HRESULT put_FontName(BSTR name) = 0;
  virtual HRESULT put_FontPoint(double points) = 0;
  virtual HRESULT put_FontColor(LONG color) = 0;
  virtual HRESULT put_FontStyle(LONG style) = 0;
  virtual HRESULT put_FontULine(LONG underline) = 0;
  virtual HRESULT put_TextAnchor(LONG anchor) = 0;
  virtual HRESULT put_TextVertical(LONG direction) = 0;
  virtual HRESULT put_TextAlign(LONG align) = 0;
  virtual HRESULT Init() = 0;
  virtual HRESULT AddImage(BSTR fileName, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                           VARIANT height) = 0;
  virtual HRESULT AddLine(LONG lineType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                          VARIANT height) = 0;
  virtual HRESULT AddShape(LONG shapeType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                           VARIANT height) = 0;
  virtual HRESULT AddTextBox(LONG shapeType, BSTR text, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff,
                             VARIANT width, VARIANT height) = 0;
};

// The cell or range the engine took last (the control's Cell and Pos).
struct IXlsCell : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsCell;
  virtual HRESULT put_ColWidth(double width) = 0;
  virtual HRESULT get_ColWidth(double* width) = 0;
  virtual HRESULT put_RowHeight(double height) = 0;
  virtual HRESULT get_RowHeight(double* height) = 0;
  virtual HRESULT put_Value(VARIANT value) = 0;
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Break(VARIANT_BOOL pageBreak) = 0;
  virtual HRESULT get_Attr(IXlsAttr** attr) = 0;
  // The canvas object (made by the canvas layer; none yet).
  virtual HRESULT get_Canvas(IDispatch** canvas) = 0;
  virtual HRESULT Func(BSTR formula, VARIANT answer) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Copy(BSTR cell) = 0;
  virtual HRESULT Paste() = 0;
  virtual HRESULT put_AttrNo(LONG xfno) = 0;
  virtual HRESULT get_AttrNo(LONG* xfno) = 0;
  virtual HRESULT Value2(VARIANT value, LONG xfno) = 0;
  virtual HRESULT put_Str(BSTR text) = 0;
  virtual HRESULT get_Drawing(IXlsDrawing** drawing) = 0;
  virtual HRESULT Clear2(LONG mode) = 0;
};

// The end of a report run: a file, the preview, a printout or nothing.
struct IXlsOut : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsOut;
  virtual HRESULT Cancel() = 0;
  virtual HRESULT File(BSTR fileName, VARIANT fileType) = 0;
  virtual HRESULT PreView(VARIANT x, VARIANT y, VARIANT width, VARIANT height) = 0;
  virtual HRESULT DoPrint(VARIANT documentName, VARIANT pages, VARIANT copies) = 0;
  // -1 while a print runs, else 0.
  virtual HRESULT get_IsPrint(LONG* printing) = 0;
  // Reached through the slot only: the dispatch table does not name it.
  virtual HRESULT Cancel2() = 0;
};

// The start of a report run: from the template file, the embedded
// template or new books.
struct IXlsStart : IDispatch {
  static constexpr GUID kIid = cf::host::kIidIXlsStart;
  virtual HRESULT File() = 0;
  virtual HRESULT Embed() = 0;
  virtual HRESULT Create(VARIANT version) = 0;
};
