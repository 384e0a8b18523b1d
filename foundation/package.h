// The package in memory: an .xlsx/.xlsm zip archive held as an ordered list of
// parts. XML parts are DOM documents (and, for worksheets and shared strings,
// also texts for the pull parser); every other part stays as bytes.
#pragma once

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/pull_parser.h"
#include "platform/xml/dom.h"

class CXlsxZip;

// The shape of an XML part, for the readers that bound what they take of a
// part: the size of its text, its number of elements, its deepest nesting
// (the root element is level 1) and its longest attribute value.
struct XmlPartShape {
  uint64_t bytes = 0;
  uint64_t elements = 0;
  uint32_t depth = 0;
  uint64_t longestValue = 0;  // bytes as written (UTF-16 units for a part that never had bytes)
};

// One part of the package.
class CXmlsEntry {
 public:
  CXmlsEntry(std::u16string fullName);
  ~CXmlsEntry();
  CXmlsEntry(const CXmlsEntry&) = delete;
  CXmlsEntry& operator=(const CXmlsEntry&) = delete;

  // The zip entry name as stored, without a leading "/" (xl/worksheets/sheet1.xml).
  const std::u16string& GetFullName() const { return m_fullName; }
  // The name after the last "/".
  const std::u16string& GetFileName() const { return m_fileName; }

  // The part's DOM document and its root element; null handles for a non-XML
  // part. A part read from an archive gets its DOM when it is first asked
  // for (it was found well-formed at open): a part read only through its
  // pull parser never has one.
  const cf::xml::Document& GetDocument() const;
  const cf::xml::Node& GetRoot() const;
  // The root element's name as written ("x:worksheet") and its namespace
  // URI, known without the DOM.
  const std::u16string& GetRootName() const { return m_rootName; }
  const std::u16string& GetNamespace() const { return m_namespace; }
  // Is it an XML part (well-formed, with a root element)?
  bool IsXml() const { return m_xml; }
  // The root element's name without its prefix ("worksheet"); empty for a
  // part of bytes.
  std::u16string_view GetRootLocalName() const;
  // The shape of an XML part: found by the quick check at open without a
  // DOM, else measured on the DOM when first asked for. All zero for a
  // part of bytes.
  const XmlPartShape& GetShape() const;

  // The bytes of a non-XML part (an XML part that did not parse is one too).
  // Two zero bytes follow the data in memory. A part read from an archive is
  // kept compressed until its bytes are first asked for; should they then not
  // fit in memory, the result is null and the count 0.
  const uint8_t* GetRawBytes() const;
  uint32_t GetRawCount() const;
  // Replaces the bytes of a non-XML part.
  void SetRawBytes(const void* bytes, uint32_t count);
  // The text of an XML part that is still as it was read and has no DOM
  // yet, for a reader that streams it: the stored bytes themselves or an
  // inflated copy in `holder`. False for any other part, or when the bytes
  // cannot be had.
  bool GetTextAsRead(std::string& holder, std::string_view& text) const;

  // The zip entry information as read (only the compression method is used).
  const unz_file_info64& GetZipInfo() const { return m_info; }
  // 0 stored, 8 deflated: the method the part is saved with.
  uint32_t GetCompressionMethod() const { return static_cast<uint32_t>(m_info.compression_method); }

  // The pull parser: the part's text for streaming, and the file written by
  // the element-tree text writer.
  CQorXml& GetParser() { return m_parser; }
  const CQorXml& GetParser() const { return m_parser; }

 private:
  friend class CXlsxZip;

  void SetDocument(cf::xml::Document document) const;
  // Builds the DOM of a part found well-formed at open, from the parser's
  // text while it holds it, else from the original bytes. Should that fail
  // (memory), the part becomes one of bytes.
  void BuildDocument() const;
  // The bytes as read from the archive: the stored ones themselves, or the
  // deflated ones inflated into `holder`. False when they cannot be had.
  bool OriginalBytes(std::string& holder, std::string_view& bytes) const;
  // Was the part read from an archive and left as it was read? Such a part
  // is saved from its original compressed bytes.
  bool IsUnchangedSinceOpen() const;
  // Makes the raw bytes from the original compressed ones when they are not
  // held yet; false when they cannot be.
  bool EnsureRawBytes() const;
  // Tells the package that holds the part that its root or its bytes may
  // have changed, so that its indexes follow.
  void Changed() const;
  // A hash of the bytes of a part of bytes, made once and kept until they
  // change; false when the bytes cannot be had.
  bool BytesHash(uint64_t& hash) const;

