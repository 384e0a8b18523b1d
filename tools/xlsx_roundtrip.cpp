// xlsx-roundtrip: opens a package through the package layer, or through the
// workbook model as the report engine opens a template, and saves it again;
// or writes a new package.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"
#include "tools/tool_support.h"

namespace {

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: xlsx-roundtrip [--password TEXT] IN OUT          open IN and save it as OUT\n"
               "       xlsx-roundtrip [--password TEXT] --model IN OUT  the same through the workbook model\n"
               "       xlsx-roundtrip [--password TEXT] [--model] --rewrite IN OUT\n"
               "                                                        the same with every worksheet read into its\n"
               "                                                        element tree, marked changed and written anew\n"
               "       xlsx-roundtrip [--model] --new OUT               save a new workbook of one sheet \"Sheet1\" as OUT\n"
               "       xlsx-roundtrip --help                            this text\n"
               "\n"
               "With --model, IN is opened into the workbook model as the report engine\n"
               "opens a template (every sheet read, template variables collected) and the\n"
               "model is written back before OUT is saved: parts it changed are written\n"
               "anew, the others are saved as they were.\n"
               "\n"
               "IN is opened with the options the report engine uses (streamed worksheets\n"
               "and shared strings, parts saved from the text writer). An encrypted IN\n"
               "needs its password: --password TEXT, or the environment variable\n"
               "CELLFORGE_PASSWORD (which keeps it out of the process list); an empty\n"
               "password is a password too. OUT is then a plain package readable by its\n"
               "owner alone (mode 0600). Saving over an existing OUT keeps its permission\n"
               "bits; a read-only OUT is refused.\n"
               "\n"
               "Exit status 0 on success, 1 with a one-line error otherwise.\n");
}

// Returns 1 so that a caller in main can report and leave in one statement. The message and the
// usage text go to stderr, while --help prints the same text to stdout and counts as success.
int UsageError(const char* what) {
  std::fprintf(stderr, "xlsx-roundtrip: %s\n\n", what);
  PrintUsage(stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return UsageError("no arguments");
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  // Only two exact shapes make a new workbook: "--new OUT" and "--model --new OUT". The second
  // behaves like the first, since this branch goes through the model either way.
  const bool isNew = (argc == 3 && std::strcmp(argv[1], "--new") == 0) ||
                     (argc == 4 && std::strcmp(argv[1], "--model") == 0 && std::strcmp(argv[2], "--new") == 0);
  if (isNew) {
    // A new workbook as a spreadsheet program makes one, and as the engine
    // creates one: the package's skeleton, then a sheet "Sheet1" (a
    // workbook without a sheet is not valid).
    const char* out = argv[argc - 1];
    CXlsxBookData book;
    // The order matters and the chain stops at the first failure: the package must exist before
    // the model loads from it, and the sheet must be added before the model is written back. OUT
    // itself is not written until zip.Save below.
    if (!zip.CreateNew() || !book.Load(zip) || !book.AddSheet(std::nullopt, -1, std::nullopt) || !book.Save()) {
      std::fprintf(stderr, "xlsx-roundtrip: cannot make a new workbook: %s\n", book.LastErrorText());
      return 1;
    }
    if (!zip.Save(cf::U16(out))) {
      std::fprintf(stderr, "xlsx-roundtrip: cannot write %s: %s\n", out, zip.LastErrorText());
      return 1;
    }
    return 0;
  }

  // Unset means no password was given, which differs from an empty one: --password "" sets it to
  // an empty string.
  std::optional<std::u16string> password;
  bool model = false, rewrite = false;
  int at = 1;
  // Options may come in any order, each at most once. A repeated option or any other word ends the
  // loop with at on it. For "--model --rewrite a b", argc is 5 and at stops at 3, leaving two
  // names.
  for (; at < argc; ++at) {
    if (std::strcmp(argv[at], "--password") == 0 && !password) {
      if (at + 1 >= argc) return UsageError("--password needs a value");
      // The next argument is taken as the password whatever it looks like, even if it starts with
      // "--".
      password = cf::U16(argv[++at]);
    } else if (std::strcmp(argv[at], "--model") == 0 && !model) {
      model = true;
    } else if (std::strcmp(argv[at], "--rewrite") == 0 && !rewrite) {
      rewrite = true;
    } else {
      break;
    }
  }
  cf::tools::PasswordFromEnvironment(password);
  // Checked before the count, so that a mistyped option is named instead of being reported as a
  // wrong number of files. The temporary string lives until UsageError returns.
  if (const char* option = cf::tools::UnknownOption(at, argc, argv))
    return UsageError((std::string("unknown option ") + option).c_str());
  if (argc - at != 2) return UsageError("expected IN OUT");
  const char* in = argv[at];
  const char* out = argv[at + 1];

  if (!cf::tools::OpenInput("xlsx-roundtrip", zip, in, password)) return 1;
  CXlsxBookData book;
  if (model) {
    if (!book.Load(zip)) {
      std::fprintf(stderr, "xlsx-roundtrip: cannot open %s: %s\n", in, book.LastErrorText());
      return 1;
    }
    // Without --rewrite the condition fails at once and no sheet is marked. Marking has to come
    // before book.Save, which writes the changed parts; sheets that yield no worksheet are
    // skipped.
    for (int i = 0; rewrite && i < book.GetSheetCount(); ++i) {
      CXlsxSheetData* sheet = book.GetSheet(i);
      if (sheet && sheet->GetWorksheet()) sheet->GetWorksheet()->SetDirty();
    }
    if (!book.Save()) {
      std::fprintf(stderr, "xlsx-roundtrip: cannot save %s: the workbook model could not be written back\n", out);
      return 1;
    }
  }
  std::string failure;
  // With --model the loop above has done this work, so this path serves the package layer alone. A
  // negative result means failure; the colon is printed only when there is a reason to follow it.
  if (!model && rewrite && cf::RewriteWorksheets(zip, &failure) < 0) {
    std::fprintf(stderr, "xlsx-roundtrip: cannot rewrite the worksheets of %s%s%s\n", in, failure.empty() ? "" : ": ",
                 failure.c_str());
    return 1;
  }
  // Every earlier failure returns before this point, so OUT is saved only after all requested
  // changes have succeeded.
  if (!zip.Save(cf::U16(out))) {
    std::fprintf(stderr, "xlsx-roundtrip: cannot save %s: %s\n", out, zip.LastErrorText());
    return 1;
  }
  return 0;
}
