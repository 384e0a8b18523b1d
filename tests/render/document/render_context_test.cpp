// The render context: its state after construction and after a layout,
// the device modes it sets, and the default font's digit measured on the
// device it holds.
#include <gtest/gtest.h>

#include "platform/gdi/device_context.h"
#include "render/document/render_context.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

TEST(RenderContext, ANewContextDrawsAtZoomHundredWithEveryFlagClear) {
  RenderContext context;
  EXPECT_EQ(context.GetZoom(), 100);
  EXPECT_EQ(context.GetMeasuring(), 0);
  EXPECT_EQ(context.GetMetafileOutput(), 0);
  EXPECT_EQ(context.GetScreenFlag(), 0);
  EXPECT_EQ(context.GetDC(), nullptr);
  EXPECT_TRUE(context.GetDefaultFontName().empty());
}

TEST(RenderContext, SetDCPutsTheDeviceIntoTheDrawingModes) {
  auto dc = gdi::DeviceContext::CreateDisplay();
  RenderContext context;
  context.SetDC(dc.get());
  EXPECT_EQ(context.GetDC(), dc.get());
  EXPECT_EQ(dc->GetBkMode(), gdi::TRANSPARENT);
  EXPECT_EQ(dc->GetPolyFillMode(), gdi::WINDING);
  EXPECT_EQ(dc->GetStretchBltMode(), gdi::HALFTONE);
}

TEST(RenderContext, TheDigitWidthIsMeasuredOnTheDevice) {
  gdi::PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  auto printer = gdi::DeviceContext::CreatePrinter(printers, "Cellforge PDF", printers.Find("Cellforge PDF")->DefaultSettings());
  auto screen = gdi::DeviceContext::CreateDisplay();
  RenderContext context;
  context.SetDC(printer.get());
  SetDefaultFont(context, "Arial", 10.0, 1, 2);
  EXPECT_EQ(context.GetDefaultFontName(), "Arial");
  EXPECT_EQ(context.GetDefaultFontStyle(), 1);
  EXPECT_EQ(context.GetDefaultFontUnderline(), 2);
  // Liberation Sans' digits are 0.556 em: at 600 dpi a 10-point em is 83 units.
  EXPECT_NEAR(context.GetDigitWidth(), 83 * 0.556, 1.0);
  EXPECT_EQ(context.GetDigitWidth(), DigitWidthAt(600, "Arial", 10.0));
  context.SetDC(screen.get());
  SetDefaultFont(context, "Arial", 10.0, 0, 0);
  EXPECT_EQ(context.GetDigitWidth(), DigitWidthAt(96, "Arial", 10.0));
  // Without a device the width is at least 1.
  RenderContext none;
  SetDefaultFont(none, "Arial", 10.0, 0, 0);
  EXPECT_EQ(none.GetDigitWidth(), 1);
  // The default width of a column: 2048 / w + 2048 with w the screen's digit.
  EXPECT_EQ(GetDigitWidthFactor("Arial", 10.0), 2048 / DigitWidthAt(96, "Arial", 10.0) + 2048);
}

TEST(RenderContext, TheLayoutLeavesTheResolutionAndTheLastSheetsFont) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2))}}));
  const RenderContext& context = f.view->GetRenderContext();
  EXPECT_EQ(context.GetHorizontalResolution(), 600);
  EXPECT_EQ(context.GetVerticalResolution(), 600);
  EXPECT_EQ(context.GetDefaultFontName(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(context.GetDefaultFontSize(), 11.0);
  EXPECT_EQ(context.GetDigitWidth(), DigitWidthAt(600));
  EXPECT_EQ(context.GetDC(), nullptr);  // the layout's device is gone
}

TEST(RenderContext, TheEngineCanMeasureItsDefaultFontThroughTheFontFiles) {
  IFontMeasure& measure = cf::render::ScreenFontMeasure();
  EXPECT_EQ(measure.MeasureDigitWidth(u"Arial", 10.0), DigitWidthAt(96, "Arial", 10.0));
  EXPECT_EQ(measure.MeasureDigitWidth(u"ＭＳ Ｐゴシック", 11.0), DigitWidthAt(96));
  EXPECT_EQ(measure.MeasureDigitWidth(u"Arial", 0.0), 0);  // nothing to measure
}

}  // namespace
}  // namespace cf::test
