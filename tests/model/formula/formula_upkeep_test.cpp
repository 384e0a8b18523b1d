// Formula upkeep through the book's index of formula cells: books with and
// without a calculation chain, rows moving under formulas of every sheet,
// shared groups that an edit would break, and the chain written from the
// index.
#include <gtest/gtest.h>

#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// The id under which the index counts the formulas of "Data", the first sheet written by
// Book::Open. "Other" comes second and is counted under 2.
constexpr int32_t kDataId = 1;

// Fails on a null sheet, so tests call it only after Book::Open has returned true.
CT_sheetData& DataOf(CXlsxSheetData* sheet) { return *sheet->GetWorksheet()->m_sheetData; }

// The formula text of a cell, or "<none>".
std::u16string FormulaAt(CXlsxSheetData* sheet, int32_t col, int32_t row) {
  CT_c* cell = DataOf(sheet).GetCell(col, row);
  return cell && cell->m_formula ? std::u16string(cell->m_formula->GetFormulaText()) : u"<none>";
}

// Also false for a missing cell or one without a formula, so a false result alone does not show
// that a formula survived. Tests that care read the text with FormulaAt as well.
bool IsShared(CXlsxSheetData* sheet, int32_t col, int32_t row) {
  CT_c* cell = DataOf(sheet).GetCell(col, row);
  return cell && cell->m_formula && cell->m_formula->IsShared();
}

// Rows inserted as the sheet's row operations do it: formulas first, then
// the rows.
void InsertRows(CXlsxBookData& book, CXlsxSheetData* sheet, int32_t row, int32_t count) {
  // The column and row are where the edit starts, and the last two arguments are the distances in
  // columns and rows. With row 4 and count 2, a formula in A7 (row 6) ends at row 8, in the index
  // as well as in the sheet.
  book.GetFormulaUpkeep().ShiftFormulaRefs(*sheet->GetWorksheet(), 0, row, 0, 0, 0, count);
  DataOf(sheet).ShiftRowNumbers(row, count);
}

// Rows deleted likewise: the band's formulas leave the index, the band
// goes, the formulas follow, the rows after it move up.
void DeleteRows(CXlsxBookData& book, CXlsxSheetData* sheet, int32_t row, int32_t count) {
  // The band is inclusive at both ends: row 4 with count 2 covers 4 to 5, which are sheet rows 5
  // and 6. The call comes while the cells still exist, because members of a shared group that
  // outlive their master need its text.
  book.GetFormulaUpkeep().RemoveRange(*sheet->GetWorksheet(), 0, row, cf::kLastColumn, row + count - 1);
  DataOf(sheet).EraseRows(row, row + count - 1);
  // A negative distance means deletion. References into the band become #REF!, and those below it
  // move up by count.
  book.GetFormulaUpkeep().ShiftFormulaRefs(*sheet->GetWorksheet(), 0, row, 0, 0, 0, -count);
  // Starts after the band, whose rows are already erased: with row 4 and count 2, sheet row 8
  // (index 7) becomes index 5.
  DataOf(sheet).ShiftRowNumbers(row + count, -count);
}

// The row number is one-based, as it stands in the sheet XML.
std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// The attributes follow "<f" directly, so the string must begin with its own space. The formula
// text is not escaped either: a text with & or < would have to come in escaped.
std::string Formula(const std::string& ref, const std::string& f, const std::string& attrs = "") {
  return "<c r=\"" + ref + "\"><f" + attrs + ">" + f + "</f><v>0</v></c>";
}

// A shared group: the master's text and its followers down column A.
std::string SharedColumn(int first, int last, const std::string& text, int si = 0) {
  const std::string index = std::to_string(si);
  // Only the master carries the text and the range. SharedColumn(1, 3, "B1") gives A1 the text B1
  // and the range A1:A3.
  std::string rows = Row(first, Formula("A" + std::to_string(first), text,
                                        " t=\"shared\" ref=\"A" + std::to_string(first) + ":A" + std::to_string(last) +
                                            "\" si=\"" + index + "\""));
  // Followers hold just the group number, and their formula is the master's moved by their
  // distance from it: under a master A1 =B1, A2 reads B2 and A3 reads B3.
  for (int r = first + 1; r <= last; ++r)
    rows += Row(r, "<c r=\"A" + std::to_string(r) + "\"><f t=\"shared\" si=\"" + index + "\"/><v>0</v></c>");
  return rows;
}

