// The book's index of formula cells: cells by position, kept as rows and
// cells move, ranges removed, and the sheets qualified formulas name.
#include "model/formula/formula_index.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>

#include "model/formula/cell_ref.h"

namespace {

using Position = CFormulaIndex::Position;

// Reduces positions to (column, row) pairs and keeps the order the index returned, so comparing
// the result also checks the order. A mask of 0 asks for all cells, any other for those carrying
// the flag.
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
  // A cell already held gives false and is not counted twice; positions off the sheet give false
  // as well.
  EXPECT_FALSE(index.Add(1, 3, 2, 0));
  EXPECT_FALSE(index.Add(1, -1, 0, 0));
  EXPECT_FALSE(index.Add(1, cf::kLastColumn + 1, 0, 0));
  // The pairs read column first, but the order is by row: (5,0) comes before (0,2) because row 0
  // precedes row 2.
  EXPECT_EQ(Cells(index, 1), (Cellv{{5, 0}, {0, 2}, {3, 2}}));
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kQualified), (Cellv{{0, 2}}));
  EXPECT_EQ(index.Count(), 4u);
  EXPECT_EQ(index.SheetIds(), (std::vector<int32_t>{1, 2}));
  const uint64_t version = index.Version();
  EXPECT_TRUE(index.Remove(1, 3, 2));
  EXPECT_FALSE(index.Remove(1, 3, 2));
  EXPECT_FALSE(index.Contains(1, 3, 2));
  // A removal must change the version, so that whoever kept the old number can tell the cells are
  // no longer the same.
  EXPECT_NE(index.Version(), version);
  index.RemoveSheet(2);
  EXPECT_EQ(index.Count(2), 0u);
}

TEST(FormulaIndex, RowsMoveAndCellsPushedOffTheSheetGo) {
  CFormulaIndex index;
  for (int32_t row : {0, 4, 6, cf::kLastRow - 1, cf::kLastRow}) index.Add(1, 2, row, 0);
  index.Add(2, 2, 6, 0);
  // Rows from index 4 on move down by 2: 4 goes to 6 and 6 to 8, while the last two rows would
  // pass kLastRow and are dropped. Row 0 and the other sheet stay.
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
  // Only row 7 is touched, from column 3 on: 3 goes to 4, 5 to 6, and the cell in the last column
  // falls off. The cell at (4,8) is in another row and stays.
  index.MoveCells(1, 7, 3, 1);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 7}, {4, 7}, {6, 7}, {4, 8}}));
  // Column 4 lands on the cell already at column 0, and the index must still hold that position
  // once.
  index.MoveCells(1, 7, 4, -4);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 7}, {2, 7}, {4, 8}}));
}

TEST(FormulaIndex, RangesAreRemovedWithTheirCornersOnly) {
  CFormulaIndex index;
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t col = 0; col < 5; ++col) index.Add(1, col, row, 0);
  }
  // The arguments are left, top, right, bottom, ends included, so 1 to 3 both ways removes 9 of
  // the 25 cells. The cells checked below lie just outside and inside the edges.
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
  // Once stale, a sheet may refer to any other, so the answer for sheet 4 turns from false to
  // true. A wrong true costs a needless look at formulas; a wrong false would skip formulas that
  // do refer to the sheet.
  index.MarkRefersToStale();
  EXPECT_TRUE(index.IsRefersToStale(1));
  EXPECT_TRUE(index.MayReferTo(1, 4));  // unknown until made again
  // Setting replaces the whole list and ends the stale state: sheets 2 and 3, noted earlier, are
  // gone. A sheet listed twice does no harm.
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
  // Rows 2 to 5 become 12 to 15 and take their flags along, so the flagged rows 3 and 5 are now 13
  // and 15. The flag changes that follow use these new positions.
  index.MoveRows(1, 2, 10);
  index.SetFlag(1, 0, 0, CFormulaIndex::kGroup, true);
  index.SetFlag(1, 0, 13, CFormulaIndex::kGroup, false);
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), (Cellv{{0, 0}, {0, 1}, {0, 15}}));
  index.RemoveRange(1, 0, 0, 0, 1);
  index.Remove(1, 0, 15);
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), Cellv{});
  // A row band closed over cells left in it: the moved cells win.
  index.Add(1, 0, 12, CFormulaIndex::kGroup);
  // Row 13 goes to 11 and row 14 to 12, onto the flagged cell just added. The cell that arrives
  // has no flag, so none may be left in the result.
  index.MoveRows(1, 13, -2);
  EXPECT_EQ(Cells(index, 1), (Cellv{{0, 11}, {0, 12}}));
  EXPECT_EQ(Cells(index, 1, CFormulaIndex::kGroup), Cellv{});
}

