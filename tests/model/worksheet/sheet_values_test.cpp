// Cell values: every kind of cell read into a record (held compactly or as
// an object), every record type written, saved and read back by the model,
// by openpyxl and by LibreOffice recalculating; the style rules; refused
// writes; formula cells kept in the book's index; fills in either direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::RelXml;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

std::string SharedStrings(const std::vector<std::string>& items) {
  std::string xml = std::string("<sst xmlns=\"") + cf::test::kMainNs + "\" count=\"" + std::to_string(items.size()) +
                    "\" uniqueCount=\"" + std::to_string(items.size()) + "\">";
  for (const std::string& s : items) xml += "<si><t>" + s + "</t></si>";
  return xml + "</sst>";
}

// The workbook relationships of a one-sheet book with styles and shared
// strings.
std::string BookRels() {
  return RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") + RelXml("rId2", "styles", "styles.xml") +
                 RelXml("rId3", "theme", "theme/theme1.xml") + RelXml("rId4", "sharedStrings", "sharedStrings.xml"));
}

// A style sheet of eight cell formats (format n shows number format n).
std::string Styles() {
  std::string xfs;
  for (int i = 0; i < 8; ++i) xfs += "<xf numFmtId=\"" + std::to_string(i) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
  return std::string("<styleSheet xmlns=\"") + cf::test::kMainNs +
         "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
         "</fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"8\">" +
         xfs + "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// A one-sheet book "S" with the styles above and shared strings.
struct ValueBook : cf::test::OneSheetBook {
  bool Open(const std::string& sheetData, const std::string& after = "",
            const std::vector<std::string>& strings = {"zero", "one", "two", "three"}) {
    return OneSheetBook::Open("S", WorksheetXml(sheetData, after),
                              {{"xl/_rels/workbook.xml.rels", BookRels()},
                               {"xl/sharedStrings.xml", SharedStrings(strings)},
                               {"xl/styles.xml", Styles()}});
  }
};

std::string Narrow(std::u16string_view text) { return cf::test::Narrow(text); }

// A record in one line, for comparisons: type, text, result text, number,
// integer, style.
std::string Show(const CellValueRecord& r) {
  std::string number = std::to_string(r.number);
  return std::to_string(r.type) + "|" + Narrow(r.text) + "|" + Narrow(r.resultText) + "|" + number + "|" +
         std::to_string(r.integer) + "|s" + std::to_string(r.styleIndex);
}

CellValueRecord Integer(int32_t v, int32_t style = -1) {
  CellValueRecord r;
  r.type = CellValueRecord::kInteger;
  r.integer = v;
  r.styleIndex = style;
  return r;
}

CellValueRecord Number(double v) {
  CellValueRecord r;
  r.type = CellValueRecord::kNumber;
  r.number = v;
  return r;
}

CellValueRecord Text(std::u16string_view text) {
  CellValueRecord r;
  r.type = CellValueRecord::kString;
  r.text = text;
  return r;
}

CellValueRecord Formula(std::u16string_view text, double cached, bool noCached = false) {
  CellValueRecord r;
  r.type = CellValueRecord::kFormulaNumber;
  r.text = text;
  r.number = cached;
  r.noCachedResult = noCached ? 1 : 0;
  return r;
}

CellValueRecord Kind(int32_t type, int32_t style = -1) {
  CellValueRecord r;
  r.type = type;
  r.styleIndex = style;
  return r;
}

// The "c" element of a cell in a saved sheet's XML ("<none>" without one).
std::string CellXml(const std::string& sheetXml, const std::string& ref) {
  const size_t at = sheetXml.find("<c r=\"" + ref + "\"");
  if (at == std::string::npos) return "<none>";
  const size_t close = sheetXml.find('>', at);
  if (sheetXml[close - 1] == '/') return sheetXml.substr(at, close + 1 - at);
  const size_t end = sheetXml.find("</c>", at);
  return sheetXml.substr(at, end + 4 - at);
}

// ------------------------------------------------------------ Reading

TEST(CellValues, EveryKindOfCellReadsAsItsRecordHeldCompactlyOrAsObject) {
  ValueBook b;
  ASSERT_TRUE(b.Open(
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>3</v></c>"
      "<c r=\"B1\"><v>123456789</v></c>"
      "<c r=\"C1\"><v>1234567890</v></c>"
      "<c r=\"D1\"><v>1E+20</v></c>"
      "<c r=\"E1\" s=\"2\"><v>2.5</v></c>"
      "<c r=\"F1\" t=\"b\"><v>1</v></c>"
      "<c r=\"G1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"H1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
      "<c r=\"I1\"><f>B1*2</f><v>246913578</v></c>"
      "<c r=\"J1\" s=\"3\"/>"
      "<c r=\"K1\"><v>-7</v></c>"
      "<c r=\"L1\" t=\"d\"><v>2024-01-15T00:00:00</v></c>"
      "<c r=\"M1\" t=\"n\"><v>0.125</v></c>"
      "<c r=\"N1\"><f>1/0</f></c>"
      "</row>"
      "<row r=\"2\">"
      "<c r=\"A2\" t=\"inlineStr\"><is><t>inline text</t></is></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><r><t>rich </t></r><r><rPr><b/></rPr><t>runs</t></r></is></c>"
      "<c r=\"C2\" t=\"x\"><v>1</v></c>"
      "<c r=\"D2\" t=\"s\"><v>99</v></c>"
      "</row>"));
  struct Case {
    int32_t col, row;
    int result;
    std::string record;
  };
  const Case cases[] = {
      {0, 0, 1, "8|three||-1.000000|-1|s-1"},
      {1, 0, 1, "5||123456789|-1.000000|123456789|s-1"},
      {2, 0, 1, "7||1234567890|1234567890.000000|-1|s-1"},
      {3, 0, 1, "7||1E+20|100000000000000000000.000000|-1|s-1"},
      {4, 0, 1, "7||2.5|2.500000|-1|s2"},
      {5, 0, 1, "5|||-1.000000|1|s-1"},
      {6, 0, 1, "10||#N/A|-1.000000|-1|s-1"},
      {7, 0, 1, "10|\"a\"&\"b\"|ab|-1.000000|-1|s-1"},
      {8, 0, 1, "7|B1*2||246913578.000000|-1|s-1"},
      {9, 0, 1, "1|||-1.000000|-1|s3"},
      {10, 0, 1, "5|||-1.000000|-7|s-1"},
      {11, 0, 1, "8|2024-01-15T00:00:00||-1.000000|-1|s-1"},
      {12, 0, 1, "7||0.125|0.125000|-1|s-1"},
      {13, 0, 1, "1|||-1.000000|-1|s-1"},
      {0, 1, 1, "8|inline text||-1.000000|-1|s-1"},
      {1, 1, 1, "8|rich runs||-1.000000|-1|s-1"},
      {2, 1, 0, ""},
      {3, 1, 1, "8|||-1.000000|-1|s-1"},
      {20, 5, 1, "1|||-1.000000|-1|s-1"},  // no such cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CellRefText(c.col, c.row).View());
    CellValueRecord viewed;
    EXPECT_EQ(b.sheet->GetValue(c.col, c.row, &viewed), c.result);
    if (c.result) {
      EXPECT_EQ(Show(viewed), c.record);
    }
    // The cell's object reads the same.
    if (CT_c* cell = b.Data()->GetCell(c.col, c.row)) {
      CellValueRecord object;
      EXPECT_EQ(cell->GetValue(&object), c.result);
      if (c.result) {
        EXPECT_EQ(Show(object), c.record);
      }
      EXPECT_EQ(cell->GetValue(nullptr), 0);
    }
  }
}

TEST(CellValues, ReadingMakesNoCellObject) {
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"));
  CellValueRecord r;
  ASSERT_EQ(b.sheet->GetValue(1, 0, &r), 1);
  SheetCellView view;
  std::string scratch;
  ASSERT_TRUE(b.Data()->GetCellView(1, 0, view, scratch));
  EXPECT_EQ(view.object, nullptr);
  EXPECT_EQ(Narrow(r.text), "zero");
}

// ------------------------------------------------------------ Writing and reading back

// Every record type written into a new sheet, the file saved, read back by
// the model and by openpyxl (exact types and values) and recalculated by
// LibreOffice.
TEST(CellValues, EveryTypeWrittenReadsBackEverywhere) {
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"20\"><c r=\"A20\" s=\"1\"><v>5</v></c><c r=\"B20\" s=\"1\"><v>6</v></c>"
                     "<c r=\"C20\" s=\"1\"><f>A20</f><v>5</v></c></row>"));
  CellValueRecord int64;
  int64.type = CellValueRecord::kInteger64;
  int64.integer64 = 123456789012345;
  CellValueRecord formulaText;
  formulaText.type = CellValueRecord::kFormulaString;
  formulaText.text = u"=\"a\"&\"b\"";
  formulaText.resultText = u"ab";
  struct Put {
    int32_t col, row;
    CellValueRecord record;
  };
  const Put puts[] = {
      {0, 0, Integer(42)},
      {0, 1, Integer(-2147483647 - 1)},
      {0, 2, int64},
      {0, 3, Number(2.5)},
      {0, 4, Number(1e20)},
      {0, 5, Number(-0.0)},
      {0, 6, Number(12)},
      {0, 7, Text(u"h\u00e9llo \u2713")},
      {0, 8, Text(u" leading space")},
      {0, 9, Text(u"literal _x0041_ stays")},
      {0, 10, Text(u"one")},  // already a shared string
      {1, 0, Formula(u"=A1*2", 84)},
      {1, 1, formulaText},
      {1, 2, Formula(u"SUM(A1,A4)", 0, true)},
      {1, 3, Formula(u"=S!A1+1", 43)},
      {0, 19, Kind(CellValueRecord::kClear)},   // A20: the value goes, the format stays
      {1, 19, Kind(CellValueRecord::kStyle)},   // B20: the format goes, the value stays
      {2, 19, Kind(CellValueRecord::kRemove)},  // C20: formula and value go
  };
  for (const Put& p : puts) {
    const char* reason = nullptr;
    EXPECT_EQ(b.sheet->PutValue(p.col, p.row, p.record, &reason), 1) << (reason ? reason : "");
  }
  const std::string out = b.Save("values.xlsx");
  ASSERT_FALSE(out.empty());
  std::string check;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &check)) << check;

  // The model reads back what it wrote.
  OpenedBook again;
  ASSERT_TRUE(again.Open(out));
  CXlsxSheetData* s = again.Sheet("S");
  ASSERT_NE(s, nullptr);
  const std::pair<std::string, std::string> expected[] = {
      {"A1", "5|||-1.000000|42|s-1"},
      {"A2", "7||-2147483648|-2147483648.000000|-1|s-1"},
      {"A3", "7||123456789012345|123456789012345.000000|-1|s-1"},
      {"A4", "7||2.5|2.500000|-1|s-1"},
      {"A5", "7||1E+20|100000000000000000000.000000|-1|s-1"},
      {"A6", "5|||-1.000000|0|s-1"},
      {"A7", "5|||-1.000000|12|s-1"},
      {"A8", "8|h\u00e9llo \u2713||-1.000000|-1|s-1"},
      {"A9", "8| leading space||-1.000000|-1|s-1"},
      {"A11", "8|one||-1.000000|-1|s-1"},
      {"B1", "7|A1*2||84.000000|-1|s-1"},
      {"B2", "10|\"a\"&\"b\"|ab|-1.000000|-1|s-1"},
      {"B3", "1|||-1.000000|-1|s-1"},
      {"B4", "7|S!A1+1||43.000000|-1|s-1"},
      {"A20", "1|||-1.000000|-1|s1"},
      {"B20", "5|||-1.000000|6|s-1"},
      {"C20", "1|||-1.000000|-1|s1"},
  };
  for (const auto& [ref, record] : expected) {
    int32_t col = 0, row = 0;
    ASSERT_TRUE(ParseCellRef(cf::U16(ref), col, row));
    CellValueRecord r;
    EXPECT_EQ(s->GetValue(col, row, &r), 1) << ref;
    EXPECT_EQ(Show(r), record) << ref;
  }
  // One shared string per distinct text: "one" was there already.
  std::u16string text;
  EXPECT_TRUE(again.book.GetSharedString(4, text));
  EXPECT_FALSE(again.book.GetSharedString(8, text));

  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CellXml(xml, "B1"), "<c r=\"B1\"><f>A1*2</f><v>84</v></c>");
  EXPECT_EQ(CellXml(xml, "B2"), "<c r=\"B2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>");
  EXPECT_EQ(CellXml(xml, "B3"), "<c r=\"B3\"><f>SUM(A1,A4)</f></c>");
  EXPECT_EQ(CellXml(xml, "A1"), "<c r=\"A1\"><v>42</v></c>");
  EXPECT_EQ(CellXml(xml, "A11"), "<c r=\"A11\" t=\"s\"><v>1</v></c>");

  const auto cells = cf::test::OpenpyxlCells({out});
  EXPECT_EQ(cells.at(out),
            "S!A1=42\nS!B1='=A1*2'\n"
            "S!A2=-2147483648\nS!B2='=\"a\"&\"b\"'\n"
            "S!A3=123456789012345\nS!B3='=SUM(A1,A4)'\n"
            "S!A4=2.5\nS!B4='=S!A1+1'\n"
            "S!A5=1e+20\nS!A6=0\nS!A7=12\nS!A8='h\u00e9llo \u2713'\nS!A9=' leading space'\n"
            "S!A10='literal _x0041_ stays'\nS!A11='one'\nS!B20=6\n");

  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets({out}, b.scratch.Path(), sheets, &message), message);
  const std::string csv = sheets[out]["S"];
  EXPECT_EQ(csv.substr(0, csv.find("\n,6")),
            "42,84\n-2147483648,ab\n123456789012345,44.5\n2.5,43\n1E+020,\n0,\n12,\n"
            "h\u00e9llo \u2713,\n leading space,\nliteral _x0041_ stays,\none,\n,\n,\n,\n,\n,\n,\n,\n,");
}

