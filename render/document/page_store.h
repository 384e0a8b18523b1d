// The page store: one temporary file per print document into which the
// sheet snapshots append what they hold in bulk (cell formats, fonts, cell
// texts, text-box texts, canvas figures), read back through a paged cache.
// Records are appended and never moved, so a position stays valid for the
// life of the document. Every record is written and read field by field,
// little-endian; no pointer is ever stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine_records.h"

class CPagedFile;

namespace cf::render {

// A cell format as the store keeps it: 66 bytes.
inline constexpr size_t kCellAttrBytes = 66;
std::array<uint8_t, kCellAttrBytes> EncodeCellAttr(const CellAttrInfo& attr);
CellAttrInfo DecodeCellAttr(std::span<const uint8_t, kCellAttrBytes> bytes);

// A font record.
struct FontData {
  std::string name;  // face name, UTF-8
  double size = 0.0;  // points
  uint32_t color = 0;
  uint32_t style = 0;
  uint32_t underline = 0;
};

// The longest run stream a record may hold, in UTF-16 units: a cell text of
// 32767 characters with its run header, or a text box's runs.
inline constexpr size_t kMaxRunStreamUnits = 65536;
// The longest face name a font record holds, in bytes.
inline constexpr size_t kMaxFaceNameBytes = 255;

class PageStore {
 public:
  static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

  PageStore();
  // Closes and deletes the file.
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // A new, empty file with a new temporary name; an earlier file of this
  // store is deleted first. False when no file could be made.
  bool Create();
  // Closes and deletes the file.
  void Destroy();
  bool IsOpen() const;
  const std::string& GetFileName() const { return m_fileName; }
  // Where the next record goes.
  uint32_t End();

  // Each append returns the record's position, or kNoPosition when the
  // store is not open or the write failed (nothing counts as written then).
  uint32_t AppendCellAttr(const CellAttrInfo& attr);
  bool ReadCellAttr(uint32_t position, CellAttrInfo& attr);
  bool WriteCellAttr(uint32_t position, const CellAttrInfo& attr);

  uint32_t AppendFont(const FontData& font);
  bool ReadFont(uint32_t position, FontData& font);

  // A cell stream: the format index, then the run stream (none for a cell
  // that shows no text).
  uint32_t AppendCellStream(uint32_t formatIndex, std::u16string_view runs);
  bool ReadCellStream(uint32_t position, uint32_t& formatIndex, std::u16string& runs);
  // Only the format index and the run stream's byte count of a cell stream.
  bool ReadCellStreamHead(uint32_t position, uint32_t& formatIndex, uint32_t& runBytes);

  // A text box's run stream.
  uint32_t AppendTextBoxStream(std::u16string_view runs);
  bool ReadTextBoxStream(uint32_t position, std::u16string& runs);

  // Raw bytes, for records whose owners lay them out themselves.
  uint32_t AppendBytes(std::span<const uint8_t> bytes);
  bool ReadBytes(uint32_t position, std::span<uint8_t> bytes);
  bool WriteBytes(uint32_t position, std::span<const uint8_t> bytes);

 private:
  bool ReadRuns(std::u16string& runs);

  std::unique_ptr<CPagedFile> m_file;
  std::string m_fileName;
};

}  // namespace cf::render
