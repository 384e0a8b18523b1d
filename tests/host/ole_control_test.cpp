// The control as a container hosts it: extents, ObjectMode at design and
// run time and the placement it asks of its site, window position changes,
// what it draws, quick activation with its sinks, property browsing and
// pages, and creation by ProgID through the class table.
#include <gtest/gtest.h>

#include "engine/engine_errors.h"
#include "host/events.h"
#include "host/guids.h"
#include "host/module.h"
#include "platform/com/class_table.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// A container's site: it answers the user-mode ambient property, places the
// control in place and hears of property changes.
struct ISiteAmbient : IDispatch {
  static constexpr GUID kIid = {0x7A2E11C0, 0x51AF, 0x4B7D, {0x9E, 0x11, 0x3C, 0x55, 0x21, 0x0B, 0x6A, 0x01}};
  virtual HRESULT get_UserMode(VARIANT_BOOL* value) = 0;
};
// The member carries the ambient dispatch id itself, so a caller holding only IDispatch can ask
// the site by DISPID_AMBIENT_USERMODE and needs no knowledge of ISiteAmbient.
constexpr DispatchMember kSiteMembers[] = {DispGet<&ISiteAmbient::get_UserMode>(u"UserMode", DISPID_AMBIENT_USERMODE)};
constinit const DispatchInterface kSiteInterface{u"Ambient", ISiteAmbient::kIid, kSiteMembers};

