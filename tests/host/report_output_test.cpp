// The end of a report run through the control and its output and start
// objects, with the recording view and the fake workbook automation: the
// joined file copied to the target only after a join that succeeded, stops,
// aborts and failures leaving the target as it was, the preview and the
// printout with their defaults and failures, the view loaded once with its
// progress and stop, and the objects' optional arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/engine_errors.h"
#include "foundation/variant_args.h"
#include "host/xls_out.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// A progress procedure that asks to stop at its n-th step (0: never) and
// counts its steps.
struct ProgressScript {
  explicit ProgressScript(LONG stop = 0) : stopAt(stop) {}
  LONG stopAt = 0;
  // Not reset between runs: a test that wants a second stop at the same step has to set it back to
  // 0.
  int steps = 0;
  std::vector<LONG> kinds;
};
// `user` carries the script's address back from SetOnProgressProc. `*stop` is set to request a
// stop and otherwise left as the caller had it.
void ScriptedProgress(LONG kind, LONG, LONG, LONG* stop, intptr_t user) {
  auto& script = *reinterpret_cast<ProgressScript*>(user);
  script.kinds.push_back(kind);
  // Steps count from 1, which is why a `stopAt` of 0 matches none. The test is for equality: with
  // 2, the first step passes, the second stops, and a third would pass again.
  if (++script.steps == script.stopAt) *stop = 1;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // The directory iterator gives no fixed order, so the names are sorted to make lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Bytes(const std::string& path) {
  std::string bytes;
  // The marker keeps an unreadable file apart from an empty one. Two unreadable files still
  // compare equal, so a test should first make sure that one exists.
  return ReadWholeFile(path, bytes) ? bytes : "<none>";
}

class Output : public ControlTest {
 protected:
  HRESULT OutFile(const std::string& path, LONG type = 2007) {
    // This calls the method directly and gets its own failure code; a call by name reports
    // DISP_E_EXCEPTION instead and leaves the number to ErrorNo.
    return control->OutFile(Text(U16(path)).Get(), type);
  }
  void StepProgress(ProgressScript& script) {
    // The control receives the address of `script`, so the object must outlive the runs that
    // report to it. Assigning a new value to it in place is fine.
    ASSERT_EQ(control->SetOnProgressProc(&ScriptedProgress, reinterpret_cast<intptr_t>(&script)), S_OK);
  }
  ComPtr<IDispatch> OutObject() {
    Variant out;
    // Succeeding is enough here: without a started run, Out returns its object together with the
    // positive code 207, which a comparison with S_OK would reject.
    EXPECT_GE(GetByName(control.Get(), u"Out", out.Get()), 0);
    return ObjectOf(out);
  }
  int Count(const std::string& call) { return static_cast<int>(std::count(view->calls.begin(), view->calls.end(), call)); }
};

// ---------------------------------------------------------------------------
// The joined file

TEST_F(Output, ANewBookWithOneValueIsWrittenThroughTheObjects) {
  const std::string out = scratch.File("report.xlsx");
  Variant start;
  ASSERT_EQ(GetByName(control.Get(), u"Start", start.Get()), S_OK);
  ASSERT_EQ(CallByName(ObjectOf(start).Get(), u"Create", {Variant(LONG{2007})}), S_OK);
  ASSERT_EQ(control->PageBegin(Text(u"Rep").Get(), Text(u"1").Get()), S_OK);
  Variant cell;
  ASSERT_EQ(CallByName(control.Get(), u"Cell", {Variant(std::u16string(u"B2"))}, DISPATCH_PROPERTYGET, cell.Get()),
            S_OK);
  ASSERT_EQ(PutByName(ObjectOf(cell).Get(), u"Value", Variant(std::u16string(u"x"))), S_OK);
  ASSERT_EQ(control->PageEnd(), S_OK);
  // Without StartFile the output object comes with 207 as a success code.
  Variant outObject;
  ASSERT_EQ(GetByName(control.Get(), u"Out", outObject.Get()), static_cast<HRESULT>(errStartOut));
  ASSERT_EQ(CallByName(ObjectOf(outObject).Get(), u"File", {Variant(U16(out))}), S_OK);

  EXPECT_EQ(excel->runs, std::vector<std::string>{"join < ファイルに保存中 >"});
  ASSERT_TRUE(FileExists(out));
  BookReader book(U16(out));
  ASSERT_TRUE(book.Opened());
  // Reading the value back shows that it passed from the cell object through the page book and the
  // join into the target.
  EXPECT_EQ(book.Value(u"Rep", u"B2"), u"x");
  // The joined file stays as the work file until the next output, its type recorded.
  EXPECT_EQ(Bytes(U8(Access::WorkFile(*control.Get()))), Bytes(out));
  EXPECT_EQ(Access::OutputFileType(*control.Get()), 2007);
  EXPECT_EQ(Access::Record(*control.Get(), 0).BookID, 0) << "the page book was written and closed";
  std::string output;
  EXPECT_TRUE(OoxmlCheck({out}, true, &output)) << output;
}

