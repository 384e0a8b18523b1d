// IDispatch: late-bound calls on automation objects by member name; a base
// for objects that answer them from a table of names; and the property read
// that callers of such objects use.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

using DISPID = LONG;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;

// What Invoke is asked to do (bits).
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// The arguments of one call, the last argument first.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct IDispatch : IUnknown {
  static constexpr GUID kIid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The dispatch id of each name (letter case ignored). DISP_E_UNKNOWNNAME
  // when a name is not a member; its id is then DISPID_UNKNOWN.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, UINT count, DISPID* ids) = 0;
  // Reads a property, sets one or calls a method (`flags`). A result goes
  // to *result when given; the caller has initialised it and owns what it
  // receives. DISP_E_MEMBERNOTFOUND for an id or a use the object lacks.
  virtual HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;
};

namespace cf {

// One member of an automation object.
struct DispatchName {
  std::u16string_view name;
  DISPID id;
};

// The ids of `names` in the table, as IDispatch::GetIDsOfNames answers.
HRESULT FindDispatchIds(std::span<const DispatchName> table, const char16_t* const* names, UINT count, DISPID* ids);

// An automation object whose member names are a fixed table; the derived
// class answers Invoke. `Interface` is IDispatch or an interface built on it.
template <class Interface = IDispatch>
class DispatchObject : public RefCounted<Interface> {
 public:
  HRESULT GetIDsOfNames(const char16_t* const* names, UINT count, DISPID* ids) override {
    return FindDispatchIds(Names(), names, count, ids);
  }

 protected:
  virtual std::span<const DispatchName> Names() const = 0;
  void* QueryOther(REFIID iid) override {
    return iid == IDispatch::kIid ? static_cast<IDispatch*>(this) : nullptr;
  }
};

// Reads the named property (the name in the ANSI code page) of an
// automation object, with no arguments: true with the value in `value`,
// false when the object is null, has no such member or the call fails.
bool GetDispatchProperty(IDispatch* object, std::string_view name, Variant& value);

}  // namespace cf
