// Tables and charts following rows inserted into or deleted from a sheet:
// the cases inside, above and below a table, deleting inside it and
// deleting it whole, each saved and read back by the checker, openpyxl and
// LibreOffice; charts of other sheets and chart sheets; tables left as they
// were with the reason; a removed table takes its parts with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "model/workbook/relationships.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::RelXml;

using cf::drawingtest::BarChartXml;
using cf::drawingtest::ChartDrawingXml;

// Builds a whole table part from strings that go in unescaped, so names and columns must already
// be valid XML text. The inner text lands before tableColumns because the table schema puts
// autoFilter and sortState there. The number of columns should equal the width of ref: A5:D20 goes
// with four names.
std::string TableXml(int id, const std::string& name, const std::string& ref, const std::string& inner,
                     const std::vector<std::string>& columns) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<table xmlns=\"" +
                    std::string(cf::test::kMainNs) + "\" id=\"" + std::to_string(id) + "\" name=\"" + name +
                    "\" displayName=\"" + name + "\" ref=\"" + ref + "\" totalsRowShown=\"0\">" + inner +
                    "<tableColumns count=\"" + std::to_string(columns.size()) + "\">";
  // Column ids count from 1 in the order given, which is why the fourth column of Sales is later
  // looked for as id 4 with the name Q3.
  for (size_t i = 0; i < columns.size(); ++i)
    xml += "<tableColumn id=\"" + std::to_string(i + 1) + "\" name=\"" + columns[i] + "\"/>";
  return xml + "</tableColumns><tableStyleInfo name=\"TableStyleMedium9\" showFirstColumn=\"0\" "
               "showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";
}

// The text is stored inline in the cell, so the test books need no shared strings part.
std::string Cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Sheet1: the table Sales on A5:D20 (auto-filter, sort state), the table
// Keys on F30:G35 and a chart of A6:A20 and B6:B20; the sheet Other holds
// a chart of Sheet1's C column.
bool WriteTableBook(const std::string& path) {
  std::string data;
  // Rows are 1-based here, as in the file format, while the shift calls below take 0-based rows.
  // Rows 5 to 20 fill Sales and rows 30 to 35 fill Keys.
  for (int row = 5; row <= 35; ++row) {
    const std::string r = std::to_string(row);
    std::string cells;
    if (row == 5) {
      // The header texts repeat the column names given to TableXml below, since a table's header
      // cells have to agree with its tableColumn names.
      cells = Cell("A5", "Name") + Cell("B5", "Q1") + Cell("C5", "Q2") + Cell("D5", "Q3");
    } else if (row <= 20) {
      cells = Cell("A" + r, "n" + r);
      for (const char* col : {"B", "C", "D"}) cells += "<c r=\"" + std::string(col) + r + "\"><v>" + r + "</v></c>";
    }
    if (row == 30) cells += Cell("F30", "K") + Cell("G30", "V");
    if (row > 30) cells += "<c r=\"F" + r + "\"><v>" + r + "</v></c><c r=\"G" + r + "\"><v>1</v></c>";
    // Rows 21 to 29 lie between the two tables and have no cells, so no row element is written for
    // them.
    if (!cells.empty()) data += "<row r=\"" + r + "\">" + cells + "</row>";
  }
  // The two sort conditions differ in length on purpose of the cases below: B6:B20 survives every
  // edit that leaves the table, while C6:C7 is short enough to vanish whole when rows 6 to 8 are
  // deleted. The sort range starts at row 6, below the header.
  const std::string sales = TableXml(
      1, "Sales", "A5:D20",
      "<autoFilter ref=\"A5:D20\"/><sortState ref=\"A6:D20\"><sortCondition ref=\"B6:B20\"/>"
      "<sortCondition descending=\"1\" ref=\"C6:C7\"/></sortState>",
      {"Name", "Q1", "Q2", "Q3"});
  const std::string keys = TableXml(2, "Keys", "F30:G35", "<autoFilter ref=\"F30:G35\"/>", {"K", "V"});
  // The links run from sheet to drawing to chart, and from sheet to table, each through a
  // relationship part. Ids are local to the part that owns them, so rId1 of the two drawings leads
  // to two different charts. On Sheet1, rId3 is Sales and rId4 is Keys; the check after deleting
  // Sales relies on that.
  return cf::test::WriteBook(
      path,
      {{"Sheet1", cf::test::WorksheetXml(data, "<drawing r:id=\"rId2\"/><tableParts count=\"2\"><tablePart "
                                               "r:id=\"rId3\"/><tablePart r:id=\"rId4\"/></tableParts>")},
       {"Other", cf::test::WorksheetXml("<row r=\"1\">" + Cell("A1", "x") + "</row>", "<drawing r:id=\"rId1\"/>")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        RelsXml(RelXml("rId2", "drawing", "../drawings/drawing1.xml") + RelXml("rId3", "table", "../tables/table1.xml") +
                RelXml("rId4", "table", "../tables/table2.xml"))},
       {"xl/worksheets/_rels/sheet2.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing2.xml"))},
       {"xl/drawings/drawing1.xml", ChartDrawingXml()},
       {"xl/drawings/drawing2.xml", ChartDrawingXml()},
       {"xl/drawings/_rels/drawing1.xml.rels", RelsXml(RelXml("rId1", "chart", "../charts/chart1.xml"))},
       {"xl/drawings/_rels/drawing2.xml.rels", RelsXml(RelXml("rId1", "chart", "../charts/chart2.xml"))},
       {"xl/charts/chart1.xml", BarChartXml("Sheet1!$A$6:$A$20", "Sheet1!$B$6:$B$20")},
       {"xl/charts/chart2.xml", BarChartXml("Other!$A$1:$A$3", "Sheet1!$C$6:$C$20")},
       {"xl/tables/table1.xml", sales},
       {"xl/tables/table2.xml", keys}});
}

