// The print document's windows on the virtual display: the example report's
// first page in a host's window against its golden screenshot, the preview
// dialog driven through its toolbar, the print dialog, and the progress
// dialog's stop button ending a printout at the next page.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/common_dialogs.h"
#include "platform/ui/window_table.h"
#include "platform/win/text.h"
#include "render/ui/preview_dialog.h"
#include "render/ui/print_dialog.h"
#include "render/ui/progress_dialog.h"
#include "render/ui/preview_host.h"
#include "render/ui/window_layer.h"
#include "tests/platform/pixel_probe.h"
#include "tests/render/document/view_fixture.h"
#include "tests/render/gdi/canvas_fixture.h"
#include "tests/render/ui/window_fixture.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

using namespace cf::render::ui;

// A view of `sheets` sheets of 120 numbered rows (two pages each) whose
// windows come from the GTK layer.
struct WindowedView {
  // The message pump lets GTK events through while the view works. The stop button test depends on
  // it, since its press is only an idle job until something pumps.
  explicit WindowedView(int sheets = 2) {
    PartList parts;
    for (int i = 1; i <= sheets; ++i) parts.push_back({"Sheet" + std::to_string(i), SheetXml("", NumberRows(120, 6))});
    EXPECT_TRUE(f.Load(parts));
    f.view->SetWindowLayer(&WindowLayer());
    f.view->SetMessagePump(PumpAllMessages);
  }
  // Starting from 0 makes a view without pages answer 0, which the reset test relies on.
  int32_t Pages() {
    int32_t n = 0;
    f.view->GetAllPage(&n);
    return n;
  }
  // Gives null while no preview window is open, so scripts can poll it until the window appears.
  // The pointer belongs to the window and must not be used after the dialog closes.
  PreviewPane* Pane() {
    auto* window = dynamic_cast<PreviewWindow*>(f.view->GetWindow());
    return window ? &window->Pane() : nullptr;
  }
  ViewFixture f;
};

// Runs `script` once the modal dialog of that name has begun its loop.
void Script(std::string name, std::function<void(GtkWidget*)> script) {
  // The hook runs before the dialog's loop does, so it only queues the script as an idle job, and
  // the loop then runs it. The hook stays set until it is replaced. Scripts capture the test's
  // locals by reference, so each test clears the hook after its dialog returns.
  ui::SetModalHook([name, script](GtkWidget* dialog, std::string_view which) {
    if (which != name) return;
    // GLib carries a single pointer, and the job runs after the hook has returned, so the function
    // is kept on the heap.
    auto* job = new std::function<void()>([dialog, script] { script(dialog); });
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* run = static_cast<std::function<void()>*>(data);
          (*run)();
          // The job frees itself, and removing the source keeps it from running a second time on
          // the freed function.
          delete run;
          return G_SOURCE_REMOVE;
        },
        job);
  });
}

// Sends what a real click sends, the pointer entering first, all at a point well inside the
// button. The command comes with the release.
void Click(CButton* button) {
  ASSERT_NE(button, nullptr);
  SendPointer(button->Widget(), GDK_ENTER_NOTIFY, 5, 5);
  SendPointer(button->Widget(), GDK_BUTTON_PRESS, 5, 5);
  SendPointer(button->Widget(), GDK_BUTTON_RELEASE, 5, 5);
}

// Compares only the area both pictures share; a difference in size alone counts for nothing.
int64_t DifferentPixels(gdi::DeviceContext& a, gdi::DeviceContext& b) {
  const Pixels pa(a), pb(b);
  int64_t n = 0;
  for (int y = 0; y < std::min(pa.Height(), pb.Height()); ++y)
    for (int x = 0; x < std::min(pa.Width(), pb.Width()); ++x) n += pa.At(x, y) != pb.At(x, y);
  return n;
}

