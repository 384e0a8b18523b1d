// The reference resolver: A1 items, lists, offsets, variables and defined
// names, and the texts it refuses.
#include "engine/reference_resolver.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fakes.h"

namespace cf::test {
namespace {

using Kind = ResolvedRef::Kind;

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
}  // namespace
}  // namespace cf::test
