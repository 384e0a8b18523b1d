// The end of a report run: the page workbooks joined into one ".xlsx"
// through the workbook automation and copied to the host's file, loaded
// into the view for the preview, or printed (by the view, or through the
// automation in the Excel mode).
//
// A stopped or failed join never touches the host's file: the work file
// is copied only after a join that succeeded, into a new file beside the
// target that is renamed over it once it is whole. Every output starts
// with the stop flag clear, so that a stop asked for during an earlier
// one does not end this one, and a print whose job could not start or end
// is reported as the failure it is.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine/engine_errors.h"
#include "engine/xls_object.h"
#include "host/host_texts.h"
#include "host/page_range.h"
#include "host/progress_scope.h"
#include "host/sheetcast.h"
#include "host/xls_option.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

using namespace cf::host;

namespace {

// The pages a print selects when the host names none.
constexpr char kAllPages[] = "1-999999";

// The progress dialogs' captions.
constexpr char16_t kSavingCaption[] = u"< ファイルに保存中 >";
constexpr char16_t kPreparingCaption[] = u"< 処理中 >";
constexpr char16_t kPrintingCaption[] = u"< 印刷中 >";
constexpr char16_t kLoadingCaption[] = u"読み込み中...";

// Copies a file over a target: the bytes go into a new file beside the
// target, which replaces it only when every byte was written. False leaves
// the target as it was.
bool CopyFileOver(const std::string& source, const std::string& target) {
  int in = -1;
  uint64_t size = 0;
  if (cf::OpenFileForReading(source, in, size) != cf::FileReadOpen::Ok) return false;
  cf::AtomicFileWriter out;
  bool ok = out.Begin(target);
  std::vector<char> buffer(size_t{1} << 20);
  for (uint64_t done = 0; ok && done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
    ok = cf::ReadAt(in, done, buffer.data(), n) && cf::WriteAll(out.Descriptor(), buffer.data(), n);
    done += n;
  }
  close(in);
  return ok && out.Commit();  // an uncommitted file is removed with the writer
}

// Sets a flag for the life of the scope, cleared however the scope is left.
class FlagScope {
 public:
  explicit FlagScope(LONG& flag) : m_flag(flag) { m_flag = 1; }
  ~FlagScope() { m_flag = 0; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  LONG& m_flag;
};

}  // namespace

// ---------------------------------------------------------------------------
// What a run through the workbook automation reads

const PageRecord* CSheetcast::GetPageRecord(LONG index) {
  return index >= 0 && index < m_pageCount ? m_pages.GetAt(index) : nullptr;
}

void CSheetcast::GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) {
  if (sheet) *sheet = m_defaultSheet;
  if (column) *column = m_defaultCellColumn;
  if (row) *row = m_defaultCellRow;
}

bool CSheetcast::WantsProgressDialog() { return m_option && m_option->ProgressDialog(); }

// ---------------------------------------------------------------------------
// The page books and the view

int CSheetcast::WritePageBooks() {
  int first = 0;
  for (LONG i = 0; i < m_pageCount; ++i) {
    PageRecord& record = *m_pages.GetAt(i);
    if (record.BookID == 0) continue;
    int err = m_engine->SelectBook(record.BookID);
    if (err == 0) err = m_engine->CloseBook(1);  // closed even when the write failed
    record.BookID = 0;
    if (first == 0) first = err;
  }
  return first;
}

void CSheetcast::ReloadView() {
  int32_t page = 0;
  m_view->GetPage(&page);
  m_view->BeginLoad();
  for (LONG i = 0; i < m_pageCount; ++i) {
    const PageRecord& r = *m_pages.GetAt(i);
    m_view->LoadSheet(r.FileName.c_str(), r.SheetName.c_str(), -1, r.Page.c_str(), r.BookID);
  }
  m_view->EndLoad();
  m_view->SetPage(page);
}

