// The print document: construction, preparing and loading sheets, and the
// queries on what was loaded.
#include "render/view/xls_view.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/engine_errors.h"
#include "platform/com/bstr.h"
#include "render/format/display_text.h"
#include "render/view/view_owner.h"

// Holds the prepared sheet documents and the counters that say how many are in use.
// PrepareDocument(-1) empties the view and opens the page store, and each further call appends an
// empty sheet document. BeginLoad then rewinds the sheet count, each LoadSheet fills the document
// at that count, and EndLoad lays out the result for the page queries. m_current follows the
// document last prepared or last picked for loading, and PutCanvasData files its figures there.
// Clearing is put off while a page is drawn or printed, because the drawing uses the same
// documents and page store.
CXlsView::CXlsView(IXlsObject* engine, cf::gdi::PrinterRegistry* printers)
    : m_engine(engine), m_printers(printers ? printers : &cf::gdi::PrinterRegistry::Process()) {
  // Cells show what a spreadsheet program shows under their number formats;
  // each view keeps its own store of read codes, so views on other threads
  // share nothing.
  m_displayText = [formatter = std::make_shared<cf::format::DisplayTextFormatter>()](
                      std::u16string& text, double value, std::u16string_view code, int32_t doubleMode) {
    // The formatter sits in a shared_ptr because std::function needs a copyable target; copies of
    // this function share one store of codes.
    formatter->FormatInPlace(text, value, code, doubleMode);
  };
  // The default printer, as the system's print dialog would return it.
  const std::string name = m_printers->DefaultName();
  std::vector<uint8_t> settings = DriverSettings(name);
  cf::gdi::DevMode mode;
  // Without readable settings the view starts with no printer: name, settings and m_printerFound
  // keep their initial values.
  if (!settings.empty() && cf::gdi::ReadDevMode(settings, mode)) {
    m_printerSettings = std::move(settings);
    m_printerName = cf::gdi::CutUtf8(name, cf::gdi::kMaxPrinterName);
    // A DEVMODE member counts only when its bit in the fields mask is set; otherwise the view's
    // own default stays.
    if (mode.fields & cf::gdi::DM_PRINTQUALITY) m_viewSettings.printQuality = mode.printQuality;
    if (mode.fields & cf::gdi::DM_COLOR) m_viewSettings.colorMode = mode.color;
    if (mode.fields & cf::gdi::DM_DUPLEX) m_viewSettings.duplex = mode.duplex;
    m_printerFound = 1;
  }
}

// The window layer may be gone before the view: only the document goes.
CXlsView::~CXlsView() { ClearDocument(); }

