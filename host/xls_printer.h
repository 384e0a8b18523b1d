// The printer object (IXlsPrinter): the print quality, colour mode, duplex
// mode and copies of the next printout made without a spreadsheet program.
// It keeps none of them: they live in the view, which applies them when it
// prints; each call is passed on unchanged.
#pragma once

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "platform/com/dispatch_table.h"
#include "render/view/view_services.h"

struct ISheetcast;

namespace cf::host {
extern const DispatchInterface kXlsPrinterInterface;
}

class CXlsPrinter final : public cf::host::ControlPart<IXlsPrinter, cf::host::kXlsPrinterInterface> {
 public:
  static cf::ComPtr<CXlsPrinter> Create(ISheetcast* owner);
  void Detach() {
    ControlPart::Detach();
    m_view = nullptr;
  }

  HRESULT get_PrintQuality(LONG* value) override;
  HRESULT put_PrintQuality(LONG value) override;
  HRESULT get_ColorMode(LONG* value) override;
  HRESULT put_ColorMode(LONG value) override;
  HRESULT get_Duplex(LONG* value) override;
  HRESULT put_Duplex(LONG value) override;
  HRESULT put_Copies(LONG value) override;

 private:
  explicit CXlsPrinter(ISheetcast* owner) : ControlPart(owner) {}
  // The view, fetched from the control on first use and kept.
  IReportView* View();

  IReportView* m_view = nullptr;
};