// ------------------------------------------------------------ Style rules

TEST(CellValues, NewCellsTakeTheFormatOfTheirPlaceAndExistingCellsKeepTheirs) {
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\" s=\"3\" customFormat=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"5\"><v>1</v></c>"
                     "</row><row r=\"2\" s=\"7\"><c r=\"A2\" s=\"5\"><v>1</v></c></row>",
                     "", {"zero"}));
  // Column C has format 4.
  ClipColumnRecord column;
  column.firstColumn = column.lastColumn = 2;
  column.styleIndex = 4;
  column.width = 12;
  ASSERT_NE(b.sheet->SetColRecord(column), nullptr);
  struct Case {
    const char* ref;
    CellValueRecord record;
    int32_t style;  // the cell's "s" afterwards, -1 for none
  };
  const Case cases[] = {
      {"D1", Integer(1), 3},                              // a new cell in a formatted row
      {"C3", Integer(1), 4},                              // a new cell in a formatted column
      {"C1", Integer(1), 3},                              // both: the row's
      {"D2", Integer(1), -1},                             // "s" without customFormat is no row format
      {"E1", Integer(1, 2), 2},                           // the record's format
      {"A1", Integer(2), -1},                             // an existing cell without "s" keeps format 0
      {"B1", Number(0.5), 5},                             // keeps its own
      {"A2", Kind(CellValueRecord::kStyle), -1},          // the format goes
      {"F5", Kind(CellValueRecord::kStyle, 6), 6},        // a new cell with a format only
      {"B1", Text(u"x"), 5},
      {"B1", Kind(CellValueRecord::kStyle), -1},          // the same on a cell object
      {"C3", Kind(CellValueRecord::kClear, 2), 2},
  };
  for (const Case& c : cases) {
    int32_t col = 0, row = 0;
    ASSERT_TRUE(ParseCellRef(cf::U16(c.ref), col, row));
    const char* reason = nullptr;
    ASSERT_EQ(b.sheet->PutValue(col, row, c.record, &reason), 1) << c.ref << (reason ? reason : "");
    CellValueRecord r;
    ASSERT_EQ(b.sheet->GetValue(col, row, &r), 1);
    EXPECT_EQ(r.styleIndex, c.style) << c.ref;
  }
  CellValueRecord r;
  ASSERT_EQ(b.sheet->GetValue(0, 1, &r), 1);
  EXPECT_EQ(r.type, CellValueRecord::kInteger);  // A2 kept its value
  const std::string out = b.Save("styles.xlsx");
  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CellXml(xml, "A2"), "<c r=\"A2\"><v>1</v></c>");
  EXPECT_EQ(CellXml(xml, "F5"), "<c r=\"F5\" s=\"6\"/>");
  EXPECT_EQ(CellXml(xml, "B1"), "<c r=\"B1\" t=\"s\"><v>1</v></c>");
  EXPECT_EQ(CellXml(xml, "C3"), "<c r=\"C3\" s=\"2\"/>");
}

