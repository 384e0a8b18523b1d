// The optional-argument readers as one table of VARIANT types: what each
// reader holds and which code it keeps, with the default kept for what is
// left out or refused, references read through and chains of references
// followed up to their bound.
#include "host/arg_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks how CArgLong, CArgBool and CArgDouble turn a VARIANT into a held value and an error code.
// The first test gives each table row to all three readers, so one row shows where they agree and
// where just one accepts the type. The second links VARIANTs by reference to find where following
// stops, and ends with a VARIANT that refers to itself and with no VARIANT at all.
struct Expect {
  ULONG code;
  double value;  // the value the reader holds (the default where refused)
};

struct Case {
  // Printed with each failed check, as the loop over the table would otherwise not say which row
  // failed.
  const char* what;
  VARIANT arg;
  // All three are held as double, which represents every 32-bit integer exactly, so casting back
  // to LONG for the comparison loses nothing.
  Expect asLong, asBool, asDouble;
};

// Neither default occurs as a converted value in the table, so a kept default cannot be mistaken
// for a successful reading.
constexpr LONG kDefault = 77;
constexpr double kDefaultDouble = 7.5;

// The payload starts zeroed, so a by-reference type made with this alone carries a null pointer;
// the two null rows depend on that.
VARIANT Of(VARTYPE vt) {
  VARIANT v{};
  v.vt = vt;
  return v;
}

TEST(ArgReaders, EveryTypeAgainstEveryReader) {
  // Static, so that the lambdas in the table can name these without capturing them and the
  // addresses stay valid while the readers follow them.
  static SHORT i2 = -3;
  static LONG i4 = 123;
  static double r8 = -2.9;
  static float r4 = 1.5f;
  static VARIANT_BOOL flag = VARIANT_TRUE;
  static LONGLONG cy = -10000;  // -1.0000
  static BSTR text = nullptr;
  static VARIANT innerR8 = [] {
    VARIANT v = Of(VT_R8);
    v.dblVal = 4.75;
    return v;
  }();
  static VARIANT innerEmpty = Of(VT_EMPTY);

  // Sets the type first and then lets `set` fill the union member that belongs to it; the two must
  // match, as nothing checks them.
  auto with = [](VARTYPE vt, auto set) {
    VARIANT v = Of(vt);
    set(v);
    return v;
  };
  // Code 0 with the default: an argument left out is no error. The long and bool readers share
  // this row value because both are given kDefault.
  const Expect keptLong{0, kDefault}, keptDouble{0, kDefaultDouble};
  // Each reader reports a refusal with a code of its own, 209, 210 or 212, and still holds its
  // default.
  const Expect badLong{209, kDefault}, badBool{210, kDefault}, badDouble{212, kDefaultDouble};
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The bool reader does not
  // reduce its value to true or false: a VT_I4 of 2 stays 2. VT_R4 and VT_CY are taken by the
  // double reader alone, VT_UI4 and VT_UI2 by the long reader alone. A by-reference row expects
  // what the same type expects by value.
  const std::vector<Case> cases = {
      {"left out", with(VT_ERROR, [](VARIANT& v) { v.scode = static_cast<HRESULT>(0x80020004u); }), keptLong,
       keptLong, keptDouble},
      {"VT_EMPTY", Of(VT_EMPTY), keptLong, keptLong, keptDouble},
      {"VT_NULL (the C API's -1)", Of(VT_NULL), keptLong, keptLong, keptDouble},
      {"VT_I2", with(VT_I2, [](VARIANT& v) { v.iVal = -3; }), {0, -3}, {0, -3}, {0, -3}},
      {"VT_I4", with(VT_I4, [](VARIANT& v) { v.lVal = 2; }), {0, 2}, {0, 2}, {0, 2}},
      {"VT_BOOL true", with(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), {0, -1}, {0, -1}, {0, -1}},
      {"VT_R8 2.9", with(VT_R8, [](VARIANT& v) { v.dblVal = 2.9; }), {0, 2}, {0, 2}, {0, 2.9}},
      {"VT_R8 -2.9", with(VT_R8, [](VARIANT& v) { v.dblVal = -2.9; }), {0, -2}, {0, -2}, {0, -2.9}},
      {"VT_R8 beyond 32 bits", with(VT_R8, [](VARIANT& v) { v.dblVal = 1e12; }), badLong, badBool, {0, 1e12}},
      {"VT_R8 NaN", with(VT_R8, [](VARIANT& v) { v.dblVal = NAN; }), badLong, badBool, {0, NAN}},
      {"VT_R4", with(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), badLong, badBool, {0, 1.5}},
      {"VT_UI4", with(VT_UI4, [](VARIANT& v) { v.ulVal = 40000; }), {0, 40000}, badBool, badDouble},
      {"VT_UI4 past 31 bits", with(VT_UI4, [](VARIANT& v) { v.ulVal = 0x80000000u; }), badLong, badBool,
       badDouble},
      {"VT_UI2", with(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), {0, 65535}, badBool, badDouble},
      {"VT_CY -1.0000", with(VT_CY, [](VARIANT& v) { v.cyVal = -10000; }), badLong, badBool, {0, -1}},
      {"VT_BSTR \"5\"", with(VT_BSTR, [](VARIANT& v) { v.bstrVal = text; }), badLong, badBool, badDouble},
      {"VT_DISPATCH", Of(VT_DISPATCH), badLong, badBool, badDouble},
      {"VT_I8", with(VT_I8, [](VARIANT& v) { v.llVal = 5; }), badLong, badBool, badDouble},
      {"VT_UI1", with(VT_UI1, [](VARIANT& v) { v.bVal = 5; }), badLong, badBool, badDouble},
      {"by ref I2", with(VT_BYREF | VT_I2, [](VARIANT& v) { v.piVal = &i2; }), {0, -3}, {0, -3}, {0, -3}},
      {"by ref I4", with(VT_BYREF | VT_I4, [](VARIANT& v) { v.plVal = &i4; }), {0, 123}, {0, 123}, {0, 123}},
      {"by ref R8", with(VT_BYREF | VT_R8, [](VARIANT& v) { v.pdblVal = &r8; }), {0, -2}, {0, -2}, {0, -2.9}},
      {"by ref R4", with(VT_BYREF | VT_R4, [](VARIANT& v) { v.pfltVal = &r4; }), badLong, badBool, {0, 1.5}},
      {"by ref BOOL", with(VT_BYREF | VT_BOOL, [](VARIANT& v) { v.pboolVal = &flag; }), {0, -1}, {0, -1},
       {0, -1}},
      {"by ref CY", with(VT_BYREF | VT_CY, [](VARIANT& v) { v.pllVal = &cy; }), badLong, badBool, {0, -1}},
      {"by ref I4, null", Of(VT_BYREF | VT_I4), badLong, badBool, badDouble},
      {"by ref VARIANT holding R8", with(VT_BYREF | VT_VARIANT, [](VARIANT& v) { v.pvarVal = &innerR8; }),
       {0, 4}, {0, 4}, {0, 4.75}},
      {"by ref VARIANT holding nothing", with(VT_BYREF | VT_VARIANT, [](VARIANT& v) { v.pvarVal = &innerEmpty; }),
       keptLong, keptLong, keptDouble},
      {"by ref VARIANT, null", Of(VT_BYREF | VT_VARIANT), badLong, badBool, badDouble},
  };
  for (const Case& c : cases) {
    const CArgLong l(&c.arg, kDefault);
    const CArgBool b(&c.arg, kDefault);
    const CArgDouble d(&c.arg, kDefaultDouble);
    EXPECT_EQ(l.Error(), c.asLong.code) << c.what;
    EXPECT_EQ(l.GetValue(), static_cast<LONG>(c.asLong.value)) << c.what;
    EXPECT_EQ(b.Error(), c.asBool.code) << c.what;
    EXPECT_EQ(b.GetValue(), static_cast<LONG>(c.asBool.value)) << c.what;
    EXPECT_EQ(d.Error(), c.asDouble.code) << c.what;
    // NaN compares unequal even to itself, so it needs a check of its own.
    if (std::isnan(c.asDouble.value)) {
      EXPECT_TRUE(std::isnan(d.GetValue())) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(d.GetValue(), c.asDouble.value) << c.what;
    }
  }
}

