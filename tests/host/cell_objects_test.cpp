// The cell, attribute and drawing objects called by name through IDispatch,
// as a script calls them: values of each VARIANT type, the cell's members,
// number formats with their Japanese words, fonts, borders, fills,
// alignment and a merge, pictures, lines, shapes and text boxes with the
// drawing's properties and lengths, each on a page book that is then saved
// and read back; the range errors; and the objects' hold on their control.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/engine_errors.h"
#include "foundation/variant_args.h"
#include "host/xls_attr.h"
#include "host/xls_cell.h"
#include "host/xls_drawing.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// Only the type tag is set here. The caller fills the matching payload member through Get(), as
// the cases below do, or leaves it alone for types such as VT_NULL that carry none.
Variant Of(VARTYPE vt) {
  Variant v;
  v.Get()->vt = vt;
  return v;
}
Variant Str(std::u16string_view text) { return Variant(text); }
Variant Long(LONG value) { return Variant(value); }
// VARIANT_TRUE is -1 and not 1, which is why the BOOL case below reads back as "I4 -1".
Variant Flag(bool value) {
  Variant v = Of(VT_BOOL);
  v.Get()->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// The engine's border and fill values, as the type library numbers them.
constexpr LONG kThin = 0x01000000, kMedium = 0x02000000;
// The same number as kMedium. The two don't clash because one goes to a Line call and the other to
// the Pattern property.
constexpr LONG kPatternSolid = 0x02000000;
// The literals don't fit a signed 32-bit value, so the cast turns them into negative LONGs that
// can travel as VT_I4. The low byte of kYellow, 0x0D, is the 13 that the attribute test reads back
// as an indexed colour.
constexpr LONG kRed = LONG(0x8000000Au), kYellow = LONG(0x8000000Du);

// A run of new books, one page "Rep" begun.
class CellObjects : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_EQ(control->StartCreate(2007), S_OK);
    ASSERT_EQ(Begin(u"Rep", u"1"), S_OK);
  }
  // The cell object after Cell(ref), taken by name.
  ComPtr<IDispatch> Cell(std::u16string_view ref) {
    // Taking a cell also moves the control's current reference, and the object handed back is the
    // same one each time. Some tests therefore call this just to move, and drop the result. A
    // pointer held from an earlier call then works on the newer place.
    Variant cell;
    EXPECT_EQ(CallByName(control.Get(), u"Cell", {Str(ref)}, DISPATCH_PROPERTYGET, cell.Get()), S_OK);
    return ObjectOf(cell);
  }
  ComPtr<IDispatch> Sub(const ComPtr<IDispatch>& cell, const char16_t* name) {
    Variant object;
    EXPECT_EQ(GetByName(cell.Get(), name, object.Get()), S_OK);
    return ObjectOf(object);
  }
  // The page book written to its file, and a copy of it under a name
  // readers take for a workbook; the copy's path.
  std::string SavePage() {
    // The order matters: PageEnd finishes the page, WritePageBooks closes its book so that the
    // file has its content, and only then are the bytes read. The first page's record is used, so
    // this serves tests with a single page. No more cell calls belong after it.
    EXPECT_EQ(control->PageEnd(), S_OK);
    Access::WritePageBooks(*control.Get());
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(U8(Access::Record(*control.Get(), 0).FileName), bytes));
    const std::string path = scratch.File("page.xlsx");
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  CXlsDrawing& Drawing() {
    IDispatch* cell = nullptr;
    control->GetXlsCell(&cell);
    // The cast goes down through IXlsCell to the concrete class, because the drawing's Record() is
    // plain C++ and can't be reached through IDispatch.
    return static_cast<CXlsCell*>(static_cast<IXlsCell*>(cell))->Drawing();
  }
};

// What a cell holds as GetValue gives it: "I4 5", "R8 2.5", "BSTR x", "NULL".
std::string Shown(const Variant& v) {
  const VARIANT& x = *v.Get();
  switch (x.vt) {
    case VT_I4:
      return "I4 " + std::to_string(x.lVal);
    case VT_R8: {
      char text[64];
      // Seventeen significant digits are enough to tell any two doubles apart, while %g drops the
      // trailing zeros: 2.5 prints as "2.5", and 12.34 rounds to 12.340000000000000 and prints as
      // "12.34".
      std::snprintf(text, sizeof text, "R8 %.17g", x.dblVal);
      return text;
    }
    case VT_BSTR:
      return "BSTR " + U8(BstrView(x.bstrVal));
    case VT_NULL:
      return "NULL";
    default:
      // An unexpected type is shown by its number, so that a failed comparison tells which type
      // came back.
      return "vt " + std::to_string(x.vt);
  }
}

// ---------------------------------------------------------------------------
// Values and the cell's members

