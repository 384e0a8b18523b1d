// Registry keys as folders and values as one small text file per key, and
// profile files as plain INI texts; every change replaces its file atomically.
#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/text.h"

// Registry calls take a handle that points to one of these objects, which holds a folder and
// access rights but no values. Under g_lock, Resolve turns the handle into its object, and the
// call then works on the folder itself. A change to a value loads the key's whole values file,
// alters the list and writes it all back, so the disk holds the only lasting state. OpenLocked
// creates handles and RegCloseKey frees them. The profile calls share the config folder and the
// lock used for writing, but need no handle.
struct HKEY__ {
  std::string dir;  // the key's folder
  REGSAM access = 0;
  // Listings kept between the calls of one enumeration (refreshed at index 0).
  std::vector<std::string> subkeys;
  std::vector<std::string> valueNames;
};

namespace cf {

// Reads the environment on every call, so a changed variable takes effect at once. CELLFORGE_HOME
// is used as it stands, while the other sources get a folder of their own appended: HOME
// "/home/u/" gives "/home/u/.config/cellforge". An empty result means that no place was found, and
// callers must test for it.
std::string ConfigFolder() {
  auto trimmed = [](std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // The loop stops at one character, so "/" stays "/" and does not become empty.
    return s;
  };
  const char* home = std::getenv("CELLFORGE_HOME");
  if (home && *home) return trimmed(home);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over and HOME decides, since a relative path would depend
  // on the current folder.
  if (xdg && *xdg == '/') return trimmed(xdg) + "/cellforge";
  const char* user = std::getenv("HOME");
  if (!user || !*user) {
    // The user database is asked only when HOME is unset or empty; getpwuid may return null for a
    // user without an entry.
    const passwd* pw = getpwuid(getuid());
    user = pw ? pw->pw_dir : nullptr;
  }
  if (!user || !*user) return {};
  return trimmed(user) + "/.config/cellforge";
}

}  // namespace cf

namespace {

// ---------------------------------------------------------------------------
// Helpers

std::mutex g_lock;  // one registry call at a time
// Owns the objects behind non-root handles: OpenLocked inserts them, RegCloseKey removes and
// deletes them. Read and change it only with g_lock held.
std::set<HKEY> g_openKeys;

// Counted in bytes for one level of a path, before escaping.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// The leading dot makes ListSubkeys skip this file, and Escape never gives a key folder a name
// that starts with a dot.
const char* const kValuesFile = ".values";


// Orders by bytes with only A to Z folded, and a name comes before longer ones that begin with it:
// "ab", "ABC", "b". Names that differ only in case count as equal here.
bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

const char kHex[] = "0123456789ABCDEF";

// Bytes that would be unsafe or ambiguous in a file name or a values line
// become %XX. A leading "." is escaped too, so that no key folder can be
// "." or ".." or collide with the values file.
std::string Escape(std::string_view text, bool forName) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative, pass the test
    // for c < 0x20 and give a negative index into kHex.
    const unsigned char c = text[i];
    // As a folder name ".a/b" becomes "%2Ea%2Fb". Escaping '%' itself lets Unescape restore the
    // text exactly, and escaping control bytes keeps tabs and line ends in a value from breaking
    // its line apart.
    const bool escape = c == '%' || c == '/' || c < 0x20 || c == 0x7F || (forName && i == 0 && c == '.') ||
                        (!forName && c == '\t');
    if (escape) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape and accepts hex digits of either case: "%41b" gives "Ab". A '%' without two hex
// digits after it fails, and `out` then holds just the part decoded so far.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step skips the '%'.
    i += 2;
  }
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // lstat does not follow a link in the last place, so a link to a folder does not count as a key.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// May this process change the folder? Checked by the owner's write bit as
// well, so that a key made read-only stays read-only even for root.
bool IsWritable(const std::string& path) {
  struct stat st;
  // A missing folder also gives false. Callers that allow a key whose folder is not made yet
  // therefore test IsFolder first.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) &&
         access(path.c_str(), W_OK) == 0;
}

