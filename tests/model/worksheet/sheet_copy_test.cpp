// Sheet copy and the sheet's parts: the copy's own drawing, charts, pictures,
// tables, comments, VML drawings and printer settings, the elements that name
// them, its formulas, and the printer-settings part read and replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "model/drawing/drawing_part.h"
#include "model/workbook/content_types.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/part_copy.h"
#include "model/worksheet/part_path.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/model/workbook/book_test_support.h"
#include "model/drawing/image_file.h"
#include "model/worksheet/template_vars.h"

namespace {

using cf::test::Narrow;
using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelXml;
using cf::test::RelsXml;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

std::string Corpus(const std::string& sub, const std::string& name) {
  return cf::test::SharedDir() + "/corpus/" + sub + "/" + name;
}

// The quotes keep a path or a sheet name such as Copy (2) one argument, since a shell would
// otherwise split at the blank and trip over the parentheses. Nothing within the text is escaped,
// so it must hold no single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// One copied sheet to check: the book it was read from, the book saved, and the names of the
// source sheet and of its copy. An input of "-" says there is no book to compare with, for a
// template edited before saving. Reports are keyed by output, so two jobs may share one output.
struct CopyJob {
  std::string input, output, source, copy;
};

// The independent checks of saved copies (sheet_copy_check.py): file -> its
// problems and the count of parts the copy owns ("parts N").
std::map<std::string, std::string> CheckCopies(const std::vector<CopyJob>& jobs) {
  // The script is looked for beside this source file, so the directory the tests are started from
  // does not matter as long as the path given to the compiler was a full one.
  const std::string script =
      (std::filesystem::path(__FILE__).parent_path() / "sheet_copy_check.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + Quote(script);
  for (const CopyJob& j : jobs) {
    // The four fields go out in this fixed order, job after job with no separator, so the order
    // has to agree with the one in which the script reads its arguments.
    for (const std::string* field : {&j.input, &j.output, &j.source, &j.copy}) {
      command += ' ';
      command += Quote(*field);
    }
  }
  std::string output;
  std::map<std::string, std::string> result;
  // When the script fails, each job still gets an entry. Its text does not begin with "parts ", so
  // the callers' checks fail and show the output instead of throwing on a missing key.
  if (cf::test::RunCommand(command, &output) != 0) {
    for (const CopyJob& j : jobs) result[j.output] = "!! the check did not run: " + output;
    return result;
  }
  std::istringstream in(output);
  // Points into the map while further entries are added. That holds because a std::map never moves
  // its elements on insertion; an unordered_map keeps them too, a vector would not. Lines before
  // the first heading have no entry to go to and are dropped.
  std::string* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    // A heading is "== " and the output's path, so the key starts at the fourth character. A
    // heading met again for the same path finds the same entry and its lines are appended, which
    // is how two copies in one saved book end up in one report.
    if (line.rfind("== ", 0) == 0) {
      current = &result[line.substr(3)];
      continue;
    }
    // getline strips the line end. It is put back so that a report can be compared as a whole, for
    // example with "parts 9\nparts 9\n".
    if (current) *current += line + "\n";
  }
  return result;
}

// The first loaded sheet with a drawing, or null.
CXlsxSheetData* SheetWithDrawing(CXlsxBookData& book) {
  for (int i = 0; i < book.GetSheetCount(); ++i) {
    CXlsxSheetData* sheet = book.GetSheet(i);
    if (sheet && sheet->GetDrawing()) return sheet;
  }
  return nullptr;
}

// ------------------------------------------------------------ Corpus

// The corpus books whose drawings, charts, pictures, links, comments,
// tables and printer settings a copy must take along.
std::vector<std::string> DrawingCorpus() {
  std::vector<std::string> files;
  for (const std::string& f : cf::test::CorpusFiles("excel")) {
    const std::string name = std::filesystem::path(f).filename().string();
    // rfind with position 0 can match only at the start, so it is a test for a prefix. The choice
    // rests on file names alone: a book of another family is not copied by these tests until its
    // prefix is added here.
    if (name.rfind("chart_", 0) == 0 || name.rfind("image", 0) == 0 || name.rfind("textbox", 0) == 0 ||
        name.rfind("background", 0) == 0 || name.rfind("hyperlink", 0) == 0 || name.rfind("comment", 0) == 0 ||
        name.rfind("table", 0) == 0 || name.rfind("button", 0) == 0 || name.rfind("print_", 0) == 0)
      files.push_back(f);
  }
  // Taken from another folder than the rest. The same book is the one
  // CopiesShareTheirPicturesBytes copies twenty times.
  files.push_back(Corpus("other", "14_images.xlsx"));
  return files;
}

// Most of those books have a sheet with a drawing: a copy test whose
// drawing branch never ran must not pass.
TEST(SheetCopy, MostCorpusBooksCopiedHaveADrawing) {
  CF_REQUIRE_SHARED();
  int withDrawing = 0;
  for (const std::string& file : DrawingCorpus()) {
    OpenedBook book;
    ASSERT_TRUE(book.Open(file)) << file;
    withDrawing += SheetWithDrawing(book.book) != nullptr;
  }
  // A floor and not the exact count, so books can be added to the corpus freely, while a change
  // that stops drawings from loading brings the number down and fails here.
  EXPECT_GT(withDrawing, 60);
}

using SheetCopyCorpus = cf::test::CorpusShardTest;

// The work goes in two phases. First each book of this shard is opened, one sheet copied and the
// result saved; then the copy check, the package check and LibreOffice run once each over all the
// saved books, since starting those programs for every single book would be slow.
TEST_P(SheetCopyCorpus, SheetsWithDrawingsCopyIntoPartsOfTheirOwn) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::vector<std::string> files = cf::test::CorpusShard(DrawingCorpus(), GetParam());
  std::vector<CopyJob> jobs;
  std::vector<std::string> outputs;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    OpenedBook book;
    ASSERT_TRUE(book.Open(file));
    CXlsxSheetData* source = SheetWithDrawing(book.book);
    // Without a drawing the first sheet is copied instead, so that links, comments, tables and
    // printer settings are still put to the later checks. Only the drawing assertions below are
    // skipped for such a book.
    if (!source) source = book.book.GetSheet(0);
    ASSERT_NE(source, nullptr);
    // Name, drawing and shape count are read before the copy is made, so what the copy is compared
    // with is the source as it was and not a source the copying might have changed.
    const std::u16string sourceName = source->GetName();
    const CXlsxDrawing* sourceDrawing = source->GetDrawing();
    const int shapes = source->GetShapeCount();
    // The index after the source's puts the copy right behind it. The new name has a blank and
    // parentheses, so formulas and chart references naming it need quotes.
    ASSERT_TRUE(book.book.AddSheet(u"Copy (2)", book.book.GetSheetIndex(source) + 1, sourceName));
    const CXlsxSheetData* copy = book.Sheet("Copy (2)");
    ASSERT_NE(copy, nullptr);
    // A copy that pointed at the source's drawing part would show the right shapes as well, which
    // is why the parts are compared and not just the counts. The worksheet's drawing element is
    // asked for separately, since without it the saved sheet would not lead to its drawing.
    if (sourceDrawing) {
      ASSERT_NE(copy->GetDrawing(), nullptr);
      EXPECT_NE(copy->GetDrawing()->GetPart(), sourceDrawing->GetPart());
      EXPECT_EQ(copy->GetShapeCount(), shapes);
      ASSERT_NE(copy->GetWorksheet()->m_drawing, nullptr);
    }
    const std::string out = scratch.File(std::filesystem::path(file).stem().string() + ".xlsx");
    ASSERT_TRUE(book.SaveTo(out));
    jobs.push_back({file, out, Narrow(sourceName), "Copy (2)"});
    outputs.push_back(out);
  }
  const auto checked = CheckCopies(jobs);
  for (const CopyJob& j : jobs) {
    // An output the script said nothing about has no entry, and at() then throws, so a skipped
    // book fails the test rather than passing unnoticed.
    const std::string& report = checked.at(j.output);
    // Nothing but the count of the copy's parts.
    EXPECT_EQ(report.rfind("parts ", 0), 0u) << j.input << "\n" << report;
  }
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck(outputs, true, &output)) << output;
  // LibreOffice opens every copy and reads it as it reads its template.
  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(outputs, scratch.Path(), sheets, &message), message);
  for (const CopyJob& j : jobs) {
    // The subscript makes an empty entry for a book that was not converted, so the ASSERT below
    // reports it with the input's name. With at() the reader would get a bare exception.
    const auto& book = sheets[j.output];
    ASSERT_TRUE(book.count(j.copy) && book.count(j.source)) << j.input;
    // This compares the cell text LibreOffice reads, so it covers values and recalculated formulas
    // but not the drawings, which the copy check above deals with.
    EXPECT_EQ(book.at(j.copy), book.at(j.source)) << j.input;
  }
}

