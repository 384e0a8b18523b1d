// The base of the control's automation sub-objects (cell, attributes,
// drawing, output, start, page, page attributes, option, printer): a
// dispatch object that knows its control and answers ISupportErrorInfo.
//
// The control holds one reference on each sub-object for its whole life
// and the sub-object points back without a count, so that the two never
// keep each other alive. A reference a host takes beyond that one carries
// a counted reference on the control: a script that keeps `Cell("A1")`
// after dropping the control still reaches a live control, and the control
// goes when the last such reference goes. Should a control go all the same
// (its destructor detaches every sub-object), a later call answers
// CO_E_OBJNOTCONNECTED instead of calling into freed memory.
//
// The objects of one control live on the control's thread.
#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"

struct ISheetcast;
class IXlsObject;

namespace cf::host {

// The one parameter of a property put, by its type.
inline constexpr DispatchParam kPutText[] = {{u"newVal", VT_BSTR}};
inline constexpr DispatchParam kPutDouble[] = {{u"newVal", VT_R8}};
inline constexpr DispatchParam kPutLong[] = {{u"newVal", VT_I4}};
inline constexpr DispatchParam kPutFlag[] = {{u"newVal", VT_BOOL}};
inline constexpr DispatchParam kPutVariant[] = {{u"newVal", VT_VARIANT}};

// What a sub-object of the control answers once its control is gone.
constexpr HRESULT CO_E_OBJNOTCONNECTED = static_cast<HRESULT>(0x800401FDu);

// Takes and gives back a reference on the control for a sub-object (kept
// out of line so that this header needs only a declaration of ISheetcast).
void HoldControl(ISheetcast* control);
void LetGoOfControl(ISheetcast* control);
// The control's engine, null when there is no control.
IXlsObject* EngineOf(ISheetcast* control);
// The control's SetErrorNo; CO_E_OBJNOTCONNECTED without a control.
HRESULT ReportTo(ISheetcast* control, ULONG err);

template <class Interface, const DispatchInterface& kTable>
class ControlPart : public DispatchObject<Interface, kTable>, public ISupportErrorInfo {
  using Base = DispatchObject<Interface, kTable>;

 public:
  HRESULT QueryInterface(REFIID iid, void** out) override { return Base::QueryInterface(iid, out); }
  ULONG AddRef() override {
    const ULONG n = Base::AddRef();
    if (n > 1 && !m_held && m_owner) {
      m_held = m_owner;
      HoldControl(m_held);
    }
    return n;
  }
  ULONG Release() override {
    ISheetcast* const held = m_held;
    const ULONG n = Base::Release();  // 0: this object is gone
    if (n == 1 && held) {
      // The last outside reference went. Letting go of the control may end
      // it, and with it this object: nothing of it is touched after.
      m_held = nullptr;
      LetGoOfControl(held);
    }
    return n;
  }
  // Errors of the sub-objects carry the control's error information.
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

  // The control is going: from now on every call is refused.
  void Detach() { m_owner = nullptr; }

 protected:
  explicit ControlPart(ISheetcast* owner) : m_owner(owner) {}
  void* QueryOther(REFIID iid) override {
    if (iid == ISupportErrorInfo::kIid) return static_cast<ISupportErrorInfo*>(this);
    return Base::QueryOther(iid);
  }
  // The control's engine, null once the control is gone.
  IXlsObject* Engine() const { return EngineOf(m_owner); }
  // One engine call whose number goes through the control's error path.
  template <class Call>
  HRESULT Forward(Call&& call) {
    IXlsObject* engine = Engine();
    if (!engine) return CO_E_OBJNOTCONNECTED;
    return Report(static_cast<ULONG>(call(*engine)));
  }
  // The control's error path (the control is there).
  HRESULT Report(ULONG err);

  ISheetcast* m_owner;

 private:
  ISheetcast* m_held = nullptr;  // the control, while outside references exist
};

template <class Interface, const DispatchInterface& kTable>
HRESULT ControlPart<Interface, kTable>::Report(ULONG err) {
  return ReportTo(m_owner, err);
}

}  // namespace cf::host
