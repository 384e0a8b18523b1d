// What the host asks of the rendering layer's progress windows: a window
// that is told each step of a long operation and answers with a stop
// request, and the progress dialog that long operations open over their
// owner's window. The rendering layer implements them (on a screen); the
// host has a headless one for when there is none.
#pragma once

#include <string_view>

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
