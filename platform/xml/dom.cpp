// The XML DOM document over pugixml: strict loading from memory, node handles
// that keep removed nodes alive, and our own serializer for changed documents.
#include "platform/xml/dom.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/win/text.h"
#include "platform/xml/binding_scope.h"
#include "platform/xml/xml_chars.h"

namespace cf::xml {

namespace {

// The xml prefix has this one fixed binding. LookupNamespace answers it without walking the tree,
// and CreateElement compares a caller's URI with it byte for byte.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
// Starts the output of Serialize whatever encoding was loaded, so a UTF-16 document that is edited
// is saved as UTF-8. CheckTree drops the parsed declaration, which keeps the output from having
// two.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// pugixml keeps the raw text of references (we decode and check them
// ourselves), parses fragments so that text outside the root is seen and
// refused, and reports declarations and DOCTYPEs so that we can check them.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                 pugi::parse_declaration | pugi::parse_fragment;

using NodeStruct = pugi::xml_node_struct;
using AttrStruct = pugi::xml_attribute_struct;

// ---------------------------------------------------------------- Characters

bool IsNameStartChar(char32_t c) {
  // The colon is left out on purpose, because IsValidQName treats it as the separator. The gaps at
  // 0xD7 and 0xF7 are the multiplication and division signs.
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, "-", "." and combining marks may continue a name but not begin one: "a1" passes and "1a"
// does not.
bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A qualified name: one NCName, or two joined by a single colon.
bool IsValidQName(std::u16string_view name) {
  // atStart means that the next character must begin a part. For "x:a" it is true at "x", false
  // after it, true again after the colon and false at the end, so the name is accepted.
  if (name.empty()) return false;
  bool atStart = true;
  int colons = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    // A surrogate pair is joined before it is classified: D800 DC00 gives 0x10000. A high
    // surrogate without its partner, also one at the very end, falls to the branch below and is
    // refused.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    if (c == ':') {
      // Refuses an empty part (":a", "a::b") and a second colon ("a:b:c").
      if (atStart || ++colons > 1) return false;
      atStart = true;
      continue;
    }
    if (atStart ? !IsNameStartChar(c) : !IsNameChar(c)) return false;
    atStart = false;
  }
  // Still at a start here means that the name ended in its colon, as in "x:".
  return !atStart;
}

// Splits at the first colon: "x:row" gives "x", and a name without a colon gives an empty prefix.
// The result is a view into the argument, so the name must outlive it.
std::string_view PrefixOf(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view LocalOf(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWhitespaceOnly(std::string_view text) {
  for (char c : text) {
    if (!IsWhitespace(c)) return false;
  }
  return true;
}

// Empty text counts as whitespace-only in both overloads, so a caller for whom empty text is
// different must test that first, as AppendLeaf does.
bool IsWhitespaceOnly(const char* text) {
  for (; *text; ++text) {
    if (!IsWhitespace(*text)) return false;
  }
  return true;
}


std::u16string ToU16(const char* utf8) { return Utf8ToUtf16Lossy(utf8 ? std::string_view(utf8) : std::string_view()); }

// ---------------------------------------------------------------- Input checks

// Decodes the five predefined entities and character references of a raw
// text or attribute value. Any other reference, and a reference to a
// character XML does not allow, is an error.
bool DecodeReferences(std::string_view raw, std::string& out, std::string& error) {
  // Copies the runs between references whole and decodes each reference in between. `out` is
  // cleared first, so `raw` must not be a view of it. After a failure `out` holds the part decoded
  // so far and is not to be used.
  out.clear();
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    const size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    // The nearest ";" ends the reference, however far away it is. So "a & b" fails here, while "a
    // & b;" gets as far as the name " b" and fails as an undeclared entity.
    const size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos) {
      error = "an '&' that starts no reference";
      return false;
    }
    const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
    if (!ref.empty() && ref[0] == '#') {
      const bool hex = ref.size() > 1 && ref[1] == 'x';
      // For "#x41" this leaves "41", read as 4 and then 4 * 16 + 1 = 65, the letter "A". Only a
      // small "x" marks hexadecimal: "#X41" leaves "X41", which is refused as malformed.
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) {
        error = "an empty character reference";
        return false;
      }
      char32_t cp = 0;
      for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9') {
          d = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
          d = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
          d = static_cast<unsigned>(c - 'A' + 10);
        } else {
          error = "a malformed character reference";
          return false;
        }
        cp = cp * (hex ? 16 : 10) + d;
        // The value is at most 0x10FFFF before each step, so the multiplication cannot overflow 32
        // bits. Digits left unread do not matter, because the number is already beyond Unicode.
        if (cp > 0x10FFFF) break;  // bounded however many digits follow
      }
      if (!IsXmlChar(cp)) {
        error = "a reference to a character XML does not allow";
        return false;
      }
      cf::AppendUtf8(out, cp);
    } else if (ref == "lt") {
      out.push_back('<');
    } else if (ref == "gt") {
      out.push_back('>');
    } else if (ref == "amp") {
      out.push_back('&');
    } else if (ref == "apos") {
      out.push_back('\'');
    } else if (ref == "quot") {
      out.push_back('"');
    } else {
      error = "a reference to an undeclared entity";
      return false;
    }
    // The scan goes on after the ";" and does not look at decoded text again, so "&amp;lt;" gives
    // the four characters "&lt;" and not "<".
    i = semi + 1;
  }
  return true;
}

