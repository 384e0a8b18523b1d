// The sheets of the book: lookup, adding (empty and as copies), deleting and
// renaming, with the parts, names, formulas, chart references and tabs that
// follow.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "model/drawing/drawing_part.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// Joins the pieces with plain slashes and checks nothing, so a wrong name shows up when the book
// is opened. Callers start with CF_REQUIRE_SHARED, since the corpus lives below the shared
// directory.
std::string Corpus(const std::string& sub, const std::string& name) {
  return cf::test::SharedDir() + "/corpus/" + sub + "/" + name;
}

// Turns the checker's verdict into text: empty when the file passes, otherwise what the checker
// printed. Comparing the result with "" therefore puts the complaint itself into the failure
// message.
std::string Checked(const std::string& path) {
  std::string output;
  return cf::test::OoxmlCheck({path}, true, &output) ? std::string() : output;
}

// The formula text of a cell of a saved file's sheet, as openpyxl reads it.
std::string CellOf(const std::map<std::string, std::string>& cells, const std::string& file, const std::string& ref) {
  // The text holds one line per cell, such as Other!B1='=A1+1', quotes included. Searching for the
  // reference with its equals sign keeps Sheet3!A1 from matching Sheet3!A10. A file that is not in
  // the map makes at() throw.
  const std::string& text = cells.at(file);
  const size_t at = text.find(ref + "=");
  if (at == std::string::npos) return "<none>";
  // On a last line without a newline, find gives npos and the count stays huge; substr then cuts
  // it off at the end of the text.
  return text.substr(at + ref.size() + 1, text.find('\n', at) - at - ref.size() - 1);
}

// Sheet i gets i + 1 both as its sheetId and in its relationship id, so the first is 1 and rId1.
// Names go in unescaped: an apostrophe is fine inside the double quotes, an ampersand would break
// the XML. The extra text follows the sheets element, where the schema wants definedNames.
std::string Workbook(const std::vector<std::string>& sheets, const std::string& view, const std::string& extra = "") {
  std::string book = std::string("<workbook xmlns=\"") + cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
                     "\"><bookViews><workbookView " + view + "/></bookViews><sheets>";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    book += "<sheet name=\"" + sheets[i] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
  }
  return book + "</sheets>" + extra + "</workbook>";
}

// A book of empty sheets with the names, a workbook view and more.
bool WriteSheets(const std::string& path, const std::vector<std::string>& names, const std::string& view = "",
                 const std::string& extra = "", const cf::test::PartList& parts = {}) {
  // The workbook part is written here rather than left to WriteBook, so that the view attributes
  // and the extra elements get in. It is added after the caller's own parts.
  cf::test::PartList sheets;
  for (const std::string& n : names) sheets.push_back({n, WorksheetXml("")});
  cf::test::PartList all = parts;
  all.push_back({"xl/workbook.xml", Workbook(names, view, extra)});
  return WriteBook(path, sheets, all);
}

// Names come in tab order, so one comparison checks both which sheets exist and where they stand.
std::vector<std::u16string> Names(const CXlsxBookData& book) {
  std::vector<std::u16string> names;
  for (int i = 0; i < book.GetSheetCount(); ++i) names.push_back(book.GetSheetObject(i)->GetName());
  return names;
}

// ------------------------------------------------------------ Lookup

TEST(BookSheets, NamesAreFoundWithoutCaseOrWidthAndAsFormulasWriteThem) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteSheets(path, {"Sheet1", "O'Neil"}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  CXlsxSheetData* first = book.book.GetSheet(0);
  EXPECT_EQ(book.book.GetSheetByName(u"SHEET1"), first);
  // The escapes spell Sheet1 in fullwidth letters and digit, which must fold to the same name as
  // the plain ones.
  EXPECT_EQ(book.book.GetSheetByName(u"\uFF33\uFF48\uFF45\uFF45\uFF54\uFF11"), first);
  // Inside a quoted sheet name a formula doubles the apostrophe, and the lookup accepts that
  // spelling as it stands.
  EXPECT_EQ(book.book.GetSheetByName(u"O''Neil"), book.book.GetSheet(1));
  EXPECT_EQ(book.book.GetSheetByName(u"Nope"), nullptr);
  // Ids and indexes differ: ids in this book start at 1 and indexes at 0, so id 2 is the sheet at
  // index 1. Both lookups answer null for a value out of range.
  EXPECT_EQ(book.book.FindSheetById(2), book.book.GetSheet(1));
  EXPECT_EQ(book.book.FindSheetById(3), nullptr);
  EXPECT_EQ(book.book.GetSheet(-1), nullptr);
  EXPECT_EQ(book.book.GetSheet(2), nullptr);
}

