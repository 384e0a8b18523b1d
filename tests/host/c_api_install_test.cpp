// The installation functions of the C API over the registry and settings
// file stand-ins: the add-in functions write nothing, the uninstall clears
// the Delphi package values and the first add-in entry of each start-up
// list, and nothing at all without an installation folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "include/cellforge.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Runs CellforgeUnInstall over registry values and a settings file that each test fills first,
// then reads the values back to see which were deleted, emptied or left alone. Install stores the
// folder and Entries the package and start-up lists; both have to come before the call, which
// works from what is stored. The add-in functions are checked separately, by their return value.
constexpr char kDelphi3[] = "Software\\Borland\\Delphi\\3.0\\Known Packages";
constexpr char kDelphi4[] = "Software\\Borland\\Delphi\\4.0\\Known Packages";
constexpr char kExcel7[] = "Software\\Microsoft\\Excel\\7.0\\Microsoft Excel";
constexpr char kExcel8[] = "Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel";

class Uninstall : public ::testing::Test {
 protected:
  ScratchDir m_dir;
  // Declared after m_dir because its initialiser uses that folder; members are built in order of
  // declaration.
  ScopedEnv m_home{"CELLFORGE_HOME", m_dir.File("config").c_str()};

  // ASSERT macros return from the function they stand in, so it must return void, and a failure
  // ends this helper but not the calling test.
  static void Set(const char* key, const std::string& name, const std::string& text) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS);
    // The size counts the terminating zero, which Value takes off again.
    ASSERT_EQ(RegSetValueExA(k, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Tells a deleted value from an emptied one: a missing key or value gives nullopt, while an
  // empty string is stored as its single zero byte and comes back as "".
  static std::optional<std::string> Value(const char* key, const std::string& name) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    char data[512];
    DWORD size = sizeof data, type = 0;
    const LONG r = RegQueryValueExA(k, name.c_str(), &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || size == 0) return std::nullopt;
    return std::string(data, size - 1);
  }
  static void Install(const std::string& folder) {
    ASSERT_TRUE(WritePrivateProfileStringA("UserInfo", "INSTALL", folder.c_str(), "Cellforge.ini"));
  }
  // Covers three kinds of list: OPEN1 and OPEN2 both match, OPEN matches only in lower case, and
  // OPEN2 follows a gap because kExcel8 has no OPEN1. The package value is named by its full path,
  // so the folder must equal the installed one.
  void Entries(const std::string& folder) {
    const std::string package = folder + "\\Lib\\Delphi3\\Sheetcast.dpl";
    Set(kDelphi3, package, "Sheetcast");
    Set(kDelphi3, "other.dpl", "Other");
    Set(kDelphi4, package, "Sheetcast");
    Set(kExcel7, "OPEN", "other.xla");
    Set(kExcel7, "OPEN1", "C:\\Paginary\\Paginary.xla");
    Set(kExcel7, "OPEN2", "C:\\Paginary\\second.xla");
    Set(kExcel8, "OPEN", "c:\\paginary\\lower.xla");
    Set(kExcel8, "OPEN2", "C:\\Paginary\\after a gap.xla");
  }
};

TEST_F(Uninstall, ThePackagesGoAndTheFirstAddInEntryOfEachListIsEmptied) {
  const std::string folder = "C:\\Program Files\\Cellforge";
  Install(folder);
  Entries(folder);
  CellforgeUnInstall();
  const std::string package = folder + "\\Lib\\Delphi3\\Sheetcast.dpl";
  EXPECT_EQ(Value(kDelphi3, package), std::nullopt);
  EXPECT_EQ(Value(kDelphi4, package), std::nullopt);
  EXPECT_EQ(Value(kDelphi3, "other.dpl"), "Other");
  EXPECT_EQ(Value(kExcel7, "OPEN"), "other.xla");
  EXPECT_EQ(Value(kExcel7, "OPEN1"), "") << "emptied, not deleted: the numbering stays";
  EXPECT_EQ(Value(kExcel7, "OPEN2"), "C:\\Paginary\\second.xla") << "one entry per list";
  EXPECT_EQ(Value(kExcel8, "OPEN"), "c:\\paginary\\lower.xla") << "the word in other letters is not it";
  EXPECT_EQ(Value(kExcel8, "OPEN2"), "C:\\Paginary\\after a gap.xla") << "the list ends at OPEN1";
}

TEST_F(Uninstall, WithoutAnInstallationFolderOrWithOneTooLongNothingIsTouched) {
  // The round without a folder has to come first, since the entry Install writes would still be
  // there in a later round. The second folder is 256 characters long.
  for (const std::string& folder : {std::string(), std::string(256, 'x')}) {
    Entries(folder);
    if (!folder.empty()) Install(folder);
    CellforgeUnInstall();
    EXPECT_EQ(Value(kDelphi3, folder + "\\Lib\\Delphi3\\Sheetcast.dpl"), "Sheetcast") << folder.size();
    EXPECT_EQ(Value(kExcel7, "OPEN1"), "C:\\Paginary\\Paginary.xla") << folder.size();
  }
}

TEST(AddIn, NoAddInWorkbookShipsSoBothAnswer50AndWriteNothing) {
  // Declared before `runtime`, so the folder outlives the variable that points to it.
  ScratchDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
  EXPECT_EQ(CellforgeAddInInstall("C:\\Cellforge"), 50);
  EXPECT_EQ(CellforgeAddInUnInstall(), 50);
}

}  // namespace
}  // namespace cf::test
