// VARIANT argument conversions and their error numbers.
#include "foundation/variant_args.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Storage the by-reference cases point into.
SHORT gI2 = -7;
LONG gI4 = 123456;
// 70000 needs more than 16 bits, which shows that all of the ULONG is read. 0x80000000 is one more
// than the largest LONG.
ULONG gUI4Small = 70000, gUI4Big = 0x80000000u;
USHORT gUI2 = 65535;
double gR8 = -2.9, gR8Nan = std::numeric_limits<double>::quiet_NaN();
float gR4 = 0.25f;
VARIANT_BOOL gBool = VARIANT_TRUE;
// A currency value counts ten-thousandths, so this stands for 1234567.8901.
LONGLONG gCy = 12345678901;
BSTR gBstr = nullptr;
VARIANT gInner, gInnerByRef, gInnerNested, gInnerEmpty;

// Must run before a table that points at these variants is used. gInner holds a plain 42,
// gInnerByRef refers to gI4, gInnerNested refers to gInner, and gInnerEmpty stays VT_EMPTY. None
// of them owns memory, so they can be set up again by each test without being cleared.
void SetUpInner() {
  VariantInit(&gInner);
  gInner.vt = VT_I4;
  gInner.lVal = 42;
  VariantInit(&gInnerByRef);
  gInnerByRef.vt = VT_BYREF | VT_I4;
  gInnerByRef.plVal = &gI4;
  VariantInit(&gInnerNested);
  gInnerNested.vt = VT_BYREF | VT_VARIANT;
  gInnerNested.pvarVal = &gInner;
  VariantInit(&gInnerEmpty);
}

// One row of a conversion table. The input is kept as a function and built anew on each run, so a
// case that allocates a string does so only when it is used. When unchanged is true, value is
// ignored.
struct Case {
  const char* label;
  std::function<void(VARIANT&)> make;
  LONG error;     // expected result
  double value;   // expected output (when the result is 0 and the input has a value)
  bool unchanged; // the output keeps its preset
};

// Whatever make allocated passes to the caller, who has to clear the returned variant.
VARIANT Make(const Case& c) {
  VARIANT v;
  VariantInit(&v);
  c.make(v);
  return v;
}