// Makes missing parents first by calling itself on the path up to the last slash. With only "/a"
// present, "/a/b/c" leads to "/a/b" being made and then "/a/b/c". New folders are open to their
// owner alone.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST is accepted when a folder is there, since another process may have made it after the
  // check above.
  return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(path));
}

// Null means that the handle is not a root key; Resolve and RegCloseKey use it as that test.
const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  return nullptr;
}

// The key object of a handle: an open key, or the object of a root key
// (its folder found afresh, since the config folder may change).
HKEY__* Resolve(HKEY key) {
  static HKEY__ roots[4];
  if (const char* root = RootName(key)) {
    // The root handles must be the four values from 0x80000000 to 0x80000003, or the index would
    // leave `roots`.
    const auto index = reinterpret_cast<uintptr_t>(key) - 0x80000000u;
    HKEY__& r = roots[index];
    const std::string config = cf::ConfigFolder();
    const std::string dir = config.empty() ? std::string() : config + "/registry/" + root;
    // Listings from the old folder would give wrong names once the config folder has moved, so
    // they are dropped. Root objects are static, so all users of a root key share one enumeration
    // listing.
    if (r.dir != dir) {
      r.subkeys.clear();
      r.valueNames.clear();
    }
    r.dir = dir;
    r.access = KEY_ALL_ACCESS;
    return r.dir.empty() ? nullptr : &r;
  }
  // The set compares the pointer without reading through it, so an unknown or closed handle can be
  // turned down without touching its memory.
  return g_openKeys.count(key) ? key : nullptr;
}

// Empty parts are dropped, so "\A\\B\" gives "A" and "B". A null or empty path gives no parts,
// which OpenLocked takes as the key itself and FindKeyToDelete refuses.
std::vector<std::string> SplitPath(const char* subKey) {
  std::vector<std::string> parts;
  if (!subKey) return parts;
  std::string_view rest = subKey;
  while (!rest.empty()) {
    const size_t sep = rest.find('\\');
    const std::string_view part = rest.substr(0, sep);
    if (!part.empty()) parts.emplace_back(part);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  return parts;
}

// The sorted names of the subkeys of a folder.
std::vector<std::string> ListSubkeys(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    // Passes over ".", ".." and the values file in one test.
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string name;
    // A folder whose name does not unescape is no key and is left out.
    if (Unescape(e->d_name, name) && !name.empty()) names.push_back(name);
  }
  closedir(d);
  // readdir promises no order, while enumeration by index needs a steady one.
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

// The folder of the subkey `name` of `dir`, matched without regard to case;
// empty when there is none.
std::string FindSubkey(const std::string& dir, const std::string& name) {
  const std::string exact = dir + "/" + Escape(name, true);
  // The exact spelling is tried first, which saves reading the folder and decides between two keys
  // that differ only in case.
  if (IsFolder(exact)) return exact;
  for (const auto& other : ListSubkeys(dir))
    if (cf::EqualsNoCaseAscii(other, name)) return dir + "/" + Escape(other, true);
  return {};
}

bool ValidKeyName(const std::string& name) { return !name.empty() && name.size() <= kMaxKeyNameLength; }

// ---------------------------------------------------------------------------
// Values files: one line per value, "type TAB name TAB data", name and data
// escaped.

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// A key without a values file simply has no values. One damaged line fails the whole load, and
// callers must then not save, because `values` may hold only the lines before it.
LONG LoadValues(const std::string& dir, std::vector<Value>& values) {
  values.clear();
  const std::string path = dir + "/" + kValuesFile;
  if (!cf::FileExists(path)) return ERROR_SUCCESS;
  std::string text;
  if (!cf::ReadWholeFile(path, text)) return ERROR_REGISTRY_IO_FAILED;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t tab1 = line.find('\t');
    // Without a first tab, tab2 takes over npos as well, so the one check below covers both
    // missing tabs.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return ERROR_REGISTRY_CORRUPT;
    Value v;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab1, v.type);
    // The digits must fill the whole field: "1x", an empty type and a number too large for DWORD
    // are all refused.
    if (ec != std::errc() || ptr != line.data() + tab1) return ERROR_REGISTRY_CORRUPT;
    if (!Unescape(line.substr(tab1 + 1, tab2 - tab1 - 1), v.name) || !Unescape(line.substr(tab2 + 1), v.data))
      return ERROR_REGISTRY_CORRUPT;
    values.push_back(std::move(v));
  }
  return ERROR_SUCCESS;
}

