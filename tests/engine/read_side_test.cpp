// The read side through IXlsObject over a book written from XML texts: cells
// of every value form one after the other, formats and fonts, sizes of the
// whole sheet, merged ranges, breaks, margins, header and footer and the
// printer settings, with the file's odd values (huge sizes, short
// settings, records naming no column) handled without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/workbook/styles.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Format 0 is bare and shows the defaults; format 1 uses number format 164, font 1, fill 2 and
// border 1. The formats test below counts on these indexes, so moving or adding an entry changes
// its expected values.
constexpr char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><i/><strike/><u val=\"double\"/><vertAlign val=\"superscript\"/><sz val=\"14\"/>"
    "<color rgb=\"FFFF0000\"/><name val=\"ＭＳ 明朝\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/><bgColor indexed=\"64\"/></patternFill>"
    "</fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border diagonalUp=\"1\" diagonalDown=\"1\"><left style=\"thin\"/><right style=\"medium\"/><top style=\"dashed\"/>"
    "<bottom/><diagonal style=\"thin\"/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\" wrapText=\"1\" textRotation=\"255\" indent=\"2\" shrinkToFit=\"1\"/>"
    "<protection locked=\"0\" hidden=\"1\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

constexpr char kSharedStrings[] =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" uniqueCount=\"1\">"
    "<si><t>x</t></si></sst>";

// Every value form a cell takes, odd sizes, merges, breaks and page setup.
const std::string kDataSheet = WorksheetXml(
    "<row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
    "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>1.5</v></c></row>"
    "<row r=\"3\" hidden=\"0\" ht=\"20\"><c r=\"A3\" t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c>"
    "<c r=\"B3\" t=\"b\"><v>1</v></c><c r=\"C3\" t=\"e\"><v>#N/A</v></c><c r=\"D3\" s=\"1\"><f>A1*2</f><v>10</v></c>"
    "<c r=\"E3\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c r=\"F3\" t=\"d\"><v>2024-01-01</v></c>"
    "<c r=\"G3\"><v>1234567890</v></c><c r=\"H3\"><v>1E+20</v></c><c r=\"I3\" s=\"1\"/></row>"
    "<row r=\"5\"/><row r=\"7\" ht=\"1e300\"/>",
    "<mergeCells count=\"2\"><mergeCell ref=\"A10:B11\"/><mergeCell ref=\"D10:E12\"/></mergeCells>"
    "<pageMargins left=\"0.7874\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "<pageSetup paperSize=\"8\" scale=\"85\" orientation=\"landscape\" r:id=\"rId1\"/>"
    "<headerFooter><oddHeader>&amp;LLeft&amp;RRight</oddHeader></headerFooter>"
    "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"10\" max=\"16383\" man=\"1\"/>"
    "<brk id=\"20\" max=\"16383\" man=\"1\"/></rowBreaks>"
    "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"3\" max=\"1048575\" man=\"1\"/></colBreaks>");

// The columns go before the sheet data.
std::string WithColumns(std::string sheet, const std::string& before) {
  // The tag has to be there: without it find returns npos and insert throws std::out_of_range.
  sheet.insert(sheet.find("<sheetData>"), before);
  return sheet;
}

// A DEVMODEW of `size` bytes: A4 (2970 x 2100), 600 x 300 dpi, form "A4".
std::string DevMode(size_t size) {
  std::string bytes(size, '\0');
  // Writes a field only if both bytes fit. At 220 bytes all are set; at 90 the paper fields up to
  // offset 82 remain, while the two resolutions and the form name are dropped.
  const auto put16 = [&](size_t at, int16_t value) {
    if (at + 2 <= bytes.size()) std::memcpy(&bytes[at], &value, 2);
  };
  put16(68, 220);   // dmSize
  put16(78, 9);     // dmPaperSize
  put16(80, 2970);  // dmPaperLength
  put16(82, 2100);  // dmPaperWidth
  put16(90, 600);   // dmPrintQuality
  put16(96, 300);   // dmYResolution
  put16(102, 'A');  // dmFormName
  put16(104, '4');
  return bytes;
}

std::string SheetRels(const std::string& target) { return RelsXml(RelXml("rId1", "printerSettings", target)); }

