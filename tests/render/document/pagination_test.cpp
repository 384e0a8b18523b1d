// Pagination over fixture workbooks: the paper and margins in device units
// for the printer, the column and row bands (scale, breaks, page order,
// page ranges, OverFit), and the pages kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/document/render_context.h"
#include "render/util/font_width_cache.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

// Margins of 0.5, 0.75, 1 and 1.25 inches (12, 19, 25, 31 mm), header 0.4
// and footer 0.6 inches (10 and 15 mm).
constexpr char kMargins[] =
    "<pageMargins left=\"0.5\" right=\"1\" top=\"0.75\" bottom=\"1.25\" header=\"0.4\" footer=\"0.6\"/>";

// The attributes are pasted in unescaped, so callers pass them ready quoted.
std::string PageSetup(const std::string& attributes) { return "<pageSetup " + attributes + "/>"; }

// Writes a page as first column, first row, last column, last row, zero-based with the last ones
// included, for the failure messages.
std::string Describe(const std::vector<PageRect>& pages) {
  std::string s;
  for (const PageRect& p : pages)
    s += "(" + std::to_string(p.firstCol) + "," + std::to_string(p.firstRow) + "," + std::to_string(p.lastCol) + "," +
         std::to_string(p.lastRow) + ") ";
  return s;
}

TEST(Pagination, A4AtSixHundredDotsPortraitAndLandscape) {
  struct Case {
    const char* orientation;
    int32_t width, height;
  };
  // A4 is 2100 by 2970 tenths of a millimetre. 2100 * 600 / 254 is 4960.6 and 2970 * 600 / 254 is
  // 7015.7, and both are cut, not rounded. Landscape swaps the two results.
  for (const Case c : {Case{"portrait", 4960, 7015}, Case{"landscape", 7015, 4960}}) {
    ViewFixture f;
    ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(3, 3), std::string(kMargins) +
                                                                       PageSetup("paperSize=\"9\" orientation=\"" +
                                                                             std::string(c.orientation) + "\""))}}));
    const CSheetDocument& s = f.Sheet(0);
    EXPECT_EQ(f.view->GetResolutionX(), 600);
    EXPECT_EQ(s.paperWidth, c.width) << c.orientation;
    EXPECT_EQ(s.paperHeight, c.height) << c.orientation;
    // Millimetres x 10 x dpi / 254, each margin on its own axis.
    EXPECT_EQ(s.margins[0], 12 * 10 * 600 / 254);
    // The margins stand in the order left, top, right, bottom. Inches are first cut to whole
    // millimetres and then to whole units: 0.75 inch is 19.05 mm, taken as 19, which gives 448
    // units where a direct conversion would give 450.
    EXPECT_EQ(s.margins[1], 19 * 10 * 600 / 254);
    EXPECT_EQ(s.margins[2], 25 * 10 * 600 / 254);
    EXPECT_EQ(s.margins[3], 31 * 10 * 600 / 254);
    // 0.4 inch is 10.16 mm, taken as 10, so the header margin is 236 units.
    EXPECT_EQ(s.headerMargin, 100 * 600 / 254);
    EXPECT_EQ(s.footerMargin, 150 * 600 / 254);
    EXPECT_EQ(f.view->GetPaperText(), std::string(" A4 : ") + (c.width < c.height ? "縦" : "横"));
  }
}

TEST(Pagination, A4AtNinetySixDots) {
  ViewFixture f;
  // The printer is chosen before Load, since the layout checked below is already in that printer's
  // units.
  ASSERT_EQ(f.view->SelectPrinter(0, "Screen96"), S_OK);
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2), std::string(kMargins) + PageSetup("paperSize=\"9\""))}}));
  const CSheetDocument& s = f.Sheet(0);
  EXPECT_EQ(f.view->GetResolutionX(), 96);
  // The same integer division at the lower resolution: 793 units across, 1122 down, and 45 for the
  // left margin.
  EXPECT_EQ(s.paperWidth, 2100 * 96 / 254);
  EXPECT_EQ(s.paperHeight, 2970 * 96 / 254);
  EXPECT_EQ(s.margins[0], 120 * 96 / 254);
  EXPECT_EQ(f.view->GetRenderContext().GetHorizontalResolution(), 96);
}

