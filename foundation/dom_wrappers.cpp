// The DOM wrappers of the models and the in-place element walk.
#include "foundation/dom_wrappers.h"

#include <string_view>
#include <utility>

namespace {

// A null pointer gives an empty view, since building a string_view from null is undefined. A null
// namespace argument therefore means no namespace.
std::u16string_view View(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The namespace a name's fixed prefix stands for, or null.
const char16_t* FixedPrefixNamespace(std::u16string_view name) {
  // substr clamps to the name's length, so an empty or one-letter name just fails to match.
  // "a:off" matches here, "ab:off" does not.
  if (name.substr(0, 2) == u"a:") return kDrawingMainNamespace;
  if (name.substr(0, 2) == u"c:") return kDrawingChartNamespace;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CXlsxElement

CXlsxElement::~CXlsxElement() = default;

// CreateElement is called on a local copy because the parameter is const. A null result becomes
// E_INVALIDARG, and the wrapper then holds nothing.
HRESULT CXlsxElement::CreateIn(const cf::xml::Document& document, std::u16string_view name,
                               std::u16string_view namespaceUri) {
  cf::xml::Document doc = document;
  m_element = doc.CreateElement(name, namespaceUri);
  return m_element.IsNull() ? E_INVALIDARG : S_OK;
}

HRESULT CXlsxElement::CreateElement(const cf::xml::Document& document, const WCHAR* name, const WCHAR* namespaceUri) {
  Release();
  if (!name) return S_OK;
  if (document.IsNull()) return kXlsxNothing;
  const std::u16string_view qname(name);
  const char16_t* fixed = FixedPrefixNamespace(qname);
  // The fixed namespace wins over the caller's: a name such as "c:chart" ignores whatever
  // namespaceUri was passed.
  return CreateIn(document, qname, fixed ? std::u16string_view(fixed) : View(namespaceUri));
}

HRESULT CXlsxElement::Create(const cf::xml::Node& partRoot, const WCHAR* name) {
  Release();
  if (!name) return S_OK;
  // The lookups below need an element: they read its xmlns attributes and fall back on its own
  // namespace.
  if (partRoot.Type() != cf::xml::NODE_ELEMENT) return kXlsxNothing;
  const std::u16string_view qname(name);
  const size_t colon = qname.find(u':');
  std::u16string ns;
  if (colon != std::u16string_view::npos) {
    std::u16string declared;
    const std::u16string attr = u"xmlns:" + std::u16string(qname.substr(0, colon));
    // The binding is looked up on partRoot alone, so a prefix declared further down the part is
    // not seen. An empty declaration counts as none and leaves the choice to the fixed rule.
    if (partRoot.GetAttribute(attr, declared) == S_OK && !declared.empty()) {
      ns = std::move(declared);
    } else if (const char16_t* fixed = FixedPrefixNamespace(qname)) {
      ns = fixed;
    }
  }
  // Still empty for an unprefixed name, and for a prefix that is neither declared on the root nor
  // one of the two fixed ones.
  if (ns.empty()) ns = partRoot.NamespaceUri();
  return CreateIn(partRoot.OwnerDocument(), qname, ns);
}

HRESULT CXlsxElement::AppendChild(const cf::xml::Node& node) {
  if (m_element.IsNull() || node.IsNull()) return kXlsxNothing;
  return m_element.AppendChild(node);
}

HRESULT CXlsxElement::AppendText(const cf::xml::Document& document, const WCHAR* text) {
  if (m_element.IsNull() || !text || document.IsNull()) return kXlsxNothing;
  cf::xml::Document doc = document;
  const cf::xml::Node node = doc.CreateTextNode(text);
  if (node.IsNull()) return kXlsxNothing;
  return m_element.AppendChild(node);
}

void CXlsxElement::Release() { m_element = cf::xml::Node(); }

// ---------------------------------------------------------------- CXlsxNode

CXlsxNode::~CXlsxNode() = default;

// Clearing first means a failed call leaves an empty snapshot instead of the previous node's data.
// Empty text leaves HasValue false, so an empty element looks the same as one whose text was not
// asked for.
HRESULT CXlsxNode::SetNode(const cf::xml::Node& node, BOOL readText) {
  Clear();
  if (node.IsNull()) return kXlsxNothing;
  m_node = node;
  m_name = node.Name();
  m_type = node.Type();
  if (readText && m_type == cf::xml::NODE_ELEMENT) {
    std::u16string text = node.Text();
    if (!text.empty()) {
      m_value = std::move(text);
      m_hasValue = true;
    }
  }
  return S_OK;
}

void CXlsxNode::Clear() {
  m_name.clear();
  m_value.clear();
  m_hasValue = false;
  m_type = 0;
  m_node = cf::xml::Node();
}

// ---------------------------------------------------------------- CXlsxAttribute

CXlsxAttribute::~CXlsxAttribute() = default;

HRESULT CXlsxAttribute::SetNode(const cf::xml::Node& attribute) {
  Clear();
  if (attribute.Type() != cf::xml::NODE_ATTRIBUTE) return kXlsxNothing;
  m_node = attribute;
  m_name = attribute.Name();
  m_value = attribute.Value();
  return S_OK;
}

void CXlsxAttribute::Clear() {
  m_node = cf::xml::Node();
  m_name.clear();
  m_value.clear();
}

// ---------------------------------------------------------------- CXlsxAttributeNodeMap

CXlsxAttributeNodeMap::~CXlsxAttributeNodeMap() = default;

HRESULT CXlsxAttributeNodeMap::Attach(const cf::xml::Node& node) {
  Release();
  if (node.IsNull()) return kXlsxNothing;
  // Returns with m_held still false, so every later GetItem gives kXlsxNothing, even for index 0.
  if (node.Type() != cf::xml::NODE_ELEMENT) return S_FALSE;
  m_items = node.Attributes();
  m_count = static_cast<LONG>(m_items.size());
  m_held = true;
  return S_OK;
}

HRESULT CXlsxAttributeNodeMap::GetItem(LONG i) {
  m_current.Clear();
  // With 3 attributes, 0 to 2 succeed, 3 and -1 give S_FALSE, and 4 gives kXlsxNothing. A loop
  // counting up from 0 can thus stop on the first nonzero result.
  if (!m_held || i > m_count) return kXlsxNothing;
  if (i < 0 || i == m_count) return S_FALSE;
  return m_current.SetNode(m_items[static_cast<size_t>(i)]);
}

void CXlsxAttributeNodeMap::Release() {
  m_held = false;
  m_count = 0;
  m_items.clear();
  m_current.Clear();
}

// ---------------------------------------------------------------- CXlsxNodeList

CXlsxNodeList::~CXlsxNodeList() = default;

// Keeps two things: the child snapshot that GetItem and Count use, and the parent that the edits
// by name work on. After an edit the snapshot still shows the old children, so attach again before
// going on by index.
HRESULT CXlsxNodeList::Attach(const cf::xml::Node& node) {
  Release();
  if (node.IsNull()) return kXlsxNothing;
  m_items = node.Children();
  m_count = static_cast<LONG>(m_items.size());
  m_parent = node;
  m_held = true;
  return S_OK;
}

HRESULT CXlsxNodeList::GetItem(LONG i, BOOL readText) {
  m_current.Clear();
  if (!m_held || i > m_count) return kXlsxNothing;
  if (i < 0 || i == m_count) return S_FALSE;
  return m_current.SetNode(m_items[static_cast<size_t>(i)], readText);
}

// Compares the whole name, prefix included, and returns the first match among the parent's present
// children. The name must not be null; the callers test for that first.
cf::xml::Node CXlsxNodeList::FindChild(const WCHAR* name) const {
  const std::u16string_view wanted(name);
  for (cf::xml::Node c = m_parent.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
    if (c.Name() == wanted) return c;
  }
  return {};
}

HRESULT CXlsxNodeList::ReplaceChild(const WCHAR* name, const cf::xml::Node& newNode) {
  if (!m_held || !name || newNode.IsNull()) return kXlsxNothing;
  const cf::xml::Node old = FindChild(name);
  if (old.IsNull()) return kXlsxNothing;
  return m_parent.ReplaceChild(newNode, old);
}

HRESULT CXlsxNodeList::RemoveChild(const WCHAR* name) {
  if (!m_held) return kXlsxNothing;
  if (name) {
    const cf::xml::Node child = FindChild(name);
    if (child.IsNull()) return kXlsxNothing;
    return m_parent.RemoveChild(child);
  }
  // The children there are now, not those counted at attach time: the list
  // may have changed since.
  const std::vector<cf::xml::Node> children = m_parent.Children();
  // A failure part way leaves the earlier children in place, since removal runs from the end.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const HRESULT hr = m_parent.RemoveChild(*it);
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

HRESULT CXlsxNodeList::InsertChild(const cf::xml::Node& newNode, const WCHAR* referenceName, BOOL after) {
  if (!m_held || newNode.IsNull()) return kXlsxNothing;
  if (!referenceName) return m_parent.AppendChild(newNode);
  cf::xml::Node reference = FindChild(referenceName);
  // Inserting after a child is done as inserting before its next sibling. With children A, B, C,
  // "after B" takes C as the reference; "after C" gives a null reference, which the next line
  // turns into an append.
  if (!reference.IsNull() && after) reference = reference.NextSibling();
  if (reference.IsNull()) return m_parent.AppendChild(newNode);
  return m_parent.InsertBefore(newNode, reference);
}

void CXlsxNodeList::Release() {
  m_held = false;
  m_count = 0;
  m_items.clear();
  m_current.Clear();
  m_parent = cf::xml::Node();
}

// ---------------------------------------------------------------- CDirectElementChange

CDirectElementChange::~CDirectElementChange() = default;

LONG CDirectElementChange::OnElement(cf::xml::Node, cf::xml::Node, LONG, const std::u16string&) { return 1; }

// Depth-first walk with a stack on the heap, so a deeply nested part cannot exhaust the call
// stack. The children are listed only after the node's callback, so children the callback adds to
// its own node are visited, while siblings it adds beside itself are not, because the parent's
// list was already taken.
LONG CDirectElementChange::Walk(const cf::xml::Node& node, const cf::xml::Node& parent, LONG depth) {
  if (node.IsNull()) return kXlsxNothing;
  // One level per open node: its children as listed after its callback.
  struct Level {
    cf::xml::Node node;
    std::vector<cf::xml::Node> children;
    size_t next;
    LONG depth;
  };
  std::vector<Level> stack;
  auto listChildren = [&](const cf::xml::Node& n, LONG d) {
    std::vector<cf::xml::Node> children = n.Children();
    // Childless nodes are not pushed, so each level starts with at least one child to visit.
    if (!children.empty()) stack.push_back({n, std::move(children), 0, d + 1});
  };

  OnElement(node, parent, depth, node.Name());
  listChildren(node, depth);
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.children.size()) {
      stack.pop_back();
      continue;
    }
    // Child, owner and depth are copied out because `top` refers into the vector, and a push in
    // listChildren may move its storage. The index advances before the callback, so the `continue`
    // lines below cannot visit a child twice.
    const cf::xml::Node child = top.children[top.next++];
    const cf::xml::Node owner = top.node;
    const LONG childDepth = top.depth;
    if (child.Parent() != owner) continue;  // removed or replaced by a callback
    OnElement(child, owner, childDepth, child.Name());
    if (child.Parent() != owner) continue;  // its own callback took it out
    listChildren(child, childDepth);
  }
  return 1;
}
