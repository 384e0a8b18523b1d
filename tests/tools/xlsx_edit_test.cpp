// The xlsx-edit tool as a user drives it: operation lines on standard input
// applied to a small book with formulas on the edited sheet and on others,
// names, merges, a hyperlink and a table, and to corpus workbooks. Every
// output passes the package checker and openpyxl; LibreOffice recalculates
// the edited books to the values a spreadsheet program gives for the same
// edits. Pictures, shapes and lines land where their pixel sizes say. A line
// that cannot be applied names itself and its reason, and nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::Quote;
using cf::test::WorksheetXml;

// status is what RunCommand answers: the tool's exit code, or -1 when it did not exit by itself.
// output holds both of its streams, so a test can demand that a successful edit prints nothing.
struct ToolRun {
  int status;
  std::string output;
};

// Runs the tool on IN and OUT with the operation lines as its standard input.
ToolRun Edit(const std::string& in, const std::string& out, const std::string& operations,
             const cf::test::ScratchDir& dir) {
  // The counter gives each run a script file of its own, ops1.txt, ops2.txt and so on, so several
  // runs can share one scratch folder.
  static int runs = 0;
  const std::string script = dir.File("ops" + std::to_string(++runs) + ".txt");
  EXPECT_TRUE(cf::WriteFileAtomic(script, operations));
  ToolRun run;
  run.status = cf::test::RunCommand(
      Quote(CELLFORGE_EDIT_TOOL) + " " + Quote(in) + " " + Quote(out) + " < " + Quote(script), &run.output);
  return run;
}

// Operation lines from fields: TAB between fields, one line each.
std::string Ops(const std::vector<std::vector<std::string>>& lines) {
  std::string text;
  for (const auto& fields : lines) {
    // The fields set, Data, A1 and 1 become one line with three TABs. Nothing is escaped: a field
    // holding a TAB would count as two. An empty last field still leaves its TAB, which is how the
    // empty sheet name is given to rename-sheet.
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
    text += "\n";
  }
  return text;
}

// ------------------------------------------------------------ Pictures made here

// A PNG of one colour, written with zlib alone.
std::string SolidPng(uint32_t width, uint32_t height) {
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    // A chunk is length, type, data and checksum. The length counts the data alone while the
    // checksum covers type and data, which is why the two are joined first.
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
  };
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (uint32_t x = 0; x < width; ++x) raw += std::string("\x20\x80\xE0", 3);
  }
  // compressBound gives the largest size the packed data can have. compress then puts the real
  // length in size, and the cut below keeps leftover zeros out of the IDAT chunk.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(size);
  // The explicit length 5 keeps the three zero bytes at the end of the IHDR data, which a plain
  // literal would drop. Before them stand bit depth 8 and colour type 2, plain RGB.
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\0\0\0", 5)) +
         chunk("IDAT", packed) + chunk("IEND", "");
}

// ------------------------------------------------------------ The fixture

std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }
std::string Num(const std::string& ref, int v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; }
// The formula is written without a stored value, so a number seen for it later was calculated by
// the program that read the book.
std::string Fx(const std::string& ref, const std::string& f) { return "<c r=\"" + ref + "\"><f>" + f + "</f></c>"; }
std::string Text(const std::string& ref, const std::string& t) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}

// Data: 1..10 in A1:A10, formulas in B1:B3, merged D2:E3, a link on D5.
std::string DataSheet() {
  // Over 1 to 10 these give 55, 10 and 6. The mix of a range, a relative and an absolute reference
  // lets the copy and paste cases tell which references move.
  const char* formulas[] = {"SUM(A1:A10)", "A5*2", "$A$5+1"};
  std::string rows;
  for (int r = 1; r <= 10; ++r) {
    const std::string n = std::to_string(r);
    rows += Row(r, Num("A" + n, r) + (r <= 3 ? Fx("B" + n, formulas[r - 1]) : ""));
  }
  return WorksheetXml(rows,
                      "<mergeCells count=\"1\"><mergeCell ref=\"D2:E3\"/></mergeCells><hyperlinks><hyperlink "
                      "ref=\"D5\" location=\"Calc!A1\" display=\"go\"/></hyperlinks>");
}

// Calc: formulas over Data (one through a name) and over Tbl.
std::string CalcSheet() {
  // One formula a row in column A, so that the sheet's CSV has one result a line. The third
  // reaches Data through the defined name, the fourth reads the table's first column, and the last
  // depends on another formula.
  const char* formulas[] = {"SUM(Data!A1:A10)", "Data!A5", "SUM(DataAll)", "SUM(Tbl!B3:B5)", "Data!B2"};
  std::string rows;
  for (int r = 1; r <= 5; ++r) rows += Row(r, Fx("A" + std::to_string(r), formulas[r - 1]));
  return WorksheetXml(rows);
}

