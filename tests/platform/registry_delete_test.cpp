// Deleting registry keys: a key with subkeys only as a tree, names without
// regard to case, links inside a key's folder removed and never followed,
// and keys that may not be changed left whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/registry/registry.h"
#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace {

// Drives the registry calls against a scratch config folder and checks each deletion by reopening
// keys and by looking at the disk. CELLFORGE_HOME points into that folder for the fixture's life,
// so a key such as Soft\App is a real folder below config/registry/HKEY_CURRENT_USER. Tests build
// keys through the API, then use the folder path to plant a link or change a mode where the
// registry calls will meet it.
class RegistryDelete : public ::testing::Test {
 protected:
  cf::test::ScratchDir m_dir;
  cf::test::ScopedEnv m_home{"CELLFORGE_HOME", m_dir.File("config").c_str()};

  static void Make(const char* key) {
    HKEY k = nullptr;
    // ASSERT needs a void function and returns only from this helper; the calling test runs on
    // after a failure here.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS) << key;
    const char text[] = "v";
    ASSERT_EQ(RegSetValueExA(k, "Name", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  static bool Exists(const char* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  std::string Folder(const std::string& key) const {
    return m_dir.File("config/registry/HKEY_CURRENT_USER/" + key);
  }
};

TEST_F(RegistryDelete, KeysAndTrees) {
  // Creating Sub also creates Soft and Soft\App above it, which the refusal below relies on.
  Make("Soft\\App\\Sub");
  Make("Soft\\Other");
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Soft\\App"), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_TRUE(Exists("Soft\\App\\Sub"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "soft\\APP\\sub"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists("Soft\\App\\Sub"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Soft\\App"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Soft\\App"), ERROR_FILE_NOT_FOUND);
  // An empty or null name would mean the root itself, so both are refused.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);

  Make("Soft\\Tree\\A\\B");
  Make("Soft\\Tree\\C");
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "SOFT\\tree"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists("Soft\\Tree"));
  EXPECT_TRUE(Exists("Soft\\Other"));
  // Through an open key too.
  HKEY soft = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Soft", 0, KEY_ALL_ACCESS, &soft), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(soft, "Other"), ERROR_SUCCESS);
  RegCloseKey(soft);
  EXPECT_FALSE(Exists("Soft\\Other"));
}

TEST_F(RegistryDelete, LinksAreRemovedNotFollowedAndReadOnlyKeysStay) {
  Make("Soft\\Tree\\A");
  const std::string outside = m_dir.File("outside");
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  ASSERT_TRUE(cf::WriteFileAtomic(outside + "/keep", "keep"));
  // The link sits inside the folder of key A, so deleting the tree has to pass over it.
  ASSERT_EQ(symlink(outside.c_str(), (Folder("Soft/Tree/A") + "/planted").c_str()), 0);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Soft\\Tree"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists("Soft\\Tree"));
  EXPECT_TRUE(cf::FileExists(outside + "/keep"));

  Make("Soft\\Locked\\Inner");
  // Mode 0500 allows listing and entering but no removal of Inner, and Inner must still be there
  // after the refusal.
  ASSERT_EQ(chmod(Folder("Soft/Locked").c_str(), 0500), 0);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Soft\\Locked"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Exists("Soft\\Locked\\Inner"));
  ASSERT_EQ(chmod(Folder("Soft/Locked").c_str(), 0700), 0);
  // Removing a folder changes its parent, so a writable Locked under a read-only Soft is refused
  // as well.
  ASSERT_EQ(chmod(Folder("Soft").c_str(), 0500), 0);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Soft\\Locked"), ERROR_ACCESS_DENIED) << "its parent may not change";
  ASSERT_EQ(chmod(Folder("Soft").c_str(), 0700), 0);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Soft\\Locked"), ERROR_SUCCESS);
}

}  // namespace
