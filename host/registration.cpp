// Registry scripts: read into a tree of keys, then run on the registry.
#include "host/registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "host/guids.h"
#include "platform/registry/registry.h"

namespace cf::host {

namespace {

// ---------------------------------------------------------------------------
// Reading a script

enum class KeyFlag { kNone, kNoRemove, kForceRemove, kDelete };

// One value to write under a key. A number stays text here: the reader checks it and SetValue
// converts it again with the same base rule.
struct ScriptValue {
  std::string name;  // empty: the key's default value
  DWORD type = REG_SZ;
  std::string data;  // a text, or the decimal digits of a number
};

// A key with all that its block holds. The value given directly after the key's name is kept in
// `values` with an empty name, ahead of the block's "val" entries.
struct ScriptKey {
  KeyFlag flag = KeyFlag::kNone;
  std::string name;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> children;
};

struct ScriptRoot {
  HKEY root;
  std::vector<ScriptKey> keys;
};

// The placeholders replaced. They may stand only inside quoted texts, and
// their values' apostrophes are doubled there, so that no value can end
// the text it stands in.
std::optional<std::string> Substitute(std::string_view script, const ScriptValues& values) {
  std::string out;
  bool quoted = false;
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] != '%') {
      if (script[i] == '\'') quoted = !quoted;  // "''" inside a text toggles twice
      out += script[i++];
      continue;
    }
    const size_t end = script.find('%', i + 1);
    // A percent sign has no escape: outside a quoted text, or without a closing partner, it
    // refuses the whole script.
    if (!quoted || end == std::string_view::npos) return std::nullopt;
    const std::string_view name = script.substr(i + 1, end - i - 1);
    const std::string* value = nullptr;
    // The search runs to the end, so the last of several equal names wins.
    for (const auto& [n, v] : values)
      if (n == name) value = &v;
    if (!value) return std::nullopt;
    // O'Neil goes in as O''Neil, and Token turns it back into O'Neil. The copied value is not
    // scanned again, so a percent sign in a path stays plain text.
    for (char c : *value) {
      if (c == '\'') out += '\'';
      out += c;
    }
    i = end + 1;
  }
  return out;
}