// Tbl: table T1 on B2:D5 (columns x, y, z) over 1..9.
std::string TblSheet() {
  // These texts have to equal the column names in the table part that WriteFixture writes; a table
  // whose header cells differ counts as damaged.
  std::string rows = Row(2, Text("B2", "x") + Text("C2", "y") + Text("D2", "z"));
  for (int r = 3; r <= 5; ++r) {
    const std::string n = std::to_string(r);
    // Row 3 starts at 1, row 4 at 4 and row 5 at 7, so column B holds 1, 4 and 7, the 12 that
    // Calc!A4 expects.
    const int first = (r - 3) * 3 + 1;
    rows += Row(r, Num("B" + n, first) + Num("C" + n, first + 1) + Num("D" + n, first + 2));
  }
  return WorksheetXml(rows, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>");
}

bool WriteFixture(const std::string& path) {
  const std::string table =
      "<table xmlns=\"" + std::string(cf::test::kMainNs) +
      "\" id=\"1\" name=\"T1\" displayName=\"T1\" ref=\"B2:D5\"><autoFilter ref=\"B2:D5\"/><tableColumns count=\"3\">"
      "<tableColumn id=\"1\" name=\"x\"/><tableColumn id=\"2\" name=\"y\"/><tableColumn id=\"3\" name=\"z\"/>"
      "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
  // The relationships are those of sheet3.xml, so Tbl has to stay third in the list. rId1 ties the
  // tablePart of TblSheet to table1.xml. The defined name is absolute, as a relative one would
  // depend on the cell that uses it.
  return cf::test::WriteBook(
      path, {{"Data", DataSheet()}, {"Calc", CalcSheet()}, {"Tbl", TblSheet()}},
      {{"xl/worksheets/_rels/sheet3.xml.rels",
        cf::test::RelsXml(cf::test::RelXml("rId1", "table", "../tables/table1.xml"))},
       {"xl/tables/table1.xml", table}},
      {}, "<definedNames><definedName name=\"DataAll\">Data!$A$1:$A$10</definedName></definedNames>");
}

// Merged ranges and hyperlinks of every sheet as openpyxl reads them.
constexpr const char* kStructureScript = R"(
import sys, openpyxl
for path in sys.argv[1:]:
    print('==', path)
    for ws in openpyxl.load_workbook(path).worksheets:
        for m in sorted(str(r) for r in ws.merged_cells.ranges): print(ws.title, 'merge', m)
        for row in ws.iter_rows():
            for cell in row:
                if cell.hyperlink: print(ws.title, 'link', cell.coordinate, cell.hyperlink.location)
)";

// Per file: the lines a script printed after "== <file>".
std::map<std::string, std::string> ScriptLines(const std::string& script, const std::vector<std::string>& files,
                                               const cf::test::ScratchDir& dir) {
  const std::string path = dir.File("script.py");
  std::map<std::string, std::string> out;
  if (!cf::WriteFileAtomic(path, script)) return out;
  std::string command = std::string(CELLFORGE_PYTHON) + " " + Quote(path);
  for (const auto& f : files) command += " " + Quote(f);
  std::string output;
  if (cf::test::RunCommand(command, &output) != 0) {
    for (const auto& f : files) out[f] = "!! " + output;
    return out;
  }
  return cf::test::LinesByFile(output);
}

// A reference into a deleted place is written "Sheet!#REF!", which
// LibreOffice reads as an unknown name: its "#NAME?" is the "#REF!" a
// spreadsheet program shows.
std::string AsDeletedReference(std::string csv) {
  // The replacement is one character shorter, so the search goes on from the place just changed,
  // where #REF! cannot match again.
  for (size_t at = csv.find("#NAME?"); at != std::string::npos; at = csv.find("#NAME?", at)) csv.replace(at, 6, "#REF!");
  return csv;
}

// Calc!A1:A5 before any edit: SUM(Data!A1:A10), Data!A5, SUM(DataAll),
// SUM(Tbl!B3:B5), Data!B2.
constexpr const char* kBaseValues = "55\n5\n55\n12\n10\n";
// The script prints a sheet's merges before its links, each on a line of its own; sheets without
// either print nothing, so Data alone appears here.
constexpr const char* kBaseStructure = "Data merge D2:E3\nData link D5 Calc!A1\n";

// One edit of the fixture and what is expected of the result. The structure and tables are
// compared for the whole book and the values for one sheet, so a case also shows that sheets it
// did not name kept their merges, links and tables.
struct EditCase {
  const char* name;
  // The field @png stands for the picture's path, known only once the test has its scratch folder.
  std::vector<std::vector<std::string>> ops;
  const char* sheet;      // the sheet whose values LibreOffice gives
  const char* values;     // as CSV, recalculated
  const char* structure;  // merges and links
  const char* tables;     // as openpyxl reads them
};

constexpr const char* kBaseTables = "Tbl!T1=B2:D5 filter=B2:D5\n";