TEST_F(Output, ANameIsCheckedFirstAndNoPageGives207WithoutAFile) {
  const std::string out = scratch.File("none.xlsx");
  // The run has started but has no page, so a valid name reaches the 207 check while the bad names
  // before it are refused with errParam.
  StartFromTemplate();
  EXPECT_EQ(control->OutFile(nullptr, 2007), Failure(errParam));
  EXPECT_EQ(control->OutFile(Text(u"").Get(), 2007), Failure(errParam));
  EXPECT_EQ(OutFile(scratch.File(std::string(300, 'a'))), Failure(errParam)) << "a name longer than a path";
  EXPECT_EQ(OutFile(out), Failure(errStartOut));
  EXPECT_FALSE(FileExists(out));
  EXPECT_TRUE(excel->runs.empty());
  // The same call gave 207 a moment ago; now the busy flag answers first, so it is tested ahead of
  // the missing page.
  Access::SetBusy(*control.Get(), true);
  EXPECT_EQ(OutFile(out), Failure(errNowPrint));
  Access::SetBusy(*control.Get(), false);
}

TEST_F(Output, AnUnwritableTargetGives216DeletesTheWorkFileAndLeavesTheFolder) {
  Pages(1);
  const std::string folder = scratch.File("locked");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // Mode 0555 allows listing and entering but no new files. Root is not bound by it, so this test
  // needs an ordinary user.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // Taken after the page was made, so the page's own files are in the set and a leftover work file
  // would be the difference.
  const std::set<std::string> before = RunFolderFiles();
  EXPECT_EQ(OutFile(folder + "/report.xlsx"), Failure(errSaveAbort));
  EXPECT_EQ(ErrorNo(), errSaveAbort);
  EXPECT_TRUE(Access::WorkFile(*control.Get()).empty());
  EXPECT_EQ(RunFolderFiles(), before) << "the work file is gone again";
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  // Not even a partial or temporary file may remain beside the target.
  EXPECT_TRUE(FolderEntries(folder).empty());
  // A folder that does not exist the same way; the page files stay for another try.
  EXPECT_EQ(OutFile(scratch.File("missing/report.xlsx")), Failure(errSaveAbort));
  EXPECT_EQ(OutFile(folder + "/report.xlsx"), S_OK);
  EXPECT_EQ(BookReader(U16(folder + "/report.xlsx")).Value(u"Sheet1", u"B2"), u"page 1");
}

