// The element framework: value helpers, interned names, the sorted-array
// search, and CXlsxBase's reading, editing, copying and DOM write-back. The
// text write-back lives in text_writer.cpp.
#include "model/workbook/element_base.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "platform/win/text.h"
#include "platform/xml/binding_scope.h"

// ============================================================ Value helpers

namespace cf {

bool ReadFlag(const Bstr& field, bool schemaDefault) {
  bool value = schemaDefault;
  ParseXsdBoolean(field.View(), value);
  return value;
}

void WriteFlag(Bstr& field, bool value) { field = Bstr(value ? u"1" : u"0"); }

std::u16string EscapeLiteralEscapes(std::u16string_view text) {
  auto isHex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && isHex(text[i + 2]) &&
        isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_') {
      out += u"_x005F_";  // the underscore itself, escaped; "xHHHH_" follows as it is
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace cf

// ============================================================ Names

struct CXlsxName::Entry {
  std::u16string text;
  std::string utf8;
  size_t prefixLength = 0;  // characters before ':' (0 without a prefix)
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
  std::unordered_map<std::u16string_view, NameEntry*> entries;
};

// Never destroyed: names may be held by objects that outlive the statics.
NameTable& Names() {
  static NameTable* table = new NameTable;
  return *table;
}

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
thread_local const NameEntry* tNameCache[kNameCacheSize];

const NameEntry* Intern(std::u16string_view text) {
  if (text.empty()) return nullptr;
  const size_t slot = HashName(text) & (kNameCacheSize - 1);
  if (const NameEntry* e = tNameCache[slot]; e && e->text == text) return e;
  NameTable& table = Names();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.entries.find(text);
  if (it != table.entries.end()) {
    tNameCache[slot] = it->second;
    return it->second;
  }
  if (table.entries.size() >= kMaxInternedNames) return MakeEntry(text, false);
  NameEntry* e = MakeEntry(text, true);
  table.entries.emplace(std::u16string_view(e->text), e);
  tNameCache[slot] = e;
  return e;
}

}  // namespace

CXlsxName::CXlsxName(std::u16string_view text) : m_entry(Intern(text)) {}

CXlsxName::CXlsxName(const CXlsxName& other)
    : m_entry(other.m_entry && !other.m_entry->interned ? MakeEntry(other.m_entry->text, false) : other.m_entry) {}

CXlsxName& CXlsxName::operator=(const CXlsxName& other) {
  if (this != &other) {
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

std::u16string_view CXlsxName::View() const { return m_entry ? std::u16string_view(m_entry->text) : std::u16string_view(); }
std::string_view CXlsxName::Utf8() const { return m_entry ? std::string_view(m_entry->utf8) : std::string_view(); }

std::u16string_view CXlsxName::Prefix() const {
  if (!m_entry || !m_entry->hasPrefix) return {};
  return std::u16string_view(m_entry->text).substr(0, m_entry->prefixLength);
}

std::u16string_view CXlsxName::LocalName() const {
  if (!m_entry) return {};
  std::u16string_view t(m_entry->text);
  return m_entry->hasPrefix ? t.substr(m_entry->prefixLength + 1) : t;
}

bool CXlsxName::IsNamespaceDeclaration() const { return m_entry && m_entry->declaration; }

std::u16string_view CXlsxName::DeclaredPrefix() const {
  if (!IsNamespaceDeclaration()) return {};
  return m_entry->hasPrefix ? LocalName() : std::u16string_view();
}

bool CXlsxName::operator==(const CXlsxName& other) const {
  if (m_entry == other.m_entry) return true;
  if (!m_entry || !other.m_entry) return false;
  if (m_entry->interned && other.m_entry->interned) return false;
  return m_entry->text == other.m_entry->text;
}

// ============================================================ CSortArray

int CSortArray::Compare(const void* item, const void* key) const { return 0; }

int CSortArray::SearchPointers(const void* key, int mode, const void* const* items, size_t count) const {
  if (count < 1 || count > static_cast<size_t>(INT32_MAX)) return -1;
  const int n = static_cast<int>(count);
  int low = 0;
  int high = n;
  int middle = n / 2;
  bool found = false;
  while (middle != low) {
    const int c = Compare(items[middle], key);
    if (c == 0) {
      found = true;
      break;
    }
    if (c > 0) {
      high = middle;
    } else {
      low = middle;
    }
    middle = (low + high) / 2;
  }
  if (!found && Compare(items[middle], key) == 0) found = true;

  if (mode == kExact) return found ? middle : -1;
  if (mode == kFirstEqual && found) {
    // The first of the run of equal items, by bisection below `middle`.
    int lo = 0;
    int hi = middle;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (Compare(items[mid], key) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Insertion point: the first item that sorts after the key.
  int lo = 0;
  int hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Compare(items[mid], key) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < n ? lo : -1;
}

// ============================================================ CXlsxBase: entries

// A CDATA section, comment or processing instruction among the children. It
// keeps the DOM node it was read from, so that a write-back into the same
// document puts that very node back; another document gets a new one.
class CXlsxBase::MarkupEntry : public CXlsxBase {
 public:
  cf::xml::Node m_node;
};

namespace {

// Nesting depth of the readers on this thread.
thread_local int tReadDepth = 0;

struct DepthGuard {
  DepthGuard() { ++tReadDepth; }
  ~DepthGuard() { --tReadDepth; }
  bool Ok() const { return tReadDepth <= CXlsxBase::kMaxDepth; }
};

// The namespaces declared by the elements whose read is under way on this
// thread, so that binding an element's prefixed attributes costs a lookup
// each rather than a scan of every record above it (a file may carry
// thousands of attributes or declarations on one element).
struct ReadScope {
  const CXlsxBase* top = nullptr;        // the innermost element being read
  const cf::xml::Node* topNode = nullptr;  // its DOM node; null when it is read from the parser
  const CXlsxBase* outside = nullptr;  // the parent of the outermost one: asked for what the scope lacks
  cf::xml::BindingScope<char16_t> bindings;
  std::vector<std::unique_ptr<std::u16string>> texts;  // prefix and URI of each binding, which it views
  // Read from a DOM: the outermost element's node (alive while the scope
  // is), whose ancestors' declarations answer what the tree does not bind,
  // gathered once when first needed.
  const cf::xml::Node* domNode = nullptr;
  bool domGathered = false;
  std::unordered_map<std::u16string, std::u16string> domBindings;

  // The URI bound to `prefix` above the outermost node in the DOM.
  bool FindInDom(std::u16string_view prefix, std::u16string& uri) {
    if (!domGathered) {
      domGathered = true;
      for (cf::xml::Node n = domNode ? domNode->Parent() : cf::xml::Node(); n && n.Type() == cf::xml::NODE_ELEMENT;
           n = n.Parent()) {
        for (const cf::xml::Node& a : n.Attributes()) {
          const std::u16string name = a.Name();
          if (name == u"xmlns") domBindings.try_emplace(std::u16string(), a.Value());  // the nearest wins
          if (name.starts_with(u"xmlns:")) domBindings.try_emplace(name.substr(6), a.Value());
        }
      }
    }
    auto it = domBindings.find(std::u16string(prefix));
    if (it == domBindings.end()) return false;
    uri = it->second;
    return true;
  }
};

thread_local ReadScope* tReadScope = nullptr;

// One element's read in the scope: it joins the read under way when the
// element is a child of the one being read (read from a DOM, from a child
// node of that one's node), else it starts a scope of its own (a reader
// reading a detached element, or the top of a read).
class ReadLevel {
 public:
  // `node` is the element's DOM node when it is read from one.
  ReadLevel(const CXlsxBase* element, const CXlsxBase* parent, const cf::xml::Node* node = nullptr)
      : m_saved(tReadScope) {
    const bool joins = m_saved && parent && m_saved->top == parent &&
                       (!node || (m_saved->topNode && node->Parent() == *m_saved->topNode));
    if (joins) {
      m_scope = m_saved;
    } else {
      m_own.outside = parent;
      m_own.domNode = node;
      m_scope = &m_own;
      tReadScope = m_scope;
    }
    m_savedTop = m_scope->top;
    m_savedTopNode = m_scope->topNode;
    m_mark = m_scope->bindings.Mark();
    m_textMark = m_scope->texts.size();
    m_scope->top = element;
    m_scope->topNode = node;
  }
  ~ReadLevel() {
    m_scope->bindings.Unwind(m_mark);
    m_scope->texts.resize(m_textMark);
    m_scope->top = m_savedTop;
    m_scope->topNode = m_savedTopNode;
    tReadScope = m_saved;
  }
  ReadLevel(const ReadLevel&) = delete;
  ReadLevel& operator=(const ReadLevel&) = delete;

  // Binds the declarations among the element's records (the first of a
  // prefix wins, as a walk over the records finds it).
  void Declare(const std::vector<ElementAttribute>& records) {
    for (const ElementAttribute& a : records) {
      if (!a.name.IsNamespaceDeclaration()) continue;
      const std::u16string_view prefix = a.name.DeclaredPrefix();
      if (m_scope->bindings.BoundSince(prefix, m_mark)) continue;
      auto& text = m_scope->texts.emplace_back(std::make_unique<std::u16string>(prefix));
      text->append(a.Value());
      const std::u16string_view both(*text);
      m_scope->bindings.Bind(both.substr(0, prefix.size()), both.substr(prefix.size()));
    }
  }

 private:
  ReadScope* m_saved;
  ReadScope m_own;  // used when the element starts a scope; empty costs no allocation
  ReadScope* m_scope = nullptr;
  const CXlsxBase* m_savedTop = nullptr;
  const cf::xml::Node* m_savedTopNode = nullptr;
  size_t m_mark = 0;
  size_t m_textMark = 0;
};

// The namespace of `prefix` for the element being read (the scope's
// innermost): bound in the tree (by the elements being read, then those
// above them), else, for an element read from a DOM, by the DOM above the
// node the read started at. False when none binds it.
bool FindNamespaceInRead(const CXlsxBase& element, std::u16string_view prefix, std::u16string& uri) {
  ReadScope* scope = tReadScope;
  if (!scope || scope->top != &element || prefix == u"xml") return element.FindNamespace(prefix, uri);
  if (const std::u16string_view* bound = scope->bindings.Find(prefix)) {
    uri.assign(*bound);
    return true;
  }
  if (scope->outside && scope->outside->FindNamespace(prefix, uri)) return true;
  uri.clear();
  return scope->topNode && scope->FindInDom(prefix, uri);
}

bool IsWhitespaceOnly(std::u16string_view t) {
  for (char16_t c : t) {
    if (!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')) return false;
  }
  return true;
}

// Does the name match a table entry's element name: the same name, or the
// same local name with the parent's own prefix (a file that prefixes the
// main namespace)?
bool ElementNameMatches(std::u16string_view name, std::u16string_view wanted, std::u16string_view parentPrefix) {
  if (name == wanted) return true;
  if (parentPrefix.empty()) return false;
  return name.size() == parentPrefix.size() + 1 + wanted.size() && name.substr(0, parentPrefix.size()) == parentPrefix &&
         name[parentPrefix.size()] == u':' && name.substr(parentPrefix.size() + 1) == wanted;
}

// The namespace a prefix is bound to at a DOM element, from the xmlns
// attributes of it and its ancestors.
bool LookupDomNamespace(const cf::xml::Node& start, std::u16string_view prefix, std::u16string& uri) {
  const std::u16string attr = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + std::u16string(prefix);
  for (cf::xml::Node n = start; n && n.Type() == cf::xml::NODE_ELEMENT; n = n.Parent()) {
    if (n.GetAttribute(attr, uri) == S_OK) return true;
  }
  uri.clear();
  return false;
}

// The default namespace in scope at a DOM element: the nearest xmlns
// declaration, or the namespace of the nearest unprefixed element (made
// with its namespace, so the serializer declares it there); empty for none.
void DefaultNamespaceAt(const cf::xml::Node& start, std::u16string& uri) {
  for (cf::xml::Node n = start; n && n.Type() == cf::xml::NODE_ELEMENT; n = n.Parent()) {
    if (n.GetAttribute(u"xmlns", uri) == S_OK) return;
    if (n.Prefix().empty()) {
      uri = n.NamespaceUri();
      return;
    }
  }
  uri.clear();
}

}  // namespace

std::u16string cf::ChildName(const CXlsxBase& parent, std::u16string_view local) {
  const std::u16string_view prefix = parent.GetName().Prefix();
  std::u16string name;
  if (!prefix.empty()) {
    name.assign(prefix);
    name.push_back(u':');
  }
  name.append(local);
  return name;
}

std::u16string_view cf::LocalName(std::u16string_view qualifiedName) {
  const size_t colon = qualifiedName.find(u':');
  return colon == std::u16string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

CXlsxBase::CXlsxBase(const cf::xml::Node& node, CXlsxBase* parent) : m_parent(parent) { SetNameFromNode(node); }

CXlsxBase::CXlsxBase(const XmlToken& token, CXlsxBase* parent) : m_parent(parent) {
  if (token.IsTag() && token.GetNameLength() > 0) SetName(token.GetNameText());
}

CXlsxBase::~CXlsxBase() {
  for (CXlsxBase* t : m_typed) delete t;
  for (const Slot& s : m_children) {
    if (s.owned) delete s.element;
  }
}

void CXlsxBase::Init() {
  m_dirty = 0;
  m_flags = 0;
  m_parent = nullptr;
}

void CXlsxBase::SetParent(CXlsxBase* parent, std::u16string_view name) {
  m_parent = parent;
  if (!name.empty()) SetName(name);
}

CXlsxBase* CXlsxBase::GetRoot() {
  CXlsxBase* e = this;
  while (e->m_parent) e = e->m_parent;
  return e;
}

void CXlsxBase::SetName(std::u16string_view name) { m_name = CXlsxName(name); }

void CXlsxBase::SetNameFromNode(const cf::xml::Node& node) {
  if (node) SetName(node.Name());
}

void CXlsxBase::SetNameFromParser(const CQorXml& parser) {
  const XmlToken& t = parser.GetToken();
  if (t.IsTag() && t.GetNameLength() > 0) SetName(t.GetNameText());
}

bool CXlsxBase::NameIs(std::u16string_view name) const {
  if (m_kind != kElement || name.empty()) return false;
  if (m_name == name) return true;
  return name.find(u':') == std::u16string_view::npos && m_name.LocalName() == name;
}

// ============================================================ Text

void CXlsxBase::SetText(std::u16string_view text) {
  PutText(text);
  SetDirty();
}

std::u16string CXlsxBase::GetTextContent() const {
  std::u16string out(m_text);
  for (const Slot& s : m_children) {
    if (s.element->m_kind == kTextNode || s.element->m_kind == kCData) out += s.element->m_text;
  }
  return out;
}

// ============================================================ Attributes

const ElementAttribute* CXlsxBase::GetAttributeRecord(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_attributes.size()) return nullptr;
  return &m_attributes[static_cast<size_t>(index)];
}

int CXlsxBase::FindAttribute(std::u16string_view name) const {
  for (size_t i = 0; i < m_attributes.size(); ++i) {
    if (m_attributes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::u16string_view CXlsxBase::GetAttribute(std::u16string_view name) const {
  const int i = FindAttribute(name);
  return i < 0 ? std::u16string_view() : m_attributes[static_cast<size_t>(i)].Value();
}

int CXlsxBase::SetAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field, int replace,
                            int position) {
  if (name.empty()) return 0;
  const int i = FindAttribute(name);
  if (i >= 0) {
    ElementAttribute& rec = m_attributes[static_cast<size_t>(i)];
    if (field) {
      // A member that takes the place of an attribute written empty (a
      // copy's member re-bound to the copied record) goes on writing it
      // while it stays as it is now.
      const bool writtenEmpty = rec.IsWritten() && rec.Value().empty();
      rec.field = field;
      rec.value = cf::Bstr();
      rec.readEmpty = nullptr;
      if (writtenEmpty) rec.NoteRead();
    } else if (rec.field) {
      *rec.field = cf::Bstr(value);
      rec.readEmpty = nullptr;
    } else {
      rec.SetValue(value);
    }
    return 1;
  }
  ElementAttribute rec;
  rec.name = CXlsxName(name);
  if (!field) rec.SetValue(value);
  rec.field = field;
  if (position >= 0 && static_cast<size_t>(position) < m_attributes.size()) {
    m_attributes.insert(m_attributes.begin() + position, std::move(rec));
  } else {
    m_attributes.push_back(std::move(rec));
  }
  return 1;
}

int CXlsxBase::BindReadAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field) {
  if (!field) return SetAttribute(name, value, nullptr);
  if (name.empty()) return 0;
  *field = cf::Bstr(value);
  SetAttribute(name, {}, field);
  m_attributes[static_cast<size_t>(FindAttribute(name))].NoteRead();
  return 1;
}

int CXlsxBase::SetAttributeValue(std::u16string_view name, std::u16string_view value) {
  if (value.empty()) {
    const int i = FindAttribute(name);
    if (i >= 0 && !m_attributes[static_cast<size_t>(i)].field) {
      RemoveAttribute(name);
      return 1;
    }
  }
  const int r = SetAttribute(name, value, nullptr, 1, -1);
  if (r) SetDirty();
  return r;
}

int CXlsxBase::RemoveAttribute(std::u16string_view name) {
  const int i = FindAttribute(name);
  if (i < 0) return 0;
  m_attributes.erase(m_attributes.begin() + i);
  SetDirty();
  return 1;
}

bool CXlsxBase::FindNamespace(std::u16string_view prefix, std::u16string& uri) const {
  if (prefix == u"xml") {
    uri = kXmlNamespaceUri;
    return true;
  }
  for (const CXlsxBase* e = this; e; e = e->m_parent) {
    for (const ElementAttribute& a : e->m_attributes) {
      if (a.name.IsNamespaceDeclaration() && a.name.DeclaredPrefix() == prefix) {
        uri.assign(a.Value());
        return true;
      }
    }
  }
  uri.clear();
  return false;
}

std::u16string CXlsxBase::LookupNamespace(std::u16string_view prefix) const {
  std::u16string uri;
  FindNamespace(prefix, uri);
  return uri;
}

bool CXlsxBase::FindPrefixOf(std::u16string_view uri, std::u16string& prefix) const {
  for (const CXlsxBase* e = this; e; e = e->m_parent) {
    for (const ElementAttribute& a : e->m_attributes) {
      if (a.name.IsNamespaceDeclaration() && a.Value() == uri) {
        // The prefix must still mean this namespace here (not re-bound below).
        std::u16string bound;
        if (FindNamespace(a.name.DeclaredPrefix(), bound) && bound == uri) {
          prefix.assign(a.name.DeclaredPrefix());
          return true;
        }
      }
    }
  }
  prefix.clear();
  return false;
}

int CXlsxBase::DeclareNamespace(std::u16string_view prefix, std::u16string_view uri) {
  std::u16string bound;
  if (FindNamespace(prefix, bound)) return bound == uri ? 1 : 0;
  const std::u16string name = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + std::u16string(prefix);
  // Declarations go in front of the other attributes, as files write them.
  int position = 0;
  while (position < static_cast<int>(m_attributes.size()) &&
         m_attributes[static_cast<size_t>(position)].name.IsNamespaceDeclaration())
    ++position;
  SetAttribute(name, uri, nullptr, 1, position);
  SetDirty();
  return 1;
}

// ============================================================ Ordered children

int CXlsxBase::InsertSlot(Slot slot, int position, int after) {
  const int n = static_cast<int>(m_children.size());
  int at = position;
  if (at >= 0 && after) ++at;
  if (at < 0 || at >= n) at = n;
  m_children.insert(m_children.begin() + at, slot);
  if (m_typedAt >= 0 && at < m_typedAt) ++m_typedAt;
  // A dirty element put into a clean one keeps the ancestors' marks true.
  if (slot.element->m_dirty && !m_dirty) SetDirty();
  return at;
}

void CXlsxBase::EraseSlot(size_t index) {
  m_children.erase(m_children.begin() + static_cast<ptrdiff_t>(index));
  if (m_typedAt > static_cast<int>(index)) --m_typedAt;
}

CXlsxBase* CXlsxBase::GetChildEntry(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  return m_children[static_cast<size_t>(index)].element;
}

bool CXlsxBase::IsPlaceholderAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return false;
  return !m_children[static_cast<size_t>(index)].owned;
}

int CXlsxBase::AddChild(CXlsxBase* typedChild, int position, int after) {
  if (!typedChild || typedChild == this) return 0;
  InsertSlot({typedChild, false}, position, after);
  return 1;
}

int CXlsxBase::AddChild(const cf::xml::Node& node, CXlsxBase* typedChild, int position, int after) {
  if (typedChild) return AddChild(typedChild, position, after);
  auto generic = std::make_unique<CXlsxBase>();
  generic->m_parent = this;
  const int ok = generic->ReadGeneric(node);
  AdoptChild(std::move(generic), position, after);
  return ok;
}

int CXlsxBase::AddChildFromParser(CQorXml& parser, CXlsxBase* typedChild, int position, int after) {
  if (typedChild) return AddChild(typedChild, position, after);
  auto generic = std::make_unique<CXlsxBase>();
  generic->m_parent = this;
  const int ok = generic->ReadFromParser(parser);
  AdoptChild(std::move(generic), position, after);
  return ok;
}

CXlsxBase* CXlsxBase::AdoptChild(std::unique_ptr<CXlsxBase> child, int position, int after) {
  if (!child) return nullptr;
  CXlsxBase* raw = child.release();
  raw->m_parent = this;
  InsertSlot({raw, true}, position, after);
  return raw;
}

CXlsxBase* CXlsxBase::AddNewChild(std::u16string_view name) {
  auto child = std::make_unique<CXlsxBase>();
  child->SetName(name);
  CXlsxBase* raw = AdoptChild(std::move(child));
  SetDirty();
  return raw;
}

int CXlsxBase::FindChild(std::u16string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].element->NameIs(name)) return static_cast<int>(i);
  }
  return -1;
}

int CXlsxBase::FindChild(std::span<const std::u16string_view> names) const {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CXlsxBase* e = m_children[i].element;
    for (std::u16string_view n : names) {
      if (e->NameIs(n)) return static_cast<int>(i);
    }
  }
  return -1;
}

int CXlsxBase::FindChild(std::initializer_list<std::u16string_view> names) const {
  return FindChild(std::span<const std::u16string_view>(names.begin(), names.size()));
}

int CXlsxBase::IndexOfChildEntry(const CXlsxBase* child) const {
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].element == child) return static_cast<int>(i);
  }
  return -1;
}

