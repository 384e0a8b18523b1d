// The example program as scripts/example runs it: the template made, the
// report built, checked and read back by openpyxl; a failing engine call
// named with its number and message, and no report written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Both parts are needed by the tests: they check status first and stream output into the failure
// message, so a failed program explains itself in the test log.
struct ProgramRun {
  int status;
  std::string output;
};

// Runs the words as one command line and waits for its status and captured text. The first word is
// the program, the rest are its arguments in order.
ProgramRun Command(const std::vector<std::string>& words) {
  std::string command;
  // Each word is quoted on its own, so a path with spaces stays one argument. The separator is
  // left out only while the command is still empty: words a, b give Quote(a), a space, Quote(b).
  for (const auto& w : words) command += (command.empty() ? "" : " ") + Quote(w);
  ProgramRun run;
  // status has no default value, so it must be assigned here before the struct is returned.
  run.status = RunCommand(command, &run.output);
  return run;
}

ProgramRun MakeTemplate(const std::string& path) {
  ProgramRun run;
  run.status = MakeExampleTemplate(path, &run.output);
  return run;
}

// The path is joined by literal concatenation, so CELLFORGE_EXAMPLES_DIR has to expand to a string
// literal.
const std::string kLogo = CELLFORGE_EXAMPLES_DIR "/logo.png";

// The order changes here: callers pass template, output, logo, so that the logo can default, while
// the program takes template, logo, output.
ProgramRun Example(const std::string& templ, const std::string& out, const std::string& logo = kLogo) {
  return Command({CELLFORGE_EXAMPLE_PROGRAM, templ, logo, out});
}

TEST(ReportExample, BuildsTheThreePageReport) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string templ = dir.File("template.xlsx"), out = dir.File("report.xlsx");
  const ProgramRun made = MakeTemplate(templ);
  // Without a template nothing below can hold, so the test stops here instead of reporting
  // follow-on failures.
  ASSERT_EQ(made.status, 0) << made.output;
  const ProgramRun run = Example(templ, out);
  ASSERT_EQ(run.status, 0) << run.output;
  // The whole output is compared, so one extra line, such as a warning, fails the test. The path
  // is expected exactly as it was passed in.
  EXPECT_EQ(run.output, "cellforge-example: wrote " + out + ", 3 pages\n");
  std::string output;
  ASSERT_TRUE(OoxmlCheck({out}, true, &output)) << output;

  // With n items the expected rows follow from n: items start at row 6, the table ends at 5+n, the
  // total is at 6+n, the payment line at 8+n and the text box at 10+n. February has 4 items,
  // giving E9, 10, 12 and 14. Totals are the sum of quantity times price: January is 12 x 4.80 + 2
  // x 79.00 = 215.60.
  const ProgramRun summary = Command({CELLFORGE_PYTHON, CELLFORGE_EXAMPLE_TESTS_DIR "/report_summary.py", out});
  ASSERT_EQ(summary.status, 0) << summary.output;
  // Two items fit the template's table; four and five make it grow by two
  // and three rows, and everything under it moves down with it.
  EXPECT_EQ(summary.output,
            "sheets: January, February, March\n"
            "January\n"
            "  A1 Statement of account | B2 Alder Street Print Shop | E2 2026-01-31 | E3 1 / 3 | E2 format yyyy-mm-dd\n"
            "  table A5:E7 filter A5:E7\n"
            "  6: 1 | Paper, A4, 500 sheets | 12 | 4.80 | =C6*D6\n"
            "  7: 2 | Toner cartridge | 2 | 79.00 | =C7*D7\n"
            "  8: Total =SUM(E6:E7) = 215.60 (#,##0.00)\n"
            "  10: Payment within 30 days. お支払いは30日以内にお願いします。\n"
            "  picture at E1\n"
            "  text box at A12: Thank you for your order.\n"
            "February\n"
            "  A1 Statement of account | B2 株式会社 山田商事 | E2 2026-02-28 | E3 2 / 3 | E2 format yyyy-mm-dd\n"
            "  table A5:E9 filter A5:E9\n"
            "  6: 1 | Stapler | 3 | 11.50 | =C6*D6\n"
            "  7: 2 | Staples, box of 5000 | 6 | 2.40 | =C7*D7\n"
            "  8: 3 | Ring binder | 20 | 3.15 | =C8*D8\n"
            "  9: 4 | Desk lamp | 1 | 34.90 | =C9*D9\n"
            "  10: Total =SUM(E6:E9) = 146.80 (#,##0.00)\n"
            "  12: Payment within 30 days. お支払いは30日以内にお願いします。\n"
            "  picture at E1\n"
            "  text box at A14: Thank you for your order.\n"
            "March\n"
            "  A1 Statement of account | B2 Blue Heron Office Goods | E2 2026-03-31 | E3 3 / 3 | E2 format yyyy-mm-dd\n"
            "  table A5:E10 filter A5:E10\n"
            "  6: 1 | Whiteboard markers | 10 | 1.95 | =C6*D6\n"
            "  7: 2 | Whiteboard, 90 x 60 cm | 1 | 59.00 | =C7*D7\n"
            "  8: 3 | Sticky notes | 24 | 0.85 | =C8*D8\n"
            "  9: 4 | Printer paper, A3 | 4 | 9.60 | =C9*D9\n"
            "  10: 5 | Shredder | 1 | 129.00 | =C10*D10\n"
            "  11: Total =SUM(E6:E10) = 266.30 (#,##0.00)\n"
            "  13: Payment within 30 days. お支払いは30日以内にお願いします。\n"
            "  picture at E1\n"
            "  text box at A15: Thank you for your order.\n"
            "table names unique: True\n");

  // The document properties name the three pages, not the template that
  // was deleted, and keep what else the template said.
  const ProgramRun app = Command(
      {CELLFORGE_PYTHON, "-c",
       "import sys, zipfile, xml.etree.ElementTree as T\n"
       "ns = {'p': 'http://schemas.openxmlformats.org/officeDocument/2006/extended-properties',\n"
       "      'vt': 'http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes'}\n"
       "r = T.fromstring(zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml'))\n"
       "v = r.find('p:HeadingPairs/vt:vector', ns)\n"
       "t = r.find('p:TitlesOfParts/vt:vector', ns)\n"
       "print(v.get('size'), [e.text for e in v.iter() if e.tag.endswith(('}lpstr', '}i4'))])\n"
       "print(t.get('size'), [e.text for e in t])\n"
       "print(r.find('p:Application', ns).text)\n",
       out});
  // A missing element makes find return None, and using that raises an exception, so an incomplete
  // app.xml ends the test here with a nonzero status.
  ASSERT_EQ(app.status, 0) << app.output;
  // HeadingPairs counts a name and its number as two entries, so one group of three sheets has
  // size 2, while TitlesOfParts has one entry per sheet and size 3.
  EXPECT_EQ(app.output,
            "2 ['Worksheets', '3']\n"
            "3 ['January', 'February', 'March']\n"
            "Microsoft Excel\n");
}

