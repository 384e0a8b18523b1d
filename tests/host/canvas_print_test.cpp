// The canvas through the control, as a script host draws: the cell object's
// Canvas, figures and texts drawn while a page is open, the printout of
// the report through OutDoPrint with the real print document, the canvas
// settings starting afresh with each report.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_errors.h"
#include "host/c_api_canvas.h"
#include "render/view/report_view.h"
#include "render/view/xls_view.h"
#include "tests/host/control_fixture.h"
#include "tests/render/view/pdf_probe.h"

namespace cf::test {
namespace {

// Drives the control as a script host does, with canvas calls made by name, and prints to a PDF
// that the tests read back. SetUp puts in a recording window, keeps plain pointers to it and to
// the print document, and directs printouts to report.pdf in the scratch folder. A drawing needs
// StartFile, PageBegin, a cell chosen through Engine and then the canvas calls, with PageEnd
// before OutDoPrint. The last test stops printouts through the dialog and through a progress
// procedure.
class CanvasThroughTheControl : public ::testing::Test {
 protected:
  void SetUp() override {
    templ = scratch.File("template.xlsx");
    ASSERT_TRUE(WriteTemplate(templ));
    auto recording = std::make_unique<host::RecordingControlWindow>();
    // Taken before the move, after which `recording` is empty. The control owns the window from
    // then on, so this pointer must not be used once the control is gone.
    window = recording.get();
    control = CSheetcast::Create({}, std::move(recording));  // the real print document
    ASSERT_TRUE(control);
    IReportView* view = nullptr;
    ASSERT_EQ(control->GetXlsView(&view), S_OK);
    // The concrete class is needed for SetPrintDestination and GetCanvasCount, which the tests
    // call on it directly.
    document = render::XlsViewOf(*view);
    ASSERT_NE(document, nullptr);
    document->SetPrintDestination(scratch.File("report.pdf"));
    ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  }
  void TearDown() override { control.Reset(); }

  // Fetches the Canvas property of the cell object by name. A failed step is recorded without
  // ending the test, so callers check the result before they use it.
  ComPtr<IDispatch> Canvas() {
    IDispatch* cell = nullptr;  // the control's own, borrowed
    EXPECT_EQ(control->GetXlsCell(&cell), S_OK);
    Variant canvas;
    EXPECT_EQ(GetByName(cell, u"Canvas", canvas.Get()), S_OK);
    return ObjectOf(canvas);
  }
  IXlsObject& Engine() {
    IXlsObject* engine = nullptr;
    control->GetXlsObject(&engine);
    return *engine;
  }

