// The sheet snapshot over fixture workbooks: header and footer, cell
// formats and fonts in the page store, cell streams with their run header
// and display text, merged ranges resolved with their borders completed,
// column formats, drawing objects, and sheet documents reused by position
// keeping nothing of the sheet before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

// Formats: 0 plain; 1 borders all round (thin, colour red) and a solid
// fill; 2 distributed; 3 a thick right border; 4 a medium bottom and left
// border; 5 a font index past the list; 6 number format 164.
constexpr char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/></font>"
    "<font><b/><u/><sz val=\"14\"/><color rgb=\"FF0000FF\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders count=\"4\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left><right style=\"thin\"/><top style=\"thin\"/>"
    "<bottom style=\"thin\"/><diagonal/></border>"
    "<border><left/><right style=\"thick\"><color rgb=\"FF00FF00\"/></right><top style=\"dashed\"/><bottom/>"
    "<diagonal/></border>"
    "<border><left style=\"medium\"/><right/><top/><bottom style=\"medium\"><color rgb=\"FF0000FF\"/></bottom>"
    "<diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"7\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment horizontal=\"distributed\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"3\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"7\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

// The cells of a sheet document by their first cell.
struct Cell {
  SheetCellRecord record;
  uint32_t format = 0;
  std::u16string runs;
};

std::vector<Cell> Cells(ViewFixture& f, int sheet) {
  std::vector<Cell> cells;
  CSheetDocument& doc = const_cast<CSheetDocument&>(f.Sheet(sheet));
  for (int32_t i = 0; i < doc.cellCount; ++i) {
    Cell c;
    c.record = *doc.cells.GetAt(i);
    EXPECT_TRUE(f.view->GetPageStore().ReadCellStream(c.record.stream, c.format, c.runs));
    cells.push_back(c);
  }
  return cells;
}

const Cell* Find(const std::vector<Cell>& cells, int col, int row) {
  for (const Cell& c : cells)
    if (c.record.firstCol == col && c.record.firstRow == row) return &c;
  return nullptr;
}

// The text after the run header.
std::u16string TextOf(const std::u16string& runs) {
  size_t i = 0;
  while (i < runs.size()) {
    switch (runs[i]) {
      case 8:
        i = runs.find(u'\0', i + 1) + 1;
        break;
      case 9:
        i += 5;
        break;
      case 5:
        i += 3;
        break;
      case 6:
      case 7:
        i += 2;
        break;
      default:
        return runs.substr(i, runs.size() - i - 1);  // without the terminator
    }
  }
  return {};
}

CellAttrInfo FormatOf(ViewFixture& f, int sheet, uint32_t index) {
  CellAttrInfo attr;
  const CSheetDocument& doc = f.Sheet(sheet);
  EXPECT_LT(index, doc.formatPositions.size());
  if (index < doc.formatPositions.size()) {
    EXPECT_TRUE(f.view->GetPageStore().ReadCellAttr(doc.formatPositions[index], attr));
  }
  return attr;
}

const PartList kStylesPart = {{"xl/styles.xml", kStyles}};

TEST(Snapshot, HeadersAndFootersGetASectionAndNeverThePreviousSheets) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "1")),
                                          "<headerFooter><oddHeader>&amp;LLeft&amp;RRight</oddHeader>"
                                          "<oddFooter>Page &amp;P</oddFooter></headerFooter>")},
                      {"Sheet2", SheetXml("", Row(1, Number("A1", "1")))}},
                     {}, kStylesPart));
  EXPECT_EQ(f.Sheet(0).header, u"&LLeft&RRight");
  EXPECT_EQ(f.Sheet(0).footer, u"&CPage &P");
  // A sheet without them gets empty centre sections.
  EXPECT_EQ(f.Sheet(1).header, u"&C");
  EXPECT_EQ(f.Sheet(1).footer, u"&C");
  EXPECT_EQ(f.Sheet(0).sheetName, u"Sheet1");
  EXPECT_EQ(f.view->GetSheetName(), u"Sheet1");  // the sheet of the current page
}