// The cases start from the untouched fixture each time, so their expected values do not build on
// one another. Inserting leaves the results alone, since each reference follows its cells; only
// places change. Row 3 lies inside D2:E3, so two rows inserted there stretch the merge to D2:E5
// and push the link from D5 to D7, while a new column A moves both sideways.
std::vector<EditCase> EditCases() {
  // Worked values: deleting rows 4 to 6 takes 15 from 55 and the link with row 5. Setting A1 to
  // 100 and A2 to a text gives 55 - 1 - 2 + 100 = 152, and A6 twice that. Deleting row 3 of Tbl
  // takes its 1 from 12. In the copied sheet A1 = 1000 gives 1000 + 54 = 1054, while B2 and B3
  // still read the copy's A5. Without Tbl its sum is lost and no table is left to list.
  return {
      {"insert-rows", {{"insert-rows", "Data", "3", "2"}}, "Calc", kBaseValues,
       "Data merge D2:E5\nData link D7 Calc!A1\n", kBaseTables},
      // Rows 4..6 (4, 5 and 6) go: what pointed at A5 is lost.
      {"delete-rows", {{"delete-rows", "Data", "4", "3"}}, "Calc", "40\n#REF!\n40\n12\n#REF!\n", "Data merge D2:E3\n",
       kBaseTables},
      {"insert-columns", {{"insert-columns", "Data", "A", "1"}}, "Calc", kBaseValues,
       "Data merge E2:F3\nData link E5 Calc!A1\n", kBaseTables},
      {"delete-columns", {{"delete-columns", "Data", "A", "1"}}, "Calc", "#REF!\n#REF!\n#REF!\n12\n#REF!\n",
       "Data merge C2:D3\nData link C5 Calc!A1\n", kBaseTables},
      // A text is no number to SUM; a formula is recalculated on load.
      {"set",
       {{"set", "Data", "A1", "100"}, {"set", "Data", "A2", "two"}, {"set", "Calc", "A6", "=A1*2"}},
       "Calc", "152\n5\n152\n12\n10\n304\n", kBaseStructure, kBaseTables},
      // Data!A1:B3 pasted at Calc!B7: SUM(A1:A10) becomes SUM(B7:B16) over
      // the pasted 1..3 (6), A5*2 becomes B11*2 over nothing, $A$5+1 stays
      // $A$5, now Calc's (Data!B2, 10).
      {"paste", {{"paste", "Data", "A1:B3", "Calc", "B7"}}, "Calc",
       "55,,\n5,,\n55,,\n12,,\n10,,\n,,\n,1,6\n,2,0\n,3,11\n", kBaseStructure, kBaseTables},
      {"insert-rows-in-table", {{"insert-rows", "Tbl", "4", "1"}}, "Calc", kBaseValues, kBaseStructure,
       "Tbl!T1=B2:D6 filter=B2:D6\n"},
      {"delete-rows-in-table", {{"delete-rows", "Tbl", "3", "1"}}, "Calc", "55\n5\n55\n11\n10\n", kBaseStructure,
       "Tbl!T1=B2:D4 filter=B2:D4\n"},
      // The copy's own formulas are over the copy.
      {"copy-and-rename",
       {{"copy-sheet", "Data", "Data 2"}, {"rename-sheet", "Data", "Main"}, {"set", "Data 2", "A1", "1000"}},
       "Data 2", "1000,1054\n2,10\n3,6\n4,\n5,\n6,\n7,\n8,\n9,\n10,\n",
       "Main merge D2:E3\nMain link D5 Calc!A1\nData 2 merge D2:E3\nData 2 link D5 Calc!A1\n", kBaseTables},
      {"delete-sheet", {{"delete-sheet", "Tbl"}}, "Calc", "55\n5\n55\n#REF!\n10\n", kBaseStructure, ""},
      {"drawings",
       {{"add-picture", "Data", "G2", "@png"},
        {"add-shape", "Data", "G10", "roundRect", "100", "30", "Total"},
        {"add-line", "Data", "G14", "120", "0"}},
       "Calc", kBaseValues, kBaseStructure, kBaseTables},
  };
}

// The corpus workbooks each edit runs on, and the edits for their first sheet.
const char* const kCorpusBooks[] = {"array_formula04.xlsx", "autofilter02.xlsx",  "chart_line03.xlsx",
                                    "checkbox07.xlsx",      "defined_name01.xlsx", "escapes05.xlsx",
                                    "background07.xlsx",    "hyperlink49.xlsx"};

// The order matters. Rows and columns move first, so that Z1:Z3 stay where they are written; the
// paste reads those cells after they are set; and the sheet is copied last, so that the copy
// carries the earlier edits. Pasting from Z1 to AA5 is one column right and four rows down, so
// =Z1*2 arrives in AA6 as =AA5*2.
std::vector<std::vector<std::string>> CorpusOps(const std::string& sheet, const std::string& png) {
  // Two rows go in at 2 and row 3 is then removed, one of the new ones, so the net change is one
  // blank row. For columns the new one is B and the removed C is the book's former B, so a column
  // of the book itself is deleted as well.
  return {{"insert-rows", sheet, "2", "2"},
          {"delete-rows", sheet, "3", "1"},
          {"insert-columns", sheet, "B", "1"},
          {"delete-columns", sheet, "C", "1"},
          {"set", sheet, "Z1", "42"},
          {"set", sheet, "Z2", "=Z1*2"},
          {"set", sheet, "Z3", "請求書"},
          {"paste", sheet, "Z1:Z3", sheet, "AA5"},
          {"add-picture", sheet, "H20", png},
          {"add-shape", sheet, "J20", "ellipse", "80", "40", "note"},
          {"add-line", sheet, "H30", "100", "20"},
          {"copy-sheet", sheet, "Edited"},
          {"rename-sheet", "Edited", "Edited copy"}};
}

