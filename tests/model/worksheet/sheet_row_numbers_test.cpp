// Row numbers through long runs of inserts, deletes and row moves: the rows
// below an insert are renumbered lazily, so every reader must still see the
// true number of every row, compact or object, held or not, and a sheet
// written after the edits must be the sheet those rows make when read fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/worksheet/sheet_data.h"
#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::WorksheetPart;

// One row as the test knows it: the value its cell A holds (its identity)
// and whether it was read with an attribute that makes it an object.
struct RowInfo {
  int id = 0;
  bool unusual = false;
};

// The value of a row's cell A: its identity.
CellValueRecord IdRecord(int id) {
  CellValueRecord record;
  record.type = CellValueRecord::kInteger;
  record.integer = id;
  record.number = id;
  return record;
}

std::string RowXml(int32_t number, const RowInfo& row) {
  const std::string r = std::to_string(number + 1);
  return "<row r=\"" + r + "\"" + (row.unusual ? " x14ac:dyDescent=\"0.25\"" : "") + "><c r=\"A" + r + "\"><v>" +
         std::to_string(row.id) + "</v></c></row>";
}

std::string SheetXml(const std::map<int32_t, RowInfo>& rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><sheetData>";
  for (const auto& [number, row] : rows) xml += RowXml(number, row);
  return xml + "</sheetData></worksheet>";
}

// The sheet data's text as written.
std::string SheetDataText(WorksheetPart& w) {
  w.sheet->SetDirtyTree();
  const std::string out = w.WriteText();
  const size_t a = out.find("<sheetData");
  const size_t b = out.find("</sheetData>");
  return a == std::string::npos || b == std::string::npos ? out : out.substr(a, b - a);
}

class SheetRowNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t r = 0; r < 120; ++r) expected[r] = RowInfo{next++, r % 9 == 4};
    ASSERT_TRUE(w.Load(SheetXml(expected)));
    data = w.sheet->m_sheetData;
    ASSERT_NE(data, nullptr);
  }

  // Every row's number read by index, and held objects' numbers and those
  // of their cells, are the expected ones; with `values`, each row's cell
  // is read too.
  void Check(int step, bool values) {
    ASSERT_EQ(data->GetRowCount(), static_cast<int>(expected.size())) << "step " << step;
    int i = 0;
    for (const auto& [number, row] : expected) {
      ASSERT_EQ(data->GetRowNumberAt(i), number) << "step " << step << ", index " << i;
      ASSERT_EQ(data->FindRowIndex(number, false), i) << "step " << step;
      ++i;
    }
    for (const auto& [id, row] : held) {
      const auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.second.id == id; });
      ASSERT_NE(at, expected.end()) << "step " << step << ": a held row that went is still held";
      ASSERT_EQ(row->GetRowNumber(), at->first) << "step " << step << ", row " << id;
      CT_c* cell = row->GetCell(0, 0);
      ASSERT_NE(cell, nullptr);
      ASSERT_EQ(cell->GetRow(), at->first) << "step " << step << ", row " << id;
    }
    if (!values) return;
    for (const auto& [number, row] : expected) {
      CellValueRecord record;
      ASSERT_EQ(data->GetValue(0, number, &record), 1);
      ASSERT_EQ(record.integer, row.id) << "step " << step << ", row " << number;
    }
  }

  // The rows at or after `from` moved by `delta`, as ShiftRowNumbers moves
  // them: 0 when one would land on or before a row that stays.
  int Shift(int32_t from, int32_t delta) {
    const auto first = expected.lower_bound(from);
    if (first == expected.end()) return 1;
    if (delta < 0) {
      const int64_t moved = int64_t{first->first} + delta;
      if (moved < 0 || (first != expected.begin() && moved <= std::prev(first)->first)) return 0;
    }
    std::map<int32_t, RowInfo> after(expected.begin(), first);
    for (auto it = first; it != expected.end(); ++it) {
      if (int64_t{it->first} + delta <= cf::kLastRow) {
        after[it->first + delta] = it->second;
      } else {
        held.erase(it->second.id);  // pushed past the last row
      }
    }
    expected = std::move(after);
    return 1;
  }

  void Forget(int32_t first, int32_t last) {
    for (auto it = expected.lower_bound(first); it != expected.end() && it->first <= last;) {
      held.erase(it->second.id);
      it = expected.erase(it);
    }
  }

  WorksheetPart w;
  CT_sheetData* data = nullptr;
  std::map<int32_t, RowInfo> expected;
  std::map<int, CT_row*> held;  // row objects handed out, by row id
  int next = 1000;
};