#ifdef CELLFORGE_EXAMPLE_PROGRAM
TEST_F(WindowTest, TheExampleReportsFirstPageLooksAsItsGolden) {
  ScratchDir dir;
  std::string output;
  const std::string report = MakeExampleReport(dir, &output);
  ASSERT_FALSE(report.empty()) << output;
  // The sheet names are read from the workbook by openpyxl and come back one to a line. chr(10)
  // stands for the newline, which spares a backslash inside the nested quotes.
  ASSERT_EQ(RunCommand(Quote(CELLFORGE_PYTHON) +
                           " -c \"import openpyxl,sys; print(chr(10).join(openpyxl.load_workbook(sys.argv[1]).sheetnames))\" " +
                           Quote(report),
                       &output),
            0)
      << output;
  ViewFixture f;
  f.path = report;
  std::istringstream names(output);
  // Blank lines, such as one left at the end of the output, must not become sheets.
  for (std::string name; std::getline(names, name);)
    if (!name.empty()) f.sheetNames.push_back(name);
  ASSERT_FALSE(f.sheetNames.empty());
  // The call with -1 comes first, then one for each sheet by its index from 0, and only then is
  // the prepared document loaded.
  f.view->PrepareDocument(-1);
  for (size_t i = 0; i < f.sheetNames.size(); ++i) f.view->PrepareDocument(static_cast<int32_t>(i));
  f.LoadPrepared();
  f.view->SetWindowLayer(&WindowLayer());

  HostWindow host(440, 340);
  const ui::WindowNumber number = ui::RegisterWidget(host.box);
  Settle(100);
  ASSERT_EQ(f.view->ViewWindow(50, number), 0);
  auto* window = dynamic_cast<PreviewWindow*>(f.view->GetWindow());
  ASSERT_NE(window, nullptr);
  GtkWidget* area = window->Pane().DrawingArea();
  // A screenshot taken before the first paint would show an empty window.
  Settle(3000, [&] { return window->Pane().PaintedPixels() > 0; });
  Settle(60);
  auto shot = Screenshot(area);
  ASSERT_TRUE(shot);
  // Desk, hatch, margins and the page's contents: a few per cent may differ
  // where fonts are rasterized apart.
  const std::string problem = CompareWithGolden(*shot, "preview_first_page", shot->GetDeviceCaps(gdi::HORZRES) *
                                                                                    shot->GetDeviceCaps(gdi::VERTRES) / 50);
  EXPECT_TRUE(problem.empty()) << problem;
  // The golden comparison accepts a fiftieth of the pixels, about 2900 in an area of 440 by 330.
  // These counts make sure that desk and text are there at all.
  const Pixels p(*shot);
  EXPECT_GT(p.CountWhere([](COLORREF c) { return c == 0x808080; }), 1000);  // the desk
  EXPECT_GT(p.CountWhere([](COLORREF c) { return c == 0x000000; }), 200);   // the page's text and borders
  // The view lets go of its window while the host's number is still registered.
  f.view->ReleaseWindow();
  ui::UnregisterWindow(number);
}
#endif

