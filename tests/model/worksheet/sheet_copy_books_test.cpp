// Sheet copies into another book: formats found or added by their values,
// strings (plain, runs, phonetic) re-interned, formulas naming the source's
// other sheets made references to the source book with cached values,
// conditional formats with their formats, validations, names; the copy's
// name; and the named styles of one book merged into another.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model/workbook/content_types.h"
#include "model/workbook/styles_copy.h"
#include "model/worksheet/external_links.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::Narrow;
using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelXml;
using cf::test::RelsXml;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// The numbers here are zero-based positions within each list. Cell format 1 joins number format
// 164, font 1 (bold red Arial 14), fill 2 (yellow), border 1 and named style 1 (Highlight). Format
// 2 only sets built-in number format 14, and format 3 only font 2 (Courier New). Inserting an
// entry before others shifts the s attributes of the page cells and the expected lines in the
// tests.
constexpr char kSourceStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"3\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font>"
    "<font><sz val=\"9\"/><name val=\"Courier New\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/>"
    "</patternFill></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
    "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/>"
    "</border></borders>"
    "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"1\" applyNumberFormat=\"1\" "
    "applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\" applyProtection=\"1\">"
    "<alignment horizontal=\"center\" wrapText=\"1\"/><protection locked=\"0\"/></xf>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
    "<cellStyle name=\"Highlight\" xfId=\"1\"/></cellStyles>"
    "<dxfs count=\"1\"><dxf><font><color rgb=\"FFFF0000\"/></font><fill><patternFill><bgColor rgb=\"FF00FF00\"/>"
    "</patternFill></fill></dxf></dxfs>"
    "</styleSheet>";

// The destination's formats differ: other fonts at the same places.
constexpr char kDestinationStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Times New Roman\"/></font>"
    "<font><i/><sz val=\"12\"/><name val=\"Verdana\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"1\"/></cellXfs>"
    "<cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
    "<cellStyle name=\"Highlight\" xfId=\"1\"/></cellStyles>"
    "<dxfs count=\"0\"/></styleSheet>";

// Cells of type s hold a zero-based position in this list: 0 is plain, 1 has runs, 2 has a
// phonetic reading whose font is number 2 of the source's fonts, and 3 is also in the
// destination's list. The order must stay in step with the v values of the Page and Data rows.
constexpr char kSourceStrings[] =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\" uniqueCount=\"4\">"
    "<si><t>plain</t></si>"
    "<si><r><rPr><b/><color rgb=\"FFFF0000\"/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t>Bold</t></r>"
    "<r><t xml:space=\"preserve\"> text</t></r></si>"
    "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"2\"/></si>"
    "<si><t>shared</t></si></sst>";

// Each formula covers one case. C1 names a sheet whose name needs quotes, B2 one cell of another
// sheet, B3 the page itself, and B4 a range of another sheet. A5 has a format but no value, so it
// shows whether empty cells keep theirs. B5 uses format 2, a position the destination's two cell
// formats do not reach.
constexpr char kPageRows[] =
    "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>5</v></c>"
    "<c r=\"C1\"><f>'My Data'!A1</f><v>7</v></c></row>"
    "<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><f>Data!A1*2</f><v>20</v></c>"
    "<c r=\"C2\" s=\"3\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\"><f>Page!B1+1</f><v>6</v></c></row>"
    "<row r=\"4\"><c r=\"B4\"><f>SUM(Data!A1:A3)</f><v>60</v></c></row>"
    "<row r=\"5\"><c r=\"A5\" s=\"1\"/><c r=\"B5\" s=\"2\"><v>45000</v></c></row>";

// Columns count from 1 here, so 2 is column B. Its style is a cell format number like the s of a
// cell, and must be translated for the other book in the same way.
constexpr char kPageCols[] = "<cols><col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\" style=\"3\"/></cols>";

// The conditional format points at differential format 0, while the destination has none, so that
// format has to be added. The validation's list lies on sheet Data, which is not copied, so its
// formula needs the same treatment as the cell formulas.
constexpr char kPageAfter[] =
    "<mergeCells count=\"1\"><mergeCell ref=\"A5:A6\"/></mergeCells>"
    "<conditionalFormatting sqref=\"B1:B5\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
    "<formula>$B$1&gt;3</formula></cfRule></conditionalFormatting>"
    "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"D1\"><formula1>Data!$A$1:$A$3</formula1>"
    "</dataValidation></dataValidations>"
    "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"3\" max=\"16383\" man=\"1\"/></rowBreaks>";

