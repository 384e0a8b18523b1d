// What the control gives the preview and print dialogs: they find it on
// the view's owner (the control) and save and print through the control's
// own paths, so that the Excel mode, the progress dialog and the control's
// error path apply as they do to a script's OutFile and OutDoPrint.
#pragma once

#include <string>
#include <string_view>

#include "render/ui/preview_host.h"

class CSheetcast;

namespace cf::host {

// A base of the control; every call goes to the control's own method.
class ControlPreviewHost : public cf::render::ui::IPreviewHost {
 public:
  HRESULT OutFile(std::u16string_view path, int32_t version) override;
  HRESULT OutDoPrint(std::string_view documentName, std::string_view pages, int32_t copies) override;
  std::u16string ErrorMessage() override;
  bool GetStopStatus() override;
  bool GetPrintPropButton() override;
  bool GetExcelMode() override;
  void SetExcelMode(bool on) override;
  std::string GetDocumentName() override;
  int32_t GetExcelVersion() override;

 private:
  CSheetcast& Control();
};

}  // namespace cf::host
