// The formula reference engine: tokenizing, shifting for row and column
// edits, copy mode, sheet renames and deletions, rebuilds, the pending-shift
// log, and every formula of the corpus surviving parse and rebuild.
#include "model/formula/formula_refs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "model/formula/cell_ref.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace {

using cf::U16;
using cf::U8;

// A book's sheets for the engine: sheetId -> name.
class SheetTable : public cf::ISheetNameLookup {
 public:
  // Needs to be declared because the other constructor suppresses the implicit one, and the corpus
  // test creates empty tables that it fills line by line.
  SheetTable() = default;
  SheetTable(std::initializer_list<std::pair<int32_t, const char*>> sheets) {
    for (const auto& [id, name] : sheets) m_sheets[id] = U16(name);
  }
  // Compares with SheetNamesEqual, so "sheet1" and full-width spellings find the sheet as well.
  // The -1 for an unknown name is what makes the engine treat a reference as unresolved.
  int32_t FindSheetIdByName(std::u16string_view name) const override {
    for (const auto& [id, n] : m_sheets)
      if (cf::SheetNamesEqual(n, name)) return id;
    return -1;
  }
  // Returning false for a missing id is how a test plays a deleted sheet: the next rebuild then
  // writes #REF! in place of the name.
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override {
    const auto it = m_sheets.find(sheetId);
    if (it == m_sheets.end()) return false;
    name = it->second;
    return true;
  }
  // Keeps the id and replaces the name. Parsed formulas look names up again when they are rebuilt,
  // so a test may rename after parsing, but the table must outlive the formulas.
  void Set(int32_t id, const std::u16string& name) { m_sheets[id] = name; }
  void Remove(int32_t id) { m_sheets.erase(id); }

 private:
  std::map<int32_t, std::u16string> m_sheets;
};

// Sheets 4 and 5 have names that need quotes, one for its space and one for its apostrophe. The
// ids start at 1, clear of the -1 used for a defined name's missing home sheet.
SheetTable StandardBook() {
  return SheetTable{{1, "Sheet1"}, {2, "Sheet2"}, {3, "Sheet3"}, {4, "My Sheet"}, {5, "It's"}};
}

// Building the text also brings the formula's tokens in line with the new text, which the tests
// that shift again or read Tokens() afterwards depend on.
std::string Rebuild(CXlsxFormula& f) {
  std::u16string text;
  EXPECT_TRUE(f.BuildText(text));
  return U8(text);
}

// ---------------------------------------------------------------------------
// Shifts for row and column edits

struct ShiftCase {
  const char* before;
  int32_t formulaSheet;  // the sheet the formula lives on (-1: a defined name)
  int32_t sheet;         // the edited sheet
  // Positions are zero-based. A count deletes that many columns or rows from the position on; a
  // positive offset inserts there, and a negative one deletes as many as its size. With rowPos 3
  // and rowOff 2, A4 (row index 3) becomes A6 and A3 stays; with rowPos 2 and rowCount 3, rows 3
  // to 5 go and A9 becomes A6.
  int32_t colPos, rowPos, colCount, rowCount, colOff, rowOff;
  // When true, parts written with "$" move too, as they must when the sheet itself is edited. When
  // false they stay, and each corner of a range follows its own flags.
  bool moveAbsolute;
  const char* after;
};