auto I2(SHORT x) { return [x](VARIANT& v) { v.vt = VT_I2; v.iVal = x; }; }
auto I4(LONG x) { return [x](VARIANT& v) { v.vt = VT_I4; v.lVal = x; }; }
auto UI4(ULONG x) { return [x](VARIANT& v) { v.vt = VT_UI4; v.ulVal = x; }; }
auto UI2(USHORT x) { return [x](VARIANT& v) { v.vt = VT_UI2; v.uiVal = x; }; }
auto R8(double x) { return [x](VARIANT& v) { v.vt = VT_R8; v.dblVal = x; }; }
auto R4(float x) { return [x](VARIANT& v) { v.vt = VT_R4; v.fltVal = x; }; }
auto Bool(VARIANT_BOOL x) { return [x](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = x; }; }
auto Cy(LONGLONG x) { return [x](VARIANT& v) { v.vt = VT_CY; v.cyVal = x; }; }
// Sets the type alone, for cases that must be decided by the type before any payload is looked at.
auto Vt(VARTYPE t) { return [t](VARIANT& v) { v.vt = t; }; }
// Keeps the bare pointer, so the target must live until the case has run. A null p builds the
// broken references the converters must refuse.
auto Ref(VARTYPE t, void* p) { return [t, p](VARIANT& v) { v.vt = VT_BYREF | t; v.byref = p; }; }
// The string is allocated when the case runs and belongs to the variant, so the VariantClear after
// each case frees it.
auto Text(const char16_t* s) { return [s](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = gBstr = cf::AllocBstr(s); }; }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Cases every integer converter shares; `err` is the converter's number.
std::vector<Case> CommonCases(LONG err) {
  // Doubles are cut toward zero and the range is checked on the cut value: 2147483647.9 gives
  // 2147483647, but 2147483648.0 is an error. Empty, null and missing arguments succeed without
  // writing the output, so the caller's preset acts as the default. A reference to a VARIANT may
  // lead to a value or to one more plain reference, but not to another VARIANT reference.
  return {
      {"empty", Vt(VT_EMPTY), 0, 0, true},
      {"null", Vt(VT_NULL), 0, 0, true},
      {"missing (VT_ERROR)", Vt(VT_ERROR), 0, 0, true},
      {"I2", I2(-5), 0, -5, false},
      {"BOOL true", Bool(VARIANT_TRUE), 0, -1, false},
      {"BOOL false", Bool(VARIANT_FALSE), 0, 0, false},
      {"I4 min", I4(INT_MIN), 0, INT_MIN, false},
      {"R8 2.9", R8(2.9), 0, 2, false},
      {"R8 -2.9", R8(-2.9), 0, -2, false},
      {"R8 just under 2^31", R8(2147483647.9), 0, 2147483647, false},
      {"R8 just over -2^31-1", R8(-2147483648.9), 0, -2147483648.0, false},
      {"R8 2^31", R8(2147483648.0), err, 0, true},
      {"R8 -2^31-1", R8(-2147483649.0), err, 0, true},
      {"R8 1e300", R8(1e300), err, 0, true},
      {"R8 NaN", R8(kNaN), err, 0, true},
      {"R8 +inf", R8(kInf), err, 0, true},
      {"R8 -inf", R8(-kInf), err, 0, true},
      {"text of a number", Text(u"12"), err, 0, true},
      {"text", Text(u"abc"), err, 0, true},
      {"CY", Cy(10000), err, 0, true},
      {"R4", R4(1.0f), err, 0, true},
      {"DATE", Vt(VT_DATE), err, 0, true},
      {"I8", Vt(VT_I8), err, 0, true},
      {"UI1", Vt(VT_UI1), err, 0, true},
      {"array of I4", Vt(VT_ARRAY | VT_I4), err, 0, true},
      {"by ref I2", Ref(VT_I2, &gI2), 0, -7, false},
      {"by ref I4", Ref(VT_I4, &gI4), 0, 123456, false},
      {"by ref R8", Ref(VT_R8, &gR8), 0, -2, false},
      {"by ref R8 NaN", Ref(VT_R8, &gR8Nan), err, 0, true},
      {"by ref BOOL", Ref(VT_BOOL, &gBool), 0, -1, false},
      {"by ref I4, null pointer", Ref(VT_I4, nullptr), err, 0, true},
      {"by ref BSTR", Ref(VT_BSTR, &gBstr), err, 0, true},
      {"by ref VARIANT", Ref(VT_VARIANT, &gInner), 0, 42, false},
      {"by ref VARIANT holding a reference", Ref(VT_VARIANT, &gInnerByRef), 0, 123456, false},
      {"by ref VARIANT to a VARIANT reference", Ref(VT_VARIANT, &gInnerNested), err, 0, true},
      {"by ref VARIANT to an empty one", Ref(VT_VARIANT, &gInnerEmpty), 0, 0, true},
      {"by ref VARIANT, null pointer", Ref(VT_VARIANT, nullptr), err, 0, true},
  };
}

void RunIntegerCases(const std::vector<Case>& cases, LONG (*convert)(LONG*, const VARIANT*)) {
  for (const auto& c : cases) {
    VARIANT v = Make(c);
    // No case expects 77 as its result, so finding it afterwards proves that the converter did not
    // write.
    LONG out = 77;
    EXPECT_EQ(convert(&out, &v), c.error) << c.label;
    EXPECT_EQ(out, c.unchanged ? 77 : static_cast<LONG>(c.value)) << c.label;
    VariantClear(&v);
  }
}

