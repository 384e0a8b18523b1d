// The control's settings, the option and printer objects over them, the
// printer choice, the preview placement Resume remembers (clamped as a
// table), and the editing calls the control passes to the engine.
#include <gtest/gtest.h>

#include "engine/engine_errors.h"
#include "host/preview_placement.h"
#include "host/xls_option.h"
#include "platform/registry/registry.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// Holds the option and printer objects that the control hands out, so a test can set a value
// through them and look for its effect on the control or the recording view.
class Options : public ControlTest {
 protected:
  void SetUp() override {
    // The base has to run first: the control pointer is null until then, and the next two lines
    // call through it. A failed assertion here keeps the test body from running with null objects.
    ControlTest::SetUp();
    ASSERT_EQ(control->get_Option(option.Put()), S_OK);
    ASSERT_EQ(control->get_Printer(printer.Put()), S_OK);
  }
  ComPtr<IXlsOption> option;
  ComPtr<IXlsPrinter> printer;
};

TEST_F(Options, FlagsReadBackAsMinusOneOrZero) {
  using Get = HRESULT (IXlsOption::*)(VARIANT_BOOL*);
  using Put = HRESULT (IXlsOption::*)(VARIANT_BOOL);
  // Getter and setter of one flag are paired as member pointers, so one loop holds them all to the
  // same rule. A new flag needs only a row here; the index in the failure text tells which row
  // broke.
  const std::pair<Get, Put> flags[] = {
      {&IXlsOption::get_ProgressDialog, &IXlsOption::put_ProgressDialog},
      {&IXlsOption::get_OverFit, &IXlsOption::put_OverFit},
      {&IXlsOption::get_ExcelMode, &IXlsOption::put_ExcelMode},
      {&IXlsOption::get_DoubleMode, &IXlsOption::put_DoubleMode},
      {&IXlsOption::get_DspInvalidArea, &IXlsOption::put_DspInvalidArea},
      {&IXlsOption::get_DspMarginArea, &IXlsOption::put_DspMarginArea},
      {&IXlsOption::get_ViewSaveEnable, &IXlsOption::put_ViewSaveEnable},
      {&IXlsOption::get_ViewMinimizeBox, &IXlsOption::put_ViewMinimizeBox},
      {&IXlsOption::get_ViewCloseButtonHide, &IXlsOption::put_ViewCloseButtonHide},
  };
  for (size_t i = 0; i < std::size(flags); ++i) {
    const auto [get, put] = flags[i];
    // Any nonzero input has to come back as VARIANT_TRUE: 1 is written and -1 read.
    for (const auto& [written, read] : {std::pair<VARIANT_BOOL, VARIANT_BOOL>{-1, -1}, {1, -1}, {0, 0}}) {
      ASSERT_EQ((option.Get()->*put)(written), S_OK) << i;
      // 7 is neither of the allowed answers, so a getter that returns S_OK without writing its
      // result is caught.
      VARIANT_BOOL value = 7;
      ASSERT_EQ((option.Get()->*get)(&value), S_OK) << i;
      EXPECT_EQ(value, read) << "flag " << i << " written " << written;
    }
  }
  // The view reads the over-fit flag through its owner, the control.
  option->put_OverFit(-1);
  EXPECT_TRUE(view->owner->GetOverFit());
  // Unlike the over-fit flag, which the owner returns as a truth value, this one is compared as
  // the number -1.
  option->put_DoubleMode(-1);
  EXPECT_EQ(view->owner->GetDoubleMode(), -1);
}

