// The wire rules of calls by member name, against a recording object: the
// names looked up, the argument order, the property-put argument, the
// coercion of results and the refusals.
#include "excel/invoke_by_name.h"

#include <gtest/gtest.h>

#include "tests/excel/recording_dispatch.h"

namespace {

using cf::excel::DispArg;
using cf::excel::DispResult;
using cf::excel::InvokeByName;
using cf::test::RecordingDispatch;
using cf::test::RecordingJournal;

// Checks what InvokeByName puts on the wire and what it gives back, by calling it on a
// RecordingDispatch and reading the journal afterwards. A call passes up to three stages: the
// argument counts are checked, the member and its argument names are looked up together, and then
// the member is invoked and its result converted. The tests pin down how far each refusal gets,
// since one at an early stage must leave no lookup or call behind. They also settle who owns texts
// and objects, partly through the journal's count of live recorders.
struct Recorder {
  // Must stay above the object, whose initialiser uses it; members are initialised in the order
  // they are declared.
  std::shared_ptr<RecordingJournal> journal = std::make_shared<RecordingJournal>();
  // Attach takes over the reference that new gives without adding one, so exactly one recorder is
  // alive when a test begins.
  cf::ComPtr<RecordingDispatch> object = cf::ComPtr<RecordingDispatch>::Attach(new RecordingDispatch(journal, u"App"));
  IDispatch* Get() const { return object.Get(); }
};

// ------------------------------------------------------------ Arguments on the wire

// One row: the arguments given, and each VARIANT as it lies in rgvarg.
struct WireCase {
  const char* what;
  std::vector<DispArg> args;
  // A double holds each number used in the rows exactly, so one column serves all the types. For
  // an object it is 1 or 0, for non-null or null.
  std::vector<std::pair<VARTYPE, double>> sent;  // type and value, rgvarg[0] first
};

class WireRules : public ::testing::TestWithParam<WireCase> {};

// Reads the union field that belongs to the type. The value for other types, -999, appears in no
// row, so an unexpected type can't match by chance.
double NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
    // A flag lies in the same 16 bits as a short, so true reads as -1.
    case VT_BOOL:
      return v.iVal;
    case VT_I4:
    case VT_ERROR:
      return v.lVal;
    case VT_R4:
      return v.fltVal;
    case VT_R8:
    case VT_DATE:
      return v.dblVal;
    case VT_CY:
      return static_cast<double>(v.cyVal);
    case VT_UI1:
      return v.bVal;
    default:
      return -999;
  }
}

TEST_P(WireRules, ArgumentsGoLastFirstWithTheirTypes) {
  const WireCase& c = GetParam();
  Recorder r;
  ASSERT_EQ(InvokeByName(r.Get(), u"Member", DISPATCH_METHOD, DispResult(), {}, c.args), S_OK);
  ASSERT_EQ(r.journal->calls.size(), 1u);
  const auto& sent = r.journal->calls[0].args;
  ASSERT_EQ(sent.size(), c.sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].vt, c.sent[i].first) << i;
    // An object has no number to compare, so the recorder's note of whether the pointer was null
    // is used instead.
    const double value = sent[i].vt == VT_DISPATCH ? sent[i].nonNullObject : NumberOf(*sent[i].Get());
    EXPECT_EQ(value, c.sent[i].second) << i;
  }
  EXPECT_TRUE(r.journal->calls[0].namedIds.empty());
}

VARIANT I2Variant(SHORT v) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_I2;
  out.iVal = v;
  return out;
}
// Lives at namespace scope because the row below keeps its address and is used only later, when
// the test runs.
const VARIANT kGivenVariant = I2Variant(42);

