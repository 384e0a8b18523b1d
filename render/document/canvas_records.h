// The canvas record stream: the host's free drawing on a page, kept in the
// page store as chains of small packed records (little-endian, lengths in
// 0.01 mm, line weights in EMU), one chain per anchor cell. A chain starts
// with a 13-byte head naming its first and last record; every record starts
// with a 9-byte header (type, next record, length). A picture record's
// picture is saved into the store beside it (a byte count, then the
// picture's file) and loaded again when the record is read: no pointer is
// ever stored, the picture travels beside the record's bytes in memory.
//
// Reading trusts nothing in the store: a length outside its type's, a type
// outside 0 to 11, a text length that does not make the record's length,
// a position past the store's end and a chain longer than the store could
// hold (a cycle) all end the chain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/ole_picture.h"
#include "render/document/page_store.h"

namespace cf::render {

// Record types.
enum CanvasRecordType : uint8_t {
  kCanvasHead = 0,
  kCanvasPicture = 1,
  kCanvasMoveTo = 2,
  kCanvasLineTo = 3,
  kCanvasFillColor = 4,
  kCanvasFillPattern = 5,
  kCanvasFillTexture = 6,
  kCanvasFillGradation = 7,
  kCanvasTextOut = 8,
  kCanvasTextRect = 9,
  kCanvasTextOut2 = 10,
  kCanvasShape = 11,
};

inline constexpr uint32_t kCanvasHeaderBytes = 9;
inline constexpr uint32_t kCanvasHeadBytes = 13;
inline constexpr uint32_t kCanvasEnd = 0xFFFFFFFFu;  // the next field of a chain's last record
// The fixed part of the two text records, before and around the tagged text.
inline constexpr uint32_t kTextOutFixedBytes = 104;
inline constexpr uint32_t kTextOut2FixedBytes = 96;
// The longest tagged text a record may hold, in bytes: a font name, the
// style units and a text of 65,535 units.
inline constexpr uint32_t kMostTaggedTextBytes = 2 * (65535 + 64);

// The length of a record of a type: its fixed length, or for the two text
// types the length of one holding `textBytes` of tagged text; 0 for a type
// that is no record.
uint32_t CanvasRecordLength(uint8_t type, uint32_t textBytes = 0);

// One record: its bytes as the store keeps them, and a picture record's
// picture (offset 38 holds 0 in memory as on disk).
class CanvasRecord {
 public:
  CanvasRecord() = default;
  // A record of the type, its header filled, the rest 0; for a text type
  // with room for `textBytes` of tagged text.
  static CanvasRecord Make(uint8_t type, uint32_t textBytes = 0);

  uint8_t Type() const { return m_bytes.empty() ? 0xFF : m_bytes[0]; }
  uint32_t Next() const { return U32(1); }
  uint32_t Length() const { return static_cast<uint32_t>(m_bytes.size()); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Fields at byte offsets; reads past the record give 0, writes past it do nothing.
  uint8_t U8(size_t offset) const { return offset < m_bytes.size() ? m_bytes[offset] : 0; }
  uint32_t U32(size_t offset) const;
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void SetU8(size_t offset, uint8_t value);
  void SetU32(size_t offset, uint32_t value);
  void SetI32(size_t offset, int32_t value) { SetU32(offset, static_cast<uint32_t>(value)); }

  // The tagged text of a text record as 16-bit units (TextOut: with its
  // terminating 0; TextOut2: without); empty for other records.
  std::u16string TaggedText() const;
  // Puts the tagged text in (the record was made with room for it).
  void SetTaggedText(std::u16string_view units);

  cf::gdi::IPicture* Picture() const { return m_picture.Get(); }
  void SetPicture(cf::ComPtr<cf::gdi::IPicture> picture) { m_picture = std::move(picture); }

 private:
  friend bool ReadCanvasRecord(PageStore&, uint32_t&, CanvasRecord&);
  std::vector<uint8_t> m_bytes;
  cf::ComPtr<cf::gdi::IPicture> m_picture;
};

// Field offsets of the records.
namespace canvas_field {
inline constexpr size_t kX = 9, kY = 13, kWidth = 17, kHeight = 21;
// Picture
inline constexpr size_t kPictureData = 25, kBottom = 29, kRepeatX = 30, kRepeatY = 34, kPicture = 38;
// MoveTo, LineTo
inline constexpr size_t kArrow = 17, kLineStyle = 21, kLineWeight = 25, kLineFore = 29, kLineBack = 33;
// FillColor, FillPattern, FillTexture, FillGradation
inline constexpr size_t kColor = 9, kTranslucence = 13;
inline constexpr size_t kPattern = 9, kPatternFore = 13, kPatternBack = 17;
inline constexpr size_t kTexture = 9;
inline constexpr size_t kGradation = 9, kGradation1 = 13, kGradation2 = 17;
// TextOut, TextOut2
inline constexpr size_t kTextOutLength = 97, kTextOutText = 102;
inline constexpr size_t kTextOut2Length = 89, kTextOut2Text = 94;
// TextRect
inline constexpr size_t kHorizontal = 25, kVertical = 26, kOrientation = 27, kFit = 31;
// Shape
inline constexpr size_t kShapeType = 25, kShapeLineStyle = 29, kShapeLineWeight = 33, kShapeFore = 37,
                        kShapeBack = 41, kShapeAngle = 45, kShapeAdjust = 49;
}  // namespace canvas_field

// Appends a record to the chain whose head stands at `chain` (kNoPosition:
// a new chain, whose head position is put there). A picture record's
// picture is saved after it. False, with the chain as it was, when the
// store is not open, the head is not a head, the record is not one of the
// record types at its length, or a write failed.
bool WriteCanvasRecord(PageStore& store, CanvasRecord record, uint32_t& chain);

// Reads the record at `position` (a chain head reads its first record) and
// moves `position` to the next one (kCanvasEnd after the last). A picture
// record gets its picture loaded, or none when it does not load. False
// for a record that cannot be read or is not well formed.
bool ReadCanvasRecord(PageStore& store, uint32_t& position, CanvasRecord& out);

// Walks one chain from its head: at most as many records as the store
// could hold, so that a damaged chain pointing back into itself ends.
class CanvasChainReader {
 public:
  CanvasChainReader(PageStore& store, uint32_t head);
  // The next record; false at the end of the chain or at a record that
  // cannot be read (the chain ends there).
  bool Next(CanvasRecord& out);

 private:
  PageStore& m_store;
  uint32_t m_position;
  uint64_t m_stepsLeft;
};

}  // namespace cf::render
