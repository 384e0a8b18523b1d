// Sheets renamed and deleted, seen from every place of a book that names a
// sheet: cell formulas, defined names (a print area and print titles among
// them), validations (list and custom, classic and extension forms),
// conditional formats (classic and extension forms), hyperlinks, a chart, a
// table's calculated column, a pivot cache's source, and 3-D references
// over a span of sheets. Each saved book passes the checker and openpyxl,
// and LibreOffice recalculates it to the values a spreadsheet program gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "tests/model/drawing/drawing_test_support.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::RelsXml;
using cf::test::RelXml;
using cf::test::WorksheetXml;

// ------------------------------------------------------------ The fixture

std::string Number(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

std::string Text(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}

std::string Formula(const std::string& ref, const std::string& formula, const std::string& value) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>" + value + "</v></c>";
}

constexpr char kX14[] = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr char kXm[] = "http://schemas.microsoft.com/office/excel/2006/main";

// The sheet of formulas over the others: every place that can name one.
std::string SummarySheet() {
  const std::string cells =
      "<row r=\"1\">" + Formula("A1", "Form!G3", "3") + Formula("B1", "SUM(Jan:Mar!B1)", "111") +
      Formula("C1", "SUM(Span)", "111") + Formula("D1", "Jan!B1+Mar!B1", "101") +
      Formula("E1", "SUM(Choices)", "12") + "</row>" + "<row r=\"10\">" + Text("A10", "K") + Text("B10", "L") +
      "</row><row r=\"11\">" + Number("A11", "1") + Formula("B11", "Form!$G$3*2", "6") + "</row><row r=\"12\">" +
      Number("A12", "2") + Formula("B12", "Form!$G$3*2", "6") + "</row>";
  const std::string ext =
      std::string("<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"") + kX14 +
      "\"><x14:conditionalFormattings><x14:conditionalFormatting xmlns:xm=\"" + kXm +
      "\"><x14:cfRule type=\"expression\" priority=\"2\" id=\"{3D3C0A52-6B4E-4C1A-9E55-0A1B2C3D4E5F}\">"
      "<xm:f>Form!$G$4&gt;3</xm:f><x14:dxf/></x14:cfRule><xm:sqref>A2</xm:sqref></x14:conditionalFormatting>"
      "</x14:conditionalFormattings></ext><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"" +
      kX14 + "\"><x14:dataValidations count=\"1\" xmlns:xm=\"" + kXm +
      "\"><x14:dataValidation type=\"list\" allowBlank=\"1\"><x14:formula1><xm:f>Form!$G$3:$G$5</xm:f>"
      "</x14:formula1><xm:sqref>B4</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>";
  return WorksheetXml(
      cells,
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>Form!$G$3&gt;2"
      "</formula></cfRule></conditionalFormatting><dataValidations count=\"2\"><dataValidation type=\"list\" "
      "allowBlank=\"1\" sqref=\"B2\"><formula1>Form!$G$3:$G$5</formula1></dataValidation><dataValidation "
      "type=\"custom\" allowBlank=\"1\" sqref=\"B3\"><formula1>COUNTIF(Form!$G$3:$G$5,B3)&gt;0</formula1>"
      "</dataValidation></dataValidations><hyperlinks><hyperlink ref=\"C2\" location=\"Form!A1\" display=\"Form\"/>"
      "</hyperlinks><drawing r:id=\"rId1\"/><tableParts count=\"1\"><tablePart r:id=\"rId2\"/></tableParts>" +
          ext);
}

std::string TablePart() {
  return std::string("<table xmlns=\"") + cf::test::kMainNs +
         "\" id=\"1\" name=\"Table1\" displayName=\"Table1\" ref=\"A10:B12\" totalsRowShown=\"0\"><autoFilter "
         "ref=\"A10:B12\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"K\"/><tableColumn id=\"2\" "
         "name=\"L\"><calculatedColumnFormula>Form!$G$3*2</calculatedColumnFormula></tableColumn></tableColumns>"
         "<tableStyleInfo name=\"TableStyleMedium9\" showFirstColumn=\"0\" showLastColumn=\"0\" "
         "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";
}

std::string PivotCachePart() {
  return std::string("<pivotCacheDefinition xmlns=\"") + cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
         "\" saveData=\"0\" refreshOnLoad=\"1\" recordCount=\"0\"><cacheSource type=\"worksheet\"><worksheetSource "
         "ref=\"G2:G5\" sheet=\"Form\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"V\" "
         "numFmtId=\"0\"><sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" "
         "containsInteger=\"1\" minValue=\"3\" maxValue=\"5\"/></cacheField></cacheFields></pivotCacheDefinition>";
}

// Form holds the list G3:G5 (3, 4, 5) under the header V; Jan, Feb and Mar
// hold 1, 10 and 100 in B1; Summary points at them from every place.
bool WriteFixture(const std::string& path) {
  std::string bookRels = "<Relationship Id=\"rId101\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/theme\" Target=\"theme/theme1.xml\"/><Relationship Id=\"rId102\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                         "Target=\"styles.xml\"/>" +
                         RelXml("rId103", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml");
  for (int i = 1; i <= 5; ++i)
    bookRels += RelXml("rId" + std::to_string(i), "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
  const std::string names =
      "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Form!$A$1:$G$5</definedName>"
      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">Form!$1:$2</definedName>"
      "<definedName name=\"Choices\">Form!$G$3:$G$5</definedName>"
      "<definedName name=\"Span\">Jan:Mar!$B$1</definedName></definedNames>"
      "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId103\"/></pivotCaches>";
  const auto month = [](const std::string& value) { return WorksheetXml("<row r=\"1\">" + Number("B1", value) + "</row>"); };
  return cf::test::WriteBook(
      path,
      {{"Form", WorksheetXml("<row r=\"2\">" + Text("G2", "V") + "</row><row r=\"3\">" + Number("G3", "3") +
                             "</row><row r=\"4\">" + Number("G4", "4") + "</row><row r=\"5\">" + Number("G5", "5") +
                             "</row>")},
       {"Jan", month("1")},
       {"Feb", month("10")},
       {"Mar", month("100")},
       {"Summary", SummarySheet()}},
      {{"xl/_rels/workbook.xml.rels", RelsXml(bookRels)},
       {"xl/worksheets/_rels/sheet5.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml") +
                                                       RelXml("rId2", "table", "../tables/table1.xml"))},
       {"xl/drawings/drawing1.xml", cf::drawingtest::ChartDrawingXml()},
       {"xl/drawings/_rels/drawing1.xml.rels", RelsXml(RelXml("rId1", "chart", "../charts/chart1.xml"))},
       {"xl/charts/chart1.xml", cf::drawingtest::BarChartXml("Form!$G$3:$G$5", "Form!$G$3:$G$5")},
       {"xl/tables/table1.xml", TablePart()},
       {"xl/pivotCache/pivotCacheDefinition1.xml", PivotCachePart()}},
      {}, names);
}

// ------------------------------------------------------------ Reading the saved books

// sheet_refs.py over the files: its lines by file, each as a set.
std::map<std::string, std::set<std::string>> PlacesOf(const std::vector<std::string>& files) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "sheet_refs.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + cf::test::Quote(script);
  for (const std::string& f : files) command += " " + cf::test::Quote(f);
  std::string output;
  std::map<std::string, std::set<std::string>> places;
  if (cf::test::RunCommand(command, &output) != 0) {
    ADD_FAILURE() << "sheet_refs.py did not run: " << output;
    return places;
  }
  for (const auto& [file, lines] : cf::test::LinesByFile(output)) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) places[file].insert(line);
  }
  return places;
}

