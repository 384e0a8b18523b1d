// What every export of the C API shares: the way from a handle to the
// control and its sub-objects, the argument holders (texts, VARIANTs,
// flags), the result rules and the texts handed back into a host's buffer.
// An export converts its arguments, finds its object and calls one method;
// every check beyond the handle is the method's.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/automation_interfaces.h"
#include "host/c_api_handles.h"
#include "host/host_texts.h"
#include "host/sheetcast.h"
#include "include/cellforge.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace cf::capi {

using Control = std::shared_ptr<host::CApiControl>;

inline uintptr_t HandleValue(CFHANDLE h) { return reinterpret_cast<uintptr_t>(h); }

// The control of a handle made on this thread, held for the call; null for
// a null, unknown, released or other thread's handle.
inline Control Find(CFHANDLE h) { return h ? host::ControlTable::Instance().Find(HandleValue(h)) : nullptr; }

// 1 when the method returned S_OK, else 0.
inline int Result(HRESULT hr) { return hr == S_OK ? 1 : 0; }

// A flag from C: the low 16 bits as they are (1 stays 1, 65536 is false).
inline VARIANT_BOOL Flag(int value) { return static_cast<VARIANT_BOOL>(value & 0xFFFF); }

// The VARIANT arguments of one call. They borrow what they point to.
inline VARIANT Tagged(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
inline VARIANT VInt(int value) {
  VARIANT v = Tagged(VT_I4);
  v.lVal = value;
  return v;
}
inline VARIANT VDouble(double value) {
  VARIANT v = Tagged(VT_R8);
  v.dblVal = value;
  return v;
}
inline VARIANT VNull() { return Tagged(VT_NULL); }
// -1 means "not given".
inline VARIANT VOptInt(int value) { return value == -1 ? VNull() : VInt(value); }
inline VARIANT VOptDouble(double value) { return value == -1.0 ? VNull() : VDouble(value); }
inline VARIANT VText(BSTR text) {
  VARIANT v = Tagged(VT_BSTR);
  v.bstrVal = text;
  return v;
}

// The host's value and ours are one layout.
static_assert(sizeof(CFVARIANT) == sizeof(VARIANT));
static_assert(offsetof(CFVARIANT, vt) == offsetof(VARIANT, vt));
static_assert(offsetof(CFVARIANT, lVal) == offsetof(VARIANT, lVal));
static_assert(offsetof(CFVARIANT, bstrVal) == offsetof(VARIANT, bstrVal));
inline VARIANT FromHost(const CFVARIANT& value) {
  VARIANT v;
  std::memcpy(&v, &value, sizeof v);
  return v;
}

// A text argument made into a BSTR for one call: from UTF-8 (the system
// code page) or UTF-16; a null text gives a null BSTR. A text the code page
// cannot read fails the call with 34 rather than reach the method emptied.
class InText {
 public:
  // Neither throws: a text that cannot be made fails the call.
  explicit InText(const char* ansi) noexcept;
  explicit InText(const char16_t* wide) noexcept;
  BSTR Get() const { return m_text.Get(); }
  bool Failed() const { return m_failed; }

 private:
  Bstr m_text;
  bool m_failed = false;
};

// Texts handed back: the size the whole text needs with its terminator
// (bytes of the system code page, or UTF-16 units); copied only when the
// capacity holds all of it, else "" when the capacity is at least 1.
int GiveText(std::u16string_view text, char* buffer, int capacity);
int GiveText(std::u16string_view text, char16_t* buffer, int capacity);

// The sub-objects of a control, each with a reference for the call (the
// control itself is held by the call's entry); null when the control has
// none (then the export gives 0).
inline CSheetcast* HandleSelf(CSheetcast& c) { return &c; }
ComPtr<IXlsCell> HandleCell(CSheetcast& c);
ComPtr<IXlsStart> HandleStart(CSheetcast& c);
ComPtr<IXlsOut> HandleOut(CSheetcast& c);
ComPtr<IXlsOption> HandleOption(CSheetcast& c);
ComPtr<IXlsPrinter> HandlePrinter(CSheetcast& c);
ComPtr<IXlsAttr> HandleAttr(CSheetcast& c);
ComPtr<IDispatch> HandleCanvas(CSheetcast& c);
ComPtr<IXlsPage> HandlePage(CSheetcast& c);
ComPtr<IXlsPageAttr> HandlePageAttr(CSheetcast& c);
ComPtr<IXlsDrawing> HandleDrawing(CSheetcast& c);

// One method call on the object `Access` finds: the common result rule. The
// texts were converted before; one that failed is reported as 34.
template <class T>
T& Deref(T* p) {
  return *p;
}
template <class T>
T& Deref(const ComPtr<T>& p) {
  return *p.Get();
}

// No exception leaves an export: one that escapes the call gives 0.
template <auto Access, class Fn, class... Texts>
int Call(CFHANDLE h, Fn&& fn, const Texts&... texts) noexcept {
  try {
    const Control c = Find(h);
    if (!c) return 0;
    if ((texts.Failed() || ...)) {
      c->control->SetErrorNo(host::kErrParam);
      return 0;
    }
    const auto object = Access(*c->control.Get());
    return object ? Result(fn(Deref(object))) : 0;
  } catch (...) {
    return 0;
  }
}

// One getter: what `fn` makes of the object, `none` without a handle or object.
template <auto Access, class T, class Fn>
T Get(CFHANDLE h, T none, Fn&& fn) noexcept {
  try {
    const Control c = Find(h);
    if (!c) return none;
    const auto object = Access(*c->control.Get());
    return object ? fn(Deref(object)) : none;
  } catch (...) {
    return none;
  }
}

// The value a getter method leaves, `none` when it leaves none.
template <class T, class Object, class Method>
T Read(Object& object, Method method, T none) {
  T value = none;
  (object.*method)(&value);
  return value;
}

}  // namespace cf::capi
