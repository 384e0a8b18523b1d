// The run against a recording application made through the class table:
// the lock around the start, the version check, the order of the calls
// that frame the work, and an abort or a stop at every progress step and
// every pump of a join and of a print (under the sanitizers a wrapper used
// after the abort deleted it is caught).
#include "excel/excel_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "excel/excel_wrappers.h"
#include "platform/com/class_table.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/excel/recorder_app.h"
#include "tests/excel/run_site.h"
#include "tests/support/test_support.h"

namespace {

using cf::excel::CExcelRun;
using cf::test::RecordingJournal;
using cf::test::TestRunSite;

constexpr CLSID kRecorderClsid = {0x5A1E0002, 0x24, 0x4C0F, {0x9E, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x27}};


class ExcelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = std::make_unique<cf::test::RecorderApplication>(kRecorderClsid);
        templatePath = scratch.File("template.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(templatePath, "not read by the recorder"));
    site.templatePath = cf::U16(templatePath);
    site.workFile = cf::U16(scratch.File("work.xlsx"));
    for (int i = 0; i < 3; ++i) {
      site.pages.push_back({cf::U16(scratch.File("page" + std::to_string(i) + ".xlsx")), u"Data", 2});
    }
  }
  void TearDown() override {
    EXPECT_EQ(J().alive, 0) << "every object handed out is given back";
    recorder.reset();
  }
  void SetVersion(std::u16string_view text) { J().values[u"Version"] = cf::Variant(text); }
  RecordingJournal& J() const { return recorder->J(); }
  // The members called, "Object.Member".
  std::vector<std::u16string> Members() const { return J().Members(); }
  size_t CountOf(std::u16string_view member) const {
    const auto m = Members();
    return static_cast<size_t>(std::count(m.begin(), m.end(), std::u16string(member)));
  }

  std::unique_ptr<cf::test::RecorderApplication> recorder;
  cf::test::ScratchDir scratch;
  std::string templatePath;
  TestRunSite site;
};

TEST_F(ExcelRun, WithoutAnApplicationTheRunGives202AndTheLockIsGivenBack) {
  recorder->Revoke();
  CExcelRun run(site);
  site.stop = 1;
  site.abort = 1;
  EXPECT_EQ(run.Run(false), 202);
  EXPECT_EQ(site.stop, 0);
  EXPECT_EQ(site.abort, 0);
  EXPECT_EQ(site.locks, 1);
  EXPECT_EQ(site.unlocks, 1);
}

TEST_F(ExcelRun, ALockThatWasNotHadIsNotGivenBack) {
  site.lockAvailable = false;
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 0);  // the run goes on without it
  EXPECT_EQ(site.unlocks, 0);
}

TEST_F(ExcelRun, AnApplicationOlderThanTwelveIsQuitAnd202) {
  for (const char16_t* version : {u"11.0", u"11.9", u"", u"x"}) {
    J().calls.clear();
    SetVersion(version);
    CExcelRun run(site);
    EXPECT_EQ(run.Run(false), 202) << cf::U8(version);
    EXPECT_EQ(Members(), (std::vector<std::u16string>{u"App.Version", u"App.Workbooks", u"App.Quit"}));
  }
  SetVersion(u"12.0");
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 0);
}

TEST_F(ExcelRun, AlertsAreOffBeforeAnyBookCallAndOnBeforeTheQuit) {
  for (const bool print : {false, true}) {
    J().calls.clear();
    site.releases = 0;
    CExcelRun run(site);
    EXPECT_EQ(run.Run(print), 0);
    const auto m = Members();
    ASSERT_GE(m.size(), 5u);
    EXPECT_EQ(m[2], u"App.DisplayAlerts");
    EXPECT_EQ(J().calls[2].args.at(0).Get()->boolVal, VARIANT_FALSE);
    EXPECT_EQ(m[m.size() - 2], u"App.DisplayAlerts");
    EXPECT_EQ(J().calls[m.size() - 2].args.at(0).Get()->boolVal, VARIANT_TRUE);
    EXPECT_EQ(m.back(), u"App.Quit");
    EXPECT_EQ(site.releases, 1);
    EXPECT_FALSE(run.Joining());
  }
}

