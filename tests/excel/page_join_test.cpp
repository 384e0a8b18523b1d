// The join through the in-process application over the workbook model: a
// template of two sheets with a name, a print area and a named style, and
// five page workbooks (Data, data, Data, a 30-character name twice, one
// with a table, a chart and a picture, one with two canvas pictures)
// joined into one output workbook, checked with openpyxl, the package
// checker and LibreOffice; the files the join leaves; a failure at each
// checked step; a stop at a page or a picture; failures of unchecked steps.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "excel/excel_run.h"
#include "excel/excel_wrappers.h"
#include "excelapp/excel_server.h"
#include "excelapp/test_kit.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/excel/run_site.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::excel::CExcelRun;
using cf::test::TestRunSite;

constexpr char kLongName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Script(const char* name) { return std::string(CELLFORGE_TEST_DATA) + "/../excel/" + name; }

std::string Logo() { return std::string(CELLFORGE_TEST_DATA) + "/../../examples/logo.png"; }

class PageJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    cf::excelapp::RegisterExcelServer();
    cf::excelapp::ResetTestKit();
    const std::string folder = scratch.Path();
    std::string output;
    ASSERT_EQ(cf::test::RunCommand("/usr/bin/python3 " + cf::test::Quote(Script("join_fixture.py")) + " " +
                                       cf::test::Quote(folder) + " " + cf::test::Quote(Logo()),
                                   &output),
              0)
        << output;
    site.templatePath = cf::U16(scratch.File("template.xlsx"));
    const char* sheets[] = {"Data", "data", "Data", kLongName, kLongName};
    for (int i = 0; i < 5; ++i) {
      site.pages.push_back({cf::U16(scratch.File("page" + std::to_string(i) + ".xlsx")), cf::U16(sheets[i]), 1});
    }
    site.defaultSheet = 9;
    site.defaultColumn = 3;
    site.defaultRow = 5;
    site.workFile = cf::U16(scratch.File("work.xlsx"));
    // Page 2 has two canvas pictures.
    const std::string png = cf::test::SolidPng(40, 20, 200, 30, 30);
    TestRunSite::Picture first{std::vector<uint8_t>(png.begin(), png.end()), {2, 3, 10, 5, 40, 20}};
    TestRunSite::Picture second{std::vector<uint8_t>(png.begin(), png.end()), {4, 6, 0, 7.5, 30, 15}};
    site.pictures[2] = {first, second};
  }
  void TearDown() override {
    cf::excelapp::ResetTestKit();
    cf::excelapp::RevokeExcelServer();
  }

  std::string Work() const { return cf::U8(site.workFile); }
  // The page files and the template, as bytes.
  std::map<std::string, std::string> Inputs() const {
    std::map<std::string, std::string> out;
    out[cf::U8(site.templatePath)] = ReadAll(cf::U8(site.templatePath));
    for (const auto& p : site.pages) out[cf::U8(p.fileName)] = ReadAll(cf::U8(p.fileName));
    return out;
  }

  cf::test::ScratchDir scratch;
  TestRunSite site;
};

const std::vector<std::string> kFinalNames = {"Data", "data (2)", "Data (3)", kLongName,
                                              std::string(kLongName).substr(0, 27) + " (2)"};

TEST_F(PageJoin, JoinsThePagesIntoOneWorkbook) {
  const auto inputs = Inputs();
  const std::set<std::string> runFiles = cf::test::RunFolderFiles();
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  ASSERT_TRUE(cf::FileExists(Work()));
  EXPECT_EQ(Inputs(), inputs) << "the template and the pages are left as they were";
  EXPECT_EQ(cf::test::RunFolderFiles(), runFiles) << "the template's copy is gone";

  std::string command = "/usr/bin/python3 " + cf::test::Quote(Script("join_check.py")) + " --canvas 'Data (3)' 2 " +
                        cf::test::Quote(Work()) + " " + cf::test::Quote(cf::U8(site.templatePath)) + " 4 C5";
  for (size_t i = 0; i < site.pages.size(); ++i) {
    command += " " + cf::test::Quote(cf::U8(site.pages[i].fileName)) + " " +
               cf::test::Quote(cf::U8(site.pages[i].sheetName)) + " " + cf::test::Quote(kFinalNames[i]);
  }
  std::string output;
  ASSERT_EQ(cf::test::RunCommand(command, &output), 0) << output;
  EXPECT_EQ(output.rfind("ok ", 0), 0u) << output;

  std::string checked;
  EXPECT_TRUE(cf::test::OoxmlCheck({Work()}, true, &checked)) << checked;

  // The canvas pictures of page 2 on its copy, at their anchor cells plus
  // the offsets, with their sizes (points, as EMU) reaching over the
  // sheet's default columns (48 points) and rows (15 points).
  const std::string pictures = cf::test::OpenpyxlRun(Work(), R"py(
ws = wb["Data (3)"]
for img in ws._images:
    a = img.anchor
    f = a._from
    ext = getattr(a, "ext", None)
    t = a.to
    print(f.col, f.row, f.colOff, f.rowOff, t.col, t.row, t.colOff, t.rowOff)
)py");
  EXPECT_EQ(pictures, "1 2 127000 63500 2 3 25400 127000\n3 5 0 95250 3 6 381000 95250\n");
}

