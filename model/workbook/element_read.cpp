// CXlsxBase's readers: an element read from the DOM or streamed from the
// pull parser through its class's read table, with the namespaces in scope
// while the read is under way and the depth guard.
#include "model/workbook/element_base.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/pull_parser.h"
#include "platform/xml/binding_scope.h"

namespace {

// Nesting depth of the readers on this thread.
thread_local int tReadDepth = 0;

struct DepthGuard {
  DepthGuard() { ++tReadDepth; }
  ~DepthGuard() { --tReadDepth; }
  bool Ok() const {
    if (tReadDepth <= CXlsxBase::kMaxDepth) return true;
    cf::NoteReadFailure("elements nested deeper than " + std::to_string(CXlsxBase::kMaxDepth) + " levels");
    return false;
  }
};

// The innermost failure scope of this thread.
thread_local cf::ReadFailureScope* tFailureScope = nullptr;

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

}  // namespace

// ============================================================ Failures

namespace cf {

ReadFailureScope::ReadFailureScope() : m_outer(tFailureScope) { tFailureScope = this; }

ReadFailureScope::~ReadFailureScope() { tFailureScope = m_outer; }

void ReadFailureScope::PassOutward() const {
  if (m_outer && m_outer->m_reason.empty()) m_outer->m_reason = m_reason;
}

void NoteReadFailure(std::string_view reason) {
  if (tFailureScope && tFailureScope->m_reason.empty()) tFailureScope->m_reason.assign(reason);
}

}  // namespace cf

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
  const int ok = ReadElementFrom(node, fields);
  if (!ok) m_flags |= kReadIncomplete;
  return ok;
}

int CXlsxBase::ReadElement(CQorXml& parser, std::span<const CXlsxField> fields) {
  const int ok = ReadElementFrom(parser, fields);
  if (!ok) m_flags |= kReadIncomplete;
  return ok;
}

int CXlsxBase::ReadElementFrom(const cf::xml::Node& node, std::span<const CXlsxField> fields) {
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

int CXlsxBase::ReadElementFrom(CQorXml& parser, std::span<const CXlsxField> fields) {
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
