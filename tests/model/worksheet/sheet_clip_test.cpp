// Ranges, rows and columns copied into the copy buffer, pasted and cleared
// through the sheet object: pasted formulas as a spreadsheet program moves
// them (checked in the saved file through openpyxl), merged ranges, shared
// formula groups handed over or made plain, column records, and the
// refusals that leave the sheet as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

std::string Row(int r, const std::string& cells, const std::string& attrs = "") {
  return "<row r=\"" + std::to_string(r) + "\"" + attrs + ">" + cells + "</row>";
}
std::string Num(const std::string& ref, int v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; }
std::string Fx(const std::string& ref, const std::string& f, const std::string& attrs = "") {
  return "<c r=\"" + ref + "\"><f" + attrs + ">" + f + "</f><v>0</v></c>";
}
std::string Member(const std::string& ref, int si) {
  return "<c r=\"" + ref + "\"><f t=\"shared\" si=\"" + std::to_string(si) + "\"/><v>0</v></c>";
}

struct ClipBook {
  cf::test::ScratchDir scratch;
  OpenedBook opened;
  CXlsxSheetData* sheet = nullptr;

  bool Open(const std::string& rows, const std::string& after = "") {
    const std::string path = scratch.File("in.xlsx");
    if (!WriteBook(path, {{"S", WorksheetXml(rows, after)}, {"Other", WorksheetXml(Row(1, Num("A1", 1)))}}))
      return false;
    if (!opened.Open(path)) return false;
    sheet = opened.Sheet("S");
    return sheet != nullptr;
  }
  CT_sheetData& Data() { return *sheet->GetWorksheet()->m_sheetData; }
  // Saves, checks the package and reads every cell back through openpyxl.
  std::string Saved() {
    const std::string out = scratch.File("out.xlsx");
    if (!opened.SaveTo(out)) return "<not saved>";
    std::string check;
    if (!cf::test::OoxmlCheck({out}, true, &check)) return "<check failed> " + check;
    return cf::test::OpenpyxlCells({out}).at(out);
  }
};

// The value openpyxl gives a cell of sheet S ("<none>" when it has none).
std::string At(const std::string& cells, const std::string& ref) {
  const std::string key = "S!" + ref + "=";
  const size_t at = cells.find(key);
  if (at == std::string::npos) return "<none>";
  const size_t end = cells.find('\n', at);
  return cells.substr(at + key.size(), end - at - key.size());
}

// Each cell of sheet S has the value openpyxl gives (a formula as its text).
void ExpectCells(const std::string& cells, std::initializer_list<std::pair<const char*, const char*>> expected) {
  for (const auto& [ref, value] : expected) EXPECT_EQ(At(cells, ref), value) << ref;
}

// The merged ranges of the sheet, sorted.
std::string Merges(CXlsxSheetData& sheet) {
  std::vector<std::string> ranges;
  for (int i = 0; i < sheet.GetMergeCellCount(); ++i) {
    int32_t c1, r1, c2, r2;
    if (sheet.GetMergeCell(i, &c1, &r1, &c2, &r2)) ranges.push_back(cf::test::Narrow(FormatRangeRef(c1, r1, c2, r2)));
  }
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  for (const std::string& r : ranges) out += r + " ";
  return out;
}

// ------------------------------------------------------------ Pasting a block

// The block B2:D4: relative and absolute references, a reference into
// another sheet, a value, a text, and a merged range reaching into it (over
// empty cells, so that the cells under it stay readable).
std::string BlockRows() {
  return Row(1, Num("A1", 1)) +
         Row(2, Num("A2", 2) + Fx("B2", "A1+$A$1") + Fx("C2", "B2*2") + Num("D2", 5)) +
         Row(3, Fx("B3", "SUM($A$1:A2)") + Fx("C3", "Other!A1+A3")) +
         Row(4, "<c r=\"B4\" t=\"inlineStr\"><is><t>t</t></is></c>") + Row(5, Num("B5", 9));
}

