// The XML DOM document: the stand-in for the platform's DOM (load from bytes
// or text, save, elements, attributes, child lists, node types, namespaces,
// typed value = text). Built over pugixml.
//
// Rules every caller may rely on:
// - Whitespace-only text nodes are dropped on load, except inside
//   xml:space="preserve" and where such a text is an element's only content
//   (<a:t> </a:t> is a run of one space, not layout). Namespace URIs are
//   resolved from xmlns attributes.
// - No DTD is ever read: a document with a DOCTYPE or an entity declaration
//   is refused. Nothing is ever fetched.
// - A document loaded and never changed saves its original bytes exactly; a
//   changed one is serialized with the declaration
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, attributes in
//   their order, and never produces ill-formed XML (forbidden characters in
//   text become _xHHHH_, CR becomes &#13;, TAB/LF/CR in attribute values
//   become character references, a lone surrogate becomes U+FFFD).
// - Nodes are handles: a handle keeps its document alive, and a node removed
//   or replaced stays valid (detached) while any handle refers to it.
// - An element that is moved or removed keeps the namespace bindings of the
//   place it left; the serializer declares them where its new place binds
//   them otherwise. The serializer never declares attribute prefixes: a
//   prefixed attribute needs its prefix bound where its element is written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace cf::xml {

// Node types, numbered as DOMNodeType.
enum NodeType : LONG {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
};

class DocumentData;  // private to dom.cpp
class Document;

// A handle to one node (element, attribute, text, CDATA, comment, PI) of a
// document. A default-constructed handle is null. Results are HRESULTs as the
// platform DOM gives them: S_OK, S_FALSE (nothing there), E_INVALIDARG (a
// null or foreign node), E_FAIL (an edit the tree does not allow).
class Node {
 public:
  Node() = default;

  bool IsNull() const;
  explicit operator bool() const { return !IsNull(); }
  bool operator==(const Node& other) const;
  bool operator!=(const Node& other) const { return !(*this == other); }

  LONG Type() const;
  // Qualified name ("x:row"), "#text", "#cdata-section", "#comment", the PI
  // target; the attribute's qualified name for an attribute.
  std::u16string Name() const;
  std::u16string LocalName() const;
  std::u16string Prefix() const;
  // The namespace URI: resolved from the xmlns declarations in scope, or the
  // one given when the element was created. Empty when none.
  std::u16string NamespaceUri() const;
  // Text of a text, CDATA, comment, PI or attribute node; empty for an element.
  std::u16string Value() const;
  HRESULT SetValue(std::u16string_view value);
  // The typed value: for an element, the concatenated text of all its
  // descendants; otherwise the value.
  std::u16string Text() const;

  Node Parent() const;  // null for the root element and detached nodes
  Node FirstChild() const;
  Node NextSibling() const;
  // A snapshot of the child nodes in document order.
  std::vector<Node> Children() const;
  size_t ChildCount() const;

  // Attributes of an element in document order (xmlns declarations included).
  std::vector<Node> Attributes() const;
  // S_OK and the value when present, S_FALSE when absent.
  HRESULT GetAttribute(std::u16string_view name, std::u16string& value) const;
  // Replaces the value in place when present, else appends the attribute.
  HRESULT SetAttribute(std::u16string_view name, std::u16string_view value);
  // S_OK when removed, S_FALSE when absent.
  HRESULT RemoveAttribute(std::u16string_view name);

  // Tree edits on this node's children. A child that is attached elsewhere is
  // moved. Nodes of another document are refused (E_INVALIDARG).
  HRESULT AppendChild(const Node& child);
  HRESULT InsertBefore(const Node& child, const Node& reference);  // null reference appends
  HRESULT ReplaceChild(const Node& newChild, const Node& oldChild);
  HRESULT RemoveChild(const Node& child);

  // Is the node part of its document's tree (not removed, not just created)?
  bool IsAttached() const;
  Document OwnerDocument() const;

 private:
  friend class Document;
  friend class DocumentData;
  std::shared_ptr<DocumentData> m_doc;
  void* m_node = nullptr;  // pugixml node (or attribute owner) inside m_doc
  void* m_attr = nullptr;  // pugixml attribute when this is an attribute node
};

// A handle to one document. A default-constructed handle is null; Create()
// makes an empty document.
class Document {
 public:
  Document() = default;
  static Document Create();

  bool IsNull() const { return !m_doc; }
  explicit operator bool() const { return !IsNull(); }

  // Loads UTF-8 (or UTF-16 with a BOM) bytes. S_OK; S_FALSE when the bytes are
  // not well-formed XML or carry a DTD (the document is then empty). A null
  // handle becomes a document. Handles into the previous content stay
  // readable but can no longer edit.
  HRESULT Load(const void* bytes, size_t size);
  // Loads from text (loadXML). Same results.
  HRESULT LoadXml(std::u16string_view text);
  // The reason of the last failed load, for messages.
  std::string LastError() const;

  // Serializes as UTF-8: the original bytes when nothing changed since load.
  HRESULT Save(std::string& out) const;
  // The document as text (the xml property): the serialized UTF-8 decoded.
  std::u16string Xml() const;
  // Has any edit been made since the last load?
  bool IsModified() const;

  Node DocumentElement() const;
  // A new, detached element; its prefix (if any) is bound to `namespaceUri`,
  // and the serializer declares it where it is not bound in scope.
  Node CreateElement(std::u16string_view qualifiedName, std::u16string_view namespaceUri);
  Node CreateTextNode(std::u16string_view text);
  // New, detached comment, CDATA section and processing instruction. The
  // writer keeps them well-formed ("--", "]]>" and "?>" are broken up).
  Node CreateComment(std::u16string_view text);
  Node CreateCDataSection(std::u16string_view text);
  Node CreateProcessingInstruction(std::u16string_view target, std::u16string_view data);

 private:
  friend class Node;
  std::shared_ptr<DocumentData> m_doc;
};

}  // namespace cf::xml