// Edits on Sheet1 (id 1) unless noted. "at row n" is before the 1-based row n.
const ShiftCase kShiftCases[] = {
    // Relative and absolute parts.
    {"=A3+A4", 1, 1, 0, 3, 0, 0, 0, 2, false, "=A3+A6"},              // insert 2 rows at 4
    {"=$A$4", 1, 1, 0, 3, 0, 0, 0, 2, true, "=$A$6"},                 // same, book shift
    {"=$A$4", 1, 1, 0, 3, 0, 0, 0, 2, false, "=$A$4"},                // absolute parts stay without move-absolute
    {"=A$4+$B4", 1, 1, 0, 3, 0, 0, 1, 2, false, "=B$4+$B6"},          // each part by its own flag
    // Ranges that straddle an insertion.
    {"=SUM(A2:A9)", 1, 1, 0, 3, 0, 0, 0, 2, true, "=SUM(A2:A11)"},
    {"=SUM(A2:A9)", 1, 1, 0, 1, 0, 0, 0, 2, true, "=SUM(A4:A11)"},
    {"=SUM(A2:A9)", 1, 1, 0, 9, 0, 0, 0, 2, true, "=SUM(A2:A9)"},
    // Deleting rows 3-5, by count and by negative offset: the same result.
    {"=SUM(A2:A9)", 1, 1, 0, 2, 0, 3, 0, 0, true, "=SUM(A2:A6)"},
    {"=SUM(A2:A9)", 1, 1, 0, 2, 0, 0, 0, -3, true, "=SUM(A2:A6)"},
    {"=C4", 1, 1, 0, 2, 0, 3, 0, 0, true, "=#REF!"},
    {"=C4", 1, 1, 0, 2, 0, 0, 0, -3, true, "=#REF!"},
    {"=SUM(A3:A5)", 1, 1, 0, 2, 0, 3, 0, 0, true, "=SUM(#REF!)"},
    {"=SUM(A3:A5)", 1, 1, 0, 2, 0, 0, 0, -3, true, "=SUM(#REF!)"},
    {"=SUM(A4:A9)", 1, 1, 0, 2, 0, 3, 0, 0, true, "=SUM(A3:A6)"},
    {"=SUM(A4:A9)", 1, 1, 0, 2, 0, 0, 0, -3, true, "=SUM(A3:A6)"},
    {"=SUM(A2:A4)", 1, 1, 0, 2, 0, 3, 0, 0, true, "=SUM(A2:A2)"},  // its end deleted
    {"=A9+A2", 1, 1, 0, 2, 0, 0, 0, -3, true, "=A6+A2"},
    {"=A3", 1, 1, 0, 0, 0, 0, 0, -3, true, "=#REF!"},  // a band at the first row
    {"=A4", 1, 1, 0, 0, 0, 0, 0, -3, true, "=A1"},
    // Each corner's own flag decides without move-absolute.
    {"=SUM($A$2:A9)", 1, 1, 0, 2, 0, 3, 0, 0, false, "=SUM($A$2:A6)"},
    {"=SUM(A2:$A$9)", 1, 1, 0, 2, 0, 3, 0, 0, false, "=SUM(A2:$A$9)"},
    // Names, error literals, strings and functions that look like references.
    {"=TAX*2", 1, 1, 0, 0, 0, 0, 1, 0, true, "=TAX*2"},  // insert column at A
    {"=IF(A1=\"A1\",#N/A,A1)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=IF(B1=\"A1\",#N/A,B1)"},
    {"=\"say \"\"A1\"\"\"&A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=\"say \"\"A1\"\"\"&B1"},
    {"=LOG10(A1)+log10(a2)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=LOG10(B1)+log10(B2)"},
    {"=Total_A1+A1.x+_xlfn.UNIQUE(A1)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=Total_A1+A1.x+_xlfn.UNIQUE(B1)"},
    {"=A1%", 1, 1, 0, 0, 0, 0, 1, 0, true, "=B1%"},
    {"=-A1^2", 1, 1, 0, 0, 0, 0, 1, 0, true, "=-B1^2"},
    {"=A1#", 1, 1, 0, 0, 0, 0, 1, 0, true, "=B1#"},
    {"=LET(X,1,X+A1)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=LET(X,1,X+B1)"},
    {"=LET(_xlpm.x,A1,_xlpm.x*2)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=LET(_xlpm.x,B1,_xlpm.x*2)"},
    {"=#DIV/0!+#NAME?+#NULL!+#VALUE!+#NUM!+#SPILL!+A1", 1, 1, 0, 0, 0, 0, 1, 0, true,
     "=#DIV/0!+#NAME?+#NULL!+#VALUE!+#NUM!+#SPILL!+B1"},
    // Array constants and structured references are opaque.
    {"={1,2;3,4}*A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "={1,2;3,4}*B1"},
    {"=Tbl[[Q 1 A]]", 1, 1, 0, 0, 0, 0, 1, 0, true, "=Tbl[[Q 1 A]]"},
    {"=SUM(Table1[[#This Row],[Column1]:[Column3]])+A1", 1, 1, 0, 0, 0, 0, 1, 0, true,
     "=SUM(Table1[[#This Row],[Column1]:[Column3]])+B1"},
    {"=Tbl['[A1']]+[@B2]*C3", 1, 1, 0, 0, 0, 0, 1, 0, true, "=Tbl['[A1']]+[@B2]*D3"},
    // Whole rows and columns.
    {"=SUM(3:5)", 1, 1, 0, 0, 0, 0, 0, 2, true, "=SUM(5:7)"},  // insert 2 rows at 1
    {"=SUM($3:$5)", 1, 1, 0, 0, 0, 0, 0, 2, false, "=SUM($3:$5)"},
    {"=SUM(C:E)", 1, 1, 3, 0, 1, 0, 0, 0, true, "=SUM(C:D)"},      // delete column D
    {"=SUM(C:E)", 1, 1, 3, 0, 0, 0, -1, 0, true, "=SUM(C:D)"},     // the same by offset
    {"=SUM(C:E)", 1, 1, 2, 0, 3, 0, 0, 0, true, "=SUM(#REF!)"},    // delete C:E
    {"=SUM($C:E)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=SUM($D:F)"},
    {"=SUM(C:C)", 1, 1, 0, 2, 0, 3, 0, 0, true, "=SUM(C:C)"},      // rows do not touch a column
    {"=SUM($4:$4)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=SUM($4:$4)"},  // nor columns a row
    {"=SUM(a:b)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=SUM(B:C)"},
    // The limits of the sheet.
    {"=A1048575", 1, 1, 0, 0, 0, 0, 0, 2, true, "=#REF!"},
    {"=A1048575", 1, 1, 0, 0, 0, 0, 0, 1, true, "=A1048576"},
    {"=SUM(A5:A1048576)", 1, 1, 0, 0, 0, 0, 0, 1, true, "=SUM(A6:A1048576)"},
    {"=SUM(A1048575:A1048576)", 1, 1, 0, 0, 0, 0, 0, 2, true, "=SUM(#REF!)"},
    {"=XFC1+XFD1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=XFD1+#REF!"},
    {"=SUM(B1:XFD1)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=SUM(C1:XFD1)"},
    {"=XFE1+A1048577", 1, 1, 0, 0, 0, 0, 1, 1, true, "=XFE1+A1048577"},  // not references
    // References on other sheets and sheet prefixes.
    {"=Sheet1!A5+A5", 2, 1, 0, 1, 0, 0, 0, 1, true, "=Sheet1!A6+A5"},  // formula on Sheet2
    {"=Sheet2!A5+A5", 1, 1, 0, 1, 0, 0, 0, 1, true, "=Sheet2!A5+A6"},
    {"='My Sheet'!B2", 1, 4, 1, 0, 0, 0, 1, 0, true, "='My Sheet'!C2"},
    {"='It''s'!A1+1", 1, 5, 0, 0, 0, 0, 0, 1, true, "='It''s'!A2+1"},
    {"=sheet1!a1+'SHEET1'!$B$2", 2, 1, 0, 0, 0, 0, 1, 0, true, "=sheet1!B1+'SHEET1'!$C$2"},
    {"=Sheet1!A1:Sheet1!B2", 2, 1, 0, 0, 0, 0, 0, 1, true, "=Sheet1!A2:Sheet1!B3"},
    {"=Sheet1!$A:$A,Sheet1!$1:$1", -1, 1, 0, 0, 0, 0, 1, 1, true, "=Sheet1!$B:$B,Sheet1!$2:$2"},
    {"=SUM(Sheet1:Sheet3!A1)+A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=SUM(Sheet1:Sheet3!A1)+B1"},
    {"=Sheet2:Sheet2!A1", 1, 2, 0, 0, 0, 0, 1, 0, true, "=Sheet2:Sheet2!B1"},
    {"=[1]Sheet1!A1+A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=[1]Sheet1!A1+B1"},  // another workbook
    {"='[Book 2.xlsx]Sheet1'!A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "='[Book 2.xlsx]Sheet1'!A1"},
    {"=Missing!A1+A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=Missing!A1+B1"},
    {"=#REF!A1+A1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=#REF!A1+B1"},  // a deleted sheet's reference stays
    {"=Sheet2!#REF!+A1", 1, 2, 0, 0, 0, 0, 1, 0, true, "=Sheet2!#REF!+A1"},
    // A defined name: unqualified references follow no sheet.
    {"Sheet1!$A$1:$D$51", -1, 1, 0, 0, 0, 0, 0, 1, true, "Sheet1!$A$2:$D$52"},
    {"A1+Sheet1!A1", -1, 1, 0, 0, 0, 0, 1, 0, true, "A1+Sheet1!B1"},
    // Spacing, case and intersections are kept.
    {"=sum( a1 , Sheet1!b2 )", 1, 1, 0, 0, 0, 0, 1, 0, true, "=sum( B1 , Sheet1!C2 )"},
    {"=A1:B5 B2:C3", 1, 1, 0, 0, 0, 0, 1, 0, true, "=B1:C5 C2:D3"},
    {"=A1\n+\tB1", 1, 1, 0, 0, 0, 0, 1, 0, true, "=B1\n+\tC1"},
    {"=SUM(B1:D1)", 1, 1, 2, 0, 1, 0, 0, 0, true, "=SUM(B1:C1)"},
    {"=A1:INDEX(B:B,3)", 1, 1, 0, 0, 0, 0, 1, 0, true, "=B1:INDEX(C:C,3)"},
    // Full-width sheet names are the same sheet.
    {"=\xEF\xBD\x93\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x85\xEF\xBD\x94\xEF\xBC\x91!A1", 2, 1, 0, 0, 0, 0, 1, 0, true,
     "=\xEF\xBD\x93\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x85\xEF\xBD\x94\xEF\xBC\x91!B1"},
};

// Ranges follow rules that single cells don't. A corner inside the deleted band is drawn to the
// nearest remaining row: with rows 3 to 5 gone, A2:A4 ends at A2, and A4:A9 starts at A3. An end
// pushed past the sheet stops at its last row or column, but a start pushed past it turns the
// range into #REF!.
TEST(FormulaShift, TableOfCases) {
  const SheetTable book = StandardBook();
  for (const ShiftCase& c : kShiftCases) {
    CXlsxFormula f;
    ASSERT_TRUE(f.Parse(U16(c.before), &book, c.formulaSheet));
    f.ShiftRefs(c.sheet, c.colPos, c.rowPos, c.colCount, c.rowCount, c.colOff, c.rowOff, c.moveAbsolute);
    EXPECT_EQ(Rebuild(f), c.after) << "formula " << c.before;
    // The rebuild clears the modified mark, so a caller can use it to find formulas whose text is
    // behind their references.
    EXPECT_FALSE(f.IsModified());
  }
}

TEST(FormulaShift, DeletedDefinedNameKeepsItsTextWithRef) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"Sheet1!$A$3:$A$5", &book, -1);
  // Deletes rows 3 to 5, the whole range. The sheet is still there, so its prefix stays and just
  // the reference becomes #REF!.
  f.ShiftRefs(1, 0, 2, 0, 3, 0, 0, true);
  EXPECT_TRUE(f.HasDeletedRef());
  EXPECT_EQ(Rebuild(f), "Sheet1!#REF!");
  EXPECT_TRUE(f.HasDeletedRef());  // still known after the rebuild
}