// The book: Data, Empty (no cells, no page setup), Short (printer settings
// too short for any field), Last (cells B2 and D1).
std::string WriteFixture(const ScratchDir& dir) {
  const std::string path = dir.File("read.xlsx");
  // Theme, styles and strings take ids from 101 up, which leaves rId1 to rId4 to the worksheets
  // added in the loop.
  std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" +
                     RelsXml(RelXml("rId101", "theme", "theme/theme1.xml") + RelXml("rId102", "styles", "styles.xml") +
                             RelXml("rId103", "sharedStrings", "sharedStrings.xml"));
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    rels.insert(rels.find("</Relationships>"), RelXml("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"));
  }
  const std::string data = WithColumns(
      kDataSheet,
      "<sheetFormatPr defaultRowHeight=\"15\" defaultColWidth=\"8.43\"/>"
      "<cols><col min=\"0\" max=\"1\" width=\"5\"/><col min=\"2\" max=\"3\" width=\"20\" customWidth=\"1\"/>"
      "<col min=\"5\" max=\"5\" width=\"12\" hidden=\"1\"/><col min=\"6\" max=\"6\" style=\"1\" hidden=\"1\"/>"
      "<col min=\"7\" max=\"7\" width=\"1e300\"/><col min=\"8\" max=\"16384\" width=\"9\" hidden=\"0\"/></cols>");
  // Zero for paper and scale must not come through as 0: both read as the defaults, 9 and 100.
  const std::string shortSheet = WorksheetXml("", "<pageSetup paperSize=\"0\" scale=\"0\" r:id=\"rId1\"/>");
  // The widest column is D, in row 1, while the last cell is B2, so the two ways of asking for the
  // last column give different answers.
  const std::string last =
      WorksheetXml("<row r=\"1\"><c r=\"D1\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>");
  const bool written =
      WriteBook(path, {{"Data", data}, {"Empty", WorksheetXml("")}, {"Short", shortSheet}, {"Last", last}},
                {{"xl/_rels/workbook.xml.rels", rels},
                 {"xl/styles.xml", kStyles},
                 {"xl/sharedStrings.xml", kSharedStrings},
                 {"xl/worksheets/_rels/sheet1.xml.rels", SheetRels("../printerSettings/printerSettings1.bin")},
                 {"xl/printerSettings/printerSettings1.bin", DevMode(220)},
                 {"xl/worksheets/_rels/sheet3.xml.rels", SheetRels("../printerSettings/printerSettings2.bin")},
                 {"xl/printerSettings/printerSettings2.bin", DevMode(90)}});
  EXPECT_TRUE(written);
  return path;
}

// Reads the book anew for each test and plants 77 as the stored error number. TearDown checks that
// number, so a test whose calls store an error must name it in m_expectedError, and a test that
// does not proves that no error was left stored.
class EngineReadSide : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = WriteFixture(m_dir);
    ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
    ASSERT_EQ(engine->PutErrorNo(77), S_OK);  // successes leave it
  }
  void TearDown() override {
    INT stored = 0;
    engine->GetErrorNo(&stored);
    EXPECT_EQ(stored, m_expectedError);
    engine->CloseBook(0);
  }
  // Selects a sheet by name and plants 77 again, so an error stored before the switch is
  // forgotten. An error that a test expects at its end has to come after its last call here.
  INT Sheet(const char16_t* name) {
    INT number = -1;
    EXPECT_EQ(engine->GetSheetNo(name, &number), 0);
    EXPECT_EQ(engine->SheetNo(number), 0);
    engine->PutErrorNo(77);
    return number;
  }

  // Declared before the engine and therefore destroyed after it, so the folder is still there when
  // the engine goes.
  ScratchDir m_dir;
  ComPtr<CXlsObject> engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  INT m_expectedError = 77;
};