TEST_F(WindowTest, ThePreviewDialogPagesAndZoomsThroughItsToolbar) {
  WindowedView v(2);
  ASSERT_EQ(v.Pages(), 4);
  // The checks live in the script, so without this flag a dialog that never ran it would pass
  // unnoticed.
  bool ran = false;
  Script("preview", [&](GtkWidget* window) {
    PreviewDialog* d = PreviewDialog::FromWidget(window);
    ASSERT_NE(d, nullptr);
    ran = true;
    // The pane appears only after the view has opened its window, so the wait asks for the window
    // first and then for its first paint.
    Settle(3000, [&] { return v.Pane() && v.Pane()->PaintedPixels() > 0; });
    Settle(60);
    EXPECT_EQ(U8(U16(gtk_entry_get_text(GTK_ENTRY(d->PageField())))), "1/4");
    // On page 1 of 4 there is nothing before it, so only the next button is enabled.
    EXPECT_FALSE(d->Button(kIdPrevPage)->IsEnabled());
    EXPECT_TRUE(d->Button(kIdNextPage)->IsEnabled());
    PreviewPane* pane = v.Pane();
    ASSERT_NE(pane, nullptr);
    std::unique_ptr<gdi::DeviceContext> first = Screenshot(pane->DrawingArea());

    // Taken before the click, so that the wait below ends on the paint of the new page.
    const int64_t painted = pane->PaintedPixels();
    Click(d->Button(kIdNextPage));
    Settle(3000, [&] { return pane->PaintedPixels() > painted; });
    Settle(60);
    int32_t page = 0;
    v.f.view->GetPage(&page);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(d->PageField()))), "2/4");
    EXPECT_TRUE(d->Button(kIdPrevPage)->IsEnabled());
    std::unique_ptr<gdi::DeviceContext> second = Screenshot(pane->DrawingArea());
    ASSERT_TRUE(first && second);
    EXPECT_GT(DifferentPixels(*first, *second), 100);  // another page is drawn

    Click(d->Button(kIdPrevPage));
    Settle(100);
    v.f.view->GetPage(&page);
    EXPECT_EQ(page, 1);

    // Typing a page number past the end shows the last page.
    gtk_entry_set_text(GTK_ENTRY(d->PageField()), "7");
    // The entry's change is handled without Enter. 7 is more than the 4 pages, so the view goes to
    // page 4 and the field is rewritten as 4/4.
    Settle(100);
    v.f.view->GetPage(&page);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(d->PageField()))), "4/4");
    EXPECT_FALSE(d->Button(kIdNextPage)->IsEnabled());

    int32_t before = 0, after = 0;
    v.f.view->GetZoomPercent(&before);
    // The zoom step is 10 points on whatever the zoom was, so the test reads the value first
    // instead of assuming the 100 it opened with.
    const int64_t beforeZoom = pane->PaintedPixels();
    Click(d->Button(kIdZoomIn));
    Settle(3000, [&] { return pane->PaintedPixels() > beforeZoom; });
    Settle(60);
    v.f.view->GetZoomPercent(&after);
    EXPECT_EQ(after, before + 10);
    std::unique_ptr<gdi::DeviceContext> zoomed = Screenshot(pane->DrawingArea());
    EXPECT_GT(DifferentPixels(*second, *zoomed), 100);
    // The zoom box is a combo box with an entry as its child, and the child holds the text shown.
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(d->ZoomBox()))))),
              std::to_string(after) + "%");
    // A whole-page fit from the zoom box.
    gtk_combo_box_set_active(GTK_COMBO_BOX(d->ZoomBox()), 0);
    Settle(100);
    // The fit is kept in the settings as -1 and not as the percentage it works out to.
    EXPECT_EQ(v.f.view->Settings().zoom, -1);

    // This ends the modal loop, and ViewDialog below then returns.
    Click(d->Button(kIdClose));
  });
  // The call blocks while the dialog is open, so everything in the script above happens inside it.
  EXPECT_EQ(v.f.view->ViewDialog(100, 0, 0, 640, 480, 0), 0);
  ui::SetModalHook({});
  EXPECT_TRUE(ran);
  // The view must keep neither the dialog's number nor the window once the dialog has ended.
  EXPECT_EQ(v.f.view->GetDialogWindow(), 0);
  EXPECT_EQ(v.f.view->GetWindow(), nullptr);
  RECT placement{};
  // The rectangle holds position and size: right is the width, not the right edge.
  EXPECT_TRUE(LastPreviewPlacement(&placement));
  EXPECT_GT(placement.right, 0);  // the width
}

TEST_F(WindowTest, TheViewsResetClosesThePreviewDialog) {
  WindowedView v(1);
  // The reset comes from inside the dialog's own loop, with no call to the dialog itself. If it
  // did not close the dialog, ViewDialog would not return.
  Script("preview", [&](GtkWidget*) { v.f.view->ResetView(); });
  EXPECT_EQ(v.f.view->ViewDialog(100, 0, 0, 0, 0, 0), 0);
  ui::SetModalHook({});
  // The reset also drops the loaded pages, two before it.
  EXPECT_EQ(v.Pages(), 0);
}

TEST_F(WindowTest, ThePrinterMenuListsThePrintersAndChoosesOne) {
  WindowedView v(1);
  Script("preview", [&](GtkWidget* window) {
    PreviewDialog* d = PreviewDialog::FromWidget(window);
    ASSERT_NE(d, nullptr);
    Settle(100);
    Click(d->Button(kIdPrint));
    Settle(100);
    ASSERT_NE(d->PrinterMenu(), nullptr);
    GList* items = gtk_container_get_children(GTK_CONTAINER(d->PrinterMenu()));
    // Settings, print, the separator and the test's four printers.
    EXPECT_EQ(g_list_length(items), 3u + d->Printers().size());
    // Choosing a printer other than the current one makes the change visible; picking the selected
    // one again would prove nothing.
    const int32_t other = d->SelectedPrinter() == 0 ? 1 : 0;
    // The printers start at index 3, after settings, print and the separator, so printer 1 is item
    // 4.
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 3 + other)));
    // Only the list is freed; the items in it still belong to the menu.
    g_list_free(items);
    // Activating an item from code runs its command but does not take the menu down.
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(d->PrinterMenu()));
    Settle(50);
    EXPECT_EQ(d->SelectedPrinter(), other);
    // The choice must reach the view, whose printer name is the one a printout uses, and not only
    // the dialog's own index.
    EXPECT_EQ(v.f.view->GetPrinterNameText(), d->Printers()[static_cast<size_t>(other)]);
    d->Close();
  });
  EXPECT_EQ(v.f.view->ViewDialog(100, 0, 0, 0, 0, 0), 0);
  ui::SetModalHook({});
}

