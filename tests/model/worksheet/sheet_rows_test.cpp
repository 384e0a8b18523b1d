// Rows and columns inserted, deleted and emptied through the sheet object: a
// fixture book with formulas on the edited sheet and on another, defined
// names, merged ranges, a hyperlink, a conditional format, a validation, an
// auto-filter, a page break and two tables, edited before, inside and after
// what it refers to. Each saved copy passes the package checker; LibreOffice
// recalculates it to the values a spreadsheet program gives for the same
// edit, and openpyxl reads what followed the edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// The row number is one-based, as the file format has it, while the sheet object's edits count
// from zero: InsertRows(4, 2) puts its rows above the row written here with r = 5.
std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }
std::string Num(const std::string& ref, int v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; }
// The cached value is 0 whatever the formula gives, so a non-zero result after conversion can only
// come from a real recalculation. The formula goes in without XML escaping, so a caller must
// escape "<" and "&" itself.
std::string Fx(const std::string& ref, const std::string& f) {
  return "<c r=\"" + ref + "\"><f>" + f + "</f><v>0</v></c>";
}
std::string Text(const std::string& ref, const std::string& t) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}

// Data: 1..10 in A1:A10, formulas over them in B1:B4, merged D2:E3 and
// D8:E9, a link on D5, a format on A3:A7, a list on F1:F10, a filter on
// H1:J5 (on its third column), a break above row 7.
std::string DataSheet() {
  std::string rows;
  // Over 1..10 these give 55, 10, 6 and 15. Between them they hold a range that spans the later
  // edits, a relative and an absolute reference to the same cell, and a range that deleting rows 4
  // to 6 removes whole.
  const char* formulas[] = {"SUM(A1:A10)", "A5*2", "$A$5+1", "SUM(A4:A6)"};
  for (int r = 1; r <= 10; ++r) {
    std::string cells = Num("A" + std::to_string(r), r);
    if (r <= 4) cells += Fx("B" + std::to_string(r), formulas[r - 1]);
    rows += Row(r, cells);
  }
  return WorksheetXml(
      rows,
      "<autoFilter ref=\"H1:J5\"><filterColumn colId=\"2\"><filters><filter val=\"1\"/></filters></filterColumn>"
      "</autoFilter><mergeCells count=\"2\"><mergeCell ref=\"D2:E3\"/><mergeCell ref=\"D8:E9\"/></mergeCells>"
      "<conditionalFormatting sqref=\"A3:A7\"><cfRule type=\"expression\" priority=\"1\"><formula>A3&gt;5</formula>"
      "</cfRule></conditionalFormatting><dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"F1:F10\">"
      "<formula1>$A$1:$A$3</formula1></dataValidation></dataValidations><hyperlinks><hyperlink ref=\"D5\" "
      "location=\"Calc!A1\" display=\"go\"/></hyperlinks><rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"6\" "
      "max=\"16383\" man=\"1\"/></rowBreaks>");
}

// Calc: formulas over Data, through names too.
std::string CalcSheet() {
  // One formula for each kind of reference: range, relative cell, absolute cell, two names, whole
  // column, a cell that is itself a formula, a range that can vanish whole, and one into the other
  // edited sheet. The order fixes the lines of kBaseValues and of the values in kCases.
  const char* formulas[] = {"SUM(Data!A1:A10)", "Data!A5",        "Data!$A$5*10", "SUM(DataAll)",
                            "FiveCell",         "SUM(Data!A:A)",   "Data!B1",      "SUM(Data!A4:A6)",
                            "SUM(Tbl!B3:D5)"};
  std::string rows;
  for (int r = 1; r <= 9; ++r) rows += Row(r, Fx("A" + std::to_string(r), formulas[r - 1]));
  return WorksheetXml(rows);
}

// Tbl: table "T1" on B2:D5 (columns x, y, z) over the numbers 1..9, and
// table "T2" on F2:F4 (column w).
std::string TblSheet() {
  std::string rows = Row(2, Text("B2", "x") + Text("C2", "y") + Text("D2", "z") + Text("F2", "w"));
  // Row 3 holds 1, 2, 3, row 4 holds 4, 5, 6 and row 5 holds 7, 8, 9, so B3:D5 sums to 45 and
  // column C alone to 15. T2 ends at row 4, one row above the end of T1, hence the test on r.
  for (int r = 3; r <= 5; ++r) {
    const std::string n = std::to_string(r);
    rows += Row(r, Num("B" + n, (r - 3) * 3 + 1) + Num("C" + n, (r - 3) * 3 + 2) + Num("D" + n, (r - 3) * 3 + 3) +
                       (r <= 4 ? Num("F" + n, 7) : ""));
  }
  // The two relationship ids must match those in the relationships part that a caller writes
  // beside this sheet; TblSheet itself writes neither that part nor the tables.
  return WorksheetXml(rows,
                      "<tableParts count=\"2\"><tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/></tableParts>");
}

