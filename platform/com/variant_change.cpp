// VariantChangeType: a VARIANT converted to another type, as automation
// clients coerce the results of late-bound calls (a "12" read as a number,
// a number read as a text, an object read through its default member).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace {

// A value on its way between types: a whole number kept exact, else a double.
struct Scalar {
  // Says which of the two numbers counts: i when true, d when false. A default Scalar is therefore
  // a whole 0, which is what an empty variant reads as.
  bool whole = true;
  LONGLONG i = 0;
  double d = 0;
  double AsDouble() const { return whole ? static_cast<double>(i) : d; }
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A number text: optional blanks and sign, digits with one ".", an optional
// exponent. Automation reads "True" and "False" as -1 and 0 as well.
HRESULT ParseNumberText(std::u16string_view text, Scalar& out) {
  size_t a = 0;
  size_t b = text.size();
  while (a < b && IsSpace(text[a])) ++a;
  while (b > a && IsSpace(text[b - 1])) --b;
  // The view now excludes the outer blanks. A blank inside the number is still refused by the loop
  // below.
  text = text.substr(a, b - a);
  if (cf::EqualsNoCaseAscii(text, u"True")) {
    out = {true, -1, 0};
    return S_OK;
  }
  if (cf::EqualsNoCaseAscii(text, u"False")) {
    out = {true, 0, 0};
    return S_OK;
  }
  // from_chars reads char, not char16_t. The loop lets only ASCII digits, signs, "." and "e"
  // through, so narrowing loses nothing and words such as "inf" or "nan" never reach the parser.
  std::string narrow;
  bool digits = false;
  bool fraction = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    if (c >= u'0' && c <= u'9') {
      digits = true;
    } else if (c == u'.' || c == u'e' || c == u'E') {
      fraction = true;
    } else if (!(c == u'+' || c == u'-')) {
      return DISP_E_TYPEMISMATCH;
    }
    narrow.push_back(static_cast<char>(c));
  }
  // Refuses an empty or blank text, and also ones like "-" or "."; past this point narrow holds at
  // least one character, so *first can be read.
  if (!digits) return DISP_E_TYPEMISMATCH;
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  // from_chars takes a leading minus but not a leading plus.
  if (*first == '+') ++first;
  // Without "." or exponent the text is read as an integer, so "9007199254740993" stays exact
  // where a double would lose its last digit. "12.0" takes the double path. A misplaced sign, as
  // in "1-2", stops the integer parse early, falls through, and is refused by the end check of the
  // double parse.
  if (!fraction) {
    LONGLONG value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last) {
      out = {true, value, 0};
      return S_OK;
    }
    if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (ec != std::errc() || end != last || !std::isfinite(value)) return DISP_E_TYPEMISMATCH;
  out = {false, 0, value};
  return S_OK;
}

