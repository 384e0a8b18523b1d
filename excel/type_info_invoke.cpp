// The type-information invoke: the member's description found, the
// arguments marshalled by the declared parameter types, the result taken.
#include "excel/type_info_invoke.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/type_info.h"
#include "platform/win/text.h"

namespace cf::excel {

namespace {

// Holds a FUNCDESC of a type info until it goes.
class FuncDescHold {
 public:
  FuncDescHold(ITypeInfo* info, FUNCDESC* desc) : m_info(info), m_desc(desc) {}
  ~FuncDescHold() {
    if (m_desc) m_info->ReleaseFuncDesc(m_desc);
  }
  FuncDescHold(const FuncDescHold&) = delete;
  FuncDescHold& operator=(const FuncDescHold&) = delete;

 private:
  ITypeInfo* m_info;
  FUNCDESC* m_desc;
};

// The first member with that id and a kind in the mask; null when none.
FUNCDESC* FindMember(ITypeInfo& info, MEMBERID id, int mask) {
  for (UINT i = 0;; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info.GetFuncDesc(i, &desc)) || !desc) return nullptr;
    if (desc->memid == id && (desc->invkind & mask) != 0) return desc;
    info.ReleaseFuncDesc(desc);
  }
}

// Fills the VARIANT of a parameter of the declared type from the next
// argument. False when the argument is missing or of the wrong kind.
bool Marshal(VARTYPE declared, std::span<const InfoArg> args, size_t& next, VARIANT& slot) {
  VariantInit(&slot);
  const auto take = [&](InfoArg::Kind kind, const InfoArg*& arg) {
    if (next >= args.size()) return false;
    arg = &args[next++];
    return arg->GetKind() == kind || (kind == InfoArg::Kind::kInt64 && arg->GetKind() == InfoArg::Kind::kInt);
  };
  const InfoArg* arg = nullptr;
  if (declared & VT_BYREF) {
    if (!take(InfoArg::Kind::kPointer, arg)) return false;
    slot.vt = declared;
    slot.byref = const_cast<void*>(arg->PointerValue());
    return true;
  }
  switch (declared) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
      // The low 16 bits: a flag given as 1 goes as 1.
      if (!take(InfoArg::Kind::kInt, arg)) return false;
      slot.vt = declared;
      slot.iVal = static_cast<SHORT>(arg->Integer());
      return true;
    case VT_INT:
    case VT_UINT:
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_HRESULT:
      if (!take(InfoArg::Kind::kInt, arg)) return false;
      slot.vt = declared;
      slot.lVal = static_cast<LONG>(arg->Integer());
      return true;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_SAFEARRAY:
    case VT_LPSTR:
    case VT_LPWSTR:
      // Pointers keep their full width.
      if (!take(InfoArg::Kind::kPointer, arg)) return false;
      slot.vt = declared;
      slot.byref = const_cast<void*>(arg->PointerValue());
      return true;
    case VT_R4:
      if (!take(InfoArg::Kind::kReal, arg)) return false;
      slot.vt = VT_R4;
      slot.fltVal = static_cast<float>(arg->RealValue());
      return true;
    case VT_R8:
    case VT_DATE:
      if (!take(InfoArg::Kind::kReal, arg)) return false;
      slot.vt = declared;
      slot.dblVal = arg->RealValue();
      return true;
    case VT_I8:
    case VT_UI8:
      if (!take(InfoArg::Kind::kInt64, arg)) return false;
      slot.vt = declared;
      slot.llVal = arg->Integer();
      return true;
    case VT_CY:
      if (!take(InfoArg::Kind::kPointer, arg) || !arg->PointerValue()) return false;
      slot.vt = VT_CY;
      std::memcpy(&slot.cyVal, arg->PointerValue(), sizeof slot.cyVal);
      return true;
    case VT_VARIANT:
      if (!take(InfoArg::Kind::kPointer, arg) || !arg->PointerValue()) return false;
      slot = *static_cast<const VARIANT*>(arg->PointerValue());
      return true;
    case VT_I1:
    case VT_UI1:
      if (!take(InfoArg::Kind::kInt, arg)) return false;
      slot.vt = declared;
      slot.bVal = static_cast<BYTE>(arg->Integer());
      return true;
    case VT_PTR:
      if (!take(InfoArg::Kind::kPointer, arg)) return false;
      slot.vt = VT_BYREF | VT_VARIANT;
      slot.byref = const_cast<void*>(arg->PointerValue());
      return true;
    case VT_USERDEFINED:
      if (!take(InfoArg::Kind::kInt, arg)) return false;
      slot.vt = VT_I4;
      slot.lVal = static_cast<LONG>(arg->Integer());
      return true;
    default:
      // Nothing is taken; the declared type with a zero value.
      slot.vt = declared;
      return true;
  }
}

}  // namespace

