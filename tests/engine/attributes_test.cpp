// Cell formats through IXlsObject over real books: number formats, fonts,
// borders, fills, alignment, merges and boxes set on ranges and variables,
// saved and read back by openpyxl; formats reused within and across calls;
// the values refused before anything changes; the colours of stored records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Drives the attribute methods on new books and checks the outcome from two sides: in memory, from
// a cell's format index to its xf, font and fill records, and on disk, through openpyxl or the raw
// styles.xml. Cell selects the target and the Put calls act on that selection until it changes, so
// the order of calls matters. FormatBook keeps directory, engine and path together, and its
// lookups move the selection too, because XfAt calls Cell itself. Tests that read the file save it
// first with CloseBook(1); the others close with 0.
ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

// Interface values.
constexpr INT kThin = 0x01000000, kMedium = 0x02000000, kDouble = 0x06000000;
// The style number sits in the top byte: this one is 13, the last that is taken, and 14 is refused
// in a test below.
constexpr INT kSlantDashDot = 0x0D000000;
constexpr INT kPatternNone = 0x01000000, kPatternSolid = 0x02000000, kPatternGray = 0x04000000;
// With the top bit set, the low byte is a palette index: kRed ends in 0x0A and is stored as index
// 10, kYellow as 13, kBlue as 12. kAuto stands for the automatic colour. Values without that bit,
// such as 0x00FF00, are colours themselves.
constexpr INT kAuto = INT(0x80000000u), kRed = INT(0x8000000Au), kYellow = INT(0x8000000Du);
constexpr INT kBlue = INT(0x8000000Cu);
// Single bits, so one PutFontStyle call can set several of them joined with |.
constexpr INT kBold = 1, kItalic = 2, kStrike = 4, kUp = 8, kDown = 16;
constexpr INT kCenter = 22;  // horizontal
constexpr INT kTop = 1;      // vertical

// A new book of one sheet whose formats the tests read through the model.
struct FormatBook {
  // Declared before path, which is built from it. Members are destroyed in reverse order, so the
  // engine is released while the directory object still exists.
  ScratchDir dir;
  ComPtr<CXlsObject> engine = NewEngine();
  std::string path = dir.File("formats.xlsx");

  bool Create() { return engine->CreateBook(W(path).c_str(), 2007, 1, nullptr) == 0; }
  CXlsObject* operator->() { return engine.Get(); }
  // Goes through the engine's sheet to its book without a check, so a book has to be open: after
  // CloseBook this must not be called.
  CXlsxBookData* Book() { return XlsObjectTestAccess::Sheet(*engine.Get())->GetBook(); }
  // The engine counts formats, number formats and fonts in one call; the tests need the first
  // count only.
  INT XfCount() {
    INT xf = 0, formats = 0, fonts = 0;
    engine->GetAttrCnt(&xf, &formats, &fonts);
    return xf;
  }
  // The format index of a cell, -1 when it cannot be read.
  INT XfAt(const char16_t* cell) {
    // Leaves this cell selected. Some tests rely on it: after XfAt(u"A1") they call a Put method
    // with no Cell in between, and it acts on A1.
    INT xf = -1;
    if (engine->Cell(cell, 0, 0) != 0 || engine->GetAttrNo(&xf) != 0) return -1;
    return xf;
  }
  // The pointer leads into the book's own record. A later Put may give the cell another format, so
  // the tests look the record up again after a change and don't hold on to it.
  const XfRecord* Xf(const char16_t* cell) {
    const CT_xf* xf = Book()->GetXf(XfAt(cell));
    return xf ? &xf->m_record : nullptr;
  }
  // Follows fontId from the cell's format. A missing format or font gives null, which is why the
  // first use in a test is an ASSERT_NE against nullptr.
  const FontRecord* Font(const char16_t* cell) {
    const XfRecord* xf = Xf(cell);
    const CT_font* font = xf ? Book()->GetFont(xf->fontId) : nullptr;
    return font ? &font->m_record : nullptr;
  }
  const FillRecord* Fill(const char16_t* cell) {
    const XfRecord* xf = Xf(cell);
    const CT_fill* fill = xf ? Book()->GetFill(xf->fillId) : nullptr;
    return fill ? &fill->m_record : nullptr;
  }
};