// Inserts at, just below and above the last one, far from it, at the first
// row and near the sheet's end (rows pushed past it), deletes of single rows
// and of bands crossing the place of the last insert, row moves back up,
// rows made compact and as objects, objects handed out and held.
TEST_F(SheetRowNumbers, EveryReaderSeesTheTrueNumbersThroughLongRunsOfEdits) {
  std::mt19937 random(36);
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  int32_t last = 10;
  for (int step = 0; step < 1500; ++step) {
    const int op = pick(20);
    const int32_t near = std::clamp(last + pick(5) - 2, 0, cf::kLastRow);
    const int32_t at = pick(4) == 0 ? pick(400) : pick(20) == 0 ? cf::kLastRow - pick(40) : near;
    if (op < 8) {
      // A row inserted at `at`: the rows below move down, a new row takes it.
      const int32_t count = 1 + (pick(6) == 0 ? pick(5) : 0);
      ASSERT_EQ(data->ShiftRowNumbers(at, count), Shift(at, count));
      if (pick(3) != 0) {
        ASSERT_EQ(data->PutValue(0, at, IdRecord(next)), 1);
        expected[at] = RowInfo{next++, false};
      }
      last = at;
    } else if (op < 10) {
      const int32_t delta = -1 - pick(3);
      ASSERT_EQ(data->ShiftRowNumbers(at, delta), Shift(at, delta)) << "step " << step;
      last = at;
    } else if (op < 12) {
      const int32_t to = at + pick(6);
      const auto before = expected.size();
      Forget(at, to);
      ASSERT_EQ(data->EraseRows(at, to), static_cast<int>(before - expected.size())) << "step " << step;
      last = at;
    } else if (op < 13) {
      const bool had = expected.count(at) != 0;
      if (had) held.erase(expected[at].id);
      expected.erase(at);
      ASSERT_EQ(data->DeleteRow(at), had ? 1 : 0);
    } else if (op < 16 && !expected.empty()) {
      // A row object handed out and held.
      auto it = expected.lower_bound(at);
      if (it == expected.end()) it = std::prev(it);
      CT_row* row = data->GetRow(it->first, 0);
      ASSERT_NE(row, nullptr);
      held[it->second.id] = row;
    } else if (op < 17) {
      // A row made as an object, its cell put through it.
      if (expected.count(at)) held.erase(expected[at].id);
      CT_row* row = data->CreateRow(at, nullptr);
      ASSERT_NE(row, nullptr);
      ASSERT_EQ(row->PutValue(0, IdRecord(next)), 1);
      expected[at] = RowInfo{next, false};
      held[next++] = row;
      last = at;
    } else {
      Check(step, false);
      continue;
    }
    Check(step, step % 25 == 0);
  }
  Check(-1, true);
  // Written, the rows are those of the same rows read fresh.
  WorksheetPart fresh;
  ASSERT_TRUE(fresh.Load(SheetXml(expected)));
  EXPECT_EQ(SheetDataText(w), SheetDataText(fresh));
}

// A report band: many rows inserted one at a time, each below the one
// before or each at the same row, every one filled, between compact rows
// and objects held above, inside and below; then written.
TEST_F(SheetRowNumbers, ABandOfInsertsWritesTheSheetOfTheSameRowsReadFresh) {
  for (const bool sameRow : {false, true}) {
    SetUp();
    held[expected[1].id] = data->GetRow(1, 0);
    held[expected[3].id] = data->GetRow(3, 0);
    held[expected[90].id] = data->GetRow(90, 0);
    for (int k = 0; k < 300; ++k) {
      const int32_t at = sameRow ? 3 : 3 + k;
      ASSERT_EQ(data->ShiftRowNumbers(at, 1), 1);
      Shift(at, 1);
      ASSERT_EQ(data->PutValue(0, at, IdRecord(next)), 1);
      expected[at] = RowInfo{next++, false};
      if (k % 50 == 0) Check(k, false);
    }
    Check(-1, true);
    WorksheetPart fresh;
    ASSERT_TRUE(fresh.Load(SheetXml(expected)));
    EXPECT_EQ(SheetDataText(w), SheetDataText(fresh)) << (sameRow ? "same row" : "each below");
    held.clear();
    expected.clear();
  }
}

}  // namespace
