// Whole pages drawn into 96-dpi images: fills, borders and texts in their
// cells, the margins and the print centring measured on the pixels, and the
// canvas figures under and over the cells.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/view/xls_canvas.h"
#include "tests/render/view/pdf_probe.h"
#include "tests/render/view/picture_object.h"
#include "tests/platform/pixel_probe.h"
#include "tests/render/document/view_fixture.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Formats: 0 plain; 1 a solid yellow fill with thin red borders all round;
// 2 a thin black border all round; 3 centred across the selection.
constexpr char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders count=\"3\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left><right style=\"thin\"><color rgb=\"FFFF0000\"/></right>"
    "<top style=\"thin\"><color rgb=\"FFFF0000\"/></top><bottom style=\"thin\"><color rgb=\"FFFF0000\"/></bottom>"
    "<diagonal/></border>"
    "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/><diagonal/>"
    "</border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment horizontal=\"centerContinuous\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
// Handed to Load or Prepare as an extra part of the workbook. The number that ends an Inline or
// Number call picks one of the formats above, so a cell with 1 gets the yellow fill and the red
// borders.
const PartList kStylesPart = {{"xl/styles.xml", kStyles}};

// COLORREF keeps red in the lowest byte, so these read the other way round from the sheet's ARGB
// strings: FFFFFF00 in the styles is 0x0000FFFF here.
constexpr COLORREF kYellow = 0x0000FFFF, kRed = 0x000000FF, kBlue = 0x00FF0000, kWhite = 0x00FFFFFF;

// Compares red, green and blue one by one and fails at the first that differs by more than the
// tolerance, so that a line blended with its ground still counts. With the default of 40,
// 0x000020FF is near kRed, its green being off by 32.
bool Near(COLORREF a, COLORREF b, int tolerance = 40) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  // A difference of exactly the tolerance passes, and the top byte is not looked at.
  return true;
}

// The zoomed rectangle of the cell whose first cell is (column, row).
RECT CellBox(const ViewFixture& f, int column, int row) {
  // The cast lets the records be reached through GetAt; the loop only reads them.
  CSheetDocument& sheet = const_cast<CSheetDocument&>(f.Sheet(0));
  // A whole percent that turns the sheet's units into 96-dpi pixels. At 600 units an inch it is
  // 9600 / 600 = 16, and a one-inch margin of 600 units lands on pixel 96. The results fit only an
  // image drawn at zoom 100.
  const int32_t z = 100 * 96 / f.view->GetResolutionX();
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    // Column and row count from 0, and a record spanning several cells is found by its first one
    // alone.
    const SheetCellRecord& r = *sheet.cells.GetAt(i);
    if (r.firstCol == column && r.firstRow == row)
      return RECT{r.left * z / 100, r.top * z / 100, r.right * z / 100, r.bottom * z / 100};
  }
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
  // the test runs on with an empty rectangle.
  ADD_FAILURE() << "no cell at " << column << ", " << row;
  return RECT{};
}

// In inches: one inch is 96 pixels in the images below.
const std::string kMargins =
    "<pageMargins left=\"1\" right=\"1\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>";

