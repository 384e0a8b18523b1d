// The sheet object: its relationships and drawing, the parts a sheet
// relationship may name, and the accessors and forwarders the engine uses.
#include <gtest/gtest.h>

#include "model/drawing/drawing_part.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// Each test writes a small xlsx package into a scratch directory, opens it through the book and
// questions the sheet object it gets back. Most go through SheetBook, which ties together the
// directory, the opened book and its one sheet "S". The XML helpers supply relationships and
// drawings where a test needs more parts. Where saving matters, the book is written to a second
// file, and its parts are compared with the input or with expected text.
std::string DrawingRel(const std::string& id, const std::string& target) {
  return cf::test::RelXml(id, "drawing", target);
}

// One rectangle anchored from B2 to C3, since the anchor's column and row numbers count from zero.
// The shape id is the only thing that varies, so a test can tell by it which drawing part was
// loaded.
std::string Drawing(int id) {
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor><xdr:from><xdr:col>1"
         "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>"
         "<xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
         "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" +
         std::to_string(id) +
         "\" name=\"Shape\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
         "</xdr:spPr></xdr:sp><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
}

// The sheet pointer comes from the opened book and is not freed here, so use it only while this
// struct lives. Members are destroyed in reverse order, so the book goes before the scratch
// directory object.
struct SheetBook {
  cf::test::ScratchDir scratch;
  OpenedBook opened;
  CXlsxSheetData* sheet = nullptr;

  // Stops at the first step that fails, leaving the sheet pointer null on a first call. Tests
  // therefore wrap it in ASSERT_TRUE before they touch the sheet.
  bool Open(const std::string& worksheet, const cf::test::PartList& parts = {}) {
    const std::string path = scratch.File("in.xlsx");
    if (!WriteBook(path, {{"S", worksheet}}, parts)) return false;
    if (!opened.Open(path)) return false;
    sheet = opened.Sheet("S");
    return sheet != nullptr;
  }
};

TEST(SheetObject, ASheetWithoutRelationshipsHasNoDrawing) {
  SheetBook b;
  ASSERT_TRUE(b.Open(WorksheetXml("")));
  EXPECT_EQ(b.sheet->LoadRelations(), 0);
  EXPECT_EQ(b.sheet->GetRelations(), nullptr);
  EXPECT_EQ(b.sheet->GetDrawing(), nullptr);
  EXPECT_EQ(b.sheet->GetShapeCount(), 0);
  EXPECT_EQ(b.sheet->GetShape(0), nullptr);
}

TEST(SheetObject, OnlyTheFirstDrawingIsTheSheetsAndAMissingOneKeepsItsRelationship) {
  SheetBook b;
  // The rId1 target is not among the parts written. rId2 is both the id the drawing element names
  // and the first relationship whose part is present; rId3 is a second drawing that must not be
  // picked.
  ASSERT_TRUE(b.Open(WorksheetXml("", "<drawing r:id=\"rId2\"/>"),
                     {{"xl/worksheets/_rels/sheet1.xml.rels", cf::test::RelsXml(DrawingRel("rId1", "../drawings/missing.xml") +
                                                                   DrawingRel("rId2", "../drawings/drawing1.xml") +
                                                                   DrawingRel("rId3", "../drawings/drawing2.xml"))},
                      {"xl/drawings/drawing1.xml", Drawing(5)},
                      {"xl/drawings/drawing2.xml", Drawing(6)}}));
  ASSERT_NE(b.sheet->GetDrawing(), nullptr);
  EXPECT_EQ(b.sheet->GetDrawing()->GetPart()->GetFullName(), u"xl/drawings/drawing1.xml");
  EXPECT_EQ(b.sheet->GetShapeCount(), 1);
  // Id 5 belongs to drawing1; drawing2 would give 6.
  EXPECT_EQ(b.sheet->GetShape(0)->id, 5);
  EXPECT_EQ(b.sheet->GetRelations()->GetRelationshipCount(), 3);
  // The relationship with the missing target keeps its place at index 0 with a null part, so code
  // walking the relationships must check the part before using it.
  EXPECT_EQ(b.sheet->GetRelations()->GetRelationship(0)->m_part, nullptr);
  EXPECT_EQ(b.sheet->GetRelationKinds(), 0x01u);
  const std::string out = b.scratch.File("out.xlsx");
  ASSERT_TRUE(b.opened.SaveTo(out));
  // The saved relationships must equal the input text, so dropping the dangling rId1 or
  // renumbering the ids would fail here.
  EXPECT_EQ(PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels"),
            PartOf(b.scratch.File("in.xlsx"), "xl/worksheets/_rels/sheet1.xml.rels"));
}

