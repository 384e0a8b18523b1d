// The pull parser and text encoder CQorXml: streams the large parts (worksheets,
// shared strings) token by token without a DOM, and encodes texts for the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/temp_file.h"

// One attribute of a tag: pointers and byte lengths into the loaded UTF-8 text.
struct XmlAttributeSlot {
  static constexpr uint16_t kHasAmpersand = 1;  // the value holds a reference
  static constexpr uint16_t kHasWhitespace = 2;  // the value holds TAB, LF or CR

  const char* m_name = nullptr;
  const char* m_value = nullptr;  // the byte after the opening quote
  uint32_t m_nameLength = 0;
  uint32_t m_valueLength = 0;
  uint16_t m_flags = 0;

  // The name as written (UTF-8).
  std::string_view Name() const { return {m_name, m_nameLength}; }
  // The value as written (UTF-8), before references are decoded.
  std::string_view RawValue() const { return {m_value, m_valueLength}; }
};

// One token: a tag or a text. It points into the loaded text and is valid
// until that text is released. Its UTF-16 and decoded forms are made when
// first asked for, in buffers the token keeps for the next one.
class XmlToken {
 public:
  // Types.
  static constexpr uint16_t kNone = 0;
  static constexpr uint16_t kTag = 1;
  static constexpr uint16_t kText = 2;
  // Kinds of tag.
  static constexpr uint16_t kEmptyTag = 1;  // "<a/>"
  static constexpr uint16_t kStartTag = 2;  // "<a>"
  static constexpr uint16_t kEndTag = 3;    // "</a>"
  // Flags.
  static constexpr uint16_t kHasAmpersand = 1;  // "&" in the text or in an attribute value
  static constexpr uint16_t kHasMarkup = 2;     // a text joined across CDATA, comments or PIs
  static constexpr uint16_t kHasCarriageReturn = 4;  // a text holding CR, which reads as LF

  // Attributes kept in the token itself; more go to an overflow list.
  static constexpr uint32_t kInlineAttributes = 16;

  XmlToken() = default;
  ~XmlToken() = default;
  XmlToken(const XmlToken& other);
  XmlToken& operator=(const XmlToken& other);

  // Empties the token (keeps allocated room for the next one).
  void Reset();

  // 1 for the root element's tags, one more per level below; for a text,
  // the depth its element's children have.
  int32_t GetDepth() const { return m_depth; }
  uint16_t GetType() const { return m_type; }
  uint16_t GetKind() const { return m_kind; }
  uint16_t GetFlags() const { return m_flags; }
  bool IsTag() const { return m_type == kTag; }
  bool IsText() const { return m_type == kText; }
  // The "<" of a tag, the first byte of a text (UTF-8).
  const char* GetStart() const { return m_start; }
  // The byte after "<" for a tag, the first byte of a text.
  const char* GetName() const { return m_name; }
  // Bytes of the whole token ("<" to ">" for a tag).
  uint32_t GetLength() const { return m_length; }
  // Bytes of the tag name (0 for an end tag), or of the whole text.
  uint32_t GetNameLength() const { return m_nameLength; }
  // The tag name as written, or the text as written (UTF-8).
  std::string_view GetRawName() const { return {m_name, m_nameLength}; }
  // The tag name as written, or the text with references decoded, CDATA
  // content kept as written and comments left out (UTF-16).
  const std::u16string& GetNameText() const;
  // The same text as UTF-8 (a tag gives its name).
  std::string_view GetTextUtf8() const;
  bool NameIs(std::u16string_view name) const;

  uint32_t GetAttributeCount() const { return m_attributeCount; }
  // Slot i (0 <= i < count), or null.
  const XmlAttributeSlot* GetAttributeSlot(uint32_t i) const;

 private:
  friend class CQorXml;
  void AddAttribute(const XmlAttributeSlot& slot);