CF_CORPUS_SHARDS(SheetCopyCorpus);


// ------------------------------------------------------------ A template with everything a drawing leads to

constexpr char kDrawingNs[] = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr char kANs[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr char kCNs[] = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr char kRNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The common beginning of the Open XML content types used here. Each use appends the rest, as in
// kCt followed by "spreadsheetml.styles+xml". The Microsoft types for chart styles and colours do
// not begin this way and are written out in full.
constexpr char kCt[] = "application/vnd.openxmlformats-officedocument.";

// Column and row count from zero and the object spans two columns and three rows. Anchor(3, 1,
// ...) runs from the corner of D2 to the corner of F5 and so covers D2:E4. The callers below
// choose positions that do not overlap.
std::string Anchor(int col, int row, const std::string& object) {
  const std::string c = std::to_string(col), r = std::to_string(row);
  return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + c + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + r +
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>" + std::to_string(col + 2) +
         "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(row + 3) +
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// The caller gives the blip's attribute whole, r:embed for a picture in the package or r:link for
// one outside it. The prefix r is declared on the blip itself because the drawing's root declares
// only xdr and a; for the same reason a link passed in has to declare it again. Ids must differ
// within one drawing.
std::string Picture(int id, const std::string& blip, const std::string& link = "") {
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"Picture " + std::to_string(id) +
         "\">" + link + "</xdr:cNvPr><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip xmlns:r=\"" + kRNs + "\" " +
         blip +
         "/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/>"
         "</a:prstGeom></xdr:spPr></xdr:pic>";
}

// Filled by WriteDrawingTemplate. The test reuses the picture bytes for a picture it adds after
// loading.
struct DrawingTemplate {
  std::string png;    // the picture bytes
  std::string chart;  // the chart part as written
};

// Sheet "Tmpl" (values A1:B2) with a drawing of a picture with an external
// hyperlink, a linked picture, a chart (series on Tmpl and on Other) with
// user shapes holding a picture of their own, embedded data, a style and a
// colour part, and a text box holding the variable **Title; sheet "Other".
bool WriteDrawingTemplate(const std::string& path, DrawingTemplate& t) {
  t.png = PartOf(Corpus("excel", "hyperlink49.xlsx"), "xl/media/image1.png");
  t.chart = PartOf(Corpus("excel", "chart_column11.xlsx"), "xl/charts/chart1.xml");
  // The guard for everything below: PartOf gives "<missing>" for a part it does not find, and a
  // chart without the first range is not the one these edits are written for. Nothing has been
  // written to disk yet when this returns false.
  if (t.png == "<missing>" || t.chart.find("Sheet1!$A$1:$A$5") == std::string::npos) return false;
  // Changes the first occurrence only and takes it that the text is there. If it were not, find
  // would give npos and string::replace would throw out_of_range, so a corpus chart that differs
  // stops the test at once.
  auto replace = [&](const std::string& from, const std::string& to) {
    t.chart.replace(t.chart.find(from), from.size(), to);
  };
  // The three references cover the cases a copy has to tell apart: the template's name without
  // quotes, another sheet's name, and the template's name in quotes. The ranges shrink from five
  // rows to two because the sheets written below have just two.
  replace("Sheet1!$A$1:$A$5", "Tmpl!$A$1:$A$2");
  replace("Sheet1!$B$1:$B$5", "Other!$A$1:$A$2");
  replace("Sheet1!$C$1:$C$5", "'Tmpl'!$B$1:$B$2");
  // The place of each element matters. The schema fixes the order in a chart space as external
  // data, print settings, user shapes, so the data goes in before the print settings and the user
  // shapes go last.
  replace("<c:printSettings>", "<c:externalData r:id=\"rId2\"><c:autoUpdate val=\"0\"/></c:externalData><c:printSettings>");
  replace("</c:chartSpace>", "<c:userShapes r:id=\"rId1\"/></c:chartSpace>");

  // The four objects use rId1 for the embedded picture, rId2 for its hyperlink, rId3 for the
  // linked picture and rId4 for the chart. The ids are looked up in the relationships of
  // drawing1.xml, so they must match the list written for that part below.
  const std::string drawing =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr xmlns:xdr=\"") +
      kDrawingNs + "\" xmlns:a=\"" + kANs + "\">" +
      Anchor(3, 1, Picture(2, "r:embed=\"rId1\"", std::string("<a:hlinkClick xmlns:r=\"") + kRNs + "\" r:id=\"rId2\"/>")) +
      Anchor(3, 5, Picture(3, "r:link=\"rId3\"")) +
      Anchor(6, 1,
             std::string("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"4\" name=\"Chart 1\"/>"
                         "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
                         "cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"") +
                 kCNs + "\"><c:chart xmlns:c=\"" + kCNs + "\" xmlns:r=\"" + kRNs +
                 "\" r:id=\"rId4\"/></a:graphicData></a:graphic></xdr:graphicFrame>") +
      Anchor(6, 6,
             "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"5\" name=\"TextBox 4\"/><xdr:cNvSpPr "
             "txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
             "<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>**Title</a:t></a:r></a:p>"
             "</xdr:txBody></xdr:sp>") +
      "</xdr:wsDr>";
  // This picture also says rId1, but an id counts only within its own part: here it leads through
  // the relationships of drawing2.xml to image2.png, while rId1 in the sheet's drawing is
  // image1.png. A copy that mixed the two lists up would show the wrong picture.
  const std::string userShapes =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:userShapes xmlns:c=\"") + kCNs +
      "\" xmlns:a=\"" + kANs +
      "\" xmlns:cdr=\"http://schemas.openxmlformats.org/drawingml/2006/chartDrawing\"><cdr:relSizeAnchor><cdr:from>"
      "<cdr:x>0.1</cdr:x><cdr:y>0.1</cdr:y></cdr:from><cdr:to><cdr:x>0.3</cdr:x><cdr:y>0.3</cdr:y></cdr:to><cdr:pic>"
      "<cdr:nvPicPr><cdr:cNvPr id=\"2\" name=\"Logo\"/><cdr:cNvPicPr/></cdr:nvPicPr><cdr:blipFill><a:blip xmlns:r=\"" +
      kRNs +
      "\" r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></cdr:blipFill><cdr:spPr><a:prstGeom prst=\"rect\">"
      "<a:avLst/></a:prstGeom></cdr:spPr></cdr:pic></cdr:relSizeAnchor></c:userShapes>";
  // The chart's style and colour relationships have types under this address and not under the
  // usual officeDocument one, so their elements are written out by hand below.
  const std::string ms = "http://schemas.microsoft.com/office/2011/relationships/";
  // Although drawing2.xml lies among the drawings and is named like one, its type is that of chart
  // shapes. A copy must therefore take the type from its source part and cannot derive it from the
  // folder or the file name.
  const std::string types =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                  "<Default Extension=\"xlsx\" ContentType=\"") + kCt + "spreadsheetml.sheet\"/>" +
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + kCt + "spreadsheetml.sheet.main+xml\"/>" +
      "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + kCt + "spreadsheetml.styles+xml\"/>" +
      "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"" + kCt + "theme+xml\"/>" +
      "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>" +
      "<Override PartName=\"/docProps/app.xml\" ContentType=\"" + kCt + "extended-properties+xml\"/>" +
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + kCt + "spreadsheetml.worksheet+xml\"/>" +
      "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + kCt + "spreadsheetml.worksheet+xml\"/>" +
      "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"" + kCt + "drawing+xml\"/>" +
      "<Override PartName=\"/xl/drawings/drawing2.xml\" ContentType=\"" + kCt + "drawingml.chartshapes+xml\"/>" +
      "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\"" + kCt + "drawingml.chart+xml\"/>" +
      "<Override PartName=\"/xl/charts/style1.xml\" ContentType=\"application/vnd.ms-office.chartstyle+xml\"/>" +
      "<Override PartName=\"/xl/charts/colors1.xml\" ContentType=\"application/vnd.ms-office.chartcolorstyle+xml\"/>" +
      "</Types>";
  // The chain to be followed runs from sheet1 to drawing1, from there to image1 and chart1, and
  // from chart1 to drawing2, the embedded data, the style and the colours; drawing2 leads on to
  // image2. The embedded file is just a few bytes and no workbook that opens, which is enough
  // because it is carried along without being read.
  const cf::test::PartList parts = {
      {"[Content_Types].xml", types},
      {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))},
      {"xl/drawings/drawing1.xml", drawing},
      {"xl/drawings/_rels/drawing1.xml.rels",
       RelsXml(RelXml("rId1", "image", "../media/image1.png") +
               "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>"
               "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "image\" Target=\"file:///C:/pictures/linked.png\" TargetMode=\"External\"/>" +
               RelXml("rId4", "chart", "../charts/chart1.xml"))},
      {"xl/charts/chart1.xml", t.chart},
      {"xl/charts/_rels/chart1.xml.rels",
       RelsXml(RelXml("rId1", "chartUserShapes", "../drawings/drawing2.xml") +
               RelXml("rId2", "package", "../embeddings/Microsoft_Excel_Worksheet1.xlsx") +
               "<Relationship Id=\"rId3\" Type=\"" + ms + "chartStyle\" Target=\"style1.xml\"/>" +
               "<Relationship Id=\"rId4\" Type=\"" + ms + "chartColorStyle\" Target=\"colors1.xml\"/>")},
      {"xl/charts/style1.xml",
       "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" id=\"201\"/>"},
      {"xl/charts/colors1.xml",
       "<cs:colorStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" meth=\"cycle\" id=\"10\"/>"},
      {"xl/drawings/drawing2.xml", userShapes},
      {"xl/drawings/_rels/drawing2.xml.rels", RelsXml(RelXml("rId1", "image", "../media/image2.png"))},
      {"xl/media/image1.png", t.png},
      {"xl/media/image2.png", t.png},
      {"xl/embeddings/Microsoft_Excel_Worksheet1.xlsx", "PK\x03\x04 embedded"},
  };
  const std::string sheet =
      WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>3</v></c></row>"
                   "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>4</v></c></row>",
                   "<drawing r:id=\"rId1\"/>");
  const std::string other = WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>10</v></c></row><row r=\"2\"><c r=\"A2\"><v>20</v></c></row>");
  // The order of the sheets decides their part names: Tmpl becomes sheet1.xml and Other
  // sheet2.xml. The relationships and content types above count on that.
  return WriteBook(path, {{"Tmpl", sheet}, {"Other", other}}, parts);
}