// ------------------------------------------------------------ Adding

TEST(BookSheets, AddedSheetsTakeTheNextIdAndAFreeNameAndPart) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // The highest sheetId is 3; "Sheet4" is taken by name and sheet4.xml by
  // the second sheet's part.
  const std::string rels = cf::test::RelsXml(cf::test::RelXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                                             cf::test::RelXml("rId2", "worksheet", "worksheets/sheet4.xml") +
                                             cf::test::RelXml("rId3", "worksheet", "worksheets/sheet3.xml"));
  // The second sheet lives in sheet4.xml here, so sheet2.xml is listed at the end as the part to
  // leave out.
  ASSERT_TRUE(WriteBook(path, {{"A", WorksheetXml("")}, {"Sheet4", WorksheetXml("")}, {"C", WorksheetXml("")}},
                        {{"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet4.xml", WorksheetXml("")}},
                        {"xl/worksheets/sheet2.xml"}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_EQ(book.book.GetSheetCount(), 3);
  // No name lets the book choose one, -1 puts the sheet at the end, and no source makes it empty.
  ASSERT_TRUE(book.book.AddSheet(std::nullopt, -1, std::nullopt));
  const CXlsxSheetData* added = book.book.GetSheet(3);
  ASSERT_NE(added, nullptr);
  // Id, name and part number are worked out separately: the id is 3 + 1 = 4, while Sheet4 and
  // sheet4.xml are both taken and push the name and the part to 5. The unused part number 2 is not
  // filled.
  EXPECT_EQ(added->GetSheetId(), 4);
  EXPECT_EQ(added->GetName(), u"Sheet5");
  EXPECT_EQ(added->GetPart()->GetFullName(), u"xl/worksheets/sheet5.xml");
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
}

TEST(BookSheets, RefusedAddsChangeNothing) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteSheets(path, {"Data"}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // The package's part count is taken first, to catch an add that creates its part and is refused
  // afterwards.
  const size_t parts = book.zip.GetCount();
  // In order: an empty name, a forbidden colon, a leading apostrophe, the existing name in
  // capitals, the same name in fullwidth letters, and 34 characters where a sheet name may have
  // 31.
  for (const std::u16string_view name :
       {std::u16string_view(u""), std::u16string_view(u"a:b"), std::u16string_view(u"'quoted"),
        std::u16string_view(u"DATA"), std::u16string_view(u"\uFF24\uFF41\uFF54\uFF41"),
        std::u16string_view(u"0123456789012345678901234567890123")}) {
    EXPECT_EQ(book.book.AddSheet(name, -1, std::nullopt), 0) << cf::test::Narrow(name);
  }
  // The name is valid this time; the add fails because the sheet to copy does not exist.
  EXPECT_EQ(book.book.AddSheet(u"New", -1, std::u16string_view(u"Missing")), 0);
  EXPECT_EQ(book.book.GetSheetCount(), 1);
  EXPECT_EQ(book.zip.GetCount(), parts);
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  // Saving after the refusals must give the same parts as the input, so a refused add may not
  // leave a change behind in the loaded model either.
  EXPECT_EQ(cf::test::DifferingParts(path, out), std::vector<std::string>());
}

TEST(BookSheets, AnInsertedSheetMovesTabsAndLocalNames) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // activeTab and localSheetId are both tab positions, not sheetIds. Both point at C, at index 2,
  // so both have to move whenever a sheet goes in before it.
  ASSERT_TRUE(WriteSheets(path, {"A", "B", "C"}, "activeTab=\"2\" firstSheet=\"0\"",
                          "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">C!$A$1:$B$2"
                          "</definedName></definedNames>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // Going in at 0 moves C from 2 to 3. The first visible tab stays 0, which now means the new
  // sheet.
  ASSERT_TRUE(book.book.AddSheet(u"First", 0, std::nullopt));
  EXPECT_EQ(book.book.GetActiveTab(), 3);
  EXPECT_EQ(book.book.GetFirstSheet(), 0);
  EXPECT_EQ(book.book.GetDefinedName(0)->GetLocalSheetId(), 3);
  // Going in at 2, between A and B, moves C once more, from 3 to 4.
  ASSERT_TRUE(book.book.AddSheet(u"Mid", 2, std::nullopt));
  EXPECT_EQ(Names(book.book), (std::vector<std::u16string>{u"First", u"A", u"Mid", u"B", u"C"}));
  EXPECT_EQ(book.book.GetActiveTab(), 4);
  EXPECT_EQ(book.book.GetDefinedName(0)->GetLocalSheetId(), 4);
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
}

TEST(BookSheets, ACopyPastTheEndGetsItsNamesAtTheIndexItLandedAt) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  OpenedBook book;
  ASSERT_TRUE(book.Open(Corpus("excel", "defined_name01.xlsx")));
  // The book has three sheets, so index 99 is cut to 3. The copied names must use that landing
  // index: a localSheetId of 99 would point at no sheet in the saved file.
  ASSERT_TRUE(book.book.AddSheet(u"Copy", 99, std::u16string_view(u"Sheet1")));
  ASSERT_EQ(book.book.GetSheetCount(), 4);
  CT_definedNames* names = book.book.GetWorkbook()->m_definedNames;
  // The second argument is the sheet index the name is local to. The print area found there must
  // name the copy, not the sheet it was copied from.
  const int area = names->FindDefinedName(u"_xlnm.Print_Area", 3);
  ASSERT_GE(area, 0);
  EXPECT_EQ(names->GetDefinedName(area)->GetTextContent(), u"Copy!$A$1:$E$6");
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
  for (int i = 0; i < names->GetNameCount(); ++i) EXPECT_LT(names->GetDefinedName(i)->GetLocalSheetId(), 4);
}

TEST(BookSheets, ACopyCarriesTablesCommentsAndFormulasWithIdsOfItsOwn) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  for (const char* file : {"table08.xlsx", "comment06.xlsx"}) {
    SCOPED_TRACE(file);
    OpenedBook book;
    ASSERT_TRUE(book.Open(Corpus("excel", file)));
    ASSERT_TRUE(book.book.AddSheet(u"Copy", -1, std::u16string_view(u"Sheet1")));
    const CXlsxSheetData* copy = book.Sheet("Copy");
    ASSERT_NE(copy, nullptr);
    const CXlsxSheetData* source = book.Sheet("Sheet1");
    // The formula index is keyed by sheetId, so the copy needs entries of its own, as many as its
    // source has.
    EXPECT_EQ(book.book.GetFormulaIndex().Count(copy->GetSheetId()),
              book.book.GetFormulaIndex().Count(source->GetSheetId()));
    const std::string out = scratch.File(file);
    ASSERT_TRUE(book.SaveTo(out));
    EXPECT_EQ(Checked(out), "");
    // The copy reads like its source.
    const auto cells = cf::test::OpenpyxlCells({out});
    // Each line starts with its sheet's name. With that prefix cut off, 7 characters for Sheet1!
    // and 5 for Copy!, the two sheets can be compared as plain text.
    std::string sourceCells, copyCells;
    std::istringstream in(cells.at(out));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Sheet1!", 0) == 0) sourceCells += line.substr(7) + "\n";
      if (line.rfind("Copy!", 0) == 0) copyCells += line.substr(5) + "\n";
    }
    // Two empty texts would compare equal and prove nothing, so the table book must yield some
    // cells.
    if (std::string(file) == "table08.xlsx") {
      EXPECT_FALSE(sourceCells.empty());
    }
    EXPECT_EQ(copyCells, sourceCells);
  }
  // The table of the copy has the next id and a display name of its own,
  // and the chain lists the copy's formulas under its sheetId.
  const std::string table = PartOf(scratch.File("table08.xlsx"), "xl/tables/table2.xml");
  EXPECT_NE(table.find("id=\"2\""), std::string::npos) << table;
  EXPECT_NE(table.find("displayName=\"Table1_2_1\""), std::string::npos) << table;
  EXPECT_NE(table.find("name=\"Table1_2_1\""), std::string::npos) << table;
  const std::string chain = PartOf(scratch.File("table08.xlsx"), "xl/calcChain.xml");
  EXPECT_NE(chain.find("i=\"2\""), std::string::npos) << chain;
  EXPECT_NE(PartOf(scratch.File("comment06.xlsx"), "xl/comments2.xml"), "<missing>");
}

