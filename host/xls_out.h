// The output and start objects (IXlsOut, IXlsStart): the automation face of
// a report run's start (the template file, the embedded template, new
// books) and of its end (a file, the preview, a printout, nothing). Neither
// keeps state of its own: each reads its optional arguments with their
// defaults, reports the first argument it cannot read through the
// control's error path, and otherwise forwards to the control's method of
// the same step, whose result it returns.
#pragma once

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "host/control_site.h"

namespace cf::host {
extern const DispatchInterface kXlsOutInterface;
extern const DispatchInterface kXlsStartInterface;

// The preview window's size when the host names none.
constexpr LONG kDefaultPreviewWidth = 660;
constexpr LONG kDefaultPreviewHeight = 480;
// The version a Create without one starts.
constexpr LONG kDefaultCreateVersion = 2007;
}  // namespace cf::host

class CXlsOut final : public cf::host::ControlPart<IXlsOut, cf::host::kXlsOutInterface> {
 public:
  // `screen` gives the screen's size for a centred preview; it is the
  // control's window and lives as long as the control.
  static cf::ComPtr<CXlsOut> Create(ISheetcast* owner, const cf::host::IControlWindow* screen);
  void Detach() {
    ControlPart::Detach();
    m_screen = nullptr;
  }

  HRESULT Cancel() override;
  HRESULT File(BSTR fileName, VARIANT fileType) override;
  HRESULT PreView(VARIANT x, VARIANT y, VARIANT width, VARIANT height) override;
  HRESULT DoPrint(VARIANT documentName, VARIANT pages, VARIANT copies) override;
  HRESULT get_IsPrint(LONG* printing) override;
  HRESULT Cancel2() override;

 private:
  CXlsOut(ISheetcast* owner, const cf::host::IControlWindow* screen) : ControlPart(owner), m_screen(screen) {}

  const cf::host::IControlWindow* m_screen;
};

class CXlsStart final : public cf::host::ControlPart<IXlsStart, cf::host::kXlsStartInterface> {
 public:
  static cf::ComPtr<CXlsStart> Create(ISheetcast* owner);

  HRESULT File() override;
  HRESULT Embed() override;
  HRESULT Create(VARIANT version) override;

 private:
  explicit CXlsStart(ISheetcast* owner) : ControlPart(owner) {}
};