// The page sheet: its columns go before the sheet data.
std::string PageXml() {
  // The schema wants cols before sheetData. If the tag were not found, insert would get npos and
  // throw std::out_of_range, so a change in the helper's output cannot pass unnoticed.
  std::string xml = WorksheetXml(kPageRows, kPageAfter);
  xml.insert(xml.find("<sheetData>"), kPageCols);
  return xml;
}

// Two books are written and opened afresh for each test. The source has sheets Page, Data and My
// Data, and the destination has one sheet, Base. The styles and strings of the two overlap in
// places but sit at other positions, so an index copied without translation shows up as a wrong
// format or text. A fatal failure in SetUp keeps the test body from running.
class CopyIntoAnotherBook : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared strings and styles are found through the workbook's relationships, so both are
    // listed there beside the three sheets.
    const cf::test::PartList sourceParts = {
        {"xl/styles.xml", kSourceStyles},
        {"xl/sharedStrings.xml", kSourceStrings},
        {"xl/_rels/workbook.xml.rels",
         RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                 RelXml("rId2", "worksheet", "worksheets/sheet2.xml") +
                 RelXml("rId3", "worksheet", "worksheets/sheet3.xml") + RelXml("rId4", "styles", "styles.xml") +
                 RelXml("rId5", "sharedStrings", "sharedStrings.xml"))}};
    // The three names cover three cases: one local to Page, one of the whole book that refers to
    // Page, and one of the whole book that refers to Data. A localSheetId is the zero-based place
    // of the sheet in the book, so 0 is Page.
    const std::string names =
        "<definedNames><definedName name=\"Local\" localSheetId=\"0\">Page!$B$1</definedName>"
        "<definedName name=\"Total\">Page!$B$4</definedName>"
        "<definedName name=\"Elsewhere\">Data!$A$1</definedName></definedNames>";
    // A3 of Data holds string 3, "shared". It lies in the range that B4 of Page sums, so the
    // link's stored values have to include a text as well as numbers.
    ASSERT_TRUE(WriteBook(m_scratch.File("source.xlsx"),
                          {{"Page", PageXml()},
                           {"Data", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>10</v></c></row>"
                                                 "<row r=\"2\"><c r=\"A2\"><v>20</v></c></row>"
                                                 "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c></row>")},
                           {"My Data", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}},
                          sourceParts, {}, names));
    // The string "shared" is at 1 here and at 3 in the source. Base's A1 shows string 0, "other",
    // with the destination's own Highlight style in Verdana, so the tests can tell whether the
    // copy disturbed what was there before.
    const cf::test::PartList destinationParts = {
        {"xl/styles.xml", kDestinationStyles},
        {"xl/sharedStrings.xml", cf::test::SharedStringsXml({"other", "shared"})},
        {"xl/_rels/workbook.xml.rels",
         RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") + RelXml("rId4", "styles", "styles.xml") +
                 RelXml("rId5", "sharedStrings", "sharedStrings.xml"))}};
    ASSERT_TRUE(WriteBook(m_scratch.File("destination.xlsx"),
                          {{"Base", WorksheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c></row>")}},
                          destinationParts));
    ASSERT_TRUE(m_source.Open(m_scratch.File("source.xlsx")));
    ASSERT_TRUE(m_destination.Open(m_scratch.File("destination.xlsx")));
  }

  // Copies sheet Page into the destination after Base and saves it.
  std::string CopyAndSave() {
    // ASSERT macros return nothing and so do not fit a function that returns a string. Failures
    // are recorded with EXPECT instead, and an empty path tells the caller to stop, which is why
    // callers assert that the result is not empty.
    CXlsxSheetData* page = m_source.Sheet("Page");
    EXPECT_NE(page, nullptr);
    if (!page) return {};
    // Position 1 puts the copy right after Base. The path is the one written into the link, not
    // the scratch file the source was opened from, and its space lets a test see the escaping.
    CXlsxSheetData* copy = CopySheetToBook(*page, m_destination.book, 1, u"/reports/page one.xlsx");
    EXPECT_NE(copy, nullptr);
    if (!copy) return {};
    EXPECT_EQ(copy->GetName(), u"Page");
    const std::string out = m_scratch.File("joined.xlsx");
    EXPECT_TRUE(m_destination.SaveTo(out));
    return out;
  }

  cf::test::ScratchDir m_scratch;
  OpenedBook m_source;
  OpenedBook m_destination;
};