// ------------------------------------------------------------ Refused writes

TEST(CellValues, ValuesACellCannotTakeAreRefusedAndChangeNothing) {
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>7</v></c>"
                     "<c r=\"B1\"><f t=\"array\" ref=\"B1:C2\">A1:B2*2</f><v>14</v></c><c r=\"C1\"><v>0</v></c></row>"
                     "<row r=\"2\"><c r=\"B2\"><v>0</v></c><c r=\"C2\"><v>0</v></c></row>"));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CellValueRecord unknown = Kind(4);
  struct Case {
    const char* name;
    int32_t col, row;
    CellValueRecord record;
    std::string reason;
  };
  const Case cases[] = {
      {"NaN", 0, 0, Number(nan), "the number is not finite"},
      {"infinity", 0, 0, Number(inf), "the number is not finite"},
      {"minus infinity", 0, 0, Number(-inf), "the number is not finite"},
      {"formula with a NaN result", 0, 0, Formula(u"=1", nan), "the formula's result is not finite"},
      {"formula with an infinite result", 0, 0, Formula(u"=1", -inf), "the formula's result is not finite"},
      {"empty formula", 0, 0, Formula(u"=", 1), "the formula is empty"},
      {"no formula", 0, 0, Formula(u"", 1), "the formula is empty"},
      {"type 4", 0, 0, unknown, "the value type is unknown"},
      {"type 12", 0, 0, Kind(12), "the value type is unknown"},
      {"type -1", 0, 0, Kind(-1), "the value type is unknown"},
      {"column 16384", 16384, 0, Integer(1), "the cell is outside the sheet"},
      {"row 1048576", 0, 1048576, Integer(1), "the cell is outside the sheet"},
      {"column -1", -1, 0, Integer(1), "the cell is outside the sheet"},
      {"inside an array formula", 2, 1, Integer(1), "the cell lies inside an array formula"},
      {"a text inside an array formula", 1, 1, Text(u"x"), "the cell lies inside an array formula"},
      {"emptying inside an array formula", 2, 0, Kind(CellValueRecord::kClear), "the cell lies inside an array formula"},
  };
  for (const Case& c : cases) {
    const char* reason = nullptr;
    EXPECT_EQ(b.sheet->PutValue(c.col, c.row, c.record, &reason), 0) << c.name;
    EXPECT_EQ(reason ? std::string(reason) : "", c.reason) << c.name;
  }
  EXPECT_FALSE(b.Data()->IsDirty());
  EXPECT_EQ(b.Data()->GetRowCount(), 2);
  // A NaN with no cached result is no result at all; the array's own cell
  // and a format inside the array are fine.
  EXPECT_EQ(b.sheet->PutValue(0, 0, Formula(u"=2", nan, true)), 1);
  EXPECT_EQ(b.sheet->PutValue(2, 1, Kind(CellValueRecord::kStyle, 1)), 1);
  EXPECT_EQ(b.sheet->PutValue(1, 0, Integer(3)), 1);
  EXPECT_EQ(b.sheet->PutValue(2, 1, Integer(4)), 1);  // no array any more
  // The engine's short form: a text when one is given, else the integer.
  EXPECT_EQ(b.sheet->PutCellValue(0, 5, 9, nullptr), 1);
  EXPECT_EQ(b.sheet->PutCellValue(1, 5, 9, u"two"), 1);
  CellValueRecord r;
  ASSERT_EQ(b.sheet->GetValue(0, 5, &r), 1);
  EXPECT_EQ(Show(r), "5|||-1.000000|9|s-1");
  ASSERT_EQ(b.sheet->GetValue(1, 5, &r), 1);
  EXPECT_EQ(Show(r), "8|two||-1.000000|-1|s-1");
}

