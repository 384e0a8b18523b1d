// The work-file step every join shares, and the default seam: the run of
// the workbook automation layer.
#include "host/excel_seam.h"

#include "engine/engine_errors.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::host {

int IExcelSeam::MergePagesToWorkFile(std::u16string_view caption, LONG fileType) {
  m_host.SetOutputFileType(fileType);
  const std::u16string& work = m_host.RenewWorkFile(true);
  if (!work.empty()) cf::RemoveFile(cf::U8(work));
  const int result = RunExcelSession(caption, false);
  if (result != 0) m_host.SetOutputFileType(0);
  return result;
}

std::unique_ptr<IExcelSeam> MakeDefaultExcelSeam(IExcelRunHost& host) {
  return MakeExcelAutomationSeam(host);
}

}  // namespace cf::host