// The name of the first sheet of a workbook, through the model.
std::string FirstSheetName(const std::string& path) {
  cf::test::OpenedBook book;
  if (!book.Open(path) || book.book.GetSheetCount() < 1) return "";
  return cf::test::Narrow(book.book.GetSheet(0)->GetName());
}

// All edits run first and their outputs are then examined together, so the package checker and the
// structure script start once for the whole list. LibreOffice comes last because its macro leaves
// the test when the program is missing, and by then the other checks have been made.
TEST(XlsxEdit, EditsRecalculateAsASpreadsheetProgramDoes) {
  cf::test::ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  const std::string png = dir.File("blue.png");
  ASSERT_TRUE(cf::WriteFileAtomic(png, SolidPng(40, 30)));

  const std::vector<EditCase> cases = EditCases();
  std::vector<std::string> outs;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::string>> ops = c.ops;
    for (auto& fields : ops) {
      for (auto& f : fields) f = f == "@png" ? png : f;
    }
    outs.push_back(dir.File(std::string(c.name) + ".xlsx"));
    const ToolRun run = Edit(fixture, outs.back(), Ops(ops), dir);
    // Stops at the first failed edit, as the checks below index outs and cases side by side and
    // need each file to exist.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(outs, true, &report)) << report;

  const auto structures = ScriptLines(kStructureScript, outs, dir);
  const auto tables = cf::test::OpenpyxlTables(outs);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(structures.count(outs[i]) ? structures.at(outs[i]) : "<none>", cases[i].structure);
    // Here a file absent from the map counts as one without tables, which is what the delete-sheet
    // case expects.
    EXPECT_EQ(tables.count(outs[i]) ? tables.at(outs[i]) : "", cases[i].tables);
  }

  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(outs, dir.Path(), values, &message), message);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The lookups by name create an empty entry when a file or sheet was not converted, and that
    // differs from each expected CSV.
    EXPECT_EQ(AsDeletedReference(values[outs[i]][cases[i].sheet]), cases[i].values);
  }
}

// The corpus books after every kind of edit: no package problem the
// original did not have, openpyxl reads what was written where it was
// written, and LibreOffice reads the copied sheet.
TEST(XlsxEdit, CorpusBooksTakeEveryEdit) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string png = dir.File("blue.png");
  ASSERT_TRUE(cf::WriteFileAtomic(png, SolidPng(40, 30)));
  std::vector<std::string> corpusIns, corpusOuts;
  for (const char* name : kCorpusBooks) {
    SCOPED_TRACE(name);
    const std::string in = cf::test::SharedDir() + "/corpus/excel/" + name;
    const std::string sheet = FirstSheetName(in);
    ASSERT_FALSE(sheet.empty()) << "the corpus book is missing or unreadable: " << in;
    corpusIns.push_back(in);
    corpusOuts.push_back(dir.File(std::string("edited_") + name));
    const ToolRun run = Edit(in, corpusOuts.back(), Ops(CorpusOps(sheet, png)), dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
  }

  std::string before, after;
  // The two answers are not used, as a corpus book may have problems of its own. What counts is
  // the comparison of the two problem lists below.
  cf::test::OoxmlCheck(corpusIns, false, &before);
  cf::test::OoxmlCheck(corpusOuts, true, &after);
  const auto problemsBefore = cf::test::CheckerProblems(before);
  const auto problemsAfter = cf::test::CheckerProblems(after);
  for (size_t i = 0; i < corpusIns.size(); ++i) {
    const std::string name = std::filesystem::path(corpusIns[i]).filename().string();
    const auto was = problemsBefore.find(name);
    const auto is = problemsAfter.find("edited_" + name);
    // A book missing from a map counts as one with no problems. Multisets keep repeats, so a
    // problem reported once before and twice after is a difference.
    EXPECT_EQ(is == problemsAfter.end() ? std::multiset<std::string>() : is->second,
              was == problemsBefore.end() ? std::multiset<std::string>() : was->second)
        << name << ":\n" << after;
  }

  const auto cells = cf::test::OpenpyxlCells(corpusOuts);
  for (size_t i = 0; i < corpusOuts.size(); ++i) {
    SCOPED_TRACE(corpusOuts[i]);
    const std::string& text = cells.count(corpusOuts[i]) ? cells.at(corpusOuts[i]) : "";
    const std::string sheet = FirstSheetName(corpusIns[i]);
    // Numbers are listed bare, texts and formulas between apostrophes. The line break added to
    // each search keeps =42 from matching a longer number such as 420.
    for (const char* cell : {"!Z1=42", "!Z2='=Z1*2'", "!Z3='請求書'", "!AA5=42", "!AA6='=AA5*2'"})
      EXPECT_NE(text.find(sheet + cell + "\n"), std::string::npos) << cell << " in\n" << text;
    EXPECT_NE(text.find("Edited copy!Z1=42\n"), std::string::npos) << text;
  }

  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(corpusOuts, dir.Path(), values, &message), message);
  for (const std::string& out : corpusOuts) {
    SCOPED_TRACE(out);
    EXPECT_NE(values[out]["Edited copy"], "") << "LibreOffice did not read the copy";
  }
}