// Picks the union member that matches vt. Integers, flags and error codes become whole numbers;
// floating, date, currency and decimal values become doubles; a text is parsed. Null, interface
// and by-reference values have no number and give DISP_E_TYPEMISMATCH.
HRESULT ReadScalar(const VARIANT& v, Scalar& out) {
  switch (v.vt) {
    case VT_EMPTY:
      out = {};
      return S_OK;
    case VT_I1:
      out = {true, v.cVal, 0};
      return S_OK;
    case VT_UI1:
      out = {true, v.bVal, 0};
      return S_OK;
    case VT_I2:
    // A flag shares the 16-bit signed slot, so VARIANT_TRUE reads as -1.
    case VT_BOOL:
      out = {true, v.iVal, 0};
      return S_OK;
    case VT_UI2:
      out = {true, v.uiVal, 0};
      return S_OK;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
      out = {true, v.lVal, 0};
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      out = {true, static_cast<LONGLONG>(v.ulVal), 0};
      return S_OK;
    case VT_I8:
      out = {true, v.llVal, 0};
      return S_OK;
    case VT_UI8:
      // Scalar keeps whole numbers signed, so the upper half of the unsigned range has no place in
      // it. A VT_UI8 asked for as VT_UI8 is copied by Convert and does not come here.
      if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) return DISP_E_OVERFLOW;
      out = {true, static_cast<LONGLONG>(v.ullVal), 0};
      return S_OK;
    case VT_R4:
      out = {false, 0, v.fltVal};
      return S_OK;
    case VT_R8:
    case VT_DATE:
      out = {false, 0, v.dblVal};
      return S_OK;
    case VT_CY:
      out.whole = false;
      return VarR8FromCy(v.cyVal, &out.d);
    case VT_DECIMAL: {
      const DECIMAL dec = VariantDecimal(v);
      out.whole = false;
      // A scale above 28 is the failure possible here, and it is reported as an overflow.
      return SUCCEEDED(VarR8FromDec(&dec, &out.d)) ? S_OK : DISP_E_OVERFLOW;
    }
    case VT_BSTR:
      return ParseNumberText(cf::BstrView(v.bstrVal), out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// The value as a whole number in [low, high]: a double rounds half to even,
// as automation's conversions do.
HRESULT WholeIn(const Scalar& s, LONGLONG low, LONGLONG high, LONGLONG& out) {
  if (s.whole) {
    if (s.i < low || s.i > high) return DISP_E_OVERFLOW;
    out = s.i;
    return S_OK;
  }
  // NaN compares false with both limits and would slip through the range test below.
  if (!std::isfinite(s.d)) return DISP_E_OVERFLOW;
  // Rounding comes before the range test, under the default rounding mode. 2.5 gives 2 and 3.5
  // gives 4; for a byte, 255.4 becomes 255 and fits, while 255.5 becomes 256 and overflows.
  const double r = std::nearbyint(s.d);
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) return DISP_E_OVERFLOW;
  out = static_cast<LONGLONG>(r);
  return S_OK;
}

// The text of a number: whole numbers exact, others with 15 significant
// digits and no trailing zeros.
std::u16string NumberText(const Scalar& s) {
  if (s.whole) return cf::U16(std::to_string(s.i));
  char buffer[40];
  // G drops trailing zeros and switches to an exponent for large or tiny values: 0.1 gives "0.1"
  // and 1e20 gives "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", s.d);
  return cf::U16(buffer);
}

// Hands the caller a new BSTR to own. Flags and empty values are caught before ReadScalar, which
// would turn them into "-1" and "0".
HRESULT ToText(const VARIANT& v, BSTR& out) {
  if (v.vt == VT_BSTR) {
    out = cf::AllocBstr(cf::BstrView(v.bstrVal));
  } else if (v.vt == VT_BOOL) {
    out = cf::AllocBstr(v.boolVal ? u"True" : u"False");
  } else if (v.vt == VT_EMPTY) {
    out = cf::AllocBstr(u"");
  } else {
    Scalar s;
    if (const HRESULT hr = ReadScalar(v, s); FAILED(hr)) return hr;
    out = cf::AllocBstr(NumberText(s));
  }
  return out ? S_OK : E_OUTOFMEMORY;
}

// The value of an object: its default member read as a property.
HRESULT DefaultValue(IDispatch* object, VARIANT& out) {
  VariantInit(&out);
  if (!object) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none;
  EXCEPINFO excep;
  // Both flags are passed so that a default member answers whether it is a property or a method.
  const HRESULT hr =
      object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &out, &excep, nullptr);
  // Done on success and failure alike, before hr is looked at, so texts the object put there are
  // not leaked.
  cf::ClearExcepInfo(excep);
  if (FAILED(hr)) {
    VariantClear(&out);
    return DISP_E_TYPEMISMATCH;
  }
  // A default member that is itself an object is refused, which also keeps objects that return
  // themselves from looping.
  if (out.vt == VT_DISPATCH || out.vt == VT_UNKNOWN) {  // no second round
    VariantClear(&out);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Converts a value held by no object (src is not dest) into `result`.
HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT& result) {
  // result stays VT_EMPTY until a conversion has fully succeeded, so on failure it owns nothing
  // and the caller can drop it without clearing.
  VariantInit(&result);
  // The same type is a deep copy, whatever the type, so result never shares a BSTR with src. This
  // also serves types that the switches below cannot produce, such as VT_DECIMAL.
  if (src.vt == vt) return VariantCopy(&result, &src);
  if (src.vt & VT_BYREF) return DISP_E_TYPEMISMATCH;
  // Null is not zero or an empty text: it converts to VT_EMPTY and, through the copy above, to
  // itself.
  if (src.vt == VT_NULL) return vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
  switch (vt) {
    case VT_EMPTY:
      return S_OK;
    case VT_BSTR: {
      BSTR text = nullptr;
      if (const HRESULT hr = ToText(src, text); FAILED(hr)) return hr;
      result.vt = VT_BSTR;
      result.bstrVal = text;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // An empty value becomes a null object pointer, which needs no reference.
      if (src.vt == VT_EMPTY) {
        result.vt = vt;
        result.punkVal = nullptr;
        return S_OK;
      }
      if (src.vt == VT_DISPATCH && vt == VT_UNKNOWN) {
        result.vt = VT_UNKNOWN;
        result.punkVal = src.punkVal;
        // src keeps its own reference, and result will be cleared separately.
        if (result.punkVal) result.punkVal->AddRef();
        return S_OK;
      }
      if (src.vt == VT_UNKNOWN && vt == VT_DISPATCH && src.punkVal) {
        void* dispatch = nullptr;
        // A successful QueryInterface has already added the reference that result takes over.
        if (FAILED(src.punkVal->QueryInterface(IDispatch::kIid, &dispatch))) return E_NOINTERFACE;
        result.vt = VT_DISPATCH;
        result.pdispVal = static_cast<IDispatch*>(dispatch);
        return S_OK;
      }
      return DISP_E_TYPEMISMATCH;
    default:
      break;
  }
  // The remaining targets are numbers and flags, reached in two steps: src to a Scalar, then the
  // Scalar to vt with a range check.
  Scalar s;
  if (const HRESULT hr = ReadScalar(src, s); FAILED(hr)) return hr;
  LONGLONG whole = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_BOOL:
      // Tested without rounding, so 0.4 is true although it would convert to the integer 0.
      result.boolVal = (s.whole ? s.i != 0 : s.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_I1:
      // When WholeIn fails, whole is still 0, and the check after the switch returns before result
      // gets its type.
      hr = WholeIn(s, -128, 127, whole);
      result.cVal = static_cast<signed char>(whole);
      break;
    case VT_UI1:
      hr = WholeIn(s, 0, 255, whole);
      result.bVal = static_cast<BYTE>(whole);
      break;
    case VT_I2:
      hr = WholeIn(s, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(), whole);
      result.iVal = static_cast<SHORT>(whole);
      break;
    case VT_UI2:
      hr = WholeIn(s, 0, std::numeric_limits<USHORT>::max(), whole);
      result.uiVal = static_cast<USHORT>(whole);
      break;
    case VT_I4:
    case VT_INT:
      hr = WholeIn(s, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), whole);
      result.lVal = static_cast<LONG>(whole);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = WholeIn(s, 0, std::numeric_limits<ULONG>::max(), whole);
      result.ulVal = static_cast<ULONG>(whole);
      break;
    case VT_I8:
      hr = WholeIn(s, std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max(), whole);
      result.llVal = whole;
      break;
    case VT_UI8:
      hr = WholeIn(s, 0, std::numeric_limits<LONGLONG>::max(), whole);
      result.ullVal = static_cast<ULONGLONG>(whole);
      break;
    case VT_R4: {
      const double d = s.AsDouble();
      // Checked before the cast, since a finite double beyond the float range has no defined float
      // value.
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8:
    case VT_DATE:
      result.dblVal = s.AsDouble();
      break;
    case VT_CY: {
      const double d = s.AsDouble() * 10000.0;
      // 9.2e18 lies just under 2 to the 63rd, about 9.223e18, so the cast below fits. An amount of
      // 1.23456 scales to 12345.6 and is stored as 12346, that is 1.2346.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return DISP_E_OVERFLOW;
      result.cyVal = static_cast<LONGLONG>(std::nearbyint(d));
      break;
    }
    case VT_ERROR:
      if (src.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
      result.scode = src.scode;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  result.vt = vt;
  return S_OK;
}

}  // namespace

// Builds the new value in a local and replaces dest as the last step, which is what lets dest and
// src be the same variant. An object is first replaced by its default value unless an object type
// is asked for.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_BADVARTYPE;
  VARIANT value;
  VARIANT result;
  HRESULT hr;
  if (src->vt == VT_DISPATCH && vt != VT_DISPATCH && vt != VT_UNKNOWN) {
    // An object stands for its value.
    hr = DefaultValue(src->pdispVal, value);
    if (SUCCEEDED(hr)) {
      hr = Convert(value, vt, result);
      // Cleared whether or not Convert succeeded: result holds a copy or reference of its own.
      VariantClear(&value);
    }
  } else {
    hr = Convert(*src, vt, result);
  }
  if (FAILED(hr)) return hr;  // dest is left as it was
  VariantClear(dest);  // also src, when they are one
  *dest = result;
  // The plain assignment before this moved ownership into dest, so result must not be cleared.
  return S_OK;
}