TEST_F(EngineReadSide, CellsOneAfterTheOther) {
  Sheet(u"Data");
  // The type codes, as the table uses them: 0 for a cell without a value, 1 for text, 2 for a
  // double and 3 for an integer. Of the two numbers, only the one that fits the type is compared.
  struct Expected {
    INT x, y, xfno, type;
    const char* text;
    double number;
    LONG integer;
  };
  // Cells come row by row; rows 5 and 7 hold none and add nothing. A whole number need not come as
  // an integer: 5 does and the boolean reads as 1, but the formula result 10 and 1234567890 come
  // as doubles. A3 joins its plain text and its run to "inline".
  const Expected cells[] = {
      {0, 0, 0, 3, "", 0, 5}, {1, 0, 0, 1, "x", 0, 0},         {0, 1, 0, 2, "", 1.5, 0},  {0, 2, 0, 1, "inline", 0, 0},
      {1, 2, 0, 3, "", 0, 1}, {2, 2, 0, 1, "#N/A", 0, 0},      {3, 2, 1, 2, "", 10, 0},   {4, 2, 0, 1, "ab", 0, 0},
      {5, 2, 0, 1, "2024-01-01", 0, 0},  // a date reads as its text
      {6, 2, 0, 2, "", 1234567890, 0}, {7, 2, 0, 2, "", 1e20, 0}, {8, 2, 1, 0, "", 0, 0},
  };
  INT more = 0;
  for (size_t i = 0; i < std::size(cells); ++i) {
    const Expected& e = cells[i];
    SCOPED_TRACE(testing::Message() << "cell " << i);
    INT x = -9, y = -9, xfno = -9, type = -9;
    WCHAR text[16] = u"untouched";
    double number = 0;
    LONG integer = 0;
    // The argument before the last is 0 for the first cell and above 0 after it: 0 starts from the
    // beginning, the other values take the next cell.
    ASSERT_EQ(engine->GetReadBin(&x, &y, &xfno, text, 16, &type, &number, &integer, static_cast<INT>(i), &more), 0);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(x, e.x);
    EXPECT_EQ(y, e.y);
    EXPECT_EQ(xfno, e.xfno);
    EXPECT_EQ(type, e.type);
    EXPECT_EQ(U8(text), e.type == 1 ? e.text : "untouched");
    if (e.type == 2) {
      EXPECT_DOUBLE_EQ(number, e.number);
    }
    if (e.type == 3) {
      EXPECT_EQ(integer, e.integer);
    }
  }
  INT x = 0, y = 0, xfno = 0, type = 0;
  double number = 0;
  LONG integer = 0;
  EXPECT_EQ(engine->GetReadBin(&x, &y, &xfno, nullptr, 0, &type, &number, &integer, 1, &more), 0);
  // The end is told through this value, not through the return code, which is still 0.
  EXPECT_EQ(more, -1);

  // Again from the start; texts are cut to the buffer, never past it.
  WCHAR text[4] = {u'?', u'?', u'?', u'?'};
  ASSERT_EQ(engine->GetReadBin(&x, &y, &xfno, text, 4, &type, &number, &integer, 0, &more), 0);
  ASSERT_EQ(engine->GetReadBin(&x, &y, &xfno, text, 0, &type, &number, &integer, 1, &more), 0);
  EXPECT_EQ(text[0], u'?');  // a length of 0 writes nothing
  // This step passes over A2, a number, so the next one reaches A3 and its "inline".
  ASSERT_EQ(engine->GetReadBin(&x, &y, &xfno, text, 1, &type, &number, &integer, 1, &more), 0);
  ASSERT_EQ(engine->GetReadBin(&x, &y, &xfno, text, 4, &type, &number, &integer, 1, &more), 0);
  ASSERT_EQ(type, 1);
  EXPECT_EQ(std::u16string(text), u"inl");
  EXPECT_EQ(engine->GetReadBin(nullptr, &y, &xfno, text, 4, &type, &number, &integer, 1, &more), errParam);
  m_expectedError = errParam;
}

