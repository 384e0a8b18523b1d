// The control's seam to the workbook automation: the run of excel/ over the
// control's pages, flags, progress, lock, view and engine. The progress
// dialog opens around the run when the option asks for it.
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/xls_interface.h"
#include "excel/excel_run.h"
#include "host/excel_seam.h"
#include "host/module.h"
#include "host/page_range.h"
#include "host/progress_scope.h"
#include "host/sheetcast_interface.h"
#include "platform/com/bstr.h"
#include "platform/gdi/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/text.h"
#include "render/view/view_services.h"

namespace cf::host {

namespace {

// Printer names hold up to 255 bytes.
constexpr int32_t kPrinterNameBytes = 256;

// Joins two sides: the control starts and aborts runs through IExcelSeam, and the run calls back
// through the privately inherited site for pages, flags, progress and print data. Most answers are
// passed on from the host at the moment they are asked for; only the parsed page ranges are kept
// here, for the length of a run.
class ExcelAutomation final : public IExcelSeam, private excel::IExcelRunSite {
 public:
  // The run receives this object before m_printRange and m_pageLists are constructed, so its
  // constructor must not call back into the methods that use them.
  explicit ExcelAutomation(IExcelRunHost& host) : IExcelSeam(host), m_run(*this) {}

  int RunExcelSession(std::u16string_view caption, bool print) override {
    // Declared ahead of the run so that the scope lasts until the run has returned, on every way
    // out.
    ProgressDialogScope dialog(m_host.ControlWindow(), m_host.Control());
    // E_FAIL is nonzero, so MergePagesToWorkFile treats a dialog that did not open like any failed
    // run and sets the file type back to 0.
    if (m_host.WantsProgressDialog() && !dialog.Open(caption)) return E_FAIL;
    // Ranges parsed for an earlier run must go first, since the print job and the page records may
    // have changed in between.
    m_printRange.reset();
    m_pageLists.clear();
    const int result = m_run.Run(print);
    m_pageLists.clear();
    return result;
  }

  void Abort() override { m_run.Abort(); }

 private:
  // ---- The pages
  LONG GetPageCount() override { return m_host.GetPageCount(); }
  // On false the page is left untouched.
  bool GetPage(LONG index, excel::RunPage& page) override {
    const PageRecord* record = m_host.GetPageRecord(index);
    if (!record) return false;
    page.fileName = record->FileName;
    page.sheetName = record->SheetName;
    page.pageCount = record->PageCount;
    return true;
  }
  std::u16string GetTemplatePath() override { return m_host.GetTemplatePath(); }
  LONG GetFormatYear() override { return m_host.GetFileVersion(); }
  void GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) override { m_host.GetDefaultPlace(sheet, column, row); }
  std::u16string GetWorkFile() override { return m_host.GetWorkFile(); }

  // ---- Flags, progress and the lock
  LONG& StopFlag() override { return m_host.StopFlag(); }
  LONG& AbortFlag() override { return m_host.AbortFlag(); }
  void OnProgress(LONG kind, LONG count, LONG total) override {
    // The step's result is not used here; the run learns of a stop through the flag whose address
    // is passed.
    m_host.Control().OnProgress(kind, count, total, &m_host.StopFlag());
  }
  bool Lock(DWORD timeoutMs) override { return LockProcess(timeoutMs) == 1; }
  void Unlock() override { UnlockProcess(); }
  void PumpMessages() override { ::PumpMessages(); }

  // ---- Canvas pictures: the print document makes a picture of each of a
  // page's canvas drawings (page i is the view's sheet i); it goes on the
  // clipboard with its cell (1-based) and its place in points.
  excel::CanvasPicture GetCanvasPicture(LONG page, LONG picture, excel::CanvasPlace& place) override {
    ::PumpMessages();
    IReportView* view = nullptr;
    // The abort flag is read after the messages are pumped, because one of them may have called
    // Abort.
    if (m_host.AbortFlag() || FAILED(m_host.Control().GetXlsView(&view)) || !view) return excel::CanvasPicture::kNone;
    CanvasPictureOut out;
    const HRESULT hr = view->GetCanvasPicture(page, picture, &out);
    // S_FALSE is a success code, so FAILED would not catch it, and it must be tested before the
    // comparison with S_OK, which would report a missing picture as unloadable.
    if (hr == S_FALSE) return excel::CanvasPicture::kNone;
    if (hr != S_OK || out.picture.type == cf::gdi::PICTYPE_NONE) return excel::CanvasPicture::kUnloadable;
    cf::gdi::CopyPictureToClipboard(&out.picture);
    // HIMETRIC units are hundredths of a millimetre, 2540 to the inch, and an inch has 72 points:
    // 1270 units give 36 points.
    const auto points = [](int32_t himetric) { return static_cast<double>(himetric) * 72.0 / 2540.0; };
    // The step from 0-based to 1-based is done in 64 bits, so the largest 32-bit column is capped
    // instead of wrapping to a negative one.
    place.column = static_cast<LONG>(std::min<int64_t>(int64_t{out.column} + 1, std::numeric_limits<LONG>::max()));
    place.row = static_cast<LONG>(std::min<int64_t>(int64_t{out.row} + 1, std::numeric_limits<LONG>::max()));
    place.left = points(out.x);
    place.top = points(out.y);
    place.width = points(out.width);
    place.height = points(out.height);
    return excel::CanvasPicture::kOnClipboard;
  }
  // The clipboard holds its own copy of what was put on it.
  void ReleaseCanvasPicture() override {}

