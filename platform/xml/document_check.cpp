// The quick document check: one scan of UTF-8 bytes that accepts only what
// the DOM's load accepts too. It is stricter where that keeps it simple
// (ASCII names, whitespace before every attribute, no "xml" declarations):
// what it does not accept goes to the DOM, which decides.
#include "platform/xml/document_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win/text.h"
#include "platform/xml/binding_scope.h"
#include "platform/xml/xml_chars.h"

namespace cf::xml {

namespace {

// What a byte may be in a name: its first character (ASCII letters and
// "_"), or any later one (also digits, "-" and ".").
constexpr uint8_t kNameStart = 1;
constexpr uint8_t kNamePart = 2;

struct NameBytes {
  uint8_t of[256]{};
  constexpr NameBytes() {
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kNameStart | kNamePart;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kNameStart | kNamePart;
    of[static_cast<int>('_')] = kNameStart | kNamePart;
    for (int c = '0'; c <= '9'; ++c) of[c] = kNamePart;
    of[static_cast<int>('-')] = of[static_cast<int>('.')] = kNamePart;
  }
};
constexpr NameBytes kNames;

inline uint8_t ClassOf(char c) { return kNames.of[static_cast<unsigned char>(c)]; }
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An ASCII qualified name at p: one name, or two joined by one colon. The
// end of the name, or null when there is none here (or it goes on beyond
// ASCII). `colon` is its offset, npos without a prefix.
const char* ScanName(const char* p, const char* end, size_t& colon) {
  colon = std::string::npos;
  if (p >= end || !(ClassOf(*p) & kNameStart)) return nullptr;
  const char* q = p + 1;
  for (;;) {
    while (q < end && (ClassOf(*q) & kNamePart)) ++q;
    if (q < end && *q == ':' && colon == std::string::npos) {
      colon = static_cast<size_t>(q - p);
      ++q;
      if (q >= end || !(ClassOf(*q) & kNameStart)) return nullptr;
      ++q;
      continue;
    }
    break;
  }
  if (q < end && (*q == ':' || static_cast<unsigned char>(*q) >= 0x80)) return nullptr;
  return q;
}

// A reference at p ("&") as the DOM reads it: one of the five entities or
// a character reference to a character XML allows. The position after it
// and its character, or null.
const char* ScanReference(const char* p, const char* end, char32_t& value) {
  const char* q = p + 1;
  if (q < end && *q == '#') {
    ++q;
    const bool hex = q < end && *q == 'x';
    if (hex) ++q;
    const char* digits = q;
    uint32_t v = 0;
    for (; q < end; ++q) {
      const char c = *q;
      uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        d = static_cast<uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        d = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      v = v * (hex ? 16 : 10) + d;
      if (v > 0x10FFFF) v = 0x110000;  // saturates: out of range however long
    }
    if (q == digits || q >= end || *q != ';' || !IsXmlChar(v)) return nullptr;
    value = v;
    return q + 1;
  }
  static constexpr struct {
    std::string_view name;
    char ch;
  } kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
  const std::string_view rest(q, static_cast<size_t>(end - q));
  for (const auto& n : kNamed) {
    if (rest.substr(0, n.name.size()) == n.name) {
      value = static_cast<unsigned char>(n.ch);
      return q + n.name.size();
    }
  }
  return nullptr;
}

// = "value" (or 'value') after an attribute name, whitespace around "=":
// the position after the closing quote and the value as written, or null.
const char* ScanValue(const char* q, const char* end, std::string_view& value) {
  while (q < end && IsSpace(*q)) ++q;
  if (q >= end || *q != '=') return nullptr;
  ++q;
  while (q < end && IsSpace(*q)) ++q;
  if (q >= end || (*q != '"' && *q != '\'')) return nullptr;
  const char quote = *q++;
  const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<size_t>(end - q)));
  if (!close) return nullptr;
  value = std::string_view(q, static_cast<size_t>(close - q));
  return close + 1;
}

// Every "&" in [p, end) starts a reference the DOM reads.
bool ReferencesAreSound(const char* p, const char* end) {
  char32_t ignored;
  while ((p = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p))))) {
    p = ScanReference(p, end, ignored);
    if (!p) return false;
  }
  return true;
}

// An attribute value as the DOM gives it: references decoded, TAB, LF, CR
// and CR LF each as one space.
std::u16string AttributeValue(std::string_view raw) {
  std::string out;
  const char* p = raw.data();
  const char* const end = p + raw.size();
  while (p < end) {
    const char c = *p;
    if (c == '&') {
      char32_t value = 0;
      p = ScanReference(p, end, value);  // checked when scanned
      cf::AppendUtf8(out, value);
      continue;
    }
    if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
    out.push_back(IsSpace(c) ? ' ' : c);
    ++p;
  }
  return cf::Utf8ToUtf16Lossy(out);
}