// The names in `cols` must repeat the header cells of the sheet, and their number must equal the
// width of `ref`. Column ids start from 1, and the table's filter covers the same range as the
// table.
std::string TableXml(int id, const std::string& name, const std::string& ref, const std::vector<std::string>& cols) {
  std::string x = "<table xmlns=\"" + std::string(cf::test::kMainNs) + "\" id=\"" + std::to_string(id) + "\" name=\"" +
                  name + "\" displayName=\"" + name + "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
                  "\"/><tableColumns count=\"" + std::to_string(cols.size()) + "\">";
  for (size_t i = 0; i < cols.size(); ++i)
    x += "<tableColumn id=\"" + std::to_string(i + 1) + "\" name=\"" + cols[i] + "\"/>";
  return x + "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
}

// Tbl is third in the list, so its part is sheet3.xml and the relationships go under that name.
// Moving a sheet in the list would leave the tables attached to another one.
bool WriteFixture(const std::string& path) {
  return WriteBook(path, {{"Data", DataSheet()}, {"Calc", CalcSheet()}, {"Tbl", TblSheet()}},
                   {{"xl/worksheets/_rels/sheet3.xml.rels",
                     cf::test::RelsXml(cf::test::RelXml("rId1", "table", "../tables/table1.xml") +
                                       cf::test::RelXml("rId2", "table", "../tables/table2.xml"))},
                    {"xl/tables/table1.xml", TableXml(1, "T1", "B2:D5", {"x", "y", "z"})},
                    {"xl/tables/table2.xml", TableXml(2, "T2", "F2:F4", {"w"})}},
                   {},
                   "<definedNames><definedName name=\"DataAll\">Data!$A$1:$A$10</definedName>"
                   "<definedName name=\"FiveCell\">Data!$A$5</definedName></definedNames>");
}

// What openpyxl reads of the structure of each book (sheet_structure.py).
std::map<std::string, std::string> Structures(const std::vector<std::string>& paths) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "sheet_structure.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + script;
  for (const std::string& p : paths) command += " " + p;
  std::string output;
  std::map<std::string, std::string> out;
  // When the script fails, its output is stored for each path behind "!! ", so a later lookup by
  // path still succeeds and the tests that look for "!!" print the reason.
  if (cf::test::RunCommand(command, &output) != 0) {
    for (const std::string& p : paths) out[p] = "!! " + output;
    return out;
  }
  return cf::test::LinesByFile(output);
}

// The lines of `text` that begin with `prefix`.
std::string LinesOf(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line, out;
  // Each kept line gets a newline, the last one too, so the expected texts must all end in one.
  // Searching backwards from position 0 matches only at the start of the line.
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  }
  return out;
}

// The lines stand in text order, not in the order of the sheet: once D8:E9 has moved to D10:E11 it
// comes before D4:E5. Expected texts in kCases need the same order.
const char kBaseData[] =
    "Data cf A3:A7 A3>5\n"
    "Data dv F1:F10 $A$1:$A$3\n"
    "Data filter H1:J5 2\n"
    "Data link D5 Calc!A1\n"
    "Data merge D2:E3\n"
    "Data merge D8:E9\n"
    "Data rowbreak 6\n";
const char kBaseNames[] = "name DataAll Data!$A$1:$A$10\nname FiveCell Data!$A$5\n";
const char kBaseTables[] = "Tbl table T1 B2:D5 x,y,z\nTbl table T2 F2:F4 w\n";
// Calc!A1:A9 as a spreadsheet program recalculates them before any edit.
const char kBaseValues[] = "55\n5\n50\n55\n5\n55\n55\n15\n45\n";

// A deleted reference into another sheet is written as a spreadsheet
// program writes it ("Data!#REF!"), which LibreOffice reads as an unknown
// name: its "#NAME?" is the "#REF!" of the table below.
std::string AsDeletedReference(std::string csv) {
  // The search resumes where the last replacement was made. The new text does not contain the text
  // searched for, so the loop ends once no match is left.
  for (size_t at = csv.find("#NAME?"); at != std::string::npos; at = csv.find("#NAME?", at))
    csv.replace(at, 6, "#REF!");
  return csv;
}

// One edit of a freshly opened fixture, with the recalculated values and the three groups of
// structure lines expected afterwards. The name also becomes the name of the saved file, so it
// must be unique and fit for a path.
struct Case {
  const char* name;
  // Both sheets are passed so that a case can edit either one. The result is that of the edit
  // itself, and the test requires it to be 1.
  std::function<int(CXlsxSheetData& data, CXlsxSheetData& tbl)> edit;
  // One value to a line, as in the converted text. Deleting or emptying rows 4 to 6 takes 4+5+6 =
  // 15 from 55 and leaves 40. The two differ for Data!A5: deleted it gives "#REF!", emptied it
  // gives 0.
  const char* values;  // Calc!A1:A9 recalculated
  const char* data;    // the structure of Data, then of the names, then of the tables
  const char* names;
  const char* tables;
};

