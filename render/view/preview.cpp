// The preview's logic: showing the document in a window or the preview
// dialog, the zoom with its three fits, the page shown, images of pages and
// the canvas figures as pictures. The window itself belongs to the window
// layer; everything here runs without one.
#include <algorithm>

#include "platform/gdi/device_context.h"
#include "render/document/page_frame.h"
#include "render/view/xls_view.h"

namespace {

// The highest drawing zoom: a page grown 100 times still has coordinates
// far inside 32 bits.
constexpr int64_t kMostDrawingZoom = 10000;
// Limits only the percentage reported for an explicit zoom. The fits overwrite that figure, and
// what is drawn is bounded by kMostDrawingZoom instead.
constexpr int32_t kMostShownZoom = 600;
constexpr int32_t kPreviewUnavailable = 206;

}  // namespace

void CXlsView::ResetScrollBars() {
  if (!m_window) return;
  m_window->SetScrollBar(1, 0, 0, 0);
  m_window->SetScrollBar(0, 0, 0, 0);
}

// Stores the live zoom, page and sheet in m_screen and takes the job's back from m_job, which
// ViewPrint fills before drawing each page. SetZoom and SetPage return at once when m_printing is
// set on entry, so they get here only if it became set while they ran.
void CXlsView::ParkScreenState() {
  m_screen.zoom = m_zoom;
  m_screen.pageInSheet = m_pageInSheet;
  m_screen.currentPage = m_currentPage;
  m_screen.sheet = m_current;
  m_zoom = m_job.zoom;
  m_pageInSheet = m_job.pageInSheet;
  m_currentPage = m_job.currentPage;
  m_current = m_job.sheet;
  if (m_window) m_window->Update();
}

// The window is taken over once; later calls keep m_window and ignore the handle passed in.
int32_t CXlsView::ViewWindow(int32_t zoom, WindowHandle window) {
  if (m_totalPages == 0) return 0;
  if (!m_window) {
    if (!m_windowLayer) return kPreviewUnavailable;
    m_window = m_windowLayer->TakeOver(window, *this);
    if (!m_window) return kPreviewUnavailable;
  }
  ResetScrollBars();
  SetZoom(zoom);
  const int32_t kept = m_currentPage;
  m_currentPage = 0;
  // SetPage clamps to 1..m_totalPages, so a kept page of 0 opens page 1. It also selects the sheet
  // and applies the stored zoom again for that sheet's paper.
  SetPage(kept);
  return 0;
}

int32_t CXlsView::ViewDialog(int32_t zoom, int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle owner) {
  if (m_totalPages == 0) return 0;
  if (!m_windowLayer) return kPreviewUnavailable;
  // The sums are made in 64 bits so that a large x + width cannot overflow before it is narrowed.
  const RECT placement{x, y, Clamp32(int64_t{x} + width), Clamp32(int64_t{y} + height)};
  const int32_t result = m_windowLayer->RunPreviewDialog(*this, zoom, m_currentPage, placement, owner);
  m_dialogWindow = 0;
  return result;
}