// ------------------------------------------------------------ Drawing objects

// Each drawing object of the first drawing: its kind, geometry, anchor in
// cells and pixels, and its text; then the media parts. (openpyxl drops
// pictures without Pillow, so the drawing is read here.)
constexpr const char* kDrawingScript = R"(
import sys, zipfile, xml.etree.ElementTree as ET
X = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
for path in sys.argv[1:]:
    print('==', path)
    z = zipfile.ZipFile(path)
    root = ET.fromstring(z.read('xl/drawings/drawing1.xml'))
    for anchor in root.findall(X + 'twoCellAnchor'):
        corner = lambda e: '%s+%d,%s+%d' % (e.find(X + 'col').text, int(e.find(X + 'colOff').text) // 9525,
                                           e.find(X + 'row').text, int(e.find(X + 'rowOff').text) // 9525)
        obj = anchor[2]
        text = ''.join(t.text or '' for t in obj.iter(A + 't'))
        print(obj.tag[len(X):], obj.find('.//' + A + 'prstGeom').get('prst'), corner(anchor.find(X + 'from')),
              corner(anchor.find(X + 'to')), text)
    print(sorted(n for n in z.namelist() if n.startswith('xl/media/')))
)";

TEST(XlsxEdit, PicturesShapesAndLinesLandWhereTheirSizesSay) {
  cf::test::ScratchDir dir;
  // Rows of 15 points (20 pixels); columns A:D of 10 characters (70
  // pixels at 7 a character), the others of 12 (84).
  const std::string sheet = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
                            cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
                            "\"><sheetFormatPr defaultColWidth=\"12\" defaultRowHeight=\"15\"/><cols><col min=\"1\" "
                            "max=\"4\" width=\"10\" customWidth=\"1\"/></cols><sheetData/></worksheet>";
  const std::string in = dir.File("pics.xlsx"), out = dir.File("pics_out.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"Pics", sheet}}));
  const std::string png = dir.File("red.png"), jpeg = dir.File("green.jpg");
  const std::string pngBytes = SolidPng(100, 30), jpegBytes = cf::test::SolidJpeg(50, 45, 0, 200, 0);
  ASSERT_FALSE(jpegBytes.empty());
  ASSERT_TRUE(cf::WriteFileAtomic(png, pngBytes));
  ASSERT_TRUE(cf::WriteFileAtomic(jpeg, jpegBytes));
  const ToolRun run = Edit(in, out,
                           Ops({{"add-picture", "Pics", "B2", png},
                                {"add-picture", "Pics", "C5", jpeg},
                                {"add-picture", "Pics", "A10", jpeg, "150", "20"},
                                {"add-shape", "Pics", "E2", "ellipse", "84", "40", "合計 total"},
                                {"add-shape", "Pics", "E8", "rect", "10", "10"},
                                {"add-line", "Pics", "B12", "140", "0"}}),
                           dir);
  ASSERT_EQ(run.status, 0) << run.output;
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;

  // The script divides offsets by 9525, the drawing units in a pixel at 96 dots an inch, so
  // corners compare in whole pixels. Columns and rows count from 0: 1+0,1+0 is the top left of B2.
  const auto lines = ScriptLines(kDrawingScript, {out}, dir);
  // The remaining sizes: 150 pixels from A fill A and B and leave 10 in C. 84 by 40 from E2 fills
  // the wide column E and rows 2 and 3. The line's 140 fill B and C, and its height of 0 keeps
  // both ends on row 12. An object without text leaves the blank before the line break.
  EXPECT_EQ(lines.count(out) ? lines.at(out) : "<none>",
            // Own sizes: 100 x 30 from B2 ends 30 pixels into C and 10 into
            // row 3; 50 x 45 from C5 ends in row 7. A size that fills a cell
            // ends at its far edge.
            "pic rect 1+0,1+0 2+30,2+10 \n"
            "pic rect 2+0,4+0 2+50,6+5 \n"
            "pic rect 0+0,9+0 2+10,9+20 \n"
            "sp ellipse 4+0,1+0 4+84,2+20 合計 total\n"
            "sp rect 4+0,7+0 4+10,7+10 \n"
            "sp line 1+0,11+0 2+70,11+0 \n"
            "['xl/media/image1.png', 'xl/media/image2.jpeg', 'xl/media/image3.jpeg']\n");
  // The pictures are stored as they were given.
  EXPECT_EQ(cf::test::PartOf(out, "xl/media/image1.png"), pngBytes);
  EXPECT_EQ(cf::test::PartOf(out, "xl/media/image2.jpeg"), jpegBytes);
  // Only the shape given a text carries a text body.
  const std::string drawing = cf::test::PartOf(out, "xl/drawings/drawing1.xml");
  size_t bodies = 0;
  for (size_t at = drawing.find("<xdr:txBody>"); at != std::string::npos; at = drawing.find("<xdr:txBody>", at + 1))
    ++bodies;
  EXPECT_EQ(bodies, 1u) << drawing;
}

// ------------------------------------------------------------ Refusals

TEST(XlsxEdit, ALineThatCannotBeAppliedStopsTheToolAndWritesNothing) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("book.xlsx");
  ASSERT_TRUE(WriteFixture(in));
  const std::string gif = dir.File("dot.gif");
  // A GIF of one pixel: no size is read from a GIF's header here.
  using namespace std::string_literals;
  ASSERT_TRUE(cf::WriteFileAtomic(gif, "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"s +
                                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"s));
  const std::string missing = dir.File("missing.png");
  const std::string jpegBomb = dir.File("bomb.jpg"), pngBomb = dir.File("bomb.png"), cut = dir.File("cut.png");
  // 65535 is the most a JPEG's 16-bit field can declare, and its square is about 4.29 billion
  // pixels; the PNG declares 10 billion. Both are above 2^28, which is 268,435,456, while the data
  // behind the headers is a single pixel.
  ASSERT_TRUE(cf::WriteFileAtomic(jpegBomb, cf::test::JpegDeclaring(65535, 65535)));
  ASSERT_TRUE(cf::WriteFileAtomic(pngBomb, cf::test::PngDeclaring(100000, 100000)));
  const std::string png = SolidPng(4, 4);
  // The last 12 bytes are the empty IEND chunk, 4 each for length, type and checksum. The pixel
  // data is whole; only the closing chunk is gone, which already counts as cut short.
  ASSERT_TRUE(cf::WriteFileAtomic(cut, png.substr(0, png.size() - 12)));
  const std::string bombReason = "the picture declares more than 2^28 pixels, more than readers take";
  const std::string cutReason = "the picture's data is cut short or damaged";
  const std::string longLine = "frobnicate" + std::string(100000, 'x');
  // A refused script and the one message it must produce. line counts from 1 within ops; the run
  // puts two lines before them, so the check adds 2.
  struct Refusal {
    std::vector<std::vector<std::string>> ops;
    int line;
    std::string reason;
  };
  // Several cases stand one step past a limit: 32 characters for a sheet name, 32768 for a text,
  // 8193 for a formula. The name calc clashes with Calc, so case does not tell sheets apart. In
  // the delete-sheet case the first two lines can be applied and the third is refused, which shows
  // that earlier successes are not saved either.
  const std::vector<Refusal> refusals = {
      {{{"frobnicate", "Data"}}, 1, "unknown operation \"frobnicate\""},
      {{{"set", "Data", "A1"}}, 1, "set takes 3 fields, not 2"},
      {{{"add-picture", "Data", "A1", gif, "10"}}, 1, "add-picture takes 3 or 5 fields, not 4"},
      {{{"set", "Data", "A0", "1"}}, 1, "\"A0\" is no cell (a column's letters and a row number, such as B7)"},
      {{{"set", "Data", "A1:B2", "1"}}, 1, "\"A1:B2\" is no cell (a column's letters and a row number, such as B7)"},
      {{{"set", "Nope", "A1", "1"}}, 1, "no sheet named \"Nope\""},
      {{{"insert-rows", "Data", "0", "1"}}, 1, "\"0\" is no row number (1 to 1048576)"},
      {{{"insert-columns", "Data", "A1", "1"}}, 1, "\"A1\" is no column (letters A to XFD)"},
      {{{"insert-columns", "Data", "A", "0"}}, 1, "COUNT \"0\" is no whole number from 1 to 16384"},
      {{{"delete-rows", "Data", "1048576", "2"}}, 1,
       "cannot delete the rows: the rows must number 1 or more and lie on the sheet"},
      {{{"paste", "Data", "A:B", "Calc", "A1"}}, 1, "\"A:B\" is no range of cells (such as A1:C3)"},
      // Sheet names: the rule each breaks.
      {{{"rename-sheet", "Data", "Calc"}}, 1, "cannot rename the sheet to \"Calc\": the book has a sheet of that name"},
      {{{"copy-sheet", "Data", "calc"}}, 1, "cannot copy the sheet as \"calc\": the book has a sheet of that name"},
      {{{"copy-sheet", "Data", "Bad[name]"}}, 1,
       "cannot copy the sheet as \"Bad[name]\": the name holds one of : \\ / ? * [ ]"},
      {{{"rename-sheet", "Data", "a/b"}}, 1, "cannot rename the sheet to \"a/b\": the name holds one of : \\ / ? * [ ]"},
      {{{"rename-sheet", "Data", std::string(32, 'n')}}, 1,
       "cannot rename the sheet to \"" + std::string(32, 'n') + "\": the name is longer than 31 characters"},
      {{{"rename-sheet", "Data", ""}}, 1, "cannot rename the sheet to \"\": the name is empty"},
      {{{"copy-sheet", "Data", "'quoted'"}}, 1,
       "cannot copy the sheet as \"'quoted'\": the name begins or ends with an apostrophe"},
      // Values a spreadsheet program would not take.
      {{{"set", "Data", "A1", "=SUM(("}}, 1, "cannot set the cell: the formula does not read: a parenthesis is not closed"},
      {{{"set", "Data", "A1", "=A1+"}}, 1,
       "cannot set the cell: the formula does not read: an operator has nothing on its right"},
      {{{"set", "Data", "A1", "=\"open"}}, 1, "cannot set the cell: the formula does not read: a string is not closed"},
      {{{"set", "Data", "A1", "=NoSuch!A1"}}, 1, "cannot set the cell: the formula names no sheet of the book: \"NoSuch\""},
      {{{"set", "Data", "A1", "=SUM('No such'!A1:A3)"}}, 1,
       "cannot set the cell: the formula names no sheet of the book: \"No such\""},
      {{{"set", "Data", "A1", std::string(32768, 't')}}, 1, "cannot set the cell: the text is longer than 32,767 characters"},
      {{{"set", "Data", "A1", "=" + std::string(8193, '1')}}, 1,
       "cannot set the cell: the formula is longer than 8,192 characters"},
      // A refused line quotes 80 characters of itself at most; fields are TABs apart.
      {{{longLine}}, 1, "unknown operation \"" + longLine.substr(0, 80) + "...\""},
      {{{"insert-rows Data 3 2"}}, 1, "fields are separated by TABs, not spaces: \"insert-rows Data 3 2\""},
      {{{"set", "Data", "A1", "="}}, 1, "cannot set the cell: the formula is empty"},
      {{{"delete-sheet", "Data"}, {"delete-sheet", "Calc"}, {"delete-sheet", "Tbl"}}, 3,
       "cannot delete the book's last visible sheet"},
      {{{"add-picture", "Data", "A1", missing}}, 1,
       "cannot read the picture \"" + missing +
           "\": the picture file cannot be read (missing, not a regular file, empty or too large)"},
      // With a size given too: the picture is read before anything else.
      {{{"add-picture", "Data", "A1", missing, "10", "10"}}, 1,
       "cannot read the picture \"" + missing +
           "\": the picture file cannot be read (missing, not a regular file, empty or too large)"},
      // Picture bombs and pictures cut short, with and without a size.
      {{{"add-picture", "Data", "A1", jpegBomb}}, 1, "cannot read the picture \"" + jpegBomb + "\": " + bombReason},
      {{{"add-picture", "Data", "A1", jpegBomb, "10", "10"}}, 1,
       "cannot read the picture \"" + jpegBomb + "\": " + bombReason},
      {{{"add-picture", "Data", "A1", pngBomb}}, 1, "cannot read the picture \"" + pngBomb + "\": " + bombReason},
      {{{"add-picture", "Data", "A1", cut}}, 1, "cannot read the picture \"" + cut + "\": " + cutReason},
      {{{"add-picture", "Data", "A1", cut, "10", "10"}}, 1, "cannot read the picture \"" + cut + "\": " + cutReason},
      {{{"add-picture", "Data", "A1", gif}}, 1,
       "the size of the picture \"" + gif + "\" cannot be read from its header; give WIDTH and HEIGHT"},
      {{{"add-shape", "Data", "A1", "blob", "10", "10"}}, 1,
       "\"blob\" is no preset shape name (such as rect, ellipse, roundRect)"},
      {{{"add-shape", "Data", "XFD1", "rect", "500", "10"}}, 1,
       "the object would run past the sheet's last column or row"},
      {{{"add-line", "Data", "A1", "0", "0"}}, 1, "a line needs a WIDTH or a HEIGHT above 0"},
      {{{"add-line", "Data", "A1", "-5", "10"}}, 1, "WIDTH \"-5\" is no whole number from 0 to 225457"},
  };
  const std::string out = dir.File("out.xlsx");
  std::set<std::string> lines;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.reason);
    // A comment and an empty line count as lines.
    const ToolRun run = Edit(in, out, "# edits\n\n" + Ops(r.ops), dir);
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, so a second message would fail the test too. For the third
    // delete-sheet the expected number is 3 + 2 = 5.
    EXPECT_EQ(run.output, "xlsx-edit: line " + std::to_string(r.line + 2) + ": " + r.reason + "\n");
    EXPECT_FALSE(cf::FileExists(out));
    // The operations serve as the key, and insert answers false for a key already held, which
    // catches a row pasted into the table twice.
    EXPECT_TRUE(lines.insert(Ops(r.ops)).second) << "a case given twice";
  }
  // An existing OUT is left as it was; the GIF is stored when given a size.
  ASSERT_TRUE(cf::WriteFileAtomic(out, "keep me"));
  // The first line is valid and the second is not, so this shows that an edit already applied is
  // not written when a later line is refused.
  const ToolRun refused = Edit(in, out, Ops({{"set", "Data", "A1", "1"}, {"delete-sheet", "Nope"}}), dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "xlsx-edit: line 2: no sheet named \"Nope\"\n");
  std::string bytes;
  ASSERT_TRUE(cf::ReadWholeFile(out, bytes));
  EXPECT_EQ(bytes, "keep me");
  const ToolRun sized = Edit(in, out, Ops({{"add-picture", "Data", "A1", gif, "10", "10"}}), dir);
  EXPECT_EQ(sized.status, 0) << sized.output;
  EXPECT_NE(cf::test::PartOf(out, "xl/media/image1.gif"), "<missing>");
  // The longest text and formula a cell takes, a sheet named by another
  // book's reference, and a name of 31 characters.
  const ToolRun longest =
      Edit(in, out,
           Ops({{"set", "Data", "A1", std::string(32767, 't')},
                {"set", "Data", "A2", "=" + std::string(8192, '1')},
                {"set", "Data", "A3", "=[1]Other!A1+Calc!A1"},
                {"set", "Data", "A4", "=IF(A1,,1)&\"a\"\"b\"&'Calc'!A1"},
                {"rename-sheet", "Data", std::string(31, 'n')}}),
           dir);
  // These are the counterparts of the refusals: 32767, 8192 and 31 are the largest accepted
  // lengths. [1]Other is a sheet of another book and so is not looked up here, unlike NoSuch. The
  // rename has to be last, as the lines before it address the sheet as Data.
  EXPECT_EQ(longest.status, 0) << longest.output;

  // Options: an unknown one is named; nothing is written.
  const std::string fresh = dir.File("fresh.xlsx");
  // The option is tried before and after the paths, as an argument parser may treat the two places
  // differently. /dev/null gives the tool an empty script instead of the test's own input.
  for (const std::string& args : {"--bogus " + Quote(in) + " " + Quote(fresh), Quote(in) + " " + Quote(fresh) + " --bogus"}) {
    std::string output;
    EXPECT_EQ(cf::test::RunCommand(Quote(CELLFORGE_EDIT_TOOL) + " " + args + " < /dev/null", &output), 1);
    EXPECT_EQ(output.rfind("xlsx-edit: unknown option --bogus\n", 0), 0u) << output;
    EXPECT_FALSE(cf::FileExists(fresh));
  }
}