// Positions count from zero, and the last argument of a delete is 1 to close the gap or 0 to empty
// the cells in place. DeleteRows(3, 3, 1) removes rows 4 to 6: A1:A10 shrinks to A1:A7, the format
// on A3:A7 to A3:A4, the merge D8:E9 moves to D5:E6, the break goes from 6 to 3, and the link on
// D5 and the cell behind FiveCell are lost. With 0 in its place the structure stays as it was.
// Deleting column C of Tbl takes 2+5+8 from 45 and leaves 30.
const Case kCases[] = {
    {"insert-rows-before", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.InsertRows(0, 2); }, kBaseValues,
     "Data cf A5:A9 A5>5\nData dv F3:F12 $A$3:$A$5\nData filter H3:J7 2\nData link D7 Calc!A1\n"
     "Data merge D10:E11\nData merge D4:E5\nData rowbreak 8\n",
     "name DataAll Data!$A$3:$A$12\nname FiveCell Data!$A$7\n", kBaseTables},
    {"insert-rows-inside", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.InsertRows(4, 2); }, kBaseValues,
     "Data cf A3:A9 A3>5\nData dv F1:F12 $A$1:$A$3\nData filter H1:J7 2\nData link D7 Calc!A1\n"
     "Data merge D10:E11\nData merge D2:E3\nData rowbreak 8\n",
     "name DataAll Data!$A$1:$A$12\nname FiveCell Data!$A$7\n", kBaseTables},
    {"insert-rows-after", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.InsertRows(10, 2); }, kBaseValues,
     kBaseData, kBaseNames, kBaseTables},
    {"delete-rows-inside", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.DeleteRows(3, 3, 1); },
     "40\n#REF!\n#REF!\n40\n#REF!\n40\n40\n#REF!\n45\n",
     "Data cf A3:A4 A3>5\nData dv F1:F7 $A$1:$A$3\nData filter H1:J3 2\nData merge D2:E3\nData merge D5:E6\n"
     "Data rowbreak 3\n",
     "name DataAll Data!$A$1:$A$7\nname FiveCell Data!#REF!\n", kBaseTables},
    {"delete-rows-top", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.DeleteRows(0, 2, 1); },
     "52\n5\n50\n52\n5\n52\n#REF!\n15\n45\n",
     "Data cf A1:A5 A1>5\nData dv F1:F8 $A$1:$A$1\nData filter H1:J3 2\nData link D3 Calc!A1\n"
     "Data merge D1:E1\nData merge D6:E7\nData rowbreak 4\n",
     "name DataAll Data!$A$1:$A$8\nname FiveCell Data!$A$3\n", kBaseTables},
    {"clear-rows", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.DeleteRows(3, 3, 0); },
     "40\n0\n0\n40\n0\n40\n40\n0\n45\n", kBaseData, kBaseNames, kBaseTables},
    {"insert-columns-before", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.InsertColumns(0, 1); }, kBaseValues,
     "Data cf B3:B7 B3>5\nData dv G1:G10 $B$1:$B$3\nData filter I1:K5 2\nData link E5 Calc!A1\n"
     "Data merge E2:F3\nData merge E8:F9\nData rowbreak 6\n",
     "name DataAll Data!$B$1:$B$10\nname FiveCell Data!$B$5\n", kBaseTables},
    {"insert-columns-inside-filter", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.InsertColumns(8, 2); },
     kBaseValues,
     "Data cf A3:A7 A3>5\nData dv F1:F10 $A$1:$A$3\nData filter H1:L5 4\nData link D5 Calc!A1\n"
     "Data merge D2:E3\nData merge D8:E9\nData rowbreak 6\n",
     kBaseNames, kBaseTables},
    {"delete-empty-column", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.DeleteColumns(2, 1, 1); }, kBaseValues,
     "Data cf A3:A7 A3>5\nData dv E1:E10 $A$1:$A$3\nData filter G1:I5 2\nData link C5 Calc!A1\n"
     "Data merge C2:D3\nData merge C8:D9\nData rowbreak 6\n",
     kBaseNames, kBaseTables},
    {"delete-referenced-column", [](CXlsxSheetData& d, CXlsxSheetData&) { return d.DeleteColumns(0, 1, 1); },
     "#REF!\n#REF!\n#REF!\n#REF!\n#REF!\n#REF!\n#REF!\n#REF!\n45\n",
     "Data dv E1:E10 #REF!\nData filter G1:I5 2\nData link C5 Calc!A1\nData merge C2:D3\nData merge C8:D9\n"
     "Data rowbreak 6\n",
     "name DataAll Data!#REF!\nname FiveCell Data!#REF!\n", kBaseTables},
    {"insert-column-in-table", [](CXlsxSheetData&, CXlsxSheetData& t) { return t.InsertColumns(2, 1); }, kBaseValues,
     kBaseData, kBaseNames, "Tbl table T1 B2:E5 x,Column1,y,z\nTbl table T2 G2:G4 w\n"},
    {"delete-column-in-table", [](CXlsxSheetData&, CXlsxSheetData& t) { return t.DeleteColumns(2, 1, 1); },
     "55\n5\n50\n55\n5\n55\n55\n15\n30\n", kBaseData, kBaseNames, "Tbl table T1 B2:C5 x,z\nTbl table T2 E2:E4 w\n"},
    {"delete-whole-table", [](CXlsxSheetData&, CXlsxSheetData& t) { return t.DeleteColumns(5, 1, 1); }, kBaseValues,
     kBaseData, kBaseNames, "Tbl table T1 B2:D5 x,y,z\n"},
};

