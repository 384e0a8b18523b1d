// A1 references, ranges and sheet names: bounded parsing, texts, checks,
// quoting and case- and width-insensitive comparison.
#include "model/formula/cell_ref.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"

namespace {

using cf::U16;
using cf::U8;

// Columns and rows are zero-based, and -1 stands for a part the text leaves out, as the row in
// "C". In flags, bit 1 means the row is relative and bit 2 the column, so "$b7" gives 1 and "a$10"
// gives 2. A part that is left out keeps its bit set: "$C" gives 1, "$7" gives 2.
struct CellCase {
  const char* text;
  bool valid;
  int32_t col, row, flags;
};

// The limits sit on both sides of the last cell: XFD is 24*676 + 6*26 + 4 = 16384, index 16383,
// and XFE is one past it. In rows marked false the three numbers are not compared. The literal for
// É1 is split because a hex escape takes as many hex digits as follow, so an unsplit "1" would
// become part of it.
const CellCase kCellCases[] = {
    {"A1", true, 0, 0, 3},
    {"$A$1", true, 0, 0, 0},
    {"a$10", true, 0, 9, 2},
    {"$b7", true, 1, 6, 1},
    {"XFD1048576", true, 16383, 1048575, 3},
    {"xfd1", true, 16383, 0, 3},
    {"C", true, 2, -1, 3},
    {"C:", true, 2, -1, 3},
    {"$C", true, 2, -1, 1},
    {"7", true, -1, 6, 3},
    {"$7", true, -1, 6, 2},
    {"A1:B2", true, 0, 0, 3},  // the text ends at ":"
    {"XFE1", false, 0, 0, 0},
    {"AAAA1", false, 0, 0, 0},
    {"A1048577", false, 0, 0, 0},
    {"A4294967297", false, 0, 0, 0},  // would wrap to A1 with an unbounded sum
    {"A99999999999999999999", false, 0, 0, 0},
    {"A0", false, 0, 0, 0},
    {"A01", false, 0, 0, 0},
    {"A1B", false, 0, 0, 0},
    {"1A", false, 0, 0, 0},
    {"$", false, 0, 0, 0},
    {"A$", false, 0, 0, 0},
    {"$$A1", false, 0, 0, 0},
    {"A$$1", false, 0, 0, 0},
    {"A 1", false, 0, 0, 0},
    {"", false, 0, 0, 0},
    {"\xC3\x89" "1", false, 0, 0, 0},  // É1
};

TEST(ParseCellRef, TableOfCases) {
  for (const CellCase& c : kCellCases) {
    // No row of the table expects 77, so a value the parser forgot to write and a value it wrote
    // before failing both show up.
    int32_t col = 77, row = 77, flags = 77;
    EXPECT_EQ(ParseCellRef(U16(c.text), col, row, &flags), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(col, c.col) << c.text;
      EXPECT_EQ(row, c.row) << c.text;
      EXPECT_EQ(flags, c.flags) << c.text;
    } else {
      EXPECT_EQ(col, 77) << c.text;  // outputs untouched on failure
      EXPECT_EQ(row, 77) << c.text;
    }
    // The 8-bit overload must accept and reject the same texts as the 16-bit one; the position it
    // gives is not compared here.
    int32_t col8 = 0, row8 = 0;
    EXPECT_EQ(ParseCellRef(std::string_view(c.text), col8, row8), c.valid) << c.text;
  }
}

TEST(ParseRangeRef, CornersAndKinds) {
  const struct {
    const char* text;
    bool valid;
    // The columns are grouped by corner, while ParseRangeRef takes both corners first and the two
    // flag pointers last. A whole-column range has -1 for both rows, and a whole-row range has -1
    // for both columns.
    int32_t c1, r1, f1, c2, r2, f2;
  } cases[] = {
      {"B5", true, 1, 4, 3, 1, 4, 3},
      {"$B$5", true, 1, 4, 0, 1, 4, 0},  // the second corner takes the first one's flags
      {"A1:$C$5", true, 0, 0, 3, 2, 4, 0},
      {"C:E", true, 2, -1, 3, 4, -1, 3},
      {"$C:E", true, 2, -1, 1, 4, -1, 3},
      {"3:$5", true, -1, 2, 3, -1, 4, 2},
      {"B5:", false, 0, 0, 0, 0, 0, 0},
      {":B5", false, 0, 0, 0, 0, 0, 0},
      {"A1:C", false, 0, 0, 0, 0, 0, 0},   // a cell and a bare column are no range
      {"3:C", false, 0, 0, 0, 0, 0, 0},
      {"A1:B2:C3", false, 0, 0, 0, 0, 0, 0},
      {"A1:XFE1", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The start values lie outside what the table expects. Zero or -1 would not do, since both are
    // real results and would hide an output that was left unwritten.
    int32_t c1 = -9, r1 = -9, c2 = -9, r2 = -9, f1 = -9, f2 = 99;
    EXPECT_EQ(ParseRangeRef(U16(c.text), c1, r1, c2, r2, &f1, &f2), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(c1, c.c1) << c.text;
    EXPECT_EQ(r1, c.r1) << c.text;
    EXPECT_EQ(f1, c.f1) << c.text;
    EXPECT_EQ(c2, c.c2) << c.text;
    EXPECT_EQ(r2, c.r2) << c.text;
    EXPECT_EQ(f2, c.f2) << c.text;
  }
}

// Letters count in base 26 without a zero digit, in either case. The texts refused below include
// "$A" and "C:", so the caller has to take off dollar signs and colons first.
TEST(ParseColumnLetters, AToXfd) {
  int32_t col = -1;
  EXPECT_TRUE(cf::ParseColumnLetters(u"A", col));
  EXPECT_EQ(col, 0);
  EXPECT_TRUE(cf::ParseColumnLetters(u"xfd", col));
  EXPECT_EQ(col, 16383);
  for (const char16_t* bad : {u"XFE", u"AAAA", u"A1", u"$A", u"C:", u"", u"1"})
    EXPECT_FALSE(cf::ParseColumnLetters(bad, col)) << U8(bad);
}

TEST(RangeTexts, NormalizeFormatAndColumns) {
  // The corners come in as D10 and B3 and must go out with the smaller column and row first,
  // changed in place.
  int32_t c1 = 3, r1 = 9, c2 = 1, r2 = 2;
  EXPECT_TRUE(NormalizeRange(c1, r1, c2, r2));
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(c2, 3);
  EXPECT_EQ(r2, 9);
  // A row of -1 makes the range invalid here, so the whole-column form is not something
  // NormalizeRange accepts with these arguments.
  int32_t bad1 = 0, bad2 = -1, bad3 = 0, bad4 = 0;
  EXPECT_FALSE(NormalizeRange(bad1, bad2, bad3, bad4));

  // The formatter orders the corners itself and counts rows from 1: columns 1 and 3 give B and D,
  // rows 2 and 9 give 3 and 10. One corner outside the sheet empties the whole text.
  EXPECT_EQ(U8(FormatRangeRef(3, 9, 1, 2)), "B3:D10");
  EXPECT_EQ(U8(FormatRangeRef(16384, 0, 0, 0)), "");
  EXPECT_EQ(U8(FormatRangeRef(0, 0, 0, 1048576)), "");

  // The second argument is true for a relative column and false for one written with "$". The
  // indexes are the places where the text grows: 26 one-letter and 676 two-letter columns make
  // 702, so 701 is ZZ and 702 is AAA.
  EXPECT_EQ(U8(FormatColRef(0, true)), "A");
  EXPECT_EQ(U8(FormatColRef(25, true)), "Z");
  EXPECT_EQ(U8(FormatColRef(26, true)), "AA");
  EXPECT_EQ(U8(FormatColRef(701, true)), "ZZ");
  EXPECT_EQ(U8(FormatColRef(702, true)), "AAA");
  EXPECT_EQ(U8(FormatColRef(16383, false)), "$XFD");
  EXPECT_EQ(U8(FormatColRef(16384, true)), "");
  EXPECT_EQ(U8(FormatColRef(-1, true)), "");
}

TEST(CellRefText, Forms) {
  // Without a flags argument both parts are relative. With flags, 2 leaves only the column
  // relative and 1 only the row, the same bits ParseCellRef returns. An index of -1 drops that
  // part, but dropping both, or any other index off the sheet, gives an empty text.
  EXPECT_EQ(CellRefText(0, 0).View(), "A1");
  EXPECT_EQ(CellRefText(16383, 1048575, 0).View(), "$XFD$1048576");
  EXPECT_EQ(CellRefText(2, 4, 2).View(), "C$5");
  EXPECT_EQ(CellRefText(2, 4, 1).View(), "$C5");
  EXPECT_EQ(CellRefText(-1, 4, 3).View(), "5");
  EXPECT_EQ(CellRefText(-1, 4, 2).View(), "$5");
  EXPECT_EQ(CellRefText(2, -1, 1).View(), "$C");
  EXPECT_TRUE(CellRefText(16384, 0).Empty());
  EXPECT_TRUE(CellRefText(0, 1048576).Empty());
  EXPECT_TRUE(CellRefText(-1, -1).Empty());
  EXPECT_TRUE(CellRefText(-2, 0).Empty());
  EXPECT_EQ(CellRefText(27, 99).Wide(), u"AB100");
  // Every column reads back as itself.
  for (int32_t col = 0; col <= cf::kLastColumn; ++col) {
    int32_t c = -5, r = -5;
    // The assertion ends the test at the first wrong column, where an expectation could report
    // thousands of them.
    ASSERT_TRUE(ParseCellRef(CellRefText(col, 0).Wide(), c, r)) << col;
    ASSERT_EQ(c, col);
  }
}

TEST(RangesOverlap, SharedCells) {
  // Each range is given as left, top, right, bottom with the ends included. The first pair shares
  // just the cell (2,2) and the second lies inside the other; the last two pairs touch side by
  // side and one above the other without sharing a cell.
  EXPECT_TRUE(RangesOverlap(0, 0, 2, 2, 2, 2, 4, 4));
  EXPECT_TRUE(RangesOverlap(1, 1, 1, 1, 0, 0, 5, 5));
  EXPECT_FALSE(RangesOverlap(0, 0, 2, 2, 3, 0, 4, 2));
  EXPECT_FALSE(RangesOverlap(0, 0, 2, 2, 0, 3, 2, 4));
}

// ---------------------------------------------------------------------------
// Sheet names

TEST(CheckSheetName, TableOfNames) {
  const struct {
    const char* name;
    // 1 means the name may stand bare in a formula, 2 that it needs quotes, 0 that it can't be a
    // sheet name. Names that would read as a reference, in A1 or R1C1 style, get 2, also in lower
    // case or full-width letters. Characters refused in plain form are refused in full-width form
    // too.
    int expected;
  } cases[] = {
      {"Sheet1", 1},
      {"ABC", 1},           // a bare column is written bare
      {"Sheet_1", 1},
      {"XFE9", 1},          // past the last column: no reference
      {"A1B", 1},
      {"Rx", 1},
      {"Donn\xC3\xA9" "es", 1},
      {"\xE8\xA1\xA8" "1", 1},  // 表1
      {"1st", 2},
      {"My Sheet", 2},
      {"It's", 2},
      {"Sheet-1", 2},
      {"A1", 2},
      {"xfd9", 2},
      {"R1C1", 2},
      {"R2", 2},
      {"RC", 2},
      {"rc12", 2},
      {"R", 2},
      {"C", 2},
      {"C3", 2},  // also an A1 cell
      {"R1C", 2},
      {"\xEF\xBC\xA1\xEF\xBC\x91", 2},  // full-width A1
      {"tab\there", 2},
      {"Q\xE2\x80\x99s", 2},  // U+2019 inside
      {"", 0},
      {"a:b", 0},
      {"a/b", 0},
      {"a\\b", 0},
      {"a?b", 0},
      {"a*b", 0},
      {"[x", 0},
      {"x]", 0},
      {"'x", 0},
      {"x'", 0},
      {"\xE2\x80\x99x", 0},  // U+2019 first
      {"x\xE2\x80\x99", 0},  // and last
      {"\xEF\xBC\xB3\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x85\xEF\xBD\x94\xEF\xBC\xBB\x31\xEF\xBC\xBD", 0},  // Ｓｈｅｅｔ［1］
      {"Sheet\xEF\xBC\x9A" "1", 0},  // full-width colon
      {"\xEF\xBC\x87x", 0},          // full-width apostrophe first
  };
  for (const auto& c : cases) EXPECT_EQ(CheckSheetName(U16(c.name)), c.expected) << c.name;
  // The limit is 31 characters, so 32 is the first length refused.
  EXPECT_EQ(CheckSheetName(std::u16string(31, u'x')), 1);
  EXPECT_EQ(CheckSheetName(std::u16string(32, u'x')), 0);
}

TEST(QuoteSheetName, OnlyApostrophesAreDoubled) {
  EXPECT_EQ(U8(QuoteSheetName(u"Sheet1")), "Sheet1");
  EXPECT_EQ(U8(QuoteSheetName(u"O'Neil")), "'O''Neil'");
  EXPECT_EQ(U8(QuoteSheetName(u"My Sheet")), "'My Sheet'");
  EXPECT_EQ(U8(QuoteSheetName(U16("Q\xE2\x80\x99s"))), "'Q\xE2\x80\x99s'");
  // Each straight apostrophe is doubled by itself, so two in a row become four. U+2019 forces the
  // quotes but stays single, although it is refused at either end of a name just as the straight
  // one is.
  EXPECT_EQ(U8(QuoteSheetName(U16("a'b\xE2\x80\x99" "c''d"))), "'a''b\xE2\x80\x99" "c''''d'");
  // A name that can't be a sheet name gives an empty text instead of a quoted one, so a caller
  // must check for that before adding "!".
  EXPECT_EQ(U8(QuoteSheetName(u"'x")), "");
  EXPECT_EQ(U8(QuoteSheetName(u"")), "");
  // Quoting and unquoting are inverse.
  for (const char* name : {"O'Neil", "a''b", "My Sheet", "R1C1"})
    EXPECT_EQ(U8(cf::UnquoteSheetName(QuoteSheetName(U16(name)))), name);
  // Text without quotes passes through unchanged, so the caller need not look first.
  EXPECT_EQ(U8(cf::UnquoteSheetName(u"Sheet1")), "Sheet1");
}

TEST(SheetNamesEqual, CaseAndWidth) {
  const struct {
    const char* a;
    const char* b;
    // Equal names may differ in length: the half-width ｶﾞｲﾄﾞ has five characters, as its voicing
    // marks stand alone, and ガイド has three. Comparing lengths first would therefore be wrong.
    bool equal;
  } cases[] = {
      {"Sheet1", "SHEET1", true},
      {"Sheet1", "\xEF\xBC\xB3\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x85\xEF\xBD\x94\xEF\xBC\x91", true},  // Ｓｈｅｅｔ１
      {"\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB2\xEF\xBE\x84\xEF\xBE\x9E", "\xE3\x82\xAC\xE3\x82\xA4\xE3\x83\x89", true},  // ｶﾞｲﾄﾞ / ガイド
      {"\xEF\xBE\x8A\xEF\xBE\x9F", "\xE3\x83\x91", true},                // ﾊﾟ / パ
      {"\xEF\xBD\xB3\xEF\xBE\x9E", "\xE3\x83\xB4", true},                // ｳﾞ / ヴ
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},                  // Été / éTÉ
      {"\xC5\x81\xC3\xB3""d\xC5\xBA", "\xC5\x82\xC3\x93""D\xC5\xB9", true},  // Łódź / łÓDŹ
      {"\xCE\xA3\xCE\xB1", "\xCF\x83\xCE\x91", true},                    // Σα / σΑ
      {"\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", "\xD0\x94\xD0\x90\xD0\x9D\xD0\x9D\xD0\xAB\xD0\x95", true},  // Данные
      {"Sheet1", "Sheet2", false},
      {"Sheet1", "Sheet1 ", false},
      {"\xE3\x82\xA2", "\xE3\x81\x82", false},  // katakana ア is not hiragana あ
      {"\xEF\xBD\xB6", "\xE3\x82\xAC", false},  // ｶ alone is not ガ
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cf::SheetNamesEqual(U16(c.a), U16(c.b)), c.equal) << c.a << " / " << c.b;
    // The key must agree with SheetNamesEqual in both directions, or a lookup by key would miss a
    // sheet or mix up two.
    EXPECT_EQ(cf::SheetNameKey(U16(c.a)) == cf::SheetNameKey(U16(c.b)), c.equal) << c.a << " / " << c.b;
  }
}

TEST(ContainsAnyOf, Characters) {
  // The text comes first and the set of characters second; the literal holds three characters,
  // colon, backslash and slash.
  EXPECT_TRUE(ContainsAnyOf(u"a:b", u":\\/"));
  EXPECT_FALSE(ContainsAnyOf(u"abc", u":\\/"));
  EXPECT_FALSE(ContainsAnyOf(u"", u":"));
}

}  // namespace