TEST_F(CopyIntoAnotherBook, FormulasNamingOtherSheetsOfTheSourceNameTheSourceBook) {
  const std::string out = CopyAndSave();
  ASSERT_FALSE(out.empty());
  std::string problems;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &problems)) << problems;
  const auto cells = cf::test::OpenpyxlCells({out}).at(out);
  // The [1] stands for the first external reference of the workbook. B3 below names Page itself,
  // and the copy is called Page too, so that formula stays as it was.
  EXPECT_NE(cells.find("Page!B2='=[1]Data!A1*2'\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("Page!B3='=Page!B1+1'\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("Page!B4='=SUM([1]Data!A1:A3)'\n"), std::string::npos) << cells;
  // The book number goes inside the quotes together with the sheet name. The outer double quotes
  // belong to the printed form, which switches to them because the formula contains single quotes.
  EXPECT_NE(cells.find("Page!C1=\"='[1]My Data'!A1\"\n"), std::string::npos) << cells;
  // The link names the file and keeps the values of the cells named.
  const std::string link = PartOf(out, "xl/externalLinks/externalLink1.xml");
  // The place of a name in this list is the sheetId of its stored cells, counted from zero: Data
  // is 0 and My Data is 1, as the check of A1 with the value 7 relies on.
  EXPECT_NE(link.find("<sheetName val=\"Data\"/><sheetName val=\"My Data\"/>"), std::string::npos) << link;
  EXPECT_NE(link.find("<cell r=\"A2\"><v>20</v></cell>"), std::string::npos) << link;
  // In the source this cell holds an index into the source's strings, which would mean nothing in
  // another book. The link therefore stores the text itself, marked as str.
  EXPECT_NE(link.find("<cell r=\"A3\" t=\"str\"><v>shared</v></cell>"), std::string::npos) << link;
  EXPECT_NE(link.find("<sheetData sheetId=\"1\"><row r=\"1\"><cell r=\"A1\"><v>7</v></cell>"), std::string::npos)
      << link;
  const std::string linkRels = PartOf(out, "xl/externalLinks/_rels/externalLink1.xml.rels");
  EXPECT_NE(linkRels.find("Target=\"file:///reports/page%20one.xlsx\" TargetMode=\"External\""), std::string::npos)
      << linkRels;
  EXPECT_NE(PartOf(out, "xl/workbook.xml").find("<externalReferences><externalReference r:id="), std::string::npos);
  // The validation names the source book too.
  EXPECT_NE(PartOf(out, "xl/worksheets/sheet2.xml").find("<formula1>[1]Data!$A$1:$A$3</formula1>"),
            std::string::npos);
}

