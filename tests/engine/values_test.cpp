// Values through IXlsObject over real books: VARIANTs of every type, texts,
// formulas and template variables written, saved, checked by the package
// checker, openpyxl and LibreOffice, and read back through GetValue and the
// read side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/value_object.h"

namespace cf::test {
namespace {

// Writes values with PutValue, PutStr, PutFunc2 and PutValue2 and reads them back along two paths:
// GetValue at an address, and GetReadBin over the cells of a sheet. ValueAt and ReadSide turn both
// into texts that carry the type, so a number saved as text can't pass for a number. Writes go to
// the address last given to Cell on the current sheet, and ValueAt moves that address, so tests
// call Cell again before the next write. Saved files are looked at after CloseBook(1).
ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

// Sets the type alone. The caller fills the member that belongs to it, or leaves it for cases that
// need a type without a value.
Variant Of(VARTYPE vt) {
  Variant v;
  v->vt = vt;
  return v;
}
Variant I8(int64_t value) {
  Variant v = Of(VT_I8);
  v->llVal = value;
  return v;
}
Variant Text(std::u16string_view text) { return Variant(text); }

// What GetValue gives for the cell: "I4 5", "R8 2.5", "BSTR text", "NULL",
// or "error N".
std::string ValueAt(CXlsObject& engine, const std::u16string& cell) {
  // Moves the engine's address to this cell and leaves it there, so a write after ValueAt goes
  // here unless Cell is called again.
  if (const HRESULT hr = engine.Cell(cell.c_str(), 0, 0); hr != 0) return "error " + std::to_string(hr);
  Variant v;
  // The result is kept and added at the end, so a failed read shows both what was left in the
  // VARIANT and the code, as in "NULL error N".
  const HRESULT hr = engine.GetValue(v.Get());
  std::string out;
  switch (v->vt) {
    case VT_I4:
      out = "I4 " + std::to_string(v->lVal);
      break;
    case VT_R8: {
      char text[64];
      // Seventeen digits tell any two doubles apart, so a lost last bit shows. The price is that
      // 12.3456 prints as 12.345599999999999.
      std::snprintf(text, sizeof text, "R8 %.17g", v->dblVal);
      out = text;
      break;
    }
    case VT_BSTR:
      out = "BSTR " + U8(BstrView(v->bstrVal));
      break;
    case VT_NULL:
      out = "NULL";
      break;
    default:
      // An unexpected type comes out by its number, so a comparison fails with the type in its
      // message.
      out = "vt " + std::to_string(v->vt);
  }
  return hr == 0 ? out : out + " error " + std::to_string(hr);
}

// Every cell of the current sheet through the read side: "A1 type value"
// lines (1 text, 2 number, 3 integer as the read side numbers them; 0 no
// value yet).
std::string ReadSide(CXlsObject& engine) {
  std::string out;
  // The offset has no upper bound here; the loop ends when GetReadBin fails or reports a negative
  // remainder. The variables are declared inside it so that nothing from one cell can show up in
  // the line of the next.
  for (INT offset = 0;; ++offset) {
    INT x = 0, y = 0, xf = 0, type = 0, more = 0;
    double number = 0;
    LONG integer = 0;
    WCHAR text[256] = {};
    if (engine.GetReadBin(&x, &y, &xf, text, 256, &type, &number, &integer, offset, &more) != S_OK || more < 0)
      break;
    // A line longer than 299 bytes is cut by snprintf, so tests that use ReadSide need short
    // texts.
    char value[300];
    std::snprintf(value, sizeof value, "%s type %d int %ld num %.17g text %s\n", U8(CellText(x, y)).c_str(), type,
                  static_cast<long>(integer), number, U8(std::u16string_view(text)).c_str());
    out += value;
  }
  return out;
}

TEST(EngineValues, EveryKindOfValueIsSavedAndReadBackWithItsType) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("values.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 2, nullptr), 0);
  ASSERT_EQ(engine->Cell(u"B3", 0, 0), 0);
  ASSERT_EQ(engine->PutValue(*Variant(LONG{5}).Get()), 0);
  ASSERT_EQ(engine->Cell(u"B4", 0, 0), 0);
  // The leading apostrophe marks the rest as text and isn't stored: the cell holds "0123" with its
  // zero, and not the number 123.
  ASSERT_EQ(engine->PutValue(*Text(u"'0123").Get()), 0);
  ASSERT_EQ(engine->Cell(u"B5", 0, 0), 0);
  ASSERT_EQ(engine->PutValue(*Text(u"=SUM(B3)").Get()), 0);
  ASSERT_EQ(engine->Cell(u"B6", 0, 0), 0);
  // 2 to the power 40 is 1099511627776, too large for 32 bits. It is saved as a whole number but
  // read back as R8, because GetValue gives I4 for values that fit 32 bits.
  ASSERT_EQ(engine->PutValue(*I8(int64_t{1} << 40).Get()), 0);
  ASSERT_EQ(engine->Cell(u"B7", 0, 0), 0);
  // The line break does more than go into the text: it turns on wrapping for the cell, which the
  // openpyxl check below looks for.
  ASSERT_EQ(engine->PutValue(*Text(u"first line\nsecond line").Get()), 0);
  ASSERT_EQ(engine->SheetNo(1), 0);
  ASSERT_EQ(engine->Cell(u"A1", 0, 0), 0);
  ASSERT_EQ(engine->PutStr(u"on the second sheet"), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  // The 64-bit integer is written whole, not cut to 32 bits.
  EXPECT_NE(PartOf(path, "xl/worksheets/sheet1.xml").find("<v>1099511627776</v>"), std::string::npos);

  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  // No SheetNo is needed: after ReadBook the first sheet is current, although the second one was
  // when the book was saved.
  EXPECT_EQ(ValueAt(*engine.Get(), u"B3"), "I4 5");
  EXPECT_EQ(ValueAt(*engine.Get(), u"B4"), "BSTR 0123");
  EXPECT_EQ(ValueAt(*engine.Get(), u"B5"), "BSTR ");  // not calculated yet: no value
  EXPECT_EQ(ValueAt(*engine.Get(), u"B6"), "R8 1099511627776");
  EXPECT_EQ(ValueAt(*engine.Get(), u"B7"), "BSTR first line\nsecond line");
  EXPECT_EQ(ValueAt(*engine.Get(), u"C9"), "BSTR ");  // no such cell: an empty text
  // Only cells that were written appear, in row order. B5 has type 0 because its formula has no
  // answer in the file yet; GetValue shows the same state as an empty text.
  EXPECT_EQ(ReadSide(*engine.Get()),
            "B3 type 3 int 5 num 0 text \n"
            "B4 type 1 int 0 num 0 text 0123\n"
            "B5 type 0 int 0 num 0 text \n"  // a formula not calculated yet
            "B6 type 2 int 0 num 1099511627776 text \n"
            "B7 type 1 int 0 num 0 text first line\nsecond line\n");
  ASSERT_EQ(engine->SheetNo(1), 0);
  EXPECT_EQ(ValueAt(*engine.Get(), u"A1"), "BSTR on the second sheet");
  ASSERT_EQ(engine->CloseBook(0), 0);

  // openpyxl: the types, the formula and the wrapped multi-line text.
  EXPECT_EQ(OpenpyxlRun(path,
                          "for c in ('B3','B4','B5','B6','B7'):\n"
                          "    v=ws[c].value; print(c, type(v).__name__, repr(v))\n"
                          "a=ws['B7'].alignment; print(a.wrap_text, a.vertical)"),
            "B3 int 5\nB4 str '0123'\nB5 str '=SUM(B3)'\nB6 int 1099511627776\n"
            "B7 str 'first line\\nsecond line'\nTrue center\n");

  // LibreOffice recalculates the formula to the value it names.
  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(LibreOfficeSheets({path}, dir.Path(), sheets, &message), message);
  // Rows 1 and 2 are empty and column A is blank, hence the two bare commas and the comma in front
  // of each value. The fifth line is the formula, calculated here for the first time: SUM(B3) is
  // 5.
  EXPECT_EQ(sheets[path]["Sheet1"],
            ",\n,\n,5\n,0123\n,5\n,1099511627776\n,\"first line\nsecond line\"\n");
  EXPECT_EQ(sheets[path]["Sheet2"], "on the second sheet\n");
}

TEST(EngineValues, TextsReadBackAsTheyWereWrittenWhateverEscapesTheyAreStoredWith) {
  ScratchDir dir;
  const std::string path = dir.File("escapes.xlsx");
  auto engine = NewEngine();
  // A literal escape is stored with its underscore escaped, a control
  // character as an escape: both read back as they were written.
  const std::u16string texts[] = {u"code_x0041_", std::u16string(u"a\u0001b"), u"_x005F_", u"tab\tand_x00"};
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 1, nullptr), 0);
  // The texts go to A1 to A4 in the order of the array; the expected lines and the check below
  // count the same way.
  for (size_t i = 0; i < std::size(texts); ++i) {
    ASSERT_EQ(engine->Cell((u"A" + IntToString(static_cast<int32_t>(i) + 1)).c_str(), 0, 0), 0);
    ASSERT_EQ(engine->PutStr(texts[i].c_str()), 0);
  }
  // The literal is split after \x01 because a hex escape takes all the hex digits that follow, and
  // the b is one of them: unsplit, it would be read as the single character 0x1b.
  const std::string expected = "A1 type 1 int 0 num 0 text code_x0041_\n"
                               "A2 type 1 int 0 num 0 text a\x01"
                               "b\n"
                               "A3 type 1 int 0 num 0 text _x005F_\n"
                               "A4 type 1 int 0 num 0 text tab\tand_x00\n";
  // Runs twice on the same expectations, on the open book and on the file read back, so the
  // escapes must be invisible on both sides of the save.
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(ValueAt(*engine.Get(), u"A" + IntToString(static_cast<int32_t>(i) + 1)), "BSTR " + U8(texts[i]));
    EXPECT_EQ(ReadSide(*engine.Get()), expected);
  };
  check("before the save");
  ASSERT_EQ(engine->CloseBook(1), 0);
  const std::string strings = PartOf(path, "xl/sharedStrings.xml");
  // The underscore that opens something shaped like an escape is itself stored as _x005F_, so
  // code_x0041_ becomes code_x005F_x0041_ and isn't read back as "codeA". The same rule applied to
  // _x005F_ gives _x005F_x005F_.
  for (const char* stored : {"<t>code_x005F_x0041_</t>", "<t>a_x0001_b</t>", "<t>_x005F_x005F_</t>"})
    EXPECT_NE(strings.find(stored), std::string::npos) << strings;
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  check("read back");
  ASSERT_EQ(engine->CloseBook(0), 0);
}

