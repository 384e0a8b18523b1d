// VARIANT conversions of arguments: whole numbers, flags, doubles and texts.
#include "foundation/variant_args.h"

#include <cmath>

// ---------------------------------------------------------------------------
// VARIANT conversions

namespace {

// A double cut toward zero, when it fits 32 bits.
bool DoubleToLong(double d, LONG& out) {
  // NaN would pass both range comparisons below, as each is false for it, and the cast would then
  // be undefined.
  if (!std::isfinite(d)) return false;
  const double t = std::trunc(d);
  // The range is tested after the cut, so 2147483647.9 is accepted as 2147483647 and 2147483648.0
  // is refused.
  if (t < -2147483648.0 || t > 2147483647.0) return false;
  out = static_cast<LONG>(t);
  return true;
}

// The VARIANT a VT_VARIANT reference points to, followed once only.
const VARIANT* Followed(const VARIANT* v, bool alreadyFollowed) {
  // A reference found inside an already followed VARIANT ends in the caller's error, which also
  // stops a VARIANT that refers to itself from recursing forever.
  if (alreadyFollowed || !v->pvarVal) return nullptr;
  return v->pvarVal;
}

// The match is exact: a by-reference VT_ERROR is not counted as missing and falls to the
// converters' error case.
bool IsMissing(VARTYPE vt) { return vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR; }

// The whole-number reading of a VARIANT, with the caller's error code; the
// unsigned types count only with `unsignedToo`.
LONG ToWhole(LONG* out, const VARIANT* v, bool followed, LONG err, bool unsignedToo) {
  if (!out || !v) return err;
  // Success without touching `out`: the caller must preset its default, since the return value
  // does not tell a missing argument from a converted one.
  if (IsMissing(v->vt)) return 0;
  const bool byRef = (v->vt & VT_BYREF) != 0;
  // One test covers the by-reference cases below, whose typed pointers share the union with byref.
  if (byRef && !v->byref) return err;
  switch (v->vt) {
    case VT_I2:
      *out = v->iVal;
      return 0;
    case VT_BOOL:
      *out = v->boolVal;
      return 0;
    case VT_I4:
      *out = v->lVal;
      return 0;
    case VT_UI4:
      // Values above 0x7FFFFFFF would turn negative in a LONG, so they are refused.
      if (!unsignedToo || v->ulVal > 0x7FFFFFFFu) return err;
      *out = static_cast<LONG>(v->ulVal);
      return 0;
    case VT_UI2:
      if (!unsignedToo) return err;
      *out = v->uiVal;
      return 0;
    case VT_R8:
      return DoubleToLong(v->dblVal, *out) ? 0 : err;
    case VT_BYREF | VT_I2:
      *out = *v->piVal;
      return 0;
    case VT_BYREF | VT_I4:
      *out = *v->plVal;
      return 0;
    case VT_BYREF | VT_UI4: {
      if (!unsignedToo) return err;
      const ULONG u = *static_cast<const ULONG*>(v->byref);
      if (u > 0x7FFFFFFFu) return err;
      *out = static_cast<LONG>(u);
      return 0;
    }
    case VT_BYREF | VT_UI2:
      if (!unsignedToo) return err;
      *out = *static_cast<const USHORT*>(v->byref);
      return 0;
    case VT_BYREF | VT_R8:
      return DoubleToLong(*v->pdblVal, *out) ? 0 : err;
    case VT_BYREF | VT_BOOL:
      *out = *v->pboolVal;
      return 0;
    case VT_BYREF | VT_VARIANT: {
      const VARIANT* inner = Followed(v, followed);
      // The inner VARIANT passes through the same switch with `followed` set: a reference to a
      // VT_I4 converts, a reference to a reference to a VARIANT does not.
      return inner ? ToWhole(out, inner, true, err, unsignedToo) : err;
    }
    default:
      return err;
  }
}

// Currency is an integer scaled by 10000, so 12345 becomes 1.2345.
double FromCurrency(LONGLONG cy) { return static_cast<double>(cy) / 10000.0; }

// Follows the same plan as ToWhole, with a fixed error code. Floating values are passed on
// unchecked, so NaN and infinities reach the caller, and VARIANT_TRUE becomes -1.0.
LONG ToDouble(double* out, const VARIANT* v, bool followed) {
  const LONG err = errVariantDouble;
  if (!out || !v) return err;
  if (IsMissing(v->vt)) return 0;
  if ((v->vt & VT_BYREF) && !v->byref) return err;
  switch (v->vt) {
    case VT_I2:
      *out = v->iVal;
      return 0;
    case VT_BOOL:
      *out = v->boolVal;
      return 0;
    case VT_I4:
      *out = v->lVal;
      return 0;
    case VT_R4:
      *out = v->fltVal;
      return 0;
    case VT_R8:
      *out = v->dblVal;
      return 0;
    case VT_CY:
      *out = FromCurrency(v->cyVal);
      return 0;
    case VT_BYREF | VT_I2:
      *out = *v->piVal;
      return 0;
    case VT_BYREF | VT_I4:
      *out = *v->plVal;
      return 0;
    case VT_BYREF | VT_R4:
      *out = *v->pfltVal;
      return 0;
    case VT_BYREF | VT_R8:
      *out = *v->pdblVal;
      return 0;
    case VT_BYREF | VT_CY:
      *out = FromCurrency(*v->pllVal);
      return 0;
    case VT_BYREF | VT_BOOL:
      *out = *v->pboolVal;
      return 0;
    case VT_BYREF | VT_VARIANT: {
      const VARIANT* inner = Followed(v, followed);
      return inner ? ToDouble(out, inner, true) : err;
    }
    default:
      return err;
  }
}

// A copy of the whole text, embedded NULs included.
bool CopyBstr(BSTR source, BSTR* out) {
  *out = nullptr;
  // A null BSTR stands for an empty text, so it succeeds with a null result; below, null means
  // that the allocation failed.
  if (!source) return true;
  *out = SysAllocStringLen(source, SysStringLen(source));
  return *out != nullptr;
}

}  // namespace

LONG VariantToString(BSTR* out, const VARIANT* value) {
  // The output is cleared before the value is looked at, so on an error the caller finds null
  // there. An earlier string in it is not freed.
  if (!out) return errVariantString;
  *out = nullptr;
  if (!value) return errVariantString;
  if (IsMissing(value->vt)) return 0;
  if (value->vt == VT_BSTR) return CopyBstr(value->bstrVal, out) ? 0 : errVariantString;
  if (value->vt == (VT_BYREF | VT_BSTR)) {
    if (!value->pbstrVal) return errVariantString;
    return CopyBstr(*value->pbstrVal, out) ? 0 : errVariantString;
  }
  // Numbers are not formatted as text, and unlike the numeric converters this one does not follow
  // a VT_VARIANT reference.
  return errVariantString;
}

LONG VariantToLong(LONG* out, const VARIANT* value) { return ToWhole(out, value, false, errVariantLong, true); }
// The number is passed on as it is, not reduced to 0 or 1: a VT_I4 of 5 stays 5, so callers should
// test for non-zero.
LONG VariantToBool(LONG* out, const VARIANT* value) { return ToWhole(out, value, false, errVariantBool, false); }
LONG VariantToDouble(double* out, const VARIANT* value) { return ToDouble(out, value, false); }
