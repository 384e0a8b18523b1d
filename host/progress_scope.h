// The progress dialog of one long piece of work (loading the view, a run
// through the workbook automation): made by the control's window layer and
// opened over the control's window, for which a hidden window is made when
// the control has none (a child of no parent, else a pop-up); while it is
// open it is the control's progress window, so that the control's progress
// steps reach it. Closing (or leaving the scope) clears the progress
// window, closes the dialog and destroys a window made for it.
#pragma once

#include <memory>
#include <string_view>

#include "host/control_site.h"

struct ISheetcast;

namespace cf::host {

class ProgressDialogScope {
 public:
  ProgressDialogScope(IControlWindow& window, ISheetcast& control) : m_window(window), m_control(control) {}
  ~ProgressDialogScope() { Close(); }
  ProgressDialogScope(const ProgressDialogScope&) = delete;
  ProgressDialogScope& operator=(const ProgressDialogScope&) = delete;

  // False when no window can be had for the dialog: nothing is open then.
  bool Open(std::u16string_view caption);
  void Close();

 private:
  IControlWindow& m_window;
  ISheetcast& m_control;
  std::unique_ptr<IControlProgressDialog> m_dialog;
  bool m_madeWindow = false;
};

}  // namespace cf::host