TEST_F(ExcelRun, TheJoinOpensACopyOfTheTemplateAndRemovesIt) {
  const std::set<std::string> before = cf::test::RunFolderFiles();
  CExcelRun run(site);
  ASSERT_EQ(run.Run(false), 0);
  const auto opens = J().CallsOf(u"Open");
  ASSERT_EQ(opens.size(), 4u);  // the copy, then each page
  const std::u16string copy(cf::BstrView(opens[0]->args.at(0).Get()->bstrVal));
  EXPECT_NE(copy, site.templatePath);
  EXPECT_FALSE(cf::FileExists(cf::U8(copy)));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(cf::BstrView(opens[i + 1]->args.at(0).Get()->bstrVal), site.pages[i].fileName);
  EXPECT_EQ(cf::test::RunFolderFiles(), before);
  EXPECT_EQ(CountOf(u"Styles.Merge"), 1u);
  EXPECT_EQ(CountOf(u"Item.SaveAs"), 0u);  // the base workbook came back from "Open"
  EXPECT_EQ(CountOf(u"Open.SaveAs"), 1u);
}

TEST_F(ExcelRun, AMissingTemplateFailsTheJoinBeforeAnyBookOpens) {
  cf::RemoveFile(templatePath);
  const std::set<std::string> before = cf::test::RunFolderFiles();
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 216);
  EXPECT_EQ(CountOf(u"Workbooks.Open"), 0u);
  EXPECT_EQ(CountOf(u"Workbooks.Close"), 1u);
  EXPECT_FALSE(run.Joining());
  EXPECT_EQ(cf::test::RunFolderFiles(), before);  // no copy left behind
}

TEST_F(ExcelRun, WithoutPagesTheBaseIsANewWorkbook) {
  site.pages.clear();
  CExcelRun run(site);
  EXPECT_EQ(run.Run(false), 0);
  EXPECT_EQ(CountOf(u"Workbooks.Add"), 1u);
  EXPECT_EQ(CountOf(u"Workbooks.Open"), 0u);
}

// An abort or a stop at each progress step or pump of a run: the first
// pass counts the steps, then each is tried.
struct Interrupt {
  bool print;
  bool abort;  // else a stop
  bool atPump; // else at a progress step
};

class ExcelRunInterrupted : public ExcelRun, public ::testing::WithParamInterface<Interrupt> {};

TEST_P(ExcelRunInterrupted, AtEveryStep) {
  const Interrupt how = GetParam();
  site.headFoot[0] = {u"&LHead &N", u"&CFoot &P"};
  size_t steps = 0;
  {
    CExcelRun run(site);
    ASSERT_EQ(run.Run(how.print), 0);
    steps = how.atPump ? site.pumps : site.progress.size();
  }
  ASSERT_GT(steps, 2u);
  for (size_t k = 1; k <= steps; ++k) {
    J().calls.clear();
    site.progress.clear();
    site.pumps = 0;
    CExcelRun run(site);
    size_t quitsAtAbort = 0;
    auto interrupt = [&](size_t step) {
      if (step != k) return;
      if (!how.abort) {
        site.stop = 1;
        return;
      }
      run.Abort();
      quitsAtAbort = J().calls.size();
    };
    site.onProgress = how.atPump ? std::function<void(size_t)>() : interrupt;
    site.onPump = how.atPump ? interrupt : std::function<void(size_t)>();
    const int result = run.Run(how.print);
    EXPECT_EQ(result, how.abort ? 216 : 214) << "step " << k;
    EXPECT_FALSE(run.Joining());
    if (how.abort) {
      // Nothing reached the application after the abort quit it.
      ASSERT_GT(quitsAtAbort, 0u) << "step " << k;
      EXPECT_EQ(J().calls.size(), quitsAtAbort) << "step " << k;
      EXPECT_EQ(Members().back(), u"App.Quit");
      EXPECT_EQ(CountOf(u"App.Quit"), 1u);
      // The join's abort closes its workbooks first.
      if (!how.print) {
        EXPECT_EQ(Members()[quitsAtAbort - 2], u"Workbooks.Close");
      }
    } else {
      EXPECT_EQ(Members().back(), u"App.Quit");
    }
    EXPECT_EQ(J().alive, 0) << "step " << k;
  }
  // An abort after the run does nothing.
  CExcelRun run(site);
  site.abort = 0;
  run.Abort();
  EXPECT_EQ(site.abort, 0);
}

INSTANTIATE_TEST_SUITE_P(ExcelRun, ExcelRunInterrupted,
                         ::testing::Values(Interrupt{false, true, false}, Interrupt{false, false, false},
                                           Interrupt{true, true, false}, Interrupt{true, false, false},
                                           Interrupt{true, true, true}, Interrupt{false, true, true}));

}  // namespace