// Takes a percentage, or -1 to fit the whole page, -2 its width, -3 its height. Without a window
// only the setting and the shown percentage change; with one, the drawing zoom, page offsets,
// context scale and scroll bars are worked out again.
HRESULT CXlsView::SetZoom(int32_t zoom) {
  // m_scrollGuard is up while the scroll bars are set below, so a call that comes back in from
  // there does nothing. During a print job the request is not even stored here.
  if (m_printing || m_scrollGuard) return S_OK;
  m_viewSettings.zoom = zoom;
  m_shownZoom = std::min(zoom, kMostShownZoom);
  if (m_totalPages == 0 || m_sheetCount == 0 || !m_current) return S_OK;
  if (m_window) {
    const cf::gdi::SIZE client = m_window->ClientSize();
    const int64_t w = std::max<LONG>(client.cx, 0), h = std::max<LONG>(client.cy, 0);
    // A document not laid out yet has no resolution, a sheet without paper
    // no size: neither divides.
    const int64_t r = std::max(m_resolutionX, 1);
    const int64_t pw = std::max(m_current->paperWidth, 1), ph = std::max(m_current->paperHeight, 1);
    int64_t v = 0;
    // The drawing zoom relates paper units to window pixels. With a client of 800 x 600 and paper
    // of 4960 x 7016 at 600 dpi, -2 gives 80000 / 4960 = 16 and -1 gives min(16, 8) = 8.
    if (zoom == -1 || zoom == -2 || zoom == -3) {
      if (zoom == -1) v = std::min(w * 100 / pw, h * 100 / ph);
      if (zoom == -2) v = w * 100 / pw;
      if (zoom == -3) v = h * 100 / ph;
      v = std::clamp<int64_t>(v, 1, kMostDrawingZoom);
      // Turns the drawing zoom back into a percentage of real size: 8 at 600 dpi shows as 8 * 600
      // / 96 = 50.
      m_shownZoom = Clamp32(v * r / 96);
    } else {
      // The opposite conversion: 100 percent at 600 dpi draws at 100 * 96 / 600 = 16. The lower
      // bound of 1 also catches zero and other negative values.
      v = std::clamp<int64_t>(int64_t{zoom} * 96 / r, 1, kMostDrawingZoom);
    }
    const int32_t z = static_cast<int32_t>(v);
    const int32_t oldZ = std::max(m_zoom, 1);
    // Scroll positions grow with the page, so the same part stays in view: position 300 at zoom 16
    // becomes 600 at zoom 32.
    const int32_t px = Clamp32(int64_t{m_window->GetScrollPosition(0)} * z / oldZ);
    const int32_t py = Clamp32(int64_t{m_window->GetScrollPosition(1)} * z / oldZ);
    if (z != m_zoom) m_recentre = 1;
    m_zoom = z;
    const int64_t zw = pw * z / 100, zh = ph * z / 100;
    // A page smaller than the window is centred: 793 pixels in 800 leaves an offset of 3. A larger
    // page starts at 0 and is scrolled.
    m_offsetX = Clamp32(std::max<int64_t>((w - zw) / 2, 0));
    m_offsetY = Clamp32(std::max<int64_t>((h - zh) / 2, 0));
    const int32_t s = m_current->scale;
    // The sheet's own scale is a percentage on top of the zoom: with scale 80, the layout scale is
    // 76 and a zoom of 16 becomes 12.
    m_context.SetLayoutScale(96 * s / 100);
    m_context.SetZoom(Clamp32(int64_t{z} * s / 100));
    m_scrollGuard = 1;
    m_window->SetScrollBar(0, Clamp32(zw), Clamp32(std::min(w, zw) + 1), px);
    m_window->SetScrollBar(1, Clamp32(zh), Clamp32(std::min(h, zh) + 1), py);
    m_window->Invalidate(false);
    m_scrollGuard = 0;
  }
  if (m_printing) ParkScreenState();
  return S_OK;
}

// After a fit this is the resulting percentage, such as 50, not the -1 that was asked for.
HRESULT CXlsView::GetZoomPercent(int32_t* percent) const { return Get(m_shownZoom, percent); }

HRESULT CXlsView::SetPage(int32_t page) {
  if (m_printing) return S_OK;
  if (m_totalPages == 0 || m_sheetCount == 0) {
    // Without pages there is no range to check against, so the number is kept as given; ViewWindow
    // passes it through SetPage again once there are pages.
    m_currentPage = page;
    return S_OK;
  }
  m_currentPage = std::clamp(page, 1, m_totalPages);
  // Page numbers start at 1, list entries at 0. The entry gives the sheet and the page's number
  // within that sheet.
  if (const PageListEntry* entry = GetPageEntry(m_currentPage - 1)) {
    m_current = SheetAt(entry->sheet);
    m_pageInSheet = entry->page;
  }
  m_recentre = 1;
  // Must follow the change of m_current, because the fits and the context scale depend on the new
  // sheet's paper and scale.
  SetZoom(m_viewSettings.zoom);
  if (m_window) m_window->Invalidate(false);
  if (m_printing) ParkScreenState();
  return S_OK;
}

HRESULT CXlsView::GetPage(int32_t* page) const {
  if (m_sheetCount == 0) return Get(0, page);
  // During a job m_currentPage is the page being printed, so the screen's page comes from
  // m_screen.
  return Get(m_printing ? m_screen.currentPage : m_currentPage, page);
}

// Draws by lending the view's own page state and context to the image, then putting them back.
// Returns null when the view is busy, the page is out of range or no image can be made.
std::unique_ptr<cf::gdi::DeviceContext> CXlsView::DrawPageImage(int32_t page, int32_t zoom) {
  if (IsBusy() || page < 1 || page > m_totalPages || m_sheetCount == 0) return nullptr;
  const PageListEntry* entry = GetPageEntry(page - 1);
  CSheetDocument* sheet = entry ? SheetAt(entry->sheet) : nullptr;
  if (!sheet) return nullptr;
  // The paper at `zoom` percent of its size on a 96-dpi screen.
  const int64_t r = std::max(m_resolutionX, 1);
  const int32_t z = static_cast<int32_t>(std::clamp<int64_t>(int64_t{zoom} * 96 / r, 1, kMostDrawingZoom));
  const int64_t width = int64_t{sheet->paperWidth} * z / 100, height = int64_t{sheet->paperHeight} * z / 100;
  std::unique_ptr<cf::gdi::DeviceContext> image =
      cf::gdi::DeviceContext::CreateImage(Clamp32(std::max<int64_t>(width, 1)), Clamp32(std::max<int64_t>(height, 1)));
  if (!image) return nullptr;

  // Nothing has been changed before this point, so the early returns above need no restoring. A
  // new return below would have to restore first.
  const ScreenState kept{m_zoom, m_pageInSheet, m_currentPage, m_current};
  const int32_t keptScale = m_context.GetLayoutScale(), keptContextZoom = m_context.GetZoom();
  m_currentPage = page;
  m_pageInSheet = entry->page;
  m_current = sheet;
  m_zoom = z;
  m_recentre = 1;
  m_context.SetLayoutScale(96 * sheet->scale / 100);
  m_context.SetZoom(Clamp32(int64_t{z} * sheet->scale / 100));
  m_context.SetScreenFlag(1);
  DrawHeaderFooter(image.get());
  DrawPage(image.get(), nullptr);
  m_context.SetScreenFlag(0);
  m_context.SetLayoutScale(keptScale);
  m_context.SetZoom(keptContextZoom);
  m_zoom = kept.zoom;
  m_pageInSheet = kept.pageInSheet;
  m_currentPage = kept.currentPage;
  m_current = kept.sheet;
  m_recentre = 1;
  return image;
}

