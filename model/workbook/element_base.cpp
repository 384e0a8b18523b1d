// The element framework: value helpers, and CXlsxBase's life, name, text,
// attributes and namespaces. Its children are kept in element_children.cpp,
// copied in element_copy.cpp, read in element_read.cpp and written back into
// the DOM in element_write.cpp; the text write-back lives in text_writer.cpp.
#include "model/workbook/element_base.h"

#include "foundation/pull_parser.h"
#include "platform/win/text.h"

// ============================================================ Value helpers

namespace cf {

// The default goes in first and the parser's result is ignored, so an absent or unreadable text
// gives the default only while ParseXsdBoolean leaves its output alone on failure.
bool ReadFlag(const Bstr& field, bool schemaDefault) {
  bool value = schemaDefault;
  ParseXsdBoolean(field.View(), value);
  return value;
}

void WriteFlag(Bstr& field, bool value) { field = Bstr(value ? u"1" : u"0"); }

namespace {

// The character of an escape "_xHHHH_" at text[i], or -1 when none starts there.
int32_t EscapeAt(std::u16string_view text, size_t i) {
  // An escape takes seven characters, so the length test must stand before the reads at i + 1 and
  // i + 6; in a text of exactly seven, only i = 0 passes it.
  if (text[i] != u'_' || i + 6 >= text.size() || text[i + 1] != u'x' || text[i + 6] != u'_') return -1;
  int32_t value = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int d = cf::HexDigitValue(text[k]);
    if (d < 0) return -1;
    // For "_x0041_" the value runs 0, 0, 4, 65. Four digits reach at most 0xFFFF, which fits a
    // char16_t and leaves -1 free to mean "no escape".
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

// Moves on one character at a time, even after an escape, because a closing underscore may open
// the next one: "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_", which DecodeEscapes turns
// back into the original.
std::u16string EscapeLiteralEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (EscapeAt(text, i) >= 0) {
      out += u"_x005F_";  // the underscore itself, escaped; "xHHHH_" follows as it is
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::u16string DecodeEscapes(std::u16string_view text) {
  if (text.find(u"_x") == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t c = EscapeAt(text, i);
    if (c < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char16_t>(c));
    // With the loop's own step this passes all seven characters, so decoded output is not scanned
    // again: "_x005F_x0041_" gives "_x0041_", not "A".
    i += 6;
  }
  return out;
}

}  // namespace cf

// ============================================================ CXlsxBase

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

// The result is a view into the argument's storage and must not outlive it.
std::u16string_view cf::LocalName(std::u16string_view qualifiedName) {
  const size_t colon = qualifiedName.find(u':');
  return colon == std::u16string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

CXlsxBase::CXlsxBase(const cf::xml::Node& node, CXlsxBase* parent) : m_parent(parent) { SetNameFromNode(node); }

CXlsxBase::CXlsxBase(const XmlToken& token, CXlsxBase* parent) : m_parent(parent) {
  if (token.IsTag() && token.GetNameLength() > 0) SetName(token.GetNameText());
}

// Slots not marked owned are placeholders for objects that the typed array or a list member owns;
// deleting them here would free those objects twice.
CXlsxBase::~CXlsxBase() {
  for (CXlsxBase* t : m_typed) delete t;
  for (const Slot& s : m_children) {
    if (s.owned) delete s.element;
  }
}

// Name, text, attributes, children and the read mark stay as they are.
void CXlsxBase::Init() {
  m_dirty = 0;
  m_flags = 0;
  m_parent = nullptr;
}

// Sets only the upward link: the parent's child arrays are not touched, and an empty name keeps
// the present one.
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

// "row" matches an element named "x:row", but a prefixed name must match in full, so "y:row" does
// not. Text, comment and other non-element entries match nothing.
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

// Looks at direct children only: text inside nested elements and the content of comments are left
// out.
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

// When a field is given, `value` is ignored and the member's own text counts, so the caller fills
// the member itself. Does not mark dirty; editing callers do that.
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
      // The written-empty state has to be taken before this line, since IsWritten and Value look
      // through the field; NoteRead comes after it, to remember the new member's storage.
      rec.field = field;
      rec.value = cf::Bstr();
      rec.readEmpty = nullptr;
      if (writtenEmpty) rec.NoteRead();
    } else if (rec.field) {
      *rec.field = cf::Bstr(value);
      // Forgetting the text as read makes an empty value assigned here count as the model's, so
      // the attribute is then left out.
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
  // A position equal to the count, or beyond it, appends.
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
  // Must follow both the assignment and the binding: NoteRead keeps the storage pointer of the
  // member's text, which a later assignment would replace.
  m_attributes[static_cast<size_t>(FindAttribute(name))].NoteRead();
  return 1;
}

int CXlsxBase::SetAttributeValue(std::u16string_view name, std::u16string_view value) {
  if (value.empty()) {
    const int i = FindAttribute(name);
    // Only an unbound record is removed. A bound one falls through to have its member emptied, and
    // keeps its record and place for a later value.
    if (i >= 0 && !m_attributes[static_cast<size_t>(i)].field) {
      RemoveAttribute(name);
      return 1;
    }
  }
  const int r = SetAttribute(name, value, nullptr, 1, -1);
  if (r) SetDirty();
  return r;
}

// A bound member keeps its text but is no longer written through this record; the indexes of later
// records drop by one.
int CXlsxBase::RemoveAttribute(std::u16string_view name) {
  const int i = FindAttribute(name);
  if (i < 0) return 0;
  m_attributes.erase(m_attributes.begin() + i);
  SetDirty();
  return 1;
}

// Walks from this element upwards, so the nearest declaration wins over an outer one of the same
// prefix.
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

// The prefix may come back empty with a result of true, when the URI is the default namespace, so
// go by the result.
bool CXlsxBase::FindPrefixOf(std::u16string_view uri, std::u16string& prefix) const {
  for (const CXlsxBase* e = this; e; e = e->m_parent) {
    for (const ElementAttribute& a : e->m_attributes) {
      if (a.name.IsNamespaceDeclaration() && a.Value() == uri) {
        // The prefix must still mean this namespace here (not re-bound below).
        std::u16string bound;
        // If the root binds x to A and this element binds x to B, a search for A finds the root's
        // x, which here means B; the search then goes on.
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
  // A binding inherited from an ancestor counts too, so an outer prefix is not shadowed with
  // another URI.
  if (FindNamespace(prefix, bound)) return bound == uri ? 1 : 0;
  const std::u16string name = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + std::u16string(prefix);
  // Declarations go in front of the other attributes, as files write them.
  int position = 0;
  // Stops at the first ordinary attribute: with two leading declarations before r:id, the new one
  // goes in at 2.
  while (position < static_cast<int>(m_attributes.size()) &&
         m_attributes[static_cast<size_t>(position)].name.IsNamespaceDeclaration())
    ++position;
  SetAttribute(name, uri, nullptr, 1, position);
  SetDirty();
  return 1;
}
