// CRegistry paths, enumeration and safe value reads; CInterfaceList over the
// interfaces registered under HKEY_CLASSES_ROOT "/Interface".
#include "foundation/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace {

// For its lifetime, points CELLFORGE_HOME at a "config" folder inside a scratch folder, so the
// keys a test makes land there. It has to be constructed before the first registry call of a test.
// An empty m_old means the variable was not set at all, and the destructor then unsets it instead
// of leaving an empty value behind.
class ConfigHome {
 public:
  ConfigHome() {
    // The text is copied into m_old because the pointer from getenv may no longer be valid after
    // the setenv that follows.
    if (const char* old = std::getenv("CELLFORGE_HOME")) m_old = old;
    setenv("CELLFORGE_HOME", m_dir.File("config").c_str(), 1);
  }
  ~ConfigHome() {
    if (m_old) {
      setenv("CELLFORGE_HOME", m_old->c_str(), 1);
    } else {
      unsetenv("CELLFORGE_HOME");
    }
  }
  // Each registry level is a folder on disk, so "HKEY_CURRENT_USER/Software/ReadOnly" gives a path
  // a test can chmod to change the rights on that key.
  std::string Folder(const std::string& rel) const { return m_dir.File("config/registry/" + rel); }

 private:
  cf::test::ScratchDir m_dir;
  std::optional<std::string> m_old;
};

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
// on.
void MakeKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS) << path;
  RegCloseKey(key);
}

// Stores exactly data.size() bytes, so a terminating NUL is stored only if the caller counts it:
// std::string("x", 2) writes 'x' and NUL, while "unterminated" writes 12 bytes with no NUL. A null
// name writes the default value of the key.
void PutValue(HKEY root, const char* path, const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The position lives in reg, so this lists from wherever reg stands and leaves it at the end. A
// second full listing needs Enum(1) first.
std::vector<std::string> EnumAll(CRegistry& reg) {
  std::vector<std::string> out;
  while (const char* e = reg.Enum(0)) out.push_back(e);
  return out;
}

TEST(Registry, PathsAbsoluteAndRelative) {
  ConfigHome home;
  MakeKey(HKEY_CURRENT_USER, "Software\\Vendor\\App\\Sub");
  PutValue(HKEY_CURRENT_USER, "Software\\Vendor\\App\\Sub", "Name", REG_SZ, std::string("sub value", 10));
  CRegistry reg(HKEY_CURRENT_USER);
  // A leading slash starts from the root; without one, as with "Sub" below, the path continues
  // from the key already open.
  ASSERT_TRUE(reg.OpenKey("/Software/Vendor/App"));
  EXPECT_EQ(reg.GetPath(), "/Software/Vendor/App/");
  ASSERT_TRUE(reg.OpenKey("Sub"));
  EXPECT_EQ(reg.GetPath(), "/Software/Vendor/App/Sub/");
  // The value was stored as "Name", so this also shows that the lookup ignores case.
  EXPECT_STREQ(reg.GetValue("name"), "sub value");
  // A level that does not open: no key, the path as it was.
  EXPECT_FALSE(reg.OpenKey("Missing"));
  EXPECT_EQ(reg.GetPath(), "/Software/Vendor/App/Sub/");
  // The path still names Sub, but no key is open any more, so a non-empty GetPath is no proof that
  // reads and writes will work.
  EXPECT_EQ(reg.GetValue("Name"), nullptr);
  EXPECT_FALSE(reg.SetValue("Name", "x"));
  // A path longer than 255 characters is refused.
  EXPECT_FALSE(reg.OpenKey(("/" + std::string(255, 'p')).c_str()));
  ASSERT_TRUE(reg.OpenKey("/Software//Vendor/"));
  // The doubled slash opens the same key and stays in the path as given, and the slash already at
  // the end is not doubled.
  EXPECT_EQ(reg.GetPath(), "/Software//Vendor/");
  EXPECT_EQ(EnumAll(reg), std::vector<std::string>{"/App"});
  // Closing forgets the root too.
  reg.CloseKey();
  EXPECT_FALSE(reg.OpenKey("/Software"));
  reg.SetRoot(HKEY_CURRENT_USER);
  EXPECT_TRUE(reg.OpenKey("/Software"));
  // Changing the root drops the open key and its path. The same "/Software" then fails because
  // this test made it under HKEY_CURRENT_USER only.
  reg.SetRoot(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.GetPath(), "");
  EXPECT_FALSE(reg.OpenKey("/Software"));
}

TEST(Registry, EnumListsSubkeysThenValues) {
  ConfigHome home;
  MakeKey(HKEY_CURRENT_USER, "K\\One");
  MakeKey(HKEY_CURRENT_USER, "K\\Two");
  for (const char* v : {"first", "second", "third"}) PutValue(HKEY_CURRENT_USER, "K", v, REG_SZ, std::string("x", 2));
  CRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("/K"));
  // Subkeys carry a leading slash and values do not, which is how a caller tells the two apart in
  // one listing.
  const std::vector<std::string> expected{"/One", "/Two", "first", "second", "third"};
  EXPECT_EQ(EnumAll(reg), expected);
  EXPECT_EQ(reg.Enum(0), nullptr);  // stays at the end
  EXPECT_EQ(reg.Enum(1), nullptr);  // restart
  EXPECT_EQ(EnumAll(reg), expected);
  // Without an open key, the root is listed.
  CRegistry root(HKEY_CURRENT_USER);
  EXPECT_EQ(EnumAll(root), std::vector<std::string>{"/K"});
}