TEST_F(Options, ValuesOutOfRangeAreClampedAsATable) {
  struct Case {
    LONG written, stored;
  };
  // Percentages are held to 20..400, while -1, -2 and -3 pass through unchanged as special values.
  // Any other negative number counts as too small: -5 becomes 20, not -3. The setter succeeds in
  // each case, so a caller learns of the change only by reading back.
  for (const Case c : {Case{10, 20}, Case{-5, 20}, Case{-2, -2}, Case{-1, -1}, Case{-3, -3}, Case{0, 20}, Case{19, 20},
                       Case{20, 20}, Case{400, 400}, Case{1000, 400}, Case{INT32_MIN, 20}, Case{INT32_MAX, 400}}) {
    ASSERT_EQ(option->put_ViewZoom(c.written), S_OK);
    LONG zoom = 0;
    option->get_ViewZoom(&zoom);
    EXPECT_EQ(zoom, c.stored) << c.written;
  }
  // The sheet number has a lower bound of 1; 0 and -5 both become 1. No upper bound is tested
  // here.
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{4, 4}}) {
    option->put_DefaultSheet(c.written);
    EXPECT_EQ(Access::DefaultSheet(*control.Get()), c.stored) << c.written;
  }
}

TEST_F(Options, AFitIsAppliedTwiceInsideTheControl) {
  // Calls recorded while the fixture was set up would spoil the exact comparison below.
  view->calls.clear();
  option->put_ViewZoom(-2);
  EXPECT_EQ(view->calls, std::vector<std::string>{"SetZoom -2"});
  // With the object mode set, the fit -2 reaches the view twice and the percentage 150 once. The
  // list is not cleared between the two writes, so it also proves their order.
  control->put_ObjectMode(1);
  view->calls.clear();
  option->put_ViewZoom(-2);
  option->put_ViewZoom(150);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"SetZoom -2", "SetZoom -2", "SetZoom 150"}));
}

TEST_F(Options, TheDefaultCellKeepsTheEarlierCellForATextThatIsNoCell) {
  // Column and row are stored counting from 1: C5 gives column 3, row 5.
  ASSERT_EQ(option->put_DefaultCell(Text(u"C5").Get()), S_OK);
  EXPECT_EQ(Access::DefaultCellColumn(*control.Get()), 3);
  EXPECT_EQ(Access::DefaultCellRow(*control.Get()), 5);
  // Each of these must fail without touching either half of the stored cell. "Sheet1" has the
  // letters-then-digits shape of a cell and "A0" a valid column with row 0, so a parser that
  // stored the column before checking the row would show up here.
  for (const char16_t* bad : {u"?", u"", u"Sheet1", u"A0"}) {
    EXPECT_EQ(option->put_DefaultCell(Text(bad).Get()), Failure(errLocate)) << Narrow(bad);
    EXPECT_EQ(Access::DefaultCellColumn(*control.Get()), 3);
    EXPECT_EQ(Access::DefaultCellRow(*control.Get()), 5);
  }
  ASSERT_EQ(option->put_DefaultCell(Text(u"B3").Get()), S_OK);
  EXPECT_EQ(Access::DefaultCellColumn(*control.Get()), 2);
  EXPECT_EQ(Access::DefaultCellRow(*control.Get()), 3);
}

TEST_F(Options, TheKeywordHoldsUntilTheNextStart) {
  ASSERT_EQ(option->put_KeyWord(Text(u"##").Get()), S_OK);
  EXPECT_EQ(Access::Keyword(*control.Get()), u"##");
  // The limit is 64 characters: 65 are refused, 64 are taken below. The check after the empty
  // keyword also proves that this refused one left "##" in place.
  EXPECT_EQ(option->put_KeyWord(Text(std::u16string(65, u'#')).Get()), Failure(errParam));
  EXPECT_EQ(option->put_KeyWord(Text(u"").Get()), S_OK);
  EXPECT_EQ(Access::Keyword(*control.Get()), u"##") << "an empty keyword changes nothing";
  EXPECT_EQ(option->put_KeyWord(Text(std::u16string(64, u'@')).Get()), S_OK);
  EXPECT_EQ(Access::Keyword(*control.Get()).size(), 64u);
  // Starting a run puts the keyword back to "**", so a host has to set its own after each start.
  StartFromTemplate();
  EXPECT_EQ(Access::Keyword(*control.Get()), u"**");
}

