// The printer profiles: the built-in PDF printer, the profile file, and the
// system's printers through CUPS.
#include "platform/gdi/printers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"

#ifdef CELLFORGE_WITH_CUPS
#include <cups/cups.h>
#endif

namespace cf::gdi {
namespace {

// ---- Small text helpers of the profile reader

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The result is a view into the caller's text and must not outlive it. Dropping '\r' lets files
  // with CRLF line ends read like those with LF.
  return s;
}

// There is at least one part, even for empty text, so callers may read the first without a check.
// Empty parts are kept: "a,,b" gives three.
std::vector<std::string_view> SplitList(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const size_t at = s.find(separator);
    parts.push_back(Trim(s.substr(0, at)));
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return parts;
}

// A decimal (or 0x hexadecimal) integer filling the whole text.
bool ParseInt(std::string_view s, int64_t& out) {
  s = Trim(s);
  int base = 10;
  bool negative = false;
  // The sign is taken off first because from_chars reads an unsigned value here and accepts none;
  // "-0x10" thus gives -16, and a second sign is refused.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars does not know the 0x prefix, so it is removed. A bare "0x" is too short for this
  // branch and fails below as a decimal with a letter left over.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // The end test refuses trailing text such as "12mm". The limit of 2^40 keeps the negation within
  // range; callers apply their own narrower limits. `out` is untouched on failure.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > (uint64_t{1} << 40)) return false;
  out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return true;
}

// Fills in what a profile may leave out: the paper extents from the
// smallest and largest paper, the forms from the paper names.
void CompletePrinter(PrinterInfo& p, bool extentsGiven, bool formsGiven) {
  // Width and length are taken separately, and a minimum of 0 counts as not yet set. Starting from
  // zeros, papers of 2100 x 2970 and 2970 x 4200 give exactly those two as minimum and maximum.
  if (!extentsGiven) {
    for (const PaperInfo& paper : p.papers) {
      p.minWidth = p.minWidth ? std::min(p.minWidth, paper.width) : paper.width;
      p.minLength = p.minLength ? std::min(p.minLength, paper.length) : paper.length;
      p.maxWidth = std::max(p.maxWidth, paper.width);
      p.maxLength = std::max(p.maxLength, paper.length);
    }
  }
  // Forms follow the order of the papers, so with none given, form number n is the name of the nth
  // paper.
  if (!formsGiven)
    for (const PaperInfo& paper : p.papers) p.forms.push_back(CutUtf8(paper.name, DevMode::kNameBytes - 1));
}

// ---- A printer section being read

struct Section {
  // Kept for messages that arise only once the section has ended, such as a printer without paper.
  int line = 0;
  std::shared_ptr<PrinterInfo> printer;
  bool refused = false;
  bool tooManyPapers = false;
  bool extentsGiven = false;
  bool formsGiven = false;
};

// Reads one section at a time: Begin resets the state, Entry fills in the printer and End hands it
// over. Problem alone costs a line or a paper, Refuse the whole printer. The default name outlasts
// the sections, as it is used after the last one.
class ProfileReader {
 public:
  explicit ProfileReader(std::vector<std::string>* problems) : m_problems(problems) {}

  void Problem(int line, const std::string& reason) {
    if (m_problems) m_problems->push_back(std::to_string(line) + ": " + reason);
  }

  void Begin(int line, std::string_view name) {
    m_section = Section();
    m_section.line = line;
    m_section.printer = std::make_shared<PrinterInfo>();
    name = Trim(name);
    if (name.empty()) {
      Problem(line, "a printer without a name is refused");
      // The printer object stays in place, so Entry skips the section's settings silently instead
      // of reporting each as outside a section.
      m_section.refused = true;
      return;
    }
    if (name.size() > kMaxPrinterName) Problem(line, "the printer name is cut to 255 bytes");
    // The cut name is the one compared and stored from here on, so two long names with the same
    // beginning can collide in Add.
    m_section.printer->name = CutUtf8(name, kMaxPrinterName);
  }