// The refusal comes from opening the book and not from an operation line, so the message names the
// book and the part and gives no line number.
TEST(XlsxEdit, ABookWithASheetItCannotReadWholeIsRefusedForEveryEdit) {
  cf::test::ScratchDir dir;
  std::string deep;
  // The worksheet element is the first level, so 256 nested elements inside it reach level 257,
  // one past the limit.
  for (int i = 0; i < 256; ++i) deep += "<u>";
  for (int i = 0; i < 256; ++i) deep += "</u>";
  const std::string in = dir.File("deep.xlsx"), out = dir.File("out.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(
      in, {{"Data", std::string("<worksheet xmlns=\"") + cf::test::kMainNs + "\">" + deep + "<sheetData>" +
                        Row(1, Num("A1", 1) + Num("B1", 2)) + "</sheetData></worksheet>"}}));
  const std::string png = dir.File("dot.png");
  ASSERT_TRUE(cf::WriteFileAtomic(png, SolidPng(4, 4)));
  for (const auto& op : std::vector<std::vector<std::string>>{{"add-shape", "Data", "B2", "rect", "40", "20"},
                                                              {"add-line", "Data", "B2", "40", "20"},
                                                              {"add-picture", "Data", "B2", png},
                                                              {"copy-sheet", "Data", "Copy"}}) {
    SCOPED_TRACE(op[0]);
    const ToolRun run = Edit(in, out, Ops({op}), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "xlsx-edit: cannot open " + in +
                              ": elements nested deeper than 256 levels in xl/worksheets/sheet1.xml\n");
    EXPECT_FALSE(cf::FileExists(out));
  }
}

