// The progress dialog on a screen through the control: a report printed
// with OutDoPrint shows it, a press of its stop button between two pages
// ends the printout at the next page with 218, and the pages before it are
// printed.
#include <gtest/gtest.h>

#include "host/control_site.h"
#include "render/ui/progress_dialog.h"
#include "render/view/report_view.h"
#include "render/view/xls_view.h"
#include "tests/host/control_fixture.h"
#include "tests/render/ui/window_fixture.h"
#include "tests/render/view/pdf_probe.h"

namespace cf::test {
namespace {

// The control's window with the progress dialog of the window layer; the
// dialog's button is pressed after the step of page `pressAfter`.
class ScreenControlWindow : public host::RecordingControlWindow {
 public:
  class Dialog final : public host::IControlProgressDialog {
   public:
    explicit Dialog(ScreenControlWindow& owner) : m_owner(owner) {}
    bool Open(std::u16string_view caption, void* ownerWindow) override {
      m_owner.captions.emplace_back(caption);
      return m_dialog.Open(caption, ownerWindow);
    }
    void Close() override { m_dialog.Close(); }
    bool StopRequested() const override { return m_dialog.StopRequested(); }
    void ProgressStep(LONG kind, ProgressRecord& record) override {
      m_dialog.ProgressStep(kind, record);
      m_owner.steps.push_back(record.count);
      if (record.count == m_owner.pressAfter)
        g_idle_add(
            [](gpointer button) -> gboolean {
              gtk_button_clicked(GTK_BUTTON(button));
              return G_SOURCE_REMOVE;
            },
            m_dialog.StopButton());
    }

   private:
    ScreenControlWindow& m_owner;
    render::ui::ProgressDialog m_dialog;
  };
  std::unique_ptr<host::IControlProgressDialog> MakeProgressDialog() override {
    return std::make_unique<Dialog>(*this);
  }
  std::vector<std::u16string> captions;
  std::vector<LONG> steps;
  LONG pressAfter = 2;
};

TEST_F(WindowTest, TheStopButtonEndsTheControlsPrintoutAtTheNextPage) {
  ScratchDir scratch;
  const std::string templ = scratch.File("template.xlsx");
  ASSERT_TRUE(WriteTemplate(templ));
  auto window = std::make_unique<ScreenControlWindow>();
  ScreenControlWindow* screen = window.get();
  ComPtr<CSheetcast> control = CSheetcast::Create({}, std::move(window));
  ASSERT_TRUE(control);
  IReportView* view = nullptr;
  ASSERT_EQ(control->GetXlsView(&view), S_OK);
  CXlsView* document = render::XlsViewOf(*view);
  ASSERT_NE(document, nullptr);
  const std::string pdf = scratch.File("stopped.pdf");
  document->SetPrintDestination(pdf);
  ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  ASSERT_EQ(control->StartFile(), S_OK);
  for (int page = 1; page <= 4; ++page) {
    ASSERT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
    ASSERT_EQ(control->PageEnd(), S_OK);
  }
  // 218, as the control reports a stopped printout.
  EXPECT_EQ(control->OutDoPrint("Stopped", nullptr, 1), static_cast<HRESULT>(0xA0000000u | 218));
  EXPECT_EQ(screen->captions, (std::vector<std::u16string>{u"< 印刷中 >"}));
  EXPECT_EQ(screen->steps, (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(ReadPdfPages(pdf).size(), 2u);
  control.Reset();
}

}  // namespace
}  // namespace cf::test