  void Entry(int line, std::string_view key, std::string_view value) {
    if (!m_section.printer) {
      Problem(line, "a setting outside any printer section is ignored");
      return;
    }
    if (m_section.refused) return;
    PrinterInfo& p = *m_section.printer;
    int64_t a = 0, b = 0;
    const std::vector<std::string_view> list = SplitList(value, ',');
    // "600x1200" sets the axes separately, while "600" alone serves for both.
    if (key == "resolution") {
      const std::vector<std::string_view> xy = SplitList(value, 'x');
      if (!ParseInt(xy[0], a) || (xy.size() > 1 && !ParseInt(xy[1], b)) || xy.size() > 2) return Refuse(line, "the resolution is not a number");
      if (xy.size() == 1) b = a;
      if (a <= 0 || b <= 0 || a > kMaxResolution || b > kMaxResolution)
        return Refuse(line, "the resolution must be 1 to 4800 dots per inch");
      p.dpiX = static_cast<int32_t>(a);
      p.dpiY = static_cast<int32_t>(b);
    } else if (key == "offset") {
      if (list.size() != 2 || !ParseInt(list[0], a) || !ParseInt(list[1], b) || a < 0 || b < 0 || a > 10000 || b > 10000)
        return Refuse(line, "the offset must be two device units from 0 to 10000");
      p.offsetX = static_cast<int32_t>(a);
      p.offsetY = static_cast<int32_t>(b);
    } else if (key == "fields") {
      // Bit masks may be written in hexadecimal: 0x1D0F reads as 7439. The upper limit is what 32
      // bits hold.
      if (!ParseInt(value, a) || a < 0 || a > 0xFFFFFFFF) return Refuse(line, "the fields are not a number");
      p.fields = static_cast<uint32_t>(a);
    } else if (key == "paper") {
      Paper(line, list);
    } else if (key == "minextent" || key == "maxextent") {
      if (list.size() != 2 || !ParseInt(list[0], a) || !ParseInt(list[1], b) || a <= 0 || b <= 0 || a > 32767 ||
          b > 32767)
        return Refuse(line, "an extent must be a width and a length from 1 to 32767 (0.1 mm)");
      (key == "minextent" ? p.minWidth : p.maxWidth) = static_cast<int32_t>(a);
      (key == "minextent" ? p.minLength : p.maxLength) = static_cast<int32_t>(b);
      // Either extent key turns off deriving both the minimum and the maximum from the papers.
      m_section.extentsGiven = true;
    } else if (key == "form") {
      if (value.empty()) return Problem(line, "an empty form name is ignored");
      p.forms.push_back(CutUtf8(value, DevMode::kNameBytes - 1));
      // One form entry is enough to replace the list made from the paper names; further entries
      // append to it.
      m_section.formsGiven = true;
    } else if (key == "quality" || key == "color" || key == "duplex") {
      // Negative values are allowed, and the range test is what makes the cast to 16 bits
      // lossless.
      if (!ParseInt(value, a) || a < -32768 || a > 32767) return Refuse(line, "the " + std::string(key) + " is not a number");
      (key == "quality" ? p.quality : key == "color" ? p.color : p.duplex) = static_cast<int16_t>(a);
    } else if (key == "output") {
      if (value.empty()) return Problem(line, "an empty output folder is ignored");
      p.output = std::string(value);
    } else if (key == "default") {
      m_default = value == "yes" || value == "1" || value == "true";
      // Only a yes records the name, so the last printer marked this way wins. AddProfile checks
      // that the name can be found before using it.
      if (m_default) m_defaultName = p.name;
    } else {
      Problem(line, "the setting \"" + std::string(key) + "\" is unknown and ignored");
    }
  }

