// The registry and profile files under the config folder: keys, values,
// names that must stay inside their folder, read-only keys, damaged files.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // The old text is copied before setenv can invalidate the pointer. The optional keeps "was
    // unset" apart from "was empty", so the destructor can restore either.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      // A null value means the variable must be absent during the scope, which differs from an
      // empty one.
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

class Registry : public ::testing::Test {
 protected:
  cf::test::ScratchDir m_dir;
  // Must stay below m_dir: members are built in declaration order and this initialiser already
  // asks m_dir for a path.
  ScopedEnv m_home{"CELLFORGE_HOME", m_dir.File("config").c_str()};
  // Takes the path on disk, so levels are separated by "/" here and by "\" in the registry calls.
  std::string KeyFolder(const std::string& rel) { return m_dir.File("config/registry/HKEY_CURRENT_USER/" + rel); }
};

// Collects names by index from 0 until the first result that is not success. A real error
// therefore also ends the list early, and shows up as missing names in the caller's comparison.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // In and out: the buffer's size going in, the name's length without its NUL coming back. It
    // must be reset each round, or the next name would be limited by the length of the last.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

TEST(ConfigFolder, Precedence) {
  ScopedEnv home("HOME", "/home/someone");
  {
    // CELLFORGE_HOME wins over XDG_CONFIG_HOME and is used as it is, without a "cellforge" folder
    // added; only the trailing slash goes.
    ScopedEnv a("CELLFORGE_HOME", "/cf/home/");
    ScopedEnv b("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(cf::ConfigFolder(), "/cf/home");
  }
  {
    ScopedEnv a("CELLFORGE_HOME", nullptr);
    ScopedEnv b("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(cf::ConfigFolder(), "/xdg/cellforge");
  }
  {
    // An empty CELLFORGE_HOME counts as unset and a relative XDG_CONFIG_HOME is passed over, so
    // the result falls through to HOME.
    ScopedEnv a("CELLFORGE_HOME", "");
    ScopedEnv b("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(cf::ConfigFolder(), "/home/someone/.config/cellforge");
  }
}

TEST_F(Registry, KeysAndValues) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vendor\\App", KEY_ALL_ACCESS, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const char text[] = "C:\\Program Files\\App";
  ASSERT_EQ(RegSetValueExA(key, "Path", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  // 26 written characters plus the literal's own NUL make 27. Tab, newline, NUL, a percent
  // sequence and a trailing space must all survive being stored in a file.
  const std::string binary("tab\there\nnew line\0nul %41 ", 27);
  // A null name sets the key's default value; the query with "" further down reads the same one.
  ASSERT_EQ(RegSetValueExA(key, nullptr, REG_BINARY, reinterpret_cast<const BYTE*>(binary.data()), 27), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  // Names are matched without regard to case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\VENDOR\\app", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // Without a buffer the call only reports type and size, here 21: 20 characters and the NUL.
  ASSERT_EQ(RegQueryValueExA(key, "PATH", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  char small[4];
  size = sizeof small;
  // Four bytes cannot hold 21, so the call fails but still puts the needed size into size, letting
  // a caller allocate and retry.
  EXPECT_EQ(RegQueryValueExA(key, "Path", &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  char buf[64];
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(key, "", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::string(buf, size), binary);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A key opened for reading cannot be changed.
  EXPECT_EQ(RegSetValueExA(key, "X", REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "Path"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vendor\\App", KEY_ALL_ACCESS, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(RegDeleteValueA(key, "path"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "Path"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // key held a closed handle before this call, so null shows that a failed open clears the output.
  EXPECT_EQ(key, nullptr);
  int bogus = 0;
  // The address of an ordinary int must be recognised as no handle of the registry's.
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(&bogus), "x", nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, NamesStayInsideTheirFolder) {
  // Each name is awkward as a folder name or in the values file: "." and ".." would move through
  // folders, "a/b" would split in two, and ".values" is the file that holds a key's values. Each
  // is used both as a key and as a value name.
  const char* names[] = {"..", ".", ".values", "a/b", "50%", "tab\tname", "x\\"};
  HKEY base = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Base", KEY_ALL_ACCESS, &base, nullptr), ERROR_SUCCESS);
  for (const char* name : names) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(base, name, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS) << name;
    ASSERT_EQ(RegSetValueExA(key, name, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // "x\" is the key "x"; the others keep their names.
  EXPECT_EQ(SubkeyNames(base), (std::vector<std::string>{".", "..", ".values", "50%", "a/b", "tab\tname", "x"}));
  // Nothing was made outside the key's folder.
  std::vector<std::string> outside;
  // KeyFolder("") is the root key's own folder. Had ".." been used as a raw path from Base, its
  // values file would have landed here beside Base.
  for (const auto& e : std::filesystem::directory_iterator(KeyFolder("")))
    outside.push_back(e.path().filename().string());
  EXPECT_EQ(outside, std::vector<std::string>{"Base"});
  HKEY key = nullptr;
  // Opens the child key named "..", not the parent; the value stored under that name proves it.
  ASSERT_EQ(RegOpenKeyExA(base, "..", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[8];
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "..", nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  RegCloseKey(base);
}

TEST_F(Registry, ReadOnlyKeysAndDamagedValueFiles) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Locked", KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "v", REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
  RegCloseKey(key);
  // Readable but not writable: opening for all access and creating a subkey must fail, while a
  // read-only open and query still work.
  ASSERT_EQ(chmod(KeyFolder("Locked").c_str(), 0500), 0);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Locked", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Locked\\Sub", KEY_ALL_ACCESS, &key, nullptr), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Locked", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  // Write permission has to return before the second half, which replaces the values file in this
  // folder.
  chmod(KeyFolder("Locked").c_str(), 0700);

  // A values file that is not ours is reported, never rewritten.
  const std::string values = KeyFolder("Locked/.values");
  ASSERT_TRUE(cf::WriteFileAtomic(values, "garbage without tabs\n"));
  // Opening succeeds despite the damaged file; the damage is reported by the calls that need the
  // values, whether they query, set or enumerate.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Locked", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, &size), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegSetValueExA(key, "w", REG_SZ, reinterpret_cast<const BYTE*>("2"), 2), ERROR_REGISTRY_CORRUPT);
  char name[16];
  size = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &size), ERROR_REGISTRY_CORRUPT);
  RegCloseKey(key);
  std::string text;
  cf::ReadWholeFile(values, text);
  // The refused set must leave the file byte for byte as it was, since rewriting it would destroy
  // what might still be recovered.
  EXPECT_EQ(text, "garbage without tabs\n");
}

TEST_F(Registry, EnumerationOrderAndBuffers) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "E", KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
  // Made out of order on purpose, so that the sorted subkey list below cannot come from creation
  // order.
  for (const char* sub : {"beta", "Alpha", "gamma"}) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(key, sub, KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // One byte of data is the NUL of an empty string.
  for (const char* v : {"z", "a", "m"}) RegSetValueExA(key, v, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  std::vector<std::string> values;
  char name[8];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size) != ERROR_SUCCESS) break;
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));  // in the order they were made
  DWORD size = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size), ERROR_MORE_DATA);
  size = sizeof name;
  // Three subkeys have indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExA(key, 3, name, &size), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(Registry, ProfileFiles) {
  const char* ini = "Cellforge.ini";
  char buf[16];
  // The file does not exist yet, so the default is copied out; the returned 3 leaves out the NUL.
  EXPECT_EQ(GetPrivateProfileStringA("PreView", "Width", "660", buf, sizeof buf, ini), 3u);
  EXPECT_STREQ(buf, "660");
  EXPECT_EQ(GetPrivateProfileIntA("PreView", "Width", 660, ini), 660u);

  ASSERT_TRUE(WritePrivateProfileStringA("PreView", "Width", "800", ini));
  ASSERT_TRUE(WritePrivateProfileStringA("PreView", "SAVEPATH", "/tmp/a very long path.xlsx", ini));
  ASSERT_TRUE(WritePrivateProfileStringA("UserInfo", "INSTALL", "\"/opt/cellforge\"", ini));
  EXPECT_TRUE(cf::FileExists(m_dir.File("config/Cellforge.ini")));
  EXPECT_EQ(GetPrivateProfileIntA("preview", "width", 660, ini), 800u);
  // Cut to the buffer, always ended.
  EXPECT_EQ(GetPrivateProfileStringA("PREVIEW", "SAVEPATH", "", buf, sizeof buf, ini), 15u);
  EXPECT_STREQ(buf, "/tmp/a very lon");
  char tiny[1] = {'x'};
  // One byte has room for the NUL alone: nothing is copied, yet the 'x' must be overwritten.
  EXPECT_EQ(GetPrivateProfileStringA("PREVIEW", "SAVEPATH", "", tiny, 1, ini), 0u);
  EXPECT_EQ(tiny[0], '\0');
  // Quotes around a value are dropped.
  GetPrivateProfileStringA("UserInfo", "INSTALL", "", buf, sizeof buf, ini);
  EXPECT_STREQ(buf, "/opt/cellforge");

  // Numbers: leading digits; a negative one or none give 0.
  struct {
    const char* text;
    // The default 7 is never expected, because the key exists: "abc" gives 0, not the default. A
    // number too large for 32 bits stops at the maximum instead of wrapping.
    UINT expected;
  } numbers[] = {{"42", 42}, {" 17px", 17}, {"-5", 0}, {"abc", 0}, {"99999999999", 0xFFFFFFFFu}};
  for (const auto& n : numbers) {
    ASSERT_TRUE(WritePrivateProfileStringA("N", "k", n.text, ini));
    EXPECT_EQ(GetPrivateProfileIntA("N", "k", 7, ini), n.expected) << n.text;
  }

  // Lines of others are kept; deleting a key, then a section.
  std::string text;
  cf::ReadWholeFile(m_dir.File("config/Cellforge.ini"), text);
  // Puts a line in front that the profile calls did not write, to see whether later edits keep it.
  ASSERT_TRUE(cf::WriteFileAtomic(m_dir.File("config/Cellforge.ini"), "; a comment\r\n" + text));
  // A null value deletes the key; the default 1 coming back, not 800, proves it is gone.
  ASSERT_TRUE(WritePrivateProfileStringA("PreView", "Width", nullptr, ini));
  EXPECT_EQ(GetPrivateProfileIntA("PreView", "Width", 1, ini), 1u);
  // A null key deletes the whole section, so SAVEPATH, never deleted by itself, is gone too.
  ASSERT_TRUE(WritePrivateProfileStringA("PreView", nullptr, nullptr, ini));
  EXPECT_EQ(GetPrivateProfileStringA("PreView", "SAVEPATH", "none", buf, sizeof buf, ini), 4u);
  cf::ReadWholeFile(m_dir.File("config/Cellforge.ini"), text);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // comment is still the first line.
  EXPECT_EQ(text.rfind("; a comment\r\n", 0), 0u);
  EXPECT_EQ(text.find("PreView"), std::string::npos);

  // Texts that would break the file are refused.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "two\nlines", ini));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "a=b", "v", ini));
  EXPECT_FALSE(WritePrivateProfileStringA("S]", "k", "v", ini));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", ini));
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buf, sizeof buf, ini), 1u);
  // A file named with its folder lies there.
  const std::string other = m_dir.File("other.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", other.c_str()));
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, sizeof buf, other.c_str()), 1u);
}

}  // namespace