// Each test builds its own book on disk. The scratch directory is declared before the opened book
// and is therefore destroyed after it, and the two sheet pointers are of use only while the book
// is open.
struct Book {
  cf::test::ScratchDir scratch;
  OpenedBook opened;
  CXlsxSheetData* data = nullptr;
  CXlsxSheetData* other = nullptr;

  // Returns false if writing, opening or finding either sheet fails. The sheet pointers may then
  // be null, which is why tests assert the result before going on.
  bool Open(const std::string& dataRows, const std::string& otherRows, const cf::test::PartList& parts = {}) {
    const std::string path = scratch.File("in.xlsx");
    if (!WriteBook(path, {{"Data", WorksheetXml(dataRows)}, {"Other", WorksheetXml(otherRows)}}, parts)) return false;
    if (!opened.Open(path)) return false;
    data = opened.Sheet("Data");
    other = opened.Sheet("Other");
    return data && other;
  }
  // Writes to a second file, so the input stays on disk for comparison. An empty string means the
  // save failed.
  std::string Save() {
    const std::string out = scratch.File("out.xlsx");
    return opened.SaveTo(out) ? out : std::string();
  }
};

// ------------------------------------------------------------ Without a chain

TEST(FormulaUpkeep, EveryFormulaIsIndexedAtLoadWithoutAChain) {
  Book b;
  ASSERT_TRUE(b.Open(SharedColumn(1, 3, "B1") + Row(7, Formula("A7", "A10")), Row(1, Formula("A1", "Data!A10"))));
  EXPECT_EQ(b.opened.book.GetCalcChain(), nullptr);
  const CFormulaIndex& index = b.opened.book.GetFormulaIndex();
  // The three members of the shared group count one by one, and A7 is the fourth.
  EXPECT_EQ(index.Count(kDataId), 4u);
  EXPECT_EQ(index.Count(2), 1u);
  EXPECT_TRUE(index.Contains(kDataId, 0, 6));
  // The master is looked up by sheet and group number. SharedColumn used its default group 0, and
  // there is no group 5, so the next lookup gives null.
  EXPECT_NE(b.opened.book.FindSharedFormulaMaster(kDataId, 0), nullptr);
  EXPECT_EQ(b.opened.book.FindSharedFormulaMaster(kDataId, 5), nullptr);
}

TEST(FormulaUpkeep, InsertedRowsMoveFormulasOfEverySheetAndTheIndex) {
  Book b;
  ASSERT_TRUE(b.Open(Row(7, Formula("A7", "A10")) + Row(10, "<c r=\"A10\"><v>5</v></c>"),
                     Row(1, Formula("A1", "Data!A10+Data!$A$3") + Formula("B1", "A1"))));
  // Index 4 is sheet row 5, so the two new rows go in above A7 and A10.
  InsertRows(b.opened.book, b.data, 4, 2);
  EXPECT_EQ(FormulaAt(b.data, 0, 8), u"A12");
  // $A$3 stays because row 3 lies above the insertion, not because it is absolute; an absolute
  // reference below the edit would move too.
  EXPECT_EQ(FormulaAt(b.other, 0, 0), u"Data!A12+Data!$A$3");
  // Without a sheet name, A1 means the cell on "Other" itself, which an edit of "Data" does not
  // touch.
  EXPECT_EQ(FormulaAt(b.other, 1, 0), u"A1");
  const CFormulaIndex& index = b.opened.book.GetFormulaIndex();
  EXPECT_TRUE(index.Contains(kDataId, 0, 8));
  EXPECT_FALSE(index.Contains(kDataId, 0, 6));
  // The other sheet changed, so it is written again.
  EXPECT_TRUE(b.other->GetWorksheet()->IsDirty());
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_NE(PartOf(out, "xl/worksheets/sheet2.xml").find("<f>Data!A12+Data!$A$3</f>"), std::string::npos);
}

