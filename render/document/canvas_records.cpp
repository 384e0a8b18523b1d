// The canvas record stream in the page store.
#include "render/document/canvas_records.h"

#include <algorithm>
#include <array>

namespace cf::render {
namespace {

using namespace canvas_field;

// The most bytes a picture saved into the store may take.
constexpr uint32_t kMostPictureBytes = uint32_t{1} << 30;

// Built byte by byte, so the result depends on neither the host's byte order nor alignment. The
// caller must have four readable bytes at p. Each byte is widened before its shift, so a high top
// byte never reaches a sign bit.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A chain head: its first and last record.
struct ChainHead {
  uint32_t first = 0;
  uint32_t last = 0;
};

// A head keeps its first record's position where a record keeps its next field, and 0 where a
// record keeps its length.
std::array<uint8_t, kCanvasHeadBytes> EncodeHead(const ChainHead& head) {
  std::array<uint8_t, kCanvasHeadBytes> bytes{};
  bytes[0] = kCanvasHead;
  Put32(bytes.data() + 1, head.first);
  Put32(bytes.data() + 5, 0);
  Put32(bytes.data() + 9, head.last);
  return bytes;
}

// Fails when the byte at the position is not the head type, so a record's position cannot pass for
// a chain.
bool ReadHead(PageStore& store, uint32_t position, ChainHead& head) {
  std::array<uint8_t, kCanvasHeadBytes> bytes{};
  if (!store.ReadBytes(position, bytes) || bytes[0] != kCanvasHead) return false;
  head.first = Get32(bytes.data() + 1);
  head.last = Get32(bytes.data() + 9);
  return true;
}

// The tagged text's byte count a text record's length field gives, and
// where that field stands.
size_t TextLengthField(uint8_t type) { return type == kCanvasTextOut ? kTextOutLength : kTextOut2Length; }
// Any type but TextOut is treated as TextOut2, so callers check the type first. Two bytes of the
// fixed part follow the text: with 10 bytes of text a TextOut record is 114 long and its text ends
// at 112.
size_t TextStart(uint8_t type) { return type == kCanvasTextOut ? kTextOutText : kTextOut2Text; }

// Whether the bytes are a record of their type at its length.
bool WellFormed(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kCanvasHeaderBytes) return false;
  const uint8_t type = bytes[0];
  const uint32_t length = Get32(bytes.data() + 5);
  // The stored length must agree with the bytes held. A chain head fails further down, because its
  // type has no record length.
  if (length != bytes.size()) return false;
  if (type == kCanvasTextOut || type == kCanvasTextOut2) {
    const size_t field = TextLengthField(type);
    if (bytes.size() < field + 4) return false;
    const uint32_t text = Get32(bytes.data() + field);
    // The limit is tested before the length is computed, and an odd count is refused because the
    // text is made of 16-bit units.
    return text % 2 == 0 && text <= kMostTaggedTextBytes && CanvasRecordLength(type, text) == length;
  }
  const uint32_t fixed = CanvasRecordLength(type);
  return fixed != 0 && fixed == length;
}

}  // namespace

