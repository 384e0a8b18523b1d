// The report run: a start (a template file, an embedded template or new
// books), then pages, each its own page workbook in a private temporary
// file opened through the engine, band by band where asked; the page list,
// the work file and the sheet names of the pages.
//
// A page is committed only when its book is open: a page that fails to
// begin leaves no file, no count and no open book behind. A band run is
// judged by the bands started, and PageEnd ends it, so that a second
// PageEnd changes nothing.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/engine_errors.h"
#include "engine/xls_object.h"
#include "foundation/temp_file.h"
#include "host/host_texts.h"
#include "host/module.h"
#include "host/page_range.h"
#include "host/sheetcast.h"
#include "host/text_convert.h"
#include "host/xls_page.h"
#include "host/xls_save.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

using namespace cf::host;

namespace {

LONG AddCapped(LONG total, LONG more) {
  return static_cast<LONG>(std::min<int64_t>(INT_MAX, int64_t{total} + std::max<LONG>(more, 0)));
}

}  // namespace

// ---------------------------------------------------------------------------
// The page list and the work file

bool CSheetcast::EngineHasBook() const { return m_engine->IsBookOpen(); }

void CSheetcast::ClearPages() {
  for (LONG i = 0; i < m_pageCount; ++i) {
    PageRecord& record = *m_pages.GetAt(i);
    if (record.BookID != 0) {
      // The file goes next: the book is closed without being written.
      if (m_engine->SelectBook(record.BookID) == 0) m_engine->CloseBook(0);
      record.BookID = 0;
    }
    if (!record.FileName.empty()) cf::RemoveFile(cf::U8(record.FileName));
  }
  m_pageCount = 0;
  m_outputFileType = 0;
  m_viewLoaded = 0;
  m_band = BandState{};
}

const std::u16string& CSheetcast::RenewWorkFile(bool makeNew) {
  if (!m_workFile.empty()) cf::RemoveFile(cf::U8(m_workFile));
  m_workFile.clear();
  if (makeNew) {
    const ProcessLockStep lock;  // the name is taken with or without it
    m_workFile = cf::U16(MakeTempFileName());
  }
  return m_workFile;
}

void CSheetcast::ResetRun() {
  m_totalPageCount = 0;
  m_currentPageCount = 0;
  m_view->PrepareDocument(-1);
  ClearPages();
  m_keyword = u"**";
}

void CSheetcast::DropFailedBook(INT bookId) {
  if (m_engine->SelectBook(bookId) == 0) m_engine->CloseBook(0);
  // The page begun before stays the one values go to.
  if (m_pageCount > 0) {
    const INT previous = m_pages.GetAt(m_pageCount - 1)->BookID;
    if (previous != 0) m_engine->SelectBook(previous);
  }
}

// ---------------------------------------------------------------------------
// Starts

HRESULT CSheetcast::StartFile() {
  if (Busy()) return Report(errNowPrint);
  try {
    ResetRun();
    m_template = TemplateSource{false, 0, m_fileName};
    m_started = 1;
    return Report(0);
  } catch (...) {
    return Report(errAppError);
  }
}

HRESULT CSheetcast::StartEmbed(HMODULE module, const char* name) {
  if (Busy()) return Report(errNowPrint);
  try {
    ResetRun();
    if (module) {
      const ProcessLockStep lock;
      if (!lock) return Report(lock.Error());
      m_save->LoadFromResource(module, name);
    }
    const std::string& path = m_save->ExtractedFile();
    if (path.empty()) return Report(errDontEmbed);
    m_template = TemplateSource{false, 0, cf::U16(path)};
    return Report(0);
  } catch (...) {
    return Report(errAppError);
  }
}

HRESULT CSheetcast::StartCreate(LONG version) {
  if (Busy()) return Report(errNowPrint);
  try {
    ResetRun();
    // The version code: the years after 2000, or the version itself, in 8 bits.
    const LONG code = (version >= 2000 ? version - 2000 : version) & 0xFF;
    m_template = TemplateSource{true, code, {}};
    return Report(0);
  } catch (...) {
    return Report(errAppError);
  }
}

// ---------------------------------------------------------------------------
// Pages