// An owner whose printout shows the progress dialog and has its stop
// button pressed after the step of page `stopAfter`.
class ProgressOwner : public FakeViewOwner {
 public:
  bool WantsProgressDialog() override { return true; }
  bool OpenProgressDialog(std::u16string_view caption) override {
    caption_ = std::u16string(caption);
    return dialog.Open(caption, nullptr);
  }
  void CloseProgressDialog() override { dialog.Close(); }
  // Passes the step to the dialog, hands its answer back through `stop`, and returns success
  // either way: the stop flag, not the result, ends the printout.
  HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop) override {
    ProgressRecord record{count, total, 0};
    dialog.ProgressStep(kind, record);
    *stop = record.stop;
    steps.push_back(count);
    texts.push_back(dialog.Text());
    // The press is queued and not made here, so the step of page 2 still answers 0. The printout's
    // next pump runs it, and the step of page 3 is the first to answer stop.
    if (count == stopAfter) {
      // A press of the button, seen by the next pump of the printout.
      g_idle_add(
          [](gpointer button) -> gboolean {
            gtk_button_clicked(GTK_BUTTON(button));
            return G_SOURCE_REMOVE;
          },
          dialog.StopButton());
    }
    return S_OK;
  }
  ProgressDialog dialog;
  std::u16string caption_;
  std::vector<LONG> steps;
  std::vector<std::u16string> texts;
  LONG stopAfter = 2;
};

TEST_F(WindowTest, TheProgressDialogsStopButtonStopsThePrintAtTheNextPage) {
  WindowedView v(3);
  ASSERT_EQ(v.Pages(), 6);
  ProgressOwner owner;
  // This owner is declared after the view and so is destroyed before it. The fixture's owner must
  // be put back before the test ends.
  v.f.view->SetOwner(&owner);
  const std::string pdf = v.f.scratch.File("stopped.pdf");
  v.f.view->SetPrintDestination(pdf);
  // A printout that was stopped returns 218, where a complete one returns 0.
  EXPECT_EQ(v.f.view->ViewPrint("stopped", nullptr, 1), 218);
  EXPECT_EQ(owner.caption_, u"< 印刷中 >");
  // Page 3 is announced and its answer is stop, so three steps are recorded while the file holds
  // only the two finished pages.
  EXPECT_EQ(owner.steps, (std::vector<LONG>{1, 2, 3}));
  // Both numbers are right-aligned in four places, here for page 2 of 6.
  EXPECT_EQ(owner.texts[1], u"   2 /    6");
  EXPECT_FALSE(owner.dialog.IsOpen());
  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo " + Quote(pdf) + " 2>&1", &info), 0) << info;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  v.f.view->SetOwner(&v.f.owner);
}

TEST_F(WindowTest, TheProgressDialogShowsStepsAndAnswersBothMessages) {
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Open(u"< 印刷中 >", nullptr));
  Settle(50);
  ProgressRecord r{3, 12, 0};
  // This message answers 1 and the quiet one 0; both move the bar and carry the stop flag back in
  // the record.
  EXPECT_EQ(dialog.SendMessage(kProgressMessage, 1, &r), 1);
  EXPECT_EQ(dialog.Text(), u"   3 /   12");
  EXPECT_EQ(r.stop, 0);
  // The bar's range ends at 65535, so larger totals are scaled down to it: 70000 * 65535 / 140000
  // = 32767.5, cut to 32767.
  ProgressRecord big{70000, 140000, 0};
  EXPECT_EQ(dialog.SendMessage(kProgressMessageQuiet, 1, &big), 0);
  EXPECT_EQ(dialog.Bar().range, 65535);
  EXPECT_EQ(dialog.Bar().position, 32767);
  // A real press of the button: every later step answers stop.
  GtkWidget* button = dialog.StopButton();
  gtk_widget_activate(button);
  // An activated GTK button reports its click a moment later, so the test waits for the request to
  // arrive.
  Settle(1000, [&] { return dialog.StopRequested(); });
  ProgressRecord next{4, 12, 0};
  dialog.ProgressStep(1, next);
  EXPECT_EQ(next.stop, 1);
  // A second step after the press shows that the request stays set and is not used up by the first
  // answer.
  ProgressRecord later{5, 12, 0};
  dialog.ProgressStep(1, later);
  EXPECT_EQ(later.stop, 1);
  // A message that is neither of the two progress messages answers 0.
  EXPECT_EQ(dialog.SendMessage(0x0400, 1, &later), 0);
  // The window's close does not end it: only its creator does.
  gtk_window_close(GTK_WINDOW(dialog.Window()));
  // gtk_window_close only queues the close request, so events must run before the test can tell
  // that the dialog ignored it.
  Settle(30);
  EXPECT_TRUE(dialog.IsOpen());
  dialog.Close();
  EXPECT_FALSE(dialog.IsOpen());
}

