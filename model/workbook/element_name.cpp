// Element and attribute names, interned once per process and shared.
#include "model/workbook/element_name.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win/text.h"

// Holds the text of one name with its split worked out once. An interned entry belongs to the
// table and is never freed; one that is not interned belongs to a single CXlsxName, which deletes
// it.
struct CXlsxName::Entry {
  std::u16string text;
  std::string utf8;
  size_t prefixLength = 0;  // characters before ':' (0 without a prefix)
  // Kept apart from prefixLength because a name such as ":c" has a colon but a prefix of length 0.
  bool hasPrefix = false;
  bool interned = false;
  bool declaration = false;  // xmlns or xmlns:p
};

namespace {

using NameEntry = CXlsxName::Entry;

// Beyond this many distinct names, further ones are owned by their holders
// rather than interned, so that no input can grow the table without bound.
constexpr size_t kMaxInternedNames = 1u << 16;

struct NameTable {
  std::mutex mutex;
  // Each key views the text inside its own entry, so an entry must stay alive and unchanged while
  // it is listed.
  std::unordered_map<std::u16string_view, NameEntry*> entries;
};

// Never destroyed: names may be held by objects that outlive the statics.
NameTable& Names() {
  static NameTable* table = new NameTable;
  return *table;
}

// For "x:c" the colon is at 1, so prefixLength is 1. The caller owns the result unless it puts it
// in the table.
NameEntry* MakeEntry(std::u16string_view text, bool interned) {
  auto* e = new NameEntry;
  e->text.assign(text);
  e->utf8 = cf::Utf16ToUtf8(text);
  const size_t colon = text.find(u':');
  e->hasPrefix = colon != std::u16string_view::npos;
  e->prefixLength = e->hasPrefix ? colon : 0;
  e->interned = interned;
  e->declaration = text == u"xmlns" || text.substr(0, 6) == u"xmlns:";
  return e;
}

inline size_t HashName(std::u16string_view text) {
  size_t h = 1469598103934665603ull;
  for (char16_t c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A small per-thread cache in front of the locked table: most names repeat.
constexpr size_t kNameCacheSize = 64;
// Holds interned entries only, so a cached pointer cannot dangle.
thread_local const NameEntry* tNameCache[kNameCacheSize];

const NameEntry* Intern(std::u16string_view text) {
  if (text.empty()) return nullptr;
  // The hash only picks one of 64 slots. Names that collide replace each other, and the text
  // comparison below rejects a wrong hit.
  const size_t slot = HashName(text) & (kNameCacheSize - 1);
  if (const NameEntry* e = tNameCache[slot]; e && e->text == text) return e;
  NameTable& table = Names();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.entries.find(text);
  if (it != table.entries.end()) {
    tNameCache[slot] = it->second;
    return it->second;
  }
  // Names already in the table are still found when it is full. The new entry stays out of the
  // cache because its holder will delete it.
  if (table.entries.size() >= kMaxInternedNames) return MakeEntry(text, false);
  NameEntry* e = MakeEntry(text, true);
  table.entries.emplace(std::u16string_view(e->text), e);
  tNameCache[slot] = e;
  return e;
}

}  // namespace

CXlsxName::CXlsxName(std::u16string_view text) : m_entry(Intern(text)) {}

// An entry that is not interned is duplicated, so that each holder deletes its own; an interned
// one is shared by pointer.
CXlsxName::CXlsxName(const CXlsxName& other)
    : m_entry(other.m_entry && !other.m_entry->interned ? MakeEntry(other.m_entry->text, false) : other.m_entry) {}

CXlsxName& CXlsxName::operator=(const CXlsxName& other) {
  if (this != &other) {
    // The swap hands the old entry to the temporary, whose destructor frees it if it was owned.
    CXlsxName copy(other);
    std::swap(m_entry, copy.m_entry);
  }
  return *this;
}

CXlsxName& CXlsxName::operator=(CXlsxName&& other) noexcept {
  if (this != &other) {
    if (m_entry && !m_entry->interned) delete m_entry;
    m_entry = std::exchange(other.m_entry, nullptr);
  }
  return *this;
}

CXlsxName::~CXlsxName() {
  if (m_entry && !m_entry->interned) delete m_entry;
}

// The view of an owned entry ends with its holder, so it must not be kept longer than the name.
std::u16string_view CXlsxName::View() const { return m_entry ? std::u16string_view(m_entry->text) : std::u16string_view(); }
std::string_view CXlsxName::Utf8() const { return m_entry ? std::string_view(m_entry->utf8) : std::string_view(); }

std::u16string_view CXlsxName::Prefix() const {
  if (!m_entry || !m_entry->hasPrefix) return {};
  return std::u16string_view(m_entry->text).substr(0, m_entry->prefixLength);
}

std::u16string_view CXlsxName::LocalName() const {
  if (!m_entry) return {};
  std::u16string_view t(m_entry->text);
  // For "x:c" this skips 1 + 1 characters and leaves "c".
  return m_entry->hasPrefix ? t.substr(m_entry->prefixLength + 1) : t;
}

bool CXlsxName::IsNamespaceDeclaration() const { return m_entry && m_entry->declaration; }

// "xmlns:p" gives "p". Both "xmlns" and a name that declares nothing give empty, so
// IsNamespaceDeclaration must tell them apart.
std::u16string_view CXlsxName::DeclaredPrefix() const {
  if (!IsNamespaceDeclaration()) return {};
  return m_entry->hasPrefix ? LocalName() : std::u16string_view();
}

bool CXlsxName::operator==(const CXlsxName& other) const {
  if (m_entry == other.m_entry) return true;
  if (!m_entry || !other.m_entry) return false;
  // Interned texts are unique, so two different pointers mean different names; text is compared
  // only when at least one entry is owned.
  if (m_entry->interned && other.m_entry->interned) return false;
  return m_entry->text == other.m_entry->text;
}
