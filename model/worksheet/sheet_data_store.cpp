// The compact rows and cells: their records and text blocks, the in-place
// scan of the usual cell shapes, and their text write-back.
#include "model/worksheet/sheet_data_store.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstring>

#include "foundation/pull_parser.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/number_text.h"
#include "model/workbook/text_writer.h"
#include "model/worksheet/sheet_data.h"
#include "platform/win/text.h"

namespace cf {

// ============================================================ Names and types

namespace {

// The position of a name is the id that blocks keep as one byte, so this table, its UTF-16 twin
// and the kRow constants must stay in the same order.
constexpr std::string_view kRowAttributeNames[kRowAttributeCount] = {
    "r", "collapsed", "customFormat", "customHeight", "hidden", "ht", "outlineLevel", "ph", "s", "spans",
    "thickBot", "thickTop"};
constexpr std::u16string_view kRowAttributeNames16[kRowAttributeCount] = {
    u"r", u"collapsed", u"customFormat", u"customHeight", u"hidden", u"ht", u"outlineLevel", u"ph", u"s", u"spans",
    u"thickBot", u"thickTop"};
// Positions are ids here too: the scan stores them in the block and the writer turns them back
// into names.
constexpr std::string_view kFormulaAttributeNames[kFormulaAttributeCount] = {"t", "ref", "si"};
constexpr std::u16string_view kFormulaAttributeNames16[kFormulaAttributeCount] = {u"t", u"ref", u"si"};
// Indexed by the numeric value of CellType. The empty first entry stands for a cell without a
// type.
constexpr std::string_view kCellTypeTexts[] = {"", "s", "n", "b", "e", "str", "inlineStr", "d"};

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes of the in-place scan. The text scanned is followed by a NUL
// byte (the parser's text is a NUL-terminated string), which every class
// stops at, so that the loops need no bounds check of their own; a NUL
// inside the text only makes the shape unusual.
struct ScanClasses {
  bool space[256]{};
  bool attribute[256]{};  // a quote, "&", TAB, LF, CR or NUL
  bool text[256]{};       // "<", "&", CR or NUL
  constexpr ScanClasses() {
    for (char c : {' ', '\t', '\n', '\r'}) space[static_cast<uint8_t>(c)] = true;
    for (char c : {'"', '\'', '&', '\t', '\n', '\r', '\0'}) attribute[static_cast<uint8_t>(c)] = true;
    for (char c : {'<', '&', '\r', '\0'}) text[static_cast<uint8_t>(c)] = true;
  }
};

constexpr ScanClasses kClasses;

// The end of the text needs no test, since the NUL behind it is not a space. The index goes
// through uint8_t because a plain char may be signed, and a byte above 0x7F would then index
// before the table.
inline const char* SkipSpace(const char* p, const char*) {
  const bool* space = kClasses.space;
  while (space[static_cast<uint8_t>(*p)]) ++p;
  return p;
}

template <size_t N>
inline bool StartsWith(const char* p, const char* end, const char (&s)[N]) {
  // N counts the literal's closing NUL, which is not part of the comparison.
  constexpr size_t n = N - 1;
  if (static_cast<size_t>(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != s[i]) return false;
  }
  return true;
}

// After the name of an end tag ("</v"): optional whitespace and ">"; the
// position after it, or null.
inline const char* CloseOfEndTag(const char* p, const char* end) {
  p = SkipSpace(p, end);
  return p < end && *p == '>' ? p + 1 : nullptr;
}

// A style index as the writer gives it back: decimal, no sign, no leading
// zero, within 32 bits.
bool ParseStyle(std::string_view text, int32_t& style) {
  // Ten digits are enough for INT32_MAX and keep the sum far inside 64 bits. A text such as
  // 4294967296 passes the digit loop and is turned away by the range test after it. "007" is
  // refused because it would be written back as "7".
  if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT32_MAX) return false;
  style = static_cast<int32_t>(v);
  return true;
}

template <class Char>
bool ParseDirectValueOf(std::basic_string_view<Char> text, int32_t& value) {
  // At most eight characters means at most 99999999, so the 32-bit sum below cannot overflow.
  if (text.empty() || text.size() >= 9) return false;
  size_t i = 0;
  const bool negative = text[0] == Char('-');
  if (negative) i = 1;
  if (i >= text.size()) return false;
  // A single "0" is the one text that may start with a zero; "-0" would lose its sign as an
  // integer.
  if (text[i] == Char('0') && (text.size() - i > 1 || negative)) return false;
  int32_t v = 0;
  for (; i < text.size(); ++i) {
    const Char c = text[i];
    if (c < Char('0') || c > Char('9')) return false;
    v = v * 10 + static_cast<int32_t>(c - Char('0'));
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string_view CellTypeText(CellType type) { return kCellTypeTexts[static_cast<size_t>(type)]; }

bool CellTypeOf(std::string_view text, CellType& type) {
  if (text.size() == 1 && text[0] == 's') {
    type = CellType::kSharedString;
    return true;
  }
  // Starts at 1 so that an empty text is not taken for a type. When nothing matches, the caller's
  // type is left as it was.
  for (size_t i = 1; i < std::size(kCellTypeTexts); ++i) {
    if (text == kCellTypeTexts[i]) {
      type = static_cast<CellType>(i);
      return true;
    }
  }
  return false;
}

std::u16string_view RowAttributeName(uint8_t id) {
  return id < kRowAttributeCount ? kRowAttributeNames16[id] : std::u16string_view();
}

// The count itself is the answer for an unknown name, so callers compare with kRowAttributeCount
// before they use the id.
uint8_t RowAttributeIdOf(std::string_view name) {
  for (uint8_t i = 0; i < kRowAttributeCount; ++i) {
    if (name == kRowAttributeNames[i]) return i;
  }
  return kRowAttributeCount;
}

std::u16string_view FormulaAttributeName(uint8_t id) {
  return id < kFormulaAttributeCount ? kFormulaAttributeNames16[id] : std::u16string_view();
}

bool ParseDirectValue(std::string_view text, int32_t& value) { return ParseDirectValueOf(text, value); }
bool ParseDirectValue(std::u16string_view text, int32_t& value) { return ParseDirectValueOf(text, value); }

namespace {

// A length as the block writes it, at `at`, which moves past it.
inline uint32_t ReadLength(const char* data, uint32_t& at) {
  // Each byte carries seven bits, the lowest first, and a set high bit says that another byte
  // follows. 0xC8 0x01 reads as 72 plus 1 shifted by 7, which is 200. Nothing bounds the loop, so
  // the offset must point at a length that PutLength wrote.
  uint32_t length = 0;
  int shift = 0;
  for (;;) {
    const auto b = static_cast<uint8_t>(data[at++]);
    length |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return length;
    shift += 7;
  }
}

// The row attributes at the start of the texts of a block (or of a block
// being built).
RowAttributeList RowAttributesAt(const char* texts) {
  // The layout is a count byte, then for each attribute its id byte, its length and its
  // characters. The list holds views into `texts` and is good only until that memory is changed or
  // released.
  RowAttributeList list;
  uint32_t at = 0;
  const auto count = static_cast<uint8_t>(texts[at++]);
  for (uint8_t i = 0; i < count && i < kRowAttributeCount; ++i) {
    const auto id = static_cast<uint8_t>(texts[at++]);
    const uint32_t length = ReadLength(texts, at);
    list.items[list.count++] = {id, std::string_view(texts + at, length)};
    at += length;
  }
  return list;
}

}  // namespace

// ============================================================ Text blocks

void PutLength(std::string& out, size_t n) {
  // The counterpart of ReadLength. 300 leaves its low seven bits, 44, as 0xAC with the high bit
  // set, then the remaining 2 as 0x02; anything below 128 takes a single byte.
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// The length in front lets a text hold any byte, and an empty text still takes one byte, so a
// reader can step over it.
void PutText(std::string& out, std::string_view text) {
  PutLength(out, text.size());
  out.append(text);
}

bool RowAttributeList::Find(uint8_t id, std::string_view& text) const {
  for (const RowAttribute& a : *this) {
    if (a.id == id) {
      text = a.text;
      return true;
    }
  }
  return false;
}

// An absent attribute gives an empty view. That is unambiguous for scanned formulas, because
// ScanCell refuses a formula attribute with an empty value.
std::string_view CompactFormula::Find(uint8_t id) const {
  for (uint8_t i = 0; i < count; ++i) {
    if (attributes[i].id == id) return attributes[i].text;
  }
  return {};
}

// m_bits holds the address and the arena mark in one word, so the exchange hands over ownership as
// a whole and leaves the other block empty.
TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
  if (this != &other) {
    Free();
    m_bits = std::exchange(other.m_bits, 0);
  }
  return *this;
}

// A heap block is deleted. An arena block is given back only when its arena is passed in;
// otherwise its bytes stay there until the arena goes. In both cases this object ends up empty.
void TextBlock::Free(BlockArena* arena) {
  if (m_bits && !InArena()) {
    delete[] Data();
  } else if (m_bits && arena) {
    // A block of an arena grows only in its own, and goes back to it.
    assert(arena->Holds(Data()));
    arena->Release(Data(), Capacity());
  }
  m_bits = 0;
}

// The old block is freed first, so whatever is still needed from it must have been copied into
// `data` before the call.
void TextBlock::Adopt(char* data, BlockArena* arena, BlockArena* releaseTo) {
  Free(releaseTo);
  // The arena mark shares the word with the address, which works only for addresses that leave
  // that bit clear.
  m_bits = reinterpret_cast<uintptr_t>(data) | (arena ? kArenaBit : 0);
}

// A block begins with four 32-bit fields: bytes in use including this header, number of records,
// capacity, and text bytes no cell uses any more. The records follow, then the texts. An empty
// block reads as zero in each field.
uint32_t TextBlock::Header(int i) const {
  if (!m_bits) return 0;
  uint32_t value = 0;
  std::memcpy(&value, Data() + i * sizeof(uint32_t), sizeof value);
  return value;
}

// Unlike Header, this needs a block to be there.
void TextBlock::SetHeader(int i, uint32_t value) { std::memcpy(Data() + i * sizeof(uint32_t), &value, sizeof value); }

namespace {

char* NewBytes(size_t bytes, BlockArena* arena) { return arena ? arena->Allocate(bytes) : new char[bytes]; }

}  // namespace

// Replaces the block by a new one whose size field already counts `bytes`, though only the header
// is written. The caller must fill the rest, and must have copied anything it needs from the old
// block, which is gone afterwards.
char* TextBlock::Allocate(size_t bytes, BlockArena* arena, size_t room) {
  room = std::max(room, bytes);
  Adopt(NewBytes(room, arena), arena, arena);
  SetHeader(0, static_cast<uint32_t>(bytes));
  SetHeader(1, 0);
  SetHeader(2, static_cast<uint32_t>(room));
  SetHeader(3, 0);
  return Data();
}

void TextBlock::Assign(std::string_view bytes, BlockArena* arena) {
  // `bytes` is a whole block with its own header, so the copy overwrites the fields Allocate has
  // just set, among them the capacity, which may be larger than what was allocated here. The
  // source must not be this same block.
  std::memcpy(Allocate(bytes.size(), arena), bytes.data(), bytes.size());
  // A copied block is as large as it needs.
  SetHeader(2, static_cast<uint32_t>(bytes.size()));
}

void TextBlock::CopyFrom(const TextBlock& other) {
  if (!other.m_bits) {
    Free();
    return;
  }
  Assign(std::string_view(other.Data(), other.Size()));
}

void TextBlock::MoveTo(BlockArena* arena) {
  // Nothing to do for an empty block, nor for a heap block that is to stay on the heap.
  if (!m_bits || (!arena && !InArena())) return;
  // The bytes are read before the block lets them go: a block on the heap
  // is freed by the assignment.
  char* data = NewBytes(Size(), arena);
  std::memcpy(data, Data(), Size());
  const uint32_t size = Size();
  // The old block stays where it was: its arena goes as a whole.
  Adopt(data, arena, nullptr);
  // Only the used bytes were taken along, so the capacity copied with the header is too large. A
  // block using 200 bytes of 300 arrives with a capacity of 200.
  SetHeader(2, size);
}

void TextBlock::AssignTexts(std::string_view texts, BlockArena* arena) {
  // There are no records yet, so the texts stand right behind the header.
  char* data = Allocate(kHeader + texts.size(), arena);
  std::memcpy(data + kHeader, texts.data(), texts.size());
}

// `bytes` is the wanted total including the header, not the extra room. Pointers into the block
// taken before this call may be stale after it.
void TextBlock::Reserve(uint32_t bytes, BlockArena* arena) {
  if (m_bits && bytes <= Capacity()) return;
  // The last block of an arena grows where it stands, to what it needs.
  if (arena && InArena() && arena->Extend(Data(), Capacity(), bytes)) {
    SetHeader(2, bytes);
    return;
  }
  const uint32_t size = m_bits ? Size() : kHeader;
  // Growing by at least half keeps a run of small appends from copying the block each time. With
  // 200 bytes in use and 210 wanted, the new room is 300; a small block starts at 64. The sum is
  // made in 64 bits and capped, as the capacity field has 32.
  const uint64_t grown = std::max<uint64_t>({bytes, uint64_t{size} + size / 2, 64});
  auto capacity = static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX));
  if (arena) capacity = static_cast<uint32_t>(std::min<uint64_t>(BlockArena::ClassRoom(capacity), UINT32_MAX));
  char* data = NewBytes(capacity, arena);
  if (m_bits) {
    std::memcpy(data, Data(), size);
  } else {
    const uint32_t header[4] = {kHeader, 0, 0, 0};
    std::memcpy(data, header, sizeof header);
  }
  Adopt(data, arena, arena);
  // The copied header still names the old capacity, so this has to come after the copy.
  SetHeader(2, capacity);
}

void TextBlock::EraseRecords(size_t first, size_t last) {
  const uint32_t count = RecordCount();
  // The range is half open, and an empty or impossible one changes nothing. Only records go; the
  // texts they point to stay in the block until it is compacted.
  if (!m_bits || first >= last || last > count) return;
  const size_t dropped = last - first;
  char* base = Data() + kHeader;
  // The later records and the texts move down; text offsets count from the
  // start of the texts, which move as a whole.
  std::memmove(base + first * sizeof(CellSlot), base + last * sizeof(CellSlot), Size() - kHeader - last * sizeof(CellSlot));
  SetHeader(0, static_cast<uint32_t>(Size() - dropped * sizeof(CellSlot)));
  SetHeader(1, static_cast<uint32_t>(count - dropped));
}

void TextBlock::InsertRecord(size_t at, const CellSlot& record, BlockArena* arena) {
  const uint32_t count = RecordCount();
  // A position past the end means appending.
  if (at > count) at = count;
  const uint32_t size = m_bits ? Size() : kHeader;
  // `record` must not lie inside this block, because growing may release the memory it points to.
  // For the same reason the base address is taken only after this step.
  Reserve(size + sizeof(CellSlot), arena);
  char* base = Data() + kHeader;
  char* place = base + at * sizeof(CellSlot);
  // Opens a gap of one record by moving the later records and the texts up together. The ranges
  // overlap, hence memmove; text offsets stay right because they count from the start of the
  // texts.
  std::memmove(place + sizeof(CellSlot), place, size - kHeader - at * sizeof(CellSlot));
  std::memcpy(place, &record, sizeof record);
  SetHeader(0, static_cast<uint32_t>(size + sizeof(CellSlot)));
  SetHeader(1, count + 1);
}

uint32_t TextBlock::AppendTexts(std::string_view bytes, BlockArena* arena) {
  const uint32_t size = m_bits ? Size() : kHeader;
  // Taken before the append: the new bytes start where the texts end now. With 40 bytes of texts
  // the answer is 40, which the caller adds to the offsets it has encoded from zero.
  const uint32_t offset = m_bits ? TextsSize() : 0;
  Reserve(static_cast<uint32_t>(size + bytes.size()), arena);
  std::memcpy(Data() + size, bytes.data(), bytes.size());
  SetHeader(0, static_cast<uint32_t>(size + bytes.size()));
  return offset;
}

void TextBlock::AddUnused(uint32_t bytes) {
  if (m_bits) SetHeader(3, Header(3) + bytes);
}

// Both limits must be passed, so small rows are not rewritten at each edit. 300 unused bytes out
// of 500 call for compaction, 300 out of 700 do not.
bool TextBlock::WantsCompaction() const {
  const uint32_t unused = Header(3);
  return unused > 256 && unused > TextsSize() / 2;
}

// Moves the caller's offset past the text, so that consecutive texts can be read one after the
// other. The view points into the block and ends with the next change of it.
std::string_view TextBlock::TextAt(uint32_t& offset) const {
  const char* texts = Texts();
  const uint32_t length = ReadLength(texts, offset);
  const std::string_view text(texts + offset, length);
  offset += length;
  return text;
}

std::string_view TextBlock::ValueText(const CellSlot& cell) const {
  // Works on a copy of the offset because TextAt moves it. The cell must hold its value as text:
  // for a direct or binary value these bits are not an offset.
  uint32_t at = cell.at.value;
  return TextAt(at);
}

namespace {

// The high bit of the count byte, which is free because a formula has at most three attributes.
// Behind the byte come the eight bytes of the version if marked, then the attributes and the
// formula's text.
constexpr uint8_t kFormulaVersionFollows = 0x80;

}  // namespace

CompactFormula TextBlock::FormulaOf(const CellSlot& cell) const {
  CompactFormula f;
  uint32_t at = cell.at.formula;
  const uint8_t head = ByteAt(at);
  if (head & kFormulaVersionFollows) {
    // Copied bytewise, since the version can stand at any offset and need not be aligned.
    std::memcpy(&f.version, Texts() + at, sizeof f.version);
    at += sizeof f.version;
  }
  const uint8_t count = head & ~kFormulaVersionFollows;
  for (uint8_t i = 0; i < count && i < kFormulaAttributeCount; ++i) {
    const uint8_t id = ByteAt(at);
    f.attributes[f.count++] = {id, TextAt(at)};
  }
  f.text = TextAt(at);
  return f;
}

// Walks the texts to measure them, as no total is stored. The value "12.5" takes 5 bytes, one of
// them its length; the formula "A1+B1" without attributes or version takes 7: the count byte, the
// length and five characters.
uint32_t TextBlock::TextBytesOf(const CellSlot& cell) const {
  if (cell.IsObject()) return 0;
  uint32_t bytes = 0;
  // Direct and binary values live in the record itself and take no text bytes.
  if ((cell.flags & CellSlot::kValue) && !(cell.flags & CellSlot::kDirect) && !cell.HoldsBinaryValue()) {
    uint32_t at = cell.at.value;
    TextAt(at);
    bytes += at - cell.at.value;
  }
  if (cell.flags & CellSlot::kFormula) {
    uint32_t at = cell.at.formula;
    const uint8_t head = ByteAt(at);
    if (head & kFormulaVersionFollows) at += sizeof(uint64_t);
    for (uint8_t i = 0; i < (head & ~kFormulaVersionFollows); ++i) {
      ByteAt(at);
      TextAt(at);
    }
    TextAt(at);
    bytes += at - cell.at.formula;
  }
  return bytes;
}

// Copies each text that a cell still refers to into a fresh string and points the cell at its new
// place; what no cell refers to is left behind. `cells` may be the block's own records or an array
// held outside it.
void TextBlock::CompactTexts(CellSlot* cells, size_t count, BlockArena* arena) {
  if (!m_bits) return;
  // The row's attributes lead the texts and stay; then each cell's texts.
  std::string texts;
  uint32_t at = 0;
  const uint8_t attributes = ByteAt(at);
  for (uint8_t i = 0; i < attributes; ++i) {
    ByteAt(at);
    TextAt(at);
  }
  texts.assign(Texts(), at);
  for (size_t k = 0; k < count; ++k) {
    CellSlot& cell = cells[k];
    if (cell.IsObject()) continue;
    if ((cell.flags & CellSlot::kValue) && !(cell.flags & CellSlot::kDirect) && !cell.HoldsBinaryValue()) {
      // The end is found by reading past the text, so this must happen while the cell still has
      // its old offset.
      uint32_t end = cell.at.value;
      TextAt(end);
      const uint32_t from = cell.at.value;
      cell.at.value = static_cast<uint32_t>(texts.size());
      texts.append(Texts() + from, end - from);
    }
    if (cell.flags & CellSlot::kFormula) {
      // A probe with only the formula flag makes TextBytesOf measure the formula alone, without
      // the cell's value.
      CellSlot probe;
      probe.flags = CellSlot::kFormula;
      probe.at.formula = cell.at.formula;
      const uint32_t bytes = TextBytesOf(probe);
      const uint32_t from = cell.at.formula;
      cell.at.formula = static_cast<uint32_t>(texts.size());
      texts.append(Texts() + from, bytes);
    }
  }
  // The records of the block (when `cells` are they) were changed in place:
  // they are taken before the texts are replaced.
  const uint32_t records = RecordCount();
  std::string recordBytes(reinterpret_cast<const char*>(Records()), records * sizeof(CellSlot));
  const size_t bytes = kHeader + recordBytes.size() + texts.size();
  char* data = Allocate(bytes, arena, arena ? BlockArena::ClassRoom(bytes) : bytes);
  std::memcpy(data + kHeader, recordBytes.data(), recordBytes.size());
  std::memcpy(data + kHeader + recordBytes.size(), texts.data(), texts.size());
  // Allocate has set the record count to zero. It also cleared the count of unused bytes, so
  // compaction is not asked for again at once.
  SetHeader(1, records);
}

RowAttributeList TextBlock::RowAttributes() const {
  // Without texts there is not even the count byte that RowAttributesAt reads first.
  if (!m_bits || TextsSize() == 0) return {};
  return RowAttributesAt(Texts());
}

// Anything not marked as a double is read as a 64-bit integer, so the cell must hold one of the
// two.
NumberDigits::NumberDigits(const CellSlot& cell) {
  if (cell.flags & CellSlot::kNumber) {
    length = static_cast<uint8_t>(DoubleDigits(cell.number, text));
  } else {
    length = static_cast<uint8_t>(std::to_chars(text, text + sizeof text, cell.integer64).ptr - text);
  }
}

// The characters of a binary value live in `digits`, so the returned view lasts no longer than the
// caller's optional. The cell must have a value that is not a direct one.
std::string_view ValueTextOf(const CellSlot& cell, const TextBlock& texts, std::optional<NumberDigits>& digits) {
  if (cell.HoldsBinaryValue()) {
    digits.emplace(cell);
    return digits->View();
  }
  return texts.ValueText(cell);
}

// ============================================================ Stores

CellStore& CellStore::operator=(CellStore&& other) noexcept {
  if (this != &other) {
    // The store owns the objects its cells point to, so they are deleted before the array that
    // holds their pointers is replaced.
    Clear();
    cells = std::move(other.cells);
    texts = std::move(other.texts);
  }
  return *this;
}

CellStore::~CellStore() { Clear(); }

void CellStore::Clear() {
  for (CellSlot& c : cells) {
    if (c.IsObject()) delete c.object;
  }
  cells.clear();
}

// The object pointer is taken out of the other slot, because both destructors would otherwise
// delete the same row.
RowSlot::RowSlot(RowSlot&& other) noexcept
    : number(other.number), object(std::exchange(other.object, nullptr)), block(std::move(other.block)) {}

RowSlot& RowSlot::operator=(RowSlot&& other) noexcept {
  if (this != &other) {
    delete object;
    number = other.number;
    object = std::exchange(other.object, nullptr);
    block = std::move(other.block);
  }
  return *this;
}

RowSlot::~RowSlot() { delete object; }

// ============================================================ Cells put by edits

CellSlot EncodeCell(const CompactCellValue& value, int32_t col, std::string& texts, uint32_t base) {
  // Offsets are given as `base` plus the position in `texts`, so the string can be appended later
  // to texts that already hold `base` bytes.
  CellSlot slot;
  slot.col = static_cast<int16_t>(col);
  // Any negative style becomes -1, which the writer takes as having no "s" attribute.
  slot.style = value.style < 0 ? -1 : value.style;
  slot.type = value.type;
  if (value.formula) {
    // A formula comes with its text's version when it is not the sheet's.
    slot.flags |= CellSlot::kFormula;
    slot.at.formula = base + static_cast<uint32_t>(texts.size());
    if (value.formulaVersion != CompactFormula::kAsRead) {
      texts.push_back(static_cast<char>(kFormulaVersionFollows));
      const size_t at = texts.size();
      texts.resize(at + sizeof value.formulaVersion);
      std::memcpy(texts.data() + at, &value.formulaVersion, sizeof value.formulaVersion);
    } else {
      // A zero head byte: no attributes and no version. FormulaOf then leaves the version at its
      // default.
      texts.push_back('\0');
    }
    PutText(texts, value.formulaText);
  }
  switch (value.value) {
    case CompactCellValue::Value::kNone:
      break;
    case CompactCellValue::Value::kDirect:
      slot.flags |= CellSlot::kValue | CellSlot::kDirect;
      // The number itself goes where other values keep their text offset. Through uint32_t a
      // negative one keeps its bits: -5 is held as 0xFFFFFFFB.
      slot.at.value = static_cast<uint32_t>(value.direct);
      break;
    case CompactCellValue::Value::kNumber:
      slot.flags |= CellSlot::kValue | CellSlot::kNumber;
      slot.number = value.number;
      break;
    case CompactCellValue::Value::kInteger64:
      slot.flags |= CellSlot::kValue | CellSlot::kInteger64;
      slot.integer64 = value.integer64;
      break;
    case CompactCellValue::Value::kText:
      slot.flags |= CellSlot::kValue;
      slot.at.value = base + static_cast<uint32_t>(texts.size());
      PutText(texts, value.text);
      break;
  }
  return slot;
}

namespace {

// A number held in a record cannot share it with a formula: a formula's
// result is held as text.
CompactCellValue Holdable(const CompactCellValue& value, std::optional<NumberDigits>& digits) {
  CompactCellValue v = value;
  if (v.formula && (v.value == CompactCellValue::Value::kNumber || v.value == CompactCellValue::Value::kInteger64)) {
    CellSlot probe;
    probe.flags = v.value == CompactCellValue::Value::kNumber ? CellSlot::kNumber : CellSlot::kInteger64;
    if (probe.flags & CellSlot::kNumber) {
      probe.number = v.number;
    } else {
      probe.integer64 = v.integer64;
    }
    // The digits are built in the caller's optional because v.text is a view of them and has to
    // stay readable until the cell is encoded.
    digits.emplace(probe);
    v.value = CompactCellValue::Value::kText;
    v.text = digits->View();
  }
  return v;
}

// The record of the cell, its texts appended to the block.
CellSlot EncodeInto(TextBlock& texts, const CompactCellValue& value, int32_t col, BlockArena* arena) {
  std::optional<NumberDigits> digits;
  const CompactCellValue v = Holdable(value, digits);
  std::string encoded;
  // Encoded from offset zero, since the final place is known only after the append. A formula at 0
  // and a value at 9 become 40 and 49 when the block already held 40 bytes of texts.
  CellSlot slot = EncodeCell(v, col, encoded, 0);
  // A cell without formula or text value adds nothing, and the block is left untouched.
  if (encoded.empty()) return slot;
  const uint32_t base = texts.AppendTexts(encoded, arena);
  if (slot.flags & CellSlot::kFormula) slot.at.formula += base;
  // Only a real offset may be shifted; for a direct or binary value this would change the number.
  if ((slot.flags & CellSlot::kValue) && !(slot.flags & CellSlot::kDirect) && !slot.HoldsBinaryValue())
    slot.at.value += base;
  return slot;
}

}  // namespace

void CellStore::PutCell(size_t at, bool replace, const CompactCellValue& value, int32_t col) {
  // The new texts are appended before the old record is touched, and the old texts are merely
  // counted as unused.
  CellSlot slot = EncodeInto(texts, value, col, nullptr);
  if (replace && at < cells.size()) {
    // Has to come before the record is overwritten, as its offsets are needed to measure its
    // texts. The cell replaced must be a compact one: no object is deleted here.
    texts.AddUnused(texts.TextBytesOf(cells[at]));
    cells[at] = slot;
  } else {
    cells.insert(cells.begin() + std::min(at, cells.size()), std::move(slot));
  }
  if (texts.WantsCompaction()) texts.CompactTexts(cells.data(), cells.size());
}

RowSlot RowSlot::Compact(int32_t number, const RowAttributeList& attributes, BlockArena* arena) {
  std::string texts;
  texts.push_back(static_cast<char>(attributes.count));
  for (const RowAttribute& a : attributes) {
    texts.push_back(static_cast<char>(a.id));
    // The text of "r" is dropped because the writer takes the digits from the row's number. The
    // entry stays, as it records where among the attributes "r" stands.
    PutText(texts, a.id == kRowR ? std::string_view() : a.text);
  }
  RowSlot slot;
  slot.number = number;
  slot.block.AssignTexts(texts, arena);
  return slot;
}

void RowSlot::PutCell(size_t at, bool replace, const CompactCellValue& value, int32_t col, BlockArena* arena) {
  // Appending texts may move the block, so the records are looked up only afterwards.
  const CellSlot slot = EncodeInto(block, value, col, arena);
  const size_t count = block.RecordCount();
  if (replace && at < count) {
    block.AddUnused(block.TextBytesOf(block.Records()[at]));
    block.Records()[at] = slot;
  } else {
    block.InsertRecord(std::min(at, count), slot, arena);
  }
  if (block.WantsCompaction()) block.CompactTexts(block.Records(), block.RecordCount(), arena);
}

// ============================================================ Building a row

void RowBuilder::Begin(int32_t row) {
  // Objects left from a row that was never finished are deleted here.
  Abandon();
  m_row = row;
  m_namedRow = -1;
  m_damage.clear();
  m_texts.clear();
  // The count byte goes first and starts at zero; AddRowAttribute raises it in place as attributes
  // arrive.
  m_attributeCountAt = m_texts.size();
  m_texts.push_back('\0');
  m_attributeCount = 0;
  m_highestShared = -1;
}


// To be called before the first cell is added: the attributes are read back as one run at the
// start of the texts, and a formula or value in between would break it.
void RowBuilder::AddRowAttribute(uint8_t id, std::string_view text) {
  m_texts.push_back(static_cast<char>(id));
  PutText(text);
  m_texts[m_attributeCountAt] = static_cast<char>(++m_attributeCount);
}

// The views point into the text being built, so they do not survive the next append.
RowAttributeList RowBuilder::RowAttributes() const { return RowAttributesAt(m_texts.data()); }

void RowBuilder::CheckNamedRow(int32_t col, int32_t row, std::string_view text) {
  // The first damage found is the one reported, and a cell that names no row has nothing to check.
  if (!m_damage.empty() || row == kCellNamesNoRow) return;
  // Rows are counted from zero here and from one in messages; the sum is made in 64 bits so that
  // the largest row cannot overflow.
  const auto rowText = [](int32_t r) { return std::to_string(int64_t{r} + 1); };
  const std::string where = m_row >= 0 ? " of row " + rowText(m_row) : std::string();
  if (row == kCellNamesNoCell) {
    m_damage = "a cell reference" + where + " is not one cell";
    if (!text.empty()) m_damage += " (" + std::string(text) + ")";
    return;
  }
  // With a known row each cell must name it: in row index 4 a cell "B7" names index 6 and is
  // reported as standing in row 5. Without one, the first cell that names a row sets it and the
  // later ones must agree.
  if (m_row >= 0) {
    if (row != m_row)
      m_damage = "the cell " + cf::Utf16ToUtf8(CellRefText(col, row).Wide()) + " stands in row " + rowText(m_row);
    return;
  }
  if (m_namedRow < 0) {
    m_namedRow = row;
  } else if (row != m_namedRow) {
    m_damage = "the cells of one row name rows " + rowText(m_namedRow) + " and " + rowText(row);
  }
}

// The builder owns the object from here on, until Finish hands it to a store or Abandon deletes
// it.
void RowBuilder::AddObject(CT_c* cell) {
  // The object's m_row holds the row its reference named until its row
  // takes it.
  CheckNamedRow(cell->m_col, cell->m_row, cell->m_row == kCellNamesNoCell ? cf::U8(cell->m_r.View()) : std::string());
  CellSlot slot;
  slot.flags = CellSlot::kObject;
  slot.object = cell;
  m_cells.push_back(slot);
}

void RowBuilder::Abandon() {
  for (CellSlot& c : m_cells) {
    if (c.IsObject()) delete c.object;
  }
  m_cells.clear();
}

namespace {

// For an object its own column counts, because AddObject does not fill in the slot's.
inline int32_t ColumnOf(const CellSlot& c) { return c.IsObject() ? c.object->m_col : c.col; }

inline void SetColumn(CellSlot& c, int32_t col) {
  c.col = static_cast<int16_t>(col);
  if (c.IsObject()) c.object->m_col = col;
}

}  // namespace

bool RowBuilder::Order() {
  // Cells without a usable "r" follow the cell before them.
  int32_t last = -1;
  bool ordered = true;
  for (CellSlot& c : m_cells) {
    // After column 2, two cells without a reference get 3 and 4. Behind the last column they get a
    // number one past it, which the clean-up below removes.
    if (ColumnOf(c) < 0) SetColumn(c, last < kLastColumn ? last + 1 : kLastColumn + 1);
    const int32_t col = ColumnOf(c);
    if (col <= last || col > kLastColumn) ordered = false;
    // The highest column so far counts, not the latest: in the order 4, 1, none, the last cell
    // becomes 5 and not 2.
    last = std::max(last, col);
  }
  if (ordered) return false;
  // Other producers may write cells out of order or twice: column order,
  // the last of one column winning, nothing past the last column.
  std::stable_sort(m_cells.begin(), m_cells.end(),
                   [](const CellSlot& a, const CellSlot& b) { return ColumnOf(a) < ColumnOf(b); });
  size_t kept = 0;
  for (size_t i = 0; i < m_cells.size(); ++i) {
    CellSlot& c = m_cells[i];
    // The stable sort keeps cells of one column in the order they were written, so a cell followed
    // by another of its column is the earlier one and gives way.
    const bool replaced = i + 1 < m_cells.size() && ColumnOf(m_cells[i + 1]) == ColumnOf(c);
    if (replaced || ColumnOf(c) > kLastColumn) {
      if (c.IsObject()) delete c.object;
      continue;
    }
    // Kept cells move down within the same array; `kept` never passes `i`, so no unread cell is
    // overwritten.
    m_cells[kept++] = c;
  }
  m_cells.resize(kept);
  return true;
}

// The block: header, `records` records of m_cells, texts.
TextBlock RowBuilder::Block(size_t records, BlockArena* arena) {
  const size_t recordBytes = records * sizeof(CellSlot);
  const auto size = static_cast<uint32_t>(TextBlock::kHeader + recordBytes + m_texts.size());
  const auto count = static_cast<uint32_t>(records);
  TextBlock block;
  char* data = block.Allocate(size, arena);
  // Writes the record count into the second header field, which Allocate has set to zero.
  std::memcpy(data + sizeof size, &count, sizeof count);
  if (recordBytes) std::memcpy(data + TextBlock::kHeader, m_cells.data(), recordBytes);
  std::memcpy(data + TextBlock::kHeader + recordBytes, m_texts.data(), m_texts.size());
  // The texts are used up, while m_cells is left for the caller to clear.
  m_texts.clear();
  return block;
}

CellStore RowBuilder::Finish(bool* reordered) {
  // Ordering comes first because it can drop cells and change columns, and the records are copied
  // right after it.
  const bool changed = Order();
  if (reordered) *reordered = changed;
  CellStore store;
  store.cells.assign(m_cells.begin(), m_cells.end());
  // Cleared without deleting anything: the objects now belong to the store.
  m_cells.clear();
  store.texts = Block(0);
  return store;
}

// Here the records go into the block itself. A block deletes no objects, so this is for rows whose
// cells are all compact; ReadRow uses it only when no child had to be read as an object.
TextBlock RowBuilder::FinishRecords(bool* reordered, BlockArena* arena) {
  const bool changed = Order();
  if (reordered) *reordered = changed;
  TextBlock block = Block(m_cells.size(), arena);
  m_cells.clear();
  return block;
}

// ============================================================ Scanning cells

size_t RowBuilder::ScanCells(std::string_view text, bool& rowEnded) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  // Marks the end of the last cell taken whole. `p` may run ahead over whitespace or into an
  // unusual cell, and what it passed there stays unread for the parser.
  const char* taken = begin;
  rowEnded = false;
  for (;;) {
    p = SkipSpace(p, end);
    if (end - p < 3 || *p != '<') break;
    if (p[1] == '/') {
      if (StartsWith(p, end, "</row")) {
        // A longer name such as "</rows" has no ">" at this point and ends the scan without ending
        // the row.
        const char* close = CloseOfEndTag(p + 5, end);
        if (close) {
          rowEnded = true;
          return static_cast<size_t>(close - begin);
        }
      }
      break;
    }
    // The byte after "<c" must end the name, otherwise this is another element that merely starts
    // with the same letter.
    if (p[1] != 'c' || !(IsSpace(p[2]) || p[2] == '>' || p[2] == '/')) break;
    const char* after = ScanCell(p, end);
    if (!after) break;
    p = taken = after;
  }
  return static_cast<size_t>(taken - begin);
}

