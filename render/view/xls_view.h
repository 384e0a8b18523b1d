// CXlsView: the print document. The control loads the report's page
// workbooks into it sheet by sheet; each sheet is read once through the
// engine's read side into a sheet document (its bulk goes to the page
// store), laid out for the chosen printer and cut into pages. The printer
// is chosen by name among this system's PDF printers (and the system's
// CUPS printers), with its papers and settings.
//
// The methods are implemented by topic:
//   view/xls_view.cpp            construction, the document, loading, queries
//   document/sheet_snapshot.cpp  reading one sheet through the engine
//   document/pagination.cpp      laying the sheets out into pages
//   view/printer_choice.cpp      choosing the printer and applying a sheet to it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xls_interface.h"
#include "platform/gdi/devmode.h"
#include "platform/gdi/printers.h"
#include "render/document/page_store.h"
#include "render/document/render_context.h"
#include "render/document/sheet_document.h"
#include "render/util/segmented_array.h"
#include "render/view/view_services.h"

class IViewOwner;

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
  void SetDisplayTextFunction(DisplayTextFunction function) { m_displayText = std::move(function); }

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
  // Deletes the page store and every sheet document.
  void ResetView();

  // ---- Queries
  std::string GetPaperText() const;
  std::u16string GetSheetName() const;
  HRESULT GetPage(int32_t* page) const;
  HRESULT SetPage(int32_t page);
  HRESULT GetAllPage(int32_t* count) const;
  HRESULT GetPageCount(int32_t sheetIndex, int32_t* count) const;
  HRESULT GetCanvasCount(int32_t* count) const;
  int32_t GetSheetCount() const { return m_sheetCount; }
  // The loaded sheet document of that index, or null.
  const CSheetDocument* GetSheetDocument(int32_t index) const;
  // The page of the document of that 0-based index, or null.
  const PageListEntry* GetPageEntry(int32_t index) const;
  cf::render::PageStore& GetPageStore() { return m_pageStore; }
  RenderContext& GetRenderContext() { return m_context; }
  bool IsLoading() const { return m_loading != 0; }

  // ---- Layout
  void LayOutDocument(int32_t show);
  int32_t GetResolutionX() const { return m_resolutionX; }
  int32_t GetResolutionY() const { return m_resolutionY; }
  // Left, top, right, bottom strips the printer cannot print on, device units.
  const int32_t* GetUnprintableStrips() const { return m_strips; }
  const std::vector<cf::gdi::PaperInfo>& GetPrinterPapers() const { return m_papers; }
  void SetPrinting(bool printing) { m_printing = printing ? 1 : 0; }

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
};
