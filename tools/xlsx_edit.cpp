// xlsx-edit: opens a workbook into the workbook model, applies the editing
// operations read from standard input (one a line, fields separated by a TAB)
// and saves the result, so that the model's edits can be tried from outside.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package.h"
#include "model/drawing/image_file.h"
#include "model/drawing/shape_record.h"
#include "model/workbook/book.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"
#include "model/formula/cell_ref.h"
#include "model/worksheet/cell_value.h"
#include "model/worksheet/drawing_anchor.h"
#include "model/formula/formula_refs.h"
#include "model/worksheet/sheet.h"
#include "platform/image/image.h"
#include "tools/tool_support.h"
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
               "  add-picture SHEET CELL FILE [WIDTH HEIGHT]\n"
               "                                    a PNG, JPEG, GIF, BMP, TIFF, EMF or WMF picture\n"
               "                                    with its top-left corner at CELL; WIDTH and HEIGHT\n"
               "                                    in pixels, the picture's own size when left out\n"
               "                                    (PNG, JPEG and BMP only)\n"
               "  add-shape SHEET CELL KIND WIDTH HEIGHT [TEXT]\n"
               "                                    a preset shape (rect, ellipse, roundRect, ...),\n"
               "                                    carrying TEXT when given\n"
               "  add-line SHEET CELL WIDTH HEIGHT  a line from CELL's top-left corner to the point\n"
               "                                    WIDTH pixels right and HEIGHT pixels down\n"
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

// A field or line as a reason quotes it: between quotation marks, cut to
// its first 80 characters (a line may be 100 kB long).
constexpr size_t kQuotedCharacters = 80;

std::string Quoted(const std::string& text) {
  size_t characters = 0, end = 0;
  for (; end < text.size(); ++end) {
    // Count UTF-8 lead bytes, so that no character is cut in two.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && characters++ == kQuotedCharacters) break;
  }
  return "\"" + text.substr(0, end) + (end < text.size() ? "...\"" : "\"");
}

// The loaded sheet of that name, or null with the reason in `why`.
CXlsxSheetData* SheetNamed(CXlsxBookData& book, const std::string& name, Outcome& why) {
  CXlsxSheetData* sheet = book.GetSheetByName(cf::U16(name));
  if (!sheet) why = "no sheet named " + Quoted(name);
  return sheet;
}

// ---- Fields

// A cell such as "B7" (or "$B$7"): its 0-based column and row.
bool CellField(const std::string& text, int32_t& col, int32_t& row, Outcome& why) {
  int32_t c = -1, r = -1;
  if (text.find(':') != std::string::npos || !ParseCellRef(std::string_view(text), c, r) || c < 0 || r < 0) {
    why = Quoted(text) + " is no cell (a column's letters and a row number, such as B7)";
    return false;
  }
  col = c;
  row = r;
  return true;
}

// A row number from 1, as a user sees it: the 0-based row.
bool RowField(const std::string& text, int32_t& row, Outcome& why) {
  int32_t number = 0;
  if (!cf::ParseRowNumber(std::string_view(text), number)) {
    why = Quoted(text) + " is no row number (1 to 1048576)";
    return false;
  }
  row = number - 1;
  return true;
}

// Column letters "A" .. "XFD": the 0-based column.
bool ColumnField(const std::string& text, int32_t& col, Outcome& why) {
  if (!cf::ParseColumnLetters(cf::U16(text), col)) {
    why = Quoted(text) + " is no column (letters A to XFD)";
    return false;
  }
  return true;
}

// A whole number from `min` to `max`, `what` naming it in the reason.
bool NumberField(const std::string& text, const char* what, int32_t min, int32_t max, int32_t& value, Outcome& why) {
  if (!cf::ParseBoundedInt(std::string_view(text), min, max, value)) {
    why = std::string(what) + " " + Quoted(text) + " is no whole number from " + std::to_string(min) + " to " +
          std::to_string(max);
    return false;
  }
  return true;
}

// The reason of a model call that refused, or a fallback when it gave none.
Outcome Refused(const std::string& action, const char* reason) {
  return "cannot " + action + ": " + (reason && *reason ? reason : "the model refused it");
}

// ---- Sheets