  // ---- The print
  LONG GetCopies() override { return m_host.PrintJob().copies; }
  LONG GetViewTotalPages() override { return m_host.PrintJob().viewTotalPages; }
  LONG GetReportTotalPages() override {
    int64_t total = 0;
    for (LONG i = 0; i < m_host.GetPageCount(); ++i) {
      const PageRecord* record = m_host.GetPageRecord(i);
      // A page without a record or with no positive page count still counts as one: counts of 3, 0
      // and 2 give 6.
      total += record && record->PageCount > 0 ? record->PageCount : 1;
    }
    return static_cast<LONG>(std::min<int64_t>(total, std::numeric_limits<LONG>::max()));
  }
  LONG GetSelectedPages() override { return m_host.PrintJob().selectedPages; }
  LONG& PrintedPages() override { return m_host.PrintJob().printedPages; }
  bool InPrintRange(LONG reportPage) override {
    // The range is parsed at the first question and kept, so a change to the job's pageRange
    // during a run takes effect only in the next one.
    if (!m_printRange) m_printRange.emplace(m_host.PrintJob().pageRange);
    return m_printRange->Contains(reportPage) != 0;
  }
  bool InPageList(LONG index, LONG sheetPage) override {
    const CPageRange* list = PageList(index);
    return list && list->Contains(sheetPage) != 0;
  }
  // Gives 0 when there is no such page. Ranges ending at 3 and 7 give 7, and an open-ended range
  // gives the largest LONG.
  LONG PageListHighest(LONG index) override {
    CPageRange* list = PageList(index);
    if (!list) return 0;
    int64_t highest = 0, first = 0, last = 0;
    // The list is shared by all calls for this page and remembers its reading position, so each
    // walk has to start over.
    list->Rewind();
    while (list->Next(first, last)) highest = std::max(highest, last == CPageRange::kOpenEnd ? int64_t{std::numeric_limits<LONG>::max()} : last);
    return static_cast<LONG>(std::min<int64_t>(highest, std::numeric_limits<LONG>::max()));
  }
  std::u16string GetPrinterName() override {
    ::PumpMessages();
    IReportView* view = nullptr;
    if (FAILED(m_host.Control().GetXlsView(&view)) || !view) return {};
    // Filled with zeros so that the conversion below finds a terminator even when the view writes
    // nothing.
    std::vector<char> name(kPrinterNameBytes, '\0');
    if (FAILED(view->GetPrinterName(name.data(), kPrinterNameBytes))) return {};
    return cf::U16(name.data());
  }
  void GetHeadFoot(LONG index, std::u16string& header, std::u16string& footer) override {
    ::PumpMessages();
    // Both texts are emptied first, so every early return below hands back empty ones.
    header.clear();
    footer.clear();
    const PageRecord* record = m_host.GetPageRecord(index);
    IXlsObject* engine = nullptr;
    if (!record || FAILED(m_host.Control().GetXlsObject(&engine)) || !engine) return;
    // Returning here skips CloseBook, which is called only for a book that was read; past this
    // point both outcomes of the sheet lookup reach it.
    if (engine->ReadBook(record->FileName.c_str(), nullptr) != S_OK) return;
    INT sheet = 0;
    // The name is turned into a number and that sheet is selected before the header and footer are
    // asked for, as GetHeadFoot takes no sheet of its own.
    if (engine->GetSheetNo(record->SheetName.c_str(), &sheet) == S_OK && engine->SheetNo(sheet) == S_OK) {
      BSTR head = nullptr, foot = nullptr;
      if (engine->GetHeadFoot(&head, &foot) == S_OK) {
        header = cf::BstrView(head);
        footer = cf::BstrView(foot);
      }
      // The texts were copied above, so the strings can go. SysFreeString accepts null, which
      // covers a call that failed without setting them.
      SysFreeString(head);
      SysFreeString(foot);
    }
    engine->CloseBook(1);
  }

  // The page-range list of a page, read once per run.
  CPageRange* PageList(LONG index) {
    const PageRecord* record = m_host.GetPageRecord(index);
    if (!record) return nullptr;
    // A record exists only for indexes from 0 up, so the cast cannot meet a negative one. Index 4
    // on an empty vector makes five slots, four of them still null. Growing moves only the owning
    // pointers, so lists handed out earlier stay valid.
    if (m_pageLists.size() <= static_cast<size_t>(index)) m_pageLists.resize(static_cast<size_t>(index) + 1);
    auto& list = m_pageLists[static_cast<size_t>(index)];
    if (!list) list = std::make_unique<CPageRange>(record->Page);
    return list.get();
  }

  excel::CExcelRun m_run;
  std::optional<CPageRange> m_printRange;
  std::vector<std::unique_ptr<CPageRange>> m_pageLists;
};

}  // namespace

// The seam keeps a reference to the host, which must outlive it.
std::unique_ptr<IExcelSeam> MakeExcelAutomationSeam(IExcelRunHost& host) {
  return std::make_unique<ExcelAutomation>(host);
}

}  // namespace cf::host