// Gives each group of attributes its own cells, so that one printed line of the expected text
// belongs to one group. The checks stand after CloseBook(1) because they read the saved file, not
// the model.
TEST(EngineAttributes, EveryKindOfAttributeIsSavedAndReadByOpenpyxl) {
  CF_REQUIRE_SHARED();
  FormatBook b;
  ASSERT_TRUE(b.Create());
  ASSERT_EQ(b->Cell(u"B2", 0, 0), 0);
  ASSERT_EQ(b->PutValue(*Variant(0.25).Get()), 0);
  ASSERT_EQ(b->PutFormat(u"0.00%"), 0);

  ASSERT_EQ(b->Cell(u"C2", 0, 0), 0);
  ASSERT_EQ(b->PutStr(u"styled"), 0);
  ASSERT_EQ(b->PutFontName(u"Arial"), 0);
  ASSERT_EQ(b->PutFontPoint(14.5), 0);
  ASSERT_EQ(b->PutFontColor(0x0000FF), 0);  // a Windows colour: red in the low byte
  ASSERT_EQ(b->PutFontStyle(kBold | kItalic | kStrike), 0);
  ASSERT_EQ(b->PutFontULine(2), 0);

  ASSERT_EQ(b->Cell(u"D2", 0, 0), 0);
  ASSERT_EQ(b->PutLineTop(kThin, kRed), 0);
  ASSERT_EQ(b->PutLineBottom(kDouble, kAuto), 0);
  // Only the middle byte is set, so this colour reads the same in either byte order. The file
  // holds it as FF00FF00, with FF for alpha in front.
  ASSERT_EQ(b->PutLineLeft(kMedium, 0x00FF00), 0);
  ASSERT_EQ(b->PutLineRight(kSlantDashDot, kBlue), 0);
  // Sets the rising diagonal alone: openpyxl reads diagonalUp as True and diagonalDown as False.
  ASSERT_EQ(b->PutLineRightUp(kThin, kAuto), 0);

  ASSERT_EQ(b->Cell(u"E2", 0, 0), 0);
  // On a cell without a fill, the back colour makes a solid one and goes into its foreground: E2
  // is read back as solid 13.
  ASSERT_EQ(b->PutBackColor(kYellow), 0);
  ASSERT_EQ(b->Cell(u"F2", 0, 0), 0);
  // The pattern comes first, since a fore colour on a cell that shows no pattern is dropped. With
  // it in place the two colours go to separate fields, 10 to fgColor and 12 to bgColor.
  ASSERT_EQ(b->PutPattern(kPatternGray), 0);
  ASSERT_EQ(b->PutForeColor(kRed), 0);
  ASSERT_EQ(b->PutBackColor(kBlue), 0);

  ASSERT_EQ(b->Cell(u"G2", 0, 0), 0);
  ASSERT_EQ(b->PutPosHorz(kCenter), 0);
  ASSERT_EQ(b->PutPosVert(kTop), 0);
  // Downward angles are stored as 90 plus their size: -45 is read back as 135.
  ASSERT_EQ(b->PutPosTurn(-45), 0);
  ASSERT_EQ(b->PutOverReturn(7), 0);
  ASSERT_EQ(b->PutFit(1), 0);
  ASSERT_EQ(b->Cell(u"H2", 0, 0), 0);
  ASSERT_EQ(b->PutPosHorz(3), 0);  // left, indented 3

  ASSERT_EQ(b->Cell(u"B4:C5", 0, 0), 0);
  ASSERT_EQ(b->PutJoint(1), 0);
  ASSERT_EQ(b->Cell(u"B7:D9", 0, 0), 0);
  // Mode 0 draws the outline of the whole range only: the corner B7 gets left and top, C7 just the
  // top, and C8 in the middle nothing.
  ASSERT_EQ(b->PutBox(kMedium, 0, kAuto), 0);
  ASSERT_EQ(b->Cell(u"F7:G8", 0, 0), 0);
  // Mode 1 gives each cell all four sides, so neighbours both carry a line on their common edge.
  ASSERT_EQ(b->PutBox(kThin, 1, kAuto), 0);
  ASSERT_EQ(b->Cell(u"I7:J8", 0, 0), 0);
  ASSERT_EQ(b->PutBox(kThin, 3, kAuto), 0);  // the bottom of every cell
  ASSERT_EQ(b->Cell(u"L7:L8", 0, 0), 0);
  ASSERT_EQ(b->PutBox(kThin, 4, kAuto), 0);  // the left of every cell
  ASSERT_EQ(b->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({b.path}, true, &output)) << output;
  // sides prints the first letter of each side that has a style, in the order left, right, top,
  // bottom. D7, the upper right corner of a box, thus prints as rt.
  EXPECT_EQ(OpenpyxlRun(b.path,
                          "print(ws['B2'].number_format)\n"
                          "f=ws['C2'].font; print(f.name, f.sz, f.color.rgb, f.b, f.i, f.strike, f.u, f.scheme)\n"
                          "d=ws['D2'].border\n"
                          "for s in (d.top,d.bottom,d.left,d.right,d.diagonal):\n"
                          "    print(s.style, s.color.rgb if s.color is not None and s.color.type=='rgb' else\n"
                          "          (s.color.indexed if s.color is not None and s.color.type=='indexed' else\n"
                          "           (s.color.auto if s.color is not None else None)))\n"
                          "print(d.diagonalUp, d.diagonalDown)\n"
                          "p=ws['E2'].fill; print(p.patternType, p.fgColor.indexed)\n"
                          "p=ws['F2'].fill; print(p.patternType, p.fgColor.indexed, p.bgColor.indexed)\n"
                          "a=ws['G2'].alignment\n"
                          "print(a.horizontal, a.vertical, a.textRotation, a.wrap_text, a.shrink_to_fit)\n"
                          "a=ws['H2'].alignment; print(a.horizontal, a.indent)\n"
                          "print([str(r) for r in ws.merged_cells.ranges])\n"
                          "def sides(c):\n"
                          "    x=ws[c].border; return ''.join(k[0] for k,s in (('left',x.left),('right',x.right),"
                          "('top',x.top),('bottom',x.bottom)) if s.style)\n"
                          "print(' '.join(c+':'+sides(c) for c in ('B7','C7','D7','B8','C8','D8','B9','C9','D9')))\n"
                          "print(' '.join(c+':'+sides(c) for c in ('F7','G7','F8','G8')))\n"
                          "print(' '.join(c+':'+sides(c) for c in ('I7','J7','I8','J8','L7','L8')))"),
            "0.00%\n"
            "Arial 14.5 FFFF0000 True True True double None\n"
            "thin 10\n"
            "double True\n"
            "medium FF00FF00\n"
            "slantDashDot 12\n"
            "thin True\n"
            "True False\n"
            "solid 13\n"
            "darkGray 10 12\n"
            "center top 135 True True\n"
            "left 3.0\n"
            "['B4:C5']\n"
            "B7:lt C7:t D7:rt B8:l C8: D8:r B9:lb C9:b D9:rb\n"
            "F7:lrtb G7:lrtb F8:lrtb G8:lrtb\n"
            "I7:b J7:b I8:b J8:b L7:l L8:l\n");
}