TEST(VariantConversion, ToLong) {
  SetUpInner();
  auto cases = CommonCases(errVariantLong);
  // Unsigned types are accepted by this converter as long as the value fits. 0x80000000 would turn
  // negative as a LONG and is refused, while a 16-bit 65535 must stay 65535 and not become -1.
  const std::vector<Case> more = {
      {"UI4 0x7FFFFFFF", UI4(0x7FFFFFFF), 0, 2147483647, false},
      {"UI4 0x80000000", UI4(0x80000000u), errVariantLong, 0, true},
      {"UI4 0xFFFFFFFF", UI4(0xFFFFFFFFu), errVariantLong, 0, true},
      {"UI2 zero-extended", UI2(65535), 0, 65535, false},
      {"by ref UI4", Ref(VT_UI4, &gUI4Small), 0, 70000, false},
      {"by ref UI4 too big", Ref(VT_UI4, &gUI4Big), errVariantLong, 0, true},
      {"by ref UI2", Ref(VT_UI2, &gUI2), 0, 65535, false},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  RunIntegerCases(cases, VariantToLong);
  LONG out = 0;
  EXPECT_EQ(VariantToLong(&out, nullptr), errVariantLong);
  // Only the variant is wanted here; the other fields of the case are not looked at.
  VARIANT v = Make({"", I4(1), 0, 0, false});
  EXPECT_EQ(VariantToLong(nullptr, &v), errVariantLong);
}

TEST(VariantConversion, ToBool) {
  SetUpInner();
  // Sharing the integer cases means the result is not reduced to 0 and -1: 2.9 gives 2 and the
  // referenced 42 stays 42. Callers should test for non-zero, not compare with VARIANT_TRUE.
  auto cases = CommonCases(errVariantBool);
  // 0.5 is false because the fraction is cut before the value is judged. Unsigned types are errors
  // here, unlike in VariantToLong.
  const std::vector<Case> more = {
      {"R8 0.5 is false", R8(0.5), 0, 0, false},
      {"R8 -1.5", R8(-1.5), 0, -1, false},
      {"UI4", UI4(1), errVariantBool, 0, true},
      {"UI2", UI2(1), errVariantBool, 0, true},
      {"by ref UI2", Ref(VT_UI2, &gUI2), errVariantBool, 0, true},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  RunIntegerCases(cases, VariantToBool);
}

TEST(VariantConversion, ToDouble) {
  SetUpInner();
  const LONG err = errVariantDouble;
  // The shared integer cases do not fit here: R4 and CY are accepted, fractions are kept and 1e300
  // is in range. Currency is divided by 10000, so -10000 gives -1.0. Text is still refused, even
  // when it spells a number.
  const std::vector<Case> cases = {
      {"empty", Vt(VT_EMPTY), 0, 0, true},
      {"missing", Vt(VT_ERROR), 0, 0, true},
      {"I2", I2(-5), 0, -5, false},
      {"BOOL true", Bool(VARIANT_TRUE), 0, -1.0, false},
      {"I4", I4(INT_MAX), 0, INT_MAX, false},
      {"R4", R4(0.25f), 0, 0.25, false},
      {"R8", R8(1e300), 0, 1e300, false},
      {"CY -1.0000", Cy(-10000), 0, -1.0, false},
      {"CY 1234567.8901", Cy(12345678901), 0, 1234567.8901, false},
      {"CY smallest", Cy(LLONG_MIN), 0, -922337203685477.5808, false},
      {"text of a number", Text(u"1.5"), err, 0, true},
      {"UI4", UI4(1), err, 0, true},
      {"UI2", UI2(1), err, 0, true},
      {"DATE", Vt(VT_DATE), err, 0, true},
      {"by ref R8", Ref(VT_R8, &gR8), 0, -2.9, false},
      {"by ref R4", Ref(VT_R4, &gR4), 0, 0.25, false},
      {"by ref CY", Ref(VT_CY, &gCy), 0, 1234567.8901, false},
      {"by ref I2", Ref(VT_I2, &gI2), 0, -7, false},
      {"by ref I4", Ref(VT_I4, &gI4), 0, 123456, false},
      {"by ref BOOL", Ref(VT_BOOL, &gBool), 0, -1, false},
      {"by ref VARIANT", Ref(VT_VARIANT, &gInner), 0, 42, false},
      {"by ref VARIANT to a VARIANT reference", Ref(VT_VARIANT, &gInnerNested), err, 0, true},
      {"by ref R8, null pointer", Ref(VT_R8, nullptr), err, 0, true},
      {"by ref UI4", Ref(VT_UI4, &gUI4Small), err, 0, true},
  };
  for (const auto& c : cases) {
    VARIANT v = Make(c);
    // Has a fraction and matches no expected value, so an untouched output can be told from a
    // written one.
    double out = 77.5;
    EXPECT_EQ(VariantToDouble(&out, &v), c.error) << c.label;
    EXPECT_EQ(out, c.unchanged ? 77.5 : c.value) << c.label;
    VariantClear(&v);
  }
  // NaN passes through: a double can hold it.
  VARIANT v = Make({"", R8(kNaN), 0, 0, false});
  double out = 0;
  EXPECT_EQ(VariantToDouble(&out, &v), 0);
  // Checked apart from the table because NaN is unequal to itself and would fail the EXPECT_EQ
  // there.
  EXPECT_TRUE(std::isnan(out));
}

TEST(VariantConversion, ToString) {
  SetUpInner();
  struct StringCase {
    const char* label;
    std::function<void(VARIANT&)> make;
    LONG error;
    std::optional<std::u16string> text;  // null: a null BSTR
  };
  static BSTR held = nullptr;
  static BSTR nullText = nullptr;
  // The explicit length of 6 keeps the NUL and the characters after it, which a terminated string
  // would lose.
  held = cf::AllocBstr(std::u16string(u"by\0ref", 6));
  // Numbers are not turned into text, and a reference to a VARIANT is refused, unlike in the
  // numeric converters. A null BSTR counts as a valid empty argument, but a reference whose own
  // pointer is null is an error.
  const StringCase cases[] = {
      {"empty", Vt(VT_EMPTY), 0, std::nullopt},
      {"null", Vt(VT_NULL), 0, std::nullopt},
      {"missing", Vt(VT_ERROR), 0, std::nullopt},
      {"text", Text(u"\u5E33\u7968"), 0, u"\u5E33\u7968"},
      {"text with a NUL inside",
       [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = cf::AllocBstr(std::u16string(u"a\0b", 3)); }, 0,
       std::u16string(u"a\0b", 3)},
      {"null BSTR", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = nullptr; }, 0, std::nullopt},
      {"by ref BSTR", Ref(VT_BSTR, &held), 0, std::u16string(u"by\0ref", 6)},
      {"by ref null BSTR", Ref(VT_BSTR, &nullText), 0, std::nullopt},
      {"by ref BSTR, null pointer", Ref(VT_BSTR, nullptr), errVariantString, std::nullopt},
      {"by ref VARIANT", Ref(VT_VARIANT, &gInner), errVariantString, std::nullopt},
      {"I4", I4(5), errVariantString, std::nullopt},
      {"R8", R8(1.5), errVariantString, std::nullopt},
  };
  for (const auto& c : cases) {
    VARIANT v;
    VariantInit(&v);
    c.make(v);
    // The numeric converters leave the output alone for empty or bad input; this one sets it to
    // null in those cases, so the caller can free it whatever the result was.
    BSTR out = reinterpret_cast<BSTR>(&v);  // garbage the converter must overwrite
    EXPECT_EQ(VariantToString(&out, &v), c.error) << c.label;
    if (c.text) {
      ASSERT_NE(out, nullptr) << c.label;
      EXPECT_NE(out, v.bstrVal) << c.label;  // a copy
      EXPECT_EQ(cf::BstrView(out), *c.text) << c.label;
    } else {
      EXPECT_EQ(out, nullptr) << c.label;
    }
    // The copy belongs to the caller and is freed apart from the variant. Freeing a null BSTR does
    // nothing, so the cases without text need no check.
    SysFreeString(out);
    VariantClear(&v);
  }
  // The variant that referred to this string did not own it, so clearing that variant left it for
  // the test to free.
  SysFreeString(held);
  EXPECT_EQ(VariantToString(nullptr, nullptr), errVariantString);
}

}  // namespace