TEST(FormulaShift, SecondShiftAfterRebuildUsesNewPositions) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"=A4", &book, 1);
  // Each shift is followed by a rebuild, so the second one must start from A5 and not from the
  // position first parsed.
  f.ShiftRefs(1, 0, 0, 0, 0, 0, 1, true);
  EXPECT_EQ(Rebuild(f), "=A5");
  f.ShiftRefs(1, 0, 0, 0, 0, 0, 1, true);
  EXPECT_EQ(Rebuild(f), "=A6");

  // Tokens that grow: stale offsets would splice into the wrong places.
  f.Parse(u"=A9+Sheet2!B99+A10", &book, 2);
  // The formula lives on sheet 2, so its unqualified references move too. A9 and B99 each gain a
  // digit, which puts the second token one character and the third two characters further along
  // than at parsing.
  f.ShiftRefs(2, 0, 0, 0, 0, 0, 1, true);
  EXPECT_EQ(Rebuild(f), "=A10+Sheet2!B100+A11");
  f.ShiftRefs(2, 0, 0, 0, 0, 1, 0, true);
  EXPECT_EQ(Rebuild(f), "=B10+Sheet2!C100+B11");
}

TEST(FormulaShift, SeveralShiftsBeforeOneRebuild) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"=SUM(A2:A9)+C4", &book, 1);
  // No rebuild comes between the two shifts, so the second works on moved coordinates while the
  // text still shows the old ones. The end A11 loses three rows and becomes A8; C6 lies inside the
  // deleted rows 5 to 7.
  f.ShiftRefs(1, 0, 3, 0, 0, 0, 2, true);   // A2:A11, C6
  f.ShiftRefs(1, 0, 4, 0, 3, 0, 0, true);   // rows 5-7 go: A2:A8, C6 deleted
  EXPECT_EQ(Rebuild(f), "=SUM(A2:A8)+#REF!");
}

TEST(FormulaShift, LongFormulaPastSixteenBitPositions) {
  const SheetTable book = StandardBook();
  // A1 starts at index 33004: the equals sign, a quote, 33000 letters, a quote and the ampersand
  // come before it. That is past what a signed 16-bit position can hold.
  std::u16string text = u"=\"" + std::u16string(33000, u'x') + u"\"&A1&Sheet1!B2&C3";
  CXlsxFormula f;
  f.Parse(text, &book, 1);
  // The long string gives no token, so these three are A1, the one on Sheet1, and C3.
  ASSERT_EQ(f.Tokens().size(), 3u);
  EXPECT_GT(f.Tokens()[0].pos, 32767);
  f.ShiftRefs(1, 0, 0, 0, 0, 1, 0, true);
  std::u16string out;
  f.BuildText(out);
  EXPECT_EQ(out, u"=\"" + std::u16string(33000, u'x') + u"\"&B1&Sheet1!C2&D3");
}

TEST(FormulaShift, BrokenTextsStayIntact) {
  const SheetTable book = StandardBook();
  // An opened string, quote, bracket or brace that is not closed takes in the rest of the text, so
  // the A1 behind it stays. A missing parenthesis or half a range does not stop the references
  // around it from moving.
  const struct {
    const char* text;
    const char* after;  // column A and row 1 inserted
  } cases[] = {
      {"=\"A1", "=\"A1"},       {"='Sheet1", "='Sheet1"}, {"=[A1", "=[A1"},         {"={1,A1", "={1,A1"},
      {"=SUM(A1", "=SUM(B2"},   {"=A1:", "=B2:"},         {"=:A1", "=:B2"},         {"=!A1", "=!B2"},
      {"=''!A1", "=''!A1"},     {"='It''", "='It''"},     {"=#", "=#"},             {"=#REF!", "=#REF!"},
      {"=Sheet1!", "=Sheet1!"}, {"=a:", "=a:"},           {"=$", "=$"},             {"=A$", "=A$"},
  };
  for (const auto& c : cases) {
    CXlsxFormula f;
    f.Parse(U16(c.text), &book, 1);
    f.ShiftRefs(1, 0, 0, 0, 0, 1, 1, true);
    EXPECT_EQ(Rebuild(f), c.after) << c.text;
  }
}

// Random texts of formula characters: never a crash, tokens in order inside
// the text, and no change when nothing moves.
TEST(FormulaShift, RandomTextsKeepTokensConsistent) {
  const SheetTable book = StandardBook();
  // Mostly characters that have a meaning in a formula, so short random texts often hit
  // half-finished quotes, brackets, ranges and prefixes.
  const std::u16string alphabet = u"AB1$:!'\"[]{}()#,; +-%aZxX9.0_\u00E9";
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int length = static_cast<int>(rng() % 24);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    CXlsxFormula f;
    f.Parse(text, &book, 1);
    // Holds the end of the previous token. Each token must start there or later, since a rebuild
    // that splices tokens in order can't handle overlapping ones.
    int32_t last = 0;
    for (const FormulaRefToken& t : f.Tokens()) {
      ASSERT_GE(t.pos, last) << U8(text);
      // A token is an optional sheet prefix followed by the reference, so its start, the prefix
      // end and the reference start must come in this order.
      ASSERT_LE(t.pos, t.prefixEnd);
      ASSERT_LE(t.prefixEnd, t.refPos);
      ASSERT_LE(t.pos + t.length, static_cast<int32_t>(text.size()));
      last = t.pos + t.length;
    }
    f.ShiftRefs(1, 0, 1000, 0, 0, 0, 1, true);  // below every row used: nothing moves
    std::u16string out;
    f.BuildText(out);
    // With nothing moved the text must come back character for character, in whatever case or form
    // it was written.
    ASSERT_EQ(out, text);
    // The results from here on are not compared. The calls run to show that no random text breaks
    // an insertion, a copy or a sheet mark made one after another.
    f.ShiftRefs(1, 0, 0, 0, 0, 1, 1, true);
    f.ShiftRefsForCopy(-1, 2);
    f.MarkSheetRefs(1);
    f.BuildText(out);
  }
}

// ---------------------------------------------------------------------------
// Tokens

TEST(FormulaTokens, StringsAndPrefixes) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  // There is no leading "=", so positions count from the "I" of IF and the first A1 is at 3. The
  // two A1 inside quotes must give no tokens.
  f.Parse(u"IF(A1=\"A1\",\"A1\",Sheet2!B2)", &book, 1);
  ASSERT_EQ(f.Tokens().size(), 2u);
  EXPECT_EQ(f.Tokens()[0].pos, 3);
  EXPECT_EQ(f.Tokens()[0].length, 2);
  EXPECT_FALSE(f.Tokens()[0].Has(FormulaRefToken::kSheet));
  const FormulaRefToken& q = f.Tokens()[1];
  EXPECT_TRUE(q.Has(FormulaRefToken::kSheet));
  EXPECT_EQ(q.sheetId, 2);
  EXPECT_EQ(q.col1, 1);
  EXPECT_EQ(q.row1, 1);
  // A token's length covers the sheet prefix as well as the reference, so a rebuild can replace
  // both at once.
  EXPECT_EQ(U8(f.Text().substr(q.pos, q.length)), "Sheet2!B2");
}