TEST(Snapshot, CellStreamsHoldTheFontRunsAndTheDisplayText) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Inline("A1", "text", 1) + Number("B1", "1234.5") +
                                                         Number("C1", "2", 6) + "<c r=\"D1\" t=\"b\"><v>1</v></c>") +
                                                      Row(2, Inline("A2", "line\n") + Inline("B2", "a b  ", 2) +
                                                             Number("C2", "7", 99) + Inline("D2", "f", 5)))}},
                     {}, kStylesPart));
  const std::vector<Cell> cells = Cells(f, 0);
  const Cell* a1 = Find(cells, 0, 0);
  ASSERT_NE(a1, nullptr);
  // Face name, size, colour, style and underline of the cell's font.
  const std::u16string& r = a1->runs;
  ASSERT_EQ(r[0], 8);
  EXPECT_EQ(r.substr(1, 5), u"Arial");
  EXPECT_EQ(r[6], 0);
  ASSERT_EQ(r[7], 9);
  double size = 0;
  std::memcpy(&size, &r[8], 8);
  EXPECT_EQ(size, 14.0);
  EXPECT_EQ(r[12], 5);
  EXPECT_EQ(r[13] | (r[14] << 16), 0xFF0000);  // blue, red in the low byte
  EXPECT_EQ(r[15], 6);
  EXPECT_EQ(r[16], 1);  // bold
  EXPECT_EQ(r[17], 7);
  EXPECT_EQ(r[18], 1);  // single underline
  EXPECT_EQ(TextOf(r), u"text");
  EXPECT_EQ(a1->format, 1u);
  // Numbers carry the number flag; without a display-text function they
  // show in the General form.
  EXPECT_EQ(TextOf(Find(cells, 1, 0)->runs), u"\x01" u"1234.5");
  EXPECT_EQ(TextOf(Find(cells, 3, 0)->runs), u"\x01" u"1");
  // A text ending in a line feed gets a second one; a distributed text
  // loses its trailing blanks.
  EXPECT_EQ(TextOf(Find(cells, 0, 1)->runs), u"line\n\n");
  EXPECT_EQ(TextOf(Find(cells, 1, 1)->runs), u"a b");
  // A format index past the list, and a font index past the list, read index 0.
  EXPECT_EQ(Find(cells, 2, 1)->format, 0u);
  EXPECT_EQ(Find(cells, 3, 1)->runs.substr(1, 8), u"ＭＳ Ｐゴシック");
}

TEST(Snapshot, TheDisplayTextFunctionGetsTheValueAndTheFormatCode) {
  ViewFixture f;
  f.owner.doubleMode = 1;
  std::vector<std::u16string> codes;
  f.view->SetDisplayTextFunction([&](std::u16string& text, double value, std::u16string_view code, int32_t mode) {
    codes.emplace_back(code);
    EXPECT_EQ(mode, 1);
    if (text[0] == 1) text = u"\x01<" + U16(std::to_string(static_cast<int>(value * 10))) + u">";
  });
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "2.5", 6) + Inline("B1", "t")))}}, {}, kStylesPart));
  const std::vector<Cell> cells = Cells(f, 0);
  EXPECT_EQ(TextOf(Find(cells, 0, 0)->runs), u"\x01<25>");
  EXPECT_EQ(TextOf(Find(cells, 1, 0)->runs), u"t");
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], u"0.000");
  EXPECT_EQ(codes[1], u"");  // General
}

TEST(Snapshot, AMergedRangeKeepsOneRecordAndTakesItsCornersBorders) {
  // B2:D3 merged: B2 plain, D2 with a thick right and dashed top border,
  // B3 with a medium bottom and left border.
  ViewFixture f;
  const std::string rows = Row(2, Inline("B2", "merged") + Number("C2", "") + Number("D2", "", 3)) +
                           Row(3, Number("B3", "", 4) + Number("C3", "") + Number("D3", ""));
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", rows, "<mergeCells count=\"1\"><mergeCell ref=\"B2:D3\"/></mergeCells>")}},
                     {}, kStylesPart));
  const std::vector<Cell> cells = Cells(f, 0);
  const Cell* b2 = Find(cells, 1, 1);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->record.lastCol, 3);
  EXPECT_EQ(b2->record.lastRow, 2);
  for (const auto& [col, row] : std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}})
    EXPECT_EQ(Find(cells, col, row), nullptr) << col << "," << row;
  // The range has a private format beyond the book's, completed by D2 and B3.
  EXPECT_EQ(b2->format, 7u);
  const CellAttrInfo range = FormatOf(f, 0, b2->format);
  EXPECT_EQ(range.merge, 1);
  EXPECT_GT(range.rightStyle, 0);
  EXPECT_EQ(range.rightColor, 0x00FF00);
  EXPECT_GT(range.topStyle, 0);
  EXPECT_GT(range.bottomStyle, 0);
  EXPECT_EQ(range.bottomColor, 0xFF0000);
  EXPECT_GT(range.leftStyle, 0);
  // The book's own format 0 is untouched.
  EXPECT_LE(FormatOf(f, 0, 0).rightStyle, 0);
  EXPECT_EQ(f.Sheet(0).formatCount, 8);
}

