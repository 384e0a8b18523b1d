// Automation interfaces described by one constant table each: every member
// with its name, dispatch id, kind (method, property get or put), parameter
// names and types, optional flags and defaults, and a thunk that calls the
// C++ member. The table answers GetIDsOfNames, Invoke and GetTypeInfo, so
// an object's IDispatch and its type information can never disagree.
//
//   constexpr cf::DispatchParam kAddParams[] = {{u"a", VT_I4}, {u"b", VT_I4}};
//   constexpr cf::DispatchMember kCalcMembers[] = {
//       cf::DispMethod<&ICalc::Add>(u"Add", 1, kAddParams),  // HRESULT Add(LONG, LONG, LONG* result)
//       cf::DispGet<&ICalc::get_Total>(u"Total", 2),
//       cf::DispPut<&ICalc::put_Total>(u"Total", 2, kTotalParams)};
//   inline constinit const cf::DispatchInterface kCalcInterface{u"ICalc", ICalc::kIid, kCalcMembers};
//   class CCalc : public cf::DispatchObject<ICalc, kCalcInterface> { ... };
//
// A C++ member has the table's parameters in order, then, for a get or a
// method with a result, one pointer for the result. The builders check at
// compile time that the declared types match the C++ signature. Calls of
// integer and double members allocate nothing.
#pragma once

#include <mutex>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/type_info.h"

namespace cf {

// The most parameters one member may declare.
constexpr size_t kMostDispatchParams = 32;

// One parameter. `vt` is the type the member takes (VT_I4, VT_R8, VT_BOOL,
// VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT, ...; with VT_BYREF a pointer
// the member reads or writes). An optional parameter left out takes
// `defaultValue` when it has PARAMFLAG_FHASDEFAULT, else 0 (null for texts
// and objects); a VARIANT left out arrives as VT_ERROR DISP_E_PARAMNOTFOUND.
struct DispatchParam {
  std::u16string_view name;
  VARTYPE vt = VT_I4;
  USHORT flags = PARAMFLAG_FIN;
  double defaultValue = 0;
};

constexpr DispatchParam OptionalParam(std::u16string_view name, VARTYPE vt) {
  return {name, vt, static_cast<USHORT>(PARAMFLAG_FIN | PARAMFLAG_FOPT), 0};
}
constexpr DispatchParam DefaultParam(std::u16string_view name, VARTYPE vt, double value) {
  return {name, vt, static_cast<USHORT>(PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT), value};
}
// A parameter the member writes through (the caller passes a reference).
constexpr DispatchParam OutParam(std::u16string_view name, VARTYPE vt) {
  return {name, static_cast<VARTYPE>(vt | VT_BYREF), static_cast<USHORT>(PARAMFLAG_FIN | PARAMFLAG_FOUT), 0};
}

// One argument converted for the member.
union DispatchValue {
  LONG l;
  SHORT s;
  LONGLONG ll;
  float f;
  double d;
  BSTR bstr;
  IUnknown* unknown;
  IDispatch* dispatch;
  VARIANT* variant;
  void* ref;
};

// The converted arguments of one call, in declaration order, and where the
// result goes.
struct DispatchCall {
  DispatchValue args[kMostDispatchParams];
  VARIANT* result = nullptr;
  VARTYPE resultVt = VT_VOID;
};

using DispatchThunk = HRESULT (*)(IDispatch* self, DispatchCall& call);

struct DispatchMember {
  std::u16string_view name;
  DISPID id = DISPID_UNKNOWN;
  INVOKEKIND kind = INVOKE_FUNC;
  VARTYPE result = VT_VOID;
  std::span<const DispatchParam> params;
  DispatchThunk thunk = nullptr;
};

// One interface's table: its members and what IDispatch answers from them.
class DispatchInterface {
 public:
  // `dual`: the members are also the interface's own virtual functions.
  constexpr DispatchInterface(std::u16string_view name, const IID& iid, std::span<const DispatchMember> members,
                              bool dual = true)
      : m_name(name), m_iid(iid), m_members(members), m_dual(dual) {
    if (std::is_constant_evaluated()) CheckMembers(members);
  }
  DispatchInterface(const DispatchInterface&) = delete;
  DispatchInterface& operator=(const DispatchInterface&) = delete;

  std::u16string_view Name() const { return m_name; }
  const IID& Iid() const { return m_iid; }
  std::span<const DispatchMember> Members() const { return m_members; }
  bool Dual() const { return m_dual; }