  std::u16string m_fullName;
  std::u16string m_fileName;
  mutable cf::xml::Document m_document;
  mutable cf::xml::Node m_root;
  mutable std::u16string m_rootName;
  mutable std::u16string m_namespace;
  mutable bool m_xml = false;
  mutable bool m_documentPending = false;  // well-formed, its DOM not built yet
  mutable XmlPartShape m_shape;
  mutable bool m_shapeKnown = false;
  unz_file_info64 m_info{};
  mutable std::string m_raw;  // data + two zero bytes; empty when none or not inflated yet
  mutable uint32_t m_rawCount = 0;
  CQorXml m_parser;

  // The entry as it was in the archive: name bytes, UTF-8 flag, compressed
  // data. Kept so that an untouched part is written back exactly.
  std::string m_originalName;
  bool m_originalUtf8Name = false;
  std::string m_originalCompressed;
  bool m_hasOriginal = false;

  // Kept by the package that holds the part: the part's place in package
  // order (rising as parts are added) and the keys it is indexed under.
  CXlsxZip* m_owner = nullptr;
  uint64_t m_sequence = 0;
  mutable std::u16string m_indexedRoot;
  mutable bool m_rootIndexed = false;
  mutable int64_t m_indexedSize = -1;
  mutable uint64_t m_hash = 0;
  mutable bool m_hashKnown = false;
};

// Why the last Open or Save of a package failed.
enum class PackageError {
  None,
  // Open
  NoSuchFile,
  NotRegularFile,
  CannotRead,
  EmptyFile,
  NotZip,
  DamagedArchive,
  NotWorkbookPackage,  // no "[Content_Types].xml", or it names no workbook
  PasswordNeeded,
  WrongPassword,
  UnsupportedEncryption,
  UnsupportedCompression,
  TooLarge,
  DuplicateNames,
  InvalidPartName,  // a NUL byte in an entry name
  OutOfMemory,
  // Save
  NotOpened,       // the last Open failed: there is nothing to save
  ReadOnlyTarget,  // the target is read-only
  CannotWrite,
};

// The reason in one line of text ("no such file", "wrong password", ...).
const char* PackageErrorText(PackageError error);

class CXlsxZip {
 public:
  // Option bits.
  static constexpr uint32_t kOptionStreamParts = 1;    // load worksheets and shared strings into their parsers
  static constexpr uint32_t kOptionSaveWritten = 2;    // save parts from the text writer's output

  CXlsxZip();
  ~CXlsxZip();
  CXlsxZip(const CXlsxZip&) = delete;
  CXlsxZip& operator=(const CXlsxZip&) = delete;

  uint32_t GetOptions() const { return m_options; }
  void SetOptions(uint32_t options) { m_options = options; }

  // Limits on what an archive may claim: the uncompressed size of one entry
  // (never above INT_MAX - 2) and of all entries together (by default 1 GiB,
  // room for a million-row sheet and more).
  static void SetSizeLimits(uint64_t perEntry, uint64_t total);
  static constexpr uint64_t kDefaultTotalLimit = uint64_t{1} << 30;

  void RemoveAll();

  // Reads the workbook package at `path`; with a password (an empty one is a
  // password too), an encrypted package (an OLE compound file) is decrypted
  // in memory first. 1 when the archive was read whole and is a workbook
  // package, 0 otherwise (the package is then empty, LastError says why, and
  // Save refuses until a later Open or CreateNew succeeds).
  int Open(std::u16string_view path, const char16_t* password = nullptr);
  // Writes every part into a new archive beside `path` and renames it over
  // `path` only when all parts were written and the archive closed: 1, else 0
  // with any existing file at `path` left as it was. An existing target keeps
  // its permission bits; a read-only one is refused. A decrypted package is
  // written readable by its owner alone.
  int Save(std::u16string_view path);
  // Replaces the contents with the eight parts of a new workbook. Returns 1.
  int CreateNew();