TEST(BookSheets, ACopyOfASheetWithADrawingHasADrawingOfItsOwn) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  OpenedBook book;
  ASSERT_TRUE(book.Open(Corpus("excel", "chart_order01.xlsx")));
  ASSERT_TRUE(book.book.AddSheet(u"Copy", -1, std::u16string_view(u"Sheet1")));
  const CXlsxSheetData* copy = book.Sheet("Copy");
  const CXlsxSheetData* source = book.Sheet("Sheet1");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetDrawing(), nullptr);
  // The same part on both sheets would mean that they share one drawing, and a change to one would
  // show on the other. The worksheet's own drawing element is checked too, since it is what links
  // the sheet to its drawing in the file.
  EXPECT_NE(copy->GetDrawing()->GetPart(), source->GetDrawing()->GetPart());
  EXPECT_NE(copy->GetWorksheet()->m_drawing, nullptr);
  EXPECT_EQ(copy->GetShapeCount(), source->GetShapeCount());
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
}

// ------------------------------------------------------------ Deleting

TEST(BookSheets, DeletingMovesTabsAndNamesAndRefusesToLeaveNoVisibleSheet) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteSheets(path, {"A", "B", "C", "D"}, "activeTab=\"3\"",
                          "<definedNames><definedName name=\"x\" localSheetId=\"2\">C!$A$1</definedName>"
                          "<definedName name=\"y\" localSheetId=\"3\">D!$A$1</definedName></definedNames>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // Three refused ranges: one starting before the first sheet, one ending past the last (3 + 2 = 5
  // of 4), and one that would take the whole book.
  EXPECT_EQ(book.book.DeleteSheets(-1, 1), 0);
  EXPECT_EQ(book.book.DeleteSheets(3, 2), 0);
  EXPECT_EQ(book.book.DeleteSheets(0, 4), 0);
  EXPECT_EQ(book.book.GetSheetCount(), 4);
  // B and C go, so D moves from index 3 to 1, and with it the active tab and the local index of y.
  // The name x was local to C and goes with it.
  ASSERT_TRUE(book.book.DeleteSheets(1, 2));
  EXPECT_EQ(Names(book.book), (std::vector<std::u16string>{u"A", u"D"}));
  EXPECT_EQ(book.book.GetActiveTab(), 1);
  ASSERT_EQ(book.book.GetDefinedNameCount(), 1);
  EXPECT_EQ(book.book.GetDefinedName(0)->m_name.View(), u"y");
  EXPECT_EQ(book.book.GetDefinedName(0)->GetLocalSheetId(), 1);
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
  EXPECT_EQ(PartOf(out, "xl/worksheets/sheet2.xml"), "<missing>");
  // The content type entry has to go along with the part, or the package would declare a part it
  // does not hold.
  EXPECT_EQ(PartOf(out, "[Content_Types].xml").find("sheet2.xml"), std::string::npos);

  // With the other sheets hidden, the last visible one stays.
  const std::string hidden = scratch.File("hidden.xlsx");
  ASSERT_TRUE(WriteBook(
      hidden, {{"A", WorksheetXml("")}, {"B", WorksheetXml("")}},
      {{"xl/workbook.xml", std::string("<workbook xmlns=\"") + cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
                               "\"><sheets><sheet name=\"A\" sheetId=\"1\" "
                               "r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" state=\"hidden\" "
                               "r:id=\"rId2\"/></sheets></workbook>"}}));
  OpenedBook two;
  ASSERT_TRUE(two.Open(hidden));
  // A is the visible sheet and may not go, although B would remain. Deleting the hidden B leaves
  // A, so that succeeds.
  EXPECT_EQ(two.book.DeleteSheets(0, 1), 0);
  EXPECT_EQ(two.book.DeleteSheets(1, 1), 1);
}

