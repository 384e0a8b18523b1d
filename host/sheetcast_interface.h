// ISheetcast: the control's own dual interface, every method in its slot
// order. Wide texts come as BSTRs (read up to their terminator), texts in
// the system code page as plain pointers; a BOOL is a LONG whose own rule
// says what counts as true; window handles are the window layer's numbers.
//
// The dispatch table (kSheetcastInterface) holds the members an automation
// caller can pass arguments to; the members that take procedures, raw
// pointers or code-page texts are reached through the vtable only (the
// sub-objects and the C API call them there).
#pragma once

#include "host/automation_interfaces.h"
#include "host/error_progress.h"
#include "platform/com/dispatch_table.h"
#include "render/view/view_services.h"

class IXlsObject;

struct ISheetcast : IDispatch {
  static constexpr GUID kIid = cf::host::kIidISheetcast;

  // ---- DISPIDs 150, 151, 100 to 131
  virtual HRESULT SetOnErrorProc(cf::host::ErrorProc proc, intptr_t user) = 0;
  virtual HRESULT SetOnProgressProc(cf::host::ProgressProc proc, intptr_t user) = 0;
  virtual HRESULT get_FileName(BSTR* value) = 0;
  virtual HRESULT put_FileName(BSTR value) = 0;
  virtual HRESULT get_EmbedName(BSTR* value) = 0;
  virtual HRESULT put_EmbedName(BSTR value) = 0;
  virtual HRESULT get_ObjectMode(LONG* value) = 0;
  virtual HRESULT put_ObjectMode(LONG value) = 0;
  // The cell object after the engine took the cell (or range).
  virtual HRESULT get_Cell(BSTR cell, VARIANT xoff, VARIANT yoff, IDispatch** value) = 0;
  virtual HRESULT get_Pos(LONG sx, VARIANT sy, VARIANT ex, VARIANT ey, IDispatch** value) = 0;
  virtual HRESULT get_Out(IDispatch** value) = 0;
  virtual HRESULT get_Start(IDispatch** value) = 0;
  virtual HRESULT get_Page(IXlsPage** value) = 0;
  virtual HRESULT get_Option(IXlsOption** value) = 0;
  virtual HRESULT put_Printer(VARIANT printer) = 0;
  virtual HRESULT get_Printer(IXlsPrinter** value) = 0;
  virtual HRESULT get_ErrorNo(LONG* value) = 0;
  virtual HRESULT get_ErrorMessage(BSTR* value) = 0;
  virtual HRESULT put_Parent(LONGLONG window) = 0;
  virtual HRESULT Resume() = 0;
  virtual HRESULT RowDelete(LONG sy, LONG count) = 0;
  virtual HRESULT RowClear(LONG sy, LONG count) = 0;
  virtual HRESULT RowInsert(LONG sy, LONG count) = 0;
  virtual HRESULT RowCopy(LONG sy, LONG dy) = 0;
  virtual HRESULT RowPaste(LONG dy) = 0;
  virtual HRESULT ColumnDelete(LONG sx, LONG count) = 0;
  virtual HRESULT ColumnClear(LONG sx, LONG count) = 0;
  virtual HRESULT ColumnInsert(LONG sx, LONG count) = 0;
  virtual HRESULT ColumnCopy(LONG sx, LONG dx) = 0;
  virtual HRESULT ColumnPaste(LONG dx) = 0;
  virtual HRESULT MaxData(LONG* ex, LONG* ey, LONG pt) = 0;
  virtual HRESULT MaxArea(LONG* ex, LONG* ey, LONG pt) = 0;
  virtual HRESULT VarCheck(BSTR name, LONG* found) = 0;
  virtual HRESULT GetVarNamePos(BSTR name, LONG* cx, LONG* cy, LONG index) = 0;
  virtual HRESULT GetNamePos(BSTR name, LONG* cx, LONG* cy) = 0;
  virtual HRESULT Abort() = 0;
  virtual HRESULT TableRowDelete(LONG sy, LONG count) = 0;
  virtual HRESULT TableRowInsert(LONG sy, LONG count) = 0;