TEST(Pagination, APaperThePrinterLacksFallsBackToA4) {
  ViewFixture f;
  // Paper size 8 is A3, which this printer does not offer.
  ASSERT_EQ(f.view->SelectPrinter(0, "NoA3"), S_OK);
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2), PageSetup("paperSize=\"8\""))}}));
  const CSheetDocument& s = f.Sheet(0);
  EXPECT_EQ(s.paperWidthTenths, 2100);
  EXPECT_EQ(s.paperLengthTenths, 2970);
  EXPECT_EQ(s.paperWidth, 4960);
  // The fallback name is written with full-width letters, unlike the plain " A4 : " of a sheet
  // that asked for A4. The two texts are not interchangeable.
  EXPECT_EQ(f.view->GetPaperText(), " Ａ４ : 縦");
  // The same sheet on a printer that has A3.
  ViewFixture g;
  ASSERT_TRUE(g.Load({{"Sheet1", SheetXml("", NumberRows(2, 2), PageSetup("paperSize=\"8\""))}}));
  // The short side of A3 equals the long side of A4, so the width here is 7015.
  EXPECT_EQ(g.Sheet(0).paperWidth, 2970 * 600 / 254);
  EXPECT_EQ(g.view->GetPaperText(), " A3 : 縦");
}

TEST(Pagination, MarginsAreNeverInsideTheUnprintableStrips) {
  ViewFixture f;
  ASSERT_EQ(f.view->SelectPrinter(0, "Strips"), S_OK);
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2),
                                          "<pageMargins left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" header=\"0\" "
                                          "footer=\"0\"/>" +
                                              PageSetup("paperSize=\"9\""))}}));
  const CSheetDocument& s = f.Sheet(0);
  // Margins of zero are raised to the strips the printer cannot reach: 100 units at the left and
  // right, 120 at the top and bottom. The header and footer margins are held to the vertical
  // strips as well.
  EXPECT_EQ(s.margins[0], 100);
  EXPECT_EQ(s.margins[1], 120);
  EXPECT_EQ(s.margins[2], 100);
  EXPECT_EQ(s.margins[3], 120);
  EXPECT_EQ(s.headerMargin, 120);
  EXPECT_EQ(s.footerMargin, 120);
  EXPECT_EQ(f.view->GetUnprintableStrips()[2], 100);
}

TEST(Pagination, CentringFlagsAndPageOrderComeFromTheSheet) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2),
                                          "<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>" +
                                              PageSetup("pageOrder=\"overThenDown\""))},
                      {"Sheet2", SheetXml("", NumberRows(2, 2), "<printOptions verticalCentered=\"1\"/>")}}));
  // Centring is a pair of bits, 1 for horizontal and 2 for vertical, so both together give 3 and
  // the second sheet gives 2.
  EXPECT_EQ(f.Sheet(0).centring, 3);
  EXPECT_EQ(f.Sheet(0).pageOrder, 1);
  EXPECT_EQ(f.Sheet(1).centring, 2);
  EXPECT_EQ(f.Sheet(1).pageOrder, 0);
}

// ---------------------------------------------------------------------------
// Bands and pages

// Ten columns 20 digits wide, 120 rows of 15 points, margins of 0.75 inch
// all round on A4 portrait: at scale 100 three columns fit across.
constexpr int kColumns = 10, kRows = 120;
constexpr char kEvenMargins[] =
    "<pageMargins left=\"0.75\" right=\"0.75\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
// Column numbers in the XML count from one and include both ends, so this covers the zero-based
// columns 0 to 9.
const std::string kCols = "<cols><col min=\"1\" max=\"10\" width=\"20\" customWidth=\"1\"/></cols>";

// One row of the layout table: the XML that goes into the sheet, and what the layout should make
// of it. The break lists hold the zero-based row or column that starts a new band, and the scale
// is the one expected after limiting, not the one written in the sheet.
struct BandCase {
  const char* name;
  std::string before;       // sheetPr and the like
  std::string setup;        // pageSetup attributes
  std::string breaks;       // rowBreaks and colBreaks
  int32_t scale;            // the scale the layout uses
  std::vector<int32_t> rowBreaks, columnBreaks;
  bool acrossThenDown;
  std::string workbookExtra;  // defined names
};