TEST(CellValues, ATextTheSharedStringsCannotTakeIsRefused) {
  // A package saved from its DOMs (not from the text writer) takes no new
  // shared string.
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>", "", {"zero"}));
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts);
  ASSERT_TRUE(zip.Open(cf::U16(b.scratch.File("in.xlsx"))));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  CXlsxSheetData* sheet = book.GetSheetByName(u"S");
  ASSERT_NE(sheet, nullptr);
  const char* reason = nullptr;
  EXPECT_EQ(sheet->PutValue(0, 0, Text(u"new"), &reason), 0);
  EXPECT_STREQ(reason, "the shared strings cannot take the text");
  EXPECT_EQ(sheet->PutValue(1, 0, Text(u"zero"), &reason), 0);  // not even one it has
  CellValueRecord r;
  ASSERT_EQ(sheet->GetValue(0, 0, &r), 1);
  EXPECT_EQ(Show(r), "5|||-1.000000|7|s-1");
  EXPECT_FALSE(sheet->GetWorksheet()->m_sheetData->IsDirty());
}

// ------------------------------------------------------------ Formulas

TEST(CellValues, FormulaCellsKeepTheBooksIndexAndShareGroupsSurvive) {
  ValueBook b;
  ASSERT_TRUE(b.Open(
      "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1*2</f><v>2</v></c><c r=\"B1\"><v>1</v></c>"
      "<c r=\"C1\" cm=\"1\" vm=\"1\"><f t=\"array\" ref=\"C1\">SUM(B1:B3)</f><v>6</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"B2\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>6</v></c><c r=\"B3\"><v>3</v></c></row>"));
  CXlsxBookData& book = b.opened.book;
  const int32_t id = b.sheet->GetSheetId();
  EXPECT_TRUE(book.GetFormulaIndex().Contains(id, 0, 0));
  // The master goes: its members keep their formulas, each its own now.
  ASSERT_EQ(b.sheet->PutValue(0, 0, Number(9.5)), 1);
  EXPECT_FALSE(book.GetFormulaIndex().Contains(id, 0, 0));
  EXPECT_TRUE(book.GetFormulaIndex().Contains(id, 0, 1));
  // A formula where there was none joins the index; a formula over a
  // formula stays in it; the metadata of a formula goes with it.
  ASSERT_EQ(b.sheet->PutValue(3, 0, Formula(u"=A1+B1", 10.5)), 1);
  EXPECT_TRUE(book.GetFormulaIndex().Contains(id, 3, 0));
  ASSERT_EQ(b.sheet->PutValue(2, 0, Formula(u"=B1*10", 10)), 1);
  EXPECT_TRUE(book.GetFormulaIndex().Contains(id, 2, 0));
  ASSERT_EQ(b.sheet->PutValue(3, 0, Text(u"plain")), 1);
  EXPECT_FALSE(book.GetFormulaIndex().Contains(id, 3, 0));

  const std::string out = b.Save("formulas.xlsx");
  ASSERT_FALSE(out.empty());
  std::string check;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &check)) << check;
  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CellXml(xml, "A2"), "<c r=\"A2\"><f>B2*2</f><v>4</v></c>");
  EXPECT_EQ(CellXml(xml, "A3"), "<c r=\"A3\"><f>B3*2</f><v>6</v></c>");
  EXPECT_EQ(CellXml(xml, "C1"), "<c r=\"C1\"><f>B1*10</f><v>10</v></c>");
  // The book had no chain: the one it made for its formulas.
  const std::string chain = PartOf(out, "xl/sharedCalcs.xml");
  EXPECT_NE(chain.find("r=\"A2\""), std::string::npos) << chain;
  EXPECT_NE(chain.find("r=\"C1\""), std::string::npos) << chain;
  EXPECT_EQ(chain.find("r=\"A1\""), std::string::npos) << chain;
  EXPECT_EQ(chain.find("r=\"D1\""), std::string::npos) << chain;

  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets({out}, b.scratch.Path(), sheets, &message), message);
  EXPECT_EQ(sheets[out]["S"], "9.5,1,10,plain\n4,2,,\n6,3,,\n");
}

