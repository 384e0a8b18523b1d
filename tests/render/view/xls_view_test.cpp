// The view as the host sees it: the document prepared and reset, the page
// store's file going with it, the current page, and the preview settings
// kept unchecked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/win/text.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

// True only when stat succeeds, so a path that cannot be reached counts as absent too.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TEST(XlsView, PreparingTwiceLeavesOneEmptyPageStore) {
  ViewFixture f;
  ASSERT_EQ(f.view->PrepareDocument(-1), S_OK);
  // Copied into a string because the next PrepareDocument replaces the file, and the old name is
  // still needed to check that it is gone.
  const std::string first = f.view->GetPageStore().GetFileName();
  ASSERT_TRUE(Exists(first));
  ASSERT_EQ(f.view->PrepareDocument(-1), S_OK);
  const std::string second = f.view->GetPageStore().GetFileName();
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(Exists(second));
  // The new store has its file on disk already but holds no data yet, so its end is at 0.
  EXPECT_EQ(f.view->GetPageStore().End(), 0u);
  f.view->ResetView();
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(f.view->GetSheetCount(), 0);
}

TEST(XlsView, TheCurrentPageIsClampedAndNamesItsSheet) {
  ViewFixture f;
  // Three rows by three columns fit on one page, so the two sheets give pages 1 and 2.
  const std::string sheet = SheetXml("", NumberRows(3, 3));
  ASSERT_TRUE(f.Load({{"First", sheet}, {"Second", sheet}}));
  int32_t page = 0, all = 0;
  f.view->GetAllPage(&all);
  ASSERT_EQ(all, 2);
  f.view->GetPage(&page);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(f.view->GetSheetName(), u"First");
  // Pages count from 1 and are clamped to the document: 5 becomes 2, the last page, and -3 below
  // becomes 1.
  f.view->SetPage(5);
  f.view->GetPage(&page);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(f.view->GetSheetName(), u"Second");
  f.view->SetPage(-3);
  f.view->GetPage(&page);
  EXPECT_EQ(page, 1);
  int32_t count = -1;
  // The sheet index counts from 0, unlike the page number, so 1 is "Second" with its single page.
  f.view->GetPageCount(1, &count);
  EXPECT_EQ(count, 1);
  // An index that is no sheet counts every page.
  f.view->GetPageCount(7, &count);
  EXPECT_EQ(count, 2);
  f.view->GetPageCount(-1, &count);
  EXPECT_EQ(count, 2);
  // The variable still holds 2 from the call before, so reading 0 shows that this call wrote it.
  f.view->GetCanvasCount(&count);
  EXPECT_EQ(count, 0);
}

TEST(XlsView, SheetsOfOneBookFollowTheFirstWithoutReadingItAgain) {
  ViewFixture f;
  const std::string path = f.scratch.File("two.xlsx");
  ASSERT_TRUE(WriteBook(path, {{"One", SheetXml("", NumberRows(2, 2))},
                               {"Two", SheetXml("", NumberRows(2, 2), "<pageSetup orientation=\"landscape\"/>")}}));
  // The call with -1 starts the document; one call per sheet index follows, all before BeginLoad.
  f.view->PrepareDocument(-1);
  f.view->PrepareDocument(0);
  f.view->PrepareDocument(1);
  f.view->BeginLoad();
  f.view->LoadSheet(U16(path).c_str(), u"One", 0, "", 0);  // reads the book and keeps it open
  f.view->LoadSheet(nullptr, u"Two", 1, "", 0);            // the next sheet of the same book
  f.view->EndLoad();
  EXPECT_EQ(f.engine->CloseBook(1), S_OK);  // the caller closes it
  ASSERT_EQ(f.view->GetSheetCount(), 2);
  // 2 is the orientation of a sheet without pageSetup and 0 is landscape, so each sheet got its
  // own setup from the one reading.
  EXPECT_EQ(f.Sheet(0).orientation, 2);
  EXPECT_EQ(f.Sheet(1).orientation, 0);
  EXPECT_EQ(f.Sheet(1).sheetName, u"Two");
}

TEST(XlsView, PreviewSettingsAreKeptUnchecked) {
  ViewFixture f;
  using S = CXlsView::Setting;
  // The defaults have to be read before the setters below change anything.
  int32_t value = 0;
  f.view->GetSetting(S::kSaveEnable, &value);
  EXPECT_EQ(value, 1);
  f.view->GetSetting(S::kSaveVersion, &value);
  EXPECT_EQ(value, 2007);
  f.view->GetSetting(S::kDspMarginArea, &value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(f.view->SetSetting(S::kCloseButtonHide, -7), S_OK);
  f.view->GetSetting(S::kCloseButtonHide, &value);
  EXPECT_EQ(value, -7);
  // kCount is the end marker of the settings, not a setting, so it is refused, while an odd value
  // such as -7 is accepted.
  EXPECT_EQ(f.view->SetSetting(S::kCount, 1), E_INVALIDARG);
  EXPECT_EQ(f.view->GetSetting(S::kPrintType, nullptr), E_POINTER);
  EXPECT_EQ(f.view->GetCaption(), u"Paginary Viewer");
  EXPECT_EQ(f.view->GetSaveMessage(), u"保存しました。");
  f.view->SetCaption(u"請求書");
  f.view->SetSaveName(u"/tmp/report.xlsx");
  EXPECT_EQ(f.view->GetCaption(), u"請求書");
  EXPECT_EQ(f.view->GetSaveName(), u"/tmp/report.xlsx");
}

}  // namespace
}  // namespace cf::test
