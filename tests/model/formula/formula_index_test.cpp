// The book's index of formula cells: cells by position, kept as rows and
// cells move, ranges removed, and the sheets qualified formulas name.
#include "model/formula/formula_index.h"

#include <gtest/gtest.h>

#include "model/formula/cell_ref.h"

namespace {

using Position = CFormulaIndex::Position;

std::vector<std::pair<int32_t, int32_t>> Cells(const CFormulaIndex& index, int32_t sheet, uint8_t mask = 0) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const Position& p : index.Cells(sheet, mask)) out.emplace_back(p.col, p.row);
  return out;
}

using Cellv = std::vector<std::pair<int32_t, int32_t>>;

TEST(FormulaIndex, CellsAreHeldOncePerSheetInRowThenColumnOrder) {
  CFormulaIndex index;
  EXPECT_TRUE(index.Add(1, 3, 2, 0));
  EXPECT_TRUE(index.Add(1, 0, 2, CFormulaIndex::kQualified));
  EXPECT_TRUE(index.Add(1, 5, 0, 0));
  EXPECT_TRUE(index.Add(2, 5, 0, 0));
  EXPECT_FALSE(index.Add(1, 3, 2, 0));
  EXPECT_FALSE(index.Add(1, -1, 0, 0));
  EXPECT_FALSE(index.Add(1, cf::kLastColumn + 1, 0, 0));
  EXPECT_EQ(Cells(index, 1), (Cellv{{5, 0}, {0, 2}, {3, 2}}));
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kQualified), (Cellv{{0, 2}}));
  EXPECT_EQ(index.Count(), 4u);
  EXPECT_EQ(index.SheetIds(), (std::vector<int32_t>{1, 2}));
  const uint64_t version = index.Version();
  EXPECT_TRUE(index.Remove(1, 3, 2));
  EXPECT_FALSE(index.Remove(1, 3, 2));
  EXPECT_FALSE(index.Contains(1, 3, 2));
  EXPECT_NE(index.Version(), version);
  index.RemoveSheet(2);
  EXPECT_EQ(index.Count(2), 0u);
}

TEST(FormulaIndex, RowsMoveAndCellsPushedOffTheSheetGo) {
  CFormulaIndex index;
  for (int32_t row : {0, 4, 6, cf::kLastRow - 1, cf::kLastRow}) index.Add(1, 2, row, 0);
  index.Add(2, 2, 6, 0);
  index.MoveRows(1, 4, 2);
  EXPECT_EQ(Cells(index, 1), (Cellv{{2, 0}, {2, 6}, {2, 8}}));
  EXPECT_EQ(Cells(index, 2), (Cellv{{2, 6}}));
  index.MoveRows(1, 6, -2);
  EXPECT_EQ(Cells(index, 1), (Cellv{{2, 0}, {2, 4}, {2, 6}}));
}

TEST(FormulaIndex, CellsOfOneRowMove) {
  CFormulaIndex index;
  for (int32_t col : {0, 3, 5, cf::kLastColumn}) index.Add(1, col, 7, 0);
  index.Add(1, 4, 8, 0);
  index.MoveCells(1, 7, 3, 1);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 7}, {4, 7}, {6, 7}, {4, 8}}));
  index.MoveCells(1, 7, 4, -4);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 7}, {2, 7}, {4, 8}}));
}

TEST(FormulaIndex, RangesAreRemovedWithTheirCornersOnly) {
  CFormulaIndex index;
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t col = 0; col < 5; ++col) index.Add(1, col, row, 0);
  }
  EXPECT_EQ(index.RemoveRange(1, 1, 1, 3, 3), 9u);
  EXPECT_EQ(index.Count(1), 16u);
  EXPECT_TRUE(index.Contains(1, 0, 1));
  EXPECT_TRUE(index.Contains(1, 4, 3));
  EXPECT_FALSE(index.Contains(1, 2, 2));
  EXPECT_EQ(index.RemoveRange(1, 0, 0, cf::kLastColumn, cf::kLastRow), 16u);
}

TEST(FormulaIndex, SheetsNamedByQualifiedFormulas) {
  CFormulaIndex index;
  index.NoteRefersTo(1, 3);
  index.NoteRefersTo(1, 2);
  index.NoteRefersTo(1, 3);
  EXPECT_TRUE(index.MayReferTo(1, 2));
  EXPECT_FALSE(index.MayReferTo(1, 4));
  EXPECT_FALSE(index.MayReferTo(5, 1));
  index.MarkRefersToStale();
  EXPECT_TRUE(index.IsRefersToStale(1));
  EXPECT_TRUE(index.MayReferTo(1, 4));  // unknown until made again
  index.SetRefersTo(1, {4, 4});
  EXPECT_FALSE(index.IsRefersToStale(1));
  EXPECT_FALSE(index.MayReferTo(1, 2));
  EXPECT_TRUE(index.MayReferTo(1, 4));
}

}  // namespace

TEST(FormulaIndex, CellsWithARangeOfTheirOwnAreFoundThroughTheirFlag) {
  CFormulaIndex index;
  for (int32_t row = 0; row < 6; ++row) index.Add(1, 0, row, row % 2 ? CFormulaIndex::kGroup : 0);
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), (Cellv{{0, 1}, {0, 3}, {0, 5}}));
  index.MoveRows(1, 2, 10);
  index.SetFlag(1, 0, 0, CFormulaIndex::kGroup, true);
  index.SetFlag(1, 0, 13, CFormulaIndex::kGroup, false);
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), (Cellv{{0, 0}, {0, 1}, {0, 15}}));
  index.RemoveRange(1, 0, 0, 0, 1);
  index.Remove(1, 0, 15);
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), Cellv{});
  // A row band closed over cells left in it: the moved cells win.
  index.Add(1, 0, 12, CFormulaIndex::kGroup);
  index.MoveRows(1, 13, -2);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 11}, {0, 12}}));
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), Cellv{});
}
