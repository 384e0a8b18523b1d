// The windows of the print document on GTK: a host's window taken over as
// the preview window, and the modal preview dialog. The view reaches them
// through its window layer; without a display every call fails with the
// preview's failure number and nothing else changes.
#pragma once

#include <cstdint>
#include <memory>

#include "render/ui/preview_pane.h"
#include "render/view/xls_view.h"

namespace cf::render::ui {

class IPreviewHost;

// The preview's failure number: no window can be shown.
inline constexpr int32_t kNoPreviewWindow = 206;

// The page of a CXlsView as the preview window paints it.
class XlsViewDocument final : public IPreviewDocument {
 public:
  explicit XlsViewDocument(CXlsView& view) : m_view(view) {}
  bool IsLoading() override { return m_view.IsLoading(); }
  bool HasPage() override;
  void BeginScreenPaint() override { m_view.BeginScreenPaint(); }
  void EndScreenPaint() override { m_view.EndScreenPaint(); }
  PageGeometry Geometry() override;
  bool ShowInvalidArea() override { return m_view.Settings().dspInvalidArea != 0; }
  bool ShowMarginArea() override { return m_view.Settings().dspMarginArea != 0; }
  void DrawHeaderFooter(cf::gdi::DeviceContext& dc) override { m_view.DrawHeaderFooter(&dc); }
  void DrawPage(cf::gdi::DeviceContext& dc, const RECT& clipBox) override { m_view.DrawPage(&dc, &clipBox); }
  void Resized() override;

 private:
  CXlsView& m_view;
};

// The preview window the view drives: a pane over the view's page.
class PreviewWindow final : public IViewWindow {
 public:
  explicit PreviewWindow(CXlsView& view) : m_document(view), m_pane(m_document) {}
  cf::gdi::SIZE ClientSize() override { return m_pane.ClientSize(); }
  void SetScrollBar(int bar, int32_t maximum, int32_t page, int32_t position) override {
    m_pane.SetScrollBar(bar, maximum, page, position);
  }
  int32_t GetScrollPosition(int bar) override { return m_pane.GetScrollPosition(bar); }
  void Invalidate(bool erase) override { m_pane.Invalidate(erase); }
  void Update() override { m_pane.Update(); }
  void Release() override { m_pane.Release(); }
  PreviewPane& Pane() { return m_pane; }

 private:
  XlsViewDocument m_document;
  PreviewPane m_pane;
};

// The window layer over GTK. One serves every view of the process; its
// windows belong to the thread that opened the display.
class GtkWindowLayer final : public IViewWindowLayer {
 public:
  std::unique_ptr<IViewWindow> TakeOver(WindowHandle window, CXlsView& view) override;
  int32_t RunPreviewDialog(CXlsView& view, int32_t zoom, int32_t page, const RECT& placement,
                           WindowHandle owner) override;
  void CloseWindow(WindowHandle window) override;
};

// The process's window layer.
IViewWindowLayer& WindowLayer();
// What dispatches the thread's waiting messages and window events.
void PumpAllMessages();
// Where the preview dialog was (screen left, top, width, height) when it
// last closed; false when it never closed.
bool LastPreviewPlacement(RECT* placement);
void SetLastPreviewPlacement(const RECT& placement);

}  // namespace cf::render::ui
