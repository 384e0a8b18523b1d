// The element-tree text writer: CXlsxTextWriter's escaped pieces and
// CXlsxBase's recursive element writer and whole-part write.
#include "model/workbook/text_writer.h"

#include <charconv>
#include <string>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "foundation/temp_file.h"
#include "platform/win/text.h"

// ============================================================ Helpers

namespace {

// Characters XML 1.0 does not allow at all (the surrogates are handled by
// the encoder, which turns a lone one into U+FFFD).
inline bool IsForbidden(char16_t c) {
  // TAB, LF and CR are the only characters below 0x20 that XML 1.0 allows.
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

// Decides whether WriteDocumentText repeats the declaration it was given or writes the standard
// one. Since the output is UTF-8, a declaration naming another encoding, such as UTF-16, must not
// be repeated. Anything that does not scan as expected gives false, which merely selects the
// standard declaration.
bool IsUtf8Declaration(std::u16string_view declaration) {
  if (declaration.size() < 5 || declaration.substr(0, 5) != u"<?xml") return false;
  // Seven characters is the length of the opening and closing marks together, so the two cannot
  // overlap in a shorter string.
  if (declaration.size() < 7 || declaration.substr(declaration.size() - 2) != u"?>") return false;
  for (char16_t c : declaration) {
    if (c >= 0x80 || (c < 0x20 && c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')) return false;
  }
  const size_t at = declaration.find(u"encoding");
  // Without an encoding name, XML takes the document as UTF-8, which is what is written.
  if (at == std::u16string_view::npos) return true;
  size_t p = at + 8;
  auto skipSpace = [&] {
    while (p < declaration.size() && (declaration[p] == u' ' || declaration[p] == u'\t' || declaration[p] == u'\n' ||
                                      declaration[p] == u'\r'))
      ++p;
  };
  skipSpace();
  if (p >= declaration.size() || declaration[p] != u'=') return false;
  ++p;
  skipSpace();
  if (p >= declaration.size() || (declaration[p] != u'"' && declaration[p] != u'\'')) return false;
  // Either kind of quote may open the value, but the same one must close it.
  const char16_t quote = declaration[p++];
  const size_t end = declaration.find(quote, p);
  if (end == std::u16string_view::npos) return false;
  const std::u16string_view name = declaration.substr(p, end - p);
  return cf::EqualsNoCaseAscii(name, u"UTF-8") || cf::EqualsNoCaseAscii(name, u"UTF8");
}

// ============================================================ CXlsxTextWriter

CXlsxTextWriter::CXlsxTextWriter(CQorXml& parser, CXlsTemporaryFile& file)
    : m_parser(parser), m_file(&file), m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

CXlsxTextWriter::CXlsxTextWriter(CQorXml& parser, std::string& text)
    : m_parser(parser), m_text(&text), m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

// Null bytes mean failure in both modes: the file is handed them so that it can mark itself, while
// the string has no such mark and just reports false.
bool CXlsxTextWriter::Store(const char* bytes, size_t count) {
  if (m_file) return m_file->WriteBuffered(bytes, count) != 0;
  if (!bytes) return false;
  m_text->append(bytes, count);
  return true;
}

// A failure here can no longer be reported, so code that needs the result must call Flush and look
// at Ok first, as the document writers below do.
CXlsxTextWriter::~CXlsxTextWriter() { Flush(); }

int CXlsxTextWriter::Fail() {
  // Only the first failure acts. The pending bytes are thrown away, so neither a later Flush nor
  // the destructor can send them on. The 0 returned lets callers fail and return in one statement.
  if (m_ok) {
    m_ok = false;
    m_used = 0;
    // Null bytes mark the file failed: the package save then refuses it.
    Store(nullptr, 0);
  }
  return 0;
}

int CXlsxTextWriter::Flush() {
  if (!m_ok) return 0;
  if (m_used == 0) return 1;
  const size_t n = m_used;
  // Emptied before the bytes are handed over; the array itself is untouched until Store returns.
  m_used = 0;
  if (!Store(m_buffer.get(), n)) return Fail();
  return 1;
}

// The slow path behind Raw and the end point of the encoded pieces. A null pointer is how a failed
// encoding shows, and it fails the whole output. With 65000 bytes pending, a piece of 1000 does
// not fit in the 536 left: the buffer is flushed and the piece starts a new one.
int CXlsxTextWriter::Put(const char* bytes, size_t count) {
  if (!m_ok) return 0;
  if (!bytes) return Fail();
  if (count <= kBufferSize - m_used) {
    std::memcpy(m_buffer.get() + m_used, bytes, count);
    m_used += count;
    return 1;
  }
  if (!Flush()) return 0;
  // A piece larger than the whole buffer goes straight out. The flush above has to come first to
  // keep the bytes in order.
  if (count > kBufferSize) return Store(bytes, count) ? 1 : Fail();
  std::memcpy(m_buffer.get(), bytes, count);
  m_used = count;
  return 1;
}

int CXlsxTextWriter::Name(const CXlsxName& name) {
  const std::string_view utf8 = name.Utf8();
  // An element or attribute without a name cannot be well-formed, so this fails the output instead
  // of skipping the name.
  if (utf8.empty()) return Fail();
  return Put(utf8.data(), utf8.size());
}

int CXlsxTextWriter::Text(std::u16string_view text) {
  // Settled before the encoder is asked, so an empty text never depends on what pointer an encoder
  // returns for it. After an earlier failure it still reports 0.
  if (text.empty()) return m_ok ? 1 : 0;
  size_t n = 0;
  const char* bytes = m_parser.EncodeText(text, &n);
  return Put(bytes, n);
}

namespace {

// How the UTF-8 escaper treats each byte: 0 copied, 1 escaped (see
// AsciiEscape), 2 the lead byte of U+FFFE and U+FFFF, which XML forbids.
struct Utf8EscapeClasses {
  uint8_t text[256]{};
  uint8_t attribute[256]{};
  constexpr Utf8EscapeClasses() {
    // Every control character starts as escaped in both tables; the next line frees TAB and LF in
    // element text only. In an attribute they stay escaped because a reader would normalize them
    // to spaces, and CR stays escaped in both because it would be read back as LF.
    for (int c = 0; c < 32; ++c) text[c] = attribute[c] = 1;
    text[static_cast<int>('\t')] = text[static_cast<int>('\n')] = 0;
    for (int c : {'&', '<', '>'}) text[c] = attribute[c] = 1;
    attribute[static_cast<int>('"')] = 1;
    // This byte leads all of U+F000 to U+FFFF, so the class only calls for a look at the two bytes
    // after it.
    text[0xEF] = attribute[0xEF] = 2;
  }
};

constexpr Utf8EscapeClasses kEscapeClasses;

// The escape of an ASCII byte of class 1, as the UTF-16 encoder writes it.
std::string_view AsciiEscape(unsigned char c, char (&buffer)[8]) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\r': return "&#13;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    default: break;
  }
  static const char kHex[] = "0123456789ABCDEF";
  // The remaining control characters take the form _xHHHH_, with the code in hexadecimal: 0x0B
  // gives "_x000B_". That is seven characters without a terminator, so the view carries the length
  // and is valid only as long as the caller's buffer.
  std::memcpy(buffer, "_x00", 4);
  buffer[4] = kHex[c >> 4];
  buffer[5] = kHex[c & 15];
  buffer[6] = '_';
  return std::string_view(buffer, 7);
}

}  // namespace

// Copies the longest possible run of plain bytes at once and stops only at bytes the table marks.
// Bytes of multi-byte characters are class 0 apart from 0xEF, so they pass through undecoded.
int CXlsxTextWriter::EscapedUtf8(std::string_view text, bool attribute) {
  const uint8_t* classes = attribute ? kEscapeClasses.attribute : kEscapeClasses.text;
  const char* p = text.data();
  const char* const end = p + text.size();
  char buffer[8];
  while (p < end) {
    const char* run = p;
    while (p < end && classes[static_cast<unsigned char>(*p)] == 0) ++p;
    if (p > run && !Raw(std::string_view(run, static_cast<size_t>(p - run)))) return 0;
    if (p >= end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c == 0xEF) {
      // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF. The length is tested first
      // so that a text ending early is not read past its end.
      if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
          (static_cast<unsigned char>(p[2]) == 0xBE || static_cast<unsigned char>(p[2]) == 0xBF)) {
        if (!Raw(static_cast<unsigned char>(p[2]) == 0xBE ? "_xFFFE_" : "_xFFFF_")) return 0;
        p += 3;
      } else {
        // Another character with this lead byte, such as EF BC A1: the lead goes out alone and the
        // two bytes after it join the next plain run.
        if (!Raw(std::string_view(p, 1))) return 0;
        ++p;
      }
      continue;
    }
    if (!Raw(AsciiEscape(c, buffer))) return 0;
    ++p;
  }
  return m_ok ? 1 : 0;
}

int CXlsxTextWriter::TextUtf8(std::string_view text) { return EscapedUtf8(text, false); }

int CXlsxTextWriter::AttributeValueUtf8(std::string_view text) { return EscapedUtf8(text, true); }

int CXlsxTextWriter::AttributeValue(std::u16string_view text) {
  if (text.empty()) return m_ok ? 1 : 0;
  size_t n = 0;
  const char* bytes = m_parser.EncodeAttribute(text, &n);
  return Put(bytes, n);
}

int CXlsxTextWriter::Attribute(const CXlsxName& name, std::u16string_view value) {
  // Leaving out an empty value counts as success. An attribute that must appear even when empty
  // has to go through Record.
  if (name.IsEmpty() || value.empty()) return m_ok ? 1 : 0;
  return Raw(" ") && Name(name) && Raw("=\"") && AttributeValue(value) && Raw("\"");
}

int CXlsxTextWriter::Attribute(std::string_view name, std::u16string_view value) {
  if (name.empty() || value.empty()) return m_ok ? 1 : 0;
  return Raw(" ") && Raw(name) && Raw("=\"") && AttributeValue(value) && Raw("\"");
}

int CXlsxTextWriter::Record(const ElementAttribute& record) {
  if (!record.IsWritten()) return m_ok ? 1 : 0;
  return Raw(" ") && Name(record.name) && Raw("=\"") && AttributeValue(record.Value()) && Raw("\"");
}

int CXlsxTextWriter::Int(int64_t value) {
  // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
  // room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return Put(buf, static_cast<size_t>(r.ptr - buf));
}

int CXlsxTextWriter::Comment(std::u16string_view text) {
  // No "--" inside, no "-" at the end, no character XML forbids.
  std::u16string safe;
  safe.reserve(text.size() + 2);
  for (char16_t c : text) {
    // Replaced before the hyphen test, so a forbidden character between two hyphens becomes the
    // space that separates them.
    if (IsForbidden(c)) c = u' ';
    // A space goes between neighbouring hyphens, so "a--b" becomes "a- -b"; a final hyphen gets
    // one after the loop, as it would otherwise run into the closing mark.
    if (c == u'-' && !safe.empty() && safe.back() == u'-') safe.push_back(u' ');
    safe.push_back(c);
  }
  if (!safe.empty() && safe.back() == u'-') safe.push_back(u' ');
  size_t n = 0;
  const char* bytes = m_parser.EncodeAscii(safe.data(), safe.size(), &n);
  if (!Raw("<!--")) return 0;
  if (!safe.empty() && !Put(bytes, n)) return 0;
  return Raw("-->");
}

int CXlsxTextWriter::CData(std::u16string_view text) {
  // A section can hold neither the characters XML forbids nor a CR (it
  // would read back as LF): such a text is written as escaped text.
  for (char16_t c : text) {
    // The whole text is checked before the section is opened, so the fallback never leaves one
    // half written.
    if (IsForbidden(c) || c == u'\r') return Text(text);
  }
  if (!Raw("<![CDATA[")) return 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(u"]]>", start);
    // The piece includes the two brackets but not the ">", which begins the next piece. The text
    // "a]]>b" is thus written as "a]]" and ">b" in two adjoining sections, and a reader joins them
    // to the same text.
    const std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end + 2 - start);
    if (!piece.empty()) {
      size_t n = 0;
      const char* bytes = m_parser.EncodeAscii(piece.data(), piece.size(), &n);
      if (!Put(bytes, n)) return 0;
    }
    if (end == std::u16string_view::npos) break;
    // "]]>" is split over two sections.
    if (!Raw("]]><![CDATA[")) return 0;
    start = end + 2;
  }
  return Raw("]]>");
}

