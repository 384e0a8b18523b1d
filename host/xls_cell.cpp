// The cell object: one engine call per member through the error path.
#include "host/xls_cell.h"

#include "engine/engine_errors.h"
#include "engine/xls_interface.h"
#include "host/sheetcast_interface.h"

namespace cf::host {

namespace {

using C = IXlsCell;
// Names and types follow the parameter order of Func, the formula first and then the answer, which
// is the one a late-bound caller may leave out.
constexpr DispatchParam kFuncParams[] = {{u"newVal", VT_BSTR}, OptionalParam(u"vAnswer", VT_VARIANT)};
constexpr DispatchParam kCopyParams[] = {{u"Cell", VT_BSTR}};
constexpr DispatchParam kValue2Params[] = {{u"newVal", VT_VARIANT}, {u"xfno", VT_I4}};
constexpr DispatchParam kClear2Params[] = {{u"mode", VT_I4}};
// A property's put and get share one dispatch number, as both ColWidth entries use 400. Clients
// may have these numbers compiled in, so a member keeps its number for good and a new one takes a
// free number. Break and Str can only be written, while Attr, Canvas and Drawing can only be read.
constexpr DispatchMember kCellMembers[] = {
    DispPut<&C::put_ColWidth>(u"ColWidth", 400, kPutDouble),
    DispGet<&C::get_ColWidth>(u"ColWidth", 400),
    DispPut<&C::put_RowHeight>(u"RowHeight", 401, kPutDouble),
    DispGet<&C::get_RowHeight>(u"RowHeight", 401),
    DispPut<&C::put_Value>(u"Value", 402, kPutVariant),
    DispGet<&C::get_Value>(u"Value", 402),
    DispPut<&C::put_Break>(u"Break", 405, kPutFlag),
    DispGet<&C::get_Attr>(u"Attr", 403),
    DispGet<&C::get_Canvas>(u"Canvas", 404),
    DispMethod<&C::Func>(u"Func", 406, kFuncParams),
    DispMethod<&C::Clear>(u"Clear", 407),
    DispMethod<&C::Copy>(u"Copy", 408, kCopyParams),
    DispMethod<&C::Paste>(u"Paste", 409),
    DispPut<&C::put_AttrNo>(u"AttrNo", 410, kPutLong),
    DispGet<&C::get_AttrNo>(u"AttrNo", 410),
    DispMethod<&C::Value2>(u"Value2", 411, kValue2Params),
    DispPut<&C::put_Str>(u"Str", 412, kPutText),
    DispGet<&C::get_Drawing>(u"Drawing", 413),
    DispMethod<&C::Clear2>(u"Clear2", 414, kClear2Params),
};

}  // namespace

// The extern declaration in the header gives this const object external linkage. With constinit it
// is complete before any dynamic initializer runs.
constinit const DispatchInterface kXlsCellInterface{u"IXlsCell", kIidIXlsCell, kCellMembers};

}  // namespace cf::host

using namespace cf::host;

cf::ComPtr<CXlsCell> CXlsCell::Create(ISheetcast* owner) { return cf::ComPtr<CXlsCell>::Attach(new CXlsCell(owner)); }

// Both sub-objects are made once and live as long as the cell, so repeated reads of Attr or
// Drawing reach the same object and find what was set on it before.
CXlsCell::CXlsCell(ISheetcast* owner)
    : ControlPart(owner), m_attr(CXlsAttr::Create(owner)), m_drawing(CXlsDrawing::Create(owner)) {}

// A script can keep the attribute or drawing object after it has dropped the cell. Each holds its
// own owner pointer, so each must be cut off too, or it would go on calling a control that may be
// gone.
void CXlsCell::Detach() {
  ControlPart::Detach();
  m_attr->Detach();
  m_drawing->Detach();
}

HRESULT CXlsCell::put_ColWidth(double width) {
  return Forward([&](IXlsObject& e) { return e.PutColWidth(width); });
}

HRESULT CXlsCell::get_ColWidth(double* width) {
  return Forward([&](IXlsObject& e) { return e.GetColWidth(width); });
}

HRESULT CXlsCell::put_RowHeight(double height) {
  return Forward([&](IXlsObject& e) { return e.PutRowHeight(height); });
}

