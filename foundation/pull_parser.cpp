// The pull parser and text encoder: scanning tags and texts in place over the
// part's UTF-8 text, decoding references into UTF-16 or UTF-8 on demand, and
// escaping texts to UTF-8.
#include "foundation/pull_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/win/text.h"
#include "platform/xml/xml_chars.h"

// =============================================================== Text helpers

namespace {

// Reads a part's text as a stream of tags and texts without building a tree, and escapes UTF-16
// texts to UTF-8 for writing. Load checks size, encoding and prolog, BeginParse places the cursor,
// and ReadNext then drives ScanToken, which hands each run to ScanTag or ScanText. Tokens and
// attribute slots are pointers into m_text, so they end when the text is replaced or released;
// decoding waits until a name, text or value is asked for. The decoders lean on checks already
// made by Load and the scanners. Encoded results share one scratch buffer, which later calls
// reuse.
constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kMaxTextBytes = INT32_MAX;  // token lengths and depths are 32-bit

inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

using cf::xml::Find;
using cf::xml::StartsWith;

// Strict UTF-8: no overlong forms, surrogates, values past U+10FFFF or
// truncated sequences.
bool IsValidUtf8(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  while (p < end) {
    // Skips ASCII eight bytes at a time: a word with no high bit set holds no multi-byte sequence,
    // whatever the byte order. memcpy reads it without needing alignment.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p >= end) break;
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (b < 0xC2) return false;
    if (b < 0xE0) {
      if (end - p < 2 || !cont(p[1])) return false;
      p += 2;
    } else if (b < 0xF0) {
      if (end - p < 3 || !cont(p[1]) || !cont(p[2])) return false;
      // E0 80 80 would be an overlong form, and ED A0 80 would be the surrogate U+D800.
      if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] >= 0xA0)) return false;
      p += 3;
    } else if (b < 0xF5) {
      if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return false;
      if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] >= 0x90)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Where decoded text goes: UTF-16 for the callers that take it so, UTF-8
// for the readers that keep it so. The input is checked UTF-8.
struct Utf16Sink {
  std::u16string& out;
  void Char(char c) { out.push_back(static_cast<unsigned char>(c)); }
  // Takes the length from the lead byte and does not test against `end` inside a character, so the
  // run must be checked UTF-8 cut at character borders. E2 82 AC gives 0x2000 | 0x80 | 0x2C,
  // U+20AC.
  void Raw(const char* p, const char* end) {
    while (p < end) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x80) {
        out.push_back(b);
        ++p;
      } else if (b < 0xE0) {
        out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F)));
        p += 2;
      } else if (b < 0xF0) {
        out.push_back(static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
        p += 3;
      } else {
        const uint32_t cp = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        CodePoint(cp);
        p += 4;
      }
    }
  }
  // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. A reference can name any
  // number, so zero, surrogates and values out of range are caught here and become U+FFFD.
  void CodePoint(uint32_t cp) {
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
};

// Offers the same three calls as Utf16Sink, since the decoding templates work with either. The
// replacement rule matches too, so both forms of a text agree.
struct Utf8Sink {
  std::string& out;
  void Char(char c) { out.push_back(c); }
  void Raw(const char* p, const char* end) { out.append(p, static_cast<size_t>(end - p)); }
  void CodePoint(uint32_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    cf::AppendUtf8(out, cp);
  }
};

inline int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

// Decodes the reference at p ("&"); returns the position after it. Anything
// that is not a known reference leaves the "&" as written.
template <class Sink>
const char* DecodeReference(const char* p, const char* end, Sink& out) {
  const char* q = p + 1;
  if (q < end && *q == '#') {
    ++q;
    const bool hex = q < end && *q == 'x';
    if (hex) ++q;
    uint32_t value = 0;
    const char* digits = q;
    for (int d; q < end && (d = DigitValue(*q, hex)) >= 0; ++q) {
      // Saturate past the last code point: any longer run is out of range.
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      if (value > 0x10FFFF) value = 0x110000;
    }
    // "&#x41;" arrives here with value 65. Without a digit or the semicolon nothing is decoded and
    // control falls to the literal "&" at the end.
    if (q > digits && q < end && *q == ';') {
      out.CodePoint(value);
      return q + 1;
    }
  } else {
    struct Named {
      std::string_view name;
      char ch;
    };
    static constexpr Named kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    const std::string_view rest(q, static_cast<size_t>(end - q));
    for (const Named& n : kNamed) {
      if (rest.substr(0, n.name.size()) == n.name) {
        out.Char(n.ch);
        return q + n.name.size();
      }
    }
  }
  // Just the "&" is passed over, so the characters after it are read as ordinary text and "&foo;"
  // comes out whole.
  out.Char('&');
  return p + 1;
}

