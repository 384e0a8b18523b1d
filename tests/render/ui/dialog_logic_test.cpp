// The preview, print and progress dialogs' rules as tables over a fake view
// and controls that write down what they were told.
#include "render/ui/dialog_logic.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win/text.h"

namespace cf::render::ui {
namespace {

// Drives the dialog rules without a window and checks what they ask of the view and the controls.
// Dialog ties the preview logic to a fake view, which logs pages and zooms, and to recording
// controls, which feed each page or zoom text straight back as an edit. A test normally calls
// Start first, clears the logs if Start's own calls would blur the result, and then acts and
// compares. The toolbar, printer menu, print, progress and number tests call functions that return
// plain values, and the button tests read the effects returned for each mouse event.
class FakeView : public IPreviewDialogView {
 public:
  void SetPage(int32_t page) override {
    pagesSet.push_back(page);
    current = page;
  }
  int32_t GetPage() override { return current; }
  int32_t GetAllPage() override { return pages; }
  void SetZoom(int32_t zoom) override {
    zoomsSet.push_back(zoom);
    shown = zoom > 0 ? std::min(zoom, 600) : fitPercent;
  }
  int32_t GetZoomPercent() override { return shown; }
  std::u16string GetSheetName() override { return u"Sheet" + cf::U16(std::to_string(current)); }
  std::u16string GetPaperText() override { return u"A4 210 x 297 mm"; }

  int32_t pages = 5;
  int32_t current = 0;
  int32_t shown = 100;
  int32_t fitPercent = 73;
  std::vector<int32_t> pagesSet, zoomsSet;
};

// Controls that, like the platform's, report a text set on them as an edit:
// the logic must not take its own text for typing.
class RecordingControls : public IPreviewDialogControls {
 public:
  void EnableControl(int32_t id, bool enable) override {
    enabled[id] = enable;
    ++enableCalls;
  }
  // The text is stored before the logic is called back, so an answer that sets the text again ends
  // up as the final entry. The callback runs inside the logic's own call, which must therefore be
  // able to tell its own text from typing.
  void SetControlText(int32_t id, std::u16string_view text) override {
    texts[id] = std::u16string(text);
    if (logic && id == kIdPageField) logic->PageFieldChanged(text);
    if (logic && id == kIdZoomBox) logic->ZoomBoxEdited(text);
  }
  void FocusControl(int32_t id) override { focus = id; }
  void SetCaret(int32_t id, int32_t position) override { carets[id] = position; }
  void SetStatusText(int32_t part, std::u16string_view text) override { status[part] = std::u16string(text); }

  // A control that was never mentioned counts as enabled, so the logic may stay silent about
  // controls whose state does not change.
  bool Enabled(int32_t id) const {
    auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }

