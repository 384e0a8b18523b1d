// The option object (IXlsOption): the report's settings in one automation
// interface. It keeps the progress-dialog and over-fit flags itself and
// forwards every other property to the control or, for the preview's
// display areas and save message, to the view. Flags read back as -1 or 0.
#pragma once

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "platform/com/dispatch_table.h"
#include "render/view/view_services.h"

struct ISheetcast;

namespace cf::host {
extern const DispatchInterface kXlsOptionInterface;

// The zoom a ViewZoom write stores: below -3 and 0 to 19 give 20, above
// 400 gives 400; -1, -2, -3 (the fits) and 20 to 400 pass.
LONG ClampViewZoom(LONG zoom);
}  // namespace cf::host

class CXlsOption final : public cf::host::ControlPart<IXlsOption, cf::host::kXlsOptionInterface> {
 public:
  static cf::ComPtr<CXlsOption> Create(ISheetcast* owner);

  // Errors of the option object leave no rich error information.
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_FALSE; }

  // The flags it keeps (read by the view and the output).
  bool ProgressDialog() const { return m_progressDialog != 0; }
  bool OverFit() const { return m_overFit != 0; }

  HRESULT get_ExcelMode(VARIANT_BOOL* value) override;
  HRESULT put_ExcelMode(VARIANT_BOOL value) override;
  HRESULT get_ViewZoom(LONG* value) override;
  HRESULT put_ViewZoom(LONG value) override;
  HRESULT get_ViewPage(LONG* value) override;
  HRESULT put_ViewPage(LONG value) override;
  HRESULT get_SetPrinter(VARIANT_BOOL dialog, VARIANT printerName, VARIANT_BOOL* chosen) override;
  HRESULT get_ScaleMode(LONG* value) override;
  HRESULT put_ScaleMode(LONG value) override;
  HRESULT get_DspInvalidArea(VARIANT_BOOL* value) override;
  HRESULT put_DspInvalidArea(VARIANT_BOOL value) override;
  HRESULT get_DspMarginArea(VARIANT_BOOL* value) override;
  HRESULT put_DspMarginArea(VARIANT_BOOL value) override;
  HRESULT get_ProgressDialog(VARIANT_BOOL* value) override;
  HRESULT put_ProgressDialog(VARIANT_BOOL value) override;
  HRESULT get_OverFit(VARIANT_BOOL* value) override;
  HRESULT put_OverFit(VARIANT_BOOL value) override;
  HRESULT get_DoubleMode(VARIANT_BOOL* value) override;
  HRESULT put_DoubleMode(VARIANT_BOOL value) override;
  HRESULT get_ViewCaption(BSTR* value) override;
  HRESULT put_ViewCaption(BSTR value) override;
  HRESULT get_ViewSaveEnable(VARIANT_BOOL* value) override;
  HRESULT put_ViewSaveEnable(VARIANT_BOOL value) override;
  HRESULT get_ViewPrintEnable(VARIANT_BOOL* value) override;
  HRESULT put_ViewPrintEnable(VARIANT_BOOL value) override;
  HRESULT get_SaveName(BSTR* value) override;
  HRESULT put_SaveName(BSTR value) override;
  HRESULT get_PrintType(LONG* value) override;
  HRESULT put_PrintType(LONG value) override;
  HRESULT get_ViewMinimizeBox(VARIANT_BOOL* value) override;
  HRESULT put_ViewMinimizeBox(VARIANT_BOOL value) override;
  HRESULT put_KeyWord(BSTR value) override;
  HRESULT get_ViewSaveButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewSaveButtonHide(VARIANT_BOOL value) override;
  HRESULT get_ViewPrintButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewPrintButtonHide(VARIANT_BOOL value) override;
  HRESULT get_ViewPrevButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewPrevButtonHide(VARIANT_BOOL value) override;
  HRESULT get_ViewNextButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewNextButtonHide(VARIANT_BOOL value) override;
  HRESULT get_ViewZoomButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewZoomButtonHide(VARIANT_BOOL value) override;
  HRESULT get_ViewCloseButtonHide(VARIANT_BOOL* value) override;
  HRESULT put_ViewCloseButtonHide(VARIANT_BOOL value) override;
  HRESULT put_DefaultSheet(LONG value) override;
  HRESULT put_DefaultCell(BSTR value) override;
  HRESULT put_SaveMessage(BSTR value) override;
  HRESULT get_PrintPropButton(VARIANT_BOOL* value) override;
  HRESULT put_PrintPropButton(VARIANT_BOOL value) override;
  HRESULT put_VarInsertMode(LONG value) override;
  HRESULT put_CalcPage(VARIANT_BOOL value) override;
  HRESULT put_ViewProgressCount(LONG value) override;

 private:
  explicit CXlsOption(ISheetcast* owner) : ControlPart(owner) {}
  // A flag of the control read back as -1 or 0.
  HRESULT GetFlag(HRESULT (ISheetcast::*getter)(LONG*), VARIANT_BOOL* value);
  // A method of the control, or CO_E_OBJNOTCONNECTED once it is gone.
  template <class... Params, class... Args>
  HRESULT Call(HRESULT (ISheetcast::*method)(Params...), Args... args);
  // The view's settings, null without a control.
  ViewSettings* Settings() const;

  LONG m_progressDialog = 1;
  LONG m_overFit = 0;
};