TEST(Snapshot, AColumnFormatFillsTheColumnDownToTheLastUsedRow) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("<cols><col min=\"3\" max=\"3\" width=\"9\" style=\"1\"/></cols>",
                                          Row(1, Number("A1", "1")) + Row(5, Number("D5", "2")) +
                                              Row(3, Number("C3", "3", 0)))}},
                     {}, kStylesPart));
  const std::vector<Cell> cells = Cells(f, 0);
  for (int row : {0, 1, 3, 4}) {
    const Cell* c = Find(cells, 2, row);
    ASSERT_NE(c, nullptr) << row;
    EXPECT_EQ(c->format, 1u);
    EXPECT_TRUE(c->runs.empty());
  }
  EXPECT_EQ(Find(cells, 2, 2)->format, 0u);  // the cell of its own
  EXPECT_EQ(Find(cells, 2, 5), nullptr);
  EXPECT_EQ(f.Sheet(0).columnWidthsRead.size(), 4u);
  EXPECT_EQ(f.Sheet(0).rowHeightsRead.size(), 5u);
}

TEST(Snapshot, TheUsedExtentCountsFormattedCellsAndMerges) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "1")) + Row(8, Number("F8", "", 1)) +
                                                  Row(20, Number("Z20", "")))}},
                     {}, kStylesPart));
  // F8 has borders and counts; Z20, empty and plain, does not.
  EXPECT_EQ(f.Sheet(0).columnWidthsRead.size(), 6u);
  EXPECT_EQ(f.Sheet(0).rowHeightsRead.size(), 8u);
}

std::string ShapeAnchor(int fromCol, int fromColOff, int fromRow, int toCol, int toColOff, int toRow,
                        const std::string& spPr, int id) {
  const auto corner = [](const char* tag, int col, int colOff, int row) {
    return std::string("<xdr:") + tag + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" +
           std::to_string(colOff) + "</xdr:colOff><xdr:row>" + std::to_string(row) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag + ">";
  };
  return "<xdr:twoCellAnchor>" + corner("from", fromCol, fromColOff, fromRow) + corner("to", toCol, toColOff, toRow) +
         "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"S" +
         std::to_string(id) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"100\" cy=\"100\"/></a:xfrm><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>" +
         spPr + "</xdr:spPr></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
}

TEST(Snapshot, DrawingObjectsWithTheirAnchorsLinesFillsAndTexts) {
  const std::string anchors =
      ShapeAnchor(2, 9525 * 3, 1, 4, 0, 6,
                  "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:ln w=\"19050\"><a:solidFill>"
                  "<a:srgbClr val=\"0000FF\"/></a:solidFill><a:prstDash val=\"dash\"/><a:tailEnd type=\"triangle\" "
                  "w=\"lg\" len=\"med\"/></a:ln>",
                  2) +
      ShapeAnchor(5, 0, 2, 7, 0, 3, "<a:noFill/><a:ln><a:noFill/></a:ln>", 3) +
      ShapeAnchor(0, 0, 1, 0, 0, 5, "", 4) +  // wholly in column 0 without offsets: left out
      TextBoxAnchorXml(5, {{"first", "second"}, {"third"}});
  const PartList parts = {
      {"xl/styles.xml", kStyles},
      {"xl/drawings/drawing1.xml", DrawingXml(anchors)},
      {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))}};
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "1")), "<drawing r:id=\"rId1\"/>")}}, {}, parts));
  const CSheetDocument& s = f.Sheet(0);
  ASSERT_EQ(s.shapes.size(), 3u);
  const ViewShape& ellipse = *s.shapes[0];
  EXPECT_EQ(ellipse.anchor[0], 2u | (3u << 16));  // column 2, 3 pixels in
  EXPECT_EQ(ellipse.anchor[1], 1u);
  EXPECT_EQ(ellipse.anchor[2], 4u);
  EXPECT_EQ(ellipse.anchor[3], 6u);
  ASSERT_NE(ellipse.fill, nullptr);
  EXPECT_EQ(ellipse.fill->color1, 0x0000FFu);  // red
  EXPECT_EQ(ellipse.fill->style, 0u);
  ASSERT_NE(ellipse.line, nullptr);
  EXPECT_EQ(ellipse.line->width, 19050);
  EXPECT_EQ(ellipse.line->foreColor, 0xFF0000u);  // blue
  EXPECT_EQ(ellipse.line->style & 0xF, 4u);       // dash index 3, plus one
  EXPECT_EQ(ellipse.line->tailType, 1);            // triangle
  EXPECT_EQ(ellipse.line->tailSize, 0x60);         // large width, medium length
  EXPECT_EQ(ellipse.textBox, nullptr);
  const ViewShape& bare = *s.shapes[1];
  EXPECT_EQ(bare.line, nullptr);
  EXPECT_EQ(bare.fill, nullptr);
  const ViewShape& box = *s.shapes[2];
  ASSERT_NE(box.textBox, nullptr);
  std::u16string runs;
  ASSERT_TRUE(f.view->GetPageStore().ReadTextBoxStream(box.textBox->stream, runs));
  EXPECT_NE(runs.find(u"first"), std::u16string::npos);
  EXPECT_LT(runs.find(u"first"), runs.find(u"second"));
  EXPECT_EQ(runs.substr(runs.size() - 7), u"third\n" + std::u16string(1, u'\0'));
  EXPECT_EQ(std::count(runs.begin(), runs.end(), u'\n'), 2);
  EXPECT_EQ(box.textBox->leftInset, 25);
  // The used extent reaches the objects' last cells.
  EXPECT_EQ(s.columnWidthsRead.size(), 8u);
  EXPECT_EQ(s.rowHeightsRead.size(), 7u);
}