  // Null until Dialog's constructor body runs, and texts set before that are recorded but not
  // reported back.
  PreviewDialogLogic* logic = nullptr;
  std::map<int32_t, bool> enabled;
  std::map<int32_t, std::u16string> texts;
  std::map<int32_t, int32_t> carets;
  std::map<int32_t, std::u16string> status;
  int32_t focus = 0;
  int enableCalls = 0;
};

// The view and the controls are declared before the logic because members are built in that order
// and the logic is handed both. The page count is set after the logic exists, so the logic has to
// ask for it in Start and not while it is being constructed.
struct Dialog {
  explicit Dialog(int32_t pages, ToolbarHides hides = {}) : logic(view, controls, hides) {
    view.pages = pages;
    controls.logic = &logic;
  }
  FakeView view;
  RecordingControls controls;
  PreviewDialogLogic logic;
};

TEST(PreviewDialogLogic, OnePageDisablesBothPageButtons) {
  Dialog d(1);
  d.logic.Start(100, 1, true, true);
  EXPECT_FALSE(d.controls.Enabled(kIdPrevPage));
  EXPECT_FALSE(d.controls.Enabled(kIdNextPage));
  EXPECT_EQ(d.controls.texts[kIdPageField], u"1/1");
  // The whole list is compared, so setting page 1 twice would fail as well.
  EXPECT_EQ(d.view.pagesSet, (std::vector<int32_t>{1}));
  EXPECT_EQ(d.controls.status[0], u"A4 210 x 297 mm");
  EXPECT_EQ(d.controls.status[1], u"Sheet1");
}

TEST(PreviewDialogLogic, PageFieldTexts) {
  // A number above the count goes to the last page, while zero or text without a number keeps the
  // page shown. For "7" the logic reads 7, cuts it to 5, writes "5/5" and disables the next
  // button. "1/5" gives 1 because reading stops at the slash.
  struct Case {
    const char16_t* typed;
    int32_t page;          // the page shown afterwards
    const char16_t* text;  // the field afterwards
    bool next, prev;
  };
  // A 5-page report showing page 2.
  const Case cases[] = {
      {u"3", 3, u"3/5", true, true},    {u"0", 2, u"2/5", true, true}, {u"99", 5, u"5/5", false, true},
      {u"x", 2, u"2/5", true, true},    {u"", 2, u"2/5", true, true},  {u"7", 5, u"5/5", false, true},
      {u"1/5", 1, u"1/5", true, false}, {u" 4abc", 4, u"4/5", true, true},
  };
  for (const Case& c : cases) {
    Dialog d(5);
    d.logic.Start(100, 2, true, true);
    d.logic.PageFieldChanged(c.typed);
    EXPECT_EQ(d.logic.CurrentPage(), c.page) << cf::U8(c.typed);
    EXPECT_EQ(d.view.current, c.page) << cf::U8(c.typed);
    EXPECT_EQ(d.controls.texts[kIdPageField], c.text) << cf::U8(c.typed);
    EXPECT_EQ(d.controls.Enabled(kIdNextPage), c.next) << cf::U8(c.typed);
    EXPECT_EQ(d.controls.Enabled(kIdPrevPage), c.prev) << cf::U8(c.typed);
    // Checked for refused input too: the field is rewritten and the caret put back even when the
    // page stays.
    EXPECT_EQ(d.controls.carets[kIdPageField], kCaretAtSlash) << cf::U8(c.typed);
  }
}

TEST(PreviewDialogLogic, SettingTheFieldDoesNotComeBackAsTyping) {
  // The controls report every text set as an edit; the page is set once.
  Dialog d(12);
  d.logic.Start(100, 1, true, true);
  // Drops the entry made by Start, so that the list holds just what NextPage causes. An echo taken
  // for typing would add a second 2.
  d.view.pagesSet.clear();
  d.logic.NextPage();
  EXPECT_EQ(d.view.pagesSet, (std::vector<int32_t>{2}));
  d.view.zoomsSet.clear();
  // 15 is raised to 20, and the box text that follows comes back as an edit. A single 20 in the
  // log shows that this echo was ignored.
  d.logic.ApplyZoom(15);
  EXPECT_EQ(d.view.zoomsSet, (std::vector<int32_t>{20}));
}

TEST(PreviewDialogLogic, ZoomClamping) {
  struct Case {
    // Requests are held between 20 and 600, and the button for the end that was reached goes off.
    // 595 still leaves both on. Asking for 100 when 100 is already set passes nothing to the view,
    // which the table writes as 0.
    int32_t start, asked;
    int32_t applied;  // the zoom handed to the view, 0 none
    const char16_t* text;
    bool zoomIn, zoomOut;
  };
  const Case cases[] = {
      {100, 15, 20, u"20%", true, false},    {100, 20, 20, u"20%", true, false},
      {100, 25, 25, u"25%", true, true},     {100, 600, 600, u"600%", false, true},
      {100, 900, 600, u"600%", false, true}, {100, 100, 0, u"100%", true, true},
      {100, 595, 595, u"595%", true, true},
  };
  for (const Case& c : cases) {
    Dialog d(3);
    d.logic.Start(c.start, 1, true, true);
    d.view.zoomsSet.clear();
    d.logic.ApplyZoom(c.asked);
    if (c.applied)
      EXPECT_EQ(d.view.zoomsSet, (std::vector<int32_t>{c.applied})) << c.asked;
    else
      EXPECT_TRUE(d.view.zoomsSet.empty()) << c.asked;
    EXPECT_EQ(d.controls.texts[kIdZoomBox], c.text) << c.asked;
    EXPECT_EQ(d.controls.Enabled(kIdZoomIn), c.zoomIn) << c.asked;
    EXPECT_EQ(d.controls.Enabled(kIdZoomOut), c.zoomOut) << c.asked;
  }
}

TEST(PreviewDialogLogic, ZoomStepsAndTheirEnds) {
  Dialog d(3);
  d.logic.Start(25, 1, true, true);
  // Start does not pass its zoom to the view, so the percentage shown has to be set by hand to
  // match.
  d.view.shown = 25;
  d.logic.ZoomStep(kIdZoomOut);
  EXPECT_EQ(d.logic.Zoom(), 20);
  EXPECT_FALSE(d.controls.Enabled(kIdZoomOut));
  // The logic itself is at 20 now. Landing on 600 proves that a step starts from the percentage
  // the view reports: 595 + 10 is 605, cut to 600.
  d.view.shown = 595;
  d.logic.ZoomStep(kIdZoomIn);
  EXPECT_EQ(d.logic.Zoom(), 600);
  EXPECT_FALSE(d.controls.Enabled(kIdZoomIn));
  // From a fit: the fit's shown percent + 10.
  d.logic.ZoomBoxSelected(1);
  EXPECT_EQ(d.view.zoomsSet.back(), -2);
  d.logic.ZoomStep(kIdZoomIn);
  // The fit left the fake view showing 73, so the step gives 73 + 10. Starting from the fit's own
  // code, -2, would make no sense as a percentage.
  EXPECT_EQ(d.view.zoomsSet.back(), 83);
}

TEST(PreviewDialogLogic, TypingIntoTheZoomBox) {
  Dialog d(3);
  d.logic.Start(100, 1, true, true);
  d.view.zoomsSet.clear();
  // Typing is not clamped the way ApplyZoom clamps. 15 may be the start of 150, so a value outside
  // 20 to 600 is left alone until it becomes valid.
  d.logic.ZoomBoxEdited(u"15");
  EXPECT_TRUE(d.view.zoomsSet.empty());
  d.logic.ZoomBoxEdited(u"2");
  d.logic.ZoomBoxEdited(u"25");
  EXPECT_EQ(d.controls.carets[kIdZoomBox], 2);
  d.logic.ZoomBoxEdited(u"250%");
  // The caret goes behind the digits and before the percent sign, so that the next digit typed
  // extends the number.
  EXPECT_EQ(d.controls.carets[kIdZoomBox], 3);
  d.logic.ZoomBoxEdited(u"2500%");
  EXPECT_EQ(d.view.zoomsSet, (std::vector<int32_t>{25, 250}));
  // 2500 is out of range and ignored, not cut to 600, so the last valid zoom stays.
  EXPECT_EQ(d.logic.Zoom(), 250);
}

TEST(PreviewDialogLogic, NoPagesDisablesWhatNeedsThem) {
  Dialog d(0);
  d.logic.Start(100, 1, true, true);
  for (int32_t id : {kIdSave, kIdPrint, kIdNextPage, kIdZoomIn, kIdZoomOut, kIdPageField, kIdZoomBox, kIdPrevPage})
    EXPECT_FALSE(d.controls.Enabled(id)) << id;
  EXPECT_TRUE(d.controls.Enabled(kIdClose));
  // Page 1 was asked for, but with a count of 0 no page may be handed to the view.
  EXPECT_TRUE(d.view.pagesSet.empty());
}

TEST(PreviewDialogLogic, EnablingRulesPerState) {
  struct Case {
    int32_t pages, page;
    bool save, print;
    ToolbarHides hides;
    // Lists only the controls that matter for the row, and ids left out are not checked.
    std::map<int32_t, bool> expected;
  };
  const Case cases[] = {
      {5, 1, true, true, {}, {{kIdPrevPage, false}, {kIdNextPage, true}, {kIdSave, true}, {kIdPrint, true}}},
      {5, 3, true, true, {}, {{kIdPrevPage, true}, {kIdNextPage, true}}},
      {5, 5, false, true, {}, {{kIdPrevPage, true}, {kIdNextPage, false}, {kIdSave, false}}},
      {5, 2, true, false, {}, {{kIdPrint, false}, {kIdZoomIn, true}}},
  };
  for (const Case& c : cases) {
    Dialog d(c.pages, c.hides);
    d.logic.Start(100, c.page, c.save, c.print);
    for (const auto& [id, on] : c.expected) EXPECT_EQ(d.controls.Enabled(id), on) << c.page << " id " << id;
  }
}

TEST(PreviewDialogLogic, OnlyChangesReachTheWindow) {
  Dialog d(5);
  d.logic.Start(100, 3, true, true);
  const int before = d.controls.enableCalls;
  // Pages 3 and 4 of 5 both have neighbours on each side, so no button changes state and no enable
  // call is due.
  d.logic.ShowPage(4);
  EXPECT_EQ(d.controls.enableCalls, before);
}

TEST(PreviewDialogLogic, NextAndPreviousRespectTheirEndsAndHides) {
  Dialog d(3);
  d.logic.Start(100, 3, true, true);
  d.view.pagesSet.clear();
  d.logic.NextPage();
  EXPECT_TRUE(d.view.pagesSet.empty());
  d.logic.PrevPage();
  EXPECT_EQ(d.logic.CurrentPage(), 2);
  ToolbarHides hides;
  // Hiding the button switches off the command as well: page 1 exists below page 2, yet PrevPage
  // must not move.
  hides.prev = true;
  Dialog h(3, hides);
  h.logic.Start(100, 2, true, true);
  h.logic.PrevPage();
  EXPECT_EQ(h.logic.CurrentPage(), 2);
}

TEST(PreviewDialogLogic, APrinterChangeShowsAtLeastTheFirstPage) {
  Dialog d(5);
  d.logic.Start(100, 4, true, true);
  d.view.current = 0;  // the new layout has no page shown yet
  d.view.pages = 3;
  // The logic has to read the page and the count again from the view. It finds page 0 of 3 and
  // raises the page to 1.
  d.logic.PrinterChanged();
  EXPECT_EQ(d.logic.CurrentPage(), 1);
  EXPECT_EQ(d.logic.PageCount(), 3);
  EXPECT_EQ(d.controls.texts[kIdPageField], u"1/3");
}

TEST(PreviewDialogLogic, StartsInAFitFromTheZoomBox) {
  Dialog d(2);
  // The pane was shown at that zoom already: the box only shows the entry.
  d.logic.Start(-3, 1, true, true);
  // Negative values stand for the fit entries. The logic keeps -3 as its zoom and shows the
  // entry's words in place of a percentage.
  EXPECT_TRUE(d.view.zoomsSet.empty());
  EXPECT_EQ(d.logic.Zoom(), -3);
  EXPECT_EQ(d.controls.texts[kIdZoomBox], u"縦に合わせる");
}

TEST(Toolbar, LayoutFollowsTheHides) {
  const std::vector<ToolbarItem> all = LayOutToolbar({});
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0].id, kIdSave);
  // Positions add up the widths of what is shown: a button takes 76 and a separator 16. The
  // separator starts at 2 x 76 = 152, the next button at 168, and the page field at 168 + 152 =
  // 320.
  EXPECT_EQ(all[1].x, 76);
  EXPECT_EQ(all[2].id, kIdSeparatorPrint);
  EXPECT_EQ(all[2].x, 152);
  EXPECT_EQ(all[3].x, 168);
  EXPECT_EQ(all[5].id, kIdPageField);
  EXPECT_EQ(all[5].x, 320);
  EXPECT_TRUE(all[6].shown);