int CXlsxBase::RemoveChildAt(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return 0;
  const Slot s = m_children[static_cast<size_t>(index)];
  EraseSlot(static_cast<size_t>(index));
  if (s.owned) delete s.element;
  if (markDirty) SetDirty();
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::DetachChildAt(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  const Slot s = m_children[static_cast<size_t>(index)];
  if (!s.owned) return nullptr;
  EraseSlot(static_cast<size_t>(index));
  s.element->m_parent = nullptr;
  if (markDirty) SetDirty();
  return std::unique_ptr<CXlsxBase>(s.element);
}

CXlsxBase* CXlsxBase::ReplaceChildAt(int index, std::unique_ptr<CXlsxBase> child) {
  if (!child || index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  Slot& s = m_children[static_cast<size_t>(index)];
  if (s.owned) delete s.element;
  s.element = child.release();
  s.owned = true;
  s.element->m_parent = this;
  SetDirty();
  return s.element;
}

int CXlsxBase::RemoveChildObject(const CXlsxBase* child) {
  if (!child) return 0;
  const int i = IndexOfChildEntry(child);
  if (i >= 0) return RemoveChildAt(i);
  for (size_t t = 0; t < m_typed.size(); ++t) {
    if (m_typed[t] == child) return RemoveChildren(static_cast<int>(t), 1);
  }
  return 0;
}

// ============================================================ Typed children

CXlsxBase* CXlsxBase::GetChild(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return nullptr;
  return m_typed[static_cast<size_t>(index)];
}

int CXlsxBase::InsertAt(std::unique_ptr<CXlsxBase> element, int index) {
  if (!element) return -1;
  CXlsxBase* raw = element.release();
  raw->m_parent = this;
  const int at = CSortArray::InsertAt(raw, index, m_typed);
  if (raw->m_dirty && !m_dirty) SetDirty();
  return at;
}

int CXlsxBase::InsertSorted(std::unique_ptr<CXlsxBase> element) {
  if (!element) return -1;
  const int at = Search(element.get(), kInsertion, m_typed);
  return InsertAt(std::move(element), at);
}

int CXlsxBase::RemoveChildren(int start, int count, int markDirty) {
  if (start < 0) return 0;
  if (count < 1) return 1;
  const size_t s = static_cast<size_t>(start);
  const size_t c = static_cast<size_t>(count);
  if (s > m_typed.size() || c > m_typed.size() - s) return 0;
  for (size_t i = s; i < s + c; ++i) delete m_typed[i];
  m_typed.erase(m_typed.begin() + static_cast<ptrdiff_t>(s), m_typed.begin() + static_cast<ptrdiff_t>(s + c));
  if (markDirty) SetDirty();
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::DetachChild(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return nullptr;
  CXlsxBase* raw = m_typed[static_cast<size_t>(index)];
  m_typed.erase(m_typed.begin() + index);
  raw->m_parent = nullptr;
  if (markDirty) SetDirty();
  return std::unique_ptr<CXlsxBase>(raw);
}

CXlsxBase* CXlsxBase::KeepFirstChild(std::u16string_view name) {
  for (size_t i = 0; i < m_typed.size(); ++i) {
    if (!m_typed[i]->NameIs(name)) continue;
    size_t end = i + 1;
    while (end < m_typed.size() && m_typed[end]->NameIs(name)) ++end;
    for (size_t k = i + 1; k < end; ++k) delete m_typed[k];
    m_typed.erase(m_typed.begin() + static_cast<ptrdiff_t>(i + 1), m_typed.begin() + static_cast<ptrdiff_t>(end));
    SetDirty();
    return m_typed[i];
  }
  return nullptr;
}

int CXlsxBase::IsNotAfter(const void* key, int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return 0;
  return Compare(m_typed[static_cast<size_t>(index)], key) >= 0 ? 1 : 0;
}

// ============================================================ State and copies

void CXlsxBase::SetDirty() {
  m_dirty = 1;
  for (CXlsxBase* p = m_parent; p && !p->m_dirty; p = p->m_parent) p->m_dirty = 1;
}

void CXlsxBase::SetDirtyTree() {
  m_dirty = 1;
  for (const Slot& s : m_children) s.element->SetDirtyTree();
  for (CXlsxBase* t : m_typed) t->SetDirtyTree();
  MarkHeldChildrenDirty();
  for (CXlsxBase* p = m_parent; p && !p->m_dirty; p = p->m_parent) p->m_dirty = 1;
}

void CXlsxBase::CopyRecordsFrom(const CXlsxBase& source) {
  m_attributes.clear();
  m_attributes.reserve(source.m_attributes.size());
  for (const ElementAttribute& a : source.m_attributes) {
    ElementAttribute rec;
    rec.name = a.name;
    // The copy writes what the source writes: an empty member only while
    // it is still the text read.
    if (a.IsWritten()) rec.SetValue(a.Value());
    m_attributes.push_back(std::move(rec));
  }
}

int CXlsxBase::CopyFrom(const CXlsxBase& source) {
  if (&source == this) return 1;
  m_dirty = source.m_dirty;
  m_kind = source.m_kind;
  m_read = source.m_read;
  m_name = source.m_name;
  m_text = source.m_text;
  CopyRecordsFrom(source);
  for (const Slot& s : m_children) {
    if (s.owned) delete s.element;
  }
  m_children.clear();
  m_children.reserve(source.m_children.size());
  for (const Slot& s : source.m_children) {
    std::unique_ptr<CXlsxBase> copy = s.element->CloneGeneric();
    copy->m_parent = this;
    m_children.push_back({copy.release(), true});
  }
  m_typedAt = source.m_typedAt;
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::CloneGeneric() const {
  auto c = std::make_unique<CXlsxBase>();
  c->m_kind = m_kind;
  c->m_read = m_read;
  c->m_name = m_name;
  c->m_text = m_text;
  c->m_dirty = m_dirty;
  // The typed children become generic ones, so only an element that is
  // left out now stays left out.
  c->m_flags = IsSkipped(this) ? kOmitWhenEmpty : 0;
  c->CopyRecordsFrom(*this);
  const size_t n = m_children.size();
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  c->m_children.reserve(n + m_typed.size());
  auto addTyped = [&] {
    for (const CXlsxBase* t : m_typed) {
      std::unique_ptr<CXlsxBase> copy = t->CloneGeneric();
      copy->m_parent = c.get();
      c->m_children.push_back({copy.release(), true});
    }
    CloneHeldChildren(*c);
  };
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt) addTyped();
    std::unique_ptr<CXlsxBase> copy = m_children[i].element->CloneGeneric();
    copy->m_parent = c.get();
    c->m_children.push_back({copy.release(), true});
  }
  if (typedAt == n) addTyped();
  return c;
}

// ============================================================ Reading

int CXlsxBase::GetElementData(const cf::xml::Node& node) { return ReadElement(node, {}); }

int CXlsxBase::ReadFromParser(CQorXml& parser) { return ReadElement(parser, {}); }

int CXlsxBase::ReadGeneric(const cf::xml::Node& node) { return ReadElement(node, {}); }

const CXlsxField* CXlsxBase::MatchChild(std::span<const CXlsxField> fields, std::u16string_view name) const {
  const std::u16string_view parentPrefix = m_name.Prefix();
  for (const CXlsxField& f : fields) {
    if (f.kind == CXlsxField::kAttribute) continue;
    if (ElementNameMatches(name, f.name, parentPrefix)) {
      if (f.kind == CXlsxField::kMember && f.get(const_cast<CXlsxBase*>(this))) return nullptr;  // only the first is typed
      return &f;
    }
  }
  return nullptr;
}

cf::Bstr* CXlsxBase::MatchPlainAttribute(std::span<const CXlsxField> fields, std::u16string_view name) {
  for (const CXlsxField& f : fields) {
    if (f.kind == CXlsxField::kAttribute && f.namespaceUri.empty() && f.name == name) return f.attribute(this);
  }
  return nullptr;
}

void CXlsxBase::BindNamespacedAttributes(std::span<const CXlsxField> fields) {
  bool any = false;
  for (const CXlsxField& f : fields) any = any || (f.kind == CXlsxField::kAttribute && !f.namespaceUri.empty());
  if (!any) return;
  // After every declaration of the element is recorded, since one may
  // follow the attribute that uses it. Members already bound are listed
  // once (a class has a handful), and each prefix is looked up once.
  std::vector<const cf::Bstr*> taken;
  for (const ElementAttribute& a : m_attributes) {
    if (a.field) taken.push_back(a.field);
  }
  struct Known {
    bool bound;
    std::u16string uri;
  };
  std::unordered_map<std::u16string_view, Known> prefixes;  // views into the records' names
  for (ElementAttribute& rec : m_attributes) {
    const std::u16string_view prefix = rec.name.Prefix();
    if (rec.field || prefix.empty() || rec.name.IsNamespaceDeclaration()) continue;
    auto [at, isNew] = prefixes.try_emplace(prefix);
    Known& known = at->second;
    if (isNew) known.bound = FindNamespaceInRead(*this, prefix, known.uri);
    if (!known.bound) continue;
    for (const CXlsxField& f : fields) {
      if (f.kind != CXlsxField::kAttribute || f.namespaceUri.empty()) continue;
      if (rec.name.LocalName() != f.name || known.uri != f.namespaceUri) continue;
      cf::Bstr* field = f.attribute(this);
      if (std::find(taken.begin(), taken.end(), field) != taken.end()) break;
      taken.push_back(field);
      *field = std::move(rec.value);
      rec.value = cf::Bstr();
      rec.field = field;
      rec.NoteRead();
      break;
    }
  }
}

void CXlsxBase::AddReadAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field) {
  if (field) {
    // A member is bound once: a second attribute meaning the same would be
    // written twice.
    for (const ElementAttribute& a : m_attributes) {
      if (a.field == field) {
        field = nullptr;
        break;
      }
    }
  }
  if (field) *field = cf::Bstr(value);
  ElementAttribute& rec = m_attributes.emplace_back();
  rec.name = CXlsxName(name);
  if (!field) rec.SetValue(value);
  rec.field = field;
  rec.NoteRead();
}

// Reading into an element that already has the record: the read text
// replaces the one there, as SetAttribute does, and counts as read.
void CXlsxBase::RereadAttribute(std::u16string_view name, std::u16string_view value) {
  SetAttribute(name, value, nullptr);
  const int i = FindAttribute(name);
  if (i >= 0) m_attributes[static_cast<size_t>(i)].NoteRead();
}

void CXlsxBase::NoteTypedRead() {
  if (m_typed.empty()) m_typedAt = static_cast<int>(m_children.size());
}

int CXlsxBase::ReadElement(const cf::xml::Node& node, std::span<const CXlsxField> fields) {
  DepthGuard depth;
  if (!depth.Ok() || !node || node.Type() != cf::xml::NODE_ELEMENT) return 0;
  ReadLevel level(this, m_parent, &node);
  if (m_name.IsEmpty()) SetNameFromNode(node);
  m_read = 1;
  const bool hadRecords = !m_attributes.empty();
  const std::vector<cf::xml::Node> attributes = node.Attributes();
  m_attributes.reserve(m_attributes.size() + attributes.size());
  for (const cf::xml::Node& a : attributes) {
    const std::u16string name = a.Name();
    const std::u16string value = a.Value();
    if (hadRecords && FindAttribute(name) >= 0) {
      RereadAttribute(name, value);
      continue;
    }
    AddReadAttribute(name, value, MatchPlainAttribute(fields, name));
  }
  level.Declare(m_attributes);
  BindNamespacedAttributes(fields);
  const int ok = ReadDomChildren(node, fields);
  if (m_typedAt >= static_cast<int>(m_children.size())) m_typedAt = -1;
  return ok;
}

int CXlsxBase::ReadDomChildren(const cf::xml::Node& node, std::span<const CXlsxField> fields) {
  const std::vector<cf::xml::Node> kids = node.Children();
  if (kids.empty()) return 1;
  // Content that is only text (CDATA sections included) is the element's own
  // text, as the pull parser reads it too.
  bool textOnly = m_children.empty() && m_typed.empty();
  for (size_t i = 0; textOnly && i < kids.size(); ++i) {
    const LONG type = kids[i].Type();
    textOnly = type == cf::xml::NODE_TEXT || type == cf::xml::NODE_CDATA_SECTION;
  }
  if (textOnly) {
    std::u16string text;
    for (const cf::xml::Node& k : kids) text += k.Value();
    PutText(text);
    return 1;
  }
  for (const cf::xml::Node& k : kids) {
    switch (k.Type()) {
      case cf::xml::NODE_ELEMENT: {
        const std::u16string name = k.Name();
        const CXlsxField* f = fields.empty() ? nullptr : MatchChild(fields, name);
        if (!f) {
          auto generic = std::make_unique<CXlsxBase>();
          generic->m_parent = this;
          generic->SetName(name);
          const int ok = generic->ReadElement(k, {});
          AdoptChild(std::move(generic));
          if (!ok) return 0;
          break;
        }
        std::unique_ptr<CXlsxBase> child(f->create());
        child->m_parent = this;
        const int ok = child->GetElementData(k);
        PlaceReadChild(*f, std::move(child));
        if (!ok) return 0;
        break;
      }
      case cf::xml::NODE_TEXT: {
        auto t = std::make_unique<CXlsxBase>();
        t->m_kind = kTextNode;
        t->PutText(k.Value());
        AdoptChild(std::move(t));
        break;
      }
      case cf::xml::NODE_CDATA_SECTION:
      case cf::xml::NODE_COMMENT:
      case cf::xml::NODE_PROCESSING_INSTRUCTION: {
        auto m = std::make_unique<MarkupEntry>();
        const LONG type = k.Type();
        m->m_kind = type == cf::xml::NODE_CDATA_SECTION ? kCData : type == cf::xml::NODE_COMMENT ? kComment
                                                                                                 : kProcessingInstruction;
        if (m->m_kind == kProcessingInstruction) m->SetName(k.Name());
        m->PutText(k.Value());
        m->m_node = k;
        AdoptChild(std::move(m));
        break;
      }
      default:
        break;
    }
  }
  return 1;
}

bool CXlsxBase::InPreserveScope() const {
  for (const CXlsxBase* e = this; e; e = e->m_parent) {
    const int i = e->FindAttribute(u"xml:space");
    if (i >= 0) return e->m_attributes[static_cast<size_t>(i)].Value() == u"preserve";
  }
  return false;
}

bool CXlsxBase::IsLayoutSpace(const XmlToken& token) const {
  // As the DOM reads it: whitespace-only text outside xml:space="preserve" is
  // layout, unless it is a CDATA section or (decided at the element's end)
  // the element's only content.
  if (!IsWhitespaceOnly(token.GetNameText())) return false;
  if (token.GetFlags() & XmlToken::kHasMarkup) {
    const std::string_view raw(token.GetStart(), token.GetLength());
    if (raw.find("<![CDATA[") != std::string_view::npos) return false;
  }
  return !InPreserveScope();
}

void CXlsxBase::KeepLoneSpace(const std::u16string& space, int textTokens) {
  if (textTokens == 1 && !space.empty() && m_children.empty() && m_typed.empty() && m_text.empty()) PutText(space);
}

void CXlsxBase::TakeParserText(const XmlToken& token, std::u16string& space, int& textTokens) {
  ++textTokens;
  if (IsLayoutSpace(token)) {
    space = token.GetNameText();  // kept only if it turns out to be the only content
  } else {
    AddParserText(token);
  }
}

void CXlsxBase::AddParserText(const XmlToken& token) {
  const std::u16string& text = token.GetNameText();
  if (m_children.empty() && m_text.empty() && m_typed.empty()) {
    PutText(text);
    return;
  }
  auto t = std::make_unique<CXlsxBase>();
  t->m_kind = kTextNode;
  t->PutText(text);
  AdoptChild(std::move(t));
}

int CXlsxBase::ReadParserChild(CQorXml& parser, std::span<const CXlsxField> fields) {
  // An element read so far as a single text now has more content: the text
  // becomes the first entry so that the order stays.
  if (!m_text.empty() && m_children.empty() && m_typed.empty()) {
    auto t = std::make_unique<CXlsxBase>();
    t->m_kind = kTextNode;
    t->m_text = std::move(m_text);
    m_text.clear();
    AdoptChild(std::move(t));
  }
  const XmlToken& tag = parser.GetToken();
  const std::u16string& name = tag.GetNameText();
  const CXlsxField* f = fields.empty() ? nullptr : MatchChild(fields, name);
  int ok;
  if (!f) {
    auto generic = std::make_unique<CXlsxBase>();
    generic->m_parent = this;
    ok = generic->ReadElement(parser, {});
    AdoptChild(std::move(generic));
    return ok;
  }
  std::unique_ptr<CXlsxBase> child(f->create());
  child->m_parent = this;
  ok = child->ReadFromParser(parser);
  PlaceReadChild(*f, std::move(child));
  return ok;
}

void CXlsxBase::PlaceReadChild(const CXlsxField& f, std::unique_ptr<CXlsxBase> child) {
  CXlsxBase* raw = child.get();
  if (f.kind == CXlsxField::kMember) {
    f.store(this, raw);
    AdoptChild(std::move(child));
  } else if (f.kind == CXlsxField::kTyped) {
    NoteTypedRead();
    m_typed.push_back(child.release());
  } else {
    f.store(this, child.release());
    InsertSlot({raw, false}, -1, 0);
  }
}

int CXlsxBase::ReadElement(CQorXml& parser, std::span<const CXlsxField> fields) {
  DepthGuard depth;
  const XmlToken& tag = parser.GetToken();
  if (!depth.Ok() || !tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  ReadLevel level(this, m_parent);
  if (m_name.IsEmpty()) SetNameFromParser(parser);
  m_read = 1;
  const bool hadRecords = !m_attributes.empty();
  const uint32_t count = tag.GetAttributeCount();
  m_attributes.reserve(m_attributes.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!parser.GetAttribute(static_cast<int>(i))) return 0;
    const std::u16string_view name = parser.GetAttributeName();
    const std::u16string_view value = parser.GetAttributeValue();
    if (hadRecords && FindAttribute(name) >= 0) {
      RereadAttribute(name, value);
      continue;
    }
    AddReadAttribute(name, value, MatchPlainAttribute(fields, name));
  }
  level.Declare(m_attributes);
  BindNamespacedAttributes(fields);
  if (tag.GetKind() == XmlToken::kEmptyTag) return 1;
  const int32_t childDepth = tag.GetDepth() + 1;
  int ok = 1;
  std::u16string space;
  int textTokens = 0;
  while (parser.NextChild(childDepth, nullptr)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsText()) {
      TakeParserText(t, space, textTokens);
      continue;
    }
    if (!ReadParserChild(parser, fields)) ok = 0;
    // A reader that left part of its element unread must not end this one.
    while (parser.ReadNext(1)) {
      if (parser.GetToken().GetDepth() <= childDepth) {
        parser.PushBack();
        break;
      }
    }
    if (!ok) break;
  }
  KeepLoneSpace(space, textTokens);
  if (m_typedAt >= static_cast<int>(m_children.size())) m_typedAt = -1;
  if (parser.Failed()) return 0;
  return ok;
}

