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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/worksheet/block_arena.h"
#include "model/worksheet/slot_array.h"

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
// The id of a row attribute name (as written), or kRowAttributeCount.
uint8_t RowAttributeIdOf(std::string_view name);

// One cell of a row: a compact record, or (kObject) the CT_c that stands in
// its place, owned by the row object.
struct CellSlot {
  static constexpr uint8_t kObject = 1;        // `object` is the cell
  static constexpr uint8_t kValue = 2;         // a "v" child
  static constexpr uint8_t kDirect = 4;        // the value is `value`, a whole number
  static constexpr uint8_t kFormula = 8;       // an "f" child, at `formula`
  static constexpr uint8_t kTypeFirst = 16;    // "t" was written before "s"
  static constexpr uint8_t kSharedMaster = 32;  // the formula heads a shared group with a range
  static constexpr uint8_t kNumber = 64;       // the value is `number`, written in its shortest text
  static constexpr uint8_t kInteger64 = 128;   // the value is `integer64`

  int16_t col = -1;  // the column (an object keeps its own in m_col)
  uint8_t flags = 0;
  CellType type = CellType::kNone;
  int32_t style = -1;  // "s", -1 without
  union {
    struct {
      uint32_t value;    // offset of the value text among the texts, or the direct value
      uint32_t formula;  // offset of the formula among the texts
    } at;
    CT_c* object;
    double number;      // kNumber (a cell without formula)
    int64_t integer64;  // kInteger64 (a cell without formula)
  };

  CellSlot() : at{0, 0} {}
  bool IsObject() const { return (flags & kObject) != 0; }
  int32_t DirectValue() const { return static_cast<int32_t>(at.value); }
  // A value held as a number, not as text (kNumber or kInteger64).
  bool HoldsBinaryValue() const { return !IsObject() && (flags & (kNumber | kInteger64)) != 0; }
};
static_assert(sizeof(CellSlot) == 16, "a cell record is 16 bytes");

// The attributes of a compact row in the order read (each at most once).
struct RowAttribute {
  uint8_t id;
  std::string_view text;
};
struct RowAttributeList {
  RowAttribute items[kRowAttributeCount];
  uint8_t count = 0;
  const RowAttribute* begin() const { return items; }
  const RowAttribute* end() const { return items + count; }
  // The text of one attribute; false when the row has none.
  bool Find(uint8_t id, std::string_view& text) const;
};

// The parts of a compact cell's formula: its attributes in the order read
// and its text.
struct CompactFormula {
  // The version of a text as read with its sheet.
  static constexpr uint64_t kAsRead = UINT64_MAX;

  struct Attribute {
    uint8_t id;
    std::string_view text;
  };
  Attribute attributes[kFormulaAttributeCount];
  uint8_t count = 0;
  std::string_view text;
  // The version of the book's log of row and column edits that the text is
  // current with: kAsRead for a text read with its sheet, else the version
  // when an edit gave the cell its formula.
  uint64_t version = kAsRead;
  // The text of an attribute; empty when absent.
  std::string_view Find(uint8_t id) const;
};

// Lengths and texts as the blocks hold them (7-bit groups, low first).
void PutLength(std::string& out, size_t n);
void PutText(std::string& out, std::string_view text);

// One block per row: its size, the number of cell records it holds, the
// room it has, the bytes of texts no cell uses any more; the records of a
// compact row's cells, then the texts: the row's attributes (count, then
// id, length and bytes each) and the texts of the cells (a value: length
// and bytes; a formula: attribute count, with the top bit set when the
// version of its text follows as 8 bytes, then id, length and bytes of each
// attribute and the text's length and bytes). Text offsets count from the
// start of the texts. A block as read is exactly as large as it needs; one
// that edits grow keeps room to grow again.
//
// A block lives on the heap or in a sheet data's arena (the calls that make
// or grow a block take the arena, null for the heap). A block in an arena is
// never freed on its own: the arena drops it with its chunks. Growing one
// without its arena moves it to the heap.
class TextBlock {
 public:
  static constexpr uint32_t kHeader = 4 * sizeof(uint32_t);

