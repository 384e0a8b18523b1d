// The printer-settings block, field by field.
#include "platform/gdi/devmode.h"

#include <algorithm>
#include <cstring>

namespace cf::gdi {
namespace {

// Byte offsets of the fields in the fixed part.
constexpr size_t kSpecVersion = 32;
constexpr size_t kDriverVersion = 34;
constexpr size_t kSize = 36;
constexpr size_t kDriverExtra = 38;
constexpr size_t kFields = 40;
constexpr size_t kOrientation = 44;
constexpr size_t kPaperSize = 46;
constexpr size_t kPaperLength = 48;
constexpr size_t kPaperWidth = 50;
constexpr size_t kScale = 52;
constexpr size_t kCopies = 54;
constexpr size_t kPrintQuality = 58;
constexpr size_t kColor = 60;
constexpr size_t kDuplex = 62;
constexpr size_t kYResolution = 64;
constexpr size_t kFormName = 70;
constexpr size_t kFirstOptional = kOrientation;  // every block reaches this far

// Low byte first, whatever the host's byte order. There is no bounds check here, so the caller
// must have sized the block to hold at + 2 bytes.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reads without a bounds check: ReadDevMode compares offsets with the block's length before it
// calls this or Get32.
uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  // Widened before the shift, since a byte of 0x80 or more moved up 24 bits would not fit in a
  // signed int.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Copies no terminator: the name is held to 31 bytes, and the zero fill of a new block supplies
// the 32nd.
void PutName(std::vector<uint8_t>& b, size_t at, const std::string& name) {
  const std::string cut = CutUtf8(name, DevMode::kNameBytes - 1);
  std::memcpy(&b[at], cut.data(), cut.size());
}
// A name field: up to its terminator, never past the field.
std::string GetName(std::span<const uint8_t> b, size_t at) {
  const auto* first = reinterpret_cast<const char*>(&b[at]);
  // A field with no zero in its 32 bytes still gives a name of at most 31, so it fits when written
  // back.
  return CutUtf8(std::string(first, strnlen(first, DevMode::kNameBytes)), DevMode::kNameBytes - 1);
}

}  // namespace

std::string CutUtf8(std::string_view text, size_t maxBytes) {
  // Past this return text[maxBytes] exists, which the loop below relies on.
  if (text.size() <= maxBytes) return std::string(text);
  // n indexes the first byte dropped. With bytes 61 E3 81 82 and a limit of 3, n steps from 3 over
  // 82 and 81 to E3 at 1, leaving just "a".
  size_t n = maxBytes;
  // Back over continuation bytes to the start of the character cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

std::vector<uint8_t> WriteDevMode(const DevMode& mode) {
  // The length is stored in 16 bits, so extra bytes beyond 65535 are dropped and the stored count
  // matches what is copied.
  const size_t extra = std::min<size_t>(mode.driverExtra.size(), 0xFFFF);
  // The zero fill also covers the gaps between fields, which nothing below writes.
  std::vector<uint8_t> b(DevMode::kFixedSize + extra, 0);
  PutName(b, 0, mode.deviceName);
  Put16(b, kSpecVersion, mode.specVersion);
  Put16(b, kDriverVersion, mode.driverVersion);
  Put16(b, kSize, DevMode::kFixedSize);
  Put16(b, kDriverExtra, static_cast<uint16_t>(extra));
  Put32(b, kFields, mode.fields);
  Put16(b, kOrientation, static_cast<uint16_t>(mode.orientation));
  Put16(b, kPaperSize, static_cast<uint16_t>(mode.paperSize));
  Put16(b, kPaperLength, static_cast<uint16_t>(mode.paperLength));
  Put16(b, kPaperWidth, static_cast<uint16_t>(mode.paperWidth));
  Put16(b, kScale, static_cast<uint16_t>(mode.scale));
  Put16(b, kCopies, static_cast<uint16_t>(mode.copies));
  Put16(b, kPrintQuality, static_cast<uint16_t>(mode.printQuality));
  Put16(b, kColor, static_cast<uint16_t>(mode.color));
  Put16(b, kDuplex, static_cast<uint16_t>(mode.duplex));
  Put16(b, kYResolution, static_cast<uint16_t>(mode.yResolution));
  PutName(b, kFormName, mode.formName);
  std::copy_n(mode.driverExtra.begin(), extra, b.begin() + DevMode::kFixedSize);
  return b;
}

// On failure `mode` is left as it was, and `reason` is written only then.
bool ReadDevMode(std::span<const uint8_t> block, DevMode& mode, std::string* reason) {
  const auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  // These 44 bytes hold all that is read unconditionally: the device name, versions, sizes and the
  // field bits.
  if (block.size() < kFirstOptional) return fail("the printer settings are too short to be read");
  const size_t size = Get16(block, kSize);
  if (size < kFirstOptional) return fail("the printer settings give a size too small for their own fields");
  // With size no larger than the block, a field inside the structure is also inside the block, and
  // the subtraction for the extra bytes cannot wrap.
  if (size > block.size()) return fail("the printer settings say they are longer than they are");
  mode = DevMode();
  mode.deviceName = GetName(block, 0);
  mode.specVersion = Get16(block, kSpecVersion);
  mode.driverVersion = Get16(block, kDriverVersion);
  mode.fields = Get32(block, kFields);
  // A field counts when its bit is set and it lies inside the structure.
  const auto has = [&](uint32_t bit, size_t offset, size_t width) {
    // With a size of 60, the print quality (58 + 2) is still read, but the color (60 + 2) keeps
    // its default.
    return (mode.fields & bit) != 0 && offset + width <= size;
  };
  const auto read16 = [&](uint32_t bit, size_t offset, int16_t& out) {
    if (has(bit, offset, 2)) out = static_cast<int16_t>(Get16(block, offset));
  };
  read16(DM_ORIENTATION, kOrientation, mode.orientation);
  read16(DM_PAPERSIZE, kPaperSize, mode.paperSize);
  read16(DM_PAPERLENGTH, kPaperLength, mode.paperLength);
  read16(DM_PAPERWIDTH, kPaperWidth, mode.paperWidth);
  read16(DM_SCALE, kScale, mode.scale);
  read16(DM_COPIES, kCopies, mode.copies);
  read16(DM_PRINTQUALITY, kPrintQuality, mode.printQuality);
  read16(DM_COLOR, kColor, mode.color);
  read16(DM_DUPLEX, kDuplex, mode.duplex);
  read16(DM_YRESOLUTION, kYResolution, mode.yResolution);
  // The whole 32-byte field must fit, so a form name needs a size of at least 102.
  if (has(DM_FORMNAME, kFormName, DevMode::kNameBytes)) mode.formName = GetName(block, kFormName);
  // The extra bytes follow the structure's own size, as many as the block holds.
  const size_t extra = std::min<size_t>(Get16(block, kDriverExtra), block.size() - size);
  // Starts at the stated size, which may differ from 156. A 230-byte block with size 220 that
  // claims 20 extra bytes gives 10.
  mode.driverExtra.assign(block.begin() + static_cast<std::ptrdiff_t>(size),
                          block.begin() + static_cast<std::ptrdiff_t>(size + extra));
  return true;
}

}  // namespace cf::gdi