TEST_F(Options, TheControlsFlagsTestTheLow16Bits) {
  struct Case {
    LONG written, read;
  };
  // Only a low word of 0xFFFF reads as true. 0x1FFFF has it and gives -1; 0x10000 has a low word
  // of 0 and gives 0. A plain 1 is false here, although the option object's flags in the first
  // test take it as true.
  for (const Case c : {Case{1, 0}, Case{-1, -1}, Case{65535, -1}, Case{0x1FFFF, -1}, Case{0x10000, 0}}) {
    control->SetPrintPropButton(c.written);
    LONG value = 7;
    control->GetPrintPropButton(&value);
    EXPECT_EQ(value, c.read) << c.written;
  }
  option->put_PrintPropButton(-1);  // passed zero-extended: 65535, still true
  VARIANT_BOOL flag = 0;
  option->get_PrintPropButton(&flag);
  EXPECT_EQ(flag, -1);
  // A view flag comes back cut to 16 bits.
  control->SetViewSaveEnable(0x10001);
  LONG value = 0;
  control->GetViewSaveEnable(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(view->settings.saveEnable, 0x10001) << "stored unchecked";
}

TEST_F(Options, TextsGoToTheViewsSettingsWithinTheirBounds) {
  ASSERT_EQ(option->put_ViewCaption(Text(u"請求書").Get()), S_OK);
  ASSERT_EQ(option->put_SaveName(Text(u"out.xlsx").Get()), S_OK);
  ASSERT_EQ(option->put_SaveMessage(Text(u"done").Get()), S_OK);
  EXPECT_EQ(view->settings.caption, u"請求書");
  EXPECT_EQ(view->settings.saveName, u"out.xlsx");
  EXPECT_EQ(view->settings.saveMessage, u"done");
  BSTR caption = nullptr;
  option->get_ViewCaption(&caption);
  EXPECT_EQ(BstrView(caption), u"請求書");
  // The getter hands over a string that the caller must free.
  SysFreeString(caption);
  const std::u16string tooLong(256, u'c');
  EXPECT_EQ(option->put_ViewCaption(Text(tooLong).Get()), Failure(errParam));
  EXPECT_EQ(option->put_SaveMessage(Text(tooLong).Get()), Failure(errParam));
  // A refused text leaves the earlier one standing; it is not cut to fit.
  EXPECT_EQ(view->settings.caption, u"請求書");
  char name[256];
  ASSERT_EQ(control->GetDocumentName(name, sizeof name), S_OK);
  EXPECT_STREQ(name, "Cellforge Version 1.0");
  // The name needs 22 bytes with its terminator. A buffer of 5 gets an empty string and an error,
  // not the first four letters.
  EXPECT_EQ(control->GetDocumentName(name, 5), E_INVALIDARG);
  EXPECT_STREQ(name, "");
}

TEST_F(Options, SetPrinterSaysWhetherThePrinterWasChosen) {
  VARIANT_BOOL chosen = 7;
  // An unknown name is no error: the call succeeds and only the result says that nothing was
  // chosen. A caller that tests the HRESULT alone would miss it.
  EXPECT_EQ(option->get_SetPrinter(0, *Variant(std::u16string(u"NoSuch")).Get(), &chosen), S_OK);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(option->get_SetPrinter(0, *Variant(std::u16string(u"Office")).Get(), &chosen), S_OK);
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(view->printerName, "Office");
  VARIANT empty{};
  // An empty variant means no name was given. The -1 of the first argument arrives at the view as
  // 1.
  EXPECT_EQ(option->get_SetPrinter(-1, empty, &chosen), S_OK);
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(view->calls.back(), "ChoosePrinter 1 (current)");
  // A number is neither a name nor empty, so it is refused through the error path.
  EXPECT_EQ(option->get_SetPrinter(0, *Variant(LONG{5}).Get(), &chosen), Failure(211));
  view->hasPrinter = false;
  // 213 is positive and therefore passes a SUCCEEDED test; a caller has to compare with S_OK or
  // look at the result, which is 0.
  EXPECT_EQ(option->get_SetPrinter(0, empty, &chosen), 213) << "as a bare number";
  EXPECT_EQ(chosen, 0);
}

// A printer object of a host's environment.
struct IHostPrinter : IDispatch {
  static constexpr GUID kIid = {0x33AD4F31, 0x6699, 0x11CF, {0xB7, 0x0C, 0x00, 0xAA, 0x00, 0x60, 0xD3, 0x93}};
  virtual HRESULT get_DeviceName(BSTR* name) = 0;
  virtual HRESULT get_PrintQuality(LONG* value) = 0;
  virtual HRESULT get_ColorMode(LONG* value) = 0;
};
// The table has no entry for duplex, so asking this object for that name fails. The test below
// depends on the gap to show that the remaining settings are still taken.
constexpr DispatchMember kHostPrinterMembers[] = {
    DispGet<&IHostPrinter::get_DeviceName>(u"DeviceName", 1),
    DispGet<&IHostPrinter::get_PrintQuality>(u"PrintQuality", 2),
    DispGet<&IHostPrinter::get_ColorMode>(u"ColorMode", 3),
};
constinit const DispatchInterface kHostPrinterInterface{u"Printer", IHostPrinter::kIid, kHostPrinterMembers};
class HostPrinter : public DispatchObject<IHostPrinter, kHostPrinterInterface> {
 public:
  HRESULT get_DeviceName(BSTR* name) override {
    *name = AllocBstr(u"Office");
    return S_OK;
  }
  HRESULT get_PrintQuality(LONG* value) override {
    *value = 0x1FFFC;  // only the low 16 bits count: -4
    return S_OK;
  }
  HRESULT get_ColorMode(LONG* value) override {
    *value = 1;
    return S_OK;
  }
};

TEST_F(Options, APrinterOfTheHostGivesItsNameAndSettings) {
  auto host = ComPtr<HostPrinter>::Attach(new HostPrinter());
  // A plain VARIANT neither adds nor drops a reference, so the pointer in it is borrowed and the
  // ComPtr above must outlive its use.
  VARIANT v{};
  v.vt = VT_DISPATCH;
  v.pdispVal = host.Get();
  // A starting value other than -4 proves that the host's quality replaced it.
  view->settings.printQuality = 600;
  EXPECT_EQ(control->put_Printer(v), S_OK);
  EXPECT_EQ(view->printerName, "Office");
  EXPECT_EQ(view->settings.printQuality, -4);
  EXPECT_EQ(view->settings.colorMode, 1);
  EXPECT_EQ(view->settings.duplex, 1) << "a property the object lacks is skipped";
  // A text names the printer; a number or nothing does nothing.
  EXPECT_EQ(control->put_Printer(*Variant(std::u16string(u"Cellforge PDF")).Get()), S_OK);
  EXPECT_EQ(view->printerName, "Cellforge PDF");
  // The count is taken after the last real choice, so an unchanged count proves that neither a
  // number nor an empty variant reached the view.
  const size_t calls = view->calls.size();
  EXPECT_EQ(control->put_Printer(*Variant(LONG{3}).Get()), S_OK);
  EXPECT_EQ(control->put_Printer(VARIANT{}), S_OK);
  EXPECT_EQ(view->calls.size(), calls);
}

TEST_F(Options, ThePrinterObjectPassesEachSettingToTheView) {
  EXPECT_EQ(printer->put_Copies(3), S_OK);
  EXPECT_EQ(view->settings.copies, 3);
  EXPECT_EQ(printer->put_PrintQuality(-4), S_OK);
  EXPECT_EQ(printer->put_ColorMode(7), S_OK) << "not checked";
  EXPECT_EQ(printer->put_Duplex(2), S_OK);
  // The getters must return what was written, including the unchecked colour mode 7.
  LONG value = 0;
  printer->get_PrintQuality(&value);
  EXPECT_EQ(value, -4);
  printer->get_ColorMode(&value);
  EXPECT_EQ(value, 7);
  printer->get_Duplex(&value);
  EXPECT_EQ(value, 2);
}

TEST_F(Options, SubObjectsKeepTheirControlAndFailOnceCutOffFromIt) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  // The path is copied now because the page record belongs to the control, which is gone by the
  // time of the last check.
  const std::string pageFile = U8(Access::Record(*control.Get(), 0).FileName);
  ComPtr<IXlsPage> page;
  ASSERT_EQ(control->get_Page(page.Put()), S_OK);
  ComPtr<IXlsPageAttr> attr;
  ASSERT_EQ(page->get_Attr(attr.Put()), S_OK);
  // This pointer holds no reference. It stays valid only because the option, printer, page and
  // attribute objects still hold the control.
  CSheetcast* kept = control.Get();
  control.Reset();
  view = nullptr;
  window = nullptr;
  // The objects the host holds hold the control: it still answers.
  EXPECT_EQ(option->put_ViewZoom(150), S_OK);
  EXPECT_EQ(printer->put_Copies(2), S_OK);
  EXPECT_EQ(attr->put_Center(1), S_OK);
  EXPECT_EQ(page->End(), S_OK);
  EXPECT_TRUE(FileExists(pageFile));
  // A control cut off from its objects (as its destructor does last) is
  // never called through them.
  Access::DetachSubObjects(*kept);
  const HRESULT gone = static_cast<HRESULT>(0x800401FDu);
  EXPECT_EQ(option->put_ViewZoom(100), gone);
  EXPECT_EQ(printer->put_Copies(2), gone);
  EXPECT_EQ(page->End(), gone);
  EXPECT_EQ(attr->put_Center(1), gone);
  VARIANT_BOOL flag = 0;
  EXPECT_EQ(option->get_ProgressDialog(&flag), S_OK) << "its own flags it still answers";
  // The control goes with the last of them, its page file with it.
  option.Reset();
  printer.Reset();
  attr.Reset();
  EXPECT_TRUE(FileExists(pageFile));
  page.Reset();
  EXPECT_FALSE(FileExists(pageFile));
}

