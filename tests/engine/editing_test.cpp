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

int StoredError(CXlsObject& engine) {
  INT stored = -1;
  engine.GetErrorNo(&stored);
  return stored;
}

std::string Num(const std::string& ref, const std::string& value, const std::string& style = "") {
  return "<c r=\"" + ref + "\"" + (style.empty() ? "" : " s=\"" + style + "\"") + "><v>" + value + "</v></c>";
}
std::string Formula(const std::string& ref, const std::string& formula, const std::string& value) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>" + value + "</v></c>";
}
std::string Text(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// A style sheet of four cell formats (format n shows number format n).
std::string Styles() {
  std::string xfs;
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
  const std::string s1 =
      Row(1, Num("A1", "1") + Num("B1", "10") + Text("D1", "Name") + Text("E1", "Qty")) +
      Row(2, Num("A2", "2") + Formula("B2", "A1*2", "2") + Text("D2", "a") + Num("E2", "5")) +
      Row(3, Num("A3", "3", "3") + Formula("B3", "A1+A2+A3", "6") + Text("D3", "b") + Num("E3", "7")) +
      Row(4, Formula("A4", "SUM(A1:A3)", "6") + Formula("B4", "$A$3*2", "6")) + Row(6, Text("A6", "t"));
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

  void Open(const std::string& fixture, const std::string& target) {
    out = target;
    ASSERT_EQ(engine->OpenBook(W(out).c_str(), W(fixture).c_str(), nullptr), 0);
  }
  void Save() { ASSERT_EQ(engine->CloseBook(1), 0); }
};

const std::string kFixtureCells =
    "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
    "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\nS1!A6='t'\n"
    "S2!A1='=S1!A3'\n";

// ------------------------------------------------------------ Edits that move formulas

struct MoveCase {
  const char* name;
  std::function<void(CXlsObject&)> edit;
  const char* cells;   // openpyxl's cells of the saved file
  const char* tables;  // openpyxl's tables
  const char* s1;      // LibreOffice's recalculated sheets
  const char* s2;
};

const MoveCase kMoveCases[] = {
    {"row-insert",
     [](CXlsObject& e) {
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
       ASSERT_EQ(e.Pos(0, 7, -1, 0), 0);
       EXPECT_EQ(e.Paste(), 0);
       ASSERT_EQ(e.Cell(u"A1", 1, 9), 0);  // B10
       EXPECT_EQ(e.Paste(), 0);
     },
     "S1!A1=1\nS1!B1=10\nS1!D1='Name'\nS1!E1='Qty'\nS1!A2=2\nS1!B2='=A1*2'\nS1!D2='a'\nS1!E2=5\n"
     "S1!A3=3\nS1!B3='=A1+A2+A3'\nS1!D3='b'\nS1!E3=7\nS1!A4='=SUM(A1:A3)'\nS1!B4='=$A$3*2'\nS1!A6='t'\n"
     "S1!A8=1\nS1!B8=10\nS1!A9=2\nS1!B9='=A8*2'\nS1!B10=1\nS1!C10=10\nS1!B11=2\nS1!C11='=B10*2'\nS2!A1='=S1!A3'\n",
     "S1!Items=D1:E3 filter=D1:E3\n",
     "1,10,,Name,Qty\n2,2,,a,5\n3,6,,b,7\n6,6,,,\n,,,,\nt,,,,\n,,,,\n1,10,,,\n2,2,,,\n,1,10,,\n,2,2,,\n", "3\n"},
    {"rows-copied",
     [](CXlsObject& e) {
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
    EditedBook book;
    book.Open(fixture, dir.File(std::string(c.name) + ".xlsx"));
    c.edit(*book.engine.Get());
    book.Save();
    files.push_back(book.out);
  }
  std::string check;
  EXPECT_TRUE(OoxmlCheck(files, true, &check)) << check;
  const auto cells = OpenpyxlCells(files);
  const auto tables = OpenpyxlTables(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(kMoveCases[i].name);
    EXPECT_EQ(CellsOf(cells, files[i]), kMoveCases[i].cells);
    EXPECT_EQ(CellsOf(tables, files[i]), kMoveCases[i].tables);
  }

  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  if (!LibreOfficeSheets(files, dir.Path(), values, &message)) GTEST_SKIP() << message;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(kMoveCases[i].name);
    EXPECT_EQ(values[files[i]]["S1"], kMoveCases[i].s1);
    EXPECT_EQ(values[files[i]]["S2"], kMoveCases[i].s2);
  }
}

// ------------------------------------------------------------ Arguments

struct ArgumentCase {
  const char* call;
  std::function<HRESULT(CXlsObject&)> run;
  int result;
};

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
    book.Open(fixture, dir.File("case" + std::to_string(refused.size()) + ".xlsx"));
    ASSERT_EQ(book.engine->PutErrorNo(77), 0);
    EXPECT_EQ(c.run(*book.engine.Get()), c.result);
    EXPECT_EQ(StoredError(*book.engine.Get()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(book.engine->CloseBook(0), 0);
      continue;
    }
    book.Save();  // a refused call changed nothing
    refused.push_back(book.out);
  }
  const auto cells = OpenpyxlCells(refused);
  for (const std::string& file : refused) EXPECT_EQ(CellsOf(cells, file), kFixtureCells) << file;
}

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
  EXPECT_EQ(engine->SetVarInsertMode(0), 0);
}

}  // namespace
}  // namespace cf::test
