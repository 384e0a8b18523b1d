// The compact form of the sheet data: rows and cells of the usual shapes held
// as small records, their texts (UTF-8, as read) in one block per row, so that
// a large sheet costs no element object and no heap allocation per cell. A
// row or cell is made into its element object (CT_row, CT_c) only when some
// caller asks for the object; from then on the object stands in its place.
//
// The streamed reader takes the usual shapes straight from the text (the
// cells of a row are scanned in place, not token by token) and leaves every
// other shape to the element readers; the text writer writes compact rows
// and cells from their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CT_c;
class CT_row;
class CXlsxTextWriter;

namespace cf {

// ============================================================ Records

// The cell types ("t") a compact cell can hold, by their texts.
enum class CellType : uint8_t { kNone, kSharedString, kNumber, kBoolean, kError, kString, kInlineString, kDate };

// The text of a type ("" for kNone) and the type of a text (false for a
// text no compact cell holds, the empty text included).
std::string_view CellTypeText(CellType type);
bool CellTypeOf(std::string_view text, CellType& type);

// The attributes a compact row or formula holds, as ids in its block.
enum RowAttributeId : uint8_t {
  kRowR,
  kRowCollapsed,
  kRowCustomFormat,
  kRowCustomHeight,
  kRowHidden,
  kRowHt,
  kRowOutlineLevel,
  kRowPh,
  kRowS,
  kRowSpans,
  kRowThickBot,
  kRowThickTop,
  kRowAttributeCount
};
enum FormulaAttributeId : uint8_t { kFormulaT, kFormulaRef, kFormulaSi, kFormulaAttributeCount };

std::u16string_view RowAttributeName(uint8_t id);
std::u16string_view FormulaAttributeName(uint8_t id);

// One cell of a row: a compact record, or (kObject) the CT_c that stands in
// its place, owned by the store.
struct CellSlot {
  static constexpr uint8_t kObject = 1;        // `object` is the cell
  static constexpr uint8_t kValue = 2;         // a "v" child
  static constexpr uint8_t kDirect = 4;        // the value is `value`, a whole number
  static constexpr uint8_t kFormula = 8;       // an "f" child, at `formula`
  static constexpr uint8_t kTypeFirst = 16;    // "t" was written before "s"
  static constexpr uint8_t kSharedMaster = 32;  // the formula heads a shared group with a range

  int32_t col = -1;    // the column (an object keeps its own in m_col)
  int32_t style = -1;  // "s", -1 without
  union {
    struct {
      uint32_t value;    // offset of the value text in the block, or the direct value
      uint32_t formula;  // offset of the formula in the block
    } at;
    CT_c* object;
  };
  uint8_t flags = 0;
  CellType type = CellType::kNone;

  CellSlot() : at{0, 0} {}
  bool IsObject() const { return (flags & kObject) != 0; }
  int32_t DirectValue() const { return static_cast<int32_t>(at.value); }
};

// The texts of a row's compact records in one block: its size, the row's
// attributes (count, then id, length and bytes each), then the texts of the
// cells (a value: length and bytes; a formula: attribute count, id, length
// and bytes each, then the text's length and bytes). Lengths are 7-bit
// groups, low first.
class TextBlock {
 public:
  // The block's bytes; null for a row read without any.
  const char* Data() const { return m_data.get(); }
  uint32_t Size() const;
  void Assign(std::string_view bytes);
  void CopyFrom(const TextBlock& other);
  explicit operator bool() const { return m_data != nullptr; }

  // A length-prefixed text at `offset`; `offset` moves past it.
  std::string_view TextAt(uint32_t& offset) const;
  uint8_t ByteAt(uint32_t& offset) const { return static_cast<uint8_t>(m_data[offset++]); }

 private:
  std::unique_ptr<char[]> m_data;
};

// The cells of one row in column order, compact or objects, and their texts.
class CellStore {
 public:
  CellStore() = default;
  CellStore(CellStore&& other) noexcept = default;
  CellStore& operator=(CellStore&& other) noexcept;
  ~CellStore();

  std::vector<CellSlot> cells;
  TextBlock texts;