// The relationships part of a saved file's part: Id -> target.
std::map<std::string, std::string> TargetsOf(const std::string& file, const std::string& part) {
  std::map<std::string, std::string> out;
  // Relationships lie in a _rels folder beside their part, so xl/charts/chart2.xml gives
  // xl/charts/_rels/chart2.xml.rels.
  const std::string name = std::filesystem::path(part).parent_path().string() + "/_rels/" +
                           std::filesystem::path(part).filename().string() + ".rels";
  const std::string text = PartOf(file, name);
  // A plain text search, good for self-closing elements with double-quoted attributes. The blank
  // after the name keeps the enclosing Relationships element from matching. When the part is
  // absent the text is "<missing>", nothing matches and the map stays empty.
  for (size_t at = text.find("<Relationship "); at != std::string::npos; at = text.find("<Relationship ", at + 1)) {
    const std::string element = text.substr(at, text.find("/>", at) - at);
    auto attribute = [&](const std::string& n) {
      // The value starts after the blank, the name, the equals sign and the quote, so name length
      // plus three characters on. For Id that is a + 5, and the length runs from there to the next
      // quote. An attribute that is absent gives an empty string.
      const size_t a = element.find(" " + n + "=\"");
      return a == std::string::npos ? std::string() : element.substr(a + n.size() + 3, element.find('"', a + n.size() + 3) - a - n.size() - 3);
    };
    out[attribute("Id")] = attribute("Target");
  }
  return out;
}

