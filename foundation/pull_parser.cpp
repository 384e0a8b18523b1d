// The pull parser and text encoder: scanning tags and texts in place over the
// part's UTF-16 text, decoding references, and escaping texts to UTF-8.
#include "foundation/pull_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/win/text.h"

// =============================================================== Text helpers

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kMaxTextBytes = INT32_MAX;  // token lengths and depths are 32-bit

inline bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Does [p, end) begin with the ASCII text `s`?
template <size_t N>
inline bool StartsWith(const char16_t* p, const char16_t* end, const char (&s)[N]) {
  constexpr size_t n = N - 1;
  if (static_cast<size_t>(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<char16_t>(s[i])) return false;
  return true;
}

// The first occurrence of the ASCII text `s` in [p, end), or null.
template <size_t N>
const char16_t* Find(const char16_t* p, const char16_t* end, const char (&s)[N]) {
  constexpr size_t n = N - 1;
  const char16_t first = static_cast<char16_t>(s[0]);
  while (static_cast<size_t>(end - p) >= n) {
    p = std::char_traits<char16_t>::find(p, static_cast<size_t>(end - p) - n + 1, first);
    if (!p) return nullptr;
    if (StartsWith(p, end, s)) return p;
    ++p;
  }
  return nullptr;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    out.push_back(kReplacement);
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

inline int DigitValue(char16_t c, bool hex) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (hex) {
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  }
  return -1;
}

// Decodes the reference at p ("&"); returns the position after it. Anything
// that is not a known reference leaves the "&" as written.
const char16_t* DecodeReference(const char16_t* p, const char16_t* end, std::u16string& out) {
  const char16_t* q = p + 1;
  if (q < end && *q == u'#') {
    ++q;
    const bool hex = q < end && *q == u'x';
    if (hex) ++q;
    uint32_t value = 0;
    const char16_t* digits = q;
    for (int d; q < end && (d = DigitValue(*q, hex)) >= 0; ++q) {
      // Saturate past the last code point: any longer run is out of range.
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      if (value > 0x10FFFF) value = 0x110000;
    }
    if (q > digits && q < end && *q == u';') {
      AppendCodePoint(out, value);
      return q + 1;
    }
  } else {
    struct Named {
      std::u16string_view name;
      char16_t ch;
    };
    static constexpr Named kNamed[] = {
        {u"lt;", u'<'}, {u"gt;", u'>'}, {u"amp;", u'&'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    const std::u16string_view rest(q, static_cast<size_t>(end - q));
    for (const Named& n : kNamed) {
      if (rest.substr(0, n.name.size()) == n.name) {
        out.push_back(n.ch);
        return q + n.name.size();
      }
    }
  }
  out.push_back(u'&');
  return p + 1;
}

// Appends character data with references decoded and line ends read as XML
// reads them (CR LF and a lone CR as LF). In an attribute value TAB, LF and
// CR (as written, not as references) read as spaces.
void AppendDecoded(const char16_t* p, const char16_t* end, bool attribute, std::u16string& out) {
  while (p < end) {
    const char16_t c = *p;
    if (c == u'&') {
      p = DecodeReference(p, end, out);
      continue;
    }
    if (c == u'\r') {
      if (p + 1 < end && p[1] == u'\n') ++p;
      out.push_back(attribute ? u' ' : u'\n');
    } else if (attribute && (c == u'\n' || c == u'\t')) {
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
    ++p;
  }
}

// Appends CDATA content: as written, line ends read as LF.
void AppendRaw(const char16_t* p, const char16_t* end, std::u16string& out) {
  while (p < end) {
    const char16_t* cr = std::find(p, end, u'\r');
    out.append(p, cr);
    if (cr == end) break;
    out.push_back(u'\n');
    p = cr + 1;
    if (p < end && *p == u'\n') ++p;
  }
}

// Is the text's prolog holding a document type (or any other) declaration?
bool PrologHasDeclaration(const char16_t* p, const char16_t* end) {
  if (p < end && *p == 0xFEFF) ++p;
  for (;;) {
    while (p < end && IsXmlSpace(*p)) ++p;
    if (StartsWith(p, end, "<!--")) {
      const char16_t* q = Find(p + 4, end, "-->");
      if (!q) return false;
      p = q + 3;
    } else if (StartsWith(p, end, "<?")) {
      const char16_t* q = Find(p + 2, end, "?>");
      if (!q) return false;
      p = q + 2;
    } else {
      return StartsWith(p, end, "<!");
    }
  }
}

}  // namespace

// =================================================================== XmlToken

XmlToken::XmlToken(const XmlToken& other) { *this = other; }

XmlToken& XmlToken::operator=(const XmlToken& other) {
  if (this == &other) return *this;
  m_depth = other.m_depth;
  m_type = other.m_type;
  m_kind = other.m_kind;
  m_flags = other.m_flags;
  m_start = other.m_start;
  m_name = other.m_name;
  m_length = other.m_length;
  m_nameLength = other.m_nameLength;
  m_nameText = other.m_nameText;
  m_attributeCount = other.m_attributeCount;
  std::copy_n(other.m_inline, std::min(m_attributeCount, kInlineAttributes), m_inline);
  m_overflow = other.m_overflow;
  return *this;
}

void XmlToken::Reset() {
  m_depth = 0;
  m_type = kNone;
  m_kind = 0;
  m_flags = 0;
  m_start = nullptr;
  m_name = nullptr;
  m_length = 0;
  m_nameLength = 0;
  m_nameText.clear();
  m_attributeCount = 0;
  m_overflow.clear();
}

const XmlAttributeSlot* XmlToken::GetAttributeSlot(uint32_t i) const {
  if (i >= m_attributeCount) return nullptr;
  return i < kInlineAttributes ? &m_inline[i] : &m_overflow[i - kInlineAttributes];
}

void XmlToken::AddAttribute(const XmlAttributeSlot& slot) {
  if (m_attributeCount < kInlineAttributes) {
    m_inline[m_attributeCount] = slot;
  } else {
    m_overflow.push_back(slot);
  }
  ++m_attributeCount;
}

// ============================================================ Loading, state

CQorXml::CQorXml(const char* bytes, size_t length) { Load(bytes, length); }

CQorXml::~CQorXml() { Clear(); }

int CQorXml::Load(const char* bytes, size_t length) {
  if (m_state == kTextLoaded) Clear();
  std::u16string text;
  if ((!bytes && length > 0) || length > kMaxTextBytes ||
      !cf::Utf8ToUtf16(std::string_view(bytes ? bytes : "", length), text) ||
      PrologHasDeclaration(text.data(), text.data() + text.size())) {
    Clear();
    return 0;
  }
  m_text = std::move(text);
  m_state = kTextLoaded;
  m_pos = m_end = nullptr;
  m_token.Reset();
  return 1;
}

int CQorXml::ReleaseText() {
  if (m_state != kTextLoaded) return 0;
  m_token.Reset();  // it points into the text
  std::u16string().swap(m_text);
  m_pos = m_end = nullptr;
  m_scratch.reset();
  m_scratchCapacity = 0;
  m_state = kTextReleased;
  return 1;
}

void CQorXml::Clear() {
  m_token.Reset();
  m_declaration.clear();
  m_attributeName.clear();
  m_attributeValue.clear();
  m_outputFile.reset();
  std::u16string().swap(m_text);
  m_pos = m_end = nullptr;
  m_depth = 0;
  m_endFlag = m_pushBack = m_failed = false;
  m_state = kEmpty;
  m_scratch.reset();
  m_scratchCapacity = 0;
  m_encodeFailed = false;
}

CXlsTemporaryFile* CQorXml::CreateOutputFile() {
  m_outputFile.reset();
  auto file = std::make_unique<CXlsTemporaryFile>();
  if (!file->Create(0)) return nullptr;
  m_outputFile = std::move(file);
  return m_outputFile.get();
}

// ==================================================================== Reading

const char16_t* CQorXml::BeginParse() {
  if (m_state != kTextLoaded) return nullptr;
  const char16_t* p = m_text.data();
  m_end = p + m_text.size();
  if (p < m_end && *p == 0xFEFF) ++p;
  const char16_t* start = p;
  m_depth = 0;
  m_endFlag = m_pushBack = m_failed = false;
  m_token.Reset();
  m_declaration.clear();
  // Only a real declaration is taken as one: a part that begins with its
  // root element must deliver that element.
  const char16_t* q = p;
  while (q < m_end && IsXmlSpace(*q)) ++q;
  if (StartsWith(q, m_end, "<?xml") && q + 5 < m_end && (IsXmlSpace(q[5]) || q[5] == u'?')) {
    const char16_t* close = Find(q + 5, m_end, "?>");
    if (close) {
      m_declaration.assign(q, close + 2);
      p = close + 2;
    } else {
      Fail();
      p = m_end;
    }
  }
  m_pos = p;
  return start;
}

bool CQorXml::Fail() {
  m_failed = true;
  m_endFlag = true;
  m_token.Reset();
  return false;
}

bool CQorXml::ScanToken() {
  m_token.Reset();
  if (m_endFlag || !m_pos) return false;
  for (;;) {
    const char16_t* p = m_pos;
    if (m_depth < 1) {
      while (p < m_end && IsXmlSpace(*p)) ++p;
      m_pos = p;
    }
    if (p >= m_end) {
      // Inside the root element the text must go on.
      if (m_depth >= 1) return Fail();
      return false;
    }
    if (*p == u'<' && (p + 1 == m_end || (p[1] != u'!' && p[1] != u'?'))) return ScanTag(p);
    if (m_depth < 1) {
      // Outside the root element only comments and PIs may stand.
      if (StartsWith(p, m_end, "<!--")) {
        const char16_t* q = Find(p + 4, m_end, "-->");
        if (!q) return Fail();
        m_pos = q + 3;
      } else if (StartsWith(p, m_end, "<?")) {
        const char16_t* q = Find(p + 2, m_end, "?>");
        if (!q) return Fail();
        m_pos = q + 2;
      } else {
        return Fail();  // a document type, CDATA or text outside the root
      }
      continue;
    }
    const int r = ScanText(p);
    if (r > 0) return true;
    if (r < 0) return Fail();
    // Only comments or PIs: nothing to deliver, scan on.
  }
}

bool CQorXml::ScanTag(const char16_t* p) {
  const char16_t* const end = m_end;
  const char16_t* q = p + 1;
  XmlToken& t = m_token;
  t.m_type = XmlToken::kTag;
  t.m_start = p;
  t.m_name = q;
  if (q < end && *q == u'/') {
    q = std::char_traits<char16_t>::find(q, static_cast<size_t>(end - q), u'>');
    if (!q) return Fail();
    t.m_kind = XmlToken::kEndTag;
  } else {
    while (q < end && !IsXmlSpace(*q) && *q != u'/' && *q != u'>') ++q;
    t.m_nameLength = static_cast<uint32_t>(q - t.m_name);
    if (t.m_nameLength == 0) return Fail();
    for (;;) {
      while (q < end && IsXmlSpace(*q)) ++q;
      if (q >= end) return Fail();
      if (*q == u'>') {
        t.m_kind = XmlToken::kStartTag;
        break;
      }
      if (*q == u'/') {
        if (q + 1 >= end || q[1] != u'>') return Fail();
        t.m_kind = XmlToken::kEmptyTag;
        ++q;
        break;
      }
      // name = "value" or name = 'value'; whitespace may stand around "=".
      XmlAttributeSlot slot;
      slot.m_name = q;
      while (q < end && !IsXmlSpace(*q) && *q != u'=' && *q != u'>' && *q != u'/') ++q;
      slot.m_nameLength = static_cast<uint32_t>(q - slot.m_name);
      while (q < end && IsXmlSpace(*q)) ++q;
      if (slot.m_nameLength == 0 || q >= end || *q != u'=') return Fail();
      ++q;
      while (q < end && IsXmlSpace(*q)) ++q;
      if (q >= end || (*q != u'"' && *q != u'\'')) return Fail();
      const char16_t quote = *q++;
      slot.m_value = q;
      uint16_t flags = 0;
      // A ">" inside the quotes is part of the value.
      while (q < end && *q != quote) {
        const char16_t c = *q;
        if (c <= u'&') {
          if (c == u'&') {
            flags |= XmlAttributeSlot::kHasAmpersand;
          } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            flags |= XmlAttributeSlot::kHasWhitespace;
          }
        }
        ++q;
      }
      if (q >= end) return Fail();
      slot.m_valueLength = static_cast<uint32_t>(q - slot.m_value);
      slot.m_flags = flags;
      if (flags & XmlAttributeSlot::kHasAmpersand) t.m_flags |= XmlToken::kHasAmpersand;
      t.AddAttribute(slot);
      ++q;
    }
  }
  // q is at the closing ">".
  t.m_length = static_cast<uint32_t>(q + 1 - p);
  m_pos = q + 1;
  return true;
}

// Scans a run of character data, CDATA sections, comments and PIs up to the
// next tag. Returns 1 for a text token, 0 when the run held only comments
// and PIs, -1 when it does not close.
int CQorXml::ScanText(const char16_t* p) {
  const char16_t* const end = m_end;
  const char16_t* const start = p;
  uint16_t flags = 0;
  bool hasText = false;
  for (;;) {
    if (p >= end) return -1;  // a text must be followed by "<"
    if (*p != u'<') {
      hasText = true;
      while (p < end && *p != u'<') {
        const char16_t c = *p;
        if (c <= u'&') {
          if (c == u'&') {
            flags |= XmlToken::kHasAmpersand;
          } else if (c == u'\r') {
            flags |= XmlToken::kHasCarriageReturn;
          }
        }
        ++p;
      }
      continue;
    }
    if (StartsWith(p, end, "<!--")) {
      const char16_t* q = Find(p + 4, end, "-->");
      if (!q) return -1;
      p = q + 3;
      flags |= XmlToken::kHasMarkup;
    } else if (StartsWith(p, end, "<![CDATA[")) {
      const char16_t* q = Find(p + 9, end, "]]>");
      if (!q) return -1;
      p = q + 3;
      flags |= XmlToken::kHasMarkup;
      hasText = true;
    } else if (StartsWith(p, end, "<?")) {
      const char16_t* q = Find(p + 2, end, "?>");
      if (!q) return -1;
      p = q + 2;
      flags |= XmlToken::kHasMarkup;
    } else if (StartsWith(p, end, "<!")) {
      return -1;  // a declaration inside the content
    } else {
      break;  // a tag
    }
  }
  m_pos = p;
  if (!hasText) return 0;
  XmlToken& t = m_token;
  t.m_type = XmlToken::kText;
  t.m_start = t.m_name = start;
  t.m_length = t.m_nameLength = static_cast<uint32_t>(p - start);
  t.m_flags = flags;
  return 1;
}

void CQorXml::FillNameText() {
  XmlToken& t = m_token;
  const char16_t* p = t.m_name;
  const char16_t* const end = p + t.m_nameLength;
  if (t.m_type == XmlToken::kTag || t.m_flags == 0) {
    t.m_nameText.assign(p, end);
    return;
  }
  if (!(t.m_flags & XmlToken::kHasMarkup)) {
    AppendDecoded(p, end, false, t.m_nameText);
    return;
  }
  // A joined text: character data decoded, CDATA as written, comments and
  // PIs left out. The run was checked when it was scanned.
  while (p < end) {
    if (*p != u'<') {
      const char16_t* q = std::find(p, end, u'<');
      AppendDecoded(p, q, false, t.m_nameText);
      p = q;
    } else if (StartsWith(p, end, "<![CDATA[")) {
      const char16_t* q = Find(p + 9, end, "]]>");
      AppendRaw(p + 9, q, t.m_nameText);
      p = q + 3;
    } else if (StartsWith(p, end, "<!--")) {
      p = Find(p + 4, end, "-->") + 3;
    } else {
      p = Find(p + 2, end, "?>") + 2;
    }
  }
}

int CQorXml::ReadNext(int skipEndTags) {
  if (m_state != kTextLoaded) return 0;
  if (m_pushBack) {
    m_pushBack = false;
    const bool skip = skipEndTags && m_token.m_type == XmlToken::kTag && m_token.m_kind == XmlToken::kEndTag;
    if (!skip) return m_token.m_type != XmlToken::kNone ? 1 : 0;
  }
  for (;;) {
    if (!ScanToken()) return 0;
    XmlToken& t = m_token;
    if (t.m_type == XmlToken::kText) {
      t.m_depth = m_depth + 1;
    } else if (t.m_kind == XmlToken::kEmptyTag) {
      t.m_depth = m_depth + 1;
      if (m_depth == 0) m_endFlag = true;  // an empty root element is the whole document
    } else if (t.m_kind == XmlToken::kStartTag) {
      t.m_depth = ++m_depth;
    } else {
      if (m_depth < 1) return Fail();  // an end tag with nothing open
      t.m_depth = m_depth--;
      if (m_depth == 0) m_endFlag = true;
      if (skipEndTags) continue;
    }
    FillNameText();
    return 1;
  }
}

int CQorXml::NextChild(int32_t depth, XmlToken* token) {
  if (!ReadNext(1)) return 0;
  if (m_token.m_depth == depth) {
    if (token && m_token.m_type == XmlToken::kTag) *token = m_token;
    return 1;
  }
  m_pushBack = true;
  return 0;
}

int CQorXml::GetAttribute(int i) {
  const XmlAttributeSlot* slot = i >= 0 ? m_token.GetAttributeSlot(static_cast<uint32_t>(i)) : nullptr;
  if (!slot) return 0;
  m_attributeName.assign(slot->m_name, slot->m_nameLength);
  m_attributeValue.clear();
  if (slot->m_flags == 0) {
    m_attributeValue.assign(slot->m_value, slot->m_valueLength);
  } else {
    AppendDecoded(slot->m_value, slot->m_value + slot->m_valueLength, true, m_attributeValue);
  }
  return 1;
}

// =================================================================== Encoding

namespace {

// Escapes of the ASCII characters, per mode; null where the byte is copied.
struct EscapeTable {
  std::array<const char*, 128> text{};
  std::array<const char*, 128> attribute{};
  char controls[32][8];  // "_xHHHH_"

  size_t Length(const char* e) const;

  EscapeTable() {
    static const char kHex[] = "0123456789ABCDEF";
    for (int c = 0; c < 32; ++c) {
      std::memcpy(controls[c], "_x00", 4);
      controls[c][4] = kHex[c >> 4];
      controls[c][5] = kHex[c & 15];
      controls[c][6] = '_';
      controls[c][7] = '\0';
      text[c] = attribute[c] = controls[c];
    }
    text['\t'] = nullptr;
    text['\n'] = nullptr;
    text['\r'] = attribute['\r'] = "&#13;";
    attribute['\t'] = "&#9;";
    attribute['\n'] = "&#10;";
    text['&'] = attribute['&'] = "&amp;";
    text['<'] = attribute['<'] = "&lt;";
    text['>'] = attribute['>'] = "&gt;";
    attribute['"'] = "&quot;";
  }
};

// Every escape is "_xHHHH_" or a short reference, all ending at their NUL.
inline size_t EscapeTable::Length(const char* e) const {
  return e[0] == '_' ? 7 : std::strlen(e);
}

const EscapeTable& Escapes() {
  static const EscapeTable table;
  return table;
}

constexpr const char* kEmptyResult = "";

}  // namespace

char* CQorXml::Scratch(size_t bytes) {
  if (bytes > m_scratchCapacity) {
    if (bytes > kMaxTextBytes) return nullptr;
    auto block = std::unique_ptr<char[]>(new (std::nothrow) char[bytes]);
    if (!block) return nullptr;
    m_scratch = std::move(block);
    m_scratchCapacity = bytes;
  }
  return m_scratch.get();
}

const char* CQorXml::Encode(EscapeMode mode, const char16_t* text, size_t length, size_t* byteCount) {
  if (byteCount) *byteCount = 0;
  if (length == 0) return kEmptyResult;
  if (!text) {
    m_encodeFailed = true;
    return nullptr;
  }
  const EscapeTable& esc = Escapes();
  const std::array<const char*, 128>* table =
      mode == EscapeMode::kText ? &esc.text : mode == EscapeMode::kAttribute ? &esc.attribute : nullptr;

  // First pass: the exact size, and whether the text is plain ASCII.
  size_t bytes = 0;
  bool plain = true;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      const char* e = table ? (*table)[c] : nullptr;
      if (e) {
        bytes += esc.Length(e);
        plain = false;
      } else {
        ++bytes;
      }
      continue;
    }
    plain = false;
    if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else if (table && (c == 0xFFFE || c == 0xFFFF)) {
      bytes += 7;
    } else {
      bytes += 3;  // a lone surrogate becomes U+FFFD, also three bytes
    }
  }

  char* out = Scratch(bytes + 1);
  if (!out) {
    m_encodeFailed = true;
    return nullptr;
  }
  if (plain) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(text[i]);
  } else {
    char* o = out;
    for (size_t i = 0; i < length; ++i) {
      uint32_t c = text[i];
      if (c < 0x80) {
        const char* e = table ? (*table)[c] : nullptr;
        if (e) {
          while (*e) *o++ = *e++;
        } else {
          *o++ = static_cast<char>(c);
        }
        continue;
      }
      if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      if (table && (c == 0xFFFE || c == 0xFFFF)) {
        std::memcpy(o, c == 0xFFFE ? "_xFFFE_" : "_xFFFF_", 7);
        o += 7;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out[bytes] = '\0';
  if (byteCount) *byteCount = bytes;
  return out;
}

const char* CQorXml::EncodeText(const char16_t* text, size_t length, size_t* byteCount) {
  return Encode(EscapeMode::kText, text, length, byteCount);
}

const char* CQorXml::EncodeAttribute(const char16_t* text, size_t length, size_t* byteCount) {
  return Encode(EscapeMode::kAttribute, text, length, byteCount);
}

const char* CQorXml::EncodeAscii(const char16_t* text, size_t length, size_t* byteCount) {
  return Encode(EscapeMode::kNone, text, length, byteCount);
}