// The fonts, fills and formats of the two books have different positions, so this test reads the
// resolved properties through openpyxl and does not compare indices.
TEST_F(CopyIntoAnotherBook, FormatsAreFoundOrAddedByTheirValues) {
  const std::string out = CopyAndSave();
  ASSERT_FALSE(out.empty());
  // Each cell prints as one line in a fixed order: font name, size, bold, italic, colour, fill
  // pattern, fill colour, left and top border, number format, alignment, wrap, locked and named
  // style. The expected strings below depend on that order and on the single spaces print puts
  // between values.
  const std::string lines =
      "def show(c):\n"
      "  f=c.font; p=c.fill; b=c.border; a=c.alignment\n"
      "  print(c.coordinate, f.name, f.sz, f.b, f.i, f.color.rgb if f.color else None, p.patternType,\n"
      "        p.fgColor.rgb, b.left.style, b.top.style, c.number_format, a.horizontal, a.wrap_text,\n"
      "        c.protection.locked, c.style)\n"
      "ws = wb['Page']\n"
      "for ref in ('A1', 'A5', 'B5', 'C2', 'B1'): show(ws[ref])\n"
      "print('width', ws.column_dimensions['B'].width, 'height', ws.row_dimensions[2].height)\n"
      "print('merged', sorted(str(r) for r in ws.merged_cells.ranges))\n"
      "print('breaks', [b.id for b in ws.row_breaks.brk])\n"
      "for cf in ws.conditional_formatting:\n"
      "  for r in cf.rules: print('cf', cf.sqref, r.formula, r.dxf.font.color.rgb, r.dxf.fill.bgColor.rgb)\n"
      "base = wb['Base']['A1']; print('base', base.font.name, base.style)\n";
  const std::string shown = cf::test::OpenpyxlRun(out, lines);
  // The cell keeps the source's Arial and yellow fill and is still called Highlight, although the
  // destination's Highlight is Verdana without a fill. The format on the cell therefore has to
  // carry its own values and cannot lean on the named style.
  EXPECT_NE(shown.find("A1 Arial 14.0 True False FFFF0000 solid FFFFFF00 thin thin 0.000 center True False Highlight"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("A5 Arial 14.0 True False FFFF0000 solid FFFFFF00 thin thin 0.000 center True False Highlight"),
            std::string::npos)
      << shown;
  // The mm-dd-yy text is openpyxl's name for built-in number format 14. Built-in numbers mean the
  // same in each book, unlike 164, which is defined by the source's own number format list.
  EXPECT_NE(shown.find("B5 Calibri 11.0 False False None None 00000000 None None mm-dd-yy None None True Normal"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("C2 Courier New 9.0"), std::string::npos) << shown;
  // The destination's own style of that name kept its format for its cells.
  EXPECT_NE(shown.find("base Verdana Highlight"), std::string::npos) << shown;
  EXPECT_NE(shown.find("width 20.0 height 30.0"), std::string::npos) << shown;
  EXPECT_NE(shown.find("merged ['A5:A6']"), std::string::npos) << shown;
  EXPECT_NE(shown.find("breaks [3]"), std::string::npos) << shown;
  // The two colours come from the source's differential format 0. The destination started with an
  // empty list, so finding them proves that the format was added and that the rule points at it.
  EXPECT_NE(shown.find("cf B1:B5 ['$B$1>3'] FFFF0000 FF00FF00"), std::string::npos) << shown;
}

TEST_F(CopyIntoAnotherBook, StringsComeAlongPlainRichAndPhonetic) {
  const std::string out = CopyAndSave();
  ASSERT_FALSE(out.empty());
  const std::string shown = cf::test::OpenpyxlRun(
      out, "print('plain', ws.title, wb['Page']['A1'].value, wb['Page']['A2'].value, wb['Page']['A3'].value,\n"
           "      wb['Page']['C2'].value)\nprint('base', wb['Base']['A1'].value)\n");
  // The runs come whole, in a string of their own.
  const std::string strings = PartOf(out, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<si><r><rPr><b/><color rgb=\"FFFF0000\"/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>"
                         "<t>Bold</t></r><r><t xml:space=\"preserve\"> text</t></r></si>"),
            std::string::npos)
      << strings;
  // The first word is only a label and Base is the title of the sheet ws stands for. Then come A1,
  // A2 with its two runs joined as "Bold text", A3 and C2, whose phonetic reading is not part of
  // its value.
  EXPECT_NE(shown.find("plain Base plain Bold text shared 東京"), std::string::npos) << shown;
  EXPECT_NE(shown.find("base other"), std::string::npos) << shown;
  // A string the destination has is not added twice; the phonetic run kept
  // its text, its font renumbered to the destination's copy of the source's.
  EXPECT_EQ(strings.find("<t>shared</t>"), strings.rfind("<t>shared</t>")) << strings;
  EXPECT_NE(strings.find("<t>トウキョウ</t>"), std::string::npos) << strings;
  // Font 2 is Courier New in the source, but the destination's list starts with two other fonts
  // and has its own numbering. Finding the number 2 here would mean the phonetic font had been
  // copied without translation.
  EXPECT_EQ(strings.find("fontId=\"2\""), std::string::npos) << strings;
}

TEST_F(CopyIntoAnotherBook, TheSheetsNamesComeAsNamesOfTheCopy) {
  const std::string out = CopyAndSave();
  ASSERT_FALSE(out.empty());
  const std::string book = PartOf(out, "xl/workbook.xml");
  // The copy is the second sheet: its names are local to it.
  EXPECT_NE(book.find("<definedName name=\"Local\" localSheetId=\"1\">Page!$B$1</definedName>"), std::string::npos)
      << book;
  // Total belonged to the whole source book. Because it refers to Page it comes along, but as a
  // name local to the copy, so it does not become a name of the whole destination book.
  EXPECT_NE(book.find("<definedName name=\"Total\" localSheetId=\"1\">Page!$B$4</definedName>"), std::string::npos)
      << book;
  // Elsewhere refers to Data, a sheet that is not copied, so it is left behind.
  EXPECT_EQ(book.find("Elsewhere"), std::string::npos) << book;
}

// Both copies give the same path, which is what lets the second one use the existing link. The
// formulas of both therefore carry [1], and no second link part is written.
TEST_F(CopyIntoAnotherBook, ACopyOfTheSameSourceAgainReusesItsLinkAndGetsANumberedName) {
  CXlsxSheetData* page = m_source.Sheet("Page");
  ASSERT_NE(CopySheetToBook(*page, m_destination.book, -1, u"/reports/page.xlsx"), nullptr);
  CXlsxSheetData* second = CopySheetToBook(*page, m_destination.book, -1, u"/reports/page.xlsx");
  ASSERT_NE(second, nullptr);
  // The first copy has already taken the name Page in the destination, so the second gets the next
  // free number.
  EXPECT_EQ(second->GetName(), u"Page (2)");
  const std::string out = m_scratch.File("twice.xlsx");
  ASSERT_TRUE(m_destination.SaveTo(out));
  // PartOf gives the text <missing> for a part the file does not have, so this checks that the
  // part is absent.
  EXPECT_EQ(PartOf(out, "xl/externalLinks/externalLink2.xml"), "<missing>");
  const auto cells = cf::test::OpenpyxlCells({out}).at(out);
  EXPECT_NE(cells.find("Page (2)!B2='=[1]Data!A1*2'\n"), std::string::npos) << cells;
  // A reference to the page's own sheet follows the copy's new name. That name contains a space
  // and brackets, so it has to be quoted, which Page did not need.
  EXPECT_NE(cells.find("Page (2)!B3=\"='Page (2)'!B1+1\"\n"), std::string::npos) << cells;
  std::string problems;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &problems)) << problems;
}