TEST(SheetCopy, ADrawingsPartsAreCopiedUnderNewNumbersAndItsChartsNameTheCopy) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("template.xlsx");
  DrawingTemplate t;
  ASSERT_TRUE(WriteDrawingTemplate(in, t));
  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  CXlsxSheetData* tmpl = book.Sheet("Tmpl");
  ASSERT_NE(tmpl, nullptr);
  ASSERT_NE(tmpl->GetDrawing(), nullptr);
  // The variable scan emptied the text box in the tree, not in the part.
  ASSERT_EQ(tmpl->GetVariables().GetCount(), 1);
  // A picture added since loading belongs to the tree as it stands.
  ShapeRecord added;
  // The picture is added to the loaded drawing after the file was read, so it exists in the tree
  // but not in the part as read. If copying started from the part's original bytes, both pages
  // would lack it.
  cf::drawingtest::Placed(added, kShapeKindPicture, u"rect", 10);
  PictureImage png;
  png.bytes.assign(t.png.begin(), t.png.end());
  png.type = FindPictureFileType(u"x.png");
  png.description = u"added.png";
  ASSERT_EQ(tmpl->GetDrawing()->AddDrawingObject(added, &png), 1);
  // Counted after the addition, so the comparison with the pages includes the added picture.
  const int shapes = tmpl->GetShapeCount();

  // Both pages are made from Tmpl, not the second from the first. The second copy thus has to find
  // numbers that are free after the first one took its own.
  ASSERT_TRUE(book.book.AddSheet(u"Page 1", 1, std::u16string_view(u"Tmpl")));
  ASSERT_TRUE(book.book.AddSheet(u"Page 2", 2, std::u16string_view(u"Tmpl")));
  CXlsxSheetData* page1 = book.Sheet("Page 1");
  CXlsxSheetData* page2 = book.Sheet("Page 2");
  ASSERT_NE(page1, nullptr);
  ASSERT_NE(page2, nullptr);
  for (CXlsxSheetData* page : {page1, page2}) {
    ASSERT_NE(page->GetDrawing(), nullptr);
    EXPECT_EQ(page->GetShapeCount(), shapes);
    // The copy's text-box variable is the copy's own text box.
    ASSERT_EQ(page->GetVariables().GetCount(), 1);
    const VarNameEntry* v = page->GetVariables().GetAt(0);
    EXPECT_EQ(v->name, u"**Title");
    ASSERT_NE(v->textBody, nullptr);
    // The variable holds a pointer to the text body it will fill. It must be one of this page's
    // shapes: if it still pointed at the template's text box, filling in a title on one page would
    // write into the template and leave the page without it.
    bool own = false;
    for (int i = 0; i < page->GetShapeCount(); ++i) own |= page->GetShape(i)->textBodyElement == v->textBody;
    EXPECT_TRUE(own);
  }
  // Rewriting a copy's chart leaves the template's as it was.
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));

  // Same Ids, targets renumbered; external targets as they were.
  const auto drawing2 = TargetsOf(out, "xl/drawings/drawing3.xml");
  const auto drawing3 = TargetsOf(out, "xl/drawings/drawing5.xml");
  // The pictures' bytes stay shared with the template.
  EXPECT_EQ(drawing2.at("rId1"), "../media/image1.png");
  EXPECT_EQ(drawing3.at("rId1"), "../media/image1.png");
  // The template brings image1 and image2, and the added picture needs at most a third part. A
  // fourth would mean that a copy had doubled picture bytes.
  EXPECT_EQ(PartOf(out, "xl/media/image4.png"), "<missing>");
  EXPECT_EQ(drawing2.at("rId2"), "https://example.com/");
  EXPECT_EQ(drawing2.at("rId3"), "file:///C:/pictures/linked.png");
  EXPECT_EQ(drawing2.at("rId4"), "../charts/chart2.xml");
  EXPECT_EQ(drawing3.at("rId4"), "../charts/chart3.xml");
  // The added picture's media came along too.
  EXPECT_EQ(drawing2.size(), 5u);
  // The chart's own parts, renumbered, with the source's content types.
  const auto chart2 = TargetsOf(out, "xl/charts/chart2.xml");
  EXPECT_EQ(chart2.at("rId1"), "../drawings/drawing4.xml");
  EXPECT_EQ(chart2.at("rId2"), "../embeddings/Microsoft_Excel_Worksheet2.xlsx");
  // Style and colours lie in the chart's own folder, so these targets have no "../". Renumbering
  // must change the number and keep the relative form the source used.
  EXPECT_EQ(chart2.at("rId3"), "style2.xml");
  EXPECT_EQ(chart2.at("rId4"), "colors2.xml");
  // The number is left open here. What matters is that the copied user shapes still reach some
  // picture through a relationship list of their own.
  EXPECT_EQ(TargetsOf(out, "xl/drawings/drawing4.xml").at("rId1").rfind("../media/image", 0), 0u);
  const std::string types = PartOf(out, "[Content_Types].xml");
  // A part without an Override falls back to the Default for its extension, which for xml is plain
  // application/xml, and a spreadsheet program would then not know it as a chart or a drawing.
  for (const char* part : {"/xl/charts/chart2.xml", "/xl/charts/style2.xml", "/xl/charts/colors2.xml",
                           "/xl/drawings/drawing3.xml", "/xl/drawings/drawing4.xml", "/xl/charts/chart3.xml"})
    EXPECT_NE(types.find(std::string("<Override PartName=\"") + part + "\""), std::string::npos) << part;
  EXPECT_NE(types.find("<Override PartName=\"/xl/charts/style2.xml\" ContentType=\"application/vnd.ms-office.chartstyle+xml\""),
            std::string::npos);

  // The copies' charts name their own sheets; Other stays; the template's
  // chart is the one it was.
  const std::string copied = PartOf(out, "xl/charts/chart2.xml");
  // Both spellings of the template's name, Tmpl and 'Tmpl', end up as 'Page 1', in quotes because
  // the new name has a blank. The reference to Other has to come through unchanged.
  EXPECT_NE(copied.find("<c:f>'Page 1'!$A$1:$A$2</c:f>"), std::string::npos) << copied;
  EXPECT_NE(copied.find("<c:f>'Page 1'!$B$1:$B$2</c:f>"), std::string::npos) << copied;
  EXPECT_NE(copied.find("<c:f>Other!$A$1:$A$2</c:f>"), std::string::npos) << copied;
  EXPECT_NE(PartOf(out, "xl/charts/chart3.xml").find("<c:f>'Page 2'!$A$1:$A$2</c:f>"), std::string::npos);
  // The whole part is compared with the input, so rewriting the copies' references in a document
  // shared with the template would be noticed here.
  EXPECT_EQ(PartOf(out, "xl/charts/chart1.xml"), PartOf(in, "xl/charts/chart1.xml"));
  // The copy's drawing is the tree as it stood: the variable's text gone.
  const std::string copiedDrawing = PartOf(out, "xl/drawings/drawing3.xml");
  // Loading takes the variable's text out of the text box. Finding **Title in the copied part
  // would mean it was made from the bytes read and not from the tree, and the mark would be seen
  // on the page.
  EXPECT_EQ(copiedDrawing.find("**Title"), std::string::npos);
  EXPECT_NE(copiedDrawing.find("added.png"), std::string::npos);

  // (The template was edited: its drawing is compared above, not here.)
  const auto checked = CheckCopies({{"-", out, "Tmpl", "Page 1"}, {"-", out, "Tmpl", "Page 2"}});
  // A drawing, three pictures, a chart, its user shapes, data, style and colours.
  EXPECT_EQ(checked.at(out), "parts 9\nparts 9\n");
  // (openpyxl cannot read a chart's c:externalData, the template's neither.)
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, false, &output)) << output;
}