TEST(Registry, GetValueReturnsOnlyTextsEndingInsideTheBuffer) {
  ConfigHome home;
  const std::string k = "V";
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    const char* expected;  // null: no text
  };
  // Has to outlive the table, since the "255 and NUL" case keeps a pointer into it as its expected
  // text.
  const std::string full255 = std::string(255, 'a');
  // The limit is 256 bytes with the terminator. 255 characters plus NUL just fit, 256 characters
  // without NUL leave no room for one and give null, and a short text without NUL is terminated by
  // the reader. Types other than REG_SZ give null even when their bytes would read as text.
  const Case cases[] = {
      {"plain", REG_SZ, std::string("hello", 6), "hello"},
      {"empty", REG_SZ, std::string("", 1), ""},
      {"no NUL, fits", REG_SZ, "unterminated", "unterminated"},
      {"255 and NUL", REG_SZ, full255 + '\0', full255.c_str()},
      {"256 without NUL", REG_SZ, std::string(256, 'b'), nullptr},
      {"longer than the buffer", REG_SZ, std::string(300, 'c') + '\0', nullptr},
      {"a number", REG_DWORD, std::string("\x01\x00\x00\x00", 4), nullptr},
      {"expandable", REG_EXPAND_SZ, std::string("%PATH%", 7), nullptr},
      {"binary", REG_BINARY, std::string("ab\0", 3), nullptr},
  };
  for (const auto& c : cases) PutValue(HKEY_CURRENT_USER, "V", c.name, c.type, c.data);
  PutValue(HKEY_CURRENT_USER, "V", nullptr, REG_SZ, std::string("default", 8));
  CRegistry reg(HKEY_CURRENT_USER);
  EXPECT_EQ(reg.GetValue("plain"), nullptr);  // no key open
  ASSERT_TRUE(reg.OpenKey("/V"));
  for (const auto& c : cases) {
    const char* got = reg.GetValue(c.name);
    if (c.expected) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_STREQ(got, c.expected) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
  }
  EXPECT_STREQ(reg.GetValue(nullptr), "default");
  EXPECT_EQ(reg.GetValue("missing"), nullptr);
}