  ScratchDir scratch;
  std::string templ;
  ComPtr<CSheetcast> control;
  CXlsView* document = nullptr;
  host::RecordingControlWindow* window = nullptr;
};

TEST_F(CanvasThroughTheControl, FiguresDrawnOnAPageArePrintedOnIt) {
  ASSERT_EQ(control->StartFile(), S_OK);
  for (int page = 1; page <= 2; ++page) {
    ASSERT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
    ASSERT_EQ(Engine().Cell(u"B3", 0, 0), 0);
    ComPtr<IDispatch> canvas = Canvas();
    ASSERT_TRUE(canvas);
    ASSERT_EQ(CallByName(canvas.Get(), u"MoveTo", {Variant(0.0), Variant(0.0)}), S_OK);
    // Missing() leaves the third argument out, so that 0.5 arrives as the fourth.
    ASSERT_EQ(CallByName(canvas.Get(), u"LineTo", {Variant(40.0), Variant(0.0), Missing(), Variant(0.5)}), S_OK);
    ASSERT_EQ(CallByName(canvas.Get(), u"TextOut",
                         {Variant(1.0), Variant(2.0), Variant(std::u16string_view(page == 1 ? u"CanvasOne" : u"CanvasTwo")),
                          Variant(std::u16string_view(u"Liberation Sans")), Variant(12.0)}),
              S_OK);
    ASSERT_EQ(control->PageEnd(), S_OK);
  }
  int32_t count = 0;
  document->GetCanvasCount(&count);
  // Three canvas calls on each of two pages; the MoveTo counts as well.
  EXPECT_EQ(count, 6);
  ASSERT_EQ(control->OutDoPrint("Canvas", nullptr, 1), S_OK);
  const std::vector<PdfPage> pages = ReadPdfPages(scratch.File("report.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].Find("CanvasOne"), nullptr) << pages[0].Text();
  // Each page has its own text, so a figure printed on the wrong page would show here.
  EXPECT_EQ(pages[0].Find("CanvasTwo"), nullptr);
  EXPECT_NE(pages[1].Find("CanvasTwo"), nullptr) << pages[1].Text();
}

// The call itself returns just DISP_E_EXCEPTION; the number that tells the cause is read from the
// control afterwards. The canvas fetched before StartFile is used again once a page is open.
TEST_F(CanvasThroughTheControl, FiguresBeforeAPageAndBadArgumentsGoThroughTheErrorPath) {
  ComPtr<IDispatch> canvas = Canvas();
  ASSERT_TRUE(canvas);
  // No page begun: 3.
  EXPECT_EQ(CallByName(canvas.Get(), u"MoveTo", {Variant(1.0), Variant(1.0)}), DISP_E_EXCEPTION);
  LONG error = 0;
  control->get_ErrorNo(&error);
  EXPECT_EQ(error, 3);
  ASSERT_EQ(control->StartFile(), S_OK);
  ASSERT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
  ASSERT_EQ(Engine().Cell(u"A1", 0, 0), 0);
  EXPECT_EQ(CallByName(canvas.Get(), u"FillColor", {Variant(std::u16string_view(u"red"))}), DISP_E_EXCEPTION);
  control->get_ErrorNo(&error);
  EXPECT_EQ(error, 209);
  // The same method takes a number right after refusing the text, so the earlier error does not
  // block the canvas.
  EXPECT_EQ(CallByName(canvas.Get(), u"FillColor", {Variant(LONG{255})}), S_OK);
}

TEST_F(CanvasThroughTheControl, PicturesTheCApiMakesAreDrawnAndPrinted) {
  ASSERT_EQ(control->StartFile(), S_OK);
  ASSERT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
  ASSERT_EQ(Engine().Cell(u"B3", 0, 0), 0);
  const std::string png = SolidPng(40, 20, 0, 128, 255);
  ComPtr<IUnknown> picture = host::MakePicture(png.data(), png.size());
  ASSERT_TRUE(picture);
  ComPtr<IDispatch> object = picture.As<IDispatch>();
  ASSERT_TRUE(object) << "the canvas takes it as a dispatch object";
  // Borrows the pointer: no reference is added and the VARIANT is never cleared, so `object` must
  // stay alive until the call has returned.
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_DISPATCH;
  argument.pdispVal = object.Get();
  ComPtr<IDispatch> canvas = Canvas();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(host::InvokeByName(*canvas.Get(), u"Draw", {argument}), S_OK);
  ASSERT_EQ(control->PageEnd(), S_OK);
  int32_t count = 0;
  document->GetCanvasCount(&count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(control->OutDoPrint("Picture", nullptr, 1), S_OK);
  EXPECT_EQ(PdfImageCount(scratch.File("report.pdf")), 1);
}

// A host's progress procedure: at the second page it tries to cancel the
// report, then asks to stop.
struct StopScript {
  CSheetcast* control = nullptr;
  // Starts as S_OK so that a refused cancel shows as a changed value.
  HRESULT cancel = S_OK;
  int steps = 0;
};
// `user` carries the address of a StopScript, which must outlive the printout. Calls of a kind
// other than 1 are not counted. At count 2 it tries the cancel first and then sets the stop flag,
// so the cancel is asked for while printing is still going on.
void StopAtTheSecondPage(LONG kind, LONG count, LONG, LONG* stop, intptr_t user) {
  auto& script = *reinterpret_cast<StopScript*>(user);
  if (kind != 1) return;
  ++script.steps;
  if (count == 2) {
    script.cancel = script.control->OutCancel2();
    *stop = 1;
  }
}

TEST_F(CanvasThroughTheControl, AStopAtAPageGives218WithThePagesBefore) {
  ASSERT_EQ(control->StartFile(), S_OK);
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
    ASSERT_EQ(control->PageEnd(), S_OK);
  }
  // With the progress dialog, its stop button stops the printout before
  // its first page: no file.
  IXlsOption* option = nullptr;
  ASSERT_EQ(control->GetXlsOption(&option), S_OK);
  ASSERT_EQ(option->put_ProgressDialog(VARIANT_TRUE), S_OK);
  // The recording window now answers as if the stop button had been pressed.
  window->dialogsStop = true;
  EXPECT_EQ(control->OutDoPrint("Stopped", nullptr, 1), Failure(218));
  EXPECT_NE(std::find(window->dialogCaptions.begin(), window->dialogCaptions.end(), u"< 印刷中 >"),
            window->dialogCaptions.end());
  // The dialog must be closed again even though the printout was stopped.
  EXPECT_EQ(window->dialogsOpen, 0);
  EXPECT_TRUE(ReadPdfPages(scratch.File("report.pdf")).empty());

  // Without it, the host's progress procedure stops it at the second page.
  ASSERT_EQ(option->put_ProgressDialog(VARIANT_FALSE), S_OK);
  window->dialogsStop = false;
  StopScript script;
  script.control = control.Get();
  ASSERT_EQ(control->SetOnProgressProc(&StopAtTheSecondPage, reinterpret_cast<intptr_t>(&script)), S_OK);
  EXPECT_EQ(control->OutDoPrint("Stopped", nullptr, 1), Failure(218));
  // The cancel asked for in the middle of the printout is refused.
  EXPECT_EQ(script.cancel, Failure(errNowPrint));
  // The procedure was called for pages 1 and 2, yet the file holds one page: the call for a page
  // comes before that page is output, so a stop at 2 leaves page 1.
  EXPECT_EQ(script.steps, 2);
  EXPECT_EQ(ReadPdfPages(scratch.File("report.pdf")).size(), 1u);
  // The document is whole afterwards and prints again.
  ASSERT_EQ(control->SetOnProgressProc(nullptr, 0), S_OK);
  // Works only because the procedure was taken out first; otherwise it would stop this printout at
  // page 2 as well.
  EXPECT_EQ(control->OutDoPrint("Again", nullptr, 1), S_OK);
  EXPECT_EQ(ReadPdfPages(scratch.File("report.pdf")).size(), 3u);
  // The same call that was refused during the printout succeeds now that none is running.
  EXPECT_EQ(control->OutCancel2(), S_OK);
}

}  // namespace
}  // namespace cf::test