// The "c:f" texts of a chart part, in order, joined by spaces.
std::string Formulas(const std::string& chart) {
  std::string out;
  // The opening tag is 5 characters long, so the text starts at at + 5 and runs to the next
  // closing tag. Each formula must have that closing tag. Only formula texts are gathered, not the
  // values cached beside them.
  for (size_t at = chart.find("<c:f>"); at != std::string::npos; at = chart.find("<c:f>", at + 1)) {
    const size_t end = chart.find("</c:f>", at);
    if (!out.empty()) out += " ";
    out += chart.substr(at + 5, end - at - 5);
  }
  return out;
}

std::string Attribute(const std::string& xml, const std::string& element, const std::string& name) {
  // The space after the name keeps a search for table from stopping at tableColumns or
  // tableStyleInfo.
  const size_t at = xml.find("<" + element + " ");
  if (at == std::string::npos) return "<none>";
  const size_t close = xml.find('>', at);
  // The leading space keeps name from matching inside displayName. The search can run past this
  // element into a later one, so a hit beyond the closing bracket counts as missing.
  const size_t attr = xml.find(" " + name + "=\"", at);
  if (attr == std::string::npos || attr > close) return "<none>";
  // Skips the space, the name, the equals sign and the opening quote: for ref that is 3 + 3 = 6
  // characters.
  const size_t start = attr + name.size() + 3;
  return xml.substr(start, xml.find('"', start) - start);
}

}  // namespace