// A picture anchor hands out its stored picture and stored coordinates; other anchors are replayed
// into a metafile and measured in hundredths of a millimetre. The number outputs may be null, and
// some may already be written when the call fails.
HRESULT CXlsView::GetCanvasPicture(int32_t sheetIndex, int32_t anchorIndex, cf::ComPtr<cf::gdi::IPicture>* picture,
                                   int32_t* column, int32_t* row, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height) {
  CSheetDocument* sheet = sheetIndex >= 0 && sheetIndex < m_sheetCount ? SheetAt(sheetIndex) : nullptr;
  if (!sheet || anchorIndex < 0 || anchorIndex >= sheet->canvasAnchorCount || !picture) return E_FAIL;
  *picture = nullptr;
  const CanvasAnchor anchor = *sheet->canvasAnchors.GetAt(anchorIndex);
  const auto put = [](int32_t* out, int32_t value) {
    if (out) *out = value;
  };
  put(column, anchor.column);
  put(row, anchor.row);

  if (anchor.type == cf::render::kCanvasPicture) {
    uint32_t position = anchor.head;
    cf::render::CanvasRecord record;
    if (!cf::render::ReadCanvasRecord(m_pageStore, position, record) || !record.Picture()) return E_FAIL;
    put(x, record.I32(cf::render::canvas_field::kX));
    put(y, record.I32(cf::render::canvas_field::kY));
    put(width, record.I32(cf::render::canvas_field::kWidth));
    put(height, record.I32(cf::render::canvas_field::kHeight));
    *picture = cf::ComPtr<cf::gdi::IPicture>(record.Picture());
    return S_OK;
  }

  // A chain of drawn figures, recorded at 96 dots per inch from (0, 0).
  if (m_resolutionX == 0) LayOutDocument(1);
  const int32_t keptZoom = m_zoom;
  cf::gdi::DeviceContext* keptDC = m_context.GetDC();
  m_zoom = 100;
  m_context.SetLayoutScale(96);
  m_context.SetZoom(100);
  m_context.SetMetafileOutput(1);
  std::unique_ptr<cf::gdi::DeviceContext> recording = cf::gdi::DeviceContext::CreateRecording(96, 96);
  std::shared_ptr<const cf::gdi::Metafile> drawn;
  // Without a recording, drawn stays null, and the context is still restored below before E_FAIL
  // is returned.
  if (recording) {
    recording->SelectClipRgn(nullptr);
    m_context.SetDC(recording.get());
    ReplayCanvas(recording.get(), -1, -1, anchor.head, 1, 1);
    drawn = recording->CloseRecording();
  }
  m_zoom = keptZoom;
  m_context.SetLayoutScale(96 * sheet->scale / 100);
  m_context.SetZoom(Clamp32(int64_t{m_zoom} * sheet->scale / 100));
  m_context.SetDC(keptDC);
  m_context.SetMetafileOutput(0);
  if (!drawn) return E_FAIL;
  // Bounds include their last dot, hence the + 1 below. The -1 corners make an empty drawing 0
  // wide and high, while dots 0 to 95 give 96 * 2540 / 96 = 2540, one inch.
  const RECT b = drawn->IsEmpty() ? RECT{0, 0, -1, -1} : drawn->GetBounds();
  const int32_t w = Clamp32((int64_t{b.right} - b.left + 1) * 2540 / 96);
  const int32_t h = Clamp32((int64_t{b.bottom} - b.top + 1) * 2540 / 96);
  put(x, Clamp32(int64_t{b.left} * 2540 / 96));
  put(y, Clamp32(int64_t{b.top} * 2540 / 96));
  put(width, w);
  put(height, h);
  *picture = cf::gdi::CreateMetafilePicture(drawn, w, h);
  return *picture ? S_OK : E_FAIL;
}