  int32_t m_depth = 0;
  uint16_t m_type = kNone;
  uint16_t m_kind = 0;
  uint16_t m_flags = 0;
  const char* m_start = nullptr;
  const char* m_name = nullptr;
  uint32_t m_length = 0;
  uint32_t m_nameLength = 0;
  uint32_t m_attributeCount = 0;
  mutable bool m_nameTextReady = false;
  mutable bool m_textUtf8Ready = false;
  mutable std::u16string m_nameText;
  mutable std::string m_textUtf8;
  XmlAttributeSlot m_inline[kInlineAttributes];
  std::vector<XmlAttributeSlot> m_overflow;
};

// The part's UTF-8 text, checked once and scanned in place (never converted
// whole); the same object keeps the part's XML declaration, the temporary
// file the text writer fills and a scratch buffer for encoding texts to
// escaped UTF-8.
class CQorXml {
 public:
  CQorXml() = default;
  CQorXml(const char* bytes, size_t length);
  virtual ~CQorXml();
  CQorXml(const CQorXml&) = delete;
  CQorXml& operator=(const CQorXml&) = delete;

  // ----- Loading and state

  // Checks the bytes (strict UTF-8) and holds a copy. Returns 1, or 0 when
  // the bytes are not valid UTF-8 or the text declares a document type
  // (such a part is left to the DOM, which refuses it); the object is then
  // cleared.
  int Load(const char* bytes, size_t length);
  // The same, taking the bytes over instead of copying them.
  int Load(std::string&& bytes);
  // 1 when a text was loaded (it may have been released since).
  int IsLoaded() const { return m_state != kEmpty ? 1 : 0; }
  // Frees the text and the scratch buffer; the declaration and the output
  // file stay. 1 when a text was held, else 0.
  int ReleaseText();
  // Frees everything, the output file (and so its file on disk) included.
  void Clear();

  // ----- Reading

  // Starts reading at the beginning: a byte-order mark is skipped and an XML
  // declaration, when the text begins with one, becomes the declaration (it
  // is not delivered as a token). Returns the start of the text, or null
  // when no text is held.
  const char* BeginParse();
  // Delivers the next tag or text into the current token. Comments and
  // processing instructions are skipped; a CDATA section is text. Returns 0
  // at the end of the text, after the root element's end tag, or when the
  // text cannot be read further (then Failed() tells the caller to use the
  // DOM instead).
  int ReadNext(int skipEndTags);
  // ReadNext with end tags skipped. A token at `depth` is kept (a tag is
  // also copied into *token when given) and 1 returned; any other token is
  // pushed back for the next read and 0 returned.
  int NextChild(int32_t depth, XmlToken* token);
  int32_t GetDepth() const { return m_token.GetDepth(); }
  // The next read delivers the current token again.
  void PushBack() { m_pushBack = true; }
  const XmlToken& GetToken() const { return m_token; }
  // True when reading stopped at something this reader does not read the
  // way the DOM does (a document type declaration, a token that does not
  // close, text outside the root element).
  bool Failed() const { return m_failed; }
  // True when reading since BeginParse passed a comment, a processing
  // instruction or a CDATA section inside the root element (which a DOM
  // read keeps as nodes of their own).
  bool SawMarkup() const { return m_sawMarkup; }

  // For 0 <= i < the current token's attribute count: sets the current
  // attribute name (as written) and value (references decoded) and returns
  // 1; otherwise 0.
  int GetAttribute(int i);
  const std::u16string& GetAttributeName() const { return m_attributeName; }
  const std::u16string& GetAttributeValue() const { return m_attributeValue; }
  // The value of attribute slot i of the current token with references
  // decoded, as UTF-8 (valid until the next call); empty for a bad index.
  std::string_view GetAttributeValueUtf8(uint32_t i);

  // ----- Reading a known shape in place
  //
  // A reader of bulk content of a known shape (the cells of a row) may scan
  // the text itself: it looks at what is not read yet, takes what it
  // understands and leaves the rest to the token reader.