// The encoding= value of a leading XML declaration, or empty.
std::string DeclaredEncoding(std::string_view text) {
  // Expects text without a byte order mark, since the declaration must be at offset 0. The search
  // stays before the first "?>", so the word "encoding" in the document's content is not found.
  if (text.compare(0, 5, "<?xml") != 0) return {};
  const size_t end = text.find("?>");
  const std::string_view decl = text.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return {};
  // The value ends at the same kind of quote that opened it. A value without its closing quote
  // counts as no encoding at all.
  const size_t close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  std::string value(decl.substr(q + 1, close - q - 1));
  for (char& c : value) {
    // Folded to lower case so that Load can compare "UTF-8" and "utf-8" as one.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return value;
}

// The form of the bytes in m_original, needed to turn them back into text. It has no say in what
// Serialize writes.
enum class Encoding { kUtf8, kUtf16Le, kUtf16Be };

bool DecodeUtf16Bytes(const unsigned char* p, size_t size, bool bigEndian, std::u16string& out) {
  // An odd length is refused before `out` is touched. Otherwise each pair of bytes becomes one
  // unit: 3C 00 in little-endian order is 0x003C, "<".
  if (size % 2 != 0) return false;
  out.resize(size / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned a = p[2 * i], b = p[2 * i + 1];
    out[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Document data

// One document: the pugixml tree, a hidden holder element (the last child of
// the pugixml document) that keeps removed and created nodes, the original
// bytes, and what pugixml cannot keep itself (namespaces of created elements,
// removed attributes).
class DocumentData {
 public:
  DocumentData() { Reset(); }

  // ---- tree identity

  pugi::xml_node Doc() const { return *m_tree; }
  // A node of a retired tree has another root and fails this. A removed or newly created node sits
  // under the holder and passes, so this means "may be edited", not "is part of the document";
  // IsAttached tells the latter.
  bool InTree(pugi::xml_node n) const { return n && n.root() == Doc(); }
  // The holder is the one element without a name (parsed and created
  // elements always have one), which also finds it in retired trees.
  static bool IsHolder(pugi::xml_node n) { return n.type() == pugi::node_element && *n.name() == 0; }
  pugi::xml_node Holder() const { return pugi::xml_node(m_holder); }

  // ---- attributes removed: pugixml would free them under a live handle, so
  // they stay in place and are skipped

  bool HasDead(pugi::xml_node e) const {
    // The test for an empty set comes first so that a document from which no attribute was removed
    // pays for no hashing.
    return !m_elementsWithDead.empty() && m_elementsWithDead.count(e.internal_object()) != 0;
  }
  bool IsDead(pugi::xml_attribute a) const { return m_deadAttrs.count(a.internal_object()) != 0; }
  // Marks the attribute and its element. The mark on the element lets a walk skip the lookup per
  // attribute where nothing was removed. Both are addresses, valid because the attribute stays
  // allocated in its tree.
  void Kill(pugi::xml_node e, pugi::xml_attribute a) {
    m_deadAttrs.insert(a.internal_object());
    m_elementsWithDead.insert(e.internal_object());
  }

  // Walks attributes in document order without the removed ones. Code that reads pugixml's list
  // directly would see removed attributes again.
  template <class F>
  void ForEachAttr(pugi::xml_node e, F f) const {
    const bool check = HasDead(e);
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      if (check && IsDead(a)) continue;
      f(a);
    }
  }

  // Compares the name as written, prefix included, so "x:id" and "y:id" differ even when both
  // prefixes mean one URI. A removed attribute of that name does not end the search, because one
  // added later under the same name may follow it.
  pugi::xml_attribute FindAttr(pugi::xml_node e, std::string_view name) const {
    const bool check = HasDead(e);
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      if (name == a.name() && !(check && IsDead(a))) return a;
    }
    return {};
  }

  // ---- namespaces

  const std::string* CreatedNamespace(pugi::xml_node e) const {
    // Null means that no namespace was recorded, as for a parsed element. A pointer to an empty
    // string means an element created in no namespace, and callers must keep the two apart.
    if (m_createdNs.empty()) return nullptr;
    auto it = m_createdNs.find(e.internal_object());
    return it == m_createdNs.end() ? nullptr : &it->second;
  }

  // Bindings that an element took with it when it left the place where its
  // ancestors declared them (prefix, URI; nearest first). The serializer
  // declares them where its new place binds them otherwise.
  using Scope = std::vector<std::pair<std::string, std::string>>;
  const Scope* CarriedScope(pugi::xml_node e) const {
    if (m_carried.empty()) return nullptr;
    auto it = m_carried.find(e.internal_object());
    return it == m_carried.end() ? nullptr : &it->second;
  }

  // Calls f(prefix, uri) for the bindings element `n` itself adds, in their
  // order of precedence: its declarations, its created namespace, what it
  // carried. f returns true to stop.
  template <class F>
  bool ForEachOwnBinding(pugi::xml_node n, F f) const {
    // ForEachAttr cannot be stopped, so once `f` has returned true the flag keeps it from being
    // called for the remaining attributes. The views given to `f` point into the tree and the
    // maps, and hold only until those change.
    bool stop = false;
    ForEachAttr(n, [&](pugi::xml_attribute a) {
      std::string_view declared;
      if (!stop && DeclaredPrefix(a.name(), declared)) stop = f(declared, std::string_view(a.value()));
    });
    if (stop) return true;
    if (const std::string* ns = CreatedNamespace(n)) {
      if (f(PrefixOf(n.name()), std::string_view(*ns))) return true;
    }
    if (const Scope* carried = CarriedScope(n)) {
      for (const auto& [prefix, uri] : *carried) {
        if (f(std::string_view(prefix), std::string_view(uri))) return true;
      }
    }
    return false;
  }

  // The URI `prefix` is bound to at element `e` (empty when none).
  std::string LookupNamespace(pugi::xml_node e, std::string_view prefix) const {
    if (prefix == "xml") return std::string(kXmlNamespace);
    if (prefix == "xmlns") return std::string(kXmlnsNamespace);
    // The nearest binding wins, also an empty one: under xmlns="u", an element with xmlns=""
    // resolves its default namespace to nothing. The walk ends at the holder, so a detached
    // subtree resolves through its own bindings and the carried ones.
    for (pugi::xml_node n = e; n && n.type() == pugi::node_element && !IsHolder(n); n = n.parent()) {
      std::string uri;
      if (ForEachOwnBinding(n, [&](std::string_view p, std::string_view u) {
            if (p != prefix) return false;
            uri = u;
            return true;
          })) {
        return uri;
      }
    }
    return {};
  }

  // Before element `n` leaves its parent: it keeps the bindings in scope
  // there, so that its names mean the same wherever it goes next.
  void CarryScope(pugi::xml_node n) {
    // Must run before the move, while the old ancestors can still be reached. It starts at the
    // parent, because the element's own declarations travel with it as attributes.
    if (n.type() != pugi::node_element) return;
    Scope scope;
    std::unordered_set<std::string_view> seen;  // a prefix per level must not make this quadratic
    for (pugi::xml_node a = n.parent(); a && a.type() == pugi::node_element && !IsHolder(a); a = a.parent()) {
      ForEachOwnBinding(a, [&](std::string_view p, std::string_view u) {
        // Ancestors come nearest first, so the first binding seen for a prefix is the one in
        // force. With a="u1" on the grandparent and a="u2" on the parent, "u2" is kept. Returning
        // false lets the walk collect the rest.
        if (p != "xml" && seen.insert(p).second) scope.emplace_back(p, u);
        return false;
      });
    }
    if (scope.empty()) return;
    // An element that moves again may have carried bindings already. Those stay and win over the
    // new ones, as they already gave its names their meaning. A move out of the holder finds no
    // ancestors and changes nothing.
    Scope& carried = m_carried[n.internal_object()];
    // A short string keeps its characters inside the object, so a reallocation would move them
    // away from under the views in `seen`.
    carried.reserve(carried.size() + scope.size());  // the views below stay valid
    seen.clear();
    for (const auto& own : carried) seen.insert(own.first);
    for (auto& entry : scope) {
      if (!seen.count(entry.first)) carried.push_back(std::move(entry));
    }
  }

  // ---- state

  bool IsAttached(pugi::xml_node n) const {
    // A node under the holder also has the document above it, so reaching the document is not
    // enough: the walk must get there without meeting the holder.
    if (!InTree(n)) return false;
    for (; n; n = n.parent()) {
      if (IsHolder(n)) return false;
      if (n.type() == pugi::node_document) return true;
    }
    return false;
  }

  // Can `child` move under `parent`: not into its own subtree (pugixml
  // checks this too, but the scope must not be carried for nothing).
  bool AllowMove(pugi::xml_node parent, pugi::xml_node child) const {
    // The walk begins at `parent` itself, so a node is also kept from becoming its own child.
    for (pugi::xml_node a = parent; a; a = a.parent()) {
      if (a == child) return false;
    }
    return true;
  }

  // An edit to a detached node leaves the document's text as it was, so Save may still give back
  // the original bytes. The flag is tested first to spare later edits the walk to the root.
  void MarkIfAttached(pugi::xml_node n) {
    if (!m_modified && IsAttached(n)) m_modified = true;
  }

  // Passes over comments and processing instructions before the root. Null for a document that was
  // just created or failed to load, where the holder is the one element.
  pugi::xml_node DocumentElement() const {
    for (pugi::xml_node c = Doc().first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element && !IsHolder(c)) return c;
    }
    return {};
  }

  // A handle shares ownership of the document, and making one sets m_handedOut, which tells
  // NewTree to retire the tree instead of freeing it. A handle built without this flag would
  // dangle after the next load.
  static Node MakeNode(const std::shared_ptr<DocumentData>& self, pugi::xml_node n,
                       pugi::xml_attribute a = pugi::xml_attribute()) {
    Node r;
    if (!n) return r;
    r.m_doc = self;
    r.m_node = n.internal_object();
    r.m_attr = a.internal_object();
    self->m_handedOut = true;
    return r;
  }

  // ---- load and save

  // An empty document (no root) with its holder.
  void Reset() {
    // The holder belongs to the tree, so the tree is made first. m_lastError is left alone: the
    // load functions set it themselves.
    NewTree();
    AddHolder();
    m_modified = false;
    m_hasOriginal = false;
    m_original.clear();
    m_encoding = Encoding::kUtf8;
  }
  HRESULT Load(std::string_view bytes, bool fromText);
  HRESULT Serialize(std::string& out) const;
  std::u16string OriginalText() const;

  // The bytes as they were given, byte order mark included. They count only while m_hasOriginal is
  // set.
  std::string m_original;
  bool m_hasOriginal = false;
  Encoding m_encoding = Encoding::kUtf8;
  // Set by edits that reach the attached tree and not cleared until Reset. Undoing an edit by hand
  // does not bring the original bytes back into use.
  bool m_modified = false;
  std::string m_lastError;
  // Both maps are keyed by node address. That works because removed nodes move to the holder
  // instead of being freed, so an address is not reused while its tree is current.
  std::unordered_map<NodeStruct*, std::string> m_createdNs;
  std::unordered_map<NodeStruct*, Scope> m_carried;

 private:
  // A fresh, empty tree. A tree whose nodes were handed out is kept (not
  // freed) so that old handles stay valid; they simply no longer belong to
  // the document's tree and cannot edit it.
  void NewTree() {
    // The move leaves m_tree null, which sends the code below to the branch that makes a new tree.
    // A tree that nobody has a handle to is emptied and used again.
    if (m_tree && m_handedOut) m_retired.push_back(std::move(m_tree));
    if (m_tree) {
      m_tree->reset();
    } else {
      m_tree = std::make_unique<pugi::xml_document>();
    }
    // The holder, the maps and the sets refer to addresses in the old tree. If they were kept, a
    // node of the next tree at the same address would inherit a stranger's namespace or a removal
    // mark.
    m_holder = nullptr;
    m_handedOut = false;
    m_createdNs.clear();
    m_carried.clear();
    m_deadAttrs.clear();
    m_elementsWithDead.clear();
  }
  // Added after CheckTree, not before: the check would count the holder as a second root and
  // refuse its empty name.
  void AddHolder() { m_holder = m_tree->append_child(pugi::node_element).internal_object(); }
  bool CheckTree(bool startsWithDeclaration, std::string& error);

  std::unique_ptr<pugi::xml_document> m_tree;
  // Grows by one tree for each reload after handles were given out, and is freed with the document
  // data.
  std::vector<std::unique_ptr<pugi::xml_document>> m_retired;
  NodeStruct* m_holder = nullptr;
  bool m_handedOut = false;
  std::unordered_set<AttrStruct*> m_deadAttrs;
  std::unordered_set<NodeStruct*> m_elementsWithDead;
};

namespace {

// ---------------------------------------------------------------- Tree check

using Bindings = BindingScope<char>;

// A prefix bound to an empty URI counts as unbound. The xml prefix needs no declaration.
bool Bound(const Bindings& bindings, std::string_view prefix) {
  if (prefix == "xml") return true;
  const std::string_view* uri = bindings.Find(prefix);
  return uri && !uri->empty();
}

// A parsed name in one scan (names are short and many: no strlen + find).
struct ScannedName {
  std::string_view name;
  std::string_view prefix;  // empty when unprefixed
  bool wellFormed;          // non-empty parts, at most one colon
};

// The views point into pugixml's own string. "x:a" is well-formed with the prefix "x"; ":a", "a:"
// and "a:b:c" are not, though their parts are still returned.
ScannedName ScanName(const char* s) {
  const char* colon = nullptr;
  int colons = 0;
  const char* p = s;
  for (; *p; ++p) {
    if (*p == ':') {
      if (!colon) colon = p;
      ++colons;
    }
  }
  const std::string_view name(s, static_cast<size_t>(p - s));
  if (!colon) return {name, {}, !name.empty()};
  const std::string_view prefix(s, static_cast<size_t>(colon - s));
  return {name, prefix, colons == 1 && colon != s && colon + 1 != p};
}

}  // namespace

// One pass over the parsed tree: decodes and checks references, drops
// whitespace-only text outside xml:space="preserve", and refuses what
// pugixml lets through (DTDs, stray declarations, text outside the root,
// several roots, duplicate attributes, unbound prefixes).
bool DocumentData::CheckTree(bool startsWithDeclaration, std::string& error) {
  // One frame per open parent: where its bindings begin, and whether whitespace is kept in it.
  struct Frame {
    size_t bindMark;
    bool preserve;
  };
  // The first frame stands for the document itself, so frames.back() is valid at the top level
  // too.
  std::vector<Frame> frames{{0, false}};
  Bindings bindings;
  std::string decoded;
  const pugi::xml_node doc = Doc();
  pugi::xml_node parent = doc;
  pugi::xml_node child = doc.first_child();
  int roots = 0;
  std::vector<std::string_view> names;     // of the current element's attributes
  std::vector<std::string_view> prefixes;  // the same, those with a prefix
  std::unordered_set<std::string_view> seen;

  // To be called once per node. A second pass would decode text that is already decoded and turn
  // the value "&lt;" into "<".
  auto decode = [&](pugi::xml_node item) {  // a text whose value is still raw
    const char* value = item.value();
    if (!std::strchr(value, '&')) return true;
    if (!DecodeReferences(value, decoded, error)) return false;
    item.set_value(decoded.c_str());
    return true;
  };

  for (;;) {
    // The children of `parent` are done: its bindings go out of scope and the walk goes on with
    // its next sibling. That sibling is read before `parent` is replaced by its own parent.
    if (!child) {
      if (parent == doc) break;
      bindings.Unwind(frames.back().bindMark);
      frames.pop_back();
      child = parent.next_sibling();
      parent = parent.parent();
      continue;
    }
    // Read before the switch, because the text and declaration cases may remove `child`, after
    // which its links are gone.
    const pugi::xml_node next = child.next_sibling();
    const bool topLevel = parent == doc;
    switch (child.type()) {
      case pugi::node_element: {
        if (topLevel && ++roots > 1) {
          error = "more than one root element";
          return false;
        }
        const ScannedName elementName = ScanName(child.name());
        if (!elementName.wellFormed || elementName.prefix == "xmlns") {
          error = "a malformed element name";
          return false;
        }
        // The mark is taken before the attributes add bindings, so unwinding to it drops exactly
        // this element's. `preserve` starts with the parent's setting, since xml:space is
        // inherited.
        Frame frame{bindings.Mark(), frames.back().preserve};
        names.clear();
        prefixes.clear();
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
          const ScannedName scanned = ScanName(a.name());
          const std::string_view attrName = scanned.name;
          if (!scanned.wellFormed) {
            error = "a malformed attribute name";
            return false;
          }
          // The raw value: a '<' is never allowed, an '&' starts a reference.
          const char* value = a.value();
          // The check for "<" has to see the raw value: after decoding, a legal "&lt;" could not
          // be told from a forbidden "<".
          bool hasReference = false;
          for (const char* v = value; *v; ++v) {
            if (*v == '<') {
              error = "a '<' in an attribute value";
              return false;
            }
            if (*v == '&') hasReference = true;
          }
          if (hasReference) {
            if (!DecodeReferences(value, decoded, error)) return false;
            a.set_value(decoded.c_str());
          }
          // Duplicates: pairwise for the usual handful, a set beyond.
          bool duplicate = false;
          if (names.size() < 16) {
            for (std::string_view earlier : names) duplicate = duplicate || earlier == attrName;
          } else {
            // The set is filled from the names when the seventeenth attribute arrives, so what an
            // earlier element left in it does no harm.
            if (names.size() == 16) seen = std::unordered_set<std::string_view>(names.begin(), names.end());
            duplicate = !seen.insert(attrName).second;
          }
          names.push_back(attrName);
          // Collected now and checked after the loop, because a declaration may follow its use in
          // the same tag: x:b="1" xmlns:x="u" is correct.
          if (!scanned.prefix.empty()) prefixes.push_back(scanned.prefix);
          if (duplicate) {
            error = "a duplicate attribute";
            return false;
          }
          std::string_view declared;
          // The first letter is a cheap filter for the many names that cannot be declarations. A
          // well-formed name is not empty, so reading it is in bounds.
          if (attrName[0] == 'x' && DeclaredPrefix(attrName, declared)) {
            // xmlns:p="" is refused, while xmlns="" is allowed and takes the default namespace
            // away.
            if (!declared.empty() && (*a.value() == 0 || declared == "xmlns")) {
              error = "a malformed namespace declaration";
              return false;
            }
            // The binding keeps a view of the value, so it is made after the decoded value was
            // set. Bound earlier, it would show the raw text or point at replaced storage.
            bindings.Bind(declared, a.value());
          } else if (attrName == "xml:space") {
            const std::string_view v = a.value();
            // Any other value of xml:space leaves the inherited setting in force.
            if (v == "preserve") frame.preserve = true;
            if (v == "default") frame.preserve = false;
          }
        }
        const std::string_view prefix = elementName.prefix;
        if (!prefix.empty() && !Bound(bindings, prefix)) {
          error = "an element prefix bound to no namespace";
          return false;
        }
        for (std::string_view attrPrefix : prefixes) {
          // Names such as "xmlns:x" were collected with the prefix "xmlns", which is not itself
          // bound to anything, so it is passed over.
          if (attrPrefix != "xmlns" && !Bound(bindings, attrPrefix)) {
            error = "an attribute prefix bound to no namespace";
            return false;
          }
        }
        // Going down keeps the bindings in scope; they are unwound when the children run out. An
        // element without children is unwound at once below.
        if (child.first_child()) {
          frames.push_back(frame);
          parent = child;
          child = child.first_child();
          continue;
        }
        bindings.Unwind(frame.bindMark);
        break;
      }
      case pugi::node_pcdata:
        // The test reads the raw value, before any decoding. A space written as "&#32;" is
        // therefore not layout and stays, and AppendLeaf relies on this when it writes such text.
        if (IsWhitespaceOnly(child.value())) {
          // Whitespace between tags is layout; an element's only content is
          // its value (a text run of one space), kept without xml:space.
          const bool onlyContent = !child.previous_sibling() && !next;
          // In "<t> </t>" the space is the only content and stays. In "<a> <b/></a>" it has a
          // sibling and goes, unless xml:space="preserve" is in force.
          if (topLevel || (!frames.back().preserve && !onlyContent)) parent.remove_child(child);
        } else if (topLevel) {
          error = "text outside the root element";
          return false;
        } else if (!decode(child)) {
          return false;
        }
        break;
      case pugi::node_cdata:
        if (topLevel) {
          error = "a CDATA section outside the root element";
          return false;
        }
        break;
      case pugi::node_declaration:
        // The tree alone cannot tell whether whitespace stood before the declaration, since it may
        // have been dropped by now. The text's own first characters settle it.
        if (!topLevel || child != doc.first_child() || !startsWithDeclaration) {
          error = "an XML declaration that is not at the start";
          return false;
        }
        parent.remove_child(child);  // we write our own
        break;
      case pugi::node_doctype:
        error = "a document type declaration (DTDs are not read)";
        return false;
      default:
        break;
    }
    child = next;
  }
  if (roots == 0) {
    error = "no root element";
    return false;
  }
  return true;
}