TEST(FormulaUpkeep, InsertedColumnsMoveFormulasAndTheIndex) {
  Book b;
  ASSERT_TRUE(b.Open(Row(1, Formula("A1", "C1+D1") + "<c r=\"C1\"><v>1</v></c>") + Row(2, Formula("C2", "A1")),
                     Row(1, Formula("A1", "Data!C1"))));
  // A column insertion: the edit starts at column index 1 (B) and moves things one column right,
  // with no row distance.
  b.opened.book.GetFormulaUpkeep().ShiftFormulaRefs(*b.data->GetWorksheet(), 1, 0, 0, 0, 1, 0);
  CT_sheetData& data = DataOf(b.data);
  // The cells are moved by hand, row by row, after the references, in the same order as
  // InsertRows.
  for (int i = 0; i < data.GetRowCount(); ++i) data.GetRowAt(i)->ShiftCellColumns(1, 1);
  EXPECT_EQ(FormulaAt(b.data, 0, 0), u"D1+E1");
  // The formula itself went from C2 to D2, but the A1 it reads lies left of the new column and is
  // unchanged.
  EXPECT_EQ(FormulaAt(b.data, 3, 1), u"A1");
  EXPECT_EQ(FormulaAt(b.other, 0, 0), u"Data!D1");
  EXPECT_TRUE(b.opened.book.GetFormulaIndex().Contains(kDataId, 3, 1));
  EXPECT_FALSE(b.opened.book.GetFormulaIndex().Contains(kDataId, 2, 1));
}

TEST(FormulaUpkeep, DeletedRowsTakeTheirFormulasOutOfTheIndex) {
  Book b;
  ASSERT_TRUE(b.Open(Row(5, Formula("A5", "B1")) + Row(6, Formula("A6", "B1")) + Row(8, Formula("A8", "A5+A9")), ""));
  // Removes sheet rows 5 and 6, and with them two of the three formulas.
  DeleteRows(b.opened.book, b.data, 4, 2);
  const CFormulaIndex& index = b.opened.book.GetFormulaIndex();
  EXPECT_EQ(index.Count(kDataId), 1u);
  EXPECT_TRUE(index.Contains(kDataId, 0, 5));
  // The formula of A8 now sits in A6. Its A5 was deleted and becomes #REF!, while A9 moved up two
  // rows to A7.
  EXPECT_EQ(FormulaAt(b.data, 0, 5), u"#REF!+A7");
}

// The number of cells of the sheet that have been made into objects.
int ObjectsOf(CXlsxSheetData* sheet) {
  int objects = 0;
  // Counting goes through views, so that the count does not itself ask for cell objects.
  DataOf(sheet).ForEachCell([&](const SheetCellView& cell) {
    if (cell.object) ++objects;
    return true;
  });
  return objects;
}

TEST(FormulaUpkeep, EditsMakeNoCellObjectsAndViewsShowTheMovedTexts) {
  std::string rows;
  for (int r = 1; r <= 50; ++r) rows += Row(r, Formula("A" + std::to_string(r), "B" + std::to_string(r) + "*2"));
  Book b;
  // Besides the formulas, the book has a string cell, A3 on "Other", that points at entry 0 of the
  // shared strings, so opening has text to read too.
  ASSERT_TRUE(b.Open(
      rows, Row(1, Formula("A1", "Data!B40")) + Row(3, "<c r=\"A3\" t=\"s\"><v>0</v></c>"),
      {{"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + cf::test::kMainNs + "\"><si><t>**Var</t></si></sst>"}}));
  // Opening (the variable scan and the index) reads cells in place.
  EXPECT_EQ(b.opened.book.GetFormulaIndex().Count(kDataId), 50u);
  EXPECT_EQ(ObjectsOf(b.data), 0);
  // Rows below every reference change nothing; rows at 31 change rows 31 on.
  InsertRows(b.opened.book, b.data, 60, 3);
  EXPECT_EQ(ObjectsOf(b.data), 0);
  // Rows at 31 change rows 31 on: the formulas take the edit when read.
  InsertRows(b.opened.book, b.data, 30, 1);
  // Twenty formulas, A31 to A50, have moved by now, and still no cell has been made into an
  // object.
  EXPECT_EQ(ObjectsOf(b.data), 0);
  SheetCellView view;
  std::string scratch;
  // Index 40 is sheet row 41, which was A40 =B40*2 before the insertion, so the view must show
  // B41*2. Row 21 lies above the edit and keeps its text.
  ASSERT_TRUE(DataOf(b.data).GetCellView(0, 40, view, scratch));
  EXPECT_EQ(view.formula, "B41*2");
  ASSERT_TRUE(DataOf(b.data).GetCellView(0, 20, view, scratch));
  EXPECT_EQ(view.formula, "B21*2");
  EXPECT_EQ(ObjectsOf(b.data), 0);
  // FormulaAt asks for the cell object, so these checks come after the last object count.
  EXPECT_EQ(FormulaAt(b.other, 0, 0), u"Data!B41");
  EXPECT_EQ(FormulaAt(b.data, 0, 50), u"B51*2");
}