// Works in two passes: each case first edits and saves its own copy of the book, then the outside
// readers run once over all the saved files, and last the parts of each file are compared with the
// expectations of its case.
TEST(TableShift, TablesAndChartsFollowRowsInsertedAndDeleted) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteTableBook(in));
  const std::string originalSales = PartOf(in, "xl/tables/table1.xml");
  const std::string originalKeys = PartOf(in, "xl/tables/table2.xml");
  struct Case {
    const char* name;
    int32_t row;
    int32_t count;
    const char* tables;    // as openpyxl lists them
    const char* chart1;    // the formulas of Sheet1's chart
    const char* chart2;    // and of Other's
    const char* sortRefs;  // sortState and its conditions; "" when Sales is gone
  };
  // The row is 0-based and a negative count deletes. In "inside", row 10 puts two rows above sheet
  // row 11, so A5:D20 grows to A5:D22 while C6:C7, wholly above, stays. In "delete-inside", row 5
  // with -3 removes sheet rows 6 to 8: A5:D20 shrinks to A5:D17, Keys moves from 30 to 27, and the
  // condition C6:C7 disappears. In "delete-table", row 4 with -16 removes rows 5 to 20, exactly
  // Sales.
  const Case cases[] = {
      {"inside", 10, 2, "Sheet1!Keys=F32:G37 filter=F32:G37\nSheet1!Sales=A5:D22 filter=A5:D22\n",
       "Sheet1!$A$6:$A$22 Sheet1!$B$6:$B$22", "Other!$A$1:$A$3 Sheet1!$C$6:$C$22", "A6:D22 B6:B22 C6:C7"},
      {"above", 2, 2, "Sheet1!Keys=F32:G37 filter=F32:G37\nSheet1!Sales=A7:D22 filter=A7:D22\n",
       "Sheet1!$A$8:$A$22 Sheet1!$B$8:$B$22", "Other!$A$1:$A$3 Sheet1!$C$8:$C$22", "A8:D22 B8:B22 C8:C9"},
      {"below", 40, 5, "Sheet1!Keys=F30:G35 filter=F30:G35\nSheet1!Sales=A5:D20 filter=A5:D20\n",
       "Sheet1!$A$6:$A$20 Sheet1!$B$6:$B$20", "Other!$A$1:$A$3 Sheet1!$C$6:$C$20", "A6:D20 B6:B20 C6:C7"},
      {"delete-inside", 5, -3, "Sheet1!Keys=F27:G32 filter=F27:G32\nSheet1!Sales=A5:D17 filter=A5:D17\n",
       "Sheet1!$A$6:$A$17 Sheet1!$B$6:$B$17", "Other!$A$1:$A$3 Sheet1!$C$6:$C$17", "A6:D17 B6:B17"},
      {"delete-table", 4, -16, "Sheet1!Keys=F14:G19 filter=F14:G19\n", "Sheet1!#REF! Sheet1!#REF!",
       "Other!$A$1:$A$3 Sheet1!#REF!", ""},
  };
  std::vector<std::string> outs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedBook opened;
    // The input is opened afresh for each case, so no shift builds on the one before.
    ASSERT_TRUE(opened.Open(in));
    CXlsxSheetData* sheet = opened.Sheet("Sheet1");
    ASSERT_NE(sheet, nullptr);
    std::vector<std::u16string> left;
    // The result is 1 even for "below", where nothing moves, so it cannot be read as a number of
    // tables changed.
    EXPECT_EQ(sheet->ShiftTables(c.row, c.count, &left), 1);
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty vector.
    EXPECT_TRUE(left.empty()) << cf::test::Narrow(left.front());
    // Outputs are added in the order of the cases, and the second loop pairs them by index. The
    // assertions in this loop end the test on failure, so the two lists cannot drift apart.
    outs.push_back(dir.File(std::string(c.name) + ".xlsx"));
    ASSERT_TRUE(opened.SaveTo(outs.back()));
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(outs, true, &report)) << report;
  const std::map<std::string, std::string> tables = cf::test::OpenpyxlTables(outs);
  std::map<std::string, std::map<std::string, std::string>> converted;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(outs, dir.File("lo"), converted, &message), message);

  for (size_t i = 0; i < outs.size(); ++i) {
    const Case& c = cases[i];
    const std::string& out = outs[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tables.at(out), c.tables);
    // Two entries are expected, one for each sheet of the book. Indexing with brackets gives an
    // empty map for a file that was not converted, so that shows up as a size of 0 instead of an
    // exception.
    EXPECT_EQ(converted[out].size(), 2u) << "LibreOffice did not convert " << out;
    EXPECT_EQ(Formulas(PartOf(out, "xl/charts/chart1.xml")), c.chart1);
    // This chart sits on Other but plots Sheet1, so its second formula must follow while
    // Other!$A$1:$A$3 must not. If the sheet name were ignored, the "above" case would stretch
    // that range to row 5.
    EXPECT_EQ(Formulas(PartOf(out, "xl/charts/chart2.xml")), c.chart2);
    // PartOf yields "<missing>" for a part that is not in the file, which the deleted-table case
    // expects here.
    const std::string sales = PartOf(out, "xl/tables/table1.xml");
    const std::string worksheet = PartOf(out, "xl/worksheets/sheet1.xml");
    const std::string rels = PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels");
    const std::string types = PartOf(out, "[Content_Types].xml");
    // An empty sortRefs marks the case in which Sales is deleted.
    if (std::string(c.sortRefs).empty()) {
      // The table, its Override, relationship and tablePart are gone; Keys stays.
      EXPECT_EQ(sales, "<missing>");
      EXPECT_EQ(types.find("/xl/tables/table1.xml"), std::string::npos);
      EXPECT_EQ(rels.find("table1.xml"), std::string::npos);
      EXPECT_EQ(rels.find("Id=\"rId3\""), std::string::npos);
      // The remaining tablePart keeps its id rId4 and the count drops from 2 to 1; renumbering
      // would break its link to the relationship.
      EXPECT_NE(worksheet.find("<tableParts count=\"1\"><tablePart r:id=\"rId4\"/></tableParts>"), std::string::npos)
          << worksheet;
      EXPECT_NE(types.find("/xl/tables/table2.xml"), std::string::npos);
      // The checks that follow read the Sales part, which this case no longer has.
      continue;
    }
    // Joins the range of sortState with those of its conditions in document order. A dropped
    // condition makes the text shorter, so "A6:D17 B6:B17" also proves that no third range was
    // left behind.
    std::string sortRefs = Attribute(sales, "sortState", "ref");
    for (size_t at = sales.find("<sortCondition"); at != std::string::npos; at = sales.find("<sortCondition", at + 1))
      sortRefs += " " + Attribute(sales.substr(at), "sortCondition", "ref");
    EXPECT_EQ(sortRefs, c.sortRefs);
    if (c.row == 40) {
      // Nothing moved: the table parts are as they were, byte for byte.
      EXPECT_EQ(sales, originalSales);
      // Keys is compared as well, since a shift that rewrote a part without changing its range
      // would pass the range checks above.
      EXPECT_EQ(PartOf(out, "xl/tables/table2.xml"), originalKeys);
    }
    // What a shift does not touch stays: columns, style, ids.
    EXPECT_NE(sales.find("<tableStyleInfo name=\"TableStyleMedium9\""), std::string::npos);
    EXPECT_NE(sales.find("<tableColumn id=\"4\" name=\"Q3\"/>"), std::string::npos);
    // The id is expected to stay 1 in each case where the table survives, whether it moved or not.
    EXPECT_EQ(Attribute(sales, "table", "id"), "1");
  }
}