// ---------------------------------------------------------------------------
// Resume's placement

TEST(PreviewPlacement, RememberedValuesAreKeptOnTheScreenAsATable) {
  const host::SizeL screen{1920, 1080};
  using O = std::optional<LONG>;
  struct Case {
    O x, y, w, h, zoom;
    host::PreviewPlacement expected;
  };
  // Sizes are limited first, to at least 100 and at most the screen, and positions are worked out
  // from the result. With no position remembered the window is centred: (1920 - 660) / 2 = 630 and
  // (1080 - 480) / 2 = 300, but 910 and 490 once 50 x 0 has grown to 100 x 100. A position too far
  // right moves back to 1920 - 660 = 1260. In the last row x plus width would overflow 32 bits,
  // yet x must come out as 0.
  const Case cases[] = {
      {{}, {}, {}, {}, {}, {630, 300, 660, 480, 100}},              // the defaults, centred
      {10, 20, 800, 600, 150, {10, 20, 800, 600, 150}},             // taken as they are
      {{}, {}, 50, 0, {}, {910, 490, 100, 100, 100}},               // too small
      {{}, {}, 5000, 3000, {}, {0, 0, 1920, 1080, 100}},            // too large
      {-500, -40, 660, 480, {}, {0, 0, 660, 480, 100}},             // off the screen to the left and top
      {1900, 1000, 660, 480, {}, {1260, 600, 660, 480, 100}},       // ... to the right and bottom
      {0, 0, 0, 0, 0, {0, 0, 100, 100, 20}},                        // a window that never closed
      {{}, {}, {}, {}, -2, {630, 300, 660, 480, -2}},               // a fit
      {{}, {}, {}, {}, -7, {630, 300, 660, 480, 20}},
      {{}, {}, {}, {}, 5000, {630, 300, 660, 480, 400}},
      {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, {0, 0, 1920, 100, 400}},
  };
  for (const Case& c : cases) {
    const host::PreviewPlacement p = host::ClampPreviewPlacement(c.x, c.y, c.w, c.h, c.zoom, screen);
    // -999 in a failure text stands for a value that was not remembered.
    EXPECT_EQ(p.x, c.expected.x) << c.x.value_or(-999);
    EXPECT_EQ(p.y, c.expected.y) << c.y.value_or(-999);
    EXPECT_EQ(p.width, c.expected.width) << c.w.value_or(-999);
    EXPECT_EQ(p.height, c.expected.height) << c.h.value_or(-999);
    EXPECT_EQ(p.zoom, c.expected.zoom) << c.zoom.value_or(-999);
  }
}

