// Registry paths with "/" over the registry calls, and the list of registered
// interfaces.
#include "foundation/registry.h"

#include <cstring>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/win/text.h"

// ---------------------------------------------------------------------------
// CRegistry

CRegistry::CRegistry(HKEY root) : m_root(root) {}

CRegistry::~CRegistry() { CloseKey(); }

// The root is only swapped here: the handle closed is the key this object opened, while the root
// handle itself is left to whoever supplied it.
void CRegistry::SetRoot(HKEY root) {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
  m_root = root;
  m_path.clear();
  m_index = 0;
}

BOOL CRegistry::OpenKey(const char* path) {
  // The old key goes before the new path is checked, so a failed open leaves no key behind. Enum
  // then lists the root, whereas GetValue, SetValue and DeleteValue refuse to work.
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
  m_index = 0;
  if (!path || !m_root) return 0;
  std::string full;
  if (path[0] == '/') {
    full = path;
  } else {
    // With "/A/" current, "B" gives "/A/B/". An empty path adds nothing and so reopens the current
    // one. Either way the string is non-empty, which the back() call below relies on.
    full = m_path.empty() ? "/" : m_path;
    full += path;
  }
  if (full.back() != '/') full += '/';
  if (full.size() >= kBufferSize) return 0;

  HKEY current = nullptr;
  if (RegOpenKeyExA(m_root, nullptr, 0, KEY_ALL_ACCESS, &current) != ERROR_SUCCESS) return 0;
  std::string_view rest(full);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string level(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    // The leading "/" yields an empty first level, as do doubled slashes: "/A//B/" opens A, then
    // B.
    if (level.empty()) continue;
    HKEY next = nullptr;
    if (RegOpenKeyExA(current, level.c_str(), 0, KEY_ALL_ACCESS, &next) != ERROR_SUCCESS &&
        RegOpenKeyExA(current, level.c_str(), 0, KEY_READ, &next) != ERROR_SUCCESS) {
      RegCloseKey(current);
      return 0;
    }
    // The parent is closed once its child is open, so one handle is held between levels and the
    // last one becomes m_key.
    RegCloseKey(current);
    current = next;
  }
  m_key = current;
  // Stored only after the last level opened, since later relative paths are built on it.
  m_path = std::move(full);
  return 1;
}

// One counter holds both phases: below 100000 it is a subkey index, from there on a value index
// plus 100000, so 100002 asks for value 2. The returned pointer is to m_name, which the next entry
// overwrites. A restart call yields no entry itself.
const char* CRegistry::Enum(BOOL restart) {
  if (restart) {
    m_index = 0;
    return nullptr;
  }
  const HKEY key = m_key ? m_key : m_root;
  if (!key) return nullptr;
  if (m_index < kFirstValueIndex) {
    while (m_index < kMaxSubkeys) {
      DWORD size = kBufferSize - 1;  // room for the leading "/"
      // The index advances even when the name does not fit, otherwise the same long name would be
      // asked for again without end.
      const LONG r = RegEnumKeyExA(key, m_index++, m_name + 1, &size);
      if (r == ERROR_SUCCESS) {
        m_name[0] = '/';
        return m_name;
      }
      if (r != ERROR_MORE_DATA) break;  // a name too long for the buffer is passed over
    }
    m_index = kFirstValueIndex;
  }
  for (;;) {
    DWORD size = kBufferSize;
    const LONG r = RegEnumValueA(key, m_index++ - kFirstValueIndex, m_name, &size);
    if (r == ERROR_SUCCESS) return m_name;
    if (r != ERROR_MORE_DATA) {
      // Undoing the increment keeps the counter on the first missing index, so further calls
      // return null again instead of walking on.
      --m_index;  // stay at the end
      return nullptr;
    }
  }
}

const char* CRegistry::GetValue(const char* name) {
  if (!m_key) return nullptr;
  DWORD type = REG_NONE;
  DWORD size = kBufferSize;
  if (RegQueryValueExA(m_key, name, &type, reinterpret_cast<BYTE*>(m_value), &size) != ERROR_SUCCESS ||
      type != REG_SZ || size > kBufferSize)
    return nullptr;
  // The search stays within the bytes stored, because a REG_SZ value need not carry a NUL. Of 256
  // bytes without one, nothing can be returned; a value of 0 bytes becomes an empty text below.
  if (std::memchr(m_value, '\0', size)) return m_value;
  if (size < kBufferSize) {  // stored without its NUL: it still fits
    m_value[size] = '\0';
    return m_value;
  }
  return nullptr;
}

BOOL CRegistry::SetValue(const char* name, const char* text) {
  if (!m_key || !text) return 0;
  const size_t length = std::strlen(text) + 1;
  // The API takes a 32-bit byte count, so a longer text is refused rather than cut by the cast.
  if (length > 0xFFFFFFFFu) return 0;
  return RegSetValueExA(m_key, name, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(length)) ==
         ERROR_SUCCESS;
}

BOOL CRegistry::DeleteValue(const char* name) {
  if (!m_key) return 0;
  return RegDeleteValueA(m_key, name) == ERROR_SUCCESS;
}

void CRegistry::CloseKey() {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
  // With the root gone OpenKey returns 0 until SetRoot supplies another.
  m_root = nullptr;
  m_path.clear();
  m_index = 0;
}

// ---------------------------------------------------------------------------
// CInterfaceList

namespace {
bool NameToIid(const std::string& name, IID& iid) {
  std::u16string wide;
  // A braced GUID has 38 characters: 32 digits, 4 hyphens and 2 braces. Other subkey names are
  // turned away before parsing.
  return cf::AnsiToWide(name, wide) && wide.size() == 38 && wide.front() == u'{' && cf::ParseGuid(wide, iid);
}
}  // namespace

CInterfaceList::CInterfaceList() {
  CRegistry registry(HKEY_CLASSES_ROOT);
  if (!registry.OpenKey("/Interface")) return;
  while (const char* entry = registry.Enum(0)) {
    if (entry[0] != '/') break;  // the values come after the subkeys
    IID iid;
    if (NameToIid(entry + 1, iid)) m_names.emplace_back(entry + 1);
  }
}

void CInterfaceList::SetObject(IUnknown* object) {
  m_object = object;
  m_current = -1;
}

// The position is raised before it is used, so it runs from -1 through the indexes to the count.
// With 3 names it ends at 3, where GetIid gives zeros and further calls return 0.
BOOL CInterfaceList::Next() {
  const long count = static_cast<long>(m_names.size());
  while (m_current < count) {
    if (++m_current >= count) return 0;
    IID iid;
    if (!NameToIid(m_names[static_cast<size_t>(m_current)], iid)) continue;
    if (!m_object) return 1;
    void* answer = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(iid, &answer)) && answer) {
      // QueryInterface added a reference for the answer; only its existence matters, so the
      // reference is given back at once.
      static_cast<IUnknown*>(answer)->Release();
      return 1;
    }
  }
  return 0;
}

IID* CInterfaceList::GetIid(IID* out) const {
  if (!out) return nullptr;
  *out = IID{};
  if (m_current >= 0 && static_cast<size_t>(m_current) < m_names.size()) NameToIid(m_names[static_cast<size_t>(m_current)], *out);
  return out;
}

void CInterfaceList::Clear() {
  m_names.clear();
  m_names.shrink_to_fit();
  // The object set stays in place; with no names left, Next returns 0.
  m_current = -1;
}