// Appends character data with references decoded and line ends read as XML
// reads them (CR LF and a lone CR as LF). In an attribute value TAB, LF and
// CR (as written, not as references) read as spaces.
template <class Sink>
void AppendDecoded(const char* p, const char* end, bool attribute, Sink& out) {
  while (p < end) {
    const char* run = p;
    while (p < end) {
      const char c = *p;
      if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) break;
      ++p;
    }
    if (p > run) out.Raw(run, p);
    if (p >= end) break;
    const char c = *p;
    // The decoded character is not looked at again, so "&#10;" in an attribute stays a line feed
    // and "&amp;lt;" gives "&lt;".
    if (c == '&') {
      p = DecodeReference(p, end, out);
      continue;
    }
    // Stepping over the CR makes the pair count once: a CR LF gives one line end, or one space in
    // an attribute.
    if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
    out.Char(attribute ? ' ' : '\n');
    ++p;
  }
}

// Appends CDATA content: as written, line ends read as LF.
template <class Sink>
void AppendRaw(const char* p, const char* end, Sink& out) {
  while (p < end) {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    if (!cr) {
      out.Raw(p, end);
      break;
    }
    out.Raw(p, cr);
    out.Char('\n');
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
}

// A text token's characters as the DOM reads them: references decoded, CDATA
// as written, comments and PIs left out. The run was checked when scanned.
template <class Sink>
void DecodeText(const char* p, const char* end, uint16_t flags, Sink& out) {
  // No flags means no reference, CR or markup was seen, so the bytes already are the text.
  if (flags == 0) {
    out.Raw(p, end);
    return;
  }
  if (!(flags & XmlToken::kHasMarkup)) {
    AppendDecoded(p, end, false, out);
    return;
  }
  while (p < end) {
    if (*p != '<') {
      const char* q = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      if (!q) q = end;
      AppendDecoded(p, q, false, out);
      p = q;
    } else if (StartsWith(p, end, "<![CDATA[")) {
      // Find is not tested for null here because ScanText accepted the run only after finding each
      // of these closers. Nine is the length of the CDATA opener.
      const char* q = Find(p + 9, end, "]]>");
      AppendRaw(p + 9, q, out);
      p = q + 3;
    } else if (StartsWith(p, end, "<!--")) {
      p = Find(p + 4, end, "-->") + 3;
    } else {
      p = Find(p + 2, end, "?>") + 2;
    }
  }
}

// Is the text's prolog holding a document type (or any other) declaration?
bool PrologHasDeclaration(const char* p, const char* end) {
  if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
  for (;;) {
    while (p < end && IsXmlSpace(*p)) ++p;
    if (StartsWith(p, end, "<!--")) {
      const char* q = Find(p + 4, end, "-->");
      if (!q) return false;
      p = q + 3;
    } else if (StartsWith(p, end, "<?")) {
      const char* q = Find(p + 2, end, "?>");
      if (!q) return false;
      p = q + 2;
    } else {
      return StartsWith(p, end, "<!");
    }
  }
}

// Can the bytes be held: a size the 32-bit lengths reach, strict UTF-8 and
// no document type?
bool IsAcceptable(const char* bytes, size_t length) {
  if ((!bytes && length > 0) || length > kMaxTextBytes) return false;
  // Returns before any pointer arithmetic, since `bytes` may be null here. An empty text counts as
  // loaded, yet delivers no token.
  if (length == 0) return true;
  return IsValidUtf8(bytes, length) && !PrologHasDeclaration(bytes, bytes + length);
}

}  // namespace

// =================================================================== XmlToken

XmlToken::XmlToken(const XmlToken& other) { *this = other; }