TEST(TableShift, ATableThatCannotMoveIsLeftAsItWasAndNamed) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  // The second corner has no row number, so the table's own range cannot be read.
  const std::string broken = TableXml(1, "Broken", "A5:D", "", {"A", "B", "C", "D"});
  // A sheet ends at row 1048576. The ten rows inserted below would take the last row from 1048575
  // to 1048585, past that end.
  const std::string edge = TableXml(2, "Edge", "A1048570:B1048575", "", {"A", "B"});
  // Here the table's own range is readable and only the filter's is not. This catches a shift that
  // changes the first before finding that the second fails.
  const std::string filter = TableXml(3, "Filter", "F5:G9", "<autoFilter ref=\"F5:G\"/>", {"A", "B"});
  // The only table of the four that can move; it shows that the failures of the others do not stop
  // the rest.
  const std::string fine = TableXml(4, "Fine", "J5:K9", "<autoFilter ref=\"J5:K9\"/>", {"A", "B"});
  ASSERT_TRUE(cf::test::WriteBook(
      in,
      {{"S", cf::test::WorksheetXml("", "<tableParts count=\"4\"><tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/>"
                                        "<tablePart r:id=\"rId3\"/><tablePart r:id=\"rId4\"/></tableParts>")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        RelsXml(RelXml("rId1", "table", "../tables/table1.xml") + RelXml("rId2", "table", "../tables/table2.xml") +
                RelXml("rId3", "table", "../tables/table3.xml") + RelXml("rId4", "table", "../tables/table4.xml"))},
       {"xl/tables/table1.xml", broken},
       {"xl/tables/table2.xml", edge},
       {"xl/tables/table3.xml", filter},
       {"xl/tables/table4.xml", fine}}));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  std::vector<std::u16string> left;
  // Inserting at row 0 puts all four tables in the path of the shift. The call still returns 1
  // with three tables left behind, so a caller learns of them only through the list.
  EXPECT_EQ(opened.Sheet("S")->ShiftTables(0, 10, &left), 1);
  std::vector<std::string> reasons;
  for (const std::u16string& l : left) reasons.push_back(cf::test::Narrow(l));
  // Sorting makes the comparison independent of the order in which the tables are reported.
  std::sort(reasons.begin(), reasons.end());
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "Broken (xl/tables/table1.xml): the range \"A5:D\" of table does not read as a range",
                         "Edge (xl/tables/table2.xml): the range \"A1048570:B1048575\" of table would be pushed off "
                         "the sheet",
                         "Filter (xl/tables/table3.xml): the range \"F5:G\" of autoFilter does not read as a range",
                     }));
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  // Never half-shifted: the tables left are as they were, the other moved.
  EXPECT_EQ(PartOf(out, "xl/tables/table1.xml"), PartOf(in, "xl/tables/table1.xml"));
  EXPECT_EQ(PartOf(out, "xl/tables/table2.xml"), PartOf(in, "xl/tables/table2.xml"));
  EXPECT_EQ(PartOf(out, "xl/tables/table3.xml"), PartOf(in, "xl/tables/table3.xml"));
  const std::string moved = PartOf(out, "xl/tables/table4.xml");
  // Ten rows down, J5:K9 becomes J15:K19, and the table and its filter must agree on it.
  EXPECT_EQ(Attribute(moved, "table", "ref"), "J15:K19");
  EXPECT_EQ(Attribute(moved, "autoFilter", "ref"), "J15:K19");
  // Nothing else happens without rows to move.
  OpenedBook again;
  // A fresh copy is used because the first book already has its fourth table moved.
  ASSERT_TRUE(again.Open(in));
  left.clear();
  // A count of 0 and a negative row both return 1. Since this book holds tables that cannot be
  // read, the empty list shows that neither call reported on them.
  EXPECT_EQ(again.Sheet("S")->ShiftTables(3, 0, &left), 1);
  EXPECT_EQ(again.Sheet("S")->ShiftTables(-1, 2, &left), 1);
  EXPECT_TRUE(left.empty());
}