  ToolbarHides hides;
  hides.save = hides.print = true;
  hides.prev = hides.next = true;
  hides.close = true;
  // Hidden items keep their place in the list and are just marked as not shown, so an index means
  // the same item in both layouts. They take no width: item 7 follows the page field directly at
  // 82.
  const std::vector<ToolbarItem> few = LayOutToolbar(hides);
  EXPECT_FALSE(few[2].shown);  // no separator without its buttons
  EXPECT_FALSE(few[6].shown);
  EXPECT_EQ(few[5].x, 0);      // the page field moves to the left end
  EXPECT_EQ(few[7].x, 82);
  EXPECT_FALSE(few[10].shown);
  EXPECT_FALSE(few[11].shown);
}

TEST(PrinterMenu, ThirtyOfThirtyOnePrintersAreListed) {
  std::vector<std::string> printers;
  for (int i = 0; i < 31; ++i) printers.push_back("Printer " + std::to_string(i));
  // Three fixed entries come first, so printer 4 is row 7, the one row with a check mark. The list
  // stops after 30 printers, which drops "Printer 30".
  const std::vector<MenuItem> menu = BuildPrinterMenu(printers, 4, true);
  ASSERT_EQ(menu.size(), 3u + 30u);
  EXPECT_EQ(menu[0].id, kIdPrinterSettings);
  EXPECT_EQ(menu[1].id, kIdPrintDialog);
  EXPECT_EQ(menu[2].id, 0);
  EXPECT_EQ(menu[3].id, kIdFirstPrinter);
  EXPECT_EQ(menu.back().id, kIdFirstPrinter + 29);
  EXPECT_EQ(menu.back().text, u"Printer 29");
  for (size_t i = 3; i < menu.size(); ++i) EXPECT_EQ(menu[i].checked, i == 7) << i;
}

