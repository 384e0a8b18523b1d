// The progress dialog where no screen is: it takes the steps of a long
// operation and keeps the last one, and its stop request is set by a call
// instead of a button, so that hosts without a display and the tests drive
// the same stop path as the dialog's button.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "render/view/view_services.h"

class CHeadlessProgress final : public IProgressDialog {
 public:
  bool Open(std::u16string_view caption, void* ownerWindow) override;
  void Close() override;
  bool StopRequested() const override { return m_stop.load(); }
  void ProgressStep(LONG kind, ProgressRecord& record) override;

  // What the stop button does: every later step answers with a stop.
  void RequestStop() { m_stop = true; }

  // The last step taken, the number of steps taken and the caption.
  ProgressRecord LastStep() const;
  LONG LastKind() const;
  int Steps() const;
  bool IsOpen() const;
  std::u16string Caption() const;

 private:
  mutable std::mutex m_lock;
  std::atomic<bool> m_stop{false};
  bool m_open = false;
  std::u16string m_caption;
  ProgressRecord m_last;
  LONG m_lastKind = 0;
  int m_steps = 0;
};