namespace {

// An attribute's value after its name: whitespace, "=", whitespace and a
// quoted value, decoded into `scratch` when it holds references or
// whitespace the reader changes. The position after the closing quote, or
// null.
// The characters from `q` up to `terminator`, through the bytes the class
// `stop` lets pass: the position of the terminator (null at the text's end)
// and, in `text`, the characters read as the reader reads them, decoded into
// `scratch` when a byte that changes (a reference, a CR, whitespace in an
// attribute value) came up.
inline __attribute__((always_inline)) const char* RunTo(const char* q, const char* end, const bool* stop,
                                                         char terminator, bool attribute, std::string& scratch,
                                                         std::string_view& text) {
  // In the usual case `text` is a view of the source and nothing is copied. A decoded text lives
  // in `scratch` and must be used or stored before the next value is scanned into it.
  const char* const start = q;
  bool decode = false;
  for (;; ++q) {
    while (!stop[static_cast<uint8_t>(*q)]) ++q;
    const char c = *q;
    if (c == terminator) break;
    if (c == '\0') {
      // Only a NUL at the end of the text means that the terminator is missing; one inside the
      // text is passed over like an ordinary character.
      if (q >= end) return nullptr;
    } else if (c != '"' && c != '\'') {
      // A quote of the other kind also stops the inner loop but changes nothing, so it does not
      // call for decoding.
      decode = true;
    }
  }
  text = std::string_view(start, static_cast<size_t>(q - start));
  if (decode) {
    scratch.clear();
    CQorXml::DecodeUtf8(text, attribute, scratch);
    text = scratch;
  }
  return q;
}

inline __attribute__((always_inline)) const char* ScanAttributeValue(const char* q, const char* end,
                                                                      std::string& scratch, std::string_view& value) {
  if (end - q >= 2 && *q == '=' && (q[1] == '"' || q[1] == '\'')) {
    ++q;  // the usual form: no whitespace around "="
  } else {
    q = SkipSpace(q, end);
    if (q >= end || *q != '=') return nullptr;
    q = SkipSpace(q + 1, end);
    if (q >= end || (*q != '"' && *q != '\'')) return nullptr;
  }
  // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
  const char quote = *q++;
  const char* close = RunTo(q, end, kClasses.attribute, quote, true, scratch, value);
  return close ? close + 1 : nullptr;
}

// The text of an element up to its end tag (`endTag`, "</v" or "</f"),
// decoded into `scratch` when it holds references or CR. The position after
// the end tag, or null when anything else (markup, a child) comes first.
template <size_t N>
inline __attribute__((always_inline)) const char* ScanElementText(const char* q, const char* end,
                                                                    const char (&endTag)[N], std::string& scratch,
                                                                    std::string_view& text) {
  q = RunTo(q, end, kClasses.text, '<', false, scratch, text);
  // The "<" that ended the text may open a child, a comment or a CDATA section; then the whole
  // cell is left to the parser.
  if (!q || !StartsWith(q, end, endTag)) return nullptr;
  return CloseOfEndTag(q + (N - 1), end);
}

// What follows inside a start tag, after its name or an attribute: ">" (the
// content follows), "/>" (none follows) or, after whitespace, an attribute's
// name; `q` moves past the tag's end or to the name.
enum class TagStep { kAttribute, kOpen, kClosed, kBad };

TagStep NextInTag(const char*& q, const char* end) {
  const char* before = q;
  q = SkipSpace(q, end);
  if (q >= end) return TagStep::kBad;
  if (*q == '>') {
    ++q;
    return TagStep::kOpen;
  }
  if (*q == '/') {
    if (end - q < 2 || q[1] != '>') return TagStep::kBad;
    q += 2;
    return TagStep::kClosed;
  }
  // An attribute needs whitespace in front of its name: in r="A1"s="3" nothing was skipped before
  // the "s", and the tag is bad.
  return q == before ? TagStep::kBad : TagStep::kAttribute;
}

template <class Char>
CellRefReading ReadCellRefText(std::basic_string_view<Char> ref) {
  CellRefReading out;
  int32_t c = -1, r = -1;
  if (!ParseCellRef(ref, c, r) || c < 0 || r < 0) return out;
  // A cell at the start is not enough: the whole text must be that cell.
  int32_t c2 = -1, r2 = -1;
  // "A1:B2" starts with a cell but its second corner differs, so it is marked as not being one
  // cell.
  if (!ParseRangeRef(ref, c, r, c2, r2) || c2 != c || r2 != r) {
    out.notOneCell = true;
    return out;
  }
  out.col = c;
  out.row = r;
  return out;
}

}  // namespace