TEST(ReportExample, AFailingCallIsNamedWithItsNumberAndMessage) {
  ScratchDir dir;
  // All cases share this output path, which works only because none of them may create the file; a
  // report left by one would also fail the check in those after it.
  const std::string out = dir.File("report.xlsx");
  // A template without the variables: a plain workbook of one sheet.
  const std::string plain = dir.File("plain.xlsx");
  const ProgramRun made =
      Command({CELLFORGE_PYTHON, "-c", "import openpyxl,sys; openpyxl.Workbook().save(sys.argv[1])", plain});
  ASSERT_EQ(made.status, 0) << made.output;
  struct Case {
    const char* label;
    std::string templ;
    std::string logo;
    // Held without the prefix and the closing newline, which the loop adds when comparing.
    std::string line;  // after "cellforge-example: "
  };
  // The cases fail at different stages. The plain workbook lacks the variables in the second case
  // too, yet the logo message is expected there, so this also fixes that the logo is read before
  // the first PutValue.
  const Case cases[] = {
      {"no template", dir.File("missing.xlsx"), kLogo, "OpenBook failed with error 1: ファイルがオープンできません。"},
      {"no logo", plain, dir.File("missing.png"), "cannot read the logo " + dir.File("missing.png")},
      {"no variables", plain, kLogo, "PutValue failed with error 37: 指定した変数が存在しません。"},
  };
  for (const Case& c : cases) {
    // The checks below don't stop the loop, so the label is what tells which case a failure
    // belongs to.
    SCOPED_TRACE(c.label);
    const ProgramRun run = Example(c.templ, out, c.logo);
    // The exit status is 1 for every failure; the engine's own number, such as 37, appears only in
    // the text.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "cellforge-example: " + c.line + "\n");
    EXPECT_FALSE(FileExists(out));
  }
}

}  // namespace
}  // namespace cf::test