TEST_F(CellObjects, ValuesOfEachVariantTypeAsAScriptWritesThem) {
  // The tag is set before the payload, so each case needs to name only the union member that
  // belongs to its type.
  auto with = [](VARTYPE vt, auto set) {
    Variant v = Of(vt);
    set(*v.Get());
    return v;
  };
  struct Case {
    const char* what;
    Variant value;
    bool ok;
    const char* read;
  };
  // Integers that fit 32 bits come back as I4 and wider ones as R8: 1 << 40 is 1099511627776.
  // Currency counts ten-thousandths, so 123400 reads as 12.34. A formula given as text reads back
  // as an empty string, since no answer was stored with it, and NULL empties the cell, whereas
  // EMPTY leaves it alone.
  const Case cases[] = {
      {"I2", with(VT_I2, [](VARIANT& v) { v.iVal = -7; }), true, "I4 -7"},
      {"BOOL", Flag(true), true, "I4 -1"},
      {"I4", Long(123456), true, "I4 123456"},
      {"I8 beyond 32 bits", with(VT_I8, [](VARIANT& v) { v.llVal = int64_t{1} << 40; }), true,
       "R8 1099511627776"},
      {"R8", Variant(2.5), true, "R8 2.5"},
      {"DATE", with(VT_DATE, [](VARIANT& v) { v.dblVal = 45000.25; }), true, "R8 45000.25"},
      {"CY", with(VT_CY, [](VARIANT& v) { v.cyVal = 123400; }), true, "R8 12.34"},
      {"BSTR", Str(u"請求書"), true, "BSTR 請求書"},
      {"a formula text", Str(u"=1+1"), true, "BSTR "},
      {"NULL", Of(VT_NULL), true, "BSTR "},
      {"EMPTY keeps the cell", Of(VT_EMPTY), true, "I4 99"},
      {"UNKNOWN is refused", Of(VT_UNKNOWN), false, "I4 99"},
      {"an array is refused", Of(VT_ARRAY | VT_I4), false, "I4 99"},
  };
  // One object serves all the cases, so nothing in the loop may call Cell() with another
  // reference.
  ComPtr<IDispatch> cell = Cell(u"B2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from 99, so a value that is ignored or refused shows as 99 still being
    // there and can't be mistaken for the result of the case before.
    ASSERT_EQ(PutByName(cell.Get(), u"Value", Long(99)), S_OK);
    EXPECT_EQ(PutByName(cell.Get(), u"Value", c.value), c.ok ? S_OK : DISP_E_EXCEPTION);
    // The number is checked after successes too: a refusal in one case must not leave its error
    // standing for the next.
    EXPECT_EQ(ErrorNo(), c.ok ? 0 : errParam);
    Variant read;
    ASSERT_EQ(GetByName(cell.Get(), u"Value", read.Get()), S_OK);
    EXPECT_EQ(Shown(read), c.read);
  }
  // A range takes the value in every cell.
  ASSERT_EQ(PutByName(Cell(u"D2:E3").Get(), u"Value", Long(5)), S_OK);
  const std::string path = SavePage();
  // B2 holds 99 because the last case of the table was refused after 99 had been put in. A new
  // case at the end that succeeds would change this expected value.
  EXPECT_EQ(OpenpyxlRun(path, "print([ws[c].value for c in ('D2','E2','D3','E3','B2')])"),
            "[5, 5, 5, 5, 99]\n");
}