TEST_F(Output, AStopDuringTheJoinGives214AndLeavesTheTargetAsItWas) {
  Pages(1);
  // A stop at the first step ends the join before anything is copied.
  ProgressScript script{1};
  StepProgress(script);
  const std::string fresh = scratch.File("fresh.xlsx"), existing = scratch.File("existing.xlsx");
  EXPECT_EQ(OutFile(fresh), Failure(errSaveStop));
  EXPECT_FALSE(FileExists(fresh));
  ASSERT_TRUE(WriteFileAtomic(existing, "the earlier report"));
  // `steps` stands at 1 after the first run; without the reset the next step would be 2 and miss
  // the stop at 1.
  script.steps = 0;
  EXPECT_EQ(OutFile(existing), Failure(errSaveStop));
  EXPECT_EQ(Bytes(existing), "the earlier report");
  LONG stopped = 0;
  control->GetStopStatus(&stopped);
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(Access::WorkFile(*control.Get()).empty());
  // `kinds` was not reset, so it holds one step from each of the two stopped runs. A join reports
  // kind 2, where a print reports kind 1.
  EXPECT_EQ(script.kinds, (std::vector<LONG>{2, 2}));
  // The next output starts with the stop flag clear.
  script.stopAt = 0;
  EXPECT_EQ(OutFile(existing), S_OK);
  EXPECT_EQ(BookReader(U16(existing)).Value(u"Sheet1", u"B2"), u"page 1");
}

TEST_F(Output, FailedJoinsLeaveNoWorkFileAndNoType) {
  struct Case {
    const char* what;
    int pages;
    bool noServer;
    LONG abortAt;
    HRESULT result;
  };
  const Case cases[] = {
      {"two pages, which the fake cannot join", 2, false, 0, Failure(errSaveAbort)},
      {"an abort from a progress step", 1, false, 1, Failure(errSaveAbort)},
      {"no automation server", 1, true, 0, Failure(errNotExcel)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pages(c.pages);
    // Both switches are set for each case, so nothing carries over: the abort at 1 in the second
    // case is back to 0 in the third.
    excel->noServer = c.noServer;
    excel->abortAtPage = c.abortAt;
    const std::string out = scratch.File("out.xlsx");
    EXPECT_EQ(OutFile(out), c.result);
    EXPECT_FALSE(FileExists(out));
    EXPECT_TRUE(Access::WorkFile(*control.Get()).empty());
    EXPECT_EQ(Access::OutputFileType(*control.Get()), 0);
  }
  // The count runs over the whole loop: one abort in three cases, so neither the failed join nor
  // the missing server is counted as one.
  EXPECT_EQ(excel->aborts, 1);
  // Abort without a run in progress reaches the seam and changes nothing.
  EXPECT_EQ(control->Abort(), S_OK);
}

TEST_F(Output, CanvasDrawingsHaveTheViewReloadedKeepingItsPageBeforeTheJoin) {
  Pages(2);
  view->canvasCount = 1;
  view->currentPage = 2;
  // Drops the lines recorded so far, so that the comparison below sees this output alone.
  view->calls.clear();
  // The join of two pages fails in the fake, which does not matter here: the reload has happened
  // by then.
  EXPECT_EQ(OutFile(scratch.File("out.xlsx")), Failure(errSaveAbort));
  EXPECT_EQ(view->calls, (std::vector<std::string>{"BeginLoad", "EndLoad"}));
  ASSERT_EQ(view->loaded.size(), 2u);
  EXPECT_NE(view->loaded[0].book, 0) << "loaded from the open books, before they are written";
  // Two sheets of one page each make 2 pages, so page 2 is still in range when it is set again.
  EXPECT_EQ(view->currentPage, 2);
}

// ---------------------------------------------------------------------------
// The preview

TEST_F(Output, APreviewAfterTheFileReadsThePageFilesAndLoadsOnce) {
  Pages(2);
  // The failed join still matters to this test: the page books have been written to their files by
  // then, and the preview has to load from those.
  EXPECT_EQ(OutFile(scratch.File("out.xlsx")), Failure(errSaveAbort));
  view->calls.clear();
  EXPECT_EQ(control->OutPreView(10, 20, 300, 200, 75), S_OK);
  ASSERT_EQ(view->loaded.size(), 2u);
  for (const auto& sheet : view->loaded) {
    // With index -1 and no open book, the sheet is found by its file and name.
    EXPECT_EQ(sheet.index, -1);
    EXPECT_EQ(sheet.book, 0);
    EXPECT_EQ(sheet.sheet, u"Sheet1");
    EXPECT_TRUE(FileExists(U8(sheet.file)));
  }
  // The one run is the join that failed above; the two previews add none.
  EXPECT_EQ(excel->runs.size(), 1u) << "no join for a preview outside the Excel mode";
  EXPECT_EQ(control->OutPreView(0, 0, 100, 100, 100), S_OK);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"BeginLoad", "EndLoad", "ViewDialog 75 10,20 300x200",
                                                   "ViewDialog 100 0,0 100x100"}))
      << "the second preview of the run does not load again";
  // One page is what the recording view assigns to a sheet at EndLoad unless `pagesPerSheet` is
  // changed.
  EXPECT_EQ(Access::Record(*control.Get(), 1).PageCount, 1) << "the view's count of the sheet";
}