// Recursive descent over the substituted text, with one character of lookahead. A key is an
// optional flag, a name, an optional "= value" and an optional block in braces. Only a view is
// held, so the text must outlive the reader.
class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text) : m_text(text) {}

  // An empty script succeeds with no roots. After a failure `roots` may still hold the roots
  // completed earlier, so the caller must not use them.
  bool Read(std::vector<ScriptRoot>& roots) {
    for (;;) {
      SkipBlanks();
      if (AtEnd()) return true;
      std::string rootName;
      if (!Token(rootName)) return false;
      ScriptRoot root{RootKey(rootName), {}};
      if (!root.root || !Expect('{') || !Keys(root.keys)) return false;
      roots.push_back(std::move(root));
    }
  }

 private:
  static HKEY RootKey(const std::string& name) {
    if (name == "HKCR" || name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    if (name == "HKCU" || name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    return nullptr;
  }

  bool AtEnd() const { return m_pos >= m_text.size(); }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  // Blanks are consumed even when the character does not match; only the character itself is left
  // in place.
  bool Peek(char c) {
    SkipBlanks();
    return !AtEnd() && m_text[m_pos] == c;
  }
  bool Expect(char c) {
    if (!Peek(c)) return false;
    ++m_pos;
    return true;
  }
  // A quoted text or a bare word; `quoted` tells which it was.
  bool Token(std::string& out, bool* quoted = nullptr) {
    SkipBlanks();
    out.clear();
    if (AtEnd()) return false;
    if (m_text[m_pos] == '\'') {
      if (quoted) *quoted = true;
      ++m_pos;
      for (;;) {
        if (AtEnd()) return false;
        const char c = m_text[m_pos++];
        if (c == '\'') {
          // A doubled apostrophe stands for one: 'a''b' reads as a'b. A single one ends the text,
          // and a text that never ends is refused.
          if (!AtEnd() && m_text[m_pos] == '\'') {
            out += '\'';
            ++m_pos;
            continue;
          }
          return true;
        }
        out += c;
      }
    }
    if (quoted) *quoted = false;
    while (!AtEnd()) {
      const char c = m_text[m_pos];
      if (std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}' || c == '=' || c == '\'') break;
      out += c;
      ++m_pos;
    }
    // A bare word must have at least one character, so a brace where a name is due fails here. The
    // quoted branch accepts an empty text.
    return !out.empty();
  }
  // "= s 'text'" or "= d 123" after a name.
  bool Value(ScriptValue& value) {
    std::string kind;
    if (!Expect('=') || !Token(kind)) return false;
    bool quoted = false;
    if (kind == "s") {
      value.type = REG_SZ;
      // A text must be quoted: s '0' is read, s 0 is refused.
      return Token(value.data, &quoted) && quoted;
    }
    if (kind == "d") {
      value.type = REG_DWORD;
      if (!Token(value.data, &quoted)) return false;
      char* end = nullptr;
      // Base 0 lets the prefix choose: 16, 0x10 and 020 all give sixteen. The end pointer rejects
      // trailing characters such as 12x, and the upper bound keeps the later cast to DWORD from
      // losing bits.
      const unsigned long n = std::strtoul(value.data.c_str(), &end, 0);
      return !value.data.empty() && *end == '\0' && n <= 0xFFFFFFFFul;
    }
    return false;
  }
  // The entries of a block, up to its "}".
  bool Keys(std::vector<ScriptKey>& keys) {
    for (;;) {
      if (Expect('}')) return true;
      std::string word;
      bool quoted = false;
      if (!Token(word, &quoted)) return false;
      // Only the bare word is a keyword; a key named val must be quoted. Directly under a root
      // there is no current key, so a named value there is refused.
      if (!quoted && word == "val") {
        // A named value belongs to the key whose block this is.
        if (!m_current) return false;
        ScriptValue value;
        if (!Token(value.name) || !Value(value)) return false;
        m_current->values.push_back(std::move(value));
        continue;
      }
      ScriptKey key;
      // Quoting also turns these flag words into ordinary key names.
      if (!quoted && (word == "NoRemove" || word == "ForceRemove" || word == "Delete")) {
        key.flag = word == "NoRemove" ? KeyFlag::kNoRemove
                   : word == "ForceRemove" ? KeyFlag::kForceRemove
                                           : KeyFlag::kDelete;
        if (!Token(key.name)) return false;
      } else {
        key.name = word;
      }
      if (Peek('=')) {
        ScriptValue value;
        if (!Value(value)) return false;
        key.values.push_back(std::move(value));
      }
      if (Expect('{')) {
        // Nested "val" entries reach `key` through this pointer. It stays valid because `key` is
        // moved into the list only after its block is read, and the outer key is restored before
        // the result is tested.
        ScriptKey* outer = m_current;
        m_current = &key;
        const bool ok = Keys(key.children);
        m_current = outer;
        if (!ok) return false;
      }
      keys.push_back(std::move(key));
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
  ScriptKey* m_current = nullptr;  // the key whose block is being read
};

// ---------------------------------------------------------------------------
// Running a script

bool Gone(LONG r) { return r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND; }

// Keeps the first failure while the work goes on; later results never replace it.
void Keep(LONG& first, LONG r) {
  if (first == ERROR_SUCCESS && r != ERROR_SUCCESS) first = r;
}

// An empty name is passed as null, which selects the key's default value.
LONG SetValue(HKEY key, const ScriptValue& v) {
  const char* name = v.name.empty() ? nullptr : v.name.c_str();
  if (v.type == REG_DWORD) {
    const DWORD n = static_cast<DWORD>(std::strtoul(v.data.c_str(), nullptr, 0));
    return RegSetValueExA(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  }
  // The size of a REG_SZ value includes the terminating null, hence the 1 added.
  return RegSetValueExA(key, name, REG_SZ, reinterpret_cast<const BYTE*>(v.data.c_str()),
                        static_cast<DWORD>(v.data.size() + 1));
}

// Creates the key, then its values, then its children, since each child needs the open parent. The
// first failure ends the work, but the handle is still closed and what was already written stays.
LONG Register(HKEY parent, const ScriptKey& k) {
  if (k.flag == KeyFlag::kDelete || k.flag == KeyFlag::kForceRemove) {
    // ForceRemove starts from an empty key, so no old values or subkeys survive. A key that is not
    // there yet counts as removed, which lets a first registration pass.
    const LONG r = RegDeleteTreeA(parent, k.name.c_str());
    if (r != ERROR_SUCCESS && !Gone(r)) return r;
    if (k.flag == KeyFlag::kDelete) return ERROR_SUCCESS;
  }
  HKEY key = nullptr;
  if (LONG r = RegCreateKeyExA(parent, k.name.c_str(), KEY_ALL_ACCESS, &key, nullptr); r != ERROR_SUCCESS) return r;
  LONG result = ERROR_SUCCESS;
  for (const ScriptValue& v : k.values) {
    result = SetValue(key, v);
    if (result != ERROR_SUCCESS) break;
  }
  for (const ScriptKey& child : k.children) {
    // Tested before each child, so a failed value above also skips every child.
    if (result != ERROR_SUCCESS) break;
    result = Register(key, child);
  }
  RegCloseKey(key);
  return result;
}

// Only a definite "no more items" counts as empty. Any other result, an error included, reports
// subkeys and so keeps the key from being deleted.
bool HasSubkeys(HKEY key) {
  char name[256];
  DWORD size = sizeof name;
  return RegEnumKeyExA(key, 0, name, &size) != ERROR_NO_MORE_ITEMS;
}

// Works from the leaves up, because RegDeleteKeyA does not remove a key that has subkeys. Unlike
// Register it carries on after a failure and returns the first one. Keys already gone count as
// success, so unregistering twice works.
LONG Unregister(HKEY parent, const ScriptKey& k) {
  if (k.flag == KeyFlag::kForceRemove || k.flag == KeyFlag::kDelete) {
    const LONG r = RegDeleteTreeA(parent, k.name.c_str());
    return Gone(r) ? ERROR_SUCCESS : r;
  }
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExA(parent, k.name.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (Gone(opened)) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  LONG first = ERROR_SUCCESS;
  for (const ScriptKey& child : k.children) Keep(first, Unregister(key, child));
  // Must be asked after the children are handled and while the handle is open. A key without a
  // flag goes only when nothing is left below it: a subkey added by someone else keeps it.
  // NoRemove keeps shared keys such as CLSID in any case.
  const bool keepIt = k.flag == KeyFlag::kNoRemove || HasSubkeys(key);
  RegCloseKey(key);
  if (!keepIt) {
    const LONG r = RegDeleteKeyA(parent, k.name.c_str());
    if (!Gone(r)) Keep(first, r);
  }
  return first;
}

// A symbol of this file, so that dladdr finds the file that holds it.
void ModuleAnchor() {}

}  // namespace

// Substitutes and parses the whole script before the registry is touched, so a malformed one
// changes nothing and gives ERROR_INVALID_DATA. Registering stops at the first error;
// unregistering goes through all keys and returns the first error met.
LONG RunRegistryScript(std::string_view script, const ScriptValues& values, bool registering) {
  const auto text = Substitute(script, values);
  if (!text) return ERROR_INVALID_DATA;
  std::vector<ScriptRoot> roots;
  if (!ScriptReader(*text).Read(roots)) return ERROR_INVALID_DATA;
  LONG first = ERROR_SUCCESS;
  for (const ScriptRoot& root : roots) {
    for (const ScriptKey& key : root.keys) {
      if (registering) {
        if (LONG r = Register(root.root, key); r != ERROR_SUCCESS) return r;
      } else {
        Keep(first, Unregister(root.root, key));
      }
    }
  }
  return first;
}

// dladdr names the file that holds this code, which may be a shared library rather than the
// program. realpath makes that name absolute; when either step fails, the running program's path
// is used, and an empty text if that fails too.
std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) && info.dli_fname && info.dli_fname[0]) {
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
  }
  // The program itself (its name as dladdr gives it may be relative).
  char self[PATH_MAX];
  // readlink writes no terminating null, so the text is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  return std::string(self, static_cast<size_t>(n));
}