  // The finished printer, or null when it was refused.
  std::shared_ptr<PrinterInfo> End() {
    // Moving the printer out leaves the section empty, so a setting read before the next Begin
    // would count as outside any section.
    std::shared_ptr<PrinterInfo> printer = std::move(m_section.printer);
    if (!printer || m_section.refused) return nullptr;
    if (printer->papers.empty()) {
      Problem(m_section.line, "the printer \"" + printer->name + "\" has no paper and is refused");
      return nullptr;
    }
    // Completion waits until here because the derived extents and forms depend on every paper in
    // the section, wherever its lines stand.
    CompletePrinter(*printer, m_section.extentsGiven, m_section.formsGiven);
    return printer;
  }

  const std::string& DefaultName() const { return m_defaultName; }

 private:
  void Refuse(int line, const std::string& reason) {
    Problem(line, reason + "; the printer \"" + m_section.printer->name + "\" is refused");
    m_section.refused = true;
  }

  void Paper(int line, const std::vector<std::string_view>& list) {
    PrinterInfo& p = *m_section.printer;
    int64_t number = 0, width = 0, length = 0;
    // An entry reads number, name, width, length, as in "9, A4, 2100, 2970". A comma inside a name
    // makes a fifth part, and the paper is ignored.
    if (list.size() < 2 || !ParseInt(list[0], number) || number <= 0 || number > 32767)
      return Problem(line, "a paper needs a number from 1 to 32767 and a name; it is ignored");
    if (list[1].empty()) return Problem(line, "a paper without a name is ignored");
    if (list.size() < 4) return Problem(line, "the paper \"" + std::string(list[1]) + "\" has no size; it is ignored");
    if (list.size() > 4 || !ParseInt(list[2], width) || !ParseInt(list[3], length) || width <= 0 || length <= 0 ||
        width > 32767 || length > 32767)
      return Problem(line, "the paper \"" + std::string(list[1]) + "\" needs a width and a length from 1 to 32767 (0.1 mm); it is ignored");
    if (p.papers.size() >= kMaxPapers) {
      // The flag limits this message to one per printer, however many papers follow.
      if (!m_section.tooManyPapers) Problem(line, "a printer holds at most 256 papers; the rest are ignored");
      m_section.tooManyPapers = true;
      return;
    }
    if (list[1].size() > kMaxPaperName) Problem(line, "the paper name is cut to 63 bytes");
    // Number and sizes were held to 32767 above, so they also fit the 16-bit fields that
    // DefaultSettings copies them into.
    p.papers.push_back(PaperInfo{static_cast<int16_t>(number), CutUtf8(list[1], kMaxPaperName),
                                 static_cast<int32_t>(width), static_cast<int32_t>(length)});
  }

  std::vector<std::string>* m_problems;
  Section m_section;
  bool m_default = false;
  std::string m_defaultName;
};

}  // namespace

// ---------------------------------------------------------------------------
// PrinterInfo

const PaperInfo* PrinterInfo::PaperByNumber(int number) const {
  // Numbers may repeat, and the first paper with the number wins. The pointer leads into `papers`
  // and holds only while the printer lives and that list is unchanged.
  for (const PaperInfo& paper : papers)
    if (paper.number == number) return &paper;
  return nullptr;
}

DevMode PrinterInfo::DefaultSettings() const {
  DevMode mode;
  mode.deviceName = CutUtf8(name, DevMode::kNameBytes - 1);
  // The flags name what these settings carry and are independent of the printer's own `fields`.
  // Orientation and copies keep the values DevMode starts with.
  mode.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_FORMNAME;
  // The first paper is the default, so the order of papers in a profile matters. Without papers
  // the DevMode's own paper values remain.
  if (!papers.empty()) {
    mode.paperSize = papers.front().number;
    mode.paperWidth = static_cast<int16_t>(papers.front().width);
    mode.paperLength = static_cast<int16_t>(papers.front().length);
    mode.formName = CutUtf8(papers.front().name, DevMode::kNameBytes - 1);
  }
  mode.printQuality = quality;
  mode.color = color;
  mode.duplex = duplex;
  mode.yResolution = static_cast<int16_t>(dpiY);
  return mode;
}