bool InvokeByTypeInfo(int argCount, int mask, IUnknown* object, Variant* result, std::string_view name,
                      std::span<const InfoArg> args) {
  if (!object) return false;
  ComPtr<IDispatch> dispatch;
  if (FAILED(object->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(dispatch.Put()))) || !dispatch)
    return false;
  std::u16string wide;
  if (name.empty() || !AnsiToWide(name, wide)) return false;
  const char16_t* names[] = {wide.c_str()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return false;
  // The object's own description. Without one there is nothing to read the
  // signature from: no type library is loaded from a path the registry
  // names here.
  ComPtr<ITypeInfo> info;
  if (FAILED(dispatch->GetTypeInfo(0, 0, info.Put())) || !info) return false;
  FUNCDESC* desc = FindMember(*info.Get(), id, mask);
  if (!desc) return false;
  const FuncDescHold hold(info.Get(), desc);

  const size_t count = argCount < 0 ? static_cast<size_t>(desc->cParams) : static_cast<size_t>(argCount);
  std::vector<VARIANT> slots(count);
  size_t next = 0;
  // Declaration order: parameter k goes into the k-th VARIANT from the end.
  for (size_t k = 0; k < count; ++k) {
    const VARTYPE declared =
        k < static_cast<size_t>(desc->cParams) && desc->lprgelemdescParam ? desc->lprgelemdescParam[k].tdesc.vt : VARTYPE{VT_EMPTY};
    if (!Marshal(declared, args, next, slots[count - 1 - k])) return false;
  }
  DISPPARAMS params;
  params.rgvarg = slots.empty() ? nullptr : slots.data();
  params.cArgs = static_cast<UINT>(count);
  Variant value;
  EXCEPINFO excep;
  UINT argErr = static_cast<UINT>(-1);
  const bool wantsResult = desc->elemdescFunc.tdesc.vt != VT_VOID;
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, static_cast<WORD>(desc->invkind), &params,
                                      wantsResult ? value.Get() : nullptr, &excep, &argErr);
  ClearExcepInfo(excep);
  // The arguments stay the caller's: nothing in the array is cleared.
  if (hr != S_OK) return false;
  if (result && wantsResult) *result = value;
  return true;
}

Variant CallMethod(IUnknown* object, std::string_view name, std::span<const InfoArg> args) {
  Variant result;
  InvokeByTypeInfo(-1, kInfoFunction, object, &result, name, args);
  return result;
}

Variant CallMethodN(IUnknown* object, int count, std::string_view name, std::span<const InfoArg> args) {
  Variant result;
  InvokeByTypeInfo(count, kInfoFunction, object, &result, name, args);
  return result;
}

Variant GetDispatchProperty(IUnknown* object, std::string_view name, std::span<const InfoArg> args) {
  Variant result;
  InvokeByTypeInfo(-1, kInfoFunction | kInfoPropertyGet, object, &result, name, args);
  return result;
}

}  // namespace cf::excel