// One object plays every role the control looks for in its container. Tests steer it through the
// public fields and afterwards read what the control asked of it in `asked` and `changed`.
class Site : public DispatchObject<ISiteAmbient, kSiteInterface>,
             public IOleClientSite,
             public IOleInPlaceSite,
             public IPropertyNotifySink {
 public:
  // Every interface base brings its own IUnknown methods. These three overrides send them all to
  // DispatchObject, so the object has one reference count and one interface lookup whichever base
  // pointer is used.
  HRESULT QueryInterface(REFIID iid, void** out) override { return DispatchObject::QueryInterface(iid, out); }
  ULONG AddRef() override { return DispatchObject::AddRef(); }
  ULONG Release() override { return DispatchObject::Release(); }
  HRESULT get_UserMode(VARIANT_BOOL* value) override {
    // Fails before writing `*value`, so a caller has only the HRESULT to go by.
    if (!answersUserMode) return E_FAIL;
    *value = userMode ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SaveObject() override { return S_OK; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return S_OK; }
  HRESULT GetWindow(WindowHandle* w) override {
    *w = 77;
    return S_OK;
  }
  HRESULT GetWindowContext(RECT* position, RECT* clip) override {
    // An exception rather than a failure code: the control has to survive a site that throws in
    // the middle of a placement.
    if (throwOnContext) throw std::runtime_error("the site went away");
    *position = place;
    *clip = place;
    return S_OK;
  }
  HRESULT OnPosRectChange(const RECT* position) override {
    // Only records a copy of the request. `place` stays as it was, so GetWindowContext goes on
    // answering the old rectangle after the control has asked for a new one.
    asked.push_back(*position);
    return S_OK;
  }
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

  bool answersUserMode = true;
  bool userMode = false;
  bool throwOnContext = false;
  RECT place{10, 20, 30, 40};  // 20 pixels wide
  std::vector<RECT> asked;
  std::vector<DISPID> changed;

 protected:
  // The result is a void pointer, so nothing can adjust it later: each cast has to pick the base
  // that matches the requested interface, or the caller would use the wrong function table.
  void* QueryOther(REFIID iid) override {
    if (iid == IOleClientSite::kIid) return static_cast<IOleClientSite*>(this);
    if (iid == IOleInPlaceSite::kIid) return static_cast<IOleInPlaceSite*>(this);
    if (iid == IPropertyNotifySink::kIid) return static_cast<IPropertyNotifySink*>(this);
    return DispatchObject::QueryOther(iid);
  }
};

class SheetcastEventsSinkRecorder : public host::SheetcastEventsSink {
 public:
  HRESULT Error(LONG* err) override {
    errors.push_back(*err);
    return S_OK;
  }
  HRESULT Progress(LONG, LONG, LONG, VARIANT_BOOL*) override { return S_OK; }
  std::vector<LONG> errors;
};

class ViewSink : public RefCounted<IAdviseSink> {
 public:
  // The aspect is cast to LONG so that it fits the signed pair the tests compare with; the index
  // can be -1.
  void OnViewChange(DWORD aspect, LONG index) override { seen.push_back({static_cast<LONG>(aspect), index}); }
  std::vector<std::pair<LONG, LONG>> seen;
};

class OleControl : public ControlTest {
 protected:
  // The base SetUp has to run first, since it provides the control that receives the site. Tests
  // may change the site's fields later, because the control holds this same object.
  void SetUp() override {
    ControlTest::SetUp();
    site = ComPtr<Site>::Attach(new Site());
    ASSERT_EQ(control->SetClientSite(site.Get()), S_OK);
  }
  // The size as a container sees it, through GetExtent. Access::Extent reads the size the control
  // keeps for itself, and in icon mode the two differ.
  host::SizeL Extent() {
    host::SizeL size;
    control->GetExtent(DVASPECT_CONTENT, &size);
    return size;
  }
  ComPtr<Site> site;
};

TEST_F(OleControl, TheIconHasItsOwnExtentAndTheControlKeepsItsSize) {
  ASSERT_EQ(control->InitNew(), S_OK);
  EXPECT_EQ(Access::Extent(*control.Get()).cx, 7937);
  // Extents are in hundredths of a millimetre: 28 pixels at 96 to the inch are 28 * 2540 / 96 =
  // 740.8, here 741.
  EXPECT_EQ(Extent().cx, 741) << "icon mode";
  const host::SizeL size{4000, 2000}, icon{741, 741};
  ASSERT_EQ(control->SetExtent(DVASPECT_CONTENT, &size), S_OK);
  // The order matters: the icon's size is written last, so a control that simply kept the latest
  // size would answer 741 instead of 4000 once it leaves icon mode.
  ASSERT_EQ(control->SetExtent(DVASPECT_CONTENT, &icon), S_OK);
  EXPECT_EQ(Extent().cy, 741);
  ASSERT_EQ(control->put_ObjectMode(1), S_OK);
  EXPECT_EQ(Extent().cx, 4000) << "the icon's size never replaced the control's";
  EXPECT_EQ(Extent().cy, 2000);
  DWORD status = 0;
  control->GetMiscStatus(DVASPECT_CONTENT, &status);
  EXPECT_EQ(status, 131473u);
}

TEST_F(OleControl, AtRunTimeOnlyTheFirstObjectModeWriteIsTaken) {
  site->userMode = true;
  ASSERT_EQ(control->put_ObjectMode(1), S_OK);
  EXPECT_EQ(control->put_ObjectMode(0), Failure(errPropDesign));
  LONG mode = -1;
  control->get_ObjectMode(&mode);
  EXPECT_EQ(mode, 1) << "the mode stays as it was";
  // Counts the writes that were taken; the refused one adds nothing. The two below bring it to 3.
  EXPECT_EQ(Access::ObjectModeWrites(*control.Get()), 1);
  // At design time, and where the container does not answer, every write is taken.
  site->userMode = false;
  EXPECT_EQ(control->put_ObjectMode(0), S_OK);
  site->answersUserMode = false;
  EXPECT_EQ(control->put_ObjectMode(1), S_OK);
  EXPECT_EQ(Access::ObjectModeWrites(*control.Get()), 3);
}

TEST_F(OleControl, TheIconTakesItsPlaceThroughTheSite) {
  ASSERT_TRUE(window->Create(0, true));  // activated in place
  auto sink = ComPtr<ViewSink>::Attach(new ViewSink());
  control->SetAdvise(DVASPECT_CONTENT, 0, sink.Get());
  ASSERT_EQ(control->put_ObjectMode(0), S_OK);
  // The site's place is 30 - 10 = 20 pixels wide, below the limit of 30, so 300 x 200 is used
  // instead. At 26 units to the pixel that gives 7800 x 5200.
  EXPECT_EQ(Access::Extent(*control.Get()).cx, 7800) << "300 x 200 pixels for a window narrower than 30";
  EXPECT_EQ(Access::Extent(*control.Get()).cy, 5200);
  ASSERT_EQ(site->asked.size(), 1u);
  EXPECT_EQ(site->asked[0].left, 10);
  EXPECT_EQ(site->asked[0].right - site->asked[0].left, 28);
  EXPECT_EQ(site->asked[0].bottom - site->asked[0].top, 28);
  ASSERT_EQ(control->put_ObjectMode(1), S_OK);
  ASSERT_EQ(site->asked.size(), 2u);
  // The way back uses 96 / 2540 in whole numbers, not the factor of 26, so 7800 gives 294 pixels
  // and 5200 gives 196, not the 300 x 200 they came from.
  EXPECT_EQ(site->asked[1].right - site->asked[1].left, 7800 * 96 / 2540);
  EXPECT_EQ(site->asked[1].bottom - site->asked[1].top, 5200 * 96 / 2540);
  // One view change for each of the two mode writes; aspect 1 is DVASPECT_CONTENT.
  EXPECT_EQ(sink->seen.size(), 2u);
  EXPECT_EQ(sink->seen[0], (std::pair<LONG, LONG>{1, -1}));
}

TEST_F(OleControl, ASiteThatFailsIsGivenUpForTheWindow) {
  ASSERT_TRUE(window->Create(0, true));
  window->Move(RECT{100, 100, 400, 300});
  site->throwOnContext = true;
  // The site's exception must not reach the caller: the write succeeds, and the control measures
  // and resizes its own window, 400 - 100 = 300 pixels wide, without sending the site a request.
  ASSERT_EQ(control->put_ObjectMode(0), S_OK);
  EXPECT_FALSE(Access::UsesSitePlacement(*control.Get()));
  EXPECT_EQ(Access::Extent(*control.Get()).cx, 300 * 26);
  EXPECT_EQ(window->placement.right - window->placement.left, 28);
  EXPECT_TRUE(site->asked.empty());
}

TEST_F(OleControl, WindowPositionsInIconMode) {
  RECT r{5, 5, 200, 100};
  site->userMode = true;
  // At run time the icon is moved out of view with no width. The return value tells whether the
  // rectangle was changed.
  EXPECT_TRUE(control->OnWindowPosChanging(r));
  EXPECT_EQ(r.left, -100);
  EXPECT_EQ(r.right - r.left, 0);
  site->userMode = false;
  r = RECT{5, 5, 200, 100};
  EXPECT_TRUE(control->OnWindowPosChanging(r));
  // At design time the corner stays and the size becomes 28 x 28: 5 + 28 = 33.
  EXPECT_EQ(r.right, 33);
  EXPECT_EQ(r.bottom, 33);
  EXPECT_FALSE(control->OnWindowPosChanging(r)) << "already 28 x 28";
  control->put_ObjectMode(1);
  r = RECT{5, 5, 200, 100};
  EXPECT_FALSE(control->OnWindowPosChanging(r));
  EXPECT_EQ(r.right, 200);
}

TEST_F(OleControl, WhatTheControlDraws) {
  const RECT bounds{0, 0, 100, 50};
  struct Case {
    LONG mode;
    bool runTime;
    bool loaded;
    std::vector<std::string> figures;
  };
  // The figures are compared in drawing order. The loaded flag matters in control mode at run
  // time, where it adds the page; the icon draws nothing at run time.
  const Case cases[] = {
      {1, false, false, {"box 0,0,100,50", "text 0,0,100,50 Cellforge Version 1.0"}},
      {1, true, false, {"box 0,0,100,50"}},
      {1, true, true, {"box 0,0,100,50", "page 0"}},
      {0, false, false,
       {"frame 0,0,100,50", "line 98,1-98,48 808080", "line 98,48-1,48 808080", "line 1,48-1,1 FFFFFF",
        "line 1,1-98,1 FFFFFF", "bitmap 2,2"}},
      {0, true, false, {}},
  };
  for (const Case& c : cases) {
    // Back to design time before the mode is written, because at run time a second write is
    // refused and the case would be drawn in the previous mode. The case's own user mode is set
    // only afterwards, for Draw.
    site->userMode = false;
    control->put_ObjectMode(c.mode);
    site->userMode = c.runTime;
    Access::SetViewLoaded(*control.Get(), c.loaded);
    host::RecordingCanvas canvas;
    ASSERT_EQ(control->Draw(DVASPECT_CONTENT, &canvas, &bounds), S_OK);
    EXPECT_EQ(canvas.figures, c.figures) << c.mode << " " << c.runTime << " " << c.loaded;
  }
}

TEST_F(OleControl, QuickActivationWiresTheContainersSinks) {
  auto events = ComPtr<SheetcastEventsSinkRecorder>::Attach(new SheetcastEventsSinkRecorder());
  auto sink = ComPtr<ViewSink>::Attach(new ViewSink());
  QACONTAINER container;
  container.clientSite = site.Get();
  container.adviseSink = sink.Get();
  // The same site serves as client site and as property sink, so one property change reaches it by
  // two routes.
  container.propertyNotifySink = site.Get();
  container.eventSink = static_cast<IDispatch*>(events.Get());
  QACONTROL answer;
  ASSERT_EQ(control->QuickActivate(&container, &answer), S_OK);
  EXPECT_EQ(answer.miscStatus, 131473u);
  EXPECT_NE(answer.eventCookie, 0u);
  EXPECT_EQ(control->put_EmbedName(Text(u"e.xlsx").Get()), S_OK);
  EXPECT_EQ(site->changed, (std::vector<DISPID>{101, 101})) << "the site and the connection told once each";
  EXPECT_NE(Begin(u"Sheet1", u"1"), S_OK) << "no template: the engine cannot open it";
  EXPECT_EQ(events->errors.size(), 1u) << "the container's sink hears of the error";
}

TEST_F(OleControl, PropertyBrowsingOffersTheObjectModes) {
  CALPOLESTR strings;
  CADWORD cookies;
  ASSERT_EQ(control->GetPredefinedStrings(102, &strings, &cookies), S_OK);
  ASSERT_EQ(strings.cElems, 2u);
  EXPECT_EQ(std::u16string(strings.pElems[1]), u"1 : Control");
  EXPECT_EQ(cookies.pElems[1], 1u);
  // The control allocates both arrays and the strings in them; the caller has to free them
  // together.
  host::FreePredefinedStrings(strings, cookies);
  EXPECT_EQ(control->GetPredefinedStrings(100, &strings, &cookies), E_NOTIMPL);
  EXPECT_EQ(control->GetPredefinedStrings(102, nullptr, &cookies), E_POINTER);
  BSTR text = nullptr;
  // A number outside the offered modes is still stored; only its display text shows that it is
  // unknown.
  control->put_ObjectMode(5);
  ASSERT_EQ(control->GetDisplayString(102, &text), S_OK);
  EXPECT_EQ(BstrView(text), u"????");
  SysFreeString(text);
  control->put_ObjectMode(0);
  ASSERT_EQ(control->GetDisplayString(102, &text), S_OK);
  EXPECT_EQ(BstrView(text), u"0 : Object");
  SysFreeString(text);
  VARIANT value;
  ASSERT_EQ(control->GetPredefinedValue(102, 1, &value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 1);
  CLSID page{};
  ASSERT_EQ(control->MapPropertyToPage(101, &page), S_OK);
  EXPECT_EQ(page, host::kClsidPropXlsxName);
  // Mapping a property also leaves its id as the focus target, which is read without naming a
  // control.
  EXPECT_EQ(host::PropertyPageFocusTarget(), 101);
  EXPECT_EQ(control->MapPropertyToPage(103, &page), E_NOTIMPL);
  // A failed mapping clears the output, so the page found by the earlier call does not linger.
  EXPECT_EQ(page, GUID_NULL);
  CAUUID pages;
  ASSERT_EQ(control->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_EQ(pages.pElems[0], host::kClsidPropXlsxName);
  CoTaskMemFree(pages.pElems);
  GUID events{};
  ASSERT_EQ(control->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_EQ(events, host::kDiidSheetcastEvents);
}

TEST(OleCreation, TheControlIsMadeByItsProgIdAndAnswersTheContainersInterfaces) {
  // No fixture here: the class table has to be filled before the ProgID can be looked up.
  host::AttachModule();
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Cellforge.Cellforge", &clsid), S_OK);
  EXPECT_EQ(clsid, host::kClsidSheetcast);
  ComPtr<ISheetcast> control;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ISheetcast::kIid,
                             reinterpret_cast<void**>(control.Put())),
            S_OK);
  EXPECT_NE(ModuleLockCount(), 0);
  for (const IID& iid : {IOleObject::kIid, IOleControl::kIid, IViewObjectEx::kIid, IQuickActivate::kIid,
                         IPersistStreamInit::kIid, IPersistStorage::kIid, IConnectionPointContainer::kIid,
                         ISpecifyPropertyPages::kIid, IProvideClassInfo2::kIid, IPerPropertyBrowsing::kIid,
                         ISupportErrorInfo::kIid, IDispatch::kIid}) {
    ComPtr<IUnknown> answered;
    EXPECT_EQ(control->QueryInterface(iid, reinterpret_cast<void**>(answered.Put())), S_OK);
  }
  // The real print document serves this control: a page begins on it.
  ScratchDir scratch;
  ASSERT_TRUE(WriteTemplate(scratch.File("t.xlsx")));
  ASSERT_EQ(control->put_FileName(Text(U16(scratch.File("t.xlsx"))).Get()), S_OK);
  ASSERT_EQ(control->StartFile(), S_OK);
  EXPECT_EQ(control->PageBegin(Text(u"Sheet1").Get(), Text(u"1").Get()), S_OK);
  ComPtr<IXlsOption> option;
  ASSERT_EQ(control->get_Option(option.Put()), S_OK);
  // Starts at 0 so that an answer never written would show. S_OK says only that the call ran;
  // `chosen` tells whether the printer was taken, -1 being VARIANT_TRUE.
  VARIANT_BOOL chosen = 0;
  EXPECT_EQ(option->get_SetPrinter(0, *Variant(std::u16string(u"Cellforge PDF")).Get(), &chosen), S_OK);
  EXPECT_EQ(chosen, -1);
}

}  // namespace
}  // namespace cf::test
