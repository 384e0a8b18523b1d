// The wide printer-settings block of a sheet, built from our printer layer.
#include "engine/printer_settings.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gdi/devmode.h"
#include "platform/gdi/printers.h"
#include "platform/win/text.h"

namespace cf {

namespace {

// Offsets of the narrow block the printer layer writes.
constexpr size_t kNarrowNames = 32;     // the device name's bytes
constexpr size_t kNarrowFormName = 70;  // the form name's
constexpr size_t kNarrowFixed = gdi::DevMode::kFixedSize;
constexpr size_t kWideName = kWideNameUnits;

// Low byte first; the vector is not grown, so both bytes must already exist.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
  // reach the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A name as 32 UTF-16 units, cut to 31 with its terminator.
void AppendWideName(std::vector<uint8_t>& out, std::string_view utf8) {
  std::u16string wide = U16(utf8);
  if (wide.size() > kWideName - 1) {
    wide.resize(kWideName - 1);
    // A cut after unit 31 can split a surrogate pair; the lone high half is dropped, leaving 30
    // units.
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  }
  wide.resize(kWideName, u'\0');
  for (char16_t c : wide) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

}  // namespace

// Widens both names of the narrow block while appending, then patches fields at fixed wide
// offsets, so the patches must follow the last append.
int32_t BuildPrinterSettings(const gdi::PrinterRegistry& printers, int32_t length, int32_t width,
                             std::string_view paperName, std::string_view printerName, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::shared_ptr<const gdi::PrinterInfo> printer;
  if (!printerName.empty()) printer = printers.Find(printerName);
  if (!printer) printer = printers.Find(printers.DefaultName());
  if (!printer) return -1;

  // The paper: the first of the printer's papers whose name is the one given.
  int32_t number = -1;
  if (!paperName.empty()) {
    const auto paper = std::find_if(printer->papers.begin(), printer->papers.end(),
                                    [&](const gdi::PaperInfo& p) { return p.name == paperName; });
    if (paper != printer->papers.end()) number = paper->number;
  }

  const gdi::DevMode settings = printer->DefaultSettings();
  const std::vector<uint8_t> narrow = gdi::WriteDevMode(settings);
  // Checked before the first append, so this failure also leaves `bytes` empty.
  if (narrow.size() < kNarrowFixed) return -1;
  // Each name grows from 32 bytes to 64, which adds 64 in all.
  bytes.reserve(narrow.size() + 2 * kWideName);
  AppendWideName(bytes, printer->name);
  bytes.insert(bytes.end(), narrow.begin() + kNarrowNames, narrow.begin() + kNarrowFormName);
  AppendWideName(bytes, paperName.empty() ? std::string_view(settings.formName) : paperName);
  // Resumes after the narrow form name, at 70 + 32 = 102, which lands at 166 in the wide block;
  // data beyond the fixed part comes along.
  bytes.insert(bytes.end(), narrow.begin() + kNarrowFormName + kNarrowNames, narrow.end());

  // The four low bits mark the orientation, paper size, length and width written below as set;
  // without a paper name the printer's own form-name bit stays as it was.
  const uint32_t fields =
      (Get32(bytes, kWideDmFields) & ~uint32_t{0xF}) | 0xF | (paperName.empty() ? 0 : gdi::DM_FORMNAME);
  Put16(bytes, kWideDmSize, static_cast<uint16_t>(kNarrowFixed + 2 * kWideName));
  Put32(bytes, kWideDmFields, fields);
  // Equal sides count as portrait; 2100 x 2970 gives landscape.
  Put16(bytes, kWideDmOrientation, length < width ? gdi::DMORIENT_LANDSCAPE : gdi::DMORIENT_PORTRAIT);
  // A number of -1 is stored as 0xFFFF.
  Put16(bytes, kWideDmPaperSize, static_cast<uint16_t>(number));
  Put16(bytes, kWideDmPaperLength, static_cast<uint16_t>(length));
  Put16(bytes, kWideDmPaperWidth, static_cast<uint16_t>(width));
  return number;
}

}  // namespace cf