// The pages of a sheet by the layout rules, computed here from the digit
// width and the row factor measured apart.
std::vector<PageRect> ExpectedPages(const BandCase& c, std::vector<int32_t>& widths, std::vector<int32_t>& heights) {
  const int32_t d = DigitWidthAt(600), f = RowFactorAt(600);
  // The width is rounded to whole units first and scaled afterwards with integer division. With a
  // digit width of 50, twenty digits give 1000 units, and 100 at scale 10. Scaling before rounding
  // could differ by a unit and move a band edge.
  widths.assign(kColumns, static_cast<int32_t>(std::trunc(d * (20 * 256) / 256.0 + 0.5)) * c.scale / 100);
  // Row heights are cut, not rounded as the widths are. With a row factor of 3500, 15 points give
  // 128.4, cut to 128, and scale 10 then gives 12.
  heights.assign(kRows, static_cast<int32_t>(std::trunc(f * (1500 / 100.0) / 409.0)) * c.scale / 100);
  // A margin of 19 mm is 448 units, which leaves 4064 across and 6119 down for the bands.
  const int32_t margin = 19 * 10 * 600 / 254;
  const std::vector<int32_t> cols = ExpectedStarts(widths, c.columnBreaks, 4960 - 2 * margin);
  const std::vector<int32_t> rows = ExpectedStarts(heights, c.rowBreaks, 7015 - 2 * margin);
  std::vector<PageRect> pages;
  // The start lists end with one entry past the last band, so a band's last index is the next
  // start less one. That is also why the loops below stop one entry early.
  const auto add = [&](size_t col, size_t row) {
    pages.push_back(PageRect{cols[col], rows[row], cols[col + 1] - 1, rows[row + 1] - 1});
  };
  // Over then down keeps the row band and walks through the columns. The other order finishes a
  // column band from top to bottom before moving right. The rectangles are the same, so only their
  // sequence tells the two apart.
  if (c.acrossThenDown) {
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      for (size_t col = 0; col + 1 < cols.size(); ++col) add(col, r);
  } else {
    for (size_t col = 0; col + 1 < cols.size(); ++col)
      for (size_t r = 0; r + 1 < rows.size(); ++r) add(col, r);
  }
  return pages;
}

TEST(Pagination, BandsAndPagesFollowTheLayoutRules) {
  // A break's id is the number of rows before it, which is also the zero-based index of the row
  // that starts the next band: id 10 starts a band at row 10.
  const std::string rowBreaks =
      "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"0\" max=\"16383\" man=\"1\"/>"
      "<brk id=\"10\" max=\"16383\" man=\"1\"/></rowBreaks>";
  const std::string colBreaks =
      "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"2\" max=\"1048575\" man=\"1\"/></colBreaks>";
  // The print area covers only 2 columns and 5 rows of a sheet of 10 by 120, so a layout that
  // honoured it would give a single page and fail the comparison.
  const std::string printNames =
      "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Sheet1!$A$1:$B$5</definedName>"
      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">Sheet1!$1:$2</definedName></definedNames>";
  // Scales outside 10 to 400 are brought to the nearer limit. The cases with a fit-to-page setting
  // or with print names expect the same pages as plain scale 100.
  const std::vector<BandCase> cases = {
      {"scale 100", "", "paperSize=\"9\"", "", 100, {}, {}, false, ""},
      {"scale 10", "", "paperSize=\"9\" scale=\"10\"", "", 10, {}, {}, false, ""},
      {"scale 400", "", "paperSize=\"9\" scale=\"400\"", "", 400, {}, {}, false, ""},
      {"scale 5 is taken as 10", "", "paperSize=\"9\" scale=\"5\"", "", 10, {}, {}, false, ""},
      {"scale 1000 is taken as 400", "", "paperSize=\"9\" scale=\"1000\"", "", 400, {}, {}, false, ""},
      {"fit to page is not used", "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>",
       "paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"1\"", "", 100, {}, {}, false, ""},
      {"manual breaks; one at row 0 starts nothing", "", "paperSize=\"9\"", rowBreaks + colBreaks, 100, {10}, {2},
       false, ""},
      {"over then down", "", "paperSize=\"9\" pageOrder=\"overThenDown\"", "", 100, {}, {}, true, ""},
      {"print area and titles are not used", "", "paperSize=\"9\"", "", 100, {}, {}, false, printNames},
  };
  for (const BandCase& c : cases) {
    ViewFixture f;
    // The pieces are joined in the order the worksheet schema sets: sheetPr before cols, and the
    // breaks after pageSetup.
    ASSERT_TRUE(f.Load({{"Sheet1", SheetXml(c.before + kCols, NumberRows(kRows, kColumns, 15),
                                            std::string(kEvenMargins) + PageSetup(c.setup) + c.breaks)}},
                       {}, {}, c.workbookExtra))
        << c.name;
    std::vector<int32_t> widths, heights;
    const std::vector<PageRect> expected = ExpectedPages(c, widths, heights);
    EXPECT_EQ(f.Sheet(0).scale, c.scale) << c.name;
    EXPECT_EQ(f.Sheet(0).columnWidths, widths) << c.name;
    EXPECT_EQ(f.Sheet(0).rowHeights, heights) << c.name;
    const std::vector<PageRect> pages = f.Pages(0);
    // The page lists are compared in sequence, so a wrong page order fails even when the
    // rectangles are right.
    EXPECT_EQ(pages, expected) << c.name << ": " << Describe(pages) << " expected " << Describe(expected);
    int32_t all = 0;
    f.view->GetAllPage(&all);
    EXPECT_EQ(all, static_cast<int32_t>(expected.size())) << c.name;
  }
}