// ------------------------------------------------------------ Pictures of pages joined into one book

// Two PNG pictures of one pixel, of one size and other bytes.
const std::string kRedPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9"
    "\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);
// The length is passed because the data contains zero bytes. Built from the pointer alone, the
// string would end before the first of them, after eight bytes. The length equals that of the red
// picture, so comparing sizes cannot tell the two apart.
const std::string kBluePng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\x60\xf8\x0f\x00\x01\x03\x01\x00\x08"
    "\x89\xc2\xec\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// A page book: sheet "Page" with a value and a drawing of one picture,
// whose bytes are `png` under the name `media`.
bool WritePictureBook(const std::string& path, const std::string& png, const std::string& media = "image1.png") {
  const std::string picture =
      "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Logo\"/><xdr:cNvPicPr/>"
      "</xdr:nvPicPr><xdr:blipFill><a:blip xmlns:r=\"" +
      std::string(cf::test::kRelNs) +
      "\" r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\">"
      "<a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
  // The picture is reached in steps: the sheet's rId1 names the drawing, and the drawing's own
  // rId1 names the file under media. The two ids are equal but belong to different relationship
  // parts. A copy has to rebuild both steps.
  return WriteBook(path, {{"Page", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "<drawing r:id=\"rId1\"/>")}},
                   {{"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))},
                    {"xl/drawings/drawing1.xml", cf::test::DrawingXml(picture)},
                    {"xl/drawings/_rels/drawing1.xml.rels", RelsXml(RelXml("rId1", "image", "../media/" + media))},
                    {"xl/media/" + media, png}});
}

// One joined book stays open for the whole test while page books come and go. Sheets are added
// with Join, and the result is judged only from files written by Save, so a test can save, change
// the book and save again.
class JoinedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteBook(m_scratch.File("joined.xlsx"), {{"Base", WorksheetXml("")}}));
    ASSERT_TRUE(m_joined.Open(m_scratch.File("joined.xlsx")));
  }

  // The page book of `png` copied into the joined book as its last sheet;
  // `edit` may change the page book's content types first.
  void Join(const std::string& png, const std::string& media = "image1.png",
            const std::function<void(CT_Types&)>& edit = nullptr) {
    // The counter gives each page its own file name, so the pages are separate books even when
    // their pictures are equal.
    const std::string file = m_scratch.File("page" + std::to_string(++m_pages) + ".xlsx");
    ASSERT_TRUE(WritePictureBook(file, png, media));
    // This book is destroyed when Join returns, while the joined book is saved later. The copy
    // must therefore have taken over the picture's bytes by then and cannot read them from the
    // source on saving.
    OpenedBook page;
    ASSERT_TRUE(page.Open(file));
    // The change is made to the opened book only, after loading and before copying; the file on
    // disk stays as written.
    if (edit) edit(*page.book.GetContentTypes());
    ASSERT_NE(CopySheetToBook(*page.Sheet("Page"), m_joined.book, -1, cf::U16(file)), nullptr);
  }

  std::string Save() {
    const std::string out = m_scratch.File("out" + std::to_string(++m_saves) + ".xlsx");
    EXPECT_TRUE(m_joined.SaveTo(out));
    return out;
  }

  static std::vector<std::string> Media(const std::string& file) {
    std::vector<std::string> media;
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    for (const std::string& part : cf::test::PartNames(file))
      if (part.rfind("xl/media/", 0) == 0) media.push_back(part);
    return media;
  }

  // The picture target of each drawing of the file, in drawing order.
  static std::vector<std::string> PictureTargets(const std::string& file) {
    std::vector<std::string> targets;
    for (const std::string& part : cf::test::PartNames(file)) {
      if (part.rfind("xl/drawings/_rels/", 0) != 0) continue;
      const std::string rels = PartOf(file, part);
      const size_t at = rels.find("Target=\"");
      // The search text Target=" is 8 characters long, so the value starts at at + 8. With at = 50
      // and the target ../media/image1.png, the value starts at 58 and its closing quote is at 77,
      // giving a length of 77 - 50 - 8 = 19. A part without a target adds an empty string, so the
      // count still matches the drawings.
      targets.push_back(at == std::string::npos ? "" : rels.substr(at + 8, rels.find('"', at + 8) - at - 8));
    }
    return targets;
  }

  cf::test::ScratchDir m_scratch;
  OpenedBook m_joined;
  int m_pages = 0;
  int m_saves = 0;
};