// ------------------------------------------------------------ Fills

// The same values put top-down and bottom-up give the same sheet, and both
// a new sheet and a sheet with rows above and below the fill.
TEST(CellValues, FillsInEitherDirectionGiveTheSameSheet) {
  std::string outputs[2];
  for (int bottomUp = 0; bottomUp < 2; ++bottomUp) {
    ValueBook b;
    ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3000\"><c r=\"A3000\"><v>1</v></c></row>",
                       "", {"zero"}));
    // The texts get their shared-string indexes in one order.
    for (int t = 0; t < 7; ++t) ASSERT_EQ(b.sheet->PutValue(0, 4000, Text(u"t" + cf::U16(std::to_string(t)))), 1);
    for (int k = 0; k < 2000; ++k) {
      const int i = bottomUp ? 1999 - k : k;
      ASSERT_EQ(b.sheet->PutValue(1, 10 + i, i % 3 ? Integer(i) : Number(i + 0.5)), 1);
      ASSERT_EQ(b.sheet->PutValue(3 - (i % 3), 10 + i, Text(u"t" + cf::U16(std::to_string(i % 7)))), 1);
    }
    outputs[bottomUp] = PartOf(b.Save("fill.xlsx"), "xl/worksheets/sheet1.xml");
  }
  EXPECT_TRUE(outputs[0] == outputs[1]);
  EXPECT_NE(CellXml(outputs[0], "B2010"), "<none>");
  EXPECT_EQ(CellXml(outputs[0], "B11"), "<c r=\"B11\"><v>0.5</v></c>");
}

