// CSheetcast: the control, the component's one creatable class. One object
// is one report producer: it owns the report engine, the print document
// and the automation sub-objects, keeps the state of the report run (a
// start, pages built from template sheets, band by band where asked, then
// one output), the options, and the paths of errors and progress. As an
// ActiveX control it answers the interfaces a container calls; its window
// and its drawing go through the window and drawing seams (recording ones
// when no screen is there).
//
// The methods are implemented by topic:
//   sheetcast.cpp        construction, the sub-objects, properties, the dispatch table
//   report_run.cpp       starts, pages, bands, sheet names, the page list, the work file
//   report_output.cpp    the output: the joined file, the preview, the printout, the view's loading
//   control_methods.cpp  engine forwarders, settings, the view's settings, printer, Resume, Abort
//   ole_control.cpp      the container's interfaces, ObjectMode and its placement, drawing
//   persistence.cpp      the persisted properties and the embedded template
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/engine_services.h"
#include "host/control_preview_host.h"
#include "host/control_site.h"
#include "host/error_progress.h"
#include "host/excel_seam.h"
#include "host/ole_interfaces.h"
#include "host/page_record.h"
#include "host/sheetcast_interface.h"
#include "platform/com/class_table.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "render/view/view_owner.h"
#include "render/view/view_services.h"
#include "render/view/xls_canvas.h"
#include "host/progress_scope.h"

class CXlsObject;
class CXlsSave;
class CXlsCell;
class CXlsOut;
class CXlsStart;
class CXlsPage;
class CXlsOption;
class CXlsPrinter;

namespace cf::test {
struct SheetcastTestAccess;
}

namespace cf::host {

// Makes the control's print document over its engine, for its owner.
using ReportViewFactory = std::function<std::unique_ptr<IReportView>(IXlsObject* engine, IViewOwner* owner)>;

// The product's caption: the design-time text and the default print job name.
inline constexpr char16_t kProductCaption[] = u"Cellforge Version 1.0";

// The property (FileName 100 or EmbedName 101) the property page opens on,
// as the last MapPropertyToPage of any control in the process named it.
DISPID PropertyPageFocusTarget();

}  // namespace cf::host