// Turns the bytes into UTF-8, checks the characters, parses, then checks the tree. On failure the
// result is S_FALSE with a reason in m_lastError, and the document is left empty: what it held
// before is gone. `fromText` says that the bytes were made from a caller's UTF-16 string.
HRESULT DocumentData::Load(std::string_view bytes, bool fromText) {
  Reset();
  m_lastError.clear();
  // Each failure goes through here, so a half-built tree is thrown away and the holder is back in
  // place.
  auto fail = [&](std::string why) {
    Reset();
    m_lastError = std::move(why);
    return S_FALSE;
  };
  if (bytes.empty()) return fail("no bytes");

  // Bytes to UTF-8: UTF-16 is recognised by its BOM or by a "<" in its first
  // code unit; anything else is read as UTF-8.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string converted;
  std::string_view text = bytes;
  // FF FE is the byte order mark, and 3C 00 is a "<" without one. The big-endian test below is its
  // mirror image.
  const bool le = bytes.size() >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == '<' && p[1] == 0));
  const bool be = bytes.size() >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0 && p[1] == '<'));
  if (le || be) {
    std::u16string wide;
    if (!DecodeUtf16Bytes(p, bytes.size(), be, wide)) return fail("UTF-16 text of odd length");
    size_t start = (!wide.empty() && wide[0] == 0xFEFF) ? 1 : 0;
    bool lossy = false;
    // `text` becomes a view of `converted`, which therefore has to live until parsing is over.
    converted = Utf16ToUtf8(std::u16string_view(wide).substr(start), &lossy);
    if (lossy) return fail("UTF-16 text with a lone surrogate");
    text = converted;
    m_encoding = be ? Encoding::kUtf16Be : Encoding::kUtf16Le;
  } else if (bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    // The mark is cut from the text to be parsed but not from `bytes`, so an unchanged document is
    // saved with it.
    text = bytes.substr(3);
  }

  // Runs before the parser, which does not validate UTF-8 itself. The offset counts bytes of the
  // UTF-8 text after any mark, so for UTF-16 input it is not a position in the caller's bytes.
  const size_t bad = FindBadCharacter(text.data(), text.size());
  if (bad != std::string::npos) {
    return fail("a byte sequence that is not an XML character in UTF-8 at offset " + std::to_string(bad));
  }

  // Whitespace-only text is kept by the parser only where it may matter: all
  // of it under xml:space, else only where it is an element's only content.
  const bool mayPreserve = memmem(text.data(), text.size(), "xml:space", 9) != nullptr;
  const unsigned flags = kParseFlags | (mayPreserve ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
  // From here until AddHolder, m_holder points at a node that no longer exists, so nothing in
  // between may use Holder(). A failure puts it right through Reset.
  m_tree->reset();  // drops the holder; it is added again after the check
  const pugi::xml_parse_result result = m_tree->load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result) {
    return fail(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  }
  std::string error;
  if (!CheckTree(text.compare(0, 5, "<?xml") == 0, error)) return fail(error);
  AddHolder();

  // A text given with another declared encoding has no bytes of its own to
  // give back: it is serialized when saved.
  const std::string declared = DeclaredEncoding(text);
  // Text declared as "shift_jis" arrives here as UTF-8, so giving these bytes back would
  // contradict their own declaration. m_hasOriginal then stays false and Save serializes. Bytes
  // from a file agree with themselves and are kept as they are.
  if (!fromText || declared.empty() || declared == "utf-8") {
    m_original.assign(bytes.data(), bytes.size());
    m_hasOriginal = true;
  }
  return S_OK;
}