  // Deletes every cell (the objects too).
  void Clear();
  // The value text of a compact cell with a "v" that is not direct.
  std::string_view ValueText(const CellSlot& cell) const;
  // The parts of a compact cell's formula: its attributes in the order read
  // and its text.
  struct Formula {
    struct Attribute {
      uint8_t id;
      std::string_view text;
    };
    Attribute attributes[kFormulaAttributeCount];
    uint8_t count = 0;
    std::string_view text;
    // The text of an attribute; empty when absent.
    std::string_view Find(uint8_t id) const;
  };
  Formula FormulaOf(const CellSlot& cell) const;
};

// One row of the sheet data: compact (its attributes in the block of its
// cells) or, once made, the CT_row that stands in its place and holds the
// cells itself.
struct RowSlot {
  int32_t number = -1;  // 0-based (an object keeps its own in m_rowNumber)
  CT_row* object = nullptr;  // owned
  CellStore cells;           // a compact row's cells

  RowSlot() = default;
  RowSlot(RowSlot&& other) noexcept;
  RowSlot& operator=(RowSlot&& other) noexcept;
  ~RowSlot();

  // The attributes of a compact row in the order read (each at most once).
  struct Attribute {
    uint8_t id;
    std::string_view text;
  };
  struct AttributeList {
    Attribute items[kRowAttributeCount];
    uint8_t count = 0;
    const Attribute* begin() const { return items; }
    const Attribute* end() const { return items + count; }
  };
  AttributeList Attributes() const;
  // The text of one attribute of a compact row; false when it has none.
  bool FindAttribute(uint8_t id, std::string_view& text) const;
};

// ============================================================ Reading

// Collects one row as it is read: its attributes, its cells and their texts,
// the largest shared-formula index seen. Kept for the next row, so that a
// steady read allocates only the row's own block and cell array.
class RowBuilder {
 public:
  void Begin();
  // A row attribute (not "r", which has no text here).
  void AddRowAttribute(uint8_t id, std::string_view text);
  void AddRowRef() { AddRowAttribute(kRowR, {}); }
  // A cell object read by the element readers (the builder owns it until
  // Finish).
  void AddObject(CT_c* cell);
  // The cells in column order, with the columns of cells without one, in a
  // store with a block of exactly the texts' size; the builder is emptied.
  // `reordered` tells that the cells had to be sorted or thinned out.
  CellStore Finish(bool* reordered = nullptr);
  // Drops what was collected (the objects are deleted).
  void Abandon();

  int32_t HighestSharedIndex() const { return m_highestShared; }
  // The row attributes added so far (valid until the builder grows).
  RowSlot::AttributeList RowAttributes() const;

  // The cells of a row in place: from `text` (what follows the row's start
  // tag, or the cell an earlier scan stopped at) as many cells of the usual
  // shape as there are. Returns the bytes taken; `rowEnded` tells that they
  // end with the row's end tag. Anything else (another child, a cell of an
  // unusual shape, markup) is left to the element readers.
  size_t ScanCells(std::string_view text, bool& rowEnded);

 private:
  const char* ScanCell(const char* p, const char* end);
  void PutLength(size_t n);
  void PutText(std::string_view text);
  void NoteShared(int32_t si) {
    if (si > m_highestShared) m_highestShared = si;
  }

  std::string m_texts;
  std::vector<CellSlot> m_cells;
  std::string m_scratch;
  size_t m_attributeCountAt = 0;
  uint32_t m_attributeCount = 0;
  int32_t m_highestShared = -1;
};

// A value text the cell may hold as its direct value: 1 to 8 characters, an
// optional "-" and at least one digit, written the way the number writes
// back (no leading zero, no "-0").
bool ParseDirectValue(std::string_view text, int32_t& value);
bool ParseDirectValue(std::u16string_view text, int32_t& value);

// ============================================================ Writing

// The decimal text of a 0-based row number as "r" writes it (row + 1).
struct RowDigits {
  explicit RowDigits(int32_t row);
  std::string_view View() const { return std::string_view(text, length); }
  char text[12];
  uint8_t length = 0;
};

// A compact row with its cells, and one compact cell of the row whose
// number `digits` gives.
int WriteCompactRow(CXlsxTextWriter& out, const RowSlot& row);
int WriteCompactCell(CXlsxTextWriter& out, const CellSlot& cell, const CellStore& store, const RowDigits& digits);

}  // namespace cf
