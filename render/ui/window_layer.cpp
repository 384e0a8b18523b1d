// The print document's windows on GTK.
#include "render/ui/window_layer.h"

#include <gtk/gtk.h>

#include <mutex>

#include "platform/ui/ui_display.h"
#include "platform/win/messages.h"
#include "render/ui/preview_dialog.h"
#include "render/view/view_owner.h"
#include "render/ui/preview_host.h"

namespace cf::render::ui {

// A sheet without a default font name counts as no page, just like a view without sheets.
bool XlsViewDocument::HasPage() {
  const CSheetDocument* sheet = m_view.GetCurrentSheet();
  return m_view.GetSheetCount() > 0 && sheet && !sheet->defaultFontName.empty();
}

// Without a current sheet the geometry keeps its default values. Margins are stored as left, top,
// right, bottom.
PageGeometry XlsViewDocument::Geometry() {
  PageGeometry g;
  const CSheetDocument* sheet = m_view.GetCurrentSheet();
  if (!sheet) return g;
  g.width = sheet->paperWidth;
  g.height = sheet->paperHeight;
  g.marginLeft = sheet->margins[0];
  g.marginTop = sheet->margins[1];
  g.marginRight = sheet->margins[2];
  g.marginBottom = sheet->margins[3];
  for (int i = 0; i < 4; ++i) g.strips[i] = m_view.GetUnprintableStrips()[i];
  g.zoom = m_view.GetDrawingZoom();
  g.offsetX = m_view.GetPageOffset().x;
  g.offsetY = m_view.GetPageOffset().y;
  return g;
}

// Setting the view's own zoom setting once more is how a resize takes effect.
void XlsViewDocument::Resized() {
  // Before the first layout there is nothing to fit.
  if (m_view.GetResolutionX() != 0) m_view.SetZoom(m_view.Settings().zoom);
}

// Returns null without a display or when the pane cannot attach; the half-made preview is then
// destroyed with its pointer.
std::unique_ptr<IViewWindow> GtkWindowLayer::TakeOver(WindowHandle window, CXlsView& view) {
  if (!cf::ui::OpenDisplay()) return nullptr;
  auto preview = std::make_unique<PreviewWindow>(view);
  if (!preview->Pane().AttachTo(cf::ui::AcceptHostWindow(window))) return nullptr;
  return preview;
}

// The dialog lives on this stack frame, so it is gone once Run returns. The cast gives null when
// the view's owner is not a preview host, and the dialog is made with that null.
int32_t GtkWindowLayer::RunPreviewDialog(CXlsView& view, int32_t zoom, int32_t page, const RECT& placement,
                                         WindowHandle owner) {
  if (!cf::ui::OpenDisplay()) return kNoPreviewWindow;
  PreviewDialog dialog(view, dynamic_cast<IPreviewHost*>(view.GetOwner()));
  return dialog.Run(zoom, page, placement, cf::ui::AcceptHostWindow(owner));
}

// A window that is not a preview dialog yields null and is left alone.
void GtkWindowLayer::CloseWindow(WindowHandle window) {
  if (PreviewDialog* dialog = PreviewDialog::FromWidget(cf::ui::WidgetOf(window))) dialog->Close();
}

IViewWindowLayer& WindowLayer() {
  static GtkWindowLayer layer;  // no state of its own
  return layer;
}

void PumpAllMessages() {
  PumpMessages();
  cf::ui::PumpUiMessages();
}

namespace {

// The rectangle means something only once known is true; both are read and written under the lock.
struct Placement {
  std::mutex lock;
  bool known = false;
  RECT rect;
};

Placement& LastPlacement() {
  static Placement placement;
  return placement;
}

}  // namespace

// A null pointer merely asks whether a placement is known. While none is, the caller's rectangle
// stays untouched, so defaults put there beforehand survive.
bool LastPreviewPlacement(RECT* placement) {
  Placement& p = LastPlacement();
  std::lock_guard<std::mutex> guard(p.lock);
  if (!p.known || !placement) return p.known;
  *placement = p.rect;
  return true;
}

// Flag and rectangle change under one lock, so a reader cannot see the flag set with an older or
// half-written rectangle.
void SetLastPreviewPlacement(const RECT& placement) {
  Placement& p = LastPlacement();
  std::lock_guard<std::mutex> guard(p.lock);
  p.known = true;
  p.rect = placement;
}

}  // namespace cf::render::ui