// The cell formats of styles.xml as texts, in order.
std::vector<std::string> CellXfs(const std::string& path) {
  const std::string styles = PartOf(path, "xl/styles.xml");
  // The search is kept between these tags because styles.xml also has xf elements outside cellXfs,
  // in cellStyleXfs.
  const size_t start = styles.find("<cellXfs"), end = styles.find("</cellXfs>");
  std::vector<std::string> xfs;
  // A missing part or tag gives an empty list, and the caller's comparison of the sizes then
  // fails.
  if (start == std::string::npos || end == std::string::npos) return xfs;
  for (size_t at = styles.find("<xf ", start); at != std::string::npos && at < end; at = styles.find("<xf ", at + 1)) {
    const size_t close = styles.find("/>", at), open = styles.find("</xf>", at);
    // An xf without children ends at its own "/>". One with an alignment child is cut at the
    // child's "/>", which comes before "</xf>", so the alignment's attributes stay in the text. A
    // mark that isn't found is npos, the largest value, and std::min then picks the other.
    const size_t stop = std::min(close, open);
    xfs.push_back(styles.substr(at, stop - at));
  }
  return xfs;
}

TEST(EngineAttributes, TheSameChangeReusesItsFormatWithinAndAcrossCalls) {
  CF_REQUIRE_SHARED();
  FormatBook b;
  ASSERT_TRUE(b.Create());
  // A new book already holds some formats, so the counts below are compared with this one and not
  // with fixed numbers.
  const INT start = b.XfCount();
  ASSERT_EQ(b->Cell(u"B2:D200", 0, 0), 0);
  ASSERT_EQ(b->PutFontPoint(12.5), 0);
  EXPECT_EQ(b.XfCount(), start + 1);  // one new format for all 597 cells
  // The cells have this size already, so the same call again must add no format.
  ASSERT_EQ(b->PutFontPoint(12.5), 0);
  EXPECT_EQ(b.XfCount(), start + 1);
  // Two cells of one format each get the same new one, one call apart.
  ASSERT_EQ(b->Cell(u"B2", 0, 0), 0);
  // Makes the second new format, 12.5 points and bold. C3 starts from the same format as B2 did
  // and must find this one instead of adding a third.
  ASSERT_EQ(b->PutFontStyle(kBold), 0);
  ASSERT_EQ(b->Cell(u"C3", 0, 0), 0);
  ASSERT_EQ(b->PutFontStyle(kBold), 0);
  EXPECT_EQ(b.XfCount(), start + 2);
  EXPECT_EQ(b.XfAt(u"B2"), b.XfAt(u"C3"));
  // A list over cells of two formats: two new ones.
  ASSERT_EQ(b->Cell(u"B2,D4,B3", 0, 0), 0);
  // B2 is bold by now, while D4 and B3 still share the plain 12.5 point format. Three cells
  // therefore need two new formats, which brings the count from start + 2 to start + 4.
  ASSERT_EQ(b->PutBackColor(kYellow), 0);
  EXPECT_EQ(b.XfCount(), start + 4);
  EXPECT_NE(b.XfAt(u"B2"), b.XfAt(u"D4"));
  // The same border twice adds nothing.
  ASSERT_EQ(b->Cell(u"E5:F6", 0, 0), 0);
  ASSERT_EQ(b->PutLineTop(kThin, kAuto), 0);
  // Taken after the first border, so it serves twice: for the repeated call below and as the
  // number of formats expected in the saved file.
  const INT bordered = b.XfCount();
  ASSERT_EQ(b->PutLineTop(kThin, kAuto), 0);
  EXPECT_EQ(b.XfCount(), bordered);
  ASSERT_EQ(b->CloseBook(1), 0);

  const std::vector<std::string> xfs = CellXfs(b.path);
  ASSERT_EQ(static_cast<INT>(xfs.size()), bordered) << PartOf(b.path, "xl/styles.xml");
  // Compares each format with those after it. Two equal texts would mean that one format was
  // stored twice under different indexes.
  for (size_t i = 0; i < xfs.size(); ++i)
    for (size_t j = i + 1; j < xfs.size(); ++j) EXPECT_NE(xfs[i], xfs[j]) << "formats " << i << " and " << j;
}

