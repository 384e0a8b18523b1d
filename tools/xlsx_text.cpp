// xlsx-text: prints the display text of every non-empty cell of a workbook,
// or of one of its sheets, as the preview will show it: the cells read
// through the report engine's read side, each under its number format.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "foundation/package.h"
#include "model/formula/cell_ref.h"
#include "platform/com/bstr.h"
#include "platform/win/text.h"
#include "render/format/display_text.h"

namespace {

constexpr const char* kTool = "xlsx-text";
// Texts longer than this are cut (a spreadsheet program keeps 32,767
// characters in a cell).
constexpr INT kTextUnits = 1 << 20;
constexpr INT kCodeUnits = 1 << 16;

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: xlsx-text IN [SHEET]   print the display text of every non-empty cell\n"
               "       xlsx-text --help       this text\n"
               "\n"
               "Each cell is one line: the sheet's name, the cell's reference and its text\n"
               "under its number format, separated by TABs, as the preview shows them.\n"
               "With SHEET, only that sheet's cells. Line breaks, TABs and other control\n"
               "characters in a text are written \\n, \\r, \\t and \\xHH. A cell whose number\n"
               "format cannot be read shows its value in the General form, and a line on\n"
               "standard error says so. Logical values read as 1 and 0.\n"
               "\n"
               "Exit status 0 on success, 1 with a one-line error otherwise.\n");
}

int UsageError(const char* what) {
  std::fprintf(stderr, "%s: %s\n\n", kTool, what);
  PrintUsage(stderr);
  return 1;
}

// The text as one field of a line: UTF-8 with control characters escaped.
std::string Field(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  const auto flush = [&](size_t end) {
    if (end > start) out += cf::U8(text.substr(start, end - start));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c != 0x7F) continue;
    flush(i);
    start = i + 1;
    if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  flush(text.size());
  return out;
}

// Why IN cannot be read: the package layer says why; a package that opens
// there but not in the engine is no workbook the engine reads.
int CannotOpen(const char* in) {
  CXlsxZip zip;
  const char* reason = "not a workbook the report engine can read";
  if (!zip.Open(cf::U16(in), nullptr)) reason = zip.LastErrorText();
  std::fprintf(stderr, "%s: cannot open %s: %s\n", kTool, in, reason);
  return 1;
}

class SheetPrinter {
 public:
  explicit SheetPrinter(CXlsObject& engine) : m_engine(engine), m_text(kTextUnits), m_code(kCodeUnits) {}

  // Prints every non-empty cell of the current sheet; false when the read
  // side failed.
  bool Print(std::u16string_view sheetName);

 private:
  // The number format code of a cell format; false when it cannot be read.
  bool CodeOf(INT xfno, std::u16string& code, INT& formatId);

  CXlsObject& m_engine;
  cf::format::DisplayTextFormatter m_formatter;
  cf::format::DisplayText m_shown;
  std::vector<WCHAR> m_text;
  std::vector<WCHAR> m_code;
};

bool SheetPrinter::CodeOf(INT xfno, std::u16string& code, INT& formatId) {
  code.clear();
  formatId = -1;
  CellAttrInfo attr;
  if (m_engine.GetAttr(xfno, &attr) != S_OK) return false;
  formatId = attr.numberFormat;
  // A code is copied whole or not at all: the mark stays when it was not.
  m_code[0] = 0xFFFF;
  if (m_engine.GetFormat(formatId, m_code.data(), kCodeUnits) != S_OK || m_code[0] == 0xFFFF) return false;
  code.assign(m_code.data());
  // Only General has no code; any other number without one is unknown.
  return !code.empty() || formatId == 0;
}

bool SheetPrinter::Print(std::u16string_view sheetName) {
  const std::string sheet = Field(sheetName);
  std::u16string code;
  for (INT offset = 0;; ++offset) {
    INT x = 0, y = 0, xfno = 0, type = 0, more = 0;
    double number = 0;
    LONG integer = 0;
    m_text[0] = 0;
    if (m_engine.GetReadBin(&x, &y, &xfno, m_text.data(), kTextUnits, &type, &number, &integer, offset, &more) !=
        S_OK)
      return false;
    if (more < 0) return true;
    cf::format::CellValue value;
    if (type == 1) {
      value = cf::format::CellValue::Text(std::u16string_view(m_text.data()));
    } else if (type == 2) {
      value = cf::format::CellValue::Number(number);
    } else if (type == 3) {
      value = cf::format::CellValue::Number(integer);
    } else {
      continue;  // no value
    }
    const CellRefText ref(x, y);
    INT formatId = -1;
    if (!CodeOf(xfno, code, formatId)) {
      std::fprintf(stderr, "%s: %s!%s: the number format %d cannot be read; the value is shown in the General form\n",
                   kTool, sheet.c_str(), ref.c_str(), static_cast<int>(formatId));
      code.clear();
    }
    if (type == 1 && value.text.size() == static_cast<size_t>(kTextUnits - 1))
      std::fprintf(stderr, "%s: %s!%s: the text is longer than %d characters and is cut\n", kTool, sheet.c_str(),
                   ref.c_str(), kTextUnits - 1);
    m_formatter.Format(value, code, m_shown);
    std::printf("%s\t%s\t%s\n", sheet.c_str(), ref.c_str(), Field(m_shown.text).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0) {
      const std::string what = std::string("unknown option ") + argv[i];
      return UsageError(what.c_str());
    }
  }
  if (argc < 2) return UsageError("no workbook named");
  if (argc > 3) return UsageError("too many arguments");
  const char* in = argv[1];
  struct stat info {};
  if (stat(in, &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "%s: cannot open %s: it is a folder, not a workbook\n", kTool, in);
    return 1;
  }

  const auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (engine->ReadBook(cf::U16(in).c_str(), nullptr) != S_OK) return CannotOpen(in);

  std::vector<INT> sheets;
  if (argc == 3) {
    INT number = -1;
    if (engine->GetSheetNo(cf::U16(argv[2]).c_str(), &number) != S_OK) {
      std::fprintf(stderr, "%s: %s has no sheet named %s\n", kTool, in, argv[2]);
      return 1;
    }
    sheets.push_back(number);
  } else {
    for (INT n = 0;; ++n) {
      cf::Bstr name;
      if (engine->GetSheetName(n, name.Put()) != S_OK) break;
      sheets.push_back(n);
    }
  }
  SheetPrinter printer(*engine.Get());
  for (const INT n : sheets) {
    cf::Bstr name;
    if (engine->GetSheetName(n, name.Put()) != S_OK) break;
    // A sheet without a worksheet (a chart sheet) holds no cells.
    if (engine->SheetNo(n) != S_OK) continue;
    if (!printer.Print(name.View())) {
      std::fprintf(stderr, "%s: %s: the cells of sheet %d cannot be read\n", kTool, in, static_cast<int>(n) + 1);
      return 1;
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the output\n", kTool);
    return 1;
  }
  engine->CloseBook(0);
  return 0;
}