TEST(FormulaTokens, QuotedRangeOfKnownAndUnknownSheet) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"'My Sheet'!A1:B2", &book, 1);
  ASSERT_EQ(f.Tokens().size(), 1u);
  const FormulaRefToken& t = f.Tokens()[0];
  EXPECT_EQ(t.pos, 0);
  // The quoted name takes 10 characters, the "!" one and A1:B2 five, which makes 16.
  EXPECT_EQ(t.length, 16);
  EXPECT_EQ(t.sheetId, 4);
  EXPECT_TRUE(t.Has(FormulaRefToken::kRange));
  EXPECT_EQ(t.col2, 1);
  EXPECT_EQ(t.row2, 1);

  // A sheet the book lacks: tracked for copies only, never moved by edits.
  f.Parse(u"'No Sheet'!A1:B2", &book, 1);
  ASSERT_EQ(f.Tokens().size(), 1u);
  EXPECT_TRUE(f.Tokens()[0].Has(FormulaRefToken::kUnresolved));
  // Neither the formula's own sheet nor the other sheet named here may move it: an unresolved
  // prefix must not fall back to the home sheet.
  f.ShiftRefs(1, 0, 0, 0, 0, 1, 1, true);
  f.ShiftRefs(4, 0, 0, 0, 0, 1, 1, true);
  EXPECT_EQ(Rebuild(f), "'No Sheet'!A1:B2");
}

TEST(FormulaTokens, PrefixLimitIsCheckedAfterCollapsingApostrophes) {
  // 31 characters, 15 of them apostrophes: 46 inside the quotes.
  const std::string name = "a'b'c'd'e'f'g'h'i'j'k'l'm'n'o'p";
  ASSERT_EQ(name.size(), 31u);
  SheetTable book{{9, name.c_str()}};
  std::string quoted;
  // Writes the name as it stands in a formula, with each apostrophe doubled. Counting the quoted
  // form against the limit of 31 would refuse a valid name.
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  CXlsxFormula f;
  f.Parse(U16("='" + quoted + "'!A1"), &book, 1);
  ASSERT_EQ(f.Tokens().size(), 1u);
  EXPECT_EQ(f.Tokens()[0].sheetId, 9);
  f.ShiftRefs(9, 0, 0, 0, 0, 0, 1, true);
  EXPECT_EQ(Rebuild(f), "='" + quoted + "'!A2");
}

TEST(FormulaTokens, FirstRef) {
  const SheetTable book = StandardBook();
  CXlsxFormula f;
  int32_t sheet = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  f.Parse(u"Sheet3!$B$2:$E$4", &book, -1);
  // A prefix decides the sheet. Without one, as in the next text, the formula's home sheet is
  // given, and a single cell is returned with both corners the same.
  ASSERT_TRUE(f.GetFirstRef(sheet, c1, r1, c2, r2));
  EXPECT_EQ(sheet, 3);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(c2, 4);
  EXPECT_EQ(r2, 3);
  f.Parse(u"C5*2", &book, 2);
  ASSERT_TRUE(f.GetFirstRef(sheet, c1, r1, c2, r2));
  EXPECT_EQ(sheet, 2);
  EXPECT_EQ(c2, 2);
  EXPECT_EQ(r2, 4);
  f.Parse(u"PI()*2", &book, 2);
  // A function call without arguments holds no reference, and the return value is the only sign of
  // that, so callers must check it before using the outputs.
  EXPECT_FALSE(f.GetFirstRef(sheet, c1, r1, c2, r2));
}

// ---------------------------------------------------------------------------
// Copy mode

struct CopyCase {
  const char* before;
  // How many columns and rows the formula is pasted away from its source. Only relative parts move
  // by it; parts with "$" stay.
  int32_t dc, dr;
  const char* after;
};

// A copy differs from an edit in two ways: references move whatever sheet they name, including
// other workbooks and unknown sheets, and nothing is clamped. A1:B2 copied one column to the left
// becomes #REF! because its first corner leaves the sheet, though B could still move to A.
const CopyCase kCopyCases[] = {
    {"=Sheet2!A1+A1", 0, 2, "=Sheet2!A3+A3"},  // B1 pasted to B3: every sheet's references move
    {"=SUM(A1:A5)", 0, -2, "=SUM(#REF!)"},     // B3 pasted to B1: pushed off the top, no clamping
    {"=$A$1+A$1+$A1+A1", 1, 2, "=$A$1+B$1+$A3+B3"},
    {"=SUM(C:C)+SUM(2:2)", 1, 3, "=SUM(D:D)+SUM(5:5)"},
    {"=[1]Sheet1!A1+'No Sheet'!B1", 0, 1, "=[1]Sheet1!A2+'No Sheet'!B2"},
    {"=XFD1+A1", 1, 0, "=#REF!+B1"},
    {"=A1048576", 0, 1, "=#REF!"},
    {"=SUM(A1:B2)", -1, 0, "=SUM(#REF!)"},
    {"=SUM(Sheet1:Sheet3!B2)", 1, 1, "=SUM(Sheet1:Sheet3!C3)"},
    {"=\"A1\"&TAX", 1, 1, "=\"A1\"&TAX"},
};

TEST(FormulaCopy, TableOfCases) {
  const SheetTable book = StandardBook();
  for (const CopyCase& c : kCopyCases) {
    CXlsxFormula f;
    f.Parse(U16(c.before), &book, 1);
    f.ShiftRefsForCopy(c.dc, c.dr);
    EXPECT_EQ(Rebuild(f), c.after) << "formula " << c.before;
  }
}

TEST(FormulaCopy, RangeFunction) {
  int32_t c1 = 2, r1 = 3, c2 = 4, r2 = 9;
  // C4 is fully relative and goes to D1. The second corner has a relative column alone, so its
  // column goes from 4 to 5 and its row stays at 9.
  EXPECT_EQ(ShiftRangeForCopy(1, -3, c1, r1, cf::kBothRelative, c2, r2, cf::kColumnRelative), cf::kShiftChanged);
  EXPECT_EQ(c1, 3);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(c2, 5);
  EXPECT_EQ(r2, 9);  // absolute row stays
  // The first corner is now in row 0, so one more step up leaves the sheet and the result is
  // deleted for the whole range.
  EXPECT_EQ(ShiftRangeForCopy(0, -1, c1, r1, cf::kBothRelative, c2, r2, cf::kBothRelative), cf::kShiftDeleted);
  EXPECT_EQ(ShiftRangeForCopy(0, 0, c1, r1, cf::kBothRelative, c2, r2, cf::kBothRelative), cf::kShiftUnchanged);
}

// ---------------------------------------------------------------------------
// Sheets renamed, deleted and copied

