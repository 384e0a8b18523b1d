// The page store file and its record layouts.
#include "render/document/page_store.h"

#include <unistd.h>

#include <bit>
#include <cstring>
#include <vector>

#include "foundation/paged_file.h"
#include "foundation/temp_file.h"

namespace cf::render {
namespace {

// ---- Little-endian fields

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
  // Low byte first, whatever the byte order of the machine: 0x1234 goes out as 34 12, which Get16
  // puts together again.
  void U16(uint16_t v) {
    m_out.push_back(static_cast<uint8_t>(v));
    m_out.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The bit pattern of the double is stored, not a rounded or textual form, so ReadFont gets back
  // exactly the size that was appended.
  void F64(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_out.insert(m_out.end(), b, b + n);
  }
  void Units(std::u16string_view text) {
    for (const char16_t c : text) U16(c);
  }

 private:
  // Held by reference, so the vector must outlive the writer; bytes go after whatever it already
  // holds.
  std::vector<uint8_t>& m_out;
};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift: a plain byte promotes to int, and 0x80 or
// more shifted by 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

}  // namespace

// ---------------------------------------------------------------------------
// The cell format record

std::array<uint8_t, kCellAttrBytes> EncodeCellAttr(const CellAttrInfo& a) {
  // The order of the calls below is the record layout. DecodeCellAttr reads by fixed offsets, so a
  // field added, moved or resized here must change there too, along with kCellAttrBytes.
  std::vector<uint8_t> bytes;
  bytes.reserve(kCellAttrBytes);
  Writer w(bytes);
  // Negative values pass through as two's complement: -1 is stored as FF FF and the cast in
  // DecodeCellAttr makes it -1 again.
  const auto s16 = [&](int16_t v) { w.U16(static_cast<uint16_t>(v)); };
  const auto s32 = [&](int32_t v) { w.U32(static_cast<uint32_t>(v)); };
  s16(a.font);
  s16(a.numberFormat);
  s16(a.horizontal);
  s16(a.wrap);
  s16(a.vertical);
  s16(a.verticalText);
  s16(a.topStyle);
  s16(a.bottomStyle);
  s16(a.leftStyle);
  s16(a.rightStyle);
  s32(a.topColor);
  s32(a.bottomColor);
  s32(a.leftColor);
  s32(a.rightColor);
  s16(a.pattern);
  s32(a.patternColor);
  s32(a.backColor);
  s16(a.shrink);
  s16(a.merge);
  s16(a.diagonal);
  s16(a.diagonalStyle);
  s32(a.diagonalColor);
  s16(a.indent);
  s16(a.rotation);
  s16(a.locked);
  s16(a.hidden);
  std::array<uint8_t, kCellAttrBytes> out{};
  // Copies exactly 66 bytes, so the fields above must add up to at least that: 19 of two bytes and
  // 7 of four give 38 + 28 = 66.
  std::memcpy(out.data(), bytes.data(), kCellAttrBytes);
  return out;
}

CellAttrInfo DecodeCellAttr(std::span<const uint8_t, kCellAttrBytes> bytes) {
  const uint8_t* p = bytes.data();
  // Fields are put together byte by byte, so offsets need no alignment; patternColor, four bytes
  // wide, starts at 38.
  const auto s16 = [&](size_t at) { return static_cast<int16_t>(Get16(p + at)); };
  const auto s32 = [&](size_t at) { return static_cast<int32_t>(Get32(p + at)); };
  CellAttrInfo a;
  a.font = s16(0);
  a.numberFormat = s16(2);
  a.horizontal = s16(4);
  a.wrap = s16(6);
  a.vertical = s16(8);
  a.verticalText = s16(10);
  a.topStyle = s16(12);
  a.bottomStyle = s16(14);
  a.leftStyle = s16(16);
  a.rightStyle = s16(18);
  a.topColor = s32(20);
  a.bottomColor = s32(24);
  a.leftColor = s32(28);
  a.rightColor = s32(32);
  a.pattern = s16(36);
  a.patternColor = s32(38);
  a.backColor = s32(42);
  a.shrink = s16(46);
  a.merge = s16(48);
  a.diagonal = s16(50);
  a.diagonalStyle = s16(52);
  a.diagonalColor = s32(54);
  a.indent = s16(58);
  a.rotation = s16(60);
  a.locked = s16(62);
  a.hidden = s16(64);
  return a;
}

// ---------------------------------------------------------------------------
// The file

PageStore::PageStore() = default;

// Defined here, where CPagedFile is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
PageStore::~PageStore() { Destroy(); }

bool PageStore::Create() {
  Destroy();
  const std::string name = MakeTempFileName();
  if (name.empty()) return false;
  auto file = std::make_unique<CPagedFile>();
  if (!file->Open(name.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE)) {
    ::unlink(name.c_str());
    return false;
  }
  // The members are set only once the file is open, so a failed Create leaves the store closed and
  // without a name.
  m_file = std::move(file);
  m_fileName = name;
  return true;
}

// Works on a store that never opened and may be called repeatedly: the pointer and the name are
// each tested, then cleared.
void PageStore::Destroy() {
  if (m_file) {
    m_file->Close();
    m_file.reset();
  }
  if (!m_fileName.empty()) ::unlink(m_fileName.c_str());
  m_fileName.clear();
}

bool PageStore::IsOpen() const { return m_file && m_file->IsOpen(); }

// Finds the end by seeking there, so it also moves the file position. AppendBytes relies on that
// to write at the end; other callers must seek again afterwards.
uint32_t PageStore::End() {
  if (!IsOpen()) return kNoPosition;
  const LONG end = m_file->Seek(0, 2);
  return end < 0 ? kNoPosition : static_cast<uint32_t>(end);
}

uint32_t PageStore::AppendBytes(std::span<const uint8_t> bytes) {
  const uint32_t position = End();
  if (position == kNoPosition) return kNoPosition;
  // Keeps the end of every appended record within 0x7FFFFFFF, so that positions and lengths fit
  // the signed values the file calls take.
  if (bytes.size() > static_cast<size_t>(0x7FFFFFFF - position)) return kNoPosition;
  const LONG n = static_cast<LONG>(bytes.size());
  if (m_file->Write(bytes.data(), n) != n) return kNoPosition;
  return position;
}

bool PageStore::WriteBytes(uint32_t position, std::span<const uint8_t> bytes) {
  if (!IsOpen() || position > 0x7FFFFFFF || bytes.size() > static_cast<size_t>(0x7FFFFFFF - position)) return false;
  const uint32_t end = End();
  // Overwrites in place and never lengthens the file: with the end at 100, 66 bytes at 40 would
  // reach 106 and are refused.
  if (end == kNoPosition || position + bytes.size() > end) return false;  // only records already there
  // This seek has to follow End(), which left the file position at the end.
  if (m_file->Seek(static_cast<LONG>(position), 0) != static_cast<LONG>(position)) return false;
  const LONG n = static_cast<LONG>(bytes.size());
  return m_file->Write(bytes.data(), n) == n;
}

// Succeeds only when the whole span was filled. The file position is then just past the bytes
// read, which ReadCellStream builds on.
bool PageStore::ReadBytes(uint32_t position, std::span<uint8_t> bytes) {
  if (!IsOpen() || position > 0x7FFFFFFF || bytes.size() > 0x7FFFFFFF) return false;
  if (m_file->Seek(static_cast<LONG>(position), 0) != static_cast<LONG>(position)) return false;
  const LONG n = static_cast<LONG>(bytes.size());
  return m_file->Read(bytes.data(), n) == n;
}

// ---------------------------------------------------------------------------
// Records

uint32_t PageStore::AppendCellAttr(const CellAttrInfo& attr) { return AppendBytes(EncodeCellAttr(attr)); }

bool PageStore::ReadCellAttr(uint32_t position, CellAttrInfo& attr) {
  // Decoding goes through a local buffer, so attr keeps its old value when the read fails.
  std::array<uint8_t, kCellAttrBytes> bytes{};
  if (!ReadBytes(position, bytes)) return false;
  attr = DecodeCellAttr(bytes);
  return true;
}

bool PageStore::WriteCellAttr(uint32_t position, const CellAttrInfo& attr) {
  return WriteBytes(position, EncodeCellAttr(attr));
}

uint32_t PageStore::AppendFont(const FontData& font) {
  std::vector<uint8_t> bytes;
  Writer w(bytes);
  const std::string_view name = std::string_view(font.name).substr(0, kMaxFaceNameBytes);
  // The count includes the closing zero byte. "Arial" gives 6, and the record takes 4 + 6 + 20 =
  // 30 bytes.
  w.U32(static_cast<uint32_t>(name.size() + 1));
  w.Bytes(name.data(), name.size());
  w.Bytes("", 1);
  w.F64(font.size);
  w.U32(font.color);
  w.U32(font.style);
  w.U32(font.underline);
  return AppendBytes(bytes);
}

bool PageStore::ReadFont(uint32_t position, FontData& font) {
  uint8_t head[4];
  if (!ReadBytes(position, head)) return false;
  const uint32_t n = Get32(head);
  // The count comes from the file, so it is checked against what AppendFont can write, 1 to 256,
  // before it sizes a buffer.
  if (n == 0 || n > kMaxFaceNameBytes + 1) return false;
  // After the name come 20 bytes: the size in 8, then color, style and underline in 4 each.
  std::vector<uint8_t> rest(n + 20);
  if (!ReadBytes(position + 4, rest)) return false;
  const auto* name = reinterpret_cast<const char*>(rest.data());
  font.name.assign(name, strnlen(name, n));
  const uint8_t* p = rest.data() + n;
  font.size = std::bit_cast<double>(Get64(p));
  font.color = Get32(p + 8);
  font.style = Get32(p + 12);
  font.underline = Get32(p + 16);
  return true;
}

// Reads from the current file position and does not test m_file, so the caller must have checked
// that the store is open and moved to the byte count.
bool PageStore::ReadRuns(std::u16string& runs) {
  uint8_t head[4];
  if (m_file->Read(head, 4) != 4) return false;
  const uint32_t m = Get32(head);
  // The count is in bytes: it must be even, and at most 131072 for 65536 units.
  if (m % 2 != 0 || m / 2 > kMaxRunStreamUnits) return false;
  std::vector<uint8_t> bytes(m);
  // An empty stream skips the second read and gives an empty string.
  if (m && m_file->Read(bytes.data(), static_cast<LONG>(m)) != static_cast<LONG>(m)) return false;
  runs.resize(m / 2);
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<char16_t>(Get16(&bytes[2 * i]));
  return true;
}

// Layout: format index, byte count, then the units. Two units make 4 + 4 + 4 = 12 bytes.
uint32_t PageStore::AppendCellStream(uint32_t formatIndex, std::u16string_view runs) {
  if (runs.size() > kMaxRunStreamUnits) return kNoPosition;
  std::vector<uint8_t> bytes;
  Writer w(bytes);
  w.U32(formatIndex);
  w.U32(static_cast<uint32_t>(runs.size() * 2));
  w.Units(runs);
  return AppendBytes(bytes);
}

bool PageStore::ReadCellStream(uint32_t position, uint32_t& formatIndex, std::u16string& runs) {
  uint8_t head[4];
  // Reads just the index, leaving the file at the byte count where ReadRuns starts. formatIndex is
  // already set if ReadRuns then fails.
  if (!ReadBytes(position, head)) return false;
  formatIndex = Get32(head);
  return ReadRuns(runs);
}

bool PageStore::ReadCellStreamHead(uint32_t position, uint32_t& formatIndex, uint32_t& runBytes) {
  uint8_t head[8];
  if (!ReadBytes(position, head)) return false;
  formatIndex = Get32(head);
  runBytes = Get32(head + 4);
  return runBytes <= kMaxRunStreamUnits * 2;
}

// The same layout as a cell stream without the leading format index, so the two kinds cannot be
// read with each other's method.
uint32_t PageStore::AppendTextBoxStream(std::u16string_view runs) {
  if (runs.size() > kMaxRunStreamUnits) return kNoPosition;
  std::vector<uint8_t> bytes;
  Writer w(bytes);
  w.U32(static_cast<uint32_t>(runs.size() * 2));
  w.Units(runs);
  return AppendBytes(bytes);
}

bool PageStore::ReadTextBoxStream(uint32_t position, std::u16string& runs) {
  // Only a seek is needed here, as the record opens with the byte count; the open test comes first
  // because m_file may be null.
  if (!IsOpen() || position > 0x7FFFFFFF || m_file->Seek(static_cast<LONG>(position), 0) != static_cast<LONG>(position))
    return false;
  return ReadRuns(runs);
}

}  // namespace cf::render