TEST(XlsxEdit, HelpListsEveryOperation) {
  std::string output;
  EXPECT_EQ(cf::test::RunCommand(Quote(CELLFORGE_EDIT_TOOL) + " --help", &output), 0);
  // Each entry is searched as a whole, with its field names, so renaming a field in the help
  // breaks this test too.
  for (const char* op : {"insert-rows SHEET ROW COUNT", "delete-rows SHEET ROW COUNT", "insert-columns SHEET COL COUNT",
                         "delete-columns SHEET COL COUNT", "copy-sheet SHEET NEWNAME", "rename-sheet SHEET NEWNAME",
                         "delete-sheet SHEET", "set SHEET CELL VALUE", "paste SHEET RANGE TOSHEET TOCELL",
                         "add-picture SHEET CELL FILE [WIDTH HEIGHT]", "add-shape SHEET CELL KIND WIDTH HEIGHT [TEXT]",
                         "add-line SHEET CELL WIDTH HEIGHT"})
    EXPECT_NE(output.find(op), std::string::npos) << op;
  // RunCommand replaces the text in output, so the usage looked for below comes from this run
  // without arguments and not from --help.
  EXPECT_EQ(cf::test::RunCommand(Quote(CELLFORGE_EDIT_TOOL), &output), 1);
  EXPECT_NE(output.find("usage: xlsx-edit"), std::string::npos) << output;
}

}  // namespace
