// The shared strings part: CT_sst with its si items (plain texts, runs of
// rich text, phonetic runs), read from the DOM or streamed from the pull
// parser, the string index CS_sst that finds a text's index and collects the
// strings added while a report is filled, and the writers that append those
// strings after the items without building elements for them.
//
// Texts are held as the part holds them: a character XML cannot carry is
// kept in its "_xHHHH_" form, so that a string added and one read back from
// the saved part are the same string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/workbook/element_base.h"
#include "model/workbook/part_holder.h"
#include "model/workbook/tables.h"

class CT_t;

// One string of the index: its text and its index among the shared strings,
// as views into the index's storage (valid while the index lives).
struct SharedStringEntry {
  std::u16string_view text;
  int32_t index = 0;
  // An added string of runs (or with phonetic text): its "si" element as
  // the part writes it; its text is then only shown, never looked up.
  std::string_view item;
};

// Append-only storage of texts in large chunks, all freed at once with the
// store: a million strings go with a few hundred chunks, not one by one.
// What was stored never moves.
template <class Char>
class ChunkedTextStore {
 public:
  static constexpr size_t kChunkChars = 32 * 1024;
  // A text of at least this many characters gets a chunk of its own.
  static constexpr size_t kLargeText = kChunkChars / 4;

  std::basic_string_view<Char> Store(std::basic_string_view<Char> text) {
    if (text.empty()) return {};
    Char* at;
    if (text.size() >= kLargeText) {
      m_chunks.push_back(std::make_unique_for_overwrite<Char[]>(text.size()));
      at = m_chunks.back().get();
    } else {
      if (m_room < text.size()) {
        m_chunks.push_back(std::make_unique_for_overwrite<Char[]>(kChunkChars));
        m_next = m_chunks.back().get();
        m_room = kChunkChars;
      }
      at = m_next;
      m_next += text.size();
      m_room -= text.size();
    }
    std::copy(text.begin(), text.end(), at);
    return {at, text.size()};
  }

 private:
  std::vector<std::unique_ptr<Char[]>> m_chunks;
  Char* m_next = nullptr;
  size_t m_room = 0;
};

// The string index: every item's text and every added string, in index
// order, and the lookup from a text to the first index holding it.
class CS_sst {
 public:
  CS_sst() = default;
  CS_sst(const CS_sst&) = delete;
  CS_sst& operator=(const CS_sst&) = delete;

  // The index of the text, appended when missing. An empty text is never
  // found: each one is a new string.
  int32_t FindOrAdd(std::u16string_view text);
  // Appends the text without looking it up (the items' texts).
  void Append(std::u16string_view text);
  // Appends a string of runs (its element's text) shown as `text`; it is
  // never found by its text. Its index, or -1 when the index is full.
  int32_t AppendItem(std::u16string_view text, std::string_view item);
  // Rebuilds the lookup from the entries.
  void SortEntries();

  int32_t GetCount() const { return m_count; }
  // The string at `index`; none for an index that names none.
  std::optional<SharedStringEntry> GetEntry(int32_t index) const;

  bool IsAddingEnabled() const { return m_addingEnabled != 0; }
  void EnableAdding(bool enable) { m_addingEnabled = enable ? 1 : 0; }

 private:
  // One string as held: its text in m_texts, and its item's position in
  // m_items (kNoItem for a plain text).
  struct Stored {
    const char16_t* text;
    uint32_t length;
    int32_t item;
  };
  static constexpr int32_t kNoItem = -1;
  // Entries are kept in fixed chunks too, so that growing never copies
  // them all nor needs twice their room.
  static constexpr int32_t kEntryChunkShift = 12;
  static constexpr int32_t kEntryChunk = 1 << kEntryChunkShift;

  const Stored& At(int32_t index) const {
    return m_stored[static_cast<size_t>(index >> kEntryChunkShift)][index & (kEntryChunk - 1)];
  }
  std::u16string_view TextAt(int32_t index) const {
    const Stored& s = At(index);
    return {s.text, s.length};
  }
  void Push(std::u16string_view text, int32_t item);
  // The lookup: an open-addressing table of (hash, index + 1) slots, 0 for
  // an empty slot; at most half full.
  struct Slot {
    uint32_t hash;
    int32_t indexPlusOne;
  };
  static uint32_t Hash(std::u16string_view text);
  // The slot holding the text, else the empty slot where it would go.
  size_t Probe(std::u16string_view text, uint32_t hash) const;
  // Enters the string at `index` unless its text is held by an earlier one.
  void Index(int32_t index);
  void Grow();

  std::vector<std::unique_ptr<Stored[]>> m_stored;
  int32_t m_count = 0;
  ChunkedTextStore<char16_t> m_texts;
  ChunkedTextStore<char> m_itemText;
  std::vector<std::string_view> m_items;
  std::vector<Slot> m_byText;
  size_t m_indexed = 0;
  uint32_t m_addingEnabled = 0;
};

// "rPh": a phonetic run.
class CT_rPh : public CXlsxBase {
 public:
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_eb, m_sb;
  CT_t* m_t = nullptr;
  static const CXlsxField kFields[];
};

