// The print document as the control's view: its answers through the
// control's interface, the settings it keeps in the plain structure the
// control sets, and the windows and printout it cannot give yet.
#include "render/view/report_view.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"
#include "render/view/xls_view.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

TEST(ReportView, TheControlsViewIsThePrintDocument) {
  ScratchDir scratch;
  const std::string path = scratch.File("book.xlsx");
  const std::string sheet = SheetXml("", NumberRows(3, 3));
  ASSERT_TRUE(WriteBook(path, {{"First", sheet}, {"Second", sheet}}));
  ComPtr<IXlsObject> engine = ComPtr<IXlsObject>::Attach(new CXlsObject());
  FakeViewOwner owner;
  const std::unique_ptr<IReportView> view = cf::render::MakeReportView(engine.Get(), &owner);
  CXlsView* document = cf::render::XlsViewOf(*view);
  ASSERT_NE(document, nullptr);

  ASSERT_EQ(view->PrepareDocument(-1), S_OK);
  view->PrepareDocument(0);
  view->PrepareDocument(1);
  view->BeginLoad();
  const std::u16string file = U16(path);
  view->LoadSheet(file.c_str(), u"Second", -1, "", 0);
  view->LoadSheet(file.c_str(), u"First", -1, nullptr, 0);  // no text: every page
  view->EndLoad();
  int32_t all = 0, first = 0, second = 0;
  view->GetAllPage(&all);
  view->GetPageCount(0, &first);
  view->GetPageCount(1, &second);
  EXPECT_EQ(all, 2);
  EXPECT_EQ(first + second, 2);
  EXPECT_EQ(document->GetSheetDocument(0)->sheetName, u"Second");
  view->SetPage(9);
  int32_t page = 0;
  view->GetPage(&page);
  EXPECT_EQ(page, 2);
  view->Clear();
  view->GetAllPage(&all);
  EXPECT_EQ(all, 0);

  // The settings the control writes are the document's own.
  view->Settings().caption = u"請求書";
  view->Settings().saveEnable = 0;
  view->Settings().copies = 3;
  EXPECT_EQ(document->GetCaption(), u"請求書");
  int32_t value = -1;
  document->GetSetting(CXlsView::Setting::kSaveEnable, &value);
  EXPECT_EQ(value, 0);
  view->GetCopy(&value);
  EXPECT_EQ(value, 3);
  document->SetSetting(CXlsView::Setting::kMinimizeBox, 1);
  EXPECT_EQ(view->Settings().minimizeBox, 1);
  ASSERT_EQ(view->SetPrintQuality(-3), S_OK);
  EXPECT_EQ(view->Settings().printQuality, -3);
  EXPECT_EQ(view->SetZoom(-2), S_OK);
  view->GetZoom(&value);
  EXPECT_EQ(value, -2);

  // The built-in PDF printer, its name and its papers.
  EXPECT_TRUE(view->HasPrinter());
  EXPECT_EQ(view->ChoosePrinter(0, "Cellforge PDF", 0), S_OK);
  EXPECT_EQ(view->ChoosePrinter(0, "No such printer", 0), E_FAIL);
  char name[260];
  ASSERT_EQ(view->GetPrinterName(name, sizeof name), S_OK);
  EXPECT_STREQ(name, "Cellforge PDF");
  EXPECT_EQ(view->GetPrinterName(name, 3), E_INVALIDARG);
  int32_t number = 0;
  view->GetPaperNumber("a4", &number);
  EXPECT_EQ(number, 9);
  view->GetPaperNumber("no paper", &number);
  EXPECT_EQ(number, -1);

  // Without pages the preview and the printout do nothing.
  EXPECT_EQ(view->ViewDialog(100, 0, 0, 660, 480, 0), 0);
  EXPECT_EQ(view->ViewWindow(100, 0), 0);
  EXPECT_EQ(view->ViewPrint("doc", "1-999999", 1), 0);
  RECT placement{};
  EXPECT_FALSE(view->GetLastPreviewPlacement(&placement));
}

}  // namespace
}  // namespace cf::test
