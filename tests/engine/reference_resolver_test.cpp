// The reference resolver: A1 items, lists, offsets, variables and defined
// names, the texts it refuses, and the engine methods over the current
// reference.
#include "engine/reference_resolver.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fakes.h"

namespace cf::test {
namespace {

using Kind = ResolvedRef::Kind;

// Two sheets (sheetIds 1 and 5); names local to either or of the book.
FakeBookLog NamedBook() {
  FakeBookLog log;
  log.sheets = {FakeSheet{1, {}}, FakeSheet{5, {}}};
  log.names = {
      {u"Total", -1, {1, 3, 4, -1, -1}},      // D5 on the first sheet
      {u"Area", -1, {1, 1, 1, 2, 3}},         // B2:C4
      {u"Area", 1, {5, 7, 7, 7, 7}},          // local to the second sheet: H8
      {u"Local", 0, {1, 0, 9, -1, -1}},       // local to the first sheet: A10
      {u"Elsewhere", -1, {5, 0, 0, -1, -1}},  // on the second sheet
      {u"Rows", -1, {1, -1, 0, -1, 2}},       // $1:$3, no cell
      {u"合計", -1, {1, 2, 2, -1, -1}},       // C3
      {u"XFE1", -1, {1, 6, 6, -1, -1}},       // a name that looks like a cell past XFD
      {u"Edge", -1, {1, 16383, 1048575, -1, -1}},
  };
  return log;
}

struct ItemCase {
  const char16_t* text;
  Kind kind;
  int32_t sc, sr, ec, er;
  bool hasEnd;
};

TEST(ReferenceResolver, ItemsResolveToRangesOnTheSheet) {
  FakeBookLog log = NamedBook();
  FakeBook book(log);
  const ItemCase cases[] = {
      {u"B3", Kind::kRange, 1, 2, 1, 2, false},
      {u"b3:D7", Kind::kRange, 1, 2, 3, 6, true},
      {u"$B$3", Kind::kRange, 1, 2, 1, 2, false},
      {u"D7:B3", Kind::kRange, 1, 2, 3, 6, true},  // corners put in order
      {u"B7:D3", Kind::kRange, 1, 2, 3, 6, true},
      {u"A1", Kind::kRange, 0, 0, 0, 0, false},
      {u"XFD1048576", Kind::kRange, 16383, 1048575, 16383, 1048575, false},
      {u"B3_[2:1]", Kind::kRange, 3, 3, 3, 3, false},  // D4
      {u"B3_[-1:-2]", Kind::kRange, 0, 0, 0, 0, false},
      {u"B3_[2:1", Kind::kRange, 3, 2, 3, 2, false},  // no "]": dy 0
      {u"B3_[2]", Kind::kRange, 1, 2, 1, 2, false},   // no ":": no offset
      {u"A1:B2_[1:1]", Kind::kRange, 1, 1, 2, 2, true},
      {u"Total", Kind::kRange, 3, 4, 3, 4, true},
      {u"total", Kind::kRange, 3, 4, 3, 4, true},
      {u"Total_[1:1]", Kind::kRange, 4, 5, 4, 5, true},  // a name's offset takes nothing off
      {u"Area", Kind::kRange, 1, 1, 2, 3, true},
      {u"Local", Kind::kRange, 0, 9, 0, 9, true},
      {u"合計", Kind::kRange, 2, 2, 2, 2, true},
      {u"XFE1", Kind::kRange, 6, 6, 6, 6, true},
      {u"Edge", Kind::kRange, 16383, 1048575, 16383, 1048575, true},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const ResolvedRef r = ResolveRefItem(c.text, 0, u"**", &book, 0);
    ASSERT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.startCol, c.sc);
    EXPECT_EQ(r.startRow, c.sr);
    EXPECT_EQ(r.endCol, c.ec);
    EXPECT_EQ(r.endRow, c.er);
    EXPECT_EQ(r.hasEnd, c.hasEnd);
    EXPECT_EQ(r.next, std::u16string_view::npos);
  }
}

TEST(ReferenceResolver, TextsWithoutCellsOnTheSheetAreRefused) {
  FakeBookLog log = NamedBook();
  FakeBook book(log);
  for (const char16_t* text : {
           u"XFE2",           // past XFD, and no such name
           u"A1:XFE1",        // an end off the sheet
           u"5",              // a bare row
           u"C",              // a bare column
           u"A0",             // row 0
           u"A1048577",       // past the last row
           u"A1:ZZZZZZZZZ1",  // a second corner far past XFD
           u"A1:B99999999999999",
           u"A1B2",  // not a reference
           u"A-1",
           u"A1:",
           u":B2",
           u"A1:5",
           u" B3",
           u"B3 ",
           u"",
           u"B3_[-5:0]",  // moved before column A
           u"B3_[0:-3]",
           u"XFD1_[1:0]",  // moved past XFD
           u"A1_[99999999999:0]",
           u"A1_[-99999999999:0]",
           u"Edge_[0:1]",
           u"Elsewhere",  // a name on another sheet
           u"Rows",       // a name without a cell
           u"Nope",
       }) {
    const ResolvedRef r = ResolveRefItem(text, 0, u"**", &book, 0);
    EXPECT_EQ(r.kind, Kind::kInvalid) << U8(text);
  }
  // Without a book no name resolves.
  EXPECT_EQ(ResolveRefItem(u"Total", 0, u"**", nullptr, 0).kind, Kind::kInvalid);
}

TEST(ReferenceResolver, NamesLocalToTheSheetComeFirst) {
  FakeBookLog log = NamedBook();
  FakeBook book(log);
  // On the second sheet "Area" is its own H8; "Total" (first sheet) does not count.
  ResolvedRef r = ResolveRefItem(u"Area", 0, u"**", &book, 1);
  ASSERT_EQ(r.kind, Kind::kRange);
  EXPECT_EQ(r.startCol, 7);
  EXPECT_EQ(r.startRow, 7);
  EXPECT_EQ(ResolveRefItem(u"Total", 0, u"**", &book, 1).kind, Kind::kInvalid);
  EXPECT_EQ(ResolveRefItem(u"Elsewhere", 0, u"**", &book, 1).kind, Kind::kRange);
  // A name local to another sheet is passed over for the book's name.
  r = ResolveRefItem(u"Area", 0, u"**", &book, 0);
  EXPECT_EQ(r.startCol, 1);
  EXPECT_EQ(r.startRow, 1);
}

TEST(ReferenceResolver, ListsAndVariables) {
  FakeBookLog log = NamedBook();
  FakeBook book(log);
  const std::u16string list = u"A1,C3";
  ResolvedRef r = ResolveRefItem(list, 0, u"**", &book, 0);
  EXPECT_EQ(r.startCol, 0);
  ASSERT_EQ(r.next, 3u);
  r = ResolveRefItem(list, r.next, u"**", &book, 0);
  EXPECT_EQ(r.startCol, 2);
  EXPECT_EQ(r.startRow, 2);
  EXPECT_EQ(r.next, std::u16string_view::npos);

  // A suffix after the last item moves the items before it too.
  r = ResolveRefItem(u"A1,B2_[1:1]", 0, u"**", &book, 0);
  EXPECT_EQ(r.startCol, 1);
  EXPECT_EQ(r.startRow, 1);

  // A variable name ends at its offset or at the comma, whichever comes first.
  const std::u16string withOffset = u"**TOTAL_[1:0],B2";
  r = ResolveRefItem(withOffset, 0, u"**", &book, 0);
  ASSERT_EQ(r.kind, Kind::kVariable);
  EXPECT_EQ(r.name, u"**TOTAL");
  EXPECT_EQ(r.dx, 1);
  EXPECT_EQ(r.dy, 0);
  r = ResolveRefItem(withOffset, r.next, u"**", &book, 0);
  ASSERT_EQ(r.kind, Kind::kRange);
  EXPECT_EQ(r.startCol, 1);
  EXPECT_EQ(r.startRow, 1);
  EXPECT_EQ(r.dx, 0);

  r = ResolveRefItem(u"**NAME,B2", 0, u"**", &book, 0);
  EXPECT_EQ(r.name, u"**NAME");
  r = ResolveRefItem(u"Total_[1:0],B2", 0, u"**", &book, 0);
  EXPECT_EQ(r.kind, Kind::kRange);
  EXPECT_EQ(r.startCol, 4);
  // The keyword is compared exactly.
  EXPECT_EQ(ResolveRefItem(u"*NAME", 0, u"**", &book, 0).kind, Kind::kInvalid);
  EXPECT_EQ(ResolveRefItem(u"##NAME", 0, u"##", &book, 0).kind, Kind::kVariable);
}

TEST(ReferenceResolver, OffsetSuffix) {
  const struct {
    const char16_t* text;
    int32_t dx, dy;
  } cases[] = {
      {u"B3", 0, 0},
      {u"B3_[2:1]", 2, 1},
      {u"B3_[-2:+3]", -2, 3},
      {u"B3_[2:1", 2, 0},
      {u"B3_[2]", 0, 0},
      {u"_[:]", 0, 0},
      {u"B3_[99999999999999999999:-99999999999999999999]", 2147483647, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    int32_t dx = 7, dy = 7;
    ParseRefOffset(c.text, dx, dy);
    EXPECT_EQ(dx, c.dx) << U8(c.text);
    EXPECT_EQ(dy, c.dy) << U8(c.text);
  }
}

// ---------------------------------------------------------------- the engine's methods

// An engine with one book of two sheets; the first has variables.
struct ResolverFixture : EngineFixture {
  ResolverFixture() {
    FakeBookLog& log = books.log;
    log = NamedBook();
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
    RECT rc{-9, -9, -9, -9};
    EXPECT_EQ(engine->GetNthRange(n, &rc), expected) << n;
    return rc;
  }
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
  longest.resize(kMaxReferenceLength, u'1');
  ASSERT_EQ(f->Cell(longest.c_str(), 0, 0), S_OK);
  EXPECT_TRUE(Same(f.Nth(0), RECT{0, 0, -1, -1}));

  const std::u16string tooLong(kMaxReferenceLength + 1, u'A');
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
  EXPECT_EQ(f->Cell(almost.c_str(), 1, 1), errParam);
}

TEST(EngineReference, PosWritesA1Texts) {
  ResolverFixture f;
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
    EXPECT_EQ(f->Pos(sx, sy, ex, ey), errLocate);
    EXPECT_EQ(XlsObjectTestAccess::Reference(*f), u"");
  }
}

TEST(EngineReference, GetCurrentPosOfVariables) {
  ResolverFixture f;
  f->PutErrorNo(0);
  INT x = -1, y = -1;
  ASSERT_EQ(f->Cell(u"**name", 0, 0), S_OK);  // names compare without ASCII case
  EXPECT_EQ(f->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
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
  ASSERT_EQ(f->Cell(u"A1,C3:b2,**TOTAL,Total", 0, 0), S_OK);
  EXPECT_TRUE(Same(f.Nth(0), RECT{0, 0, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(1), RECT{1, 1, 2, 2}));
  EXPECT_TRUE(Same(f.Nth(2), RECT{2, 9, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(3), RECT{3, 4, 3, 4}));
  f.Nth(4, 1);
  f.Nth(-1, 1);
  ASSERT_EQ(f->Cell(u"**TOTAL_[1:0],B2", 0, 0), S_OK);
  EXPECT_TRUE(Same(f.Nth(0), RECT{3, 9, -1, -1}));
  EXPECT_TRUE(Same(f.Nth(1), RECT{1, 1, -1, -1}));
  ASSERT_EQ(f->Cell(u"A1,XFE2,**NOPE", 0, 0), S_OK);
  f.Nth(1, errLocate);
  f.Nth(2, errNotVariable);
  EXPECT_EQ(f->GetNthRange(0, nullptr), errParam);
}

TEST(EngineReference, WithoutASheetVariablesCannotBeLookedUp) {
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
  int32_t a, b, c, d;  // corners, or entry, column, row, isCell
  bool operator==(const Visit&) const = default;
};

std::vector<Visit> Walk(CXlsObject& engine, int* result, int missing = errVarPoint) {
  std::vector<Visit> visits;
  *result = XlsObjectTestAccess::Walk(
      engine,
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        visits.push_back({true, sx, sy, ex, ey});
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
  EXPECT_EQ(XlsObjectTestAccess::Walk(
                *f, [&](int32_t, int32_t, int32_t, int32_t) { return ++calls, errWrite; }, nullptr),
            errWrite);
  EXPECT_EQ(calls, 1);
}

TEST(EngineReference, TheCurrentRangeFillsTheEndAndTakesVariablesAtTheirFirstCell) {
  ResolverFixture f;
  RECT rc;
  ASSERT_EQ(f->Cell(u"B3", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{1, 2, 1, 2}));
  ASSERT_EQ(f->Cell(u"C2:A2", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{0, 1, 2, 1}));
  ASSERT_EQ(f->Cell(u"**Name", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), 0);
  EXPECT_TRUE(Same(rc, RECT{1, 1, 1, 1}));
  ASSERT_EQ(f->Cell(u"**Title", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errLocate);
  ASSERT_EQ(f->Cell(u"**NOPE", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errNotVariable);
  ASSERT_EQ(f->Cell(u"XFE2", 0, 0), S_OK);
  EXPECT_EQ(XlsObjectTestAccess::CurrentRange(*f, rc), errLocate);
}

}  // namespace
}  // namespace cf::test
