// VARIANT: the tagged value of automation calls (the subset the component uses).
#pragma once

#include "platform/com/bstr.h"
#include "platform/win/types.h"

struct IUnknown;
struct IDispatch;

using VARTYPE = uint16_t;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  // Types that only type descriptions use (never a VARIANT's own type).
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE bVal;
    SHORT iVal;
    USHORT uiVal;
    signed char cVal;
    float fltVal;
    double dblVal;
    double date;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    LONGLONG cyVal;  // currency: value * 10000
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    VARIANT* pvarVal;
    void* byref;
  };
};

// A VT_DECIMAL value: a 96-bit unsigned integer (Hi32, Lo64) divided by
// 10 to the power `scale` (0 to 28), negative when `sign` has DECIMAL_NEG.
// It lies over the whole VARIANT, its first field where vt is.
struct DECIMAL {
  USHORT wReserved;
  BYTE scale;
  BYTE sign;
  ULONG Hi32;
  ULONGLONG Lo64;
};
constexpr BYTE DECIMAL_NEG = 0x80;
static_assert(sizeof(DECIMAL) == sizeof(VARIANT));

DECIMAL VariantDecimal(const VARIANT& v);
// Makes v a VT_DECIMAL (what it held is not freed).
void SetVariantDecimal(VARIANT& v, const DECIMAL& value);

void VariantInit(VARIANT* v);
// Frees what the variant owns (its BSTR, its interface reference) and sets it empty.
HRESULT VariantClear(VARIANT* v);
// Deep copy: a BSTR is duplicated, an interface gets a reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Converts `src` to type `vt` into `dest` (which may be `src`): numbers
// between their types (doubles round half to even, a value out of range is
// DISP_E_OVERFLOW), numbers and flags to and from texts ("12", "1.5",
// "True"), an object through its default member. On failure `dest` is left
// as it was. `flags` is not used.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// A currency (value x 10000) as a double.
HRESULT VarR8FromCy(LONGLONG in, double* out);
// A decimal as the nearest double; E_INVALIDARG for a scale above 28.
HRESULT VarR8FromDec(const DECIMAL* in, double* out);

namespace cf {

// Owns one VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&m_v); }
  explicit Variant(LONG value) : Variant() {
    m_v.vt = VT_I4;
    m_v.lVal = value;
  }
  explicit Variant(double value) : Variant() {
    m_v.vt = VT_R8;
    m_v.dblVal = value;
  }
  explicit Variant(std::u16string_view text) : Variant() {
    m_v.vt = VT_BSTR;
    m_v.bstrVal = AllocBstr(text);
  }
  Variant(const Variant& o) : Variant() { VariantCopy(&m_v, &o.m_v); }
  Variant& operator=(const Variant& o) {
    if (this != &o) VariantCopy(&m_v, &o.m_v);
    return *this;
  }
  ~Variant() { VariantClear(&m_v); }
  VARIANT* Get() { return &m_v; }
  const VARIANT* Get() const { return &m_v; }
  VARIANT* operator->() { return &m_v; }

 private:
  VARIANT m_v;
};

}  // namespace cf
