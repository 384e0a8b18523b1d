// The page object (IXlsPage), the automation face of a report run's page
// steps, and under it the page-attribute object (IXlsPageAttr), which sets
// the page setup of the page workbook open in the engine. Neither keeps
// state of its own; both forward to the control and report through its
// error path (the way to the control: host/control_part.h).
#pragma once

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "platform/com/dispatch_table.h"

struct ISheetcast;
class IXlsObject;

namespace cf::host {
extern const DispatchInterface kXlsPageInterface;
extern const DispatchInterface kXlsPageAttrInterface;

// A sheet name a page may be given: 1 to 31 units, none of \ / : [ ] ? *
// nor their full-width forms (the full-width yen sign counting as the
// backslash), no apostrophe (U+0027 or U+2019) first or last.
bool IsPageSheetName(std::u16string_view name);
}  // namespace cf::host

class CXlsPageAttr final : public cf::host::ControlPart<IXlsPageAttr, cf::host::kXlsPageAttrInterface> {
 public:
  static cf::ComPtr<CXlsPageAttr> Create(ISheetcast* owner);

  HRESULT Size(VARIANT orientation, VARIANT zoom, VARIANT paperSize) override;
  HRESULT Margin(VARIANT left, VARIANT right, VARIANT top, VARIANT bottom, VARIANT header, VARIANT footer) override;
  HRESULT Header(VARIANT left, VARIANT center, VARIANT right) override;
  HRESULT Footer(VARIANT left, VARIANT center, VARIANT right) override;
  HRESULT put_Center(LONG center) override;
  HRESULT put_PageOrder(LONG order) override;
  HRESULT SizeFree(double width, double height, BSTR paperName) override;
  HRESULT Size2(VARIANT orientation, VARIANT zoom, VARIANT paperName) override;
  HRESULT PrintArea(LONG sx, LONG sy, LONG ex, LONG ey) override;
  HRESULT PrintTitle(LONG sy, LONG ey, LONG sx, LONG ex) override;

 private:
  explicit CXlsPageAttr(ISheetcast* owner) : ControlPart(owner) {}
  HRESULT HeaderFooter(const VARIANT& left, const VARIANT& center, const VARIANT& right, INT mode);
};

class CXlsPage final : public cf::host::ControlPart<IXlsPage, cf::host::kXlsPageInterface> {
 public:
  static cf::ComPtr<CXlsPage> Create(ISheetcast* owner);
  void Detach();

  HRESULT Begin(BSTR sheetName, BSTR pages) override;
  HRESULT End() override;
  HRESULT get_Attr(IXlsPageAttr** attr) override;
  HRESULT get_TotalCount(LONG* count) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT Start(LONG row, LONG rowCount) override;
  HRESULT Next(VARIANT_BOOL pageBreak) override;

 private:
  explicit CXlsPage(ISheetcast* owner);

  cf::ComPtr<CXlsPageAttr> m_attr;
};