  // The member with that id that answers `flags`, or null.
  const DispatchMember* Find(DISPID id, WORD flags) const;
  // IDispatch::GetIDsOfNames over the table.
  HRESULT GetIDsOfNames(const char16_t* const* names, UINT count, DISPID* ids) const;
  // IDispatch::Invoke over the table on `self`, an object of the interface.
  HRESULT Invoke(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) const;
  // The type information made from the table (index 0 only).
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) const;

 private:
  static constexpr void CheckMembers(std::span<const DispatchMember> members) {
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].params.size() > kMostDispatchParams) throw "a member declares too many parameters";
      for (size_t j = 0; j < i; ++j)
        if (members[j].id == members[i].id && members[j].kind == members[i].kind)
          throw "two members of one kind share a dispatch id";
    }
  }
  void BuildIndex() const;

  std::u16string_view m_name;
  IID m_iid;
  std::span<const DispatchMember> m_members;
  bool m_dual;
  // Member positions sorted by id, built on first use.
  mutable std::once_flag m_indexed;
  mutable std::vector<std::pair<DISPID, uint16_t>> m_byId;
};

// ---------------------------------------------------------------------------
// Building members from C++ member functions

namespace dispatch_detail {

template <class F>
struct MemberTraits;
template <class C, class... A>
struct MemberTraits<HRESULT (C::*)(A...)> {
  using Class = C;
  using Args = std::tuple<A...>;
  static constexpr size_t kArity = sizeof...(A);
};

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class T>
constexpr bool kIsInterfacePointer =
    std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>;

// The types a C++ parameter of type T can stand for (without VT_BYREF).
template <class T>
constexpr bool Accepts(VARTYPE vt) {
  using P = Plain<T>;
  if constexpr (std::is_same_v<P, VARIANT>) {
    return vt == VT_VARIANT;
  } else if constexpr (std::is_enum_v<P>) {
    return sizeof(P) == 4 && (vt == VT_I4 || vt == VT_INT || vt == VT_USERDEFINED);
  } else if constexpr (std::is_same_v<P, LONG>) {
    return vt == VT_I4 || vt == VT_INT || vt == VT_ERROR;
  } else if constexpr (std::is_same_v<P, ULONG>) {
    return vt == VT_UI4 || vt == VT_UINT;
  } else if constexpr (std::is_same_v<P, SHORT>) {
    return vt == VT_I2 || vt == VT_BOOL;
  } else if constexpr (std::is_same_v<P, USHORT>) {
    return vt == VT_UI2;
  } else if constexpr (std::is_same_v<P, BYTE>) {
    return vt == VT_UI1;
  } else if constexpr (std::is_same_v<P, LONGLONG>) {
    return vt == VT_I8 || vt == VT_CY;
  } else if constexpr (std::is_same_v<P, double>) {
    return vt == VT_R8 || vt == VT_DATE;
  } else if constexpr (std::is_same_v<P, float>) {
    return vt == VT_R4;
  } else if constexpr (std::is_same_v<P, BSTR>) {
    return vt == VT_BSTR;
  } else if constexpr (std::is_same_v<P, IDispatch*>) {
    return vt == VT_DISPATCH;
  } else if constexpr (std::is_same_v<P, IUnknown*>) {
    return vt == VT_UNKNOWN;
  } else {
    return false;
  }
}

template <class T>
constexpr bool AcceptsParam(VARTYPE vt) {
  if (vt & VT_BYREF) {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, BSTR> && !kIsInterfacePointer<T>) {
      return Accepts<std::remove_pointer_t<T>>(static_cast<VARTYPE>(vt & ~VT_BYREF));
    } else {
      return false;
    }
  }
  if constexpr (std::is_same_v<T, const VARIANT&>) return vt == VT_VARIANT;
  if constexpr (std::is_reference_v<T>) return false;
  return Accepts<T>(vt);
}

// The result type of a result pointer to R.
template <class R>
constexpr VARTYPE ResultVt() {
  if constexpr (kIsInterfacePointer<R>) {
    return std::is_base_of_v<IDispatch, std::remove_pointer_t<R>> ? VT_DISPATCH : VT_UNKNOWN;
  } else if constexpr (std::is_same_v<R, VARIANT>) {
    return VT_VARIANT;
  } else if constexpr (std::is_enum_v<R> || std::is_same_v<R, LONG>) {
    return VT_I4;
  } else if constexpr (std::is_same_v<R, ULONG>) {
    return VT_UI4;
  } else if constexpr (std::is_same_v<R, SHORT>) {
    return VT_BOOL;  // a VARIANT_BOOL; VT_I2 results are not used
  } else if constexpr (std::is_same_v<R, USHORT>) {
    return VT_UI2;
  } else if constexpr (std::is_same_v<R, BYTE>) {
    return VT_UI1;
  } else if constexpr (std::is_same_v<R, LONGLONG>) {
    return VT_I8;
  } else if constexpr (std::is_same_v<R, double>) {
    return VT_R8;
  } else if constexpr (std::is_same_v<R, float>) {
    return VT_R4;
  } else if constexpr (std::is_same_v<R, BSTR>) {
    return VT_BSTR;
  } else {
    return VT_EMPTY;  // not a result type
  }
}

