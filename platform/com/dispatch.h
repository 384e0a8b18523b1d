// IDispatch: late-bound calls on automation objects by member name, the
// shapes of their arguments and exceptions, and the property read that
// callers of such objects use. Objects answer it from a constant table of
// their members (platform/com/dispatch_table.h).
#pragma once

#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// The named argument that carries the value of a property put.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// The user's default locale, as callers pass it.
constexpr LCID LOCALE_USER_DEFAULT = 0x400;

// What Invoke is asked to do (bits).
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000Fu);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);

// The arguments of one call: rgvarg holds the named arguments first (their
// ids in rgdispidNamedArgs), then the positional ones, the last one first.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

// What a failed member reports to its caller through Invoke. The BSTRs
// belong to the caller, who frees them.
struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
  HRESULT scode = S_OK;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  static constexpr GUID kIid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // 1 when the object describes its members through GetTypeInfo, else 0.
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // The description of the object's members (index 0).
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // The dispatch id of a member (names[0], letter case ignored) and of its
  // named parameters (names[1..]). DISP_E_UNKNOWNNAME when a name is not
  // known; its id is then DISPID_UNKNOWN. `riid` is IID_NULL.
  virtual HRESULT GetIDsOfNames(REFIID riid, const char16_t* const* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // Reads a property, sets one or calls a method (`flags`). A result goes
  // to *result when given; the caller has initialised it and owns what it
  // receives. A member that fails gives DISP_E_EXCEPTION with the failure
  // in *excep when excep is given, else its own HRESULT; *argErr names the
  // argument (its index in rgvarg) that had the wrong type or was missing.
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
};

namespace cf {

// Frees the texts of an EXCEPINFO and empties it.
void ClearExcepInfo(EXCEPINFO& info);

// Reads the named property (the name in the ANSI code page) of an
// automation object, with no arguments: true with the value in `value`,
// false when the object is null, has no such member or the call fails.
bool GetDispatchProperty(IDispatch* object, std::string_view name, Variant& value);

}  // namespace cf
