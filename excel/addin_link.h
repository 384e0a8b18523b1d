// The add-in link: the application object the add-in operations use (one
// per process), a workbook opened in it and the install and uninstall
// macros run in that workbook by their fixed names, and the add-in
// operations of the flat API.
//
// No add-in workbook ships with the component, and none is ever written to
// a temporary file and opened (whoever can replace such a file gets code
// run): the add-in operations answer 50 before anything is written.
#pragma once

#include <string_view>

#include "platform/com/dispatch.h"

namespace cf::excel {

// The error the add-in operations answer: the add-in workbook is missing.
constexpr int kAddInMissing = 50;
// The error of a workbook the link cannot open.
constexpr int kAddInNotOpened = 203;

// One add-in operation's use of the application, on the caller's stack.
class CExcelAutomation {
 public:
  // Makes the process-wide application object when there is none: from the
  // class id of generation 97, else of generation 95; the generation stays
  // 0 when neither can be made (and when the object was there already).
  CExcelAutomation();
  // Releases the workbook and quits the application (QuitExcel).
  ~CExcelAutomation();
  CExcelAutomation(const CExcelAutomation&) = delete;
  CExcelAutomation& operator=(const CExcelAutomation&) = delete;

  int GetGeneration() const { return m_generation; }
  // Opens the workbook in the application: S_OK, or E_FAIL without the
  // application or its workbooks.
  HRESULT OpenWorkbook(std::u16string_view fileName);
  // Runs "AddIN_Install" with the text (ANSI code page), or
  // "AddIN_UnInstall", through the application's macro runner. S_OK.
  HRESULT RunInstallMacro(std::string_view text);
  HRESULT RunUninstallMacro();
  // Closes the workbook unsaved: S_OK, or E_FAIL (nothing called) without one.
  HRESULT CloseWorkbook();

 private:
  HRESULT RunMacro(const char16_t* macro, const std::string_view* text);

  ComPtr<IDispatch> m_workbook;
  int m_generation = 0;
};

// Is the process-wide application object there?
bool IsExcelRunning();
// Calls "Quit" on the process-wide application object and releases it.
void QuitExcel();

// The flat API's add-in install (with the caller's text) and uninstall:
// kAddInMissing, nothing written, nothing run.
int AddInInstall(std::string_view text);
int AddInUnInstall();

}  // namespace cf::excel
