// What the host asks of the rendering layer: the progress windows (a window
// that is told each step of a long operation and answers with a stop
// request, and the progress dialog that long operations open over their
// owner's window; the host has a headless one for when there is no
// screen), and the print document with its preview and printout as the
// control drives it (IReportView; the control gets one from a factory, so
// that its tests can put a recording one in its place).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/clipboard.h"
#include "platform/win/types.h"

// The message a progress window receives for one step: the kind of work
// as its first parameter, a ProgressRecord as its second.
constexpr UINT kProgressStepMessage = 0x0400 + 16;  // WM_USER + 16

// One progress step as a progress window receives it. The window sets
// `stop` to nonzero to ask for the work to stop.
struct ProgressRecord {
  LONG count = 0;  // steps done
  LONG total = 0;  // steps in all
  LONG stop = 0;
};

// A window that shows progress: one a host set for the control, or the
// progress dialog while it is open.
class IProgressWindow {
 public:
  // Shows the step (kind: 1 printing, 2 writing a file or loading pages)
  // and writes the window's stop request into record.stop.
  virtual void ProgressStep(LONG kind, ProgressRecord& record) = 0;

 protected:
  ~IProgressWindow() = default;
};

// The modeless progress dialog with its stop button.
class IProgressDialog : public IProgressWindow {
 public:
  // Opens the dialog over the owner's window (null: none) with the
  // caption; false when it cannot be shown.
  virtual bool Open(std::u16string_view caption, void* ownerWindow) = 0;
  // Closes it.
  virtual void Close() = 0;
  // True once its stop button was pressed.
  virtual bool StopRequested() const = 0;

 protected:
  ~IProgressDialog() = default;
};

// ---------------------------------------------------------------------------
// The print document and preview as the control sees them

// A window of the host or of the component, as an opaque number the window
// layer hands out (0: none). It is checked by that layer on every use.
using WindowHandle = intptr_t;

// The preview and print settings the control keeps in the view, stored
// unchecked and read by the preview window, its dialogs and the printout.
struct ViewSettings {
  std::u16string caption = u"Paginary Viewer";
  std::u16string saveName;
  std::u16string saveMessage = u"保存しました。";
  int32_t saveEnable = 1;
  int32_t printEnable = 1;
  int32_t saveVersion = 2007;
  int32_t printType = 0;
  int32_t minimizeBox = 0;
  int32_t saveButtonHide = 0;
  int32_t printButtonHide = 0;
  int32_t prevButtonHide = 0;
  int32_t nextButtonHide = 0;
  int32_t zoomButtonHide = 0;
  int32_t closeButtonHide = 0;
  int32_t dspInvalidArea = 1;
  int32_t dspMarginArea = 1;
  // The next printout's quality, colour mode, duplex mode and copies.
  int32_t printQuality = -4;
  int32_t colorMode = 2;
  int32_t duplex = 1;
  int32_t copies = 1;
  // The preview zoom: a percentage, or -1 page fit, -2 width fit, -3 height fit.
  int32_t zoom = 100;
};

// A canvas drawing handed out as a picture: what the picture holds, its
// anchor cell (0-based), and its place from the cell's corner and its size
// in 0.01 mm.
struct CanvasPictureOut {
  cf::gdi::Picture picture;
  int32_t column = 0, row = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// What the control asks of the print document: preparing and loading the
// report's page workbooks, the pages they make, the preview's page and
// zoom, the printer, the settings, the preview window and the printout.
class IReportView {
 public:
  virtual ~IReportView() = default;

  // ---- The document
  // -1: a new, empty document; any other value: one more empty sheet
  // document for the next page.
  virtual HRESULT PrepareDocument(int32_t which) = 0;
  virtual void BeginLoad() = 0;
  // Loads one sheet of a page workbook (the open book `bookHandle`, else
  // the file) into the next prepared sheet document; index -1 finds the
  // sheet by name. The page-range text says which pages are kept.
  virtual void LoadSheet(const char16_t* bookFile, const char16_t* sheetName, int32_t sheetIndex,
                         const char* pageRange, int32_t bookHandle) = 0;
  // Cuts the loaded sheets into pages for the current printer.
  virtual void EndLoad() = 0;
  virtual HRESULT GetPageCount(int32_t sheetIndex, int32_t* count) = 0;
  virtual HRESULT GetAllPage(int32_t* count) = 0;
  virtual HRESULT GetPage(int32_t* page) = 0;
  virtual HRESULT SetPage(int32_t page) = 0;
  virtual HRESULT GetCanvasCount(int32_t* count) = 0;
  // A picture of a sheet's canvas drawing number `anchorIndex` (0-based)
  // with its cell (0-based) and its place and size (0.01 mm, the place
  // from the cell's top-left corner): S_OK; S_FALSE when the sheet has no
  // drawing of that number (the last was passed); E_FAIL for one that
  // cannot be made.
  virtual HRESULT GetCanvasPicture(int32_t sheetIndex, int32_t anchorIndex, CanvasPictureOut* out) = 0;
  // Closes an open preview window and empties the document.
  virtual void Clear() = 0;

  // ---- The preview's zoom
  virtual HRESULT SetZoom(int32_t zoom) = 0;
  virtual HRESULT GetZoom(int32_t* zoom) = 0;

  // ---- The printer
  // True when a usable printer was found.
  virtual bool HasPrinter() = 0;
  // Chooses the named printer (null: the current or default one), through
  // the print dialog when asked: S_OK; E_FAIL when it cannot be opened or
  // the dialog is cancelled; 213 when no printer is usable.
  virtual HRESULT ChoosePrinter(int32_t dialog, const char* name, WindowHandle owner) = 0;
  // The current printer's name into a buffer of `capacity` bytes, always
  // terminated: E_POINTER without a buffer, E_INVALIDARG when too small.
  virtual HRESULT GetPrinterName(char* buffer, int32_t capacity) = 0;
  // The current printer's paper of that name (letter case ignored), -1 for none.
  virtual HRESULT GetPaperNumber(const char* name, int32_t* number) = 0;
  virtual HRESULT GetCopy(int32_t* copies) = 0;
  // The print quality, applied at once to the chosen printer's settings.
  virtual HRESULT SetPrintQuality(int32_t quality) = 0;

  // ---- The settings, kept unchecked
  virtual ViewSettings& Settings() = 0;

  // ---- Showing and printing
  // The loaded pages inside the given window.
  virtual HRESULT ViewWindow(int32_t zoom, WindowHandle window) = 0;
  // The modal preview window at that place and size.
  virtual HRESULT ViewDialog(int32_t zoom, int32_t x, int32_t y, int32_t width, int32_t height,
                             WindowHandle owner) = 0;
  // Prints the pages the range text selects: 0, 222 (the job or the last
  // page could not start) or 223 (the last page or the job could not end).
  virtual HRESULT ViewPrint(const char* documentName, const char* pageRange, int32_t copies) = 0;
  // The preview window's rectangle on the screen when it last closed in
  // this process; false when it never closed.
  virtual bool GetLastPreviewPlacement(RECT* placement) = 0;
};
