// The server's test kit: what a test of its clients sets before they create
// the application (the version text, failures to inject) and reads after
// (the journal of calls and of print jobs). Process-wide and guarded, as the
// clients create the application themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace cf::excelapp {

// The version text applications made from now on answer ("16.0" unless set).
void SetVersionText(std::u16string_view text);
std::u16string VersionText();

// The `nth` call (1-based, counted from now) of `member` ("Worksheet.Copy",
// "Application.Quit": the object's kind and the member, without regard to
// case) fails with `result`, nothing done.
void FailMember(std::u16string_view member, int nth, HRESULT result);

// One call that reached the server.
struct CallRecord {
  std::u16string member;  // "Workbooks.Open"
  WORD flags = 0;
  HRESULT result = S_OK;
};
// One PrintOut, with the page setup as it stood.
struct PrintRecord {
  std::u16string book;
  std::u16string sheet;
  LONG from = 0, to = 0, copies = 1;
  bool preview = false;
  std::u16string printer;
  LONG firstPageNumber = 1;
  bool firstPageNumberSet = false;  // false: automatic
  std::u16string leftHeader, centerHeader, rightHeader, leftFooter, centerFooter, rightFooter;
};

std::vector<CallRecord> Calls();
std::vector<PrintRecord> Prints();
// Empties the journal, forgets the failures and sets the version back.
void ResetTestKit();

// For the server: a call of `member` is about to run. True with *result
// when an injected failure answers it instead.
bool InjectedFailure(std::u16string_view member, HRESULT& result);
void RecordCall(std::u16string_view member, WORD flags, HRESULT result);
void RecordPrint(PrintRecord record);

}  // namespace cf::excelapp