TEST(EngineAttributes, FontsFillsAndAlignmentByTheirInterfaceValues) {
  FormatBook b;
  ASSERT_TRUE(b.Create());
  ASSERT_EQ(b->Cell(u"A1", 0, 0), 0);
  ASSERT_EQ(b->PutFontColor(kRed), 0);
  ASSERT_NE(b.Font(u"A1"), nullptr);
  // The flags are compared for equality, so an RGB or theme flag left beside the index would show.
  // The automatic colour below is held to the same rule: it replaces the index instead of joining
  // it.
  EXPECT_EQ(b.Font(u"A1")->color.setFlags, ColorRecord::kIndexed);
  EXPECT_EQ(b.Font(u"A1")->color.indexed, 10);
  ASSERT_EQ(b->Cell(u"A1", 0, 0), 0);
  ASSERT_EQ(b->PutFontColor(kAuto), 0);
  EXPECT_EQ(b.Font(u"A1")->color.setFlags, ColorRecord::kAuto);
  ASSERT_EQ(b->Cell(u"A1", 0, 0), 0);
  ASSERT_EQ(b->PutFontStyle(kBold | kItalic), 0);
  EXPECT_EQ(b.Font(u"A1")->bold, 3);
  EXPECT_EQ(b.Font(u"A1")->italic, 3);
  // Also selects A1 again for the next call.
  const INT styled = b.XfAt(u"A1");
  // Zero asks for no style but takes none away: the cell keeps its bold italic format, index and
  // all.
  ASSERT_EQ(b->PutFontStyle(0), 0);
  EXPECT_EQ(b.XfAt(u"A1"), styled);
  ASSERT_EQ(b->PutFontStyle(kUp | kDown), 0);
  EXPECT_EQ(b.Font(u"A1")->vertAlign, 3);  // subscript wins

  // Patterns: solid on a cell without a fill, then none exchanges the colours.
  ASSERT_EQ(b->Cell(u"B1", 0, 0), 0);
  ASSERT_EQ(b->PutPattern(kPatternSolid), 0);
  ASSERT_NE(b.Fill(u"B1"), nullptr);
  // The stored number is the top byte of the interface value: 0x02000000 becomes 2 here, and
  // 0x01000000 becomes 1 further down.
  EXPECT_EQ(b.Fill(u"B1")->patternType, 2);
  ASSERT_EQ(b->Cell(u"B1", 0, 0), 0);
  ASSERT_EQ(b->PutForeColor(kRed), 0);
  // Copies, not references, because the next PutPattern may move B1 to another fill record.
  const ColorRecord fore = b.Fill(u"B1")->foreground, back = b.Fill(u"B1")->background;
  ASSERT_EQ(b->Cell(u"B1", 0, 0), 0);
  ASSERT_EQ(b->PutPattern(kPatternNone), 0);
  EXPECT_EQ(b.Fill(u"B1")->patternType, 1);
  EXPECT_TRUE(b.Fill(u"B1")->foreground == back);
  EXPECT_TRUE(b.Fill(u"B1")->background == fore);
  // A pattern colour where no pattern shows changes nothing.
  ASSERT_EQ(b->Cell(u"C1", 0, 0), 0);
  ASSERT_EQ(b->PutForeColor(kRed), 0);
  // Format 0 and not -1: the call made the cell although it left the format alone. This lookup
  // also keeps C1 selected for the back colour that follows.
  EXPECT_EQ(b.XfAt(u"C1"), 0);
  ASSERT_EQ(b->PutBackColor(kYellow), 0);
  EXPECT_EQ(b.Fill(u"C1")->patternType, 2);
  // In a solid fill the visible colour is the foreground, so the back colour of the interface
  // lands there.
  EXPECT_EQ(b.Fill(u"C1")->foreground.indexed, 13);

  // Rotations and horizontal positions.
  struct Turn {
    INT value;
    int32_t rotation;
  };
  // 45 is kept, while -45 and -90 become 135 and 180, as 90 plus the angle's size. Just past the
  // quarter turns, 95 and -91 fall back to 0. The values from 100 on are codes and not angles: 100
  // gives 0, 101 gives 255, 102 gives 90 and 103 gives 180.
  for (const Turn t : {Turn{45, 45}, Turn{-45, 135}, Turn{-90, 180}, Turn{95, 0}, Turn{-91, 0}, Turn{100, 0},
                       Turn{101, 255}, Turn{102, 90}, Turn{103, 180}}) {
    ASSERT_EQ(b->Cell(u"D1", 0, 0), 0);
    ASSERT_EQ(b->PutPosTurn(t.value), 0);
    EXPECT_EQ(b.Xf(u"D1")->alignment.textRotation, t.rotation) << t.value;
  }
  ASSERT_EQ(b->Cell(u"E1", 0, 0), 0);
  // As with 3 in the first test, the value is the indent itself: 5 is stored as horizontal 2 with
  // indent 5.
  ASSERT_EQ(b->PutPosHorz(5), 0);
  EXPECT_EQ(b.Xf(u"E1")->alignment.horizontal, 2);
  EXPECT_EQ(b.Xf(u"E1")->alignment.indent, 5);
  EXPECT_EQ(b.Xf(u"E1")->alignment.vertical, 2);  // a new alignment centres vertically
  ASSERT_EQ(b->Cell(u"E1", 0, 0), 0);
  ASSERT_EQ(b->PutPosHorz(27), 0);
  EXPECT_EQ(b.Xf(u"E1")->alignment.horizontal, 8);
  EXPECT_EQ(b.Xf(u"E1")->alignment.indent, 5);  // the rest of the alignment stays
  ASSERT_EQ(b->CloseBook(0), 0);
}

