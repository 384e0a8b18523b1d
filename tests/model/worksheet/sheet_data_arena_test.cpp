// The blocks of compact rows come from their sheet data's arena: rows that
// fill many chunks, a row larger than a chunk, many edits of one row (the
// waste is dropped and every cell stays), rows that leave the arena as
// objects or copies and outlive it, and a read that fails halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "model/worksheet/sheet_data.h"
#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::WorksheetPart;

std::string Sheet(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         rows + "</sheetData></worksheet>";
}

cf::CompactCellValue TextValue(std::string_view text) {
  cf::CompactCellValue v;
  v.type = cf::CellType::kString;
  v.value = cf::CompactCellValue::Value::kText;
  v.text = text;
  return v;
}

cf::CompactCellValue WholeValue(int32_t n) {
  cf::CompactCellValue v;
  v.value = cf::CompactCellValue::Value::kDirect;
  v.direct = n;
  return v;
}

// The text a cell of row `row`, column `col` gets in these tests.
std::string CellText(int32_t col, int32_t row, int round = 0) {
  return "r" + std::to_string(row) + "c" + std::to_string(col) + std::string(static_cast<size_t>(round % 40), 'x');
}

// The text of the edit `round` of one row's cell: 100 to 200 bytes.
std::string EditText(int32_t col, int round) {
  return CellText(col, round) + std::string(100 + static_cast<size_t>(round % 100), 'y');
}

// The value of a cell as its view gives it ("<none>" without the cell).
std::string ValueOf(const CT_sheetData& data, int32_t col, int32_t row) {
  SheetCellView view;
  std::string scratch;
  if (!data.GetCellView(col, row, view, scratch)) return "<none>";
  if (view.direct) return std::to_string(view.directValue);
  return std::string(view.value);
}

// Rows of texts and whole numbers, every other column each.
void Fill(CT_sheetData& data, int32_t rows, int32_t cols) {
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      const std::string text = CellText(c, r);
      ASSERT_TRUE(data.PutCompactCell(c, r, c % 2 ? WholeValue(r * cols + c) : TextValue(text)));
    }
  }
}

void ExpectFilled(const CT_sheetData& data, int32_t rows, int32_t cols, int32_t skipRow = -1) {
  for (int32_t r = 0; r < rows; ++r) {
    if (r == skipRow) continue;
    for (int32_t c = 0; c < cols; ++c) {
      const std::string expected = c % 2 ? std::to_string(r * cols + c) : CellText(c, r);
      ASSERT_EQ(ValueOf(data, c, r), expected) << "column " << c << ", row " << r;
    }
  }
}

TEST(SheetDataArena, RowsFillingManyChunksWriteAsTheirObjectsDo) {
  constexpr int32_t kRows = 3000, kCols = 10;
  WorksheetPart compact;
  ASSERT_TRUE(compact.Load(Sheet("")));
  CT_sheetData* data = compact.sheet->m_sheetData;
  Fill(*data, kRows, kCols);
  EXPECT_GT(data->GetBlockArena().ChunkCount(), 4u);
  ExpectFilled(*data, kRows, kCols);
  compact.sheet->SetDirtyTree();
  const std::string written = compact.WriteText();

  // The same rows made into objects (their blocks then leave the arena).
  WorksheetPart objects;
  ASSERT_TRUE(objects.Load(Sheet("")));
  CT_sheetData* other = objects.sheet->m_sheetData;
  Fill(*other, kRows, kCols);
  for (int r = 0; r < other->GetRowCount(); ++r) ASSERT_NE(other->GetRowAt(r), nullptr);
  objects.sheet->SetDirtyTree();
  EXPECT_EQ(objects.WriteText(), written);

  // Read back, the rows come from the reader's arena: the same text again.
  WorksheetPart again;
  ASSERT_TRUE(again.Load(written));
  EXPECT_GT(again.sheet->m_sheetData->GetBlockArena().ChunkCount(), 4u);
  ExpectFilled(*again.sheet->m_sheetData, kRows, kCols);
  again.sheet->SetDirtyTree();
  EXPECT_EQ(again.WriteText(), written);
}

TEST(SheetDataArena, ARowLargerThanAChunkIsPutAndRead) {
  constexpr int32_t kCols = 6000;  // about 100 KiB of records and texts
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  CT_sheetData* data = w.sheet->m_sheetData;
  Fill(*data, 1, kCols);
  // Rows after it still share chunks.
  for (int32_t r = 1; r < 50; ++r) ASSERT_TRUE(data->PutCompactCell(0, r, TextValue(CellText(0, r))));
  ExpectFilled(*data, 1, kCols);
  for (int32_t r = 1; r < 50; ++r) ASSERT_EQ(ValueOf(*data, 0, r), CellText(0, r));
  w.sheet->SetDirtyTree();
  const std::string written = w.WriteText();

  WorksheetPart again;
  ASSERT_TRUE(again.Load(written));
  ExpectFilled(*again.sheet->m_sheetData, 1, kCols);
  again.sheet->SetDirtyTree();
  EXPECT_EQ(again.WriteText(), written);
}

