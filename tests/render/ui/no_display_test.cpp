// Without a display every window call gives its failure and the rest
// works: the view still prints to PDF, the progress dialog cannot open, the
// dialogs do not run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/common_dialogs.h"
#include "platform/ui/ui_display.h"
#include "platform/ui/window_table.h"
#include "render/ui/preview_dialog.h"
#include "render/ui/print_dialog.h"
#include "render/ui/progress_dialog.h"
#include "render/ui/window_layer.h"
#include "render/view/report_view.h"
#include "tests/render/document/view_fixture.h"
#include "tests/render/ui/window_fixture.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

using namespace cf::render::ui;

TEST(NoDisplay, EveryWindowCallFailsAndPrintingStillWorks) {
  if (ui::DisplayOpen()) GTEST_SKIP() << "this process opened a display before (run the test alone)";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(ui::OpenDisplay());

  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(120, 6))}}));
  f.view->SetWindowLayer(&WindowLayer());
  EXPECT_EQ(f.view->ViewWindow(100, 0x10000), kNoPreviewWindow);
  EXPECT_EQ(f.view->ViewDialog(100, 0, 0, 640, 480, 0), kNoPreviewWindow);
  EXPECT_EQ(f.view->GetWindow(), nullptr);
  EXPECT_EQ(WindowLayer().TakeOver(0x10000, *f.view), nullptr);
  EXPECT_EQ(WindowLayer().RunPreviewDialog(*f.view, 100, 1, RECT{}, 0), kNoPreviewWindow);
  WindowLayer().CloseWindow(0x10000);

  PreviewDialog preview(*f.view, nullptr);
  EXPECT_EQ(preview.Run(100, 1, RECT{}, 0), kNoPreviewWindow);
  PrintDialog print(*f.view, nullptr);
  EXPECT_EQ(print.Run(0), 0);
  ProgressDialog progress;
  EXPECT_FALSE(progress.Open(u"< 印刷中 >", nullptr));
  ProgressRecord record{1, 2, 0};
  progress.ProgressStep(1, record);  // shows nothing, stops nothing
  EXPECT_EQ(record.stop, 0);
  BlockDocument document;
  PreviewPane pane(document);
  EXPECT_FALSE(pane.AttachTo(0x10000));
  EXPECT_EQ(pane.ClientSize().cx, 0);
  pane.Invalidate(true);
  pane.Scroll(1, kLineDown);
  pane.ButtonDown();
  EXPECT_FALSE(pane.TimerRunning());
  EXPECT_EQ(ui::MessageBox(0, u"text", u"caption", ui::MB_OK), 0);
  std::u16string chosen;
  EXPECT_FALSE(ui::SaveFileDialog(0, ui::SaveFileRequest{}, &chosen));
  EXPECT_EQ(ui::RegisterWidget(nullptr), 0);
  EXPECT_EQ(ui::GdkWindowOf(ui::RegisterX11Window(0x1234)), nullptr);
  ui::PumpUiMessages();

  // The host's view: the same failure; the printout goes on as before.
  std::unique_ptr<IReportView> hostView = render::MakeReportView(f.engine.Get(), &f.owner);
  EXPECT_EQ(hostView->ViewWindow(100, 0x10000), S_OK);  // no pages loaded into it: nothing to show
  const std::string pdf = f.scratch.File("headless.pdf");
  f.view->SetPrintDestination(pdf);
  EXPECT_EQ(f.view->ViewPrint("headless", nullptr, 1), 0);
  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo " + Quote(pdf) + " 2>&1", &info), 0) << info;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_FALSE(ui::DisplayOpen());
}

}  // namespace
}  // namespace cf::test