std::shared_ptr<PrinterInfo> MakeDefaultPrinter() {
  auto printer = std::make_shared<PrinterInfo>();
  printer->name = std::string(kDefaultPrinterName);
  // Windows paper numbers, under the names a Japanese system gives them;
  // sizes as the paper table has them.
  printer->papers = {{9, "A4", 2100, 2970},       {8, "A3", 2970, 4200},       {11, "A5", 1480, 2100},
                     {12, "B4 (JIS)", 2500, 3540}, {13, "B5 (JIS)", 1820, 2570}, {1, "レター", 2159, 2794},
                     {5, "リーガル", 2159, 3556},  {43, "はがき", 1000, 1480}};
  // Device units follow from this resolution; PrinterFromMedia converts its margins at the same
  // 600 dots per inch.
  printer->dpiX = printer->dpiY = 600;
  // Orientation, paper size, length, width, copies, quality, colour, duplex, form.
  printer->fields = 0x1D0F | DM_FORMNAME;
  CompletePrinter(*printer, false, false);
  return printer;
}

// ---------------------------------------------------------------------------
// PrinterRegistry

PrinterRegistry::PrinterRegistry() {
  // Added before any profile is read, so a profile section with the same name is refused as a
  // second printer and the default name can be found from the start.
  Add(MakeDefaultPrinter());
  m_default = std::string(kDefaultPrinterName);
}

PrinterRegistry& PrinterRegistry::Process() {
  // The static's initialiser runs once even with several threads, and the profile is read before
  // any of them gets the registry. As it is not deleted, code running at exit can still use it.
  static PrinterRegistry* registry = [] {
    auto* r = new PrinterRegistry();  // lives as long as the process
    const std::string folder = ConfigFolder();
    if (!folder.empty()) r->AddProfileFile(folder + "/printers.ini");
    return r;
  }();
  return *registry;
}

// Names are compared byte for byte, and the first printer of a name stays. Sharing the pointer
// lets callers of Find keep a printer after the lock is released.
bool PrinterRegistry::Add(std::shared_ptr<PrinterInfo> printer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& p : m_printers)
    if (p->name == printer->name) return false;
  m_printers.push_back(std::move(printer));
  return true;
}

int PrinterRegistry::AddProfile(std::string_view text, std::vector<std::string>* problems) {
  ProfileReader reader(problems);
  int added = 0;
  // Closes a section, both when the next header appears and at the end of the text. Add takes the
  // lock itself, so no lock may be held here.
  const auto finish = [&](int line) {
    if (std::shared_ptr<PrinterInfo> printer = reader.End()) {
      if (Add(printer)) {
        ++added;
      } else {
        reader.Problem(line, "a second printer named \"" + printer->name + "\" is refused");
      }
    }
  };
  int number = 0, sectionLine = 0;
  bool inSection = false;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    ++number;
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // The previous section has to be finished first, because Begin throws its state away.
      if (inSection) finish(sectionLine);
      if (line.back() != ']') {
        reader.Problem(number, "a section header without its closing bracket");
        inSection = false;
        // An unnamed section is refused, so the settings below the broken header are skipped
        // rather than added to the printer before it.
        reader.Begin(number, "");
        continue;
      }
      // The line has at least two characters here: a lone "[" does not end in "]" and was caught
      // above.
      reader.Begin(number, line.substr(1, line.size() - 2));
      inSection = true;
      sectionLine = number;
      continue;
    }
    // Only the first "=" divides the line, so a value such as an output folder may contain more of
    // them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      reader.Problem(number, "a line that is no \"key = value\" is ignored");
      continue;
    }
    reader.Entry(number, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  if (inSection) finish(sectionLine);
  // Find locks the same mutex, which is not recursive, so it must return before the lock below is
  // taken.
  if (!reader.DefaultName().empty() && Find(reader.DefaultName())) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = reader.DefaultName();
  }
  return added;
}