TEST(ArgReaders, ReferenceChainsAreFollowedUpToTheirBound) {
  VARIANT value = Of(VT_I4);
  value.lVal = 41;
  // chain[k] reaches the value through k + 1 references.
  std::vector<VARIANT> chain(kMostArgumentDepth + 2);
  // Each element points at the one before it, so the vector must keep its size from here on;
  // growing it could move the elements and leave the pointers dangling.
  for (size_t k = 0; k < chain.size(); ++k) {
    chain[k].vt = VT_BYREF | VT_VARIANT;
    chain[k].pvarVal = k == 0 ? &value : &chain[k - 1];
  }
  for (size_t k = 0; k < chain.size(); ++k) {
    const CArgLong l(&chain[k], kDefault);
    const CArgDouble d(&chain[k], kDefaultDouble);
    const CArgBool b(&chain[k], kDefault);
    // The last accepted element is k = kMostArgumentDepth - 1. The two extra elements, one and two
    // references past the bound, must be refused by all three readers.
    if (k + 1 <= static_cast<size_t>(kMostArgumentDepth)) {
      EXPECT_EQ(l.Error(), 0u) << k;
      EXPECT_EQ(l.GetValue(), 41) << k;
      EXPECT_EQ(d.GetValue(), 41.0) << k;
    } else {
      EXPECT_EQ(l.Error(), 209u) << k;
      EXPECT_EQ(l.GetValue(), kDefault) << k;
      EXPECT_EQ(d.Error(), 212u) << k;
      EXPECT_EQ(d.GetValue(), kDefaultDouble) << k;
      EXPECT_EQ(b.Error(), 210u) << k;
    }
  }
  // A chain that comes back on itself ends at the bound too.
  VARIANT loop = Of(VT_BYREF | VT_VARIANT);
  // Without a bound this would be followed for ever.
  loop.pvarVal = &loop;
  EXPECT_EQ(CArgLong(&loop, kDefault).Error(), 209u);
  // No VARIANT at all reads as one left out.
  EXPECT_EQ(CArgLong(nullptr, kDefault).Error(), 0u);
  EXPECT_EQ(CArgLong(nullptr, kDefault).GetValue(), kDefault);
}

}  // namespace
