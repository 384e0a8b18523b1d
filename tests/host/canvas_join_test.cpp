// Canvas drawings in the joined output: a report whose first page has a
// canvas figure, written by OutFile through the control's own workbook
// automation and the real print document; the joined sheet holds the
// figure's picture at its cell, with the place and size the view gives.
// The site's hand-over (cell + 1, 0.01 mm to points) is also checked
// against a scripted print document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "excelapp/test_kit.h"
#include "host/module.h"
#include "render/view/report_view.h"
#include "render/view/xls_view.h"
#include "tests/host/control_fixture.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {
namespace {

constexpr char16_t kSheet[] = u"Template";

class CanvasJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    host::AttachModule();
    excelapp::ResetTestKit();
    templ = scratch.File("example.xlsx");
    std::string output;
    ASSERT_EQ(MakeExampleTemplate(templ, &output), 0) << output;
  }
  void TearDown() override {
    control.Reset();
    excelapp::ResetTestKit();
  }
  IXlsObject& Engine() {
    IXlsObject* engine = nullptr;
    control->GetXlsObject(&engine);
    return *engine;
  }
  ComPtr<IDispatch> Canvas() {
    IDispatch* cell = nullptr;
    EXPECT_EQ(control->GetXlsCell(&cell), S_OK);
    Variant canvas;
    EXPECT_EQ(GetByName(cell, u"Canvas", canvas.Get()), S_OK);
    return ObjectOf(canvas);
  }
  // Two pages; with the real print document the first has a line drawn at C4.
  void MakeReport(bool draw = true) {
    ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
    ASSERT_EQ(control->StartFile(), S_OK);
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(control->PageBegin(Text(kSheet).Get(), Text(u"1").Get()), S_OK);
      if (page == 0 && draw) {
        ASSERT_EQ(Engine().Cell(u"C4", 0, 0), 0);
        ComPtr<IDispatch> canvas = Canvas();
        ASSERT_TRUE(canvas);
        ASSERT_EQ(CallByName(canvas.Get(), u"MoveTo", {Variant(5.0), Variant(3.0)}), S_OK);
        ASSERT_EQ(CallByName(canvas.Get(), u"LineTo", {Variant(40.0), Variant(20.0), Missing(), Variant(0.5)}), S_OK);
      }
      ASSERT_EQ(control->PageEnd(), S_OK);
    }
  }
  HRESULT OutFile(const std::string& path) { return control->OutFile(Text(U16(path)).Get(), 2007); }

  ScratchDir scratch;
  std::string templ;
  ComPtr<CSheetcast> control;
};

// Each sheet's pictures: "title count" and then "col row colOff rowOff"
// for each picture anchored at a cell.
constexpr char kPictures[] = R"py(
for ws in wb.worksheets:
    print(ws.title, len(ws._images))
    for img in ws._images:
        a = img.anchor
        f = a._from
        print(" ", f.col, f.row, f.colOff, f.rowOff)
)py";

TEST_F(CanvasJoin, ACanvasFigureIsPastedAtItsCellInTheJoinedFile) {
  control = CSheetcast::Create({}, std::make_unique<host::RecordingControlWindow>());  // the real print document
  ASSERT_TRUE(control);
  MakeReport();
  IReportView* view = nullptr;
  ASSERT_EQ(control->GetXlsView(&view), S_OK);
  const std::string target = scratch.File("report.xlsx");
  ASSERT_EQ(OutFile(target), S_OK);

  // What the view makes of the figure (the output reloaded it).
  CanvasPictureOut expected;
  ASSERT_EQ(view->GetCanvasPicture(0, 0, &expected), S_OK);
  EXPECT_EQ(expected.column, 2);
  EXPECT_EQ(expected.row, 3);
  EXPECT_NE(expected.picture.type, cf::gdi::PICTYPE_NONE);
  EXPECT_GT(expected.width, 0);
  EXPECT_GT(expected.height, 0);
  CanvasPictureOut none;
  EXPECT_EQ(view->GetCanvasPicture(0, 1, &none), S_FALSE);
  EXPECT_EQ(view->GetCanvasPicture(1, 0, &none), S_FALSE);

  const std::string listing = OpenpyxlRun(target, kPictures);
  std::istringstream lines(listing);
  std::string title1, title2;
  int count1 = -1, count2 = -1;
  lines >> title1 >> count1;
  ASSERT_EQ(title1, "Template") << listing;
  ASSERT_GE(count1, 1) << listing;
  // The first sheet's pictures: its own ones and then the pasted figure.
  long col = 0, row = 0, colOff = 0, rowOff = 0;
  for (int i = 0; i < count1; ++i) lines >> col >> row >> colOff >> rowOff;
  lines >> title2;
  while (title2 != "(2)" && lines) lines >> title2;  // "Template (2)"
  lines >> count2;
  EXPECT_EQ(count1, count2 + 1) << listing;
  EXPECT_EQ(col, 2) << listing;
  EXPECT_EQ(row, 3) << listing;
  // 0.01 mm is 360 EMU; the points in between may round a little.
  const auto near = [](long emu, int32_t himetric) { return std::labs(emu - long{himetric} * 360) <= 12700; };
  EXPECT_TRUE(near(colOff, expected.x)) << colOff << " vs " << expected.x << "\n" << listing;
  EXPECT_TRUE(near(rowOff, expected.y)) << rowOff << " vs " << expected.y << "\n" << listing;
}

TEST_F(CanvasJoin, ScriptedPicturesArePastedAtTheirCellsAndAnUnmakeableOneIsSkipped) {
  RecordingView* view = nullptr;
  control = CSheetcast::Create(RecordingView::Factory(&view));
  ASSERT_TRUE(control);
  MakeReport(false);  // the pictures are the scripted view's
  ASSERT_NE(view, nullptr);
  // A bitmap picture, one that cannot be made, and a second bitmap.
  auto bitmap = std::make_shared<cf::gdi::Bitmap>(8, 4, 32);
  CanvasPictureOut first;
  first.picture.type = cf::gdi::PICTYPE_BITMAP;
  first.picture.bitmap = bitmap;
  first.picture.width = 8 * 2540 / 96;
  first.picture.height = 4 * 2540 / 96;
  first.column = 1;
  first.row = 4;
  first.x = 254;  // 7.2 points
  first.y = 508;
  first.width = 2540;  // 72 points
  first.height = 1270;
  CanvasPictureOut broken;
  CanvasPictureOut second = first;
  second.column = 5;
  second.row = 0;
  second.x = 0;
  second.y = 0;
  view->canvasPictures[0] = {first, broken, second};
  view->canvasCount = 3;
  const std::string target = scratch.File("report.xlsx");
  ASSERT_EQ(OutFile(target), S_OK);
  // Each page is asked until its pictures are passed.
  const auto asked = [&](const std::string& call) { return std::count(view->calls.begin(), view->calls.end(), call); };
  EXPECT_EQ(asked("GetCanvasPicture 0 3"), 1);
  EXPECT_EQ(asked("GetCanvasPicture 1 0"), 1);
  EXPECT_EQ(asked("GetCanvasPicture 1 1"), 0);

  const std::string listing = OpenpyxlRun(target, kPictures);
  // Cell (1, 4) 0-based is B5 (column 2, row 5 when 1-based): openpyxl
  // counts from 0 again.
  EXPECT_NE(listing.find("  1 4 91440 182880\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  5 0 0 0\n"), std::string::npos) << listing;
}

}  // namespace
}  // namespace cf::test