bool PrinterRegistry::AddProfileFile(const std::string& path, std::vector<std::string>* problems) {
  std::ifstream in(path, std::ios::binary);
  // False means only that the file could not be opened; faults in its text go to `problems` and
  // still give true.
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  AddProfile(text.str(), problems);
  return true;
}

void PrinterRegistry::SetUseSystemPrinters(bool use) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_useSystem = use;
}

std::shared_ptr<const PrinterInfo> PrinterRegistry::Find(std::string_view name) const {
  bool useSystem = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& p : m_printers)
      if (p->name == name) return p;
    // The flag is copied so that the system lookup below runs without the lock: asking the print
    // system can take time and would hold up other threads. Registered printers come first and
    // hide system printers of the same name.
    useSystem = m_useSystem;
  }
  if (useSystem && !name.empty() && name.size() <= kMaxPrinterName) return FindSystemPrinter(name);
  return nullptr;
}

std::string PrinterRegistry::DefaultName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_default;
}

std::vector<std::string> PrinterRegistry::Names() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> names;
  // Only registered printers are listed, in the order they were added; system printers can be
  // reached through Find by name.
  for (const auto& p : m_printers) names.push_back(p->name);
  return names;
}

int FindPrinterForm(const PrinterRegistry& printers, std::string_view printerName, std::string_view formName) {
  const std::shared_ptr<const PrinterInfo> printer = printers.Find(printerName);
  if (!printer) return kCustomPaper;
  // Forms are numbered from 1. The search runs backwards, so among equal names the last counts: in
  // {"A4", "A3", "A4"}, "A4" is form 3.
  for (size_t i = printer->forms.size(); i > 0; --i)
    if (printer->forms[i - 1] == formName) return static_cast<int>(i);
  return kCustomPaper;
}

// ---------------------------------------------------------------------------
// The system's printers

namespace {

// The paper number of a size in 0.1 mm: that of the built-in printer's
// paper of that size, else a user-defined number from 257 on.
int16_t PaperNumberOfSize(int32_t width, int32_t length, int16_t& nextCustom) {
  // Built once and only read. The tolerance of 2 units (0.2 mm) absorbs rounding, so 2101 x 2969
  // still gives number 9; a sheet turned sideways does not match.
  static const std::shared_ptr<PrinterInfo> known = MakeDefaultPrinter();
  for (const PaperInfo& paper : known->papers)
    if (std::abs(paper.width - width) <= 2 && std::abs(paper.length - length) <= 2) return paper.number;
  // The counter is raised before use, so the first number is one above kCustomPaper. At 32767 it
  // stops instead of overflowing, and further papers share that number.
  return nextCustom < 32767 ? ++nextCustom : nextCustom;
}

}  // namespace

std::shared_ptr<PrinterInfo> PrinterFromMedia(std::string_view name, const std::vector<MediaSize>& media) {
  auto printer = std::make_shared<PrinterInfo>();
  printer->name = CutUtf8(name, kMaxPrinterName);
  printer->fromCups = true;
  printer->fields = 0x1D0F | DM_FORMNAME;
  int16_t nextCustom = kCustomPaper;
  int32_t strip = 0;
  for (const MediaSize& m : media) {
    if (printer->papers.size() >= kMaxPapers) break;
    // The division drops the last digit, so 21590 x 27940 becomes 2159 x 2794, the size of paper
    // number 1.
    const int32_t width = m.width / 10, length = m.length / 10;  // from hundredths of a millimetre
    if (width <= 0 || length <= 0 || width > 32767 || length > 32767 || m.name.empty()) continue;
    printer->papers.push_back(
        PaperInfo{PaperNumberOfSize(width, length, nextCustom), CutUtf8(m.name, kMaxPaperName), width, length});
    // Skipped media do not count towards the margin, and negative margins are treated as 0. A
    // widest strip of 423 becomes 423 * 600 / 2540 = 99 device units on both axes.
    strip = std::max({strip, m.left, m.top, 0});
  }
  // The same rule as for profiles: a printer without usable paper is no printer.
  if (printer->papers.empty()) return nullptr;
  // The widest unprintable strip, in device units at 600 dots per inch.
  printer->offsetX = printer->offsetY = static_cast<int32_t>(int64_t{std::min(strip, 100000)} * 600 / 2540);
  CompletePrinter(*printer, false, false);
  return printer;
}