template <class A>
A ArgOf(DispatchValue& v) {
  using P = Plain<A>;
  if constexpr (std::is_same_v<A, VARIANT> || std::is_same_v<A, const VARIANT&>) {
    return *v.variant;
  } else if constexpr (std::is_pointer_v<A> && !std::is_same_v<A, BSTR> && !kIsInterfacePointer<A>) {
    return static_cast<A>(v.ref);
  } else if constexpr (std::is_enum_v<P>) {
    return static_cast<A>(v.l);
  } else if constexpr (std::is_same_v<P, LONG> || std::is_same_v<P, ULONG> || std::is_same_v<P, BYTE>) {
    return static_cast<A>(v.l);
  } else if constexpr (std::is_same_v<P, SHORT> || std::is_same_v<P, USHORT>) {
    return static_cast<A>(v.s);
  } else if constexpr (std::is_same_v<P, LONGLONG>) {
    return v.ll;
  } else if constexpr (std::is_same_v<P, double>) {
    return v.d;
  } else if constexpr (std::is_same_v<P, float>) {
    return v.f;
  } else if constexpr (std::is_same_v<P, BSTR>) {
    return v.bstr;
  } else if constexpr (std::is_same_v<P, IDispatch*>) {
    return v.dispatch;
  } else {
    static_assert(std::is_same_v<P, IUnknown*>, "a parameter type the dispatch table cannot pass");
    return v.unknown;
  }
}

// Frees what a result holds when the member failed or nobody takes it.
template <class R>
void DropResult(R& out) {
  if constexpr (std::is_same_v<R, BSTR>) {
    SysFreeString(out);
  } else if constexpr (std::is_same_v<R, VARIANT>) {
    VariantClear(&out);
  } else if constexpr (kIsInterfacePointer<R>) {
    if (out) out->Release();
  }
}

// Moves a member's result into the caller's VARIANT.
template <class R>
void StoreResult(R& out, VARIANT& result, VARTYPE vt) {
  if constexpr (std::is_same_v<R, VARIANT>) {
    result = out;
  } else {
    VariantInit(&result);
    result.vt = vt;
    if constexpr (kIsInterfacePointer<R>) {
      if constexpr (std::is_base_of_v<IDispatch, std::remove_pointer_t<R>>) {
        result.pdispVal = static_cast<IDispatch*>(out);
      } else {
        result.punkVal = static_cast<IUnknown*>(out);
      }
    } else if constexpr (std::is_enum_v<R> || std::is_same_v<R, LONG> || std::is_same_v<R, ULONG>) {
      result.lVal = static_cast<LONG>(out);
    } else if constexpr (std::is_same_v<R, SHORT> || std::is_same_v<R, USHORT>) {
      result.iVal = static_cast<SHORT>(out);
    } else if constexpr (std::is_same_v<R, BYTE>) {
      result.bVal = out;
    } else if constexpr (std::is_same_v<R, LONGLONG>) {
      result.llVal = out;
    } else if constexpr (std::is_same_v<R, double>) {
      result.dblVal = out;
    } else if constexpr (std::is_same_v<R, float>) {
      result.fltVal = out;
    } else if constexpr (std::is_same_v<R, BSTR>) {
      result.bstrVal = out;
    }
  }
}

template <auto Fn, bool kHasResult, size_t... I>
HRESULT CallMember(IDispatch* self, DispatchCall& call, std::index_sequence<I...>) {
  using T = MemberTraits<decltype(Fn)>;
  auto* object = static_cast<typename T::Class*>(self);
  if constexpr (kHasResult) {
    using R = std::remove_pointer_t<std::tuple_element_t<T::kArity - 1, typename T::Args>>;
    R out{};
    const HRESULT hr = (object->*Fn)(ArgOf<std::tuple_element_t<I, typename T::Args>>(call.args[I])..., &out);
    if (FAILED(hr) || !call.result) {
      DropResult(out);
    } else {
      StoreResult(out, *call.result, call.resultVt);
    }
    return hr;
  } else {
    return (object->*Fn)(ArgOf<std::tuple_element_t<I, typename T::Args>>(call.args[I])...);
  }
}