TEST_F(CellObjects, TheCellsMembersReachTheEngineAndItsRefusalsTheScript) {
  ComPtr<IDispatch> b2 = Cell(u"B2");
  ASSERT_EQ(PutByName(b2.Get(), u"Value", Long(5)), S_OK);
  ASSERT_EQ(PutByName(b2.Get(), u"ColWidth", Variant(20.0)), S_OK);
  ASSERT_EQ(PutByName(b2.Get(), u"RowHeight", Variant(30.0)), S_OK);
  Variant width, height;
  ASSERT_EQ(GetByName(b2.Get(), u"ColWidth", width.Get()), S_OK);
  ASSERT_EQ(GetByName(b2.Get(), u"RowHeight", height.Get()), S_OK);
  // The width is compared with a tolerance and the height exactly, so only the height is required
  // to come back as the very number that was put.
  EXPECT_NEAR(width.Get()->dblVal, 20.0, 0.01);
  EXPECT_EQ(height.Get()->dblVal, 30.0);
  ASSERT_EQ(PutByName(Sub(b2, u"Attr").Get(), u"Format", Str(u"0.00")), S_OK);
  Variant xf;
  ASSERT_EQ(GetByName(b2.Get(), u"AttrNo", xf.Get()), S_OK);
  // Setting a format gave B2 an attribute number of its own. That number then carries the format
  // to C2 through AttrNo and to C3 as the second argument of Value2, and the saved file must show
  // 0.00 in both.
  EXPECT_GT(xf.Get()->lVal, 0);
  ASSERT_EQ(PutByName(Cell(u"C2").Get(), u"AttrNo", Long(xf.Get()->lVal)), S_OK);
  ASSERT_EQ(CallByName(Cell(u"C3").Get(), u"Value2", {Variant(1.5), Long(xf.Get()->lVal)}), S_OK);
  // Str stores the text as it stands, so the leading equals sign must not make a formula of it.
  // The repr in the script below shows the quotes of a plain string.
  ASSERT_EQ(PutByName(Cell(u"C4").Get(), u"Str", Str(u"=not a formula")), S_OK);
  ASSERT_EQ(CallByName(Cell(u"C5").Get(), u"Func", {Str(u"=B2*2"), Long(10)}), S_OK);
  ASSERT_EQ(CallByName(Cell(u"C6").Get(), u"Func", {Str(u"=B2*3")}), S_OK) << "the answer is optional";
  ASSERT_EQ(CallByName(Cell(u"B2").Get(), u"Copy", {Str(u"E2")}), S_OK);
  // This second Copy is the source of the Paste into F2 on the next line, so no other copy may
  // come between them. E2 was filled by the first Copy, and both must end up holding 5.
  ASSERT_EQ(CallByName(Cell(u"B2").Get(), u"Copy", {Str(u"")}), S_OK);
  ASSERT_EQ(CallByName(Cell(u"F2").Get(), u"Paste", {}), S_OK);
  // A value goes in first, so that the None read from G2 proves that Clear removed it and not that
  // the cell was never written.
  ASSERT_EQ(PutByName(Cell(u"G2").Get(), u"Value", Long(1)), S_OK);
  ASSERT_EQ(CallByName(Cell(u"G2").Get(), u"Clear", {}), S_OK);
  // The break lies above row 9 and is stored under the row before it, hence the 8 that both
  // readers expect.
  ASSERT_EQ(PutByName(Cell(u"B9").Get(), u"Break", Flag(true)), S_OK);
  // The engine's refusals reach the script as failures with their numbers.
  EXPECT_EQ(PutByName(Cell(u"XFE1").Get(), u"Value", Long(1)), DISP_E_EXCEPTION);
  // XFD is the last column of a sheet, and XFE is one past it. Taking the cell object still
  // succeeds, as the helper checks; the refusal comes when the value is put.
  EXPECT_EQ(ErrorNo(), errLocate);
  EXPECT_EQ(CallByName(Cell(u"C7").Get(), u"Func", {Str(u"=")}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errFunction);

  const std::string path = SavePage();
  EXPECT_EQ(OpenpyxlRun(path,
                        "print(ws['C2'].number_format, ws['C3'].value, ws['C3'].number_format)\n"
                        "print(repr(ws['C4'].value), ws['C5'].value, ws['C6'].value)\n"
                        "print(ws['E2'].value, ws['F2'].value, ws['G2'].value)\n"
                        "print(ws.row_dimensions[2].height, [b.id for b in ws.row_breaks.brk])"),
            "0.00 1.5 0.00\n'=not a formula' =B2*2 =B2*3\n5 5 None\n30.0 [8]\n");
  // The engine's own reader must find the same break in the same file, so the check doesn't rest
  // on one reader alone.
  EXPECT_EQ(BookReader(U16(path)).RowBreaks(u"Rep"), std::vector<INT>{8});
}

// This builds on the plain fixture, because CellObjects would already have begun a page in a new
// book, while the band needs the template's "Bands" sheet.
TEST_F(ControlTest, ABreakInsideABandIsRefusedAndSetsNothing) {
  StartFromTemplate();
  ASSERT_EQ(Begin(u"Bands", u"1"), S_OK);
  // The band starts at row 5 and is two rows high, so it covers rows 5 and 6, and A5 lies inside
  // it.
  ASSERT_EQ(control->PageStart(5, 2), S_OK);
  Variant cell;
  ASSERT_EQ(CallByName(control.Get(), u"Cell", {Str(u"A5")}, DISPATCH_PROPERTYGET, cell.Get()), S_OK);
  INT vertical = 0, before = 0, after = 0;
  // The count is taken before the refused call, so the test doesn't depend on how many breaks the
  // page already has. Only the horizontal count is compared.
  Engine().GetBreakCnt(&vertical, &before);
  EXPECT_EQ(PutByName(ObjectOf(cell).Get(), u"Break", Flag(true)), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errInStartNext);
  Engine().GetBreakCnt(&vertical, &after);
  EXPECT_EQ(after, before);
  // PageNext takes the control out of the band. The same cell object, refused a moment ago, can
  // then set the break, and the count goes up by exactly one.
  ASSERT_EQ(control->PageNext(0), S_OK);
  EXPECT_EQ(PutByName(ObjectOf(cell).Get(), u"Break", Flag(true)), S_OK) << "outside the band it is set";
  Engine().GetBreakCnt(&vertical, &after);
  EXPECT_EQ(after, before + 1);
}

// ---------------------------------------------------------------------------
// Attributes

TEST(FormatWords, JapaneseWordsAreTranslatedOnlyWhereTheFormatReadsThem) {
  // The bracketed word grows from 3 units to 5, so the result has 302. This shows that a long code
  // is neither cut nor left untranslated.
  const std::u16string longCode = u"[赤]" + std::u16string(297, u'0');  // 300 units
  struct Case {
    std::u16string given, expected;
  };
  // Colour words count only as a whole bracketed section. Quotes shield their content, while a
  // backslash, an underscore and an asterisk each shield the one character after them. In the case
  // of \G/標準 the backslash takes the G, so what is left is no longer the word for General. The
  // lone g letters of the era format are not that word either.
  const Case cases[] = {
      {u"[赤]#,##0", u"[Red]#,##0"},
      {u"[赤]0;[青]-0", u"[Red]0;[Blue]-0"},
      {u"[色10]0", u"[Color10]0"},
      {u"[緑][>=100]0;[黄]0;[白]0;[黒]@", u"[Green][>=100]0;[Yellow]0;[White]0;[Black]@"},
      {u"[水]0;[紫]0", u"[Cyan]0;[Magenta]0"},
      {u"G/標準", u"General"},
      {u"g/標準;[赤]G/標準", u"General;[Red]General"},
      // Literal text stays as written.
      {u"0\"水\"", u"0\"水\""},
      {u"\"黒字\"", u"\"黒字\""},
      {u"\\赤", u"\\赤"},
      {u"\"G/標準\"", u"\"G/標準\""},
      {u"\\G", u"\\G"},
      {u"\\G/標準", u"\\G/標準"},
      {u"_赤0*緑", u"_赤0*緑"},
      {u"[$-411]ggge\"年\"", u"[$-411]ggge\"年\""},
      {u"[$赤-411]0", u"[$赤-411]0"},  // a currency text, not a colour
      {u"0\"", u"0\""},              // an unclosed quote ends the code
      {u"[赤", u"[赤"},                // an unclosed section is left to the engine
      {u"", u""},
      {longCode, u"[Red]" + std::u16string(297, u'0')},
  };
  for (const Case& c : cases) EXPECT_EQ(host::TranslateFormatWords(c.given), c.expected) << Narrow(c.given);
}

TEST_F(CellObjects, EveryKindOfAttributeIsSavedAndReadBack) {
  // Cell(ref) moves the reference, and the attribute object acts on wherever that stands. Each
  // group of settings below must therefore begin with a new attrOf call, or it would go on
  // formatting the previous cell.
  auto attrOf = [&](std::u16string_view ref) { return Sub(Cell(ref), u"Attr"); };
  ComPtr<IDispatch> a = attrOf(u"B2");
  // One code holds both situations: the bracketed word is translated to [Red], and the quoted one
  // stays Japanese in the saved file.
  ASSERT_EQ(PutByName(a.Get(), u"Format", Str(u"[赤]#,##0;\"水\"0")), S_OK);
  a = attrOf(u"C2");
  ASSERT_EQ(PutByName(a.Get(), u"FontName", Str(u"Arial")), S_OK);
  ASSERT_EQ(PutByName(a.Get(), u"FontPoint", Variant(14.5)), S_OK);
  // Windows colours keep red in the low byte, so 0x0000FF is red and is saved as FFFF0000, with
  // alpha first.
  ASSERT_EQ(PutByName(a.Get(), u"FontColor", Long(0x0000FF)), S_OK);
  // A style of 3 turns on bold and italic together, as the two True values in the expected output
  // show.
  ASSERT_EQ(PutByName(a.Get(), u"FontStyle", Long(3)), S_OK);
  ASSERT_EQ(PutByName(a.Get(), u"FontULine", Long(1)), S_OK);
  a = attrOf(u"D2");
  ASSERT_EQ(CallByName(a.Get(), u"LineTop", {Long(kThin)}), S_OK) << "the automatic colour";
  ASSERT_EQ(CallByName(a.Get(), u"LineBottom", {Long(kMedium), Long(kRed)}), S_OK);
  // A colour that can't be read refuses the whole call, so the left side of D2 must still have no
  // style in the saved file.
  EXPECT_EQ(CallByName(a.Get(), u"LineLeft", {Long(kThin), Str(u"red")}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantBool);
  a = attrOf(u"E2");
  ASSERT_EQ(PutByName(a.Get(), u"Pattern", Long(kPatternSolid)), S_OK);
  // BackColor is read back as the fill's fgColor, because a solid pattern in the file is painted
  // with its foreground colour.
  ASSERT_EQ(PutByName(a.Get(), u"BackColor", Long(kYellow)), S_OK);
  a = attrOf(u"F2");
  ASSERT_EQ(PutByName(a.Get(), u"PosHorz", Long(22)), S_OK);
  ASSERT_EQ(PutByName(a.Get(), u"PosVert", Long(1)), S_OK);
  ASSERT_EQ(PutByName(a.Get(), u"OverReturn", Flag(true)), S_OK);
  ASSERT_EQ(PutByName(a.Get(), u"Fit", Flag(true)), S_OK);
  ASSERT_EQ(PutByName(attrOf(u"B4:C5").Get(), u"Joint", Flag(true)), S_OK);
  // Box draws the outline of the range and not a frame around each cell. With B7:C8, B7 gets left
  // and top, C7 right and top, B8 left and bottom, C8 right and bottom, and the inner edges stay
  // empty.
  ASSERT_EQ(CallByName(attrOf(u"B7:C8").Get(), u"Box", {Long(kThin)}), S_OK);
  // A box argument that cannot be read is refused, not taken as its default.
  EXPECT_EQ(CallByName(attrOf(u"E7:F8").Get(), u"Box", {Long(kThin), Str(u"frame")}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errVariantBool);
  // The engine's refusals: a font of no size, an unknown style.
  EXPECT_EQ(PutByName(attrOf(u"G2").Get(), u"FontPoint", Variant(0.0)), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errParam);

  const std::string path = SavePage();
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  EXPECT_EQ(OpenpyxlRun(path,
                        "print(ws['B2'].number_format)\n"
                        "f=ws['C2'].font; print(f.name, f.sz, f.color.rgb, f.b, f.i, f.u)\n"
                        "d=ws['D2'].border; print(d.top.style, d.top.color.auto if d.top.color else None,"
                        " d.bottom.style, d.left.style)\n"
                        "p=ws['E2'].fill; print(p.patternType, p.fgColor.indexed)\n"
                        "x=ws['F2'].alignment; print(x.horizontal, x.vertical, x.wrap_text, x.shrink_to_fit)\n"
                        "print([str(r) for r in ws.merged_cells.ranges])\n"
                        "def sides(c):\n"
                        "    x=ws[c].border; return ''.join(k[0] for k,s in (('left',x.left),('right',x.right),"
                        "('top',x.top),('bottom',x.bottom)) if s.style)\n"
                        "print(' '.join(c+':'+sides(c) for c in ('B7','C7','B8','C8','E7','F8')))"),
            "[Red]#,##0;\"水\"0\n"
            "Arial 14.5 FFFF0000 True True single\n"
            "thin True medium None\n"
            "solid 13\n"
            "center top True True\n"
            "['B4:C5']\n"
            "B7:lt C7:rt B8:lb C8:rb E7: F8:\n");
}

TEST_F(CellObjects, TheAttributeAndDrawingObjectsAreTheCellsOwn) {
  ComPtr<IXlsCell> cell = Cell(u"B2").As<IXlsCell>();
  ASSERT_TRUE(cell);
  ComPtr<IXlsAttr> first, second;
  ASSERT_EQ(cell->get_Attr(first.Put()), S_OK);
  ASSERT_EQ(cell->get_Attr(second.Put()), S_OK);
  // The raw pointers are compared, so an equal but separate object would fail here.
  EXPECT_EQ(first.Get(), second.Get()) << "the same object, a reference each";
  ComPtr<IXlsDrawing> d1, d2;
  ASSERT_EQ(cell->get_Drawing(d1.Put()), S_OK);
  ASSERT_EQ(cell->get_Drawing(d2.Put()), S_OK);
  EXPECT_EQ(d1.Get(), d2.Get());
  ComPtr<IDispatch> canvas, again;
  EXPECT_EQ(cell->get_Canvas(canvas.Put()), S_OK);
  EXPECT_EQ(cell->get_Canvas(again.Put()), S_OK);
  EXPECT_TRUE(canvas);
  EXPECT_EQ(canvas.Get(), again.Get()) << "the control's one canvas";
  ComPtr<ISupportErrorInfo> errors = cell.As<ISupportErrorInfo>();
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IXlsCell::kIid), S_OK);
  // Every call works on the engine's reference of the moment.
  IDispatch* same = nullptr;
  ASSERT_EQ(control->GetXlsCell(&same), S_OK);
  // The cast picks the same base interface as the pointer on the left. Without it the comparison
  // would not be between like pointers.
  EXPECT_EQ(same, static_cast<IDispatch*>(cell.Get()));
}

TEST_F(CellObjects, AHeldCellKeepsItsControlWhichGoesWithTheLastReference) {
  ComPtr<IDispatch> cell = Cell(u"B2");
  ComPtr<IDispatch> drawing = Sub(cell, u"Drawing");
  // The name must be copied out now, since the record belongs to the control and can't be asked
  // for once the control is gone.
  const std::string pageFile = U8(Access::Record(*control.Get(), 0).FileName);
  // This drops only the fixture's reference; the cell and the drawing keep the control alive. The
  // fixture's raw pointers are cleared with it so that nothing follows them after the control
  // goes.
  control.Reset();
  view = nullptr;
  window = nullptr;
  excel = nullptr;
  EXPECT_EQ(PutByName(cell.Get(), u"Value", Long(1)), S_OK);
  EXPECT_EQ(PutByName(drawing.Get(), u"LineWeight", Variant(1.0)), S_OK);
  cell.Reset();
  EXPECT_TRUE(FileExists(pageFile)) << "the drawing object still holds the control";
  drawing.Reset();
  // With the last reference gone the control is destroyed, and its page file goes with it. That
  // makes the file's absence the sign that no reference was leaked.
  EXPECT_FALSE(FileExists(pageFile));
}

// ---------------------------------------------------------------------------
// Drawing objects

TEST(DrawingPixels, LengthsOfEachScaleModeInWholePixels) {
  struct Case {
    double length;
    LONG mode;
    std::optional<INT> pixels;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Lengths convert at 96 pixels to the inch and are cut, not rounded: 10 mm is 10 * 96 / 25.4 =
  // 37.8, giving 37. A negative length becomes -1 without being scaled. The bound of 10000000
  // applies to the pixels and is itself allowed: 1e12 in mode 1 is 1e12 / 15, far above it, so
  // there is no value, as with NaN and infinity.
  const Case cases[] = {
      {-1.0, 6, -1},        {10, 6, 37},   {1440, 1, 96},          {72, 2, 96},       {1, 5, 96},
      {1, 7, 37},           {50.9, 3, 50}, {50.9, 4, 50},          {0, 6, 0},         {1e7, 3, 10000000},
      {1e7 + 1, 3, {}},     {1e12, 3, {}}, {1e12, 1, {}},          {nan, 6, {}},
      {std::numeric_limits<double>::infinity(), 6, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::DrawingPixels(c.length, c.mode), c.pixels) << c.length << " " << c.mode;
}

TEST_F(CellObjects, TheDrawingsPropertiesGoIntoTheRecordInTheirWrittenForm) {
  ComPtr<IDispatch> drawing = Sub(Cell(u"B2"), u"Drawing");
  // This refers to the live record, so every later check through r or run sees the latest state
  // without fetching it again.
  const ShapeRecord& r = Drawing().Record();
  // The reset state.
  EXPECT_EQ(r.noFill, 1);
  EXPECT_EQ(r.line.color.rgb, u"000000");
  // Font sizes are kept in hundredths of a point: 1100 is 11 points, and the 10.5 set below
  // becomes 1050.
  EXPECT_EQ(r.textBody.defaultRun.size, 1100);

  struct Case {
    const char16_t* property;
    Variant value;
    HRESULT result;
  };
  // The order is part of the test, since all cases work on one record. The refused weights follow
  // the accepted 0.75, the refused sizes follow 10.5, and style 0 follows style 3, so the checks
  // afterwards show that the earlier values survived.
  const Case cases[] = {
      {u"LineColor", Long(255), S_OK},
      {u"FillColor", Long(0xFF0000), S_OK},
      {u"LineWeight", Variant(0.75), S_OK},
      {u"LineWeight", Variant(1584.5), DISP_E_EXCEPTION},
      {u"LineWeight", Variant(-0.1), DISP_E_EXCEPTION},
      {u"LineStyle", Long(36), S_OK},
      {u"ArrowTypeE", Long(161), S_OK},
      {u"ArrowTypeS", Long(4 + 16), S_OK},
      {u"FontPoint", Variant(10.5), S_OK},
      {u"FontPoint", Variant(0.5), DISP_E_EXCEPTION},
      {u"FontPoint", Variant(4000.5), DISP_E_EXCEPTION},
      {u"FontName", Str(u"IPAGothic"), S_OK},
      {u"FontColor", Long(0x00FF00), S_OK},
      {u"FontStyle", Long(3), S_OK},
      {u"FontStyle", Long(0), S_OK},
      {u"FontULine", Long(2), S_OK},
      {u"TextAnchor", Long(2), S_OK},
      {u"TextVertical", Long(5), S_OK},
      {u"TextAlign", Long(6), S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PutByName(drawing.Get(), c.property, c.value), c.result) << Narrow(c.property);
    if (c.result != S_OK) {
      EXPECT_EQ(ErrorNo(), errParam) << Narrow(c.property);
    }
  }
  // The record holds RRGGBB text while the property takes a Windows colour with red lowest, so 255
  // turns into FF0000 and the fill's 0xFF0000 into 0000FF.
  EXPECT_EQ(r.line.color.rgb, u"FF0000");
  EXPECT_EQ(r.fill.rgb, u"0000FF");
  // Nothing in the table switches the fill on by itself; giving a fill colour is what cleared the
  // flag from its reset value of 1.
  EXPECT_EQ(r.noFill, 0);
  // Widths are kept in EMU, 12700 to the point: 0.75 * 12700 = 9525.
  EXPECT_EQ(r.line.width, 9525) << "the refused weights changed nothing";
  EXPECT_EQ(r.line.dash, u"dash");
  EXPECT_EQ(r.line.compound, 2);
  EXPECT_EQ(r.line.noLine, 0);
  // The E property goes to the tail end and the S property to the head end, so the names in the
  // record run opposite to what one might expect of an arrow.
  EXPECT_EQ(r.line.tailType, u"triangle");
  EXPECT_EQ(r.line.tailWidth, u"lg");
  EXPECT_EQ(r.line.tailLength, u"lg");
  EXPECT_EQ(r.line.headType, u"oval");
  EXPECT_EQ(r.line.headWidth, u"med");
  EXPECT_EQ(r.line.headLength, u"sm");
  const TextRunRecord& run = r.textBody.defaultRun;
  EXPECT_EQ(run.size, 1050);
  EXPECT_EQ(run.latin.typeface, u"IPAGothic");
  // One FontName fills both typefaces, so Latin and Japanese characters in the same text use the
  // same font.
  EXPECT_EQ(run.eastAsian.typeface, u"IPAGothic");
  EXPECT_EQ(run.latin.pitchFamily, -1) << "not written: the typeface names the font";
  EXPECT_EQ(run.eastAsian.charset, -128);
  EXPECT_EQ(run.color.rgb, u"00FF00");
  EXPECT_EQ(run.bold, 1) << "a style of 0 clears nothing";
  EXPECT_EQ(run.italic, 1);
  EXPECT_EQ(run.underline, u"dbl");
  EXPECT_EQ(run.paragraphAlign, u"r");
  EXPECT_EQ(r.textBody.anchor, 2);
  EXPECT_EQ(r.textBody.vertical, 5);
  // Limits that are taken, values outside the tables that give no name.
  EXPECT_EQ(PutByName(drawing.Get(), u"LineWeight", Variant(1584.0)), S_OK);
  EXPECT_EQ(r.line.width, 1584 * 12700);
  EXPECT_EQ(PutByName(drawing.Get(), u"LineWeight", Variant(0.0)), S_OK);
  // A width of zero is a value of its own and is not the same as having no line, which is the
  // noLine flag set through LineStyle below.
  EXPECT_EQ(r.line.width, 0);
  EXPECT_EQ(PutByName(drawing.Get(), u"LineStyle", Long(9)), S_OK);
  EXPECT_EQ(r.line.dash, u"");
  EXPECT_EQ(PutByName(drawing.Get(), u"TextAlign", Long(99)), S_OK);
  EXPECT_EQ(run.paragraphAlign, u"");
  // No line keeps the dash and compound for a later visible style.
  EXPECT_EQ(PutByName(drawing.Get(), u"LineStyle", Long(36)), S_OK);
  EXPECT_EQ(PutByName(drawing.Get(), u"LineStyle", Long(0)), S_OK);
  EXPECT_EQ(r.line.noLine, 1);
  EXPECT_EQ(r.line.dash, u"dash");
  EXPECT_EQ(r.line.compound, 2);
  // Init makes it as new; the scale mode is the control's.
  EXPECT_EQ(CallByName(drawing.Get(), u"Init", {}), S_OK);
  // Both references still see the record here, because Init resets it in place. Init is also what
  // clears bold and italic, which a FontStyle of 0 did not.
  EXPECT_EQ(run.bold, 0);
  EXPECT_EQ(run.italic, 0);
  EXPECT_EQ(run.underline, u"");
  EXPECT_EQ(run.size, 1100);
  EXPECT_EQ(r.noFill, 1);
  EXPECT_EQ(r.line.color.rgb, u"000000");
}

// The drawing objects of the page's sheet as the engine reads them back.
class ShapeReader {
 public:
  // The engine returns 0 for success. The other methods don't look at the result, so a test must
  // check Opened() before it uses them.
  explicit ShapeReader(const std::string& path) { m_opened = m_engine->ReadBook(U16(path).c_str(), nullptr) == 0; }
  bool Opened() const { return m_opened; }
  INT Count() {
    INT count = 0, pos = 0;
    m_engine->GetShapeCnt(&count, &pos);
    return count;
  }
  ShapeDrawInfo Shape(INT i, ShapeCellPos* cells = nullptr) {
    ShapeDrawInfo info;
    ShapeCellPos where;
    // The engine needs somewhere to write the cell position, so a local takes it when the caller
    // doesn't want it.
    m_engine->GetShapeData(i, &info, cells ? cells : &where);
    return info;
  }
  TextRunInfo Run(INT i) {
    TextRunInfo run;
    m_engine->GetTextBoxData(i, 0, 0, &run);
    return run;
  }
  TextBoxInfo Box(INT i) {
    TextBoxInfo box;
    m_engine->GetTextBoxInfo(i, &box);
    return box;
  }

 private:
  // Attach takes over the reference the new object starts with; adding another would keep the
  // engine alive after the reader is gone.
  ComPtr<CXlsObject> m_engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  bool m_opened = false;
};

TEST_F(CellObjects, PicturesLinesShapesAndTextBoxesAsAScriptAddsThem) {
  const std::string picture = scratch.File("red.png");
  {
    // The inner block closes the stream, so the picture is complete on disk before AddImage opens
    // it. Binary mode keeps newline bytes in the PNG from being altered.
    std::ofstream out(picture, std::ios::binary);
    const std::string png = SolidPng(4, 4, 255, 0, 0);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  ComPtr<IDispatch> drawing = Sub(Cell(u"B2"), u"Drawing");
  const ShapeRecord& r = Drawing().Record();
  // A picture 10 mm from B's left edge (37 pixels), its height left out.
  ASSERT_EQ(CallByName(drawing.Get(), u"AddImage", {Str(U16(picture)), Variant(10.0), Missing(), Missing(), Missing(),
                                                    Variant(20.0)}),
            S_OK);
  EXPECT_EQ(r.from.col, 1);
  // The record counts columns from 0, so B is 1, and keeps offsets in EMU, 9525 to the pixel. The
  // reader further down gives the same offset as plain 37.
  EXPECT_EQ(r.from.colOffset, 37 * 9525);
  EXPECT_EQ(r.kind, kShapeKindPicture);
  // A negative or unreadable length is one not given.
  ASSERT_EQ(CallByName(Cell(u"B6:D6").Get(), u"Value", {}, DISPATCH_PROPERTYGET, Variant().Get()), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"LineColor", Long(255)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"LineWeight", Variant(0.75)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"LineStyle", Long(36)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"ArrowTypeE", Long(161)), S_OK);
  ASSERT_EQ(CallByName(drawing.Get(), u"AddLine", {Long(1), Variant(-5.0), Str(u"x")}), S_OK);
  // The picture had left a column offset of 37 pixels in the same record. Zero here shows that
  // each Add sets the position anew and that neither -5 nor "x" was used.
  EXPECT_EQ(r.from.colOffset, 0);
  EXPECT_EQ(r.from.rowOffset, 0);
  // Two shapes in a row without Init share line, fill and font; the scale
  // mode is read at each Add.
  ASSERT_EQ(PutByName(drawing.Get(), u"FillColor", Long(0xFF0000)), S_OK);
  // Called only to move the reference. The drawing object held since B2 adds its next shape
  // wherever the control now stands.
  Cell(u"F2");
  ASSERT_EQ(CallByName(drawing.Get(), u"AddShape", {Long(ParsePresetShape(u"roundRect"))}), S_OK);
  // Mode 3 is whole pixels. In the millimetres used until now, 7 would give 26 pixels instead of
  // 7.
  ASSERT_EQ(control->SetScaleMode(3), S_OK);
  Cell(u"F8");
  ASSERT_EQ(CallByName(drawing.Get(), u"AddShape", {Long(ParsePresetShape(u"ellipse")), Long(7)}), S_OK);
  EXPECT_EQ(r.from.colOffset, 7 * 9525) << "pixels now";
  // A text box with its font.
  ASSERT_EQ(CallByName(drawing.Get(), u"Init", {}), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"FontName", Str(u"IPAGothic")), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"FontPoint", Variant(10.5)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"FontStyle", Long(3)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"FontColor", Long(0x808000)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"TextAlign", Long(1)), S_OK);
  ASSERT_EQ(PutByName(drawing.Get(), u"TextAnchor", Long(2)), S_OK);
  Cell(u"B12");
  // Init did not reset the scale mode, so 200 and 36 are still pixels. Missing() keeps the places
  // of the arguments between the text and the size.
  ASSERT_EQ(CallByName(drawing.Get(), u"AddTextBox", {Long(ParsePresetShape(u"rect")), Str(u"請求書 No.1"), Missing(), Missing(), Missing(),
                                                      Missing(), Long(200), Long(36)}),
            S_OK);
  // A length past the bound is refused before the engine is asked; the
  // engine's own refusals reach the script as failures.
  EXPECT_EQ(CallByName(drawing.Get(), u"AddShape", {Long(5), Variant(1e12)}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errParam);
  EXPECT_EQ(CallByName(drawing.Get(), u"AddShape", {Long(2)}), DISP_E_EXCEPTION) << "a line type as a shape";
  EXPECT_EQ(ErrorNo(), errParam);
  EXPECT_EQ(CallByName(drawing.Get(), u"AddImage", {Str(u"")}), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorNo(), errParam);

  const std::string path = SavePage();
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  ShapeReader shapes(path);
  ASSERT_TRUE(shapes.Opened());
  // The five are the picture, the line, the two shapes and the text box, in the order they were
  // added. The indexes used below rely on that order.
  ASSERT_EQ(shapes.Count(), 5) << "no refused Add left an object";
  ShapeCellPos cells;
  const ShapeDrawInfo image = shapes.Shape(0, &cells);
  EXPECT_FALSE(image.picture.empty());
  EXPECT_EQ(cells.fromColOffset, 37);
  const ShapeDrawInfo line = shapes.Shape(1);
  EXPECT_EQ(line.geometry, 1);
  EXPECT_EQ(line.lineColor, 0x0000FF) << "red, as a Windows colour";
  EXPECT_EQ(line.lineWidth, 9525);
  EXPECT_EQ(line.dash, ParsePresetDash(u"dash"));
  EXPECT_EQ(line.compound, ParseCompoundLine(u"dbl") - 1) << "the read side counts from single, 0";
  EXPECT_EQ(line.endArrowType, ParseLineEndType(u"triangle"));
  // Both arrow sizes are "lg", the last of three steps and so index 2; one of them is multiplied
  // by 3, which gives 8.
  EXPECT_EQ(line.endArrowSize, 2 + 3 * 2);
  // The second shape was added without setting any colour or dash again, so equal values in both
  // show that the record carries over from one Add to the next.
  for (const INT i : {2, 3}) {
    const ShapeDrawInfo shape = shapes.Shape(i);
    EXPECT_EQ(shape.noFill, 0) << i;
    EXPECT_EQ(shape.fillColor, 0xFF0000) << i << ": blue, as a Windows colour";
    EXPECT_EQ(shape.lineColor, 0x0000FF) << i;
    EXPECT_EQ(shape.dash, ParsePresetDash(u"dash")) << i;
  }
  EXPECT_EQ(shapes.Shape(4).textFlag, 1);
  const TextRunInfo run = shapes.Run(4);
  EXPECT_EQ(run.text, u"請求書 No.1");
  EXPECT_EQ(run.fontName, u"IPAGothic");
  // The reader gives points, where the record held hundredths of a point.
  EXPECT_EQ(run.size, 10.5);
  EXPECT_EQ(run.style, 3);
  EXPECT_EQ(run.color, 0x808000);
  const TextBoxInfo box = shapes.Box(4);
  EXPECT_EQ(box.anchor, ParseTextAnchor(u"ctr"));
  EXPECT_EQ(box.alignment, ParseTextAlign(u"ctr"));
}

}  // namespace
}  // namespace cf::test
