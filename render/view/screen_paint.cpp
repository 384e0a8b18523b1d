// The screen's state around one paint of the preview window. A print job
// pumps messages while it draws, so a paint can come in the middle of a
// page: the paint shows the screen's page and zoom and the job finds its
// own again afterwards.
#include <algorithm>

#include "render/view/xls_view.h"

void CXlsView::BeginScreenPaint() {
  m_paintSwap.noPump = m_noPump;
  m_paintSwap.screenFlag = m_context.GetScreenFlag();
  m_noPump = 1;  // a paint never pumps
  m_paintSwap.swapped = m_printing != 0;
  if (m_paintSwap.swapped) {
    m_paintSwap.job = ScreenState{m_zoom, m_pageInSheet, m_currentPage, m_current};
    if (m_current) {
      std::copy(std::begin(m_current->margins), std::end(m_current->margins), m_paintSwap.margins);
      m_paintSwap.headerMargin = m_current->headerMargin;
      m_paintSwap.footerMargin = m_current->footerMargin;
      m_paintSwap.paperWidth = m_current->paperWidth;
      m_paintSwap.paperHeight = m_current->paperHeight;
      m_paintSwap.centring[0] = m_current->centringOffset[0];
      m_paintSwap.centring[1] = m_current->centringOffset[1];
    }
    m_zoom = m_screen.zoom;
    m_pageInSheet = m_screen.pageInSheet;
    m_currentPage = m_screen.currentPage;
    m_current = m_screen.sheet;
    const int32_t s = m_current ? m_current->scale : 100;
    m_context.SetLayoutScale(96 * s / 100);
    m_context.SetZoom(m_zoom * s / 100);
    m_printing = 0;
    m_recentre = 1;
  }
  m_context.SetScreenFlag(1);
  m_context.SetResolution(m_resolutionX, m_resolutionY);
}

void CXlsView::EndScreenPaint() {
  m_noPump = m_paintSwap.noPump;
  if (!m_paintSwap.swapped) {
    m_context.SetScreenFlag(m_paintSwap.screenFlag);
    return;
  }
  m_paintSwap.swapped = false;
  m_zoom = m_paintSwap.job.zoom;
  m_pageInSheet = m_paintSwap.job.pageInSheet;
  m_currentPage = m_paintSwap.job.currentPage;
  m_current = m_paintSwap.job.sheet;
  if (m_current) {
    std::copy(std::begin(m_paintSwap.margins), std::end(m_paintSwap.margins), m_current->margins);
    m_current->headerMargin = m_paintSwap.headerMargin;
    m_current->footerMargin = m_paintSwap.footerMargin;
    m_current->paperWidth = m_paintSwap.paperWidth;
    m_current->paperHeight = m_paintSwap.paperHeight;
    m_current->centringOffset[0] = m_paintSwap.centring[0];
    m_current->centringOffset[1] = m_paintSwap.centring[1];
  }
  m_context.SetScreenFlag(0);
  m_context.SetDC(m_printDC);
  const int32_t s = m_current ? m_current->scale : 100;
  m_context.SetLayoutScale(96 * s / 100);
  m_context.SetZoom(m_zoom * s / 100);
  m_printing = 1;
  m_recentre = 1;
  if (m_printDC) CentrePage(m_printDC, 1);
}