TEST(FormulaSheets, RenameQuotesAsNeeded) {
  const struct {
    const char* newName;
    const char* after;
  } cases[] = {
      {"My Data", "='My Data'!A1+A1"},
      {"It's", "='It''s'!A1+A1"},
      {"A1", "='A1'!A1+A1"},
      {"R1C1", "='R1C1'!A1+A1"},
      {"RC", "='RC'!A1+A1"},
      {"Data", "=Data!A1+A1"},
      {"Q\xE2\x80\x99s", "='Q\xE2\x80\x99s'!A1+A1"},  // U+2019 is not doubled
      {"2024", "='2024'!A1+A1"},
  };
  for (const auto& c : cases) {
    SheetTable book = StandardBook();
    CXlsxFormula f;
    f.Parse(u"=Sheet2!A1+A1", &book, 1);
    // The new name must be set after parsing, while "Sheet2" still resolves to id 2, and before
    // the rebuild, which asks the table for the name.
    book.Set(2, U16(c.newName));
    // Changing the table does not touch the formula. The mark makes the rebuild write the prefix
    // anew; otherwise it would keep the old name as written.
    f.MarkSheetRefs(2);
    EXPECT_EQ(Rebuild(f), c.after) << c.newName;
    // The rebuilt text reads back as a reference to the renamed sheet.
    ASSERT_EQ(f.Tokens().size(), 2u) << c.newName;
    EXPECT_EQ(f.Tokens()[0].sheetId, 2) << c.newName;
  }
}

TEST(FormulaSheets, RenameKeepsOtherPrefixesAsWritten) {
  SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"='Sheet1'!a1+Sheet2!b1+SUM(Sheet1:Sheet3!C1)", &book, 1);
  // Sheet 3 appears only as the end of the span, so that prefix alone is written anew, with one
  // pair of quotes around both names. The needless quotes on 'Sheet1' and the lower-case a1 and b1
  // must stay as they were.
  book.Set(3, u"Last Sheet");
  f.MarkSheetRefs(3);
  EXPECT_EQ(Rebuild(f), "='Sheet1'!a1+Sheet2!b1+SUM('Sheet1:Last Sheet'!C1)");
}

TEST(FormulaSheets, DeletedSheetGivesRef) {
  SheetTable book = StandardBook();
  CXlsxFormula f;
  f.Parse(u"=Sheet3!A1+1", &book, 1);
  book.Remove(3);
  // The id no longer has a name when the text is rebuilt, so the prefix becomes #REF! while the A1
  // behind it stays.
  f.MarkSheetRefs(3);
  EXPECT_EQ(Rebuild(f), "=#REF!A1+1");
  // Read back, #REF!A1 gives no token. That is what keeps the shift and the copy below from moving
  // the A1 that is left.
  EXPECT_TRUE(f.Tokens().empty());
  f.ShiftRefs(1, 0, 0, 0, 0, 0, 1, true);
  f.ShiftRefsForCopy(1, 1);
  EXPECT_EQ(Rebuild(f), "=#REF!A1+1");
}

// Sheets deleted from a book of Jan, Feb, Mar, Apr, "Q 2" and Other (ids 1
// to 6 in that order), the formula living on Other: references into them
// become #REF!, spans of sheets lose the deleted ones at their ends.
TEST(FormulaSheets, DeletionsShrinkSpansToTheSheetsThatRemain) {
  const struct {
    const char* before;
    // The position counts in the book's sheet order, not by id: first 1 with count 3 deletes Feb,
    // Mar and Apr. Jan:Mar then loses its last end, which moves back to Jan, and a span with both
    // ends on one sheet is written as that sheet alone.
    int32_t first, count;  // the run deleted, by position
    const char* after;     // null: left as it was
  } cases[] = {
      {"=SUM(Jan:Mar!B1)", 0, 1, "=SUM(Feb:Mar!B1)"},               // the first end
      {"=SUM(Jan:Mar!B1)", 2, 1, "=SUM(Jan:Feb!B1)"},               // the last end
      {"=SUM(Jan:Mar!B1)", 1, 1, nullptr},                          // a middle sheet
      {"=SUM(Jan:Mar!B1)", 3, 2, nullptr},                          // sheets past the span
      {"=SUM(Jan:Mar!B1)", 0, 2, "=SUM(Mar!B1)"},                   // one sheet left
      {"=SUM(Jan:Mar!B1)", 1, 3, "=SUM(Jan!B1)"},                   // a run past the last end
      {"=SUM(Jan:Mar!B1)", 0, 3, "=SUM(#REF!B1)"},                  // every sheet of the span
      {"=SUM(Jan:Mar!B1)", 0, 5, "=SUM(#REF!B1)"},
      {"=SUM(Mar:Jan!B1)", 2, 1, "=SUM(Feb:Jan!B1)"},               // a span written backwards
      {"=SUM('Jan:Q 2'!B1:C2)", 4, 1, "=SUM(Jan:Apr!B1:C2)"},       // quoted only while needed
      {"=SUM('Feb:Q 2'!B1)", 1, 1, "=SUM('Mar:Q 2'!B1)"},
      {"=Jan!B1+Feb!B1", 0, 1, "=#REF!B1+Feb!B1"},                  // a single sheet
      {"=SUM(Jan:Jan!B1)", 0, 1, "=SUM(#REF!B1)"},
      {"=SUM(Jan:Mar!B1)+Mar!A1", 2, 1, "=SUM(Jan:Feb!B1)+#REF!A1"},
      {"=SUM(Jan:Mar!B1)+SUM([1]Jan:Mar!B1)", 0, 1, "=SUM(Feb:Mar!B1)+SUM([1]Jan:Mar!B1)"},  // another book
  };
  // The order includes the sheets about to go, because a span's new end is found by walking from a
  // deleted sheet toward the other end.
  const std::vector<int32_t> order{1, 2, 3, 4, 5, 6};
  for (const auto& c : cases) {
    SheetTable book{{1, "Jan"}, {2, "Feb"}, {3, "Mar"}, {4, "Apr"}, {5, "Q 2"}, {6, "Other"}};
    const cf::SheetDeletion deletion(order, c.first, c.count);
    CXlsxFormula f;
    f.Parse(U16(c.before), &book, 6);
    f.MarkSheetsDeleted(deletion);
    // Only a formula whose text has to change may be marked. A middle sheet that goes leaves
    // Jan:Mar as written, so that formula stays unmarked.
    EXPECT_EQ(f.IsModified(), c.after != nullptr) << c.before << " " << c.first << "+" << c.count;
    // The sheets leave the table after the marking and before the rebuild, so a reference to a
    // deleted sheet finds no name and becomes #REF!.
    for (int32_t id : deletion.Deleted()) book.Remove(id);
    EXPECT_EQ(Rebuild(f), c.after ? c.after : c.before) << c.before << " " << c.first << "+" << c.count;
  }
}

TEST(FormulaSheets, AShrunkSpanReadsBackAsTheSheetsThatRemain) {
  SheetTable book{{1, "Jan"}, {2, "Feb"}, {3, "Mar"}, {4, "Other"}};
  const cf::SheetDeletion deletion({1, 2, 3, 4}, 0, 1);
  EXPECT_TRUE(deletion.Contains(1));
  EXPECT_FALSE(deletion.Contains(2));
  EXPECT_FALSE(deletion.Contains(9));
  // The first argument is the end asked about and the second the other end of the span. Sheet 1 is
  // deleted, so its end moves toward 3 and stops at 2; sheet 3 remains and is its own answer.
  EXPECT_EQ(deletion.SpanEnd(1, 3), 2);
  EXPECT_EQ(deletion.SpanEnd(3, 1), 3);
  EXPECT_EQ(deletion.SpanEnd(1, 9), -1);  // not of the book
  CXlsxFormula f;
  f.Parse(u"SUM(Jan:Mar!B1)", &book, 4);
  f.MarkSheetsDeleted(deletion);
  book.Remove(1);
  EXPECT_EQ(Rebuild(f), "SUM(Feb:Mar!B1)");
  ASSERT_EQ(f.Tokens().size(), 1u);
  // The rebuilt text is what the tokens now describe: the span starts at sheet 2, so a later edit
  // or deletion no longer sees sheet 1.
  EXPECT_EQ(f.Tokens()[0].sheetId, 2);
  EXPECT_EQ(f.Tokens()[0].lastSheetId, 3);
  // A second deletion works on what the first left.
  book.Remove(3);
  // The order passed is that of the book after the first deletion. Position 1 is now sheet 3,
  // which leaves Feb as the single sheet of the span.
  f.MarkSheetsDeleted(cf::SheetDeletion({2, 3, 4}, 1, 1));
  EXPECT_EQ(Rebuild(f), "SUM(Feb!B1)");
}