TEST_F(Output, TheExcelModeShowsThePagesOfTheJoinedFile) {
  Pages(1);
  ASSERT_EQ(control->SetExcelMode(1), S_OK);
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), S_OK);
  EXPECT_EQ(excel->runs, std::vector<std::string>{"join < 処理中 >"});
  ASSERT_EQ(view->loaded.size(), 1u);
  EXPECT_EQ(view->loaded[0].file, Access::WorkFile(*control.Get()));
  // Here the sheet is addressed by its position in the joined book, unlike the -1 used for single
  // page files.
  EXPECT_EQ(view->loaded[0].index, 0);
  // A join that fails shows nothing and leaves the view to be loaded again.
  Pages(2);
  // Two pages are more than the fake can join, which is what makes this preview fail.
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(errSaveAbort));
  EXPECT_FALSE(Access::ViewLoaded(*control.Get()));
}

TEST_F(Output, InControlModeThePreviewIsDrawnInsideTheControl) {
  Pages(1);
  ASSERT_EQ(control->put_ObjectMode(1), S_OK);
  ASSERT_EQ(control->put_Parent(0), S_OK);
  ASSERT_NE(window->Handle(), 0);
  EXPECT_EQ(control->OutPreView(1, 2, 3, 4, 150), S_OK);
  // The zoom is the one number passed on; the place and size 1, 2, 3, 4 have no part in a preview
  // inside the control.
  EXPECT_EQ(view->calls.back(), "ViewWindow 150");
}

TEST_F(Output, WithoutAPrinterThePreviewAndThePrintGive213BeforeAnythingElse) {
  // A run without pages fails in two ways at once. While the printer is missing the answer is 213,
  // and 207 appears when it is back, which fixes the order of the two checks.
  StartFromTemplate();
  view->hasPrinter = false;
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(errNotPrinter));
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 0), Failure(errNotPrinter));
  view->hasPrinter = true;
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(errStartOut));
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 0), Failure(errStartOut));
  // 7 is neither of the flag's values, so a 0 afterwards must have been written by the call.
  LONG printing = 7;
  control->OutGetIsPrint(&printing);
  EXPECT_EQ(printing, 0) << "the busy flag is down after a refused print";
}

