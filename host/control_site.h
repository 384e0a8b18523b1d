// What the control asks of a window layer and of a drawing context: its own
// window (made, moved, destroyed, its place in its parent), the screen's
// size, a message box, and the few figures the control draws for itself
// (its design-time icon, its frame in control mode, the view's page). The
// windows and drawing layers of the rendering subsystem implement them on
// a screen; the recording ones here are what the control uses without one:
// they keep what they were asked, so that a test can look.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "render/view/view_services.h"

namespace cf::host {

struct SizeL {
  LONG cx = 0;
  LONG cy = 0;
};

// A progress dialog the control owns while its long work runs.
class IControlProgressDialog : public IProgressDialog {
 public:
  virtual ~IControlProgressDialog() = default;
};

// The control's own window.
class IControlWindow {
 public:
  virtual ~IControlWindow() = default;
  // Makes the window: a child of `parent` (0: none) or a pop-up, hidden, of
  // an empty rectangle. False when it cannot be made.
  virtual bool Create(WindowHandle parent, bool child) = 0;
  virtual void Destroy() = 0;
  // The window's number, 0 while there is none.
  virtual WindowHandle Handle() const = 0;
  // Its rectangle in the client coordinates of its parent.
  virtual bool GetPlacement(RECT* rect) const = 0;
  // Moves it (and repaints).
  virtual void Move(const RECT& rect) = 0;
  // The primary screen's size in pixels.
  virtual SizeL ScreenSize() const = 0;
  // A message box with an OK button over the foreground window.
  virtual void ShowMessage(std::u16string_view text, std::u16string_view title) = 0;
  // A progress dialog for long work, opened over this window by its caller.
  virtual std::unique_ptr<IControlProgressDialog> MakeProgressDialog() = 0;
};

// A drawing context the control draws into: pens are solid and 1 pixel wide.
class IControlCanvas {
 public:
  virtual ~IControlCanvas() = default;
  // The rectangle filled with white, framed in black.
  virtual void FramedWhiteBox(const RECT& bounds) = 0;
  // A black frame around the rectangle, nothing filled.
  virtual void Frame(const RECT& bounds) = 0;
  // A line of that colour (0x00BBGGRR) between two points.
  virtual void Line(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) = 0;
  // One line of text centred in the rectangle.
  virtual void CenteredText(const RECT& bounds, std::u16string_view text) = 0;
  // The 24 x 24 design-time bitmap with its top-left corner at (x, y).
  virtual void DesignBitmap(LONG x, LONG y) = 0;
  // The view's current page, drawn by the view.
  virtual void ViewPage(IReportView& view) = 0;
};

// A window that exists only as a record: it is "made" with a number, keeps
// the rectangle it was moved to and the messages it showed. The screen is
// 1920 x 1080 unless a test says otherwise.
class RecordingControlWindow : public IControlWindow {
 public:
  bool Create(WindowHandle parent, bool child) override;
  void Destroy() override;
  WindowHandle Handle() const override { return m_handle; }
  bool GetPlacement(RECT* rect) const override;
  void Move(const RECT& rect) override;
  SizeL ScreenSize() const override { return screen; }
  void ShowMessage(std::u16string_view text, std::u16string_view title) override;
  // A dialog that writes down what it was shown into this window's record
  // (it must not outlive the window).
  std::unique_ptr<IControlProgressDialog> MakeProgressDialog() override;

  SizeL screen{1920, 1080};
  // A test may refuse the making of windows.
  bool refuseCreate = false;
  // What was asked, in order.
  WindowHandle parent = 0;
  bool child = false;
  RECT placement{};
  std::vector<RECT> moves;
  std::vector<std::u16string> messages;  // "title: text"
  int created = 0;
  int destroyed = 0;
  // The progress dialogs: the captions they opened with, the steps they
  // were shown, how many are open; a test may have their stop button
  // pressed from the first step on.
  std::vector<std::u16string> dialogCaptions;
  int dialogSteps = 0;
  int dialogsOpen = 0;
  bool dialogsStop = false;

 private:
  WindowHandle m_handle = 0;
};

// A drawing context that writes down each figure as one line of text.
class RecordingCanvas : public IControlCanvas {
 public:
  void FramedWhiteBox(const RECT& bounds) override;
  void Frame(const RECT& bounds) override;
  void Line(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) override;
  void CenteredText(const RECT& bounds, std::u16string_view text) override;
  void DesignBitmap(LONG x, LONG y) override;
  void ViewPage(IReportView& view) override;

  std::vector<std::string> figures;
};

}  // namespace cf::host
