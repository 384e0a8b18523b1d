// The type-information invoke against objects described by dispatch tables:
// members found by name and kind, arguments passed by their declared types
// (pointers at full width), results taken as they come, and the silent
// failures; then the installed generation read from the registry, and the
// add-in link.
#include "excel/type_info_invoke.h"

#include <gtest/gtest.h>

#include "excel/addin_link.h"
#include "excel/excel_detect.h"
#include "platform/com/class_table.h"
#include "platform/com/dispatch_table.h"
#include "platform/registry/registry.h"
#include "tests/excel/recording_dispatch.h"
#include "tests/support/test_support.h"
#include "tests/support/value_object.h"

namespace {

using cf::excel::CallMethod;
using cf::excel::CallMethodN;
using cf::excel::GetDispatchProperty;
using cf::excel::InfoArg;

// ------------------------------------------------------------ An object described by its table

struct IProbe : IDispatch {
  static constexpr GUID kIid = {0x6F2D55A1, 0x24, 0x4E11, {0x8C, 0x02, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}};
  virtual HRESULT Mix(SHORT flag, LONG whole, BSTR text, float real, LONGLONG big, IDispatch* object, BSTR* out) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT Touch() = 0;
  virtual HRESULT Wide(LONG value, LONG* out) = 0;
};

// Six entries stand for the seven parameters of Mix, in the order of its signature. The last one,
// the BSTR pointer, is where the result goes and has no entry. An entry moved or given another
// type here would no longer fit the C++ signature, so change both together.
constexpr cf::DispatchParam kMixParams[] = {{u"flag", VT_BOOL}, {u"whole", VT_I4},    {u"text", VT_BSTR},
                                            {u"real", VT_R4},   {u"big", VT_I8},      {u"object", VT_DISPATCH}};
// Declared as VT_INT while the C++ parameter is a LONG. Both are 32 bits wide, and the test of
// Wide relies on this pairing.
constexpr cf::DispatchParam kWideParams[] = {{u"value", VT_INT}};
// DispGet and DispMethod fix the kind of each member. That kind is what lets a property read reach
// Count and keeps a method call of the same name away from it.
constexpr cf::DispatchMember kProbeMembers[] = {
    cf::DispMethod<&IProbe::Mix>(u"Mix", 1, kMixParams),
    cf::DispGet<&IProbe::get_Count>(u"Count", 2),
    cf::DispMethod<&IProbe::Touch>(u"Touch", 3),
    cf::DispMethod<&IProbe::Wide>(u"Wide", 4, kWideParams),
};
constinit const cf::DispatchInterface kProbeInterface{u"IProbe", IProbe::kIid, kProbeMembers};

class Probe : public cf::DispatchObject<IProbe, kProbeInterface> {
 public:
  HRESULT Mix(SHORT flag, LONG whole, BSTR text, float real, LONGLONG big, IDispatch* object, BSTR* out) override {
    // Writes the arguments into one text with bars between them, so a single comparison shows a
    // value that was lost, shifted or cut. std::to_string gives a float six decimals, so 2.5 reads
    // as 2.500000. The object is reported only as present or null.
    std::string s = std::to_string(flag) + "|" + std::to_string(whole) + "|" + cf::U8(cf::BstrView(text)) + "|" +
                    std::to_string(real) + "|" + std::to_string(big) + "|" + (object ? "object" : "null");
    *out = cf::AllocBstr(cf::U16(s));
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    *count = 41;
    return S_OK;
  }
  HRESULT Touch() override {
    // Touch has no result to look at, so this count is the one trace that the call arrived.
    ++touched;
    return S_OK;
  }
  HRESULT Wide(LONG value, LONG* out) override {
    *out = value;
    return S_OK;
  }
  int touched = 0;
};

// An object that answers nothing but IUnknown.
class Plain final : public cf::RefCounted<IUnknown> {};

TEST(TypeInfoInvoke, AValuePropertyDeclaredAsAVariantComesAsANewVariant) {
  cf::Variant held(3.5);
  const auto object = cf::test::ValueObject::Holding(*held.Get());
  const cf::Variant value = GetDispatchProperty(object.Get(), "Value");
  EXPECT_EQ(value.Get()->vt, VT_R8);
  EXPECT_EQ(value.Get()->dblVal, 3.5);
  // One property read must ask the object once; a second fetch behind the scenes would show here
  // as 2.
  EXPECT_EQ(object->reads, 1);
}

TEST(TypeInfoInvoke, AnObjectWithoutIDispatchGivesNothing) {
  // Plain answers for IUnknown alone, so it has no IDispatch to offer. It and a null pointer end
  // the same way, with an empty variant and no error to catch.
  const auto plain = cf::ComPtr<Plain>::Attach(new Plain());
  EXPECT_EQ(GetDispatchProperty(plain.Get(), "Value").Get()->vt, VT_EMPTY);
  EXPECT_EQ(GetDispatchProperty(nullptr, "Value").Get()->vt, VT_EMPTY);
}

TEST(TypeInfoInvoke, ArgumentsGoByTheirDeclaredTypesPointersWhole) {
  const auto probe = cf::ComPtr<Probe>::Attach(new Probe());
  const cf::Bstr text(u"hello");
  // The values are picked to show a wrong width. 1LL << 40 is 1099511627776, whose low 32 bits are
  // all zero, so a cut to 32 bits would print 0. The -7 checks the sign, and 2.5 is exact as a
  // float, so its text is predictable.
  const InfoArg args[] = {InfoArg::Int(1),          InfoArg::Int(-7),          InfoArg::Pointer(text.Get()),
                          InfoArg::Real(2.5),       InfoArg::Int64(1LL << 40), InfoArg::Pointer(probe.Get())};
  const cf::Variant out = CallMethod(probe.Get(), "Mix", args);
  ASSERT_EQ(out.Get()->vt, VT_BSTR);
  // A flag given as 1 goes as 1, not as -1.
  EXPECT_EQ(cf::BstrView(out.Get()->bstrVal), u"1|-7|hello|2.500000|1099511627776|object");
}

TEST(TypeInfoInvoke, A32BitParameterDeclaredAsIntKeepsAllItsBits) {
  const auto probe = cf::ComPtr<Probe>::Attach(new Probe());
  // Both 16-bit halves are nonzero: passed through a SHORT, the value would come back as 0x5678.
  const InfoArg args[] = {InfoArg::Int(0x12345678)};
  const cf::Variant out = CallMethod(probe.Get(), "Wide", args);
  EXPECT_EQ(out.Get()->lVal, 0x12345678);
}

TEST(TypeInfoInvoke, AnArgumentOfTheWrongKindOrAMissingOneSendsNothing) {
  const auto probe = cf::ComPtr<Probe>::Attach(new Probe());
  const InfoArg wrong[] = {InfoArg::Int(1), InfoArg::Int(2), InfoArg::Int(3)};  // a text given as a number
  // Mix sets its result whenever its body runs, so an empty variant here means the body was not
  // reached.
  EXPECT_EQ(CallMethod(probe.Get(), "Mix", wrong).Get()->vt, VT_EMPTY);
  const InfoArg few[] = {InfoArg::Int(1)};
  EXPECT_EQ(CallMethod(probe.Get(), "Mix", few).Get()->vt, VT_EMPTY);
}

TEST(TypeInfoInvoke, TheMaskChoosesBetweenMethodsAndPropertyGets) {
  const auto probe = cf::ComPtr<Probe>::Attach(new Probe());
  EXPECT_EQ(GetDispatchProperty(probe.Get(), "Count").Get()->lVal, 41);
  // A method call does not reach a property get.
  EXPECT_EQ(CallMethod(probe.Get(), "Count").Get()->vt, VT_EMPTY);
  // Zero is the number of arguments that follow the name. The lower-case name must still find the
  // member declared as Touch.
  CallMethodN(probe.Get(), 0, "touch");  // names without regard to case
  EXPECT_EQ(probe->touched, 1);
  EXPECT_EQ(CallMethod(probe.Get(), "Nonesuch").Get()->vt, VT_EMPTY);
}

TEST(TypeInfoInvoke, AnObjectWithoutTypeInformationIsNotCalled) {
  // The journal is shared with the object, so the test can read from its own side which calls were
  // recorded.
  auto journal = std::make_shared<cf::test::RecordingJournal>();
  const auto recorder = cf::ComPtr<cf::test::RecordingDispatch>::Attach(new cf::test::RecordingDispatch(journal, u"X"));
  EXPECT_EQ(GetDispatchProperty(recorder.Get(), "Value").Get()->vt, VT_EMPTY);
  EXPECT_TRUE(journal->calls.empty());
}

// ------------------------------------------------------------ The installed generation

class Registered : public ::testing::Test {
 protected:
  // The generation is remembered for the whole process. It is forgotten before each test so that
  // no earlier answer is seen, and after it so that none found here is left to later tests.
  void SetUp() override { cf::excel::ForgetExcelVersion(); }
  void TearDown() override { cf::excel::ForgetExcelVersion(); }
  static void Register(const CLSID& clsid) {
    HKEY key = nullptr;
    const std::string path = "CLSID\\" + cf::GuidToText(clsid);
    // Only the key is created, without values, as its presence is enough for the detection. A
    // failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), KEY_WRITE, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  cf::test::ScratchDir m_home;
  // Built from the path of m_home, so it must stay declared after it. Members are destroyed in
  // reverse order, so the variable's scope ends before the folder's.
  cf::test::ScopedEnv m_env{"CELLFORGE_HOME", m_home.Path().c_str()};
};

TEST_F(Registered, TheGenerationComesFromTheClassIdsRegisteredAndIsReadOnce) {
  EXPECT_EQ(cf::excel::GetExcelVersion(), 0);
  Register(cf::excel::kApplicationClsid97);
  // The 0 found before the registration is remembered just as a real generation would be. Only
  // ForgetExcelVersion makes the next call look again, and it then gives 97.
  EXPECT_EQ(cf::excel::GetExcelVersion(), 0);  // not read again
  cf::excel::ForgetExcelVersion();
  EXPECT_EQ(cf::excel::GetExcelVersion(), 97);
}

TEST_F(Registered, TheOlderClassIdGivesGeneration95) {
  Register(cf::excel::kApplicationClsid95);
  EXPECT_EQ(cf::excel::GetExcelVersion(), 95);
}

TEST(GuidText, IsUpperCaseInBraces) {
  EXPECT_EQ(cf::GuidToText(cf::excel::kApplicationClsid97), "{00024500-0000-0000-C000-000000000046}");
}

// ------------------------------------------------------------ The add-in link

TEST(AddInLink, TheAddInOperationsAnswerFiftyAndStartNothing) {
  EXPECT_EQ(cf::excel::AddInInstall("anything"), 50);
  EXPECT_EQ(cf::excel::AddInUnInstall(), 50);
  EXPECT_FALSE(cf::excel::IsExcelRunning());
}

TEST(AddInLink, WithoutAnApplicationEveryStepFailsOrDoesNothing) {
  cf::excel::CExcelAutomation link;
  EXPECT_EQ(link.GetGeneration(), 0);
  EXPECT_FALSE(cf::excel::IsExcelRunning());
  EXPECT_EQ(link.OpenWorkbook(u"addin.xlsm"), E_FAIL);
  EXPECT_EQ(link.CloseWorkbook(), E_FAIL);
  // Unlike opening and closing, the macro step reports S_OK with no application behind it, so its
  // result does not tell a caller that a macro ran.
  EXPECT_EQ(link.RunUninstallMacro(), S_OK);
}

// An application described by a table: Workbooks, and Quit counted.
struct IFakeExcel : IDispatch {
  static constexpr GUID kIid = {0x6F2D55A2, 0x24, 0x4E11, {0x8C, 0x02, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61}};
  virtual HRESULT get_Workbooks(IDispatch** books) = 0;
  virtual HRESULT Quit() = 0;
};
struct IFakeBooks : IDispatch {
  static constexpr GUID kIid = {0x6F2D55A3, 0x24, 0x4E11, {0x8C, 0x02, 0x10, 0x20, 0x30, 0x40, 0x50, 0x62}};
  virtual HRESULT Open(BSTR name, VARIANT updateLinks, IDispatch** book) = 0;
  virtual HRESULT Close(VARIANT save, VARIANT file, VARIANT route) = 0;
};

// Globals, because the link creates the application itself through the class table and the test
// never holds a pointer to the fake objects. The test that uses the counts sets them to zero
// first.
int g_quits = 0;
int g_closes = 0;
std::u16string g_opened;

constexpr cf::DispatchMember kFakeExcelMembers[] = {
    cf::DispGet<&IFakeExcel::get_Workbooks>(u"Workbooks", 1),
    cf::DispMethod<&IFakeExcel::Quit>(u"Quit", 2),
};
constinit const cf::DispatchInterface kFakeExcelInterface{u"IFakeExcel", IFakeExcel::kIid, kFakeExcelMembers};
constexpr cf::DispatchParam kOpenParams[] = {{u"name", VT_BSTR}, cf::OptionalParam(u"updateLinks", VT_VARIANT)};
constexpr cf::DispatchParam kCloseParams[] = {cf::OptionalParam(u"save", VT_VARIANT),
                                              cf::OptionalParam(u"file", VT_VARIANT),
                                              cf::OptionalParam(u"route", VT_VARIANT)};
constexpr cf::DispatchMember kFakeBooksMembers[] = {
    cf::DispMethod<&IFakeBooks::Open>(u"Open", 1, kOpenParams),
    cf::DispMethod<&IFakeBooks::Close>(u"Close", 2, kCloseParams),
};
constinit const cf::DispatchInterface kFakeBooksInterface{u"IFakeBooks", IFakeBooks::kIid, kFakeBooksMembers};

// The collection and, as its "Open" gives, the workbook (one class for both).
class FakeBooks : public cf::DispatchObject<IFakeBooks, kFakeBooksInterface> {
 public:
  HRESULT Open(BSTR name, VARIANT updateLinks, IDispatch** book) override {
    // Copies the characters, as the BSTR belongs to the caller and may be gone after the call.
    g_opened.assign(cf::BstrView(name));
    EXPECT_EQ(updateLinks.vt, VT_NULL);
    *book = new FakeBooks();
    return S_OK;
  }
  HRESULT Close(VARIANT save, VARIANT, VARIANT) override {
    EXPECT_EQ(save.vt, VT_NULL);
    ++g_closes;
    return S_OK;
  }
};

class FakeExcel : public cf::DispatchObject<IFakeExcel, kFakeExcelInterface> {
 public:
  static HRESULT Create(REFIID iid, void** out) {
    auto* e = new FakeExcel();
    // The new object starts with one reference and QueryInterface adds the caller's: 1, 2, then
    // back to 1 after the Release. If the interface is refused, the same Release takes the count
    // to 0 and frees the object.
    const HRESULT hr = e->QueryInterface(iid, out);
    e->Release();
    return hr;
  }
  HRESULT get_Workbooks(IDispatch** books) override {
    *books = new FakeBooks();
    return S_OK;
  }
  HRESULT Quit() override {
    ++g_quits;
    return S_OK;
  }
};

TEST(AddInLink, TheLinkOpensClosesAndQuitsThroughTheTypeInformation) {
  // Must come before the link is constructed, which is when the application is looked for. The
  // revoke at the end keeps the fake class out of other tests, which expect no application.
  cf::RegisterClassEntry({cf::excel::kApplicationClsid97, u"", u"", &FakeExcel::Create, CLSCTX_LOCAL_SERVER});
  g_quits = g_closes = 0;
  {
    cf::excel::CExcelAutomation link;
    EXPECT_EQ(link.GetGeneration(), 97);
    EXPECT_TRUE(cf::excel::IsExcelRunning());
    EXPECT_EQ(link.OpenWorkbook(u"C:\\addin.xlsm"), S_OK);
    EXPECT_EQ(g_opened, u"C:\\addin.xlsm");
    EXPECT_EQ(link.CloseWorkbook(), S_OK);
    EXPECT_EQ(g_closes, 1);
    // The first close gave up the workbook, so a second has nothing to close and fails.
    EXPECT_EQ(link.CloseWorkbook(), E_FAIL);
  }
  // The test calls no quit itself. The link has to send exactly one by the end of its scope, which
  // is why it lives in an inner block.
  EXPECT_EQ(g_quits, 1);
  EXPECT_FALSE(cf::excel::IsExcelRunning());
  cf::RevokeClassEntry(cf::excel::kApplicationClsid97);
}

}  // namespace