// The copy points into the same part text as the original and is good only as long as that text is
// held. Cached strings are copied just when they are ready; otherwise the old string stays behind
// a lowered flag.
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
  m_nameTextReady = other.m_nameTextReady;
  if (m_nameTextReady) m_nameText = other.m_nameText;
  m_textUtf8Ready = other.m_textUtf8Ready;
  if (m_textUtf8Ready) m_textUtf8 = other.m_textUtf8;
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
  m_nameTextReady = false;
  m_textUtf8Ready = false;
  m_attributeCount = 0;
  if (!m_overflow.empty()) m_overflow.clear();
}

// Decodes on the first call and keeps the result until Reset. A text token goes through
// DecodeText, a tag name is only widened, and a token of no type gives an empty string.
const std::u16string& XmlToken::GetNameText() const {
  if (!m_nameTextReady) {
    m_nameText.clear();
    Utf16Sink sink{m_nameText};
    if (m_type == kTag) {
      sink.Raw(m_name, m_name + m_nameLength);
    } else if (m_type == kText) {
      DecodeText(m_name, m_name + m_nameLength, m_flags, sink);
    }
    m_nameTextReady = true;
  }
  return m_nameText;
}

std::string_view XmlToken::GetTextUtf8() const {
  // With no flags decoding would change nothing, so the written bytes are returned and no copy is
  // made. Otherwise the view is into m_textUtf8 and ends with the token.
  if (m_type != kText || m_flags == 0) return GetRawName();
  if (!m_textUtf8Ready) {
    m_textUtf8.clear();
    Utf8Sink sink{m_textUtf8};
    DecodeText(m_name, m_name + m_nameLength, m_flags, sink);
    m_textUtf8Ready = true;
  }
  return m_textUtf8;
}

bool XmlToken::NameIs(std::u16string_view name) const {
  if (m_type != kTag) return false;
  for (uint32_t i = 0; i < m_nameLength; ++i) {
    // Must come before the size test: "é" is two bytes but one UTF-16 unit, so lengths compare
    // only for ASCII names.
    if (static_cast<unsigned char>(m_name[i]) >= 0x80) return GetNameText() == name;
  }
  if (name.size() != m_nameLength) return false;
  for (uint32_t i = 0; i < m_nameLength; ++i) {
    if (name[i] != static_cast<char16_t>(m_name[i])) return false;
  }
  return true;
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
  // Frees the earlier text before the new one is copied, so `bytes` may not point into the text
  // this parser holds. An output file goes with it.
  if (m_state == kTextLoaded) Clear();
  if (!IsAcceptable(bytes, length)) {
    Clear();
    return 0;
  }
  std::string text;
  try {
    text.assign(bytes ? bytes : "", length);
  } catch (const std::bad_alloc&) {
    Clear();
    return 0;
  }
  return Adopt(std::move(text));
}

int CQorXml::Load(std::string&& bytes) {
  if (m_state == kTextLoaded) Clear();
  if (!IsAcceptable(bytes.data(), bytes.size())) {
    Clear();
    return 0;
  }
  return Adopt(std::move(bytes));
}

int CQorXml::Adopt(std::string&& text) {
  m_text = std::move(text);
  m_state = kTextLoaded;
  // A null m_pos keeps ScanToken from delivering anything until BeginParse is called.
  m_pos = m_end = nullptr;
  m_token.Reset();
  return 1;
}

// Frees the text but keeps the declaration and output file, unlike Clear. Views, tokens copied out
// and encoded results are invalid afterwards.
int CQorXml::ReleaseText() {
  if (m_state != kTextLoaded) return 0;
  m_token.Reset();  // it points into the text
  std::string().swap(m_text);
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
  m_attributeValueUtf8.clear();
  m_outputFile.reset();
  std::string().swap(m_text);
  m_pos = m_end = nullptr;
  m_depth = m_depthBefore = 0;
  m_endFlag = m_endFlagBefore = m_pushBack = m_failed = m_sawMarkup = false;
  m_state = kEmpty;
  m_scratch.reset();
  m_scratchCapacity = 0;
  m_encodeFailed = false;
}

// The parser owns the file; the pointer is good until the next call or Clear. A failed Create
// leaves no file at all, as the earlier one is dropped first.
CXlsTemporaryFile* CQorXml::CreateOutputFile() {
  m_outputFile.reset();
  auto file = std::make_unique<CXlsTemporaryFile>();
  if (!file->Create(0)) return nullptr;
  m_outputFile = std::move(file);
  return m_outputFile.get();
}