TEST(SheetClip, APastedBlockMovesItsFormulasAsASpreadsheetProgramDoes) {
  ClipBook b;
  ASSERT_TRUE(b.Open(BlockRows(), "<mergeCells count=\"1\"><mergeCell ref=\"D3:E4\"/></mergeCells>"));
  ASSERT_EQ(b.sheet->Copy(1, 1, 3, 3), 1);
  const CXlsxClipData& clip = b.opened.book.GetClipData();
  EXPECT_EQ(clip.m_mode, CXlsxClipData::kCells);
  // Up to the block's last row: B5 stays out.
  EXPECT_EQ(clip.GetCellCount(), 6);
  // The merged range cut to the block, relative to its origin.
  ASSERT_EQ(clip.GetMergeRanges().size(), 1u);
  EXPECT_EQ(clip.GetMergeRanges()[0].firstColumn, 2);
  EXPECT_EQ(clip.GetMergeRanges()[0].firstRow, 1);
  EXPECT_EQ(clip.GetMergeRanges()[0].lastColumn, 2);
  EXPECT_EQ(clip.GetMergeRanges()[0].lastRow, 2);
  // Pasted three times, the last one left of and above the source.
  ASSERT_EQ(b.sheet->Paste(4, 4), 1);
  ASSERT_EQ(b.sheet->Paste(1, 15), 1);
  ASSERT_EQ(b.sheet->Paste(0, 11), 1);
  EXPECT_EQ(Merges(*b.sheet), "C13:C14 D17:D18 D3:E4 G6:G7 ");
  ExpectCells(b.Saved(), {
      // The source as it was.
      {"B2", "'=A1+$A$1'"},
      {"C3", "'=Other!A1+A3'"},
      // At E5.
      {"E5", "'=D4+$A$1'"},
      {"F5", "'=E5*2'"},
      {"G5", "5"},
      {"E6", "'=SUM($A$1:D5)'"},
      {"F6", "'=Other!D4+D6'"},
      {"E7", "'t'"},
      {"E8", "<none>"},
      // At B16.
      {"B16", "'=A15+$A$1'"},
      {"C16", "'=B16*2'"},
      {"D16", "5"},
      {"B17", "'=SUM($A$1:A16)'"},
      {"C17", "'=Other!A15+A17'"},
      {"B18", "'t'"},
      // At A12: references pushed left of column A become #REF!.
      {"A12", "'=#REF!+$A$1'"},
      {"B12", "'=A12*2'"},
      {"C12", "5"},
      {"A13", "'=SUM(#REF!)'"},
      {"B13", "'=Other!#REF!+#REF!'"},
      {"A14", "'t'"},
  });
}

TEST(SheetClip, APasteEmptiesItsTargetAndTheBufferStaysAsCopied) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Row(1, Num("A1", 1) + Num("B1", 2)) + Row(3, Num("A3", 7) + Num("C3", 8) + Num("D3", 9)),
                     "<mergeCells count=\"1\"><mergeCell ref=\"C3:D3\"/></mergeCells>"));
  ASSERT_EQ(b.sheet->Copy(0, 0, 2, 2), 1);
  // The source changes after the copy: the paste is the copy's.
  ASSERT_EQ(b.sheet->Clear(0, 0, 2, 1), 1);
  EXPECT_EQ(b.Data().GetCell(0, 0), nullptr);
  ASSERT_EQ(b.sheet->Paste(2, 2), 1);
  ASSERT_EQ(b.sheet->Paste(5, 0), 1);
  EXPECT_EQ(Merges(*b.sheet), "");
  ExpectCells(b.Saved(), {{"C3", "1"}, {"D3", "2"}, {"A3", "7"}, {"F1", "1"}, {"G1", "2"}});
}

// ------------------------------------------------------------ Shared formulas

TEST(SheetClip, CopiedSharedFormulasArrivePlainAndTheSourceGroupStays) {
  ClipBook b;
  std::string rows;
  for (int r = 2; r <= 4; ++r) {
    const std::string n = std::to_string(r);
    rows += Row(r, Num("A" + n, r) + (r == 2 ? Fx("G2", "A2*10", " t=\"shared\" ref=\"G2:G4\" si=\"0\"")
                                             : Member("G" + n, 0)) +
                       (r == 3 ? Member("H3", 7) : ""));
  }
  ASSERT_TRUE(b.Open(rows));
  // The members without their master, and a member whose master is gone
  // (H3 keeps its cached value).
  ASSERT_EQ(b.sheet->Copy(6, 2, 2, 2), 1);
  ASSERT_EQ(b.sheet->Paste(7, 9), 1);
  // The whole group.
  ASSERT_EQ(b.sheet->Copy(6, 1, 1, 3), 1);
  ASSERT_EQ(b.sheet->Paste(8, 1), 1);
  ExpectCells(b.Saved(), {{"H10", "'=B10*10'"},
                          {"H11", "'=B11*10'"},
                          {"I10", "0"},
                          {"I2", "'=C2*10'"},
                          {"I4", "'=C4*10'"},
                          {"G4", "'=A4*10'"}});
  CT_c* master = b.Data().GetCell(6, 1);
  ASSERT_TRUE(master && master->m_formula);
  EXPECT_TRUE(master->m_formula->IsSharedMaster());
  CT_c* pasted = b.Data().GetCell(8, 1);
  ASSERT_TRUE(pasted && pasted->m_formula);
  EXPECT_FALSE(pasted->m_formula->IsShared());
}

