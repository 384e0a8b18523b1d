// What the preview and print dialogs ask of the control that owns the view:
// saving the report as a workbook, printing it with the choices of the
// print dialog, its messages and options. The control's view owner offers
// it when it implements this interface too; without it the dialogs print
// through the view itself and cannot save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace cf::render::ui {

class IPreviewHost {
 public:
  virtual ~IPreviewHost() = default;
  // Writes the report to a workbook file (version 2007): S_OK or the error.
  virtual HRESULT OutFile(std::u16string_view path, int32_t version) = 0;
  // Prints the report: the document name, the page choice and the copies.
  virtual HRESULT OutDoPrint(std::string_view documentName, std::string_view pages, int32_t copies) = 0;
  // The message of the last error.
  virtual std::u16string ErrorMessage() = 0;
  // True when the last long work was stopped by the user.
  virtual bool GetStopStatus() = 0;
  // Whether the print menu offers the printer's own settings.
  virtual bool GetPrintPropButton() = 0;
  virtual bool GetExcelMode() = 0;
  virtual void SetExcelMode(bool on) = 0;
  virtual std::string GetDocumentName() = 0;
  // The generation of the workbook program that can save and print through
  // it (0: none): saving and printing through it need 12 or later.
  virtual int32_t GetExcelVersion() = 0;
};

}  // namespace cf::render::ui