// The sent column is in reverse order of the arguments: I4(7), Bool(5) goes out as the flag and
// then 7. Any non-zero flag becomes -1, and 0x1FF sent as a byte keeps only 0xFF, which is 255.
// The tests are named by index because the descriptions contain characters that a test name can't
// have.
INSTANTIATE_TEST_SUITE_P(
    InvokeByName, WireRules,
    ::testing::Values(
        WireCase{"an integer and a flag: the flag first, true as -1",
                 {DispArg::I4(7), DispArg::Bool(5)},
                 {{VT_BOOL, -1}, {VT_I4, 7}}},
        WireCase{"a false flag is 0", {DispArg::Bool(0)}, {{VT_BOOL, 0}}},
        WireCase{"a float goes as VT_R4", {DispArg::R4(1.5)}, {{VT_R4, 1.5}}},
        WireCase{"doubles, dates and currencies as they are",
                 {DispArg::R8(2.25), DispArg::Date(45000.5), DispArg::Cy(123456)},
                 {{VT_CY, 123456}, {VT_DATE, 45000.5}, {VT_R8, 2.25}}},
        WireCase{"a short keeps its low 16 bits, a byte its low byte",
                 {DispArg::I2(-3), DispArg::UI1(0x1FF)},
                 {{VT_UI1, 255}, {VT_I2, -3}}},
        WireCase{"an error code", {DispArg::Error(DISP_E_PARAMNOTFOUND)}, {{VT_ERROR, double(DISP_E_PARAMNOTFOUND)}}},
        WireCase{"a VARIANT is copied whole, its own type kept", {DispArg::Variant(&kGivenVariant)}, {{VT_I2, 42}}},
        WireCase{"a null object goes as a null VT_DISPATCH", {DispArg::Dispatch(nullptr)}, {{VT_DISPATCH, 0}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(InvokeByName, TextsGoAsNewBstrsThatTheCallFrees) {
  Recorder r;
  ASSERT_EQ(InvokeByName(r.Get(), u"Open", DISPATCH_METHOD, DispResult(), {DispArg::Text(u"C:\\a b.xlsx"), DispArg::Text(nullptr)}),
            S_OK);
  // The journal holds copies, which is why the texts can still be read after the call has freed
  // its own.
  const auto& args = r.journal->calls.at(0).args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1].Get()->vt, VT_BSTR);
  EXPECT_EQ(cf::BstrView(args[1].Get()->bstrVal), u"C:\\a b.xlsx");
  EXPECT_EQ(cf::BstrView(args[0].Get()->bstrVal), u"");  // a null text is an empty one
}

// ------------------------------------------------------------ Names and named arguments

TEST(InvokeByName, TheMemberAndItsNamedArgumentsAreLookedUpTogether) {
  Recorder r;
  const char16_t* const named[] = {u"After"};
  const DispArg args[] = {DispArg::Dispatch(r.Get())};
  ASSERT_EQ(InvokeByName(r.Get(), u"Copy", DISPATCH_METHOD, DispResult(), named, args), S_OK);
  // One lookup for both names, the member first and its argument names after it.
  ASSERT_EQ(r.journal->lookups.size(), 1u);
  EXPECT_EQ(r.journal->lookups[0], (std::vector<std::u16string>{u"Copy", u"After"}));
  // The lookup and the call carry different locales, 0x0800 here and 0 in the call below.
  EXPECT_EQ(r.journal->lookupLocales[0], 0x0800u);
  const auto& call = r.journal->calls.at(0);
  // The id that the lookup gave for "After" has to come back in the call.
  EXPECT_EQ(call.namedIds, std::vector<DISPID>{1000});
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_EQ(call.lcid, 0u);
  ASSERT_EQ(call.args.size(), 1u);
  EXPECT_EQ(call.args[0].Get()->vt, VT_DISPATCH);
}

TEST(InvokeByName, APutSendsItsValueAsTheOnePropertyPutArgumentWhateverNamesAreGiven) {
  Recorder r;
  // Two names are given, but neither goes out as a named argument; the only id sent is
  // DISPID_PROPERTYPUT. Both arguments are still sent.
  const char16_t* const named[] = {u"Index", u"Other"};
  const DispArg args[] = {DispArg::I4(3), DispArg::Text(u"x")};
  ASSERT_EQ(InvokeByName(r.Get(), u"Name", DISPATCH_PROPERTYPUT, DispResult(), named, args), S_OK);
  const auto& call = r.journal->calls.at(0);
  EXPECT_EQ(call.namedIds, std::vector<DISPID>{DISPID_PROPERTYPUT});
  EXPECT_EQ(call.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(call.args.size(), 2u);
  EXPECT_EQ(call.args[0].Get()->vt, VT_BSTR);  // the value: the last argument, first in the array
  EXPECT_EQ(call.args[1].Get()->vt, VT_I4);
}

TEST(InvokeByName, ThirtyTwoNamedArgumentsAreTakenThirtyThreeCallNothing) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 33; ++i) names.push_back(u"N" + cf::U16(std::to_string(i)));
  std::vector<const char16_t*> pointers;
  // The pointers are taken only once all the names are in place, since a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (const auto& n : names) pointers.push_back(n.c_str());
  std::vector<DispArg> args(33, DispArg::I4(1));

  Recorder r;
  // One name over the limit is refused before the lookup, so the journal stays empty.
  EXPECT_EQ(InvokeByName(r.Get(), u"Member", DISPATCH_METHOD, DispResult(), pointers, args),
            static_cast<HRESULT>(0x8002000E));
  EXPECT_TRUE(r.journal->lookups.empty());
  EXPECT_TRUE(r.journal->calls.empty());

  // Names and arguments shrink together, so each name still has its argument and only the limit is
  // tested.
  pointers.pop_back();
  args.pop_back();
  EXPECT_EQ(InvokeByName(r.Get(), u"Member", DISPATCH_METHOD, DispResult(), pointers, args), S_OK);
  ASSERT_EQ(r.journal->calls.size(), 1u);
  EXPECT_EQ(r.journal->calls[0].namedIds.size(), 32u);
  // The 32 argument names plus the member itself.
  EXPECT_EQ(r.journal->lookups[0].size(), 33u);
}

TEST(InvokeByName, MoreNamesThanArgumentsAreRefusedBeforeAnyCall) {
  Recorder r;
  const char16_t* const named[] = {u"After", u"Before"};
  const DispArg args[] = {DispArg::I4(1)};
  EXPECT_EQ(InvokeByName(r.Get(), u"Copy", DISPATCH_METHOD, DispResult(), named, args), DISP_E_BADPARAMCOUNT);
  // A put needs its value.
  EXPECT_EQ(InvokeByName(r.Get(), u"Name", DISPATCH_PROPERTYPUT, DispResult()), DISP_E_BADPARAMCOUNT);
  // Covers both refusals above, the two names for one argument and the put without a value.
  EXPECT_TRUE(r.journal->lookups.empty());
}

TEST(InvokeByName, AnUnknownNameGivesTheLookupsAnswerAndNoCall) {
  Recorder r;
  r.journal->unknown = {u"Nonesuch", u"Sideways"};
  LONG value = 77;
  EXPECT_EQ(InvokeByName(r.Get(), u"Nonesuch", DISPATCH_PROPERTYGET, DispResult::I4(&value)), DISP_E_UNKNOWNNAME);
  const char16_t* const named[] = {u"Sideways"};
  const DispArg args[] = {DispArg::I4(1)};
  // Here the member is known and only its argument name is not; that is enough to stop the call.
  EXPECT_EQ(InvokeByName(r.Get(), u"Copy", DISPATCH_METHOD, DispResult(), named, args), DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(r.journal->calls.empty());
  EXPECT_EQ(value, 77);  // nothing was called, nothing written
}

// ------------------------------------------------------------ Results

TEST(InvokeByName, ResultsAreCoercedToTheTypeAsked) {
  Recorder r;
  // Each value is stored in another type than the one asked for below: a text read as an integer,
  // a double as a text, an integer as a float and as a flag.
  r.journal->values[u"Count"] = cf::Variant(std::u16string_view(u"12"));
  r.journal->values[u"Version"] = cf::Variant(16.0);
  r.journal->values[u"Ratio"] = cf::Variant(LONG{3});
  LONG count = 0;
  EXPECT_EQ(InvokeByName(r.Get(), u"Count", DISPATCH_PROPERTYGET, DispResult::I4(&count)), S_OK);
  EXPECT_EQ(count, 12);
  BSTR version = nullptr;
  EXPECT_EQ(InvokeByName(r.Get(), u"Version", DISPATCH_PROPERTYGET, DispResult::Text(&version)), S_OK);
  EXPECT_EQ(cf::BstrView(version), u"16");
  // The text returned belongs to the caller.
  SysFreeString(version);
  float ratio = 0;
  EXPECT_EQ(InvokeByName(r.Get(), u"Ratio", DISPATCH_PROPERTYGET, DispResult::R4(&ratio)), S_OK);
  EXPECT_EQ(ratio, 3.0f);
  LONG flag = 7;
  EXPECT_EQ(InvokeByName(r.Get(), u"Ratio", DISPATCH_PROPERTYGET, DispResult::Bool(&flag)), S_OK);
  // The 3 becomes 1, not the -1 that a true flag has on the wire.
  EXPECT_EQ(flag, 1);
  // A VARIANT comes as it is.
  VARIANT raw;
  VariantInit(&raw);
  EXPECT_EQ(InvokeByName(r.Get(), u"Count", DISPATCH_PROPERTYGET, DispResult::Variant(&raw)), S_OK);
  // Still the text "12", which the integer request above turned into a number.
  EXPECT_EQ(raw.vt, VT_BSTR);
  VariantClear(&raw);
}

TEST(InvokeByName, AFailedCallLeavesTheEmptyValueOfTheType) {
  Recorder r;
  r.journal->failures[u"Count"] = E_FAIL;
  r.journal->failures[u"Workbooks"] = E_FAIL;
  r.journal->failures[u"Version"] = E_FAIL;
  // The outputs start with something other than the empty value, so the checks show that a failed
  // call overwrites them. An unknown name, by contrast, leaves the output as it was.
  LONG count = 5;
  EXPECT_EQ(InvokeByName(r.Get(), u"Count", DISPATCH_PROPERTYGET, DispResult::I4(&count)), E_FAIL);
  EXPECT_EQ(count, 0);
  // Borrowed without a reference of its own, so overwriting it with null loses nothing.
  IDispatch* object = r.Get();
  EXPECT_EQ(InvokeByName(r.Get(), u"Workbooks", DISPATCH_PROPERTYGET, DispResult::Dispatch(&object)), E_FAIL);
  EXPECT_EQ(object, nullptr);
  BSTR text = nullptr;
  EXPECT_EQ(InvokeByName(r.Get(), u"Version", DISPATCH_PROPERTYGET, DispResult::Text(&text)), E_FAIL);
  // The empty text is a real string and not null, and the caller frees it even though the call
  // failed.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(cf::BstrView(text), u"");
  SysFreeString(text);
}

TEST(InvokeByName, AResultThatDoesNotConvertIsTheEmptyValue) {
  Recorder r;
  r.journal->values[u"Name"] = cf::Variant(std::u16string_view(u"Sheet1"));
  LONG number = 9;
  // The answer is S_OK although "Sheet1" is no number, so a caller can't tell this 0 from a real
  // one by the return code.
  EXPECT_EQ(InvokeByName(r.Get(), u"Name", DISPATCH_PROPERTYGET, DispResult::I4(&number)), S_OK);
  EXPECT_EQ(number, 0);
}

TEST(InvokeByName, AnObjectResultIsTheCallersReference) {
  Recorder r;
  IDispatch* books = nullptr;
  ASSERT_EQ(InvokeByName(r.Get(), u"Workbooks", DISPATCH_PROPERTYGET, DispResult::Dispatch(&books)), S_OK);
  ASSERT_NE(books, nullptr);
  // The application and the object returned. A single Release brings the count back to 1, so the
  // caller held its only reference.
  EXPECT_EQ(r.journal->alive, 2);
  books->Release();
  EXPECT_EQ(r.journal->alive, 1);
}

TEST(InvokeByName, AFailuresExceptionTextsAreFreed) {
  // The sanitizers see the texts the callee wrote into the record.
  Recorder r;
  r.journal->failures[u"SaveAs"] = E_ACCESSDENIED;
  // The failure is now reported through an exception record, and the caller gets DISP_E_EXCEPTION
  // instead of the E_ACCESSDENIED set above.
  r.journal->describeFailures = true;
  EXPECT_EQ(InvokeByName(r.Get(), u"SaveAs", DISPATCH_METHOD, DispResult(), {DispArg::Text(u"x.xlsx")}),
            DISP_E_EXCEPTION);
}

TEST(InvokeByName, ObjectsPassedKeepTheirReferences) {
  Recorder r;
  IDispatch* other = new RecordingDispatch(r.journal, u"Other");
  EXPECT_EQ(InvokeByName(r.Get(), u"Merge", DISPATCH_METHOD, DispResult(), {DispArg::Dispatch(other)}), S_OK);
  EXPECT_EQ(r.journal->alive, 2);
  // Zero means that this was the last reference: the call neither kept one nor released the
  // caller's.
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(r.journal->alive, 1);
}

}  // namespace