TEST(TableShift, CorpusTablesAndAChartSheetFollowTheirSheet) {
  // The input books come from the shared directory, so this stands before any path into it is
  // used.
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string corpus = cf::test::SharedDir() + "/corpus/excel/";
  std::vector<std::string> outs;
  // table08: C3:F14 with a totals row, its filter C3:F13. Three rows
  // inserted at row 5, then rows 6 and 7 deleted.
  {
    OpenedBook opened;
    ASSERT_TRUE(opened.Open(corpus + "table08.xlsx"));
    CXlsxSheetData* sheet = opened.book.GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    // The two calls build on each other. Inserting three rows turns C3:F14 into C3:F17 and the
    // filter into C3:F16; deleting two then gives C3:F15 and C3:F14. The totals row stays the one
    // row below the filter throughout. The list of tables left is optional and omitted here.
    EXPECT_EQ(sheet->ShiftTables(4, 3), 1);
    EXPECT_EQ(sheet->ShiftTables(5, -2), 1);
    outs.push_back(dir.File("table08.xlsx"));
    ASSERT_TRUE(opened.SaveTo(outs.back()));
  }
  // chartsheet04: the chart of the chart sheet shows Sheet1!$A$1:$A$5 and
  // two more columns; two rows inserted at the top of Sheet1.
  {
    OpenedBook opened;
    ASSERT_TRUE(opened.Open(corpus + "chartsheet04.xlsx"));
    CXlsxSheetData* sheet = opened.Sheet("Sheet1");
    ASSERT_NE(sheet, nullptr);
    // The shift is asked of the worksheet, yet the chart to be changed belongs to the chart sheet.
    // Two rows at the top turn rows 1 to 5 into rows 3 to 7.
    EXPECT_EQ(sheet->ShiftTables(0, 2), 1);
    outs.push_back(dir.File("chartsheet04.xlsx"));
    ASSERT_TRUE(opened.SaveTo(outs.back()));
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(outs, true, &report)) << report;
  // The index follows the order of saving above: 0 is the table book and 1 the chart sheet book.
  EXPECT_EQ(cf::test::OpenpyxlTables(outs).at(outs[0]), "Sheet1!Table1=C3:F15 filter=C3:F14\n");
  EXPECT_EQ(Formulas(PartOf(outs[1], "xl/charts/chart1.xml")),
            "Sheet1!$A$3:$A$7 Sheet1!$B$3:$B$7 Sheet1!$C$3:$C$7");
  // Only the chart and the table changed.
  EXPECT_EQ(cf::test::DifferingParts(corpus + "chartsheet04.xlsx", outs[1]),
            (std::vector<std::string>{"xl/charts/chart1.xml"}));
}

