// CXlsView: the print document. The control loads the report's page
// workbooks into it sheet by sheet; each sheet is read once through the
// engine's read side into a sheet document (its bulk goes to the page
// store), laid out for the chosen printer and cut into pages. The printer
// is chosen by name among this system's PDF printers (and the system's
// CUPS printers), with its papers and settings.
//
// The methods are implemented by topic:
//   view/xls_view.cpp            construction, the document, loading, queries, the view interface
//   document/sheet_snapshot.cpp  reading one sheet through the engine
//   document/pagination.cpp      laying the sheets out into pages
//   document/page_drawing.cpp    drawing one page, its header and footer
//   document/canvas_replay.cpp   drawing the canvas figures of a cell
//   view/preview.cpp             the preview's window, zoom and page, canvas pictures
//   view/view_print.cpp          printing
//   view/printer_choice.cpp      choosing the printer and applying a sheet to it
//   view/screen_paint.cpp        the screen's state around a paint of the preview window
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xls_interface.h"
#include "platform/gdi/devmode.h"
#include "platform/gdi/ole_picture.h"
#include "platform/gdi/printers.h"
#include "render/document/canvas_records.h"
#include "render/document/page_store.h"
#include "render/document/render_context.h"
#include "render/document/sheet_document.h"
#include "render/util/segmented_array.h"
#include "render/view/view_services.h"

class IViewOwner;
class CXlsView;

namespace cf::gdi {
class DeviceContext;
}

// The view's window as the view drives it: the size of its client area,
// its two scroll bars and its repainting. The window layer makes one when
// the view takes a window over.
class IViewWindow {
 public:
  virtual ~IViewWindow() = default;
  // The client area's width and height in pixels.
  virtual cf::gdi::SIZE ClientSize() = 0;
  // A scroll bar (0 horizontal, 1 vertical): range 0 to `maximum`, the page
  // and the position; disabled but shown when the page covers the range.
  virtual void SetScrollBar(int bar, int32_t maximum, int32_t page, int32_t position) = 0;
  virtual int32_t GetScrollPosition(int bar) = 0;
  // Asks for the client area to be painted again (with erasing when asked).
  virtual void Invalidate(bool erase) = 0;
  // Paints what was asked for at once.
  virtual void Update() = 0;
  // Gives the window back to its owner: the view draws into it no more.
  virtual void Release() = 0;
};

// What the view asks of the window layer: to take a host's window over,
// and the modal preview dialog. Without a layer neither can be had.
class IViewWindowLayer {
 public:
  virtual ~IViewWindowLayer() = default;
  // The host's window as the view's, or null when it is no window.
  virtual std::unique_ptr<IViewWindow> TakeOver(WindowHandle window, CXlsView& view) = 0;
  // Runs the preview dialog over the owner window until it closes: 0, or
  // the error number when it cannot be shown.
  virtual int32_t RunPreviewDialog(CXlsView& view, int32_t zoom, int32_t page, const RECT& placement,
                                   WindowHandle owner) = 0;
  // Asks a window of the layer (the preview dialog) to close.
  virtual void CloseWindow(WindowHandle window) = 0;
};

// One page of the document: its sheet document and its index in that sheet.
struct PageListEntry {
  int32_t sheet;
  int32_t page;
};

// Turns a cell's text (or number) into its display text in place: on input
// unit 0 is 0 for an empty cell, 1 for a number (passed as `value`), else
// the text's first character; on output the display text as a run stream.
using DisplayTextFunction =
    std::function<void(std::u16string& text, double value, std::u16string_view formatCode, int32_t doubleMode)>;

class CXlsView {
 public:
  // The engine whose read side fills the sheet documents and the printers to
  // choose from (both borrowed; null printers: the process's).
  explicit CXlsView(IXlsObject* engine, cf::gdi::PrinterRegistry* printers = nullptr);
  ~CXlsView();
  CXlsView(const CXlsView&) = delete;
  CXlsView& operator=(const CXlsView&) = delete;