int CXlsxTextWriter::ProcessingInstruction(std::u16string_view target, std::u16string_view data) {
  // The target "xml" is reserved in any letter case, and an empty one cannot be written. Such an
  // entry is left out without failing the output.
  if (target.empty() || cf::EqualsNoCaseAscii(target, u"xml")) return m_ok ? 1 : 0;
  std::u16string safe;
  safe.reserve(data.size() + 1);
  for (char16_t c : data) {
    if (IsForbidden(c)) c = u' ';
    // A space between "?" and ">" keeps the data from ending the instruction early.
    if (c == u'>' && !safe.empty() && safe.back() == u'?') safe.push_back(u' ');
    safe.push_back(c);
  }
  size_t n = 0;
  const char* name = m_parser.EncodeAscii(target.data(), target.size(), &n);
  if (!Raw("<?") || !Put(name, n)) return 0;
  if (!safe.empty()) {
    const char* bytes = m_parser.EncodeAscii(safe.data(), safe.size(), &n);
    if (!Raw(" ") || !Put(bytes, n)) return 0;
  }
  return Raw("?>");
}

// ============================================================ CXlsxBase text write-back

bool CXlsxBase::HasContent() const {
  // Must agree with WriteContentText about what is written: if this said no while content existed,
  // the element would be closed as empty and the content lost. Only elements can be skipped, so a
  // text node or comment among the children counts even when its text is empty.
  if (!m_text.empty()) return true;
  for (const Slot& s : m_children) {
    if (!(s.element->m_kind == kElement && IsSkipped(s.element))) return true;
  }
  for (const CXlsxBase* t : m_typed) {
    if (!IsSkipped(t)) return true;
  }
  return HasHeldChildren();
}

