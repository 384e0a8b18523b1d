// The content types part: reading, lookups without case, adding and removing.
#include "model/workbook/content_types.h"

#include "foundation/package.h"
#include "platform/win/text.h"

namespace {

// A part name without its leading "/".
std::u16string_view Bare(std::u16string_view name) {
  // Only one slash goes: "/xl/workbook.xml" gives "xl/workbook.xml", while "//a" gives "/a". The
  // result is a view into the caller's characters and copies nothing.
  if (!name.empty() && name.front() == u'/') name.remove_prefix(1);
  return name;
}

// Folds a name the way the walk in FindOverride compares it, so that the map and the walk agree:
// "/XL/Book.xml" and "xl/book.xml" share the key "xl/book.xml".
std::u16string OverrideKey(std::u16string_view partName) {
  std::u16string key(Bare(partName));
  for (char16_t& c : key) c = cf::AsciiLower(c);
  return key;
}

}  // namespace

// ============================================================ Entries

const CXlsxField CT_Override::kFields[] = {
    CXlsxField::Attribute<&CT_Override::m_partName>(u"PartName"),
    CXlsxField::Attribute<&CT_Override::m_contentType>(u"ContentType"),
};

CT_Override::CT_Override(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_Override::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

const CXlsxField CT_Default::kFields[] = {
    CXlsxField::Attribute<&CT_Default::m_extension>(u"Extension"),
    CXlsxField::Attribute<&CT_Default::m_contentType>(u"ContentType"),
};

CT_Default::CT_Default(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_Default::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// ============================================================ CT_Types

const CXlsxField CT_Types::kFields[] = {
    CXlsxField::Listed<CT_Override, &CT_Types::m_overrides>(u"Override"),
    CXlsxField::Listed<CT_Default, &CT_Types::m_defaults>(u"Default"),
};

CT_Types::CT_Types() {
  SetName(u"Types");
  SetAttribute(u"xmlns", kContentTypesNamespace, nullptr);
}

CT_Types::CT_Types(const cf::xml::Node& root, CXlsxBase* owner) : m_owner(owner) { GetElementData(root); }

int CT_Types::GetElementData(const cf::xml::Node& node) {
  // A second read could end with the same number of entries but different ones, which the count
  // test in FindOverride would not notice. No count equals -1, so the next lookup builds the map
  // again.
  m_indexedOverrides = -1;
  return ReadElement(node, kFields);
}

int CT_Types::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!part) return 0;
  // With no element, or with the part's own root, the part is written as a whole; any other node
  // is filled in place.
  if (!element || element == part->GetRoot()) return WritePartRoot(part);
  return WriteToNode(part, element);
}

void CT_Types::IndexOverrides() const {
  m_overrideIndex.clear();
  // emplace keeps the entry already there, so of two Overrides for one part the first wins, just
  // as in the walk. The map holds plain pointers into m_overrides and owns nothing.
  for (int i = 0; i < GetOverrideCount(); ++i) m_overrideIndex.emplace(OverrideKey(GetOverride(i)->m_partName.View()), GetOverride(i));
  m_indexedOverrides = GetOverrideCount();
}

CT_Override* CT_Types::FindOverride(std::u16string_view partName, int* index) const {
  const std::u16string_view wanted = Bare(partName);
  if (wanted.empty()) return nullptr;
  // The map stores no positions, so this path compares entry by entry. When nothing matches,
  // *index keeps the caller's value.
  if (index) {  // the position is asked for: walk
    for (int i = 0; i < GetOverrideCount(); ++i) {
      CT_Override* o = GetOverride(i);
      if (cf::EqualsNoCaseAscii(Bare(o->m_partName.View()), wanted)) {
        *index = i;
        return o;
      }
    }
    return nullptr;
  }
  if (m_indexedOverrides != GetOverrideCount()) IndexOverrides();
  const auto it = m_overrideIndex.find(OverrideKey(wanted));
  return it == m_overrideIndex.end() ? nullptr : it->second;
}

