// Automation objects answered from a name table, the property read through
// them, and the conversions of currency and decimal values.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/dispatch.h"
#include "tests/support/value_object.h"

namespace cf::test {
namespace {

// Checks how a property is read by name through IDispatch: first the name lookup on a ValueObject,
// then GetDispatchProperty, judged by the value it delivers, the number of reads and the
// references left behind. A separate test covers the conversion of currency and decimal values to
// double.
TEST(Dispatch, NamesAreFoundWithoutLetterCaseAndUnknownOnesAreSaid) {
  auto object = ValueObject::Holding(*Variant(LONG{5}).Get());
  const char16_t* names[] = {u"VALUE", u"Nope", nullptr};
  DISPID ids[3] = {0, 0, 0};
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], ValueObject::kValueId);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  // A null entry is treated like an unknown name and does not stop the lookup.
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, nullptr), E_POINTER);

  ComPtr<IDispatch> dispatch = object.As<IDispatch>();
  EXPECT_TRUE(dispatch);
  EXPECT_FALSE(object.As<IUnknown>().Get() == nullptr);
}

TEST(Dispatch, APropertyIsReadAsANewValue) {
  auto object = ValueObject::Holding(*Variant(std::u16string_view(u"text")).Get());
  // Starts as a number, so the read has to replace both the type and the content.
  Variant value(LONG{1});
  ASSERT_TRUE(GetDispatchProperty(object.Get(), "value", value));
  ASSERT_EQ(value->vt, VT_BSTR);
  EXPECT_EQ(BstrView(value->bstrVal), u"text");
  EXPECT_EQ(object->reads, 1);

  // A member it lacks, a failing call, no object or no name: nothing read.
  Variant untouched(LONG{9});
  EXPECT_FALSE(GetDispatchProperty(object.Get(), "Other", untouched));
  EXPECT_FALSE(GetDispatchProperty(ValueObject::Failing().Get(), "Value", untouched));
  EXPECT_FALSE(GetDispatchProperty(nullptr, "Value", untouched));
  EXPECT_FALSE(GetDispatchProperty(object.Get(), "", untouched));
  // A failed read must leave the caller's previous value in place.
  EXPECT_EQ(untouched->vt, VT_I4);
  EXPECT_EQ(untouched->lVal, 9);
}

TEST(Dispatch, AnObjectThatIsItsOwnValueHoldsOneMoreReferenceOnlyWhileRead) {
  auto object = ValueObject::OfItself();
  {
    // The inner scope destroys this Variant, which gives back its reference before the count is
    // checked.
    Variant value;
    ASSERT_TRUE(GetDispatchProperty(object.Get(), "Value", value));
    ASSERT_EQ(value->vt, VT_DISPATCH);
    EXPECT_EQ(value->pdispVal, static_cast<IDispatch*>(object.Get()));
  }
  // Only the test's reference is left.
  object->AddRef();
  EXPECT_EQ(object->Release(), 1u);
}

TEST(VariantConversions, CurrencyAndDecimalBecomeDoubles) {
  double value = 0;
  // Currency is an integer counting ten-thousandths: 123456 / 10000 = 12.3456.
  EXPECT_EQ(VarR8FromCy(123456, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, 12.3456);
  EXPECT_EQ(VarR8FromCy(-5, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, -0.0005);
  EXPECT_EQ(VarR8FromCy(1, nullptr), E_POINTER);

  VARIANT v;
  VariantInit(&v);
  DECIMAL d{};
  d.scale = 2;
  d.sign = DECIMAL_NEG;
  // With scale 2 and the negative sign this is -(12345 / 100) = -123.45.
  d.Lo64 = 12345;
  SetVariantDecimal(v, d);
  // A DECIMAL covers the whole VARIANT including vt, so the type must still be right after the
  // value is stored.
  EXPECT_EQ(v.vt, VT_DECIMAL);
  const DECIMAL back = VariantDecimal(v);
  EXPECT_EQ(back.scale, 2);
  EXPECT_EQ(back.Lo64, 12345u);
  EXPECT_EQ(VarR8FromDec(&back, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, -123.45);

  d = DECIMAL{};
  // Hi32 holds the top 32 of 96 bits, so 1 there means 2 to the power of 64.
  d.Hi32 = 1;
  EXPECT_EQ(VarR8FromDec(&d, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, 18446744073709551616.0);
  // The largest valid scale is 28. The refused conversion also leaves the output at 7.
  d.scale = 29;
  value = 7;
  EXPECT_EQ(VarR8FromDec(&d, &value), E_INVALIDARG);
  EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace cf::test