int CXlsxBase::WriteAttributesText(CXlsxTextWriter& out) const {
  for (const ElementAttribute& a : m_attributes) {
    if (!out.Record(a)) return 0;
  }
  return 1;
}

int CXlsxBase::WriteStartTagText(CXlsxTextWriter& out) const {
  return out.Raw("<") && out.Name(m_name) && WriteAttributesText(out);
}

int CXlsxBase::WriteEndTagText(CXlsxTextWriter& out) const { return out.Raw("</") && out.Name(m_name) && out.Raw(">"); }

int CXlsxBase::WriteContentText(CXlsxTextWriter& out, int level) {
  const size_t n = m_children.size();
  // The typed children stand together before the child at this position; a negative position or
  // one past the end puts them after the last child. With three children and position 1 the order
  // is child 0, the typed and held ones, child 1, child 2, then the element's own text.
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  auto writeTyped = [&]() -> int {
    for (CXlsxBase* t : m_typed) {
      if (IsSkipped(t)) continue;
      // A child may return 0 without having marked the writer, so the failure is made to stick
      // here.
      if (!t->WriteElementText(out, level + 1)) return out.Fail();
    }
    return WriteHeldChildrenText(out, level) ? 1 : out.Fail();
  };
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt && !writeTyped()) return 0;
    CXlsxBase* e = m_children[i].element;
    if (e->m_kind == kElement && IsSkipped(e)) continue;
    if (!e->WriteElementText(out, level + 1)) return out.Fail();
  }
  // Covers typed children placed at the end, and an element with no ordered children, where the
  // loop does not run at all.
  if (typedAt == n && !writeTyped()) return 0;
  return out.Text(m_text);
}

