// Self-registration on the registry of a scratch config folder: the keys
// and values the two classes and the type library register, what
// unregistration removes and keeps, its first failure reported, the script
// reader's refusals and a module path that cannot change a script.
#include "host/registration.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "host/guids.h"
#include "host/module.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

namespace cf::host {
namespace {

// Runs registration and unregistration against a registry stored in files below a scratch folder,
// then reads the keys back through the registry calls. Value and KeyExists look at the result,
// MakeKey plants keys that a run must remove or spare, and Folder reaches the directory behind a
// key so that a test can change its permissions. The first three tests run the server's own entry
// points; the last hands its own scripts to RunRegistryScript.
class Registration : public ::testing::Test {
 protected:
  // This has to stay the first member: the two below take their paths from it while they are
  // constructed, and members are built in order of declaration and destroyed in reverse.
  test::ScratchDir m_dir;
  test::ScopedEnv m_home{"CELLFORGE_HOME", m_dir.File("config").c_str()};
  test::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};

  // The text of a value under HKEY_CLASSES_ROOT (`name` null: the default);
  // nothing when the key or the value is missing.
  static std::optional<std::string> Value(const std::string& key, const char* name = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    char data[1024];
    // `size` goes in as the buffer's capacity and comes back as the number of bytes stored. A text
    // that does not fit in 1024 bytes makes the query fail and counts as no value.
    DWORD size = sizeof data, type = 0;
    const LONG r = RegQueryValueExA(k, name, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    // Other types are treated as missing, so a number needs its own query. The test for size 0
    // keeps `size - 1` below from wrapping around.
    if (r != ERROR_SUCCESS || type != REG_SZ || size == 0) return std::nullopt;
    // The stored size includes the terminator: "1.0" comes back as 4 bytes, of which 3 are kept.
    return std::string(data, size - 1);
  }
  static bool KeyExists(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  static void MakeKey(const std::string& key) {
    HKEY k = nullptr;
    // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
    // failure recorded.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // The key is appended as it is, with no backslash turned into a slash, so this suits a key
  // directly under the root.
  std::string Folder(const std::string& key) const {
    return m_dir.File("config/registry/HKEY_CLASSES_ROOT/" + key);
  }
};

const std::string kControl = "CLSID\\" + GuidToText(kClsidSheetcast);
const std::string kPage = "CLSID\\" + GuidToText(kClsidPropXlsxName);
const std::string kLib = GuidToText(kLibidCellforge);

TEST_F(Registration, TheServerRegistersItsClassesAndTypeLibrary) {
  const std::string module = ModulePath();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(module[0], '/');
  char self[4096];
  // readlink adds no terminator, so the text is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(n, 0);
  EXPECT_EQ(module, std::string(self, static_cast<size_t>(n))) << "linked into this program, the program holds it";

  MakeKey(kControl + "\\Stale");  // a ForceRemove key is registered afresh
  ASSERT_EQ(cf_DllRegisterServer(), S_OK);

  EXPECT_EQ(Value("Cellforge.Cellforge.1"), "Cellforge Class");
  EXPECT_EQ(Value("Cellforge.Cellforge.1\\CLSID"), GuidToText(kClsidSheetcast));
  EXPECT_EQ(Value("Cellforge.Cellforge"), "Cellforge Class");
  EXPECT_EQ(Value("Cellforge.Cellforge\\CurVer"), "Cellforge.Cellforge.1");
  EXPECT_EQ(Value(kControl), "Cellforge Class");
  EXPECT_EQ(Value(kControl + "\\ProgID"), "Cellforge.Cellforge.1");
  EXPECT_EQ(Value(kControl + "\\VersionIndependentProgID"), "Cellforge.Cellforge");
  EXPECT_EQ(Value(kControl + "\\InprocServer32"), module);
  EXPECT_EQ(Value(kControl + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(Value(kControl + "\\ToolboxBitmap32"), module + ", 1");
  EXPECT_EQ(Value(kControl + "\\MiscStatus"), "0");
  EXPECT_EQ(Value(kControl + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(Value(kControl + "\\TypeLib"), kLib);
  EXPECT_EQ(Value(kControl + "\\Version"), "1.0");
  // These keys are tested for presence alone, as no value is expected to be read from them.
  for (const char* empty : {"Programmable", "Control", "Insertable"}) EXPECT_TRUE(KeyExists(kControl + "\\" + empty));
  EXPECT_FALSE(KeyExists(kControl + "\\Stale"));

  EXPECT_EQ(Value("PropXlsxName.PropXlsxName.1"), "PropXlsxName Class");
  EXPECT_EQ(Value("PropXlsxName.PropXlsxName.1\\CLSID"), GuidToText(kClsidPropXlsxName));
  EXPECT_EQ(Value("PropXlsxName.PropXlsxName\\CurVer"), "PropXlsxName.PropXlsxName.1");
  EXPECT_EQ(Value(kPage + "\\InprocServer32"), module);
  EXPECT_EQ(Value(kPage + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_TRUE(KeyExists(kPage + "\\Programmable"));

  EXPECT_EQ(Value("TypeLib\\" + kLib + "\\1.0"), "Cellforge 1.0 Type Library");
  EXPECT_EQ(Value("TypeLib\\" + kLib + "\\1.0\\0\\win32"), module);
  // The loop follows the shared table, so an interface added there is checked here without a
  // change to the test.
  for (const NamedInterface& i : kTypeLibraryInterfaces) {
    const std::string key = "Interface\\" + GuidToText(*i.iid);
    EXPECT_EQ(Value(key), i.name);
    EXPECT_EQ(Value(key + "\\TypeLib"), kLib);
    EXPECT_EQ(Value(key + "\\TypeLib", "Version"), "1.0");
    EXPECT_EQ(Value(key + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
  }
  // Registering twice gives the same keys.
  EXPECT_EQ(cf_DllRegisterServer(), S_OK);
  EXPECT_EQ(Value(kControl + "\\InprocServer32"), module);
}

TEST_F(Registration, UnregistrationRemovesWhatItRegisteredAndKeepsTheRest) {
  // It shares the CLSID parent with the server's classes, so removing that parent as a whole would
  // show up below.
  MakeKey("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32");  // someone else's class
  ASSERT_EQ(cf_DllRegisterServer(), S_OK);
  EXPECT_EQ(cf_DllUnregisterServer(), S_OK);
  // The literals are wrapped in std::string because a braced list in a range-for needs one element
  // type, and kControl and kPage are strings already.
  for (const std::string& gone : {std::string("Cellforge.Cellforge.1"), std::string("Cellforge.Cellforge"), kControl,
                                  std::string("PropXlsxName.PropXlsxName.1"), std::string("PropXlsxName.PropXlsxName"),
                                  kPage})
    EXPECT_FALSE(KeyExists(gone)) << gone;
  EXPECT_TRUE(KeyExists("CLSID"));
  EXPECT_TRUE(KeyExists("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32"));
  EXPECT_EQ(Value("TypeLib\\" + kLib + "\\1.0"), "Cellforge 1.0 Type Library") << "the type library stays";
  // Nothing left to remove is no failure.
  EXPECT_EQ(cf_DllUnregisterServer(), S_OK);
}

TEST_F(Registration, UnregistrationReportsItsFirstFailureAndGoesOn) {
  ASSERT_EQ(cf_DllRegisterServer(), S_OK);
  // A key that may not be changed: its owner took away the write right.
  ASSERT_EQ(chmod(Folder("Cellforge.Cellforge.1").c_str(), 0500), 0);
  // An HRESULT is signed and this failure is negative, so it is cast to compare with the unsigned
  // literal: facility 7 (Win32) in the high half, error 5 in the low.
  EXPECT_EQ(static_cast<ULONG>(cf_DllUnregisterServer()), 0x80070005u);  // access denied
  EXPECT_TRUE(KeyExists("Cellforge.Cellforge.1"));
  EXPECT_FALSE(KeyExists(kControl)) << "the rest of the script still ran";
  EXPECT_FALSE(KeyExists(kPage)) << "and the other class's script";
  // With the write right back, the next pass can remove the key that was left. It also meets the
  // keys that are already gone and must still return S_OK.
  ASSERT_EQ(chmod(Folder("Cellforge.Cellforge.1").c_str(), 0700), 0);
  EXPECT_EQ(cf_DllUnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists("Cellforge.Cellforge.1"));
}

TEST_F(Registration, ScriptsAreReadStrictlyAndValuesCannotChangeThem) {
  // The path holds an apostrophe, the script's own quote mark. Pasted in raw it would end the text
  // after "/opt/it"; the whole path is expected to arrive as the value.
  const ScriptValues values = {{"MODULE", "/opt/it's here/lib.so"}, {"X", "x"}};
  const char* script = R"(HKCR
{
  NoRemove 'Kept' = s 'kept'
  {
    'Made' = s '%MODULE%'
    {
      val 'Number' = d 42
      val 'Text' = s 'it''s'
    }
    Delete 'Old'
  }
  ForceRemove 'Fresh'
})";
  // Both keys have something below them or are parents of it: Delete must take Old together with
  // Deep, and ForceRemove must empty Fresh before making it again.
  MakeKey("Kept\\Old\\Deep");
  MakeKey("Fresh\\Leftover");
  ASSERT_EQ(RunRegistryScript(script, values, true), ERROR_SUCCESS);
  EXPECT_EQ(Value("Kept"), "kept");
  EXPECT_EQ(Value("Kept\\Made"), "/opt/it's here/lib.so");
  EXPECT_EQ(Value("Kept\\Made", "Text"), "it's");
  // Value answers REG_SZ alone, so the number is read by hand.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Kept\\Made", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD number = 0, size = sizeof number, type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "Number", &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(number, 42u);
  EXPECT_FALSE(KeyExists("Kept\\Old"));
  EXPECT_TRUE(KeyExists("Fresh"));
  EXPECT_FALSE(KeyExists("Fresh\\Leftover"));

  // The same script with `false` undoes itself: Made and Fresh go, while the key marked NoRemove
  // stays.
  ASSERT_EQ(RunRegistryScript(script, values, false), ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists("Kept")) << "NoRemove";
  EXPECT_FALSE(KeyExists("Kept\\Made"));
  EXPECT_FALSE(KeyExists("Fresh"));

  // Scripts that cannot be read, and placeholders that could change one.
  for (const char* bad : {
           "HKCR { 'A' = s '%NOSUCH%' }",
           "HKCR { 'A' = s 'x' } %X%",
           "HKCR { %X% }",
           "HKCR { 'A' = s 'x' ",
           "HKXX { 'A' }",
           "HKCR { val 'V' = s 'x' }",
           "HKCR { 'A' = q 'x' }",
           "HKCR { 'A' = d 'many' }",
           "HKCR { 'A' = s unquoted }",
           "HKCR { 'A' = s 'open }",
       })
    EXPECT_EQ(RunRegistryScript(bad, values, true), ERROR_INVALID_DATA) << bad;
  // Several of the bad scripts start with a well-formed 'A' and break later, as the one without
  // its closing brace does. The key would exist if the runner wrote while still reading, so a
  // script has to be read to its end before the first change.
  EXPECT_FALSE(KeyExists("A")) << "nothing of a bad script is run";
}

}  // namespace
}  // namespace cf::host