TEST_F(EngineReadSide, FormatsFontsAndNumberFormats) {
  INT xfs = 0, formats = 0, fonts = 0;
  ASSERT_EQ(engine->GetAttrCnt(&xfs, &formats, &fonts), 0);
  EXPECT_EQ(xfs, 2);
  EXPECT_EQ(formats, 1);
  EXPECT_EQ(fonts, 2);

  char name[32];
  double points = 0;
  // 0x40 is a bit outside the four that this font sets, and 7 is an underline value it does not
  // give, so both show what GetFont adds, replaces or leaves.
  INT color = 0, style = 0x40, underline = 7;
  ASSERT_EQ(engine->GetFont(1, name, sizeof name, &points, &color, &style, &underline), 0);
  EXPECT_EQ(std::string(name), "ＭＳ 明朝");
  EXPECT_DOUBLE_EQ(points, 14);
  EXPECT_EQ(style, 0x40 | 1 | 2 | 4 | 8);  // added to what was there
  EXPECT_NE(underline, 7);
  underline = 7;
  ASSERT_EQ(engine->GetFont(0, name, 4, &points, &color, &style, &underline), 0);
  EXPECT_EQ(std::string(name), "Cal");
  EXPECT_EQ(underline, 7);  // no underline leaves it
  // The first character takes three UTF-8 bytes. Of the 5, one goes to the terminator and four are
  // left, too few for a second character, as the two need six.
  ASSERT_EQ(engine->GetFont(1, name, 5, &points, &color, &style, &underline), 0);
  EXPECT_EQ(std::string(name), U8(u"Ｍ"));  // never half a character
  // An index past the end gives E_FAIL but leaves the stored error number alone, so TearDown still
  // finds 77. The bad indexes given to GetAttr below do the same.
  EXPECT_EQ(engine->GetFont(2, name, 32, &points, &color, &style, &underline), E_FAIL);

  CellAttrInfo attr;
  attr.indent = 99;
  ASSERT_EQ(engine->GetAttr(0, &attr), 0);
  EXPECT_EQ(attr.indent, 0);  // written whole
  EXPECT_EQ(attr.vertical, 1);
  EXPECT_EQ(attr.pattern, 0);
  EXPECT_EQ(attr.topStyle, -1);
  EXPECT_EQ(attr.diagonal, 0);
  EXPECT_EQ(attr.locked, 0);  // no protection element
  ASSERT_EQ(engine->GetAttr(1, &attr), 0);
  EXPECT_EQ(attr.font, 1);
  EXPECT_EQ(attr.numberFormat, 164);
  EXPECT_EQ(attr.horizontal, 2);
  EXPECT_EQ(attr.wrap, 1);
  EXPECT_EQ(attr.vertical, 2);  // not given, alignment applied
  EXPECT_EQ(attr.verticalText, 1);
  EXPECT_EQ(attr.leftStyle, 1);
  EXPECT_EQ(attr.rightStyle, 2);
  EXPECT_EQ(attr.bottomStyle, -1);
  EXPECT_EQ(attr.pattern, 1);
  EXPECT_EQ(attr.shrink, 1);
  EXPECT_EQ(attr.diagonal, 2);
  EXPECT_EQ(attr.diagonalStyle, 1);
  EXPECT_EQ(attr.indent, 2);
  // 255 is the file format's value for stacked text, so it shows up in verticalText as well as
  // here.
  EXPECT_EQ(attr.rotation, 255);
  // A stated locked="0" gives the same 0 as format 0, which has no protection element.
  EXPECT_EQ(attr.locked, 0);
  EXPECT_EQ(attr.hidden, 1);
  EXPECT_EQ(engine->GetAttr(2, &attr), E_FAIL);
  EXPECT_EQ(engine->GetAttr(-1, &attr), E_FAIL);

  struct Format {
    INT id;
    INT length;
    const char16_t* text;
  };
  const Format cases[] = {
      {164, 16, u"0.000"}, {14, 16, GetBuiltinNumFmtCode(14)},
      {200, 16, u""},      {0, 16, u""},
      {27, 16, u"keep"},  // a built-in id without a code
      {164, 5, u"keep"},  // too long for the buffer
      {164, 6, u"0.000"},  {164, 0, u"keep"},
  };
  // Each case returns 0, so the text alone tells the outcome. Ids 200 and 0 write an empty string.
  // "0.000" needs 6 with its terminator: at 5 the buffer is left alone, not cut as cell texts and
  // font names are.
  for (const Format& f : cases) {
    SCOPED_TRACE(testing::Message() << f.id << "/" << f.length);
    WCHAR text[16] = u"keep";
    EXPECT_EQ(engine->GetFormat(f.id, text, f.length), 0);
    EXPECT_EQ(std::u16string(text), f.text);
  }
}