// A sheet copied many times within its book: its picture's bytes are one
// part that every copy's drawing names, as a spreadsheet program shares
// them; each copy still has its own drawing.
TEST(SheetCopy, CopiesShareTheirPicturesBytes) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  OpenedBook book;
  ASSERT_TRUE(book.Open(Corpus("other", "14_images.xlsx")));
  ASSERT_GE(book.book.GetSheetCount(), 1);
  const std::u16string name = book.book.GetSheet(0)->GetName();
  constexpr int kCopies = 20;
  for (int i = 1; i <= kCopies; ++i)
    ASSERT_TRUE(book.book.AddSheet(u"Page " + cf::U16(std::to_string(i)), book.book.GetSheetCount(),
                                   std::u16string_view(name)));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  int media = 0, drawings = 0;
  for (const std::string& part : cf::test::PartNames(out)) {
    // A comparison adds 0 or 1. Relationship parts are not counted as drawings, because their path
    // goes on with _rels/ where the prefix below has drawing.
    media += part.rfind("xl/media/", 0) == 0;
    drawings += part.rfind("xl/drawings/drawing", 0) == 0;
  }
  EXPECT_EQ(media, 1);
  // One drawing for the sheet copied and one for each of the 20 copies, 21 in all, against a
  // single media part.
  EXPECT_EQ(drawings, kCopies + 1);
  // Starts at 2 because drawing1.xml is that of the source sheet; the copies have drawing2 to
  // drawing21.
  for (int d = 2; d <= kCopies + 1; ++d) {
    const auto targets = TargetsOf(out, "xl/drawings/drawing" + std::to_string(d) + ".xml");
    // With an empty map the loop below would have nothing to compare and would pass, so a drawing
    // that lost its relationships has to be caught first.
    ASSERT_FALSE(targets.empty()) << d;
    for (const auto& [id, target] : targets) EXPECT_EQ(target, "../media/image1.jpg") << d << " " << id;
  }
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

// ------------------------------------------------------------ The sheet's other parts

std::string TypesXml(const std::string& overrides) {
  // The content types for a book of two worksheets, with the caller's overrides put in before the
  // end. Both sheets are named here, so a book that uses this text has to have two. VML drawings
  // need no override, their extension has a default.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"") +
         kCt + "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" + kCt +
         "spreadsheetml.styles+xml\"/><Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"" + kCt +
         "theme+xml\"/><Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/><Override "
         "PartName=\"/docProps/app.xml\" ContentType=\"" +
         kCt + "extended-properties+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + kCt +
         "spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + kCt +
         "spreadsheetml.worksheet+xml\"/>" + overrides + "</Types>";
}

// Used to write the template and also to search the saved book, so the search depends on the saved
// text having the same attributes in the same order.
std::string Override(const std::string& part, const std::string& type) {
  return "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
}