TEST(Snapshot, AReusedSheetDocumentKeepsNothingOfTheSheetBefore) {
  const std::string anchors = ShapeAnchor(2, 0, 1, 4, 0, 6, "", 2);
  const PartList parts = {
      {"xl/styles.xml", kStyles},
      {"xl/drawings/drawing1.xml", DrawingXml(anchors)},
      {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))}};
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "1")),
                                          "<pageSetup paperSize=\"8\" scale=\"50\" orientation=\"landscape\"/>"
                                          "<headerFooter><oddHeader>old</oddHeader></headerFooter>"
                                          "<drawing r:id=\"rId1\"/>")}},
                     {}, parts));
  ASSERT_EQ(f.Sheet(0).shapes.size(), 1u);
  // The next load fills the same document from a sheet without any of it.
  const std::string other = f.scratch.File("other.xlsx");
  ASSERT_TRUE(WriteBook(other, {{"Plain", SheetXml("", Row(1, Number("A1", "1")))}}));
  f.view->BeginLoad();
  f.view->LoadSheet(U16(other).c_str(), u"Plain", -1, "", 0);
  f.view->EndLoad();
  const CSheetDocument& s = f.Sheet(0);
  EXPECT_TRUE(s.shapes.empty());
  EXPECT_EQ(s.header, u"&C");
  EXPECT_EQ(s.paperNumber, 9);
  EXPECT_EQ(s.scale, 100);
  EXPECT_EQ(s.orientation, 2);
  EXPECT_EQ(s.sheetName, u"Plain");
}

TEST(Snapshot, BooksAndSheetsThatCannotBeReadLoadNothing) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Number("A1", "1")))}}));
  f.view->PrepareDocument(1);
  f.view->BeginLoad();
  f.view->LoadSheet(u"/nonexistent/book.xlsx", u"Sheet1", -1, "", 0);
  f.view->LoadSheet(U16(f.path).c_str(), u"NoSuchSheet", -1, "", 0);
  f.view->LoadSheet(nullptr, u"", 5, "", 0);  // no book selected for a following sheet
  EXPECT_EQ(f.view->GetSheetCount(), 0);
  f.view->LoadSheet(U16(f.path).c_str(), u"sheet1", -1, "", 0);  // names match without case
  f.view->LoadSheet(U16(f.path).c_str(), u"Sheet1", -1, "", 0);
  // A third sheet has no prepared document: refused.
  f.view->LoadSheet(U16(f.path).c_str(), u"Sheet1", -1, "", 0);
  EXPECT_EQ(f.view->GetSheetCount(), 2);
  f.view->EndLoad();
  int32_t all = 0;
  f.view->GetAllPage(&all);
  EXPECT_EQ(all, 2);
}

TEST(Snapshot, AReportWithNoPagesHasNoSheets) {
  ViewFixture f;
  ASSERT_EQ(f.view->PrepareDocument(-1), S_OK);
  f.view->BeginLoad();
  f.view->EndLoad();
  EXPECT_EQ(f.view->GetSheetCount(), 0);
  EXPECT_EQ(f.view->GetSheetName(), u"");
  EXPECT_EQ(f.view->GetPaperText(), "");
  int32_t page = -1;
  f.view->GetPage(&page);
  EXPECT_EQ(page, 0);
}

}  // namespace
}  // namespace cf::test
