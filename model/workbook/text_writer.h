// The element-tree text writer: writes an element tree as UTF-8 XML straight
// into the temporary file that the package save stores as the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model/workbook/element_base.h"

class CQorXml;
class CXlsTemporaryFile;

// The output of one text write: the parser's encoder and the file it owns.
// Pieces are gathered in a buffer of the writer's own and handed to the file
// in large blocks (Flush, and the destructor). Every call returns 1, or 0
// once anything failed; a failure sticks, stops further output and marks
// the file failed, so that a part whose writing failed anywhere is never
// stored.
class CXlsxTextWriter {
 public:
  // The standard declaration, written when the part's own cannot be kept.
  static constexpr std::string_view kStandardDeclaration =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  static constexpr size_t kBufferSize = 65536;

  CXlsxTextWriter(CQorXml& parser, CXlsTemporaryFile& file);
  // The same, the output appended to `text` instead of a file.
  CXlsxTextWriter(CQorXml& parser, std::string& text);
  ~CXlsxTextWriter();
  CXlsxTextWriter(const CXlsxTextWriter&) = delete;
  CXlsxTextWriter& operator=(const CXlsxTextWriter&) = delete;

  bool Ok() const { return m_ok; }
  CQorXml& GetParser() { return m_parser; }
  // Hands the buffered bytes to the file (before it is closed).
  int Flush();

  // Markup written as it is (ASCII).
  int Raw(std::string_view bytes) {
    if (m_ok && bytes.size() <= kBufferSize - m_used) {
      std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
      m_used += bytes.size();
      return 1;
    }
    return Put(bytes.data(), bytes.size());
  }
  // Room for up to `bytes` (at most kBufferSize) bytes written in place and
  // then committed with the end of what was written; null after a failure.
  char* Reserve(size_t bytes) {
    if (!m_ok || bytes > kBufferSize) return nullptr;
    if (bytes > kBufferSize - m_used && !Flush()) return nullptr;
    return m_buffer.get() + m_used;
  }
  void Commit(const char* end) { m_used = static_cast<size_t>(end - m_buffer.get()); }

  // An element or attribute name (its UTF-8 form).
  int Name(const CXlsxName& name);
  // Element text, escaped ("&", "<", ">", CR and the characters XML forbids).
  int Text(std::u16string_view text);
  // The same for a text held as UTF-8 (well-formed, as the parser reads it).
  int TextUtf8(std::string_view text);
  // An attribute value, escaped for double quotes (also TAB, LF, CR).
  int AttributeValue(std::u16string_view text);
  int AttributeValueUtf8(std::string_view text);
  // ' name="value"'; nothing when the name or the value is empty.
  int Attribute(const CXlsxName& name, std::u16string_view value);
  int Attribute(std::string_view name, std::u16string_view value);
  // ' name="value"' for a record its element writes (empty values included:
  // see ElementAttribute::IsWritten); nothing for one it leaves out.
  int Record(const ElementAttribute& record);
  // A decimal number.
  int Int(int64_t value);
  // Text, comment, CDATA and PI entries, made well-formed whatever they hold.
  int Comment(std::u16string_view text);
  int CData(std::u16string_view text);
  int ProcessingInstruction(std::u16string_view target, std::u16string_view data);
  // Marks the output failed (a writer that found something it cannot write).
  int Fail();

 private:
  int Put(const char* bytes, size_t count);
  int EscapedUtf8(std::string_view text, bool attribute);

  // Hands bytes to the file or the text (null bytes: a failure).
  bool Store(const char* bytes, size_t count);

  CQorXml& m_parser;
  CXlsTemporaryFile* m_file = nullptr;
  std::string* m_text = nullptr;
  std::unique_ptr<char[]> m_buffer;
  size_t m_used = 0;
  bool m_ok = true;
};

// Is the declaration safe to write back as it was read: a declaration that
// names UTF-8 or no encoding, in plain ASCII?
bool IsUtf8Declaration(std::u16string_view declaration);