uint32_t CanvasRecordLength(uint8_t type, uint32_t textBytes) {
  switch (type) {
    case kCanvasPicture: return 42;
    case kCanvasMoveTo: return 21;
    case kCanvasLineTo: return 37;
    case kCanvasFillColor: return 17;
    case kCanvasFillPattern: return 21;
    case kCanvasFillTexture: return 13;
    case kCanvasFillGradation: return 21;
    // A text over the limit gives 0, the same answer as an unknown type, which also keeps the sum
    // from wrapping.
    case kCanvasTextOut: return textBytes <= kMostTaggedTextBytes ? textBytes + kTextOutFixedBytes : 0;
    case kCanvasTextRect: return 32;
    case kCanvasTextOut2: return textBytes <= kMostTaggedTextBytes ? textBytes + kTextOut2FixedBytes : 0;
    case kCanvasShape: return 53;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// One record

CanvasRecord CanvasRecord::Make(uint8_t type, uint32_t textBytes) {
  CanvasRecord record;
  const uint32_t length = CanvasRecordLength(type, textBytes);
  // An unknown type or too long a text gives an empty record, whose Type() is 0xFF and which
  // WriteCanvasRecord refuses.
  if (length == 0) return record;
  record.m_bytes.assign(length, 0);
  record.m_bytes[0] = type;
  record.SetU32(1, kCanvasEnd);
  record.SetU32(5, length);
  if (type == kCanvasTextOut || type == kCanvasTextOut2) record.SetU32(TextLengthField(type), textBytes);
  return record;
}

uint32_t CanvasRecord::U32(size_t offset) const {
  if (offset + 4 > m_bytes.size()) return 0;
  return Get32(m_bytes.data() + offset);
}

void CanvasRecord::SetU8(size_t offset, uint8_t value) {
  if (offset < m_bytes.size()) m_bytes[offset] = value;
}

void CanvasRecord::SetU32(size_t offset, uint32_t value) {
  if (offset + 4 <= m_bytes.size()) Put32(m_bytes.data() + offset, value);
}

std::u16string CanvasRecord::TaggedText() const {
  const uint8_t type = Type();
  if (type != kCanvasTextOut && type != kCanvasTextOut2) return {};
  const size_t start = TextStart(type);
  // The length field can be changed through SetU32, so the count is cut to the bytes that really
  // follow the start.
  const size_t bytes = std::min<size_t>(U32(TextLengthField(type)), m_bytes.size() > start ? m_bytes.size() - start : 0);
  std::u16string units(bytes / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(m_bytes[start + 2 * i] | (m_bytes[start + 2 * i + 1] << 8));
  return units;
}

void CanvasRecord::SetTaggedText(std::u16string_view units) {
  const uint8_t type = Type();
  if (type != kCanvasTextOut && type != kCanvasTextOut2) return;
  const size_t start = TextStart(type);
  // Units beyond the room are dropped. A shorter text leaves the remaining units and the length
  // field as they were.
  const size_t room = U32(TextLengthField(type)) / 2;
  for (size_t i = 0; i < units.size() && i < room; ++i) {
    m_bytes[start + 2 * i] = static_cast<uint8_t>(units[i]);
    m_bytes[start + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

// ---------------------------------------------------------------------------
// The chains

bool WriteCanvasRecord(PageStore& store, CanvasRecord record, uint32_t& chain) {
  if (!store.IsOpen() || record.Type() == kCanvasHead || !WellFormed(record.Bytes())) return false;
  // The record becomes the chain's last, so a next position left from an earlier read must go. The
  // record is a copy; the caller's own stays unchanged.
  record.SetU32(1, kCanvasEnd);
  if (record.Type() == kCanvasPicture) record.SetU32(kPicture, 0);

  // A picture goes into a memory file first: only a whole one is stored.
  std::string pictureFile;
  if (record.Type() == kCanvasPicture) {
    // An offset from an earlier read would point at another record's picture. It stays 0, meaning
    // none, unless saving succeeds.
    record.SetU32(kPictureData, 0);
    if (cf::gdi::IPicture* picture = record.Picture()) {
      ComPtr<IStream> stream = cf::CreateMemoryStream({}, kMostPictureBytes);
      LONG size = 0;
      if (!stream || FAILED(picture->SaveAsFile(stream.Get(), 1, &size)) || !cf::StreamBytes(stream.Get(), pictureFile))
        pictureFile.clear();
    }
  }

  ChainHead head;
  uint32_t headAt = chain;
  const bool newChain = chain == PageStore::kNoPosition;
  if (newChain) {
    headAt = store.End();
    if (headAt == PageStore::kNoPosition) return false;
    // The first record is appended right behind the head, so its position is known beforehand: a
    // head at 100 gives a first record at 113.
    head.first = headAt + kCanvasHeadBytes;
    head.last = head.first;
    if (store.AppendBytes(EncodeHead(head)) != headAt) return false;
  } else if (!ReadHead(store, headAt, head)) {
    return false;
  }
  const uint32_t at = store.End();
  if (at == PageStore::kNoPosition) return false;
  // The picture data will follow the record directly: a 42-byte picture record at 113 has its data
  // at 155.
  if (!pictureFile.empty()) record.SetU32(kPictureData, at + record.Length());
  if (store.AppendBytes(record.Bytes()) != at) return false;
  if (!pictureFile.empty()) {
    std::vector<uint8_t> data(4 + pictureFile.size());
    Put32(data.data(), static_cast<uint32_t>(pictureFile.size()));
    std::copy(pictureFile.begin(), pictureFile.end(), data.begin() + 4);
    if (store.AppendBytes(data) == PageStore::kNoPosition) {
      // The record stays, without a picture to draw.
      record.SetU32(kPictureData, 0);
      // Same length, same place: only the data offset changes, to the 0 that the reader takes as
      // no picture.
      store.WriteBytes(at, record.Bytes());
    }
  }
  // Only a whole record is linked in: the last one's next field, then the head.
  if (!newChain) {
    // The next field starts one byte into the old last record, after its type. A new chain needs
    // no such link, since its head already names this record as first.
    std::array<uint8_t, 4> next{};
    Put32(next.data(), at);
    if (!store.WriteBytes(head.last + 1, next)) return false;
  }
  head.last = at;
  if (!store.WriteBytes(headAt, EncodeHead(head))) return false;
  // Set only after every needed write succeeded, so a failed call leaves the caller's position
  // alone.
  chain = headAt;
  return true;
}

bool ReadCanvasRecord(PageStore& store, uint32_t& position, CanvasRecord& out) {
  // On failure the caller gets an empty record and an unmoved position.
  out = CanvasRecord();
  const uint32_t end = store.End();
  if (end == PageStore::kNoPosition) return false;
  uint32_t at = position;
  std::array<uint8_t, kCanvasHeaderBytes> header{};
  // A chain head leads to its first record; a head does not lead to another.
  for (int hop = 0;; ++hop) {
    // Testing at against end first keeps the subtraction from wrapping; it also turns away
    // kCanvasEnd.
    if (at >= end || end - at < kCanvasHeaderBytes || !store.ReadBytes(at, header)) return false;
    if (header[0] != kCanvasHead) break;
    ChainHead head;
    if (hop > 0 || !ReadHead(store, at, head)) return false;
    at = head.first;
  }
  const uint32_t length = Get32(header.data() + 5);
  // Checked before the buffer is allocated, so a damaged length cannot ask for more than the
  // longest text record, 131,302 bytes. The shortest record, a texture fill, is 13.
  if (length < kCanvasHeadBytes || length > CanvasRecordLength(kCanvasTextOut, kMostTaggedTextBytes) ||
      length > end - at)
    return false;
  std::vector<uint8_t> bytes(length);
  if (!store.ReadBytes(at, bytes) || !WellFormed(bytes)) return false;
  out.m_bytes = std::move(bytes);
  if (out.Type() == kCanvasPicture) out.SetU32(kPicture, 0);
  // Moved on before the picture is loaded, so a picture that cannot be read does not end the
  // chain.
  position = out.Next();

  if (out.Type() == kCanvasPicture) {
    const uint32_t data = out.U32(kPictureData);
    std::array<uint8_t, 4> count{};
    if (data != 0 && data < end && end - data >= 4 && store.ReadBytes(data, count)) {
      const uint32_t size = Get32(count.data());
      // The count must fit in what is left after its own four bytes: with the end at 1000 and data
      // at 900, at most 96.
      if (size > 0 && size <= kMostPictureBytes && size <= end - data - 4) {
        std::vector<uint8_t> file(size);
        if (store.ReadBytes(data + 4, file)) out.SetPicture(cf::gdi::LoadPicture(file));
      }
    }
  }
  return true;
}

CanvasChainReader::CanvasChainReader(PageStore& store, uint32_t head)
    : m_store(store), m_position(head), m_stepsLeft(0) {
  const uint32_t end = store.End();
  // No record is shorter than 13 bytes, so a store of 1300 bytes allows at most 100 steps. Without
  // a valid end the budget stays 0 and Next fails at once.
  if (end != PageStore::kNoPosition) m_stepsLeft = end / kCanvasHeadBytes;
}

bool CanvasChainReader::Next(CanvasRecord& out) {
  if (m_position == kCanvasEnd || m_stepsLeft == 0) return false;
  --m_stepsLeft;
  // The first call starts at the head and is led to the first record; later calls start at the
  // next field just read.
  if (!ReadCanvasRecord(m_store, m_position, out)) {
    // Makes the failure final: later calls return false without reading the store again.
    m_position = kCanvasEnd;
    return false;
  }
  return true;
}

}  // namespace cf::render