// The bound is the number of prepared documents, which during a load can exceed m_sheetCount, the
// number filled so far.
CSheetDocument* CXlsView::SheetAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_sheets.size()) return nullptr;
  return m_sheets[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------------------
// The document

HRESULT CXlsView::PrepareDocument(int32_t which) {
  // Tested before ResetView, which would otherwise only note the request and leave the old
  // document in place under the new page store.
  if (IsBusy()) return E_FAIL;
  if (which == -1) {
    ResetView();
    if (!m_pageStore.Create()) return E_FAIL;
    return S_OK;
  }
  m_sheets.push_back(std::make_unique<CSheetDocument>());
  // The pointer stays good when the vector grows, since only the unique_ptrs move and not the
  // documents they own.
  m_current = m_sheets.back().get();
  ++m_sheetCount;
  return S_OK;
}

void CXlsView::ResetView() {
  if (m_dialogWindow != 0 && m_windowLayer) m_windowLayer->CloseWindow(m_dialogWindow);
  // A host event during a print or a paint must not free what is being
  // drawn: the reset waits until the drawing has stopped.
  if (IsBusy()) {
    m_resetAsked = true;
    return;
  }
  ClearDocument();
}

void CXlsView::ResetIfAsked() {
  // ClearDocument lowers the flag, so one request clears the document once.
  if (!m_resetAsked || IsBusy()) return;
  ClearDocument();
}

void CXlsView::ClearDocument() {
  m_resetAsked = false;
  m_pageStore.Destroy();
  m_sheets.clear();
  // Pointed into m_sheets, so it must go together with them.
  m_current = nullptr;
  m_sheetCount = 0;
  m_totalPages = 0;
  m_currentPage = 0;
  m_pageInSheet = 0;
  m_canvasCount = 0;
  m_pageList = CSegmentedArray<PageListEntry, 8>();
  ResetScrollBars();
  if (m_window) {
    // The repaint is asked for before Release, after which the view may no longer use the window.
    m_window->Invalidate(true);
    m_window->Release();
    m_window.reset();
  }
}

void CXlsView::BeginLoad() {
  // The documents stay; the count becomes the index of the next one to fill. With three prepared
  // it goes from 3 to 0, then up by one per sheet loaded.
  m_sheetCount = 0;
  m_loading = 1;
}

void CXlsView::LoadSheet(const char16_t* bookFile, const char16_t* sheetName, int32_t sheetIndex,
                         const char* pageRange, int32_t bookHandle) {
  if (!m_engine) return;
  // True just when this call reads the book itself for a lookup by name. A book read for index 0
  // stays open, so calls with index 1 and up can go on using the engine's current book.
  const bool ownBook = sheetIndex == -1 && bookHandle == 0;
  if (sheetIndex == -1 || sheetIndex == 0) {
    if (bookHandle != 0) {
      if (m_engine->SelectBook(bookHandle) != S_OK) return;
    } else {
      INT id = 0;
      if (!bookFile || m_engine->ReadBook(bookFile, &id) != S_OK) return;
    }
  }
  INT number = sheetIndex;
  if (sheetIndex == -1) {
    // Stays -1 if the lookup finds nothing to write, and then no document is filled.
    number = -1;
    m_engine->GetSheetNo(sheetName ? sheetName : u"", &number);
  }
  // Only a sheet document prepared for this page is filled.
  CSheetDocument* document = number >= 0 ? SheetAt(m_sheetCount) : nullptr;
  if (document) {
    document->Reset();
    document->sheetName = sheetName ? sheetName : u"";
    m_current = document;
    const std::string_view range = pageRange && *pageRange ? pageRange : "1-999999";
    if (SnapshotSheet(number, range)) {
      ++m_sheetCount;
    } else {
      // The count does not move, so the next call fills this same document.
      document->Reset();
    }
  }
  // Reached also when the sheet was not found or not read, so the book is closed either way.
  if (ownBook) m_engine->CloseBook(1);
}

void CXlsView::EndLoad() {
  // m_loading is still set here, so IsLoading answers true until the layout is done.
  LayOutDocument(0);
  m_loading = 0;
}

// ---------------------------------------------------------------------------
// Queries

const CSheetDocument* CXlsView::GetSheetDocument(int32_t index) const {
  // A negative index passes this test and is turned down by SheetAt.
  return index < m_sheetCount ? SheetAt(index) : nullptr;
}

const PageListEntry* CXlsView::GetPageEntry(int32_t index) const {
  if (index < 0 || index >= m_totalPages) return nullptr;
  // The cast is needed to call the array's accessor from a const method; the entry is handed out
  // read-only.
  return const_cast<CSegmentedArray<PageListEntry, 8>&>(m_pageList).GetAt(index);
}

std::string CXlsView::GetPaperText() const {
  if (m_sheetCount == 0 || !m_current) return {};
  const CSheetDocument& sheet = *m_current;
  std::string text = " ";
  const cf::gdi::PaperInfo* chosen = nullptr;
  // A custom paper is sought by name first; if that fails, or for other papers, the number
  // decides. The first match in the printer's list wins.
  if (sheet.customPaper == 1 && !sheet.paperName.empty()) {
    for (const cf::gdi::PaperInfo& paper : m_papers)
      if (paper.name == sheet.paperName && !chosen) chosen = &paper;
  }
  if (!chosen) {
    for (const cf::gdi::PaperInfo& paper : m_papers)
      if (paper.number == sheet.paperNumber && !chosen) chosen = &paper;
  }
  // A paper name is at most 64 bytes, terminated or not.
  text += chosen ? std::string(chosen->name.data(), strnlen(chosen->name.data(), 64)) : std::string("Ａ４");
  // A paper named "A4" with orientation 1 gives " A4 : 縦", with orientation 0 " A4 : 横".
  text += sheet.orientation != 0 ? " : 縦" : " : 横";
  return text;
}

std::u16string CXlsView::GetSheetName() const {
  if (m_sheetCount == 0 || !m_current) return {};
  return m_current->sheetName;
}

HRESULT CXlsView::GetAllPage(int32_t* count) const { return Get(m_totalPages, count); }

HRESULT CXlsView::GetPageCount(int32_t sheetIndex, int32_t* count) const {
  if (!count) return E_POINTER;
  const CSheetDocument* sheet = sheetIndex >= 0 ? GetSheetDocument(sheetIndex) : nullptr;
  *count = sheet ? sheet->pageCount : m_totalPages;
  return S_OK;
}

HRESULT CXlsView::GetCanvasCount(int32_t* count) const { return Get(m_canvasCount, count); }
int32_t CXlsView::GetSheetCanvasCount(int32_t sheetIndex) const {
  const CSheetDocument* sheet = sheetIndex >= 0 && sheetIndex < m_sheetCount ? SheetAt(sheetIndex) : nullptr;
  return sheet ? sheet->canvasAnchorCount : 0;
}

int32_t CXlsView::PutCanvasData(cf::render::CanvasRecord record) {
  if (!m_pageStore.IsOpen() || !m_current || m_sheets.empty()) return errNotOpen;
  // Counts records, not anchors: three lines drawn at one cell add 3 here but a single anchor to
  // the sheet.
  ++m_canvasCount;
  INT column = 0, row = 0;
  if (!m_engine) return errNotOpen;
  if (const HRESULT hr = m_engine->GetCurrentPos(&column, &row); hr != S_OK) return static_cast<int32_t>(hr);
  LONG offset = 0;
  if (m_owner) m_owner->GetRowOffset(&offset);
  // The sum is taken in 64 bits and then clamped, so row 2147483647 with offset 1 stays 2147483647
  // instead of overflowing.
  row = static_cast<INT>(std::clamp<int64_t>(int64_t{row} + offset, INT32_MIN, INT32_MAX));
  // Every picture is a chain of its own; all other figures at one cell
  // form one chain in call order.
  CSheetDocument& sheet = *m_current;
  // Read now because the record is moved away when it is written.
  const uint8_t type = record.Type();
  CanvasAnchor* anchor = nullptr;
  if (type != cf::render::kCanvasPicture) {
    for (int32_t i = 0; i < sheet.canvasAnchorCount && !anchor; ++i) {
      CanvasAnchor* a = sheet.canvasAnchors.GetAt(i);
      if (a->type != cf::render::kCanvasPicture && a->column == column && a->row == row) anchor = a;
    }
  }
  const bool fresh = !anchor;
  // kNoPosition starts a new chain; otherwise the record joins the one whose head the anchor
  // holds.
  uint32_t chain = fresh ? cf::render::PageStore::kNoPosition : anchor->head;
  if (!cf::render::WriteCanvasRecord(m_pageStore, std::move(record), chain)) return errNotOpen;
  if (fresh) {
    // The anchor is added only after the write succeeded, so a failed write leaves none with an
    // unset head.
    anchor = sheet.canvasAnchors.GetAt(sheet.canvasAnchorCount++);
    anchor->type = type;
    anchor->column = column;
    anchor->row = row;
  }
  anchor->head = chain;
  return 0;
}

namespace {

// The field of each setting, in the order of CXlsView::Setting.
constexpr int32_t ViewSettings::*kSettingFields[] = {
    &ViewSettings::saveEnable,      &ViewSettings::printEnable,     &ViewSettings::saveVersion,
    &ViewSettings::printType,       &ViewSettings::minimizeBox,     &ViewSettings::saveButtonHide,
    &ViewSettings::printButtonHide, &ViewSettings::prevButtonHide,  &ViewSettings::nextButtonHide,
    &ViewSettings::zoomButtonHide,  &ViewSettings::closeButtonHide, &ViewSettings::dspInvalidArea,
    &ViewSettings::dspMarginArea,
};
// Stops the build when a setting is added without its field. It compares counts only, so the order
// must be kept by hand.
static_assert(std::size(kSettingFields) == static_cast<size_t>(CXlsView::Setting::kCount));

}  // namespace

HRESULT CXlsView::SetSetting(Setting which, int32_t value) {
  const int index = static_cast<int>(which);
  // kCount itself is refused too, as it has no entry in the table.
  if (index < 0 || index >= static_cast<int>(Setting::kCount)) return E_INVALIDARG;
  m_viewSettings.*kSettingFields[index] = value;
  return S_OK;
}

HRESULT CXlsView::GetSetting(Setting which, int32_t* value) const {
  const int index = static_cast<int>(which);
  if (index < 0 || index >= static_cast<int>(Setting::kCount)) return E_INVALIDARG;
  // The setting is checked first, so a null pointer gives E_POINTER only for a valid setting.
  return Get(m_viewSettings.*kSettingFields[index], value);
}
