// The shared utilities: VARIANT conversions and their error numbers, the
// temporary names and their clean-up, the message pump, resources, paper
// sizes and the palette.
#include "foundation/variant_args.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace {

// Storage the by-reference cases point into.
SHORT gI2 = -7;
LONG gI4 = 123456;
ULONG gUI4Small = 70000, gUI4Big = 0x80000000u;
USHORT gUI2 = 65535;
double gR8 = -2.9, gR8Nan = std::numeric_limits<double>::quiet_NaN();
float gR4 = 0.25f;
VARIANT_BOOL gBool = VARIANT_TRUE;
LONGLONG gCy = 12345678901;
BSTR gBstr = nullptr;
VARIANT gInner, gInnerByRef, gInnerNested, gInnerEmpty;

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

struct Case {
  const char* label;
  std::function<void(VARIANT&)> make;
  LONG error;     // expected result
  double value;   // expected output (when the result is 0 and the input has a value)
  bool unchanged; // the output keeps its preset
};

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
auto Vt(VARTYPE t) { return [t](VARIANT& v) { v.vt = t; }; }
auto Ref(VARTYPE t, void* p) { return [t, p](VARIANT& v) { v.vt = VT_BYREF | t; v.byref = p; }; }
auto Text(const char16_t* s) { return [s](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = gBstr = cf::AllocBstr(s); }; }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Cases every integer converter shares; `err` is the converter's number.
std::vector<Case> CommonCases(LONG err) {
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
    LONG out = 77;
    EXPECT_EQ(convert(&out, &v), c.error) << c.label;
    EXPECT_EQ(out, c.unchanged ? 77 : static_cast<LONG>(c.value)) << c.label;
    VariantClear(&v);
  }
}

TEST(VariantConversion, ToLong) {
  SetUpInner();
  auto cases = CommonCases(errVariantLong);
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
  VARIANT v = Make({"", I4(1), 0, 0, false});
  EXPECT_EQ(VariantToLong(nullptr, &v), errVariantLong);
}

TEST(VariantConversion, ToBool) {
  SetUpInner();
  auto cases = CommonCases(errVariantBool);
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
    double out = 77.5;
    EXPECT_EQ(VariantToDouble(&out, &v), c.error) << c.label;
    EXPECT_EQ(out, c.unchanged ? 77.5 : c.value) << c.label;
    VariantClear(&v);
  }
  // NaN passes through: a double can hold it.
  VARIANT v = Make({"", R8(kNaN), 0, 0, false});
  double out = 0;
  EXPECT_EQ(VariantToDouble(&out, &v), 0);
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
  held = cf::AllocBstr(std::u16string(u"by\0ref", 6));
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
    BSTR out = reinterpret_cast<BSTR>(&v);  // garbage the converter must overwrite
    EXPECT_EQ(VariantToString(&out, &v), c.error) << c.label;
    if (c.text) {
      ASSERT_NE(out, nullptr) << c.label;
      EXPECT_NE(out, v.bstrVal) << c.label;  // a copy
      EXPECT_EQ(cf::BstrView(out), *c.text) << c.label;
    } else {
      EXPECT_EQ(out, nullptr) << c.label;
    }
    SysFreeString(out);
    VariantClear(&v);
  }
  SysFreeString(held);
  EXPECT_EQ(VariantToString(nullptr, nullptr), errVariantString);
}

// Sets TMPDIR for the life of the object, so that the private folder is ours alone.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (m_old) {
      setenv("TMPDIR", m_old->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> m_old;
};

TEST(TempFileName, CreatesPrivateFilesThatTheCleanUpFinds) {
  cf::test::ScratchDir dir;
  ScopedTmpDir tmp(dir.Path());
  const std::string first = MakeTempFileName();
  const std::string second = MakeTempFileName();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  const std::string folder = cf::PrivateTempFolder();
  const std::filesystem::path p(first);
  EXPECT_EQ(p.parent_path().string(), folder);
  EXPECT_EQ(p.filename().string().rfind("CFT", 0), 0u);
  EXPECT_EQ(p.extension().string(), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The start-up clean-up deletes only this user's regular files of the prefix.
  const std::string outside = dir.File("precious.tmp");
  ASSERT_TRUE(cf::WriteFileAtomic(outside, "keep"));
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/CFT1.tmp").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/CFT2.tmp").c_str(), 0700), 0);
  ASSERT_TRUE(cf::WriteFileAtomic(folder + "/KVT3.tmp", "other prefix"));
  EXPECT_EQ(cf::DeleteStaleTempFiles("CFTM"), 2);
  EXPECT_FALSE(cf::FileExists(first));
  EXPECT_FALSE(cf::FileExists(second));
  EXPECT_TRUE(cf::FileExists(folder + "/CFT1.tmp"));
  EXPECT_TRUE(cf::FileExists(folder + "/CFT2.tmp"));
  EXPECT_TRUE(cf::FileExists(folder + "/KVT3.tmp"));
  EXPECT_TRUE(cf::FileExists(outside));
}

TEST(TempFileName, EmptyWhenThePrivateFolderIsRefused) {
  cf::test::ScratchDir dir;
  ScopedTmpDir tmp(dir.Path());
  // Someone made the private folder a symlink: no name is given out.
  ASSERT_EQ(symlink(dir.Path().c_str(), (dir.Path() + "/cellforge-" + std::to_string(getuid())).c_str()), 0);
  EXPECT_EQ(MakeTempFileName(), "");
}