// The same cells as a plain map under a long mix of every edit, with inserts
// at, before and after the place of the last one, moves back onto cells that
// stay, and rows pushed off the sheet.
TEST(FormulaIndex, MatchesAMapUnderEveryMixOfEdits) {
  using Key = std::pair<int32_t, int32_t>;  // row, column
  // The key puts the row first, so walking the map gives the same row-then-column order as the
  // index and the lists can be compared directly.
  std::map<Key, uint8_t> expected;
  CFormulaIndex index;
  // The seed is fixed, so a failing step number can be reached again.
  std::mt19937 random(33);
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  // Rows near the top, and now and then near the sheet's end.
  const auto someRow = [&]() { return pick(8) == 0 ? cf::kLastRow - pick(6) : pick(60); };
  // Does the move on the map. Moving and staying cells are first split into two maps, so a moved
  // cell can't overwrite one that has yet to move; then the moved ones are written over those that
  // stay.
  const auto moveWhere = [&](auto inside, int32_t delta, int32_t lowest, int32_t highest, auto make) {
    std::map<Key, uint8_t> stay, moved;
    for (const auto& [key, flags] : expected) (inside(key) ? moved : stay)[key] = flags;
    for (const auto& [key, flags] : moved) {
      const Key to = make(key, delta);
      // Picks the coordinate that changed. This works because every move here has a nonzero delta:
      // an unchanged row means the column moved.
      const int32_t value = to.first == key.first ? to.second : to.first;
      if (value >= lowest && value <= highest) stay[to] = flags;  // the moved ones win
    }
    expected = std::move(stay);
  };
  for (int step = 0; step < 4000; ++step) {
    const int op = pick(10);
    if (op < 4) {
      const int32_t row = someRow(), col = pick(6);
      const uint8_t flags = pick(5) == 0 ? CFormulaIndex::kGroup : 0;
      index.Add(1, col, row, flags);
      // Adding a cell that is already there replaces its flags, though Add returns false for it,
      // so the map assigns instead of inserting.
      expected[{row, col}] = flags;
    } else if (op == 4) {
      const int32_t row = someRow(), col = pick(6);
      EXPECT_EQ(index.Remove(1, col, row), expected.erase({row, col}) == 1);
    } else if (op < 8) {
      const int32_t from = someRow();
      const int32_t delta = pick(3) == 0 ? -1 - pick(3) : 1 + pick(4);
      index.MoveRows(1, from, delta);
      moveWhere([&](const Key& k) { return k.first >= from; }, delta, 0, cf::kLastRow,
                [](const Key& k, int32_t d) { return Key{k.first + d, k.second}; });
    } else if (op == 8) {
      const int32_t row = someRow(), from = pick(6), delta = pick(2) ? 1 + pick(2) : -1 - pick(2);
      index.MoveCells(1, row, from, delta);
      moveWhere([&](const Key& k) { return k.first == row && k.second >= from; }, delta, 0, cf::kLastColumn,
                [](const Key& k, int32_t d) { return Key{k.first, k.second + d}; });
    } else {
      // The last row may lie up to three past the end of the sheet, so the index must cope with a
      // range that reaches beyond it.
      const int32_t row1 = someRow(), row2 = row1 + pick(4), col1 = pick(4), col2 = col1 + pick(3);
      size_t removed = 0;
      for (auto it = expected.begin(); it != expected.end();) {
        const bool in = it->first.first >= row1 && it->first.first <= row2 && it->first.second >= col1 &&
                        it->first.second <= col2;
        if (in) ++removed;
        it = in ? expected.erase(it) : std::next(it);
      }
      EXPECT_EQ(index.RemoveRange(1, col1, row1, col2, row2), removed);
    }
    const int32_t probeRow = someRow(), probeCol = pick(6);
    ASSERT_EQ(index.Contains(1, probeCol, probeRow), expected.count({probeRow, probeCol}) == 1) << "step " << step;
    // Comparing the full lists is costly, so it is done at every seventh step and at each of the
    // last ones; the single probe above runs at every step.
    if (step % 7 == 0 || step > 3900) {
      Cellv all, ranged;
      for (const auto& [key, flags] : expected) {
        all.emplace_back(key.second, key.first);
        if (flags & CFormulaIndex::kGroup) ranged.emplace_back(key.second, key.first);
      }
      ASSERT_EQ(Cells(index, 1), all) << "step " << step;
      ASSERT_EQ(Cells(index, 1, CFormulaIndex::kGroup), ranged) << "step " << step;
    }
  }
}