// Removing a table must also remove the parts that can be reached only through it, while a part
// that something else still points to has to stay. Relationships that do not qualify are tried
// first, so that the one success is seen against an unchanged sheet.
TEST(TableShift, ARemovedTableTakesWhatOnlyItReached) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  const std::string query = std::string("<queryTable xmlns=\"") + cf::test::kMainNs + "\" name=\"Q\" connectionId=\"1\"/>";
  // The table leads to two query tables: queryTable1.xml, which nothing else names, and
  // shared.xml, which sheet T also points to. Sheet S has an external hyperlink too, as a
  // relationship of another type.
  ASSERT_TRUE(cf::test::WriteBook(
      in,
      {{"S", cf::test::WorksheetXml("", "<tableParts count=\"1\"><tablePart r:id=\"rId7\"/></tableParts>")},
       {"T", cf::test::WorksheetXml("")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        RelsXml(RelXml("rId7", "table", "../tables/table1.xml") +
                "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>")},
       {"xl/worksheets/_rels/sheet2.xml.rels", RelsXml(RelXml("rId1", "queryTable", "../queryTables/shared.xml"))},
       {"xl/tables/table1.xml", TableXml(1, "T1", "A1:B3", "", {"A", "B"})},
       {"xl/tables/_rels/table1.xml.rels", RelsXml(RelXml("rId1", "queryTable", "../queryTables/queryTable1.xml") +
                                                   RelXml("rId2", "queryTable", "../queryTables/shared.xml"))},
       {"xl/queryTables/queryTable1.xml", query},
       {"xl/queryTables/shared.xml", query}}));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  CT_Relationships* relations = sheet->GetRelations();
  ASSERT_NE(relations, nullptr);
  // Only a table relationship of the sheet's own is removed.
  EXPECT_EQ(sheet->RemoveTable(relations->FindById(u"rId8")), 0);
  // A null relationship is refused with 0, so the result of a failed FindById may be passed
  // straight in.
  EXPECT_EQ(sheet->RemoveTable(nullptr), 0);
  ASSERT_NE(opened.Sheet("T")->GetRelations(), nullptr);
  // This relationship belongs to another sheet and is of type queryTable, so it is refused on
  // sheet S.
  EXPECT_EQ(sheet->RemoveTable(opened.Sheet("T")->GetRelations()->FindById(u"rId1")), 0);
  EXPECT_EQ(sheet->RemoveTable(relations->FindById(u"rId7")), 1);
  // The relationship is gone from the open book at once, before anything is saved.
  EXPECT_EQ(relations->FindById(u"rId7"), nullptr);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const std::vector<std::string> names = cf::test::PartNames(out);
  // Asks for exactly one entry, so a part written twice would fail as well as a missing one.
  const auto has = [&names](const std::string& n) { return std::count(names.begin(), names.end(), n) == 1; };
  EXPECT_FALSE(has("xl/tables/table1.xml"));
  // The table's own relationship part must go with it, or it would describe a part that no longer
  // exists.
  EXPECT_FALSE(has("xl/tables/_rels/table1.xml.rels"));
  EXPECT_FALSE(has("xl/queryTables/queryTable1.xml"));
  EXPECT_TRUE(has("xl/queryTables/shared.xml"));  // another sheet still reaches it
  EXPECT_EQ(PartOf(out, "[Content_Types].xml").find("/xl/tables/table1.xml"), std::string::npos);
  const std::string worksheet = PartOf(out, "xl/worksheets/sheet1.xml");
  // The text tablePart is also the start of tableParts, so this requires the enclosing element to
  // be gone as well, not left behind with a count of 0.
  EXPECT_EQ(worksheet.find("tablePart"), std::string::npos) << worksheet;
  // The sheet's relationship part outlives the table because the hyperlink still needs it.
  EXPECT_NE(PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels").find("rId8"), std::string::npos);
}
