// The preview's logic over a window layer of the tests: the zoom with its
// fits, the page shown, the scroll bars, the window and dialog entries, the
// reset giving the window back, and the canvas figures as pictures.
#include <gtest/gtest.h>

#include <climits>

#include "render/view/xls_canvas.h"
#include "tests/render/view/picture_object.h"
#include "tests/render/document/view_fixture.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

struct FakeWindow : IViewWindow {
  gdi::SIZE ClientSize() override { return size; }
  void SetScrollBar(int bar, int32_t maximum, int32_t page, int32_t position) override {
    bars[bar] = {maximum, page, position};
  }
  int32_t GetScrollPosition(int bar) override { return bars[bar].position; }
  void Invalidate(bool erase) override { ++invalidated; }
  void Update() override {}
  void Release() override { *released = true; }
  struct Bar {
    int32_t maximum = -1, page = -1, position = 0;
  };
  gdi::SIZE size{800, 600};
  Bar bars[2];
  int invalidated = 0;
  bool* released = nullptr;
};

struct FakeLayer : IViewWindowLayer {
  std::unique_ptr<IViewWindow> TakeOver(WindowHandle window, CXlsView&) override {
    if (window == 0) return nullptr;
    auto w = std::make_unique<FakeWindow>();
    w->size = size;
    w->released = &released;
    last = w.get();
    return w;
  }
  int32_t RunPreviewDialog(CXlsView& view, int32_t zoom, int32_t page, const RECT& placement,
                           WindowHandle owner) override {
    view.SetDialogWindow(77);
    dialogZoom = zoom;
    dialogPage = page;
    dialogPlacement = placement;
    return 0;
  }
  void CloseWindow(WindowHandle window) override { closed.push_back(window); }
  gdi::SIZE size{800, 600};
  FakeWindow* last = nullptr;
  bool released = false;
  int32_t dialogZoom = 0, dialogPage = 0;
  RECT dialogPlacement{};
  std::vector<WindowHandle> closed;
};

struct PreviewFixture {
  explicit PreviewFixture(int pages = 12) {
    std::string rows, breaks = "<rowBreaks>";
    for (int r = 1; r <= pages; ++r) rows += Row(r, Inline("A" + std::to_string(r), "x"));
    for (int r = 1; r < pages; ++r) breaks += "<brk id=\"" + std::to_string(r) + "\" max=\"16383\" man=\"1\"/>";
    EXPECT_TRUE(f.Load({{"Sheet1", SheetXml("", rows, breaks + "</rowBreaks>")}}));
    f.view->SetWindowLayer(&layer);
  }
  int32_t Page() {
    int32_t page = -1;
    f.view->GetPage(&page);
    return page;
  }
  int32_t Shown() {
    int32_t percent = 0;
    f.view->GetZoomPercent(&percent);
    return percent;
  }
  FakeLayer layer;  // outlives the view
  ViewFixture f;
};

TEST(Preview, ZoomsAreOfThePapersSizeOnAScreen) {
  PreviewFixture p;
  ASSERT_EQ(p.f.view->GetResolutionX(), 600);
  ASSERT_EQ(p.f.view->ViewWindow(100, 5), 0);
  EXPECT_EQ(p.f.view->GetDrawingZoom(), 16);
  EXPECT_EQ(p.Shown(), 100);
  struct Case {
    int32_t zoom, drawing, shown;
  } cases[] = {
      {-2, 16, 100},                  // 800 wide over 4960 units
      {-3, 600 * 100 / 7015, 600 * 100 / 7015 * 600 / 96},
      {-1, 8, 50},                     // the smaller of the two fits
      {900, 144, 600},                 // shown at most 600
      {1, 1, 1},                       // 0 is raised to 1
      {INT32_MAX, 10000, 600},         // held inside 32-bit coordinates
  };
  for (const Case& c : cases) {
    p.f.view->SetZoom(c.zoom);
    EXPECT_EQ(p.f.view->GetDrawingZoom(), c.drawing) << c.zoom;
    EXPECT_EQ(p.Shown(), c.shown) << c.zoom;
    const FakeWindow& w = *p.layer.last;
    const int64_t zoomedWidth = int64_t{4960} * c.drawing / 100;
    EXPECT_EQ(w.bars[0].maximum, zoomedWidth) << c.zoom;
    EXPECT_EQ(w.bars[0].page, std::min<int64_t>(800, zoomedWidth) + 1) << c.zoom;
  }
  // A page smaller than the window is centred in it.
  p.f.view->SetZoom(-3);
  const int32_t z = p.f.view->GetDrawingZoom();
  EXPECT_EQ(p.f.view->GetPageOffset().x, (800 - 4960 * z / 100) / 2);
  EXPECT_EQ(p.f.view->GetPageOffset().y, (600 - 7015 * z / 100) / 2);
  // A window of no size still has a zoom.
  p.layer.last->size = gdi::SIZE{0, 0};
  p.f.view->SetZoom(-1);
  EXPECT_EQ(p.f.view->GetDrawingZoom(), 1);
}