// ------------------------------------------------------------ Numbers and formulas held compactly

// Numbers that are not whole and 64-bit integers are held in the cell
// records: read back before and after the save as the same double (the
// sign of a zero aside: a file holds "0"), written in their shortest text
// that reads back so.
TEST(CellValues, AwkwardNumbersComeBackAsTheSameDouble) {
  ValueBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {1e-300, "1E-300"},
      {-1e-300, "-1E-300"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      {2.2250738585072009e-308, "2.225073858507201E-308"},  // the largest denormal
      {1e308, "1E+308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {-0.0, "0"},
      {123456.789, "123456.789"},
      {9007199254740993.0, "9007199254740992"},  // 2^53 + 1 as a double is 2^53
      {0.30000000000000004, "0.30000000000000004"},
  };
  int32_t row = 1;
  for (const Case& c : cases) {
    ASSERT_EQ(b.sheet->PutValue(1, row++, Number(c.value)), 1) << c.text;
  }
  // As 64-bit integers they keep every digit.
  const int64_t integers[] = {(int64_t{1} << 53) + 1, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max(), -4294967296LL};
  int32_t at = 1;
  for (const int64_t v : integers) {
    CellValueRecord r;
    r.type = CellValueRecord::kInteger64;
    r.integer64 = v;
    ASSERT_EQ(b.sheet->PutValue(2, at++, r), 1);
  }
  // Put into a row held compactly: no row or cell object is made.
  const CT_sheetData* data = b.Data();
  ASSERT_NE(data, nullptr);
  for (const auto& [col, r] : {std::pair{1, 1}, std::pair{1, 13}, std::pair{2, 1}}) {
    SheetCellView view;
    std::string scratch;
    ASSERT_TRUE(data->GetCellView(col, r, view, scratch));
    EXPECT_EQ(view.object, nullptr);
  }
  const auto check = [&](CXlsxSheetData& sheet, const char* when) {
    SCOPED_TRACE(when);
    int32_t r = 1;
    for (const Case& c : cases) {
      CellValueRecord read;
      ASSERT_EQ(sheet.GetValue(1, r++, &read), 1) << c.text;
      const double got = read.type == CellValueRecord::kInteger ? read.integer : read.number;
      EXPECT_EQ(got, c.value) << c.text;
      if (read.type == CellValueRecord::kNumber) EXPECT_EQ(Narrow(read.resultText), c.text);
    }
    r = 1;
    for (const int64_t v : integers) {
      CellValueRecord read;
      ASSERT_EQ(sheet.GetValue(2, r++, &read), 1);
      EXPECT_EQ(Narrow(read.resultText), std::to_string(v));
    }
  };
  check(*b.sheet, "as put");
  const std::string out = b.Save("numbers.xlsx");
  ASSERT_FALSE(out.empty());
  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  row = 2;
  for (const Case& c : cases) {
    const std::string ref = "B" + std::to_string(row++);
    EXPECT_EQ(CellXml(xml, ref), "<c r=\"" + ref + "\"><v>" + c.text + "</v></c>");
  }
  EXPECT_EQ(CellXml(xml, "C2"), "<c r=\"C2\"><v>9007199254740993</v></c>");
  EXPECT_EQ(CellXml(xml, "C3"), "<c r=\"C3\"><v>-9223372036854775808</v></c>");
  OpenedBook again;
  ASSERT_TRUE(again.Open(out));
  ASSERT_NE(again.Sheet("S"), nullptr);
  check(*again.Sheet("S"), "read again");
  std::string message;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &message)) << message;
}