  // ---- Numbered by the type library
  virtual HRESULT SetErrorNo(ULONG err) = 0;
  virtual HRESULT SetProgress(IProgressWindow* window) = 0;
  virtual HRESULT StartFile() = 0;
  // The template of a module's resource of type "EXCEL" (a module 0: the
  // one kept in the persisted data). `name` is a number in the
  // integer-resource form (below 0x10000) or a name.
  virtual HRESULT StartEmbed(HMODULE module, const char* name) = 0;
  virtual HRESULT StartCreate(LONG version) = 0;
  virtual HRESULT PageBegin(BSTR sheetName, BSTR pages) = 0;
  virtual HRESULT PageEnd() = 0;
  virtual HRESULT OutCancel() = 0;
  virtual HRESULT OutFile(BSTR fileName, LONG fileType) = 0;
  virtual HRESULT OutPreView(LONG x, LONG y, LONG width, LONG height, LONG zoom) = 0;
  virtual HRESULT OutDoPrint(const char* documentName, const char* pages, LONG copies) = 0;
  virtual HRESULT OutGetIsPrint(LONG* printing) = 0;
  virtual HRESULT OutCancel2() = 0;
  virtual HRESULT SetViewMinimizeBox(LONG value) = 0;
  virtual HRESULT GetViewMinimizeBox(LONG* value) = 0;
  virtual HRESULT GetViewSaveEnable(LONG* value) = 0;
  virtual HRESULT SetViewSaveEnable(LONG value) = 0;
  virtual HRESULT GetViewPrintEnable(LONG* value) = 0;
  virtual HRESULT SetViewPrintEnable(LONG value) = 0;
  virtual HRESULT GetSaveName(BSTR* value) = 0;
  virtual HRESULT SetSaveName(BSTR value) = 0;
  virtual HRESULT GetSaveVersion(LONG* value) = 0;
  virtual HRESULT SetSaveVersion(LONG value) = 0;
  virtual HRESULT GetPrintType(LONG* value) = 0;
  virtual HRESULT SetPrintType(LONG value) = 0;
  virtual HRESULT GetViewCaption(BSTR* value) = 0;
  virtual HRESULT SetViewCaption(BSTR value) = 0;
  virtual HRESULT GetDoubleMode(LONG* value) = 0;
  virtual HRESULT SetDoubleMode(LONG value) = 0;
  virtual HRESULT SetExcelMode(LONG value) = 0;
  virtual HRESULT GetExcelMode(LONG* value) = 0;
  virtual HRESULT GetViewZoom(LONG* value) = 0;
  virtual HRESULT SetViewZoom(LONG value) = 0;
  virtual HRESULT GetViewPage(LONG* value) = 0;
  virtual HRESULT SetViewPage(LONG value) = 0;
  virtual HRESULT SetPrinter(LONG dialog, const char* printerName) = 0;
  virtual HRESULT GetFileType(LONG* value) = 0;
  // The sub-objects, without a reference of their own.
  virtual HRESULT GetXlsView(IReportView** view) = 0;
  virtual HRESULT GetXlsObject(IXlsObject** engine) = 0;
  virtual HRESULT GetXlsCell(IDispatch** cell) = 0;
  virtual HRESULT GetXlsOption(IXlsOption** option) = 0;
  virtual HRESULT GetXlsCanvas(IDispatch** canvas) = 0;
  virtual HRESULT GetXlsPrinter(IXlsPrinter** printer) = 0;
  virtual HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop) = 0;
  virtual HRESULT GetMaxPage(LONG* value) = 0;
  virtual HRESULT SetSheetName(BSTR sheetName) = 0;
  virtual HRESULT SetKeyWord(BSTR keyword) = 0;
  // The print job's name into a buffer of `capacity` bytes, always
  // terminated: E_INVALIDARG when it does not fit.
  virtual HRESULT GetDocumentName(char* buffer, LONG capacity) = 0;
  virtual HRESULT GetViewSaveButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewSaveButtonHide(LONG value) = 0;
  virtual HRESULT GetViewPrintButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewPrintButtonHide(LONG value) = 0;
  virtual HRESULT GetViewPrevButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewPrevButtonHide(LONG value) = 0;
  virtual HRESULT GetViewNextButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewNextButtonHide(LONG value) = 0;
  virtual HRESULT GetViewZoomButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewZoomButtonHide(LONG value) = 0;
  virtual HRESULT GetViewCloseButtonHide(LONG* value) = 0;
  virtual HRESULT SetViewCloseButtonHide(LONG value) = 0;
  virtual HRESULT SetDefaultSheet(LONG value) = 0;
  virtual HRESULT SetDefaultCell(BSTR cell) = 0;
  virtual HRESULT PageStart(LONG rowNo, LONG rowCount) = 0;
  virtual HRESULT PageNext(LONG pageBreak) = 0;
  virtual HRESULT GetStatus(LONG* inBand) = 0;
  virtual HRESULT GetStopStatus(LONG* stopped) = 0;
  virtual HRESULT GetRowOffset(LONG* offset) = 0;
  virtual HRESULT GetPrintPropButton(LONG* value) = 0;
  virtual HRESULT SetPrintPropButton(LONG value) = 0;
  virtual HRESULT SetVarInsertMode(LONG mode) = 0;
  virtual HRESULT SetCalcPage(LONG value) = 0;
  virtual HRESULT SetViewProgressCount(LONG value) = 0;
  virtual HRESULT SetScaleMode(LONG value) = 0;
  virtual HRESULT GetScaleMode(LONG* value) = 0;
  virtual HRESULT Dummy(LONG zoomMode, LONG paperSize, LONG orientation, LONG boxType, LONG arrowType,
                        LONG shapeLineStyle, LONG fillPattern, LONG gradationType, LONG version, LONG shapeType,
                        LONG fileType) = 0;
};

namespace cf::host {

// The dispatch table of ISheetcast.
extern const DispatchInterface kSheetcastInterface;

}  // namespace cf::host