// "phoneticPr": the phonetic settings of a shared string (and of a
// worksheet, which holds one too).
class CT_phoneticPr : public CXlsxBase {
 public:
  CT_phoneticPr() = default;
  CT_phoneticPr(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_alignment, m_fontId, m_type;
};

// "si": one shared string. Read from the parser, the common shape (a plain
// t, with or without one phoneticPr that only names its font) is held in a
// compact form: a flag, the text and the font id, with no children.
class CT_si : public CXlsxBase {
 public:
  // The compact flag.
  static constexpr uint8_t kFull = 0;
  static constexpr uint8_t kCompact = 1;
  static constexpr uint8_t kCompactPreserve = 2;  // the t kept its spaces (xml:space="preserve")

  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  // A compact item is written as the elements it stands for.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // The plain text the index knows the item by: the compact text, else the
  // text of its t child; empty for an item made of runs.
  std::u16string GetPlainText() const;
  // The text a cell shows: as GetPlainText, or the runs' texts joined.
  // False when the item has neither text nor runs.
  bool GetShownText(std::u16string& text) const;

  uint8_t GetCompactFlag() const { return m_compact; }
  const std::u16string& GetCompactText() const { return m_compactText; }
  // The compact item's phonetic font id, -1 when it has no phoneticPr.
  int32_t GetPhoneticFontId() const { return m_phoneticFontId; }

  CT_t* m_t = nullptr;
  CT_phoneticPr* m_phoneticPr = nullptr;
  // The r and rPh children in document order (also placed among the
  // children).
  CXlsxDeleteTable m_runs;
  static const CXlsxField kFields[];

 private:
  void Compact();
  // Turns a compact item back into its t and phoneticPr children.
  void Expand();

  uint8_t m_compact = kFull;
  int32_t m_phoneticFontId = -1;
  std::u16string m_compactText;
};

// "sst": the root of the shared strings part.
class CT_sst : public CXlsxBase {
 public:
  CT_sst() = default;
  // Reads the part's root element.
  explicit CT_sst(const cf::xml::Node& root);

  int GetElementData(const cf::xml::Node& node) override;
  // Reads from the parser standing on the sst start tag.
  int ReadFromParser(CQorXml& parser) override;
  // The DOM write-back of the whole part, added strings appended; nothing
  // while clean. 1, or 0 when the write failed.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  // The text write-back: the root writes the added strings after the items.
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // Writes the whole part as text into the part's parser when there is
  // anything to write; 1 when clean (nothing written) or written, 0 when
  // the write failed.
  int SaveText(CXmlsEntry& part);

  // The index of the text, added when missing; -1 while adding is not
  // enabled. A character XML cannot carry is looked up and kept in its
  // "_xHHHH_" form.
  int32_t FindOrAddString(std::u16string_view text);
  // A string of runs (an "si" element written as text, from another book)
  // added as a new string; its index, -1 while adding is not enabled.
  int32_t AddItemString(std::u16string_view shownText, std::string item);
  // The text of a shared string: an item's text, or an added string. False
  // for an index that names none.
  bool GetString(int32_t index, std::u16string& text) const;

  int GetItemCount() const { return GetChildCount(); }
  CT_si* GetItem(int index) const { return static_cast<CT_si*>(GetChild(index)); }
  // Items and added strings.
  int32_t GetStringCount() const;
  // Strings added since the part was read.
  bool HasNewStrings() const { return m_strings.GetCount() > GetItemCount(); }

  CS_sst& GetStringIndex() { return m_strings; }
  const CS_sst& GetStringIndex() const { return m_strings; }

  cf::Bstr m_count, m_uniqueCount;
  // String uses beyond one per unique string, from count - uniqueCount as
  // read (0 when that is negative).
  int32_t m_extraRefs = 0;
  static const CXlsxField kFields[];

 private:
  void AfterRead();
  // Brings the items' texts into the string index (once, at the first use).
  void TakeItemTexts();
  // Marks the part dirty when strings were added; refreshes the counts of
  // a dirty part.
  void PrepareWrite();
  int WriteNewStringsText(CXlsxTextWriter& out);

  CS_sst m_strings;
};

// The book's holder of the shared strings part.
class CXlsxSharedStrings : public CXlsxModelHolder<CT_sst> {
 public:
  // A holder without model (a part the book creates later).
  CXlsxSharedStrings() = default;
  // Builds the model from the part's root element.
  explicit CXlsxSharedStrings(const cf::xml::Node& root) { Load(root); }

  // A new model streamed from the parser, whose text is released
  // afterwards: 1, or 0 (no model) when the text cannot be read.
  int LoadFromParser(CQorXml& parser);
  // Holds the part that the workbook relationship names, read from its
  // parser when it holds the part's text and from its DOM otherwise (the
  // part's file name does not matter). Adding strings is enabled when the
  // package saves the parts it writes as text. 1, or 0 without a model.
  int Open(CXmlsEntry* part, CT_Relationship* relationship, uint32_t packageOptions);
  // Creates the part "xl/sharedStrings.xml" (empty) with its Override and
  // workbook relationship in a book that has none, and opens it. 0, with
  // the package unchanged, when it cannot be made.
  // The part is named beside the workbook part: in `folder` (its folder,
  // "xl/" for the usual layout, "" for a workbook at the package root), so
  // that the workbook relationship's target resolves to it.
  int Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships, std::u16string_view folder = u"xl/");
  // The write-back as text through the part's parser (Save writes through
  // its DOM). 0 without a model or a part, or when the write failed.
  int SaveText();
};