class Checker {
 public:
  Checker(const char* begin, const char* end) : m_p(begin), m_end(end) {}
  bool Run(DocumentCheck& out);

 private:
  struct Open {
    std::string_view name;
    size_t bindMark;
  };

  bool Declaration();
  bool Comment();
  bool ProcessingInstruction();
  bool CData();
  bool StartTag(DocumentCheck& out);
  bool EndTag();
  bool Text();
  bool Bound(std::string_view prefix) const {
    if (prefix == "xml") return true;
    const std::string_view* uri = m_bindings.Find(prefix);
    return uri && !uri->empty();
  }

  const char* m_p;
  const char* const m_end;
  std::vector<Open> m_open;
  BindingScope<char> m_bindings;
  std::vector<std::string_view> m_attributes;  // names of the current tag's
  std::vector<std::string_view> m_prefixes;    // the same, their prefixes
  std::unordered_set<std::string_view> m_seen;  // for tags of many attributes
  bool m_rootDone = false;
};

bool Checker::Run(DocumentCheck& out) {
  if (StartsWith(m_p, m_end, "<?xml") && m_end - m_p > 5 && IsSpace(m_p[5]) && !Declaration()) return false;
  // Before the root and after it: layout, comments and PIs only.
  for (;;) {
    while (m_p < m_end && IsSpace(*m_p)) ++m_p;
    if (m_p >= m_end) return m_rootDone;
    if (*m_p != '<' || m_end - m_p < 2) return false;
    bool ok;
    if (m_p[1] == '?') {
      ok = ProcessingInstruction();
    } else if (m_p[1] == '!') {
      ok = StartsWith(m_p, m_end, "<!--") && Comment();
    } else if (m_rootDone) {
      ok = false;  // a second root, or an end tag with nothing open
    } else {
      ok = StartTag(out);
      // The root's content, up to its end tag.
      while (ok && !m_open.empty()) {
        if (m_p >= m_end) return false;
        if (*m_p != '<') {
          ok = Text();
        } else if (m_end - m_p < 2) {
          return false;
        } else if (m_p[1] == '/') {
          ok = EndTag();
        } else if (m_p[1] == '?') {
          ok = ProcessingInstruction();
        } else if (m_p[1] == '!') {
          ok = StartsWith(m_p, m_end, "<!--") ? Comment() : StartsWith(m_p, m_end, "<![CDATA[") && CData();
        } else {
          ok = StartTag(out);
        }
      }
      m_rootDone = true;
    }
    if (!ok) return false;
  }
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>: names and quoted
// values of name characters (the DOM ends a declaration at the first "?>",
// quoted or not), whitespace between them.
bool Checker::Declaration() {
  const char* q = m_p + 5;
  for (;;) {
    const char* spaceStart = q;
    while (q < m_end && IsSpace(*q)) ++q;
    if (StartsWith(q, m_end, "?>")) break;
    size_t colon;
    std::string_view value;
    if (q == spaceStart || !(q = ScanName(q, m_end, colon)) || colon != std::string::npos ||
        !(q = ScanValue(q, m_end, value)))
      return false;
    for (char c : value) {
      if (!(ClassOf(c) & kNamePart)) return false;
    }
  }
  m_p = q + 2;
  return true;
}

bool Checker::Comment() {
  const char* close = Find(m_p + 4, m_end, "-->");
  if (!close) return false;
  m_p = close + 3;
  return true;
}

bool Checker::CData() {
  const char* close = Find(m_p + 9, m_end, "]]>");
  if (!close) return false;
  m_p = close + 3;
  return true;
}

// A PI whose target is an ASCII name not beginning with "xml" in any case
// (the DOM reads an exact "xml" as a misplaced declaration).
bool Checker::ProcessingInstruction() {
  const char* target = m_p + 2;
  size_t colon;
  const char* q = ScanName(target, m_end, colon);
  if (!q || colon != std::string::npos) return false;
  if (q - target >= 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
    return false;
  if (!StartsWith(q, m_end, "?>")) {
    if (q >= m_end || !IsSpace(*q)) return false;
    q = Find(q, m_end, "?>");
    if (!q) return false;
  }
  m_p = q + 2;
  return true;
}

bool Checker::StartTag(DocumentCheck& out) {
  const char* const name = m_p + 1;
  size_t colon;
  const char* q = ScanName(name, m_end, colon);
  if (!q) return false;
  const std::string_view qname(name, static_cast<size_t>(q - name));
  const std::string_view prefix = colon == std::string::npos ? std::string_view() : qname.substr(0, colon);
  if (prefix == "xmlns" || (m_open.empty() && prefix == "xml")) return false;
  const size_t mark = m_bindings.Mark();
  const bool isRoot = m_open.empty();
  ++out.elements;
  out.depth = std::max<uint32_t>(out.depth, static_cast<uint32_t>(m_open.size() + 1));
  std::string_view defaultNamespace;
  m_attributes.clear();
  m_prefixes.clear();
  bool empty;
  for (;;) {
    bool spaced = false;
    while (q < m_end && IsSpace(*q)) {
      ++q;
      spaced = true;
    }
    if (q >= m_end) return false;
    if (*q == '>') {
      ++q;
      empty = false;
      break;
    }
    if (*q == '/') {
      if (q + 1 >= m_end || q[1] != '>') return false;
      q += 2;
      empty = true;
      break;
    }
    if (!spaced) return false;
    const char* const attrName = q;
    size_t attrColon;
    q = ScanName(q, m_end, attrColon);
    if (!q) return false;
    const std::string_view aname(attrName, static_cast<size_t>(q - attrName));
    std::string_view value;
    q = ScanValue(q, m_end, value);
    if (!q || std::memchr(value.data(), '<', value.size()) || !ReferencesAreSound(value.data(), value.data() + value.size()))
      return false;
    out.longestValue = std::max<uint64_t>(out.longestValue, value.size());

    // The same name twice: pairwise for the usual handful, a set beyond.
    if (m_attributes.size() < 16) {
      for (std::string_view earlier : m_attributes) {
        if (earlier == aname) return false;
      }
    } else {
      if (m_attributes.size() == 16) m_seen = std::unordered_set<std::string_view>(m_attributes.begin(), m_attributes.end());
      if (!m_seen.insert(aname).second) return false;
    }
    m_attributes.push_back(aname);

    std::string_view declared;
    if (DeclaredPrefix(aname, declared)) {
      if (declared.empty()) {
        defaultNamespace = value;
      } else {
        if (value.empty() || declared == "xmlns" || declared == "xml") return false;
        m_bindings.Bind(declared, value);
      }
    } else if (attrColon != std::string::npos) {
      m_prefixes.push_back(aname.substr(0, attrColon));
    }
  }
  if (!prefix.empty() && !Bound(prefix)) return false;
  for (std::string_view p : m_prefixes) {
    if (!Bound(p)) return false;
  }
  if (isRoot) {
    out.rootName = cf::Utf8ToUtf16Lossy(qname);
    const std::string_view* uri = prefix.empty() ? &defaultNamespace : m_bindings.Find(prefix);
    out.rootNamespace = uri ? AttributeValue(*uri) : std::u16string();
  }
  m_p = q;
  if (empty) {
    m_bindings.Unwind(mark);
  } else {
    m_open.push_back({qname, mark});
  }
  return true;
}

bool Checker::EndTag() {
  const Open& open = m_open.back();
  const char* q = m_p + 2;
  const size_t n = open.name.size();
  if (static_cast<size_t>(m_end - q) < n || std::memcmp(q, open.name.data(), n) != 0) return false;
  q += n;
  if (q < m_end && ((ClassOf(*q) & kNamePart) || *q == ':' || static_cast<unsigned char>(*q) >= 0x80)) return false;
  while (q < m_end && IsSpace(*q)) ++q;
  if (q >= m_end || *q != '>') return false;
  m_p = q + 1;
  m_bindings.Unwind(open.bindMark);
  m_open.pop_back();
  return true;
}

// Character data up to the next tag, which must come.
bool Checker::Text() {
  const char* lt = static_cast<const char*>(std::memchr(m_p, '<', static_cast<size_t>(m_end - m_p)));
  if (!lt || !ReferencesAreSound(m_p, lt)) return false;
  m_p = lt;
  return true;
}

}  // namespace

DocumentCheck CheckDocument(std::string_view bytes) {
  DocumentCheck result;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
  if (p == end || FindBadCharacter(p, static_cast<size_t>(end - p)) != std::string::npos) return result;
  Checker checker(p, end);
  if (checker.Run(result)) {
    result.wellFormed = true;
  } else {
    result = DocumentCheck();
  }
  return result;
}

}  // namespace cf::xml