  void SetOwner(IViewOwner* owner) { m_owner = owner; }
  IViewOwner* GetOwner() const { return m_owner; }
  void SetDisplayTextFunction(DisplayTextFunction function) { m_displayText = std::move(function); }
  // The window layer (borrowed; null: none, the preview cannot be shown).
  void SetWindowLayer(IViewWindowLayer* layer) { m_windowLayer = layer; }
  // What dispatches the waiting window messages while pages print (the
  // thread's message pump unless set).
  void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }

  // ---- The document
  // -1: a new, empty document (a new page store); any other value: one more
  // empty sheet document for the next page. S_OK, or E_FAIL when no page
  // store could be made.
  HRESULT PrepareDocument(int32_t which);
  void BeginLoad();
  // Loads one sheet into the next prepared sheet document. With index -1 or
  // 0 the book is made current first (the handle, else the file read); -1
  // finds the sheet by name and closes a book it read itself. The page-range
  // text says which of the sheet's pages are kept ("1-999999" when empty).
  void LoadSheet(const char16_t* bookFile, const char16_t* sheetName, int32_t sheetIndex, const char* pageRange,
                 int32_t bookHandle);
  // Lays the loaded sheets out for the current printer.
  void EndLoad();
  // Closes the preview dialog, deletes the page store and every sheet
  // document and empties the scroll bars. While a page is drawn or printed
  // the reset waits until the drawing has stopped; the drawing stops at its
  // next message pump.
  void ResetView();
  // True while a page is drawn or the document printed.
  bool IsBusy() const { return m_drawDepth > 0 || m_printing != 0; }

  // ---- Queries
  std::string GetPaperText() const;
  std::u16string GetSheetName() const;
  HRESULT GetAllPage(int32_t* count) const;
  // A sheet's pages; the total for an index that is no sheet.
  HRESULT GetPageCount(int32_t sheetIndex, int32_t* count) const;
  HRESULT GetCanvasCount(int32_t* count) const;
  // The canvas drawings (anchors) of one sheet; 0 for an index that is no sheet.
  int32_t GetSheetCanvasCount(int32_t sheetIndex) const;
  int32_t GetCurrentPage() const { return m_currentPage; }
  int32_t GetPageInSheet() const { return m_pageInSheet; }
  const CSheetDocument* GetCurrentSheet() const { return m_current; }
  int32_t GetSheetCount() const { return m_sheetCount; }
  // The loaded sheet document of that index, or null.
  const CSheetDocument* GetSheetDocument(int32_t index) const;
  // The page of the document of that 0-based index, or null.
  const PageListEntry* GetPageEntry(int32_t index) const;
  cf::render::PageStore& GetPageStore() { return m_pageStore; }
  RenderContext& GetRenderContext() { return m_context; }
  bool IsLoading() const { return m_loading != 0; }

  // ---- The view interface
  // Files a canvas record under the engine's current cell: 0, 3 before any
  // page has begun, or the engine's number.
  int32_t PutCanvasData(cf::render::CanvasRecord record);
  // The open preview dialog's window (0 when it closes).
  void SetDialogWindow(WindowHandle window) { m_dialogWindow = window; }
  WindowHandle GetDialogWindow() const { return m_dialogWindow; }

  // ---- The preview (view/preview.cpp)
  // Shows the document in the host's window: 0, or 206 when the window
  // cannot be taken over.
  int32_t ViewWindow(int32_t zoom, WindowHandle window);
  // Runs the modal preview dialog: 0, or 206 when it cannot be shown.
  int32_t ViewDialog(int32_t zoom, int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle owner);
  // A percent of the paper's size on a 96-dpi screen, or -1 whole page, -2
  // page width, -3 page height.
  HRESULT SetZoom(int32_t zoom);
  HRESULT GetZoomPercent(int32_t* percent) const;
  int32_t GetDrawingZoom() const { return m_zoom; }
  // The page shown, clamped to the document.
  HRESULT SetPage(int32_t page);
  HRESULT GetPage(int32_t* page) const;
  // Where the page lies in the window's client area when it is smaller.
  cf::gdi::POINT GetPageOffset() const { return cf::gdi::POINT{m_offsetX, m_offsetY}; }
  IViewWindow* GetWindow() const { return m_window.get(); }
  // Gives the window back (the preview dialog that held it closed).
  void ReleaseWindow() {
    if (m_window) m_window->Release();
    m_window.reset();
  }
  // The canvas chain of a sheet's anchor as a picture with its cell and
  // place (0.01 mm from the cell's corner): S_OK, or E_FAIL for a bad index
  // or a picture that cannot be made.
  HRESULT GetCanvasPicture(int32_t sheetIndex, int32_t anchorIndex, cf::ComPtr<cf::gdi::IPicture>* picture,
                           int32_t* column, int32_t* row, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
  // An image of one page (1-based) at `zoom` percent of its paper on a
  // 96-dpi screen, with its header and footer; null without such a page.
  std::unique_ptr<cf::gdi::DeviceContext> DrawPageImage(int32_t page, int32_t zoom = 100);

  // ---- Drawing (document/page_drawing.cpp)
  // Draws the current page (the clip rectangle, when given, in drawing
  // coordinates): the canvas figures under the cells, fills, borders,
  // texts, drawing objects, the canvas figures over the cells.
  void DrawPage(cf::gdi::DeviceContext* dc, const RECT* clip);
  void DrawHeaderFooter(cf::gdi::DeviceContext* dc);
  // Computes the page's centring (when the sheet asks for it) and lays its
  // cells out, once after each change of page, zoom or device.
  void CentrePage(cf::gdi::DeviceContext* dc, int32_t recompute);
  void LayOutPageCells();
  void SetRecentre() { m_recentre = 1; }
  // Around one paint of the preview window (view/screen_paint.cpp): the
  // screen's page, zoom and sheet in place of a running print job's, the
  // render context set for the screen, and no message pump; the end puts the
  // job's back.
  void BeginScreenPaint();
  void EndScreenPaint();

  // ---- Printing (view/view_print.cpp)
  // Prints the pages the range text selects (null or empty: all), one
  // print job per run of pages of one paper: 0, 218 when stopped, 222 when
  // a job or page could not start, 223 when one could not end.
  int32_t ViewPrint(const char* documentName, const char* pageRange, int32_t copies);
  // Where the print jobs go: the first job into `path`, each later one of
  // the same printout beside it ("NAME-2.pdf", ...); empty: the printer's
  // output folder, a file named after the document.
  void SetPrintDestination(std::string path) { m_printDestination = std::move(path); }
  // The device context of the running print job (null outside one); a
  // paint during the job may borrow it.
  cf::gdi::DeviceContext* GetPrintDC() const { return m_printDC; }
  // The files the last printout wrote, one per job.
  const std::vector<std::string>& GetPrintedFiles() const { return m_printedFiles; }

  // ---- Layout
  void LayOutDocument(int32_t show);
  int32_t GetResolutionX() const { return m_resolutionX; }
  int32_t GetResolutionY() const { return m_resolutionY; }
  // Left, top, right, bottom strips the printer cannot print on, device units.
  const int32_t* GetUnprintableStrips() const { return m_strips; }
  const std::vector<cf::gdi::PaperInfo>& GetPrinterPapers() const { return m_papers; }
  void SetPrinting(bool printing) { m_printing = printing ? 1 : 0; }
  bool IsPrinting() const { return m_printing != 0; }

  // ---- The printer
  // Chooses a printer by name (null: the current one, else the default).
  // S_OK; E_FAIL for a printer that does not exist; 213 when no printer
  // can be had. The print dialog comes with the preview's windows: until
  // then a dialog request chooses as without it.
  HRESULT SelectPrinter(int32_t dialog, const char* name);
  HRESULT ChoosePrinter(int32_t dialog, const char* name) { return SelectPrinter(dialog, name); }
  // Names the printer at once; takes its settings (applied to the current
  // sheet) when the printer answers. Always S_OK.
  HRESULT SetPrinter(const char* name, int32_t dialog);
  // Copies the printer name into a buffer of `capacity` bytes with its
  // terminator; E_POINTER for no buffer, E_INVALIDARG for one too small.
  HRESULT GetPrinterName(char* buffer, int32_t capacity) const;
  const std::string& GetPrinterNameText() const { return m_printerName; }
  // The number of the printer's paper of that name (letter case ignored), -1 for none.
  HRESULT GetPaperNumber(const char* name, int32_t* number) const;
  const std::vector<uint8_t>& GetPrinterSettings() const { return m_printerSettings; }
  bool HasPrinter() const { return m_printerFound != 0; }
  // The printers the view chooses from.
  cf::gdi::PrinterRegistry& GetPrinterRegistry() const { return *m_printers; }

  HRESULT GetPrintQuality(int32_t* v) const { return Get(m_viewSettings.printQuality, v); }
  HRESULT SetPrintQuality(int32_t v);
  HRESULT GetColorMode(int32_t* v) const { return Get(m_viewSettings.colorMode, v); }
  HRESULT SetColorMode(int32_t v) { return Set(m_viewSettings.colorMode, v); }
  HRESULT GetDuplex(int32_t* v) const { return Get(m_viewSettings.duplex, v); }
  HRESULT SetDuplex(int32_t v) { return Set(m_viewSettings.duplex, v); }
  HRESULT GetCopy(int32_t* v) const { return Get(m_viewSettings.copies, v); }
  HRESULT SetCopy(int32_t v) { return Set(m_viewSettings.copies, v); }

  // Writes the current sheet's paper and orientation and the view's print
  // settings into printer settings of the named printer.
  void ApplySheetToDevMode(std::string_view printerName, cf::gdi::DevMode& settings) const;

  // ---- Preview settings kept, unchecked, for the preview window and its
  // dialogs
  HRESULT SetCaption(std::u16string_view caption) { return SetText(m_viewSettings.caption, caption); }
  const std::u16string& GetCaption() const { return m_viewSettings.caption; }
  HRESULT SetSaveName(std::u16string_view name) { return SetText(m_viewSettings.saveName, name); }
  const std::u16string& GetSaveName() const { return m_viewSettings.saveName; }
  HRESULT SetSaveMessage(std::u16string_view message) { return SetText(m_viewSettings.saveMessage, message); }
  const std::u16string& GetSaveMessage() const { return m_viewSettings.saveMessage; }
  // The flags and numbers, by name.
  enum class Setting {
    kSaveEnable, kPrintEnable, kSaveVersion, kPrintType, kMinimizeBox, kSaveButtonHide, kPrintButtonHide,
    kPrevButtonHide, kNextButtonHide, kZoomButtonHide, kCloseButtonHide, kDspInvalidArea, kDspMarginArea, kCount
  };
  HRESULT SetSetting(Setting which, int32_t value);
  HRESULT GetSetting(Setting which, int32_t* value) const;
  // All the settings, as the control keeps them.
  ViewSettings& Settings() { return m_viewSettings; }
  const ViewSettings& Settings() const { return m_viewSettings; }

 private:
  static HRESULT Get(int32_t value, int32_t* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  static HRESULT Set(int32_t& field, int32_t value) {
    field = value;
    return S_OK;
  }
  static HRESULT SetText(std::u16string& field, std::u16string_view value) {
    field = value;
    return S_OK;
  }

  // ---- sheet_snapshot.cpp
  // False, with nothing read, when the engine has no such sheet.
  bool SnapshotSheet(int32_t sheetNumber, std::string_view pageRange);
  // ---- page_drawing.cpp
  struct PageFrame;
  // The page shown and the geometry its passes share; false without one.
  bool Frame(PageFrame& frame);
  void DrawCanvasPass(cf::gdi::DeviceContext* dc, const RECT* clip, int32_t pass);
  void DrawCellFills(const PageFrame& frame, const RECT* clip);
  void DrawCellBorders(const PageFrame& frame, const RECT* clip);
  void DrawCellTexts(const PageFrame& frame, const RECT* clip);
  void DrawShapes(const PageFrame& frame, cf::gdi::DeviceContext* dc);
  // Dispatches waiting messages between figures while printing; false when
  // the drawing must stop (the document is being reset).
  bool PumpDuringDraw();
  // The document's reset asked for while it was busy, done now it is not.
  void ResetIfAsked();
  // ---- canvas_replay.cpp
  // Replays one canvas chain: column and row -1 for no anchor cell; pass 0
  // the pictures under the cells, 1 the rest; mode 1 at 96 dots per inch.
  void ReplayCanvas(cf::gdi::DeviceContext* dc, int32_t column, int32_t row, uint32_t chain, int32_t pass,
                    int32_t mode);
  // ---- preview.cpp
  void ResetScrollBars();
  // While a print job holds the view: what a zoom or page change made of
  // the screen's state goes into the saved screen state, the job's back.
  void ParkScreenState();
  // ---- xls_view.cpp
  // Deletes the page store and every sheet document, at once.
  void ClearDocument();
  // ---- pagination.cpp
  void PaginateSheet(int32_t sheetIndex);
  // ---- printer_choice.cpp
  // The settings of the named printer as its driver gives them; empty when
  // the printer does not exist.
  std::vector<uint8_t> DriverSettings(std::string_view name) const;
  void TakePrinterPapers();

  CSheetDocument* SheetAt(int32_t index) const;
  bool HasPages() const { return m_totalPages > 0; }

  IXlsObject* m_engine;
  cf::gdi::PrinterRegistry* m_printers;
  IViewOwner* m_owner = nullptr;
  DisplayTextFunction m_displayText;
  IViewWindowLayer* m_windowLayer = nullptr;
  std::unique_ptr<IViewWindow> m_window;
  WindowHandle m_dialogWindow = 0;
  std::function<void()> m_pump;

  int32_t m_resolutionX = 0, m_resolutionY = 0;
  int32_t m_pageInSheet = 0;
  int32_t m_currentPage = 0;
  int32_t m_totalPages = 0;
  int32_t m_layoutPageCounter = 0;
  int32_t m_sheetCount = 0;
  int32_t m_preparedCount = 0;
  int32_t m_canvasCount = 0;
  int32_t m_strips[4] = {0, 0, 0, 0};
  CSheetDocument* m_current = nullptr;
  // Save and print enabled, saving as 2007, both display areas shown; the
  // printout's quality, colour, duplex and copies.
  ViewSettings m_viewSettings;
  int32_t m_nt = 1;  // this system counts as the NT family: custom papers are numbers above 118

  cf::render::PageStore m_pageStore;
  std::vector<std::unique_ptr<CSheetDocument>> m_sheets;
  CSegmentedArray<PageListEntry, 8> m_pageList;
  RenderContext m_context;
  std::vector<uint8_t> m_printerSettings;
  std::string m_printerName;
  int32_t m_printing = 0;
  std::vector<cf::gdi::PaperInfo> m_papers;
  int32_t m_loading = 0;
  int32_t m_printerFound = 0;

  // ---- The preview and the drawing
  int32_t m_zoom = 100;        // drawing zoom Z
  int32_t m_shownZoom = 100;   // the percent shown to the user
  int32_t m_offsetX = 0, m_offsetY = 0;
  int32_t m_recentre = 1;
  int32_t m_noPump = 1;
  int32_t m_scrollGuard = 0;
  int32_t m_drawDepth = 0;     // drawings under way (a paint may come in the middle of a print)
  bool m_resetAsked = false;   // a reset that waits for the drawing to stop
  uint32_t m_cellLayout = 0;   // raised at every layout of a page's cells

  // ---- Printing
  // The screen's state, set aside while a job prints.
  struct ScreenState {
    int32_t zoom = 100, pageInSheet = 0, currentPage = 0;
    CSheetDocument* sheet = nullptr;
  };
  ScreenState m_screen;
  ScreenState m_job;  // the page the job prints, for a zoom or page change parked during it
  // What a paint during a print job set aside (view/screen_paint.cpp).
  struct PaintSwap {
    bool swapped = false;
    int32_t noPump = 1, screenFlag = 0;
    ScreenState job;
    int32_t margins[4] = {0, 0, 0, 0};
    int32_t headerMargin = 0, footerMargin = 0, paperWidth = 0, paperHeight = 0;
    int32_t centring[2] = {0, 0};
  };
  PaintSwap m_paintSwap;
  cf::gdi::DeviceContext* m_printDC = nullptr;
  std::string m_printDestination;
  std::vector<std::string> m_printedFiles;
};
