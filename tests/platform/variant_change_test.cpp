// VariantChangeType: numbers between types with their ranges, texts read as
// numbers and written from them, flags, objects read through their default
// member, and a failure that leaves the target alone.
#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "platform/win/text.h"
#include "tests/support/value_object.h"

namespace {

cf::Variant Text(std::u16string_view t) { return cf::Variant(t); }

TEST(VariantChangeType, TextsReadAsNumbersAndFlags) {
  struct Case {
    std::u16string_view text;
    VARTYPE vt;
    HRESULT hr;
    double value;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 70000 is numeric but above
  // the 32767 of VT_I2, so it overflows, while a text that is no number, the empty one included,
  // is a type mismatch.
  const Case cases[] = {
      {u"12", VT_I4, S_OK, 12},          {u" -7 ", VT_I4, S_OK, -7},      {u"1.5", VT_R8, S_OK, 1.5},
      {u"2.5", VT_I4, S_OK, 2},          {u"3.5", VT_I4, S_OK, 4},        {u"1e3", VT_I2, S_OK, 1000},
      {u"True", VT_BOOL, S_OK, -1},      {u"false", VT_I4, S_OK, 0},      {u"70000", VT_I2, DISP_E_OVERFLOW, 0},
      {u"twelve", VT_I4, DISP_E_TYPEMISMATCH, 0}, {u"", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"99999999999", VT_I4, DISP_E_OVERFLOW, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cf::U8(c.text));
    cf::Variant v = Text(c.text);
    // The target starts as a recognisable number, so a failed conversion that cleared or half
    // wrote it would show.
    cf::Variant out(LONG{-99});
    EXPECT_EQ(VariantChangeType(out.Get(), v.Get(), 0, c.vt), c.hr);
    if (c.hr != S_OK) {
      EXPECT_EQ(out.Get()->vt, VT_I4);  // left as it was
      EXPECT_EQ(out.Get()->lVal, -99);
      continue;
    }
    EXPECT_EQ(out.Get()->vt, c.vt);
    // VT_I2 and VT_BOOL both take the last branch: boolVal and iVal are 16-bit members of the same
    // union, so VARIANT_TRUE reads as -1.
    const double got = c.vt == VT_R8 ? out.Get()->dblVal : c.vt == VT_I4 ? out.Get()->lVal : out.Get()->iVal;
    EXPECT_EQ(got, c.value);
  }
}

TEST(VariantChangeType, NumbersAndFlagsBecomeTexts) {
  const std::pair<cf::Variant, std::u16string_view> cases[] = {
      {cf::Variant(LONG{42}), u"42"}, {cf::Variant(16.0), u"16"}, {cf::Variant(0.1), u"0.1"}};
  for (const auto& [value, text] : cases) {
    cf::Variant out;
    ASSERT_EQ(VariantChangeType(out.Get(), value.Get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(cf::BstrView(out.Get()->bstrVal), text);
  }
  // A plain VARIANT serves as source and target at once. The flag has to be read before the string
  // pointer overwrites it in the union, and the string is then owned here until VariantClear frees
  // it.
  VARIANT flag;
  VariantInit(&flag);
  flag.vt = VT_BOOL;
  flag.boolVal = VARIANT_TRUE;
  ASSERT_EQ(VariantChangeType(&flag, &flag, 0, VT_BSTR), S_OK);  // in place
  EXPECT_EQ(cf::BstrView(flag.bstrVal), u"True");
  VariantClear(&flag);
}

TEST(VariantChangeType, EmptyGivesTheEmptyValueNullRefuses) {
  cf::Variant empty;
  cf::Variant out;
  ASSERT_EQ(VariantChangeType(out.Get(), empty.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(cf::BstrView(out.Get()->bstrVal), u"");
  // The target still holds the string of the step before, so this also converts into a variant
  // that is in use.
  ASSERT_EQ(VariantChangeType(out.Get(), empty.Get(), 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out.Get()->pdispVal, nullptr);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(out.Get(), &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

struct IDefault : IDispatch {
  static constexpr GUID kIid = {0x71C0AB01, 0x24, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x24}};
  virtual HRESULT get_Value(VARIANT* value) = 0;
};
constexpr cf::DispatchMember kDefaultMembers[] = {cf::DispGet<&IDefault::get_Value>(u"Value", DISPID_VALUE)};
constinit const cf::DispatchInterface kDefaultInterface{u"IDefault", IDefault::kIid, kDefaultMembers};
// The default member gives a text, not a number, so reading this object as VT_I4 takes two steps:
// fetch the property, then parse "12".
class Default : public cf::DispatchObject<IDefault, kDefaultInterface> {
 public:
  HRESULT get_Value(VARIANT* value) override {
    value->vt = VT_BSTR;
    // The string is handed over to the caller, who has to free it.
    value->bstrVal = cf::AllocBstr(u"12");
    return S_OK;
  }
};

TEST(VariantChangeType, AnObjectIsReadThroughItsDefaultMember) {
  const auto withDefault = cf::ComPtr<Default>::Attach(new Default());
  VARIANT given;
  VariantInit(&given);
  given.vt = VT_DISPATCH;
  // The pointer is lent without an added reference, so this variant must not be cleared: that
  // would release a reference it does not own. The ComPtr keeps the object alive through the test.
  given.pdispVal = withDefault.Get();
  cf::Variant number;
  ASSERT_EQ(VariantChangeType(number.Get(), &given, 0, VT_I4), S_OK);
  EXPECT_EQ(number.Get()->lVal, 12);
  // The value object's default member is not DISPID_VALUE: no value.
  const auto object = cf::test::ValueObject::Holding(*cf::Variant(LONG{5}).Get());
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_DISPATCH;
  in.pdispVal = object.Get();
  cf::Variant out;
  EXPECT_EQ(VariantChangeType(out.Get(), &in, 0, VT_I4), DISP_E_TYPEMISMATCH);
  // Asked for as an object it stays one, with a reference of its own.
  ASSERT_EQ(VariantChangeType(out.Get(), &in, 0, VT_UNKNOWN), S_OK);
  // The cast gives both sides the same interface type, so the comparison is of one object's
  // IUnknown pointers.
  EXPECT_EQ(out.Get()->punkVal, static_cast<IUnknown*>(object.Get()));
}

}  // namespace