  TextBlock() = default;
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;
  TextBlock(TextBlock&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
  TextBlock& operator=(TextBlock&& other) noexcept;
  ~TextBlock() { Free(); }

  explicit operator bool() const { return m_bits != 0; }
  bool InArena() const { return (m_bits & kArenaBit) != 0; }
  uint32_t Size() const { return Header(0); }
  uint32_t RecordCount() const { return Header(1); }
  uint32_t Capacity() const { return Header(2); }
  CellSlot* Records() const { return m_bits ? reinterpret_cast<CellSlot*>(Data() + kHeader) : nullptr; }
  const char* Texts() const { return Data() + kHeader + RecordCount() * sizeof(CellSlot); }
  uint32_t TextsSize() const { return m_bits ? Size() - kHeader - RecordCount() * static_cast<uint32_t>(sizeof(CellSlot)) : 0; }
  // Room for a block of `bytes` bytes (with room for `room` in all, when
  // larger), to be filled by the caller.
  char* Allocate(size_t bytes, BlockArena* arena = nullptr, size_t room = 0);
  // A block of the given bytes (a whole block as built).
  void Assign(std::string_view bytes, BlockArena* arena = nullptr);
  // A copy of `other`, on the heap.
  void CopyFrom(const TextBlock& other);
  // The same bytes in `arena` (the heap for null), as large as they need;
  // nothing changes for a block already on the heap that goes to the heap.
  void MoveTo(BlockArena* arena);
  // A block without records whose texts are `texts`.
  void AssignTexts(std::string_view texts, BlockArena* arena = nullptr);
  // Drops the cell records [first, last) of a block that holds records;
  // the texts stay as they are.
  void EraseRecords(size_t first, size_t last);
  // A record inserted before the record `at`.
  void InsertRecord(size_t at, const CellSlot& record, BlockArena* arena = nullptr);
  // Appends bytes to the texts (a block is made when there is none): the
  // offset they start at.
  uint32_t AppendTexts(std::string_view bytes, BlockArena* arena = nullptr);
  // Texts of `bytes` bytes that no cell uses any more (a cell replaced).
  void AddUnused(uint32_t bytes);
  // Are the unused texts so many that the texts are to be made again?
  bool WantsCompaction() const;
  // Keeps only the texts the cells use (those of `cells`, which may be the
  // block's own records, and the row's attributes); the cells' offsets
  // follow.
  void CompactTexts(CellSlot* cells, size_t count, BlockArena* arena = nullptr);
  // The bytes a cell's texts take (its value text and formula).
  uint32_t TextBytesOf(const CellSlot& cell) const;

  // A length-prefixed text at `offset`; `offset` moves past it.
  std::string_view TextAt(uint32_t& offset) const;
  uint8_t ByteAt(uint32_t& offset) const { return static_cast<uint8_t>(Texts()[offset++]); }
  // The value text of a compact cell with a "v" that is neither direct nor
  // held as a number.
  std::string_view ValueText(const CellSlot& cell) const;
  CompactFormula FormulaOf(const CellSlot& cell) const;
  // The attributes of the row (none for a block without texts).
  RowAttributeList RowAttributes() const;

 private:
  // The low bit of the pointer tells a block in an arena (blocks are
  // 8-aligned), so that a row's slot stays as small as it was.
  static constexpr uintptr_t kArenaBit = 1;
  char* Data() const { return reinterpret_cast<char*>(m_bits & ~kArenaBit); }
  // Takes `data` (from `arena`, or the heap for null), freeing what it held:
  // a block of an arena is given back to `releaseTo` when one is given.
  void Adopt(char* data, BlockArena* arena, BlockArena* releaseTo);
  void Free(BlockArena* releaseTo = nullptr);
  uint32_t Header(int i) const;
  void SetHeader(int i, uint32_t value);
  // Room for `bytes` bytes in all: in place when the arena can extend the
  // block, else the block moves, growing by half again at least.
  void Reserve(uint32_t bytes, BlockArena* arena);
  uintptr_t m_bits = 0;
};

// The text of a value held as a number, as the file writes it.
struct NumberDigits {
  explicit NumberDigits(const CellSlot& cell);
  std::string_view View() const { return std::string_view(text, length); }
  char text[32];
  uint8_t length = 0;
};

// The value text of a compact cell that has a value (not a direct one):
// held as text, or made from the number into `digits`.
std::string_view ValueTextOf(const CellSlot& cell, const TextBlock& texts, std::optional<NumberDigits>& digits);

// A cell as an edit puts it into a row, held compactly.
struct CompactCellValue {
  enum class Value : uint8_t { kNone, kDirect, kNumber, kInteger64, kText };

