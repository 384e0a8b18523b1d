// Automation calls answered from a dispatch table: names without regard to
// case, arguments in reverse order, named arguments, left-out optionals,
// property puts, coercions and their refusals, references, failures with
// their exception records, and type information that agrees with the table.
#include "platform/com/dispatch_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/win/text.h"

namespace cf::test {
namespace {

// Drives a small calculator object through IDispatch to pin down how automation calls are matched
// to typed virtual methods. The constexpr member table binds the ICalc methods to names, ids and
// parameter lists; DispatchObject answers the IDispatch calls from that table, and Calc supplies
// just the method bodies. Tests write a Call with its arguments in source order, and the Invoke
// helper lays it out as DISPPARAMS. The last test reads the table back through ITypeInfo, so a
// change to the table shows in both call behaviour and type information. Each test works on a Calc
// of its own, so stored names, flags and items do not carry over.
struct ICalc : IDispatch {
  static constexpr GUID kIid = {0x3A1F0C55, 0x61E2, 0x4B8D, {0x9E, 0x07, 0x5C, 0x21, 0x8A, 0x44, 0x90, 0x3B}};
  virtual HRESULT Sub(LONG a, LONG b, LONG* result) = 0;
  virtual HRESULT Scale(double x, double factor, double* result) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT Describe(VARIANT value, VARIANT extra, BSTR* text) = 0;
  virtual HRESULT get_Flag(VARIANT_BOOL* flag) = 0;
  virtual HRESULT put_Flag(VARIANT_BOOL flag) = 0;
  virtual HRESULT Fail() = 0;
  virtual HRESULT Swap(LONG* a, LONG* b) = 0;
  virtual HRESULT get_Item(LONG index, LONG* value) = 0;
  virtual HRESULT put_Item(LONG index, LONG value) = 0;
  virtual HRESULT Take(IDispatch* object, VARIANT_BOOL* isObject) = 0;
};

// In these lists the order matters: a parameter's zero-based position is the id a caller uses to
// name it, so b is 1 here. The VARTYPE is what an argument is converted to before the method runs.
constexpr DispatchParam kSubParams[] = {{u"a", VT_I4}, {u"b", VT_I4}};
// Leaving out factor makes Scale receive 2.0, so a call with 1.5 alone gives 3.0.
constexpr DispatchParam kScaleParams[] = {{u"x", VT_R8}, DefaultParam(u"factor", VT_R8, 2.0)};
constexpr DispatchParam kNameParams[] = {{u"name", VT_BSTR}};
constexpr DispatchParam kDescribeParams[] = {{u"value", VT_VARIANT}, OptionalParam(u"extra", VT_VARIANT)};
constexpr DispatchParam kFlagParams[] = {{u"flag", VT_BOOL}};
// These accept nothing but a VT_BYREF argument of the same base type, because Swap writes back
// into the caller's variables.
constexpr DispatchParam kSwapParams[] = {OutParam(u"a", VT_I4), OutParam(u"b", VT_I4)};
constexpr DispatchParam kItemParams[] = {{u"index", VT_I4}};
// The put's list is the get's list plus the value, which must stay last: callers name it
// DISPID_PROPERTYPUT and pass the index by position.
constexpr DispatchParam kItemPutParams[] = {{u"index", VT_I4}, {u"value", VT_I4}};
constexpr DispatchParam kTakeParams[] = {OptionalParam(u"object", VT_DISPATCH)};

// A property's get and put are separate entries that share a name and an id and differ in kind.
// Entry order is visible outside: the type information numbers its functions by it.
constexpr DispatchMember kCalcMembers[] = {
    DispMethod<&ICalc::Sub>(u"Sub", 1, kSubParams),
    DispMethod<&ICalc::Scale>(u"Scale", 2, kScaleParams),
    DispGet<&ICalc::get_Name>(u"Name", 3),
    DispPut<&ICalc::put_Name>(u"Name", 3, kNameParams),
    DispMethod<&ICalc::Describe>(u"Describe", 4, kDescribeParams),
    DispGet<&ICalc::get_Flag>(u"Flag", 5),
    DispPut<&ICalc::put_Flag>(u"Flag", 5, kFlagParams),
    DispMethod<&ICalc::Fail>(u"Fail", 6),
    DispMethod<&ICalc::Swap>(u"Swap", 7, kSwapParams),
    DispGet<&ICalc::get_Item>(u"Item", DISPID_VALUE, kItemParams),
    DispPut<&ICalc::put_Item>(u"Item", DISPID_VALUE, kItemPutParams),
    DispMethod<&ICalc::Take>(u"Take", 8, kTakeParams),
};
constinit const DispatchInterface kCalcInterface{u"ICalc", ICalc::kIid, kCalcMembers};

class Calc : public DispatchObject<ICalc, kCalcInterface> {
 public:
  HRESULT Sub(LONG a, LONG b, LONG* result) override {
    *result = a - b;
    return S_OK;
  }
  HRESULT Scale(double x, double factor, double* result) override {
    *result = x * factor;
    return S_OK;
  }
  // Hands out a freshly allocated string, which the receiver has to free.
  HRESULT get_Name(BSTR* name) override {
    *name = AllocBstr(m_name.View());
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    // The incoming string still belongs to the caller, so a copy is kept. The property test clears
    // its argument after the put and still reads the name back.
    m_name = Bstr(BstrView(name));
    return S_OK;
  }
  HRESULT Describe(VARIANT value, VARIANT extra, BSTR* text) override {
    std::u16string t = u"vt" + U16(std::to_string(value.vt));
    // Both parts are compared because VT_ERROR by itself can also carry an ordinary error code
    // passed as a real argument.
    if (extra.vt == VT_ERROR && extra.scode == DISP_E_PARAMNOTFOUND) {
      t += u" extra left out";
    } else {
      t += u" extra vt" + U16(std::to_string(extra.vt));
    }
    *text = AllocBstr(t);
    return S_OK;
  }
  HRESULT get_Flag(VARIANT_BOOL* flag) override {
    *flag = m_flag;
    return S_OK;
  }
  HRESULT put_Flag(VARIANT_BOOL flag) override {
    m_flag = flag;
    return S_OK;
  }
  // Follows the COM order for rich errors: fill an error object, set it on the thread, then return
  // a failing HRESULT. The caller collects the object afterwards.
  HRESULT Fail() override {
    ComPtr<ICreateErrorInfo> create;
    CreateErrorInfo(create.Put());
    create->SetDescription(u"it failed");
    create->SetSource(u"Calc");
    create->SetHelpContext(7);
    // SetErrorInfo keeps its own reference, so the object outlives the temporary and the local
    // pointer.
    SetErrorInfo(0, create.As<IErrorInfo>().Get());
    // The top bit is set, which makes this a failure code; the cast is needed because the unsigned
    // literal does not fit a signed HRESULT.
    return static_cast<HRESULT>(0xA0000022u);
  }
  HRESULT Swap(LONG* a, LONG* b) override {
    std::swap(*a, *b);
    return S_OK;
  }
  // The conversion to an unsigned type before the modulo keeps any index inside the four items: 2
  // selects item 2, 5 selects item 1, and -1 selects item 3.
  HRESULT get_Item(LONG index, LONG* value) override {
    *value = m_items[static_cast<size_t>(index) % 4];
    return S_OK;
  }
  HRESULT put_Item(LONG index, LONG value) override {
    m_items[static_cast<size_t>(index) % 4] = value;
    return S_OK;
  }
  HRESULT Take(IDispatch* object, VARIANT_BOOL* isObject) override {
    *isObject = object ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  Bstr m_name{u"start"};
  // Stored exactly as received, so a test can tell whether a flag was normalised on its way in.
  VARIANT_BOOL m_flag = VARIANT_FALSE;
  // The values differ from their indexes, so a result of 12 can come from item 2 but not from an
  // echoed index.
  LONG m_items[4] = {10, 11, 12, 13};
};

// Attach takes over the reference the new object starts with instead of adding one. The count is
// therefore 1, which the reference check in the optional-argument test relies on.
ComPtr<Calc> NewCalc() { return ComPtr<Calc>::Attach(new Calc()); }

VARIANT Of(VARTYPE vt) {
  VARIANT x{};
  x.vt = vt;
  return x;
}
VARIANT I4(LONG v) {
  VARIANT x = Of(VT_I4);
  x.lVal = v;
  return x;
}
VARIANT I2(SHORT v) {
  VARIANT x = Of(VT_I2);
  x.iVal = v;
  return x;
}
VARIANT R8(double v) {
  VARIANT x = Of(VT_R8);
  x.dblVal = v;
  return x;
}
VARIANT Bool(VARIANT_BOOL v) {
  VARIANT x = Of(VT_BOOL);
  x.boolVal = v;
  return x;
}
// This is how automation callers skip an argument while keeping its position.
VARIANT Missing() {
  VARIANT x = Of(VT_ERROR);
  x.scode = DISP_E_PARAMNOTFOUND;
  return x;
}
// A new BSTR in a VARIANT; the test clears it.
VARIANT Text(const char16_t* t) {
  VARIANT x = Of(VT_BSTR);
  x.bstrVal = SysAllocString(t);
  return x;
}

// One call: the arguments as a caller writes them (first to last); the
// table gets them reversed.
struct Call {
  DISPID id;
  WORD flags;
  std::vector<VARIANT> args;
  std::vector<DISPID> named = {};  // names of the first args, in order
};

// The VARIANTs are copied bitwise, so strings and objects stay owned by the caller. The DISPPARAMS
// points into local vectors and is valid just for the duration of this call.
HRESULT Invoke(IDispatch* object, const Call& call, VARIANT* result, UINT* argErr = nullptr,
               EXCEPINFO* excep = nullptr) {
  // Named arguments come first in rgvarg, then the positional ones reversed.
  std::vector<VARIANT> rg;
  const size_t named = call.named.size();
  // Relies on there being at least as many args as names; args[i] belongs to named[i].
  for (size_t i = 0; i < named; ++i) rg.push_back(call.args[i]);
  // The index is compared before it is decremented, so the unsigned counter stops cleanly at the
  // named arguments. Args {10, 3} without names become {3, 10}. Args {3, 10} with the name 1 stay
  // {3, 10}: b is 3, a is the positional 10, and Sub gives 7.
  for (size_t i = call.args.size(); i-- > named;) rg.push_back(call.args[i]);
  std::vector<DISPID> names(call.named);
  DISPPARAMS params;
  // An empty vector's data() need not be null, so null is passed explicitly for no arguments.
  params.rgvarg = rg.empty() ? nullptr : rg.data();
  params.cArgs = static_cast<UINT>(rg.size());
  params.rgdispidNamedArgs = names.empty() ? nullptr : names.data();
  params.cNamedArgs = static_cast<UINT>(names.size());
  return object->Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, call.flags, &params, result, excep, argErr);
}

TEST(DispatchTable, NamesAreFoundWithoutCaseWithTheirNamedArguments) {
  auto calc = NewCalc();
  // The first entry is looked up as a member, and the rest as parameters of that member.
  const char16_t* names[] = {u"sUB", u"B", u"a"};
  DISPID ids[3] = {};
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);  // b is the second parameter
  EXPECT_EQ(ids[2], 0);