TEST_F(JoinedPictures, PagesWithTheSameLogoShareOnePictureThatReadersShow) {
  for (int i = 0; i < 4; ++i) Join(kRedPng);
  const std::string out = Save();
  EXPECT_EQ(Media(out), std::vector<std::string>{"xl/media/image1.png"});
  EXPECT_EQ(PartOf(out, "xl/media/image1.png"), kRedPng);
  // Four drawings remain, one for each page, and they all point at the same file. Only the picture
  // is shared.
  EXPECT_EQ(PictureTargets(out), std::vector<std::string>(4, "../media/image1.png"));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  // openpyxl finds each page's picture.
  EXPECT_EQ(cf::test::OpenpyxlRun(out, "print([len(s._images) for s in wb.worksheets])"), "[0, 1, 1, 1, 1]\n");
}

TEST_F(JoinedPictures, OtherBytesOrAnotherTypeGetTheirOwnPicture) {
  Join(kRedPng);
  Join(kBluePng);  // the same size, other bytes
  // The same bytes as another kind of file, and under another content type.
  Join(kRedPng, "image1.jpeg", [](CT_Types& types) { types.SetDefault(u"jpeg", u"image/jpeg", 0); });
  // An override for a single part wins over the default for its extension. The bytes and the
  // extension equal those of the first picture, so only the content type keeps the two apart.
  Join(kRedPng, "image1.png", [](CT_Types& types) { types.AddOverride(u"/xl/media/image1.png", u"image/x-png"); });
  Join(kBluePng);  // the blue one again: shared
  const std::string out = Save();
  // The numbers run on across extensions: after image2.png comes image3.jpeg and then image4.png.
  // The fifth page adds no file, and its drawing is the last one in the targets below, pointing at
  // image2.png.
  EXPECT_EQ(Media(out), (std::vector<std::string>{"xl/media/image1.png", "xl/media/image2.png", "xl/media/image3.jpeg",
                                                  "xl/media/image4.png"}));
  EXPECT_EQ(PartOf(out, "xl/media/image2.png"), kBluePng);
  EXPECT_EQ(PartOf(out, "xl/media/image4.png"), kRedPng);
  EXPECT_EQ(PictureTargets(out), (std::vector<std::string>{"../media/image1.png", "../media/image2.png",
                                                           "../media/image3.jpeg", "../media/image4.png",
                                                           "../media/image2.png"}));
  // In the page book the override was for image1.png. It has to follow the picture to its new
  // name, or the part would fall back to the default type of png.
  EXPECT_NE(PartOf(out, "[Content_Types].xml").find("<Override PartName=\"/xl/media/image4.png\" ContentType=\"image/x-png\"/>"),
            std::string::npos);
}

TEST_F(JoinedPictures, ADeletedPageLeavesTheSharedPictureToTheOthers) {
  for (int i = 0; i < 3; ++i) Join(kRedPng);
  // The page whose copy brought the picture goes first.
  ASSERT_EQ(m_joined.book.DeleteSheets(1, 1), 1);
  std::string out = Save();
  EXPECT_EQ(Media(out), std::vector<std::string>{"xl/media/image1.png"});
  EXPECT_EQ(PictureTargets(out), std::vector<std::string>(2, "../media/image1.png"));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  // A page joined after that still finds it.
  Join(kRedPng);
  out = Save();
  EXPECT_EQ(Media(out), std::vector<std::string>{"xl/media/image1.png"});
  // Once no page shows it, it goes.
  ASSERT_EQ(m_joined.book.DeleteSheets(1, 3), 1);
  out = Save();
  EXPECT_TRUE(Media(out).empty());
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, false, &output)) << output;
}