// "AB12" gives 1, then 1 times 26 plus 2, so column 28 and row 12, returned as 27 and 11 counted
// from zero. The limits of three letters and seven digits keep both sums small.
CellRefReading ReadCellRef(std::string_view ref) {
  // The plain form "A1" is read here, any other by the reference parser.
  size_t i = 0;
  int32_t col = 0;
  while (i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
  const size_t letters = i;
  int32_t row = 0;
  if (letters > 0 && i < ref.size() && ref[i] >= '1' && ref[i] <= '9') {
    while (i < ref.size() && i - letters < 7 && ref[i] >= '0' && ref[i] <= '9') row = row * 10 + (ref[i++] - '0');
  }
  // The plain reading counts only if it used up the whole text and stays inside the sheet. Lower
  // case letters or "$" fall through to the parser.
  if (i == ref.size() && row >= 1 && row <= kLastRow + 1 && col >= 1 && col <= kLastColumn + 1)
    return {col - 1, row - 1, false};
  return ReadCellRefText(ref);
}

CellRefReading ReadCellRef(std::u16string_view ref) { return ReadCellRefText(ref); }

// One cell "<c ...>...</c>" of the usual shape: attributes r, s, t (each at
// most once, s and t as the writer gives them back), then optionally a
// formula (attributes t, ref, si) and a value without attributes, in that
// order. Null (and nothing kept) for any other shape.
const char* RowBuilder::ScanCell(const char* p, const char* const end) {
  // What a failed attempt must undo: the texts it appended and the highest shared index. The cell
  // itself is added only at the very end, so m_cells needs no undoing.
  const size_t textsAt = m_texts.size();
  const int32_t sharedBefore = m_highestShared;
  auto fail = [&]() -> const char* {
    m_texts.resize(textsAt);
    m_highestShared = sharedBefore;
    return nullptr;
  };
  CellSlot cell;
  bool haveR = false, haveS = false, haveT = false;
  const char* q = p + 2;
  TagStep step;
  while ((step = NextInTag(q, end)) == TagStep::kAttribute) {
    // Takes the name as a single character. A longer name leaves its second letter where "=" is
    // expected, and the value scan turns it away.
    const char name = *q++;
    std::string_view value;
    q = ScanAttributeValue(q, end, m_scratch, value);
    if (!q) return fail();
    if (name == 'r' && !haveR) {
      haveR = true;
      const CellRefReading ref = ReadCellRef(value);
      cell.col = static_cast<int16_t>(ref.col);
      CheckNamedRow(ref.col, ref.notOneCell ? kCellNamesNoCell : ref.row, value);
    } else if (name == 's' && !haveS) {
      haveS = true;
      if (!ParseStyle(value, cell.style)) return fail();
    } else if (name == 't' && !haveT) {
      haveT = true;
      if (!CellTypeOf(value, cell.type)) return fail();
      // Remembers that "t" came before "s", so that the writer can give the attributes back in the
      // same order.
      if (!haveS) cell.flags |= CellSlot::kTypeFirst;
    } else {
      return fail();
    }
  }
  if (step == TagStep::kBad) return fail();
  std::string_view valueText;
  if (step == TagStep::kOpen) {
    q = SkipSpace(q, end);
    if (StartsWith(q, end, "<f") && end - q > 2 && (IsSpace(q[2]) || q[2] == '>' || q[2] == '/')) {
      // The formula's attributes go to the block as they are read, then its text.
      const auto formulaAt = static_cast<uint32_t>(m_texts.size());
      // Holds the place of the head byte, which is raised with each attribute kept. A scanned
      // formula has no version.
      m_texts.push_back('\0');
      uint8_t count = 0;
      bool seen[kFormulaAttributeCount] = {};
      q += 2;
      TagStep formulaStep;
      while ((formulaStep = NextInTag(q, end)) == TagStep::kAttribute) {
        const char* nameStart = q;
        while (q < end && !IsSpace(*q) && *q != '=') ++q;
        const std::string_view name(nameStart, static_cast<size_t>(q - nameStart));
        uint8_t id = kFormulaAttributeCount;
        for (uint8_t k = 0; k < kFormulaAttributeCount; ++k) {
          if (name == kFormulaAttributeNames[k]) id = k;
        }
        if (id == kFormulaAttributeCount || seen[id]) return fail();
        seen[id] = true;
        std::string_view value;
        q = ScanAttributeValue(q, end, m_scratch, value);
        // An empty value is refused because a stored one could not be told from a missing
        // attribute later.
        if (!q || value.empty()) return fail();
        m_texts.push_back(static_cast<char>(id));
        PutText(value);
        m_texts[formulaAt] = static_cast<char>(++count);
      }
      if (formulaStep == TagStep::kBad) return fail();
      std::string_view formulaText;
      if (formulaStep == TagStep::kOpen) {
        // The scratch string can be used again here, since the attribute values have already been
        // copied to m_texts.
        q = ScanElementText(q, end, "</f", m_scratch, formulaText);
        if (!q) return fail();
      }
      // The group role, read from the attributes just kept.
      std::string_view t, ref, si;
      {
        // The three views point into m_texts. They must be done with before the formula's text is
        // appended below, which may move the string.
        uint32_t at = formulaAt + 1;
        for (uint8_t k = 0; k < count; ++k) {
          const auto id = static_cast<uint8_t>(m_texts[at++]);
          const uint32_t length = ReadLength(m_texts.data(), at);
          const std::string_view v(m_texts.data() + at, length);
          at += length;
          (id == kFormulaT ? t : id == kFormulaRef ? ref : si) = v;
        }
      }
      int32_t sharedIndex = -1;
      // The upper limit leaves room for one more than the index within 32 bits. Members and
      // masters both count towards the highest index.
      if (!si.empty() && ParseBoundedInt(si, 0, INT32_MAX - 1, sharedIndex)) {
        NoteShared(sharedIndex);
        int32_t c1, r1, c2, r2;
        // Only a formula that also brings a readable range heads its group; a member with just
        // "si" stays an ordinary formula cell.
        if (t == "shared" && !ref.empty() && ParseRangeRef(ref, c1, r1, c2, r2) && NormalizeRange(c1, r1, c2, r2))
          cell.flags |= CellSlot::kSharedMaster;
      }
      PutText(formulaText);
      cell.flags |= CellSlot::kFormula;
      cell.at.formula = formulaAt;
      q = SkipSpace(q, end);
    }
    if (StartsWith(q, end, "<v")) {
      if (end - q > 2 && q[2] == '>') {
        q = ScanElementText(q + 3, end, "</v", m_scratch, valueText);
        if (!q) return fail();
      } else if (end - q > 3 && q[2] == '/' && q[3] == '>') {
        // "<v/>" counts as a value with empty text, and the writer gives it back in the same form.
        q += 4;
      } else {
        return fail();
      }
      cell.flags |= CellSlot::kValue;
      q = SkipSpace(q, end);
    }
    // Anything else before the end tag, such as an inline string's element, makes the cell
    // unusual.
    if (!StartsWith(q, end, "</c")) return fail();
    q = CloseOfEndTag(q + 3, end);
    if (!q) return fail();
  }
  if (cell.flags & CellSlot::kValue) {
    int32_t direct = 0;
    // "12" in a cell without a type is held as the number 12 in the record. "12.50" stays text so
    // that its last zero is not lost, and so does the result of a formula.
    if (!(cell.flags & CellSlot::kFormula) &&
        (cell.type == CellType::kNone || cell.type == CellType::kSharedString) &&
        ParseDirectValue(valueText, direct)) {
      cell.flags |= CellSlot::kDirect;
      cell.at.value = static_cast<uint32_t>(direct);
    } else {
      cell.at.value = static_cast<uint32_t>(m_texts.size());
      PutText(valueText);
    }
  }
  m_cells.push_back(cell);
  return q;
}

// ============================================================ Writing

RowDigits::RowDigits(int32_t row) {
  // The row's digits are made once and serve its own "r" and the references of its cells. Rows are
  // counted from zero, hence the one added.
  const auto r = std::to_chars(text, text + sizeof text, int64_t{row} + 1);
  length = static_cast<uint8_t>(r.ptr - text);
}

namespace {

// Column letters of a 0-based column: A..XFD.
inline char* PutColumn(char* w, int32_t col) {
  char letters[4];
  int n = 0;
  // Letters come out last first, in a count that has no zero digit. Column 27 becomes 28:
  // remainder 1 gives "B", then 1 is left and gives "A", and reversed this is "AB".
  uint32_t c = static_cast<uint32_t>(col) + 1;
  while (c > 0 && n < 4) {
    const uint32_t rem = (c - 1) % 26;
    letters[n++] = static_cast<char>('A' + rem);
    c = (c - 1) / 26;
  }
  while (n > 0) *w++ = letters[--n];
  return w;
}

template <size_t N>
inline char* Put(char* w, const char (&s)[N]) {
  // Copies without the literal's NUL and without a bounds check, so the room reserved by the
  // caller must cover everything put there.
  std::memcpy(w, s, N - 1);
  return w + (N - 1);
}

inline char* Put(char* w, std::string_view s) {
  std::memcpy(w, s.data(), s.size());
  return w + s.size();
}

// The longest 64-bit integer has 20 characters with its sign, so the conversion always has enough
// room.
inline char* PutInt(char* w, int64_t v) { return std::to_chars(w, w + 21, v).ptr; }

}  // namespace

int WriteCompactCell(CXlsxTextWriter& out, const CellSlot& cell, const TextBlock& store, const RowDigits& digits,
                     const FormulaTextSource* formulas) {
  // The start tag in place: "<c r=\"XFD1048576\" s=\"2147483647\" t=\"inlineStr\"/>" fits.
  char* const start = out.Reserve(80);
  if (!start) return 0;
  char* w = Put(start, "<c r=\"");
  w = PutColumn(w, cell.col);
  w = Put(w, digits.View());
  *w++ = '"';
  auto putStyle = [&] {
    if (cell.style < 0) return;
    w = Put(w, " s=\"");
    w = PutInt(w, cell.style);
    *w++ = '"';
  };
  auto putType = [&] {
    if (cell.type == CellType::kNone) return;
    w = Put(w, " t=\"");
    w = Put(w, CellTypeText(cell.type));
    *w++ = '"';
  };
  // Restores the order of "t" and "s" that the scan noted.
  if (cell.flags & CellSlot::kTypeFirst) {
    putType();
    putStyle();
  } else {
    putStyle();
    putType();
  }
  if (!(cell.flags & (CellSlot::kValue | CellSlot::kFormula))) {
    w = Put(w, "/>");
    out.Commit(w);
    return 1;
  }
  *w++ = '>';
  // The reserved stretch is committed before Raw and the other calls write to the same output.
  out.Commit(w);
  if (cell.flags & CellSlot::kFormula) {
    const CompactFormula f = store.FormulaOf(cell);
    if (!out.Raw("<f")) return 0;
    for (uint8_t i = 0; i < f.count; ++i) {
      if (!out.Raw(" ") || !out.Raw(kFormulaAttributeNames[f.attributes[i].id]) || !out.Raw("=\"") ||
          !out.AttributeValueUtf8(f.attributes[i].text) || !out.Raw("\""))
        return 0;
    }
    std::string scratch;
    // Formula texts are brought up to date only on their way out; the stored text and its version
    // stay unchanged. An empty text, as a member of a shared group may have, is not passed on.
    const std::string_view text =
        formulas && !f.text.empty() ? formulas->Current(f.text, f.version, scratch) : f.text;
    if (text.empty()) {
      if (!out.Raw("/>")) return 0;
    } else if (!out.Raw(">") || !out.TextUtf8(text) || !out.Raw("</f>")) {
      return 0;
    }
  }
  if (cell.flags & CellSlot::kDirect) {
    // The longest case is 22 bytes: 3 for the start tag, 11 for the number with its sign and 8 for
    // the two end tags.
    char* v = out.Reserve(40);
    if (!v) return 0;
    char* e = Put(v, "<v>");
    e = PutInt(e, cell.DirectValue());
    e = Put(e, "</v></c>");
    out.Commit(e);
    return 1;
  }
  if (cell.HoldsBinaryValue()) {
    const NumberDigits digits(cell);
    return out.Raw("<v>") && out.Raw(digits.View()) && out.Raw("</v></c>");
  }
  if (cell.flags & CellSlot::kValue) {
    const std::string_view value = store.ValueText(cell);
    // An empty text keeps its element, so that the cell is still read back as having a value.
    if (value.empty()) return out.Raw("<v/></c>");
    return out.Raw("<v>") && out.TextUtf8(value) && out.Raw("</v></c>");
  }
  return out.Raw("</c>");
}

int WriteCompactRow(CXlsxTextWriter& out, const RowSlot& row, const FormulaTextSource* formulas) {
  const RowDigits digits(row.number);
  if (!out.Raw("<row")) return 0;
  const RowAttributeList attributes = row.block.RowAttributes();
  bool hasRef = false;
  for (const RowAttribute& a : attributes) hasRef = hasRef || a.id == kRowR;
  // A row read without "r" gets one here, in front of its other attributes; a row that had one
  // keeps it in its old place.
  if (!hasRef && (!out.Raw(" r=\"") || !out.Raw(digits.View()) || !out.Raw("\""))) return 0;
  for (const RowAttribute& a : attributes) {
    if (a.id == kRowR) {
      if (!out.Raw(" r=\"") || !out.Raw(digits.View()) || !out.Raw("\"")) return 0;
      continue;
    }
    if (!out.Raw(" ") || !out.Raw(kRowAttributeNames[a.id]) || !out.Raw("=\"") || !out.AttributeValueUtf8(a.text) ||
        !out.Raw("\""))
      return 0;
  }
  const CellSpan cells = row.CompactCells();
  // A row without cells is written as an empty tag, however it was read.
  if (cells.empty()) return out.Raw("/>");
  if (!out.Raw(">")) return 0;
  for (const CellSlot& c : cells) {
    if (!WriteCompactCell(out, c, row.block, digits, formulas)) return 0;
  }
  return out.Raw("</row>");
}

}  // namespace cf