int CXlsxBase::ReadChildrenFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  if (tag.GetKind() == XmlToken::kEmptyTag) return 1;
  DepthGuard depth;
  if (!depth.Ok()) return 0;
  const int32_t childDepth = tag.GetDepth() + 1;
  int ok = 1;
  std::u16string space;
  int textTokens = 0;
  while (ok && parser.NextChild(childDepth, nullptr)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsText()) {
      TakeParserText(t, space, textTokens);
      continue;
    }
    ok = ReadParserChild(parser, {});
  }
  KeepLoneSpace(space, textTokens);
  return parser.Failed() ? 0 : ok;
}

// ============================================================ DOM write-back

int CXlsxBase::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) { return WriteToNode(part, element); }

cf::xml::Node CXlsxBase::CreateDomElement(CXmlsEntry* part, const cf::xml::Node& context) const {
  if (!part || m_name.IsEmpty()) return {};
  const std::u16string_view prefix = m_name.Prefix();
  std::u16string uri;
  if (FindNamespace(prefix, uri)) {
    // bound in the tree: as written
  } else if (prefix.empty()) {
    // No default namespace in the tree: one read so was read in none.
    if (!m_read) DefaultNamespaceAt(context ? context : part->GetRoot(), uri);
  } else if (!LookupDomNamespace(context, prefix, uri)) {
    if (prefix == u"a") {
      uri = kDrawingMainNamespaceUri;
    } else if (prefix == u"c") {
      uri = kDrawingChartNamespaceUri;
    } else {
      uri = part->GetNamespace();
    }
  }
  cf::xml::Document doc = part->GetDocument();
  if (!doc) return {};
  return doc.CreateElement(m_name.View(), uri);
}

