// Calls by member name: names to ids, the argument array, the result's
// coercion.
#include "excel/invoke_by_name.h"

#include <cstring>
#include <vector>

namespace cf::excel {

// ============================================================ Arguments

DispArg DispArg::I2(SHORT value) {
  DispArg a;
  a.m_vt = VT_I2;
  // The SHORT is widened into the shared LONG field, and Fill narrows it back, so no bits are lost
  // on the way.
  a.m_long = value;
  return a;
}

DispArg DispArg::I4(LONG value) {
  DispArg a;
  a.m_vt = VT_I4;
  a.m_long = value;
  return a;
}

DispArg DispArg::R4(double value) {
  DispArg a;
  a.m_vt = VT_R4;
  a.m_double = value;
  return a;
}

DispArg DispArg::R8(double value) {
  DispArg a;
  a.m_vt = VT_R8;
  a.m_double = value;
  return a;
}

DispArg DispArg::Cy(LONGLONG value) {
  DispArg a;
  a.m_vt = VT_CY;
  a.m_longlong = value;
  return a;
}

DispArg DispArg::Date(double value) {
  DispArg a;
  a.m_vt = VT_DATE;
  a.m_double = value;
  return a;
}

DispArg DispArg::Text(const char16_t* text) {
  DispArg a;
  a.m_vt = VT_BSTR;
  // Only the pointer is kept here. The text must stay alive until Fill has copied it into a BSTR.
  a.m_text = text;
  return a;
}

DispArg DispArg::Dispatch(IDispatch* object) {
  DispArg a;
  a.m_vt = VT_DISPATCH;
  a.m_object = object;
  return a;
}

DispArg DispArg::Error(HRESULT scode) {
  DispArg a;
  a.m_vt = VT_ERROR;
  a.m_long = scode;
  return a;
}

DispArg DispArg::Bool(LONG value) {
  DispArg a;
  a.m_vt = VT_BOOL;
  a.m_long = value;
  return a;
}

DispArg DispArg::Variant(const VARIANT* value) {
  DispArg a;
  a.m_vt = VT_VARIANT;
  // The pointer is read in Fill, so the VARIANT must outlive this argument's use in the call.
  a.m_variant = value;
  return a;
}

DispArg DispArg::Unknown(IUnknown* object) {
  DispArg a;
  a.m_vt = VT_UNKNOWN;
  a.m_object = object;
  return a;
}

DispArg DispArg::UI1(LONG value) {
  DispArg a;
  a.m_vt = VT_UI1;
  a.m_long = value;
  return a;
}

bool DispArg::Fill(VARIANT& slot) const {
  // The slot starts as VT_EMPTY and gets its type only at the end, so a failed text or a null
  // VARIANT leaves it empty and harmless to clear.
  VariantInit(&slot);
  switch (m_vt) {
    case VT_I2:
      slot.iVal = static_cast<SHORT>(m_long);
      break;
    case VT_I4:
    case VT_ERROR:
      slot.lVal = m_long;
      break;
    case VT_R4:
      slot.fltVal = static_cast<float>(m_double);
      break;
    case VT_R8:
    case VT_DATE:
      slot.dblVal = m_double;
      break;
    case VT_CY:
      slot.cyVal = m_longlong;
      break;
    case VT_BSTR:
      // A null text goes out as an empty BSTR, so a null result here can only mean that the
      // allocation failed.
      slot.bstrVal = SysAllocString(m_text ? m_text : u"");
      if (!slot.bstrVal) return false;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Both interface types share one pointer field of the VARIANT's union. No AddRef is made, so
      // this slot must not be cleared after the call.
      slot.punkVal = m_object;
      break;
    case VT_BOOL:
      // VARIANT_TRUE is -1, so a value of 1 is sent as -1.
      slot.boolVal = m_long != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_UI1:
      // Only the low byte survives: 300 is sent as 44.
      slot.bVal = static_cast<BYTE>(m_long);
      break;
    case VT_VARIANT:
      // The caller's VARIANT whole, its own type included (null sends an
      // empty one).
      if (m_variant) slot = *m_variant;
      // Returning here skips the type assignment below, which would overwrite the copied type with
      // VT_VARIANT.
      return true;
    default:
      break;
  }
  slot.vt = m_vt;
  return true;
}

// ============================================================ Results

void DispResult::Write(VARIANT& value) const {
  if (!m_out) {
    VariantClear(&value);
    return;
  }
  // The numeric cases read the field for the wanted type without checking value.vt, so the value
  // must be converted before it gets here.
  switch (m_vt) {
    case VT_I2:
      *static_cast<SHORT*>(m_out) = value.iVal;
      break;
    case VT_I4:
    case VT_ERROR:
      *static_cast<LONG*>(m_out) = value.lVal;
      break;
    case VT_R4:
      *static_cast<float*>(m_out) = value.fltVal;
      break;
    case VT_R8:
    case VT_DATE:
      *static_cast<double*>(m_out) = value.dblVal;
      break;
    case VT_CY:
      *static_cast<LONGLONG*>(m_out) = value.cyVal;
      break;
    case VT_BSTR:
      *static_cast<BSTR*>(m_out) = value.vt == VT_BSTR ? value.bstrVal : nullptr;
      // VariantInit marks the value empty without freeing. VariantClear would free the string just
      // handed over.
      VariantInit(&value);  // the caller owns it now
      return;
    case VT_DISPATCH:
      *static_cast<IDispatch**>(m_out) = value.vt == VT_DISPATCH ? value.pdispVal : nullptr;
      // The reference moves to the caller with the pointer, so there is no AddRef and no Release.
      VariantInit(&value);
      return;
    case VT_UNKNOWN:
      *static_cast<IUnknown**>(m_out) = value.vt == VT_UNKNOWN ? value.punkVal : nullptr;
      VariantInit(&value);
      return;
    // Automation's true, -1, becomes 1 here, and a value that is not a VT_BOOL gives 0.
    case VT_BOOL:
      *static_cast<LONG*>(m_out) = value.vt == VT_BOOL && value.boolVal != 0 ? 1 : 0;
      break;
    case VT_VARIANT:
      *static_cast<VARIANT*>(m_out) = value;
      VariantInit(&value);
      return;
    case VT_UI1:
      *static_cast<BYTE*>(m_out) = value.bVal;
      break;
    default:
      break;
  }
  VariantClear(&value);
}

// ============================================================ The call

HRESULT InvokeByName(IDispatch* target, std::u16string_view member, WORD flags, const DispResult& result,
                     std::span<const char16_t* const> named, std::span<const DispArg> args) {
  if (!target) return E_POINTER;
  // This check must precede the lookup, as it keeps the fixed arrays below from overflowing.
  if (named.size() > kMostNamedArguments) return DISP_E_BADPARAMCOUNT;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // A put has one named argument, its value, whatever `named` holds.
  const size_t namedCount = put ? 1 : named.size();
  // The named arguments are the first VARIANTs of the array: a name without
  // one would make the callee read past it.
  if (namedCount > args.size()) return DISP_E_BADPARAMCOUNT;

  // The member first, then the named arguments, in one lookup.
  const std::u16string memberName(member);
  const char16_t* names[kMostNamedArguments + 1];
  DISPID ids[kMostNamedArguments + 1];
  // The lookup needs zero-terminated names, which a string_view does not promise, hence the copy
  // in memberName.
  names[0] = memberName.c_str();
  for (size_t i = 0; i < named.size(); ++i) names[i + 1] = named[i];
  HRESULT hr = target->GetIDsOfNames(IID_NULL, names, static_cast<UINT>(named.size() + 1), kLocaleSystemDefault, ids);
  if (FAILED(hr)) return hr;
  DISPID putId = DISPID_PROPERTYPUT;

  // The first argument goes last.
  std::vector<VARIANT> slots(args.size());
  // All slots are emptied before the first Fill, so freeSlots can run after a partial fill and
  // find the unfilled ones empty.
  for (VARIANT& v : slots) VariantInit(&v);
  const auto freeSlots = [&] {
    for (size_t i = 0; i < args.size(); ++i) {
      // Only the texts made here are ours; objects and VARIANTs stay the caller's.
      if (args[i].Type() == VT_BSTR) VariantClear(&slots[args.size() - 1 - i]);
    }
  };
  for (size_t i = 0; i < args.size(); ++i) {
    // With three arguments, args[0] lands in slots[2] and args[2] in slots[0].
    if (!args[i].Fill(slots[args.size() - 1 - i])) {
      freeSlots();
      return E_OUTOFMEMORY;
    }
  }
  DISPPARAMS params;
  params.rgvarg = slots.empty() ? nullptr : slots.data();
  params.cArgs = static_cast<UINT>(args.size());
  params.cNamedArgs = static_cast<UINT>(namedCount);
  // ids[0] is the member itself, so the argument ids start at ids + 1. In a put with an index and
  // a value, the value comes last, lands in slots[0] and is the one labelled by putId.
  params.rgdispidNamedArgs = namedCount == 0 ? nullptr : put ? &putId : ids + 1;

  VARIANT value;
  VariantInit(&value);
  EXCEPINFO excep;
  UINT argErr = static_cast<UINT>(-1);
  hr = target->Invoke(ids[0], IID_NULL, 0, flags, &params, result.Wanted() ? &value : nullptr, &excep, &argErr);
  freeSlots();
  if (FAILED(hr)) {
    // Clearing makes the value VT_EMPTY, so a failed call takes the same path to an empty result
    // as a failed conversion.
    VariantClear(&value);
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
  }
  // What the callee reported is not passed on: its texts are freed here.
  ClearExcepInfo(excep);

  if (!result.Wanted()) return hr;
  // The conversion is done in place and its failure leaves hr alone: the text "abc" wanted as
  // VT_I4 gives 0 with the call's own success code.
  if (result.Type() != VT_VARIANT && FAILED(VariantChangeType(&value, &value, 0, result.Type()))) {
    VariantClear(&value);
  }
  // A failed call or conversion leaves the empty value of the type.
  if (value.vt == VT_EMPTY && result.Type() != VT_VARIANT) VariantChangeType(&value, &value, 0, result.Type());
  result.Write(value);
  return hr;
}

}  // namespace cf::excel