TEST(SheetDataArena, ManyEditsOfOneRowKeepTheArenaSmallAndEveryCell) {
  constexpr int32_t kRows = 200, kCols = 10, kEdits = 30000;
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  CT_sheetData* data = w.sheet->m_sheetData;
  Fill(*data, kRows, kCols);
  // An object made from a compact row before the edits: its block is its
  // own, whatever the arena does.
  const CT_c* held = data->GetCell(4, 150);
  ASSERT_NE(held, nullptr);
  size_t largest = 0;
  size_t texts = 0;
  for (int i = 0; i < kEdits; ++i) {
    const int32_t col = i % kCols;
    const std::string text = EditText(col, i);
    texts += text.size();
    ASSERT_TRUE(data->PutCompactCell(col, 7, TextValue(text)));
    largest = std::max(largest, data->GetBlockArena().ChunkBytes());
  }
  // Far more texts went through the row than the arena ever held.
  EXPECT_GT(texts, 4 * largest);
  EXPECT_LT(largest, size_t{1} << 20);
  ExpectFilled(*data, kRows, kCols, 7);
  for (int32_t c = 0; c < kCols; ++c) {
    const int last = kEdits - kCols + c;
    EXPECT_EQ(ValueOf(*data, c, 7), EditText(c, last));
  }
  EXPECT_EQ(held, data->GetCell(4, 150));
  EXPECT_EQ(ValueOf(*data, 4, 150), CellText(4, 150));

  // A row insert moves the rows with their blocks.
  ASSERT_TRUE(data->ShiftRowNumbers(100, 3));
  for (int32_t r = 0; r < kRows; ++r) {
    const int32_t now = r >= 100 ? r + 3 : r;
    if (r == 7) continue;
    ASSERT_EQ(ValueOf(*data, 0, now), CellText(0, r)) << r;
  }
}

TEST(SheetDataArena, CopiesAndObjectsOutliveTheArenaTheyCameFrom) {
  constexpr int32_t kRows = 2000, kCols = 4;
  std::unique_ptr<CXlsxBase> copy;
  std::unique_ptr<CT_sheetData> detached;
  {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet("")));
    CT_sheetData* data = w.sheet->m_sheetData;
    Fill(*data, kRows, kCols);
    // A generic copy, written through objects made for the copy.
    copy = data->CloneGeneric();
    // A row made an object, and the rows as the DOM write sees them.
    ASSERT_NE(data->GetRow(3, 0), nullptr);
    w.sheet->SetDirtyTree();
    EXPECT_NE(w.WriteDom().find("r3c0"), std::string::npos);
  }
  // The source and its arena are gone: the copy holds every cell.
  ASSERT_NE(copy, nullptr);
  int rows = 0;
  for (int i = 0; i < copy->GetChildEntryCount(); ++i) {
    const CXlsxBase* row = copy->GetChildEntry(i);
    if (!row->NameIs(u"row")) continue;
    ++rows;
    int cells = 0;
    for (int k = 0; k < row->GetChildEntryCount(); ++k) cells += row->GetChildEntry(k)->NameIs(u"c") ? 1 : 0;
    EXPECT_EQ(cells, kCols);
  }
  EXPECT_EQ(rows, kRows);
}

TEST(SheetDataArena, AReadThatFailsHalfwayLeavesNothingBehind) {
  std::string rows;
  for (int r = 1; r <= 3000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"str\"><v>" + CellText(0, r) + "</v></c><c r=\"B" + n +
            "\"><v>" + n + "</v></c></row>";
  }
  // A cell in the wrong row after many good ones.
  rows += "<row r=\"3001\"><c r=\"A7\"><v>1</v></c></row>";
  for (bool stream : {true, false}) {
    SCOPED_TRACE(stream ? "streamed" : "from the DOM");
    cf::ReadFailureScope scope;
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet(rows), stream));
    EXPECT_FALSE(w.sheet->IsReadWhole());
    EXPECT_EQ(scope.Reason(), "the cell A7 stands in row 3001");
  }
}

}  // namespace

namespace {

// A report's page sheet holds a few rows: its arena stays small, while a big
// sheet's chunks grow to the full size and do not multiply.
TEST(SheetDataArena, ChunksStartSmallAndGrowWithTheSheet) {
  WorksheetPart page;
  ASSERT_TRUE(page.Load(Sheet("")));
  CT_sheetData* small = page.sheet->m_sheetData;
  Fill(*small, 3, 4);
  EXPECT_LE(small->GetBlockArena().ChunkBytes(), 2 * cf::BlockArena::kFirstChunkBytes);

  WorksheetPart big;
  ASSERT_TRUE(big.Load(Sheet("")));
  CT_sheetData* data = big.sheet->m_sheetData;
  Fill(*data, 20000, 10);
  const cf::BlockArena& arena = data->GetBlockArena();
  // After the doubling chunks, every chunk is a whole one.
  EXPECT_LT(arena.ChunkCount(), arena.ChunkBytes() / cf::BlockArena::kChunkBytes + 8);
  ExpectFilled(*data, 20000, 10);
}

}  // namespace