// A group A1:<last> headed by A1 with `text`, its members every other cell.
std::string Group(const std::string& last, int lastCol, int lastRow, const std::string& text) {
  std::string rows;
  for (int r = 1; r <= lastRow; ++r) {
    std::string cells;
    for (int c = 0; c <= lastCol; ++c) {
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
      cells += r == 1 && c == 0 ? Fx(ref, text, " t=\"shared\" ref=\"A1:" + last + "\" si=\"0\"") : Member(ref, 0);
    }
    rows += Row(r, cells);
  }
  return rows;
}

TEST(SheetClip, AMasterThatGoesHandsTheGroupToTheNextMember) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Group("A10", 0, 10, "B1*2")));
  CT_c* master = b.Data().GetCell(0, 0);
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(b.sheet->MoveSharedFormulaMaster(*master, 0, 0, 0, 0), 1);
  CT_c* heir = b.Data().GetCell(0, 1);
  ASSERT_TRUE(heir && heir->m_formula);
  EXPECT_TRUE(heir->m_formula->IsSharedMaster());
  EXPECT_EQ(heir->m_formula->m_ref.View(), u"A2:A10");
  EXPECT_EQ(heir->m_formula->GetFormulaText(), u"B2*2");
  EXPECT_FALSE(master->m_formula->IsShared());
  EXPECT_EQ(master->m_formula->GetFormulaText(), u"B1*2");
  ExpectCells(b.Saved(), {{"A1", "'=B1*2'"}, {"A2", "'=B2*2'"}, {"A10", "'=B10*2'"}});
}

TEST(SheetClip, ClearingAMasterKeepsEveryMemberItsFormula) {
  // Group A1:C10, cleared A1:B1: C1 heads C1:C10, the members of A2:B10
  // that the new range leaves out become plain formulas.
  ClipBook b;
  ASSERT_TRUE(b.Open(Group("C10", 2, 10, "$E$1+F1")));
  ASSERT_EQ(b.sheet->Clear(0, 0, 2, 1), 1);
  CT_c* heir = b.Data().GetCell(2, 0);
  ASSERT_TRUE(heir && heir->m_formula);
  EXPECT_EQ(heir->m_formula->m_ref.View(), u"C1:C10");
  CT_c* left = b.Data().GetCell(0, 5);
  ASSERT_TRUE(left && left->m_formula);
  EXPECT_FALSE(left->m_formula->IsShared());
  ExpectCells(b.Saved(), {{"A1", "<none>"},
                          {"B1", "<none>"},
                          {"C1", "'=$E$1+H1'"},
                          {"A2", "'=$E$1+F2'"},
                          {"B10", "'=$E$1+G10'"},
                          {"C10", "'=$E$1+H10'"}});
}

TEST(SheetClip, ExpandSharedFormulaMovesTheMastersText) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Group("B3", 1, 3, "$C1+D$1")));
  CT_c* master = b.Data().GetCell(0, 0);
  CT_c* member = b.Data().GetCell(1, 2);
  ASSERT_TRUE(master && member);
  EXPECT_EQ(b.sheet->ExpandSharedFormula(*member, *master), 1);
  EXPECT_EQ(member->m_formula->GetFormulaText(), u"$C3+E$1");
  EXPECT_FALSE(member->m_formula->IsShared());
  // A cell that heads no group is no master.
  EXPECT_EQ(b.sheet->ExpandSharedFormula(*master, *member), 0);
}

// ------------------------------------------------------------ Rows and columns

