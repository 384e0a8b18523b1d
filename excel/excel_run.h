// One run of the spreadsheet application on behalf of the control: started
// under the process-wide lock, refused below version 12, then either the
// join of the report's page workbooks into one output workbook (the work
// file) or the print of the page workbooks one report page at a time, and
// quit. Everything the run needs of its control comes through
// IExcelRunSite, so that this layer knows nothing of the host.
//
// A host may abort the run from a progress step or from a message a step
// pumps. Aborting closes the application's workbooks and quits it, which
// deletes every wrapper reached through it; the join and the print look at
// the abort flag after every such step and leave without touching a
// wrapper they held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

class CExcelApplication;
class CExcelSheet;

namespace cf::excel {

// The run's outcomes.
inline constexpr int kRunOk = 0;
inline constexpr int kRunNoApplication = 202;  // none, or older than version 12
inline constexpr int kRunStopped = 214;        // the stop flag was set
inline constexpr int kRunFailed = 216;         // a checked step failed, or the run was aborted

// The oldest application version the join and the print accept, and the
// oldest workbook format year.
inline constexpr int kLeastVersion = 12;
inline constexpr LONG kLeastFormatYear = 2007;

// How long the run waits for the process-wide lock around the start.
inline constexpr DWORD kStartLockWaitMs = 5000;

// The progress kinds the run reports.
inline constexpr LONG kProgressPrint = 1;
inline constexpr LONG kProgressFile = 2;

// One page of the run: its page workbook, the sheet in it, and the sheet
// pages it prints (0 counts as one).
struct RunPage {
  std::u16string fileName;
  std::u16string sheetName;
  LONG pageCount = 0;
};

// What the site says of a canvas picture asked for.
enum class CanvasPicture {
  kNone,        // the page has no picture of that number: the last was passed
  kOnClipboard, // the picture is on the clipboard, its place filled in
  kUnloadable,  // the picture exists but cannot be made: skip it
};

// Where a pasted canvas picture goes: the anchor cell (1-based) and the
// offset from its top-left corner and the size, in points.
struct CanvasPlace {
  LONG column = 0, row = 0;
  double left = 0, top = 0, width = 0, height = 0;
};

// What a run reads and asks of its control; everything stays the site's.
class IExcelRunSite {
 public:
  // ---- The pages
  virtual LONG GetPageCount() = 0;
  // False for an index outside 0 .. count - 1.
  virtual bool GetPage(LONG index, RunPage& page) = 0;
  // The template workbook; empty, or beginning with the code 1, for a
  // template that is no file (the first page workbook stands in for it).
  virtual std::u16string GetTemplatePath() = 0;
  // The workbook format year of the pages (2007 for the format written).
  virtual LONG GetFormatYear() = 0;
  // The sheet (1-based) and the cell (1-based) the joined workbook opens at.
  virtual void GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) = 0;
  // The file the join saves into.
  virtual std::u16string GetWorkFile() = 0;

  // ---- Flags, progress and the lock
  virtual LONG& StopFlag() = 0;
  virtual LONG& AbortFlag() = 0;
  // The control's progress step: it may set the stop flag and may abort.
  virtual void OnProgress(LONG kind, LONG count, LONG total) = 0;
  // The process-wide lock: true only when it was taken.
  virtual bool Lock(DWORD timeoutMs) = 0;
  virtual void Unlock() = 0;
  // Dispatches the thread's waiting messages (which may abort the run).
  virtual void PumpMessages() = 0;

  // ---- Canvas pictures (each call pumps first)
  virtual CanvasPicture GetCanvasPicture(LONG page, LONG picture, CanvasPlace& place) = 0;
  // Lets go of the last picture handed over; at the run's end.
  virtual void ReleaseCanvasPicture() = 0;