  // A property's put names its parameters too; the value's name is its own.
  const char16_t* item[] = {u"item", u"VALUE", u"index"};
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, item, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_VALUE);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);

  // The lookup of two names fails as a whole but still fills in the id it found. The third entry
  // is tried by itself below, as an unknown member name.
  const char16_t* unknown[] = {u"Sub", u"c", u"Nothing"};
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, unknown, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, unknown + 2, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(calc->GetIDsOfNames(ICalc::kIid, names, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, ids), E_POINTER);

  // The object answers its interface, IDispatch and IUnknown.
  EXPECT_TRUE(calc.As<ICalc>());
  EXPECT_TRUE(calc.As<IDispatch>());
  EXPECT_FALSE(calc.As<ITypeInfo>());
}

TEST(DispatchTable, InvokeReadsArgumentsAsATable) {
  struct Case {
    const char* what;
    Call call;
    HRESULT hr;
    LONG result;     // VT_I4 results
    // An index into the reversed rgvarg array, not into the order in which the arguments are
    // written.
    UINT argErr;     // where the failure is, for failures that name one
  };
  // For two positional arguments the first written has index 1 and the last index 0, so the
  // oversized 3e10 reports 1 and the text reports 0. Halves round to the even neighbour: 10 - 2.5
  // becomes 10 - 2 = 8, while 10 - 3.5 becomes 10 - 4 = 6. VARIANT_TRUE converts to -1, so 0 -
  // (-1) gives 1.
  const Case cases[] = {
      {"positional, reversed", {1, DISPATCH_METHOD, {I4(10), I4(3)}}, S_OK, 7, 0},
      {"method and get flags together", {1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {I4(10), I4(3)}}, S_OK, 7, 0},
      {"named, out of order", {1, DISPATCH_METHOD, {I4(3), I4(10)}, {1, 0}}, S_OK, 7, 0},
      {"one named after one positional", {1, DISPATCH_METHOD, {I4(3), I4(10)}, {1}}, S_OK, 7, 0},
      {"I2 and a rounded R8", {1, DISPATCH_METHOD, {I2(10), R8(2.5)}}, S_OK, 8, 0},  // 2.5 rounds to 2
      {"R8 3.5 rounds to 4", {1, DISPATCH_METHOD, {I4(10), R8(3.5)}}, S_OK, 6, 0},
      {"a flag is -1", {1, DISPATCH_METHOD, {I4(0), Bool(VARIANT_TRUE)}}, S_OK, 1, 0},
      {"a text is no number", {1, DISPATCH_METHOD, {I4(1), Text(u"5")}}, DISP_E_TYPEMISMATCH, 0, 0},
      {"too large for 32 bits", {1, DISPATCH_METHOD, {R8(3e10), I4(1)}}, DISP_E_OVERFLOW, 0, 1},
      {"a missing argument", {1, DISPATCH_METHOD, {I4(1)}}, DISP_E_BADPARAMCOUNT, 0, 0},
      {"one too many", {1, DISPATCH_METHOD, {I4(1), I4(2), I4(3)}}, DISP_E_BADPARAMCOUNT, 0, 0},
      {"a required one left out", {1, DISPATCH_METHOD, {Missing(), I4(2)}}, DISP_E_PARAMNOTOPTIONAL, 0, 1},
      {"a named argument past the last", {1, DISPATCH_METHOD, {I4(1), I4(2)}, {5}}, DISP_E_PARAMNOTFOUND, 0, 0},
      {"named twice", {1, DISPATCH_METHOD, {I4(1), I4(2)}, {0, 0}}, DISP_E_PARAMNOTFOUND, 0, 1},
      {"no such member", {99, DISPATCH_METHOD, {}}, DISP_E_MEMBERNOTFOUND, 0, 0},
      {"a method is not put", {1, DISPATCH_PROPERTYPUT, {I4(1), I4(2)}, {DISPID_PROPERTYPUT}},
       DISP_E_MEMBERNOTFOUND, 0, 0},
      {"indexed get", {DISPID_VALUE, DISPATCH_PROPERTYGET, {I4(2)}}, S_OK, 12, 0},
  };
  for (const Case& c : cases) {
    auto calc = NewCalc();
    VARIANT result{};
    // Starts at a value no case expects, so an expected index of 0 has to be written by the call.
    UINT argErr = 99;
    EXPECT_EQ(Invoke(calc.Get(), c.call, &result, &argErr), c.hr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(result.vt, VT_I4) << c.what;
      EXPECT_EQ(result.lVal, c.result) << c.what;
    } else {
      EXPECT_EQ(result.vt, VT_EMPTY) << c.what;
      // A wrong argument count or an unknown member does not point at one argument, so the index
      // is compared for these four codes alone.
      if (c.hr == DISP_E_TYPEMISMATCH || c.hr == DISP_E_OVERFLOW || c.hr == DISP_E_PARAMNOTOPTIONAL ||
          c.hr == DISP_E_PARAMNOTFOUND) {
        EXPECT_EQ(argErr, c.argErr) << c.what;
      }
    }
    // The calls leave ownership of the arguments here. The cases are const, so a bitwise copy is
    // cleared, which frees the string the case still points to; that works because each case runs
    // once.
    for (const VARIANT& v : c.call.args) {
      VARIANT copy = v;
      VariantClear(&copy);
    }
  }
}

