// The xlsx-text tool as a user runs it: a workbook holding every row of the
// display-text table prints those texts; LibreOffice's "as shown" texts of
// the same workbook, and of every corpus workbook, agree with the tool's
// where it is a fair judge; one sheet by name; a cell whose format cannot be
// read shows the General form and says so; missing files, folders and
// files that are no workbook are refused with their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/render/format/format_cases.h"
#include "tests/support/test_support.h"

#ifdef CELLFORGE_TEXT_TOOL

namespace {

using cf::test::Quote;
using cf::test::WorksheetXml;

// What one run of the tool leaves behind: the status RunCommand gave, and both output streams
// whole and apart from each other.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// The arguments go into the shell command as they stand, so a caller quotes each path itself and
// can also pass several arguments, or none. Every run in the same folder overwrites the same two
// output files, so they are read before returning.
ToolRun TextTool(const std::string& arguments, const cf::test::ScratchDir& dir) {
  ToolRun run;
  const std::string outFile = dir.File("stdout.txt"), errFile = dir.File("stderr.txt");
  run.status = cf::test::RunCommand("(" + Quote(CELLFORGE_TEXT_TOOL) + " " + arguments + " > " + Quote(outFile) +
                                    " 2> " + Quote(errFile) + ")");
  // Binary mode keeps line ends as the tool wrote them. A file that cannot be opened reads as an
  // empty text.
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  run.out = read(outFile);
  run.err = read(errFile);
  return run;
}

// The lines "SHEET<TAB>REF<TAB>text" by "SHEET!REF".
std::map<std::string, std::string> Cells(const std::string& out) {
  std::map<std::string, std::string> cells;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first two TABs divide the line; later ones stay in the text. For
    // "Other<TAB>C2<TAB>42", a is 5 and b is 8, which gives the key "Other!C2" and the text "42".
    const size_t a = line.find('\t');
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) {
      // A line with fewer than two TABs is kept under a marked key instead of being dropped, so
      // that the count of cells in the table test and the prefix check in the corpus test notice
      // it.
      cells["!! " + line] = "";
      continue;
    }
    cells[line.substr(0, a) + "!" + line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return cells;
}

// Escapes text for element content and for attributes in double quotes; the quote matters because
// format codes often hold it and stand in formatCode="...". Working byte by byte is sound here, as
// no byte of a multi-byte UTF-8 character equals one of the four.
std::string Xml(std::u16string_view text) {
  std::string out;
  for (char c : cf::U8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Seventeen significant digits bring a double back exactly when it is read again; 0.1 becomes
// "0.10000000000000001". The longest such text has 24 characters, well within the buffer.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A styles part with one number format (164 on) and one cell format (1 on)
// for each code.
std::string StylesXml(const std::vector<std::u16string_view>& codes, const std::string& extraXfs = "") {
  std::string formats, xfs;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Code i gets number format 164 + i and cell format i + 1, since cell format 0 is the plain
    // one written first in cellXfs. The first code is thus number format 164, used by a cell as
    // s="1".
    const std::string id = std::to_string(164 + i);
    formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + Xml(codes[i]) + "\"/>";
    xfs += "<xf numFmtId=\"" + id + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
  }
  // The extra cell formats follow those of the codes, so the first of them has the index
  // codes.size() + 1.
  xfs += extraXfs;
  // Counts the plain cell format, one for each code and each "<xf " in the extra text: one code
  // and three extras make 5.
  size_t xfCount = codes.size() + 1;
  for (size_t at = extraXfs.find("<xf "); at != std::string::npos; at = extraXfs.find("<xf ", at + 1)) ++xfCount;
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"") +
         cf::test::kMainNs + "\"><numFmts count=\"" + std::to_string(codes.size()) + "\">" + formats +
         "</numFmts><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
         "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
         "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
         "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"" +
         std::to_string(xfCount) + "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" + xfs +
         "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// A cell of column A holding a number or an inline text.
std::string CellXml(int row, int style, bool isText, double number, std::u16string_view text) {
  const std::string ref = "A" + std::to_string(row);
  const std::string s = " s=\"" + std::to_string(style) + "\"";
  // Only one of the two values is used, by isText. The space attribute keeps blanks at the ends of
  // a text, which could otherwise be lost in reading.
  if (isText)
    return "<c r=\"" + ref + "\"" + s + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + Xml(text) +
           "</t></is></c>";
  return "<c r=\"" + ref + "\"" + s + "><v>" + Number(number) + "</v></c>";
}

// Every row of the table in column A of sheet "Table", one format each;
// sheet "Other" holds one cell.
bool WriteTableBook(const std::string& path) {
  const std::vector<cf::test::FormatCase>& cases = cf::test::FormatCases();
  std::vector<std::u16string_view> codes;
  std::string rows;
  // Case i stands in row i + 1 with cell format i + 1. RowKey counts rows the same way and
  // StylesXml the cell formats, so the three must change together.
  for (size_t i = 0; i < cases.size(); ++i) {
    const cf::test::FormatCase& c = cases[i];
    codes.push_back(c.code);
    const int row = static_cast<int>(i) + 1;
    rows += "<row r=\"" + std::to_string(row) + "\">" +
            CellXml(row, static_cast<int>(i) + 1, c.isText, c.number, c.text) + "</row>";
  }
  // The only cell is C2, with nothing in row 1 or to its left, so the reference printed has to be
  // the cell's own and not a running count.
  const std::string other = WorksheetXml("<row r=\"2\"><c r=\"C2\"><v>42</v></c></row>");
  return cf::test::WriteBook(path, {{"Table", WorksheetXml(rows)}, {"Other", other}},
                             {{"xl/styles.xml", StylesXml(codes)}});
}

std::string RowKey(size_t i) { return "Table!A" + std::to_string(i + 1); }

std::string Describe(const cf::test::FormatCase& c) {
  return cf::U8(c.code) + " with " + (c.isText ? cf::U8(c.text) : Number(c.number));
}

// ------------------------------------------------------------ LibreOffice

// The cells of each sheet of each file as LibreOffice shows them ("as
// shown" CSV, TAB-separated): file -> "SHEET!REF" -> text. kNoLibreOffice
// or kFailed, with the reason, when LibreOffice is missing or the
// conversion fails.
cf::test::Conversion LibreOfficeShown(const std::vector<std::string>& files, const cf::test::ScratchDir& dir,
                                      std::map<std::string, std::map<std::string, std::string>>& out,
                                      std::string& message) {
  namespace fs = std::filesystem;
  // Any answer but kDone is passed on as kNoLibreOffice, with the reason already in message.
  if (cf::test::LibreOfficeMissing(&message) != cf::test::Conversion::kDone)
    return cf::test::Conversion::kNoLibreOffice;
  const fs::path outDir = fs::path(dir.Path()) / "lo-shown";
  fs::create_directories(outDir);
  // A profile inside the scratch folder keeps this run apart from any other LibreOffice of the
  // same user. In the filter options 9 is the TAB between fields and 34 the double quote around
  // them, which the parser below relies on; the final -1 writes each sheet to a file of its own,
  // named STEM-SHEET.csv.
  std::string command = "soffice -env:UserInstallation=file://" + dir.File("lo-profile") +
                        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true,"
                        "false,false,-1' --outdir " +
                        Quote(outDir.string());
  // All workbooks go into one command, so LibreOffice starts only once.
  for (const std::string& f : files) command += " " + Quote(f);
  std::string output;
  if (cf::test::RunCommand(command, &output) != 0) {
    message = output;
    return cf::test::Conversion::kFailed;
  }
  // Turns a column index from 0 into letters. There is no zero digit, hence the n - 1 in each
  // step: 25 gives "Z"; 26 becomes 27, yields "A", leaves 1 and yields another "A", so "AA".
  const auto column = [](size_t n) {
    std::string letters;
    for (++n; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
  };
  for (const std::string& f : files) {
    const std::string stem = fs::path(f).stem().string();
    for (const auto& entry : fs::directory_iterator(outDir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(stem + "-", 0) != 0 || entry.path().extension() != ".csv") continue;
      // The 5 is the hyphen plus ".csv": "table-Other.csv" has 15 characters and a stem of 5,
      // which leaves 5 for "Other".
      const std::string sheet = name.substr(stem.size() + 1, name.size() - stem.size() - 5);
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // Fields: TAB-separated, quoted when they hold a quote, TAB or line break.
      const std::string csv = text.str();
      size_t row = 0, col = 0;
      std::string field;
      bool quoted = false;
      // Runs one step past the end, where a line break is supplied, so that the last field is
      // stored even when the file does not end in one.
      for (size_t i = 0; i <= csv.size(); ++i) {
        const char c = i < csv.size() ? csv[i] : '\n';
        if (quoted) {
          // Inside quotes a doubled quote stands for one, so both characters are consumed here.
          // This must be tested before the single quote that closes the field.
          if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            ++i;
          } else if (c == '"') {
            quoted = false;
          } else {
            field += c;
          }
        } else if (c == '"' && field.empty()) {
          // A quote opens a quoted field only at the field's start; further on it is ordinary
          // text.
          quoted = true;
        } else if (c == '\t' || c == '\n') {
          // Empty fields get no entry, so a missing key can mean an empty text as well as no cell.
          // Both tests that use this map have to allow for that.
          if (!field.empty()) out[f][sheet + "!" + column(col) + std::to_string(row + 1)] = field;
          field.clear();
          ++col;
          if (c == '\n') {
            ++row;
            col = 0;
          }
        } else if (c != '\r') {
          // A carriage return is dropped outside quotes only; within them it belongs to the text.
          field += c;
        }
      }
    }
  }
  return cf::test::Conversion::kDone;
}

// ------------------------------------------------------------ The table

class XlsxText : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so workbooks and captured output of one
  // test are not seen by another.
  cf::test::ScratchDir dir;
};

TEST_F(XlsxText, PrintsEveryRowOfTheTable) {
  const std::string book = dir.File("table.xlsx");
  ASSERT_TRUE(WriteTableBook(book));
  const ToolRun run = TextTool(Quote(book), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // The tool reports a format it cannot read on stderr while still exiting with 0, so an empty
  // stderr shows that it could read every format of the table.
  EXPECT_EQ(run.err, "");
  const std::map<std::string, std::string> cells = Cells(run.out);
  const std::vector<cf::test::FormatCase>& cases = cf::test::FormatCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(Describe(cases[i]));
    const auto found = cells.find(RowKey(i));
    ASSERT_NE(found, cells.end());
    EXPECT_EQ(found->second, cf::U8(cases[i].shown));
  }
  EXPECT_EQ(cells.at("Other!C2"), "42");
  // The one extra is Other!C2. The count also catches cells nobody wrote and lines that Cells
  // could not split.
  EXPECT_EQ(cells.size(), cases.size() + 1);

  // One sheet by its name.
  const ToolRun other = TextTool(Quote(book) + " Other", dir);
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, "Other\tC2\t42\n");
}