TEST(SheetCopy, EveryPartComesWithItsOwnPartsAndWhatWasNotCopiedLeavesNoId) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("template.xlsx");
  const std::string png = PartOf(Corpus("excel", "hyperlink49.xlsx"), "xl/media/image1.png");
  // The shape's fill names a picture by rId1, which belongs to the VML drawing's own relationships
  // and not to the sheet's. Row 0 and column 0 tie the note's shape to the comment on A1 written
  // below.
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\">"
      "<v:fill o:relid=\"rId1\" type=\"frame\"/><x:ClientData ObjectType=\"Note\"><x:Row>0</x:Row><x:Column>0</x:Column>"
      "</x:ClientData></v:shape></xml>";
  // The table is bound to a query: each column's queryTableFieldId has to meet a field with that
  // id in the query table part, here 1 for Item and 2 for Amount. That part hangs on the table and
  // not on the sheet, so a copy has to follow relationships one level further down.
  const std::string table =
      std::string("<table xmlns=\"") + cf::test::kMainNs +
      "\" id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B3\" tableType=\"queryTable\"><autoFilter "
      "ref=\"A1:B3\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\" queryTableFieldId=\"1\"/>"
      "<tableColumn id=\"2\" name=\"Amount\" queryTableFieldId=\"2\"/></tableColumns><tableStyleInfo "
      "name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
      "showColumnStripes=\"0\"/></table>";
  const std::string queryTable = std::string("<queryTable xmlns=\"") + cf::test::kMainNs +
                                 "\" name=\"ExternalData_1\" connectionId=\"1\" autoFormatId=\"16\" "
                                 "applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" "
                                 "applyPatternFormats=\"0\" applyAlignmentFormats=\"0\" "
                                 "applyWidthHeightFormats=\"0\"><queryTableRefresh nextId=\"3\"><queryTableFields "
                                 "count=\"2\"><queryTableField id=\"1\" name=\"Item\" tableColumnId=\"1\"/>"
                                 "<queryTableField id=\"2\" name=\"Amount\" tableColumnId=\"2\"/></queryTableFields>"
                                 "</queryTableRefresh></queryTable>";
  const std::string comments = std::string("<comments xmlns=\"") + cf::test::kMainNs +
                               "\"><authors><author>A</author></authors><commentList><comment ref=\"A1\" "
                               "authorId=\"0\"><text><r><t>Note</t></r></text></comment></commentList></comments>";
  const std::string controlType = "application/vnd.ms-excel.controlproperties+xml";
  const std::string printerType = std::string(kCt) + "spreadsheetml.printerSettings";
  // The sheet has nine relationships, but four of them lead to parts that are not in this list:
  // rId4 (a second table), rId5 (a pivot table), rId8 (a second VML drawing) and rId9 (a
  // background picture). Those are the ones the copy has to leave behind, together with the
  // elements that name them.
  const cf::test::PartList parts = {
      {"[Content_Types].xml",
       TypesXml(Override("/xl/tables/table1.xml", std::string(kCt) + "spreadsheetml.table+xml") +
                Override("/xl/queryTables/queryTable1.xml", std::string(kCt) + "spreadsheetml.queryTable+xml") +
                Override("/xl/comments1.xml", std::string(kCt) + "spreadsheetml.comments+xml") +
                Override("/xl/ctrlProps/ctrlProp1.xml", controlType) +
                Override("/xl/printerSettings/printerSettings1.bin", printerType))},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       RelsXml(RelXml("rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml") +
               RelXml("rId2", "comments", "../comments1.xml") + RelXml("rId3", "table", "../tables/table1.xml") +
               RelXml("rId4", "table", "../tables/table2.xml") +
               RelXml("rId5", "pivotTable", "../pivotTables/pivotTable1.xml") +
               RelXml("rId6", "printerSettings", "../printerSettings/printerSettings1.bin") +
               RelXml("rId7", "ctrlProp", "../ctrlProps/ctrlProp1.xml") +
               RelXml("rId8", "vmlDrawing", "../drawings/vmlDrawing2.vml") +
               RelXml("rId9", "image", "../media/missing.png"))},
      {"xl/drawings/vmlDrawing1.vml", vml},
      {"xl/drawings/_rels/vmlDrawing1.vml.rels", RelsXml(RelXml("rId1", "image", "../media/image1.png"))},
      {"xl/media/image1.png", png},
      {"xl/comments1.xml", comments},
      {"xl/tables/table1.xml", table},
      {"xl/tables/_rels/table1.xml.rels", RelsXml(RelXml("rId1", "queryTable", "../queryTables/queryTable1.xml"))},
      {"xl/queryTables/queryTable1.xml", queryTable},
      {"xl/ctrlProps/ctrlProp1.xml",
       "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" objectType=\"CheckBox\"/>"},
      {"xl/printerSettings/printerSettings1.bin", "\x01\x02printer"},
  };
  // Six of the nine ids are named by elements here. The comments, the pivot table and the control
  // properties, rId2, rId5 and rId7, are reached through the relationships alone, so a copy that
  // went by the sheet's elements would lose the comments and the control.
  const std::string tmpl =
      WorksheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                   "<is><t>Amount</t></is></c></row><row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><v>2</v></c></row>",
                   "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                   "footer=\"0.3\"/><pageSetup paperSize=\"9\" orientation=\"portrait\" r:id=\"rId6\"/>"
                   "<legacyDrawing r:id=\"rId1\"/><legacyDrawingHF r:id=\"rId8\"/><picture r:id=\"rId9\"/>"
                   "<tableParts count=\"2\"><tablePart r:id=\"rId3\"/><tablePart r:id=\"rId4\"/></tableParts>");
  ASSERT_TRUE(WriteBook(in, {{"Tmpl", tmpl}, {"Other", WorksheetXml("")}}, parts));

  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  ASSERT_TRUE(book.book.AddSheet(u"Page", -1, std::u16string_view(u"Tmpl")));
  CXlsxSheetData* page = book.Sheet("Page");
  ASSERT_NE(page, nullptr);
  std::vector<uint8_t> bytes;
  // Asked before anything is saved, so the copy must have its printer settings in the open book
  // already and not get them at saving.
  ASSERT_EQ(page->GetPrinterSettings(bytes), 1);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\x01\x02printer");
  // What a report does with its template: the page stays alone.
  ASSERT_TRUE(book.book.DeleteSheets(0, 1));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));

  // Deleting sheets does not close the gaps in the numbering: the page stays sheet3.xml and its
  // parts keep the number 2.
  const std::string sheet = PartOf(out, "xl/worksheets/sheet3.xml");
  EXPECT_NE(sheet.find("<legacyDrawing r:id=\"rId1\"/>"), std::string::npos) << sheet;
  // The second table's part does not exist, so its tablePart goes and the count drops from 2 to 1.
  // A count left at 2 would contradict the list.
  EXPECT_NE(sheet.find("<tableParts count=\"1\"><tablePart r:id=\"rId3\"/></tableParts>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("r:id=\"rId6\""), std::string::npos) << sheet;
  // An element naming an id that has no relationship makes a spreadsheet program report the file
  // as damaged, so the header's drawing and the background picture must go along with rId8 and
  // rId9.
  EXPECT_EQ(sheet.find("legacyDrawingHF"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("<picture"), std::string::npos) << sheet;
  const auto targets = TargetsOf(out, "xl/worksheets/sheet3.xml");
  // The whole map is compared, so a relationship that should have been dropped fails the test as
  // much as one that is lost. The ids kept are those of the source, gaps included, which is why
  // the elements in the copied sheet need no new ids.
  const std::map<std::string, std::string> expected = {
      {"rId1", "../drawings/vmlDrawing2.vml"}, {"rId2", "../comments2.xml"},
      {"rId3", "../tables/table2.xml"},        {"rId6", "../printerSettings/printerSettings2.bin"},
      {"rId7", "../ctrlProps/ctrlProp2.xml"}};
  EXPECT_EQ(targets, expected);
  // Each copy with the content type of its source and with its own parts.
  const std::string types = PartOf(out, "[Content_Types].xml");
  for (const auto& [part, type] : std::vector<std::pair<std::string, std::string>>{
           {"/xl/comments2.xml", std::string(kCt) + "spreadsheetml.comments+xml"},
           {"/xl/tables/table2.xml", std::string(kCt) + "spreadsheetml.table+xml"},
           {"/xl/queryTables/queryTable2.xml", std::string(kCt) + "spreadsheetml.queryTable+xml"},
           {"/xl/ctrlProps/ctrlProp2.xml", controlType},
           {"/xl/printerSettings/printerSettings2.bin", printerType}})
    EXPECT_NE(types.find(Override(part, type)), std::string::npos) << part;
  EXPECT_EQ(TargetsOf(out, "xl/tables/table2.xml").at("rId1"), "../queryTables/queryTable2.xml");
  // The picture of the copy's VML drawing is the template's.
  EXPECT_EQ(TargetsOf(out, "xl/drawings/vmlDrawing2.vml").at("rId1"), "../media/image1.png");
  const std::string copiedTable = PartOf(out, "xl/tables/table2.xml");
  // Table names must be unique within a workbook, and Sales was still taken when the copy was
  // made. The new name adds 2, which is also the number of the copied table's part, and a counter
  // starting at 1. The later deletion of the template does not give the old name back.
  EXPECT_NE(copiedTable.find("displayName=\"Sales_2_1\""), std::string::npos) << copiedTable;
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

// ------------------------------------------------------------ Formulas of the copy

std::string TableXml(int id, const std::string& name, const std::string& ref) {
  // The id is passed in and need not agree with the number in the part's name. The columns are
  // fixed as Item and Amount, so the sheet's first row has to hold those two texts in the table's
  // header cells.
  return std::string("<table xmlns=\"") + cf::test::kMainNs + "\" id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\" displayName=\"" + name + "\" ref=\"" + ref + "\" totalsRowShown=\"0\"><autoFilter ref=\"" + ref +
         "\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/><tableColumn id=\"2\" "
         "name=\"Amount\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" "
         "showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";
}

// The formula goes in as XML text without escaping, so it must have no bare ampersand or less-than
// sign. The stored result is 0, which means that a result such as 12 read back later can come only
// from a recalculation.
std::string FormulaCell(const std::string& ref, const std::string& formula) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>0</v></c>";
}