TEST(SheetRows, EditsRecalculateAsASpreadsheetProgramDoes) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string fixture = scratch.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  // The fixture comes first, so the copy saved for case i is files[i + 1]. The loops below rely on
  // that offset, and on no case being skipped before its file is added.
  std::vector<std::string> files{fixture};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenedBook book;
    // The fixture is opened again for each case, so no edit builds on an earlier one and the
    // expected values can all be worked out from the same start.
    ASSERT_TRUE(book.Open(fixture));
    CXlsxSheetData* data = book.Sheet("Data");
    CXlsxSheetData* tbl = book.Sheet("Tbl");
    ASSERT_TRUE(data && tbl);
    ASSERT_EQ(c.edit(*data, *tbl), 1);
    const std::string out = scratch.File(std::string(c.name) + ".xlsx");
    ASSERT_TRUE(book.SaveTo(out));
    files.push_back(out);
  }
  // The copies are checked, read and converted together after the loop, one call for the whole
  // list, instead of starting the outside programs once for each case.
  std::string check;
  EXPECT_TRUE(cf::test::OoxmlCheck(files, true, &check)) << check;

  const auto structures = Structures(files);
  // The unedited fixture is compared first. If these lines fail, the fixture or the way it is read
  // has changed, and failures of the single cases below say little about the edits.
  EXPECT_EQ(LinesOf(structures.at(fixture), "Data "), kBaseData);
  EXPECT_EQ(LinesOf(structures.at(fixture), "name "), kBaseNames);
  EXPECT_EQ(LinesOf(structures.at(fixture), "Tbl "), kBaseTables);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const std::string& s = structures.at(files[i + 1]);
    // A line with "!!" marks a book that could not be read. Testing for it first puts the reader's
    // message in the failure, not just a missing structure.
    EXPECT_EQ(LinesOf(s, "!!"), "");
    EXPECT_EQ(LinesOf(s, "Data "), kCases[i].data);
    EXPECT_EQ(LinesOf(s, "name "), kCases[i].names);
    EXPECT_EQ(LinesOf(s, "Tbl "), kCases[i].tables);
  }

  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(files, scratch.Path(), values, &message), message);
  // The cached results in the fixture are all 0, so this also shows that the conversion
  // recalculates and does not merely hand back stored values.
  EXPECT_EQ(values[fixture]["Calc"], kBaseValues);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(AsDeletedReference(values[files[i + 1]]["Calc"]), kCases[i].values);
  }
}

}  // namespace

// ------------------------------------------------------------ Single edits

struct EditBook {
  // Declared before the book, so it is destroyed after it, and the folder outlives the object
  // opened from a file in it.
  cf::test::ScratchDir scratch;
  OpenedBook opened;
  // Null until Open succeeds. It points to a sheet got from `opened`, so it must not be used once
  // that book is gone.
  CXlsxSheetData* sheet = nullptr;

  // Writes the given sheet as S, first in the book, so its part is sheet1.xml and `parts` must
  // name its relationships to suit. Other!A1 refers to S three ways, relative, absolute and to a
  // second cell, which lets a test see an edit of S reach a formula on another sheet.
  bool Open(const std::string& worksheet, const cf::test::PartList& parts = {}, const std::string& names = "") {
    const std::string path = scratch.File("in.xlsx");
    if (!WriteBook(path, {{"S", worksheet}, {"Other", WorksheetXml(Row(1, Fx("A1", "S!A6+S!$A$6+S!C4")))}}, parts,
                   {}, names))
      return false;
    if (!opened.Open(path)) return false;
    sheet = opened.Sheet("S");
    return sheet != nullptr;
  }
  // Needs a successful Open, since both pointers are followed without a test.
  CT_sheetData& Data() { return *sheet->GetWorksheet()->m_sheetData; }
  std::u16string FormulaAt(const char* sheetName, int32_t col, int32_t row) {
    CT_c* cell = opened.Sheet(sheetName)->GetWorksheet()->m_sheetData->GetCell(col, row);
    return cell && cell->m_formula ? std::u16string(cell->m_formula->GetFormulaText()) : u"<none>";
  }
  // Saves and checks the package; the saved worksheet's XML.
  std::string Saved(const std::string& part = "xl/worksheets/sheet1.xml") {
    // The name is fixed, so a test can read further parts of the same copy through
    // scratch.File("out.xlsx"), provided it calls Saved first. A failure comes back as text in
    // place of the XML, and the tests print it.
    const std::string out = scratch.File("out.xlsx");
    if (!opened.SaveTo(out)) return "<not saved>";
    std::string check;
    if (!cf::test::OoxmlCheck({out}, false, &check)) return "<check failed> " + check;
    return PartOf(out, part);
  }
};