TEST_F(XlsxText, LibreOfficeShowsTheTableRowsAlike) {
  const std::string book = dir.File("shown.xlsx");
  ASSERT_TRUE(WriteTableBook(book));
  std::map<std::string, std::map<std::string, std::string>> shown;
  std::string message;
  CF_REQUIRE_CONVERTED(LibreOfficeShown({book}, dir, shown, message), message);
  const std::map<std::string, std::string>& cells = shown[book];
  // Without this check, rows whose expected text is empty would pass although nothing was
  // converted.
  ASSERT_FALSE(cells.empty()) << "LibreOffice wrote no cells";
  const std::vector<cf::test::FormatCase>& cases = cf::test::FormatCases();
  int judged = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].libreOffice) continue;
    ++judged;
    SCOPED_TRACE(Describe(cases[i]));
    const auto found = cells.find(RowKey(i));
    // LibreOfficeShown stores no empty texts, so a missing cell is compared as an empty one.
    EXPECT_EQ(found == cells.end() ? std::string() : found->second, cf::U8(cases[i].shown));
  }
  // Keeps the test from passing with hardly any row marked for comparison.
  EXPECT_GT(judged, 100);
}

// ------------------------------------------------------------ Formats that cannot be read

TEST_F(XlsxText, AFormatThatCannotBeReadShowsTheGeneralForm) {
  // Cell format 2 names a number format the book does not have (200), 4
  // one without a code in the built-in table (27); C1 names a cell format
  // the book lacks; cell format 3 is a built-in date format.
  const std::string extra =
      "<xf numFmtId=\"200\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"27\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
  // StylesXml gets one code here, so "0.00%" is cell format 1 and the extras are 2, 3 and 4; 99
  // lies past the end.
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>1234.5</v></c><c r=\"B1\" s=\"1\"><v>0.25</v></c>"
      "<c r=\"C1\" s=\"99\"><v>45000</v></c><c r=\"D1\" s=\"3\"><v>45000</v></c>"
      "<c r=\"E1\" s=\"4\" t=\"inlineStr\"><is><t>text</t></is></c></row>";
  const std::string book = dir.File("unknown.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(book, {{"Data", WorksheetXml(rows)}},
                                  {{"xl/styles.xml", StylesXml({u"0.00%"}, extra)}}));
  const ToolRun run = TextTool(Quote(book), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // D1 holds the day number 45000, which is 15 March 2023, in year-first order. A1 and C1 fall
  // back to their plain numbers, and the text in E1 prints unchanged although its format is
  // reported too.
  EXPECT_EQ(run.out, "Data\tA1\t1234.5\nData\tB1\t25.00%\nData\tC1\t45000\nData\tD1\t2023/3/15\nData\tE1\ttext\n");
  EXPECT_NE(run.err.find("xlsx-text: Data!A1: the number format 200 cannot be read; the value is shown in the "
                         "General form\n"),
            std::string::npos)
      << run.err;
  // C1 has no cell format to take a number format from, and the tool reports that as -1.
  EXPECT_NE(run.err.find("xlsx-text: Data!C1: the number format -1 cannot be read"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("xlsx-text: Data!E1: the number format 27 cannot be read"), std::string::npos) << run.err;
  // One line each for A1, C1 and E1; the readable formats of B1 and D1 must add none.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
}

TEST_F(XlsxText, ControlCharactersAreEscapedInTheOutput) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>two&#10;lines\there</t></is></c></row>";
  const std::string book = dir.File("controls.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(book, {{"S", WorksheetXml(rows)}}));
  const ToolRun run = TextTool(Quote(book), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // The line break and the TAB of the cell must come out as a backslash and a letter. Printed raw,
  // they would split the line or add a field, and a reader such as Cells relies on one line for
  // each cell.
  EXPECT_EQ(run.out, "S\tA1\ttwo\\nlines\\there\n");
}

TEST_F(XlsxText, TextsReadBackAsTheyWereWritten) {
  // "code_x0041_" is stored "code_x005F_x0041_"; U+0001 is stored "_x0001_".
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>code_x005F_x0041_</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>a_x0001_b</t></is></c></row>";
  const std::string book = dir.File("escapes.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(book, {{"S", WorksheetXml(rows)}}));
  const ToolRun run = TextTool(Quote(book), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // "_x005F_" stands for the underscore alone, and the result is not decoded a second time, or A1
  // would read "codeA". The U+0001 of B1 is decoded and then printed as the four characters \x01.
  EXPECT_EQ(run.out, "S\tA1\tcode_x0041_\nS\tB1\ta\\x01b\n");
}

// ------------------------------------------------------------ Refusals

TEST_F(XlsxText, RefusesWhatItCannotReadWithItsReason) {
  // The message is what stderr must begin with. One ending in a space leaves the rest of the
  // reason open; the others end in a line break and give the whole first line.
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::string notBook = dir.File("notes.xlsx");
  // The name ends in .xlsx but the content is plain text, so the refusal has to come from reading
  // the file.
  ASSERT_TRUE(cf::WriteFileAtomic(notBook, std::string("just some text\n")));
  const std::string book = dir.File("book.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(book, {{"Only", WorksheetXml("")}}));
  const Case cases[] = {
      {Quote(dir.File("missing.xlsx")), "xlsx-text: cannot open " + dir.File("missing.xlsx") + ": no such file\n"},
      {Quote(dir.Path()), "xlsx-text: cannot open " + dir.Path() + ": it is a folder, not a workbook\n"},
      {Quote(notBook), "xlsx-text: cannot open " + notBook + ": "},
      {Quote(book) + " Nowhere", "xlsx-text: " + book + " has no sheet named Nowhere\n"},
      {"", "xlsx-text: no workbook named\n"},
      {"--bogus " + Quote(book), "xlsx-text: unknown option --bogus\n"},
      {Quote(book) + " a b", "xlsx-text: too many arguments\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = TextTool(c.arguments, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
    // One line of reason (a usage text follows a usage error).
    if (c.message.back() != ' ') {
      // The first line break must be the message's own, so nothing is added to the reason; further
      // lines may follow.
      EXPECT_EQ(run.err.find('\n'), c.message.size() - 1);
    } else {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  // A sheet without cells is no error: the run succeeds and prints nothing.
  const ToolRun empty = TextTool(Quote(book), dir);
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  const ToolRun help = TextTool("--help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: xlsx-text IN [SHEET]"), std::string::npos);
}

// ------------------------------------------------------------ The corpus

// Where LibreOffice may show a corpus cell otherwise, for reasons that are
// not the display texts': the read side gives logical values as numbers
// and no date system, LibreOffice recalculates some formulas, and built-in
// date formats follow the Japanese table ("yyyy/m/d" where it shows
// "m/d/yyyy").
bool MayDiffer(const std::string& file, const std::string& cell, const std::string& ours, const std::string& theirs) {
  if ((theirs == "TRUE" && ours == "1") || (theirs == "FALSE" && ours == "0")) return true;
  // These are file stems, as the corpus test passes them, and every cell of such a workbook may
  // differ.
  static const char* const kFiles[] = {"date_1904_02", "dynamic_array01", "dynamic_array02", "optimize07"};
  for (const char* name : kFiles)
    if (file == name) return true;
  // "yyy" is the year in four digits; LibreOffice shows "02y".
  if (file == "optimize03" && cell == "Sheet1!B7") return true;
  // The same date in the order of the Japanese built-in format.
  int y = 0, m = 0, d = 0, m2 = 0, d2 = 0, y2 = 0;
  // The rest takes up to 63 characters after the date, such as a time. It starts empty because a
  // bare date fills only three fields, which is why 3 is enough below. Ours "2023/3/15 10:30" and
  // theirs "3/15/2023 10:30" agree in year, month, day and rest, so the difference is allowed.
  char rest[64] = "", rest2[64] = "";
  if (std::sscanf(ours.c_str(), "%d/%d/%d%63[^\n]", &y, &m, &d, rest) >= 3 &&
      std::sscanf(theirs.c_str(), "%d/%d/%d%63[^\n]", &m2, &d2, &y2, rest2) >= 3)
    return y == y2 && m == m2 && d == d2 && std::string(rest) == rest2;
  return false;
}

// The parameter is the number of the shard, which selects the files one test instance handles.
class XlsxTextCorpus : public ::testing::TestWithParam<int> {};

TEST_P(XlsxTextCorpus, AgreesWithLibreOffice) {
  CF_REQUIRE_SHARED();
  // Must equal the upper bound of the Range at the end of the file: with fewer instances some
  // files would never be checked, with more some would be checked twice. Shard 1 of 4 takes files
  // 1, 5, 9 and so on.
  constexpr int kShards = 4;
  std::vector<std::string> files;
  const std::vector<std::string> all = cf::test::CorpusFiles("excel");
  for (size_t i = GetParam(); i < all.size(); i += kShards) files.push_back(all[i]);
  cf::test::ScratchDir dir;
  std::map<std::string, std::map<std::string, std::string>> shown;
  std::string message;
  CF_REQUIRE_CONVERTED(LibreOfficeShown(files, dir, shown, message), message);
  int compared = 0;
  for (const std::string& file : files) {
    const std::string stem = std::filesystem::path(file).stem().string();
    SCOPED_TRACE(stem);
    const ToolRun run = TextTool(Quote(file), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [cell, text] : Cells(run.out)) {
      ASSERT_NE(cell.substr(0, 3), "!! ") << "a line without three fields";
      const auto theirs = shown[file].find(cell);
      // Cells that LibreOffice shows as empty have no entry either and are passed over here too.
      // The loop follows the tool's cells, so a cell found only in LibreOffice's output is not
      // reported.
      if (theirs == shown[file].end()) continue;  // a sheet LibreOffice does not write (a chart sheet)
      ++compared;
      // Does not stop the test, so one run lists all differing cells of the shard.
      if (text != theirs->second && !MayDiffer(stem, cell, text, theirs->second))
        ADD_FAILURE() << cell << ": ours " << text << ", LibreOffice " << theirs->second;
    }
  }
  // Applies to each shard by itself, so a shard whose conversions gave almost nothing to compare
  // fails.
  EXPECT_GT(compared, 100);
}

INSTANTIATE_TEST_SUITE_P(Shards, XlsxTextCorpus, ::testing::Range(0, 4));

}  // namespace

#endif  // CELLFORGE_TEXT_TOOL