// A value of type 1 named "a", a tab, "b" with data "x" is written as 1, tab, "a%09b", tab, "x".
// The folder is made if missing, as for a root key that was never written to.
LONG SaveValues(const std::string& dir, const std::vector<Value>& values) {
  std::string text;
  for (const auto& v : values) text += std::to_string(v.type) + "\t" + Escape(v.name, false) + "\t" + Escape(v.data, false) + "\n";
  if (!MakeFolders(dir)) return ERROR_ACCESS_DENIED;
  return cf::WriteFileAtomic(dir + "/" + kValuesFile, text) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Returns end() when there is no such value. The registry calls look up a null name as "", so the
// unnamed value is an ordinary entry with an empty name.
std::vector<Value>::iterator FindValue(std::vector<Value>& values, std::string_view name) {
  return std::find_if(values.begin(), values.end(), [&](const Value& v) { return cf::EqualsNoCaseAscii(v.name, name); });
}

// The caller must hold g_lock, which is not recursive. Walks the path one level at a time from the
// base key's folder and, with `create`, makes the levels that are missing. Until it succeeds,
// *result stays null.
LONG OpenLocked(HKEY key, const char* subKey, REGSAM access, bool create, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  std::string dir = base->dir;
  bool created = false;
  for (const auto& part : SplitPath(subKey)) {
    if (!ValidKeyName(part)) return ERROR_INVALID_PARAMETER;
    std::string next = FindSubkey(dir, part);
    if (next.empty()) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // A new level needs the right to make subkeys of the one above.
      if (!created && (!(base->access & KEY_CREATE_SUB_KEY) || (IsFolder(dir) && !IsWritable(dir))))
        return ERROR_ACCESS_DENIED;
      next = dir + "/" + Escape(part, true);
      if (!MakeFolders(next)) return ERROR_ACCESS_DENIED;
      // From here on, the remaining levels lie in a folder just made, so the rights check above is
      // skipped for them. For "A\B\C" with only A present, B is checked against A's folder and C
      // is not checked.
      created = true;
    }
    dir = std::move(next);
  }
  const REGSAM changes = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
  // Refuses write access to a read-only key at opening. A folder that does not exist yet, such as
  // an unused root, passes.
  if ((access & changes) && IsFolder(dir) && !IsWritable(dir)) return ERROR_ACCESS_DENIED;
  auto handle = std::make_unique<HKEY__>();
  handle->dir = dir;
  handle->access = access;
  HKEY h = handle.release();
  // From now on the set keeps the object alive until RegCloseKey.
  g_openKeys.insert(h);
  *result = h;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Removes a key's folder with everything below it; links are removed, never
// followed. A folder that may not be changed stops it with ERROR_ACCESS_DENIED.
LONG RemoveKeyFolder(const std::string& dir) {
  if (!IsWritable(dir)) return ERROR_ACCESS_DENIED;
  DIR* d = opendir(dir.c_str());
  if (!d) return ERROR_ACCESS_DENIED;
  // Subfolders are gathered first and removed after closedir, so a deep tree does not hold one
  // open directory for each level.
  std::vector<std::string> folders;
  LONG result = ERROR_SUCCESS;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.emplace_back(name);
    } else if (unlinkat(dirfd(d), e->d_name, 0) != 0) {
      result = ERROR_ACCESS_DENIED;
    }
  }
  closedir(d);
  for (const auto& folder : folders) {
    const LONG r = RemoveKeyFolder(dir + "/" + folder);
    // Keeps the first error but goes on with the other subfolders, so a failed removal can leave a
    // tree that is partly gone.
    if (result == ERROR_SUCCESS) result = r;
  }
  if (result == ERROR_SUCCESS && rmdir(dir.c_str()) != 0) result = ERROR_ACCESS_DENIED;
  return result;
}

