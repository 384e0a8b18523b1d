// The progress dialog of one long piece of work.
#include "host/progress_scope.h"

#include "host/sheetcast_interface.h"

namespace cf::host {

// Lends the control a raw pointer to a dialog owned here, over a window made first if needed;
// Close undoes these steps in reverse, also after a failed or repeated Open.
bool ProgressDialogScope::Open(std::u16string_view caption) {
  Close();
  if (!m_window.Handle()) {
    if (!m_window.Create(0, true)) m_window.Create(0, false);
    if (!m_window.Handle()) return false;
    m_madeWindow = true;
  }
  m_dialog = m_window.MakeProgressDialog();
  if (!m_dialog || !m_dialog->Open(caption, reinterpret_cast<void*>(m_window.Handle()))) {
    Close();
    return false;
  }
  m_control.SetProgress(m_dialog.get());
  return true;
}

void ProgressDialogScope::Close() {
  if (m_dialog) {
    // The control must drop its pointer before the dialog is destroyed.
    m_control.SetProgress(nullptr);
    m_dialog->Close();
    m_dialog.reset();
  }
  if (m_madeWindow) {
    m_window.Destroy();
    m_madeWindow = false;
  }
}

}  // namespace cf::host
