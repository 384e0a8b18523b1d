// The recording window and drawing context of a control without a screen.
#include "host/control_site.h"

#include <atomic>
#include <cstdio>

#include "platform/win/text.h"

namespace cf::host {

namespace {

// Window numbers of recorded windows: distinct across the process.
std::atomic<WindowHandle> g_nextWindow{0x1000};

// Four 32-bit numbers of at most 11 characters and three commas take 47 characters, so 96 bytes
// hold every rectangle; one from (1, 2) to (30, 40) gives "1,2,30,40".
std::string RectText(const RECT& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  return text;
}

}  // namespace

// A refusal is tested before anything changes, so a window that already exists keeps its number
// and its record.
bool RecordingControlWindow::Create(WindowHandle parentWindow, bool asChild) {
  if (refuseCreate) return false;
  // Replacing a window counts as destroying the old one, so created minus destroyed is 1 while a
  // window exists and 0 while none does.
  if (m_handle) Destroy();
  m_handle = g_nextWindow.fetch_add(1);
  parent = parentWindow;
  child = asChild;
  // The new window starts from an empty rectangle, while moves and messages run on from the
  // windows before it.
  placement = RECT{};
  ++created;
  return true;
}

// Only the number is dropped: the placement, moves and messages stay readable afterwards. A second
// call is not counted.
void RecordingControlWindow::Destroy() {
  if (!m_handle) return;
  m_handle = 0;
  ++destroyed;
}

// On false the caller's rectangle is left as it was.
bool RecordingControlWindow::GetPlacement(RECT* rect) const {
  if (!m_handle || !rect) return false;
  *rect = placement;
  return true;
}

void RecordingControlWindow::Move(const RECT& rect) {
  if (!m_handle) return;
  placement = rect;
  moves.push_back(rect);
}

void RecordingControlWindow::ShowMessage(std::u16string_view text, std::u16string_view title) {
  messages.push_back(std::u16string(title) + u": " + std::u16string(text));
}

namespace {

// The dialog keeps only its own open state; the rest goes into the window's record, which several
// dialogs may share. m_open lets each dialog count at most once in dialogsOpen.
class RecordingProgressDialog final : public IControlProgressDialog {
 public:
  explicit RecordingProgressDialog(RecordingControlWindow& window) : m_window(window) {}
  // Closing here brings dialogsOpen back down even when the owner drops the dialog without calling
  // Close.
  ~RecordingProgressDialog() override { Close(); }
  bool Open(std::u16string_view caption, void*) override {
    if (m_open) return true;
    m_open = true;
    ++m_window.dialogsOpen;
    m_window.dialogCaptions.emplace_back(caption);
    return true;
  }
  void Close() override {
    if (!m_open) return;
    m_open = false;
    --m_window.dialogsOpen;
  }
  bool StopRequested() const override { return m_window.dialogsStop; }
  void ProgressStep(LONG, ProgressRecord& record) override {
    ++m_window.dialogSteps;
    // The field is written on every step, so an earlier request does not linger.
    // CErrorProgress::OnProgress turns the 1 into a stop request of 1 and E_FAIL.
    record.stop = m_window.dialogsStop ? 1 : 0;
  }

 private:
  RecordingControlWindow& m_window;
  bool m_open = false;
};

}  // namespace

std::unique_ptr<IControlProgressDialog> RecordingControlWindow::MakeProgressDialog() {
  return std::make_unique<RecordingProgressDialog>(*this);
}

void RecordingCanvas::FramedWhiteBox(const RECT& bounds) { figures.push_back("box " + RectText(bounds)); }

void RecordingCanvas::Frame(const RECT& bounds) { figures.push_back("frame " + RectText(bounds)); }

void RecordingCanvas::Line(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) {
  char text[96];
  std::snprintf(text, sizeof text, "line %d,%d-%d,%d %06X", static_cast<int>(x1), static_cast<int>(y1),
                static_cast<int>(x2), static_cast<int>(y2), static_cast<unsigned>(color));
  figures.push_back(text);
}

void RecordingCanvas::CenteredText(const RECT& bounds, std::u16string_view text) {
  figures.push_back("text " + RectText(bounds) + " " + U8(text));
}

void RecordingCanvas::DesignBitmap(LONG x, LONG y) {
  figures.push_back("bitmap " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingCanvas::ViewPage(IReportView& view) {
  // Page 0 is what gets recorded when the view writes no number.
  int32_t page = 0;
  view.GetPage(&page);
  figures.push_back("page " + std::to_string(page));
}

}  // namespace cf::host
