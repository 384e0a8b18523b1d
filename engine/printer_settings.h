// The printer settings a sheet keeps for a paper chosen by name: the
// printer's own settings (the named printer, else the default one) with the
// paper's number, its size and its name, in the wide layout spreadsheet
// programs store in a sheet's printer-settings part.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cf::gdi {
class PrinterRegistry;
}

namespace cf {

// Byte offsets of the wide settings block, as the sheet's printer-settings
// part holds it (the device and form names are 32 UTF-16 units each).
inline constexpr size_t kWideNameUnits = 32;
inline constexpr size_t kWideDmSize = 68;
inline constexpr size_t kWideDmFields = 72;
inline constexpr size_t kWideDmOrientation = 76;
inline constexpr size_t kWideDmPaperSize = 78;
inline constexpr size_t kWideDmPaperLength = 80;
inline constexpr size_t kWideDmPaperWidth = 82;
inline constexpr size_t kWideDmPrintQuality = 90;
inline constexpr size_t kWideDmYResolution = 96;
inline constexpr size_t kWideDmFormName = 102;

// Builds the block into `bytes` for a paper `length` x `width` (0.1 mm)
// named `paperName` on `printerName` (UTF-8; empty: the default printer;
// a printer the registry does not know falls back to the default too).
// Returns the paper's number on that printer; -1 when no paper name is
// given or the printer has no paper of that name (`bytes` then still holds
// the printer's block, with paper number -1), or when no printer can be
// found (`bytes` empty).
int32_t BuildPrinterSettings(const gdi::PrinterRegistry& printers, int32_t length, int32_t width,
                             std::string_view paperName, std::string_view printerName, std::vector<uint8_t>& bytes);

}  // namespace cf