int CXlsxBase::SyncDomAttributes(const cf::xml::Node& target) const {
  cf::xml::Node element = target;
  const std::vector<cf::xml::Node> existing = element.Attributes();
  // Into an existing element the records are the truth: what no record
  // carries (or only an emptied one) goes.
  for (const cf::xml::Node& a : existing) {
    const std::u16string name = a.Name();
    const int i = FindAttribute(name);
    if (i < 0 || !m_attributes[static_cast<size_t>(i)].IsWritten()) {
      if (FAILED(element.RemoveAttribute(name))) return 0;
    }
  }
  std::u16string current;
  for (const ElementAttribute& rec : m_attributes) {
    if (!rec.IsWritten()) continue;
    const std::u16string_view value = rec.Value();
    if (!existing.empty() && element.GetAttribute(rec.name.View(), current) == S_OK && current == value) continue;
    if (FAILED(element.SetAttribute(rec.name.View(), value))) return 0;
  }
  return 1;
}

int CXlsxBase::WriteDomChild(CXmlsEntry* part, const cf::xml::Node& parent, CXlsxBase* child) {
  cf::xml::Node target = parent;
  cf::xml::Document doc = part->GetDocument();
  switch (child->m_kind) {
    case kElement: {
      if (IsSkipped(child)) return 1;
      cf::xml::Node element = child->CreateDomElement(part, target);
      if (!element) return 0;
      if (child->SetElementData(part, element) != 1) return 0;
      return SUCCEEDED(target.AppendChild(element)) ? 1 : 0;
    }
    case kTextNode: {
      if (child->m_text.empty()) return 1;
      cf::xml::Node text = doc.CreateTextNode(child->m_text);
      return text && SUCCEEDED(target.AppendChild(text)) ? 1 : 0;
    }
    default: {
      auto* markup = dynamic_cast<MarkupEntry*>(child);
      cf::xml::Node node = markup ? markup->m_node : cf::xml::Node();
      const bool sameDocument = node && node.OwnerDocument().DocumentElement() == doc.DocumentElement();
      if (sameDocument) {
        if (node.Value() != child->m_text && FAILED(node.SetValue(child->m_text))) return 0;
        return SUCCEEDED(target.AppendChild(node)) ? 1 : 0;
      }
      // Markup read from another document is made anew in this one.
      cf::xml::Node made = child->m_kind == kCData     ? doc.CreateCDataSection(child->m_text)
                           : child->m_kind == kComment ? doc.CreateComment(child->m_text)
                                                       : doc.CreateProcessingInstruction(child->GetNameText(), child->m_text);
      return made && SUCCEEDED(target.AppendChild(made)) ? 1 : 0;
    }
  }
}