// A plain text search, so the order of attributes, the quotes and the spacing of the saved XML all
// count.
bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(SheetRows, InsertedRowsWidenAMergeAndMoveReferencesAbsoluteOnesToo) {
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Fx("B1", "A6+$A$6")) + Row(6, Num("A6", 3)),
                                  "<mergeCells count=\"1\"><mergeCell ref=\"A5:B8\"/></mergeCells>")));
  // Three rows go in above row 6. The merge A5:B8 starts above that point and ends below it, so
  // only its end moves, to row 11. A6 moves to A9 with its value, while C4 lies above and stays.
  ASSERT_EQ(b.sheet->InsertRows(5, 3), 1);
  EXPECT_EQ(b.FormulaAt("S", 1, 0), u"A9+$A$9");
  EXPECT_EQ(b.FormulaAt("Other", 0, 0), u"S!A9+S!$A$9+S!C4");
  EXPECT_NE(b.Data().GetCell(0, 8), nullptr);
  const std::string xml = b.Saved();
  EXPECT_TRUE(Has(xml, "<mergeCell ref=\"A5:B11\"/>")) << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"A9\"><v>3</v></c>")) << xml;
}

TEST(SheetRows, RowsPushedPastTheEndGoWithTheirFormulas) {
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Fx("A1", "B1048575+B1048576")) + Row(1048575, Fx("A1048575", "A1+1")))));
  const CFormulaIndex& index = b.opened.book.GetFormulaIndex();
  // Sheet S is 1 in the index, and cf::kLastRow counts from zero, so this is the formula in
  // A1048575. Checking it before the edit proves that there was an entry to lose.
  ASSERT_TRUE(index.Contains(1, 0, cf::kLastRow - 1));
  // Two rows more would put row 1048575 at 1048577, past the last row of 1048576. The cell has to
  // go, along with its index entry, and the formula in A1 that pointed at both last rows loses
  // both references.
  ASSERT_EQ(b.sheet->InsertRows(1, 2), 1);
  EXPECT_EQ(b.Data().GetRowCount(), 1);
  EXPECT_EQ(index.Count(1), 1u);
  // The pushed cell must not be held back at the last row either.
  EXPECT_FALSE(index.Contains(1, 0, cf::kLastRow));
  EXPECT_EQ(b.FormulaAt("S", 0, 0), u"#REF!+#REF!");
  EXPECT_FALSE(Has(b.Saved(), "A1048576"));
}

TEST(SheetRows, DeletedRowsTakeWhatLiesInTheBandAndReferencesBecomeRef) {
  EditBook b;
  ASSERT_TRUE(b.Open(
      WorksheetXml(Row(1, Fx("E1", "C4+C7+SUM(C2:C9)")) + Row(4, Num("C4", 1)) + Row(7, Num("C7", 2)),
                   "<mergeCells count=\"3\"><mergeCell ref=\"A3:B4\"/><mergeCell ref=\"D1:E4\"/>"
                   "<mergeCell ref=\"F4:F6\"/></mergeCells><hyperlinks><hyperlink ref=\"C4\" location=\"S!A1\"/>"
                   "<hyperlink ref=\"C5:D9\" location=\"S!A1\"/></hyperlinks>"),
      {}, "<definedNames><definedName name=\"Four\">S!$C$4</definedName></definedNames>"));
  // Rows 3 to 5 go. C4 was among them and becomes "#REF!", C7 moves up to C4, and C2:C9 loses
  // three rows and ends at C6.
  ASSERT_EQ(b.sheet->DeleteRows(2, 3, 1), 1);
  EXPECT_EQ(b.FormulaAt("S", 4, 0), u"#REF!+C4+SUM(C2:C6)");
  EXPECT_EQ(b.FormulaAt("Other", 0, 0), u"S!A3+S!$A$3+S!#REF!");
  const std::string out = b.scratch.File("out.xlsx");
  const std::string xml = b.Saved();
  // Of three merges one is left. A3:B4 lay wholly in the deleted rows, and F4:F6 keeps only its
  // last row, a single cell, which is no longer a merge. D1:E4 loses rows 3 and 4 and becomes
  // D1:E2.
  EXPECT_TRUE(Has(xml, "<mergeCells count=\"1\"><mergeCell ref=\"D1:E2\"/></mergeCells>")) << xml;
  // The link on C4 goes with its cell. C5:D9 loses its first row, and the rest, rows 6 to 9, moves
  // up to 3 to 6.
  EXPECT_TRUE(Has(xml, "<hyperlinks><hyperlink ref=\"C3:D6\" location=\"S!A1\"/></hyperlinks>")) << xml;
  // The name stays, showing the deleted reference.
  EXPECT_TRUE(Has(PartOf(out, "xl/workbook.xml"), "<definedName name=\"Four\">S!#REF!</definedName>"));
}