TEST(SheetCopy, FormulasNamingTheTemplateOrItsTablesNameTheCopy) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("formulas.xlsx");
  // The row is left open so that Tmpl can add its formulas in C1 and D1 before closing it, while
  // Other closes it at once.
  const std::string header =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Amount"
      "</t></is></c>";
  // The five formulas stand for the cases: C1 names the template plainly, D2 names it in quotes,
  // D1 names its table, C2 names another sheet, and C3 has a table's name inside a string, which
  // is text and must not be touched.
  const std::string tmpl = WorksheetXml(
      header + FormulaCell("C1", "Tmpl!B2+B3") + FormulaCell("D1", "SUM(Sales[Amount])") + "</row>" +
          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B2\"><v>5</v></c>" +
          FormulaCell("C2", "Other!A2*2") + FormulaCell("D2", "'Tmpl'!B2") + "</row>" +
          "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>b</t></is></c><c r=\"B3\"><v>7</v></c>" +
          FormulaCell("C3", "LEN(\"Sales[x]\")") + "</row>",
      "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>");
  // The name the copy's table would take first is that of a table on Other.
  const std::string other = WorksheetXml(header + "</row><row r=\"2\"><c r=\"A2\"><v>21</v></c><c r=\"B2\"><v>1</v></c></row>",
                                         "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>");
  // Part numbers and table ids run crosswise: table1.xml has id 2 and table2.xml has id 1. By
  // either count the next number is 3, so the first name to try for the copy is Sales_3_1. Other
  // already has it, and the counter has to go on to Sales_3_2.
  const cf::test::PartList parts = {
      {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "table", "../tables/table1.xml"))},
      {"xl/worksheets/_rels/sheet2.xml.rels", RelsXml(RelXml("rId1", "table", "../tables/table2.xml"))},
      {"xl/tables/table1.xml", TableXml(2, "Sales", "A1:B3")},
      {"xl/tables/table2.xml", TableXml(1, "Sales_3_1", "A1:B2")},
  };
  ASSERT_TRUE(WriteBook(in, {{"Tmpl", tmpl}, {"Other", other}}, parts));

  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  ASSERT_TRUE(book.book.AddSheet(u"Page", 1, std::u16string_view(u"Tmpl")));
  CXlsxSheetData* page = book.Sheet("Page");
  ASSERT_NE(page, nullptr);
  // A value of the copy changes: what names the copy follows, the template not.
  CT_c* b2 = page->GetRow(1, 1)->GetCell(1, 1);
  ASSERT_NE(b2, nullptr);
  b2->CreateValue(1)->SetText(u"100");
  // The value was set directly in the tree, so the worksheet is marked as changed by hand for the
  // save to take it up.
  page->GetWorksheet()->SetDirty();
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));

  // The copy was put in second place among the sheets, yet its part is sheet3.xml: the part number
  // follows what is free and not the position.
  const std::string sheet = PartOf(out, "xl/worksheets/sheet3.xml");
  // The quotes of 'Tmpl'!B2 are gone in Page!B2 because the new name needs none. The string in LEN
  // comes through as it was, brackets included.
  for (const char* f : {"<f>Page!B2+B3</f>", "<f>SUM(Sales_3_2[Amount])</f>", "<f>Other!A2*2</f>", "<f>Page!B2</f>",
                        "<f>LEN(\"Sales[x]\")</f>"})
    EXPECT_NE(sheet.find(f), std::string::npos) << f << "\n" << sheet;
  // The template's own formula has to go on naming its own table; a rename carried out in shared
  // nodes would show here.
  EXPECT_NE(PartOf(out, "xl/worksheets/sheet1.xml").find("<f>SUM(Sales[Amount])</f>"), std::string::npos);
  EXPECT_NE(PartOf(out, "xl/tables/table3.xml").find("displayName=\"Sales_3_2\""), std::string::npos);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;

  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets({out}, scratch.Path(), sheets, &message), message);
  // Item,Amount,Tmpl!B2+B3,SUM(table) / a,5,Other!A2*2,Tmpl!B2 / b,7,LEN
  EXPECT_EQ(sheets[out]["Tmpl"], "Item,Amount,12,12\na,5,42,5\nb,7,8,\n");
  EXPECT_EQ(sheets[out]["Page"], "Item,Amount,107,107\na,100,42,100\nb,7,8,\n");
}