TEST_F(Output, TheViewsLoadingStepsItsProgressAndAStopGives226) {
  Pages(3);
  ASSERT_EQ(control->SetViewProgressCount(0), S_OK);
  ComPtr<IXlsOption> option;
  ASSERT_EQ(control->get_Option(option.Put()), S_OK);
  // With the dialog off, the steps of the load go to the procedure and can be counted there.
  ASSERT_EQ(option->put_ProgressDialog(VARIANT_FALSE), S_OK);
  ProgressScript script{2};
  StepProgress(script);
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(errCancel));
  EXPECT_EQ(script.steps, 2);
  EXPECT_FALSE(Access::ViewLoaded(*control.Get()));
  EXPECT_EQ(view->calls.back(), "EndLoad") << "a stopped load is ended";
  // The new value is assigned into the same object, so the address the control holds stays good.
  // The counter and the stop are both back to 0.
  script = ProgressScript{};
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), S_OK);
  // The stopped load is not continued: the three sheets are stepped again from the first.
  EXPECT_EQ(script.steps, 3);

  // With the dialog: it opens over a window made for it, takes the steps
  // instead of the procedure, and its stop button stops the load.
  Pages(2);
  ASSERT_EQ(option->put_ProgressDialog(VARIANT_TRUE), S_OK);
  script = ProgressScript{};
  window->dialogsStop = true;
  // The count before the call is kept because a window may already have been created; one more is
  // expected for the dialog.
  const int made = window->created;
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(errCancel));
  EXPECT_EQ(window->dialogCaptions, std::vector<std::u16string>{u"読み込み中..."});
  // The scripted stop button takes effect at the first step, so the second sheet is not reached.
  EXPECT_EQ(window->dialogSteps, 1);
  EXPECT_EQ(script.steps, 0);
  EXPECT_EQ(window->dialogsOpen, 0);
  EXPECT_EQ(window->created, made + 1);
  EXPECT_EQ(window->Handle(), 0) << "the window made for the dialog is gone";
  // No window to be had: the load fails before it steps.
  window->refuseCreate = true;
  EXPECT_EQ(control->OutPreView(0, 0, 660, 480, 100), Failure(static_cast<ULONG>(E_FAIL)));
  // The count is unchanged from the dialog before, so this load took no step.
  EXPECT_EQ(window->dialogSteps, 1);
}

// ---------------------------------------------------------------------------
// The printout

TEST_F(Output, ANullPageTextAndNoCopiesPrintEveryPageWithTheViewsCopies) {
  Pages(2);
  view->settings.copies = 3;
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 0), S_OK);
  // The double space is the empty document name between its separators. The null page text has
  // become 1-999999, and 0 copies the view's 3.
  EXPECT_EQ(view->calls.back(), "ViewPrint  1-999999 3");
  EXPECT_EQ(control->OutDoPrint("Invoices", "2", 2), S_OK);
  EXPECT_EQ(view->calls.back(), "ViewPrint Invoices 2 2");
  EXPECT_EQ(Count("BeginLoad"), 1) << "the view is loaded once per run";
  // Texts the print cannot take whole are refused.
  EXPECT_EQ(control->OutDoPrint(nullptr, "1,x", 1), Failure(errParam));
  // The text of 256 ones further down has no bad character, so its length alone must be what
  // refuses it, as with the document name here.
  EXPECT_EQ(control->OutDoPrint(std::string(256, 'd').c_str(), nullptr, 1), Failure(errParam));
  EXPECT_EQ(control->OutDoPrint(nullptr, std::string(256, '1').c_str(), 1), Failure(errParam));
  // The last recorded call is still the earlier print, so the refused texts were stopped before
  // the view.
  EXPECT_EQ(view->calls.back(), "ViewPrint Invoices 2 2");
}

TEST_F(Output, APrintJobThatFailsIsReportedAsAFailure) {
  Pages(1);
  // The braces turn both constants into HRESULT, since the list needs one element type.
  for (const HRESULT failure : {HRESULT{errPrintStart}, HRESULT{errPrintEnd}}) {
    view->printResult = failure;
    // The view answers with a bare positive number, which by itself would count as success. The
    // control has to return it as a failing code, while ErrorNo keeps the plain number.
    EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), Failure(static_cast<ULONG>(failure)));
    EXPECT_EQ(ErrorNo(), failure);
  }
  LONG printing = 7;
  control->OutGetIsPrint(&printing);
  EXPECT_EQ(printing, 0);
}

TEST_F(Output, AStopDuringThePrintGives218AndTheNextPrintStartsClear) {
  Pages(3);
  ProgressScript script{2};
  StepProgress(script);
  // The view's own result is 0 here, so 218 can come only from the stop the control remembered
  // during the steps.
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), Failure(errPrintStop));
  EXPECT_EQ(view->printSteps, 2) << "the print ends at the stop";
  EXPECT_EQ(script.kinds, (std::vector<LONG>{1, 1}));
  // A stale stop from the last print does not turn a whole one into 218.
  script.stopAt = 0;
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), S_OK);
}