TEST(SheetRows, InsertedColumnsPushCellsAndRecordsOnAndKeepAWholeSheetRecord) {
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Num("A1", 1) + Num("XFB1", 2) + Num("XFC1", 3)) + Row(2, Fx("A2", "XFB1")))));
  auto& cols = *b.sheet;
  // Records count columns from zero and the saved XML from one: 2 to 4 is written as 3 to 5, and
  // after two columns go in before it as 5 to 7.
  ClipColumnRecord ce;
  ce.firstColumn = 2;
  ce.lastColumn = 4;
  ce.width = 7;
  ASSERT_NE(cols.SetColRecord(ce), nullptr);
  ClipColumnRecord rest;
  rest.firstColumn = 10;
  // This record already reaches the last column. The insert moves its start from 10 to 12 and must
  // leave its end where it is, which gives 13 to 16384 in the file.
  rest.lastColumn = cf::kLastColumn;
  rest.styleIndex = 0;
  ASSERT_NE(cols.SetColRecord(rest), nullptr);
  // Two columns go in before column C. XFB1 lands exactly on the last column, XFD, and XFC1 would
  // pass it and is dropped. That leaves XFC1 empty, as the next line expects.
  ASSERT_EQ(b.sheet->InsertColumns(2, 2), 1);
  EXPECT_EQ(b.Data().GetCell(cf::kLastColumn - 1, 0), nullptr);
  EXPECT_NE(b.Data().GetCell(cf::kLastColumn, 0), nullptr);
  EXPECT_EQ(b.FormulaAt("S", 0, 1), u"XFD1");
  const std::string xml = b.Saved();
  EXPECT_TRUE(Has(xml, "<col min=\"5\" max=\"7\" width=\"7\" customWidth=\"1\"/>")) << xml;
  EXPECT_TRUE(Has(xml, "<col min=\"13\" max=\"16384\" style=\"0\"/>")) << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"XFD1\"><v>2</v></c>")) << xml;
}

TEST(SheetRows, VariablesAndBreaksFollowAndGoWithTheirRowsOrColumns) {
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(
      Row(1, Num("A1", 1)),
      "<rowBreaks count=\"3\" manualBreakCount=\"3\"><brk id=\"2\" max=\"16383\" man=\"1\"/><brk id=\"5\" "
      "max=\"16383\" man=\"1\"/><brk id=\"9\" max=\"16383\" man=\"1\"/></rowBreaks><colBreaks count=\"1\" "
      "manualBreakCount=\"1\"><brk id=\"3\" max=\"1048575\" man=\"1\"/></colBreaks>")));
  CXlsxVarName& vars = b.sheet->GetVariables();
  VarNameEntry keep;
  keep.name = u"**Keep";
  keep.col = 1;
  keep.row = 8;
  VarNameEntry lose = keep;
  lose.name = u"**Lose";
  lose.row = 5;
  VarNameEntry box;
  box.name = u"**Box";
  // A position of -1 means the entry has no cell, so neither edit may move it or remove it.
  box.col = box.row = -1;
  box.kind = kVarTextBox;
  ASSERT_EQ(vars.AddIfAbsent(keep) + vars.AddIfAbsent(lose) + vars.AddIfAbsent(box), 3);
  // Rows 4 to 6, counted from zero, go. The entry in row 5 goes with them and the one in row 8
  // moves to 5. Of the breaks 2, 5 and 9 the middle one goes, the last becomes 6 and the first
  // stays.
  ASSERT_EQ(b.sheet->DeleteRows(4, 3, 1), 1);
  int32_t first = 0, count = 0;
  ASSERT_EQ(vars.FindName(u"**Keep", &first, &count), 1);
  EXPECT_EQ(vars.GetAt(first)->row, 5);
  EXPECT_EQ(vars.FindName(u"**Lose", &first, &count), 0);
  ASSERT_EQ(vars.FindName(u"**Box", &first, &count), 1);
  EXPECT_EQ(vars.GetAt(first)->row, -1);
  ASSERT_EQ(b.sheet->InsertColumns(0, 2), 1);
  // The entry is looked up by name again after each edit, because removing others can change its
  // index.
  ASSERT_EQ(vars.FindName(u"**Keep", &first, &count), 1);
  // Both columns go in at the left edge, so column 1 becomes 3, and the column break moves from 3
  // to 5.
  EXPECT_EQ(vars.GetAt(first)->col, 3);
  const std::string xml = b.Saved();
  EXPECT_TRUE(Has(xml, "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"2\" max=\"16383\" man=\"1\"/>"
                       "<brk id=\"6\" max=\"16383\" man=\"1\"/></rowBreaks>"))
      << xml;
  EXPECT_TRUE(Has(xml, "<brk id=\"5\" max=\"1048575\" man=\"1\"/>")) << xml;
}

TEST(SheetRows, ExtensionFormatsAndValidationsFollowToo) {
  const std::string ext =
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:conditionalFormattings>"
      "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:cfRule "
      "type=\"expression\" priority=\"2\" id=\"{00000000-0000-0000-0000-000000000001}\"><xm:f>Other!$A$1&gt;B4</xm:f>"
      "</x14:cfRule><xm:sqref>B4:B6 D9</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext>"
      "</extLst>";
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Num("A1", 1)), ext)));
  // Row 9 goes first, taking D9 out of the list of ranges and leaving B4:B6 alone. The row then
  // inserted at the top moves the range to B5:B7 and B4 in the formula to B5. Other!$A$1 is on
  // another sheet and must not move.
  ASSERT_EQ(b.sheet->DeleteRows(8, 1, 1), 1);
  ASSERT_EQ(b.sheet->InsertRows(0, 1), 1);
  const std::string xml = b.Saved();
  EXPECT_TRUE(Has(xml, "<xm:f>Other!$A$1&gt;B5</xm:f>")) << xml;
  EXPECT_TRUE(Has(xml, "<xm:sqref>B5:B7</xm:sqref>")) << xml;
}

