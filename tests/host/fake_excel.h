// The workbook automation of the control's tests, in place of the real
// join: a join of one page copies its page workbook to the work file, a
// join of more pages fails (216); a print prints nothing. Each run steps
// its progress once per page through the control (so a host's progress
// procedure can stop it) and can be scripted to stop or abort at a page,
// or to find no automation server (202).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_errors.h"
#include "host/excel_seam.h"
#include "host/sheetcast_interface.h"
#include "platform/win/text.h"

namespace cf::test {

class FakeExcel final : public host::IExcelSeam {
 public:
  // A factory that makes one fake and points `made` at it.
  static host::ExcelSeamFactory Factory(FakeExcel** made) {
    return [made](host::IExcelRunHost& host) {
      auto fake = std::make_unique<FakeExcel>(host);
      if (made) *made = fake.get();
      return fake;
    };
  }

  explicit FakeExcel(host::IExcelRunHost& host) : IExcelSeam(host) {}

  int RunExcelSession(std::u16string_view caption, bool print) override {
    runs.push_back(std::string(print ? "print " : "join ") + U8(caption));
    LONG& stop = m_host.StopFlag();
    LONG& abort = m_host.AbortFlag();
    stop = 0;
    abort = 0;
    if (noServer) return errNotExcel;
    if (print) printJobs.push_back(m_host.PrintJob());
    const LONG pages = m_host.GetPageCount();
    bool ok = true;
    for (LONG i = 0; i < pages && ok; ++i) {
      m_host.Control().OnProgress(print ? 1 : 2, i + 1, pages, &stop);
      if (i + 1 == stopAtPage) stop = 1;
      if (i + 1 == abortAtPage) m_host.Control().Abort();  // as a host's progress procedure may
      ok = stop == 0 && abort == 0;
    }
    if (ok && !print) ok = pages == 1 && CopyPage();
    int result = ok ? 0 : errSaveAbort;
    if (stop) result = errSaveStop;
    return result;
  }

  void Abort() override {
    ++aborts;
    m_host.AbortFlag() = 1;
  }

  // How it answers.
  bool noServer = false;
  LONG stopAtPage = 0;   // 1-based; 0: never
  LONG abortAtPage = 0;  // 1-based; 0: never
  // What it was asked.
  std::vector<std::string> runs;  // "join <caption>" or "print <caption>"
  std::vector<host::ExcelPrintJob> printJobs;
  int aborts = 0;

 private:
  bool CopyPage() {
    const PageRecord* page = m_host.GetPageRecord(0);
    const std::u16string& work = m_host.GetWorkFile();
    if (!page || work.empty()) return false;
    std::ifstream in(U8(page->FileName), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    std::ofstream out(U8(work), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
  }
};

}  // namespace cf::test