TEST(FormulaSheets, PendingNamesResolveTheOldAndGiveTheNew) {
  SheetTable book{{1, "Jan"}, {2, "Feb"}};
  // Finding a sheet by name gives the answer of the book as it is, and finding a name by id the
  // answer after the rename. A formula can thus be parsed from its old text and rebuilt with the
  // new name while the book itself is unchanged.
  const cf::PendingSheetNames renamed(&book, 1, u"一月");
  EXPECT_EQ(renamed.FindSheetIdByName(u"jan"), 1);
  std::u16string name;
  ASSERT_TRUE(renamed.FindSheetNameById(1, name));
  EXPECT_EQ(name, u"一月");
  ASSERT_TRUE(renamed.FindSheetNameById(2, name));
  EXPECT_EQ(name, u"Feb");
  const cf::SheetDeletion deletion({1, 2}, 1, 1);
  const cf::PendingSheetNames deleted(&book, deletion);
  // A sheet about to be deleted is still found by name, so old text resolves, but it has no name
  // any more, so a rebuild would write #REF! for it.
  EXPECT_EQ(deleted.FindSheetIdByName(u"Feb"), 2);
  EXPECT_FALSE(deleted.FindSheetNameById(2, name));
  CXlsxFormula f;
  f.Parse(u"Jan!A1+Feb!A1", &renamed, -1);
  f.MarkSheetRefs(1);
  EXPECT_EQ(Rebuild(f), "\xE4\xB8\x80\xE6\x9C\x88!A1+Feb!A1");
}

TEST(FormulaSheets, RenumberForCopiedSheet) {
  SheetTable book = StandardBook();
  book.Set(6, u"Sheet1 (2)");
  CXlsxFormula f;
  f.Parse(u"Sheet1!$A$1:$B$2,Sheet2!C3", &book, -1);
  // Points references from sheet 1 to its copy, sheet 6, while sheet 1 stays in the book. Only the
  // reference that named sheet 1 changes; the one to Sheet2 is left alone.
  f.RenumberSheetRefs(1, 6);
  EXPECT_TRUE(f.IsModified());
  EXPECT_EQ(Rebuild(f), "'Sheet1 (2)'!$A$1:$B$2,Sheet2!C3");
  EXPECT_EQ(f.Tokens()[0].sheetId, 6);
}

// ---------------------------------------------------------------------------
// Range functions

TEST(ShiftRangeFunctions, DeletionsInsertionsAndNonEdits) {
  int32_t c1 = 0, r1 = 1, c2 = 0, r2 = 3;  // A2:A4, rows 3-5 deleted
  // The 3 after each corner is its flags, both parts relative. A4 lies in the deleted rows 3 to 5,
  // so the second corner is drawn back to row index 1 and the range becomes A2:A2, changed but not
  // deleted.
  EXPECT_EQ(ShiftRange(0, 2, 0, 3, 0, 0, c1, r1, 3, c2, r2, 3, true), cf::kShiftChanged);
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(r2, 1);
  c1 = c2 = 0;
  r1 = r2 = 3;  // A4 alone
  EXPECT_EQ(ShiftRange(0, 2, 0, 0, 0, -3, c1, r1, 3, c2, r2, 3, true), cf::kShiftDeleted);
  r1 = r2 = 1048574;  // A1048575 moved one row down
  // The offset takes index 1048574 to 1048575, the last row, which is still valid. Although
  // absolute parts are not to move here, both corners are relative and so they do.
  EXPECT_EQ(ShiftRange(0, 0, 0, 0, 0, 1, c1, r1, 3, c2, r2, 3, false), cf::kShiftChanged);
  EXPECT_EQ(r1, 1048575);
  // Arguments that are no edit change nothing.
  EXPECT_EQ(ShiftRange(-1, -1, 0, 0, 5, 5, c1, r1, 3, c2, r2, 3, true), cf::kShiftUnchanged);
  EXPECT_EQ(ShiftRange(0, 0, -2, 0, 0, 0, c1, r1, 3, c2, r2, 3, true), cf::kShiftUnchanged);
}

TEST(ShiftRangeFunctions, RangeText) {
  const struct {
    const char* before;
    int32_t colPos, rowPos, colCount, rowCount, colOff, rowOff;
    // 0 means unchanged, 1 changed and 2 deleted. In the last case the text is left as it was, so
    // the owner has to look at the result and not at the text. A text that is no range counts as
    // unchanged.
    int result;
    const char* after;
  } cases[] = {
      {"A1:C5", 0, 2, 0, 0, 0, 3, 1, "A1:C8"},
      {"A1:C5", 0, 2, 0, 0, 0, -3, 1, "A1:C2"},
      {"B3", 0, 0, 0, 0, 1, 0, 1, "C3"},       // a single cell stays a single cell
      {"C:E", 3, 0, 1, 0, 0, 0, 1, "C:D"},     // a bare range keeps its form
      {"3:5", 0, 0, 0, 0, 0, 1, 1, "4:6"},
      {"$A$1:$B$2", 0, 0, 0, 0, 0, 1, 1, "$A$2:$B$3"},  // every part moves, each keeps its form
      {"A3:A5", 0, 2, 0, 3, 0, 0, 2, "A3:A5"},          // deleted: left for the owner to remove
      {"A1:B2", 0, 5, 0, 0, 0, 1, 0, "A1:B2"},
      {"not a range", 0, 0, 0, 0, 1, 1, 0, "not a range"},
  };
  for (const auto& c : cases) {
    std::u16string text = U16(c.before);
    EXPECT_EQ(ShiftRangeText(c.colPos, c.rowPos, c.colCount, c.rowCount, c.colOff, c.rowOff, text), c.result)
        << c.before;
    EXPECT_EQ(U8(text), c.after) << c.before;
  }
}

// ---------------------------------------------------------------------------
// The pending-shift log gives what eager shifts give

std::u16string RandomFormula(std::mt19937& rng) {
  // The pieces mix relative and absolute corners, whole rows and columns, prefixes and spans with
  // positions close to the sheet's last row and column, where clamping and deletion begin. The
  // name and the string must stay as they are.
  static const char* pieces[] = {"A1",       "$B$7",        "C12:D40",     "$A$3:A9",      "E:E",
                                 "$C:F",     "3:8",         "$2:$2",       "Sheet2!A5",    "Sheet2!$B$2:C9",
                                 "'My Sheet'!D4", "XFD1048576", "A1048570:B1048576", "Sheet1!Z100", "TAX",
                                 "SUM(A2:A30)", "\"A1\"",     "Sheet1:Sheet2!A1", "XFA3:XFD9", "G1048575"};
  std::u16string text = u"=";
  // One to four pieces are joined with "+", and the same piece may come up more than once.
  const int n = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    if (i) text += u"+";
    text += U16(pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))]);
  }
  return text;
}