// One VARIANT into B2 of a new book and what GetValue reads there.
struct VariantCase {
  const char* what;
  Variant value;
  HRESULT result;
  // What ValueAt must give afterwards, also for refused values, where it is the 99 put into the
  // cell beforehand.
  const char* read;
};

TEST(EngineValues, VariantsOfEveryTypeByTheirValue) {
  ScratchDir dir;
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(dir.File("types.xlsx")).c_str(), 2007, 1, nullptr), 0);

  // Gives a VARIANT of one type and lets the caller set the matching member, so each row below
  // shows the type and the member together.
  auto with = [](VARTYPE vt, auto set) {
    Variant v = Of(vt);
    set(*v.Get());
    return v;
  };
  DECIMAL decimal{};
  // The scale counts decimal places: 12345 with scale 2 and the negative sign is -123.45.
  decimal.scale = 2;
  decimal.sign = DECIMAL_NEG;
  decimal.Lo64 = 12345;
  Variant dec;
  SetVariantDecimal(*dec.Get(), decimal);
  // The by-reference row points at this variable and holds no copy, so it has to live until the
  // loop below is done.
  Variant referenced(2.5);
  Variant wide = Of(256);
  // The pointer leads to a literal, which outlives the cases; the cast is there because the member
  // isn't const.
  wide->byref = const_cast<char16_t*>(u"wide text");
  Variant nullWide = Of(256);
  auto five = ValueObject::Holding(*Variant(LONG{5}).Get());
  Variant object = Of(VT_DISPATCH);
  object->pdispVal = five.Get();
  five->AddRef();  // the Variant releases it

  std::vector<VariantCase> cases;
  cases.push_back({"I2", with(VT_I2, [](VARIANT& v) { v.iVal = -7; }), 0, "I4 -7"});
  // VARIANT_TRUE is -1, and it is the number that gets written, so a true comes back as -1 and not
  // as 1.
  cases.push_back({"BOOL true", with(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), 0, "I4 -1"});
  cases.push_back({"I1", with(VT_I1, [](VARIANT& v) { v.cVal = -3; }), 0, "I4 -3"});
  cases.push_back({"UI1", with(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), 0, "I4 200"});
  cases.push_back({"UI2", with(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), 0, "I4 65535"});
  cases.push_back({"INT", with(VT_INT, [](VARIANT& v) { v.lVal = INT32_MIN; }), 0, "I4 -2147483648"});
  // Above the 32-bit range: a 64-bit integer, never a negative number.
  cases.push_back({"UI4 max", with(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFFu; }), 0, "R8 4294967295"});
  cases.push_back({"UINT", with(VT_UINT, [](VARIANT& v) { v.ulVal = 0x80000000u; }), 0, "R8 2147483648"});
  cases.push_back({"UI4 small", with(VT_UI4, [](VARIANT& v) { v.ulVal = 12; }), 0, "I4 12"});
  // The value decides the type read back, not the type written: -42 fits 32 bits and comes back as
  // I4, while minus 2 to the power 40 comes back as R8.
  cases.push_back({"I8 small", I8(-42), 0, "I4 -42"});
  cases.push_back({"I8 large", I8(-(int64_t{1} << 40)), 0, "R8 -1099511627776"});
  // 2 to the power 63 is just past the signed 64-bit range, so it would turn negative if it were
  // taken as a signed number.
  cases.push_back({"UI8", with(VT_UI8, [](VARIANT& v) { v.ullVal = uint64_t{1} << 63; }), 0,
                   "R8 9.2233720368547758e+18"});
  cases.push_back({"DECIMAL", std::move(dec), 0, "R8 -123.45"});
  cases.push_back({"R4", with(VT_R4, [](VARIANT& v) { v.fltVal = 0.5f; }), 0, "R8 0.5"});
  cases.push_back({"DATE", with(VT_DATE, [](VARIANT& v) { v.dblVal = 45000.25; }), 0, "R8 45000.25"});
  // A currency counts ten-thousandths: 123456 is 12.3456, printed here with the 17 digits of
  // ValueAt.
  cases.push_back({"CY", with(VT_CY, [](VARIANT& v) { v.cyVal = 123456; }), 0, "R8 12.345599999999999"});
  // NULL overwrites the cell with an empty text, unlike EMPTY and ERROR further down, which also
  // succeed but leave the 99 in place.
  cases.push_back({"NULL", Of(VT_NULL), 0, "BSTR "});
  // A lone equals sign has no formula behind it, so it is written as plain text.
  cases.push_back({"one =", Text(u"="), 0, "BSTR ="});
  cases.push_back({"wide text", std::move(wide), 0, "BSTR wide text"});
  cases.push_back({"null wide text", std::move(nullWide), 0, "BSTR "});
  cases.push_back({"by reference", with(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = referenced.Get(); }),
                   0, "R8 2.5"});
  cases.push_back({"object", std::move(object), 0, "I4 5"});
  // Nothing to write: the cell keeps what it held.
  cases.push_back({"EMPTY", Of(VT_EMPTY), 0, "I4 99"});
  cases.push_back({"ERROR", Of(VT_ERROR), 0, "I4 99"});
  // No cell holds these.
  cases.push_back({"UNKNOWN", Of(VT_UNKNOWN), errParam, "I4 99"});
  cases.push_back({"array", Of(VT_ARRAY | VT_I4), errParam, "I4 99"});
  cases.push_back({"null reference", Of(VT_BYREF | VT_VARIANT), errParam, "I4 99"});

  for (VariantCase& c : cases) {
    // The 99 goes in before every case. It makes "nothing was written" visible, and it keeps the
    // value of one case from passing as the result of the next. Both writes use the one address
    // set here.
    ASSERT_EQ(engine->Cell(u"B2", 0, 0), 0);
    ASSERT_EQ(engine->PutValue(*Variant(LONG{99}).Get()), 0);
    EXPECT_EQ(engine->PutValue(*c.value.Get()), c.result) << c.what;
    EXPECT_EQ(ValueAt(*engine.Get(), u"B2"), c.read) << c.what;
  }
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineValues, ObjectsAndReferencesLeadToTheirValueWithinABound) {
  ScratchDir dir;
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(dir.File("objects.xlsx")).c_str(), 2007, 1, nullptr), 0);
  ASSERT_EQ(engine->Cell(u"C3", 0, 0), 0);

  // An object whose value is itself: refused after a bounded number of
  // reads, and every value read is given up again.
  auto itself = ValueObject::OfItself();
  Variant v = Of(VT_DISPATCH);
  v->pdispVal = itself.Get();
  // The test and the VARIANT each hold a reference and each give one up, so the counter goes up by
  // one for the VARIANT.
  itself->AddRef();
  EXPECT_EQ(engine->PutValue(*v.Get()), errParam);
  // More than one read shows that the object was followed into its own value; fewer than 100 shows
  // that following it comes to an end. The exact limit is left open.
  EXPECT_GT(itself->reads, 1);
  EXPECT_LT(itself->reads, 100);
  EXPECT_EQ(engine->PutValue2(*v.Get(), 0), errParam);

  // A reference to itself.
  Variant loop = Of(VT_BYREF | VT_VARIANT);
  // This cycle goes through a pointer and no object at all, so references need the bound as well
  // as objects do.
  loop->pvarVal = loop.Get();
  EXPECT_EQ(engine->PutValue(*loop.Get()), errParam);

  // An object whose value cannot be read: E_FAIL, and the last error stays.
  ASSERT_EQ(engine->Cell(u"**NOPE", 0, 0), 0);
  // This failure is provoked to leave errVarPoint as the last error. The check after the failing
  // object relies on it: had the E_FAIL been stored, the number would have changed.
  ASSERT_EQ(engine->PutValue(*Variant(LONG{1}).Get()), errVarPoint);
  ASSERT_EQ(engine->Cell(u"C3", 0, 0), 0);
  auto failing = ValueObject::Failing();
  Variant f = Of(VT_DISPATCH);
  f->pdispVal = failing.Get();
  failing->AddRef();
  EXPECT_EQ(engine->PutValue(*f.Get()), E_FAIL);
  INT stored = 0;
  engine->GetErrorNo(&stored);
  EXPECT_EQ(stored, errVarPoint);

  // An object holding a text that is a formula, read through a reference.
  auto formula = ValueObject::Holding(*Text(u"=1+2").Get());
  Variant o = Of(VT_DISPATCH);
  o->pdispVal = formula.Get();
  formula->AddRef();
  Variant ref = Of(VT_BYREF | VT_VARIANT);
  ref->pvarVal = o.Get();
  // The value lies three steps away: the reference leads to a VARIANT, that to an object, and the
  // object to the text "=1+2". The text is then treated as if given directly, so it becomes a
  // formula.
  EXPECT_EQ(engine->PutValue(*ref.Get()), 0);
  // The object is asked once; reading it again for the write would show here.
  EXPECT_EQ(formula->reads, 1);
  ASSERT_EQ(engine->CloseBook(1), 0);
  // The cell has a formula and no v element, since PutValue is given no answer to store with it.
  EXPECT_NE(PartOf(dir.File("objects.xlsx"), "xl/worksheets/sheet1.xml").find("<c r=\"C3\"><f>1+2</f></c>"),
            std::string::npos);
}