TEST(Pagination, PageCountsOfTheBandFixtures) {
  // The same fixtures, counted: columns of 20 digits fit three across.
  struct Count {
    std::string setup;
    int columnBands;
  };
  // Three rows fit on one page at these scales, so the page count equals the number of column
  // bands. At 100 the ten columns split 3, 3, 3 and 1. Four columns do not fit at 100, so at 400 a
  // single column is already wider than the room and stands alone.
  for (const Count& c : {Count{"paperSize=\"9\"", 4}, Count{"paperSize=\"9\" scale=\"10\"", 1},
                         Count{"paperSize=\"9\" scale=\"400\"", 10}}) {
    ViewFixture f;
    ASSERT_TRUE(f.Load({{"Sheet1", SheetXml(kCols, NumberRows(3, kColumns, 15),
                                            std::string(kEvenMargins) + PageSetup(c.setup))}}));
    EXPECT_EQ(f.Sheet(0).pageCount, c.columnBands) << c.setup;
  }
}

TEST(Pagination, PageRangesKeepOnlyTheNamedPages) {
  ViewFixture f;
  const std::string sheet =
      SheetXml(kCols, NumberRows(3, kColumns, 15), std::string(kEvenMargins) + PageSetup("paperSize=\"9\""));
  // Four pages across; a second sheet keeps only its second page.
  ASSERT_TRUE(f.Load({{"Sheet1", sheet}, {"Sheet2", sheet}, {"Sheet3", sheet}}, {"1,3,5-7", "2", ""}));
  // Of "1,3,5-7" only pages 1 and 3 exist among the four. The numbers past the end add nothing and
  // are no error.
  EXPECT_EQ(f.Sheet(0).pageCount, 2);
  EXPECT_EQ(f.Pages(0)[1].firstCol, 6);  // the third band
  EXPECT_EQ(f.Sheet(1).pageCount, 1);
  EXPECT_EQ(f.Pages(1)[0].firstCol, 3);
  EXPECT_EQ(f.Sheet(2).pageCount, 4);  // an empty text keeps every page
  int32_t all = 0;
  f.view->GetAllPage(&all);
  // The count runs over the whole workbook: 2, 1 and 4 pages kept.
  EXPECT_EQ(all, 7);
  // The list index counts from zero across the sheets, so entry 2 follows the two pages of the
  // first sheet.
  const PageListEntry* entry = f.view->GetPageEntry(2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->sheet, 1);
  // The page number is the position among the pages kept: the sheet's second page is its page 0
  // once the first is dropped.
  EXPECT_EQ(entry->page, 0);
  EXPECT_EQ(f.view->GetPageEntry(7), nullptr);
}