int CXlsxBase::WriteElementText(CXlsxTextWriter& out, int level) {
  // The kinds other than elements have no tag or children and are written whole from their text.
  // The rest get a start tag left open until HasContent chooses between closing it at once and
  // writing content with an end tag.
  switch (m_kind) {
    case kTextNode:
      return out.Text(m_text);
    case kCData:
      return out.CData(m_text);
    case kComment:
      return out.Comment(m_text);
    case kProcessingInstruction:
      return out.ProcessingInstruction(m_name.View(), m_text);
    default:
      break;
  }
  if (!WriteStartTagText(out)) return 0;
  if (!HasContent()) return out.Raw("/>");
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

namespace {

// The declaration, the tree from `root` and the line ends around it.
void WriteDocumentText(CXlsxBase& root, CQorXml& parser, CXlsxTextWriter& out, bool lineEnd = true) {
  // The results of the single writes are not tested, because a failure sticks and stops the later
  // ones; the callers ask Ok at the end.
  const std::u16string& declaration = parser.GetDeclaration();
  if (IsUtf8Declaration(declaration)) {
    size_t n = 0;
    const char* bytes = parser.EncodeAscii(declaration.data(), declaration.size(), &n);
    // A failed encoding gives null, which is replaced by an empty view here and then turned into a
    // failure on the next line.
    out.Raw(std::string_view(bytes ? bytes : "", bytes ? n : 0));
    if (!bytes) out.Fail();
  } else {
    out.Raw(CXlsxTextWriter::kStandardDeclaration);
  }
  out.Raw("\r\n");
  if (!root.WriteElementText(out, 0)) out.Fail();
  if (lineEnd) out.Raw("\r\n");
  // Flushed here so that an error in the last block shows in Ok, and so that nothing is pending
  // when the caller closes the file.
  out.Flush();
}

}  // namespace

int CXlsxBase::WriteXmlText(CQorXml& parser, std::string& text) {
  text.clear();
  CXlsxTextWriter out(parser, text);
  WriteDocumentText(*this, parser, out);
  // On failure the string is emptied, so a caller never sees part of a document.
  if (out.Ok()) return 1;
  text.clear();
  return 0;
}

int CXlsxBase::WriteXmlTempFile(CQorXml& parser, bool lineEnd) {
  CXlsTemporaryFile* file = parser.CreateOutputFile();
  if (!file) return 0;
  CXlsxTextWriter out(parser, *file);
  WriteDocumentText(*this, parser, out, lineEnd);
  // Closed before the outcome is judged, since closing can fail too. All three signs count: the
  // writer's state, the result of closing and the file's own mark.
  const int closed = file->Close();
  if (!out.Ok() || !closed || file->HasFailed()) {
    // Turns the writer off before its destructor runs, so nothing more is sent to the closed file.
    // If it had already failed this does nothing, which is why the file is marked separately as
    // well.
    out.Fail();
    file->WriteBuffered(nullptr, 0);  // closed: this only marks it failed
    return 0;
  }
  return 1;
}

int CXlsxBase::WriteXmlTempFile(CXmlsEntry& part, bool lineEnd) { return WriteXmlTempFile(part.GetParser(), lineEnd); }
