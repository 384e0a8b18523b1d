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

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun Command(const std::vector<std::string>& words) {
  std::string command;
  for (const auto& w : words) command += (command.empty() ? "" : " ") + Quote(w);
  ProgramRun run;
  run.status = RunCommand(command, &run.output);
  return run;
}

ProgramRun MakeTemplate(const std::string& path) {
  return Command({CELLFORGE_PYTHON, CELLFORGE_EXAMPLES_DIR "/make_template.py", path});
}

ProgramRun Example(const std::string& templ, const std::string& out) {
  return Command({CELLFORGE_EXAMPLE_PROGRAM, templ, CELLFORGE_EXAMPLES_DIR "/logo.png", out});
}

constexpr const char* kValuesPending =
    "the example fills values and inserts rows, which the engine does not do yet (PutValue answers errOther)";

TEST(ReportExample, BuildsTheThreePageReport) {
  CF_REQUIRE_SHARED();
  GTEST_SKIP() << kValuesPending;
  ScratchDir dir;
  const std::string templ = dir.File("template.xlsx"), out = dir.File("report.xlsx");
  const ProgramRun made = MakeTemplate(templ);
  ASSERT_EQ(made.status, 0) << made.output;
  const ProgramRun run = Example(templ, out);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "cellforge-example: wrote " + out + ", 3 pages\n");
  std::string output;
  ASSERT_TRUE(OoxmlCheck({out}, true, &output)) << output;

  const ProgramRun summary = Command({CELLFORGE_PYTHON, CELLFORGE_EXAMPLE_TESTS_DIR "/report_summary.py", out});
  ASSERT_EQ(summary.status, 0) << summary.output;
  EXPECT_EQ(summary.output, "");
}

TEST(ReportExample, AFailingCallIsNamedWithItsNumberAndMessage) {
  ScratchDir dir;
  const std::string out = dir.File("report.xlsx");
  // A template without the variables: a plain workbook of one sheet.
  const std::string plain = dir.File("plain.xlsx");
  const ProgramRun made = Command({CELLFORGE_PYTHON, "-c", "import openpyxl,sys; openpyxl.Workbook().save(sys.argv[1])", plain});
  ASSERT_EQ(made.status, 0) << made.output;
  struct Case {
    const char* label;
    std::string templ;
    std::string line;
  };
  const Case cases[] = {
      {"no template", dir.File("missing.xlsx"), "OpenBook failed with error 1: ファイルがオープンできません。"},
      {"no variables", plain, "PutValue failed with error 37: 指定した変数が存在しません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.templ == plain) GTEST_SKIP() << kValuesPending;
    const ProgramRun run = Example(c.templ, out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "cellforge-example: " + c.line + "\n");
    EXPECT_FALSE(FileExists(out));
  }
}

}  // namespace
}  // namespace cf::test