// ==================================================================== Reading

const char* CQorXml::BeginParse() {
  // May be called again to read from the start. The returned pointer is just past a BOM, before
  // any declaration, whereas scanning starts after it.
  if (m_state != kTextLoaded) return nullptr;
  const char* p = m_text.data();
  m_end = p + m_text.size();
  if (StartsWith(p, m_end, "\xEF\xBB\xBF")) p += 3;
  const char* start = p;
  m_depth = m_depthBefore = 0;
  m_endFlag = m_endFlagBefore = m_pushBack = m_failed = m_sawMarkup = false;
  m_token.Reset();
  m_declaration.clear();
  // Only a real declaration is taken as one: a part that begins with its
  // root element must deliver that element.
  const char* q = p;
  while (q < m_end && IsXmlSpace(*q)) ++q;
  // The character after the target decides: an xml-stylesheet instruction is an ordinary PI and is
  // left for ScanToken to skip.
  if (StartsWith(q, m_end, "<?xml") && q + 5 < m_end && (IsXmlSpace(q[5]) || q[5] == '?')) {
    const char* close = Find(q + 5, m_end, "?>");
    if (close) {
      Utf16Sink sink{m_declaration};
      sink.Raw(q, close + 2);
      p = close + 2;
    } else {
      Fail();
      p = m_end;
    }
  }
  m_pos = p;
  return start;
}

