// Late-bound calls by member name: the one call every spreadsheet automation
// wrapper goes through. The member and its named arguments are looked up
// with GetIDsOfNames, the arguments sent in reverse order, a property put
// carries its value as the one named argument DISPID_PROPERTYPUT, and the
// result is coerced to the type the caller asked for.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/dispatch.h"

namespace cf::excel {

// The most named arguments one call may name.
constexpr size_t kMostNamedArguments = 32;

// The system's default locale, in which member names are looked up.
constexpr LCID kLocaleSystemDefault = 0x0800;

// One argument: its VARIANT type and value. Texts are sent as new BSTRs
// that the call frees; objects and VARIANTs are sent as they are, no
// reference added (the caller keeps what it passed).
class DispArg {
 public:
  static DispArg I2(SHORT value);
  static DispArg I4(LONG value);
  // Sent as a VT_R4.
  static DispArg R4(double value);
  static DispArg R8(double value);
  // A currency: value x 10000.
  static DispArg Cy(LONGLONG value);
  static DispArg Date(double value);
  static DispArg Text(const char16_t* text);
  static DispArg Dispatch(IDispatch* object);
  static DispArg Error(HRESULT scode);
  // VARIANT_TRUE for any non-zero value.
  static DispArg Bool(LONG value);
  // The VARIANT copied whole, its own type included.
  static DispArg Variant(const VARIANT* value);
  static DispArg Unknown(IUnknown* object);
  static DispArg UI1(LONG value);

  VARTYPE Type() const { return m_vt; }
  // The VARIANT the call sends; false when a text cannot be allocated.
  bool Fill(VARIANT& slot) const;

 private:
  VARTYPE m_vt = VT_EMPTY;
  union {
    LONG m_long;
    LONGLONG m_longlong;
    double m_double;
    const char16_t* m_text;
    IUnknown* m_object;
    const VARIANT* m_variant;
  };
  DispArg() : m_longlong(0) {}
};

// Where a call's result goes, and as which type. The caller frees a BSTR,
// releases an object and clears a VARIANT it receives.
class DispResult {
 public:
  // No result wanted.
  DispResult() = default;
  static DispResult I2(SHORT* out) { return {VT_I2, out}; }
  static DispResult I4(LONG* out) { return {VT_I4, out}; }
  static DispResult R4(float* out) { return {VT_R4, out}; }
  static DispResult R8(double* out) { return {VT_R8, out}; }
  static DispResult Cy(LONGLONG* out) { return {VT_CY, out}; }
  static DispResult Date(double* out) { return {VT_DATE, out}; }
  static DispResult Text(BSTR* out) { return {VT_BSTR, out}; }
  static DispResult Dispatch(IDispatch** out) { return {VT_DISPATCH, out}; }
  static DispResult Error(HRESULT* out) { return {VT_ERROR, out}; }
  // 1 or 0.
  static DispResult Bool(LONG* out) { return {VT_BOOL, out}; }
  // The VARIANT as it came, unconverted.
  static DispResult Variant(VARIANT* out) { return {VT_VARIANT, out}; }
  static DispResult Unknown(IUnknown** out) { return {VT_UNKNOWN, out}; }
  static DispResult UI1(BYTE* out) { return {VT_UI1, out}; }

  VARTYPE Type() const { return m_vt; }
  bool Wanted() const { return m_vt != VT_EMPTY && m_out != nullptr; }
  // Writes the (converted) value into the destination, taking over what it
  // owns.
  void Write(VARIANT& value) const;

 private:
  DispResult(VARTYPE vt, void* out) : m_vt(vt), m_out(out) {}
  VARTYPE m_vt = VT_EMPTY;
  void* m_out = nullptr;
};

// Calls `member` of `target` with the invoke flags (DISPATCH_METHOD,
// DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF), the
// arguments in order and, for all but a put, the named arguments: the last
// `named.size()` arguments go by those names, paired as the arguments are
// sent (reversed): the first name goes with the last argument. The result is converted to the
// result's type (a VARIANT is given as it came); a failed call gives the
// empty value of that type (zero, a null object, an empty text). Returns
// the call's HRESULT, that of GetIDsOfNames when a name is unknown, or
// DISP_E_BADPARAMCOUNT (nothing called) for more than kMostNamedArguments
// names or more names than arguments.
HRESULT InvokeByName(IDispatch* target, std::u16string_view member, WORD flags, const DispResult& result,
                     std::span<const char16_t* const> named, std::span<const DispArg> args);

inline HRESULT InvokeByName(IDispatch* target, std::u16string_view member, WORD flags, const DispResult& result,
                            std::initializer_list<DispArg> args = {}) {
  return InvokeByName(target, member, flags, result, {}, std::span<const DispArg>(args.begin(), args.size()));
}

}  // namespace cf::excel
