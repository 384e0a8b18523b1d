// Printers: this system prints into PDF files through "printers" of its
// own, each described by a profile (name, papers with their numbers, names
// and sizes, resolution, physical offsets, the settings fields its driver
// reports, paper extents and forms, the folder its jobs go to). "Cellforge PDF" is always there and is
// the default; more come from the profile file printers.ini in the
// configuration folder. A name that no profile gives may be a printer of
// the system's CUPS client library, whose papers are then taken from CUPS
// (when it was there at build time).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/devmode.h"

namespace cf::gdi {

inline constexpr std::string_view kDefaultPrinterName = "Cellforge PDF";
inline constexpr size_t kMaxPrinterName = 255;  // bytes
inline constexpr size_t kMaxPaperName = 63;     // bytes: 64 with the terminator
inline constexpr size_t kMaxPapers = 256;
inline constexpr int32_t kMaxResolution = 4800;
inline constexpr int16_t kCustomPaper = 256;  // a user-defined size

// One paper a printer offers; sizes in 0.1 mm, portrait.
struct PaperInfo {
  int16_t number = 0;
  std::string name;
  int32_t width = 0;
  int32_t length = 0;
};

struct PrinterInfo {
  std::string name;
  std::vector<PaperInfo> papers;
  int32_t dpiX = 600, dpiY = 600;
  int32_t offsetX = 0, offsetY = 0;  // physical offsets, device units: the unprintable strip on each side
  uint32_t fields = 0;               // the settings fields the driver supports; 0: it does not say
  int32_t minWidth = 0, minLength = 0;  // paper extents, 0.1 mm
  int32_t maxWidth = 0, maxLength = 0;
  std::vector<std::string> forms;    // form names, numbered from 1
  int16_t quality = -4, color = 2, duplex = 1;
  bool fromCups = false;
  std::string output;  // the folder its print jobs are written to; empty: the default one

  // The first paper of that number or name; null when there is none.
  const PaperInfo* PaperByNumber(int number) const;
  // The driver's settings for this printer: its first paper, portrait, one copy.
  DevMode DefaultSettings() const;
};

// The printers known to one process (or to a test).
class PrinterRegistry {
 public:
  // Holds "Cellforge PDF" only.
  PrinterRegistry();

  // The process's printers: the built-in one, then those of printers.ini in
  // the configuration folder, read once.
  static PrinterRegistry& Process();

  // Adds the printers of a profile text. Each problem found (a printer or
  // paper refused, a value clamped) is added to *problems as one line
  // "LINE: reason". Returns the number of printers added.
  int AddProfile(std::string_view text, std::vector<std::string>* problems = nullptr);
  // The same for a file; false when it cannot be read.
  bool AddProfileFile(const std::string& path, std::vector<std::string>* problems = nullptr);
  // Whether names unknown here are looked up among the system's printers.
  void SetUseSystemPrinters(bool use);

  // The printer of a name (exact), or null.
  std::shared_ptr<const PrinterInfo> Find(std::string_view name) const;
  std::string DefaultName() const;
  std::vector<std::string> Names() const;

 private:
  bool Add(std::shared_ptr<PrinterInfo> printer);

  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<const PrinterInfo>> m_printers;
  std::string m_default;
  bool m_useSystem = true;
};

// The printer "Cellforge PDF" holds.
std::shared_ptr<PrinterInfo> MakeDefaultPrinter();

// One paper as the system's printing system lists it: its name and size in
// hundredths of a millimetre, with its unprintable left and top strips.
struct MediaSize {
  std::string name;
  int32_t width = 0, length = 0;
  int32_t left = 0, top = 0;
};
// A system printer from its papers: the papers of the built-in printer's
// sizes take their numbers, others numbers from 257 on; null when none of
// them has a usable size and name.
std::shared_ptr<PrinterInfo> PrinterFromMedia(std::string_view name, const std::vector<MediaSize>& media);

// The system printer of that name, with its papers, from CUPS; null when
// CUPS is not built in or lists no such printer.
std::shared_ptr<PrinterInfo> FindSystemPrinter(std::string_view name);

// Where a print job of a document goes: a PDF file named after the
// document (its characters that cannot stand in a file name replaced,
// "Cellforge" for none) in the printer's output folder, else in
// $CELLFORGE_PRINT_DIR, else in the configuration folder's "prints" (made
// when missing). Job 2 and on of one printout get "-2", "-3" before ".pdf".
// Empty when no folder can be had.
std::string PrintJobPath(const PrinterInfo& printer, std::string_view documentName, int job);
// The path of job 2 and on beside a first job's path: "NAME-2.pdf", ...
std::string NextJobPath(const std::string& firstPath, int job);

// The 1-based number of the printer's form of that name, searching from the
// last form; 256 when the printer is unknown or has no such form.
int FindPrinterForm(const PrinterRegistry& printers, std::string_view printerName, std::string_view formName);

}  // namespace cf::gdi
