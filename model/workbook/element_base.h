// The element framework: CXlsxBase, the base of every element class of the
// workbook, worksheet and drawing models, with its attribute records and
// read tables (its names are in element_name.h, its sorted search in
// sort_array.h).
//
// ============================================================================
// How to add an element class
// ============================================================================
//
// An element class keeps what it understands in typed members and leaves
// everything else (attributes, children, text, comments, PIs, CDATA) to the
// base, which carries it in document order and writes it back.
//
// The protocol (virtual, in this order): the destructor, Compare (the order
// of sorted typed children), GetElementData (read from a DOM element),
// SetElementData (write into a DOM element), and two hooks for streamed
// parts: ReadFromParser (read from the pull parser) and WriteElementText
// (write as text). The base implements all of them generically.
//
// 1. Members. Each attribute the class understands is a cf::Bstr member; an
//    empty member is not written, unless the file gave it empty and it has
//    not been assigned since (see ElementAttribute). A typed child is either
//    a borrowed pointer member (the tree owns the object, at its document
//    place among the ordered children) or an entry of the typed-children
//    array (GetChild, InsertAt, InsertSorted; the array owns it; the whole
//    array is written where the first typed child stood when read, or after
//    the other children). Never delete a child yourself: RemoveChildAt,
//    RemoveChildren, RemoveChildObject, then null your pointer.
//
// 2. A read table, one static array per class, and readers defined after it
//    in the .cpp (only there is its size known):
//
//      class CT_sheet : public CXlsxBase {
//       public:
//        CT_sheet() = default;
//        CT_sheet(const cf::xml::Node& node, CXlsxBase* parent) { SetParent(parent); GetElementData(node); }
//        int GetElementData(const cf::xml::Node& node) override;
//        cf::Bstr m_name, m_sheetId, m_rid;
//        static const CXlsxField kFields[];
//      };
//      const CXlsxField CT_sheet::kFields[] = {
//          CXlsxField::Attribute<&CT_sheet::m_name>(u"name"),
//          CXlsxField::Attribute<&CT_sheet::m_sheetId>(u"sheetId"),
//          // matched by namespace, whatever prefix the file uses:
//          CXlsxField::Attribute<&CT_sheet::m_rid>(u"id", kRelationshipsNamespace),
//      };
//      int CT_sheet::GetElementData(const cf::xml::Node& node) {
//        const int ok = ReadElement(node, kFields);
//        ...derive numbers from the members...
//        return ok;
//      }
//
//    Child entries: CXlsxField::Member<&CT_workbook::m_sheets>(u"sheets")
//    (first occurrence typed, later ones kept generic in their place),
//    CXlsxField::Typed<CT_sheet>(u"sheet") (appended to the typed children)
//    and CXlsxField::Listed<CT_Default, &CT_Types::m_defaults>(u"Default")
//    (owned by a list member with Add(CXlsxBase*), a placeholder at its place).
//    Child names are matched without prefix when the child has its parent's
//    prefix ("x:sheet" in an "x:sheets"). Children are created with T(), get
//    their parent, then read through their own virtual readers. A streamed
//    class overrides ReadFromParser the same way: ReadElement(parser, kFields)
//    with the parser on its start tag. The element's own text (a single text
//    node) is read into GetText() by the base in both readers. A reader
//    that takes attributes itself binds each member with BindReadAttribute,
//    so that one the file gave empty is written back.
//
// 3. Flags and numbers: cf::ReadFlag (xsd:boolean: "1"/"true" set, "0"/"false"
//    clear, absent = the schema default), cf::WriteFlag writes "1"/"0";
//    numbers through model/workbook/number_text.h (locale-free).
//
// 4. Edits: change a member, bind a member that has no record yet with
//    BindAttribute(u"name", &m_member) (never a second record of one name),
//    place a new child at its schema place with
//    AdoptChild(child, FindChild({every schema successor...})) (in front of
//    the first present successor; -1 appends), then SetDirty(). SetText,
//    SetAttributeValue, RemoveAttribute, AddNewChild, RemoveChildAt,
//    RemoveChildren and the other removing calls mark dirty themselves;
//    readers' calls (AdoptChild, AddChild, InsertAt, PutText) do not.
//
// 5. Write-back. Override SetElementData (DOM) or WriteElementText (text) to
//    bring derived values up to date first, or to write a bulk element in
//    one piece (WriteStartTagText, CXlsxTextWriter::Raw/Int/Text, ...), and
//    call the base otherwise; a fast path must leave any element that has
//    children to the base. A part root written whole uses WritePartRoot
//    (nothing while clean): a clean part's DOM is never touched, so it is
//    saved byte-identical. A result of 0 anywhere fails the whole write.
//
//    A class that holds its typed children in a store of its own (the sheet
//    data's rows, a row's cells, kept compactly) overrides the protected
//    held-children hooks (HasHeldChildren, WriteHeldChildrenText/Dom,
//    CloneHeldChildren, MarkHeldChildrenDirty), which the writers, the
//    generic copy and SetDirtyTree call where the typed children stand.
//
// 6. Copies: CopyFrom copies name, text, records (unbound) and ordered
//    children as independent generic copies; the copy keeps its own parent
//    (null until it is inserted). A class's own copy calls CopyFrom, copies
//    its members, re-binds them (BindAttribute) and replaces generic copies
//    of its typed children by typed copies (ReplaceChildAt, InsertAt).
//    Copy a member before re-binding it: a record the source writes empty
//    (a text read empty) stays written when the copied member takes it.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/workbook/element_name.h"
#include "model/workbook/number_text.h"
#include "model/workbook/sort_array.h"
#include "platform/com/bstr.h"
#include "platform/win/types.h"
#include "platform/xml/dom.h"

