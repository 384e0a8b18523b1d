// Editing through IXlsObject over real books: rows and columns inserted,
// deleted, cleared, copied and pasted (also onto another sheet), cells
// cleared, copied and pasted, tables following table rows. Every edited
// book is saved, checked by the package checker and openpyxl, and where
// formulas move recalculated by LibreOffice.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/worksheet/template_vars.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

// The INT starts at -1, so a GetErrorNo that writes nothing cannot pass for success, which is 0.
int StoredError(CXlsObject& engine) {
  INT stored = -1;
  engine.GetErrorNo(&stored);
  return stored;
}

// The s attribute is left out when `style` is empty, so the cell falls back to format 0. Num("A3",
// "3", "3") gives <c r="A3" s="3"><v>3</v></c>.
std::string Num(const std::string& ref, const std::string& value, const std::string& style = "") {
  return "<c r=\"" + ref + "\"" + (style.empty() ? "" : " s=\"" + style + "\"") + "><v>" + value + "</v></c>";
}
// `formula` goes into the XML as it stands, so the caller has to escape it. `value` is the cached
// result stored beside the formula; the fixture keeps it equal to what the formula yields.
std::string Formula(const std::string& ref, const std::string& formula, const std::string& value) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>" + value + "</v></c>";
}
// An inline string keeps the text inside the cell, so the fixture needs no shared string part.
std::string Text(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
// `r` is the 1-based row number of the file format, while the engine's calls count rows from 0:
// Row(3, ...) is the row that RowInsert(2, 3) starts at.
std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// A style sheet of four cell formats (format n shows number format n).
std::string Styles() {
  std::string xfs;
  // Index and number format id are the same number on purpose: a cell with s="3" has number format
  // 3. The bound 4 has to agree with the count written for cellXfs below.
  for (int i = 0; i < 4; ++i) xfs += "<xf numFmtId=\"" + std::to_string(i) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
  return std::string("<styleSheet xmlns=\"") + kMainNs +
         "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
         "</fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"4\">" +
         xfs + "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// The table and its filter get the same `ref`. It must be two columns wide, and its first row must
// hold the texts "Name" and "Qty", because the header cells of a table have to match its column
// names.
std::string TableXml(const std::string& ref) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<table xmlns=\"" + std::string(kMainNs) +
         "\" id=\"1\" name=\"Items\" displayName=\"Items\" ref=\"" + ref + "\" totalsRowShown=\"0\"><autoFilter ref=\"" +
         ref +
         "\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Name\"/><tableColumn id=\"2\" name=\"Qty\"/>"
         "</tableColumns><tableStyleInfo name=\"TableStyleMedium9\" showFirstColumn=\"0\" showLastColumn=\"0\" "
         "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";
}

// Sheet "S1": numbers in A1:A3 and B1 (A3 in format 3), formulas that read
// them in B2:B4 and A4, a text in A6, the table Items on D1:E3; sheet "S2"
// reads S1!A3.
bool WriteFixture(const std::string& path) {
  // Row 5 is left out, so the books also have a gap that edits must carry along. The formulas
  // cover the kinds of reference that move differently: relative (A1*2), a list of single cells
  // (A1+A2+A3), a range (SUM(A1:A3)) and absolute ($A$3*2).
  const std::string s1 =
      Row(1, Num("A1", "1") + Num("B1", "10") + Text("D1", "Name") + Text("E1", "Qty")) +
      Row(2, Num("A2", "2") + Formula("B2", "A1*2", "2") + Text("D2", "a") + Num("E2", "5")) +
      Row(3, Num("A3", "3", "3") + Formula("B3", "A1+A2+A3", "6") + Text("D3", "b") + Num("E3", "7")) +
      Row(4, Formula("A4", "SUM(A1:A3)", "6") + Formula("B4", "$A$3*2", "6")) + Row(6, Text("A6", "t"));
  // The table hangs on a chain of names: tablePart's rId1 is resolved in sheet1.xml.rels, which
  // points to table1.xml relative to xl/worksheets. S1 therefore has to stay the first sheet, the
  // one whose relationships are in sheet1.xml.rels.
  return WriteBook(path,
                   {{"S1", WorksheetXml(s1, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>")},
                    {"S2", WorksheetXml(Row(1, Formula("A1", "S1!A3", "3")))}},
                   {{"xl/styles.xml", Styles()},
                    {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "table", "../tables/table1.xml"))},
                    {"xl/tables/table1.xml", TableXml("D1:E3")}});
}

// The lines of openpyxl's cells of one file that begin with `prefix`.
std::string CellsOf(const std::map<std::string, std::string>& cells, const std::string& path,
                    const std::string& prefix = "") {
  const auto it = cells.find(path);
  // A path without an entry gives a text of its own, so a file that could not be read is not
  // mistaken for a book without cells, whose expected text can be "".
  if (it == cells.end()) return "<not read>";
  std::istringstream in(it->second);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  return out;
}

// The fixture opened in an engine; Save closes it into `out`.
struct EditedBook {
  ComPtr<CXlsObject> engine = NewEngine();
  std::string out;

  // The engine takes the target path first and the source second. The fixture is only the source,
  // so one fixture serves all the cases of a test, each with its own target.
  void Open(const std::string& fixture, const std::string& target) {
    out = target;
    ASSERT_EQ(engine->OpenBook(W(out).c_str(), W(fixture).c_str(), nullptr), 0);
  }
  // The argument 1 makes CloseBook write the target. Tests that read no result file afterwards
  // call CloseBook(0) themselves.
  void Save() { ASSERT_EQ(engine->CloseBook(1), 0); }
};

// The fixture edited by `edit` and saved in `dir` as `name`.xlsx, whose
// path `files` takes.
void EditInto(const std::string& fixture, const ScratchDir& dir, const std::string& name,
              const std::function<void(CXlsObject&)>& edit, std::vector<std::string>& files) {
  EditedBook book;
  book.Open(fixture, dir.File(name + ".xlsx"));
  edit(*book.engine.Get());
  book.Save();
  // A failed ASSERT in Open, `edit` or Save only leaves that function, so the path is added even
  // then. That keeps files[i] in step with the i-th case, which the comparisons after the loops
  // depend on.
  files.push_back(book.out);
}

// One line per cell, sheet by sheet and row by row, with formulas shown as text and not as
// results. Refused calls must leave exactly this, so a change to WriteFixture has to be repeated
// here and in kMoveCases.
const std::string kFixtureCells =
    "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
    "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\nS1!A6='t'\n"
    "S2!A1='=S1!A3'\n";

// ------------------------------------------------------------ Edits that move formulas

struct MoveCase {
  // Names the saved file as well as the trace, so it has to be unique within the table and usable
  // as a file name.
  const char* name;
  std::function<void(CXlsObject&)> edit;
  const char* cells;   // openpyxl's cells of the saved file
  const char* tables;  // openpyxl's tables
  const char* s1;      // LibreOffice's recalculated sheets
  const char* s2;
};

// Each case starts from a fresh copy of the fixture. Rows and columns count from 0 in the calls
// and from 1 in the expected references. In "column-insert", ColumnInsert(0, 1) puts a column
// before A: A3 becomes B3, $A$3 becomes $B$3, the reference on S2 becomes S1!B3 and the table goes
// from D1:E3 to E1:F3 without a separate table call.
const MoveCase kMoveCases[] = {
    {"row-insert",
     [](CXlsObject& e) {
       // Three rows go in before row 3, so A3 lands on A6. SUM(A1:A3) grows to SUM(A1:A6) because
       // its last row moved, while A1 and A2 stay. The second call takes the same numbers, and
       // together they must leave the table ending where its last record now is: D1:E6.
       EXPECT_EQ(e.RowInsert(2, 3), 0);
       EXPECT_EQ(e.TableRowInsert(2, 3), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
     "S1!A6=3\nS1!B6='=A1+A2+A6'\nS1!D6='b'\nS1!E6=7\nS1!A7='=SUM(A1:A6)'\nS1!B7='=$A$6*2'\nS1!A9='t'\n"
     "S2!A1='=S1!A6'\n",
     "S1!Items=D1:E6 filter=D1:E6\n", "1,10,,Name,Qty\n2,2,,a,5\n,,,,\n,,,,\n,,,,\n3,6,,b,7\n6,6,,,\n,,,,\nt,,,,\n",
     "3\n"},
    {"row-delete",
     [](CXlsObject& e) {
       // Index 1 is sheet row 2. A reference to the deleted cell itself becomes #REF!, but the
       // range SUM(A1:A3) only shrinks to SUM(A1:A2), which gives 1 + 3 = 4. $A$3 follows its cell
       // to $A$2, so that formula still gives 6.
       EXPECT_EQ(e.RowDelete(1, 1), 0);
       EXPECT_EQ(e.TableRowDelete(1, 1), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=3\nS1!B2='=A1+#REF!+A2'\nS1!D2='b'\nS1!E2=7\n"
     "S1!A3='=SUM(A1:A2)'\nS1!B3='=$A$2*2'\nS1!A5='t'\nS2!A1='=S1!A2'\n",
     "S1!Items=D1:E2 filter=D1:E2\n", "1,10,,Name,Qty\n3,#REF!,,b,7\n4,6,,,\n,,,,\nt,,,,\n", "3\n"},
    {"cells-copied",
     [](CXlsObject& e) {
       // One column to the right: relative references move with the block.
       ASSERT_EQ(e.Cell(u"B2:B4", 0, 0), 0);
       // A target makes Copy paste at once. B2's A1*2 becomes B1*2 = 20 in C2, and C3 reads
       // B1+B2+B3 = 10 + 2 + 6 = 18. The absolute $A$3 stays in C4, so it gives 6 like B4.
       EXPECT_EQ(e.Copy(u"C2"), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!C2='=B1*2'\nS1!D2='a'\nS1!E2=5\n"
     "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!C3='=B1+B2+B3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\n"
     "S1!C4='=$A$3*2'\nS1!A6='t'\nS2!A1='=S1!A3'\n",
     "S1!Items=D1:E3 filter=D1:E3\n", "1,10,,Name,Qty\n2,2,20,a,5\n3,6,18,b,7\n6,6,6,,\n,,,,\nt,,,,\n", "3\n"},
    {"cells-pasted-twice",
     [](CXlsObject& e) {
       ASSERT_EQ(e.Cell(u"A1:B2", 0, 0), 0);
       EXPECT_EQ(e.Copy(u""), 0);  // only copies
       // Column 0 and row 7 make A8 the target. The block moves down seven rows, so B2's formula
       // A1*2 arrives in B9 as A8*2.
       ASSERT_EQ(e.Pos(0, 7, -1, 0), 0);
       EXPECT_EQ(e.Paste(), 0);
       ASSERT_EQ(e.Cell(u"A1", 1, 9), 0);  // B10
       // The copy outlives the first Paste and is still taken relative to its source: from A1 to
       // B10 is one column and nine rows, so A1*2 arrives in C11 as B10*2.
       EXPECT_EQ(e.Paste(), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
     "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\nS1!A6='t'\n"
     "S1!A8=1\nS1!B8=10\nS1!A9=2\nS1!B9='=A8*2'\nS1!B10=1\nS1!C10=10\nS1!B11=2\nS1!C11='=B10*2'\nS2!A1='=S1!A3'\n",
     "S1!Items=D1:E3 filter=D1:E3\n",
     "1,10,,Name,Qty\n2,2,,a,5\n3,6,,b,7\n6,6,,,\n,,,,\nt,,,,\n,,,,\n1,10,,,\n2,2,,,\n,1,10,,\n,2,2,,\n", "3\n"},
    {"rows-copied",
     [](CXlsObject& e) {
       // Sheet row 3 goes to row 10, seven rows down, and B10 reads A8+A9+A10 = 0 + 0 + 3 = 3. The
       // cells in D and E are copied, but the table is not: Items stays at D1:E3. RowCopyEx below
       // takes the sheet, the first source row, the first target row and the count. On S2 the
       // formula A1*2 becomes A3*2, which reads the copied 1 there.
       EXPECT_EQ(e.RowCopy(2, 9), 0);
       // Rows 1 and 2 onto the other sheet's rows 3 and 4.
       EXPECT_EQ(e.RowCopyEx(1, 0, 2, 2), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
     "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\nS1!A6='t'\n"
     "S1!A10=3\nS1!B10='=A8+A9+A10'\nS1!D10='b'\nS1!E10=7\n"
     "S2!A1='=S1!A3'\nS2!A3=1\nS2!B3=10\nS2!D3='Name'\nS2!E3='Qty'\nS2!A4=2\nS2!B4='=A3*2'\nS2!D4='a'\nS2!E4=5\n",
     "S1!Items=D1:E3 filter=D1:E3\n",
     "1,10,,Name,Qty\n2,2,,a,5\n3,6,,b,7\n6,6,,,\n,,,,\nt,,,,\n,,,,\n,,,,\n,,,,\n3,3,,b,7\n",
     "3,,,,\n,,,,\n1,10,,Name,Qty\n2,2,,a,5\n"},
    {"column-insert",
     [](CXlsObject& e) { EXPECT_EQ(e.ColumnInsert(0, 1), 0); },
     "S1!B1=1\nS1!C1=10\nS1!E1='Name'\nS1!F1='Qty'\nS1!B2=2\nS1!C2='=B1*2'\nS1!E2='a'\nS1!F2=5\n"
     "S1!B3=3\nS1!C3='=B1+B2+B3'\nS1!E3='b'\nS1!F3=7\nS1!B4='=SUM(B1:B3)'\nS1!C4='=$B$3*2'\nS1!B6='t'\n"
     "S2!A1='=S1!B3'\n",
     "S1!Items=E1:F3 filter=E1:F3\n", ",1,10,,Name,Qty\n,2,2,,a,5\n,3,6,,b,7\n,6,6,,,\n,,,,,\n,t,,,,\n", "3\n"},
};

TEST(EngineEditing, EditsMoveFormulasAsASpreadsheetProgramDoes) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  std::vector<std::string> files;
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    EditInto(fixture, dir, c.name, c.edit, files);
  }
  std::string check;
  // The checks take all the saved files at once, after the loop, instead of once per case.
  EXPECT_TRUE(OoxmlCheck(files, true, &check)) << check;
  const auto cells = OpenpyxlCells(files);
  const auto tables = OpenpyxlTables(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(kMoveCases[i].name);
    EXPECT_EQ(CellsOf(cells, files[i]), kMoveCases[i].cells);
    EXPECT_EQ(CellsOf(tables, files[i]), kMoveCases[i].tables);
  }

  // Keyed by file path and then by sheet name; the text is the sheet as comma-separated lines.
  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  // The conversion comes last, after the package and openpyxl comparisons, so those have already
  // run when the converter's result is judged.
  CF_REQUIRE_CONVERTED(LibreOfficeSheets(files, dir.Path(), values, &message), message);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(kMoveCases[i].name);
    // The lookup with [] gives an empty text for a sheet that was not converted. No case expects
    // an empty sheet, so that shows up as a difference.
    EXPECT_EQ(values[files[i]]["S1"], kMoveCases[i].s1);
    EXPECT_EQ(values[files[i]]["S2"], kMoveCases[i].s2);
  }
}

// ------------------------------------------------------------ Arguments

struct ArgumentCase {
  const char* call;
  std::function<HRESULT(CXlsObject&)> run;
  // Expected both as the return value of the call and as the error number the engine stores.
  int result;
};

// Valid indices are 0 to 1048575 for rows and 0 to 16383 for columns. A start outside them gives
// errLocate; a count that is unusable or runs past the end gives errParam, as in
// RowDelete(1048575, 2). The INT_MAX counts catch a check that adds start and count in 32 bits: 5
// + 2147483647 overflows. ColumnDelete differs and accepts 0 and oversized counts. For the copy
// calls a target of -1 is valid and means copy only, but -2 is not, nor is copying a row or column
// onto itself.
const ArgumentCase kArgumentCases[] = {
    {"RowDelete(1048575, 1)", [](CXlsObject& e) { return e.RowDelete(1048575, 1); }, 0},
    {"RowDelete(1048575, 2)", [](CXlsObject& e) { return e.RowDelete(1048575, 2); }, errParam},
    {"RowDelete(0, 0)", [](CXlsObject& e) { return e.RowDelete(0, 0); }, errParam},
    {"RowDelete(1048576, 1)", [](CXlsObject& e) { return e.RowDelete(1048576, 1); }, errLocate},
    {"RowInsert(0, 0)", [](CXlsObject& e) { return e.RowInsert(0, 0); }, errParam},
    {"RowInsert(-1, 1)", [](CXlsObject& e) { return e.RowInsert(-1, 1); }, errLocate},
    {"RowInsert(5, INT_MAX)", [](CXlsObject& e) { return e.RowInsert(5, INT_MAX); }, errParam},
    {"RowInsert(1048575, 1)", [](CXlsObject& e) { return e.RowInsert(1048575, 1); }, 0},
    {"RowClear(2, -3)", [](CXlsObject& e) { return e.RowClear(2, -3); }, errParam},
    {"RowClear(1, INT_MAX)", [](CXlsObject& e) { return e.RowClear(1, INT_MAX); }, errParam},
    {"TableRowInsert(0, 0)", [](CXlsObject& e) { return e.TableRowInsert(0, 0); }, errParam},
    {"TableRowDelete(INT_MIN, 1)", [](CXlsObject& e) { return e.TableRowDelete(INT_MIN, 1); }, errLocate},
    {"TableRowDelete(2, INT_MAX)", [](CXlsObject& e) { return e.TableRowDelete(2, INT_MAX); }, errParam},
    {"RowCopy(3, 3)", [](CXlsObject& e) { return e.RowCopy(3, 3); }, errLocate},
    {"RowCopy(3, -2)", [](CXlsObject& e) { return e.RowCopy(3, -2); }, errLocate},
    {"RowCopy(-1, 3)", [](CXlsObject& e) { return e.RowCopy(-1, 3); }, errLocate},
    {"RowCopy(3, -1)", [](CXlsObject& e) { return e.RowCopy(3, -1); }, 0},
    {"RowPaste(1048576)", [](CXlsObject& e) { return e.RowPaste(1048576); }, errLocate},
    {"RowCopyEx(99, 0, 0, 1)", [](CXlsObject& e) { return e.RowCopyEx(99, 0, 0, 1); }, errSheetNo},
    {"RowCopyEx(-1, 0, 0, 1)", [](CXlsObject& e) { return e.RowCopyEx(-1, 0, 0, 1); }, errSheetNo},
    {"RowCopyEx(1, -1, 0, 1)", [](CXlsObject& e) { return e.RowCopyEx(1, -1, 0, 1); }, errLocate},
    {"RowCopyEx(1, 0, -2, 1)", [](CXlsObject& e) { return e.RowCopyEx(1, 0, -2, 1); }, errLocate},
    {"RowCopyEx(1, 1048575, 0, 2)", [](CXlsObject& e) { return e.RowCopyEx(1, 1048575, 0, 2); }, errParam},
    {"RowCopyEx(1, 0, 1048575, 2)", [](CXlsObject& e) { return e.RowCopyEx(1, 0, 1048575, 2); }, errParam},
    {"RowCopyEx(1, 0, 1, INT_MAX)", [](CXlsObject& e) { return e.RowCopyEx(1, 0, 1, INT_MAX); }, errParam},
    {"RowCopyEx(1, 0, -1, 3)", [](CXlsObject& e) { return e.RowCopyEx(1, 0, -1, 3); }, 0},
    {"RowCopyEx(1, 0, 1048575, 0)", [](CXlsObject& e) { return e.RowCopyEx(1, 0, 1048575, 0); }, 0},
    {"RowPasteEx(99, 0, 1)", [](CXlsObject& e) { return e.RowPasteEx(99, 0, 1); }, errSheetNo},
    {"RowPasteEx(1, -1, 1)", [](CXlsObject& e) { return e.RowPasteEx(1, -1, 1); }, errLocate},
    {"ColumnDelete(16384, 1)", [](CXlsObject& e) { return e.ColumnDelete(16384, 1); }, errLocate},
    {"ColumnDelete(-1, 1)", [](CXlsObject& e) { return e.ColumnDelete(-1, 1); }, errLocate},
    {"ColumnDelete(5, 0)", [](CXlsObject& e) { return e.ColumnDelete(5, 0); }, 0},
    {"ColumnDelete(5, INT_MAX)", [](CXlsObject& e) { return e.ColumnDelete(5, INT_MAX); }, 0},
    {"ColumnClear(16383, 1)", [](CXlsObject& e) { return e.ColumnClear(16383, 1); }, 0},
    {"ColumnClear(16383, 2)", [](CXlsObject& e) { return e.ColumnClear(16383, 2); }, errParam},
    {"ColumnClear(0, 0)", [](CXlsObject& e) { return e.ColumnClear(0, 0); }, errParam},
    {"ColumnInsert(1, INT_MAX)", [](CXlsObject& e) { return e.ColumnInsert(1, INT_MAX); }, errParam},
    {"ColumnInsert(-1, 1)", [](CXlsObject& e) { return e.ColumnInsert(-1, 1); }, errLocate},
    {"ColumnCopy(2, 2)", [](CXlsObject& e) { return e.ColumnCopy(2, 2); }, errLocate},
    {"ColumnCopy(2, 16384)", [](CXlsObject& e) { return e.ColumnCopy(2, 16384); }, errLocate},
    {"ColumnCopy(2, -1)", [](CXlsObject& e) { return e.ColumnCopy(2, -1); }, 0},
    {"ColumnPaste(-1)", [](CXlsObject& e) { return e.ColumnPaste(-1); }, errLocate},
    {"Clear2(3)", [](CXlsObject& e) { return e.Clear2(3); }, errParam},
    {"Clear2(-1)", [](CXlsObject& e) { return e.Clear2(-1); }, errParam},
};

TEST(EngineEditing, NumbersOutsideTheSheetAreRefused) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  std::vector<std::string> refused;
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.call);
    EditedBook book;
    // The number only grows with refused cases, so an accepted case can share its target name with
    // the next one. That is harmless here because accepted cases are closed with 0 and their files
    // are not read.
    book.Open(fixture, dir.File("case" + std::to_string(refused.size()) + ".xlsx"));
    // 77 is planted so that the stored number has to be written by the call itself: a success must
    // set it back to 0, and a refusal must replace it with its own error.
    ASSERT_EQ(book.engine->PutErrorNo(77), 0);
    EXPECT_EQ(c.run(*book.engine.Get()), c.result);
    EXPECT_EQ(StoredError(*book.engine.Get()), c.result);
    // An accepted call may have changed the book, so there is nothing to compare with the fixture;
    // only the refused ones are saved and kept for the check below.
    if (c.result == 0) {
      EXPECT_EQ(book.engine->CloseBook(0), 0);
      continue;
    }
    book.Save();  // a refused call changed nothing
    refused.push_back(book.out);
  }
  const auto cells = OpenpyxlCells(refused);
  // The file name is added to the message because the cases are no longer in scope here and the
  // list holds only the refused ones.
  for (const std::string& file : refused) EXPECT_EQ(CellsOf(cells, file), kFixtureCells) << file;
}

// The arguments are ones a call would accept with a book open, or at least get past the missing
// book with, so errNotOpen has to be reported ahead of other errors.
TEST(EngineEditing, EveryEditNeedsABook) {
  auto engine = NewEngine();
  const std::function<HRESULT(CXlsObject&)> calls[] = {
      [](CXlsObject& e) { return e.Clear(); },
      [](CXlsObject& e) { return e.Clear2(1); },
      [](CXlsObject& e) { return e.Copy(u"A1"); },
      [](CXlsObject& e) { return e.Paste(); },
      [](CXlsObject& e) { return e.RowDelete(0, 1); },
      [](CXlsObject& e) { return e.TableRowDelete(0, 1); },
      [](CXlsObject& e) { return e.RowClear(0, 1); },
      [](CXlsObject& e) { return e.RowInsert(0, 1); },
      [](CXlsObject& e) { return e.TableRowInsert(0, 1); },
      [](CXlsObject& e) { return e.RowCopy(0, 1); },
      [](CXlsObject& e) { return e.RowPaste(0); },
      [](CXlsObject& e) { return e.RowCopyEx(0, 0, 1, 1); },
      [](CXlsObject& e) { return e.RowPasteEx(0, 0, 1); },
      [](CXlsObject& e) { return e.ColumnDelete(0, 1); },
      [](CXlsObject& e) { return e.ColumnClear(0, 1); },
      [](CXlsObject& e) { return e.ColumnInsert(0, 1); },
      [](CXlsObject& e) { return e.ColumnCopy(0, 1); },
      [](CXlsObject& e) { return e.ColumnPaste(0); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i](*engine.Get()), errNotOpen);
    EXPECT_EQ(StoredError(*engine.Get()), errNotOpen);
  }
  // The insert mode is a setting of the engine, not an edit of a book, so it must succeed before
  // OpenBook. InsertModeAppliesToBooksOpenedLater relies on this order.
  EXPECT_EQ(engine->SetVarInsertMode(0), 0);
}

// ------------------------------------------------------------ Cells

// A cell of a saved book as the model reads it: "type:style" with the
// number or text, "none" without a cell.
std::string CellAt(OpenedBook& book, const std::string& sheet, int32_t col, int32_t row) {
  CXlsxSheetData* s = book.Sheet(sheet);
  if (!s || !s->GetWorksheet()) return "<no sheet>";
  // The cell itself is looked up before its value, to tell a cell that is there but empty ("1:2")
  // from no cell at all ("none"). Column and row count from 0, so (1, 2) is B3.
  if (!s->GetWorksheet()->m_sheetData->GetCell(col, row)) return "none";
  CellValueRecord record;
  if (!s->GetValue(col, row, &record)) return "<unreadable>";
  std::string value;
  // The fraction is cut off, which loses nothing for the whole numbers these fixtures use.
  if (record.type == CellValueRecord::kNumber) value = std::to_string(static_cast<int>(record.number));
  if (record.type == CellValueRecord::kInteger) value = std::to_string(record.integer);
  if (record.type == CellValueRecord::kString) value = Narrow(record.text);
  // A number 2 in format 2 reads "5:2 2". After its value is cleared it reads "1:2", and after
  // only its format is cleared "5:-1 2".
  return std::to_string(record.type) + ":" + std::to_string(record.styleIndex) + (value.empty() ? "" : " " + value);
}

TEST(EngineEditing, ClearEmptiesValuesFormatsOrBoth) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  // B2, C2, C3 with values in formats 1 to 3, B3 missing; row 5 only in column A.
  ASSERT_TRUE(WriteBook(fixture,
                        {{"S1", WorksheetXml(Row(2, Num("A2", "1", "1") + Num("B2", "2", "2") + Num("C2", "3", "3") +
                                                        Num("D2", "4", "1")) +
                                             Row(3, Num("C3", "5", "2")) + Row(5, Num("A5", "6", "3")))}},
                        {{"xl/styles.xml", Styles()}}));
  struct Case {
    const char* name;
    const char16_t* reference;
    // 0 calls Clear, which removes the cells; 1 and 2 go to Clear2, where 1 drops the values and
    // keeps the formats and 2 does the reverse. 3 is refused.
    int mode;
    int result;
    const char* b2;
    const char* c2;
    const char* c3;
    // The default holds for each case whose range leaves A2 alone. Only "whole-sheet-values" gives
    // its own text, "1:1", since A2 is then emptied too and keeps format 1.
    const char* a2 = "5:1 1";  // left of the range
  };
  // Type 1 is an empty cell, 5 a whole number; after ":" the format (-1: none).
  const Case cases[] = {
      {"clear", u"B2:C3", 0, 0, "none", "none", "none"},
      {"values", u"B2:C3", 1, 0, "1:2", "1:3", "1:2"},
      {"formats", u"B2:C3", 2, 0, "5:-1 2", "5:-1 3", "5:-1 5"},
      {"whole-sheet-values", u"A1:XFD1048576", 1, 0, "1:2", "1:3", "1:2", "1:1"},
      {"reversed", u"C3:B2", 0, 0, "none", "none", "none"},
      {"one-cell", u"C2", 2, 0, "5:2 2", "5:-1 3", "5:2 5"},
      {"variable", u"**NAME", 0, errClear, "5:2 2", "5:3 3", "5:2 5"},
      {"past-the-last-column", u"XFE1", 1, errClear, "5:2 2", "5:3 3", "5:2 5"},
      {"off-the-sheet-by-offset", u"B2_[-5:0]", 0, errClear, "5:2 2", "5:3 3", "5:2 5"},
      {"bad-mode", u"B2:C3", 3, errParam, "5:2 2", "5:3 3", "5:2 5"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditInto(fixture, dir, c.name, [&](CXlsObject& e) {
      // Cell accepts even the references that name no usable cell, such as **NAME or XFE1; the
      // error only comes from the clearing call that follows.
      ASSERT_EQ(e.Cell(c.reference, 0, 0), 0);
      EXPECT_EQ(c.mode == 0 ? e.Clear() : e.Clear2(c.mode), c.result);
      EXPECT_EQ(StoredError(e), c.result);
    }, files);
    // The lines from openpyxl show values but no formats, so the saved file is read back through
    // the model, where both can be seen.
    OpenedBook saved;
    ASSERT_TRUE(saved.Open(files.back()));
    EXPECT_EQ(CellAt(saved, "S1", 1, 1), c.b2);
    EXPECT_EQ(CellAt(saved, "S1", 2, 1), c.c2);
    EXPECT_EQ(CellAt(saved, "S1", 2, 2), c.c3);
    // The cells around the range stay as they were, and no cell is made.
    EXPECT_EQ(CellAt(saved, "S1", 0, 1), c.a2);
    // B3 lies inside the cleared range but was missing from the start. Clearing must not create
    // it, not even when the range is the whole sheet.
    EXPECT_EQ(CellAt(saved, "S1", 1, 2), "none");
  }
  std::string check;
  EXPECT_TRUE(OoxmlCheck(files, true, &check)) << check;
}

// ------------------------------------------------------------ Columns at the sheet's end, refusals of the model

TEST(EngineEditing, ColumnDeleteReachesTheLastColumn) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  // The values sit in the first column and the last two: XFC is index 16382 and XFD is 16383.
  ASSERT_TRUE(WriteBook(fixture, {{"S1", WorksheetXml(Row(1, Num("A1", "1") + Num("XFC1", "2") + Num("XFD1", "3")))}}));
  struct Case {
    const char* name;
    INT sx, count;
    const char* cells;
  };
  // A count past the end is cut to the columns that exist: from 16382 a count of 5 deletes just
  // XFC and XFD, and 20000 from column 0 empties the sheet. A count of 0 deletes nothing and still
  // returns 0.
  const Case cases[] = {
      {"last-column", 16383, 1, "S1!A1=1\nS1!XFC1=2\n"},
      {"past-the-end", 16382, 5, "S1!A1=1\n"},
      {"all", 0, 20000, ""},
      {"no-count", 16383, 0, "S1!A1=1\nS1!XFC1=2\n"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditInto(fixture, dir, c.name, [&](CXlsObject& e) { EXPECT_EQ(e.ColumnDelete(c.sx, c.count), 0); }, files);
  }
  std::string check;
  EXPECT_TRUE(OoxmlCheck(files, true, &check)) << check;
  const auto cells = OpenpyxlCells(files);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(CellsOf(cells, files[i]), cases[i].cells) << cases[i].name;
}

TEST(EngineEditing, RefusalsOfTheSheetAreReported) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  struct Case {
    const char* name;
    std::function<void(CXlsObject&)> run;
  };
  // Each case ends with a save, and the file must still equal the fixture, so a refused edit may
  // not be left half done. In the first case column E, index 4, would go to 4 + 16380 = 16384, one
  // past the last index, although D would just fit at 16383.
  const Case cases[] = {
      {"insert-pushes-a-table-off",
       [](CXlsObject& e) {
         // The table D1:E3 would leave the sheet.
         EXPECT_EQ(e.ColumnInsert(1, 16380), errInsert);
       }},
      {"table-rows-push-a-table-off",
       [](CXlsObject& e) {
         // The table's rows would move past row 1048576: it stays, and the
         // call says so.
         EXPECT_EQ(e.TableRowInsert(0, 1048575), errInsert);
         EXPECT_EQ(StoredError(e), errInsert);
       }},
      {"paste-without-a-copy",
       [](CXlsObject& e) {
         // The engine is new and nothing has been copied. The targets are inside the sheet, so the
         // missing copy is the only reason for errPaste.
         EXPECT_EQ(e.Paste(), errPaste);
         EXPECT_EQ(e.RowPaste(3), errPaste);
         EXPECT_EQ(e.RowPasteEx(1, 3, 1), errPaste);
         EXPECT_EQ(e.ColumnPaste(3), errPaste);
       }},
      {"paste-of-another-kind",
       [](CXlsObject& e) {
         ASSERT_EQ(e.Cell(u"A1:B2", 0, 0), 0);
         // A null target works like an empty one: the block is copied and nothing is pasted.
         ASSERT_EQ(e.Copy(nullptr), 0);
         EXPECT_EQ(e.RowPaste(3), errPaste);
         EXPECT_EQ(e.ColumnPaste(3), errPaste);
         // The target -1 copies row 1 without pasting, so what is held is now a row, which neither
         // Paste nor ColumnPaste may take.
         ASSERT_EQ(e.RowCopy(0, -1), 0);
         // H8 is a valid place for a paste, which leaves the kind of the copy as the reason for
         // the refusal.
         ASSERT_EQ(e.Pos(7, 7, -1, 0), 0);
         EXPECT_EQ(e.Paste(), errPaste);
         EXPECT_EQ(e.ColumnPaste(3), errPaste);
       }},
      {"paste-past-the-sheet",
       [](CXlsObject& e) {
         ASSERT_EQ(e.Cell(u"A1:B2", 0, 0), 0);
         // The block is two columns wide and XFD is the last one. The error is errPaste, not
         // errCopy, because the source is fine and only the target has no room.
         EXPECT_EQ(e.Copy(u"XFD1"), errPaste);
         ASSERT_EQ(e.Cell(u"A1048576", 0, 0), 0);
         EXPECT_EQ(e.Paste(), errPaste);
         // Two rows are copied with no target. From index 1048575 only one row is left, so both
         // ways of pasting them have to refuse.
         ASSERT_EQ(e.RowCopyEx(0, 0, -1, 2), 0);
         EXPECT_EQ(e.RowPaste(1048575), errPaste);
         EXPECT_EQ(e.RowPasteEx(1, 1048575, 2), errPaste);
       }},
      {"copy-from-no-cell",
       [](CXlsObject& e) {
         ASSERT_EQ(e.Cell(u"**NAME", 0, 0), 0);
         // A variable's name is no cell, so there is nothing to copy from, even though no target
         // is asked for.
         EXPECT_EQ(e.Copy(u""), errCopy);
         ASSERT_EQ(e.Cell(u"A1", 0, 0), 0);
         EXPECT_EQ(e.Copy(u"NoSuchName"), errCopy);  // copies nothing
         EXPECT_EQ(e.Copy(u"XFE1"), errCopy);
         // Shows that the failed copies above left nothing behind that could be pasted.
         EXPECT_EQ(e.Paste(), errPaste);
         ASSERT_EQ(e.Cell(u"A1_[0:-1]", 0, 0), 0);
         EXPECT_EQ(e.Paste(), errPaste);
         // C3 is a good target; the refusal comes from the source, which the offset puts off the
         // sheet.
         EXPECT_EQ(e.Copy(u"C3"), errCopy);
       }},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditInto(fixture, dir, c.name, c.run, files);
  }
  const auto cells = OpenpyxlCells(files);
  const auto tables = OpenpyxlTables(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(CellsOf(cells, files[i]), kFixtureCells);
    // The table is compared on its own because the cell lines would not show a table reference
    // that had moved.
    EXPECT_EQ(CellsOf(tables, files[i]), "S1!Items=D1:E3 filter=D1:E3\n");
  }
}

TEST(EngineEditing, InsertModeAppliesToBooksOpenedLater) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string fixture = dir.File("fixture.xlsx");
  // A formula whose text result names a variable.
  ASSERT_TRUE(WriteBook(fixture,
                        {{"S1", WorksheetXml(Row(1, "<c r=\"A1\" t=\"str\"><f>\"**\"&amp;\"NAME\"</f><v>**NAME</v></c>"))}}));
  struct Case {
    INT mode;
    // VarCheck's answer: -1 when the variable is found, 0 when it is not.
    LONG found;
  };
  // Only xvmInvalidAnswer hides a variable that comes from a formula's result. xvmInvalidTextBox
  // leaves this one visible, since it is in a cell.
  for (const Case& c : {Case{xvmValidAll, -1}, Case{xvmInvalidAnswer, 0}, Case{xvmInvalidTextBox, -1}}) {
    SCOPED_TRACE(c.mode);
    auto engine = NewEngine();
    // The mode has to be set before OpenBook, as it is the books opened afterwards that follow it.
    EXPECT_EQ(engine->SetVarInsertMode(c.mode), 0);
    ASSERT_EQ(engine->OpenBook(W(dir.File("out.xlsx")).c_str(), W(fixture).c_str(), nullptr), 0);
    // 7 is neither answer, so a VarCheck that leaves the value unwritten fails the comparison.
    LONG found = 7;
    Bstr name(u"**NAME");
    EXPECT_EQ(engine->VarCheck(name.Get(), &found), 0);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(engine->CloseBook(0), 0);
    // The mode is the engine's own: another engine still finds the variable.
    auto other = NewEngine();
    ASSERT_EQ(other->OpenBook(W(dir.File("other.xlsx")).c_str(), W(fixture).c_str(), nullptr), 0);
    EXPECT_EQ(other->VarCheck(name.Get(), &found), 0);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(other->CloseBook(0), 0);
  }
}

}  // namespace
}  // namespace cf::test