TEST(Registry, SetAndDeleteValuesAndReadOnlyKeys) {
  ConfigHome home;
  MakeKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Excel\\7.0\\Microsoft Excel");
  CRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("/Software/Microsoft/Excel/7.0/Microsoft Excel"));
  EXPECT_TRUE(reg.SetValue("OPEN", "/r Pagina.xla"));
  EXPECT_STREQ(reg.GetValue("OPEN"), "/r Pagina.xla");
  EXPECT_TRUE(reg.SetValue("OPEN", ""));
  EXPECT_STREQ(reg.GetValue("OPEN"), "");
  // The null is refused without touching the stored empty text, which is why the first DeleteValue
  // below still finds something to delete.
  EXPECT_FALSE(reg.SetValue("OPEN", nullptr));
  EXPECT_TRUE(reg.DeleteValue("OPEN"));
  EXPECT_FALSE(reg.DeleteValue("OPEN"));

  // A key the user may only read opens read-only: reads work, writes fail.
  PutValue(HKEY_CURRENT_USER, "Software\\ReadOnly", "v", REG_SZ, std::string("kept", 5));
  // Mode 0500 takes the write right from the folder behind the key but still lets its owner list
  // and read it.
  ASSERT_EQ(chmod(home.Folder("HKEY_CURRENT_USER/Software/ReadOnly").c_str(), 0500), 0);
  ASSERT_TRUE(reg.OpenKey("/Software/ReadOnly"));
  EXPECT_STREQ(reg.GetValue("v"), "kept");
  EXPECT_FALSE(reg.SetValue("v", "changed"));
  EXPECT_FALSE(reg.DeleteValue("v"));
  EXPECT_STREQ(reg.GetValue("v"), "kept");
  // The write right is given back because entries in a folder without it cannot be removed.
  chmod(home.Folder("HKEY_CURRENT_USER/Software/ReadOnly").c_str(), 0700);
}

// An object that answers IUnknown and one more interface.
struct Answering : cf::RefCounted<IUnknown> {
  explicit Answering(const IID& extra) : m_extra(extra) {}
  void* QueryOther(REFIID iid) override {
    // Counted before the comparison, so refused ids count as well as the answered one.
    ++queries;
    return iid == m_extra ? static_cast<IUnknown*>(this) : nullptr;
  }
  IID m_extra;
  int queries = 0;
};

TEST(InterfaceList, ListsRegisteredInterfaces) {
  ConfigHome home;
  const char* a = "{00000001-0000-0000-C000-000000000046}";
  const char* b = "{7BF80980-BF32-101A-8BBB-00AA00300CAB}";
  const char* c = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
  // Made out of order (c, a, b) to show that the list comes back sorted. The other three names are
  // not a GUID in braces and must be skipped.
  for (const char* name : {c, "NotAnInterface", a, "{1234}", b, "00000001-0000-0000-C000-000000000046"}) {
    MakeKey(HKEY_CLASSES_ROOT, (std::string("Interface\\") + name).c_str());
  }
  // A value with a well-formed name is not a subkey, so the count below stays at 3.
  PutValue(HKEY_CLASSES_ROOT, "Interface", "{00000002-0000-0000-C000-000000000046}", REG_SZ, std::string("", 1));

  CInterfaceList list;
  EXPECT_EQ(list.Count(), 3u);
  std::vector<IID> seen;
  IID iid;
  EXPECT_TRUE(*list.GetIid(&iid) == IID{});  // before the first
  while (list.Next()) seen.push_back(*list.GetIid(&iid));
  ASSERT_EQ(seen.size(), 3u);
  IID ia, ib, ic;
  ASSERT_TRUE(cf::ParseGuid(cf::U16(a), ia));
  ASSERT_TRUE(cf::ParseGuid(cf::U16(b), ib));
  ASSERT_TRUE(cf::ParseGuid(cf::U16(c), ic));
  EXPECT_TRUE(seen[0] == ia);
  EXPECT_TRUE(seen[1] == ib);
  EXPECT_TRUE(seen[2] == ic);
  EXPECT_FALSE(list.Next());
  EXPECT_TRUE(*list.GetIid(&iid) == IID{});
  EXPECT_EQ(list.GetIid(nullptr), nullptr);

  // With an object: only what it answers, each answer released again.
  auto* object = new Answering(ib);
  // Setting an object also restarts the list, which had run to its end above. The first Next
  // passes over a and stops at b; the second asks for c, is refused and ends, which makes three
  // queries.
  list.SetObject(object);
  ASSERT_TRUE(list.Next());
  EXPECT_TRUE(*list.GetIid(&iid) == ib);
  EXPECT_FALSE(list.Next());
  EXPECT_EQ(object->queries, 3);  // each name asked once
  // Zero means that neither SetObject nor the answered query left a reference behind. The object
  // is gone from here on, so the list is detached from it before Next is called again.
  EXPECT_EQ(object->Release(), 0u);

  list.Clear();
  list.SetObject(nullptr);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.Next());
}

TEST(InterfaceList, NothingRegistered) {
  ConfigHome home;
  // The fresh home has no "Interface" key at all, and the list must take that as empty.
  CInterfaceList list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.Next());
}

}  // namespace