// The lines of one book as place -> text ("cell Summary!A1" -> "Form!G3").
std::map<std::string, std::string> Texts(const std::set<std::string>& lines) {
  std::map<std::string, std::string> texts;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) texts.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return texts;
}

std::string Get(const std::map<std::string, std::string>& texts, const std::string& place) {
  const auto it = texts.find(place);
  return it == texts.end() ? "<none>" : it->second;
}

// Does the formula hold a reference into a deleted sheet ("#REF!B1")?
bool RefersToDeletedSheet(const std::string& formula) {
  for (size_t at = formula.find("#REF!"); at != std::string::npos; at = formula.find("#REF!", at + 1)) {
    const char next = at + 5 < formula.size() ? formula[at + 5] : 0;
    if (next == '$' || (next >= 'A' && next <= 'Z')) return true;
  }
  return false;
}

// ------------------------------------------------------------ The cases

// What one edit must leave: the text of each place ("" where the place is
// gone with its sheet) and the values LibreOffice computes for Summary's
// first row.
struct Expected {
  const char* formCell;    // Summary!A1: Form!G3
  const char* spanCell;    // Summary!B1: SUM(Jan:Mar!B1)
  const char* pairCell;    // Summary!D1: Jan!B1+Mar!B1
  const char* tableCells;  // Summary!B11 and B12: Form!$G$3*2
  const char* choices;     // the name Choices: Form!$G$3:$G$5
  const char* spanName;    // the name Span: Jan:Mar!$B$1
  const char* printArea;   // Form's print area: Form!$A$1:$G$5
  const char* printTitles; // Form's print titles: Form!$1:$2
  const char* list;        // the list validation of B2: Form!$G$3:$G$5
  const char* custom;      // the custom validation of B3: COUNTIF(Form!$G$3:$G$5,B3)>0
  const char* x14List;     // the extension-form list of B4: Form!$G$3:$G$5
  const char* format;      // the conditional format of A1: Form!$G$3>2
  const char* x14Format;   // the extension-form format of A2: Form!$G$4>3
  const char* link;        // the hyperlink of C2: Form!A1
  const char* chart;       // the chart's categories and values: Form!$G$3:$G$5
  const char* column;      // Table1's calculated column L: Form!$G$3*2
  const char* pivot;       // the pivot cache's source sheet: Form
  // LibreOffice's values of Summary!A1:E1 and B11.
  const char* a1;
  const char* b1;
  const char* c1;
  const char* d1;
  const char* e1;
  const char* b11;
};

