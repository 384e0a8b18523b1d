// Helpers of the workbook model tests: small workbook files written from XML
// texts, a book opened from a file as the engine opens a template and saved
// again, the parts of a saved file, and the readers that check saved files
// independently (openpyxl, LibreOffice).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "tests/support/test_support.h"

namespace cf::test {

using PartList = std::vector<std::pair<std::string, std::string>>;

constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A relationships part holding `body`, and one relationship of a standard
// type ("worksheet", "drawing", ...) for it.
std::string RelsXml(const std::string& body);
std::string RelXml(const std::string& id, const std::string& type, const std::string& target);

// A worksheet part: `sheetData` goes inside <sheetData>, `after` behind it.
std::string WorksheetXml(const std::string& sheetData, const std::string& after = "");

// A workbook file: the parts of a new workbook with the sheets (name and
// worksheet XML, as xl/worksheets/sheet<n>.xml with sheetId n), then
// `parts` added or put in place of a part of that name, and `removed` left
// out. `workbookExtra` goes into the workbook part after <sheets>. True
// when written.
bool WriteBook(const std::string& path, const PartList& sheets, const PartList& parts = {},
               const std::vector<std::string>& removed = {}, const std::string& workbookExtra = "");
// The same package built in memory (not saved; the parts hold DOMs only).
bool BuildBook(CXlsxZip& zip, const PartList& sheets, const PartList& parts = {},
               const std::vector<std::string>& removed = {}, const std::string& workbookExtra = "");

// A shared-strings part of the texts.
std::string SharedStringsXml(const std::vector<std::string>& texts);
// A text box anchored over B2:D5 whose paragraphs hold the runs (one run of
// each text).
std::string TextBoxAnchorXml(int id, const std::vector<std::vector<std::string>>& paragraphs);
// A drawing part of the anchors.
std::string DrawingXml(const std::string& anchors);
// A book of one sheet "Vars": the rows, the shared strings, styles, and a
// drawing of the anchors unless they are empty.
bool WriteVariableBook(const std::string& path, const std::string& rows, const std::vector<std::string>& strings,
                       const std::string& anchors = "");

// Copies the file with every `from` in the text of `part` replaced by `to`.
bool CopyWithReplacement(const std::string& source, const std::string& target, const std::string& part,
                         const std::string& from, const std::string& to);

// A book opened as the engine opens a template (streamed parts, parts
// saved from the text writer).
struct OpenedBook {
  CXlsxZip zip;
  CXlsxBookData book;

  bool Open(const std::string& path);
  // The model written back, then the package saved.
  bool SaveTo(const std::string& path);
  CXlsxSheetData* Sheet(const std::string& name);
};

// A book of one sheet, written from its worksheet XML and `parts` into a
// scratch folder and opened as OpenedBook does; Save writes it back under
// another name.
struct OneSheetBook {
  ScratchDir scratch;
  OpenedBook opened;
  CXlsxSheetData* sheet = nullptr;

  bool Open(const std::string& name, const std::string& worksheet, const PartList& parts = {});
  CT_sheetData* Data() const { return sheet->GetWorksheet()->m_sheetData; }
  // The saved file's path, empty when the save failed.
  std::string Save(const std::string& file);
};

// The text of a part of a file (a non-XML part's bytes); "<missing>" when
// the file has no such part.
std::string PartOf(const std::string& path, const std::string& part);
// The names of the parts of a file, sorted.
std::vector<std::string> PartNames(const std::string& path);
// The parts whose content differs between two files, with those only one of
// them has; "<unreadable>" when a file cannot be opened.
std::vector<std::string> DifferingParts(const std::string& a, const std::string& b);

// The output of a script that prints "== <file>" before the lines of each
// file: the lines (each ending in a newline) by file.
std::map<std::string, std::string> LinesByFile(const std::string& output);

// The cells of every worksheet of each file as openpyxl reads them: one line
// "sheet!A1=value" per cell (formulas as their text); "!! reason" when
// openpyxl cannot read the file. One run of openpyxl for all the files.
std::map<std::string, std::string> OpenpyxlCells(const std::vector<std::string>& paths);
// The tables of each file as openpyxl reads them, the same way: one line
// "sheet!name=ref filter=ref" per table (the filter empty without one).
std::map<std::string, std::string> OpenpyxlTables(const std::vector<std::string>& paths);

// Runs Python lines with `wb` the file as openpyxl loads it and `ws` its
// first sheet; their output.
std::string OpenpyxlRun(const std::string& path, const std::string& lines);

// LibreOffice converts each file to CSV, every sheet, recalculating every
// formula on load. Result: file -> sheet name -> CSV text. kNoLibreOffice
// when it is not installed, kFailed when the conversion fails (a message
// either way). Files must have distinct names.
Conversion LibreOfficeSheets(const std::vector<std::string>& files, const std::string& scratch,
                             std::map<std::string, std::map<std::string, std::string>>& out, std::string* message);

// LibreOffice loads each file, recalculating every formula, and saves it as
// an .xlsx of its own: file -> the saved file, whose cached values are what
// LibreOffice computed and whose other formulas are written as LibreOffice
// read them. One run for all the files, with the same conditions as
// LibreOfficeSheets.
Conversion LibreOfficeResaved(const std::vector<std::string>& files, const std::string& scratch,
                              std::map<std::string, std::string>& out, std::string* message);

// The package checker's problem lines per file name (without folder).
std::map<std::string, std::multiset<std::string>> CheckerProblems(const std::string& output);

// The UTF-8 form of a wide text, for messages.
std::string Narrow(std::u16string_view text);

}  // namespace cf::test