TEST(Preview, ThePageIsClampedAndAFitFollowsIt) {
  PreviewFixture p;
  p.f.view->SetPage(0);
  EXPECT_EQ(p.Page(), 1);
  p.f.view->SetPage(999);
  EXPECT_EQ(p.Page(), 12);
  int32_t count = 0;
  p.f.view->GetPageCount(0, &count);
  EXPECT_EQ(count, 12);
  p.f.view->GetPageCount(1, &count);
  EXPECT_EQ(count, 12);

  // Before any pages, a page is only recorded.
  ViewFixture empty;
  empty.view->SetPage(5);
  int32_t page = -1;
  empty.view->GetPage(&page);
  EXPECT_EQ(page, 0);  // no sheets: 0
  EXPECT_EQ(empty.view->ViewWindow(100, 5), 0);
  EXPECT_EQ(empty.view->GetWindow(), nullptr);
}

TEST(Preview, TheWindowAndTheDialogComeFromTheWindowLayer) {
  PreviewFixture p;
  // Without a layer, or for a handle that is no window, there is no preview.
  p.f.view->SetWindowLayer(nullptr);
  EXPECT_EQ(p.f.view->ViewWindow(100, 5), 206);
  EXPECT_EQ(p.f.view->ViewDialog(100, 0, 0, 660, 480, 0), 206);
  p.f.view->SetWindowLayer(&p.layer);
  EXPECT_EQ(p.f.view->ViewWindow(100, 0), 206);

  p.f.view->SetPage(4);
  ASSERT_EQ(p.f.view->ViewWindow(-2, 5), 0);
  ASSERT_NE(p.f.view->GetWindow(), nullptr);
  EXPECT_EQ(p.Page(), 4);
  EXPECT_GT(p.layer.last->invalidated, 0);

  ASSERT_EQ(p.f.view->ViewDialog(75, 10, 20, 660, 480, 3), 0);
  EXPECT_EQ(p.layer.dialogZoom, 75);
  EXPECT_EQ(p.layer.dialogPage, 4);
  EXPECT_EQ(p.layer.dialogPlacement.right, 670);
  EXPECT_EQ(p.layer.dialogPlacement.bottom, 500);
  EXPECT_EQ(p.f.view->GetDialogWindow(), 0);

  // The reset closes an open dialog and gives the window back.
  p.f.view->SetDialogWindow(77);
  p.f.view->ResetView();
  EXPECT_EQ(p.layer.closed, (std::vector<WindowHandle>{77}));
  EXPECT_TRUE(p.layer.released);
  EXPECT_EQ(p.f.view->GetWindow(), nullptr);
  int32_t all = -1;
  p.f.view->GetAllPage(&all);
  EXPECT_EQ(all, 0);
}

VARIANT None() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

TEST(Preview, CanvasFiguresComeOutAsPicturesWithTheirCells) {
  ViewFixture f;
  ASSERT_TRUE(f.Prepare({{"Sheet1", SheetXml("", Row(1, Inline("A1", "x")))}}));
  ComPtr<CXlsCanvas> canvas = CXlsCanvas::Create(f.view.get(), &f.owner);
  f.engine->Pos(2, 3, -1, -1);
  // A filled rectangle 10 to 30 mm across, 5 to 15 mm down.
  ASSERT_EQ(canvas->Shape(10, 5, 20, 10, None(), None(), None(), None(), None(), None(), None()), S_OK);
  VARIANT red = None();
  red.vt = VT_I4;
  red.lVal = 0xFF;
  ASSERT_EQ(canvas->FillColor(red, None()), S_OK);
  // A picture of its own at C5, 5 mm in and 20 mm wide.
  f.engine->Pos(2, 4, -1, -1);
  ComPtr<PictureObject> object = ComPtr<PictureObject>::Attach(new PictureObject(SolidPicture(96, 48, 0, 255, 0)));
  VARIANT at = None(), wide = None();
  at.vt = wide.vt = VT_R8;
  at.dblVal = 5;
  wide.dblVal = 20;
  ASSERT_EQ(canvas->Draw(object.Get(), at, at, wide, None(), None(), None(), None()), S_OK);
  canvas->Detach();
  f.LoadPrepared();

  ComPtr<gdi::IPicture> picture;
  int32_t column = -1, row = -1, x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(f.view->GetCanvasPicture(0, 0, &picture, &column, &row, &x, &y, &width, &height), S_OK);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 3);
  ASSERT_NE(picture.Get(), nullptr);
  // The ink's box at 96 dpi, in 0.01 mm: within a pixel (26.5) of the figure.
  EXPECT_NEAR(x, 1000, 54);
  EXPECT_NEAR(y, 500, 54);
  EXPECT_NEAR(width, 2000, 54);
  EXPECT_NEAR(height, 1000, 54);
  SHORT type = 0;
  picture->get_Type(&type);
  EXPECT_EQ(type, gdi::PICTYPE_ENHMETAFILE);

  // The picture comes back as the record holds it.
  ASSERT_EQ(f.view->GetCanvasPicture(0, 1, &picture, &column, &row, &x, &y, &width, &height), S_OK);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 500);
  EXPECT_EQ(width, 2000);
  EXPECT_EQ(height, 1000);
  ASSERT_NE(picture.Get(), nullptr);
  picture->get_Type(&type);
  EXPECT_EQ(type, gdi::PICTYPE_BITMAP);

  EXPECT_EQ(f.view->GetCanvasPicture(0, 2, &picture, &column, &row, &x, &y, &width, &height), E_FAIL);
  EXPECT_EQ(f.view->GetCanvasPicture(1, 0, &picture, &column, &row, &x, &y, &width, &height), E_FAIL);
  EXPECT_EQ(f.view->GetCanvasPicture(-1, 0, &picture, &column, &row, &x, &y, &width, &height), E_FAIL);
}

}  // namespace
}  // namespace cf::test