// Why a sheet may not take the name: the rule it breaks, or a sheet that
// has it already (compared as sheet names compare, without case); empty
// when it may. `self` is the sheet being renamed, which may keep its name.
Outcome NameRefusal(const CXlsxBookData& book, const std::string& name, const CXlsxSheetData* self) {
  const std::u16string wide = cf::U16(name);
  if (const char* problem = SheetNameProblem(wide)) return problem;
  const CXlsxSheetData* holder = book.GetSheetByName(wide);
  if (holder && holder != self) return "the book has a sheet of that name";
  return {};
}

Outcome CopySheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  if (!sheet) return why;
  const std::string& name = line.fields[2];
  why = NameRefusal(book, name, nullptr);
  if (why.empty() && !book.AddSheet(std::u16string_view(cf::U16(name)), book.GetSheetIndex(sheet) + 1,
                                    std::u16string_view(cf::U16(line.fields[1]))))
    why = "the workbook model refused the copy";
  return why.empty() ? why : "cannot copy the sheet as " + Quoted(name) + ": " + why;
}

Outcome RenameSheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  if (!sheet) return why;
  const std::string& name = line.fields[2];
  why = NameRefusal(book, name, sheet);
  if (why.empty() && !book.RenameSheet(cf::U16(line.fields[1]), cf::U16(name)))
    why = "the workbook model refused the name";
  return why.empty() ? why : "cannot rename the sheet to " + Quoted(name) + ": " + why;
}

Outcome DeleteSheet(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  if (!sheet) return why;
  if (!book.DeleteSheets(book.GetSheetIndex(sheet), 1)) return "cannot delete the book's last visible sheet";
  return {};
}


// ---- Rows and columns

// Rows move cells and what refers to them; tables and charts follow in a
// second step, which the model keeps apart. A table that could not follow
// stops the line, as the book would no longer agree with itself.
Outcome ShiftTablesAfterRows(CXlsxSheetData& sheet, int32_t row, int32_t count) {
  std::vector<std::u16string> left;
  sheet.ShiftTables(row, count, &left);
  if (!left.empty()) return "the rows moved but a table could not follow: " + cf::U8(left.front());
  return {};
}

// The sheet, the position and the count of a row or column edit.
struct BandEdit {
  CXlsxSheetData* sheet = nullptr;
  int32_t at = 0;
  int32_t count = 0;
};

bool ReadBand(CXlsxBookData& book, const Line& line, bool rows, BandEdit& edit, Outcome& why) {
  edit.sheet = SheetNamed(book, line.fields[1], why);
  if (!edit.sheet) return false;
  if (rows ? !RowField(line.fields[2], edit.at, why) : !ColumnField(line.fields[2], edit.at, why)) return false;
  return NumberField(line.fields[3], "COUNT", 1, rows ? cf::kLastRow + 1 : cf::kLastColumn + 1, edit.count, why);
}

// Inserts or deletes the rows or columns the line names.
Outcome EditBand(CXlsxBookData& book, const Line& line, bool rows, bool insert) {
  Outcome why;
  BandEdit e;
  if (!ReadBand(book, line, rows, e, why)) return why;
  CXlsxSheetData& sheet = *e.sheet;
  const char* reason = nullptr;
  const int done = rows ? (insert ? sheet.InsertRows(e.at, e.count, &reason) : sheet.DeleteRows(e.at, e.count, 1, &reason))
                        : (insert ? sheet.InsertColumns(e.at, e.count, &reason)
                                  : sheet.DeleteColumns(e.at, e.count, 1, &reason));
  if (!done) return Refused(std::string(insert ? "insert" : "delete") + (rows ? " the rows" : " the columns"), reason);
  return rows ? ShiftTablesAfterRows(sheet, e.at, insert ? e.count : -e.count) : Outcome();
}

Outcome InsertRows(CXlsxBookData& book, const Line& line) { return EditBand(book, line, true, true); }
Outcome DeleteRows(CXlsxBookData& book, const Line& line) { return EditBand(book, line, true, false); }
Outcome InsertColumns(CXlsxBookData& book, const Line& line) { return EditBand(book, line, false, true); }
Outcome DeleteColumns(CXlsxBookData& book, const Line& line) { return EditBand(book, line, false, false); }

// ---- Cells