  // The text after the current token (a pushed-back token counts as not
  // read; it is then no longer current), always followed by a NUL byte, on
  // which a scanning loop may stop instead of testing the end. Empty when
  // reading has ended.
  std::string_view PeekUnread();
  // The reader took `bytes` of PeekUnread: whole elements and text, and
  // with `closesElement` also the end tag of the element the last start tag
  // opened. The current token is emptied.
  void ConsumeUnread(size_t bytes, bool closesElement);

  // Appends UTF-8 character data as written (no markup inside) the way it
  // reads: references decoded, CR LF and CR as LF, and in an attribute
  // value TAB, LF and CR as spaces.
  static void DecodeUtf8(std::string_view written, bool attributeValue, std::string& out);

  // The part's XML declaration as written; empty when the part has none.
  const std::u16string& GetDeclaration() const { return m_declaration; }

  // ----- Output file of the text writer

  // The file the text writer wrote, or null.
  CXlsTemporaryFile* GetOutputFile() const { return m_outputFile.get(); }
  // Replaces any previous output file with a new one, open for writing.
  // Null when the file cannot be created (then there is none).
  CXlsTemporaryFile* CreateOutputFile();
  // Deletes the output file object and its file.
  void DeleteOutputFile() { m_outputFile.reset(); }

  // ----- Encoding (results live in the scratch buffer until the next call)

  // Element text as UTF-8: "&", "<", ">" escaped, CR as "&#13;", other
  // controls except TAB and LF, and U+FFFE/U+FFFF, as "_xHHHH_", a lone
  // surrogate as U+FFFD. Null (and a byte count of 0) on failure.
  const char* EncodeText(const char16_t* text, size_t length, size_t* byteCount = nullptr);
  const char* EncodeText(std::u16string_view text, size_t* byteCount = nullptr) {
    return EncodeText(text.data(), text.size(), byteCount);
  }
  // Attribute value: as text, and '"' as "&quot;", TAB, LF and CR as
  // "&#9;", "&#10;", "&#13;".
  const char* EncodeAttribute(const char16_t* text, size_t length, size_t* byteCount = nullptr);
  const char* EncodeAttribute(std::u16string_view text, size_t* byteCount = nullptr) {
    return EncodeAttribute(text.data(), text.size(), byteCount);
  }
  // Names and other unescaped texts: ASCII byte for byte, anything else as
  // UTF-8 (a lone surrogate as U+FFFD), NUL-terminated.
  const char* EncodeAscii(const char16_t* text, size_t length, size_t* byteCount = nullptr);
  // True once an encoding failed since the last Clear.
  bool EncodeFailed() const { return m_encodeFailed; }

 private:
  enum State { kEmpty = 0, kTextLoaded = 1, kTextReleased = 2 };
  enum class EscapeMode { kNone, kText, kAttribute };

  int Adopt(std::string&& text);
  bool ScanToken();
  bool ScanTag(const char* p);
  int ScanText(const char* p);
  bool Fail();
  const char* Encode(EscapeMode mode, const char16_t* text, size_t length, size_t* byteCount);
  char* Scratch(size_t bytes);

  XmlToken m_token;
  std::u16string m_declaration;
  std::u16string m_attributeName;
  std::u16string m_attributeValue;
  std::string m_attributeValueUtf8;
  std::unique_ptr<CXlsTemporaryFile> m_outputFile;

  std::string m_text;
  const char* m_pos = nullptr;
  const char* m_end = nullptr;
  int32_t m_depth = 0;
  // The reading state before the current token, so that a pushed-back
  // token can be given back to PeekUnread.
  int32_t m_depthBefore = 0;
  bool m_endFlagBefore = false;
  bool m_endFlag = false;
  bool m_pushBack = false;
  bool m_failed = false;
  bool m_sawMarkup = false;
  State m_state = kEmpty;

  std::unique_ptr<char[]> m_scratch;
  size_t m_scratchCapacity = 0;
  bool m_encodeFailed = false;
};
