// The test build's services: every control the C API makes takes the
// recording print document and the fake workbook automation of the host
// tests, and the C tests script the last one made.
#include "tests/capi/capi_services.h"

#include <cstdio>
#include <string>

#include "host/c_api_handles.h"
#include "tests/host/fake_excel.h"
#include "tests/host/recording_view.h"

namespace {

cf::test::RecordingView* g_view = nullptr;
cf::test::FakeExcel* g_excel = nullptr;

const bool g_installed = [] {
  cf::host::SetCApiServices(
      {cf::test::RecordingView::Factory(&g_view), cf::test::FakeExcel::Factory(&g_excel)});
  return true;
}();

}  // namespace

extern "C" {

void CfTestPrintResult(int result) {
  if (g_view) g_view->printResult = result;
}

void CfTestHasPrinter(int has) {
  if (g_view) g_view->hasPrinter = has != 0;
}

void CfTestLastViewCall(char* buffer, int capacity) {
  if (!buffer || capacity < 1) return;
  const std::string call = g_view && !g_view->calls.empty() ? g_view->calls.back() : std::string();
  std::snprintf(buffer, static_cast<size_t>(capacity), "%s", call.c_str());
}

int CfTestPrintCount(void) {
  if (!g_view) return 0;
  int n = 0;
  for (const std::string& call : g_view->calls) n += call.rfind("ViewPrint", 0) == 0 ? 1 : 0;
  return n;
}

int CfTestJoinCount(void) { return g_excel ? static_cast<int>(g_excel->runs.size()) : 0; }

}  // extern "C"
