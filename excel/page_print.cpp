// The print: each page workbook opened, recalculated, its canvas pictures
// pasted, then every report page of it inside the print range printed by a
// PrintOut of its own, numbered on from the pages before it, with the
// header and footer codes for the page total and the file name written out.
#include <algorithm>
#include <string>

#include "excel/excel_run.h"
#include "excel/excel_wrappers.h"
#include "platform/win/text.h"

namespace cf::excel {

namespace {

constexpr char16_t kFileNameText[] = u"(FileName)";

// The application's section codes: left, centre, right.
int SectionOf(char16_t code) {
  switch (code) {
    case u'L': return 0;
    case u'C': return 1;
    case u'R': return 2;
    default: return -1;
  }
}

// Cut to `most` units, never between the halves of a surrogate pair.
void CutTo(std::u16string& text, size_t most) {
  if (text.size() <= most) return;
  size_t cut = most;
  if (cut > 0 && text[cut] >= 0xDC00 && text[cut] <= 0xDFFF) --cut;
  text.resize(cut);
}

}  // namespace

HeadFootSections SplitHeadFoot(std::u16string_view text, LONG total) {
  const std::u16string digits = cf::U16(std::to_string(total));
  HeadFootSections out;
  std::u16string* sections[3] = {&out.left, &out.center, &out.right};
  bool seen[3] = {false, false, false};
  // Text before the first section code belongs to the centre, as a text
  // without any code does; after a repeated code it goes nowhere.
  std::u16string leading;
  std::u16string* into = &leading;
  std::u16string discard;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'&' || i + 1 == text.size()) {
      *into += c;
      continue;
    }
    const char16_t code = text[++i];
    if (const int section = SectionOf(code); section >= 0) {
      into = seen[section] ? &discard : sections[section];
      seen[section] = true;
    } else if (code == u'N' || code == u'n') {
      *into += digits;
    } else if (code == u'F' || code == u'f') {
      *into += kFileNameText;
    } else {
      // "&&" (a literal ampersand) and every other code stay for the application.
      *into += u'&';
      *into += code;
    }
  }
  if (!leading.empty()) out.center.insert(0, leading);
  for (std::u16string* section : sections) CutTo(*section, kMostSectionUnits);
  return out;
}

bool NextPrintPage(const PrintPageQuery& query, LONG& pageNumber, PrintPageStep& step) {
  const int64_t end = std::min<int64_t>(query.total, int64_t{query.pagesBefore} + query.pagesHere);
  int64_t page = pageNumber;
  for (;; ++page) {
    if (page > end) return false;
    if (query.inPrintRange && query.inPrintRange(static_cast<LONG>(page))) break;
  }
  // The local-th sheet page of the page list is the one printed; a list
  // that names fewer pages ends the workbook's print.
  const int64_t local = page - query.pagesBefore;
  int64_t seen = 0;
  int64_t from = 1;
  for (;; ++from) {
    if (from > query.pageListHighest) return false;
    if (query.inPageList && query.inPageList(static_cast<LONG>(from)) && ++seen == local) break;
  }
  pageNumber = static_cast<LONG>(page);
  step.from = static_cast<LONG>(from);
  step.to = step.from;
  step.firstPageNumber = static_cast<LONG>(page - from + 1);
  step.copies = query.copies;
  return true;
}

int CExcelRun::PrintPageBooks(CExcelApplication& application) {
  if (!application.SetDisplayAlerts(0)) return 0;
  CExcelWorkbooks* books = application.GetWorkbooks();
  // Every workbook still open is closed; after an abort there are none.
  auto fail = [&]() {
    if (CExcelWorkbooks* open = application.GetWorkbooks()) open->Close();
    return 0;
  };
  if (!books) return fail();
  const LONG pageCount = m_site.GetPageCount();
  const LONG viewTotal = m_site.GetViewTotalPages();
  const LONG total = viewTotal != 0 ? viewTotal : m_site.GetReportTotalPages();
  LONG pagesBefore = 0;
  for (LONG i = 0; i < pageCount; ++i) {
    LONG pageNumber = pagesBefore + 1;
    m_site.OnProgress(kProgressFile, i + 1, pageCount);
    if (Halted()) return fail();
    RunPage page;
    if (!m_site.GetPage(i, page)) return fail();
    CExcelWorkbook* book = books->Open(page.fileName);
    if (!book) return fail();
    application.CalculateFull();
    if (!book->GetSheetByName(page.sheetName)->Select(1)) return fail();
    CExcelSheet* active = book->GetActiveSheet();
    if (!active) return fail();
    if (!PastePictures(i, active)) return fail();

    PrintPageQuery query;
    query.total = total;
    query.pagesBefore = pagesBefore;
    query.pagesHere = page.pageCount != 0 ? page.pageCount : 1;
    query.copies = m_site.GetCopies();
    query.inPrintRange = [this](LONG p) { return m_site.InPrintRange(p); };
    query.inPageList = [this, i](LONG p) { return m_site.InPageList(i, p); };
    query.pageListHighest = m_site.PageListHighest(i);
    // The header and footer are the workbook's: read once, at its first page.
    bool headFootRead = false;
    HeadFootSections header, footer;
    for (;;) {
      m_site.OnProgress(kProgressFile, i + 1, pageCount);
      if (Halted()) return fail();
      m_site.PumpMessages();
      if (Aborted()) return fail();
      PrintPageStep step;
      if (!NextPrintPage(query, pageNumber, step)) break;
      ++pageNumber;
      if (!active->GetPageSetup()->SetFirstPageNumber(step.firstPageNumber)) return fail();
      if (!headFootRead) {
        std::u16string headerText, footerText;
        m_site.GetHeadFoot(i, headerText, footerText);
        if (Aborted()) return fail();
        header = SplitHeadFoot(headerText, total);
        footer = SplitHeadFoot(footerText, total);
        headFootRead = true;
      }
      CExcelPageSetup* setup = active->GetPageSetup();
      setup->SetLeftHeader(header.left);
      setup->SetCenterHeader(header.center);
      setup->SetRightHeader(header.right);
      setup->SetLeftFooter(footer.left);
      setup->SetCenterFooter(footer.center);
      setup->SetRightFooter(footer.right);
      const std::u16string printer = m_site.GetPrinterName();
      if (Aborted()) return fail();
      // A page the application refused is a failed print, and is not counted.
      if (!active->PrintOut(step.from, step.to, step.copies, 0, printer)) return fail();
      LONG& printed = m_site.PrintedPages();
      ++printed;
      m_site.OnProgress(kProgressPrint, printed, viewTotal != 0 ? viewTotal : m_site.GetSelectedPages());
      if (Aborted()) return fail();
    }
    if (!book->Close(0)) return fail();
    books->Discard(book);
    pagesBefore += query.pagesHere;
  }
  return books->Close() ? 1 : 0;
}

}  // namespace cf::excel