HRESULT CSheetcast::LoadView() {
  if (m_viewLoaded) return 0;
  // The Excel mode shows the pages as the automation joins them.
  const bool fromWorkFile = m_excelMode && !Busy();
  if (fromWorkFile) {
    if (const int err = WritePageBooks()) return err;
    if (const int err = m_excel->MergePagesToWorkFile(kPreparingCaption, m_fileVersion)) return err;
  }
  m_view->BeginLoad();
  // Progress is reported per page from the page count the option names on.
  const bool stepped = m_viewProgressCount != -1 && m_viewProgressCount <= m_pageCount;
  ProgressDialogScope dialog(*m_window, *this);
  if (stepped) {
    m_stop = 0;
    if (WantsProgressDialog() && !dialog.Open(kLoadingCaption)) {
      m_view->EndLoad();
      return E_FAIL;
    }
  }
  for (LONG i = 0; i < m_pageCount; ++i) {
    if (stepped) {
      OnProgress(2, i + 1, m_pageCount, &m_stop);
      if (m_stop) {
        dialog.Close();
        m_view->EndLoad();
        return errCancel;
      }
    }
    const PageRecord& r = *m_pages.GetAt(i);
    if (fromWorkFile) {
      m_view->LoadSheet(m_workFile.c_str(), r.SheetName.c_str(), i, r.Page.c_str(), 0);
    } else {
      m_view->LoadSheet(r.FileName.c_str(), r.SheetName.c_str(), -1, r.Page.c_str(), r.BookID);
    }
  }
  m_view->EndLoad();
  for (LONG i = 0; i < m_pageCount; ++i) {
    int32_t count = 0;
    m_view->GetPageCount(i, &count);
    m_pages.GetAt(i)->PageCount = count;
  }
  dialog.Close();
  m_viewLoaded = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// The outputs

HRESULT CSheetcast::OutFile(BSTR fileName, LONG fileType) {
  try {
    // The target first: no file can be named by a null, empty or cut name,
    // nor by a text no path of this system spells.
    std::u16string name;
    if (!ReadBoundedText(fileName, kMostPathUnits, name) || name.empty()) return Report(errParam);
    const std::string target = cf::U8(name);
    if (cf::U16(target) != name) return Report(errParam);
    if (Busy()) return Report(errNowPrint);
    if (m_pageCount == 0) return Report(errStartOut);
    m_stop = 0;
    // Canvas drawings are taken from the view while the pages are joined:
    // it must hold the pages as they are now.
    int32_t canvases = 0;
    m_view->GetCanvasCount(&canvases);
    if (canvases != 0) ReloadView();
    if (const int err = WritePageBooks()) return Report(static_cast<ULONG>(err));
    HRESULT result = m_excel->MergePagesToWorkFile(kSavingCaption, fileType);
    if (result == 0 && (m_workFile.empty() || !CopyFileOver(cf::U8(m_workFile), target))) result = errSaveAbort;
    // Only a joined file that reached the target is kept for later outputs.
    if (result != 0) RenewWorkFile(false);
    return Report(static_cast<ULONG>(result));
  } catch (...) {
    return Report(errAppError);
  }
}

HRESULT CSheetcast::OutPreView(LONG x, LONG y, LONG width, LONG height, LONG zoom) {
  if (!m_view->HasPrinter()) return Report(errNotPrinter);
  if (Busy()) return Report(errNowPrint);
  try {
    m_stop = 0;
    HRESULT result = m_pageCount == 0 ? errStartOut : LoadView();
    if (result == 0) {
      // In control mode the preview is drawn inside the control's window.
      const WindowHandle window = m_window->Handle();
      result = m_objectMode == 1 && window ? m_view->ViewWindow(zoom, window)
                                           : m_view->ViewDialog(zoom, x, y, width, height, window);
    }
    return Report(static_cast<ULONG>(result));
  } catch (...) {
    return Report(errAppError);
  }
}

HRESULT CSheetcast::OutDoPrint(const char* documentName, const char* pages, LONG copies) {
  if (!m_view->HasPrinter()) return Report(errNotPrinter);
  if (Busy()) return Report(errNowPrint);
  try {
    std::string document, range;
    if (!ReadBoundedText(documentName, kMostPrintTextBytes, document) ||
        !ReadBoundedText(pages, kMostPrintTextBytes, range))
      return Report(errParam);
    if (range.empty()) range = kAllPages;
    const CPageRange selection(range);
    if (selection.Error()) return Report(static_cast<ULONG>(selection.Error()));

    // The print runs busy; the flag is down again before the result is
    // reported, so that the host's error handler may call the control.
    HRESULT result = m_pageCount == 0 ? errStartOut : 0;
    {
      const FlagScope busy(m_busy);
      m_stop = 0;
      m_printJob.printedPages = 0;
      m_printJob.selectedPages = selection.Selected(m_totalPageCount);
      if (copies < 1) {
        int32_t viewCopies = 1;
        m_view->GetCopy(&viewCopies);
        copies = viewCopies;
      }
      if (result == 0 && m_calcPage) result = LoadView();
      if (m_excelMode && result == 0) {
        int32_t all = 0;
        m_view->GetAllPage(&all);
        m_printJob.viewTotalPages = all;
        m_printJob.pageRange = range;
        m_printJob.documentName = document;
        m_printJob.copies = std::max<LONG>(copies, 1);
        result = WritePageBooks();
        if (result == 0) {
          result = m_excel->RunExcelSession(kPrintingCaption, true);
          if (result == errSaveStop) result = errPrintStop;
          if (result == errSaveAbort) result = errPrintAbort;
        }
        m_printJob.viewTotalPages = 0;
      } else {
        if (result == 0 && !m_calcPage) result = LoadView();
        if (result == 0) result = m_view->ViewPrint(documentName, range.c_str(), copies);
        if (result == 0 && m_stop) result = errPrintStop;
      }
    }
    // A job that could not start (222) or end (223) is a failed print.
    return Report(static_cast<ULONG>(result));
  } catch (...) {
    return Report(errAppError);
  }
}