HRESULT CSheetcast::PageBegin(BSTR sheetName, BSTR pages) {
  if (Busy()) return Report(errNowPrint);
  try {
    // The texts: given, not empty, within their bounds, the range well formed.
    std::u16string sheet, pageText;
    if (!sheetName || !pages) return Report(errParam);
    if (!ReadBoundedText(sheetName, kMostSheetNameUnits, sheet) || sheet.empty()) return Report(errParam);
    if (!ReadBoundedText(pages, kMostPageTextBytes, pageText) || pageText.empty()) return Report(errParam);
    CTextConvert convert{std::u16string_view(pageText)};
    const std::string page(convert.Ansi());
    if (convert.Failed() || page.empty() || page.size() > kMostPageTextBytes) return Report(errParam);
    const CPageRange range(page);
    if (range.Error()) return Report(range.Error());
    const LONG count = range.Count();

    m_engine->SetKeyWord(m_keyword.c_str());

    // The page book, in locals until it is open.
    const std::string file = MakeTempFileName();
    if (file.empty()) return Report(errTempCreate);
    const std::u16string fileName = cf::U16(file);
    INT book = 0;
    INT sheetIndex = 0;
    LONG fileVersion = 0;
    int result = 0;
    if (m_template.create) {
      fileVersion = m_template.versionCode < 95 ? m_template.versionCode + 2000 : m_template.versionCode;
      {
        const ProcessLockStep lock;
        if (!lock) {
          cf::RemoveFile(file);
          return Report(lock.Error());
        }
        result = m_engine->CreateBook(fileName.c_str(), fileVersion, 1, &book);
      }
      if (result == 0) result = m_engine->PutSheetName(sheet.c_str());
    } else {
      {
        const ProcessLockStep lock;
        if (!lock) {
          cf::RemoveFile(file);
          return Report(lock.Error());
        }
        result = m_engine->OpenBook(fileName.c_str(), m_template.path.c_str(), &book);
      }
      INT version = 0;
      if (result == 0) result = m_engine->GetVersion(&version);
      if (result == 0) result = m_engine->GetSheetNo(sheet.c_str(), &sheetIndex);
      if (result == 0) result = m_engine->SheetNo(sheetIndex);
      fileVersion = 2007;
    }
    if (result != 0) {
      if (book != 0) DropFailedBook(book);
      cf::RemoveFile(file);
      return Report(static_cast<ULONG>(result));
    }

    // The page is open: commit it.
    const LONG i = m_pageCount;
    *m_pages.GetAt(i) = PageRecord{fileName, sheet, page, count, book};
    m_fileVersion = fileVersion;
    m_band = BandState{};
    m_band.templateSheet = sheetIndex;
    m_currentPageCount = count;
    m_totalPageCount = AddCapped(m_totalPageCount, count);
    m_view->PrepareDocument(i);
    m_pageCount = i + 1;
    return Report(0);
  } catch (...) {
    return Report(errAppError);
  }
}

int CSheetcast::CloseBand(bool pageBreak) {
  const INT t = m_band.templateSheet;
  const bool first = m_band.bandsStarted == 1;
  int first_error = 0;
  const auto note = [&first_error](int err) {
    if (first_error == 0) first_error = err;
    return err == 0;
  };
  if (note(m_engine->SheetNo(t + 1))) {
    LONG rows = m_band.rowCount;
    if (rows == -1) {
      // Up to the last used row of the work copy, from the band's first row.
      INT x = 0, y = 0;
      rows = m_engine->GetLastPos(&x, &y, 0, 0) == 0 ? std::max<LONG>(0, y + 1 - m_band.startRow) : 0;
    }
    if (rows > 0 && note(m_engine->RowCopyEx(t + 2, m_band.startRow, m_band.destinationRow, rows)))
      m_band.destinationRow += rows;
  }
  if (pageBreak) {
    note(m_engine->SetBreak(t + 2, 0, m_band.destinationRow, 1));
    if (!first) m_totalPageCount = AddCapped(m_totalPageCount, m_currentPageCount);
  }
  note(m_engine->SheetNo(t + 2));
  m_band.inBand = 0;
  return first_error;
}

HRESULT CSheetcast::PageStart(LONG rowNo, LONG rowCount) {
  if (!EngineHasBook()) return Report(errBeginEnd);
  if (m_band.inBand) return Report(errStartNext);
  if (rowNo < 1 || !(rowCount >= 1 || rowCount == -1)) return Report(errParam);
  const INT t = m_band.templateSheet;
  const bool first = m_band.bandsStarted == 0;
  int err = 0;
  // A fresh work copy of the template sheet; before the first band also
  // the output sheet behind it.
  if (!first) err = m_engine->DelSheet(t + 1, 1);
  if (err == 0) err = m_engine->CopySheet(t, t + 1);
  if (err == 0 && first) {
    err = m_engine->CopySheet(t, t + 2);
    if (err != 0) m_engine->DelSheet(t + 1, 1);  // no work copy without its output sheet
  }
  if (err == 0) err = m_engine->SheetNo(t + 1);
  if (err != 0) return Report(static_cast<ULONG>(err));
  m_band.startRow = rowNo - 1;
  m_band.rowCount = rowCount;
  ++m_band.bandsStarted;
  m_band.inBand = 1;
  return S_OK;
}

