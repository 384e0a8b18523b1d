// The run: the application started under the lock, its version checked,
// the join or the print, the quit, and the outcome as one number; and the
// abort a host may ask for in the middle of it.
#include "excel/excel_run.h"

#include "excel/excel_wrappers.h"

namespace cf::excel {

bool CExcelRun::Halted() const { return m_site.StopFlag() != 0 || m_site.AbortFlag() != 0; }

bool CExcelRun::Aborted() const { return m_site.AbortFlag() != 0; }

int CExcelRun::Run(bool print) {
  m_site.StopFlag() = 0;
  m_site.AbortFlag() = 0;
  int result = kRunOk;
  {
    CExcelApplication application;
    // Only the start is serialised across processes; a lock that could not
    // be had within the wait is not released (it may be another's).
    const bool locked = m_site.Lock(kStartLockWaitMs);
    const int started = application.Start();
    if (locked) m_site.Unlock();
    if (!started) {
      result = kRunNoApplication;
    } else if (static_cast<int>(application.GetVersion()) < kLeastVersion) {
      application.Quit();
      result = kRunNoApplication;
    } else {
      m_application = &application;
      const int done = print ? PrintPageBooks(application) : MergePageBooks(application);
      // After an abort the application is gone: these two find nothing to call.
      application.SetDisplayAlerts(1);
      const int quit = application.Quit();
      if (!quit || !done || Aborted()) result = kRunFailed;
      if (m_site.StopFlag()) result = kRunStopped;
      m_site.ReleaseCanvasPicture();
    }
    m_application = nullptr;
    m_joining = false;
  }
  return result;
}

void CExcelRun::Abort() {
  if (!m_application) return;
  m_site.AbortFlag() = 1;
  CExcelApplication* application = m_application;
  m_application = nullptr;
  if (m_joining) {
    if (CExcelWorkbooks* books = application->GetWorkbooks()) books->Close();
  }
  m_joining = false;
  application->Quit();
}

}  // namespace cf::excel