TEST_F(WindowTest, ThePrintDialogHandsItsChoiceToThePrintout) {
  // Print type 0 prints everything, written as the open range 1-999999; type 1 prints the current
  // page and type 2 the typed ranges. The PDF holds pages times copies: page 3 in 3 copies makes
  // 3. Copies are read from the leading digits, so "3 部" is 3, and text without digits, such as
  // "abc", counts as 1.
  struct Case {
    int32_t printType;
    int32_t choose;  // 0: keep what the print type selected
    const char* ranges;
    const char* copies;
    const char* pages;
    int32_t copiesPrinted;
    const char* pdfPages;
  };
  const Case cases[] = {
      {0, 0, "", "1", "1-999999", 1, "4"},
      {1, 0, "", "2", "1", 2, "2"},
      {2, 0, "2,4", "abc", "2,4", 1, "2"},
      {0, kPrintRanges, "3", "3 部", "3", 3, "3"},
  };
  for (const Case& c : cases) {
    // Each case gets its own view, so no settings, printed files or PDF carry over from the one
    // before.
    WindowedView v(2);
    v.f.view->Settings().printType = c.printType;
    // Sets the current page, which print type 1 prints.
    v.f.view->SetPage(1);
    const std::string pdf = v.f.scratch.File("dialog.pdf");
    v.f.view->SetPrintDestination(pdf);
    PrintDialog dialog(*v.f.view, nullptr);
    Script("print", [&](GtkWidget* window) {
      PrintDialog* d = PrintDialog::FromWidget(window);
      ASSERT_NE(d, nullptr);
      // The range field can be typed in only while ranges are selected. The check comes before the
      // script switches the choice, so it sees what the print type alone selected.
      EXPECT_EQ(gtk_widget_get_sensitive(d->Control(kIdRangeField)), c.printType == 2);
      if (c.choose) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d->Control(c.choose)), TRUE);
      gtk_entry_set_text(GTK_ENTRY(d->Control(kIdRangeField)), c.ranges);
      gtk_entry_set_text(GTK_ENTRY(d->Control(kIdCopiesField)), c.copies);
      // Control 1 is the button that accepts, and its number is also what Run returns.
      gtk_button_clicked(GTK_BUTTON(d->Control(1)));
    });
    EXPECT_EQ(dialog.Run(0), 1);
    ui::SetModalHook({});
    EXPECT_EQ(dialog.PrintedPages(), c.pages) << c.pages;
    EXPECT_EQ(dialog.PrintedCopies(), c.copiesPrinted) << c.copies;
    EXPECT_EQ(dialog.PrintResult(), S_OK);
    std::string info;
    ASSERT_EQ(RunCommand("pdfinfo " + Quote(pdf) + " 2>&1", &info), 0) << info;
    // The newline after the number keeps an expected 4 from matching a count such as 40.
    EXPECT_NE(info.find(std::string("Pages:           ") + c.pdfPages + "\n"), std::string::npos) << c.pages << info;
  }
}

TEST_F(WindowTest, CancellingThePrintDialogPrintsNothing) {
  WindowedView v(1);
  PrintDialog dialog(*v.f.view, nullptr);
  Script("print", [&](GtkWidget* window) { gtk_window_close(GTK_WINDOW(window)); });
  // Closing the window counts as cancelling: Run answers 2, and the view must have no printed
  // file.
  EXPECT_EQ(dialog.Run(0), 2);
  ui::SetModalHook({});
  EXPECT_TRUE(v.f.view->GetPrintedFiles().empty());
}