TEST_F(PageJoin, LibreOfficeRecalculatesTheSameValues) {
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  std::vector<std::string> files = {Work()};
  for (const auto& p : site.pages) files.push_back(cf::U8(p.fileName));
  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(files, scratch.File("lo"), sheets, &message), message);
  const auto& joined = sheets[Work()];
  for (size_t i = 0; i < site.pages.size(); ++i) {
    const auto& page = sheets[files[i + 1]];
    const std::string sheet = cf::U8(site.pages[i].sheetName);
    ASSERT_TRUE(page.count(sheet)) << files[i + 1];
    ASSERT_TRUE(joined.count(kFinalNames[i])) << kFinalNames[i];
    EXPECT_EQ(joined.at(kFinalNames[i]), page.at(sheet)) << kFinalNames[i];
  }
}

TEST_F(PageJoin, TheSavedBookIsRecalculatedOnLoad) {
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  EXPECT_NE(cf::test::PartOf(Work(), "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
}

// A failure of a checked step: the join gives 0 with every workbook
// closed, no work file and its flag clear; the run 216.
struct CheckedStep {
  const char16_t* member;
  int nth;
};

class PageJoinFailures : public PageJoin, public ::testing::WithParamInterface<CheckedStep> {};

TEST_P(PageJoinFailures, FailTheJoin) {
  const CheckedStep step = GetParam();
  const std::set<std::string> runFiles = cf::test::RunFolderFiles();
  cf::excelapp::FailMember(step.member, step.nth, E_FAIL);
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 216) << cf::U8(step.member) << " " << step.nth;
  EXPECT_FALSE(run.Joining());
  EXPECT_FALSE(cf::FileExists(Work()));
  EXPECT_GE(cf::test::ServerCallsOf(u"Workbooks.Close"), 1u);
  EXPECT_EQ(cf::test::RunFolderFiles(), runFiles) << "the template's copy is gone";
}

INSTANTIATE_TEST_SUITE_P(PageJoin, PageJoinFailures,
                         ::testing::Values(CheckedStep{u"Workbooks.Open", 2},   // the first page
                                           CheckedStep{u"Workbooks.Open", 4},   // a later page
                                           CheckedStep{u"Styles.Merge", 1},
                                           CheckedStep{u"Worksheet.Delete", 1},  // the template's sheet 2
                                           CheckedStep{u"Worksheet.Copy", 3},
                                           CheckedStep{u"Workbook.Close", 1},    // the first page's
                                           CheckedStep{u"Worksheet.Delete", 2},  // the placeholder
                                           CheckedStep{u"Workbook.SaveAs", 1}));

TEST_F(PageJoin, AnOldFormatYearFailsTheJoinBeforeSaving) {
  site.formatYear = 2003;
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 216);
  EXPECT_EQ(cf::test::ServerCallsOf(u"Workbook.SaveAs"), 0u);
  EXPECT_GE(cf::test::ServerCallsOf(u"Worksheet.Copy"), 5u);  // after every page was copied
  EXPECT_FALSE(cf::FileExists(Work()));
}

TEST_F(PageJoin, AnOldVersionFailsTheJoinAndTheRunGives202) {
  cf::excelapp::SetVersionText(u"11.0");
  {
    CExcelRun run(site);
    EXPECT_EQ(run.Run(false), 202);
  }
  // The join itself, on an application that was started anyway.
  CExcelApplication application;
  ASSERT_EQ(application.Start(), 1);
  CExcelRun run(site);
  EXPECT_EQ(run.MergePageBooks(application), 0);
  EXPECT_FALSE(run.Joining());
  EXPECT_GE(cf::test::ServerCallsOf(u"Workbooks.Close"), 1u);
  EXPECT_FALSE(cf::FileExists(Work()));
  application.Quit();
}

TEST_F(PageJoin, ATemplateThatIsNoWorkbookFailsTheJoin) {
  for (const char* bytes : {"", "not a package"}) {
    ASSERT_TRUE(cf::WriteFileAtomic(cf::U8(site.templatePath), bytes));
    CExcelRun run(site);
    EXPECT_EQ(run.Run(false), 216) << "'" << bytes << "'";
    EXPECT_FALSE(cf::FileExists(Work()));
  }
}

TEST_F(PageJoin, AStopAtAPageOrAPictureGives214) {
  // The progress steps: one per page, then one per canvas picture asked
  // for (the last finding none).
  CExcelRun counting(site);
  ASSERT_EQ(counting.Run(false), 0);
  const size_t steps = site.progress.size();
  EXPECT_EQ(steps, 5u + 5u + 2u);
  for (size_t k = 1; k <= steps; ++k) {
    cf::RemoveFile(Work());
    site.progress.clear();
    site.onProgress = [&](size_t at) {
      if (at == k) site.stop = 1;
    };
    CExcelRun run(site);
    EXPECT_EQ(run.Run(false), 214) << "step " << k;
    EXPECT_FALSE(cf::FileExists(Work())) << "step " << k;
  }
}

