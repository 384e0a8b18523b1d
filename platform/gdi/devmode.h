// Printer settings in the byte layout a printer driver hands out (a DEVMODE
// of 156 bytes and the driver's extra bytes), read and written field by
// field, little-endian. Reading trusts nothing in the block: the fixed part
// is the structure's own size, the extra bytes are bounded by the block, and
// a field counts only when its bit is set and it lies inside the structure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cf::gdi {

// The bits of `fields`: which settings the block carries.
inline constexpr uint32_t DM_ORIENTATION = 0x1;
inline constexpr uint32_t DM_PAPERSIZE = 0x2;
inline constexpr uint32_t DM_PAPERLENGTH = 0x4;
inline constexpr uint32_t DM_PAPERWIDTH = 0x8;
inline constexpr uint32_t DM_SCALE = 0x10;
inline constexpr uint32_t DM_COPIES = 0x100;
inline constexpr uint32_t DM_PRINTQUALITY = 0x400;
inline constexpr uint32_t DM_COLOR = 0x800;
inline constexpr uint32_t DM_DUPLEX = 0x1000;
inline constexpr uint32_t DM_YRESOLUTION = 0x2000;
inline constexpr uint32_t DM_FORMNAME = 0x10000;

inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;

struct DevMode {
  static constexpr uint16_t kFixedSize = 156;
  static constexpr size_t kNameBytes = 32;  // device and form names, with their terminator

  std::string deviceName;  // at most 31 bytes
  uint16_t specVersion = 0x0401;
  uint16_t driverVersion = 0;
  uint32_t fields = 0;
  int16_t orientation = DMORIENT_PORTRAIT;
  int16_t paperSize = 0;
  int16_t paperLength = 0;  // 0.1 mm
  int16_t paperWidth = 0;   // 0.1 mm
  int16_t scale = 100;
  int16_t copies = 1;
  int16_t printQuality = 0;
  int16_t color = 0;
  int16_t duplex = 0;
  int16_t yResolution = 0;
  std::string formName;  // at most 31 bytes
  std::vector<uint8_t> driverExtra;
};

// The block: the 156-byte fixed part, then the extra bytes. Names longer
// than 31 bytes are cut (never inside a UTF-8 character).
std::vector<uint8_t> WriteDevMode(const DevMode& mode);

// Reads a block; false, with the reason, when it is too short to say its
// own size or its size is smaller than the fields every block carries.
// Fields whose bit is clear, or that lie past the structure's size, keep
// the defaults of DevMode.
bool ReadDevMode(std::span<const uint8_t> block, DevMode& mode, std::string* reason = nullptr);

// The first `maxBytes` bytes of a UTF-8 text at most, cut at a character
// boundary.
std::string CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace cf::gdi