TEST(PageDrawing, FillsBordersAndTextsLieInTheirCellsInsideTheMargins) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Inline("A1", "Hello", 1) + Number("B1", "12", 2)) +
                                                   Row(3, Inline("C3", "far")),
                                          kMargins)}},
                     {}, kStylesPart));
  std::unique_ptr<gdi::DeviceContext> image = f.view->DrawPageImage(1, 100);
  ASSERT_NE(image, nullptr);
  const Pixels pixels(*image);
  // A4 at 96 dpi.
  EXPECT_NEAR(pixels.Width(), 793, 2);
  // 297 mm * 96 / 25.4 is 1122.5 pixels, and 210 mm is 793.7; the tolerance takes up the rounding.
  EXPECT_NEAR(pixels.Height(), 1122, 2);

  const RECT a1 = CellBox(f, 0, 0);
  // The cells begin at the one-inch margins.
  EXPECT_NEAR(a1.left, 96, 2);
  EXPECT_NEAR(a1.top, 96, 2);
  // Exact yellow leaves out the border and the blended edges of the text. The box is taken over
  // the whole page, so a fill spilling out of A1 would widen it.
  const PixelBox yellow = pixels.BoxWhere([](COLORREF c) { return c == kYellow; });
  EXPECT_NEAR(yellow.left, a1.left, 2) << yellow;
  EXPECT_NEAR(yellow.right, a1.right, 2) << yellow;
  EXPECT_NEAR(yellow.bottom, a1.bottom, 2) << yellow;
  EXPECT_TRUE(Near(pixels.At(a1.left, (a1.top + a1.bottom) / 2), kRed)) << std::hex << pixels.At(a1.left, a1.top + 3);
  // Black ink: the texts and B1's border, all inside the printable area.
  const PixelBox dark = pixels.BoxWhere([](COLORREF c) { return (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100; });
  // The red border has a full red byte and the yellow fill has two full bytes, so neither counts
  // as dark.
  EXPECT_GE(dark.left, a1.left - 1);
  EXPECT_LE(dark.right, pixels.Width() - 96);
  // The text of A1 is drawn inside its cell.
  const PixelBox inA1 = [&] {
    // Begins inside out, so the first pixel found sets all four sides and a cell without text
    // leaves the box empty.
    PixelBox b{a1.right, a1.bottom, -1, -1};
    // The insets skip the border lines; what is then neither yellow nor close to red must be text.
    for (int32_t y = a1.top + 2; y < a1.bottom - 1; ++y)
      for (int32_t x = a1.left + 2; x < a1.right - 1; ++x)
        if (pixels.At(x, y) != kYellow && !Near(pixels.At(x, y), kRed, 10)) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    return b;
  }();
  EXPECT_FALSE(inA1.Empty());
  const RECT c3 = CellBox(f, 2, 2);
  EXPECT_GT(pixels.CountWhere([](COLORREF c) { return c != kWhite; }), 100);
  // C3 has no fill and no border, so any pixel here that is not white is its text. The 40 pixels
  // more on the right allow for text that runs past the cell.
  int64_t c3Ink = 0;
  for (int32_t y = c3.top; y < c3.bottom; ++y)
    for (int32_t x = c3.left; x < c3.right + 40; ++x) c3Ink += pixels.At(x, y) != kWhite;
  EXPECT_GT(c3Ink, 10);
}

// Every cell has the fill and the borders, so the box of the ink is the box of the cells: B1 sets
// its right side and A2 its bottom.
TEST(PageDrawing, CentredSheetsAreCentredOnThePaper) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Inline("A1", "x", 1) + Inline("B1", "y", 1)) +
                                                   Row(2, Inline("A2", "z", 1)),
                                          "<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>" + kMargins)}},
                     {}, kStylesPart));
  std::unique_ptr<gdi::DeviceContext> image = f.view->DrawPageImage(1, 100);
  ASSERT_NE(image, nullptr);
  const Pixels pixels(*image);
  const PixelBox ink = pixels.BoxWhere([](COLORREF c) { return c != kWhite; });
  ASSERT_FALSE(ink.Empty());
  // The box's right and bottom are the last inked pixels themselves, hence the - 1: in a width of
  // 793, ink from 300 to 492 leaves 300 on both sides.
  const int32_t leftGap = ink.left, rightGap = pixels.Width() - 1 - ink.right;
  const int32_t topGap = ink.top, bottomGap = pixels.Height() - 1 - ink.bottom;
  EXPECT_NEAR(leftGap, rightGap, 3) << ink;
  EXPECT_NEAR(topGap, bottomGap, 3) << ink;
  // Well beyond the 96 pixels of the margin, so a block that merely starts at the margin cannot
  // pass.
  EXPECT_GT(leftGap, 200);
}

// Pages count from 1. Before a load there is none, and the sheet loaded here has one, so both 0
// and 2 are out of range.
TEST(PageDrawing, NoPageDrawsNothing) {
  ViewFixture f;
  EXPECT_EQ(f.view->DrawPageImage(1, 100), nullptr);
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", Row(1, Inline("A1", "x")))}}));
  EXPECT_EQ(f.view->DrawPageImage(0, 100), nullptr);
  EXPECT_EQ(f.view->DrawPageImage(2, 100), nullptr);
  // A huge zoom is held to what an image can be.
  EXPECT_EQ(f.view->DrawPageImage(1, 2000000000), nullptr);
  // The refused calls leave the view able to draw.
  EXPECT_NE(f.view->DrawPageImage(1, 25), nullptr);
}

