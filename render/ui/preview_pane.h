// The preview window: one page of the print document on a grey desk, with
// scroll bars, dragged about with the left mouse button. It draws through
// the document (IPreviewDocument) into an image kept for the window, so
// that a scroll moves the pixels already drawn and draws only the strip
// that comes into view. While the button is held a 10 ms timer scrolls
// towards the pointer and shows the direction; the pointer grab stands for
// the mouse capture, and losing it ends the drag as a release would.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/window_table.h"
#include "platform/win/types.h"
#include "render/ui/preview_logic.h"

namespace cf::gdi {
class DeviceContext;
}
typedef struct _GtkAdjustment GtkAdjustment;

namespace cf::render::ui {

// What the window paints: the document's page as the screen shows it.
class IPreviewDocument {
 public:
  virtual ~IPreviewDocument() = default;
  // While sheets are being loaded nothing is painted.
  virtual bool IsLoading() = 0;
  // A page can be drawn: sheets are loaded and the current one was read.
  virtual bool HasPage() = 0;
  // Around each paint: the screen's page and zoom in place of a print
  // job's, when one runs (the paint comes from the job's message pump).
  virtual void BeginScreenPaint() {}
  virtual void EndScreenPaint() {}
  virtual PageGeometry Geometry() = 0;
  virtual bool ShowInvalidArea() = 0;
  virtual bool ShowMarginArea() = 0;
  // The header and footer, then the page's contents (the clip box in the
  // page's logical units), with the page's top-left corner at logical (0, 0).
  virtual void DrawHeaderFooter(cf::gdi::DeviceContext& dc) = 0;
  virtual void DrawPage(cf::gdi::DeviceContext& dc, const RECT& clipBox) = 0;
  // The window's size changed (a fit follows it).
  virtual void Resized() = 0;
};

class PreviewPane {
 public:
  // A pane for the document (borrowed), not yet in any window.
  explicit PreviewPane(IPreviewDocument& document);
  ~PreviewPane();
  PreviewPane(const PreviewPane&) = delete;
  PreviewPane& operator=(const PreviewPane&) = delete;

  // Puts the pane into a host's window: a GTK container widget (the pane
  // fills it) or an X11 window (the pane's own window is put inside it,
  // sized as it). False when the number is no window.
  bool AttachTo(cf::ui::WindowNumber host);
  // The pane's top widget, for a dialog that lays it out itself.
  GtkWidget* Widget() const { return m_grid; }
  // The drawing area the page is painted in.
  GtkWidget* DrawingArea() const { return m_area; }
  // Takes the pane out of the host's window again.
  void Release();

  // ---- What the view drives
  cf::gdi::SIZE ClientSize() const;
  // Bar 0 horizontal, 1 vertical: range 0..maximum, page, position; the
  // bar is shown greyed when the page covers the range.
  void SetScrollBar(int bar, int32_t maximum, int32_t page, int32_t position);
  int32_t GetScrollPosition(int bar) const;
  ScrollBarState GetScrollBar(int bar) const;
  void Invalidate(bool erase);
  // Draws what is invalid now (not at the next turn of the loop).
  void Update();

  // ---- What the user does (the event handlers call these, as do tests)
  // A scroll request on a bar: the contents move by what DoScroll answers.
  void Scroll(int bar, int32_t request, int32_t thumb = 0);
  void ButtonDown();
  void ButtonUp();
  // The grab went elsewhere without a release.
  void CaptureLost();
  // One step of the drag scroll with the pointer at (x, y) of the client area.
  void DragTimerStep(int32_t x, int32_t y);
  bool IsDragging() const { return m_dragging; }
  bool TimerRunning() const { return m_timer != 0; }
  int32_t CursorShown() const { return m_cursor; }

  // ---- What was drawn: the image the window shows, and the client
  // rectangles drawn by the last paint and the pixels drawn in all.
  cf::gdi::DeviceContext* Image() const { return m_image.get(); }
  RECT LastPaintedArea() const { return m_lastPainted; }
  int64_t PaintedPixels() const { return m_paintedPixels; }
  void ResetPaintCount() { m_paintedPixels = 0; }

  // ---- Internal: the signal handlers
  void OnDraw(void* cairo);
  void OnSizeChanged(int32_t width, int32_t height);
  void OnAdjustmentChanged(int bar);
  bool OnTimer();

 private:
  void ScrollContents(int32_t dx, int32_t dy);
  void AddDirty(const RECT& rect);
  void Render(const RECT& area);
  void StopTimer();
  void SetCursor(int32_t index);

  IPreviewDocument& m_document;
  GtkWidget* m_grid = nullptr;
  GtkWidget* m_area = nullptr;
  GtkWidget* m_bars[2] = {nullptr, nullptr};
  GtkAdjustment* m_adjustments[2] = {nullptr, nullptr};
  GtkWidget* m_hostWindow = nullptr;  // the GTK window made inside an X11 host window
  int32_t m_positions[2] = {0, 0};    // the bars' positions the image was drawn at
  bool m_settingBars = false;
  std::unique_ptr<cf::gdi::DeviceContext> m_image;
  RECT m_dirty{0, 0, 0, 0};
  RECT m_lastPainted{0, 0, 0, 0};
  int64_t m_paintedPixels = 0;
  bool m_dragging = false;
  unsigned m_timer = 0;
  int32_t m_cursor = kMoveCursor;
};

}  // namespace cf::render::ui
