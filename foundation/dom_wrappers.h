// The small wrappers through which the models read and write their parts'
// DOM (a new element, node and attribute snapshots, attribute maps and child
// lists by index and by name) and the walker that edits a part's DOM in place.
//
// Results: the DOM result of the last call (0 success, negative failure, 1
// past the end of a list), or kXlsxNothing (-1) when the wrapper holds
// nothing or an argument is missing.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"
#include "platform/xml/dom.h"

constexpr HRESULT kXlsxNothing = -1;

// The namespaces that the "a:" and "c:" prefixes always stand for.
constexpr char16_t kDrawingMainNamespace[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr char16_t kDrawingChartNamespace[] = u"http://schemas.openxmlformats.org/drawingml/2006/chart";

// One new element being built for writing.
class CXlsxElement {
 public:
  CXlsxElement() = default;
  virtual ~CXlsxElement();

  // Releases any held element, then creates `name` in `namespaceUri` (null
  // for none); a name beginning "a:" or "c:" takes the DrawingML main or chart
  // namespace instead. A null name holds nothing and returns 0.
  HRESULT CreateElement(const cf::xml::Document& document, const WCHAR* name, const WCHAR* namespaceUri);
  // Creates `name` in the document of a part whose root element is
  // `partRoot`: an unprefixed name in the root's namespace; a prefixed one in
  // the namespace the root binds its prefix to, else by the "a:"/"c:" rule,
  // else in the root's namespace.
  HRESULT Create(const cf::xml::Node& partRoot, const WCHAR* name);
  HRESULT AppendChild(const cf::xml::Node& node);
  // Appends a new text node holding `text`.
  HRESULT AppendText(const cf::xml::Document& document, const WCHAR* text);
  void Release();

  const cf::xml::Node& Element() const { return m_element; }

 private:
  HRESULT CreateIn(const cf::xml::Document& document, std::u16string_view name, std::u16string_view namespaceUri);

  cf::xml::Node m_element;
};

// A snapshot of one node: name, type and (when asked for) its text.
class CXlsxNode {
 public:
  CXlsxNode() = default;
  virtual ~CXlsxNode();

  // Reads name and type; with readText and an element, also the element's
  // text (all descendants' text joined) when it is not empty.
  HRESULT SetNode(const cf::xml::Node& node, BOOL readText);
  void Clear();

  const std::u16string& Name() const { return m_name; }
  const std::u16string& Value() const { return m_value; }
  bool HasValue() const { return m_hasValue; }
  LONG Type() const { return m_type; }
  const cf::xml::Node& GetNode() const { return m_node; }

 private:
  std::u16string m_name;
  std::u16string m_value;
  bool m_hasValue = false;
  LONG m_type = 0;
  cf::xml::Node m_node;
};

// A snapshot of one attribute: name and value.
class CXlsxAttribute {
 public:
  CXlsxAttribute() = default;
  virtual ~CXlsxAttribute();

  HRESULT SetNode(const cf::xml::Node& attribute);
  void Clear();

  const std::u16string& Name() const { return m_name; }
  const std::u16string& Value() const { return m_value; }
  const cf::xml::Node& GetNode() const { return m_node; }

 private:
  cf::xml::Node m_node;
  std::u16string m_name;
  std::u16string m_value;
};

// The attributes of one element, as they were when attached, by index.
class CXlsxAttributeNodeMap {
 public:
  CXlsxAttributeNodeMap() = default;
  explicit CXlsxAttributeNodeMap(const cf::xml::Node& node) { Attach(node); }
  virtual ~CXlsxAttributeNodeMap();

  // 0 for an element; 1 (no map) for a node without attributes; -1 for null.
  HRESULT Attach(const cf::xml::Node& node);
  // Makes attribute i current: 0; 1 for i < 0 or i == count; -1 when no map
  // is held or i is beyond the count. Anything but 0 clears the current one.
  HRESULT GetItem(LONG i);
  void Release();

  LONG Count() const { return m_count; }
  const CXlsxAttribute& Current() const { return m_current; }

 private:
  bool m_held = false;
  LONG m_count = 0;
  std::vector<cf::xml::Node> m_items;
  CXlsxAttribute m_current;
};

// The children of one node, as they were when attached, by index; edits by
// child name act on the parent's children as they are now.
class CXlsxNodeList {
 public:
  CXlsxNodeList() = default;
  explicit CXlsxNodeList(const cf::xml::Node& node) { Attach(node); }
  virtual ~CXlsxNodeList();

  HRESULT Attach(const cf::xml::Node& node);
  // Makes child i current (as CXlsxAttributeNodeMap::GetItem), reading its
  // text when readText is set.
  HRESULT GetItem(LONG i, BOOL readText);
  // Replaces the first child named `name` by newNode; -1 when there is none.
  HRESULT ReplaceChild(const WCHAR* name, const cf::xml::Node& newNode);
  // Removes the first child named `name` (-1 when there is none); with a null
  // name, every child there is now, last first, stopping at a failure.
  HRESULT RemoveChild(const WCHAR* name);
  // Appends newNode, or inserts it before the first child named
  // referenceName (after it when `after` is set); appends when the name is
  // null or not found, or when inserting after the last child.
  HRESULT InsertChild(const cf::xml::Node& newNode, const WCHAR* referenceName, BOOL after);
  void Release();

  LONG Count() const { return m_count; }
  const CXlsxNode& Current() const { return m_current; }
  const cf::xml::Node& Parent() const { return m_parent; }

 private:
  cf::xml::Node FindChild(const WCHAR* name) const;

  bool m_held = false;
  LONG m_count = 0;
  std::vector<cf::xml::Node> m_items;
  CXlsxNode m_current;
  cf::xml::Node m_parent;
};

// Walks a subtree in document order and calls OnElement for every node;
// subclasses change the DOM in place from the callback.
class CDirectElementChange {
 public:
  virtual ~CDirectElementChange();

  // Called with the node, its parent (null for the starting node), its depth
  // (the starting depth for the starting node) and its name. The base does
  // nothing and returns 1; the walk ignores the result.
  virtual LONG OnElement(cf::xml::Node node, cf::xml::Node parent, LONG depth, const std::u16string& name);

  // Visits node, then its children as they are after its callback, each
  // subtree in turn. A child that a callback took out of the node being
  // walked (removed or replaced) is skipped, and so is the subtree of a node
  // that its own callback took out. Any depth: the walk keeps its own stack.
  // 1 after a walk, -1 for a null node.
  LONG Walk(const cf::xml::Node& node, const cf::xml::Node& parent, LONG depth);
};