TEST_F(EngineReadSide, SizesOfTheWholeSheet) {
  Sheet(u"Data");
  // Default 8.43; B:C 20; E hidden; F hidden without width (the default);
  // G huge (clamped); H on 9; the record "min 0" names no column.
  std::vector<INT> widths(10, 99);
  ASSERT_EQ(engine->GetColWidthEx(9, widths.data()), 0);
  const INT big = std::numeric_limits<INT>::max();
  // Widths are in 1/256 of a character with the fraction cut: 8.43 gives 2158 and 20 gives 5120.
  // Column A keeps the default instead of the 1280 that width 5 would give. The last 99 shows that
  // nothing is written past the count.
  EXPECT_EQ(widths, (std::vector<INT>{2158, 5120, 5120, 2158, 0, 2158, big, 2304, 2304, 99}));
  std::vector<INT> heights(9, 99);
  // Row 2 hidden, row 3 "hidden=0" is shown, row 5 states nothing, row 7 huge.
  ASSERT_EQ(engine->GetRowHeightEx(8, heights.data()), 0);
  // Heights are in hundredths of a point: 30 gives 3000, and the default 15 gives 1500 for rows
  // that state none.
  EXPECT_EQ(heights, (std::vector<INT>{3000, 0, 2000, 1500, 1500, 1500, big, 1500, 99}));
  double height = 0;
  ASSERT_EQ(engine->GetRowHeight2(0, &height), 0);
  EXPECT_DOUBLE_EQ(height, 30);
  ASSERT_EQ(engine->GetRowHeight2(3, &height), 0);
  EXPECT_DOUBLE_EQ(height, -1.0);
  // Row -1 asks for the sheet's default height, whereas a row missing from the file gave -1.0
  // above.
  ASSERT_EQ(engine->GetRowHeight2(-1, &height), 0);
  EXPECT_DOUBLE_EQ(height, 15);
  INT xf = 0;
  ASSERT_EQ(engine->GetColXfNo(5, &xf), 0);
  EXPECT_EQ(xf, 1);
  ASSERT_EQ(engine->GetColXfNo(0, &xf), 0);
  EXPECT_EQ(xf, -1);
  INT unused = 0;
  EXPECT_EQ(engine->GetColWidth2(3, &unused), 0);

  Sheet(u"Empty");
  std::vector<INT> two(2, 99);
  ASSERT_EQ(engine->GetColWidthEx(2, two.data()), 0);
  EXPECT_EQ(two, (std::vector<INT>{-1, -1}));
  ASSERT_EQ(engine->GetRowHeightEx(2, two.data()), 0);
  // This sheet states no default size. Widths show that as -1, heights as -100, which is -1 in
  // hundredths.
  EXPECT_EQ(two, (std::vector<INT>{-100, -100}));
  EXPECT_EQ(engine->GetColWidthEx(-1, two.data()), errParam);
  m_expectedError = errParam;
}

