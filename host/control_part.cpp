// The sub-objects' way to their control.
#include "host/control_part.h"

#include "host/sheetcast_interface.h"

namespace cf::host {

void HoldControl(ISheetcast* control) {
  if (control) control->AddRef();
}

void LetGoOfControl(ISheetcast* control) {
  if (control) control->Release();
}

// The pointer starts null and the result of GetXlsObject is not checked, so a control that hands
// out no engine gives null, which Forward answers with CO_E_OBJNOTCONNECTED.
IXlsObject* EngineOf(ISheetcast* control) {
  IXlsObject* engine = nullptr;
  if (control) control->GetXlsObject(&engine);
  return engine;
}

HRESULT ReportTo(ISheetcast* control, ULONG err) { return control ? control->SetErrorNo(err) : CO_E_OBJNOTCONNECTED; }

}  // namespace cf::host
