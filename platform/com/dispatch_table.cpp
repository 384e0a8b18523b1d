// Dispatch tables: member lookup by id and by name, the arguments of Invoke
// read into the member's types, and the type information made from a table.
#include "platform/com/dispatch_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/com/error_info.h"
#include "platform/win/text.h"

namespace cf {

namespace {

// ---------------------------------------------------------------------------
// Reading arguments

// How deep VT_VARIANT references are followed to the value they hold.
constexpr int kMostReferenceDepth = 8;

VARIANT MissingArgument() {
  VARIANT v{};
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

bool IsLeftOut(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// The VARIANT a chain of VT_VARIANT references leads to; null when a link is
// null or the chain is deeper than the bound.
const VARIANT* Referenced(const VARIANT* v) {
  for (int depth = 0; v && v->vt == (VT_BYREF | VT_VARIANT); ++depth) {
    // Eight links are followed and a ninth gives null, which also ends a VARIANT that refers to
    // itself.
    if (depth == kMostReferenceDepth) return nullptr;
    v = v->pvarVal;
  }
  return v;
}

// A number read from a VARIANT: exact for integers, else a double.
struct Number {
  // Tells which field holds the value: `i` when true, `d` when false. Keeping integers out of the
  // double matters above 2^53, where a double can no longer hold every one.
  bool integral = true;
  LONGLONG i = 0;
  double d = 0;
};

// Follows VARIANT references, then reads the value in place or through one typed reference. Texts,
// objects, VT_NULL and VT_ERROR give DISP_E_TYPEMISMATCH; no text is parsed as a number. `n` must
// come in fresh, as the integer cases leave `integral` at its initial true.
HRESULT ReadNumber(const VARIANT& given, Number& n) {
  const VARIANT* v = Referenced(&given);
  if (!v) return DISP_E_TYPEMISMATCH;
  const bool byRef = (v->vt & VT_BYREF) != 0;
  if (byRef && !v->byref) return DISP_E_TYPEMISMATCH;
  // The scalar members of the VARIANT's union start at one address, so &llVal serves for each
  // scalar case below; VT_DECIMAL is read through VariantDecimal instead.
  const void* p = byRef ? v->byref : &v->llVal;
  auto as = [p]<class T>(T*) { return *static_cast<const T*>(p); };
  switch (v->vt & ~VT_BYREF) {
    case VT_EMPTY:
      if (byRef) return DISP_E_TYPEMISMATCH;
      n.i = 0;
      return S_OK;
    case VT_I1:
      n.i = as(static_cast<signed char*>(nullptr));
      return S_OK;
    case VT_UI1:
      n.i = as(static_cast<BYTE*>(nullptr));
      return S_OK;
    case VT_I2:
    case VT_BOOL:
      // VT_BOOL is a 16-bit value, so VARIANT_TRUE reads as -1 and reaches a VT_I4 parameter as
      // -1, not 1.
      n.i = as(static_cast<SHORT*>(nullptr));
      return S_OK;
    case VT_UI2:
      n.i = as(static_cast<USHORT*>(nullptr));
      return S_OK;
    case VT_I4:
    case VT_INT:
      n.i = as(static_cast<LONG*>(nullptr));
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      n.i = as(static_cast<ULONG*>(nullptr));
      return S_OK;
    case VT_I8:
      n.i = as(static_cast<LONGLONG*>(nullptr));
      return S_OK;
    case VT_UI8: {
      const ULONGLONG u = as(static_cast<ULONGLONG*>(nullptr));
      // Number holds signed 64 bits, so an unsigned value above 2^63 - 1 is refused rather than
      // turned negative.
      if (u > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) return DISP_E_OVERFLOW;
      n.i = static_cast<LONGLONG>(u);
      return S_OK;
    }
    case VT_R4:
      n.integral = false;
      n.d = as(static_cast<float*>(nullptr));
      return S_OK;
    case VT_R8:
    case VT_DATE:
      n.integral = false;
      n.d = as(static_cast<double*>(nullptr));
      return S_OK;
    case VT_CY:
      n.integral = false;
      VarR8FromCy(as(static_cast<LONGLONG*>(nullptr)), &n.d);
      return S_OK;
    case VT_DECIMAL: {
      if (byRef) return DISP_E_TYPEMISMATCH;
      const DECIMAL dec = VariantDecimal(*v);
      n.integral = false;
      return SUCCEEDED(VarR8FromDec(&dec, &n.d)) ? S_OK : DISP_E_OVERFLOW;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// The number as a whole number in [low, high]: doubles round half to even,
// as automation's own conversions do.
HRESULT WholeIn(const Number& n, LONGLONG low, LONGLONG high, LONGLONG& out) {
  if (n.integral) {
    if (n.i < low || n.i > high) return DISP_E_OVERFLOW;
    out = n.i;
    return S_OK;
  }
  // NaN has to be caught here: it compares false with both bounds and would reach the cast.
  if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The bounds are tested after
  // rounding, so 32767.4 fits a VT_I2 while 32767.5 rounds to 32768 and does not.
  const double r = std::nearbyint(n.d);
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) return DISP_E_OVERFLOW;
  out = static_cast<LONGLONG>(r);
  return S_OK;
}

// Fills an argument left out of the call.
void LeftOut(const DispatchParam& p, DispatchValue& out) {
  // The member gets a pointer to this marker, so it has to outlive the function; one static is
  // shared by all calls.
  static VARIANT missing = MissingArgument();
  const double d = (p.flags & PARAMFLAG_FHASDEFAULT) ? p.defaultValue : 0.0;
  out.ll = 0;
  if (p.vt & VT_BYREF) {
    out.ref = nullptr;
    return;
  }
  switch (p.vt) {
    case VT_VARIANT:
      out.variant = &missing;
      break;
    case VT_I2:
    case VT_UI2:
      out.s = static_cast<SHORT>(d);
      break;
    case VT_BOOL:
      out.s = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R8:
    case VT_DATE:
      out.d = d;
      break;
    case VT_R4:
      out.f = static_cast<float>(d);
      break;
    case VT_I8:
    case VT_CY:
      out.ll = static_cast<LONGLONG>(d);
      break;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      break;  // null
    default:
      out.l = static_cast<LONG>(d);
      break;
  }
}

// Converts one given argument to the parameter's type. A VT_UNKNOWN given
// for an object parameter is asked for IDispatch; that reference goes into
// `owned` and is released after the call.
HRESULT ReadArgument(const DispatchParam& p, VARIANT& given, DispatchValue& out, IUnknown*& owned) {
  // By-reference parameters are not coerced, since the member writes through the pointer.
  // VT_BYREF|VT_I2 given for VT_BYREF|VT_I4 is a mismatch: a 4-byte write would overrun the
  // caller's 2-byte variable.
  if (p.vt & VT_BYREF) {
    if (given.vt == p.vt) {
      if (!given.byref) return DISP_E_TYPEMISMATCH;
      out.ref = given.byref;
      return S_OK;
    }
    // A VARIANT the member may change: the caller's own slot, or the one it refers to.
    if (p.vt == (VT_BYREF | VT_VARIANT)) {
      out.ref = &given;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  switch (p.vt) {
    case VT_VARIANT:
      out.variant = &given;
      return S_OK;
    case VT_BSTR: {
      const VARIANT* v = Referenced(&given);
      if (!v) return DISP_E_TYPEMISMATCH;
      // The text is lent, not copied: the member sees the caller's BSTR and must not free it. An
      // empty VARIANT becomes a null BSTR, while numbers are not turned into text.
      if (v->vt == VT_BSTR) {
        out.bstr = v->bstrVal;
      } else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) {
        out.bstr = *v->pbstrVal;
      } else if (v->vt == VT_EMPTY) {
        out.bstr = nullptr;
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      const VARIANT* v = Referenced(&given);
      if (!v) return DISP_E_TYPEMISMATCH;
      IUnknown* object = nullptr;
      const VARTYPE base = v->vt & ~VT_BYREF;
      if (v->vt == VT_EMPTY || v->vt == VT_NULL) {
        object = nullptr;
      } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        if ((v->vt & VT_BYREF) && !v->byref) return DISP_E_TYPEMISMATCH;
        object = (v->vt & VT_BYREF) ? *static_cast<IUnknown* const*>(v->byref) : v->punkVal;
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      // No reference is added in this branch, so `owned` stays null and there is nothing to
      // release later.
      if (p.vt == VT_UNKNOWN || !object || base == VT_DISPATCH) {
        out.unknown = object;
        if (p.vt == VT_DISPATCH) out.dispatch = static_cast<IDispatch*>(object);
        return S_OK;
      }
      void* dispatch = nullptr;
      if (FAILED(object->QueryInterface(IDispatch::kIid, &dispatch))) return DISP_E_TYPEMISMATCH;
      owned = static_cast<IDispatch*>(dispatch);
      out.dispatch = static_cast<IDispatch*>(dispatch);
      return S_OK;
    }
    default:
      break;
  }
  // The numbers: the given value coerced, with its range checked.
  if (given.vt == p.vt && p.vt == VT_I4) {  // the common case first
    out.l = given.lVal;
    return S_OK;
  }
  if (given.vt == p.vt && p.vt == VT_R8) {
    out.d = given.dblVal;
    return S_OK;
  }
  Number n;
  if (const HRESULT hr = ReadNumber(given, n); FAILED(hr)) return hr;
  LONGLONG whole = 0;
  HRESULT hr = S_OK;
  switch (p.vt) {
    case VT_R8:
    case VT_DATE:
      out.d = n.integral ? static_cast<double>(n.i) : n.d;
      return S_OK;
    case VT_R4: {
      const double d = n.integral ? static_cast<double>(n.i) : n.d;
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out.f = static_cast<float>(d);
      return S_OK;
    }
    case VT_BOOL:
      out.s = (n.integral ? n.i != 0 : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      // A flag given as VT_BOOL keeps its bits, as the C API passes them.
      if (const VARIANT* v = Referenced(&given); v && (v->vt & ~VT_BYREF) == VT_BOOL) out.s = static_cast<SHORT>(n.i);
      return S_OK;
    case VT_I2:
      hr = WholeIn(n, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(), whole);
      out.s = static_cast<SHORT>(whole);
      return hr;
    case VT_UI2:
      hr = WholeIn(n, 0, std::numeric_limits<USHORT>::max(), whole);
      // Only the bits matter: 65535 is stored as -1 in the signed slot and reads back as 65535
      // through USHORT.
      out.s = static_cast<SHORT>(whole);
      return hr;
    case VT_UI1:
      hr = WholeIn(n, 0, 255, whole);
      out.l = static_cast<LONG>(whole);
      return hr;
    case VT_UI4:
    case VT_UINT:
      hr = WholeIn(n, 0, std::numeric_limits<ULONG>::max(), whole);
      out.l = static_cast<LONG>(static_cast<ULONG>(whole));
      return hr;
    case VT_I8:
      hr = WholeIn(n, std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max(), whole);
      out.ll = whole;
      return hr;
    case VT_CY: {
      // Scaled to the currency unit: 1.5 becomes 15000. The limit 9.2e18 lies just under 2^63
      // (about 9.223e18), so the cast below fits.
      const double d = (n.integral ? static_cast<double>(n.i) : n.d) * 10000.0;
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return DISP_E_OVERFLOW;
      out.ll = static_cast<LONGLONG>(std::nearbyint(d));
      return S_OK;
    }
    default:  // VT_I4, VT_INT, VT_ERROR, VT_USERDEFINED
      hr = WholeIn(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), whole);
      out.l = static_cast<LONG>(whole);
      return hr;
  }
}

// Fills the caller's exception record from the thread's error object.
void FillException(HRESULT hr, EXCEPINFO& excep) {
  // The old texts are freed before new ones are stored, so the caller must pass an initialised
  // record; stray pointers in it would go to SysFreeString.
  ClearExcepInfo(excep);
  excep.scode = hr;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo answers S_FALSE when the thread has no error object; the caller then gets the
  // code in scode and no texts. A successful get also takes the object from the thread, so it is
  // not reported twice.
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return;
  info->GetSource(&excep.bstrSource);
  info->GetDescription(&excep.bstrDescription);
  info->GetHelpFile(&excep.bstrHelpFile);
  info->GetHelpContext(&excep.dwHelpContext);
}

// INVOKEKIND uses the same bits as the DISPATCH_ flags, so a mask compares them. Flags 3 (method
// or property get) accept a member of either kind.
bool KindAnswers(INVOKEKIND kind, WORD flags) {
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return (kind & flags) != 0;
  return (kind & (INVOKE_FUNC | INVOKE_PROPERTYGET) & flags) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookup

void DispatchInterface::BuildIndex() const {
  m_byId.reserve(m_members.size());
  for (size_t i = 0; i < m_members.size(); ++i) m_byId.emplace_back(m_members[i].id, static_cast<uint16_t>(i));
  // Ordered by id for the binary search in Find. The stable sort keeps table order among members
  // that share an id, such as a property's get and put.
  std::stable_sort(m_byId.begin(), m_byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The index is built on first use under call_once, so threads may share one table. lower_bound
// lands on the first entry of the id and the loop walks the entries with that id. A method is only
// remembered, while a property member that answers is returned at once. Null means that no member
// of that id answers the flags.
const DispatchMember* DispatchInterface::Find(DISPID id, WORD flags) const {
  std::call_once(m_indexed, [this] { BuildIndex(); });
  auto it = std::lower_bound(m_byId.begin(), m_byId.end(), id, [](const auto& e, DISPID x) { return e.first < x; });
  const DispatchMember* method = nullptr;
  for (; it != m_byId.end() && it->first == id; ++it) {
    const DispatchMember& m = m_members[it->second];
    if (!KindAnswers(m.kind, flags)) continue;
    // A get is preferred over a method when a caller allows both.
    if (m.kind == INVOKE_FUNC) {
      method = &m;
      continue;
    }
    return &m;
  }
  return method;
}

HRESULT DispatchInterface::GetIDsOfNames(const char16_t* const* names, UINT count, DISPID* ids) const {
  if (count == 0) return S_OK;
  if (!names || !ids) return E_POINTER;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::u16string_view memberName = names[0] ? std::u16string_view(names[0]) : std::u16string_view();
  HRESULT result = S_OK;
  for (const DispatchMember& m : m_members) {
    if (EqualsNoCaseAscii(m.name, memberName)) {
      ids[0] = m.id;
      break;
    }
  }
  if (ids[0] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  // Named arguments: their position among the member's parameters, looked
  // for in every member of that name (a property's get and put).
  for (UINT k = 1; k < count; ++k) {
    const std::u16string_view paramName = names[k] ? std::u16string_view(names[k]) : std::u16string_view();
    if (ids[0] != DISPID_UNKNOWN) {
      for (const DispatchMember& m : m_members) {
        if (m.id != ids[0] || ids[k] != DISPID_UNKNOWN) continue;
        for (size_t p = 0; p < m.params.size(); ++p) {
          if (!paramName.empty() && EqualsNoCaseAscii(m.params[p].name, paramName)) {
            ids[k] = static_cast<DISPID>(p);
            break;
          }
        }
      }
    }
    if (ids[k] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Invoke

HRESULT DispatchInterface::Invoke(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excep, UINT* argErr) const {
  // Finds the member, sorts the caller's arguments into parameter order, converts each one and
  // then calls the thunk. `given[k]` is the argument for parameter k and `where[k]` its index in
  // rgvarg, the number *argErr reports when a conversion fails. Null params count as a call
  // without arguments.
  DISPPARAMS none;
  if (!params) params = &none;
  if ((params->cArgs > 0 && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  const DispatchMember* m = Find(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  const size_t n = m->params.size();
  // A put has its value as the last parameter, so its table entry must list at least one; with
  // none, n - 1 would wrap round. A put with n = 2 has one positional slot and its value in slot
  // 1.
  const bool isPut = (m->kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
  // A put's value comes only as the named argument DISPID_PROPERTYPUT.
  const size_t positionalSlots = isPut ? n - 1 : n;
  const UINT named = params->cNamedArgs;
  const UINT positional = params->cArgs - named;
  if (positional > positionalSlots) return DISP_E_BADPARAMCOUNT;

  // Only the first n slots are used: they are cleared, not the whole arrays.
  VARIANT* given[kMostDispatchParams];
  UINT where[kMostDispatchParams];
  for (size_t k = 0; k < n; ++k) {
    given[k] = nullptr;
    where[k] = 0;
  }
  // Positional arguments are stored last one first, after the named ones. With cArgs 3 and one
  // named argument, rgvarg[0] is the named one, parameter 0 is rgvarg[2] and parameter 1 is
  // rgvarg[1].
  for (UINT k = 0; k < positional; ++k) {
    where[k] = params->cArgs - 1 - k;
    given[k] = &params->rgvarg[where[k]];
  }
  for (UINT j = 0; j < named; ++j) {
    const DISPID d = params->rgdispidNamedArgs[j];
    size_t k = 0;
    if (d == DISPID_PROPERTYPUT && isPut) {
      k = n - 1;
    } else if (d >= 0 && static_cast<size_t>(d) < positionalSlots) {
      k = static_cast<size_t>(d);
    } else {
      if (argErr) *argErr = j;
      return DISP_E_PARAMNOTFOUND;
    }
    if (given[k]) {  // named twice, or named and given by position
      if (argErr) *argErr = j;
      return DISP_E_PARAMNOTFOUND;
    }
    given[k] = &params->rgvarg[j];
    where[k] = j;
  }

  DispatchCall call;
  // References that ReadArgument obtained for this call, at most one per parameter. Each return
  // from here on must run releaseOwned first, or those objects leak.
  IUnknown* owned[kMostDispatchParams];
  size_t ownedCount = 0;
  auto releaseOwned = [&] {
    for (size_t i = 0; i < ownedCount; ++i) owned[i]->Release();
  };
  for (size_t k = 0; k < n; ++k) {
    const DispatchParam& p = m->params[k];
    if (IsLeftOut(given[k])) {
      if (!(p.flags & PARAMFLAG_FOPT)) {
        releaseOwned();
        // A put without its value gives DISP_E_PARAMNOTFOUND and another absent argument
        // DISP_E_BADPARAMCOUNT. The omitted-argument marker sent for a required parameter gives
        // DISP_E_PARAMNOTOPTIONAL, the one case of the three with an rgvarg index to report.
        if (!given[k]) return isPut && k == n - 1 ? DISP_E_PARAMNOTFOUND : DISP_E_BADPARAMCOUNT;
        if (argErr) *argErr = where[k];
        return DISP_E_PARAMNOTOPTIONAL;
      }
      LeftOut(p, call.args[k]);
      continue;
    }
    IUnknown* taken = nullptr;
    const HRESULT hr = ReadArgument(p, *given[k], call.args[k], taken);
    if (taken) owned[ownedCount++] = taken;
    if (FAILED(hr)) {
      releaseOwned();
      if (argErr) *argErr = where[k];
      return hr;
    }
  }

  // A member without a return value gets no result slot, so *result stays as the caller
  // initialised it. For other members the slot is null when the caller wants no result.
  call.result = m->result == VT_VOID ? nullptr : result;
  call.resultVt = m->result;
  HRESULT hr;
  try {
    hr = m->thunk(self, call);
  } catch (...) {
    hr = E_UNEXPECTED;  // nothing is thrown past an automation call
  }
  releaseOwned();
  // Only a failure of the member itself is wrapped; the argument errors above return their own
  // code even when excep is given.
  if (FAILED(hr) && excep) {
    FillException(hr, *excep);
    return DISP_E_EXCEPTION;
  }
  return hr;
}

// ---------------------------------------------------------------------------
// Type information

namespace {

// The description of one table, built whole when asked for.
class TableTypeInfo final : public RefCounted<ITypeInfo> {
 public:
  // Turns the table into FUNCDESCs. The parameters are counted first so that each vector can
  // reserve its final size: the descriptions hold raw pointers into m_params and m_pointees, which
  // a reallocation would leave dangling. Describe adds at most one pointee per parameter and one
  // per result, hence the second sum.
  explicit TableTypeInfo(const DispatchInterface& table) : m_table(table) {
    const auto members = table.Members();
    size_t total = 0;
    for (const auto& m : members) total += m.params.size();
    m_params.reserve(total);
    m_pointees.reserve(total + members.size());
    m_funcs.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const DispatchMember& m = members[i];
      FUNCDESC f;
      f.memid = m.id;
      f.funckind = FUNC_DISPATCH;
      f.invkind = m.kind;
      f.cParams = static_cast<SHORT>(m.params.size());
      // Seven slots come first, three of IUnknown and four of IDispatch, so member 2 of a dual
      // table is in slot 9, at byte 72 with 8-byte pointers. This takes the table's order as the
      // order of the interface's methods.
      f.oVft = table.Dual() ? static_cast<SHORT>((7 + i) * sizeof(void*)) : 0;
      f.elemdescFunc.tdesc = Describe(m.result);
      const size_t first = m_params.size();
      for (const DispatchParam& p : m.params) {
        ELEMDESC e;
        e.tdesc = Describe(p.vt);
        e.paramdesc.wParamFlags = p.flags;
        if (p.flags & PARAMFLAG_FHASDEFAULT) {
          // A default is described as VT_R8 whatever the parameter's type, so a reader must expect
          // a double even for a VT_BOOL parameter.
          e.paramdesc.varDefaultValue.vt = VT_R8;
          e.paramdesc.varDefaultValue.dblVal = p.defaultValue;
        }
        if (p.flags & PARAMFLAG_FOPT) ++f.cParamsOpt;
        m_params.push_back(e);
      }
      f.lprgelemdescParam = m.params.empty() ? nullptr : &m_params[first];
      m_funcs.push_back(f);
    }
    m_attr.guid = table.Iid();
    m_attr.typekind = TKIND_DISPATCH;
    m_attr.cFuncs = static_cast<WORD>(members.size());
    m_attr.cbSizeVft = static_cast<WORD>(7 * sizeof(void*));
    m_attr.wTypeFlags = table.Dual() ? (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE) : 0;
  }

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_POINTER;
    *attr = &m_attr;
    return S_OK;
  }
  // Nothing to free: GetTypeAttr hands out a pointer into this object, good for as long as the
  // object lives. ReleaseFuncDesc is empty for the same reason.
  void ReleaseTypeAttr(TYPEATTR*) override {}
  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (!desc) return E_POINTER;
    *desc = nullptr;
    if (index >= m_funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    *desc = &m_funcs[index];
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC*) override {}

  // Writes the member's name, then its parameter names in order, up to max. With max 2, a method
  // of three parameters yields its name and its first parameter. Where members share the id, the
  // first in the table decides which parameters are named.
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const DispatchMember* m = FirstOf(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (max == 0) return S_OK;
    names[(*count)++] = AllocBstr(m->name);
    // A put's value parameter has no name of its own to a caller.
    size_t shown = m->params.size();
    if (m->kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) --shown;
    for (size_t p = 0; p < shown && *count < max; ++p) names[(*count)++] = AllocBstr(m->params[p].name);
    return S_OK;
  }
  HRESULT GetIDsOfNames(const char16_t* const* names, UINT count, MEMBERID* ids) override {
    return m_table.GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override {
    if (!instance) return E_INVALIDARG;
    // The cast from void* adjusts nothing, so the caller must pass the object's IDispatch pointer
    // itself.
    return m_table.Invoke(static_cast<IDispatch*>(instance), id, flags, params, result, excep, argErr);
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    std::u16string_view text;
    // MEMBERID_NIL asks about the interface as a whole. The table supplies just a name, so the
    // other outputs are emptied.
    if (id == MEMBERID_NIL) {
      text = m_table.Name();
    } else if (const DispatchMember* m = FirstOf(id)) {
      text = m->name;
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    if (name) *name = AllocBstr(text);
    if (doc) *doc = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }

 protected:
  void* QueryOther(REFIID) override { return nullptr; }

 private:
  // A by-reference type becomes VT_PTR with the bare type behind it: VT_BYREF|VT_I4 gives VT_PTR
  // to VT_I4.
  TYPEDESC Describe(VARTYPE vt) {
    TYPEDESC d;
    if (vt & VT_BYREF) {
      TYPEDESC pointee;
      pointee.vt = static_cast<VARTYPE>(vt & ~VT_BYREF);
      m_pointees.push_back(pointee);
      d.vt = VT_PTR;
      d.lptdesc = &m_pointees.back();
    } else {
      d.vt = vt;
    }
    return d;
  }
  const DispatchMember* FirstOf(MEMBERID id) const {
    for (const auto& m : m_table.Members())
      if (m.id == id) return &m;
    return nullptr;
  }

  // Held by reference, so the table must outlive each type info made from it.
  const DispatchInterface& m_table;
  TYPEATTR m_attr;
  std::vector<FUNCDESC> m_funcs;
  std::vector<ELEMDESC> m_params;     // reserved whole: the FUNCDESCs point into it
  std::vector<TYPEDESC> m_pointees;   // likewise
};

}  // namespace

HRESULT DispatchInterface::GetTypeInfo(UINT index, ITypeInfo** info) const {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  // The constructor allocates its vectors and may throw; a COM caller expects a code instead, so
  // whatever is thrown becomes E_OUTOFMEMORY and *info stays null.
  try {
    *info = new TableTypeInfo(*this);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace cf