// MODULEDIR is the path up to its last slash, without it: /opt/a/b.so gives /opt/a. A path without
// a slash gives an empty directory.
ScriptValues ScriptValuesFor(const std::string& modulePath, const GUID& clsid) {
  const size_t slash = modulePath.rfind('/');
  return {
      {"MODULE", modulePath},
      {"MODULEDIR", slash == std::string::npos ? std::string() : modulePath.substr(0, slash)},
      {"CLSID", GuidToText(clsid)},
      {"LIBID", GuidToText(kLibidCellforge)},
  };
}

// ---------------------------------------------------------------------------
// The component's scripts

const std::string_view kSheetcastScript = R"(HKCR
{
  'Cellforge.Cellforge.1' = s 'Cellforge Class'
  {
    'CLSID' = s '%CLSID%'
  }
  'Cellforge.Cellforge' = s 'Cellforge Class'
  {
    'CurVer' = s 'Cellforge.Cellforge.1'
  }
  NoRemove 'CLSID'
  {
    ForceRemove '%CLSID%' = s 'Cellforge Class'
    {
      'ProgID' = s 'Cellforge.Cellforge.1'
      'VersionIndependentProgID' = s 'Cellforge.Cellforge'
      ForceRemove 'Programmable'
      'InprocServer32' = s '%MODULE%'
      {
        val 'ThreadingModel' = s 'Both'
      }
      ForceRemove 'Control'
      ForceRemove 'Insertable'
      'ToolboxBitmap32' = s '%MODULE%, 1'
      'MiscStatus' = s '0'
      {
        '1' = s '131473'
      }
      'TypeLib' = s '%LIBID%'
      'Version' = s '1.0'
    }
  }
}
)";