// ------------------------------------------------------------ Shared groups

TEST(FormulaUpkeep, ADeletionInsideASharedGroupGivesEachMemberItsOwnFormula) {
  // Master A1 =B5 over A1:A10; row 3 deleted: the old A4 (=B8) reads =B7.
  Book b;
  ASSERT_TRUE(b.Open(SharedColumn(1, 10, "B5"), ""));
  // The members left would read B4, B5, B7 and so on to B13. The step from B5 to B7 cannot come
  // from one master text moved a row at a time, so the group has to be split.
  DeleteRows(b.opened.book, b.data, 2, 1);
  EXPECT_EQ(FormulaAt(b.data, 0, 0), u"B4");
  EXPECT_EQ(FormulaAt(b.data, 0, 1), u"B5");
  EXPECT_EQ(FormulaAt(b.data, 0, 2), u"B7");
  EXPECT_EQ(FormulaAt(b.data, 0, 8), u"B13");
  for (int32_t r = 0; r < 9; ++r) EXPECT_FALSE(IsShared(b.data, 0, r)) << r;
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  const auto cells = cf::test::OpenpyxlCells({out});
  // Reads the saved file with openpyxl, so the split is confirmed by a reader other than the code
  // under test.
  EXPECT_NE(cells.at(out).find("Data!A3='=B7'"), std::string::npos) << cells.at(out);
}

TEST(FormulaUpkeep, AnInsertionInsideASharedGroupShiftsEachMemberOnce) {
  Book b;
  ASSERT_TRUE(b.Open(SharedColumn(1, 5, "B1"), ""));
  InsertRows(b.opened.book, b.data, 2, 1);
  // The old A3 =B3 is now A4 =B4. If the text were moved once as a group member and again on its
  // own, it would read B5.
  const std::u16string expected[] = {u"B1", u"B2", u"<none>", u"B4", u"B5", u"B6"};
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(FormulaAt(b.data, 0, r), expected[r]) << r;
}

TEST(FormulaUpkeep, AGroupTheEditMovesAlikeStaysAGroup) {
  Book b;
  // Wholly below the insertion, one reading below it and one an absolute cell.
  ASSERT_TRUE(b.Open(SharedColumn(10, 12, "B10") + SharedColumn(20, 22, "$B$2", 1), ""));
  // Inserts at sheet row 2, above both groups. B10, B11 and B12 all move by one, and $B$2 is
  // itself on the moved row, so each group still follows from a single master text.
  InsertRows(b.opened.book, b.data, 1, 1);
  for (const int32_t row : {10, 11, 12, 20, 21, 22}) EXPECT_TRUE(IsShared(b.data, 0, row)) << row;
  EXPECT_EQ(FormulaAt(b.data, 0, 10), u"B11");
  EXPECT_EQ(FormulaAt(b.data, 0, 20), u"$B$3");
  CT_c* master = DataOf(b.data).GetCell(0, 10);
  ASSERT_NE(master, nullptr);
  // The master's range has to move with its cells, or it would no longer cover the last follower.
  EXPECT_EQ(master->m_formula->m_ref.View(), u"A11:A13");
  EXPECT_EQ(DataOf(b.data).GetCell(0, 20)->m_formula->m_ref.View(), u"A21:A23");
}