TEST(EngineValues, FormulasWithAndWithoutACachedAnswer) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("formulas.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 1, nullptr), 0);
  ASSERT_EQ(engine->Cell(u"A1", 0, 0), 0);
  ASSERT_EQ(engine->PutValue(*Variant(LONG{4}).Get()), 0);
  ASSERT_EQ(engine->Cell(u"A2", 0, 0), 0);
  // The second argument is the answer saved beside the formula, which readers can show without
  // calculating: A1 is 4, so 8.
  ASSERT_EQ(engine->PutFunc2(u"=A1*2", *Variant(8.0).Get()), 0);
  ASSERT_EQ(engine->Cell(u"A3", 0, 0), 0);
  ASSERT_EQ(engine->PutFunc2(u"=\"x\"&A1", *Text(u"x4").Get()), 0);
  ASSERT_EQ(engine->Cell(u"A4", 0, 0), 0);
  // An error value as the answer means none is stored; the formula is written alone.
  ASSERT_EQ(engine->PutFunc2(u"=A1+1", *Of(VT_ERROR).Get()), 0);
  // Both cells get the formula text as it stands. It isn't shifted for the second column, so B5
  // also refers to A1, and both calculate to 3.
  ASSERT_EQ(engine->Cell(u"A5:B5", 0, 0), 0);
  ASSERT_EQ(engine->PutFunc2(u"=A1-1", *I8(3).Get()), 0);  // an answer of no cached type

  // Too short, or none at all: nothing is written.
  ASSERT_EQ(engine->Cell(u"A6", 0, 0), 0);
  EXPECT_EQ(engine->PutFunc2(u"=", *Variant(LONG{1}).Get()), errFunction);
  EXPECT_EQ(engine->PutFunc2(nullptr, *Variant(LONG{1}).Get()), errFunction);
  // The two refused calls must leave A6 without a cell value, which reads as an empty text.
  EXPECT_EQ(ValueAt(*engine.Get(), u"A6"), "BSTR ");

  // The answers given with the formulas are what GetValue returns, in their own types, before
  // anything has calculated them.
  EXPECT_EQ(ValueAt(*engine.Get(), u"A2"), "R8 8");
  EXPECT_EQ(ValueAt(*engine.Get(), u"A3"), "BSTR x4");
  ASSERT_EQ(engine->CloseBook(1), 0);

  const std::string xml = PartOf(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<c r=\"A2\"><f>A1*2</f><v>8</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>\"x\"&amp;A1</f><v>x4</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"A4\"><f>A1+1</f></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"B5\"><f>A1-1</f></c>"), std::string::npos) << xml;
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(LibreOfficeSheets({path}, dir.Path(), sheets, &message), message);
  // Here the formulas saved without an answer get theirs: 4 + 1 is 5 for A4, and 4 - 1 is 3 for
  // both A5 and B5.
  EXPECT_EQ(sheets[path]["Sheet1"], "4,\n8,\nx4,\n5,\n3,3\n");
}