std::u16string DocumentData::OriginalText() const {
  std::u16string out;
  if (m_encoding == Encoding::kUtf8) {
    out = Utf8ToUtf16Lossy(m_original);
  } else {
    // Clearing the lowest bit makes the length even, so the decoder does not refuse it.
    DecodeUtf16Bytes(reinterpret_cast<const unsigned char*>(m_original.data()), m_original.size() & ~size_t(1),
                     m_encoding == Encoding::kUtf16Be, out);
  }
  // The mark belongs to the bytes and not to the text, so the string starts with the document's
  // first character.
  if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
  return out;
}

// ---------------------------------------------------------------- Serializer

namespace {

// Takes the code four bits at a time from the top: 0x1F gives the digits 0, 0, 1, F and so
// "_x001F_". Codes above 0xFFFF do not fit the form.
void AppendEscapeX(std::string& out, unsigned code) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
  out.push_back('_');
}

// Is the byte at s[i] the start of U+FFFE or U+FFFF?
bool IsNonCharacterAt(std::string_view s, size_t i) {
  // In UTF-8 these two are EF BF BE and EF BF BF. With fewer than three bytes left the answer is
  // no, so nothing past the end is read.
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xEF &&
         static_cast<unsigned char>(s[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

enum class Context { kText, kAttribute, kCData };

// Bytes that need a look in each context.
struct SpecialTable {
  bool text[256] = {};
  bool attribute[256] = {};
  bool cdata[256] = {};
  SpecialTable() {
    // Control characters are special everywhere, then TAB and LF are let through in text and
    // CDATA. CR stays special there, because a parser turns a raw CR into LF on reading.
    for (int c = 0; c < 0x20; ++c) text[c] = attribute[c] = cdata[c] = true;
    text['\t'] = text['\n'] = false;
    cdata['\t'] = cdata['\n'] = false;
    text['&'] = text['<'] = text['>'] = true;
    // Attributes are written in double quotes, so the double quote is escaped here while the
    // apostrophe and ">" may stand as they are.
    attribute['&'] = attribute['<'] = attribute['"'] = true;
    cdata[']'] = true;
    // EF is also the first byte of ordinary characters from U+F000 up, so it only asks for the
    // closer look that AppendEscaped takes.
    text[0xEF] = attribute[0xEF] = cdata[0xEF] = true;
  }
};
const SpecialTable kSpecial;

// Writes a value escaped for its context: markup characters as entities,
// TAB/LF/CR in attributes as character references, CR in text as &#13;,
// other forbidden characters (C0 controls, U+FFFE, U+FFFF) as _xHHHH_, which
// spreadsheet programs read back as the character.
void AppendEscaped(std::string& out, std::string_view s, Context context) {
  // Plain bytes are copied in runs, and `run` is where the uncopied part starts. For "a<b" the "<"
  // at 1 writes "a" and "&lt;" and sets `run` to 2, and the last append adds "b".
  const bool* special = context == Context::kText        ? kSpecial.text
                        : context == Context::kAttribute ? kSpecial.attribute
                                                         : kSpecial.cdata;
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!special[c]) continue;
    if (c == 0xEF && !IsNonCharacterAt(s, i)) continue;
    // A "]" matters only as the start of "]]>"; any other is left in the current run.
    if (c == ']' && s.compare(i, 3, "]]>") != 0) continue;
    out.append(s, run, i - run);
    run = i + 1;
    if (c == 0xEF) {
      AppendEscapeX(out, static_cast<unsigned char>(s[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
      // Steps over the other two bytes of the character. The loop adds one more, so `run` starts
      // just behind it.
      i += 2;
      run = i + 1;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      // A CDATA section cannot hold a reference. The section is closed, the CR is written as a
      // reference in text, and a new section is opened.
      case '\r': out += context == Context::kCData ? "]]>&#13;<![CDATA[" : "&#13;"; break;
      case ']': out += "]]]]><![CDATA[>"; i += 2; run = i + 1; break;  // "]]>" split across two sections
      default: AppendEscapeX(out, c); break;
    }
  }
  out.append(s, run, std::string_view::npos);
}

// Comments and PIs cannot escape: forbidden characters become U+FFFD and the
// sequences that would end them early are broken up.
void AppendMarkupText(std::string& out, std::string_view s, bool comment) {
  // A hyphen before another hyphen, or at the very end, gets a space after it: "a--b" becomes "a-
  // -b", and a final "-" cannot join the closing "-->". In a processing instruction "?>" becomes
  // "? >". The text is changed for good, not escaped.
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += "\xEF\xBF\xBD";
    } else if (IsNonCharacterAt(s, i)) {
      out += "\xEF\xBF\xBD";
      i += 2;
    } else if (comment && c == '-' && (i + 1 == s.size() || s[i + 1] == '-')) {
      out += "- ";
    } else if (!comment && c == '?' && i + 1 < s.size() && s[i + 1] == '>') {
      out += "? ";
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

// `preserve` is the xml:space setting of the parent, as the serializer tracks it. An element
// passed here would write nothing.
void AppendLeaf(std::string& out, pugi::xml_node n, bool preserve) {
  const std::string_view value = n.value();
  switch (n.type()) {
    case pugi::node_pcdata:
      if (!preserve && !value.empty() && IsWhitespaceOnly(value)) {
        // Kept whitespace-only text outside preserve: written as references so
        // that a reader that drops such text keeps it.
        for (char c : value) {
          out += c == ' ' ? "&#32;" : c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
        }
      } else {
        AppendEscaped(out, value, Context::kText);
      }
      break;
    case pugi::node_cdata:
      out += "<![CDATA[";
      AppendEscaped(out, value, Context::kCData);
      out += "]]>";
      break;
    case pugi::node_comment:
      out += "<!--";
      AppendMarkupText(out, value, true);
      out += "-->";
      break;
    case pugi::node_pi:
      out += "<?";
      out += n.name();
      if (!value.empty()) {
        out.push_back(' ');
        AppendMarkupText(out, value, false);
      }
      out += "?>";
      break;
    default:
      break;
  }
}

}  // namespace

// Writes the attached tree from its nodes alone, without the original bytes. E_FAIL with an empty
// `out` when there is no root.
HRESULT DocumentData::Serialize(std::string& out) const {
  out.clear();
  const pugi::xml_node root = DocumentElement();
  if (!root) return E_FAIL;
  out.reserve(m_original.size() + kDeclaration.size() + 64);
  out += kDeclaration;

  // An open element whose end tag is still to come. Keeping these in a vector instead of recursing
  // makes the depth of the document no matter for the call stack.
  struct Open {
    pugi::xml_node element;
    size_t bindMark;
    bool preserve;
  };
  std::vector<Open> stack;
  Bindings bindings;
  // The scope is asked only where a created namespace or a carried one may
  // need declaring: a document with neither skips keeping it.
  const bool declaresAny = !m_createdNs.empty() || !m_carried.empty();

  // Writes a start tag; true when the element has children (and stays open).
  auto startTag = [&](pugi::xml_node e) {
    const size_t mark = bindings.Mark();
    bool preserve = stack.empty() ? false : stack.back().preserve;
    const std::string_view name = e.name();
    out.push_back('<');
    out += name;
    const std::string_view prefix = PrefixOf(name);
    // A first pass over the attributes that writes nothing. The element's declarations must be in
    // scope before declare() is asked, or the same prefix could be declared twice in one tag.
    ForEachAttr(e, [&](pugi::xml_attribute a) {
      std::string_view declared;
      if (DeclaredPrefix(a.name(), declared)) {
        if (declaresAny) bindings.Bind(declared, a.value());
      } else if (std::strcmp(a.name(), "xml:space") == 0) {
        const std::string_view v = a.value();
        if (v == "preserve") preserve = true;
        if (v == "default") preserve = false;
      }
    });
    // Declarations the DOM does not hold as attributes: an explicit
    // declaration on the element wins, then its created namespace, then what
    // it carried; each is written only where the scope binds it otherwise.
    auto declare = [&](std::string_view p, std::string_view uri) {
      if (p == "xml") return;
      if (bindings.BoundSince(p, mark)) return;  // declared on this element already
      const std::string_view* bound = bindings.Find(p);
      // Nothing is written where the scope already agrees, or where an unbound prefix should mean
      // no namespace. An element created in no namespace under xmlns="u" finds "u" instead of ""
      // and so gets xmlns="".
      if (bound ? *bound == uri : uri.empty()) return;
      out += p.empty() ? " xmlns=\"" : " xmlns:";
      if (!p.empty()) {
        out += p;
        out += "=\"";
      }
      AppendEscaped(out, uri, Context::kAttribute);
      out.push_back('"');
      // Bound like a real declaration, so descendants with the same namespace do not repeat it.
      // The URI is a view into the maps, which do not change while serializing.
      bindings.Bind(p, uri);
    };
    if (const std::string* ns = CreatedNamespace(e)) declare(prefix, *ns);
    if (const Scope* carried = CarriedScope(e)) {
      for (const auto& [p, uri] : *carried) declare(p, uri);
    }
    ForEachAttr(e, [&](pugi::xml_attribute a) {
      out.push_back(' ');
      out += a.name();
      out += "=\"";
      AppendEscaped(out, a.value(), Context::kAttribute);
      out.push_back('"');
    });
    // An element without children is written in the short form, so a loaded "<a></a>" comes out as
    // "<a/>" once the document is serialized.
    if (!e.first_child()) {
      out += "/>";
      bindings.Unwind(mark);
      return false;
    }
    out.push_back('>');
    stack.push_back({e, mark, preserve});
    return true;
  };

  // Writes one subtree without recursion: down to the first child while start tags stay open,
  // otherwise on to the next sibling, closing parents that have none left.
  auto writeTree = [&](pugi::xml_node top) {
    pugi::xml_node cur = top;
    for (;;) {
      if (cur.type() == pugi::node_element) {
        if (startTag(cur)) {
          cur = cur.first_child();
          continue;
        }
      } else {
        AppendLeaf(out, cur, !stack.empty() && stack.back().preserve);
      }
      for (;;) {
        // The stack is empty here when the top element has no children. Without this return the
        // walk would go on to the siblings of the top, which the loop over the document writes
        // itself.
        if (stack.empty()) return;
        if (const pugi::xml_node next = cur.next_sibling()) {
          cur = next;
          break;
        }
        const Open& open = stack.back();
        out += "</";
        out += open.element.name();
        out.push_back('>');
        // The bindings stay until the end tag is out. After this, the parent's next sibling sees
        // the scope its own parent had.
        bindings.Unwind(open.bindMark);
        cur = open.element;
        stack.pop_back();
        if (stack.empty()) return;
      }
    }
  };

  // Comments and processing instructions around the root are kept in their order. Skipping the
  // holder keeps removed and never inserted nodes out of the output.
  for (pugi::xml_node n = Doc().first_child(); n; n = n.next_sibling()) {
    if (IsHolder(n)) continue;
    if (n.type() == pugi::node_element) {
      writeTree(n);
    } else if (n.type() == pugi::node_comment || n.type() == pugi::node_pi) {
      AppendLeaf(out, n, false);
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------- Node

namespace {

// Handles store bare pointers, and these two wrap them again. A null pointer gives an empty
// pugixml object.
pugi::xml_node PNode(void* p) { return pugi::xml_node(static_cast<NodeStruct*>(p)); }
pugi::xml_attribute PAttr(void* p) { return pugi::xml_attribute(static_cast<AttrStruct*>(p)); }

}  // namespace

bool Node::IsNull() const { return !m_doc || !m_node; }

// Two null handles are equal. Otherwise the document, the node and the attribute must all match,
// so an attribute's handle differs from that of its element although both hold the same node.
bool Node::operator==(const Node& other) const {
  if (IsNull() || other.IsNull()) return IsNull() && other.IsNull();
  return m_doc == other.m_doc && m_node == other.m_node && m_attr == other.m_attr;
}

LONG Node::Type() const {
  // The attribute is tested before the node, because an attribute's handle also holds its element
  // and would otherwise pass for that element.
  if (IsNull()) return NODE_INVALID;
  if (m_attr) return NODE_ATTRIBUTE;
  switch (PNode(m_node).type()) {
    case pugi::node_element: return NODE_ELEMENT;
    case pugi::node_pcdata: return NODE_TEXT;
    case pugi::node_cdata: return NODE_CDATA_SECTION;
    case pugi::node_pi: return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_comment: return NODE_COMMENT;
    case pugi::node_document: return NODE_DOCUMENT;
    default: return NODE_INVALID;
  }
}

std::u16string Node::Name() const {
  if (IsNull()) return {};
  if (m_attr) return ToU16(PAttr(m_attr).name());
  const pugi::xml_node n = PNode(m_node);
  switch (n.type()) {
    case pugi::node_element:
    case pugi::node_pi: return ToU16(n.name());
    case pugi::node_pcdata: return u"#text";
    case pugi::node_cdata: return u"#cdata-section";
    case pugi::node_comment: return u"#comment";
    case pugi::node_document: return u"#document";
    default: return {};
  }
}

std::u16string Node::LocalName() const {
  const LONG type = Type();
  if (type == NODE_ELEMENT || type == NODE_ATTRIBUTE) {
    const char* name = m_attr ? PAttr(m_attr).name() : PNode(m_node).name();
    return Utf8ToUtf16Lossy(LocalOf(name));
  }
  if (type == NODE_PROCESSING_INSTRUCTION) return Name();
  return {};
}

std::u16string Node::Prefix() const {
  const LONG type = Type();
  if (type != NODE_ELEMENT && type != NODE_ATTRIBUTE) return {};
  const char* name = m_attr ? PAttr(m_attr).name() : PNode(m_node).name();
  return Utf8ToUtf16Lossy(PrefixOf(name));
}

std::u16string Node::NamespaceUri() const {
  const LONG type = Type();
  const pugi::xml_node n = PNode(m_node);
  if (type == NODE_ELEMENT) {
    // Answers for a created element from the map, even before it is inserted anywhere. An empty
    // string there is an answer too and stops the search.
    if (const std::string* ns = m_doc->CreatedNamespace(n)) return Utf8ToUtf16Lossy(*ns);
    return Utf8ToUtf16Lossy(m_doc->LookupNamespace(n, PrefixOf(n.name())));
  }
  if (type == NODE_ATTRIBUTE) {
    const std::string_view name = PAttr(m_attr).name();
    std::string_view declared;
    if (DeclaredPrefix(name, declared)) return Utf8ToUtf16Lossy(kXmlnsNamespace);
    const std::string_view prefix = PrefixOf(name);
    // The default namespace does not apply to attributes, so one without a prefix is in no
    // namespace.
    if (prefix.empty()) return {};
    return Utf8ToUtf16Lossy(m_doc->LookupNamespace(n, prefix));
  }
  return {};
}

std::u16string Node::Value() const {
  if (IsNull()) return {};
  if (m_attr) return ToU16(PAttr(m_attr).value());
  const pugi::xml_node n = PNode(m_node);
  if (n.type() == pugi::node_element || n.type() == pugi::node_document) return {};
  return ToU16(n.value());
}

HRESULT Node::SetValue(std::u16string_view value) {
  // Handles into a tree that a later load retired are refused here. Detached nodes of the current
  // tree may be edited.
  if (IsNull() || !m_doc->InTree(PNode(m_node))) return E_INVALIDARG;
  const std::string utf8 = Utf16ToUtf8(value);
  pugi::xml_node n = PNode(m_node);
  if (m_attr) {
    pugi::xml_attribute a = PAttr(m_attr);
    if (!a.set_value(utf8.c_str())) return E_OUTOFMEMORY;
    // A removed attribute still takes the new value for whoever holds its handle. As it is not
    // written, the document does not count as changed.
    if (!m_doc->IsDead(a)) m_doc->MarkIfAttached(n);
    return S_OK;
  }
  if (n.type() == pugi::node_element || n.type() == pugi::node_document) return E_FAIL;
  if (!n.set_value(utf8.c_str())) return E_OUTOFMEMORY;
  m_doc->MarkIfAttached(n);
  return S_OK;
}

// Joins text and CDATA at any depth, in document order and without comments: "<a>x<b>y</b>z</a>"
// gives "xyz". Nodes other than elements give their own value.
std::u16string Node::Text() const {
  if (Type() != NODE_ELEMENT) return Value();
  std::string text;
  const pugi::xml_node top = PNode(m_node);
  pugi::xml_node cur = top.first_child();
  while (cur) {
    if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) text += cur.value();
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur != top && !cur.next_sibling()) cur = cur.parent();
    // Having climbed back to `top` means that its subtree is done. Going on would collect text
    // from the siblings of the element itself.
    if (cur == top) break;
    cur = cur.next_sibling();
  }
  return Utf8ToUtf16Lossy(text);
}

Node Node::Parent() const {
  if (IsNull() || m_attr) return {};
  const pugi::xml_node p = PNode(m_node).parent();
  // The root and detached nodes both report no parent, so a caller does not get to see the
  // document node or the holder.
  if (!p || p.type() == pugi::node_document || m_doc->IsHolder(p)) return {};
  return DocumentData::MakeNode(m_doc, p);
}

Node Node::FirstChild() const {
  if (Type() != NODE_ELEMENT) return {};
  return DocumentData::MakeNode(m_doc, PNode(m_node).first_child());
}

Node Node::NextSibling() const {
  if (IsNull() || m_attr) return {};
  const pugi::xml_node n = PNode(m_node);
  if (m_doc->IsHolder(n.parent())) return {};  // detached nodes have no siblings
  pugi::xml_node s = n.next_sibling();
  while (s && m_doc->IsHolder(s)) s = s.next_sibling();
  return DocumentData::MakeNode(m_doc, s);
}

// A snapshot: the list does not follow later edits, so a caller may move or remove children while
// going through it.
std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  if (Type() != NODE_ELEMENT) return out;
  for (pugi::xml_node c = PNode(m_node).first_child(); c; c = c.next_sibling()) {
    out.push_back(DocumentData::MakeNode(m_doc, c));
  }
  return out;
}

size_t Node::ChildCount() const {
  if (Type() != NODE_ELEMENT) return 0;
  size_t count = 0;
  for (pugi::xml_node c = PNode(m_node).first_child(); c; c = c.next_sibling()) ++count;
  return count;
}

// Namespace declarations are listed like other attributes, and removed ones are left out. Each
// handle also carries the element, which NamespaceUri needs to resolve a prefix.
std::vector<Node> Node::Attributes() const {
  std::vector<Node> out;
  if (Type() != NODE_ELEMENT) return out;
  pugi::xml_node e = PNode(m_node);
  m_doc->ForEachAttr(e, [&](pugi::xml_attribute a) { out.push_back(DocumentData::MakeNode(m_doc, e, a)); });
  return out;
}

// S_FALSE means that there is no such attribute, while an empty value gives S_OK. Both are success
// codes, so a caller that cares must compare with S_OK.
HRESULT Node::GetAttribute(std::u16string_view name, std::u16string& value) const {
  value.clear();
  if (Type() != NODE_ELEMENT) return E_INVALIDARG;
  const pugi::xml_attribute a = m_doc->FindAttr(PNode(m_node), Utf16ToUtf8(name));
  if (!a) return S_FALSE;
  value = ToU16(a.value());
  return S_OK;
}

HRESULT Node::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (Type() != NODE_ELEMENT || !m_doc->InTree(PNode(m_node)) || !IsValidQName(name)) return E_INVALIDARG;
  pugi::xml_node e = PNode(m_node);
  const std::string utf8Name = Utf16ToUtf8(name);
  const std::string utf8Value = Utf16ToUtf8(value);
  // A removed attribute of this name is not found, so a new one is appended and the old handle
  // keeps its old value.
  pugi::xml_attribute a = m_doc->FindAttr(e, utf8Name);
  if (!a) a = e.append_attribute(utf8Name.c_str());
  if (!a || !a.set_value(utf8Value.c_str())) return E_OUTOFMEMORY;
  m_doc->MarkIfAttached(e);
  return S_OK;
}

HRESULT Node::RemoveAttribute(std::u16string_view name) {
  if (Type() != NODE_ELEMENT || !m_doc->InTree(PNode(m_node))) return E_INVALIDARG;
  pugi::xml_node e = PNode(m_node);
  const pugi::xml_attribute a = m_doc->FindAttr(e, Utf16ToUtf8(name));
  if (!a) return S_FALSE;
  // The attribute is marked and not freed, so handles to it can still be read.
  m_doc->Kill(e, a);
  m_doc->MarkIfAttached(e);
  return S_OK;
}

namespace {

// Common checks of a tree edit: this node is an element of the current tree
// and the child a node (not an attribute) of the same tree that may move.
HRESULT CheckEdit(const DocumentData& doc, pugi::xml_node parent, const Node& self, const Node& child,
                  pugi::xml_node c) {
  if (self.Type() != NODE_ELEMENT || !doc.InTree(parent)) return E_INVALIDARG;
  if (child.IsNull() || child.Type() == NODE_ATTRIBUTE ||
      child.Type() == NODE_DOCUMENT || !doc.InTree(c)) {
    return E_INVALIDARG;
  }
  // A different code from the ones above: the arguments are valid, but moving the root away would
  // leave the document without one.
  if (c == doc.DocumentElement()) return E_FAIL;  // the document keeps its root
  return S_OK;
}

}  // namespace

HRESULT Node::AppendChild(const Node& child) {
  if (IsNull() || child.IsNull() || child.m_doc != m_doc) return E_INVALIDARG;
  pugi::xml_node parent = PNode(m_node), c = PNode(child.m_node);
  if (HRESULT hr = CheckEdit(*m_doc, parent, *this, child, c); hr != S_OK) return hr;
  // Decided before the move, because afterwards the child's old place is unknown. Taking a node
  // out of the attached tree into a detached one changes the document as much as the reverse.
  const bool touched = !m_doc->m_modified && (m_doc->IsAttached(c) || m_doc->IsAttached(parent));
  // Comes before CarryScope, so that a refused move does not leave bindings behind on the node.
  if (!m_doc->AllowMove(parent, c)) return E_FAIL;  // e.g. a node into its own subtree
  m_doc->CarryScope(c);
  if (!parent.append_move(c)) return E_FAIL;
  if (touched) m_doc->m_modified = true;
  return S_OK;
}

HRESULT Node::InsertBefore(const Node& child, const Node& reference) {
  if (reference.IsNull()) return AppendChild(child);
  if (IsNull() || child.IsNull() || child.m_doc != m_doc || reference.m_doc != m_doc) return E_INVALIDARG;
  pugi::xml_node parent = PNode(m_node), c = PNode(child.m_node), ref = PNode(reference.m_node);
  if (HRESULT hr = CheckEdit(*m_doc, parent, *this, child, c); hr != S_OK) return hr;
  // An attribute's handle holds its element as its node, so without the first test it could pass
  // for a child of this node.
  if (reference.m_attr || ref.parent() != parent) return E_INVALIDARG;
  if (c == ref) return S_OK;  // already in place
  const bool touched = !m_doc->m_modified && (m_doc->IsAttached(c) || m_doc->IsAttached(parent));
  if (!m_doc->AllowMove(parent, c)) return E_FAIL;
  m_doc->CarryScope(c);
  if (!parent.insert_move_before(c, ref)) return E_FAIL;
  if (touched) m_doc->m_modified = true;
  return S_OK;
}

HRESULT Node::ReplaceChild(const Node& newChild, const Node& oldChild) {
  if (IsNull() || newChild.IsNull() || oldChild.IsNull() || newChild.m_doc != m_doc || oldChild.m_doc != m_doc) {
    return E_INVALIDARG;
  }
  pugi::xml_node parent = PNode(m_node), c = PNode(newChild.m_node), old = PNode(oldChild.m_node);
  if (HRESULT hr = CheckEdit(*m_doc, parent, *this, newChild, c); hr != S_OK) return hr;
  if (oldChild.m_attr || old.parent() != parent) return E_INVALIDARG;
  if (c == old) return S_OK;
  const bool touched = !m_doc->m_modified && (m_doc->IsAttached(c) || m_doc->IsAttached(parent));
  if (!m_doc->AllowMove(parent, c)) return E_FAIL;
  // Both nodes leave their place, so both take their bindings along, and this has to happen while
  // each still has its old parent.
  m_doc->CarryScope(c);
  m_doc->CarryScope(old);
  if (!parent.insert_move_before(c, old)) return E_FAIL;
  // The old child is parked in the holder and stays usable: it can be read, edited and inserted
  // again.
  m_doc->Holder().append_move(old);
  if (touched) m_doc->m_modified = true;
  return S_OK;
}

HRESULT Node::RemoveChild(const Node& child) {
  if (IsNull() || child.IsNull() || child.m_doc != m_doc) return E_INVALIDARG;
  pugi::xml_node parent = PNode(m_node), c = PNode(child.m_node);
  // The parent must be an element, so the root cannot be removed this way: its parent is the
  // document.
  if (Type() != NODE_ELEMENT || !m_doc->InTree(parent) || child.m_attr || c.parent() != parent) return E_INVALIDARG;
  // The parent alone decides, since its child is attached exactly when it is.
  const bool touched = !m_doc->m_modified && m_doc->IsAttached(parent);
  m_doc->CarryScope(c);
  if (!m_doc->Holder().append_move(c)) return E_FAIL;
  if (touched) m_doc->m_modified = true;
  return S_OK;
}

bool Node::IsAttached() const {
  if (IsNull()) return false;
  // A removed attribute still has its element, which may well be attached, so it needs its own
  // test.
  if (m_attr && m_doc->IsDead(PAttr(m_attr))) return false;
  return m_doc->IsAttached(PNode(m_node));
}

Document Node::OwnerDocument() const {
  Document d;
  d.m_doc = m_doc;
  return d;
}

// ---------------------------------------------------------------- Document

Document Document::Create() {
  Document d;
  d.m_doc = std::make_shared<DocumentData>();
  return d;
}

HRESULT Document::Load(const void* bytes, size_t size) {
  if (!m_doc) m_doc = std::make_shared<DocumentData>();
  // Tested before anything is loaded, so this error leaves the present document as it was. A null
  // pointer with size 0 goes on and fails as "no bytes" with S_FALSE.
  if (!bytes && size) return E_INVALIDARG;
  return m_doc->Load(std::string_view(static_cast<const char*>(bytes), size), false);
}

HRESULT Document::LoadXml(std::u16string_view text) {
  if (!m_doc) m_doc = std::make_shared<DocumentData>();
  bool lossy = false;
  const std::string utf8 = Utf16ToUtf8(text, &lossy);
  if (lossy) {
    // Ends in the same state as a failed parse, an empty document with a reason, so callers need
    // not tell the two apart.
    m_doc->Reset();
    m_doc->m_lastError = "text with a lone surrogate";
    return S_FALSE;
  }
  return m_doc->Load(utf8, true);
}

std::string Document::LastError() const { return m_doc ? m_doc->m_lastError : std::string("no document"); }

HRESULT Document::Save(std::string& out) const {
  out.clear();
  if (!m_doc) return E_POINTER;
  // An unchanged document is given back byte for byte, with its own encoding, layout and
  // declaration. The first edit of the attached tree switches to Serialize, which normalizes
  // these.
  if (!m_doc->m_modified && m_doc->m_hasOriginal) {
    out = m_doc->m_original;
    return S_OK;
  }
  return m_doc->Serialize(out);
}

std::u16string Document::Xml() const {
  if (!m_doc) return {};
  if (!m_doc->m_modified && m_doc->m_hasOriginal) return m_doc->OriginalText();
  std::string out;
  // A document without a root, such as one just created, gives an empty string here, where Save
  // reports E_FAIL.
  if (FAILED(m_doc->Serialize(out))) return {};
  return Utf8ToUtf16Lossy(out);
}

bool Document::IsModified() const { return m_doc && m_doc->m_modified; }

Node Document::DocumentElement() const {
  if (!m_doc) return {};
  return DocumentData::MakeNode(m_doc, m_doc->DocumentElement());
}

Node Document::CreateElement(std::u16string_view qualifiedName, std::u16string_view namespaceUri) {
  if (!m_doc || !IsValidQName(qualifiedName)) return {};
  const std::string name = Utf16ToUtf8(qualifiedName);
  const std::string ns = Utf16ToUtf8(namespaceUri);
  const std::string_view prefix = PrefixOf(name);
  // A prefix cannot stand for "no namespace", xmlns is never an element, and
  // xml is bound once and for all.
  if (name == "xmlns" || prefix == "xmlns") return {};
  if (!prefix.empty() && ns.empty()) return {};
  if (prefix == "xml" && ns != kXmlNamespace) return {};
  // A new node waits in the holder until it is inserted. It belongs to the tree, so it can be
  // edited and moved, but it does not count as a change of the document.
  pugi::xml_node e = m_doc->Holder().append_child(pugi::node_element);
  if (!e || !e.set_name(name.c_str())) return {};
  // An empty URI is recorded as well. Without an entry, the element would take on whatever default
  // namespace its later place has.
  m_doc->m_createdNs[e.internal_object()] = ns;
  return DocumentData::MakeNode(m_doc, e);
}

Node Document::CreateTextNode(std::u16string_view text) {
  if (!m_doc) return {};
  pugi::xml_node t = m_doc->Holder().append_child(pugi::node_pcdata);
  if (!t || !t.set_value(Utf16ToUtf8(text).c_str())) return {};
  return DocumentData::MakeNode(m_doc, t);
}

Node Document::CreateComment(std::u16string_view text) {
  if (!m_doc) return {};
  // Text that contains "--" is accepted and read back unchanged. It is broken up on writing, so a
  // saved document can differ from the node here.
  pugi::xml_node c = m_doc->Holder().append_child(pugi::node_comment);
  if (!c || !c.set_value(Utf16ToUtf8(text).c_str())) return {};
  return DocumentData::MakeNode(m_doc, c);
}

Node Document::CreateCDataSection(std::u16string_view text) {
  if (!m_doc) return {};
  pugi::xml_node c = m_doc->Holder().append_child(pugi::node_cdata);
  if (!c || !c.set_value(Utf16ToUtf8(text).c_str())) return {};
  return DocumentData::MakeNode(m_doc, c);
}

Node Document::CreateProcessingInstruction(std::u16string_view target, std::u16string_view data) {
  // Without a target there would be nothing to write after "<?". The data becomes the node's value
  // and is written after one space.
  if (!m_doc || target.empty()) return {};
  pugi::xml_node pi = m_doc->Holder().append_child(pugi::node_pi);
  if (!pi || !pi.set_name(Utf16ToUtf8(target).c_str()) || !pi.set_value(Utf16ToUtf8(data).c_str())) return {};
  return DocumentData::MakeNode(m_doc, pi);
}

}  // namespace cf::xml
