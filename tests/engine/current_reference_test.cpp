// The engine's current reference: Cell and Pos set it, the read methods
// and the item walk resolve it against the current book.
#include <gtest/gtest.h>

#include "engine/reference_resolver.h"
#include "tests/engine/engine_fakes.h"

namespace cf::test {
namespace {

// Checks what the engine keeps as its reference and what the readers make of it. Cell stores a
// text, with the offset as a suffix, and Pos writes one from numbers; addresses and variables are
// looked up when a read method or the item walk needs them, so many mistakes come to light only
// then. The fixture puts variables at known places and creates a book, so each test starts with
// one open. The free function Walk records the visits of both kinds in one list, which lets tests
// compare their order.
struct ResolverFixture : EngineFixture {
  ResolverFixture() {
    FakeBookLog& log = books.log;
    log = NamedBook();
    // Columns and rows count from 0, and the order of entries with one name matters:
    // GetVarNamePos(…, 1) gives A5 and entry 2 is the text box.
    log.sheets[0].variables = {
        {u"**Name", {1, 1, true}},      // B2
        {u"**Name", {0, 4, true}},      // A5
        {u"**Name", {-1, -1, false}},   // a text box
        {u"**Title", {-1, -1, false}},  // only a text box
        {u"**TOTAL", {2, 9, true}},     // C10
    };
    EXPECT_EQ(engine->CreateBook(u"", 2007, 1, nullptr), 0);
  }
  RECT Nth(INT n, HRESULT expected = S_OK) {
    // No test expects -9, so a call that writes nothing cannot pass for a right answer.
    RECT rc{-9, -9, -9, -9};
    EXPECT_EQ(engine->GetNthRange(n, &rc), expected) << n;
    return rc;
  }
  // Reads the number the engine has stored, which can differ from what a method returned: some
  // failures are returned only.
  INT Error() {
    INT stored = 0;
    engine->GetErrorNo(&stored);
    return stored;
  }
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(EngineReference, CellSetsTheTextWithItsOffset) {
  ResolverFixture f;
  // B3 is column 1, row 2, and the offset of 2 and 1 moves it to 3, 3. The suffix has the same
  // order, columns before rows.
  ASSERT_EQ(f->Cell(u"B3", 2, 1), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"B3_[2:1]");
  INT x = -1, y = -1;
  EXPECT_EQ(f->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 3);
  ASSERT_EQ(f->Cell(u"B3", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"B3");
  ASSERT_EQ(f->Cell(nullptr, 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"");
  EXPECT_EQ(f->GetCurrentPos(&x, &y), errLocate);
}

TEST(EngineReference, ATextLongerThanAReferenceIsRefusedAndLeavesNone) {
  ResolverFixture f;
  std::u16string longest;
  while (longest.size() + 3 <= kMaxReferenceLength) longest += u"A1,";
  // Fills up to the exact limit with at most two digits. What the last item then says doesn't
  // matter, as only item 0 is read.
  longest.resize(kMaxReferenceLength, u'1');
  ASSERT_EQ(f->Cell(longest.c_str(), 0, 0), S_OK);
  EXPECT_TRUE(Same(f.Nth(0), RECT{0, 0, -1, -1}));

  const std::u16string tooLong(kMaxReferenceLength + 1, u'A');
  // The valid reference set before is not kept: a refused Cell leaves the engine without one, and
  // the reads below fail.
  EXPECT_EQ(f->Cell(tooLong.c_str(), 0, 0), errParam);
  EXPECT_EQ(f.Error(), errParam);
  EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"");
  INT x = 0, y = 0;
  EXPECT_EQ(f->GetCurrentPos(&x, &y), errLocate);
  int visits = 0;
  EXPECT_EQ(XlsObjectTestAccess::Walk(
                *f, [&](int32_t, int32_t, int32_t, int32_t) { return ++visits, 0; }, nullptr),
            errLocate);
  EXPECT_EQ(visits, 0);

  // The offset counts towards the length.
  const std::u16string almost(kMaxReferenceLength - 3, u'A');
  // The suffix _[1:1] has six characters, so a text three below the limit ends three above it.
  EXPECT_EQ(f->Cell(almost.c_str(), 1, 1), errParam);
}

TEST(EngineReference, PosWritesA1Texts) {
  ResolverFixture f;
  // An end column of -1 means a single cell, and the end row is then ignored: {0, 0, -1, 9} gives
  // A1. Column 702 is the first with three letters, since A to ZZ use up 26 + 676 = 702 names.
  const struct {
    INT sx, sy, ex, ey;
    const char16_t* text;
  } cases[] = {
      {0, 0, -1, 0, u"A1"},
      {0, 0, 2, 4, u"A1:C5"},
      {702, 0, -1, 0, u"AAA1"},
      {0, 0, -1, 9, u"A1"},
      {16383, 1048575, -1, -1, u"XFD1048576"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(f->Pos(c.sx, c.sy, c.ex, c.ey), S_OK);
    EXPECT_EQ(XlsObjectTestAccess::Reference(*f), c.text);
  }
  // Positions off the sheet leave no reference.
  for (auto [sx, sy, ex, ey] : {std::tuple{-1, 0, -1, 0}, std::tuple{0, -1, -1, 0}, std::tuple{16384, 0, -1, 0},
                                std::tuple{0, 1048576, -1, 0}, std::tuple{0, 0, 2, -1}, std::tuple{0, 0, -5, 3}}) {
    // 16384 and 1048576 are one past the last column and row. An end row of -1 is refused when an
    // end column is given.
    EXPECT_EQ(f->Pos(sx, sy, ex, ey), errLocate);
    EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"");
  }
}

TEST(EngineReference, GetCurrentPosOfVariables) {
  ResolverFixture f;
  // Clears the stored number, so the last check can show that none of the failures in this test
  // was stored.
  f->PutErrorNo(0);
  INT x = -1, y = -1;
  ASSERT_EQ(f->Cell(u"**name", 0, 0), S_OK);  // names compare without ASCII case
  EXPECT_EQ(f->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  // The first cell of the name counts: B2 is 1, 1, and the offset makes it 2, 3.
  ASSERT_EQ(f->Cell(u"**Name", 1, 2), S_OK);
  EXPECT_EQ(f->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);

  // Only a text box: S_OK, nothing written.
  ASSERT_EQ(f->Cell(u"**Title", 0, 0), S_OK);
  x = y = 42;
  EXPECT_EQ(f->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 42);
  EXPECT_EQ(y, 42);

  // Missing: 217, not stored; moved off the sheet: 32.
  ASSERT_EQ(f->Cell(u"**NOPE", 0, 0), S_OK);
  EXPECT_EQ(f->GetCurrentPos(&x, &y), errNotVariable);
  ASSERT_EQ(f->Cell(u"**Name", -5, 0), S_OK);
  EXPECT_EQ(f->GetCurrentPos(&x, &y), errLocate);
  ASSERT_EQ(f->Cell(u"B3", -5, 0), S_OK);
  EXPECT_EQ(f->GetCurrentPos(&x, &y), errLocate);
  EXPECT_EQ(f.Error(), 0);
}

TEST(EngineReference, GetNthRangeWalksTheList) {
  ResolverFixture f;
  // Corners come out sorted, so C3:b2 is 1, 1 to 2, 2. A single cell or a variable leaves the end
  // at -1, but the defined name gives its end even for one cell: 3, 4 to 3, 4.
  ASSERT_EQ(f->Cell(u"A1,C3:b2,**TOTAL,Total", 0, 0), S_OK);
  EXPECT_TRUE(Same(f.Nth(0), RECT{0, 0, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(1), RECT{1, 1, 2, 2}));
  EXPECT_TRUE(Same(f.Nth(2), RECT{2, 9, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(3), RECT{3, 4, 3, 4}));
  // An index outside the list returns 1, which is S_FALSE and no error. A loop over the items has
  // to compare with S_OK, since SUCCEEDED would be true here as well.
  f.Nth(4, 1);
  f.Nth(-1, 1);
  ASSERT_EQ(f->Cell(u"**TOTAL_[1:0],B2", 0, 0), S_OK);
  // The suffix moved C10 to D10, while B2 behind it stays where it was.
  EXPECT_TRUE(Same(f.Nth(0), RECT{3, 9, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(1), RECT{1, 1, -1, -1}));
  ASSERT_EQ(f->Cell(u"A1,XFE2,**NOPE", 0, 0), S_OK);
  f.Nth(1, errLocate);
  f.Nth(2, errNotVariable);
  EXPECT_EQ(f->GetNthRange(0, nullptr), errParam);
}

TEST(EngineReference, WithoutASheetVariablesCannotBeLookedUp) {
  // The plain fixture creates no book. Cell works even so, because it only stores the text.
  EngineFixture e;
  RECT rc;
  EXPECT_EQ(e->GetNthRange(0, &rc), errSheetNo);
  ASSERT_EQ(e->Cell(u"**Name", 0, 0), S_OK);
  INT x, y;
  EXPECT_EQ(e->GetCurrentPos(&x, &y), errNotOpen);
  LONG found = 0;
  EXPECT_EQ(e->VarCheck(nullptr, &found), errNotOpen);
}

TEST(EngineReference, CellToPosGivesTheRawRange) {
  ResolverFixture f;
  RECT rc;
  EXPECT_EQ(f->CellToPos(u"D7:B3,A1", &rc), S_OK);
  EXPECT_TRUE(Same(rc, RECT{1, 2, 3, 6}));
  EXPECT_EQ(f->CellToPos(u"B3", &rc), S_OK);
  EXPECT_TRUE(Same(rc, RECT{1, 2, -1, -1}));
  // Text that holds no address is not an error here: the result is S_OK with -1 in all four
  // fields, so callers must look at the rectangle.
  for (const char16_t* none : {u"**Name", u"XFE2", u"", static_cast<const char16_t*>(nullptr)}) {
    EXPECT_EQ(f->CellToPos(none, &rc), S_OK);
    EXPECT_TRUE(Same(rc, RECT{-1, -1, -1, -1}));
  }
}

TEST(EngineReference, VariableQueries) {
  ResolverFixture f;
  Bstr name(u"**NAME");
  LONG found = 0;
  EXPECT_EQ(f->VarCheck(name.Get(), &found), S_OK);
  // Found is -1, the value of VARIANT_TRUE, so compare with 0 and not with 1.
  EXPECT_EQ(found, -1);
  Bstr missing(u"**Missing");
  EXPECT_EQ(f->VarCheck(missing.Get(), &found), S_OK);
  EXPECT_EQ(found, 0);

  INT cx = 0, cy = 0;
  EXPECT_EQ(f->GetVarNamePos(name.Get(), &cx, &cy, 1), S_OK);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 4);
  EXPECT_EQ(f->GetVarNamePos(name.Get(), &cx, &cy, 2), S_OK);  // the text box
  EXPECT_EQ(cx, -1);
  EXPECT_EQ(cy, -1);
  for (INT bad : {3, -1}) {
    cx = cy = 0;
    // Three entries make 0 to 2 the valid indexes. The outputs are -1 here and for the text box
    // above, so only the result tells the two apart.
    EXPECT_EQ(f->GetVarNamePos(name.Get(), &cx, &cy, bad), errVarPoint);
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, -1);
  }
  EXPECT_EQ(f->GetVarNamePos(missing.Get(), &cx, &cy, 0), errVarPoint);
}

TEST(EngineReference, GetNamePosFindsNamesOfTheSheet) {
  ResolverFixture f;
  INT cx = 0, cy = 0;
  Bstr total(u"Total");
  EXPECT_EQ(f->GetNamePos(total.Get(), &cx, &cy), S_OK);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 4);
  // A name that isn't found gives S_OK with -1, -1. B3 is treated as a name as well and not
  // resolved as an address.
  for (const char16_t* other : {u"Elsewhere", u"Nope", u"B3"}) {
    Bstr name(other);
    EXPECT_EQ(f->GetNamePos(name.Get(), &cx, &cy), S_OK);
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, -1);
  }
}

// ---------------------------------------------------------------- the item walk

struct Visit {
  bool range;
  // One set of fields serves both kinds of visit, so ranges and variables can stand in one list
  // and be compared in order.
  int32_t a, b, c, d;  // corners, or entry, column, row, isCell
  bool operator==(const Visit&) const = default;
};

std::vector<Visit> Walk(CXlsObject& engine, int* result, int missing = errVarPoint) {
  std::vector<Visit> visits;
  *result = XlsObjectTestAccess::Walk(
      engine,
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        visits.push_back({true, sx, sy, ex, ey});
        // Zero lets the walk go on; another number would end it and become its result.
        return 0;
      },
      [&](const CXlsObject::VariableTarget& t) {
        visits.push_back({false, t.entry, t.column, t.row, t.isCell});
        return 0;
      },
      missing);
  return visits;
}

TEST(EngineReference, TheWalkVisitsEveryItemInOrder) {
  ResolverFixture f;
  // D7:B3 is 1, 2 to 3, 6, and the suffix further on moves it to 2, 3 to 4, 7. C3 stands after the
  // suffix and stays at 2, 2. The text box is visited too, at -1, -1 without the offset.
  ASSERT_EQ(f->Cell(u"D7:B3,**Name_[1:1],C3", 0, 0), S_OK);
  int result = -1;
  const std::vector<Visit> visits = Walk(*f, &result);
  EXPECT_EQ(result, 0);
  // The suffix of the variable is searched from each item on: the first
  // item takes it too.
  const std::vector<Visit> expected = {
      {true, 2, 3, 4, 7}, {false, 0, 2, 2, 1}, {false, 1, 1, 5, 1}, {false, 2, -1, -1, 0}, {true, 2, 2, 2, 2},
  };
  EXPECT_EQ(visits, expected);
}

TEST(EngineReference, TheFirstFailureEndsTheWalk) {
  ResolverFixture f;
  // In A1,B3_[0:-3] the first item takes the suffix as well, which puts A1 at row -3 and fails
  // before any visit. An empty item counts as a bad address: A1, fails after one visit and ,A1
  // before the first.
  const struct {
    const char16_t* text;
    int result;
    size_t visits;
  } cases[] = {
      {u"A1,XFE2,C3", errLocate, 1},
      {u"A1,**NOPE,C3", errVarPoint, 1},
      {u"**Name_[-1:0],C3", errLocate, 1},
      {u"A1,B3_[0:-3]", errLocate, 0},
      {u"A1,", errLocate, 1},
      {u",A1", errLocate, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    ASSERT_EQ(f->Cell(c.text, 0, 0), S_OK);
    int result = -1;
    EXPECT_EQ(Walk(*f, &result).size(), c.visits);
    EXPECT_EQ(result, c.result);
  }
  // A method may name its own number for a missing variable.
  ASSERT_EQ(f->Cell(u"**NOPE", 0, 0), S_OK);
  int result = -1;
  Walk(*f, &result, errSheetNo);
  EXPECT_EQ(result, errSheetNo);
  // A visitor's failure ends it as well.
  ASSERT_EQ(f->Cell(u"A1,B2", 0, 0), S_OK);
  int calls = 0;
  // The visitor counts the call and then returns errWrite, so the count of 1 shows that B2 was
  // never reached.
  EXPECT_EQ(XlsObjectTestAccess::Walk(
                *f, [&](int32_t, int32_t, int32_t, int32_t) { return ++calls, errWrite; }, nullptr),
            errWrite);
  EXPECT_EQ(calls, 1);
}

TEST(EngineReference, TheCurrentRangeFillsTheEndAndTakesVariablesAtTheirFirstCell) {
  ResolverFixture f;
  RECT rc;
  ASSERT_EQ(f->Cell(u"B3", 0, 0), S_OK);
  // Unlike GetNthRange, this fills the end of a single cell with its start: 1, 2, 1, 2 and not -1.
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{1, 2, 1, 2}));
  ASSERT_EQ(f->Cell(u"C2:A2", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{0, 1, 2, 1}));
  ASSERT_EQ(f->Cell(u"**Name", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{1, 1, 1, 1}));
  ASSERT_EQ(f->Cell(u"**Title", 0, 0), S_OK);
  // A variable with only a text box has no cell to give, so this fails where GetCurrentPos
  // returned S_OK and wrote nothing.
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errLocate);
  ASSERT_EQ(f->Cell(u"**NOPE", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errNotVariable);
  ASSERT_EQ(f->Cell(u"XFE2", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errLocate);
}

}  // namespace
}  // namespace cf::test