TEST(EngineAttributes, ValuesOutsideTheirTablesAreRefusedBeforeAnythingChanges) {
  FormatBook b;
  ASSERT_TRUE(b.Create());
  ASSERT_EQ(b->Cell(u"B2:C3", 0, 0), 0);
  // Doubles as the first index outside the table: formats count from 0, so PutAttrNo(before) is
  // refused and before - 1 is taken.
  const INT before = b.XfCount();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Refused {
    const char* what;
    HRESULT result;
  };
  // A braced list is evaluated from top to bottom, so all of these calls have run on B2:C3 before
  // the first result is checked. The count and the cell are looked at afterwards, once for the
  // whole list.
  const Refused refused[] = {
      {"line style 14", b->PutLineTop(0x0E000000, kAuto)},
      {"line style 127", b->PutLineRightUp(0x7F000000, kAuto)},
      {"box style 14", b->PutBox(0x0E000000, 0, kAuto)},
      {"horizontal -1", b->PutPosHorz(-1)},
      {"horizontal 28", b->PutPosHorz(28)},
      {"vertical 0", b->PutPosVert(0)},
      {"vertical 6", b->PutPosVert(6)},
      {"underline -1", b->PutFontULine(-1)},
      {"underline 3", b->PutFontULine(3)},
      {"point 0", b->PutFontPoint(0)},
      {"point -3", b->PutFontPoint(-3)},
      {"point NaN", b->PutFontPoint(nan)},
      {"point 409.5", b->PutFontPoint(409.5)},
      {"point infinite", b->PutFontPoint(std::numeric_limits<double>::infinity())},
      {"no font name", b->PutFontName(nullptr)},
      {"empty font name", b->PutFontName(u"")},
      {"no format", b->PutFormat(nullptr)},
      {"empty format", b->PutFormat(u"")},
      {"format index -2", b->PutAttrNo(-2)},
      {"format index count", b->PutAttrNo(before)},
  };
  for (const Refused& r : refused) EXPECT_EQ(r.result, errParam) << r.what;
  EXPECT_EQ(b.XfCount(), before);
  EXPECT_EQ(b.XfAt(u"B2"), -1) << "a refused call made the cell";

  // The ends of the tables are taken.
  ASSERT_EQ(b->Cell(u"B2", 0, 0), 0);
  EXPECT_EQ(b->PutLineTop(kSlantDashDot, kAuto), 0);
  EXPECT_EQ(b->PutPosHorz(0), 0);
  EXPECT_EQ(b->PutPosHorz(27), 0);
  EXPECT_EQ(b->PutPosVert(5), 0);
  EXPECT_EQ(b->PutFontULine(0), 0);
  EXPECT_EQ(b->PutFontPoint(409), 0);
  // Replaces the format as a whole. The border, alignment and font set just above are gone from
  // B2, and the index read back is exactly this one.
  EXPECT_EQ(b->PutAttrNo(before - 1), 0);
  EXPECT_EQ(b.XfAt(u"B2"), before - 1);
  ASSERT_EQ(b->Cell(u"B2", 0, 0), 0);
  // -1 is taken and gives the cell format 0, while -2 was refused above.
  EXPECT_EQ(b->PutAttrNo(-1), 0);
  EXPECT_EQ(b.XfAt(u"B2"), 0);
  ASSERT_EQ(b->CloseBook(0), 0);
}