// The settings file is named without a folder, so the environment variable points at the scratch
// folder for the length of each test.
class ResumeTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_home = std::make_unique<ScopedEnv>("CELLFORGE_HOME", scratch.Path().c_str());
  }
  void TearDown() override {
    // The variable is restored last, so it still points at the scratch folder while the base tears
    // down.
    ControlTest::TearDown();
    m_home.reset();
  }
  static std::string Setting(const char* key) {
    char text[32] = {};
    // "(none)" comes back for a missing key, which tells it apart from a key with any text these
    // tests write.
    GetPrivateProfileStringA("PreView", key, "(none)", text, sizeof text, "Cellforge.ini");
    return text;
  }
  std::unique_ptr<ScopedEnv> m_home;
};

TEST_F(ResumeTest, TheSettingsFileIsReadClampedAndOnlyARecordedPlacementWrittenBack) {
  WritePrivateProfileStringA("PreView", "Width", "abc", "Cellforge.ini");  // not a number: the default
  WritePrivateProfileStringA("PreView", "x", "-50", "Cellforge.ini");
  WritePrivateProfileStringA("PreView", "Zoom", "-3", "Cellforge.ini");
  // Reading corrects the values in memory only: -50 becomes 0, "abc" gives the default 660, and
  // the fit -3 is kept.
  const host::PreviewPlacement p = host::ReadPreviewPlacement(window->screen);
  EXPECT_EQ(p.width, 660);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.zoom, -3);

  view->settings.zoom = 75;
  control->Resume();
  EXPECT_EQ(Setting("Zoom"), "75");
  EXPECT_EQ(Setting("Width"), "abc") << "the preview never closed: nothing of its place is written";
  // The rectangle holds edges, while the file holds a size: 840 - 40 = 800 wide and 630 - 30 = 600
  // high.
  view->lastPlacement = RECT{40, 30, 840, 630};
  control->Resume();
  EXPECT_EQ(Setting("x"), "40");
  EXPECT_EQ(Setting("y"), "30");
  EXPECT_EQ(Setting("Width"), "800");
  EXPECT_EQ(Setting("Height"), "600");
}