VARIANT Arg(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}
VARIANT Flag(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// An empty VARIANT, passed where the canvas call's optional argument is left out.
VARIANT None() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// The same picture is drawn once under and once over a filled cell, and the pixel where both lie
// tells which came last.
TEST(PageDrawing, CanvasFiguresLieUnderOrOverTheCells) {
  for (const bool under : {true, false}) {
    ViewFixture f;
    // The order matters to these tests: prepare the book, record the figures at a cell, detach the
    // canvas, and only then load.
    ASSERT_TRUE(f.Prepare({{"Sheet1", SheetXml("", Row(2, Inline("B2", "", 1)), kMargins)}}, kStylesPart));
    ComPtr<CXlsCanvas> canvas = CXlsCanvas::Create(f.view.get(), &f.owner);
    // Column and row from 0, so this is B2, the cell CellBox(f, 1, 1) finds later.
    f.engine->Pos(1, 1, -1, -1);
    // Attach takes over the reference the new object is born with, so it is not counted twice.
    ComPtr<PictureObject> picture = ComPtr<PictureObject>::Attach(new PictureObject(SolidPicture(8, 8, 0, 0, 255)));
    // 2 mm from the corner of B2, 3 mm square.
    ASSERT_EQ(canvas->Draw(picture.Get(), Arg(2), Arg(2), Arg(3), Arg(3), Flag(under), None(), None()), S_OK);
    // A green line from B2's corner, 10 mm to the right.
    canvas->MoveTo(0, 1, None());
    VARIANT green;
    VariantInit(&green);
    green.vt = VT_I4;
    // Green is the middle byte, so it reads the same in RGB and COLORREF order.
    green.lVal = 0x00FF00;
    canvas->LineTo(10, 1, None(), Arg(0.5), green, None(), None());
    canvas->Detach();
    f.LoadPrepared();

    std::unique_ptr<gdi::DeviceContext> image = f.view->DrawPageImage(1, 100);
    ASSERT_NE(image, nullptr);
    const Pixels pixels(*image);
    // When the variable names a folder, the images are kept there for looking at; otherwise
    // nothing is written.
    if (const char* out = std::getenv("CELLFORGE_KEEP_PNG")) image->WritePng(std::string(out) + (under ? "/under.png" : "/over.png"));
    const RECT b2 = CellBox(f, 1, 1);
    // 3.5 mm in: inside the picture, inside the yellow cell.
    const int32_t inside = 35 * 96 / 254;
    // 3.5 mm is pixel 13, and the picture covers about 8 to 19. Under the cells, the yellow fill
    // hides it.
    EXPECT_EQ(pixels.At(b2.left + inside, b2.top + inside), under ? kYellow : kBlue) << under;
    // The line, over the cells, 1 mm below B2's top.
    const PixelBox greenInk = pixels.BoxWhere([](COLORREF c) { return Near(c, 0x0000FF00, 60); });
    // 1 mm is 3.8 pixels and the line's 10 mm are 37.8, hence the 4 and the 38.
    EXPECT_NEAR(greenInk.top, b2.top + 4, 2) << greenInk;
    EXPECT_NEAR(greenInk.Width(), 38, 2) << greenInk;
  }
}

VARIANT Long(LONG value) {
  VARIANT v = None();
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Each figure here is completed by later calls, so the pixels and the printed words show whether
// those calls were gathered into the right figure.
TEST(PageDrawing, CanvasFiguresFinishWhenTheNextBegins) {
  ViewFixture f;
  ASSERT_TRUE(f.Prepare({{"Sheet1", SheetXml("", Row(1, Inline("A1", "x")) + Row(2, Number("B2", "1")), kMargins)}}));
  ComPtr<CXlsCanvas> canvas = CXlsCanvas::Create(f.view.get(), &f.owner);
  f.engine->Pos(1, 1, -1, -1);
  // A triangle filled blue, its sides drawn in green at the next figure.
  canvas->MoveTo(0, 0, None());
  canvas->LineTo(30, 0, None(), Arg(0.5), Long(0x00FF00), None(), None());
  canvas->LineTo(0, 30, None(), Arg(0.5), Long(0x00FF00), None(), None());
  // Colours are in COLORREF order: 0xFF0000 is blue, and 0x0000FF below is red.
  canvas->FillColor(Long(0xFF0000), None());
  // Two texts of one rectangle drawn as one text; a shape then filled red.
  Bstr hello(u"Hello "), world(u"World");
  canvas->TextRect(0, 40, 60, 10, None(), None(), None(), None());
  // The trailing blank is what keeps the two texts apart as words. Find compares whole words, so a
  // joined "HelloWorld" would match neither.
  canvas->TextOut2(hello.Get(), None(), None(), None(), None(), None());
  canvas->TextOut2(world.Get(), None(), None(), None(), None(), None());
  canvas->Shape(40, 0, 10, 10, None(), None(), None(), None(), None(), None(), None());
  canvas->FillColor(Long(0x0000FF), None());
  // No figure follows the shape, so its red fill, checked below, shows that the last one is
  // finished too.
  canvas->Detach();
  f.LoadPrepared();

  std::unique_ptr<gdi::DeviceContext> image = f.view->DrawPageImage(1, 100);
  ASSERT_NE(image, nullptr);
  const Pixels pixels(*image);
  if (const char* out = std::getenv("CELLFORGE_KEEP_PNG")) image->WritePng(std::string(out) + "/figures.png");
  const RECT b2 = CellBox(f, 1, 1);
  // Lengths in 0.1 mm to pixels: x * 96 / 254.
  EXPECT_EQ(pixels.At(b2.left + 50 * 96 / 254, b2.top + 50 * 96 / 254), kBlue);    // inside the triangle (5 mm in)
  // The long side runs where x + y = 30 mm. The point above has 5 + 5 = 10 and is inside; this one
  // has 25 + 25 = 50.
  EXPECT_EQ(pixels.At(b2.left + 250 * 96 / 254, b2.top + 250 * 96 / 254), kWhite);  // beyond its long side
  const PixelBox green = pixels.BoxWhere([](COLORREF c) { return Near(c, 0x0000FF00, 60); });
  EXPECT_NEAR(green.Width(), 30 * 96 / 25.4, 3) << green;
  EXPECT_NEAR(green.Height(), 30 * 96 / 25.4, 3) << green;
  // The shape spans 40 to 50 mm across and 0 to 10 mm down; 45 and 5 is its middle.
  EXPECT_EQ(pixels.At(b2.left + 450 * 96 / 254, b2.top + 50 * 96 / 254), kRed);     // the shape's fill

  const std::string pdf = f.scratch.File("texts.pdf");
  f.view->SetPrintDestination(pdf);
  ASSERT_EQ(f.view->ViewPrint("texts", nullptr, 1), 0);
  const std::vector<PdfPage> pages = ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const PdfWord* first = pages[0].Find("Hello");
  const PdfWord* second = pages[0].Find("World");
  ASSERT_NE(first, nullptr) << pages[0].Text();
  ASSERT_NE(second, nullptr) << pages[0].Text();
  EXPECT_NEAR(first->yMin, second->yMin, 0.5);  // one line
  EXPECT_GT(second->xMin, first->xMax);
}

// With the canvas at B2, the cell the box starts in, the box must stay out of the print; with the
// canvas at C3 it must be printed.
TEST(PageDrawing, AnObjectOnTheCornerOfACellWithCanvasFiguresIsTheCanvassOwn) {
  // A text box from B2's corner, and canvas figures at B2 or at C3.
  const PartList parts = {
      {"xl/drawings/drawing1.xml", DrawingXml(TextBoxAnchorXml(2, {{"BoxText"}}))},
      {"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))}};
  for (const int column : {1, 2}) {
    ViewFixture f;
    ASSERT_TRUE(f.Prepare({{"Sheet1", SheetXml("", Row(1, Inline("A1", "x")), "<drawing r:id=\"rId1\"/>")}}, parts));
    ComPtr<CXlsCanvas> canvas = CXlsCanvas::Create(f.view.get(), &f.owner);
    f.engine->Pos(column, column, -1, -1);
    // A bare MoveTo, with no line after it, is enough to give the cell a canvas figure.
    ASSERT_EQ(canvas->MoveTo(1, 1, None()), S_OK);
    canvas->Detach();
    f.LoadPrepared();
    // The box is loaded in both rounds, so its absence from the PDF comes from the drawing and not
    // from the reading.
    ASSERT_EQ(f.Sheet(0).shapes.size(), 1u);
    const std::string pdf = f.scratch.File("box.pdf");
    f.view->SetPrintDestination(pdf);
    ASSERT_EQ(f.view->ViewPrint("box", nullptr, 1), 0);
    const std::vector<PdfPage> pages = ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // Expects the text to be missing for column 1 and found for column 2.
    EXPECT_EQ(pages[0].Find("BoxText") != nullptr, column != 1) << column << ": " << pages[0].Text();
  }
}

}  // namespace
}  // namespace cf::test