TEST(MessagePump, KeepsTheQuitRequest) {
  MSG msg;
  ASSERT_TRUE(PostMessageA(nullptr, 0x400, 1, 2));
  ASSERT_TRUE(PostMessageA(nullptr, 0x401, 3, 4));
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageA(nullptr, 0x402, 5, 6));
  EXPECT_FALSE(PostMessageA(reinterpret_cast<void*>(0x1234), 0x400, 0, 0));  // no such window
  // Filters: only the asked range, the queue untouched.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0x401, 0x401, PM_NOREMOVE));
  EXPECT_EQ(msg.message, 0x401u);
  EXPECT_EQ(msg.wParam, 3u);

  PumpMessages();
  // Every message went; the quit request is still there for the real loop.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // A quit posted as a message stops the pump and becomes the quit request.
  PostMessageA(nullptr, WM_QUIT, 9, 0);
  PostMessageA(nullptr, 0x403, 0, 0);
  PumpMessages();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, 0x403u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 9u);
  PumpMessages();  // an empty queue
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

  // Each thread has its own queue.
  PostMessageA(nullptr, 0x404, 0, 0);
  bool seenThere = true;
  std::thread([&] {
    MSG m;
    seenThere = PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_FALSE(seenThere);
  PumpMessages();
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(Resources, CopiesByTypeAndName) {
  static int moduleTag, otherTag;
  const HMODULE module = reinterpret_cast<HMODULE>(&moduleTag);
  const HMODULE other = reinterpret_cast<HMODULE>(&otherTag);
  const std::string book = std::string("PK\x03\x04") + std::string(" workbook\0bytes", 15);
  ASSERT_TRUE(AddModuleResource(module, "ExcelFile", 246, book));
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Template", "tpl"));
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Empty", ""));

  DWORD size = 99;
  auto copy = LoadResourceCopy(module, 246, "excelfile", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), book);
  copy = LoadResourceCopy(module, "#246", "ExcelFile", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, book.size());
  copy = LoadResourceCopy(module, "template", "Excel", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), "tpl");
  copy = LoadResourceCopy(module, "Empty", "EXCEL", &size);
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(size, 0u);

  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Template", "new"));  // replaces
  copy = LoadResourceCopy(module, "Template", "EXCEL", &size);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), "new");

  struct Missing {
    HMODULE module;
    ResourceId name, type;
  } missing[] = {{other, 246, "ExcelFile"},      {module, 247, "ExcelFile"}, {module, 246, "EXCEL"},
                 {module, "246", "ExcelFile"},   {module, 0, "ExcelFile"},   {module, 70000, "ExcelFile"},
                 {module, "#x", "ExcelFile"},    {module, nullptr, "EXCEL"}};
  for (const auto& m : missing) {
    size = 99;
    EXPECT_EQ(LoadResourceCopy(m.module, m.name, m.type, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST(PaperSizes, TableAndNumbersOutside) {
  struct Size {
    int number;
    LONG width, height;
  } table[] = {{1, 2159, 2794},   {2, 2159, 2794},   {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},
               {6, 1397, 2159},   {7, 1841, 2667},   {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},
               {11, 1480, 2100},  {12, 2500, 3540},  {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
               {16, 2540, 3556},  {17, 2794, 4318},  {18, 2159, 2794}, {19, 984, 2254},  {20, 1047, 2413},
               {21, 1143, 2635},  {22, 1206, 2794},  {23, 1270, 2921}, {24, 4318, 5588}, {25, 5588, 8636},
               {26, 8636, 11176}, {27, 1100, 2200},  {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
               {31, 1140, 1620},  {32, 1140, 2290},  {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},
               {36, 1100, 2300},  {37, 984, 1905},   {38, 1714, 1651}, {39, 3778, 2794}, {40, 2159, 3048},
               {41, 2159, 3302},  {43, 1000, 1480},  {45, 2540, 2794}, {46, 3810, 2794}};
  for (const auto& s : table) {
    LONG w = 0, h = 0;
    EXPECT_TRUE(GetPaperSize(s.number, &w, &h)) << s.number;
    EXPECT_EQ(w, s.width) << s.number;
    EXPECT_EQ(h, s.height) << s.number;
  }
  for (int number : {0, 42, 44, 47, 256, -1, INT_MIN, INT_MAX}) {
    LONG w = 11, h = 22;
    EXPECT_FALSE(GetPaperSize(number, &w, &h)) << number;
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 22);
  }
  EXPECT_TRUE(GetPaperSize(9, nullptr, nullptr));
}

TEST(IndexedColors, PaletteAndFallbacks) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetIndexedColor(i), 0xFFFFFFu) << i;
  struct {
    int index;
    COLORREF color;
  } cases[] = {{8, 0x000000},  {10, 0x0000FF}, {12, 0xFF0000}, {22, 0xC0C0C0}, {25, 0x663399},
               {38, 0x808000}, {40, 0xFFCC00}, {55, 0x969696}, {63, 0x333333}, {64, 0},
               {65, 0xFFFFFF}, {66, 0},        {-1, 0},        {INT_MIN, 0},   {INT_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetIndexedColor(c.index), c.color) << c.index;
}

}  // namespace