TEST(Pagination, OverFitCutsOnlyAtBreaksAndShrinksEachBand) {
  const std::string colBreaks =
      "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"6\" max=\"1048575\" man=\"1\"/></colBreaks>";
  ViewFixture f;
  // The setting is made before Load, because the pages are laid out by the time it returns.
  f.owner.overFit = true;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml(kCols, NumberRows(kRows, kColumns, 15),
                                          std::string(kEvenMargins) + PageSetup("paperSize=\"9\"") + colBreaks)}}));
  const std::vector<PageRect> pages = f.Pages(0);
  ASSERT_EQ(pages.size(), 2u) << Describe(pages);
  // The 120 rows stay in one band although they are too tall for a page at full size. Only the
  // manual break at column 6 cuts the sheet.
  EXPECT_EQ(pages[0], (PageRect{0, 0, 5, kRows - 1}));
  EXPECT_EQ(pages[1], (PageRect{6, 0, 9, kRows - 1}));
  const CSheetDocument& s = f.Sheet(0);
  // Margins 0 and 2 are the left and right ones, 1 and 3 the top and bottom.
  const int32_t across = s.paperWidth - s.margins[0] - s.margins[2];
  const int32_t down = s.paperHeight - s.margins[1] - s.margins[3];
  int64_t first = 0, second = 0, rows = 0;
  for (int c = 0; c < 6; ++c) first += s.columnWidths[c];
  for (int c = 6; c < 10; ++c) second += s.columnWidths[c];
  for (int32_t h : s.rowHeights) rows += h;
  // Each band within the room less one unit per column of the band.
  EXPECT_LE(first, across - 6);
  // Shrinking cuts each width to a whole unit and so loses less than one unit per column. Six
  // columns may therefore fall up to six units short of the target, but a larger gap would mean
  // the band was shrunk too far.
  EXPECT_GE(first, across - 6 - 6);
  EXPECT_LE(second, across - 4);
  EXPECT_LE(rows, down);
  // The same allowance for the rows, one unit for each of the 120.
  EXPECT_GE(rows, down - kRows);
}

TEST(Pagination, EdgeCasesOfTheBands) {
  // An empty sheet is one empty page.
  ViewFixture empty;
  ASSERT_TRUE(empty.Load({{"Sheet1", SheetXml("", "")}}));
  ASSERT_EQ(empty.Pages(0).size(), 1u);
  // Last indices of -1 lie before the first ones, so a loop from first to last does nothing, yet
  // the page still counts.
  EXPECT_EQ(empty.Pages(0)[0], (PageRect{0, 0, -1, -1}));
  // A column wider than the page is a band of its own.
  ViewFixture wide;
  ASSERT_TRUE(wide.Load({{"Sheet1", SheetXml("<cols><col min=\"2\" max=\"2\" width=\"200\" customWidth=\"1\"/></cols>",
                                            NumberRows(2, 4), std::string(kEvenMargins))}}));
  const std::vector<PageRect> pages = wide.Pages(0);
  ASSERT_EQ(pages.size(), 3u) << Describe(pages);
  EXPECT_EQ(pages[0].lastCol, 0);
  // The wide column neither joins the column before it nor lets the next ones in. The columns
  // after it start a fresh band and share it.
  EXPECT_EQ(pages[1], (PageRect{1, 0, 1, 1}));
  EXPECT_EQ(pages[2], (PageRect{2, 0, 3, 1}));
  // A column with no width of its own takes the default width.
  const int32_t d = DigitWidthAt(600);
  // The factor is the default width in 256ths of a digit, the same form as the 20 * 256 used for
  // the explicit widths, and it is rounded the same way.
  const int32_t factor = GetDigitWidthFactor("ＭＳ Ｐゴシック", 11.0);
  EXPECT_EQ(wide.Sheet(0).columnWidths[0], static_cast<int32_t>(std::trunc(d * factor / 256.0 + 0.5)));
}

// (Its time, against twice as many rows, is measured by the pagination benchmark.)
TEST(Pagination, TenThousandRowsArePaginatedAsManyTimesAsTheyFit) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(10000, 1, 15), std::string(kEvenMargins))}}));
  const int32_t height = static_cast<int32_t>(std::trunc(RowFactorAt(600) * 15.0 / 409.0));
  // A row that fits only in part goes to the next page, so the division is cut. The height must be
  // cut to whole units first, as the layout does, or the error would grow with the number of rows
  // on a page.
  const int32_t perPage = (7015 - 2 * (19 * 10 * 600 / 254)) / height;
  // Rounds up so that a partly filled last page counts: with 47 rows to a page, 10000 rows give
  // 10046 / 47, which is 213 pages.
  EXPECT_EQ(f.Sheet(0).pageCount, (10000 + perPage - 1) / perPage);
  EXPECT_EQ(f.Pages(0).back().lastRow, 9999);
}

}  // namespace
}  // namespace cf::test