TEST_F(WindowTest, ToolbarButtonsFollowThePointer) {
  HostWindow host(200, 60);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(host.box), fixed, TRUE, TRUE, 0);
  gtk_widget_show(fixed);
  std::vector<int32_t> clicks;
  CButton button;
  // The strip holds four pictures one above the other, so a strip 84 high makes a button 84 / 4 =
  // 21 high.
  ASSERT_TRUE(button.Create(4, 4, MakeButtonStrip(72, 84, u"次ページ(N)", ButtonGlyph::kNextTriangle), fixed, kIdNextPage,
                            [&](int32_t id) { clicks.push_back(id); }));
  EXPECT_EQ(button.Width(), 72);
  EXPECT_EQ(button.Height(), 21);
  Settle(100);
  GtkWidget* w = button.Widget();
  SendPointer(w, GDK_ENTER_NOTIFY, 10, 10);
  EXPECT_EQ(button.Shown(), kPictureHot);
  SendPointer(w, GDK_BUTTON_PRESS, 10, 10);
  EXPECT_EQ(button.Shown(), kPicturePushed);
  // While the button is held, leaving shows the normal picture and coming back the pushed one. The
  // press is still followed outside the button, which is what lets a user change their mind.
  SendPointer(w, GDK_MOTION_NOTIFY, 100, 10);
  EXPECT_EQ(button.Shown(), kPictureNormal);
  SendPointer(w, GDK_MOTION_NOTIFY, 72, 21);  // the right and bottom edges are inside
  EXPECT_EQ(button.Shown(), kPicturePushed);
  SendPointer(w, GDK_BUTTON_RELEASE, 72, 21);
  // The command is given on the release and carries the button's id, once for the whole press,
  // leave and return.
  EXPECT_EQ(clicks, (std::vector<int32_t>{kIdNextPage}));
  // Out and released outside: no command.
  SendPointer(w, GDK_BUTTON_PRESS, 10, 10);
  SendPointer(w, GDK_MOTION_NOTIFY, 100, 10);
  SendPointer(w, GDK_BUTTON_RELEASE, 100, 10);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(button.Shown(), kPictureNormal);
  button.Enable(false);
  EXPECT_EQ(button.Shown(), kPictureDisabled);
  // A disabled button must ignore the whole click, so the count stays at the one command from
  // before.
  SendPointer(w, GDK_BUTTON_PRESS, 10, 10);
  SendPointer(w, GDK_BUTTON_RELEASE, 10, 10);
  EXPECT_EQ(clicks.size(), 1u);
  // What the window shows is the picture's row of the strip.
  Settle(300);
  auto shot = Screenshot(w);
  ASSERT_TRUE(shot);
  const Pixels p(*shot);
  EXPECT_GT(p.CountWhere([](COLORREF c) { return c == gdi::RGB(160, 160, 160); }), 10);  // the greyed label
  // A strip narrower than four pictures is refused.
  CButton thin;
  // A height of 3 cannot give four pictures even one row each.
  EXPECT_FALSE(thin.Create(0, 0, MakeButtonStrip(72, 3, u"x", ButtonGlyph::kNone), fixed, 1, {}));
}

}  // namespace
}  // namespace cf::test

namespace cf::test {
namespace {

// A control that saves and prints for the preview, writing down what it
// was asked.
class SavingOwner : public FakeViewOwner, public IPreviewHost {
 public:
  // Notes the path and the version asked for, then answers with `saveResult`, which a test can set
  // to a failure.
  HRESULT OutFile(std::u16string_view path, int32_t version) override {
    saved.emplace_back(path);
    savedVersion = version;
    return saveResult;
  }
  HRESULT OutDoPrint(std::string_view, std::string_view pages, int32_t copies) override {
    // Pages and copies are kept as one text, so page range 2,4 in two copies reads "2,4 x2".
    printed.push_back(std::string(pages) + " x" + std::to_string(copies));
    return S_OK;
  }
  std::u16string ErrorMessage() override { return u"保存できません"; }
  bool GetStopStatus() override { return false; }
  bool GetPrintPropButton() override { return propButton; }
  bool GetExcelMode() override { return excelMode; }
  void SetExcelMode(bool on) override { excelMode = on; }
  std::string GetDocumentName() override { return "Report"; }
  int32_t GetExcelVersion() override { return excelVersion; }

