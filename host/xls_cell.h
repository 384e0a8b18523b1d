// The cell object (IXlsCell), which the control hands out from its Cell
// and Pos properties after the engine took the cell or range: every member
// works on the engine's current reference at the time of the call (the
// object keeps no position of its own) and reports through the control's
// error path. It owns the attribute and drawing objects of the cell.
#pragma once

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "host/xls_attr.h"
#include "host/xls_drawing.h"

namespace cf::host {
extern const DispatchInterface kXlsCellInterface;
}

class CXlsCell final : public cf::host::ControlPart<IXlsCell, cf::host::kXlsCellInterface> {
 public:
  static cf::ComPtr<CXlsCell> Create(ISheetcast* owner);
  // With the attribute and drawing objects.
  void Detach();

  HRESULT put_ColWidth(double width) override;
  HRESULT get_ColWidth(double* width) override;
  HRESULT put_RowHeight(double height) override;
  HRESULT get_RowHeight(double* height) override;
  HRESULT put_Value(VARIANT value) override;
  HRESULT get_Value(VARIANT* value) override;
  HRESULT put_Break(VARIANT_BOOL pageBreak) override;
  HRESULT get_Attr(IXlsAttr** attr) override;
  HRESULT get_Canvas(IDispatch** canvas) override;
  HRESULT Func(BSTR formula, VARIANT answer) override;
  HRESULT Clear() override;
  HRESULT Copy(BSTR cell) override;
  HRESULT Paste() override;
  HRESULT put_AttrNo(LONG xfno) override;
  HRESULT get_AttrNo(LONG* xfno) override;
  HRESULT Value2(VARIANT value, LONG xfno) override;
  HRESULT put_Str(BSTR text) override;
  HRESULT get_Drawing(IXlsDrawing** drawing) override;
  HRESULT Clear2(LONG mode) override;

  CXlsDrawing& Drawing() { return *m_drawing.Get(); }

 private:
  explicit CXlsCell(ISheetcast* owner);

  cf::ComPtr<CXlsAttr> m_attr;
  cf::ComPtr<CXlsDrawing> m_drawing;
};