TEST(CopiedSheetName, IsNumberedWhenTakenAndCutToThirtyOneCharacters) {
  cf::test::ScratchDir scratch;
  const std::string thirty(30, 'x');
  ASSERT_TRUE(WriteBook(scratch.File("names.xlsx"),
                        {{"Data", WorksheetXml("")}, {"Data (2)", WorksheetXml("")}, {thirty, WorksheetXml("")}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(scratch.File("names.xlsx")));
  EXPECT_EQ(CopiedSheetName(book.book, u"Free"), u"Free");
  // Both "Data" and "Data (2)" are taken, so 3 is the first free number. The result keeps the
  // spelling that was asked for, not that of the existing sheet.
  EXPECT_EQ(CopiedSheetName(book.book, u"data"), u"data (3)");  // names compare without case
  // The suffix " (2)" takes 4 of the 31 characters, which leaves 27 of the 30 for the name. The
  // name is shortened and never the suffix, since the suffix is what makes it unique.
  EXPECT_EQ(CopiedSheetName(book.book, cf::U16(thirty)), cf::U16(std::string(27, 'x')) + u" (2)");
}

TEST(ExternalLinkTarget, IsAFileUriForAnAbsolutePath) {
  EXPECT_EQ(CExternalLinks::TargetOfPath(u"/tmp/a b/Book.xlsx"), u"file:///tmp/a%20b/Book.xlsx");
  // A bare name is no absolute path and is returned unchanged, without a scheme.
  EXPECT_EQ(CExternalLinks::TargetOfPath(u"Book1"), u"Book1");
  // Characters outside ASCII are escaped byte by byte in UTF-8, so this one character becomes
  // three escapes.
  EXPECT_EQ(CExternalLinks::TargetOfPath(u"/t/東.xlsx"), u"file:///t/%E6%9D%B1.xlsx");
}

// ------------------------------------------------------------ Named styles merged

TEST(MergeNamedStyles, SameNamedStylesAreReplacedInPlaceOthersAdded) {
  cf::test::ScratchDir scratch;
  std::string source = kSourceStyles;
  // Extra is put right behind Highlight and uses the same style format, so both are expected to
  // show Arial and a solid fill. The destination has no style of that name, which makes it the
  // case of an added style.
  source.replace(source.find("<cellStyle name=\"Highlight\" xfId=\"1\"/>"),
                 std::string("<cellStyle name=\"Highlight\" xfId=\"1\"/>").size(),
                 "<cellStyle name=\"Highlight\" xfId=\"1\"/><cellStyle name=\"Extra\" xfId=\"1\"/>");
  ASSERT_TRUE(WriteBook(scratch.File("from.xlsx"), {{"S", WorksheetXml("")}}, {{"xl/styles.xml", source}}));
  ASSERT_TRUE(WriteBook(scratch.File("to.xlsx"),
                        {{"T", WorksheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>")}},
                        {{"xl/styles.xml", kDestinationStyles}}));
  OpenedBook from;
  OpenedBook to;
  ASSERT_TRUE(from.Open(scratch.File("from.xlsx")));
  ASSERT_TRUE(to.Open(scratch.File("to.xlsx")));
  ASSERT_EQ(MergeNamedStyles(from.book, to.book), 1);
  const std::string out = scratch.File("merged.xlsx");
  ASSERT_TRUE(to.SaveTo(out));
  std::string problems;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &problems)) << problems << PartOf(out, "xl/styles.xml");
  const std::string shown = cf::test::OpenpyxlRun(
      out,
      "styles = {s.name: s for s in wb._named_styles}\n"
      "for n in sorted(styles): print(n, styles[n].font.name, styles[n].fill.patternType)\n"
      "print('cell', ws['A1'].style)\n");
  // Highlight took the source's font and fill; Normal the source's font;
  // the cell still names Highlight.
  EXPECT_NE(shown.find("Highlight Arial solid"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Extra Arial solid"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Normal Calibri"), std::string::npos) << shown;
  EXPECT_NE(shown.find("cell Highlight"), std::string::npos) << shown;
}

}  // namespace

// ------------------------------------------------------------ Every corpus workbook

namespace {

// The independent comparison of each copy with its source
// (sheet_copy_books_check.py): output -> its report.
std::map<std::string, std::string> CompareCopies(const std::vector<std::pair<std::string, std::string>>& jobs) {
  // The script is looked up beside this source file, so it is found whatever directory the test
  // runs in.
  const std::string script =
      (std::filesystem::path(__FILE__).parent_path() / "sheet_copy_books_check.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + cf::test::Quote(script);
  // The arguments alternate between a source and its output, and the script has to read them in
  // such pairs.
  for (const auto& [source, output] : jobs) command += " " + cf::test::Quote(source) + " " + cf::test::Quote(output);
  std::string output;
  // If the script fails, each output gets a report starting with "!!". The caller wants reports
  // that start with "sheets ", so a comparison that did not run counts as a failure for each
  // workbook and not as a pass.
  if (cf::test::RunCommand(command, &output) != 0) {
    std::map<std::string, std::string> result;
    for (const auto& job : jobs) result[job.second] = "!! the comparison did not run: " + output;
    return result;
  }
  return cf::test::LinesByFile(output);
}

// A new book whose one sheet has a name no corpus sheet has.
bool NewBook(OpenedBook& book) {
  book.zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (!book.zip.CreateNew() || !book.book.Load(book.zip)) return false;
  // A new book may load with or without a sheet, so one is either added or renamed. The unusual
  // name matters: if a copied sheet had the same name, the copy would be numbered and the check
  // that names are equal would fail.
  if (book.book.GetSheetCount() == 0) return book.book.AddSheet(u"Base__", 0, std::nullopt) == 1;
  return book.book.RenameSheet(book.book.GetSheetObject(0)->GetName(), u"Base__") == 1;
}

}  // namespace

using CopyIntoNewBookCorpus = cf::test::CorpusShardTest;

// Every worksheet of every corpus workbook copied into a new book: the copy
// passes the checker with no problem its source lacked, and openpyxl reads
// every copied sheet as it reads its source.
TEST_P(CopyIntoNewBookCorpus, EveryWorksheetCopiesWithItsContentsAndFormats) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  std::vector<std::pair<std::string, std::string>> jobs;
  std::vector<std::string> sources;
  std::vector<std::string> outputs;
  int copied = 0;
  for (const std::string& file : cf::test::CorpusShard(cf::test::CorpusWorkbooks(), GetParam())) {
    SCOPED_TRACE(file);
    OpenedBook source;
    if (!source.Open(file)) continue;  // no workbook (the damaged and foreign files of the corpus)
    // Each source gets a destination of its own. Sheets from different workbooks often share
    // names, and in one common book the later ones would be numbered.
    OpenedBook destination;
    ASSERT_TRUE(NewBook(destination));
    for (int i = 0; i < source.book.GetSheetCount(); ++i) {
      CXlsxSheetData* sheet = source.book.GetSheet(i);
      if (!sheet) continue;
      CXlsxSheetData* copy = CopySheetToBook(*sheet, destination.book, -1, cf::U16(file));
      ASSERT_NE(copy, nullptr) << Narrow(sheet->GetName());
      EXPECT_EQ(copy->GetName(), sheet->GetName());
      ++copied;
    }
    // The running number keeps outputs apart when two corpus files in different folders have the
    // same name. It is also cut off again below, so the dash after it is part of the format.
    const std::string out =
        scratch.File(std::to_string(outputs.size()) + "-" + std::filesystem::path(file).filename().string());
    ASSERT_TRUE(destination.SaveTo(out));
    jobs.emplace_back(file, out);
    sources.push_back(file);
    outputs.push_back(out);
  }
  // Files that do not open are skipped without a failure, so this lower limit keeps the test from
  // passing when hardly any sheet was copied.
  EXPECT_GT(copied, cf::test::ShardShare(200));
  std::string before;
  std::string after;
  // The results of both calls are ignored on purpose, because corpus files may have problems of
  // their own. Only the difference between the two reports counts.
  cf::test::OoxmlCheck(sources, false, &before);
  cf::test::OoxmlCheck(outputs, false, &after);
  // This map is not const because looking up a source without problems with [] adds an empty
  // entry, for which count gives 0.
  auto known = cf::test::CheckerProblems(before);
  for (const auto& [file, problems] : cf::test::CheckerProblems(after)) {
    // This takes off the number put before the file name. Only the first dash is looked for, so
    // 12-a-b.xlsx becomes a-b.xlsx and dashes in the name itself survive.
    const std::string sourceName = file.substr(file.find('-') + 1);
    for (const std::string& problem : problems)
      EXPECT_EQ(known[sourceName].count(problem), 1u) << file << ": " << problem;
  }
  const auto compared = CompareCopies(jobs);
  for (const auto& [source, output] : jobs) {
    // The two branches have different types, so the result is a temporary string, and binding it
    // to the const reference keeps it alive until the end of the loop body.
    const std::string& report = compared.count(output) ? compared.at(output) : "!! not compared\n";
    EXPECT_EQ(report.rfind("sheets ", 0), 0u) << source << "\n" << report;
  }
}

CF_CORPUS_SHARDS(CopyIntoNewBookCorpus);