TEST(FormulaShiftLog, SameResultAsEagerShifts) {
  const SheetTable book = StandardBook();
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int formulaCount = 6;
    // Both lists start from the same texts. The eager formulas take every edit at once, the lazy
    // ones get theirs from the log, some at random moments and the rest at the end.
    std::vector<CXlsxFormula> eager(formulaCount), lazy(formulaCount);
    // Each formula has its own version, the point in the log up to which its edits are applied.
    // Zero stands before the first edit of the new log.
    std::vector<uint64_t> versions(formulaCount, 0);
    std::vector<int32_t> homes(formulaCount);
    cf::FormulaShiftLog log;
    for (int i = 0; i < formulaCount; ++i) {
      const std::u16string text = RandomFormula(rng);
      homes[i] = 1 + static_cast<int32_t>(rng() % 2);
      eager[i].Parse(text, &book, homes[i]);
      lazy[i].Parse(text, &book, homes[i]);
    }
    // Mostly runs of insertions (growing bands, rows added at the top),
    // with deletions, column edits and other sheets mixed in.
    int32_t bandRow = static_cast<int32_t>(rng() % 20);
    const int editCount = 1 + static_cast<int>(rng() % 30);
    for (int e = 0; e < editCount; ++e) {
      const int32_t sheet = (rng() % 4 == 0) ? 2 : 1;
      int32_t colPos = 0, rowPos = 0, colCount = 0, rowCount = 0, colOff = 0, rowOff = 0;
      const int kind = static_cast<int>(rng() % 10);
      if (kind < 4) {  // band growing downwards
        rowPos = bandRow;
        rowOff = 1 + static_cast<int32_t>(rng() % 3);
        // The next insertion starts right below the rows just added or one row further, so runs
        // with and without gaps both occur.
        bandRow += rowOff + static_cast<int32_t>(rng() % 2);
      } else if (kind < 6) {  // rows at a fixed place or above
        rowPos = static_cast<int32_t>(rng() % 12);
        // The offset can reach 400000, so three such insertions may push a reference past the
        // 1048576 rows of the sheet.
        rowOff = 1 + static_cast<int32_t>(rng() % 400000);
      } else if (kind == 6) {
        rowPos = static_cast<int32_t>(rng() % 40);
        // Deletes by count in one half of the cases and by negative offset in the other; the log
        // must treat both as the same kind of edit that ShiftRefs knows.
        if (rng() % 2) rowCount = 1 + static_cast<int32_t>(rng() % 8);
        else rowOff = -(1 + static_cast<int32_t>(rng() % 8));
      } else if (kind == 7) {
        colPos = static_cast<int32_t>(rng() % 10);
        colOff = 1 + static_cast<int32_t>(rng() % 5000);
      } else if (kind == 8) {
        colPos = static_cast<int32_t>(rng() % 10);
        colCount = 1 + static_cast<int32_t>(rng() % 3);
      } else {
        rowPos = 1048570 + static_cast<int32_t>(rng() % 6);
        rowOff = 1 + static_cast<int32_t>(rng() % 3);
      }
      log.AddShift(sheet, colPos, rowPos, colCount, rowCount, colOff, rowOff);
      for (int i = 0; i < formulaCount; ++i) {
        eager[i].ShiftRefs(sheet, colPos, rowPos, colCount, rowCount, colOff, rowOff, true);
        // Bringing single formulas up to date at random moments leaves them at different versions,
        // so an update may begin in the middle of a run of insertions. The rebuild in between also
        // shows that fresh tokens take later edits as well as old ones.
        if (rng() % 5 == 0) {  // a formula needed now and then
          std::u16string ignored;
          log.ApplyPending(lazy[i], versions[i]);
          lazy[i].BuildText(ignored);
        }
      }
    }
    for (int i = 0; i < formulaCount; ++i) {
      log.ApplyPending(lazy[i], versions[i]);
      EXPECT_EQ(versions[i], log.Version());
      std::u16string a, b;
      eager[i].BuildText(a);
      lazy[i].BuildText(b);
      ASSERT_EQ(U8(b), U8(a)) << "round " << round;
      // A reference pushed off or deleted at any point must be remembered the same way, even if
      // the lazy formula was rebuilt since then and the eager one was not.
      EXPECT_EQ(lazy[i].HasDeletedRef(), eager[i].HasDeletedRef());
    }
  }
}

TEST(FormulaShiftLog, UpToDateFormulaPaysNothing) {
  const SheetTable book = StandardBook();
  cf::FormulaShiftLog log;
  log.AddShift(1, 0, 4, 0, 0, 0, 2);
  CXlsxFormula f;
  f.Parse(u"=SUM(A1:A10)", &book, 1);
  // The text was read after the first edit and already counts it, so its version starts at the
  // log's current one. Starting at 0 would apply that edit a second time.
  uint64_t version = log.Version();  // parsed after the edit
  EXPECT_FALSE(log.ApplyPending(f, version));
  log.AddShift(1, 0, 4, 0, 0, 0, 2);
  log.AddShift(2, 0, 0, 0, 0, 0, 5);  // another sheet: no effect
  // Just the two edits after that version are applied. The one on sheet 1 takes A10 to A12; with
  // the earlier edit too it would be A14.
  EXPECT_TRUE(log.ApplyPending(f, version));
  EXPECT_EQ(Rebuild(f), "=SUM(A1:A12)");
  EXPECT_EQ(version, log.Version());
}

TEST(FormulaShiftLog, FormulaBroughtUpToDateInsideARun) {
  const SheetTable book = StandardBook();
  cf::FormulaShiftLog log;
  CXlsxFormula top, band;
  top.Parse(u"=A10+SUM(A2:A12)", &book, 1);
  band.Parse(u"=SUM(A20:A30)", &book, 1);
  uint64_t topVersion = 0, bandVersion = 0;
  log.AddShift(1, 0, 0, 0, 0, 0, 1);  // rows added at the top, one at a time
  log.ApplyPending(top, topVersion);
  EXPECT_EQ(Rebuild(top), "=A11+SUM(A3:A13)");
  log.AddShift(1, 0, 0, 0, 0, 0, 1);
  log.AddShift(1, 0, 0, 0, 0, 0, 2);
  // The formula was last brought up to date after the first insertion, so it must get 1 + 2 = 3
  // rows more and not the full 4: A11 becomes A14.
  log.ApplyPending(top, topVersion);
  EXPECT_EQ(Rebuild(top), "=A14+SUM(A6:A16)");
  for (int32_t row = 24; row < 28; ++row) log.AddShift(1, 0, row, 0, 0, 0, 1);  // a band growing at row 25
  // This formula has had none of the edits. The four rows at the top make it A24:A34, and the four
  // single rows from row 25 on fall inside it, so its end goes to A38. The other one ends at A16,
  // above the band, and stays.
  log.ApplyPending(band, bandVersion);
  log.ApplyPending(top, topVersion);
  EXPECT_EQ(Rebuild(band), "=SUM(A24:A38)");
  EXPECT_EQ(Rebuild(top), "=A14+SUM(A6:A16)");
}

// ---------------------------------------------------------------------------
// Corpus: every formula survives parse and rebuild

struct CorpusFormula {
  std::string file;
  int32_t sheetId;
  std::u16string text;
  // Points into the list of books that the test owns, which must live as long as the formulas do.
  const SheetTable* book;
};