class CQorXml;
class XmlToken;
class CXmlsEntry;
class CXlsxTextWriter;
class CXlsxBase;

namespace cf {

// Gives `target` the attributes (in their order) and the children of
// `source`, an element built in the same document, in place of its own;
// the children are moved. 1, or 0 when the DOM refused an edit.
int ReplaceElementContent(const cf::xml::Node& target, const cf::xml::Node& source);

// The root element of an XML text, built (unattached) in `doc`: elements,
// attributes (namespace declarations too) and texts; an element the text
// puts in no namespace goes into `defaultNamespace`. Null when the text
// does not parse or the DOM refused an edit.
cf::xml::Node ImportElementText(const cf::xml::Document& doc, std::string_view text,
                                std::u16string_view defaultNamespace);

}  // namespace cf

// ============================================================ Namespace URIs

constexpr char16_t kSpreadsheetNamespace[] = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char16_t kRelationshipsNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char16_t kDrawingMainNamespaceUri[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr char16_t kDrawingChartNamespaceUri[] = u"http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr char16_t kXmlNamespaceUri[] = u"http://www.w3.org/XML/1998/namespace";

// ============================================================ Value helpers
//
// Numbers are read and written with model/workbook/number_text.h
// (IntToString, DoubleToString, cf::ParseBoundedInt, cf::ParseDouble), flags
// as xsd:boolean with the two helpers below.

namespace cf {

// A flag member: "1"/"true" set, "0"/"false" clear (surrounding XML
// whitespace allowed); absent, empty or unreadable gives `schemaDefault`.
bool ReadFlag(const Bstr& field, bool schemaDefault);
// Sets a flag member to "1" or "0".
void WriteFlag(Bstr& field, bool value);

// A text set by the engine (not read from a file) written into a cell or a
// shared string: a literal "_xHHHH_" would read back as the character HHHH,
// so its underscore is written as "_x005F_".
std::u16string EscapeLiteralEscapes(std::u16string_view text);
// The text a cell or shared string holds as it was written: each "_xHHHH_"
// becomes the character HHHH ("_x005F_" the underscore that keeps a literal
// "_xHHHH_" from being read so), as the text writer stores the characters
// XML cannot hold and EscapeLiteralEscapes a literal escape.
std::u16string DecodeEscapes(std::u16string_view text);

// The name of a new child: the local name with the prefix the parent's
// name carries ("c" under "x:row" gives "x:c").
std::u16string ChildName(const CXlsxBase& parent, std::u16string_view local);

// The local part of a qualified name ("x:row" gives "row").
std::u16string_view LocalName(std::u16string_view qualifiedName);

// Why a read on this thread gave up. A reader that stops at something it
// must not take (elements nested too deep, a cell that names another row)
// notes the reason; the code that reads a part opens a scope around the
// read and asks it, so that a tree read in part is never mistaken for the
// part. Scopes nest: a note goes to the innermost, its first note wins.
class ReadFailureScope {
 public:
  ReadFailureScope();
  ~ReadFailureScope();
  ReadFailureScope(const ReadFailureScope&) = delete;
  ReadFailureScope& operator=(const ReadFailureScope&) = delete;

  bool Failed() const { return !m_reason.empty(); }
  // The reason as noted ("elements nested deeper than 256 levels"); empty
  // while nothing failed.
  const std::string& Reason() const { return m_reason; }
  // Notes this scope's reason in the scope around it (a read that was an
  // attempt gives up for good).
  void PassOutward() const;

 private:
  friend void NoteReadFailure(std::string_view reason);
  ReadFailureScope* m_outer;
  std::string m_reason;
};

// Notes why a read gives up, in the innermost scope of this thread (nothing
// without one).
void NoteReadFailure(std::string_view reason);

}  // namespace cf

// ============================================================ Attribute records

// One attribute in document order. A record bound to a member always reports
// the member's current text, so a class changes an attribute by changing its
// member; an unbound record keeps the text read.
//
// Every attribute read is written back, empty ones included. An empty member
// is left out only when the model made it so: a member the file gave empty
// keeps being written while it still holds the very text the reader stored
// (`readEmpty`); assigning the member anything (another empty Bstr too) or
// setting the record through the element's setters ends that. The text is
// told by its storage: a member assigned more than once between a read and
// a write may get the freed storage of the read text back and then count as
// untouched, so empty a member in one assignment (or use SetAttributeValue).
struct ElementAttribute {
  CXlsxName name;
  cf::Bstr value;                      // the text, when there is no field (null: none)
  cf::Bstr* field = nullptr;           // the member holding the value, or null
  const char16_t* readEmpty = nullptr;  // the member's text as read empty; only compared, never read

  std::u16string_view Value() const { return field ? field->View() : value.View(); }
  void SetValue(std::u16string_view text) { value = cf::Bstr(text); }
  // A bound member is written when it is non-empty or still the empty text
  // read from the file; a record the class does not know is written as it
  // was read, empty values included.
  bool IsWritten() const {
    if (name.IsEmpty()) return false;
    if (!field) return !value.IsNull();
    return !field->View().empty() || (readEmpty && field->Get() == readEmpty);
  }
  // Called by the readers once the member holds the text read: remembers it
  // when it is empty.
  void NoteRead() { readEmpty = field && !field->IsNull() && field->View().empty() ? field->Get() : nullptr; }
};

// ============================================================ Read tables

// One entry of a class's read table: an attribute bound to a member, or a
// child element read into a typed object.
struct CXlsxField {
  enum Kind : uint8_t { kAttribute, kMember, kTyped, kListed };

  Kind kind = kAttribute;
  // The attribute name as written, or (with a namespace) its local name; the
  // element name without prefix for children.
  std::u16string_view name;
  std::u16string_view namespaceUri;
  cf::Bstr* (*attribute)(CXlsxBase* self) = nullptr;
  CXlsxBase* (*create)() = nullptr;
  CXlsxBase* (*get)(CXlsxBase* self) = nullptr;           // kMember: the current member
  void (*store)(CXlsxBase* self, CXlsxBase* child) = nullptr;  // kMember: set; kListed: add to the list

  // The class and the value type of a pointer to member, for the entry
  // builders below and those of other models (the drawing classes').
  template <class M>
  struct MemberOf;
  template <class Owner, class Value>
  struct MemberOf<Value Owner::*> {
    using OwnerType = Owner;
    using ValueType = Value;
  };

  // An attribute into a cf::Bstr member. With a namespace, any attribute with
  // that local name whose prefix is bound to the namespace matches.
  template <auto M>
  static constexpr CXlsxField Attribute(std::u16string_view name, std::u16string_view namespaceUri = {}) {
    using Owner = typename MemberOf<decltype(M)>::OwnerType;
    CXlsxField f;
    f.kind = kAttribute;
    f.name = name;
    f.namespaceUri = namespaceUri;
    f.attribute = [](CXlsxBase* self) -> cf::Bstr* { return &(static_cast<Owner*>(self)->*M); };
    return f;
  }
  // A child kept in a pointer member (T* Owner::*), owned by the tree at its
  // document place. Only the first occurrence is typed.
  template <auto M>
  static constexpr CXlsxField Member(std::u16string_view name) {
    using Owner = typename MemberOf<decltype(M)>::OwnerType;
    using Child = std::remove_pointer_t<typename MemberOf<decltype(M)>::ValueType>;
    CXlsxField f;
    f.kind = kMember;
    f.name = name;
    f.create = []() -> CXlsxBase* { return new Child(); };
    f.get = [](CXlsxBase* self) -> CXlsxBase* { return static_cast<Owner*>(self)->*M; };
    f.store = [](CXlsxBase* self, CXlsxBase* child) { static_cast<Owner*>(self)->*M = static_cast<Child*>(child); };
    return f;
  }
  // A child appended to the typed-children array.
  template <class T>
  static constexpr CXlsxField Typed(std::u16string_view name) {
    CXlsxField f;
    f.kind = kTyped;
    f.name = name;
    f.create = []() -> CXlsxBase* { return new T(); };
    return f;
  }
  // A child owned by a list member (with Add(CXlsxBase*)) and placed among
  // the ordered children through a placeholder. T is the child class.
  template <class T, auto M>
  static constexpr CXlsxField Listed(std::u16string_view name) {
    using Owner = typename MemberOf<decltype(M)>::OwnerType;
    CXlsxField f;
    f.kind = kListed;
    f.name = name;
    f.create = []() -> CXlsxBase* { return new T(); };
    f.store = [](CXlsxBase* self, CXlsxBase* child) { (static_cast<Owner*>(self)->*M).Add(child); };
    return f;
  }
};

// ============================================================ CXlsxBase

class CXlsxBase : public CSortArray {
 public:
  // What an entry is. Everything but kElement appears only among the ordered
  // children of an element and carries its value as text.
  enum Kind : uint8_t { kElement = 0, kTextNode, kCData, kComment, kProcessingInstruction };
  // Flags.
  static constexpr uint8_t kOmitWhenEmpty = 1;  // not written while it has no typed children
  static constexpr uint8_t kReadIncomplete = 2;  // its read stopped short (see IsReadWhole)
  static constexpr uint8_t kWatchChildren = 4;  // OnChildPlaced hears of every ordered child placed
  // Deeper documents are refused by the readers (a clear failure, noted in
  // the read's ReadFailureScope, not a stack overflow).
  static constexpr int kMaxDepth = 256;

  CXlsxBase() = default;
  // An empty element named like the node, with the parent set; nothing else
  // of the node is read.
  CXlsxBase(const cf::xml::Node& node, CXlsxBase* parent);
  // The same from a pull-parser tag.
  CXlsxBase(const XmlToken& token, CXlsxBase* parent);
  ~CXlsxBase() override;
  CXlsxBase(const CXlsxBase&) = delete;
  CXlsxBase& operator=(const CXlsxBase&) = delete;

  // ----- The protocol (virtual)

  // Reads the element from a DOM element: 1, or 0 when something could not
  // be read (too deep). The base reads generically.
  virtual int GetElementData(const cf::xml::Node& node);
  // Writes the element into `element` (a new DOM element, or the existing
  // root of `part` when null): 1 when written. The base is WriteToNode.
  virtual int SetElementData(CXmlsEntry* part, const cf::xml::Node& element);
  // Reads the element from the parser's current tag and everything inside
  // it. The base reads generically.
  virtual int ReadFromParser(CQorXml& parser);
  // Writes the element as text at `level` (0 for the part root): 1, or 0 on
  // a failure (which also poisons the output). Bulk classes override it with
  // a fast path and call the base otherwise.
  virtual int WriteElementText(CXlsxTextWriter& out, int level);

  // ----- Identity

  // Clears the dirty flag, the flags and the parent.
  void Init();
  // Marks the element as a collection: left out of written XML while it
  // has no typed children.
  void InitCollection() { m_flags |= kOmitWhenEmpty; }
  void SetParent(CXlsxBase* parent, std::u16string_view name = {});
  CXlsxBase* GetParent() const { return m_parent; }
  // The top of the tree this element is in.
  CXlsxBase* GetRoot();
  void SetName(std::u16string_view name);
  void SetName(const CXlsxName& name) { m_name = name; }
  void SetNameFromNode(const cf::xml::Node& node);
  // The name of the parser's current tag (nothing when it has none).
  void SetNameFromParser(const CQorXml& parser);
  const CXlsxName& GetName() const { return m_name; }
  std::u16string_view GetNameText() const { return m_name.View(); }
  std::u16string_view GetLocalName() const { return m_name.LocalName(); }
  // Name equality; an unprefixed `name` also matches this name's local part.
  bool NameIs(std::u16string_view name) const;
  Kind GetKind() const { return static_cast<Kind>(m_kind); }
  bool IsElement() const { return m_kind == kElement; }
  uint8_t GetFlags() const { return m_flags; }
  void SetFlags(uint8_t flags) { m_flags = flags; }
  // False when a reader of this element (or of anything in it) stopped
  // short: the tree then lacks part of what was read and must never be
  // written back. The reason is noted in the read's ReadFailureScope.
  bool IsReadWhole() const { return !(m_flags & kReadIncomplete); }
  // For a class's own reader that gives up.
  void MarkReadIncomplete() { m_flags |= kReadIncomplete; }

  // ----- Text

  // The element's own text (read when its content is a single text node),
  // or the value of a text, CDATA, comment or PI entry.
  std::u16string_view GetText() const { return m_text; }
  // Edit: sets the text and marks dirty.
  void SetText(std::u16string_view text);
  // Sets the text without marking (for readers and for elements being built).
  void PutText(std::u16string_view text) { m_text.assign(text); }
  // The element's text together with the text and CDATA entries among its
  // children, in order (for elements whose text is split by comments).
  std::u16string GetTextContent() const;

  // ----- Attributes

  int GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }
  const ElementAttribute* GetAttributeRecord(int index) const;
  // Index of the record of that name, or -1.
  int FindAttribute(std::u16string_view name) const;
  bool HasAttribute(std::u16string_view name) const { return FindAttribute(name) >= 0; }
  // The record's current value; empty when there is none.
  std::u16string_view GetAttribute(std::u16string_view name) const;
  // With a record of that name present: re-points it at `field` when one is
  // given (its place stays; a record written empty goes on being written
  // while the member is the empty text it holds now), or sets its kept text
  // or bound member to `value` (a plain set: no longer as read). Otherwise
  // inserts {name, value, field} at `position` (-1 appends). Never makes a
  // second record of one name. `replace` is kept for the callers' sake: both
  // forms bind or replace. Returns 1 (0 for an empty name).
  int SetAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field, int replace = 1,
                   int position = -1);
  // SetAttribute for a member: binds `field` to the record of that name, or
  // adds a bound record at `position`.
  int BindAttribute(std::u16string_view name, cf::Bstr* field, int position = -1) {
    return SetAttribute(name, {}, field, 1, position);
  }
  // For a class's own reader: `field` takes the text read and is bound to
  // the record of that name (appended when there is none), as the table
  // readers bind: an empty text is written back while the member keeps it.
  // Without a field the record keeps the text. Does not mark dirty. Returns
  // 1 (0 for an empty name).
  int BindReadAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field);
  // Edit: the bound member or the kept text takes `value`; a missing record
  // is appended. Emptying a record removes it (an empty member is simply not
  // written). Marks dirty. Returns 1.
  int SetAttributeValue(std::u16string_view name, std::u16string_view value);
  // Deletes the first record of that name and marks dirty; 1 when there was one.
  int RemoveAttribute(std::u16string_view name);

  // The namespace URI `prefix` ("" for the default namespace) is bound to
  // by the declarations of this element and its ancestors; empty when none
  // declares it ("xml" is always bound).
  std::u16string LookupNamespace(std::u16string_view prefix) const;
  // The same, telling an undeclared prefix (false) from one bound to "".
  bool FindNamespace(std::u16string_view prefix, std::u16string& uri) const;
  // Declares prefix -> uri on this element (normally the part root) unless
  // it is already bound here: 1, or 0 when the prefix means another URI.
  // Marks dirty when a declaration was added.
  int DeclareNamespace(std::u16string_view prefix, std::u16string_view uri);
  // The prefix this element or an ancestor binds to `uri` (first found
  // upwards); false when none does.
  bool FindPrefixOf(std::u16string_view uri, std::u16string& prefix) const;

  // ----- Ordered children (document order)

  int GetChildEntryCount() const { return static_cast<int>(m_children.size()); }
  // The entry at `index` (a placeholder shows the typed object it stands
  // for); null outside the range.
  CXlsxBase* GetChildEntry(int index) const;
  // Is the entry at `index` a placeholder (a typed object owned elsewhere)?
  bool IsPlaceholderAt(int index) const;
  // Places a typed object owned elsewhere at `position` (behind it with
  // `after`; -1 or past the end appends). Returns 1 (0 for null).
  int AddChild(CXlsxBase* typedChild, int position = -1, int after = 0);
  // With a typed child, as above; without one, a generic element read from
  // `node` (its attributes, children and text). 0 when the read failed.
  int AddChild(const cf::xml::Node& node, CXlsxBase* typedChild, int position = -1, int after = 0);
  // The same from the parser's current tag.
  int AddChildFromParser(CQorXml& parser, CXlsxBase* typedChild, int position = -1, int after = 0);
  // Places an element the tree then owns; its parent becomes this element.
  // Returns it (null for null).
  CXlsxBase* AdoptChild(std::unique_ptr<CXlsxBase> child, int position = -1, int after = 0);
  // Edit: a new empty generic element of that name, appended; marks dirty.
  CXlsxBase* AddNewChild(std::u16string_view name);
  // Index of the first element entry with that name (see NameIs); -1 when
  // none or for an empty name.
  int FindChild(std::u16string_view name) const;
  // Index of the first element entry named like any of `names` (a new
  // child's schema successors: insert in front of it, or append on -1).
  int FindChild(std::initializer_list<std::u16string_view> names) const;
  int FindChild(std::span<const std::u16string_view> names) const;
  // Index of the entry that is (or stands for) `child`; -1 when none.
  int IndexOfChildEntry(const CXlsxBase* child) const;
  // Edit: removes the entry (deleting it when the tree owns it); marks dirty
  // unless a reader says not to. 1 when there was one.
  int RemoveChildAt(int index, int markDirty = 1);
  // Takes an owned entry out of the tree (null for placeholders or a bad
  // index); marks dirty unless told not to.
  std::unique_ptr<CXlsxBase> DetachChildAt(int index, int markDirty = 1);
  // Puts `child` (owned) in place of the entry at `index`, deleting an owned
  // entry there. Returns the child, or null for a bad index.
  CXlsxBase* ReplaceChildAt(int index, std::unique_ptr<CXlsxBase> child);
  // Edit: removes `child` wherever it is among the ordered or typed
  // children, deleting it when the tree owns it; 1 when found.
  int RemoveChildObject(const CXlsxBase* child);

  // ----- Typed children

  int GetChildCount() const { return static_cast<int>(m_typed.size()); }
  CXlsxBase* GetFirstChild() const { return m_typed.empty() ? nullptr : m_typed.front(); }
  CXlsxBase* GetChild(int index) const;
  const std::vector<CXlsxBase*>& GetTypedChildren() const { return m_typed; }
  // The CSortArray operations on the typed children; the array takes the
  // element and becomes its parent.
  int InsertAt(std::unique_ptr<CXlsxBase> element, int index);
  int InsertSorted(std::unique_ptr<CXlsxBase> element);
  int FindSorted(const void* key, int mode) const { return Search(key, mode, m_typed); }
  // Deletes a run of typed children: 0 for a negative start or a run past
  // the end, else 1; marks dirty when anything was deleted (unless a reader
  // says not to).
  int RemoveChildren(int start, int count, int markDirty = 1);
  // Takes a typed child out of the array (null for a bad index); marks dirty
  // unless told not to.
  std::unique_ptr<CXlsxBase> DetachChild(int index, int markDirty = 1);
  // The first typed child with that name; the run of same-named typed
  // children right behind it is deleted. Marks dirty; null when none.
  CXlsxBase* KeepFirstChild(std::u16string_view name);
  // 1 when `key` does not sort after the typed child at `index`; 0 also for
  // an index out of range.
  int IsNotAfter(const void* key, int index) const;
  // Where the typed children are written among the ordered children: before
  // the entry at this index, or after all of them for -1.
  int GetTypedPosition() const { return m_typedAt; }
  void SetTypedPosition(int index) { m_typedAt = index; }

  // ----- State

  // Marks this element and its ancestors dirty, up to the first ancestor
  // that already is.
  void SetDirty();
  bool IsDirty() const { return m_dirty != 0; }
  // Marks the whole subtree dirty (tests and whole rewrites).
  void SetDirtyTree();
  // Marks the element as read from a file (it keeps the namespace it was
  // read in when written into a DOM), for readers that build it themselves.
  void MarkRead() { m_read = 1; }
  // Copies name, text, flags-free state and records (unbound, with their
  // current values) and every ordered child as an independent generic copy
  // (a placeholder's object included). Typed children and class members are
  // the derived copy's business. The copy keeps its own parent. 1.
  int CopyFrom(const CXlsxBase& source);
  // A generic deep copy of the whole element, typed children included
  // (placed where they are written); no parent.
  std::unique_ptr<CXlsxBase> CloneGeneric() const;

  // ----- DOM write-back

  // Writes records, ordered children, typed children and text into
  // `element` (the part's root element when null). Attributes of an
  // existing element that no record (or only an empty one) carries are
  // removed. 1, or 0 when anything failed (a child included).
  int WriteToNode(CXmlsEntry* part, const cf::xml::Node& element);
  // Creates an element for `child` in the part, lets it write itself and
  // appends it to `target`. 1, or 0 (also for no child).
  int AppendChildElement(CXmlsEntry* part, const cf::xml::Node& target, CXlsxBase* child);
  // Creates a DOM element for this element's name in `part`, in the
  // namespace its prefix is bound to in the tree (or, seen from `context`,
  // in the DOM). Without a default namespace in the tree, an unprefixed
  // element that was read stays in none, as it was read; one made by the
  // model takes the default namespace in scope at `context` (the part's
  // root when null), its new parent. Null when it cannot be made.
  cf::xml::Node CreateDomElement(CXmlsEntry* part, const cf::xml::Node& context) const;
  // The part-root write-back: nothing (1) while clean; when dirty, removes
  // every child of the part's root element and writes this element into it.
  int WritePartRoot(CXmlsEntry* part);

  // ----- Text write-back (text_writer.cpp)

  // Writes the tree, from this root, into a new output file of the parser
  // (the previous one is deleted): the declaration read when it is UTF-8 or
  // names no encoding, else the standard one. 1, or 0 when a write or the
  // close failed; the failed file stays marked so that the package save
  // fails rather than store it.
  // Without `lineEnd`, the text ends with the root's end tag, as the DOM
  // writes a part.
  int WriteXmlTempFile(CQorXml& parser, bool lineEnd = true);
  int WriteXmlTempFile(CXmlsEntry& part, bool lineEnd = true);
  // The same text into `text` (the parser gives the encoder and the
  // declaration). 1, or 0 with `text` empty when a write failed.
  int WriteXmlText(CQorXml& parser, std::string& text);
  // Pieces for overrides of WriteElementText: "<name attrs", the content
  // (children, typed children, text) and "</name>".
  int WriteStartTagText(CXlsxTextWriter& out) const;
  int WriteAttributesText(CXlsxTextWriter& out) const;
  int WriteContentText(CXlsxTextWriter& out, int level);
  int WriteEndTagText(CXlsxTextWriter& out) const;
  // Is there anything to write between the tags?
  bool HasContent() const;

  // ----- Generic reading

  // The generic read of a DOM element (attributes, children, text), as the
  // base GetElementData without taking the name.
  int ReadGeneric(const cf::xml::Node& node);
  // Reads the tokens inside the parser's current tag as children and text.
  int ReadChildrenFromParser(CQorXml& parser);

 protected:
  // The typed-children array itself, for readers that must reorder what a
  // file gave out of order (the array owns its entries: keep every pointer).
  std::vector<CXlsxBase*>& TypedChildrenArray() { return m_typed; }

  // ----- Children held outside the typed array
  //
  // A class that keeps its typed children in a store of its own (the rows
  // of the sheet data, the cells of a row, held compactly) answers for them
  // here; the writers, the generic copy and the dirty marks of the whole
  // tree put them where the typed children stand (GetTypedPosition), after
  // any entries of the typed array.
  virtual bool HasHeldChildren() const { return false; }
  virtual int WriteHeldChildrenText(CXlsxTextWriter& out, int level) { return 1; }
  virtual int WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) { return 1; }
  // Appends generic copies of the held children to `copy`.
  virtual void CloneHeldChildren(CXlsxBase& copy) const {}
  virtual void MarkHeldChildrenDirty() {}
  // An element flagged kWatchChildren hears here of every ordered child put
  // among its children (read, added, replaced or copied), once the child
  // has its name.
  virtual void OnChildPlaced(const CXlsxBase& child) {}
  // The table-driven readers behind every class's GetElementData and
  // ReadFromParser: name (when none yet), attributes (bound per table),
  // children (typed per table, the rest generic) and text, in document order.
  int ReadElement(const cf::xml::Node& node, std::span<const CXlsxField> fields);
  int ReadElement(CQorXml& parser, std::span<const CXlsxField> fields);

 private:
  struct Slot {
    CXlsxBase* element;
    bool owned;
  };
  class MarkupEntry;
  friend class CXlsxTextWriter;

  int InsertSlot(Slot slot, int position, int after);
  void EraseSlot(size_t index);
  bool IsSkipped(const CXlsxBase* e) const { return (e->m_flags & kOmitWhenEmpty) && e->m_typed.empty(); }
  const CXlsxField* MatchChild(std::span<const CXlsxField> fields, std::u16string_view name) const;
  cf::Bstr* MatchPlainAttribute(std::span<const CXlsxField> fields, std::u16string_view name);
  // Binds the records whose prefix means a field's namespace (in the tree
  // being read, or in the DOM above it) to those fields.
  void BindNamespacedAttributes(std::span<const CXlsxField> fields);
  void AddReadAttribute(std::u16string_view name, std::u16string_view value, cf::Bstr* field);
  void RereadAttribute(std::u16string_view name, std::u16string_view value);
  int ReadElementFrom(const cf::xml::Node& node, std::span<const CXlsxField> fields);
  int ReadElementFrom(CQorXml& parser, std::span<const CXlsxField> fields);
  int ReadDomChildren(const cf::xml::Node& node, std::span<const CXlsxField> fields);
  int ReadParserChild(CQorXml& parser, std::span<const CXlsxField> fields);
  void AddParserText(const XmlToken& token);
  bool IsLayoutSpace(const XmlToken& token) const;
  // Puts a child read through a field table where the field says: a member
  // view over an owned entry, the typed array, or an owning list plus a slot.
  void PlaceReadChild(const CXlsxField& field, std::unique_ptr<CXlsxBase> child);
  void KeepLoneSpace(const std::u16string& space, int textTokens);
  // One text token of a streamed element: layout space is held back for
  // KeepLoneSpace, any other text is added.
  void TakeParserText(const XmlToken& token, std::u16string& space, int& textTokens);
  bool InPreserveScope() const;
  void NoteTypedRead();
  int WriteDomChild(CXmlsEntry* part, const cf::xml::Node& target, CXlsxBase* child);
  int WriteDomTyped(CXmlsEntry* part, const cf::xml::Node& target);
  int SyncDomAttributes(const cf::xml::Node& element) const;
  void CopyRecordsFrom(const CXlsxBase& source);

  CXlsxName m_name;
  std::u16string m_text;  // short texts (numbers) cost no allocation
  std::vector<ElementAttribute> m_attributes;
  std::vector<Slot> m_children;
  std::vector<CXlsxBase*> m_typed;  // owned
  CXlsxBase* m_parent = nullptr;
  int32_t m_typedAt = -1;
  uint8_t m_dirty = 0;
  uint8_t m_flags = 0;
  uint8_t m_kind = kElement;
  uint8_t m_read = 0;  // read from a file: keeps the namespace it was read in
};

// A CDATA section, comment or processing instruction among the children. It
// keeps the DOM node it was read from, so that a write-back into the same
// document puts that very node back; another document gets a new one.
class CXlsxBase::MarkupEntry : public CXlsxBase {
 public:
  cf::xml::Node m_node;
};
