// CXlsView as the control's print document.
#include "render/view/report_view.h"

#include "render/ui/window_layer.h"
#include "render/view/xls_view.h"

namespace cf::render {
namespace {

// Adapts a CXlsView that it owns to IReportView. Most calls pass straight through; the exceptions
// are null arguments, the range check on canvas figures and the handling of the requested zoom.
class CXlsReportView final : public IReportView {
 public:
  CXlsReportView(IXlsObject* engine, IViewOwner* owner) : m_view(engine) {
    m_view.SetOwner(owner);
    // The preview's windows are GTK's; a printout pumps their events too.
    m_view.SetWindowLayer(&ui::WindowLayer());
    m_view.SetMessagePump(ui::PumpAllMessages);
  }

  CXlsView& View() { return m_view; }

  HRESULT PrepareDocument(int32_t which) override { return m_view.PrepareDocument(which); }
  void BeginLoad() override { m_view.BeginLoad(); }
  void LoadSheet(const char16_t* bookFile, const char16_t* sheetName, int32_t sheetIndex, const char* pageRange,
                 int32_t bookHandle) override {
    // A null page range is passed on as an empty string.
    m_view.LoadSheet(bookFile, sheetName, sheetIndex, pageRange ? pageRange : "", bookHandle);
  }
  void EndLoad() override { m_view.EndLoad(); }
  HRESULT GetPageCount(int32_t sheetIndex, int32_t* count) override { return m_view.GetPageCount(sheetIndex, count); }
  HRESULT GetAllPage(int32_t* count) override { return m_view.GetAllPage(count); }
  HRESULT GetPage(int32_t* page) override { return m_view.GetPage(page); }
  HRESULT SetPage(int32_t page) override { return m_view.SetPage(page); }
  HRESULT GetCanvasCount(int32_t* count) override { return m_view.GetCanvasCount(count); }
  HRESULT GetCanvasPicture(int32_t sheetIndex, int32_t anchorIndex, CanvasPictureOut* out) override {
    if (!out) return E_POINTER;
    // An index outside the sheet's figures answers S_FALSE and leaves *out untouched, so a caller
    // can tell it from a figure that exists but cannot be produced, which is E_FAIL.
    if (anchorIndex < 0 || anchorIndex >= m_view.GetSheetCanvasCount(sheetIndex)) return S_FALSE;
    cf::ComPtr<cf::gdi::IPicture> picture;
    *out = CanvasPictureOut{};
    // *out was cleared just before because the view writes column and row before it can fail.
    // After E_FAIL those numbers may be set, but the picture is still empty.
    if (m_view.GetCanvasPicture(sheetIndex, anchorIndex, &picture, &out->column, &out->row, &out->x, &out->y,
                                &out->width, &out->height) != S_OK ||
        !picture)
      return E_FAIL;
    out->picture = picture->Contents();
    return S_OK;
  }
  void Clear() override { m_view.ResetView(); }

  HRESULT SetZoom(int32_t zoom) override {
    // Stored here first because the view's SetZoom returns without storing anything during a print
    // job. The request is then not lost: SetPage, which ViewPrint calls after a job that was not
    // reset, applies the stored zoom.
    m_view.Settings().zoom = zoom;
    return m_view.SetZoom(zoom);
  }
  // Gives back the zoom as requested, so a fit reads as -1, -2 or -3 and not as the percentage it
  // led to.
  HRESULT GetZoom(int32_t* zoom) override {
    if (!zoom) return E_POINTER;
    *zoom = m_view.Settings().zoom;
    return S_OK;
  }

  bool HasPrinter() override { return m_view.HasPrinter(); }
  // The owner window is not used; only the dialog flag and the name reach the view.
  HRESULT ChoosePrinter(int32_t dialog, const char* name, WindowHandle /*owner*/) override {
    return m_view.ChoosePrinter(dialog, name);
  }
  HRESULT GetPrinterName(char* buffer, int32_t capacity) override { return m_view.GetPrinterName(buffer, capacity); }
  HRESULT GetPaperNumber(const char* name, int32_t* number) override { return m_view.GetPaperNumber(name, number); }
  HRESULT GetCopy(int32_t* copies) override { return m_view.GetCopy(copies); }
  HRESULT SetPrintQuality(int32_t quality) override { return m_view.SetPrintQuality(quality); }

  ViewSettings& Settings() override { return m_view.Settings(); }

  HRESULT ViewWindow(int32_t zoom, WindowHandle window) override { return m_view.ViewWindow(zoom, window); }
  HRESULT ViewDialog(int32_t zoom, int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle owner) override {
    return m_view.ViewDialog(zoom, x, y, width, height, owner);
  }
  HRESULT ViewPrint(const char* documentName, const char* pageRange, int32_t copies) override {
    return m_view.ViewPrint(documentName, pageRange, copies);
  }
  // Asked of the window layer and not of m_view, so the answer does not depend on this view's
  // state.
  bool GetLastPreviewPlacement(RECT* placement) override { return ui::LastPreviewPlacement(placement); }

 private:
  CXlsView m_view;
};

}  // namespace

// The caller owns the result and must keep the borrowed engine and owner alive for as long as it
// exists.
std::unique_ptr<IReportView> MakeReportView(IXlsObject* engine, IViewOwner* owner) {
  return std::make_unique<CXlsReportView>(engine, owner);
}

// The cast is made on a pointer, so another kind of view gives null instead of an exception. The
// result points into the given view and is valid only while that view lives.
CXlsView* XlsViewOf(IReportView& view) {
  auto* real = dynamic_cast<CXlsReportView*>(&view);
  return real ? &real->View() : nullptr;
}

}  // namespace cf::render