TEST(EngineAttributes, MergesAndTheErrorsOfRangesAndVariables) {
  FormatBook b;
  ASSERT_TRUE(b.Create());
  CXlsxSheetData* sheet = XlsObjectTestAccess::Sheet(*b.engine.Get());
  ASSERT_NE(sheet, nullptr);
  // Taking apart where nothing is merged.
  ASSERT_EQ(b->Cell(u"B2:C3", 0, 0), 0);
  EXPECT_EQ(b->PutJoint(0), 0);
  EXPECT_EQ(b->PutJoint(1), 0);
  EXPECT_EQ(sheet->GetMergeCellCount(), 1);
  // A merge over one that is there is refused, and said to be.
  ASSERT_EQ(b->Cell(u"C3:D4", 0, 0), 0);
  // The two ranges share only C3, and that is enough to refuse the new merge. The count of 1 shows
  // that the old one stayed.
  EXPECT_EQ(b->PutJoint(1), errAttr);
  EXPECT_EQ(sheet->GetMergeCellCount(), 1);
  ASSERT_EQ(b->Cell(u"E5", 0, 0), 0);
  // A single cell cannot be merged, and the call says so with errParam, not errAttr.
  EXPECT_EQ(b->PutJoint(1), errParam);
  ASSERT_EQ(b->Cell(u"A1:C3", 0, 0), 0);
  // The range need not match the merge: A1:C3 contains B2:C3, and that merge is taken apart.
  EXPECT_EQ(b->PutJoint(0), 0);
  EXPECT_EQ(sheet->GetMergeCellCount(), 0);

  // Off the sheet.
  ASSERT_EQ(b->Cell(u"XFD1", 1, 0), 0);
  EXPECT_EQ(b->PutFontPoint(10), errLocate);
  EXPECT_EQ(b->PutLineTop(kThin, kAuto), errLocate);
  EXPECT_EQ(b->PutAttrNo(0), errLocate);
  // Preset to a value that no check expects, so the -1 below proves that the failing call wrote
  // it.
  INT xf = 5;
  EXPECT_EQ(b->GetAttrNo(&xf), errLocate);
  EXPECT_EQ(xf, -1);
  // A variable the sheet lacks; GetAttrNo takes no variable at all.
  ASSERT_EQ(b->Cell(u"**NONE", 0, 0), 0);
  EXPECT_EQ(b->PutFontPoint(10), errVarPoint);
  EXPECT_EQ(b->PutLineTop(kThin, kAuto), errVarPoint);
  // The number for a missing variable depends on the method: errVarPoint from the two calls above,
  // errWrite here and errLocate from GetAttrNo.
  EXPECT_EQ(b->PutAttrNo(0), errWrite);
  EXPECT_EQ(b->GetAttrNo(&xf), errLocate);
  // A cell that is not there has no format to read.
  ASSERT_EQ(b->Cell(u"Z99", 0, 0), 0);
  EXPECT_EQ(b->GetAttrNo(&xf), errAttr);
  // Z99 is still selected, and yet the result is errParam and not errAttr: the null pointer is
  // noticed ahead of the missing cell.
  EXPECT_EQ(b->GetAttrNo(nullptr), errParam);
  ASSERT_EQ(b->CloseBook(0), 0);

  // No book.
  EXPECT_EQ(b->PutFontPoint(10), errNotOpen);
  EXPECT_EQ(b->PutBox(kThin, 0, kAuto), errNotOpen);
  EXPECT_EQ(b->PutAttrNo(0), errNotOpen);
  EXPECT_EQ(b->GetAttrNo(&xf), errNotOpen);
}