// This script and the one above both force-remove the key %CLSID%, so each needs values made for
// its own class: with the same values, the later run would wipe the earlier one's class key.
const std::string_view kPropXlsxNameScript = R"(HKCR
{
  'PropXlsxName.PropXlsxName.1' = s 'PropXlsxName Class'
  {
    'CLSID' = s '%CLSID%'
  }
  'PropXlsxName.PropXlsxName' = s 'PropXlsxName Class'
  {
    'CurVer' = s 'PropXlsxName.PropXlsxName.1'
  }
  NoRemove 'CLSID'
  {
    ForceRemove '%CLSID%' = s 'PropXlsxName Class'
    {
      'Programmable'
      'InprocServer32' = s '%MODULE%'
      {
        val 'ThreadingModel' = s 'Apartment'
      }
    }
  }
}
)";

// Builds the script as text with its placeholders still in it, for RunRegistryScript to fill in.
std::string TypeLibraryScript() {
  // Interfaces are marshalled by the automation marshaller, whose class
  // identifier every dual interface names.
  static constexpr const char* kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";
  // The library's key has no flag, so unregistering removes version 1.0 and then the key itself
  // only if no other version is left under it. TypeLib and Interface are shared and stay.
  std::string script =
      "HKCR\n{\n  NoRemove 'TypeLib'\n  {\n    '%LIBID%'\n    {\n"
      "      '1.0' = s 'Cellforge 1.0 Type Library'\n      {\n"
      "        '0'\n        {\n          'win32' = s '%MODULE%'\n        }\n"
      "        'FLAGS' = s '0'\n        'HELPDIR' = s '%MODULEDIR%'\n      }\n    }\n  }\n"
      "  NoRemove 'Interface'\n  {\n";
  for (const NamedInterface& i : kTypeLibraryInterfaces) {
    // These texts are put between apostrophes as they are, before substitution, so an interface
    // name must contain neither an apostrophe nor a percent sign.
    script += "    '" + GuidToText(*i.iid) + "' = s '" + i.name + "'\n    {\n";
    script += std::string("      'ProxyStubClsid32' = s '") + kAutomationMarshaller + "'\n";
    script += "      'TypeLib' = s '%LIBID%'\n      {\n        val 'Version' = s '1.0'\n      }\n    }\n";
  }
  script += "  }\n}\n";
  return script;
}

}  // namespace cf::host