TEST_F(Output, TheExcelModePrintsThroughTheAutomationWithItsNumbers) {
  Pages(2);
  ASSERT_EQ(control->SetExcelMode(1), S_OK);
  // Two sheets at 2 pages each are the 4 expected as the view's total below.
  view->pagesPerSheet = 2;
  EXPECT_EQ(control->OutDoPrint("Job", "1,3-", 0), S_OK) << "the fake prints any number of pages";
  ASSERT_EQ(excel->printJobs.size(), 1u);
  const host::ExcelPrintJob& job = excel->printJobs[0];
  EXPECT_EQ(job.pageRange, "1,3-");
  EXPECT_EQ(job.documentName, "Job");
  EXPECT_EQ(job.copies, 1);
  // In "1,3-" the second part starts beyond the run's 2 pages, so page 1 alone is counted.
  EXPECT_EQ(job.selectedPages, 1) << "of the run's two pages, page 1";
  EXPECT_EQ(job.viewTotalPages, 4);
  EXPECT_EQ(Access::PrintJob(*control.Get()).viewTotalPages, 0) << "cleared after the print";
  EXPECT_EQ(excel->runs, std::vector<std::string>{"print < 印刷中 >"});
  EXPECT_EQ(Access::Record(*control.Get(), 0).BookID, 0) << "the page books are written for the print";
  excel->stopAtPage = 1;
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), Failure(errPrintStop));
  // Cleared first, because a stop at page 1 would come before the abort at page 2.
  excel->stopAtPage = 0;
  excel->abortAtPage = 2;
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), Failure(errPrintAbort));
  // The abort at page 2 is still set, but without a server no page is reached and the server's
  // error is reported.
  excel->noServer = true;
  EXPECT_EQ(control->OutDoPrint(nullptr, nullptr, 1), Failure(errNotExcel));
}

// ---------------------------------------------------------------------------
// The output and start objects