TEST(SheetClip, RowsCarryTheirAttributesAndPasteOnlyWhereTheyFit) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Row(2, Fx("A2", "A1+1"), " ht=\"30\" customHeight=\"1\"") + Row(3, Num("B3", 4)) +
                     Row(8, Num("A8", 1))));
  ASSERT_EQ(b.sheet->CopyRows(1, 2), 1);
  EXPECT_EQ(b.opened.book.GetClipData().m_mode, CXlsxClipData::kRows);
  const char* reason = nullptr;
  // Negative targets and rows that would not fit are refused before the
  // target changes.
  EXPECT_EQ(b.sheet->PasteRows(-1, &reason), 0);
  EXPECT_NE(reason, nullptr);
  EXPECT_EQ(b.sheet->PasteRows(cf::kLastRow, &reason), 0);
  EXPECT_EQ(b.sheet->Paste(0, 0, &reason), 0);
  ASSERT_EQ(b.sheet->PasteRows(6), 1);
  double height = 0;
  EXPECT_EQ(b.sheet->GetRowHeight(6, &height), 1);
  EXPECT_EQ(height, 30.0);
  // The target row's old cells went.
  EXPECT_EQ(b.Data().GetCell(0, 7), nullptr);
  ExpectCells(b.Saved(), {{"A7", "'=A6+1'"}, {"B8", "4"}, {"A8", "<none>"}});
}

TEST(SheetClip, ColumnsCarryTheirRecordsAndAFailedPasteAddsNone) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Row(1, Num("B1", 1) + Num("D1", 3))));
  // Columns B and D have records, C none; D has a style but no width.
  ASSERT_EQ(b.sheet->PutColWidth(1, 12.5), 1);
  ClipColumnRecord styled;
  styled.firstColumn = styled.lastColumn = 3;
  styled.styleIndex = 0;
  ASSERT_NE(b.sheet->SetColRecord(styled), nullptr);
  ASSERT_EQ(b.sheet->CopyColumns(1, 3), 1);
  EXPECT_EQ(b.opened.book.GetClipData().GetColumnRecords().size(), 2u);
  const char* reason = nullptr;
  EXPECT_EQ(b.sheet->PasteColumns(cf::kLastColumn - 1, &reason), 0);
  EXPECT_EQ(b.sheet->PasteColumns(-1, &reason), 0);
  EXPECT_EQ(b.sheet->GetColRecordCount(), 2);
  ASSERT_EQ(b.sheet->PasteColumns(5), 1);
  double width = 0;
  EXPECT_EQ(b.sheet->GetColWidth(5, &width), 1);
  EXPECT_EQ(width, 12.5);
  EXPECT_EQ(b.sheet->GetColRecordFor(6), nullptr);
  const CT_col* seventh = b.sheet->GetColRecordFor(7);
  ASSERT_NE(seventh, nullptr);
  EXPECT_EQ(seventh->GetStyleIndex(), 0);
  EXPECT_EQ(b.sheet->GetColWidth(7, &width), 0);
  ExpectCells(b.Saved(), {{"F1", "1"}, {"H1", "3"}});
}

TEST(SheetClip, RangesOffTheSheetAreRefused) {
  ClipBook b;
  ASSERT_TRUE(b.Open(Row(1, Num("A1", 1))));
  struct Range {
    int32_t col, row, width, height;
    int ok;
  };
  const Range ranges[] = {
      {0, 0, cf::kLastColumn + 1, 1, 1}, {1, 0, cf::kLastColumn + 1, 1, 0}, {0, 0, 0, 5, 0}, {-1, 0, 1, 1, 0},
      {cf::kLastColumn, cf::kLastRow, 1, 1, 1}, {0, cf::kLastRow, 1, 2, 0},
  };
  for (const Range& r : ranges) {
    const char* reason = nullptr;
    EXPECT_EQ(b.sheet->Clear(r.col, r.row, r.width, r.height, &reason), r.ok) << r.col << "," << r.row;
    EXPECT_EQ(reason == nullptr, r.ok == 1);
    EXPECT_EQ(b.sheet->Copy(r.col, r.row, r.width, r.height), r.ok) << r.col << "," << r.row;
  }
  // A copy of rows in the buffer is not pasted as cells.
  ASSERT_EQ(b.sheet->CopyRows(0, 1), 1);
  EXPECT_EQ(b.sheet->Paste(3, 3), 0);
  EXPECT_EQ(b.sheet->PasteColumns(3), 0);
}

}  // namespace