CT_Override* CT_Types::AddOverride(std::u16string_view partName, std::u16string_view contentType) {
  if (Bare(partName).empty()) return nullptr;
  if (CT_Override* existing = FindOverride(partName)) {
    // The types are compared exactly, case included. An equal type leaves the entry clean, so
    // adding the same part again causes no rewrite.
    if (existing->m_contentType.View() != contentType) {
      existing->m_contentType = cf::Bstr(contentType);
      // An entry read without a ContentType attribute has nothing bound to the member yet; without
      // the binding the new value would have no attribute to be written through.
      if (existing->FindAttribute(u"ContentType") < 0) existing->BindAttribute(u"ContentType", &existing->m_contentType);
      existing->SetDirty();
    }
    return existing;
  }
  auto* o = new CT_Override();
  o->SetName(cf::ChildName(*this, u"Override"));
  std::u16string name(u"/");
  name += Bare(partName);
  o->m_partName = cf::Bstr(name);
  o->m_contentType = cf::Bstr(contentType);
  o->BindAttribute(u"PartName", &o->m_partName);
  o->BindAttribute(u"ContentType", &o->m_contentType);
  o->SetParent(this);
  // Must be taken before the Add changes the count. With 5 entries listed and 5 indexed, the new
  // key goes straight into the map and both counts become 6, so adding many parts does not rebuild
  // the map each time.
  const bool indexed = m_indexedOverrides == GetOverrideCount();
  m_overrides.Add(o);
  if (indexed) {
    m_overrideIndex.emplace(OverrideKey(o->m_partName.View()), o);
    m_indexedOverrides = GetOverrideCount();
  }
  AddChild(o, -1);
  o->SetDirty();
  return o;
}

CT_Override* CT_Types::AddOverrideBySuffix(std::u16string_view partName, std::u16string_view suffix) {
  return AddOverride(partName, u"application/vnd.openxmlformats-officedocument" + std::u16string(suffix));
}

int CT_Types::RemoveOverride(std::u16string_view partName) {
  CT_Override* o = FindOverride(partName);
  if (!o) return 0;
  RemoveChildObject(o);  // the placeholder; the list owns the entry
  m_overrides.Remove(o);
  // Until that rebuild the map still holds a pointer to the removed entry, so this reset must not
  // be dropped.
  m_indexedOverrides = -1;  // rebuilt on the next find
  SetDirty();
  return 1;
}

CT_Default* CT_Types::FindDefault(std::u16string_view extension) const {
  if (extension.empty()) return nullptr;
  for (int i = 0; i < m_defaults.GetCount(); ++i) {
    CT_Default* d = GetDefault(i);
    // The extension is expected without its dot: "png" finds the Default for "PNG", ".png" does
    // not.
    if (cf::EqualsNoCaseAscii(d->m_extension.View(), extension)) return d;
  }
  return nullptr;
}

CT_Default* CT_Types::SetDefault(std::u16string_view extension, std::u16string_view contentType, int replace) {
  if (extension.empty()) return nullptr;
  if (CT_Default* existing = FindDefault(extension)) {
    // Without `replace` the existing entry is returned untouched, so the caller may get a content
    // type other than the one it passed.
    if (replace && existing->m_contentType.View() != contentType) {
      existing->m_contentType = cf::Bstr(contentType);
      if (existing->FindAttribute(u"ContentType") < 0) existing->BindAttribute(u"ContentType", &existing->m_contentType);
      existing->SetDirty();
    }
    return existing;
  }
  auto* d = new CT_Default();
  d->SetName(cf::ChildName(*this, u"Default"));
  d->m_extension = cf::Bstr(extension);
  d->m_contentType = cf::Bstr(contentType);
  d->BindAttribute(u"Extension", &d->m_extension);
  d->BindAttribute(u"ContentType", &d->m_contentType);
  d->SetParent(this);
  m_defaults.Add(d);
  AddChild(d, -1);
  d->SetDirty();
  return d;
}

std::u16string_view CT_Types::GetContentType(std::u16string_view partName) const {
  // An Override decides even when its content type is empty; the Default is not consulted then.
  if (const CT_Override* o = FindOverride(partName)) return o->m_contentType.View();
  const std::u16string_view name = Bare(partName);
  const size_t slash = name.find_last_of(u'/');
  const size_t dot = name.find_last_of(u'.');
  // The dot must belong to the last path segment. In "xl/_rels.d/item" the dot is at 8 and the
  // slash at 10, so there is no extension; "xl/media/image1.png" goes on with "png".
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
  if (const CT_Default* d = FindDefault(name.substr(dot + 1))) return d->m_contentType.View();
  return {};
}