TEST_F(PageJoin, AnAbortAtEveryProgressStepOrPumpLeavesNothingBehind) {
  const std::set<std::string> runFiles = cf::test::RunFolderFiles();
  CExcelRun counting(site);
  ASSERT_EQ(counting.Run(false), 0);
  const size_t steps = site.progress.size(), pumps = site.pumps;
  for (const bool atPump : {false, true}) {
    for (size_t k = 1; k <= (atPump ? pumps : steps); ++k) {
      cf::RemoveFile(Work());
      site.progress.clear();
      site.pumps = 0;
      CExcelRun run(site);
      auto abort = [&](size_t at) {
        if (at == k) run.Abort();
      };
      site.onProgress = atPump ? std::function<void(size_t)>() : abort;
      site.onPump = atPump ? abort : std::function<void(size_t)>();
      EXPECT_EQ(run.Run(false), 216) << (atPump ? "pump " : "step ") << k;
      EXPECT_FALSE(cf::FileExists(Work())) << k;
      EXPECT_EQ(cf::test::RunFolderFiles(), runFiles) << k;
    }
  }
}

TEST_F(PageJoin, FailuresOfUncheckedStepsStillSave) {
  for (const char16_t* member : {u"Name.Delete", u"Name.Name", u"Range.Activate",
                                 u"Worksheet.Select", u"Worksheet.Paste", u"Shape.Width"}) {
    cf::excelapp::ResetTestKit();
    cf::RemoveFile(Work());
    cf::excelapp::FailMember(member, 1, E_FAIL);
    site.progress.clear();
    CExcelRun run(site);
    EXPECT_EQ(run.Run(false), 0) << cf::U8(member);
    EXPECT_TRUE(cf::FileExists(Work())) << cf::U8(member);
  }
}

TEST_F(PageJoin, APageSheetThatCannotBeRenamedKeepsItsName) {
  // The first rename is the placeholder's (its deletion then fails); the
  // second the first page's.
  cf::excelapp::FailMember(u"Worksheet.Name", 2, E_FAIL);
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 0);
  const std::string names = cf::test::OpenpyxlRun(Work(), "print(wb.sheetnames)\n");
  EXPECT_NE(names.find("'Data', 'data (2)', 'Data (3)'"), std::string::npos) << names;
}

TEST_F(PageJoin, ANameThatCannotBeDeletedLeavesTheOthersToGo) {
  // The template holds the name "Rate" and Form's print area; the walk
  // starts at the last and goes on past the one refused.
  cf::excelapp::FailMember(u"Name.Delete", 1, E_FAIL);
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  EXPECT_EQ(cf::test::ServerCallsOf(u"Name.Delete"), 2u);
  const std::string names = cf::test::OpenpyxlRun(Work(), R"py(
dn = wb.defined_names
items = dn.definedName if hasattr(dn, "definedName") else list(dn.values())
print(sorted(d.name for d in items if d.localSheetId is None))
)py");
  EXPECT_EQ(names, "['__NAME_Modify__2']\n") << "only the name refused is left, renamed";
}

TEST_F(PageJoin, AnUnloadableCanvasPictureIsSkippedAndTheNextPasted) {
  site.pictures[2][0].bytes.clear();
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  const std::string pictures = cf::test::OpenpyxlRun(Work(), R"py(
print(len(wb["Data (3)"]._images), len(wb["data (2)"]._images))
)py");
  EXPECT_EQ(pictures, "1 1\n");  // the second canvas picture; page 1's own picture untouched
}

TEST_F(PageJoin, APasteThatBringsNothingLeavesThePagesOwnShapesAlone) {
  // Page 1 has a picture and a chart of its own; a canvas picture whose
  // paste fails must not size them.
  site.pictures.clear();
  site.pictures[1] = site.pictures[2];
  const std::string png = cf::test::SolidPng(40, 20, 200, 30, 30);
  site.pictures[1] = {{std::vector<uint8_t>(png.begin(), png.end()), {2, 3, 10, 5, 400, 200}}};
  cf::excelapp::FailMember(u"Worksheet.Paste", 1, E_FAIL);
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  EXPECT_EQ(cf::test::ServerCallsOf(u"Shape.Width"), 0u);
}

TEST_F(PageJoin, NoPagesGiveANewWorkbookWithoutThePlaceholder) {
  site.pages.clear();
  CExcelRun run(site);
  // The placeholder is the new book's only sheet: its deletion is refused.
  EXPECT_EQ(run.Run(false), 216);
  EXPECT_EQ(cf::test::ServerCallsOf(u"Workbooks.Add"), 1u);
}

}  // namespace