TEST(FormulaUpkeep, AGroupWhoseReferencesReachAcrossTheEditIsExpanded) {
  // A10:A12 =B2: the members read B2, B3, B4; a row inserted at 4 moves B4 only.
  Book b;
  std::string rows = SharedColumn(10, 12, "B2");
  ASSERT_TRUE(b.Open(rows, ""));
  InsertRows(b.opened.book, b.data, 3, 1);
  EXPECT_EQ(FormulaAt(b.data, 0, 10), u"B2");
  EXPECT_EQ(FormulaAt(b.data, 0, 11), u"B3");
  // The members now read B2, B3 and B5. A master B2 moved two rows down would give B4 here, so the
  // group cannot be kept.
  EXPECT_EQ(FormulaAt(b.data, 0, 12), u"B5");
  EXPECT_FALSE(IsShared(b.data, 0, 11));
}

TEST(FormulaUpkeep, AGroupOnAnotherSheetFollowsTheEditedSheet) {
  Book b;
  ASSERT_TRUE(b.Open("", SharedColumn(1, 3, "Data!B2")));
  // The new row goes in at sheet row 3 of "Data". The members on "Other" read B2, B3 and B4 and
  // stay where they are; only the last two references move.
  InsertRows(b.opened.book, b.data, 2, 1);
  EXPECT_EQ(FormulaAt(b.other, 0, 0), u"Data!B2");
  EXPECT_EQ(FormulaAt(b.other, 0, 1), u"Data!B4");
  EXPECT_EQ(FormulaAt(b.other, 0, 2), u"Data!B5");
  EXPECT_TRUE(b.other->GetWorksheet()->IsDirty());
}

TEST(FormulaUpkeep, RemovingAMasterLeavesItsMembersTheirFormulas) {
  Book b;
  ASSERT_TRUE(b.Open(SharedColumn(1, 4, "B1"), ""));
  // Takes just A1, the master, out of the upkeep. The followers have no text of their own, so each
  // must receive it before the master goes: A2 gets B2 and A4 gets B4.
  b.opened.book.GetFormulaUpkeep().RemoveRange(*b.data->GetWorksheet(), 0, 0, 0, 0);
  EXPECT_FALSE(b.opened.book.GetFormulaIndex().Contains(kDataId, 0, 0));
  EXPECT_EQ(FormulaAt(b.data, 0, 1), u"B2");
  EXPECT_EQ(FormulaAt(b.data, 0, 3), u"B4");
  EXPECT_FALSE(IsShared(b.data, 0, 3));
}

// ------------------------------------------------------------ The chain

std::string Chain(const std::string& entries) {
  return std::string("<calcChain xmlns=\"") + cf::test::kMainNs + "\">" + entries + "</calcChain>";
}

// An entry without i belongs to the same sheet as the one before it. The books opened with these
// parts have no formula in A2 or B5, so those two entries show whether a chain was kept or
// rewritten. The relationships part is supplied to link the chain to the workbook.
const cf::test::PartList kChainParts = {
    {"xl/calcChain.xml", Chain("<c r=\"A1\" i=\"1\"/><c r=\"A2\"/><c r=\"B5\"/>")},
    {"xl/_rels/workbook.xml.rels", cf::test::RelsXml(cf::test::RelXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                                                     cf::test::RelXml("rId2", "worksheet", "worksheets/sheet2.xml") +
                                                     cf::test::RelXml("rId3", "calcChain", "calcChain.xml"))},
};