// The most a spreadsheet program holds in a cell: characters of a text,
// characters of a formula (without its "=").
constexpr size_t kMaxTextLength = 32767;
constexpr size_t kMaxFormulaLength = 8192;

// A formula ("=" first), else a number when the whole text reads as one,
// else a text.
CellValueRecord ValueOf(const std::string& text) {
  CellValueRecord record;
  double number = 0;
  if (!text.empty() && text[0] == '=') {
    record.type = CellValueRecord::kFormulaNumber;
    record.text = cf::U16(std::string_view(text).substr(1));
    record.noCachedResult = 1;  // a reader recalculates it
  } else if (cf::ParseDouble(std::string_view(text), number) && text.find_first_of(" \t\r\n") == std::string::npos) {
    record.type = CellValueRecord::kNumber;
    record.number = number;
  } else {
    record.type = CellValueRecord::kString;
    record.text = cf::U16(text);
  }
  return record;
}

// Why a value cannot go into a cell as a spreadsheet program would take
// it: a text or formula too long, a formula that does not read or names a
// sheet the book does not have. Empty when it can.
Outcome ValueRefusal(const CXlsxBookData& book, const CXlsxSheetData& sheet, const CellValueRecord& record) {
  if (record.type == CellValueRecord::kString) {
    if (record.text.size() > kMaxTextLength) return "the text is longer than 32,767 characters";
    return {};
  }
  if (record.type != CellValueRecord::kFormulaNumber) return {};
  if (record.text.size() > kMaxFormulaLength) return "the formula is longer than 8,192 characters";
  if (const char* problem = cf::FormulaSyntaxProblem(record.text)) return std::string("the formula does not read: ") + problem;
  CXlsxFormula formula;
  formula.Parse(record.text, book.GetSheetNameLookup(), sheet.GetSheetId());
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (!token.Has(FormulaRefToken::kSheet) || !token.Has(FormulaRefToken::kUnresolved)) continue;
    std::u16string prefix = record.text.substr(static_cast<size_t>(token.pos),
                                               static_cast<size_t>(token.prefixEnd - 1 - token.pos));
    if (!prefix.empty() && prefix.front() == u'[') continue;  // another workbook's sheet
    if (prefix.size() >= 2 && prefix.front() == u'\'' && prefix.back() == u'\'') {
      prefix = prefix.substr(1, prefix.size() - 2);
      for (size_t at = prefix.find(u"''"); at != std::u16string::npos; at = prefix.find(u"''", at + 1))
        prefix.erase(at, 1);
    }
    return "the formula names no sheet of the book: " + Quoted(cf::U8(prefix));
  }
  return {};
}

Outcome Set(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = SheetNamed(book, line.fields[1], why);
  int32_t col = 0, row = 0;
  if (!sheet || !CellField(line.fields[2], col, row, why)) return why;
  const CellValueRecord record = ValueOf(line.fields[3]);
  why = ValueRefusal(book, *sheet, record);
  if (!why.empty()) return "cannot set the cell: " + why;
  const char* reason = nullptr;
  if (!sheet->PutValue(col, row, record, &reason)) return Refused("set the cell", reason);
  return {};
}

Outcome Paste(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* source = SheetNamed(book, line.fields[1], why);
  if (!source) return why;
  int32_t col1 = -1, row1 = -1, col2 = -1, row2 = -1;
  if (!ParseRangeRef(std::string_view(line.fields[2]), col1, row1, col2, row2) || col1 < 0 || row1 < 0 ||
      col2 < 0 || row2 < 0 || !NormalizeRange(col1, row1, col2, row2))
    return Quoted(line.fields[2]) + " is no range of cells (such as A1:C3)";
  CXlsxSheetData* target = SheetNamed(book, line.fields[3], why);
  int32_t col = 0, row = 0;
  if (!target || !CellField(line.fields[4], col, row, why)) return why;
  const char* reason = nullptr;
  if (!source->Copy(col1, row1, col2 - col1 + 1, row2 - row1 + 1, &reason)) return Refused("copy the range", reason);
  if (!target->Paste(col, row, &reason)) return Refused("paste the range", reason);
  return {};
}

// ---- Drawing objects