TEST(DispatchTable, OptionalArgumentsTakeTheirDefaults) {
  auto calc = NewCalc();
  VARIANT result{};
  ASSERT_EQ(Invoke(calc.Get(), {2, DISPATCH_METHOD, {R8(1.5)}}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_DOUBLE_EQ(result.dblVal, 3.0);  // the default factor 2
  ASSERT_EQ(Invoke(calc.Get(), {2, DISPATCH_METHOD, {R8(1.5), Missing()}}, &result), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, 3.0);
  // The integer 3 is widened to a double, and the given 0.5 replaces the default: 3 * 0.5 = 1.5.
  ASSERT_EQ(Invoke(calc.Get(), {2, DISPATCH_METHOD, {I4(3), R8(0.5)}}, &result), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, 1.5);

  // A VARIANT left out arrives as the missing-argument error value.
  ASSERT_EQ(Invoke(calc.Get(), {4, DISPATCH_METHOD, {I4(1)}}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  // The digits are VARTYPE values: VT_I4 is 3 and VT_R8 is 5. A VARIANT parameter thus arrives in
  // the type it was sent with, not converted.
  EXPECT_EQ(BstrView(result.bstrVal), u"vt3 extra left out");
  VariantClear(&result);
  ASSERT_EQ(Invoke(calc.Get(), {4, DISPATCH_METHOD, {I4(1), R8(2)}}, &result), S_OK);
  EXPECT_EQ(BstrView(result.bstrVal), u"vt3 extra vt5");
  VariantClear(&result);

  // An optional object left out is null; VT_EMPTY too.
  ASSERT_EQ(Invoke(calc.Get(), {8, DISPATCH_METHOD, {}}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  VARIANT object{};
  object.vt = VT_DISPATCH;
  // Borrowed without AddRef, so this VARIANT must not be cleared; the same goes for the VT_UNKNOWN
  // one below.
  object.pdispVal = calc.Get();
  ASSERT_EQ(Invoke(calc.Get(), {8, DISPATCH_METHOD, {object}}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  VARIANT unknown{};
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = static_cast<IUnknown*>(static_cast<IDispatch*>(calc.Get()));
  ASSERT_EQ(Invoke(calc.Get(), {8, DISPATCH_METHOD, {unknown}}, &result), S_OK);  // asked for IDispatch
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_EQ(Invoke(calc.Get(), {8, DISPATCH_METHOD, {I4(1)}}, &result), DISP_E_TYPEMISMATCH);
  // The references taken for the calls are all given back.
  calc->AddRef();
  // Release returns the count that remains. The value 1 means that just the reference from NewCalc
  // is left, so the conversions to IDispatch leaked nothing.
  EXPECT_EQ(calc->Release(), 1u);
}

TEST(DispatchTable, PropertiesArePutThroughTheNamedValue) {
  auto calc = NewCalc();
  VARIANT name = Text(u"report");
  EXPECT_EQ(Invoke(calc.Get(), {3, DISPATCH_PROPERTYPUT, {name}, {DISPID_PROPERTYPUT}}, nullptr), S_OK);
  // A put without the named value is refused, as automation requires.
  EXPECT_EQ(Invoke(calc.Get(), {3, DISPATCH_PROPERTYPUT, {name}}, nullptr), DISP_E_BADPARAMCOUNT);
  VariantClear(&name);
  VARIANT result{};
  ASSERT_EQ(Invoke(calc.Get(), {3, DISPATCH_PROPERTYGET, {}}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(BstrView(result.bstrVal), u"report");
  VariantClear(&result);
  // A get with nowhere for the result frees it.
  EXPECT_EQ(Invoke(calc.Get(), {3, DISPATCH_PROPERTYGET, {}}, nullptr), S_OK);

  // A flag keeps the bits it was given as VT_BOOL; a number becomes -1.
  EXPECT_EQ(Invoke(calc.Get(), {5, DISPATCH_PROPERTYPUT, {Bool(1)}, {DISPID_PROPERTYPUT}}, nullptr), S_OK);
  ASSERT_EQ(Invoke(calc.Get(), {5, DISPATCH_PROPERTYGET, {}}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  // VARIANT_TRUE is -1, so reading back 1 shows that a VT_BOOL argument passes through without
  // being normalised.
  EXPECT_EQ(result.boolVal, 1);
  EXPECT_EQ(Invoke(calc.Get(), {5, DISPATCH_PROPERTYPUT, {I4(7)}, {DISPID_PROPERTYPUT}}, nullptr), S_OK);
  ASSERT_EQ(Invoke(calc.Get(), {5, DISPATCH_PROPERTYGET, {}}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);

  // An indexed put: the index by position, the value named.
  EXPECT_EQ(Invoke(calc.Get(), {DISPID_VALUE, DISPATCH_PROPERTYPUT, {I4(99), I4(1)}, {DISPID_PROPERTYPUT}}, nullptr),
            S_OK);
  // Item 1 held 11 before the put, so 99 shows that the named value and the positional index were
  // not exchanged.
  ASSERT_EQ(Invoke(calc.Get(), {DISPID_VALUE, DISPATCH_PROPERTYGET, {I4(1)}}, &result), S_OK);
  EXPECT_EQ(result.lVal, 99);
  // A method is never put.
  EXPECT_EQ(Invoke(calc.Get(), {6, DISPATCH_PROPERTYPUT, {I4(1)}, {DISPID_PROPERTYPUT}}, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST(DispatchTable, ReferencesAreWrittenThroughAndChainsFollowed) {
  auto calc = NewCalc();
  LONG a = 1, b = 2;
  VARIANT ra{}, rb{};
  ra.vt = rb.vt = VT_BYREF | VT_I4;
  ra.plVal = &a;
  rb.plVal = &b;
  EXPECT_EQ(Invoke(calc.Get(), {7, DISPATCH_METHOD, {ra, rb}}, nullptr), S_OK);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  // A reference parameter takes only a reference of its type.
  UINT argErr = 9;
  EXPECT_EQ(Invoke(calc.Get(), {7, DISPATCH_METHOD, {ra, I4(5)}}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
  // The plain 5 is written last and therefore sits at index 0 of the reversed array.
  EXPECT_EQ(argErr, 0u);
  VARIANT nullRef{};
  // The pointer stays null from the zero initialisation. Such a reference has to be refused before
  // the call, since Swap dereferences both pointers.
  nullRef.vt = VT_BYREF | VT_I4;
  EXPECT_EQ(Invoke(calc.Get(), {7, DISPATCH_METHOD, {ra, nullRef}}, nullptr), DISP_E_TYPEMISMATCH);

  // A number reached through references is read; a chain too deep is refused.
  VARIANT inner = I4(40);
  // Sized up front because the elements point at one another; growing the vector later would leave
  // those pointers dangling.
  std::vector<VARIANT> chain(12);
  chain[0].vt = VT_BYREF | VT_VARIANT;
  chain[0].pvarVal = &inner;
  for (size_t i = 1; i < chain.size(); ++i) {
    chain[i].vt = VT_BYREF | VT_VARIANT;
    // Element i lies i + 1 references away from the number: chain[3] follows 4 and reads 40,
    // giving 40 - 2 = 38, while chain[11] would need 12.
    chain[i].pvarVal = &chain[i - 1];
  }
  VARIANT result{};
  ASSERT_EQ(Invoke(calc.Get(), {1, DISPATCH_METHOD, {chain[3], I4(2)}}, &result), S_OK);
  EXPECT_EQ(result.lVal, 38);
  EXPECT_EQ(Invoke(calc.Get(), {1, DISPATCH_METHOD, {chain[11], I4(2)}}, &result), DISP_E_TYPEMISMATCH);
  VARIANT byRefDouble{};
  double d = 9.0;
  byRefDouble.vt = VT_BYREF | VT_R8;
  byRefDouble.pdblVal = &d;
  // The reference is followed first and the double converted afterwards: 9.0 becomes 9, and 9 - 2
  // = 7.
  ASSERT_EQ(Invoke(calc.Get(), {1, DISPATCH_METHOD, {byRefDouble, I4(2)}}, &result), S_OK);
  EXPECT_EQ(result.lVal, 7);
}

TEST(DispatchTable, AFailingMemberReportsThroughTheExceptionRecord) {
  auto calc = NewCalc();
  EXCEPINFO excep;
  // With a record supplied, the return value is the generic DISP_E_EXCEPTION and the member's own
  // code moves to scode.
  EXPECT_EQ(Invoke(calc.Get(), {6, DISPATCH_METHOD, {}}, nullptr, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<ULONG>(excep.scode), 0xA0000022u);
  EXPECT_EQ(BstrView(excep.bstrDescription), u"it failed");
  EXPECT_EQ(BstrView(excep.bstrSource), u"Calc");
  EXPECT_EQ(excep.dwHelpContext, 7u);
  // The strings in a filled record belong to the caller, so they are released here.
  ClearExcepInfo(excep);
  // The error object was taken from the thread.
  ComPtr<IErrorInfo> left;
  // S_FALSE means the thread holds no error object.
  EXPECT_EQ(GetErrorInfo(0, left.Put()), S_FALSE);
  // Without a record the member's own HRESULT comes back.
  EXPECT_EQ(static_cast<ULONG>(Invoke(calc.Get(), {6, DISPATCH_METHOD, {}}, nullptr)), 0xA0000022u);
  // Here the error object stays on the thread for the caller to fetch. Fetching it also removes
  // it, so later tests start without one.
  EXPECT_EQ(GetErrorInfo(0, left.Put()), S_OK);
  // Other interfaces than IID_NULL are refused.
  DISPPARAMS none;
  EXPECT_EQ(calc->Invoke(1, ICalc::kIid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST(DispatchTable, TypeInformationAgreesWithTheTable) {
  auto calc = NewCalc();
  UINT count = 0;
  ASSERT_EQ(calc->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(calc->GetTypeInfo(1, 0, info.Put()), DISP_E_BADINDEX);
  ASSERT_EQ(calc->GetTypeInfo(0, 0, info.Put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == ICalc::kIid);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  // Name, Flag and Item count twice, once for the get and once for the put, which makes 12
  // functions.
  ASSERT_EQ(attr->cFuncs, std::size(kCalcMembers));
  // The type information owns the structure, so it is given back through the matching release call
  // and not used afterwards.
  info->ReleaseTypeAttr(attr);

  for (UINT i = 0; i < std::size(kCalcMembers); ++i) {
    const DispatchMember& m = kCalcMembers[i];
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, m.id) << i;
    EXPECT_EQ(f->invkind, m.kind) << i;
    // Asserted because the loop below indexes the parameter array by the table's count.
    ASSERT_EQ(static_cast<size_t>(f->cParams), m.params.size()) << i;
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, m.result) << i;
    SHORT optional = 0;
    for (size_t p = 0; p < m.params.size(); ++p) {
      const TYPEDESC& t = f->lprgelemdescParam[p].tdesc;
      // The table marks a reference with a flag on the type, whereas a TYPEDESC expresses it as
      // VT_PTR leading to the base type: VT_BYREF | VT_I4 must appear as a pointer to VT_I4.
      if (m.params[p].vt & VT_BYREF) {
        EXPECT_EQ(t.vt, VT_PTR);
        ASSERT_NE(t.lptdesc, nullptr);
        EXPECT_EQ(t.lptdesc->vt, m.params[p].vt & ~VT_BYREF);
      } else {
        EXPECT_EQ(t.vt, m.params[p].vt) << i << " " << p;
      }
      EXPECT_EQ(f->lprgelemdescParam[p].paramdesc.wParamFlags, m.params[p].flags);
      if (m.params[p].flags & PARAMFLAG_FOPT) ++optional;
    }
    EXPECT_EQ(f->cParamsOpt, optional);
    info->ReleaseFuncDesc(f);

    BSTR names[8] = {};
    UINT got = 0;
    ASSERT_EQ(info->GetNames(m.id, names, 8, &got), S_OK);
    ASSERT_GE(got, 1u);
    EXPECT_EQ(BstrView(names[0]), m.name);
    // Each returned name is a separate string owned by the caller.
    for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);
  }
  FUNCDESC* past = nullptr;
  EXPECT_EQ(info->GetFuncDesc(static_cast<UINT>(std::size(kCalcMembers)), &past), TYPE_E_ELEMENTNOTFOUND);

  // Names of a method and its parameters; a put does not name its value.
  BSTR names[4] = {};
  UINT got = 0;
  ASSERT_EQ(info->GetNames(1, names, 4, &got), S_OK);
  // The member's own name comes first, followed by its two parameters.
  ASSERT_EQ(got, 3u);
  EXPECT_EQ(BstrView(names[1]), u"a");
  EXPECT_EQ(BstrView(names[2]), u"b");
  for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);
  BSTR doc = nullptr;
  // MEMBERID_NIL asks about the interface itself rather than one of its members.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &doc, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(BstrView(doc), u"ICalc");
  SysFreeString(doc);

  // The type information calls members too, and finds names as the object does.
  const char16_t* sub[] = {u"SUB"};
  MEMBERID id = 0;
  ASSERT_EQ(info->GetIDsOfNames(sub, 1, &id), S_OK);
  VARIANT args[2] = {I4(1), I4(5)};  // reversed: b = 1, a = 5
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result{};
  // The instance is passed as an untyped pointer, so it has to be cast to the ICalc base whose
  // methods the table calls. With a = 5 and b = 1, Sub returns 4.
  ASSERT_EQ(info->Invoke(static_cast<ICalc*>(calc.Get()), id, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 4);
}

}  // namespace
}  // namespace cf::test
