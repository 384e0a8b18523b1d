// xlsx-edit: opens a workbook into the workbook model, applies the editing
// operations read from standard input (one a line, fields separated by a TAB)
// and saves the result, so that the model's edits can be tried from outside.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/cell_ref.h"
#include "model/worksheet/sheet.h"
#include "platform/crypto/crypto.h"
#include "platform/win/text.h"

namespace {

// ============================================================ Usage

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: xlsx-edit [--password TEXT] IN OUT < OPERATIONS\n"
               "       xlsx-edit --help\n"
               "\n"
               "Opens IN into the workbook model, applies the operations read from standard\n"
               "input and saves OUT. One operation a line, its fields separated by a TAB;\n"
               "empty lines and lines beginning with # are skipped. Rows are numbered from\n"
               "1 and columns are letters, as a user sees them.\n"
               "\n"
               "  insert-rows SHEET ROW COUNT       COUNT rows inserted before ROW\n"
               "  delete-rows SHEET ROW COUNT       COUNT rows deleted from ROW on\n"
               "  insert-columns SHEET COL COUNT    COUNT columns inserted before COL\n"
               "  delete-columns SHEET COL COUNT    COUNT columns deleted from COL on\n"
               "  copy-sheet SHEET NEWNAME          a copy of SHEET, placed right after it\n"
               "  rename-sheet SHEET NEWNAME\n"
               "  delete-sheet SHEET\n"
               "  set SHEET CELL VALUE              a number, a text, or a formula beginning with =\n"
               "  paste SHEET RANGE TOSHEET TOCELL  RANGE copied with its top-left corner at TOCELL;\n"
               "                                    relative references move as a spreadsheet\n"
               "                                    program moves them\n"
               "\n"
               "Row inserts and deletes also move the sheet's tables and the charts that\n"
               "refer to the rows, as a spreadsheet program does.\n"
               "\n"
               "A line that cannot be applied stops the tool with its line number and the\n"
               "reason (exit status 1) and OUT is not written. An encrypted IN needs its\n"
               "password: --password TEXT or the environment variable CELLFORGE_PASSWORD.\n");
}

int UsageError(const char* what) {
  std::fprintf(stderr, "xlsx-edit: %s\n\n", what);
  PrintUsage(stderr);
  return 1;
}

// ============================================================ Operations

// One parsed line: its fields, and where a failure is reported.
struct Line {
  int number = 0;
  std::vector<std::string> fields;
};

// Why an operation failed, or empty on success.
using Outcome = std::string;

std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The loaded sheet of that name, or null with the reason in `why`.
CXlsxSheetData* SheetNamed(CXlsxBookData& book, const std::string& name, Outcome& why) {
  CXlsxSheetData* sheet = book.GetSheetByName(cf::U16(name));
  if (!sheet) why = "no sheet named \"" + name + "\"";
  return sheet;
}

Outcome CopySheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  if (!sheet) return why;
  const std::u16string source = cf::U16(line.fields[1]);
  const std::u16string name = cf::U16(line.fields[2]);
  if (!book.AddSheet(std::u16string_view(name), book.GetSheetIndex(sheet) + 1, std::u16string_view(source)))
    return "cannot copy the sheet as \"" + line.fields[2] + "\" (an invalid or taken name?)";
  return {};
}

Outcome RenameSheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  if (!SheetNamed(book, line.fields[1], why)) return why;
  if (!book.RenameSheet(cf::U16(line.fields[1]), cf::U16(line.fields[2])))
    return "cannot rename the sheet to \"" + line.fields[2] + "\" (an invalid or taken name?)";
  return {};
}

Outcome DeleteSheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  if (!sheet) return why;
  if (!book.DeleteSheets(book.GetSheetIndex(sheet), 1)) return "cannot delete the book's last visible sheet";
  return {};
}

struct Operation {
  const char* name;
  size_t fields;  // the name included
  Outcome (*apply)(CXlsxBookData& book, const Line& line);
};

const Operation kOperations[] = {
    {"copy-sheet", 3, CopySheet},
    {"rename-sheet", 3, RenameSheet},
    {"delete-sheet", 2, DeleteSheet},
};

Outcome Apply(CXlsxBookData& book, const Line& line) {
  for (const Operation& op : kOperations) {
    if (line.fields[0] != op.name) continue;
    if (line.fields.size() != op.fields)
      return std::string(op.name) + " takes " + std::to_string(op.fields - 1) + " fields, not " +
             std::to_string(line.fields.size() - 1);
    return op.apply(book, line);
  }
  return "unknown operation \"" + line.fields[0] + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return UsageError("no arguments");
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  std::optional<std::u16string> password;
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--password") == 0) {
    if (at + 1 >= argc) return UsageError("--password needs a value");
    password = cf::U16(argv[at + 1]);
    at += 2;
  }
  if (!password) {
    if (const char* fromEnvironment = std::getenv("CELLFORGE_PASSWORD")) password = cf::U16(fromEnvironment);
  }
  if (argc - at != 2 || argv[at][0] == '-') return UsageError("expected IN OUT");
  const char* in = argv[at];
  const char* out = argv[at + 1];

  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  const int opened = zip.Open(cf::U16(in), password ? password->c_str() : nullptr);
  if (password) {
    cf::Wipe(password->data(), password->size() * sizeof(char16_t));
    password.reset();
  }
  if (!opened) {
    std::fprintf(stderr, "xlsx-edit: cannot open %s: %s\n", in, zip.LastErrorText());
    return 1;
  }
  CXlsxBookData book;
  if (!book.Load(zip)) {
    std::fprintf(stderr, "xlsx-edit: cannot open %s: %s\n", in, book.LastErrorText());
    return 1;
  }

  std::string text;
  Line line;
  while (std::getline(std::cin, text)) {
    ++line.number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    line.fields = SplitTabs(text);
    const Outcome why = Apply(book, line);
    if (!why.empty()) {
      std::fprintf(stderr, "xlsx-edit: line %d: %s\n", line.number, why.c_str());
      return 1;
    }
  }
  if (!book.Save()) {
    std::fprintf(stderr, "xlsx-edit: cannot save %s: the workbook model could not be written back\n", out);
    return 1;
  }
  if (!zip.Save(cf::U16(out))) {
    std::fprintf(stderr, "xlsx-edit: cannot save %s: %s\n", out, zip.LastErrorText());
    return 1;
  }
  return 0;
}