// The anchors count a column at the default font's digit, 7 pixels, as the
// engine does without a font measure; a sheet without a default width then
// has columns of (2048 / 7 + 2048) / 256 = 9 characters.
constexpr int32_t kDigitWidth = 7;
constexpr double kFallbackColumnWidth = (2048 / kDigitWidth + 2048) / 256;
// The largest pixel size whose EMU fit a drawing's 32-bit numbers.
constexpr int32_t kMaxPixels = static_cast<int32_t>(std::numeric_limits<int32_t>::max() / cf::kEmuPerPixel);

// The object's size: WIDTH and HEIGHT from the fields at `at`, each from
// `min` pixels.
bool SizeFields(const Line& line, size_t at, int32_t min, int32_t& width, int32_t& height, Outcome& why) {
  return NumberField(line.fields[at], "WIDTH", min, kMaxPixels, width, why) &&
         NumberField(line.fields[at + 1], "HEIGHT", min, kMaxPixels, height, why);
}

// Reads the picture file as the sheet will store it, so that a file that
// cannot be stored is refused for its reason whether or not a size was
// given; without a size, the size is read from the stored picture's header
// (PNG and JPEG as they are, a bitmap through the PNG it becomes).
bool CheckPicture(const std::string& file, bool sized, int32_t& width, int32_t& height, Outcome& why) {
  PictureImage picture;
  const PictureLoadResult loaded = LoadPictureFile(cf::U16(file), picture);
  if (loaded != PictureLoadResult::kLoaded) {
    why = "cannot read the picture " + Quoted(file) + ": " +
          CXlsxSheetData::DrawingAddErrorText(CXlsxSheetData::PictureLoadError(loaded));
    return false;
  }
  if (sized) return true;
  uint32_t w = 0, h = 0;
  if (!cf::image::GetPixelSize(picture.bytes.data(), picture.bytes.size(), w, h) || w == 0 || h == 0 ||
      w > uint32_t{kMaxPixels} || h > uint32_t{kMaxPixels}) {
    why = "the size of the picture " + Quoted(file) + " cannot be read from its header; give WIDTH and HEIGHT";
    return false;
  }
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

// Anchors the record at the cell with the size and adds it to the sheet.
Outcome AddObject(CXlsxSheetData& sheet, int32_t col, int32_t row, int32_t width, int32_t height,
                  ShapeRecord& record) {
  cf::AnchorPixels at;
  at.width = width;
  at.height = height;
  if (!cf::ComputeDrawingAnchor(record, sheet, col, row, col, row, at, kDigitWidth, kFallbackColumnWidth))
    return "the object would run past the sheet's last column or row";
  record.cx = static_cast<int32_t>(width * cf::kEmuPerPixel);
  record.cy = static_cast<int32_t>(height * cf::kEmuPerPixel);
  CXlsxSheetData::DrawingAddError error = CXlsxSheetData::DrawingAddError::kNone;
  if (!sheet.AddDrawingObject(&record, &error))
    return std::string("cannot add the object: ") + CXlsxSheetData::DrawingAddErrorText(error);
  return {};
}

// The sheet and the cell of a drawing operation.
bool ObjectPlace(CXlsxBookData& book, const Line& line, CXlsxSheetData*& sheet, int32_t& col, int32_t& row,
                 Outcome& why) {
  sheet = SheetNamed(book, line.fields[1], why);
  return sheet && CellField(line.fields[2], col, row, why);
}

Outcome AddPicture(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = nullptr;
  int32_t col = 0, row = 0, width = 0, height = 0;
  if (!ObjectPlace(book, line, sheet, col, row, why)) return why;
  const std::string& file = line.fields[3];
  if (file.empty()) return "the picture has no file name";
  const bool sized = line.fields.size() == 6;
  if ((sized && !SizeFields(line, 4, 1, width, height, why)) || !CheckPicture(file, sized, width, height, why))
    return why;
  ShapeRecord record;
  record.kind = kShapeKindPicture;
  record.presetShape = ParsePresetShape(u"rect");
  record.path = cf::U16(file);
  return AddObject(*sheet, col, row, width, height, record);
}

Outcome AddShape(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = nullptr;
  int32_t col = 0, row = 0, width = 0, height = 0;
  if (!ObjectPlace(book, line, sheet, col, row, why)) return why;
  const std::u16string kind = cf::U16(line.fields[3]);
  const int geometry = kind.empty() ? 0 : ParsePresetShape(kind.c_str());
  if (geometry <= 0) return Quoted(line.fields[3]) + " is no preset shape name (such as rect, ellipse, roundRect)";
  if (!SizeFields(line, 4, 1, width, height, why)) return why;
  ShapeRecord record;
  record.kind = kShapeKindShape;
  record.presetShape = geometry;
  if (line.fields.size() == 7) {
    record.isTextBox = 1;
    record.textBody.defaultRun.text = cf::U16(line.fields[6]);
    record.textBody.defaultRun.size = 1100;  // 11 points, the default font's size
  }
  return AddObject(*sheet, col, row, width, height, record);
}

Outcome AddLine(CXlsxBookData& book, const Line& line) {
  Outcome why;
  CXlsxSheetData* sheet = nullptr;
  int32_t col = 0, row = 0, width = 0, height = 0;
  if (!ObjectPlace(book, line, sheet, col, row, why) || !SizeFields(line, 3, 0, width, height, why)) return why;
  if (width == 0 && height == 0) return "a line needs a WIDTH or a HEIGHT above 0";
  ShapeRecord record;
  record.kind = kShapeKindShape;
  record.presetShape = ParsePresetShape(u"line");
  record.noFill = 1;  // a line encloses nothing
  return AddObject(*sheet, col, row, width, height, record);
}

// ---- The table of operations

struct Operation {
  const char* name;
  size_t fields;    // after the name
  size_t optional;  // trailing fields given all together or not at all
  Outcome (*apply)(CXlsxBookData& book, const Line& line);
};

const Operation kOperations[] = {
    {"insert-rows", 3, 0, InsertRows},
    {"delete-rows", 3, 0, DeleteRows},
    {"insert-columns", 3, 0, InsertColumns},
    {"delete-columns", 3, 0, DeleteColumns},
    {"copy-sheet", 2, 0, CopySheet},
    {"rename-sheet", 2, 0, RenameSheet},
    {"delete-sheet", 1, 0, DeleteSheet},
    {"set", 3, 0, Set},
    {"paste", 4, 0, Paste},
    {"add-picture", 3, 2, AddPicture},
    {"add-shape", 5, 1, AddShape},
    {"add-line", 4, 0, AddLine},
};

// The line split at spaces instead: its fields when that gives an
// operation with a count of fields it takes.
bool SeparatedBySpaces(const std::string& text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (const Operation& op : kOperations) {
    if (words.empty() || words[0] != op.name) continue;
    const size_t given = words.size() - 1;
    // A text at the end may hold spaces of its own.
    return given >= op.fields;
  }
  return false;
}

constexpr char kTabsNotSpaces[] = "fields are separated by TABs, not spaces: ";

Outcome Apply(CXlsxBookData& book, const Line& line, const std::string& text) {
  for (const Operation& op : kOperations) {
    if (line.fields[0] != op.name) continue;
    const size_t given = line.fields.size() - 1;
    if (given != op.fields && (op.optional == 0 || given != op.fields + op.optional)) {
      if (line.fields.size() == 1 && SeparatedBySpaces(text)) return kTabsNotSpaces + Quoted(text);
      std::string counts = std::to_string(op.fields);
      if (op.optional) counts += " or " + std::to_string(op.fields + op.optional);
      return std::string(op.name) + " takes " + counts + " fields, not " + std::to_string(given);
    }
    return op.apply(book, line);
  }
  if (line.fields.size() == 1 && SeparatedBySpaces(text)) return kTabsNotSpaces + Quoted(text);
  return "unknown operation " + Quoted(line.fields[0]);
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
  cf::tools::PasswordFromEnvironment(password);
  if (const char* option = cf::tools::UnknownOption(at, argc, argv))
    return UsageError((std::string("unknown option ") + option).c_str());
  if (argc - at != 2) return UsageError("expected IN OUT");
  const char* in = argv[at];
  const char* out = argv[at + 1];

  CXlsxZip zip;
  if (!cf::tools::OpenInput("xlsx-edit", zip, in, password)) return 1;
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
    const Outcome why = Apply(book, line, text);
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