TEST(FormulaUpkeep, TheChainIsWrittenFromTheIndexOnlyWhenFormulasChanged) {
  const std::string rows = Row(1, Formula("A1", "1+1")) + Row(2, "<c r=\"A2\"><v>3</v></c>");
  {
    // Untouched, the chain is saved as it was (even listing a cell without formula).
    Book b;
    ASSERT_TRUE(b.Open(rows, "", kChainParts));
    const std::string out = b.Save();
    // Compares the whole part with the input, so even its stale entries must come through
    // unchanged.
    EXPECT_EQ(PartOf(out, "xl/calcChain.xml"), PartOf(b.scratch.File("in.xlsx"), "xl/calcChain.xml"));
  }
  Book b;
  ASSERT_TRUE(b.Open(rows, "", kChainParts));
  DataOf(b.data).GetRow(0, 1)->GetCell(2, 1)->CreateFormula(1)->SetFormulaText(u"=A1*2");
  // "Other" was written without rows, so the row and the cell are created on the way. Neither edit
  // calls the upkeep: creating the formula must reach the index by itself.
  b.other->GetRow(3, 1)->GetCell(1, 1)->CreateFormula(1)->SetFormulaText(u"Data!C1");
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  // One entry per formula cell, none for a value or a missing cell.
  const std::string chain = PartOf(out, "xl/calcChain.xml");
  // C1 needs no i because it is on the same sheet as A1, while B4 starts sheet 2 and names it. The
  // old entries for A2 and B5 are gone.
  EXPECT_NE(chain.find("<c r=\"A1\" i=\"1\"/><c r=\"C1\"/><c r=\"B4\" i=\"2\"/></calcChain>"), std::string::npos)
      << chain;
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(FormulaUpkeep, AChainLeftWithoutEntriesIsRemoved) {
  Book b;
  ASSERT_TRUE(b.Open(Row(1, Formula("A1", "1+1")), "", kChainParts));
  // Removing the formula from the cell must clear its index entry without any call to the upkeep.
  DataOf(b.data).GetCell(0, 0)->RemoveFormula();
  EXPECT_EQ(b.opened.book.GetFormulaIndex().Count(), 0u);
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(PartOf(out, "xl/calcChain.xml"), "<missing>");
  // The content type and the relationship have to go with the part, or the package would point at
  // something it does not contain.
  EXPECT_EQ(PartOf(out, "[Content_Types].xml").find("calcChain"), std::string::npos);
  EXPECT_EQ(PartOf(out, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(FormulaUpkeep, CellsPushedOffTheSheetLeaveTheIndexAndTheChain) {
  Book b;
  ASSERT_TRUE(b.Open(Row(1, Formula("A1", "1+1")) + Row(1048576, Formula("A1048576", "A1")), "", kChainParts));
  // Everything moves down one row. A1 becomes A2, and the formula in row 1048576, the last row of
  // a sheet, has nowhere to go.
  InsertRows(b.opened.book, b.data, 0, 1);
  const CFormulaIndex& index = b.opened.book.GetFormulaIndex();
  EXPECT_EQ(index.Count(kDataId), 1u);
  EXPECT_TRUE(index.Contains(kDataId, 0, 1));
  EXPECT_EQ(DataOf(b.data).GetCell(0, cf::kLastRow), nullptr);
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_NE(PartOf(out, "xl/calcChain.xml").find("<c r=\"A2\" i=\"1\"/></calcChain>"), std::string::npos)
      << PartOf(out, "xl/calcChain.xml");
}

TEST(FormulaUpkeep, ABookWithoutChainGetsOneWhenItGainsFormulas) {
  Book b;
  ASSERT_TRUE(b.Open(Row(1, "<c r=\"A1\"><v>1</v></c>"), ""));
  // The book has neither a chain nor an indexed formula until this one is created, so the save has
  // to build the chain from nothing.
  DataOf(b.data).GetRow(0, 1)->GetCell(1, 1)->CreateFormula(1)->SetFormulaText(u"A1+1");
  const std::string out = b.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_NE(PartOf(out, "xl/sharedCalcs.xml").find("<c r=\"B1\" i=\"1\"/>"), std::string::npos);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(FormulaUpkeep, CellsInsideAnArrayFormulaKeepTheirEntries) {
  // The test reads a workbook from the shared corpus, so it depends on that directory being
  // present.
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  OpenedBook book;
  ASSERT_TRUE(book.Open(cf::test::SharedDir() + "/corpus/excel/array_formula04.xlsx"));
  CXlsxSheetData* sheet = book.book.GetSheet(0);
  ASSERT_NE(sheet, nullptr);
  // Adds an ordinary formula in A10 so that formulas have changed and the chain is written anew.
  sheet->GetRow(9, 1)->GetCell(0, 1)->CreateFormula(1)->SetFormulaText(u"A1");
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  // A1 is expected twice, once marked a="1" and once plain, followed by A2 and A3. A rewrite that
  // made one entry per cell with a formula of its own could lose these; only A10 is new.
  EXPECT_NE(PartOf(out, "xl/calcChain.xml")
                .find("<c r=\"A1\" i=\"1\" a=\"1\"/><c r=\"A1\"/><c r=\"A2\"/><c r=\"A3\"/>"
                      "<c r=\"A10\"/>"),
            std::string::npos)
      << PartOf(out, "xl/calcChain.xml");
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}


// ------------------------------------------------------------ Failures

// The Data sheet as the walks see it, but a shared group cannot be
// expanded there.
class UnexpandableCells : public cf::IFormulaCells {
 public:
  // Keeps a reference only, so the sheet must outlive this object.
  explicit UnexpandableCells(CT_worksheet& sheet) : m_sheet(sheet) {}
  int32_t GetSheetId() const override { return m_sheet.GetSheetId(); }
  bool HoldsCells() const override { return m_sheet.HoldsCells(); }
  void ForEachFormulaCell(const std::function<void(const cf::FormulaCellView&)>& visit) const override {
    m_sheet.ForEachFormulaCell(visit);
  }
  bool ReadFormulaCell(int32_t col, int32_t row, cf::FormulaCellView& view, std::string& scratch) const override {
    return m_sheet.ReadFormulaCell(col, row, view, scratch);
  }
  cf::IFormulaCell* GetFormulaCell(int32_t col, int32_t row) override { return m_sheet.GetFormulaCell(col, row); }
  // Reports that nothing was expanded and leaves the list untouched. The other methods pass
  // through to the real sheet, so the upkeep sees a real group and fails at this one step.
  int ExpandSharedGroup(int32_t, std::vector<cf::FormulaCellRef>&) override { return 0; }
  void MarkFormulasChanged() override { m_sheet.MarkFormulasChanged(); }

 private:
  CT_worksheet& m_sheet;
};

class OneSheetBook : public cf::IFormulaBook {
 public:
  explicit OneSheetBook(cf::IFormulaCells& cells) : m_cells(cells) {}
  void ForEachFormulaSheet(const std::function<void(int32_t, cf::IFormulaCells&)>& visit) override {
    // Passes on the sheet's own id, so the index counts its formulas under the same number as the
    // real book does.
    visit(m_cells.GetSheetId(), m_cells);
  }

 private:
  cf::IFormulaCells& m_cells;
};

TEST(FormulaUpkeep, AGroupThatCannotBeExpandedStopsTheEditBeforeAnythingMoves) {
  // A10:A12 =B2, whose members read B2, B3, B4: an insert at row 4 breaks it.
  Book b;
  ASSERT_TRUE(b.Open(SharedColumn(10, 12, "B2"), ""));
  // The wrapper and the book each hold a reference to the object declared before them, so this
  // order of declaration also keeps their lifetimes right.
  UnexpandableCells cells(*b.data->GetWorksheet());
  OneSheetBook book(cells);
  cf::FormulaUpkeep upkeep(book, *b.opened.book.GetSheetNameLookup());
  // This upkeep has an index of its own, apart from the one the opened book filled at load, so the
  // sheet must be indexed before any edit.
  upkeep.IndexSheet(cells);
  EXPECT_EQ(upkeep.ShiftFormulaRefs(cells, 0, 3, 0, 0, 0, 1), 0);
  // Row index 9 holds A10, the master. Removing it would leave A11 and A12 without a text unless
  // the group were expanded first, so this edit must stop too.
  EXPECT_EQ(upkeep.RemoveRange(cells, 0, 9, cf::kLastColumn, 9), 0);
  // The group and the index are as they were, and no shift was logged.
  EXPECT_TRUE(IsShared(b.data, 0, 11));
  EXPECT_EQ(FormulaAt(b.data, 0, 9), u"B2");
  // All three members are still indexed at their old places, so neither refused edit got halfway.
  EXPECT_EQ(upkeep.Index().Count(kDataId), 3u);
  EXPECT_TRUE(upkeep.Index().Contains(kDataId, 0, 9));
  // The same edit through the sheet itself expands the group and moves on.
  EXPECT_EQ(b.opened.book.GetFormulaUpkeep().ShiftFormulaRefs(*b.data->GetWorksheet(), 0, 3, 0, 0, 0, 1), 1);
  EXPECT_FALSE(IsShared(b.data, 0, 11));
}

}  // namespace
