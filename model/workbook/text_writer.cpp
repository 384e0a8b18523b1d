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
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

bool IsUtf8Declaration(std::u16string_view declaration) {
  if (declaration.size() < 5 || declaration.substr(0, 5) != u"<?xml") return false;
  if (declaration.size() < 7 || declaration.substr(declaration.size() - 2) != u"?>") return false;
  for (char16_t c : declaration) {
    if (c >= 0x80 || (c < 0x20 && c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')) return false;
  }
  const size_t at = declaration.find(u"encoding");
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
  const char16_t quote = declaration[p++];
  const size_t end = declaration.find(quote, p);
  if (end == std::u16string_view::npos) return false;
  const std::u16string_view name = declaration.substr(p, end - p);
  return cf::EqualsNoCaseAscii(name, u"UTF-8") || cf::EqualsNoCaseAscii(name, u"UTF8");
}

// ============================================================ CXlsxTextWriter

int CXlsxTextWriter::Fail() {
  if (m_ok) {
    m_ok = false;
    // Null bytes mark the file failed: the package save then refuses it.
    m_file.WriteBuffered(nullptr, 0);
  }
  return 0;
}

int CXlsxTextWriter::Put(const char* bytes, size_t count) {
  if (!m_ok) return 0;
  if (!bytes || !m_file.WriteBuffered(bytes, count)) return Fail();
  return 1;
}

int CXlsxTextWriter::Raw(std::string_view bytes) { return Put(bytes.data(), bytes.size()); }

int CXlsxTextWriter::Name(const CXlsxName& name) {
  const std::string_view utf8 = name.Utf8();
  if (utf8.empty()) return Fail();
  return Put(utf8.data(), utf8.size());
}

int CXlsxTextWriter::Text(std::u16string_view text) {
  if (text.empty()) return m_ok ? 1 : 0;
  size_t n = 0;
  const char* bytes = m_parser.EncodeText(text, &n);
  return Put(bytes, n);
}

int CXlsxTextWriter::AttributeValue(std::u16string_view text) {
  if (text.empty()) return m_ok ? 1 : 0;
  size_t n = 0;
  const char* bytes = m_parser.EncodeAttribute(text, &n);
  return Put(bytes, n);
}

int CXlsxTextWriter::Attribute(const CXlsxName& name, std::u16string_view value) {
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
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return Put(buf, static_cast<size_t>(r.ptr - buf));
}

int CXlsxTextWriter::Comment(std::u16string_view text) {
  // No "--" inside, no "-" at the end, no character XML forbids.
  std::u16string safe;
  safe.reserve(text.size() + 2);
  for (char16_t c : text) {
    if (IsForbidden(c)) c = u' ';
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
    if (IsForbidden(c) || c == u'\r') return Text(text);
  }
  if (!Raw("<![CDATA[")) return 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(u"]]>", start);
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
  if (target.empty() || cf::EqualsNoCaseAscii(target, u"xml")) return m_ok ? 1 : 0;
  std::u16string safe;
  safe.reserve(data.size() + 1);
  for (char16_t c : data) {
    if (IsForbidden(c)) c = u' ';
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
  if (!m_text.empty()) return true;
  for (const Slot& s : m_children) {
    if (!(s.element->m_kind == kElement && IsSkipped(s.element))) return true;
  }
  for (const CXlsxBase* t : m_typed) {
    if (!IsSkipped(t)) return true;
  }
  return false;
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
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  auto writeTyped = [&]() -> int {
    for (CXlsxBase* t : m_typed) {
      if (IsSkipped(t)) continue;
      if (!t->WriteElementText(out, level + 1)) return out.Fail();
    }
    return 1;
  };
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt && !writeTyped()) return 0;
    CXlsxBase* e = m_children[i].element;
    if (e->m_kind == kElement && IsSkipped(e)) continue;
    if (!e->WriteElementText(out, level + 1)) return out.Fail();
  }
  if (typedAt == n && !writeTyped()) return 0;
  return out.Text(m_text);
}

int CXlsxBase::WriteElementText(CXlsxTextWriter& out, int level) {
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

int CXlsxBase::WriteXmlTempFile(CQorXml& parser) {
  CXlsTemporaryFile* file = parser.CreateOutputFile();
  if (!file) return 0;
  CXlsxTextWriter out(parser, *file);
  const std::u16string& declaration = parser.GetDeclaration();
  if (IsUtf8Declaration(declaration)) {
    size_t n = 0;
    const char* bytes = parser.EncodeAscii(declaration.data(), declaration.size(), &n);
    out.Raw(std::string_view(bytes ? bytes : "", bytes ? n : 0));
    if (!bytes) out.Fail();
  } else {
    out.Raw(CXlsxTextWriter::kStandardDeclaration);
  }
  out.Raw("\r\n");
  if (!WriteElementText(out, 0)) out.Fail();
  out.Raw("\r\n");
  const int closed = file->Close();
  if (!out.Ok() || !closed || file->HasFailed()) {
    out.Fail();
    file->WriteBuffered(nullptr, 0);  // closed: this only marks it failed
    return 0;
  }
  return 1;
}

int CXlsxBase::WriteXmlTempFile(CXmlsEntry& part) { return WriteXmlTempFile(part.GetParser()); }