  // ---- The print
  virtual LONG GetCopies() = 0;
  // The view's page total, 0 when the view counted none; the report's.
  virtual LONG GetViewTotalPages() = 0;
  virtual LONG GetReportTotalPages() = 0;
  // The report pages the print range selects, and the printed-page counter.
  virtual LONG GetSelectedPages() = 0;
  virtual LONG& PrintedPages() = 0;
  // Whether a report page lies in the print range.
  virtual bool InPrintRange(LONG reportPage) = 0;
  // Whether a sheet page of page `index` lies in its page-range list, and
  // the highest sheet page that list names (0 for none; an open end gives
  // the most a LONG holds).
  virtual bool InPageList(LONG index, LONG sheetPage) = 0;
  virtual LONG PageListHighest(LONG index) = 0;
  // The printer the pages go to (pumps first).
  virtual std::u16string GetPrinterName() = 0;
  // The header and footer of page `index`'s sheet as its page workbook
  // holds them; empty texts when they cannot be read (pumps first).
  virtual void GetHeadFoot(LONG index, std::u16string& header, std::u16string& footer) = 0;

 protected:
  ~IExcelRunSite() = default;
};

// The run, one per control.
class CExcelRun {
 public:
  explicit CExcelRun(IExcelRunSite& site) : m_site(site) {}
  CExcelRun(const CExcelRun&) = delete;
  CExcelRun& operator=(const CExcelRun&) = delete;

  // The join (print false) or the print: kRunOk, kRunNoApplication,
  // kRunStopped or kRunFailed. Clears the stop and abort flags first.
  int Run(bool print);
  // Ends a run in progress: the abort flag set, every workbook closed when
  // a join holds them, the application quit. Nothing without a run.
  void Abort();
  // True from the join's start until it ends; cleared by every failure
  // exit and by Abort.
  bool Joining() const { return m_joining; }

  // The two pieces of work, on a started application: 1 on success, 0 on
  // a failure or a stop. Public for the tests that drive them alone.
  int MergePageBooks(CExcelApplication& application);
  int PrintPageBooks(CExcelApplication& application);

 private:
  // The stop or abort flag is set: the work leaves.
  bool Halted() const;
  // True when the run was aborted: every wrapper it held is gone.
  bool Aborted() const;
  // Pastes the canvas pictures of page `page` onto `sheet`: false on a
  // stop or an abort (the caller then touches no wrapper).
  bool PastePictures(LONG page, CExcelSheet* sheet);

  IExcelRunSite& m_site;
  CExcelApplication* m_application = nullptr;  // between the start and the end
  bool m_joining = false;
};

// The numbered form of a sheet name: "Name (n)" when that fits 31
// characters, else the name cut so that the name and " (n)" make exactly 31.
std::u16string MakeNumberedSheetName(std::u16string_view name, int number);

// The three sections of a header or footer text for the application, the
// total's digits in place of "&N" and "(FileName)" in place of "&F" (either
// case); "&&" is a literal ampersand, read in pairs. A section is the text
// after its first "&L", "&C" or "&R" up to the next of those codes; text
// before the first code, or a text without one, goes to the centre. Each
// section is cut to kMostSectionUnits characters.
struct HeadFootSections {
  std::u16string left, center, right;
};
inline constexpr size_t kMostSectionUnits = 511;
HeadFootSections SplitHeadFoot(std::u16string_view text, LONG total);

// What NextPrintPage reads of one page workbook and the print.
struct PrintPageQuery {
  LONG total = 0;        // the view's page total when not 0, else the report's
  LONG pagesBefore = 0;  // report pages of the page workbooks before this one
  LONG pagesHere = 1;    // this workbook's page count (0 counts as one)
  LONG copies = 1;
  std::function<bool(LONG)> inPrintRange;  // of a report page
  std::function<bool(LONG)> inPageList;    // of a sheet page of this workbook
  LONG pageListHighest = 0;                // the highest sheet page of the list
};
// One PrintOut: the sheet page (from = to), the number the application
// gives it, and the copies.
struct PrintPageStep {
  LONG firstPageNumber = 0;
  LONG from = 0, to = 0;
  LONG copies = 1;
};
// The next report page of this workbook at or after `pageNumber` that the
// print range selects: true with the step filled and `pageNumber` moved to
// that page; false when none is left (also when the workbook's page list
// names fewer pages than it should).
bool NextPrintPage(const PrintPageQuery& query, LONG& pageNumber, PrintPageStep& step);

}  // namespace cf::excel