  std::vector<std::u16string> saved;
  std::vector<std::string> printed;
  int32_t savedVersion = 0;
  HRESULT saveResult = S_OK;
  bool propButton = true, excelMode = false;
  int32_t excelVersion = 12;
};

TEST_F(WindowTest, SavingFromThePreviewAsksTheControlAndRemembersThePath) {
  ScratchDir home;
  // The variable points at a scratch directory before the view is made and is unset again at the
  // end.
  setenv("CELLFORGE_HOME", home.Path().c_str(), 1);
  WindowedView v(1);
  SavingOwner owner;
  v.f.view->SetOwner(&owner);
  const std::u16string target = U16(home.File("saved.xlsx"));
  std::vector<std::u16string> boxes;
  std::u16string offered = u"unset";
  // Stands in for the file dialog. Each save overwrites `offered`, so after the run it holds what
  // the second save was offered, which must be the path chosen in the first.
  ui::SetSaveFileAnswer([&](const ui::SaveFileRequest& request, std::u16string* chosen) {
    offered = request.initialPath;
    EXPECT_EQ(request.defaultExtension, u"xlsx");
    *chosen = target;
    return true;
  });
  // Collects every message box as caption and text, and answers yes so that no box waits for a
  // user.
  ui::SetMessageBoxAnswer([&](std::u16string_view text, std::u16string_view caption, unsigned) {
    boxes.push_back(std::u16string(caption) + u": " + std::u16string(text));
    return ui::IDYES;
  });
  Script("preview", [&](GtkWidget* window) {
    PreviewDialog* d = PreviewDialog::FromWidget(window);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Button(kIdSave)->IsEnabled());
    // Calls the command directly. By the time it returns, the file question, the save and the
    // message have all been answered by the functions set above.
    d->OnCommand(kIdSave);
    // The second save offers the path of the first.
    owner.saved.clear();
    d->OnCommand(kIdSave);
    // Enter in the page field keeps the dialog open and the page.
    gtk_widget_activate(d->PageField());
    // The OK command is sent as well, since Enter may arrive as either; both must leave the dialog
    // open on page 1.
    d->OnCommand(kIdOk);
    Settle(30);
    int32_t page = 0;
    v.f.view->GetPage(&page);
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(gtk_widget_get_visible(window));
    // Escape closes it.
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    // The event takes its own reference on the window because gdk_event_free releases one.
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    key->key.keyval = GDK_KEY_Escape;
    gtk_widget_event(window, key);
    gdk_event_free(key);
  });
  EXPECT_EQ(v.f.view->ViewDialog(100, 0, 0, 0, 0, 0), 0);
  // All three functions captured this test's locals by reference, so they are cleared before those
  // locals go.
  ui::SetModalHook({});
  ui::SetSaveFileAnswer({});
  ui::SetMessageBoxAnswer({});
  // The list was emptied between the saves, so the single entry is the second save's. The message
  // boxes were not cleared, which is why two are expected.
  EXPECT_EQ(owner.saved, (std::vector<std::u16string>{target}));
  // Workbook program version 12 is passed to the save as 2007.
  EXPECT_EQ(owner.savedVersion, 2007);
  EXPECT_EQ(offered, target);
  // The save message after each save, captioned with the view's caption.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], u"Paginary Viewer: 保存しました。");
  v.f.view->SetOwner(&v.f.owner);
  unsetenv("CELLFORGE_HOME");
}

TEST_F(WindowTest, WithoutASuitableWorkbookProgramTheSaveButtonIsDisabled) {
  WindowedView v(1);
  SavingOwner owner;
  // 11 is one below the default of 12, with which the save button is enabled.
  owner.excelVersion = 11;
  v.f.view->SetOwner(&owner);
  Script("preview", [&](GtkWidget* window) {
    PreviewDialog* d = PreviewDialog::FromWidget(window);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Button(kIdSave)->IsEnabled());
    // The command is sent past the disabled button. It must do nothing by itself, since a command
    // can come by other ways than a click.
    d->OnCommand(kIdSave);
    d->Close();
  });
  EXPECT_EQ(v.f.view->ViewDialog(100, 0, 0, 0, 0, 0), 0);
  ui::SetModalHook({});
  EXPECT_TRUE(owner.saved.empty());
  // The view outlives this owner, so it gets the fixture's owner back first.
  v.f.view->SetOwner(&v.f.owner);
}

}  // namespace
}  // namespace cf::test
