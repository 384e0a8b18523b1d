// Printing the document with the component's own page drawing: one print
// job (a PDF file) per run of pages of one paper and orientation, progress
// per page, a stop at the next page, copies page by page. While the job
// runs, the screen's state is set aside so that the preview can paint.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/devmode.h"
#include "render/util/page_range.h"
#include "render/view/view_owner.h"
#include "render/view/xls_view.h"

namespace {

constexpr int32_t kPrintStopped = 218;
constexpr int32_t kPrintStartFailed = 222;
constexpr int32_t kPrintEndFailed = 223;
// The number shown when a printer cannot be opened (no such printer).
constexpr int32_t kErrorInvalidPrinterName = 1801;

}  // namespace

int32_t CXlsView::ViewPrint(const char* documentName, const char* pageRange, int32_t copies) {
  if (m_totalPages == 0) return 0;
  // A print asked for from a paint or a button while a job runs.
  if (IsBusy()) return kPrintStartFailed;
  m_printedFiles.clear();

  // Copies below 1 would print nothing: one copy.
  copies = std::max(copies, 1);
  m_viewSettings.copies = copies;
  m_printing = 1;
  m_noPump = 0;
  m_screen = ScreenState{m_zoom, m_pageInSheet, m_currentPage, m_current};
  m_zoom = 100;

  cf::gdi::DevMode base;
  const bool haveSettings = m_printerSettings.size() > 1 && cf::gdi::ReadDevMode(m_printerSettings, base);
  const cf::render::PageRangeList range(pageRange && *pageRange ? pageRange : "1-999999");

  bool dialog = false;
  if (m_owner && m_owner->WantsProgressDialog()) dialog = m_owner->OpenProgressDialog(u"< 印刷中 >");

  // The pages are laid out once for the printer, before the loop, so that
  // a later change of paper cannot move the pages under it.
  LayOutDocument(0);
  std::vector<int32_t> chosen;
  for (int32_t i = 1; i <= m_totalPages; ++i)
    if (range.Contains(i)) chosen.push_back(i);
  const int32_t total = static_cast<int32_t>(chosen.size());
  const bool printerCopies = haveSettings && (base.fields & cf::gdi::DM_COPIES) != 0;

  const std::shared_ptr<const cf::gdi::PrinterInfo> printer = m_printers->Find(m_printerName);
  std::unique_ptr<cf::gdi::DeviceContext> dc;
  int32_t lastStart = 0, lastEnd = 1;  // the spooler answers of the last start and end
  bool started = false, stopped = false, pageFailed = false;
  int16_t paperSize = 0, orientation = 0;
  int32_t job = 0;
  std::string firstPath;
  const auto endJob = [&] {
    if (!dc) return;
    lastEnd = dc->EndDoc();
    m_printDC = nullptr;
    dc.reset();
  };

  for (int32_t n = 1; n <= total && !m_resetAsked; ++n) {
    const int32_t page = chosen[static_cast<size_t>(n - 1)];
    LONG stop = 0;
    if (m_owner) m_owner->OnProgress(1, n, total, &stop);
    if (stop || m_resetAsked) {
      stopped = true;
      break;
    }
    const PageListEntry* entry = GetPageEntry(page - 1);
    CSheetDocument* sheet = entry ? SheetAt(entry->sheet) : nullptr;
    if (!sheet) continue;
    m_current = sheet;
    cf::gdi::DevMode working = base;
    ApplySheetToDevMode(m_printerName, working);
    if (printerCopies) {
      working.fields |= cf::gdi::DM_COPIES;
      working.copies = static_cast<int16_t>(std::min(copies, 32767));
    } else {
      working.fields &= ~cf::gdi::DM_COPIES;
    }

    if (!dc || working.paperSize != paperSize || working.orientation != orientation) {
      endJob();
      paperSize = working.paperSize;
      orientation = working.orientation;
      dc = haveSettings ? cf::gdi::DeviceContext::CreatePrinter(*m_printers, m_printerName, working) : nullptr;
      if (!dc) {
        if (m_owner) {
          char text[64];
          std::snprintf(text, sizeof text, "%d : ", kErrorInvalidPrinterName);
          std::u16string message;
          for (const char* p = text; *p; ++p) message.push_back(static_cast<char16_t>(*p));
          message += u"プリンタをオープンできません";
          m_owner->ShowMessage(message, u"エラー");
        }
        lastStart = 0;
        break;
      }
      dc->SetMapMode(cf::gdi::MM_TEXT);
      ++job;
      std::string path;
      if (!m_printDestination.empty()) {
        path = job == 1 ? m_printDestination : cf::gdi::NextJobPath(m_printDestination, job);
      } else if (printer) {
        path = cf::gdi::PrintJobPath(*printer, documentName ? documentName : "", job);
      }
      lastStart = path.empty() ? 0 : dc->StartDoc(path);
      if (lastStart <= 0) {
        dc.reset();
        break;
      }
      started = true;
      m_printedFiles.push_back(path);
      // The printable area of this paper: the job's own device says.
      m_strips[0] = dc->GetDeviceCaps(cf::gdi::PHYSICALOFFSETX);
      m_strips[1] = dc->GetDeviceCaps(cf::gdi::PHYSICALOFFSETY);
      m_strips[2] = dc->GetDeviceCaps(cf::gdi::PHYSICALWIDTH) - dc->GetDeviceCaps(cf::gdi::HORZRES) - m_strips[0];
      m_strips[3] = dc->GetDeviceCaps(cf::gdi::PHYSICALHEIGHT) - dc->GetDeviceCaps(cf::gdi::VERTRES) - m_strips[1];
    }

    m_currentPage = page;
    m_pageInSheet = entry->page;
    m_current = sheet;
    m_job = ScreenState{m_zoom, m_pageInSheet, m_currentPage, m_current};
    m_printDC = dc.get();
    const int32_t s = sheet->scale;
    m_context.SetLayoutScale(96 * s / 100);
    m_context.SetZoom(s);
    dc->SetViewportOrgEx(0, 0);
    dc->SetWindowOrgEx(0, 0);

    // A paint of the preview in between may change these: they are put back.
    int32_t keptMargins[4];
    std::copy(std::begin(sheet->margins), std::end(sheet->margins), keptMargins);
    const int32_t keptHeader = sheet->headerMargin, keptFooter = sheet->footerMargin;
    const int32_t keptWidth = sheet->paperWidth, keptHeight = sheet->paperHeight;

    m_recentre = 1;
    m_context.SetScreenFlag(0);
    cf::gdi::DeviceContext* keptDC = m_context.GetDC();
    m_context.SetDC(dc.get());
    m_context.SetResolution(m_resolutionX, m_resolutionY);
    CentrePage(dc.get(), 1);
    m_context.SetDC(keptDC);

    const int32_t times = printerCopies ? 1 : copies;
    for (int32_t copy = 0; copy < times && !m_resetAsked; ++copy) {
      lastStart = dc->StartPage();
      // A page that cannot start is left out, and the run reports it.
      if (lastStart <= 0) {
        pageFailed = true;
        continue;
      }
      DrawHeaderFooter(dc.get());
      const RECT area{sheet->margins[0] - m_strips[0], sheet->margins[1] - m_strips[1],
                      sheet->paperWidth - sheet->margins[2] - m_strips[0],
                      sheet->paperHeight - sheet->margins[3] - m_strips[1]};
      if (dc->IntersectClipRect(area.left, area.top, area.right, area.bottom) != cf::gdi::NULLREGION)
        DrawPage(dc.get(), nullptr);
      dc->SelectClipRgn(nullptr);
      lastEnd = dc->EndPage();
    }

    std::copy(std::begin(keptMargins), std::end(keptMargins), sheet->margins);
    sheet->headerMargin = keptHeader;
    sheet->footerMargin = keptFooter;
    sheet->paperWidth = keptWidth;
    sheet->paperHeight = keptHeight;
  }
  endJob();

  // The screen's state again.
  m_pageInSheet = m_screen.pageInSheet;
  m_currentPage = m_screen.currentPage;
  m_current = m_screen.sheet;
  m_zoom = m_screen.zoom;
  if (m_current) {
    m_context.SetLayoutScale(96 * m_current->scale / 100);
    m_context.SetZoom(m_zoom * m_current->scale / 100);
  }
  m_printing = 0;
  m_recentre = 1;
  m_noPump = 1;
  if (dialog) m_owner->CloseProgressDialog();

  if (m_resetAsked) {
    ResetIfAsked();
  } else {
    LayOutDocument(0);
    SetPage(m_currentPage);
  }
  if (stopped) return kPrintStopped;
  if (!started || lastStart <= 0 || pageFailed) return kPrintStartFailed;
  if (lastEnd <= 0) return kPrintEndFailed;
  return 0;
}