int CXlsxBase::WriteDomTyped(CXmlsEntry* part, const cf::xml::Node& target) {
  for (CXlsxBase* t : m_typed) {
    if (!WriteDomChild(part, target, t)) return 0;
  }
  return WriteHeldChildrenDom(part, target);
}

int CXlsxBase::WriteToNode(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!part) return 0;
  cf::xml::Node target = element ? element : part->GetRoot();
  if (!target || target.Type() != cf::xml::NODE_ELEMENT) return 0;
  if (!SyncDomAttributes(target)) return 0;
  const size_t n = m_children.size();
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt && !WriteDomTyped(part, target)) return 0;
    if (!WriteDomChild(part, target, m_children[i].element)) return 0;
  }
  if (typedAt == n && !WriteDomTyped(part, target)) return 0;
  if (!m_text.empty()) {
    cf::xml::Document doc = part->GetDocument();
    cf::xml::Node text = doc.CreateTextNode(m_text);
    if (!text || FAILED(target.AppendChild(text))) return 0;
  }
  return 1;
}

int CXlsxBase::AppendChildElement(CXmlsEntry* part, const cf::xml::Node& target, CXlsxBase* child) {
  if (!part || !target || !child) return 0;
  return WriteDomChild(part, target, child);
}

int CXlsxBase::WritePartRoot(CXmlsEntry* part) {
  if (!part) return 0;
  if (!m_dirty) return 1;
  cf::xml::Node root = part->GetRoot();
  if (!root) return 0;
  for (const cf::xml::Node& c : root.Children()) {
    if (FAILED(root.RemoveChild(c))) return 0;
  }
  return WriteToNode(part, root);
}

int cf::ReplaceElementContent(const cf::xml::Node& target, const cf::xml::Node& source) {
  cf::xml::Node into = target;
  cf::xml::Node from = source;
  if (!into || !from) return 0;
  for (const cf::xml::Node& a : into.Attributes()) {
    if (FAILED(into.RemoveAttribute(a.Name()))) return 0;
  }
  for (const cf::xml::Node& a : from.Attributes()) {
    if (FAILED(into.SetAttribute(a.Name(), a.Value()))) return 0;
  }
  for (const cf::xml::Node& child : into.Children()) {
    if (FAILED(into.RemoveChild(child))) return 0;
  }
  for (const cf::xml::Node& child : from.Children()) {
    if (FAILED(into.AppendChild(child))) return 0;
  }
  return 1;
}