// Reads two digits per byte and leaves out an odd digit at the end. Hex keeps a tab or line break
// inside a name or formula from splitting the tab-separated lines that carry it.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Such a reference can't be moved out and back. A5:A1048576 becomes A6:A1048576 when a row is
// inserted, as the end is clamped, and deleting that row then gives A5:A1048575.
bool TouchesSheetEdge(const CXlsxFormula& f) {
  for (const FormulaRefToken& t : f.Tokens())
    if (t.col1 == cf::kLastColumn || t.col2 == cf::kLastColumn || t.row1 == cf::kLastRow || t.row2 == cf::kLastRow)
      return true;
  return false;
}

// A moved reference is written with capitals, so a1 would come back as A1. The search starts at
// the reference itself, because a sheet prefix keeps its case.
bool HasLowerCaseRef(const CXlsxFormula& f) {
  for (const FormulaRefToken& t : f.Tokens())
    for (int32_t i = t.refPos; i < t.pos + t.length; ++i)
      if (f.Text()[i] >= 'a' && f.Text()[i] <= 'z') return true;
  return false;
}

TEST(FormulaCorpus, EveryFormulaSurvivesParseAndRebuild) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  const std::string out = scratch.File("formulas.txt");
  // The script is looked up beside this source file, so the test does not depend on the directory
  // it is started from.
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "extract_formulas.py").string();
  std::string log;
  ASSERT_EQ(cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " '" + script + "' '" + cf::test::SharedDir() +
                                     "' > '" + out + "'",
                                 &log),
            0)
      << log;

  // Held by pointer because the formulas keep the address of their book, and a growing vector of
  // plain tables would move them.
  std::vector<std::unique_ptr<SheetTable>> books;
  std::vector<CorpusFormula> formulas;
  std::vector<int32_t> sheetIds;
  std::string file;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, a, b;
    std::getline(fields, kind, '\t');
    std::getline(fields, a, '\t');
    std::getline(fields, b, '\t');
    // A "B" line starts a book, and the "S" and "F" lines after it belong to that book: a sheet
    // with its id and name, or a formula with its sheet id and text. The "B" line must therefore
    // come first.
    if (kind == "B") {
      books.push_back(std::make_unique<SheetTable>());
      file = FromHex(a);
    } else if (kind == "S") {
      books.back()->Set(std::stoi(a), U16(FromHex(b)));
    } else if (kind == "F") {
      formulas.push_back({file, std::stoi(a), U16(FromHex(b)), books.back().get()});
    }
  }
  // Without these lower bounds an extraction that found next to nothing would let the loops below
  // pass without testing much.
  ASSERT_GT(books.size(), 200u);
  ASSERT_GT(formulas.size(), 100u);

  size_t tokens = 0, qualified = 0;
  for (const CorpusFormula& c : formulas) {
    const std::string where = c.file + ": " + U8(c.text);
    CXlsxFormula f;
    ASSERT_TRUE(f.Parse(c.text, c.book, c.sheetId));
    tokens += f.Tokens().size();
    // Counts references with a prefix that names a sheet of their own book; those to other
    // workbooks or unknown sheets stay unresolved.
    for (const FormulaRefToken& t : f.Tokens())
      if (t.Has(FormulaRefToken::kSheet) && !t.Has(FormulaRefToken::kUnresolved)) ++qualified;
    std::u16string text;
    f.BuildText(text);
    EXPECT_EQ(text, c.text) << where;

    // Stronger: move every reference and back again. The text must come
    // back exactly, which holds only when every token was cut at the right
    // place and rebuilt in the form it was read.
    if (TouchesSheetEdge(f) || HasLowerCaseRef(f)) continue;
    std::vector<int32_t> ids;
    for (const FormulaRefToken& t : f.Tokens())
      if (t.sheetId >= 0) ids.push_back(t.sheetId);
    // The home sheet joins the list because unqualified references move with it; a defined name
    // has none and its id is negative. Sorting and removing duplicates makes each sheet go through
    // the edits once.
    if (c.sheetId >= 0) ids.push_back(c.sheetId);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t id : ids) {
      // The insertions come first so that the deletions remove an empty row 1 and column A.
      // Deleting first would turn a reference to A1 into #REF!, which can't be undone. The rebuild
      // after every step makes the next one work on tokens read from new text.
      f.ShiftRefs(id, 0, 0, 0, 0, 0, 1, true);  // insert row 1
      f.BuildText(text);
      f.ShiftRefs(id, 0, 0, 0, 0, 1, 0, true);  // insert column A
      f.BuildText(text);
      f.ShiftRefs(id, 0, 0, 0, 1, 0, 0, true);  // delete row 1
      f.BuildText(text);
      f.ShiftRefs(id, 0, 0, 1, 0, 0, 0, true);  // delete column A
      f.BuildText(text);
    }
    EXPECT_EQ(U8(text), U8(c.text)) << where << " after shifts";
    // The copy moves relative parts two columns and three rows and then back by the same distance.
    // Going outward first keeps references near the top left corner on the sheet.
    f.ShiftRefsForCopy(2, 3);
    f.BuildText(text);
    f.ShiftRefsForCopy(-2, -3);
    f.BuildText(text);
    EXPECT_EQ(U8(text), U8(c.text)) << where << " after copies";
  }
  // These bounds make sure the corpus still holds enough references, and enough with a sheet
  // prefix, for the checks above to mean something.
  EXPECT_GT(tokens, 60u);
  EXPECT_GT(qualified, 30u);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shape of a formula

TEST(FormulaSyntax, TableOfTexts) {
  const struct {
    const char* text;
    // The texts come without a leading "=", and an empty one counts as readable. A "%" needs
    // nothing on its right and a sign nothing on its left, so "-A1%+(+2)" reads, while "SUM(1*,2)"
    // fails because a comma is no operand.
    const char* problem;  // null when the text reads
  } cases[] = {
      {"SUM(A1:A3)", nullptr},
      {"NOW()", nullptr},
      {"IF(A1,,1)", nullptr},  // an argument left out
      {"-A1%+(+2)", nullptr},
      {"A1>=1", nullptr},
      {"\"a\"\"b\"&\"(\"", nullptr},  // parentheses inside strings do not count
      {"'My ''x'''!A1", nullptr},
      {"[1]Other!A1", nullptr},
      {"Table1[[#This Row],[Col]]", nullptr},
      {"SUM({1,2;3,\"}\"})", nullptr},
      {"#N/A", nullptr},
      {"IF(A1,#N/A)", nullptr},
      {"", nullptr},
      {"SUM((", "a parenthesis is not closed"},
      {"SUM(A1))", "a parenthesis closes that was not opened"},
      {")(", "a parenthesis closes that was not opened"},
      {"1+", "an operator has nothing on its right"},
      {"SUM(1+)", "an operator has nothing on its right"},
      {"SUM(1*,2)", "an operator has nothing on its right"},
      {"A1<>", "an operator has nothing on its right"},
      {"\"open", "a string is not closed"},
      {"'Sheet 1!A1", "a quoted sheet name is not closed"},
      {"'Sheet 1'A1", "a quoted sheet name is not followed by \"!\""},
      {"T[x", "a bracket is not closed"},
      {"x]", "a bracket closes that was not opened"},
      {"{1,2", "a brace is not closed"},
      {"1}", "a brace closes that was not opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* problem = cf::FormulaSyntaxProblem(U16(c.text));
    if (!c.problem) {
      // The message is put together only when the expectation fails, and then the pointer is not
      // null, so it can be printed.
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      // Compares the characters of the two messages; comparing the pointers would depend on where
      // each literal is stored.
      EXPECT_STREQ(problem, c.problem);
    }
  }
}