TEST(EngineAttributes, AttributesOfAVariableGoToItsCellsAndPassItsTextBoxesOver) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string templ = dir.File("template.xlsx"), report = dir.File("report.xlsx");
  ASSERT_TRUE(WriteVariableBook(templ,
                                kVariableCellsB2D4,
                                {"**AMOUNT"}, TextBoxAnchorXml(2, {{"**AMOUNT"}})));
  auto engine = NewEngine();
  ASSERT_EQ(engine->OpenBook(W(report).c_str(), W(templ).c_str(), nullptr), 0);
  // The variable stands in B2 and D4, so the offset makes B3 and D5 the targets. Its text box has
  // no cell to format, and the calls below must succeed all the same.
  ASSERT_EQ(engine->Cell(u"**AMOUNT", 0, 1), 0);  // one row below each cell
  ASSERT_EQ(engine->PutFormat(u"#,##0"), 0);
  ASSERT_EQ(engine->PutLineBottom(kThin, kAuto), 0);
  // Format 0 takes away the number format and border set just before. Only the bold set after it
  // remains, so B3 and D5 read General, True, None.
  ASSERT_EQ(engine->PutAttrNo(0), 0);
  ASSERT_EQ(engine->PutFontStyle(kBold), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({report}, true, &output)) << output;
  // B2 holds the variable itself and C3 is no target; both are printed to show that nothing
  // reached cells outside B3 and D5.
  EXPECT_EQ(OpenpyxlRun(report,
                          "for c in ('B2','B3','D5','C3'):\n"
                          "    x=ws[c]; print(c, x.number_format, x.font.b, x.border.bottom.style)"),
            "B2 General False None\nB3 General True None\nD5 General True None\nC3 General False None\n");
}