// A formula as read keeps its text byte for byte through edits elsewhere in
// its row, however many (the row's texts are made again now and then); a
// formula put before rows are inserted above follows them.
TEST(CellValues, FormulaTextsStayAsReadThroughEditsOfTheirRow) {
  ValueBook b;
  ASSERT_TRUE(b.Open(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>sum( A1 , 2 )  +  a1</f><v>4</v></c>"
      "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C2\" si=\"0\">A1*2</f><v>2</v></c>"
      "<c r=\"D1\" t=\"str\"><f>\"x\"&amp;A1</f><v>x1</v></c><c r=\"E1\"><v>0.1</v></c></row>"
      "<row r=\"2\"><c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"));
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(b.sheet->PutValue(5, 0, Formula(u"=A1+" + cf::U16(std::to_string(i)) + u"+LEN(\"padding padding\")", i)),
              1);
    ASSERT_EQ(b.sheet->PutValue(6, 0, Number(i + 0.25)), 1);
    ASSERT_EQ(b.sheet->PutValue(7, 0, Text(u"text " + cf::U16(std::to_string(i)))), 1);
  }
  CellValueRecord read;
  ASSERT_EQ(b.sheet->GetValue(1, 0, &read), 1);
  EXPECT_EQ(Narrow(read.text), "sum( A1 , 2 )  +  a1");
  // Put now, then moved by an insert above it.
  ASSERT_EQ(b.sheet->PutValue(1, 4, Formula(u"=A1*3", 3)), 1);
  ASSERT_EQ(b.sheet->InsertRows(2, 2), 1);
  ASSERT_EQ(b.sheet->GetValue(1, 6, &read), 1);
  EXPECT_EQ(Narrow(read.text), "A1*3");
  ASSERT_EQ(b.sheet->InsertRows(0, 1), 1);
  ASSERT_EQ(b.sheet->GetValue(1, 7, &read), 1);
  EXPECT_EQ(Narrow(read.text), "A2*3");

  const std::string out = b.Save("formulas.xlsx");
  ASSERT_FALSE(out.empty());
  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  // The insert rewrote its references; the rest of the text is as read.
  EXPECT_EQ(CellXml(xml, "B2"), "<c r=\"B2\"><f>sum( A2 , 2 )  +  A2</f><v>4</v></c>");
  EXPECT_EQ(CellXml(xml, "C2"), "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">A2*2</f><v>2</v></c>");
  EXPECT_EQ(CellXml(xml, "D2"), "<c r=\"D2\" t=\"str\"><f>\"x\"&amp;A2</f><v>x1</v></c>");
  EXPECT_EQ(CellXml(xml, "E2"), "<c r=\"E2\"><v>0.1</v></c>");
  EXPECT_EQ(CellXml(xml, "F2"), "<c r=\"F2\"><f>A2+199+LEN(\"padding padding\")</f><v>199</v></c>");
  EXPECT_EQ(CellXml(xml, "G2"), "<c r=\"G2\"><v>199.25</v></c>");
  EXPECT_EQ(CellXml(xml, "B8"), "<c r=\"B8\"><f>A2*3</f><v>3</v></c>");
  std::string message;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &message)) << message;
}

}  // namespace