// ---------------------------------------------------------------------------
// The engine's editing calls

TEST_F(Options, EditingCallsSucceedAndLeaveTheEnginesNumberToRead) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  // A negative row is refused by the engine, yet the call returns S_OK; only the error number
  // tells. The next successful call sets that number back to 0, so it has to be read straight
  // away.
  EXPECT_EQ(control->RowDelete(-5, 1), S_OK);
  EXPECT_NE(ErrorNo(), 0);
  EXPECT_EQ(control->RowInsert(1, 2), S_OK);
  EXPECT_EQ(ErrorNo(), 0);
  LONG cx = 0, cy = 0;
  // A name that is not found is no failure either: the position comes back as -1, -1.
  EXPECT_EQ(control->GetVarNamePos(Text(u"**none").Get(), &cx, &cy, 0), S_OK);
  EXPECT_EQ(cx, -1);
  EXPECT_EQ(cy, -1);
  LONG found = 7;
  EXPECT_EQ(control->VarCheck(Text(u"**none").Get(), &found), S_OK);
  EXPECT_EQ(found, 0);
  LONG ex = 0, ey = 0;
  // Rows count from 0 here. The template's last value, in D9, is row 8, and the two inserted rows
  // move it to 10.
  EXPECT_EQ(control->MaxData(&ex, &ey, 0), S_OK);
  EXPECT_EQ(ey, 10) << "the data moved down two rows";
  ASSERT_EQ(Begin(u"Sheet2", u"1"), S_OK);
  // A1 is the only filled cell of this sheet, so deleting row 0 leaves no data. The engine's
  // number then comes back directly as the result, without the failure bits that the error path
  // adds.
  EXPECT_EQ(control->RowDelete(0, 1), S_OK);
  EXPECT_EQ(control->MaxData(&ex, &ey, 0), static_cast<HRESULT>(errNoData)) << "the engine's number as it is";
}

}  // namespace
}  // namespace cf::test