TEST_F(Output, ThePreviewsPlaceDefaultsToTheScreensCentre) {
  Pages(1);
  ComPtr<IDispatch> out = OutObject();
  ASSERT_TRUE(out);
  ASSERT_EQ(control->SetViewZoom(80), S_OK);
  struct Case {
    std::vector<Variant> args;
    LONG screenWidth;
    const char* call;
  };
  // A missing place is half of what the size leaves free: (1920 - 660) / 2 = 630. With 639 - 800 =
  // -161 the half is -80, not -81. In the last row 1920 + 2147483648 = 2147485568 halves to
  // 1073742784; a signed 32-bit difference would overflow, so the subtraction has to be done in a
  // wider type.
  const Case cases[] = {
      {{}, 1920, "ViewDialog 80 630,300 660x480"},
      {{Variant(LONG{10})}, 1920, "ViewDialog 80 10,300 660x480"},
      {{Variant(LONG{10}), Variant(LONG{20})}, 1920, "ViewDialog 80 10,20 660x480"},
      {{Missing(), Missing(), Variant(LONG{800})}, 639, "ViewDialog 80 -80,300 800x480"},  // toward zero
      {{Missing(), Missing(), Variant(LONG{INT32_MIN})}, 1920, "ViewDialog 80 1073742784,300 -2147483648x480"},
  };
  for (const Case& c : cases) {
    // The width alone is changed, so the default top stays at 300 throughout the table.
    window->screen.cx = c.screenWidth;
    EXPECT_EQ(CallByName(out.Get(), u"PreView", c.args), S_OK);
    EXPECT_EQ(view->calls.back(), c.call);
  }
  const size_t calls = view->calls.size();
  // The first two arguments are good, so the refusal comes from the text given as the width: it is
  // not converted to a number.
  EXPECT_EQ(CallByName(out.Get(), u"PreView",
                       {Variant(LONG{1}), Variant(LONG{2}), Variant(std::u16string(u"wide"))}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantLong);
  EXPECT_EQ(view->calls.size(), calls) << "nothing is shown";
}

TEST_F(Output, ThePrintsArgumentsTakeTheirDefaultsAndRefuseOtherTypes) {
  Pages(1);
  ComPtr<IDispatch> out = OutObject();
  view->settings.copies = 2;
  EXPECT_EQ(CallByName(out.Get(), u"DoPrint", {}), S_OK);
  EXPECT_EQ(view->calls.back(), "ViewPrint  1-999999 2");
  EXPECT_EQ(CallByName(out.Get(), u"DoPrint", {Variant(std::u16string(u"請求書")), Variant(std::u16string(u"1")),
                                                 Variant(LONG{4})}),
            S_OK);
  EXPECT_EQ(view->calls.back(), "ViewPrint 請求書 1 4");
  const size_t calls = view->calls.size();
  // The missing document name is accepted; it is the number in place of a page text that is
  // refused, with no conversion to "1".
  EXPECT_EQ(CallByName(out.Get(), u"DoPrint", {Missing(), Variant(LONG{1})}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantString);
  EXPECT_EQ(view->calls.size(), calls) << "nothing is printed";
  Variant printing;
  EXPECT_EQ(GetByName(out.Get(), u"IsPrint", printing.Get()), S_OK);
  EXPECT_EQ(printing.Get()->lVal, 0);
}

TEST_F(Output, TheFilesTypeDefaultsToTheRunsVersionAndRefusesAText) {
  Pages(1);
  ComPtr<IDispatch> out = OutObject();
  const std::string file = scratch.File("typed.xlsx");
  // The type is checked before the output begins, so neither a join nor a file may result.
  EXPECT_EQ(CallByName(out.Get(), u"File", {Variant(U16(file)), Variant(std::u16string(u"x"))}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantLong);
  EXPECT_TRUE(excel->runs.empty());
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(CallByName(out.Get(), u"File", {Variant(U16(file))}), S_OK);
  EXPECT_EQ(Access::OutputFileType(*control.Get()), 2007);
  // Cancel discards the run; Cancel2 is reached through its slot only.
  EXPECT_EQ(CallByName(out.Get(), u"Cancel", {}), S_OK);
  EXPECT_EQ(Access::PageCount(*control.Get()), 0);
  const char16_t* names[] = {u"Cancel2"};
  DISPID id = 0;
  // The name is unknown to late-bound callers, which is why the next step asks the object for
  // IXlsOut and calls the method there.
  EXPECT_EQ(out->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  ComPtr<IXlsOut> slots = out.As<IXlsOut>();
  ASSERT_TRUE(slots);
  EXPECT_EQ(slots->Cancel2(), S_OK);
  EXPECT_EQ(view->calls.back(), "Clear");
}

TEST_F(Output, TheStartObjectStartsFromTheFileTheEmbeddedTemplateOrNewBooks) {
  Variant start;
  ASSERT_EQ(GetByName(control.Get(), u"Start", start.Get()), S_OK);
  ComPtr<IDispatch> object = ObjectOf(start);
  EXPECT_EQ(CallByName(object.Get(), u"Create", {}), S_OK);
  ASSERT_EQ(Begin(u"Made", u"1"), S_OK);
  LONG version = 0;
  control->GetFileType(&version);
  EXPECT_EQ(version, 2007);
  // A second Create replaces the run just begun, and its version is the one reported afterwards.
  EXPECT_EQ(CallByName(object.Get(), u"Create", {Variant(LONG{2010})}), S_OK);
  ASSERT_EQ(Begin(u"Made", u"1"), S_OK);
  control->GetFileType(&version);
  EXPECT_EQ(version, 2010);
  // The digits are given as text and refused, although they would read as a valid version.
  EXPECT_EQ(CallByName(object.Get(), u"Create", {Variant(std::u16string(u"2010"))}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantLong);
  EXPECT_EQ(CallByName(object.Get(), u"Embed", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errDontEmbed);
  // File is called below without a name, so the one set here is what it starts from.
  ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  EXPECT_EQ(CallByName(object.Get(), u"File", {}), S_OK);
  Variant out;
  // A plain S_OK, not the 207 that Out returns when the run was begun with Create.
  EXPECT_EQ(GetByName(control.Get(), u"Out", out.Get()), S_OK) << "started from the file";
}

}  // namespace
}  // namespace cf::test
