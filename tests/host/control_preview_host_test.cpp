// The preview's save and print through the control: the preview and print
// dialogs find the control on the view's owner and save and print through
// its OutFile and OutDoPrint (their checks, the Excel mode and the error
// path included). No screen is needed: the dialogs' own tests drive the
// same calls from their buttons.
#include <gtest/gtest.h>

#include "engine/engine_errors.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "render/ui/preview_host.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

class PreviewThroughTheControl : public ControlTest {
 protected:
  // What the window layer does when it opens the preview dialog.
  render::ui::IPreviewHost* Host() { return dynamic_cast<render::ui::IPreviewHost*>(view->owner); }
};

TEST_F(PreviewThroughTheControl, TheViewsOwnerIsThePreviewsHost) {
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Host(), nullptr);
  EXPECT_EQ(static_cast<void*>(dynamic_cast<CSheetcast*>(Host())), static_cast<void*>(control.Get()));
}

TEST_F(PreviewThroughTheControl, SavingWritesTheJoinedFileUnderTheChosenName) {
  Pages(1);  // the fake automation joins a single page
  const std::string target = scratch.File("saved from preview.xlsx");
  ASSERT_EQ(Host()->OutFile(U16(target), 2007), S_OK);
  EXPECT_EQ(excel->runs, std::vector<std::string>{"join < ファイルに保存中 >"});
  ASSERT_TRUE(FileExists(target));
  BookReader book(U16(target));
  ASSERT_TRUE(book.Opened());
  EXPECT_EQ(book.Value(u"Sheet1", u"B2"), u"page 1");
  EXPECT_FALSE(Host()->GetStopStatus());
}

TEST_F(PreviewThroughTheControl, AFailedSaveGivesTheControlsErrorAndMessage) {
  Pages(1);
  EXPECT_EQ(Host()->OutFile(u"", 2007), Failure(errParam));
  LONG number = 0;
  control->get_ErrorNo(&number);
  EXPECT_EQ(number, static_cast<LONG>(errParam));
  BSTR text = nullptr;
  ASSERT_EQ(control->get_ErrorMessage(&text), S_OK);
  const std::u16string expected(BstrView(text));
  SysFreeString(text);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Host()->ErrorMessage(), expected);
}

TEST_F(PreviewThroughTheControl, AStoppedSaveIsSeenAsStopped) {
  Pages(3);
  excel->stopAtPage = 2;
  EXPECT_NE(Host()->OutFile(U16(scratch.File("stopped.xlsx")), 2007), S_OK);
  EXPECT_TRUE(Host()->GetStopStatus());
  EXPECT_FALSE(FileExists(scratch.File("stopped.xlsx")));
}

TEST_F(PreviewThroughTheControl, PrintingGoesThroughTheControlsPrintWithTheDialogsChoices) {
  Pages(2);
  EXPECT_EQ(Host()->OutDoPrint("Invoices", "2", 2), S_OK);
  EXPECT_EQ(view->calls.back(), "ViewPrint Invoices 2 2");
  EXPECT_EQ(Host()->OutDoPrint("", "", 1), S_OK);
  EXPECT_EQ(view->calls.back(), "ViewPrint  1-999999 1");
  // The control's checks apply: a range it cannot read is refused.
  EXPECT_EQ(Host()->OutDoPrint("Invoices", "1,x", 1), Failure(errParam));
  EXPECT_EQ(view->calls.back(), "ViewPrint  1-999999 1");
}

TEST_F(PreviewThroughTheControl, TheExcelModeOfThePrintDialogIsTheControls) {
  Pages(2);
  Host()->SetExcelMode(true);
  LONG mode = 0;
  ASSERT_EQ(control->GetExcelMode(&mode), S_OK);
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(Host()->GetExcelMode());
  EXPECT_EQ(Host()->OutDoPrint("Invoices", "1-2", 1), S_OK);
  ASSERT_EQ(excel->runs.size(), 1u) << "the Excel mode prints through the automation";
  EXPECT_EQ(excel->runs[0].rfind("print ", 0), 0u) << excel->runs[0];
  Host()->SetExcelMode(false);
  ASSERT_EQ(control->GetExcelMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
}

TEST_F(PreviewThroughTheControl, TheOptionsAreTheControls) {
  ASSERT_EQ(control->SetPrintPropButton(-1), S_OK);
  EXPECT_TRUE(Host()->GetPrintPropButton());
  ASSERT_EQ(control->SetPrintPropButton(0), S_OK);
  EXPECT_FALSE(Host()->GetPrintPropButton());
  char name[256] = {};
  ASSERT_EQ(control->GetDocumentName(name, sizeof name), S_OK);
  EXPECT_EQ(Host()->GetDocumentName(), std::string(name));
}

}  // namespace
}  // namespace cf::test