template <auto Fn, bool kHasResult>
HRESULT Thunk(IDispatch* self, DispatchCall& call) {
  constexpr size_t kArity = MemberTraits<decltype(Fn)>::kArity;
  return CallMember<Fn, kHasResult>(self, call, std::make_index_sequence<kHasResult ? kArity - 1 : kArity>{});
}

template <class Args, size_t... I>
consteval void CheckParams([[maybe_unused]] std::span<const DispatchParam> params, std::index_sequence<I...>) {
  ((AcceptsParam<std::tuple_element_t<I, Args>>(params[I].vt)
        ? 0
        : throw "a declared parameter type does not match the C++ member"),
   ...);
}

// A member of N declared parameters: the C++ member takes them, and one
// pointer more when it gives a result.
template <auto Fn, size_t N>
consteval DispatchMember Make(std::u16string_view name, DISPID id, INVOKEKIND kind,
                              std::span<const DispatchParam> params) {
  using T = MemberTraits<decltype(Fn)>;
  constexpr size_t kArity = T::kArity;
  static_assert(N <= kMostDispatchParams, "a member declares too many parameters");
  static_assert(kArity == N || kArity == N + 1,
                "the C++ member takes neither the declared parameters nor one more for its result");
  constexpr bool kHasResult = kArity == N + 1;
  if (kHasResult && kind == INVOKE_PROPERTYPUT) throw "a property put takes no result";
  if (kind == INVOKE_PROPERTYPUT && N == 0) throw "a property put takes its value as the last parameter";
  CheckParams<typename T::Args>(params, std::make_index_sequence<N>{});
  DispatchMember m{name, id, kind, VT_VOID, params, &Thunk<Fn, kHasResult>};
  if constexpr (kHasResult) {
    using Last = std::tuple_element_t<kArity - 1, typename T::Args>;
    static_assert(std::is_pointer_v<Last>, "the result parameter must be a pointer");
    constexpr VARTYPE vt = ResultVt<std::remove_pointer_t<Last>>();
    static_assert(vt != VT_EMPTY, "the result pointer has a type the dispatch table cannot return");
    m.result = vt;
  }
  return m;
}

}  // namespace dispatch_detail

// A method (its result, if any, through a last pointer parameter).
template <auto Fn, size_t N>
consteval DispatchMember DispMethod(std::u16string_view name, DISPID id, const DispatchParam (&params)[N]) {
  return dispatch_detail::Make<Fn, N>(name, id, INVOKE_FUNC, params);
}
template <auto Fn>
consteval DispatchMember DispMethod(std::u16string_view name, DISPID id) {
  return dispatch_detail::Make<Fn, 0>(name, id, INVOKE_FUNC, {});
}
// A property read (with index parameters, if any).
template <auto Fn, size_t N>
consteval DispatchMember DispGet(std::u16string_view name, DISPID id, const DispatchParam (&params)[N]) {
  return dispatch_detail::Make<Fn, N>(name, id, INVOKE_PROPERTYGET, params);
}
template <auto Fn>
consteval DispatchMember DispGet(std::u16string_view name, DISPID id) {
  return dispatch_detail::Make<Fn, 0>(name, id, INVOKE_PROPERTYGET, {});
}
// A property write: index parameters, if any, then the value.
template <auto Fn, size_t N>
consteval DispatchMember DispPut(std::u16string_view name, DISPID id, const DispatchParam (&params)[N]) {
  return dispatch_detail::Make<Fn, N>(name, id, INVOKE_PROPERTYPUT, params);
}

// An object whose IDispatch is answered from `kTable`. `Interface` is the
// dual interface the table describes (its members are the C++ members the
// thunks call), or IDispatch itself for an object that implements a pure
// dispatch interface (an event sink) with members of its own class.
template <class Interface, const DispatchInterface& kTable>
class DispatchObject : public RefCounted<Interface> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override { return kTable.GetTypeInfo(index, info); }
  HRESULT GetIDsOfNames(REFIID riid, const char16_t* const* names, UINT count, LCID, DISPID* ids) override {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return kTable.GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return kTable.Invoke(AsDispatch(), id, flags, params, result, excep, argErr);
  }

 protected:
  IDispatch* AsDispatch() { return static_cast<IDispatch*>(static_cast<Interface*>(this)); }
  void* QueryOther(REFIID iid) override {
    return iid == IDispatch::kIid || iid == kTable.Iid() ? AsDispatch() : nullptr;
  }
};

}  // namespace cf
