// The page and page-attribute objects over a page book, called as a script
// calls them (by name through IDispatch) and through their slots: the page
// steps, the page setup read back through the engine, optional arguments
// and their errors, papers by name, and the control's own dispatch table.
#include <gtest/gtest.h>

#include <limits>

#include "engine/engine_errors.h"
#include "host/xls_page.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// These tests hold one page object and one attribute object taken from the control and drive them
// by name or through typed calls. SetUp fetches both before the report is started from the
// template, so the same two objects must go on working once a report is open. The attribute tests
// then begin a page, call a setter and read the outcome back from the engine, so a value counts
// only when it has reached the sheet. The last test leaves the page objects aside and calls the
// control itself by name.
class PageObjects : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_EQ(control->get_Page(page.Put()), S_OK);
    ASSERT_EQ(page->get_Attr(attr.Put()), S_OK);
    StartFromTemplate();
  }
  IDispatch* PageDispatch() { return page.Get(); }
  IDispatch* AttrDispatch() { return attr.Get(); }
  ComPtr<IXlsPage> page;
  ComPtr<IXlsPageAttr> attr;
};

TEST_F(PageObjects, AScriptBuildsAPageByName) {
  EXPECT_EQ(CallByName(PageDispatch(), u"Begin", {Variant(std::u16string(u"Sheet1")), Variant(std::u16string(u"1-2"))}),
            S_OK);
  EXPECT_EQ(CallByName(PageDispatch(), u"start", {Variant(LONG{5}), Variant(LONG{2})}), S_OK);
  // The variant is filled by hand: a true VT_BOOL holds VARIANT_TRUE, which is -1 and not 1.
  Variant brk;
  brk.Get()->vt = VT_BOOL;
  brk.Get()->boolVal = VARIANT_TRUE;
  EXPECT_EQ(CallByName(PageDispatch(), u"Next", {brk}), S_OK);
  EXPECT_EQ(CallByName(PageDispatch(), u"Name", {Variant(std::u16string(u"Invoice"))}, DISPATCH_PROPERTYPUT), S_OK);
  EXPECT_EQ(CallByName(PageDispatch(), u"End", {}), S_OK);
  Variant total;
  EXPECT_EQ(CallByName(PageDispatch(), u"TotalCount", {}, DISPATCH_PROPERTYGET, total.Get()), S_OK);
  EXPECT_EQ(total.Get()->lVal, 2);
  // The page was begun from Sheet1, but a name put before End is the one its record carries.
  // Record 0 belongs to the first page of "1-2", hence the page text "1".
  EXPECT_EQ(Access::Record(*control.Get(), 0).SheetName, u"Invoice");
  EXPECT_EQ(Access::Record(*control.Get(), 0).Page, "1");
  // A failed step reports through the control, so the script sees the error.
  EXPECT_EQ(CallByName(PageDispatch(), u"Begin", {Variant(std::u16string(u"")), Variant(std::u16string(u"1"))}),
            DISP_E_EXCEPTION);
  // DISP_E_EXCEPTION says only that the call failed. The number behind it is read from the
  // control, where the page object left it.
  EXPECT_EQ(ErrorNo(), errParam);
}

TEST_F(PageObjects, ThePageSetupReachesTheSheetAndLeftOutArgumentsChangeNothing) {
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  // The arguments are orientation, zoom and paper, in that order. The two calls set different
  // ones, so a left-out argument that was written as 0 would show as a lost paper 9.
  ASSERT_EQ(attr->Size(*Missing().Get(), *Missing().Get(), *Variant(LONG{9}).Get()), S_OK);
  ASSERT_EQ(attr->Size(*Variant(LONG{0}).Get(), *Variant(LONG{80}).Get(), *Missing().Get()), S_OK);
  INT paper = 0, scale = 0, orientation = 0, xres = 0, yres = 0;
  Engine().GetPageMode2(&paper, &scale, &orientation, &xres, &yres);
  EXPECT_EQ(paper, 9) << "the paper stays as the first call set it";
  EXPECT_EQ(scale, 80);
  // Margins with a text for the left and the top: 209 once, nothing changed.
  RECT before{}, after{};
  SHORT header = 0, footer = 0;
  Engine().GetMargin(&before, &header, &footer);
  EXPECT_EQ(attr->Margin(*Variant(std::u16string(u"x")).Get(), *Missing().Get(), *Variant(std::u16string(u"y")).Get(),
                         *Missing().Get(), *Missing().Get(), *Missing().Get()),
            Failure(209));
  // The refused call must leave the left margin as it was, so the margins are read once before it
  // and once after.
  Engine().GetMargin(&after, &header, &footer);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(attr->Margin(*Variant(LONG{25}).Get(), *Missing().Get(), *Missing().Get(), *Missing().Get(),
                         *Missing().Get(), *Missing().Get()),
            S_OK);
  Engine().GetMargin(&after, &header, &footer);
  EXPECT_EQ(after.left, 25);
  RECT again{};
  // With all six arguments left out the call still succeeds. The left margin stays at the 25 set
  // just before, and the top keeps its value too.
  EXPECT_EQ(attr->Margin(*Missing().Get(), *Missing().Get(), *Missing().Get(), *Missing().Get(), *Missing().Get(),
                         *Missing().Get()),
            S_OK);
  Engine().GetMargin(&again, &header, &footer);
  EXPECT_EQ(again.left, 25);
  EXPECT_EQ(again.top, after.top);

  // The footer is the footer.
  ASSERT_EQ(attr->Footer(*Missing().Get(), *Variant(std::u16string(u"&P")).Get(), *Missing().Get()), S_OK);
  BSTR head = nullptr, foot = nullptr;
  Engine().GetHeadFoot(&head, &foot);
  // The middle argument is the centre section, and the engine keeps it with the section code in
  // front: "&P" becomes "&C&P". The header is searched as well, so that text written to the wrong
  // one of the two is noticed.
  EXPECT_EQ(BstrView(foot), u"&C&P");
  EXPECT_EQ(BstrView(head).find(u"&P"), std::u16string_view::npos);
  // The engine hands both strings over to the caller. They are freed only after the checks,
  // because BstrView looks into their memory.
  SysFreeString(head);
  SysFreeString(foot);
  EXPECT_EQ(attr->Header(*Variant(LONG{3}).Get(), VARIANT{}, VARIANT{}), Failure(211));

  ASSERT_EQ(attr->put_PageOrder(1), S_OK);
  ASSERT_EQ(attr->put_Center(1), S_OK);
  // All of these start at 0 and the expected values are 1, so a getter that wrote nothing could
  // not pass.
  LONG grid = 0, bw = 0, draft = 0, headNo = 0;
  INT comment = 0, order = 0, center = 0;
  Engine().GetSheetMode(&grid, &bw, &draft, &headNo, &comment, &order, &center);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(center, 1);
  EXPECT_EQ(attr->PrintTitle(1, 2, 0, 0), S_OK);
  EXPECT_EQ(attr->PrintArea(0, 0, 3, 9), S_OK);
}