TEST(SheetRows, ATableWhoseColumnsAreAllDeletedGoesWithItsPart) {
  EditBook b;
  ASSERT_TRUE(b.Open(TblSheet(),
                     {{"xl/worksheets/_rels/sheet1.xml.rels",
                       cf::test::RelsXml(cf::test::RelXml("rId1", "table", "../tables/table1.xml") +
                                         cf::test::RelXml("rId2", "table", "../tables/table2.xml"))},
                      {"xl/tables/table1.xml", TableXml(1, "T1", "B2:D5", {"x", "y", "z"})},
                      {"xl/tables/table2.xml", TableXml(2, "T2", "F2:F4", {"w"})}}));
  // Columns B to F cover both tables whole. Each must leave no trace: not in the sheet, not as a
  // part, not in the content types and not in the relationships, since a leftover entry would
  // point to a part that is gone.
  ASSERT_EQ(b.sheet->DeleteColumns(1, 5, 1), 1);
  const std::string out = b.scratch.File("out.xlsx");
  const std::string xml = b.Saved();
  EXPECT_FALSE(Has(xml, "tablePart")) << xml;
  const auto parts = cf::test::PartNames(out);
  EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](const std::string& p) { return Has(p, "tables/"); }), 0);
  EXPECT_FALSE(Has(PartOf(out, "[Content_Types].xml"), "table"));
  EXPECT_FALSE(Has(PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels"), "table"));
}

TEST(SheetRows, EditsOffTheSheetAreRefusedWithAReason) {
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Num("A1", 1)))));
  struct Refused {
    std::function<int(CXlsxSheetData&, const char**)> edit;
  };
  // Each entry breaks one bound: a negative position, a count of zero, a start past the end, or a
  // last row or column one too far. InsertRows(cf::kLastRow, 2) starts on the sheet but would end
  // at cf::kLastRow + 1.
  const Refused refused[] = {
      {[](CXlsxSheetData& s, const char** r) { return s.InsertRows(-1, 1, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.InsertRows(0, 0, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.InsertRows(cf::kLastRow, 2, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.DeleteRows(cf::kLastRow + 1, 1, 1, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.DeleteRows(cf::kLastRow, 2, 1, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.InsertColumns(cf::kLastColumn, 2, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.DeleteColumns(0, 0, 1, r); }},
      {[](CXlsxSheetData& s, const char** r) { return s.DeleteColumns(-1, 1, 0, r); }},
  };
  for (const Refused& r : refused) {
    // Cleared for each call, so a reason left by an earlier one cannot pass for a new one.
    const char* reason = nullptr;
    EXPECT_EQ(r.edit(*b.sheet, &reason), 0);
    EXPECT_NE(reason, nullptr);
  }
  EXPECT_NE(b.Data().GetCell(0, 0), nullptr);
  // A refused edit must leave the sheet as it was, so the arguments have to be judged before
  // anything is touched.
  EXPECT_FALSE(b.sheet->GetWorksheet()->IsDirty());
  // The last row and column themselves can go.
  EXPECT_EQ(b.sheet->DeleteRows(cf::kLastRow, 1, 1), 1);
  EXPECT_EQ(b.sheet->DeleteColumns(cf::kLastColumn, 1, 1), 1);
}

// The value openpyxl gives a cell ("<none>" when it has none); `cells` as
// OpenpyxlCells gives them for one file.
std::string CellAt(const std::string& cells, const std::string& ref) {
  const size_t at = cells.find(ref + "=");
  if (at == std::string::npos) return "<none>";
  // For "Sx!A4='=B13'" the value starts after the reference and the equals sign and runs to the
  // end of the line. It keeps its quotes, which is why the expected formulas carry them.
  return cells.substr(at + ref.size() + 1, cells.find('\n', at) - at - ref.size() - 1);
}

// Formulas take the edits of the book when they are next read: held
// compactly, as objects read from the file, in shared groups, copied into
// the copy buffer, made after an edit, in a sheet copied after one, on a
// sheet renamed after one; each takes every edit once.
TEST(SheetRows, FormulasOfEveryFormTakeEachEditOnce) {
  // A4 holds only the group number, so its formula comes from A3 one row down: B10 there is B11
  // here. The expected values therefore differ by one row between the two.
  EditBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(Row(1, Fx("A1", "B10")) + Row(2, "<c r=\"A2\" cm=\"1\"><f>B10+1</f><v>0</v></c>") +
                                  Row(3, "<c r=\"A3\"><f t=\"shared\" ref=\"A3:A4\" si=\"0\">B10</f><v>0</v></c>") +
                                  Row(4, "<c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"))));
  CXlsxBookData& book = b.opened.book;
  ASSERT_EQ(b.sheet->InsertRows(0, 2), 1);
  // Copied after the first edit, when A3 and A4 hold B12 and B12+1. Pasted three columns to the
  // right in column D they become E12 and E12+1, and the second edit takes them to E13.
  ASSERT_EQ(b.sheet->Copy(0, 2, 1, 2), 1);
  ASSERT_EQ(b.sheet->Paste(3, 2), 1);
  CT_row* first = b.sheet->GetRow(0, 1);
  ASSERT_NE(first, nullptr);
  CT_c* made = first->GetCell(5, 1);
  ASSERT_NE(made, nullptr);
  // Written after the first edit, so it may take only the second: B10 becomes B11 in F2. Taking
  // both would give B13.
  made->CreateFormula(1)->SetFormulaText(u"=B10");
  // S2 is copied between the two edits. It keeps B12 from the first, and the later insert into S
  // must not reach it, so S2!F1 still reads B10.
  ASSERT_EQ(book.AddSheet(u"S2", -1, std::u16string_view(u"S")), 1);
  ASSERT_EQ(b.sheet->InsertRows(0, 1), 1);
  // Other!A1 has to show both inserts and the new name together: S!A6 goes to row 8, then to row
  // 9, and is written as Sx!A9.
  ASSERT_EQ(book.RenameSheet(u"S", u"Sx"), 1);
  const std::string out = b.scratch.File("out.xlsx");
  ASSERT_TRUE(b.opened.SaveTo(out));
  std::string check;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &check)) << check;
  const std::string cells = cf::test::OpenpyxlCells({out}).at(out);
  struct Expected {
    const char* ref;
    const char* formula;
  };
  const Expected expected[] = {
      {"Sx!A4", "'=B13'"},    {"Sx!A5", "'=B13+1'"},    {"Sx!A6", "'=B13'"},    {"Sx!A7", "'=B14'"},
      {"Sx!D4", "'=E13'"},    {"Sx!D5", "'=E13+1'"},    {"Sx!F2", "'=B11'"},    {"Other!A1", "'=Sx!A9+Sx!$A$9+Sx!C7'"},
      {"S2!A3", "'=B12'"},    {"S2!A4", "'=B12+1'"},    {"S2!D3", "'=E12'"},    {"S2!F1", "'=B10'"},
      {"S2!A5", "'=B12'"},    {"S2!A6", "'=B13'"},
  };
  for (const Expected& e : expected) EXPECT_EQ(CellAt(cells, e.ref), e.formula) << e.ref;
}

// Every corpus workbook with rows and columns of every sheet inserted and
// deleted and a block copied and pasted: the saved copies have no problem
// the originals lack, and openpyxl reads them.
using SheetRowsCorpus = cf::test::CorpusShardTest;

TEST_P(SheetRowsCorpus, WorkbooksStayWholeThroughEdits) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  std::vector<std::string> originals, saved;
  const std::vector<std::string> all = cf::test::CorpusWorkbooks();
  // Without this an empty or misplaced corpus would leave the loop nothing to do, and the test
  // would pass.
  ASSERT_GT(all.size(), 200u);
  const std::vector<std::string> files = cf::test::CorpusShard(all, GetParam());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    OpenedBook book;
    if (!book.Open(f)) continue;  // the presentation named .xlsx
    for (int i = 0; i < book.book.GetSheetCount(); ++i) {
      CXlsxSheetData* sheet = book.book.GetSheet(i);
      if (!sheet) continue;
      // Each edit must return 1 on every sheet, whatever it holds. The steps build on each other
      // and are not undone, so the saved copy carries them all; the delete with a last argument of
      // 0 only empties its rows.
      EXPECT_EQ(sheet->InsertRows(1, 2), 1);
      EXPECT_EQ(sheet->DeleteRows(0, 1, 1), 1);
      EXPECT_EQ(sheet->InsertColumns(1, 1), 1);
      EXPECT_EQ(sheet->DeleteColumns(2, 1, 1), 1);
      EXPECT_EQ(sheet->DeleteRows(5, 2, 0), 1);
      EXPECT_EQ(sheet->Copy(0, 0, 4, 4), 1);
      EXPECT_EQ(sheet->Paste(6, 8), 1);
      EXPECT_EQ(sheet->CopyRows(0, 2), 1);
      EXPECT_EQ(sheet->PasteRows(30), 1);
    }
    const std::string out = scratch.File(std::filesystem::path(f).filename().string());
    ASSERT_TRUE(book.SaveTo(out));
    originals.push_back(f);
    saved.push_back(out);
  }
  std::string before, after;
  // The results of both checks are ignored on purpose, since an original may have problems of its
  // own. Only a difference between the two reports counts.
  cf::test::OoxmlCheck(originals, false, &before);
  cf::test::OoxmlCheck(saved, false, &after);
  auto known = cf::test::CheckerProblems(before);
  // A file the first report does not list gets an empty entry here, so any problem in its copy is
  // a new one and fails.
  for (const auto& [file, problems] : cf::test::CheckerProblems(after)) EXPECT_EQ(problems, known[file]) << file;
  const auto cells = cf::test::OpenpyxlCells(saved);
  // A listing that begins with "!!" is the reader's error message, so the test prints the listing
  // when it finds one.
  for (const std::string& out : saved) EXPECT_EQ(cells.at(out).rfind("!!", 0), std::string::npos) << cells.at(out);
}

CF_CORPUS_SHARDS(SheetRowsCorpus);
