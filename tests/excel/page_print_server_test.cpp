// The print through the in-process application: its journal of print jobs
// {sheet, From = To, Copies, FirstPageNumber, the six sections} over page
// workbooks of the join's fixture, with first page numbers the file cannot
// hold (a page list "5") and a list shorter than the page count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/excel_run.h"
#include "excelapp/excel_server.h"
#include "excelapp/test_kit.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/excel/run_site.h"
#include "tests/support/test_support.h"

namespace {

using cf::excel::CExcelRun;
using cf::excelapp::PrintRecord;
using cf::test::TestRunSite;

std::string Journal(const std::vector<PrintRecord>& prints) {
  std::string out;
  for (const PrintRecord& p : prints) {
    out += cf::U8(p.sheet) + " " + std::to_string(p.from) + "-" + std::to_string(p.to) + " x" +
           std::to_string(p.copies) + " first " + std::to_string(p.firstPageNumber) + " [" + cf::U8(p.leftHeader) +
           "|" + cf::U8(p.centerHeader) + "|" + cf::U8(p.rightHeader) + "|" + cf::U8(p.leftFooter) + "|" +
           cf::U8(p.centerFooter) + "|" + cf::U8(p.rightFooter) + "] " + cf::U8(p.printer) + "\n";
  }
  return out;
}

class PagePrintServer : public ::testing::Test {
 protected:
  void SetUp() override {
    cf::excelapp::RegisterExcelServer();
    cf::excelapp::ResetTestKit();
    std::string output;
    ASSERT_EQ(cf::test::RunCommand("/usr/bin/python3 " +
                                       cf::test::Quote(std::string(CELLFORGE_TEST_DATA) + "/../excel/join_fixture.py") +
                                       " " + cf::test::Quote(scratch.Path()) + " " +
                                       cf::test::Quote(std::string(CELLFORGE_TEST_DATA) + "/../../examples/logo.png"),
                                   &output),
              0)
        << output;
    site.pages.push_back({cf::U16(scratch.File("page0.xlsx")), u"Data", 2});
    site.pages.push_back({cf::U16(scratch.File("page1.xlsx")), u"data", 3});
    site.headFoot[0] = {u"&LReport &F&R&D", u"Page &P of &N"};
    site.headFoot[1] = {u"A&&B &N", u""};
  }
  void TearDown() override {
    cf::excelapp::ResetTestKit();
    cf::excelapp::RevokeExcelServer();
  }
  cf::test::ScratchDir scratch;
  TestRunSite site;
};

TEST_F(PagePrintServer, EachReportPageIsAPrintJobOfItsOwn) {
  site.printRange = {2, 3, 4};
  site.copies = 2;
  CExcelRun run(site);
  ASSERT_EQ(run.Run(true), 0);
  EXPECT_EQ(Journal(cf::excelapp::Prints()),
            "Data 2-2 x2 first 1 [Report (FileName)||&D||Page &P of 5|] PDF Writer\n"
            "data 1-1 x2 first 3 [|A&&B 5||||] PDF Writer\n"
            "data 2-2 x2 first 3 [|A&&B 5||||] PDF Writer\n");
  // The page books are left as they were: nothing is saved.
  EXPECT_EQ(cf::test::ServerCallsOf(u"Workbook.SaveAs"), 0u);
}

TEST_F(PagePrintServer, FirstPageNumbersBelowOneAndShortListsEnd) {
  site.pages[0].pageCount = 1;
  site.pageLists = {{5}, {1}};  // the second book claims 3 pages and lists one
  CExcelRun run(site);
  ASSERT_EQ(run.Run(true), 0);
  EXPECT_EQ(Journal(cf::excelapp::Prints()),
            "Data 5-5 x1 first -3 [Report (FileName)||&D||Page &P of 4|] PDF Writer\n"
            "data 1-1 x1 first 2 [|A&&B 4||||] PDF Writer\n");
}

TEST_F(PagePrintServer, ARefusedPrintOutIsAFailedPrint) {
  cf::excelapp::FailMember(u"Worksheet.PrintOut", 2, E_FAIL);
  CExcelRun run(site);
  EXPECT_EQ(run.Run(true), 216);
  EXPECT_EQ(cf::excelapp::Prints().size(), 1u);
  EXPECT_EQ(site.printed, 1);
}

}  // namespace