  // Why the last Open or Save returned 0 (None after a success).
  PackageError LastError() const { return m_lastError; }
  const char* LastErrorText() const { return PackageErrorText(m_lastError); }

  CXmlsEntry* FindEntry(const char16_t* folder, std::u16string_view fileName) const;
  // The first part whose full name equals `fullName` without regard to ASCII
  // case, or null.
  CXmlsEntry* FindEntryNoCase(std::u16string_view fullName) const;
  int GetNextPartNumber(std::u16string_view prefix) const;
  int RemoveEntry(CXmlsEntry* part);
  // Appends a new XML part from text; null (and nothing added) when the text does not parse.
  CXmlsEntry* AddXmlEntry(std::u16string_view fullName, std::u16string_view xmlText);
  // The same from the bytes of a stored part (UTF-8 unless a BOM says otherwise).
  CXmlsEntry* AddXmlBytes(std::u16string_view fullName, std::string_view bytes);
  CXmlsEntry* CopyEntry(std::u16string_view fullName, const CXmlsEntry* source);
  CXmlsEntry* AddBinaryEntry(std::u16string_view fullName, const void* bytes, uint32_t count);

  // The XML parts whose root element has the local name `rootLocalName`
  // ("chartSpace"), in package order, kept current as parts are added,
  // removed and change. Copy the list before adding or removing parts.
  const std::vector<CXmlsEntry*>& GetPartsByRoot(std::u16string_view rootLocalName) const;
  // The parts of bytes (not XML) whose bytes equal these, in package order.
  // Only parts of the same size are looked at, each hashed once.
  std::vector<CXmlsEntry*> FindEqualBinaryParts(const void* bytes, uint32_t count) const;

  size_t GetCount() const { return m_parts.size(); }
  CXmlsEntry* GetEntry(size_t index) const { return index < m_parts.size() ? m_parts[index].get() : nullptr; }

  // The directory summary as read at open.
  uint32_t GetEntryCountRead() const { return m_entryCount; }
  uint32_t GetCommentLength() const { return m_commentLength; }

 private:
  struct Source;
  struct EntryPlan;
  struct PartDeflater;
  PackageError OpenPackage(const std::string& path, const char16_t* password);
  PackageError OpenEncrypted(const std::string& path, const char16_t* password);
  PackageError ReadArchive(const Source& source);
  PackageError PlanEntries(unzFile zip, uint64_t directoryStart, std::vector<EntryPlan>& plan);
  PackageError ReadEntry(const Source& source, const EntryPlan& entry);
  PackageError CheckWorkbook() const;
  bool WritePart(void* zip, CXmlsEntry& part, PartDeflater& deflater);
  // Adds a part at the end and moves the kept next numbers on.
  void AppendPart(std::unique_ptr<CXmlsEntry> part);
  // Moves a part to the root and size lists its state calls for now; with
  // `drop`, out of them all (it leaves the package).
  friend class CXmlsEntry;
  void Reindex(const CXmlsEntry& part, bool drop);

  std::vector<std::unique_ptr<CXmlsEntry>> m_parts;
  // GetNextPartNumber's answers by prefix (lower case), kept current as
  // parts are added and dropped when one is removed.
  mutable std::unordered_map<std::u16string, int> m_nextNumbers;
  // Every part by its full name (the first of equal names), so that a book
  // of many sheets finds its parts without a walk over all of them.
  std::unordered_map<std::u16string, CXmlsEntry*> m_byName;
  // The same by the name in ASCII lower case.
  std::unordered_map<std::u16string, CXmlsEntry*> m_byLowerName;
  // The XML parts by the local name of their root, and the parts of bytes
  // by their size, each list in package order.
  std::unordered_map<std::u16string, std::vector<CXmlsEntry*>> m_byRoot;
  std::unordered_map<uint32_t, std::vector<CXmlsEntry*>> m_bySize;
  uint64_t m_nextSequence = 1;
  uint32_t m_options = 0;
  uint32_t m_entryCount = 0;
  uint32_t m_commentLength = 0;
  PackageError m_lastError = PackageError::None;
  bool m_openFailed = false;  // Save refuses after a failed Open
  bool m_decrypted = false;   // the parts came from an encrypted package
};