  int32_t style = -1;  // "s", -1 without
  CellType type = CellType::kNone;
  Value value = Value::kNone;
  int32_t direct = 0;         // kDirect: a whole number, or a shared-string index ("t" is "s")
  double number = 0;          // kNumber
  int64_t integer64 = 0;      // kInteger64
  std::string_view text;      // kText: the value text (UTF-8)
  bool formula = false;       // the cell has a formula: `formulaText`
  std::string_view formulaText;                      // UTF-8, without "="
  uint64_t formulaVersion = CompactFormula::kAsRead;  // see CompactFormula::version
};

// The record of the cell at column `col`; its texts are appended to
// `texts`, the offsets counting from `base`.
CellSlot EncodeCell(const CompactCellValue& value, int32_t col, std::string& texts, uint32_t base);

// A row's cells as the readers and writers see them: the records and the
// block that holds their texts.
struct CellSpan {
  CellSlot* cells = nullptr;
  size_t count = 0;
  const TextBlock* texts = nullptr;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  CellSlot* begin() const { return cells; }
  CellSlot* end() const { return cells + count; }
  CellSlot& operator[](size_t i) const { return cells[i]; }
};

// The cells of a row object in column order, compact or objects (owned
// here), and the block of the compact ones' texts.
class CellStore {
 public:
  CellStore() = default;
  CellStore(CellStore&& other) noexcept = default;
  CellStore& operator=(CellStore&& other) noexcept;
  ~CellStore();

  SlotArray<CellSlot> cells;
  TextBlock texts;

  CellSpan Span() const { return {const_cast<CellSlot*>(cells.data()), cells.size(), &texts}; }
  // Deletes every cell (the objects too).
  void Clear();
  // Puts a compact cell at the column: before the cell `at` or, with
  // `replace`, in the place of that cell (which must be compact).
  void PutCell(size_t at, bool replace, const CompactCellValue& value, int32_t col);
};

// One row of the sheet data: compact (its cell records and texts in its
// block) or, once made, the CT_row that stands in its place and holds the
// cells itself.
struct RowSlot {
  int32_t number = -1;       // 0-based (an object keeps its own in m_rowNumber)
  CT_row* object = nullptr;  // owned
  TextBlock block;           // a compact row's cells and attributes

  RowSlot() = default;
  RowSlot(RowSlot&& other) noexcept;
  RowSlot& operator=(RowSlot&& other) noexcept;
  ~RowSlot();

  CellSpan CompactCells() const { return {block.Records(), block ? block.RecordCount() : 0, &block}; }
  // A compact row with the attributes (kRowR's text is not kept), its block
  // in `arena`.
  static RowSlot Compact(int32_t number, const RowAttributeList& attributes, BlockArena* arena = nullptr);
  // Puts a compact cell into a compact row, as CellStore::PutCell does; the
  // block grows in `arena`.
  void PutCell(size_t at, bool replace, const CompactCellValue& value, int32_t col, BlockArena* arena = nullptr);
};

// The rows of a sheet: a row insert moves the numbers of the rows below
// lazily (a row object's own number is kept true by the sheet data).
struct RowNumberShift {
  static void Add(RowSlot& row, int64_t delta) { row.number += static_cast<int32_t>(delta); }
};
using RowArray = GapArray<RowSlot, RowNumberShift>;

// ============================================================ Reading

// Collects one row as it is read: its attributes, its cells and their texts,
// the largest shared-formula index seen. Kept for the next row, so that a
// steady read allocates only the row's own block and cell array.
// What a cell's "r" says: the column and row of a whole cell reference;
// column -1 for a text that names no cell (absent, a bare row or column,
// anything else: the cell then follows the one before it); `notOneCell`
// for a text that begins with a cell and goes on (a range "A1:XFD1048576"),
// which no cell can stand at.
struct CellRefReading {
  int32_t col = -1;
  int32_t row = -1;
  bool notOneCell = false;
};
CellRefReading ReadCellRef(std::string_view ref);
CellRefReading ReadCellRef(std::u16string_view ref);

// The row a cell object's reference named, kept in its m_row from its read
// until its row takes it: none, or not one cell.
constexpr int32_t kCellNamesNoRow = -1;
constexpr int32_t kCellNamesNoCell = -2;

class RowBuilder {
 public:
  RowBuilder() = default;
  RowBuilder(const RowBuilder&) = delete;
  RowBuilder& operator=(const RowBuilder&) = delete;
  ~RowBuilder() { Abandon(); }