// Raising m_endFlag makes the failure last: later scans deliver nothing until BeginParse starts
// over. Returning false lets callers end with it, which ReadNext turns into 0.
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
    const char* p = m_pos;
    if (m_depth < 1) {
      while (p < m_end && IsXmlSpace(*p)) ++p;
      m_pos = p;
    }
    if (p >= m_end) {
      // Inside the root element the text must go on.
      if (m_depth >= 1) return Fail();
      return false;
    }
    if (*p == '<' && (p + 1 == m_end || (p[1] != '!' && p[1] != '?'))) return ScanTag(p);
    if (m_depth < 1) {
      // Outside the root element only comments and PIs may stand.
      if (StartsWith(p, m_end, "<!--")) {
        const char* q = Find(p + 4, m_end, "-->");
        if (!q) return Fail();
        m_pos = q + 3;
      } else if (StartsWith(p, m_end, "<?")) {
        const char* q = Find(p + 2, m_end, "?>");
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

bool CQorXml::ScanTag(const char* p) {
  const char* const end = m_end;
  const char* q = p + 1;
  XmlToken& t = m_token;
  t.m_type = XmlToken::kTag;
  t.m_start = p;
  t.m_name = q;
  if (q < end && *q == '/') {
    // An end tag is only measured up to its ">". m_nameLength stays 0, so the tag has no name
    // text, and m_depth is what links it to its start tag.
    q = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(end - q)));
    if (!q) return Fail();
    t.m_kind = XmlToken::kEndTag;
  } else {
    while (q < end && !IsXmlSpace(*q) && *q != '/' && *q != '>') ++q;
    t.m_nameLength = static_cast<uint32_t>(q - t.m_name);
    if (t.m_nameLength == 0) return Fail();
    for (;;) {
      while (q < end && IsXmlSpace(*q)) ++q;
      if (q >= end) return Fail();
      if (*q == '>') {
        t.m_kind = XmlToken::kStartTag;
        break;
      }
      if (*q == '/') {
        if (q + 1 >= end || q[1] != '>') return Fail();
        t.m_kind = XmlToken::kEmptyTag;
        ++q;
        break;
      }
      // name = "value" or name = 'value'; whitespace may stand around "=".
      XmlAttributeSlot slot;
      slot.m_name = q;
      while (q < end && !IsXmlSpace(*q) && *q != '=' && *q != '>' && *q != '/') ++q;
      slot.m_nameLength = static_cast<uint32_t>(q - slot.m_name);
      while (q < end && IsXmlSpace(*q)) ++q;
      if (slot.m_nameLength == 0 || q >= end || *q != '=') return Fail();
      ++q;
      while (q < end && IsXmlSpace(*q)) ++q;
      if (q >= end || (*q != '"' && *q != '\'')) return Fail();
      const char quote = *q++;
      slot.m_value = q;
      // A ">" inside the quotes is part of the value.
      const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<size_t>(end - q)));
      if (!close) return Fail();
      uint16_t flags = 0;
      for (; q < close; ++q) {
        const char c = *q;
        // A cheap first test, as "&", TAB, LF and CR all lie at or below "&". Where char is
        // signed, bytes from 0x80 pass it too and simply match none of the inner tests.
        if (c <= '&') {
          if (c == '&') {
            flags |= XmlAttributeSlot::kHasAmpersand;
          } else if (c == '\t' || c == '\n' || c == '\r') {
            flags |= XmlAttributeSlot::kHasWhitespace;
          }
        }
      }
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
int CQorXml::ScanText(const char* p) {
  const char* const end = m_end;
  const char* const start = p;
  // One token may span several pieces: a, a comment, then b up to the next tag is one text with
  // kHasMarkup, which DecodeText later reads as "ab".
  uint16_t flags = 0;
  bool hasText = false;
  for (;;) {
    if (p >= end) return -1;  // a text must be followed by "<"
    if (*p != '<') {
      hasText = true;
      const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      if (!lt) lt = end;
      for (; p < lt; ++p) {
        const char c = *p;
        if (c <= '&') {
          if (c == '&') {
            flags |= XmlToken::kHasAmpersand;
          } else if (c == '\r') {
            flags |= XmlToken::kHasCarriageReturn;
          }
        }
      }
      continue;
    }
    if (StartsWith(p, end, "<!--")) {
      const char* q = Find(p + 4, end, "-->");
      if (!q) return -1;
      p = q + 3;
      flags |= XmlToken::kHasMarkup;
    } else if (StartsWith(p, end, "<![CDATA[")) {
      const char* q = Find(p + 9, end, "]]>");
      if (!q) return -1;
      p = q + 3;
      flags |= XmlToken::kHasMarkup;
      hasText = true;
    } else if (StartsWith(p, end, "<?")) {
      const char* q = Find(p + 2, end, "?>");
      if (!q) return -1;
      p = q + 2;
      flags |= XmlToken::kHasMarkup;
    } else if (StartsWith(p, end, "<!")) {
      return -1;  // a declaration inside the content
    } else {
      break;  // a tag
    }
  }
  // Moved even when 0 is returned, so that the loop in ScanToken goes on behind the comments
  // instead of meeting them again.
  m_pos = p;
  if (flags & XmlToken::kHasMarkup) m_sawMarkup = true;
  if (!hasText) return 0;
  XmlToken& t = m_token;
  t.m_type = XmlToken::kText;
  t.m_start = t.m_name = start;
  t.m_length = t.m_nameLength = static_cast<uint32_t>(p - start);
  t.m_flags = flags;
  return 1;
}

// A start tag and its end tag get the same depth, and a text one more than the element around it:
// with a holding b holding x, the depths run a 1, b 2, x 3, end of b 2, end of a 1. The end of the
// root raises m_endFlag, so what follows it is not scanned.
int CQorXml::ReadNext(int skipEndTags) {
  if (m_state != kTextLoaded) return 0;
  if (m_pushBack) {
    m_pushBack = false;
    const bool skip = skipEndTags && m_token.m_type == XmlToken::kTag && m_token.m_kind == XmlToken::kEndTag;
    if (!skip) return m_token.m_type != XmlToken::kNone ? 1 : 0;
  }
  for (;;) {
    // Saved for each token, skipped end tags included, so that PeekUnread can undo exactly one.
    m_depthBefore = m_depth;
    m_endFlagBefore = m_endFlag;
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
    return 1;
  }
}

// Delivers the next token at `depth`; the first at another depth is pushed back for the caller's
// outer loop. With b and c inside a, and x inside b, NextChild(3) after x meets c at depth 2 and
// returns 0, and NextChild(2) then gets c. A deeper token ends the loop too, so a child's contents
// must be read before asking for its sibling.
int CQorXml::NextChild(int32_t depth, XmlToken* token) {
  if (!ReadNext(1)) return 0;
  if (m_token.m_depth == depth) {
    // For a text, `token` keeps its former contents.
    if (token && m_token.m_type == XmlToken::kTag) *token = m_token;
    return 1;
  }
  m_pushBack = true;
  return 0;
}

// Both strings are rebuilt by each successful call, so copy what must last. An index out of range
// returns 0 and leaves the strings of the last attribute standing.
int CQorXml::GetAttribute(int i) {
  const XmlAttributeSlot* slot = i >= 0 ? m_token.GetAttributeSlot(static_cast<uint32_t>(i)) : nullptr;
  if (!slot) return 0;
  m_attributeName.clear();
  Utf16Sink name{m_attributeName};
  name.Raw(slot->m_name, slot->m_name + slot->m_nameLength);
  m_attributeValue.clear();
  Utf16Sink value{m_attributeValue};
  if (slot->m_flags == 0) {
    value.Raw(slot->m_value, slot->m_value + slot->m_valueLength);
  } else {
    AppendDecoded(slot->m_value, slot->m_value + slot->m_valueLength, true, value);
  }
  return 1;
}

// The view is into the part's text when the value needs no decoding, else into
// m_attributeValueUtf8, which the next decoded value overwrites. A missing index and an empty
// value both give an empty view.
std::string_view CQorXml::GetAttributeValueUtf8(uint32_t i) {
  const XmlAttributeSlot* slot = m_token.GetAttributeSlot(i);
  if (!slot) return {};
  if (slot->m_flags == 0) return slot->RawValue();
  m_attributeValueUtf8.clear();
  Utf8Sink sink{m_attributeValueUtf8};
  AppendDecoded(slot->m_value, slot->m_value + slot->m_valueLength, true, sink);
  return m_attributeValueUtf8;
}

void CQorXml::DecodeUtf8(std::string_view written, bool attributeValue, std::string& out) {
  Utf8Sink sink{out};
  AppendDecoded(written.data(), written.data() + written.size(), attributeValue, sink);
}

std::string_view CQorXml::PeekUnread() {
  if (m_state != kTextLoaded || !m_pos) return {};
  if (m_pushBack) {
    // The pushed-back token is scanned again by whoever reads next.
    m_pushBack = false;
    if (m_token.m_type != XmlToken::kNone) {
      // Goes back before m_endFlag is tested, because the pushed-back tag may be what raised it. A
      // start tag that took m_depth from 1 to 2 is rewound to 1, so the next scan counts it once.
      m_pos = m_token.m_start;
      m_depth = m_depthBefore;
      m_endFlag = m_endFlagBefore;
    }
    m_token.Reset();
  }
  if (m_endFlag) return {};
  return {m_pos, static_cast<size_t>(m_end - m_pos)};
}

// Follows PeekUnread: `bytes` counts from the start of its view, and a token still pushed back
// would be lost here. The bytes are not examined, so they must end between tokens with nested
// elements closed; `closesElement` says that they include the end tag of the element now open.
void CQorXml::ConsumeUnread(size_t bytes, bool closesElement) {
  if (m_state != kTextLoaded || !m_pos) return;
  m_pos += std::min(bytes, static_cast<size_t>(m_end - m_pos));
  m_pushBack = false;
  m_token.Reset();
  if (closesElement && m_depth > 0 && --m_depth == 0) m_endFlag = true;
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
      // The tables point into this object's own controls, so it must not be copied; Escapes builds
      // the one instance in place.
      text[c] = attribute[c] = controls[c];
    }
    // TAB and LF survive in text but would be read back as spaces in an attribute, so there they
    // become references. A CR needs one in both, as it would be read back as LF.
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

// Grows only, until Clear or ReleaseText frees it. The old contents are not carried over, so a new
// result ends the previous one. A failed allocation leaves the old buffer in place.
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

// Measures first and writes second, so both passes must choose the same branch for each character
// or the buffer is overrun. In text mode "a<é" needs 1 + 4 + 2 = 7 bytes and a NUL. An empty text
// gives "" even when `text` is null; a null with a length sets m_encodeFailed, which stays set
// until Clear.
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
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, written as F0 9F 98 80; both units
        // are used up.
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

// Escapes nothing, so the text may not hold markup characters meant as data. Characters beyond
// ASCII are still encoded as UTF-8.
const char* CQorXml::EncodeAscii(const char16_t* text, size_t length, size_t* byteCount) {
  return Encode(EscapeMode::kNone, text, length, byteCount);
}