#ifdef CELLFORGE_WITH_CUPS
std::shared_ptr<PrinterInfo> FindSystemPrinter(std::string_view name) {
  // CUPS needs a terminated string, which a view does not promise.
  const std::string wanted(name);
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests(&dests);
  // The destination points into the list, so all queries about it must come before cupsFreeDests.
  cups_dest_t* dest = cupsGetDest(wanted.c_str(), nullptr, count, dests);
  std::vector<MediaSize> media;
  if (dest) {
    // If the details cannot be had, the media list stays empty and the printer is reported as not
    // found.
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      const int n = std::min<int>(cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0), kMaxPapers);
      for (int i = 0; i < n; ++i) {
        cups_size_t size{};
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
          media.push_back(MediaSize{std::string(size.media, strnlen(size.media, sizeof size.media)), size.width,
                                    size.length, size.left, size.top});
      }
      cupsFreeDestInfo(info);
    }
  }
  cupsFreeDests(count, dests);
  return dest ? PrinterFromMedia(wanted, media) : nullptr;
}
#else
// Without CUPS, Find gives null for every name that is not registered.
std::shared_ptr<PrinterInfo> FindSystemPrinter(std::string_view) { return nullptr; }
#endif

std::string PrintJobPath(const PrinterInfo& printer, std::string_view documentName, int job) {
  std::string folder = printer.output;
  // The printer's own folder comes first, then the environment variable if it is not empty, then
  // "prints" in the configuration folder. An empty result means there is nowhere to write.
  if (folder.empty()) {
    if (const char* env = std::getenv("CELLFORGE_PRINT_DIR"); env && *env) {
      folder = env;
    } else {
      const std::string config = ConfigFolder();
      if (config.empty()) return {};
      folder = config + "/prints";
    }
  }
  // Only the last level is created, so the parent must exist. A name already there is accepted,
  // and a new folder is open to its owner alone.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // The document name is a job's title, never a path: separators and
  // control characters become "_", and it cannot climb out of the folder.
  std::string name = CutUtf8(documentName, 200);
  // Bytes from 0x80 up are left alone, which keeps UTF-8 titles intact. "../a" becomes ".._a" here
  // and "_a" once the leading dots are stripped.
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
  // Reached for an empty title and for one made only of dots and spaces, such as "..".
  if (name.empty()) name = "Cellforge";
  // Only the two spellings are recognised: "a.PDF" stays as it is, while "a.Pdf" becomes
  // "a.Pdf.pdf".
  const bool hasSuffix = name.size() > 4 && (name.compare(name.size() - 4, 4, ".pdf") == 0 ||
                                             name.compare(name.size() - 4, 4, ".PDF") == 0);
  const std::string path = folder + "/" + (hasSuffix ? name : name + ".pdf");
  return NextJobPath(path, job);
}

std::string NextJobPath(const std::string& firstPath, int job) {
  // The first job, and any number below it, takes the path unchanged; job 3 of "/out/a.pdf"
  // becomes "/out/a-3.pdf".
  if (job <= 1) return firstPath;
  const size_t slash = firstPath.find_last_of('/');
  const size_t dot = firstPath.find_last_of('.');
  // A dot counts only inside the file name and after its first character. In "/out.d/a" the dot
  // belongs to the folder, so job 2 is "/out.d/a-2".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? firstPath.substr(0, dot) : firstPath;
  const std::string extension = hasExtension ? firstPath.substr(dot) : std::string();
  return stem + "-" + std::to_string(job) + extension;
}

}  // namespace cf::gdi