HRESULT CXlsCell::get_RowHeight(double* height) {
  return Forward([&](IXlsObject& e) { return e.GetRowHeight(height); });
}

HRESULT CXlsCell::put_Value(VARIANT value) {
  return Forward([&](IXlsObject& e) { return e.PutValue(value); });
}

HRESULT CXlsCell::get_Value(VARIANT* value) {
  return Forward([&](IXlsObject& e) { return e.GetValue(value); });
}

HRESULT CXlsCell::put_Break(VARIANT_BOOL pageBreak) {
  // The owner is used directly below, before Forward comes into play, so a detached cell has to be
  // turned away here.
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  // Inside a band the page's breaks are the band run's.
  LONG inBand = 0;
  // The result is not looked at: if the call fails without writing, inBand stays 0 and the break
  // goes on to the engine.
  m_owner->GetStatus(&inBand);
  if (inBand) return Report(errInStartNext);
  return Forward([&](IXlsObject& e) { return e.PutBreak(pageBreak); });
}

HRESULT CXlsCell::get_Attr(IXlsAttr** attr) {
  if (!attr) return E_POINTER;
  *attr = nullptr;
  // QueryInterface adds the reference that the caller later releases; the cell keeps its own in
  // m_attr.
  m_attr->QueryInterface(IXlsAttr::kIid, reinterpret_cast<void**>(attr));
  return S_OK;
}

HRESULT CXlsCell::get_Canvas(IDispatch** canvas) {
  if (!canvas) return E_POINTER;
  *canvas = nullptr;
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  // The control lends its canvas; the property hands out a reference.
  IDispatch* borrowed = nullptr;
  // A failure code is passed on as it is, while success with a null canvas becomes E_FAIL, so S_OK
  // always comes with a usable pointer.
  if (const HRESULT hr = m_owner->GetXlsCanvas(&borrowed); FAILED(hr) || !borrowed) return FAILED(hr) ? hr : E_FAIL;
  // Without this the caller's Release would give up a reference that belongs to the control.
  borrowed->AddRef();
  *canvas = borrowed;
  return S_OK;
}

HRESULT CXlsCell::Func(BSTR formula, VARIANT answer) {
  return Forward([&](IXlsObject& e) { return e.PutFunc2(formula, answer); });
}

HRESULT CXlsCell::Clear() {
  return Forward([](IXlsObject& e) { return e.Clear(); });
}

HRESULT CXlsCell::Copy(BSTR cell) {
  return Forward([&](IXlsObject& e) { return e.Copy(cell); });
}

HRESULT CXlsCell::Paste() {
  return Forward([](IXlsObject& e) { return e.Paste(); });
}

HRESULT CXlsCell::put_AttrNo(LONG xfno) {
  return Forward([&](IXlsObject& e) { return e.PutAttrNo(xfno); });
}

HRESULT CXlsCell::get_AttrNo(LONG* xfno) {
  // Tested here because the lambda itself writes through xfno.
  if (!xfno) return E_POINTER;
  return Forward([&](IXlsObject& e) {
    // The engine wants an INT pointer, a different type from LONG even at equal width, hence the
    // local. It starts at 0, so a failing call that writes nothing hands back 0 and not stack
    // contents.
    INT value = 0;
    const HRESULT result = e.GetAttrNo(&value);
    *xfno = value;
    return result;
  });
}

HRESULT CXlsCell::Value2(VARIANT value, LONG xfno) {
  return Forward([&](IXlsObject& e) { return e.PutValue2(value, xfno); });
}

HRESULT CXlsCell::put_Str(BSTR text) {
  return Forward([&](IXlsObject& e) { return e.PutStr(text); });
}

HRESULT CXlsCell::get_Drawing(IXlsDrawing** drawing) {
  if (!drawing) return E_POINTER;
  *drawing = nullptr;
  // This is the same drawing object on each read, so colours and fonts set through one reference
  // still hold for an Add through another.
  m_drawing->QueryInterface(IXlsDrawing::kIid, reinterpret_cast<void**>(drawing));
  return S_OK;
}

HRESULT CXlsCell::Clear2(LONG mode) {
  return Forward([&](IXlsObject& e) { return e.Clear2(mode); });
}