struct SheetEditCase {
  const char* file;
  std::function<bool(CXlsxBookData&)> edit;
  Expected expected;
  // LibreOffice does not read a span of sheets quoted as a whole
  // ('Jan 1:Mar'!B1), the form a spreadsheet program writes when a name in
  // it needs quotes: its values of B1 and C1 are not compared then.
  bool libreOfficeReadsSpan = true;
};

bool Rename(CXlsxBookData& book, std::u16string_view from, std::u16string_view to) {
  return book.RenameSheet(from, to) == 1;
}

bool Delete(CXlsxBookData& book, std::u16string_view first, int32_t count) {
  const CXlsxSheetData* sheet = book.GetSheetByName(first);
  return sheet && book.DeleteSheets(book.GetSheetIndex(sheet), count) == 1;
}

const std::vector<SheetEditCase>& Cases() {
  static const std::vector<SheetEditCase> cases = {
      {"space", [](CXlsxBookData& b) { return Rename(b, u"Form", u"Form 1"); },
       {"'Form 1'!G3", "SUM(Jan:Mar!B1)", "Jan!B1+Mar!B1", "'Form 1'!$G$3*2", "'Form 1'!$G$3:$G$5", "Jan:Mar!$B$1",
        "'Form 1'!$A$1:$G$5", "'Form 1'!$1:$2", "'Form 1'!$G$3:$G$5", "COUNTIF('Form 1'!$G$3:$G$5,B3)>0",
        "'Form 1'!$G$3:$G$5", "'Form 1'!$G$3>2", "'Form 1'!$G$4>3", "'Form 1'!A1", "'Form 1'!$G$3:$G$5",
        "'Form 1'!$G$3*2", "Form 1", "3", "111", "111", "101", "12", "6"}},
      {"quote", [](CXlsxBookData& b) { return Rename(b, u"Form", u"Bob's"); },
       {"'Bob''s'!G3", "SUM(Jan:Mar!B1)", "Jan!B1+Mar!B1", "'Bob''s'!$G$3*2", "'Bob''s'!$G$3:$G$5", "Jan:Mar!$B$1",
        "'Bob''s'!$A$1:$G$5", "'Bob''s'!$1:$2", "'Bob''s'!$G$3:$G$5", "COUNTIF('Bob''s'!$G$3:$G$5,B3)>0",
        "'Bob''s'!$G$3:$G$5", "'Bob''s'!$G$3>2", "'Bob''s'!$G$4>3", "'Bob''s'!A1", "'Bob''s'!$G$3:$G$5",
        "'Bob''s'!$G$3*2", "Bob's", "3", "111", "111", "101", "12", "6"}},
      {"japanese", [](CXlsxBookData& b) { return Rename(b, u"Form", u"\u5165\u529b"); },
       {"入力!G3", "SUM(Jan:Mar!B1)", "Jan!B1+Mar!B1", "入力!$G$3*2", "入力!$G$3:$G$5", "Jan:Mar!$B$1",
        "入力!$A$1:$G$5", "入力!$1:$2", "入力!$G$3:$G$5", "COUNTIF(入力!$G$3:$G$5,B3)>0", "入力!$G$3:$G$5",
        "入力!$G$3>2", "入力!$G$4>3", "入力!A1", "入力!$G$3:$G$5", "入力!$G$3*2", "入力", "3", "111", "111", "101",
        "12", "6"}},
      {"span-space", [](CXlsxBookData& b) { return Rename(b, u"Jan", u"Jan 1"); },
       {"Form!G3", "SUM('Jan 1:Mar'!B1)", "'Jan 1'!B1+Mar!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "'Jan 1:Mar'!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "111", "111", "101",
        "12", "6"},
       false},
      {"span-japanese", [](CXlsxBookData& b) { return Rename(b, u"Mar", u"\u4e09\u6708"); },
       {"Form!G3", "SUM(Jan:三月!B1)", "Jan!B1+三月!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Jan:三月!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "111", "111", "101",
        "12", "6"}},
      {"first-end", [](CXlsxBookData& b) { return Delete(b, u"Jan", 1); },
       {"Form!G3", "SUM(Feb:Mar!B1)", "#REF!B1+Mar!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Feb:Mar!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "110", "110", "#REF!",
        "12", "6"}},
      {"middle", [](CXlsxBookData& b) { return Delete(b, u"Feb", 1); },
       {"Form!G3", "SUM(Jan:Mar!B1)", "Jan!B1+Mar!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Jan:Mar!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "101", "101", "101",
        "12", "6"}},
      {"last-end", [](CXlsxBookData& b) { return Delete(b, u"Mar", 1); },
       {"Form!G3", "SUM(Jan:Feb!B1)", "Jan!B1+#REF!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Jan:Feb!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "11", "11", "#REF!",
        "12", "6"}},
      {"two-of-three", [](CXlsxBookData& b) { return Delete(b, u"Jan", 2); },
       {"Form!G3", "SUM(Mar!B1)", "#REF!B1+Mar!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Mar!$B$1", "Form!$A$1:$G$5",
        "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5", "Form!$G$3>2",
        "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "100", "100", "#REF!", "12", "6"}},
      {"whole-span", [](CXlsxBookData& b) { return Delete(b, u"Jan", 3); },
       {"Form!G3", "SUM(#REF!B1)", "#REF!B1+#REF!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "#REF!", "Form!$A$1:$G$5",
        "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5", "Form!$G$3>2",
        "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "#REF!", "#REF!", "#REF!", "12",
        "6"}},
      // The ends go one after the other, each in an edit of its own.
      {"ends-in-turn", [](CXlsxBookData& b) { return Delete(b, u"Jan", 1) && Delete(b, u"Mar", 1); },
       {"Form!G3", "SUM(Feb!B1)", "#REF!B1+#REF!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Feb!$B$1", "Form!$A$1:$G$5",
        "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5", "Form!$G$3>2",
        "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "10", "10", "#REF!", "12", "6"}},
      // A renamed end of the span is deleted afterwards.
      {"renamed-then-gone",
       [](CXlsxBookData& b) { return Rename(b, u"Jan", u"\u4e00\u6708") && Delete(b, u"\u4e00\u6708", 1); },
       {"Form!G3", "SUM(Feb:Mar!B1)", "#REF!B1+Mar!B1", "Form!$G$3*2", "Form!$G$3:$G$5", "Feb:Mar!$B$1",
        "Form!$A$1:$G$5", "Form!$1:$2", "Form!$G$3:$G$5", "COUNTIF(Form!$G$3:$G$5,B3)>0", "Form!$G$3:$G$5",
        "Form!$G$3>2", "Form!$G$4>3", "Form!A1", "Form!$G$3:$G$5", "Form!$G$3*2", "Form", "3", "110", "110", "#REF!",
        "12", "6"}},
      {"form-gone", [](CXlsxBookData& b) { return Delete(b, u"Form", 1); },
       {"#REF!G3", "SUM(Jan:Mar!B1)", "Jan!B1+Mar!B1", "#REF!$G$3*2", "#REF!", "Jan:Mar!$B$1", "", "",
        "#REF!$G$3:$G$5", "COUNTIF(#REF!$G$3:$G$5,B3)>0", "#REF!$G$3:$G$5", "#REF!$G$3>2", "#REF!$G$4>3", "#REF!A1",
        "#REF!$G$3:$G$5", "#REF!$G$3*2", "Form", "#REF!", "111", "111", "101", "#REF!", "#REF!"}},
  };
  return cases;
}

// The lines sheet_refs.py prints for the places of a case.
std::vector<std::string> PlaceLines(const Expected& e) {
  std::vector<std::string> lines = {
      std::string("cell Summary!A1=") + e.formCell,
      std::string("cell Summary!B1=") + e.spanCell,
      "cell Summary!C1=SUM(Span)",
      std::string("cell Summary!D1=") + e.pairCell,
      "cell Summary!E1=SUM(Choices)",
      std::string("cell Summary!B11=") + e.tableCells,
      std::string("cell Summary!B12=") + e.tableCells,
      std::string("name Choices=") + e.choices,
      std::string("name Span=") + e.spanName,
      std::string("dv B2=") + e.list,
      std::string("dv B3=") + e.custom,
      std::string("x14dv B4=") + e.x14List,
      std::string("cf A1=") + e.format,
      std::string("x14cf A2=") + e.x14Format,
      std::string("link C2=") + e.link,
      std::string("chart xl/charts/chart1.xml=") + e.chart,
      std::string("table Table1.L=") + e.column,
      std::string("pivot xl/pivotCache/pivotCacheDefinition1.xml=") + e.pivot + "!G2:G5",
  };
  if (*e.printArea) lines.push_back(std::string("name _xlnm.Print_Area@0=") + e.printArea);
  if (*e.printTitles) lines.push_back(std::string("name _xlnm.Print_Titles@0=") + e.printTitles);
  return lines;
}

// Every place of the saved book, each expected text written above; the
// saved books pass the checker and openpyxl; LibreOffice, loading each and
// recalculating, gets the values a spreadsheet program gets.
TEST(BookSheetRefs, RenamesAndDeletionsReachEveryPlaceThatNamesASheet) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string fixture = scratch.File("fixture.xlsx");
  ASSERT_TRUE(WriteFixture(fixture));
  std::vector<std::string> saved;
  for (const SheetEditCase& c : Cases()) {
    SCOPED_TRACE(c.file);
    cf::test::OpenedBook book;
    ASSERT_TRUE(book.Open(fixture));
    ASSERT_TRUE(c.edit(book.book));
    saved.push_back(scratch.File(std::string(c.file) + ".xlsx"));
    ASSERT_TRUE(book.SaveTo(saved.back()));
  }
  std::string checker;
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, true, &checker)) << checker;

  const auto places = PlacesOf(saved);
  for (size_t i = 0; i < saved.size(); ++i) {
    const Expected& e = Cases()[i].expected;
    SCOPED_TRACE(Cases()[i].file);
    const auto found = places.find(saved[i]);
    ASSERT_NE(found, places.end());
    for (const std::string& line : PlaceLines(e)) EXPECT_EQ(found->second.count(line), 1u) << line;
    // A sheet's own names go with it.
    if (!*e.printArea) {
      for (const std::string& line : found->second) EXPECT_EQ(line.rfind("name _xlnm.", 0), std::string::npos) << line;
    }
  }

  std::map<std::string, std::string> resaved;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeResaved(saved, scratch.Path(), resaved, &message), message);
  std::vector<std::string> copies;
  for (const std::string& s : saved) copies.push_back(resaved[s]);
  const auto computed = PlacesOf(copies);
  for (size_t i = 0; i < saved.size(); ++i) {
    const SheetEditCase& c = Cases()[i];
    const Expected& e = c.expected;
    SCOPED_TRACE(c.file);
    const auto found = computed.find(copies[i]);
    ASSERT_NE(found, computed.end());
    const auto ours = Texts(places.at(saved[i]));
    const auto theirs = Texts(found->second);
    const std::pair<const char*, const char*> values[] = {
        {"A1", e.a1}, {"B1", e.b1}, {"C1", e.c1}, {"D1", e.d1}, {"E1", e.e1}, {"B11", e.b11}};
    for (const auto& [ref, value] : values) {
      const std::string cell = std::string("Summary!") + ref;
      if (!c.libreOfficeReadsSpan && (cell == "Summary!B1" || cell == "Summary!C1")) continue;
      std::string got = Get(theirs, "value " + cell);
      // A reference into a deleted sheet, "#REF!B1" as a spreadsheet program
      // writes it, is an unknown name to LibreOffice: an error either way.
      if (got == "#NAME?" && RefersToDeletedSheet(Get(ours, "cell " + cell))) got = "#REF!";
      EXPECT_EQ(got, value) << cell;
    }
    // LibreOffice resolves the renamed sheet in every validation and format:
    // it writes them back as they were saved (the extension-form list as a
    // classic one).
    const std::pair<const char*, const char*> rules[] = {{"dv B2", e.list},  {"dv B3", e.custom},
                                                         {"dv B4", e.x14List}, {"cf A1", e.format},
                                                         {"x14cf A2", e.x14Format}};
    for (const auto& [place, text] : rules) {
      if (std::string(text).find("#REF!") != std::string::npos) continue;
      const std::string read = Get(theirs, place);
      EXPECT_EQ(read.substr(0, read.find(';')), text) << place;
    }
  }
}

}  // namespace
