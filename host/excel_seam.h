// The control's way to a spreadsheet program's automation: joining the
// page workbooks of a report run into one workbook (the work file) and
// printing them through it. The control gets its seam from a factory, so
// that the workbook-automation layer plugs in the real join and the
// control's tests a fake one.
//
// A run returns 0 on success, 202 when no automation server of version 12
// or later can be had, 216 when the join, the print or the server's end
// failed or the run was aborted, 214 when the stop flag is set (tested
// last, so a stop wins over a failure); E_FAIL when the progress dialog was
// asked for and no window could be made for it. The print caller turns 214
// into 218 and 216 into 219.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/control_site.h"
#include "host/page_record.h"
#include "platform/win/types.h"

struct ISheetcast;

namespace cf::host {

// What a print through the automation server prints, as the control sets
// it before the run and the run's page steps count it.
struct ExcelPrintJob {
  std::string pageRange;     // the pages to print, "1-999999" for all
  std::string documentName;  // the print job's name (empty: none)
  LONG copies = 1;
  LONG selectedPages = 0;   // the pages the range selects
  LONG printedPages = 0;    // the pages printed so far
  LONG viewTotalPages = 0;  // the view's page count, 0 when it was not loaded
};

// What a run reads and writes of its control. Everything stays the
// control's; the run borrows it for its duration.
class IExcelRunHost {
 public:
  // The report run's pages (null outside 0 .. count - 1) and the template
  // its books were opened from (empty for new books).
  virtual LONG GetPageCount() = 0;
  virtual const PageRecord* GetPageRecord(LONG index) = 0;
  virtual const std::u16string& GetTemplatePath() = 0;
  // The file version of the pages (2007 for the format written).
  virtual LONG GetFileVersion() = 0;
  // The sheet (1-based) and cell (1-based column and row) the joined
  // workbook opens at.
  virtual void GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) = 0;
  // The work file the join saves into: its path, and a new one (the old
  // file deleted; with makeNew an empty file of a new name in the run
  // folder, else none).
  virtual const std::u16string& GetWorkFile() = 0;
  virtual const std::u16string& RenewWorkFile(bool makeNew) = 0;
  // The file type of the output being written, 0 when none.
  virtual void SetOutputFileType(LONG type) = 0;
  // The control's stop and abort flags: a progress step that asks to stop
  // sets the stop flag (ISheetcast::OnProgress keeps it), Abort the abort
  // flag.
  virtual LONG& StopFlag() = 0;
  virtual LONG& AbortFlag() = 0;
  // The print a run in print mode does.
  virtual ExcelPrintJob& PrintJob() = 0;
  // The ProgressDialog option, and the control's window the dialog opens over.
  virtual bool WantsProgressDialog() = 0;
  virtual IControlWindow& ControlWindow() = 0;
  // The control itself: its progress step, progress window, engine and view.
  virtual ISheetcast& Control() = 0;

 protected:
  ~IExcelRunHost() = default;
};

class IExcelSeam {
 public:
  virtual ~IExcelSeam() = default;
  // One run on the control's page workbooks: the join into the work file
  // (print false) or the print (print true). The caption is the progress
  // dialog's.
  virtual int RunExcelSession(std::u16string_view caption, bool print) = 0;
  // Records the file type, takes a new work file name (deleting the empty
  // file the name maker made, as the join creates it anew) and runs the
  // join; a result other than 0 sets the file type back to 0.
  virtual int MergePagesToWorkFile(std::u16string_view caption, LONG fileType);
  // Stops a run in progress (from a progress step or a message the run
  // pumps); nothing without one.
  virtual void Abort() = 0;

 protected:
  explicit IExcelSeam(IExcelRunHost& host) : m_host(host) {}
  IExcelRunHost& m_host;
};

using ExcelSeamFactory = std::function<std::unique_ptr<IExcelSeam>(IExcelRunHost& host)>;

// The seam a control gets unless its maker names another: the workbook
// automation's run (MakeExcelAutomationSeam). Without an automation server
// of version 12 or later in the class table every run gives 202.
std::unique_ptr<IExcelSeam> MakeDefaultExcelSeam(IExcelRunHost& host);
std::unique_ptr<IExcelSeam> MakeExcelAutomationSeam(IExcelRunHost& host);

}  // namespace cf::host