// Paper 9 is set by number first, so both outcomes of a name show: an unknown one leaves 9, a
// known one replaces it. SizeFree works in tenths of a millimetre: 1e12 gives 1e13, far above the
// 2147483647 a 32-bit number holds. NaN fails every comparison, so a check that only looks for
// "too small" or "too large" would let it through, and converting it to an integer is undefined in
// C++.
TEST_F(PageObjects, PapersByNameComeFromTheCurrentPrinter) {
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  ASSERT_EQ(attr->Size(*Missing().Get(), *Missing().Get(), *Variant(LONG{9}).Get()), S_OK);
  EXPECT_EQ(attr->Size2(*Missing().Get(), *Missing().Get(), *Variant(std::u16string(u"Letter")).Get()), S_OK)
      << "a paper the printer lacks changes nothing";
  INT paper = 0, scale = 0, orientation = 0, xres = 0, yres = 0;
  Engine().GetPageMode2(&paper, &scale, &orientation, &xres, &yres);
  EXPECT_EQ(paper, 9);
  // The name is given in lower case and still finds its paper, number 13.
  EXPECT_EQ(attr->Size2(*Missing().Get(), *Missing().Get(), *Variant(std::u16string(u"b5 (jis)")).Get()), S_OK);
  Engine().GetPageMode2(&paper, &scale, &orientation, &xres, &yres);
  EXPECT_EQ(paper, 13);
  EXPECT_EQ(attr->Size2(*Variant(std::u16string(u"x")).Get(), *Missing().Get(), *Missing().Get()), Failure(210))
      << "orientation and zoom are read as flags";
  // A free size whose tenths of a millimetre do not fit is refused.
  for (const double side : {1e12, -1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(attr->SizeFree(side, 297.25, Text(u"Free").Get()), Failure(errParam)) << side;
}

TEST_F(PageObjects, TheControlsOwnTableNumbersItsMembers) {
  IDispatch* dispatch = control.Get();
  const char16_t* names[] = {u"FileName"};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  // Compiled clients may keep these numbers and call by them, so a member must not change its
  // number when others are added. The property page tests map this same 100 to the edit of the
  // file name.
  EXPECT_EQ(id, 100);
  const char16_t* begin[] = {u"PageBegin"};
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, begin, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 0x60020003);
  // Procedures are registered through the slots only: no script hands in an address.
  const char16_t* proc[] = {u"SetOnErrorProc"};
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, proc, 1, 0, &id), DISP_E_UNKNOWNNAME);

  // The order matters: the file name is needed by StartFile, and StartFile opens the report that
  // PageBegin adds to.
  EXPECT_EQ(CallByName(dispatch, u"FileName", {Variant(U16(templ))}, DISPATCH_PROPERTYPUT), S_OK);
  EXPECT_EQ(CallByName(dispatch, u"StartFile", {}), S_OK);
  EXPECT_EQ(CallByName(dispatch, u"PageBegin", {Variant(std::u16string(u"Sheet2")), Variant(std::u16string(u"1"))}),
            S_OK);
  Variant count;
  EXPECT_EQ(CallByName(dispatch, u"GetMaxPage", {}, DISPATCH_METHOD, count.Get()), S_OK);
  // The page counts as soon as it is begun; no PageEnd has been called here.
  EXPECT_EQ(count.Get()->lVal, 1);
  Variant cx, cy;
  cx.Get()->vt = VT_I4;
  cy.Get()->vt = VT_I4;
  LONG x = 0, y = 0;
  Variant xref, yref;
  // Results come back through VT_BYREF arguments: plVal points at the test's own LONG, which has
  // to live until the call returns.
  xref.Get()->vt = VT_BYREF | VT_I4;
  xref.Get()->plVal = &x;
  yref.Get()->vt = VT_BYREF | VT_I4;
  yref.Get()->plVal = &y;
  EXPECT_EQ(CallByName(dispatch, u"MaxData", {xref, yref, Variant(LONG{0})}), S_OK);
  EXPECT_EQ(y, 0);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.Put()), S_OK);
}

}  // namespace
}  // namespace cf::test