TEST(EngineAttributes, StoredColoursAsTheScreenShowsThem) {
  FormatBook b;
  ASSERT_TRUE(b.Create());
  CXlsObject& engine = *b.engine.Get();
  auto themed = [](int32_t theme, double tint) {
    ColorRecord c;
    c.SetTheme(theme);
    c.SetTint(tint);
    return c;
  };
  constexpr int32_t kAccent1 = 4;  // scheme colour 5
  const int32_t accent1 = XlsObjectTestAccess::ThemeColor(engine, kAccent1);
  // Stops here if the theme has another colour, since the expected values below are all worked out
  // from this one.
  ASSERT_EQ(accent1, 0x4F81BD) << "the new-workbook theme changed";
  // The same colour with its bytes turned round: 4F, 81, BD becomes BD, 81, 4F.
  const int32_t screen = 0xBD814F;  // red in the low byte
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, 0), 0), screen);
  // A positive tint scales the luminance by 1 minus the tint and adds the tint, in units of
  // 1/100000: 0.4 gives 60000 and 40000.
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, 0.4), 0),
            XlsObjectTestAccess::AdjustLuminance(screen, 60000, 40000, 0));
  // A negative tint only scales: 1 - 0.25 gives 75000, and nothing is added.
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, -0.25), 0),
            XlsObjectTestAccess::AdjustLuminance(screen, 75000, 0, 0));
  // A tint beyond -1..1 counts as its end; none at all as no tint.
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, -7), 0),
            XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, -1), 0));
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, 7), 0),
            XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, 1), 0));
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(kAccent1, std::nan("")), 0), screen);
  // Theme indexes outside the table show as no colour.
  EXPECT_EQ(XlsObjectTestAccess::ThemeColor(engine, -1), -1);
  // The last argument decides what shows when there is no colour: white for 1, black for 0.
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(99, 0.5), 1), 0xFFFFFF);
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, themed(-3, 0), 0), 0x000000);

  ColorRecord rgb;
  rgb.SetRgb(0x123456);
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, rgb, 0), 0x563412);
  ColorRecord indexed;
  indexed.SetIndexed(10);
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, indexed, 0), 0x0000FF);
  ColorRecord automatic;
  automatic.SetAuto(1);
  // Automatic is not the same as no colour: with the same argument 1 it shows black, while the
  // empty record below shows white.
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, automatic, 1), 0x000000);
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, ColorRecord(), 1), 0xFFFFFF);
  EXPECT_EQ(XlsObjectTestAccess::ResolveColor(engine, ColorRecord(), 0), 0x000000);
  ASSERT_EQ(b->CloseBook(0), 0);
}

}  // namespace
}  // namespace cf::test