class CSheetcast final : public cf::DispatchObject<ISheetcast, cf::host::kSheetcastInterface>,
                         public IConnectionPointContainer,
                         public IOleObject,
                         public IOleControl,
                         public IViewObjectEx,
                         public IQuickActivate,
                         public IPersistStreamInit,
                         public IPersistStorage,
                         public ISpecifyPropertyPages,
                         public IProvideClassInfo2,
                         public IPerPropertyBrowsing,
                         public ISupportErrorInfo,
                         public IViewOwner,
                         public cf::host::ControlPreviewHost,
                         private cf::host::IExcelRunHost {
 public:
  // A new control with one reference, its print document made by `views`
  // (null: the rendering layer's), its window and drawing through `window`
  // (null: a recording window) and its workbook automation made by `excel`
  // (null: the built-in one). Null when it cannot be made.
  static cf::ComPtr<CSheetcast> Create(const cf::host::ReportViewFactory& views = {},
                                       std::unique_ptr<cf::host::IControlWindow> window = {},
                                       const cf::host::ExcelSeamFactory& excel = {});
  // The class creator of the object map.
  static HRESULT CreateInstance(REFIID iid, void** out);

  // ---- IUnknown, for every base
  HRESULT QueryInterface(REFIID iid, void** out) override { return DispatchObject::QueryInterface(iid, out); }
  ULONG AddRef() override { return DispatchObject::AddRef(); }
  ULONG Release() override { return DispatchObject::Release(); }

  // ---- ISheetcast: properties, sub-objects, errors (sheetcast.cpp)
  HRESULT SetOnErrorProc(cf::host::ErrorProc proc, intptr_t user) override;
  HRESULT SetOnProgressProc(cf::host::ProgressProc proc, intptr_t user) override;
  HRESULT get_FileName(BSTR* value) override;
  HRESULT put_FileName(BSTR value) override;
  HRESULT get_EmbedName(BSTR* value) override;
  HRESULT put_EmbedName(BSTR value) override;
  HRESULT get_ObjectMode(LONG* value) override;
  HRESULT put_ObjectMode(LONG value) override;
  HRESULT get_Cell(BSTR cell, VARIANT xoff, VARIANT yoff, IDispatch** value) override;
  HRESULT get_Pos(LONG sx, VARIANT sy, VARIANT ex, VARIANT ey, IDispatch** value) override;
  HRESULT get_Out(IDispatch** value) override;
  HRESULT get_Start(IDispatch** value) override;
  HRESULT get_Page(IXlsPage** value) override;
  HRESULT get_Option(IXlsOption** value) override;
  HRESULT get_Printer(IXlsPrinter** value) override;
  HRESULT get_ErrorNo(LONG* value) override;
  HRESULT get_ErrorMessage(BSTR* value) override;
  HRESULT SetErrorNo(ULONG err) override;
  HRESULT SetProgress(IProgressWindow* window) override;
  HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop) override;
  HRESULT GetXlsView(IReportView** view) override;
  HRESULT GetXlsObject(IXlsObject** engine) override;
  HRESULT GetXlsCell(IDispatch** cell) override;
  HRESULT GetXlsOption(IXlsOption** option) override;
  HRESULT GetXlsCanvas(IDispatch** canvas) override;
  HRESULT GetXlsPrinter(IXlsPrinter** printer) override;
  HRESULT Dummy(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }

  // ---- ISheetcast: the report run (report_run.cpp)
  HRESULT StartFile() override;
  HRESULT StartEmbed(HMODULE module, const char* name) override;
  HRESULT StartCreate(LONG version) override;
  HRESULT PageBegin(BSTR sheetName, BSTR pages) override;
  HRESULT PageEnd() override;
  HRESULT PageStart(LONG rowNo, LONG rowCount) override;
  HRESULT PageNext(LONG pageBreak) override;
  HRESULT SetSheetName(BSTR sheetName) override;
  HRESULT GetStatus(LONG* inBand) override;
  HRESULT GetStopStatus(LONG* stopped) override;
  HRESULT GetRowOffset(LONG* offset) override;
  HRESULT GetFileType(LONG* value) override;
  HRESULT GetMaxPage(LONG* value) override;
  HRESULT OutCancel() override;
  HRESULT OutGetIsPrint(LONG* printing) override;
  HRESULT OutCancel2() override;
  // ---- ISheetcast: the output (report_output.cpp)
  HRESULT OutFile(BSTR fileName, LONG fileType) override;
  HRESULT OutPreView(LONG x, LONG y, LONG width, LONG height, LONG zoom) override;
  HRESULT OutDoPrint(const char* documentName, const char* pages, LONG copies) override;

  // ---- ISheetcast: control methods (control_methods.cpp)
  HRESULT put_Printer(VARIANT printer) override;
  HRESULT put_Parent(LONGLONG window) override;
  HRESULT Resume() override;
  HRESULT RowDelete(LONG sy, LONG count) override;
  HRESULT RowClear(LONG sy, LONG count) override;
  HRESULT RowInsert(LONG sy, LONG count) override;
  HRESULT RowCopy(LONG sy, LONG dy) override;
  HRESULT RowPaste(LONG dy) override;
  HRESULT ColumnDelete(LONG sx, LONG count) override;
  HRESULT ColumnClear(LONG sx, LONG count) override;
  HRESULT ColumnInsert(LONG sx, LONG count) override;
  HRESULT ColumnCopy(LONG sx, LONG dx) override;
  HRESULT ColumnPaste(LONG dx) override;
  HRESULT TableRowDelete(LONG sy, LONG count) override;
  HRESULT TableRowInsert(LONG sy, LONG count) override;
  HRESULT MaxData(LONG* ex, LONG* ey, LONG pt) override;
  HRESULT MaxArea(LONG* ex, LONG* ey, LONG pt) override;
  HRESULT VarCheck(BSTR name, LONG* found) override;
  HRESULT GetVarNamePos(BSTR name, LONG* cx, LONG* cy, LONG index) override;
  HRESULT GetNamePos(BSTR name, LONG* cx, LONG* cy) override;
  HRESULT SetVarInsertMode(LONG mode) override;
  HRESULT Abort() override;
  HRESULT SetExcelMode(LONG value) override;
  HRESULT GetExcelMode(LONG* value) override;
  HRESULT SetDoubleMode(LONG value) override;
  HRESULT GetDoubleMode(LONG* value) override;
  HRESULT SetScaleMode(LONG value) override;
  HRESULT GetScaleMode(LONG* value) override;
  HRESULT SetPrintPropButton(LONG value) override;
  HRESULT GetPrintPropButton(LONG* value) override;
  HRESULT SetCalcPage(LONG value) override;
  HRESULT SetViewProgressCount(LONG value) override;
  HRESULT SetDefaultSheet(LONG value) override;
  HRESULT SetDefaultCell(BSTR cell) override;
  HRESULT SetKeyWord(BSTR keyword) override;
  HRESULT GetDocumentName(char* buffer, LONG capacity) override;
  HRESULT SetViewMinimizeBox(LONG value) override;
  HRESULT GetViewMinimizeBox(LONG* value) override;
  HRESULT GetViewSaveEnable(LONG* value) override;
  HRESULT SetViewSaveEnable(LONG value) override;
  HRESULT GetViewPrintEnable(LONG* value) override;
  HRESULT SetViewPrintEnable(LONG value) override;
  HRESULT GetSaveName(BSTR* value) override;
  HRESULT SetSaveName(BSTR value) override;
  HRESULT GetSaveVersion(LONG* value) override;
  HRESULT SetSaveVersion(LONG value) override;
  HRESULT GetPrintType(LONG* value) override;
  HRESULT SetPrintType(LONG value) override;
  HRESULT GetViewCaption(BSTR* value) override;
  HRESULT SetViewCaption(BSTR value) override;
  HRESULT GetViewSaveButtonHide(LONG* value) override;
  HRESULT SetViewSaveButtonHide(LONG value) override;
  HRESULT GetViewPrintButtonHide(LONG* value) override;
  HRESULT SetViewPrintButtonHide(LONG value) override;
  HRESULT GetViewPrevButtonHide(LONG* value) override;
  HRESULT SetViewPrevButtonHide(LONG value) override;
  HRESULT GetViewNextButtonHide(LONG* value) override;
  HRESULT SetViewNextButtonHide(LONG value) override;
  HRESULT GetViewZoomButtonHide(LONG* value) override;
  HRESULT SetViewZoomButtonHide(LONG value) override;
  HRESULT GetViewCloseButtonHide(LONG* value) override;
  HRESULT SetViewCloseButtonHide(LONG value) override;
  HRESULT GetViewZoom(LONG* value) override;
  HRESULT SetViewZoom(LONG value) override;
  HRESULT GetViewPage(LONG* value) override;
  HRESULT SetViewPage(LONG value) override;
  HRESULT SetPrinter(LONG dialog, const char* printerName) override;

  // ---- IConnectionPointContainer: _SheetcastEvents and property changes
  HRESULT EnumConnectionPoints(void** enumerator) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // ---- The container's interfaces (ole_control.cpp)
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(const char16_t*, const char16_t*) override { return S_OK; }
  HRESULT Close(DWORD saveOption) override;
  HRESULT DoVerb(LONG verb, IOleClientSite* site, WindowHandle parent, const RECT* position) override;
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT SetExtent(DWORD aspect, const cf::host::SizeL* size) override;
  // IOleObject's and IViewObjectEx's: 741 x 741 in icon mode, the extent in control mode.
  HRESULT GetExtent(DWORD aspect, cf::host::SizeL* size) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT FreezeEvents(BOOL) override { return S_OK; }
  HRESULT Draw(DWORD aspect, cf::host::IControlCanvas* canvas, const RECT* bounds) override;
  HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT GetViewStatus(DWORD* status) override;
  HRESULT QuickActivate(const QACONTAINER* container, QACONTROL* control) override;
  HRESULT SetContentExtent(const cf::host::SizeL* size) override;
  HRESULT GetContentExtent(cf::host::SizeL* size) override;
  HRESULT GetPages(CAUUID* pages) override;
  HRESULT GetClassInfo(ITypeInfo** info) override;
  HRESULT GetGUID(DWORD kind, GUID* guid) override;
  HRESULT GetDisplayString(DISPID id, BSTR* text) override;
  HRESULT MapPropertyToPage(DISPID id, CLSID* page) override;
  HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override;
  HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* value) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
  // What the control's window is told when its position is about to
  // change (run time: moved out of sight; design time: 28 x 28 pixels), in
  // icon mode; false when the request is left alone.
  bool OnWindowPosChanging(RECT& requested);

  // ---- Persistence (persistence.cpp)
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULONGLONG* size) override;
  HRESULT InitNew() override;
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT HandsOffStorage() override { return S_OK; }

  // ---- IViewOwner: what the print document asks of its owner
  bool GetOverFit() override;
  int32_t GetDoubleMode() override { return m_doubleMode; }
  // The printout's progress dialog, opened over the control's window, and
  // its messages.
  bool OpenProgressDialog(std::u16string_view caption) override;
  void CloseProgressDialog() override;
  void ShowMessage(std::u16string_view text, std::u16string_view caption) override;

  // The window and drawing seams in use.
  cf::host::IControlWindow& Window() { return *m_window; }

 protected:
  void* QueryOther(REFIID iid) override;

 private:
  friend struct cf::test::SheetcastTestAccess;

  // The engine's question whether a band is open.
  class EngineHost final : public IEngineHost {
   public:
    explicit EngineHost(CSheetcast& control) : m_control(control) {}
    HRESULT GetStatus(VARIANT_BOOL* pVal) override;

   private:
    CSheetcast& m_control;
  };

  // Where the pages come from: a template file or new books of a version.
  struct TemplateSource {
    bool create = false;
    LONG versionCode = 0;  // the create request's version code
    std::u16string path;   // the template workbook
  };

  // The band state of the page begun last.
  struct BandState {
    LONG destinationRow = 0;  // next free row of the output sheet, 0-based
    LONG startRow = 0;        // the band's first template row, 0-based
    LONG rowCount = -1;       // -1: up to the last used row
    LONG bandsStarted = 0;
    LONG inBand = 0;
    INT templateSheet = 0;  // the page's sheet in the page workbook
  };

  CSheetcast(const cf::host::ReportViewFactory& views, std::unique_ptr<cf::host::IControlWindow> window,
             const cf::host::ExcelSeamFactory& excel);
  ~CSheetcast() override;
  bool MadeWhole() const;
  // Cuts every sub-object off from the control (the destructor's last guard).
  void DetachSubObjects();

  // ---- report_run.cpp
  // True while a print runs: the guarded steps then report 221.
  bool Busy() const { return m_busy != 0; }
  void ClearPages();
  // Deletes the work file and, when asked, takes a new name; the path.
  const std::u16string& RenewWorkFile(bool makeNew) override;
  // Resets the run for a start: counts, the print document, the pages.
  void ResetRun();
  // OutCancel (the document emptied) and OutCancel2 (the preview closed too).
  HRESULT DiscardRun(bool closePreview);
  bool EngineHasBook() const;
  // PageNext's work without the checks: the band copied to the output
  // sheet, the break set; 0 or the first engine error.
  int CloseBand(bool pageBreak);
  // Closes a page book that failed to begin and makes the page begun
  // before it current again.
  void DropFailedBook(INT bookId);

  // ---- report_output.cpp
  // Loads the page workbooks into the view once per run (through the
  // joined work file in the Excel mode): 0, 226 when stopped, E_FAIL
  // without a window for the progress dialog, or the join's number.
  HRESULT LoadView();
  // Loads the pages from their books again, keeping the view's page.
  void ReloadView();
  // Writes every open page book to its file and closes it: 0 or the first
  // engine error.
  int WritePageBooks();

  // ---- IExcelRunHost: what a run through the workbook automation uses
  LONG GetPageCount() override { return m_pageCount; }
  const PageRecord* GetPageRecord(LONG index) override;
  const std::u16string& GetTemplatePath() override { return m_template.path; }
  LONG GetFileVersion() override { return m_fileVersion; }
  void GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) override;
  const std::u16string& GetWorkFile() override { return m_workFile; }
  void SetOutputFileType(LONG type) override { m_outputFileType = type; }
  LONG& StopFlag() override { return m_stop; }
  LONG& AbortFlag() override { return m_abort; }
  cf::host::ExcelPrintJob& PrintJob() override { return m_printJob; }
  bool WantsProgressDialog() override;
  cf::host::IControlWindow& ControlWindow() override { return *m_window; }
  ISheetcast& Control() override { return *this; }

  // ---- ole_control.cpp
  // True at run time as the container says it; false when it cannot be asked.
  bool ContainerInUserMode();
  HRESULT PlaceForMode(LONG mode);
  void NotifyPropertyChanged(DISPID id);

  // ---- persistence.cpp
  HRESULT SaveProperties(IStream* stream);

  // ---- the engine and the error path
  IXlsObject& Engine() const;
  HRESULT Report(ULONG err) { return SetErrorNo(err); }

  cf::ModuleReference m_module;
  // The control
  cf::host::SizeL m_extent{};  // HIMETRIC, the size in control mode
  LONG m_objectMode = 0;
  LONG m_objectModeWrites = 0;
  bool m_useSitePlacement = true;
  std::u16string m_fileName;
  std::u16string m_embedName;
  // Settings
  LONG m_excelMode = 0;
  LONG m_doubleMode = 0;
  LONG m_defaultSheet = 1;
  LONG m_defaultCellColumn = 1, m_defaultCellRow = 1;
  std::u16string m_keyword = u"**";
  LONG m_printPropButton = 1;
  LONG m_calcPage = 1;
  LONG m_viewProgressCount = -1;
  LONG m_scaleMode = 6;
  std::string m_documentName;
  // The report run
  LONG m_viewLoaded = 0;
  LONG m_busy = 0;
  LONG m_pageCount = 0;
  LONG m_fileVersion = 0;
  LONG m_outputFileType = 0;
  LONG m_stop = 0, m_abort = 0;
  LONG m_totalPageCount = 0;
  LONG m_currentPageCount = 0;
  LONG m_started = 0;
  cf::host::ExcelPrintJob m_printJob;  // also the view's page count of a print
  BandState m_band;
  TemplateSource m_template;
  std::u16string m_workFile;
  CPageRecordArray m_pages;
  // The window made by Parent, and the control's own window
  WindowHandle m_parentWindow = 0;
  std::unique_ptr<cf::host::IControlWindow> m_window;
  // The container
  cf::ComPtr<IOleClientSite> m_clientSite;
  cf::ComPtr<IAdviseSink> m_viewSink;
  DWORD m_viewSinkAspects = 0, m_viewSinkFlags = 0;
  // Events and errors
  cf::ConnectionPoint m_events{*this, cf::host::kDiidSheetcastEvents};
  cf::ConnectionPoint m_propertyEvents{*this, IPropertyNotifySink::kIid};
  EngineHost m_engineHost{*this};
  // The sub-objects
  cf::ComPtr<CXlsSave> m_save;
  cf::ComPtr<CXlsObject> m_engine;
  std::unique_ptr<cf::host::CErrorProgress> m_paths;
  cf::ComPtr<CXlsCell> m_cell;
  cf::ComPtr<CXlsOut> m_out;
  cf::ComPtr<CXlsStart> m_start;
  std::unique_ptr<IReportView> m_view;
  cf::ComPtr<CXlsPage> m_page;
  cf::ComPtr<CXlsOption> m_option;
  cf::ComPtr<CXlsPrinter> m_printer;
  std::unique_ptr<cf::host::IExcelSeam> m_excel;
  // The host's free drawing on the pages, into the print document.
  cf::ComPtr<CXlsCanvas> m_canvas;
  std::unique_ptr<cf::host::ProgressDialogScope> m_printDialog;
};