TEST(SheetObject, ARelationshipToSomethingElseLeavesTheSheetUnloaded) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteBook(
      path, {{"Good", WorksheetXml("")}, {"Odd", "<chartsheet xmlns=\"" + std::string(cf::test::kMainNs) + "\"/>"}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  EXPECT_EQ(book.book.GetSheetCount(), 2);
  EXPECT_NE(book.book.GetSheet(0), nullptr);
  // The unloaded sheet still counts and has a sheet object, but GetSheet gives null for it. A loop
  // up to GetSheetCount has to allow for that.
  EXPECT_EQ(book.book.GetSheet(1), nullptr);
  EXPECT_NE(book.book.GetSheetObject(1), nullptr);
  EXPECT_EQ(book.book.GetSheetByName(u"Odd"), nullptr);
  // "odd" and "Odd" differ only in case, and that is enough for a clash.
  EXPECT_EQ(book.book.AddSheet(u"odd", -1, std::nullopt), 0);  // the name is taken all the same
  ASSERT_TRUE(book.SaveTo(scratch.File("out.xlsx")));
}

TEST(SheetObject, AccessorsReadTheWorksheetAndCheckTheirIndexes) {
  SheetBook b;
  ASSERT_TRUE(b.Open(WorksheetXml(
      "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"/>",
      "<mergeCells count=\"2\"><mergeCell ref=\"B2:C3\"/><mergeCell/></mergeCells>"
      "<headerFooter><oddHeader>&amp;LLeft</oddHeader></headerFooter>"
      "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"10\" max=\"16383\" man=\"1\"/></rowBreaks>")));
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  EXPECT_EQ(b.sheet->GetMergeCellCount(), 2);
  EXPECT_EQ(b.sheet->GetMergeCell(0, &c1, &r1, &c2, &r2), 1);
  // B2:C3 comes back as zero-based column and row pairs: 1,1 to 2,2.
  EXPECT_EQ(std::vector<int32_t>({c1, r1, c2, r2}), std::vector<int32_t>({1, 1, 2, 2}));
  // The mergeCell without a ref is counted, yet reading it returns 0, just as the index past the
  // end does on the next line.
  EXPECT_EQ(b.sheet->GetMergeCell(1, &c1, &r1, &c2, &r2), 0);
  EXPECT_EQ(b.sheet->GetMergeCell(2, &c1, &r1, &c2, &r2), 0);
  int32_t id = 0;
  EXPECT_EQ(b.sheet->GetRowBreakCount(), 1);
  EXPECT_EQ(b.sheet->GetRowBreak(0, &id), 1);
  EXPECT_EQ(id, 10);
  EXPECT_EQ(b.sheet->GetRowBreak(1, &id), 0);
  EXPECT_EQ(b.sheet->GetColBreakCount(), 0);
  EXPECT_EQ(b.sheet->GetRowRecordCount(), 2);
  // Row records are indexed by position, not by row number: index 1 is the record for row 3.
  EXPECT_NE(b.sheet->GetRowRecord(1), nullptr);
  EXPECT_EQ(b.sheet->GetRowRecord(2), nullptr);
  EXPECT_EQ(b.sheet->GetRowRecord(-1), nullptr);
  EXPECT_EQ(b.sheet->GetColRecordCount(), 0);
  EXPECT_EQ(b.sheet->GetColRecord(0), nullptr);
  std::u16string text;
  EXPECT_TRUE(b.sheet->GetHeaderText(CT_headerFooter::kOddPages, text));
  EXPECT_EQ(text, u"&LLeft");
  // A header the file does not hold reads as success with empty text, and that text replaces
  // "&LLeft" from the call before.
  EXPECT_TRUE(b.sheet->GetHeaderText(CT_headerFooter::kEvenPages, text));
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(b.sheet->GetFooterText(CT_headerFooter::kOddPages, text));
  double h = 0;
  EXPECT_EQ(b.sheet->GetRowHeight(0, &h), 1);
  EXPECT_EQ(h, 20.0);
  EXPECT_EQ(b.sheet->GetRowHeight(-1, &h), 0);  // no sheetFormatPr
  EXPECT_EQ(h, -1.0);
  // SeekCell sets where NextCell starts. A1 is the only cell, so the first step returns it and the
  // second returns 0.
  EXPECT_EQ(b.sheet->SeekCell(0, 0), 1);
  int32_t col = -1, row = -1;
  EXPECT_EQ(b.sheet->NextCell(&col, &row, nullptr, nullptr), 1);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(b.sheet->NextCell(&col, &row, nullptr, nullptr), 0);
  EXPECT_EQ(b.sheet->SetMergeCell(4, 4, 5, 5, 0), 1);
  EXPECT_EQ(b.sheet->GetMergeCellCount(), 3);
}

TEST(SheetObject, DefaultSizesAndTheSelectedTab) {
  SheetBook b;
  ASSERT_TRUE(
      b.Open(std::string("<worksheet xmlns=\"") + cf::test::kMainNs +
             "\"><sheetViews><sheetView "
             "workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData/></worksheet>"));
  // The view is not selected to begin with, so clearing it succeeds without marking the worksheet
  // dirty.
  EXPECT_EQ(b.sheet->SetTabSelected(0), 1);
  EXPECT_FALSE(b.sheet->GetWorksheet()->IsDirty());
  EXPECT_EQ(b.sheet->SetTabSelected(1), 1);
  EXPECT_TRUE(b.sheet->GetWorksheet()->m_sheetViews->GetViewAt(0)->IsTabSelected());
  double v = 0;
  // Index -1 stands for the sheet's default size rather than for a row or column.
  EXPECT_EQ(b.sheet->GetRowHeight(-1, &v), 1);
  EXPECT_EQ(v, 15.0);
  // The negative width is refused and leaves no default behind, so the read that follows still
  // returns 0.
  EXPECT_EQ(b.sheet->PutColWidth(-1, -2.0), 0);
  EXPECT_EQ(b.sheet->GetColWidth(-1, &v), 0);
  EXPECT_EQ(b.sheet->PutColWidth(-1, 9.5), 1);
  EXPECT_EQ(b.sheet->GetColWidth(-1, &v), 1);
  EXPECT_EQ(v, 9.5);
  EXPECT_EQ(b.sheet->PutRowHeight(-1, 18.75), 1);
  EXPECT_EQ(b.sheet->PutColWidth(3, 12.0), 1);
  EXPECT_EQ(b.sheet->GetColWidth(3, &v), 1);
  EXPECT_EQ(v, 12.0);
  const std::string out = b.scratch.File("out.xlsx");
  ASSERT_TRUE(b.opened.SaveTo(out));
  const std::string saved = PartOf(out, "xl/worksheets/sheet1.xml");
  // Column 3's own width of 12 must not leak into the default, which stays 9.5, while the row
  // default has gone from 15 to 18.75.
  EXPECT_NE(saved.find("<sheetFormatPr defaultRowHeight=\"18.75\" defaultColWidth=\"9.5\"/>"), std::string::npos)
      << saved;
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;

  SheetBook bare;
  ASSERT_TRUE(bare.Open(WorksheetXml("")));
  // The same calls succeeded above on a sheet with sheetViews and sheetFormatPr; here they return
  // 0.
  EXPECT_EQ(bare.sheet->SetTabSelected(1), 0);
  EXPECT_EQ(bare.sheet->PutColWidth(-1, 9.5), 0);
  EXPECT_EQ(bare.sheet->PutRowHeight(-1, 9.5), 0);
}

}  // namespace
