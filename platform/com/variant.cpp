// VARIANT lifetime: init, clear and copy.
#include "platform/com/variant.h"

#include <cmath>
#include <cstring>

#include "platform/com/unknown.h"

// Manages what a VARIANT owns, going by its vt: a BSTR is freed or duplicated and an interface
// released or given a reference, while a VT_BYREF value is borrowed, so its pointer is just copied
// or dropped. Clearing ends in VariantInit, which overwrites without freeing, and copying clears
// the destination only once the new value is ready. The currency and decimal helpers turn packed
// fields into doubles.
void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt == VT_BSTR && src->bstrVal) {
      tmp.bstrVal = cf::AllocBstr(cf::BstrView(src->bstrVal));
      if (!tmp.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
      // Taken before dest is cleared, so an object that both variants hold is not destroyed in
      // between.
      src->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

DECIMAL VariantDecimal(const VARIANT& v) {
  DECIMAL d{};
  std::memcpy(&d, &v, sizeof d);
  return d;
}

void SetVariantDecimal(VARIANT& v, const DECIMAL& value) {
  std::memcpy(&v, &value, sizeof value);
  // Must follow the memcpy, which has just put the decimal's wReserved where vt lies.
  v.vt = VT_DECIMAL;
}

HRESULT VarR8FromCy(LONGLONG in, double* out) {
  if (!out) return E_POINTER;
  // The high word signed, the low word unsigned, then the four decimals.
  const auto high = static_cast<int32_t>(static_cast<uint64_t>(in) >> 32);
  // For in = -1, high is -1 and low is 4294967295; they sum to -1, which gives -0.0001.
  const auto low = static_cast<uint32_t>(static_cast<uint64_t>(in));
  *out = (high * 4294967296.0 + low) / 10000.0;
  return S_OK;
}

HRESULT VarR8FromDec(const DECIMAL* in, double* out) {
  if (!in || !out) return E_POINTER;
  constexpr BYTE kMostScale = 28;
  if (in->scale > kMostScale) return E_INVALIDARG;
  const double magnitude = in->Hi32 * 18446744073709551616.0 + static_cast<double>(in->Lo64);
  const double value = magnitude / std::pow(10.0, in->scale);
  *out = (in->sign & DECIMAL_NEG) ? -value : value;
  return S_OK;
}