  // Starts a row; its 0-based number when its "r" gives one (else -1).
  void Begin(int32_t row = -1);
  void SetRow(int32_t row) { m_row = row; }
  // A cell whose reference names another row than its row (or, in a row
  // without a number, another row than its neighbours), or that is no one
  // cell, damages the sheet: written back in place of a cell of its column
  // it would replace that cell. Why the row is damaged; empty when it is
  // not. Every cell of the row is checked as it is added.
  const std::string& Damage() const { return m_damage; }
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
  // The same for a compact row (no cell objects): one block that holds the
  // records too, in `arena`.
  TextBlock FinishRecords(bool* reordered = nullptr, BlockArena* arena = nullptr);
  // Drops what was collected (the objects are deleted).
  void Abandon();

  int32_t HighestSharedIndex() const { return m_highestShared; }
  // The row attributes added so far (valid until the builder grows).
  RowAttributeList RowAttributes() const;

  // The cells of a row in place: from `text` (what follows the row's start
  // tag, or the cell an earlier scan stopped at) as many cells of the usual
  // shape as there are. Returns the bytes taken; `rowEnded` tells that they
  // end with the row's end tag. Anything else (another child, a cell of an
  // unusual shape, markup) is left to the element readers. A NUL byte must
  // follow `text`, as it follows CQorXml::PeekUnread's.
  size_t ScanCells(std::string_view text, bool& rowEnded);

 private:
  const char* ScanCell(const char* p, const char* end);
  bool Order();
  TextBlock Block(size_t records, BlockArena* arena = nullptr);
  void PutLength(size_t n) { cf::PutLength(m_texts, n); }
  void PutText(std::string_view text) { cf::PutText(m_texts, text); }
  void NoteShared(int32_t si) {
    if (si > m_highestShared) m_highestShared = si;
  }

  // Checks the row a cell names (kCellNamesNoRow, kCellNamesNoCell or a
  // row number); `text` is its reference as written, when known.
  void CheckNamedRow(int32_t col, int32_t row, std::string_view text);

  std::string m_texts;  // the texts, as they go to the block
  std::vector<CellSlot> m_cells;
  std::string m_scratch;
  int32_t m_row = -1;       // the row's number, -1 when it has none
  int32_t m_namedRow = -1;  // without one: the row the first cell named
  std::string m_damage;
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

// The text a compact formula is written with: the text held with its
// references brought up to date, in `scratch` when it differs.
class FormulaTextSource {
 public:
  // `version` as CompactFormula::version.
  virtual std::string_view Current(std::string_view text, uint64_t version, std::string& scratch) const = 0;

 protected:
  ~FormulaTextSource() = default;
};

// A compact row with its cells, and one compact cell of the row whose
// number `digits` gives; formulas as `formulas` gives them (as held
// without one).
int WriteCompactRow(CXlsxTextWriter& out, const RowSlot& row, const FormulaTextSource* formulas = nullptr);
int WriteCompactCell(CXlsxTextWriter& out, const CellSlot& cell, const TextBlock& texts, const RowDigits& digits,
                     const FormulaTextSource* formulas = nullptr);

}  // namespace cf