TEST(EngineValues, ErrorsOfTheValueMethods) {
  ScratchDir dir;
  auto engine = NewEngine();
  Variant five(LONG{5});
  // No book.
  EXPECT_EQ(engine->PutValue(*five.Get()), errNotOpen);
  EXPECT_EQ(engine->PutValue2(*five.Get(), 0), errNotOpen);
  EXPECT_EQ(engine->PutStr(u"x"), errNotOpen);
  EXPECT_EQ(engine->PutFunc2(u"=1", *five.Get()), errNotOpen);
  // Holds a text on purpose: a getter that fails must still clear what the caller's VARIANT held.
  Variant held(std::u16string_view(u"stale"));
  EXPECT_EQ(engine->GetValue(held.Get()), errNotOpen);
  EXPECT_EQ(held->vt, VT_NULL);  // the text it held is freed, not leaked

  ASSERT_EQ(engine->CreateBook(W(dir.File("errors.xlsx")).c_str(), 2007, 1, nullptr), 0);
  // A variable the sheet lacks.
  ASSERT_EQ(engine->Cell(u"**NOPE", 0, 0), 0);
  EXPECT_EQ(engine->PutValue(*five.Get()), errVarPoint);
  EXPECT_EQ(engine->PutStr(u"x"), errVarPoint);
  EXPECT_EQ(engine->PutValue2(*five.Get(), 0), errVarPoint);
  Variant out(std::u16string_view(u"stale"));
  EXPECT_EQ(engine->GetValue(out.Get()), errVarPoint);
  EXPECT_EQ(out->vt, VT_NULL);
  // A start left of column A.
  ASSERT_EQ(engine->Cell(u"A1", -1, 0), 0);
  // The offsets given to Cell count as well: A1 moved by -1 lies off the sheet. Cell itself
  // returned 0, and the read and the write report it.
  EXPECT_EQ(engine->GetValue(out.Get()), errLocate);
  EXPECT_EQ(engine->PutValue(*five.Get()), errLocate);
  // Beyond the last column.
  ASSERT_EQ(engine->Cell(u"XFD1", 1, 0), 0);
  EXPECT_EQ(engine->PutStr(u"x"), errLocate);
  EXPECT_EQ(engine->GetValue(nullptr), errParam);

  // Format indexes: -1 up to the last one; others refused before any write.
  INT xfCount = 0, formats = 0, fonts = 0;
  // The number of formats is read from the book and not written down here, so the limits below
  // stay right if a new book comes with more of them.
  ASSERT_EQ(engine->GetAttrCnt(&xfCount, &formats, &fonts), S_OK);
  ASSERT_GT(xfCount, 0);
  ASSERT_EQ(engine->Cell(u"D4", 0, 0), 0);
  // Indexes start at 0, so the count itself is the first one past the end.
  EXPECT_EQ(engine->PutValue2(*five.Get(), xfCount), errParam);
  EXPECT_EQ(engine->PutValue2(*five.Get(), -2), errParam);
  // D4 still has no value, so the index was checked before the cell was written.
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "BSTR ");
  EXPECT_EQ(engine->PutValue2(*five.Get(), xfCount - 1), 0);
  INT xf = -5;
  ASSERT_EQ(engine->GetAttrNo(&xf), 0);
  EXPECT_EQ(xf, xfCount - 1);
  // An index of -1 doesn't keep the format the cell has: D4 goes from the last format back to 0.
  EXPECT_EQ(engine->PutValue2(*Variant(2.5).Get(), -1), 0);
  ASSERT_EQ(engine->GetAttrNo(&xf), 0);
  EXPECT_EQ(xf, 0);
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "R8 2.5");
  // A number with no cell text.
  EXPECT_EQ(engine->PutValue(*Variant(std::numeric_limits<double>::infinity()).Get()), errWrite);
  // Infinity can't be written as a cell number, and the refusal must leave the old 2.5 untouched.
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "R8 2.5");
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineValues, TemplateVariablesInCellsAndATextBox) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string templ = dir.File("template.xlsx"), report = dir.File("report.xlsx");
  // "**TOTAL" in B2 and D4 and in a text box, "**NOTE" in a text box only.
  ASSERT_TRUE(WriteVariableBook(templ,
                                kVariableCellsB2D4,
                                {"**TOTAL", "**NOTE"}, TextBoxAnchorXml(2, {{"**TOTAL"}}) + TextBoxAnchorXml(3, {{"**NOTE"}})));
  auto engine = NewEngine();
  ASSERT_EQ(engine->OpenBook(W(report).c_str(), W(templ).c_str(), nullptr), 0);

  // One address stands for every place of the variable, so the single write below must reach B2,
  // D4 and the text box.
  ASSERT_EQ(engine->Cell(u"**TOTAL", 0, 0), 0);
  ASSERT_EQ(engine->PutValue(*Variant(LONG{3}).Get()), 0);
  EXPECT_EQ(ValueAt(*engine.Get(), u"B2"), "I4 3");
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "I4 3");
  TextRunInfo run;
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"3");
  // The first cell of a variable is the one GetValue reads.
  ASSERT_EQ(engine->Cell(u"**TOTAL", 0, 0), 0);
  Variant first;
  ASSERT_EQ(engine->GetValue(first.Get()), 0);
  ASSERT_EQ(first->vt, VT_I4);
  EXPECT_EQ(first->lVal, 3);

  // A list: the variable moved one column right, then B2.
  ASSERT_EQ(engine->Cell(u"**TOTAL_[1:0],B2", 0, 0), 0);
  ASSERT_EQ(engine->PutValue(*Variant(1.5).Get()), 0);
  EXPECT_EQ(ValueAt(*engine.Get(), u"C2"), "R8 1.5");
  EXPECT_EQ(ValueAt(*engine.Get(), u"E4"), "R8 1.5");
  EXPECT_EQ(ValueAt(*engine.Get(), u"B2"), "R8 1.5");
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "I4 3");

  // Text boxes show the value wherever the variable's cells went.
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"1.5");

  // PutValue2 passes text boxes over (a box still holding its variable
  // previews empty); a variable of text boxes only has no cell to read.
  ASSERT_EQ(engine->Cell(u"**NOTE", 0, 0), 0);
  // Passing the text box over isn't a failure: the call returns 0 although no cell was there to
  // write to.
  ASSERT_EQ(engine->PutValue2(*Text(u"not shown").Get(), 0), 0);
  ASSERT_EQ(engine->GetTextBoxData(1, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"");
  Variant none;
  // The variable is known but has no cell, hence errLocate; errVarPoint is for a name the sheet
  // lacks.
  EXPECT_EQ(engine->GetValue(none.Get()), errLocate);
  // PutStr does fill text boxes, and the variable can still be found after the PutValue2 that
  // skipped it.
  ASSERT_EQ(engine->PutStr(u"a note"), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({report}, true, &output)) << output;
  ASSERT_EQ(engine->ReadBook(W(report).c_str(), nullptr), 0);
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"1.5");
  ASSERT_EQ(engine->GetTextBoxData(1, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"a note");
  EXPECT_EQ(ValueAt(*engine.Get(), u"B2"), "R8 1.5");
  EXPECT_EQ(ValueAt(*engine.Get(), u"D4"), "I4 3");
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineValues, ATextOfSeveralLinesWrapsEveryCellOfARangeKeepingItsFormat) {
  ScratchDir dir;
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(dir.File("wrap.xlsx")).c_str(), 2007, 1, nullptr), 0);
  ASSERT_EQ(engine->Cell(u"B2:C3", 0, 0), 0);
  // Font and alignment are set first, so the wrapped format that the text brings along has
  // something to preserve.
  ASSERT_EQ(engine->PutFontPoint(14), 0);
  ASSERT_EQ(engine->PutPosHorz(22), 0);  // centred
  // The count is taken after the two format calls, so the difference measured below comes from the
  // text alone.
  INT before = 0, count = 0, formats = 0, fonts = 0;
  ASSERT_EQ(engine->GetAttrCnt(&before, &formats, &fonts), S_OK);
  ASSERT_EQ(engine->PutStr(u"a\nb"), 0);
  ASSERT_EQ(engine->GetAttrCnt(&count, &formats, &fonts), S_OK);
  EXPECT_EQ(count, before + 1);  // one new format for all four cells
  INT xf = 0;
  ASSERT_EQ(engine->GetAttrNo(&xf), 0);
  CellAttrInfo attr{};
  ASSERT_EQ(engine->GetAttr(xf, &attr), S_OK);
  // Reaches past the public interface into the book's model, because the test compares the stored
  // records themselves. The pointers belong to the open book, so they are used before CloseBook.
  CXlsxBookData* book = XlsObjectTestAccess::Sheet(*engine.Get())->GetBook();
  ASSERT_NE(book, nullptr);
  const CT_xf* format = book->GetXf(xf);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->m_record.alignment.wrapText, 1);
  // The 22 given to PutPosHorz is stored as 3, and it is still there after wrapping was added; so
  // is the font size of 14.
  EXPECT_EQ(format->m_record.alignment.horizontal, 3);
  const CT_font* font = book->GetFont(format->m_record.fontId);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->m_record.size, 14);
  // C3 is the corner opposite B2. Finding the same index there shows that the format is shared
  // across the range and not made once per cell.
  ASSERT_EQ(engine->Cell(u"C3", 0, 0), 0);
  INT other = 0;
  ASSERT_EQ(engine->GetAttrNo(&other), 0);
  EXPECT_EQ(other, xf);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

}  // namespace
}  // namespace cf::test