TEST(SheetCopy, ACopyIsMadeFromTheTemplateAsItStandsNotAsItWasRead) {
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("tree.xlsx");
  ASSERT_TRUE(WriteBook(in, {{"Tmpl", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  CXlsxSheetData* tmpl = book.Sheet("Tmpl");
  ASSERT_NE(tmpl, nullptr);
  std::string before;
  // The part's document is written to text before the edit, to be held against the same text after
  // the copy.
  ASSERT_EQ(tmpl->GetPart()->GetDocument().Save(before), S_OK);
  // A value put after loading: the tree has it, the part not yet.
  tmpl->GetRow(1, 1)->GetCell(1, 1)->CreateValue(1)->SetText(u"42");
  tmpl->GetWorksheet()->SetDirty();
  ASSERT_TRUE(book.book.AddSheet(u"Copy", -1, std::u16string_view(u"Tmpl")));
  CXlsxSheetData* copy = book.Sheet("Copy");
  ASSERT_NE(copy, nullptr);
  SheetCellView view;
  std::string scratchText;
  // (Whole numbers may be held directly, without a value text.)
  const auto number = [&](int32_t col, int32_t row) {
    if (!copy->GetWorksheet()->m_sheetData->GetCellView(col, row, view, scratchText)) return std::string("<none>");
    return view.direct ? std::to_string(view.directValue) : std::string(view.value);
  };
  // B2 was never in the part and proves that the copy comes from the tree; A1 was only read and
  // proves that the rest came too.
  EXPECT_EQ(number(1, 1), "42");
  EXPECT_EQ(number(0, 0), "1");
  // Copying wrote nothing into the template's part.
  std::string after;
  ASSERT_EQ(tmpl->GetPart()->GetDocument().Save(after), S_OK);
  EXPECT_EQ(after, before);
}

// A template holding a comment, a CDATA section or a processing
// instruction gives a copy that keeps it; a "!" or "?" elsewhere (a formula
// naming a sheet, a question in a text) is no such markup.
TEST(SheetCopy, CommentsCDataAndProcessingInstructionsComeWithTheCopy) {
  // Each case has this formula as well, so the test shows that sheet names are still rewritten
  // when the sheet holds unusual markup and that the copy does not fall back to taking the text
  // over unchanged.
  const std::string row1 = "<row r=\"1\"><c r=\"A1\"><f>Tmpl!A3</f><v>0</v></c></row>";
  const auto text = [](const std::string& t) {
    return "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + t + "</t></is></c></row>";
  };
  // The rows go inside the sheet data and the second text goes behind it; the third is what the
  // copy must hold. The CDATA section survives as content and not as spelling: a<b comes out as
  // a&lt;b, the same text to a reader of XML. The last case has the marks only in escaped text,
  // which must stay text.
  const struct {
    std::string rows, after, kept;
  } cases[] = {
      {row1, "<!-- a note -->", "<!-- a note -->"},
      {row1 + text("<![CDATA[a<b]]>"), "", "a&lt;b"},
      {row1, "<?page break?>", "<?page break?>"},
      {row1 + text("Why?! &lt;!-- &lt;?"), "", "Why?! &lt;!-- &lt;?"},
  };
  // Each case has a scratch directory of its own, so the same file names can be used again without
  // one case reading what another left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows + c.after);
    cf::test::ScratchDir scratch;
    const std::string in = scratch.File("markup.xlsx");
    const std::string out = scratch.File("copied.xlsx");
    ASSERT_TRUE(WriteBook(in, {{"Tmpl", WorksheetXml(c.rows, c.after)}}));
    OpenedBook book;
    ASSERT_TRUE(book.Open(in));
    ASSERT_TRUE(book.book.AddSheet(u"Copy", -1, std::u16string_view(u"Tmpl")));
    ASSERT_TRUE(book.SaveTo(out));
    const std::string copy = PartOf(out, "xl/worksheets/sheet2.xml");
    EXPECT_NE(copy.find(c.kept), std::string::npos) << copy;
    EXPECT_NE(copy.find("<f>Copy!A3</f>"), std::string::npos) << copy;
  }
}

// ------------------------------------------------------------ Printer settings

std::string BytesOf(const CXlsxSheetData& sheet) {
  std::vector<uint8_t> bytes;
  return sheet.GetPrinterSettings(bytes) ? std::string(bytes.begin(), bytes.end()) : std::string("<none>");
}

TEST(SheetCopy, PrinterSettingsAreMadeOnceAndThenReplaced) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("plain.xlsx");
  ASSERT_TRUE(WriteBook(in, {{"Sheet1", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  CXlsxSheetData* sheet = book.Sheet("Sheet1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(BytesOf(*sheet), "<none>");
  // A null pointer with a length and a negative length are both refused with 0. The page setup is
  // looked at afterwards because a refused call must not leave a half-made element behind.
  EXPECT_EQ(sheet->SetPrinterSettings(nullptr, 4), 0);
  EXPECT_EQ(sheet->SetPrinterSettings("abcd", -1), 0);
  EXPECT_EQ(sheet->GetWorksheet()->m_pageSetup, nullptr);

  // Page setup, relationships, relationship and part are made.
  ASSERT_EQ(sheet->SetPrinterSettings("DEVMODE1", 8), 1);
  ASSERT_NE(sheet->GetWorksheet()->m_pageSetup, nullptr);
  EXPECT_EQ(BytesOf(*sheet), "DEVMODE1");
  // Counted after the first call has made its part. An unchanged count after the second call shows
  // that the bytes were replaced in place and that no unused part is left in the package.
  const size_t parts = book.zip.GetCount();
  // A second call replaces the bytes of the same part.
  ASSERT_EQ(sheet->SetPrinterSettings("DEVMODE-2", 9), 1);
  EXPECT_EQ(book.zip.GetCount(), parts);
  // The bytes handed out are a copy.
  std::vector<uint8_t> bytes;
  ASSERT_EQ(sheet->GetPrinterSettings(bytes), 1);
  // Were the caller given the part's own buffer, this change would show up in the next read.
  bytes[0] = 'X';
  EXPECT_EQ(BytesOf(*sheet), "DEVMODE-2");

  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(PartOf(out, "xl/printerSettings/printerSettings1.bin"), "DEVMODE-2");
  const std::string sheetXml = PartOf(out, "xl/worksheets/sheet1.xml");
  // The sheet had no page setup, so one was made with these starting values. The id is rId1
  // because the sheet had no relationships before.
  EXPECT_NE(sheetXml.find("<pageSetup paperSize=\"9\" scale=\"100\" orientation=\"portrait\" r:id=\"rId1\"/>"),
            std::string::npos)
      << sheetXml;
  EXPECT_EQ(TargetsOf(out, "xl/worksheets/sheet1.xml").at("rId1"), "../printerSettings/printerSettings1.bin");
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(SheetCopy, PrinterSettingsLeaveTheVbaProjectsDefaultAlone) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  OpenedBook book;
  // A macro book has its VBA project in a .bin part and declares that type as the default for the
  // extension. Printer settings are .bin as well, so their type has to go into an Override;
  // changing the default would give the VBA project the wrong type.
  ASSERT_TRUE(book.Open(Corpus("excel", "button07.xlsm")));
  CXlsxSheetData* sheet = book.book.GetSheet(0);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->SetPrinterSettings("DEVMODE", 7), 1);
  const std::string out = scratch.File("out.xlsm");
  ASSERT_TRUE(book.SaveTo(out));
  const std::string types = PartOf(out, "[Content_Types].xml");
  EXPECT_NE(types.find("<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"),
            std::string::npos)
      << types;
  EXPECT_NE(types.find(Override("/xl/printerSettings/printerSettings1.bin",
                                std::string(kCt) + "spreadsheetml.printerSettings")),
            std::string::npos)
      << types;
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(SheetCopy, APageSetupNamingNoRelationshipGivesNoPrinterSettings) {
  cf::test::ScratchDir scratch;
  const std::string in = scratch.File("broken.xlsx");
  // Two broken chains: Sheet1 names an id but has no relationships at all, and Sheet2 has the
  // relationship but its target is not in the package. Both books' parts are read without an
  // error, and the lack shows only when the settings are asked for.
  ASSERT_TRUE(WriteBook(in, {{"Sheet1", WorksheetXml("", "<pageSetup paperSize=\"9\" r:id=\"rId7\"/>")},
                             {"Sheet2", WorksheetXml("", "<pageSetup paperSize=\"9\" r:id=\"rId1\"/>")}},
                        {{"xl/worksheets/_rels/sheet2.xml.rels",
                          RelsXml(RelXml("rId1", "printerSettings", "../printerSettings/printerSettings1.bin"))}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(in));
  for (const char* name : {"Sheet1", "Sheet2"}) {
    SCOPED_TRACE(name);
    CXlsxSheetData* sheet = book.Sheet(name);
    ASSERT_NE(sheet, nullptr);
    // Starts with a byte in it, so the check below shows that a failed read empties the vector. A
    // caller that ignores the result then does not go on with old bytes.
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(sheet->GetPrinterSettings(bytes), 0);
    EXPECT_TRUE(bytes.empty());
    // Bytes for a part the page setup names but the package lacks.
    EXPECT_EQ(sheet->SetPrinterSettings("x", 1), 0);
  }
}
}  // namespace