// The folder of an existing subkey below a key, for deletion: its parent
// folder must be writable.
LONG FindKeyToDelete(HKEY key, const char* subKey, std::string& dir) {
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  const auto parts = SplitPath(subKey);
  // Without a path the target would be the key behind the handle itself, perhaps a root, so that
  // is refused.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  dir = base->dir;
  for (const auto& part : parts) {
    if (!ValidKeyName(part)) return ERROR_INVALID_PARAMETER;
    std::string next = FindSubkey(dir, part);
    if (next.empty()) return ERROR_FILE_NOT_FOUND;
    dir = std::move(next);
  }
  const size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || !IsWritable(dir.substr(0, slash))) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Copies a name with its NUL into a buffer of *size characters.
LONG CopyName(const std::string& name, char* buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  // *size counts the NUL on the way in but not on the way out: "abc" needs 4 and returns 3. When
  // the buffer is too small, *size stays as it was.
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry calls

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  std::lock_guard<std::mutex> lock(g_lock);
  return OpenLocked(key, subKey, access, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, REGSAM access, HKEY* result, DWORD* disposition) {
  std::lock_guard<std::mutex> lock(g_lock);
  return OpenLocked(key, subKey, access, true, result, disposition);
}

LONG RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (RootName(key)) return ERROR_SUCCESS;
  // Erasing comes before deleting, so closing the same handle twice gives an error here and does
  // not free the object again.
  if (!g_openKeys.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

// With null `data` it reports just type and length, so a caller can ask for the size first. The
// bytes are copied as stored, with no NUL added.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
  std::lock_guard<std::mutex> lock(g_lock);
  HKEY__* k = Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(k->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::vector<Value> values;
  if (LONG r = LoadValues(k->dir, values); r != ERROR_SUCCESS) return r;
  auto it = FindValue(values, name ? name : "");
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  if (it->data.size() > 0xFFFFFFFFu) return ERROR_REGISTRY_CORRUPT;
  const DWORD length = static_cast<DWORD>(it->data.size());
  if (type) *type = it->type;
  if (data) {
    if (*size < length) {
      *size = length;
      // By now *size holds the length needed and *type is set, so the caller can enlarge its
      // buffer and call again.
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, it->data.data(), length);
  }
  if (size) *size = length;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  std::lock_guard<std::mutex> lock(g_lock);
  HKEY__* k = Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(k->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  const std::string valueName = name ? name : "";
  if (valueName.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  if (IsFolder(k->dir) && !IsWritable(k->dir)) return ERROR_ACCESS_DENIED;
  std::vector<Value> values;
  // Stopping on a failed load keeps a damaged or unreadable file from being replaced by an
  // incomplete list.
  if (LONG r = LoadValues(k->dir, values); r != ERROR_SUCCESS) return r;
  auto it = FindValue(values, valueName);
  if (it == values.end()) {
    // Only a new value takes the caller's spelling; an existing one is matched without regard to
    // case and keeps its stored name.
    values.push_back({valueName, type, {}});
    it = values.end() - 1;
  }
  it->type = type;
  it->data.assign(reinterpret_cast<const char*>(data), size);
  return SaveValues(k->dir, values);
}

LONG RegDeleteValueA(HKEY key, const char* name) {
  std::lock_guard<std::mutex> lock(g_lock);
  HKEY__* k = Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(k->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<Value> values;
  if (LONG r = LoadValues(k->dir, values); r != ERROR_SUCCESS) return r;
  auto it = FindValue(values, name ? name : "");
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  // Checked after the lookup, so a missing value is reported as not found even in a read-only key.
  if (!IsWritable(k->dir)) return ERROR_ACCESS_DENIED;
  values.erase(it);
  return SaveValues(k->dir, values);
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  std::lock_guard<std::mutex> lock(g_lock);
  std::string dir;
  if (LONG r = FindKeyToDelete(key, subKey, dir); r != ERROR_SUCCESS) return r;
  // A key with subkeys is refused here; RegDeleteTreeA is the call that removes them along with
  // it.
  if (!ListSubkeys(dir).empty()) return ERROR_ACCESS_DENIED;
  return RemoveKeyFolder(dir);
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  std::lock_guard<std::mutex> lock(g_lock);
  std::string dir;
  if (LONG r = FindKeyToDelete(key, subKey, dir); r != ERROR_SUCCESS) return r;
  return RemoveKeyFolder(dir);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* size) {
  std::lock_guard<std::mutex> lock(g_lock);
  HKEY__* k = Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(k->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  // Later indexes use the list taken at index 0, so deleting keys during an enumeration does not
  // shift the rest: with A, B and C, index 1 is still B after A is deleted. New keys show up when
  // a caller starts again at 0.
  if (index == 0 || k->subkeys.empty()) k->subkeys = ListSubkeys(k->dir);
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  return CopyName(k->subkeys[index], name, size);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* size) {
  std::lock_guard<std::mutex> lock(g_lock);
  HKEY__* k = Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(k->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (index == 0 || k->valueNames.empty()) {
    std::vector<Value> values;
    // Loading into a local list first leaves the previous names in place when the load fails.
    if (LONG r = LoadValues(k->dir, values); r != ERROR_SUCCESS) return r;
    k->valueNames.clear();
    for (auto& v : values) k->valueNames.push_back(std::move(v.name));
  }
  if (index >= k->valueNames.size()) return ERROR_NO_MORE_ITEMS;
  return CopyName(k->valueNames[index], name, size);
}

// ---------------------------------------------------------------------------
// Profile files

namespace {

// A line with neither flag set is blank, a comment or not understood. Saving writes only `text`,
// so such lines survive a change to the file; the other fields serve lookups.
struct ProfileLine {
  std::string text;     // the line as it stands in the file
  std::string section;  // for a "[section]" line
  std::string key;      // for a "key=value" line
  std::string value;
  bool isSection = false;
  bool isKey = false;
};

// Returns a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string ProfilePath(const char* fileName) {
  if (!fileName || !*fileName) return {};
  // A name with a slash is used as a path as it stands; a bare name lies in the config folder.
  if (std::strchr(fileName, '/')) return fileName;
  const std::string config = cf::ConfigFolder();
  return config.empty() ? std::string() : config + "/" + fileName;
}

std::vector<ProfileLine> LoadProfile(const std::string& path) {
  std::vector<ProfileLine> lines;
  std::string text;
  // A file that is missing or cannot be read looks like an empty profile.
  if (path.empty() || !cf::ReadWholeFile(path, text)) return lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ProfileLine line;
    line.text = text.substr(start, end - start);
    // Saving adds "\r\n" to each line, so a '\r' kept here would be doubled.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    start = end + 1;
    const std::string_view t = Trim(line.text);
    if (t.size() >= 2 && t.front() == '[') {
      // The first ']' ends the name and anything after it is ignored: "[ab] x" has its ']' at 3
      // and gives the two characters "ab".
      const size_t close = t.find(']');
      if (close != std::string_view::npos) {
        line.isSection = true;
        line.section = std::string(Trim(t.substr(1, close - 1)));
      }
    } else if (!t.empty() && t.front() != ';') {
      // Splits at the first '=', so "a=b=c" is key "a" with value "b=c".
      const size_t eq = t.find('=');
      if (eq != std::string_view::npos) {
        line.isKey = true;
        line.key = std::string(Trim(t.substr(0, eq)));
        line.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The value of a key, quotes around it removed; false when absent.
bool FindProfileValue(const char* section, const char* key, const char* fileName, std::string& value) {
  if (!section || !key) return false;
  bool inSection = false;
  for (const auto& line : LoadProfile(ProfilePath(fileName))) {
    if (line.isSection) {
      // Each section line switches this on or off, so a section that appears twice is searched in
      // both places and the first matching key wins.
      inSection = cf::EqualsNoCaseAscii(line.section, section);
    } else if (inSection && line.isKey && cf::EqualsNoCaseAscii(line.key, key)) {
      value = line.value;
      // Only one matching pair is taken off; a lone quote, or two different ones, stay part of the
      // value.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return true;
    }
  }
  return false;
}

// Null counts as having none, so the null key and value that ask for deletion pass the check.
bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  std::string value;
  if (!FindProfileValue(section, key, fileName, value)) value = defaultValue ? defaultValue : "";
  // Leaves room for the NUL: with size 4, "abcdef" is cut to "abc" and 3 is returned.
  const size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// The default serves only an absent key. A value that is present but has no leading digits gives
// 0, and "12abc" gives 12.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName) {
  std::string value;
  if (!FindProfileValue(section, key, fileName, value)) return static_cast<UINT>(defaultValue);
  std::string_view t = Trim(value);
  if (!t.empty() && t.front() == '-') return 0;
  uint64_t number = 0;
  const char* end = t.data() + t.size();
  const char* p = t.data();
  while (p != end && *p >= '0' && *p <= '9') {
    // Capping at every digit keeps the 64-bit product from overflowing however long the number is.
    number = std::min<uint64_t>(number * 10 + static_cast<unsigned>(*p - '0'), 0xFFFFFFFFu);
    ++p;
  }
  return static_cast<UINT>(number);
}

// A null key deletes the whole section and a null value deletes the key; deleting what is not
// there counts as success. Otherwise the key is replaced or added, and the section is added at the
// end of the file if missing.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section || !*section || std::strchr(section, ']') || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value))
    return 0;
  // Such a key would not read back as the same key: '=' would cut it short, '[' can start a
  // section and ';' starts a comment.
  if (key && (!*key || std::strchr(key, '=') || key[0] == '[' || key[0] == ';')) return 0;
  const std::string path = ProfilePath(fileName);
  if (path.empty()) return 0;
  // Held from the load to the write, so that two threads changing the same file do not lose each
  // other's change.
  std::lock_guard<std::mutex> lock(g_lock);
  std::vector<ProfileLine> lines = LoadProfile(path);

  // Find the section and, in it, the key.
  size_t sectionAt = lines.size(), sectionEnd = lines.size(), keyAt = lines.size();
  // An index equal to lines.size() means not found. The search ends at the next section line after
  // the match, so only the first section of that name is changed.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].isSection) {
      if (sectionAt != lines.size()) {
        sectionEnd = i;
        break;
      }
      if (cf::EqualsNoCaseAscii(lines[i].section, section)) sectionAt = i;
    } else if (sectionAt != lines.size() && key && lines[i].isKey && cf::EqualsNoCaseAscii(lines[i].key, key) &&
               keyAt == lines.size()) {
      keyAt = i;
    }
  }
  if (!key) {
    if (sectionAt == lines.size()) return 1;
    // Takes the header and all lines up to the next section, comments and blank lines included.
    lines.erase(lines.begin() + static_cast<long>(sectionAt), lines.begin() + static_cast<long>(sectionEnd));
  } else if (!value) {
    if (keyAt == lines.size()) return 1;
    lines.erase(lines.begin() + static_cast<long>(keyAt));
  } else {
    ProfileLine line;
    line.text = std::string(key) + "=" + value;
    if (keyAt != lines.size()) {
      // The whole line is replaced, so the key takes the caller's spelling and spaces around '='
      // are lost.
      lines[keyAt] = line;
    } else if (sectionAt != lines.size()) {
      // After the section's last line that is not blank.
      size_t at = sectionEnd;
      while (at > sectionAt + 1 && Trim(lines[at - 1].text).empty()) --at;
      // With the header at 0, "a=1" at 1, a blank line at 2 and the next section at 3, `at` goes
      // from 3 to 2, and the blank line still separates the sections.
      lines.insert(lines.begin() + static_cast<long>(at), line);
    } else {
      ProfileLine header;
      header.text = std::string("[") + section + "]";
      lines.push_back(header);
      lines.push_back(line);
    }
  }
  std::string text;
  // Every line gets "\r\n", so a file with plain "\n" line ends is converted by its first change.
  for (const auto& line : lines) text += line.text + "\r\n";
  // The config folder is made when first needed; a folder the caller named is not.
  if (!std::strchr(fileName, '/') && !MakeFolders(cf::ConfigFolder())) return 0;
  return cf::WriteFileAtomic(path, text) ? 1 : 0;
}