TEST(BookSheets, DeletedSheetsTakeTheirPartsAndLeaveReferencesAsRef) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  // chart3, on Sheet2, plots Sheet1 too.
  const std::string path = scratch.File("in.xlsx");
  // chart3 survives the deletion together with Sheet2, so it can show what becomes of a reference
  // into the deleted sheet.
  ASSERT_TRUE(cf::test::CopyWithReplacement(Corpus("excel", "chart_order01.xlsx"), path, "xl/charts/chart3.xml",
                                            "<c:f>Sheet2!$A$1:$A$5</c:f>", "<c:f>Sheet1!$A$1:$A$5</c:f>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // A formula on Sheet3 and a name that point into Sheet1.
  CT_c* cell = book.Sheet("Sheet3")->GetRow(9, 1)->GetCell(0, 1);
  // Row 9 and column 0 count from zero, which makes this A10. The second term refers to the
  // formula's own sheet and must come through unchanged.
  cell->CreateFormula(1)->SetFormulaText(u"SUM(Sheet1!A1:A5)+Sheet3!B1");
  DefinedNameRecord name;
  name.name = u"Data";
  name.formula = u"Sheet1!$A$1:$A$5";
  name.add = 1;
  ASSERT_GE(book.book.SetDefinedName(&name), 0);
  ASSERT_TRUE(book.book.DeleteSheets(0, 1));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(Checked(out), "");
  // These are the parts reached through Sheet1: its relationships, its drawing and the two charts
  // on that drawing.
  for (const char* gone :
       {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/drawing1.xml",
        "xl/drawings/_rels/drawing1.xml.rels", "xl/charts/chart1.xml", "xl/charts/chart2.xml"}) {
    EXPECT_EQ(PartOf(out, gone), "<missing>") << gone;
  }
  // A lost sheet is written in two ways. The chart and the cell formula keep the range and put
  // #REF! in place of the sheet name, while the defined name becomes a bare #REF!.
  EXPECT_NE(PartOf(out, "xl/charts/chart3.xml").find("<c:f>#REF!$A$1:$A$5</c:f>"), std::string::npos);
  EXPECT_NE(PartOf(out, "xl/workbook.xml").find(">#REF!</definedName>"), std::string::npos)
      << PartOf(out, "xl/workbook.xml");
  const auto cells = cf::test::OpenpyxlCells({out});
  EXPECT_EQ(CellOf(cells, out, "Sheet3!A10"), "'=SUM(#REF!A1:A5)+Sheet3!B1'");
}

TEST(BookSheets, PartsOtherSheetsStillUseStay) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // Both sheets get this same relationship, so the picture still has a user after A is deleted.
  const std::string rels = cf::test::RelsXml(cf::test::RelXml("rId1", "image", "../media/shared.png"));
  ASSERT_TRUE(WriteBook(
      path, {{"A", WorksheetXml("", "<picture r:id=\"rId1\"/>")}, {"B", WorksheetXml("", "<picture r:id=\"rId1\"/>")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels", rels},
       {"xl/worksheets/_rels/sheet2.xml.rels", rels},
       {"xl/media/shared.png", "not really a picture"}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_TRUE(book.book.DeleteSheets(0, 1));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(PartOf(out, "xl/media/shared.png"), "not really a picture");
  // The relationships belong to the deleted sheet alone and go with it, even though their target
  // stays.
  EXPECT_EQ(PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels"), "<missing>");
  OpenedBook again;
  ASSERT_TRUE(again.Open(out));
  ASSERT_TRUE(again.book.DeleteSheets(0, 1) == 0);  // the last sheet stays
}

// ------------------------------------------------------------ Renaming

TEST(BookSheets, RenameRefusesNamesInUseInAnyCaseOrWidth) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteSheets(path, {"Sheet1", "Other"}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // The first three are spellings of the sheet's own name, so a rename that changes just case or
  // width is refused as well. The rest are the other sheet's name in lower case, an empty name and
  // one with a forbidden slash.
  for (const std::u16string_view name :
       {std::u16string_view(u"Sheet1"), std::u16string_view(u"SHEET1"),
        std::u16string_view(u"\uFF33\uFF48\uFF45\uFF45\uFF54\uFF11"), std::u16string_view(u"other"),
        std::u16string_view(u""), std::u16string_view(u"a/b")})
    EXPECT_EQ(book.book.RenameSheet(u"Sheet1", name), 0) << cf::test::Narrow(name);
  EXPECT_EQ(book.book.RenameSheet(u"Missing", u"New"), 0);
  // The old name is looked up without regard to case, like any sheet name.
  EXPECT_EQ(book.book.RenameSheet(u"sheet1", u"New"), 1);
  EXPECT_EQ(book.book.GetSheet(0)->GetName(), u"New");
  EXPECT_EQ(book.book.GetSheetByName(u"Sheet1"), nullptr);
  // Renaming through the sheet object must reach the book's lookup just as RenameSheet does.
  EXPECT_EQ(book.book.GetSheet(0)->PutSheetName(u"Newer"), 1);
  EXPECT_EQ(book.book.GetSheetByName(u"NEWER"), book.book.GetSheet(0));
}

TEST(BookSheets, RenameRewritesFormulasNamesAndEveryChartThatNamesTheSheet) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // The series cover plain references to the renamed sheet, a reference to another sheet, a union
  // in parentheses that mixes both, and a defined name with no sheet, which must stay as it is.
  const std::string chart =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
      "<c:ser><c:tx><c:f>Data!$B$1</c:f></c:tx><c:val><c:f>Data!$B$2:$B$9</c:f></c:val></c:ser>"
      "<c:ser><c:tx><c:f>Other!$A$1</c:f></c:tx><c:val><c:f>(Data!$C$2,Other!$C$2,Data!$C$4)</c:f></c:val></c:ser>"
      "<c:ser><c:val><c:f>Total</c:f></c:val></c:ser></c:plotArea></c:chart></c:chartSpace>";
  const std::string other =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:f>Other!$A$1</c:f></c:chartSpace>";
  ASSERT_TRUE(WriteBook(path,
                        {{"Data", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")},
                         {"Other", WorksheetXml("<row r=\"1\"><c r=\"A1\"><f>Data!A1*2</f><v>4</v></c>"
                                                "<c r=\"B1\"><f>A1+1</f><v>5</v></c></row>")}},
                        {{"xl/charts/chart1.xml", chart}, {"xl/charts/chart2.xml", other}}, {},
                        "<definedNames><definedName name=\"Series\">Data!$B$2:$B$9</definedName></definedNames>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // The new name contains a space, so each rewritten reference needs quotes that Data did not.
  ASSERT_TRUE(book.book.RenameSheet(u"Data", u"Q1 Data"));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  const std::string renamed = PartOf(out, "xl/charts/chart1.xml");
  EXPECT_NE(renamed.find("<c:f>'Q1 Data'!$B$1</c:f>"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("<c:f>'Q1 Data'!$B$2:$B$9</c:f>"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("<c:f>Other!$A$1</c:f>"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("<c:f>('Q1 Data'!$C$2,Other!$C$2,'Q1 Data'!$C$4)</c:f>"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("<c:f>Total</c:f>"), std::string::npos) << renamed;
  // This chart does not mention the renamed sheet, so its part must come out exactly as it went
  // in.
  EXPECT_EQ(PartOf(out, "xl/charts/chart2.xml"), PartOf(path, "xl/charts/chart2.xml"));
  EXPECT_NE(PartOf(out, "xl/workbook.xml").find("'Q1 Data'!$B$2:$B$9</definedName>"), std::string::npos);
  const auto cells = cf::test::OpenpyxlCells({out});
  // The outer quotes belong to the listing: double where the formula itself contains apostrophes,
  // single otherwise.
  EXPECT_EQ(CellOf(cells, out, "Other!A1"), "\"='Q1 Data'!A1*2\"");
  EXPECT_EQ(CellOf(cells, out, "Other!B1"), "'=A1+1'");
}

// ------------------------------------------------------------ LibreOffice as the judge

// The generated data book (a "Data" sheet and a "Summary" of formulas and
// defined names over it) and a corpus book with charts: sheets renamed,
// copied and deleted, and LibreOffice recalculating each saved copy to the
// values of the original.
TEST(BookSheets, EditedBooksRecalculateToTheOriginalValues) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string data = scratch.File("data.xlsx");
  ASSERT_EQ(cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " " + cf::test::SharedDir() +
                                 "/bench/make-workbook.py --rows 40 " + data),
            0);
  const std::string charts = Corpus("excel", "chart_order01.xlsx");

  // One case: the book to open, where to save it, and the edit, which returns false as soon as a
  // step is refused.
  struct Edit {
    std::string source;
    std::string out;
    std::function<bool(CXlsxBookData&)> apply;
  };
  // The trimmed case adds a sheet in front and deletes it again, which should lead back to the
  // original. In the charts case, index 1 is Sheet2, so First Sheet and Sheet3 remain and Again is
  // copied from the latter.
  const std::vector<Edit> edits = {
      {data, scratch.File("renamed.xlsx"), [](CXlsxBookData& b) { return b.RenameSheet(u"Data", u"Q1 Data") == 1; }},
      {data, scratch.File("copied.xlsx"),
       [](CXlsxBookData& b) { return b.AddSheet(u"Data (2)", -1, std::u16string_view(u"Data")) == 1; }},
      {data, scratch.File("trimmed.xlsx"),
       [](CXlsxBookData& b) { return b.AddSheet(u"Extra", 0, std::nullopt) == 1 && b.DeleteSheets(0, 1) == 1; }},
      {charts, scratch.File("charts.xlsx"),
       [](CXlsxBookData& b) {
         return b.RenameSheet(u"Sheet1", u"First Sheet") == 1 && b.DeleteSheets(1, 1) == 1 &&
                b.AddSheet(u"Again", -1, std::u16string_view(u"Sheet3")) == 1;
       }},
  };
  // The unedited sources are recalculated in the same run, so both sides of each comparison come
  // from LibreOffice.
  std::vector<std::string> files{data, charts};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.out);
    OpenedBook book;
    ASSERT_TRUE(book.Open(e.source));
    ASSERT_TRUE(e.apply(book.book));
    ASSERT_TRUE(book.SaveTo(e.out));
    EXPECT_EQ(Checked(e.out), "");
    files.push_back(e.out);
  }
  std::map<std::string, std::map<std::string, std::string>> values;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(files, scratch.Path(), values, &message), message);
  // Results are keyed by file, then by sheet. The reference stays valid while later lookups with
  // [] may insert, because a std::map does not move its elements.
  const auto& original = values[data];
  ASSERT_FALSE(original.at("Summary").empty());
  EXPECT_EQ(values[scratch.File("renamed.xlsx")]["Q1 Data"], original.at("Data"));
  // Summary's formulas read Data, so equal values show that they followed the rename.
  EXPECT_EQ(values[scratch.File("renamed.xlsx")]["Summary"], original.at("Summary"));
  EXPECT_EQ(values[scratch.File("copied.xlsx")]["Data (2)"], original.at("Data"));
  EXPECT_EQ(values[scratch.File("copied.xlsx")]["Summary"], original.at("Summary"));
  // Whole books are compared here, so a leftover Extra sheet would fail as surely as a changed
  // value.
  EXPECT_EQ(values[scratch.File("trimmed.xlsx")], original);
  const auto& chartsBefore = values[charts];
  const auto& chartsAfter = values[scratch.File("charts.xlsx")];
  EXPECT_EQ(chartsAfter.at("First Sheet"), chartsBefore.at("Sheet1"));
  EXPECT_EQ(chartsAfter.at("Again"), chartsBefore.at("Sheet3"));
  EXPECT_EQ(chartsAfter.count("Sheet2"), 0u);
}

}  // namespace