TEST(PrinterMenu, WithoutTheSettingsButtonItStartsWithPrint) {
  const std::vector<MenuItem> menu = BuildPrinterMenu({"A"}, 0, false);
  EXPECT_EQ(menu[0].text, u"印刷(&P)");
  EXPECT_EQ(menu.size(), 3u);
}

TEST(PrinterMenu, PrintersAreFoundIgnoringCase) {
  const std::vector<std::string> printers = {"Office", "cellforge PDF", "Cellforge PDF"};
  // Two names differ in case alone, and the first one in the list wins.
  EXPECT_EQ(FindPrinterIndex(printers, "CELLFORGE pdf"), 1);
  EXPECT_EQ(FindPrinterIndex(printers, "Nowhere"), -1);
}

TEST(PrintDialogLogic, PageChoiceAndCopies) {
  EXPECT_EQ(PrintPagesForType(1), kPrintShown);
  EXPECT_EQ(PrintPagesForType(2), kPrintRanges);
  EXPECT_EQ(PrintPagesForType(0), kPrintAll);
  EXPECT_EQ(PrintPagesForType(7), kPrintAll);
  // All pages are written as a range with a very high end, and the typed ranges count for nothing
  // unless that choice is made.
  EXPECT_EQ(PrintPageChoice(kPrintAll, 3, u"2"), "1-999999");
  EXPECT_EQ(PrintPageChoice(kPrintShown, 3, u"2"), "3");
  EXPECT_EQ(PrintPageChoice(kPrintRanges, 3, u"1, 3-6"), "1, 3-6");
  EXPECT_EQ(PrintPageChoice(kPrintRanges, 3, u""), "");
  struct Case {
    const char16_t* text;
    int32_t copies;
  };
  // Text without a number means one copy, but a typed 0 stays 0. The two cases must not be merged
  // into one default.
  const Case cases[] = {{u"3", 3}, {u"3 部", 3}, {u"abc", 1}, {u"", 1}, {u"  12", 12}, {u"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(PrintCopies(c.text), c.copies) << cf::U8(c.text);
}

TEST(ProgressLogic, TextAndBar) {
  EXPECT_EQ(ProgressText(3, 12), u"   3 /   12");
  EXPECT_EQ(ProgressText(12345, 99999), u"12345 / 99999");
  const ProgressBarValues small = ProgressBar(3, 12);
  EXPECT_EQ(small.range, 12);
  EXPECT_EQ(small.position, 3);
  // Totals too large for the bar are scaled to a range of 65535: 50000 x 65535 / 100000 is
  // 32767.5, cut to 32767. The product, about 3.3 billion, does not fit a signed 32-bit number.
  const ProgressBarValues big = ProgressBar(50000, 100000);
  EXPECT_EQ(big.range, 65535);
  EXPECT_EQ(big.position, 32767);
  EXPECT_EQ(ProgressBar(100000, 100000).position, 65535);
  EXPECT_EQ(ProgressBar(5, -1).range, 0);
}

TEST(ButtonLogic, StripNeedsFourPictures) {
  // The height has to hold four pictures, here 84 / 4 = 21 rows each, and the width must not be
  // zero.
  EXPECT_TRUE(ValidButtonStrip(72, 84));
  EXPECT_TRUE(ValidButtonStrip(1, 4));
  EXPECT_FALSE(ValidButtonStrip(72, 3));
  EXPECT_FALSE(ValidButtonStrip(0, 84));
}

TEST(ButtonLogic, PressMoveOutReleaseOutSendsNothing) {
  ButtonLogic b;
  EXPECT_EQ(b.MouseMove(true).draw, kPictureHot);
  EXPECT_EQ(b.ButtonDown().draw, kPicturePushed);
  // Leaving while pressed changes the picture but keeps the mouse captured. Without the capture, a
  // release outside the button would not reach it and the press would never end.
  const ButtonEffects out = b.MouseMove(false);
  EXPECT_EQ(out.draw, kPictureNormal);
  EXPECT_FALSE(out.release);  // the press is still pending
  const ButtonEffects up = b.ButtonUp(false);
  EXPECT_FALSE(up.click);
  EXPECT_EQ(up.draw, kPictureNormal);
}

TEST(ButtonLogic, PressMoveOutAndBackReleaseInsideClicks) {
  ButtonLogic b;
  b.MouseMove(true);
  b.ButtonDown();
  b.MouseMove(false);
  // Coming back while the press is pending shows the pushed picture, not the hot one that a first
  // entry gives.
  EXPECT_EQ(b.MouseMove(true).draw, kPicturePushed);
  const ButtonEffects up = b.ButtonUp(true);
  EXPECT_TRUE(up.click);
  EXPECT_TRUE(up.redrawAfterClick);
}

TEST(ButtonLogic, DisablingReleasesAtTheNextMove) {
  ButtonLogic b;
  EXPECT_TRUE(b.MouseMove(true).capture);
  b.Enable(false);
  // The pointer is still inside, but the button is disabled, so this move gives up the capture
  // taken earlier and clears the hot state. From then on a press draws nothing, which -1 stands
  // for.
  const ButtonEffects e = b.MouseMove(true);
  EXPECT_TRUE(e.release);
  EXPECT_FALSE(b.IsHot());
  EXPECT_EQ(b.ButtonDown().draw, -1);
  EXPECT_EQ(b.PaintPicture(), kPictureDisabled);
}

TEST(ButtonLogic, CaptureLossDrawsNormalOnlyWhenNoWindowTakesIt) {
  ButtonLogic a;
  a.MouseMove(true);
  EXPECT_EQ(a.CaptureLost(true).draw, kPictureNormal);
  ButtonLogic b;
  b.MouseMove(true);
  // The hot state goes in both cases, and the argument decides only whether this call also asks
  // for a redraw.
  EXPECT_EQ(b.CaptureLost(false).draw, -1);
  EXPECT_FALSE(b.IsHot());
}

TEST(LeadingNumber, ReadsAsTheCLibraryDoes) {
  EXPECT_EQ(LeadingNumber(u"42abc"), 42);
  EXPECT_EQ(LeadingNumber(u"  -7"), -7);
  EXPECT_EQ(LeadingNumber(u"x1"), 0);
  // Too many digits stop at the largest 32-bit value and do not wrap round.
  EXPECT_EQ(LeadingNumber(u"99999999999"), INT32_MAX);
  // A result of 0 may mean a real zero or no number at all, so HasLeadingNumber tells them apart.
  // A sign needs a digit after it to count.
  EXPECT_FALSE(HasLeadingNumber(u"-"));
  EXPECT_TRUE(HasLeadingNumber(u" +3"));
}

}  // namespace
}  // namespace cf::render::ui
