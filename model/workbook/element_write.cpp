// CXlsxBase's write-back into the DOM.
#include "model/workbook/element_base.h"

#include <vector>

#include "foundation/package.h"

namespace {

// The namespace a prefix is bound to at a DOM element, from the xmlns
// attributes of it and its ancestors.
bool LookupDomNamespace(const cf::xml::Node& start, std::u16string_view prefix, std::u16string& uri) {
  // An empty prefix asks for the default namespace, declared as plain "xmlns"; the prefix "a" asks
  // for "xmlns:a".
  const std::u16string attr = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + std::u16string(prefix);
  // Walking outward makes the nearest declaration win. The walk ends at the document node, or at
  // the top of a subtree that is not attached yet.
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
    // An unprefixed element ends the walk even if an element further out has an xmlns attribute,
    // and even if its own namespace is empty.
    if (n.Prefix().empty()) {
      uri = n.NamespaceUri();
      return;
    }
  }
  uri.clear();
}

}  // namespace

// ============================================================ DOM write-back

int CXlsxBase::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) { return WriteToNode(part, element); }

// Looks for the namespace in the element tree first, then in the DOM, then among fixed fallbacks.
// The new element is not attached; the caller appends it. No part, no name or no document gives an
// empty node.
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
    // Only a prefix bound nowhere gets here: an unbound "a:ln" goes to the drawing namespace,
    // "c:chart" to the chart one, others to the part's own.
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

// Removes first, then sets. A failed DOM call returns 0 at once and can leave the element half
// updated.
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
    // A value that is already right is not written again. An element that started without
    // attributes has nothing to compare, so the read is skipped.
    if (!existing.empty() && element.GetAttribute(rec.name.View(), current) == S_OK && current == value) continue;
    if (FAILED(element.SetAttribute(rec.name.View(), value))) return 0;
  }
  return 1;
}

// Appends one child to parent according to its kind. 1 means written or nothing to write, 0 a
// failure. Neither part nor child is checked here, so callers must pass real ones.
int CXlsxBase::WriteDomChild(CXmlsEntry* part, const cf::xml::Node& parent, CXlsxBase* child) {
  cf::xml::Node target = parent;
  cf::xml::Document doc = part->GetDocument();
  switch (child->m_kind) {
    case kElement: {
      if (IsSkipped(child)) return 1;
      cf::xml::Node element = child->CreateDomElement(part, target);
      if (!element) return 0;
      // Recurses through WriteToNode. The element is appended only once it is filled, so a failure
      // further down leaves no partial element under target.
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
      // Nodes count as being in the same document when the document elements match. A child
      // without a DOM node of its own is made anew below.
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

// Writes attributes, then children, then the element's own text. Existing child nodes stay and new
// ones are appended after them, so a caller rewriting an element must empty it first, as
// WritePartRoot does.
int CXlsxBase::WriteToNode(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!part) return 0;
  cf::xml::Node target = element ? element : part->GetRoot();
  if (!target || target.Type() != cf::xml::NODE_ELEMENT) return 0;
  if (!SyncDomAttributes(target)) return 0;
  const size_t n = m_children.size();
  // A negative or too large position means after all children. With three children and m_typedAt 1
  // the order is child 0, the typed ones, child 1, child 2; with -1 the typed ones come last.
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt && !WriteDomTyped(part, target)) return 0;
    if (!WriteDomChild(part, target, m_children[i].element)) return 0;
  }
  // The loop stops before i reaches n, so the end position, which is also the one for no children,
  // is handled here.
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

// An unchanged tree leaves the DOM as it is and counts as success. Otherwise the root is emptied
// first, since WriteToNode would append a second copy of the content. The dirty flag is not reset
// here.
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

// The target keeps its name and place; only its attributes and children change. It is emptied
// before source's children are read, so the two must be different elements. A failure midway is
// not rolled back.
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

namespace {

// Copies an element or text node with everything below it, dropping other node kinds. Elements
// without a namespace get ns. If any part of the copy fails, the whole result is empty.
cf::xml::Node ImportNode(cf::xml::Document& doc, const cf::xml::Node& from, std::u16string_view ns) {
  if (from.Type() == cf::xml::NODE_TEXT) return doc.CreateTextNode(from.Value());
  if (from.Type() != cf::xml::NODE_ELEMENT) return {};
  const std::u16string uri = from.NamespaceUri();
  cf::xml::Node to = doc.CreateElement(from.Name(), uri.empty() ? ns : std::u16string_view(uri));
  if (!to) return {};
  for (const cf::xml::Node& a : from.Attributes()) {
    if (FAILED(to.SetAttribute(a.Name(), a.Value()))) return {};
  }
  for (const cf::xml::Node& c : from.Children()) {
    if (c.Type() != cf::xml::NODE_ELEMENT && c.Type() != cf::xml::NODE_TEXT) continue;
    const cf::xml::Node copy = ImportNode(doc, c, ns);
    if (!copy || FAILED(to.AppendChild(copy))) return {};
  }
  return to;
}

}  // namespace

cf::xml::Node cf::ImportElementText(const cf::xml::Document& doc, std::string_view text,
                                    std::u16string_view defaultNamespace) {
  // The text is parsed in a document of its own, then rebuilt node by node in doc. Text that does
  // not load gives an empty node.
  cf::xml::Document scratch = cf::xml::Document::Create();
  if (!scratch || FAILED(scratch.Load(text.data(), text.size())) || !scratch.DocumentElement()) return {};
  cf::xml::Document into = doc;
  return ImportNode(into, scratch.DocumentElement(), defaultNamespace);
}