HRESULT CSheetcast::PageNext(LONG pageBreak) {
  if (!EngineHasBook()) return Report(errBeginEnd);
  if (!m_band.inBand) return Report(errStartNext);
  if (const int err = CloseBand(pageBreak != 0)) return Report(static_cast<ULONG>(err));
  return S_OK;
}

HRESULT CSheetcast::PageEnd() {
  if (!EngineHasBook()) return Report(errBeginEnd);
  int err = 0;
  if (m_band.inBand) err = CloseBand(true);
  if (m_band.bandsStarted > 0 && m_pageCount > 0) {
    PageRecord& record = *m_pages.GetAt(m_pageCount - 1);
    const INT t = m_band.templateSheet;
    const auto note = [&err](int e) {
      if (err == 0) err = e;
      return e == 0;
    };
    // The template sheet and the work copy go; the output sheet moves to
    // their place, stays current and takes the page's name.
    if (note(m_engine->SheetNo(t)) && note(m_engine->DelSheet(t, 2)) &&
        note(m_engine->PutSheetName(record.SheetName.c_str()))) {
      INT vertical = 0, horizontal = 0;
      m_engine->GetBreakCnt(&vertical, &horizontal);
      char text[32];
      if (m_band.bandsStarted == 1 && vertical == 0) {
        std::snprintf(text, sizeof text, "%d", 1);
      } else {
        const int64_t pages = int64_t{m_band.bandsStarted} * (int64_t{vertical} + 1);
        std::snprintf(text, sizeof text, "1-%d", static_cast<int>(std::min<int64_t>(pages, INT_MAX)));
      }
      record.Page = text;
    }
  }
  // The band run is over: a second PageEnd finds nothing to do.
  const INT t = m_band.templateSheet;
  m_band = BandState{};
  m_band.templateSheet = t;
  return err != 0 ? Report(static_cast<ULONG>(err)) : S_OK;
}

HRESULT CSheetcast::SetSheetName(BSTR sheetName) {
  if (m_pageCount == 0 || !EngineHasBook()) return S_OK;
  std::u16string name;
  if (!ReadBoundedText(sheetName, kMostSheetNameUnits, name) || !IsPageSheetName(name)) return Report(errParam);
  // The sheet is renamed first; the record follows only when it was.
  if (const HRESULT err = m_engine->PutSheetName(name.c_str())) return Report(static_cast<ULONG>(err));
  m_pages.GetAt(m_pageCount - 1)->SheetName = std::move(name);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The run's state

HRESULT CSheetcast::GetStatus(LONG* inBand) { return GiveOut<LONG>(m_band.inBand ? 1 : 0, inBand); }

HRESULT CSheetcast::GetStopStatus(LONG* stopped) { return GiveOut<LONG>(m_stop ? 1 : 0, stopped); }

HRESULT CSheetcast::GetRowOffset(LONG* offset) { return GiveOut<LONG>(m_band.destinationRow - m_band.startRow, offset); }

HRESULT CSheetcast::GetFileType(LONG* value) { return GiveOut<LONG>(m_fileVersion, value); }

HRESULT CSheetcast::GetMaxPage(LONG* value) {
  const LONG viewPages = m_printJob.viewTotalPages;
  return GiveOut<LONG>(viewPages != 0 ? viewPages : m_totalPageCount, value);
}

// ---------------------------------------------------------------------------
// The end of a run: the page list discarded (writing, showing and printing
// the report: report_output.cpp).

HRESULT CSheetcast::DiscardRun(bool closePreview) {
  if (Busy()) return Report(errNowPrint);
  if (closePreview) {
    m_view->Clear();
  } else {
    m_view->PrepareDocument(-1);
  }
  ClearPages();
  RenewWorkFile(false);
  return Report(0);
}

HRESULT CSheetcast::OutCancel() { return DiscardRun(false); }

HRESULT CSheetcast::OutCancel2() { return DiscardRun(true); }

HRESULT CSheetcast::OutGetIsPrint(LONG* printing) { return GiveOut<LONG>(m_busy ? -1 : 0, printing); }