TEST_F(EngineReadSide, MergesAndBreaksUpToTheCount) {
  Sheet(u"Data");
  INT count = 0;
  ASSERT_EQ(engine->GetfMCellCnt(&count), 0);
  EXPECT_EQ(count, 2);
  RECT merges[3] = {{-7, -7, -7, -7}, {-7, -7, -7, -7}, {-7, -7, -7, -7}};
  ASSERT_EQ(engine->GetfMCellScope(merges, 1), 0);
  // A10:B11 in zero-based numbers with both corners included: columns 0 to 1, rows 9 to 10.
  EXPECT_EQ(merges[0].left, 0);
  EXPECT_EQ(merges[0].top, 9);
  EXPECT_EQ(merges[0].right, 1);
  EXPECT_EQ(merges[0].bottom, 10);
  EXPECT_EQ(merges[1].left, -7);  // the caller asked for one
  ASSERT_EQ(engine->GetfMCellScope(merges, 3), 0);
  EXPECT_EQ(merges[1].left, 3);
  EXPECT_EQ(merges[1].bottom, 11);
  EXPECT_EQ(merges[2].left, -7);  // the sheet has two

  INT v = 0, h = 0;
  ASSERT_EQ(engine->GetBreakCnt(&v, &h), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(h, 2);
  INT rows[3] = {-7, -7, -7}, cols[2] = {-7, -7};
  ASSERT_EQ(engine->GetHBreak(rows, 3), 0);
  ASSERT_EQ(engine->GetVBreak(cols, 2), 0);
  // Break ids come out as the file states them, without the shift to zero-based numbers that the
  // merged ranges get.
  EXPECT_EQ(rows[0], 10);
  EXPECT_EQ(rows[1], 20);
  EXPECT_EQ(rows[2], -7);
  EXPECT_EQ(cols[0], 3);
  EXPECT_EQ(cols[1], -7);
  ASSERT_EQ(engine->GetHBreak(rows, 0), 0);
  ASSERT_EQ(engine->GetHBreak(nullptr, 0), 0);
  EXPECT_EQ(engine->GetVBreak(nullptr, 1), errParam);
  m_expectedError = errParam;
}

TEST_F(EngineReadSide, PageSetupAndPrinterSettings) {
  Sheet(u"Data");
  INT paper = 0, scale = 0, orientation = 0, xres = -7, yres = -7;
  ASSERT_EQ(engine->GetPageMode2(&paper, &scale, &orientation, &xres, &yres), 0);
  // The paper comes from the sheet's pageSetup, where it is 8, not from the printer settings,
  // which say 9. The resolution is stated in the settings alone.
  EXPECT_EQ(paper, 8);
  EXPECT_EQ(scale, 85);
  // Landscape reads as 0, a page setup without orientation as -1 and a sheet without page setup as
  // 2, as the later sheets show.
  EXPECT_EQ(orientation, 0);
  EXPECT_EQ(xres, 600);
  EXPECT_EQ(yres, 300);
  INT length = 0, width = 0;
  Bstr form;
  ASSERT_EQ(engine->GetPaperSize(&length, &width, form.Put()), 0);
  // Taken from the printer settings in tenths of a millimetre, so 297 by 210 mm, although
  // pageSetup names paper 8.
  EXPECT_EQ(length, 2970);
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(U8(form.View()), "A4");
  RECT margin{};
  SHORT header = 0, footer = 0;
  ASSERT_EQ(engine->GetMargin(&margin, &header, &footer), 0);
  EXPECT_EQ(margin.left, 19);  // 19.99996 mm, cut
  // 0.7 inch is 17.78 mm, 0.75 is 19.05 and 0.3 is 7.62; the fraction is cut, not rounded, which
  // leaves 17, 19 and 7.
  EXPECT_EQ(margin.right, 17);
  EXPECT_EQ(margin.top, 19);
  EXPECT_EQ(header, 7);
  Bstr head, foot;
  ASSERT_EQ(engine->GetHeadFoot(head.Put(), foot.Put()), 0);
  EXPECT_EQ(U8(head.View()), "&LLeft&RRight");
  EXPECT_FALSE(foot.IsNull());  // a header and footer without a footer: empty
  EXPECT_EQ(foot.Length(), 0u);

  Sheet(u"Short");
  paper = scale = orientation = 0;
  xres = yres = -7;
  ASSERT_EQ(engine->GetPageMode2(&paper, &scale, &orientation, &xres, &yres), 0);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(scale, 100);
  EXPECT_EQ(orientation, -1);  // a page setup without orientation
  EXPECT_EQ(xres, -7);         // settings too short for the field count as none
  length = width = -7;
  ASSERT_EQ(engine->GetPaperSize(&length, &width, form.Put()), 0);
  // The 90 bytes do hold a paper length at offset 80, yet it is not used: the check is on the
  // settings as a whole, not on the single field.
  EXPECT_EQ(length, -7);
  EXPECT_TRUE(form.IsNull());

  Sheet(u"Empty");
  ASSERT_EQ(engine->GetPageMode2(&paper, &scale, &orientation, &xres, &yres), 0);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(scale, 100);
  EXPECT_EQ(orientation, 2);
  ASSERT_EQ(engine->GetMargin(&margin, &header, &footer), 0);
  EXPECT_EQ(margin.left, 0);
  ASSERT_EQ(engine->GetHeadFoot(head.Put(), foot.Put()), 0);
  // Null here, whereas the footer missing on the Data sheet gave an empty string: no headerFooter
  // element at all differs from one without that part.
  EXPECT_TRUE(head.IsNull());
  LONG unused = 0;
  INT order = -1, center = -1;
  ASSERT_EQ(engine->GetSheetMode(&unused, &unused, &unused, &unused, &order, &order, &center), 0);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(center, 0);
}

TEST_F(EngineReadSide, TheUsedRange) {
  Sheet(u"Last");
  INT x = 0, y = 0;
  ASSERT_EQ(engine->GetMaxData(&x, &y), 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  ASSERT_EQ(engine->GetLastPos(&x, &y, 0, 0), 0);
  EXPECT_EQ(x, 3);  // the widest column
  EXPECT_EQ(y, 1);
  ASSERT_EQ(engine->GetLastPos(&x, &y, 0, 1), 0);
  EXPECT_EQ(x, 1);  // the last cell's column

  Sheet(u"Empty");
  EXPECT_EQ(engine->GetMaxData(&x, &y), errNoData);
  // With no cells both positions are set to -1 besides the error, so a caller must check the
  // result before using them.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  x = y = 0;
  EXPECT_EQ(engine->GetLastPos(&x, &y, 1, 0), errNoData);
  EXPECT_EQ(x, -1);
  m_expectedError = errNoData;
}

}  // namespace
}  // namespace cf::test
