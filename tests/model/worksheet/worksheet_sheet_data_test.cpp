// The sheet data: streamed values and positions, the order of rows and
// cells, the cell cursor, row heights, shared and array formulas and the
// copies of cells and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::CompareXml;
using cf::test::HasCells;
using cf::test::WorksheetPart;

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// The caller supplies sheetData too, so that elements such as sheetFormatPr can be put in front of
// it.
std::string Sheet(const std::string& inner) { return std::string(kHead) + inner + "</worksheet>"; }

// Records what the tree asks of its book.
class FakeBook : public cf::IWorksheetBook {
 public:
  // Columns and rows count from zero. A remove of 0 enters the cell in the calculation chain and 1
  // takes it out.
  struct Call {
    int32_t col, row, sheetId;
    int remove;
  };
  const cf::ISheetNameLookup* GetSheetNameLookup() const override { return nullptr; }
  int SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c*) override {
    calls.push_back({col, row, sheetId, remove});
    // The result is the index of the recorded call, so the first call returns 0 and no two calls
    // return the same number until the list is cleared.
    return static_cast<int>(calls.size()) - 1;
  }
  std::vector<Call> calls;
};

// The cells of the written sheet data, as "A1=text" in document order.
std::vector<std::string> WrittenCells(const std::string& xml) {
  std::vector<std::string> cells;
  cf::xml::Document d = cf::xml::Document::Create();
  // Output that cannot be parsed gives one marker entry. An empty list would look like a sheet
  // without cells.
  if (d.Load(xml.data(), xml.size()) != S_OK) return {"<unreadable>"};
  for (const cf::xml::Node& part : d.DocumentElement().Children()) {
    // Other children of the worksheet are passed over, so the list does not depend on what
    // surrounds the rows.
    if (part.LocalName() != u"sheetData") continue;
    for (const cf::xml::Node& row : part.Children()) {
      for (const cf::xml::Node& c : row.Children()) {
        std::u16string r;
        c.GetAttribute(u"r", r);
        cells.push_back(cf::U8(r) + "=" + cf::U8(c.Text()));
      }
    }
  }
  return cells;
}

// ============================================================ Reading

struct DirectCase {
  const char* type;   // "t", or null
  const char* value;  // the text of "v"
  // True when the number is held in m_directValue with no "v" element made; the expected number
  // counts only then.
  bool direct;
  int32_t expected;
};

TEST(WorksheetSheetData, DirectValuesOnlyForShortWholeNumbersAndIndexes) {
  // The text may have at most eight characters, sign included: 12345678 and -1234567 fit,
  // -12345678 has nine and does not. 007, -0 and +5 are refused because a number would be written
  // back as 7, 0 and 5. The cell must have no type or type "s"; even t="n" keeps its element.
  const DirectCase cases[] = {
      {nullptr, "42", true, 42},          {"s", "17", true, 17},
      {nullptr, "-1234567", true, -1234567}, {nullptr, "0", true, 0},
      {nullptr, "12345678", true, 12345678},
      {nullptr, "-12345678", false, 0},   {nullptr, "123456789", false, 0},
      {nullptr, "2.5", false, 0},         {nullptr, "1E+20", false, 0},
      {nullptr, "-", false, 0},           {nullptr, "007", false, 0},
      {nullptr, "-0", false, 0},          {nullptr, "+5", false, 0},
      {"b", "1", false, 0},               {"e", "#N/A", false, 0},
      {"n", "3", false, 0},               {"str", "4", false, 0},
  };
  for (const DirectCase& c : cases) {
    // The cell is built as a separate string so that the same bytes can be looked for in the
    // output below.
    std::string cell = "<c r=\"B2\"";
    if (c.type) cell += std::string(" t=\"") + c.type + "\"";
    cell += std::string("><v>") + c.value + "</v></c>";
    const std::string xml = Sheet("<sheetData><row r=\"2\">" + cell + "</row></sheetData>");
    WorksheetPart w;
    ASSERT_TRUE(w.Load(xml));
    CT_c* read = w.sheet->m_sheetData->GetCell(1, 1);
    ASSERT_NE(read, nullptr) << c.value;
    EXPECT_EQ(read->m_direct != 0, c.direct) << c.value;
    if (c.direct) {
      EXPECT_EQ(read->m_directValue, c.expected);
      // A direct value leaves no trace among the children: there is no value element and the child
      // count is zero.
      EXPECT_EQ(read->m_value, nullptr);
      EXPECT_EQ(read->GetChildEntryCount(), 0);
    } else {
      ASSERT_NE(read->m_value, nullptr) << c.value;
    }
    // Whatever form it took, the cell is written back as it was read.
    w.sheet->SetDirtyTree();
    const std::string out = w.WriteText();
    EXPECT_EQ(CompareXml(xml, out), "") << c.value;
    // Besides the comparison of the two documents, the cell must reappear letter for letter, with
    // its type and the original spelling of its number.
    EXPECT_NE(out.find(cell), std::string::npos) << out;
  }
}

TEST(WorksheetSheetData, DirectValueNeedsTheValueAlone) {
  WorksheetPart w;
  // A1 has a formula beside its value, and the "v" of B1 has an attribute that a bare number could
  // not carry. Either is enough to keep the element.
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c>"
                           "<c r=\"B1\"><v xml:space=\"preserve\">3</v></c></row></sheetData>")));
  const CT_c* a1 = w.sheet->m_sheetData->GetCell(0, 0);
  EXPECT_FALSE(a1->m_direct);
  ASSERT_NE(a1->m_formula, nullptr);
  ASSERT_NE(a1->m_value, nullptr);
  EXPECT_FALSE(w.sheet->m_sheetData->GetCell(1, 0)->m_direct);
}

TEST(WorksheetSheetData, PositionsComeFromTheRowAndFromWholeCellReferences) {
  for (bool stream : {true, false}) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(cf::test::ReadFixture("positions.xml"), stream));
    CT_sheetData* data = w.sheet->m_sheetData;
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetRowCount(), 3);
    // Row and column numbers in the model start at zero, so the row written as 3 has number 2.
    EXPECT_EQ(data->GetRowAt(0)->GetRowNumber(), 2);
    EXPECT_EQ(data->GetRowAt(1)->GetRowNumber(), 3);  // no "r": after row 3
    EXPECT_EQ(data->GetRowAt(2)->GetRowNumber(), 4);
    // C3, then no "r", a bare row "5", a bare column "B" (each the next
    // column), then H3: the row element gives the row.
    const CT_row* row = data->GetRowAt(0);
    ASSERT_EQ(row->GetCellCount(), 5);
    // Counting goes on from the last known column: C is 2, the three cells without a full
    // reference take 3, 4 and 5, and H jumps to 7.
    const int32_t columns[] = {2, 3, 4, 5, 7};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(row->GetCellAt(i)->GetColumn(), columns[i]);
      EXPECT_EQ(row->GetCellAt(i)->GetRow(), 2);
    }
    ASSERT_GE(data->GetRowAt(1)->GetCellCount(), 1);
    EXPECT_EQ(data->GetRowAt(1)->GetCellAt(0)->GetColumn(), 0);
    // The sheet data's GetCell takes column, then row: (0, 4) is A5. Its style is read as 3, while
    // a cell without "s" has -1.
    const CT_c* a5 = data->GetCell(0, 4);
    ASSERT_NE(a5, nullptr);
    EXPECT_EQ(a5->m_styleIndex, 3);
    EXPECT_EQ(row->GetCellAt(0)->m_styleIndex, -1);
    w.sheet->SetDirtyTree();
    const std::string out = stream ? w.WriteText() : w.WriteDom();
    // Cells read with a partial reference or none are written with a full one, taken from their
    // place in the model.
    EXPECT_EQ(WrittenCells(out), (std::vector<std::string>{"C3=1", "D3=2", "E3=3", "F3=4", "H3=5", "A4=6", "A5=17"}))
        << out;
    EXPECT_NE(out.find("<row r=\"4\">"), std::string::npos) << out;
  }
}

TEST(WorksheetSheetData, ACellNamingAnotherRowOrNoOneCellDamagesTheSheet) {
  // Read as it stands, such a cell would take the place of the cell of its
  // column in its row: the sheet is refused with the reason instead.
  struct Case {
    const char* label;
    std::string rows;
    std::string reason;
  };
  // The cases cover cells with and without additional attributes, and rows with and without a
  // number. A row without "r" takes its number from its cells, so A3 and B5 in one row contradict
  // each other.
  const Case cases[] = {
      {"a cell of the last row inside row 3",
       "<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"A1048576\"><v>2</v></c></row>",
       "the cell A1048576 stands in row 3"},
      {"a range for a cell", "<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"A1:XFD1048576\"><v>2</v></c></row>",
       "a cell reference of row 3 is not one cell (A1:XFD1048576)"},
      {"a cell of an unusual shape", "<row r=\"3\"><c r=\"B7\" cm=\"1\"><v>2</v></c></row>",
       "the cell B7 stands in row 3"},
      {"a row of an unusual shape", "<row r=\"3\" dyDescent=\"0.25\"><c r=\"C1\"><v>2</v></c></row>",
       "the cell C1 stands in row 3"},
      {"a row without a number", "<row><c r=\"A3\"><v>1</v></c><c r=\"B5\"><v>2</v></c></row>",
       "the cells of one row name rows 3 and 5"},
      {"after a good row", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A3\"><v>2</v></c></row>",
       "the cell A3 stands in row 2"},
  };
  for (const Case& c : cases) {
    // Both ways of reading must refuse the same sheets and give the same reason word for word.
    for (bool stream : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (stream ? ", streamed" : ", from the DOM"));
      // The scope has to exist before the load, since it collects the reason while the sheet is
      // being read.
      cf::ReadFailureScope scope;
      WorksheetPart w;
      ASSERT_TRUE(w.Load(Sheet("<sheetData>" + c.rows + "</sheetData><mergeCells count=\"1\">"
                               "<mergeCell ref=\"A1:B1\"/></mergeCells>"),
                         stream));
      // Loading itself succeeds; the damage shows only through IsReadWhole, so a caller has to
      // ask.
      EXPECT_FALSE(w.sheet->IsReadWhole());
      EXPECT_EQ(scope.Reason(), c.reason);
    }
  }
  // The same cells in their rows read whole.
  for (bool stream : {true, false}) {
    cf::ReadFailureScope scope;
    WorksheetPart w;
    // Dollar signs in a reference and a bare column letter are accepted: $B$3 and C are written
    // back as B3 and C3. The row without a number becomes row 4, in agreement with its cells.
    ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"$B$3\"><v>2</v></c>"
                             "<c r=\"C\"><v>3</v></c></row><row><c r=\"A4\"><v>4</v></c><c r=\"B4\"><v>5</v></c>"
                             "</row></sheetData>"),
                       stream));
    EXPECT_TRUE(w.sheet->IsReadWhole()) << scope.Reason();
    EXPECT_FALSE(scope.Failed());
    w.sheet->SetDirtyTree();
    EXPECT_EQ(WrittenCells(w.WriteText()), (std::vector<std::string>{"A3=1", "B3=2", "C3=3", "A4=4", "B4=5"}));
  }
}

TEST(WorksheetSheetData, UnsortedAndRepeatedRowsAreOrdered) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(cf::test::ReadFixture("unsorted_rows.xml")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // The cells are checked for before their pointers are followed, so a reading error fails the
  // test and does not crash it.
  ASSERT_TRUE(HasCells(data, {{1, 4}, {0, 8}}));
  ASSERT_EQ(data->GetRowCount(), 3);
  EXPECT_EQ(data->GetRowAt(0)->GetRowNumber(), 1);
  EXPECT_EQ(data->GetRowAt(1)->GetRowNumber(), 4);
  EXPECT_EQ(data->GetRowAt(2)->GetRowNumber(), 8);
  // Row 5 was written twice: its cells join, in column order.
  EXPECT_EQ(data->GetRowAt(1)->GetCellCount(), 3);
  EXPECT_EQ(data->GetCell(1, 4)->m_directValue, 52);
  // A9 twice: the later one wins.
  EXPECT_EQ(data->GetRowAt(2)->GetCellCount(), 1);
  EXPECT_EQ(data->GetCell(0, 8)->m_directValue, 92);
  // Finding an existing row never makes a second one.
  EXPECT_EQ(data->GetRow(4, 1), data->GetRowAt(1));
  EXPECT_EQ(data->GetRowCount(), 3);
  EXPECT_EQ(WrittenCells(w.WriteText()),
            (std::vector<std::string>{"B2=22", "A5=51", "B5=52", "C5=53", "A9=92"}));
}

// ============================================================ Creating and deleting

TEST(WorksheetSheetData, CreatingOutOfOrderKeepsRowsAndCellsSorted) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData/>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // The list is out of order and includes both ends of the sheet, index 0 and index 1048575.
  const int32_t rows[] = {10, 3, 7, 0, 1048575, 5};
  for (int32_t r : rows) ASSERT_NE(data->GetRow(r, 1), nullptr);
  EXPECT_EQ(data->GetRow(3, 1), data->GetRow(3, 0));
  // An index outside the sheet gives null even when creation is asked for.
  EXPECT_EQ(data->GetRow(1048576, 1), nullptr);
  EXPECT_EQ(data->GetRow(-1, 1), nullptr);
  ASSERT_EQ(data->GetRowCount(), 6);
  for (int i = 1; i < data->GetRowCount(); ++i) {
    // Strictly less, so two rows with the same number would fail as well as two in the wrong
    // order.
    EXPECT_LT(data->GetRowAt(i - 1)->GetRowNumber(), data->GetRowAt(i)->GetRowNumber());
  }
  CT_row* row = data->GetRow(7, 0);
  const int32_t cols[] = {5, 1, 16383, 3, 0};
  for (int32_t c : cols) {
    CT_c* cell = row->GetCell(c, 1);
    ASSERT_NE(cell, nullptr);
    // The value is stored without a "v" element: m_direct says that m_directValue holds it. The
    // column number serves as value, so a cell in the wrong place shows in the output.
    cell->m_direct = 1;
    cell->m_directValue = c;
  }
  EXPECT_EQ(row->GetCell(16384, 1), nullptr);
  // Asking to create an existing cell returns that cell with its value intact, and the count stays
  // at five.
  EXPECT_EQ(row->GetCell(3, 1)->m_directValue, 3);
  EXPECT_EQ(row->GetCellCount(), 5);
  EXPECT_EQ(WrittenCells(w.WriteText()),
            (std::vector<std::string>{"A8=0", "B8=1", "D8=3", "F8=5", "XFD8=16383"}));
  // Deleting returns 1 when something was removed and 0 when there was nothing, for cells and rows
  // alike.
  EXPECT_EQ(row->DeleteCell(3), 1);
  EXPECT_EQ(row->DeleteCell(3), 0);
  EXPECT_EQ(data->DeleteRow(10), 1);
  EXPECT_EQ(data->DeleteRow(10), 0);
  EXPECT_EQ(data->GetRow(10, 0), nullptr);
  // The neighbours of what was deleted are untouched: F8 still holds 5.
  EXPECT_EQ(data->GetCell(5, 7)->m_directValue, 5);
}

TEST(WorksheetSheetData, RowNumbersMoveWithoutTextsAndBandsGoAtOnce) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                           "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row><row r=\"4\"><c r=\"A4\"><v>4</v></c></row>"
                           "<row r=\"9\"><c r=\"A9\"><v>9</v></c><c r=\"B9\"><v>10</v></c></row></sheetData>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // Rows from index 2 on move down by two: rows 3, 4 and 9 become 5, 6 and 11. Row 1 lies before
  // the start and stays.
  EXPECT_EQ(data->ShiftRowNumbers(2, 2), 1);
  // Index 5 would become 1 and pass the row at index 4, which does not move. The call returns 0
  // and moves nothing, so the rows stay sorted.
  EXPECT_EQ(data->ShiftRowNumbers(5, -4), 0);  // would land on row 1
  // Both ends of the band are included, and the result is the number of rows removed.
  EXPECT_EQ(data->EraseRows(4, 6), 2);         // rows 5 and 6 (were 3 and 4)
  // Only column A of row 11 is erased. B11 shows in the output under the row's new number,
  // although it was read as B9.
  EXPECT_EQ(data->GetRow(10, 0)->EraseCells(0, 0), 1);
  EXPECT_EQ(WrittenCells(w.WriteText()), (std::vector<std::string>{"A1=1", "B11=10"}));
  // Column 1 plus 16383 is 16384, one past the last column, so the cell is dropped. The row itself
  // remains, with no cells.
  EXPECT_EQ(data->GetRow(10, 0)->ShiftCellColumns(1, 16383), 1);  // pushed off the sheet
  EXPECT_EQ(data->GetRow(10, 0)->GetCellCount(), 0);
}

// ============================================================ The cell cursor

TEST(WorksheetSheetData, CursorStartsInTheFirstRowAtTheColumn) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
                           "<row r=\"5\"><c r=\"C5\"><v>2</v></c><c r=\"H5\"><v>3</v></c></row>"
                           "<row r=\"6\"><c r=\"A6\"><v>4</v></c></row></sheetData>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // Row index 3 does not exist, so the search goes on to row 5. There C5 lies before column 5 and
  // is skipped, which makes H5 the first cell.
  ASSERT_EQ(data->SeekCell(5, 3), 1);
  int32_t col = -1, row = -1;
  CT_row* rowElement = nullptr;
  CT_c* cell = nullptr;
  ASSERT_EQ(data->NextCell(&col, &row, &rowElement, &cell), 1);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(cell, data->GetCell(7, 4));
  EXPECT_EQ(rowElement, data->GetRow(4, 0));
  // Later rows are walked from their first cell.
  ASSERT_EQ(data->NextCell(&col, &row, nullptr, nullptr), 1);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(data->NextCell(&col, &row, nullptr, nullptr), 0);
  // A column past the row's cells starts at the next row.
  ASSERT_EQ(data->SeekCell(9, 4), 1);
  ASSERT_EQ(data->NextCell(&col, &row, nullptr, nullptr), 1);
  EXPECT_EQ(row, 5);
  // No row follows index 5. The failed seek also ends the walk, so NextCell does not carry on from
  // the earlier position.
  EXPECT_EQ(data->SeekCell(0, 6), 0);
  EXPECT_EQ(data->NextCell(&col, &row, nullptr, nullptr), 0);
}

TEST(WorksheetSheetData, LastCellCountsFormulasAndInlineStrings) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"D2\" s=\"1\"/></row>"
                           "<row r=\"3\"><c r=\"C3\"><v>2</v></c></row></sheetData>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  struct Case {
    int skip, widest;
    int32_t col, row;
  };
  // With skip set, cells without content are ignored. With widest set, the column is the largest
  // of all rows and not that of the last row. D2 has only a style, so it gives column 3 in the
  // case {0, 1} but drops out in {1, 1}, where C3 gives 2.
  const Case cases[] = {{0, 0, 2, 2}, {1, 1, 2, 2}, {0, 1, 3, 2}, {1, 0, 2, 2}};
  for (const Case& c : cases) {
    int32_t col = 0, row = 0;
    EXPECT_EQ(data->GetLastCell(&col, &row, c.skip, c.widest), 1);
    EXPECT_EQ(col, c.col) << c.skip << c.widest;
    EXPECT_EQ(row, c.row) << c.skip << c.widest;
  }
  // A formula without a value and an inline string both count as content. The "v" of F4 is empty
  // and does not, so the last column is 4 and not 5.
  for (const char* filled : {"<c r=\"E4\"><f>B2*2</f></c>", "<c r=\"E4\" t=\"inlineStr\"><is><t>x</t></is></c>"}) {
    WorksheetPart v;
    ASSERT_TRUE(v.Load(Sheet(std::string("<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c></row><row r=\"4\">") +
                             filled + "<c r=\"F4\"><v></v></c></row></sheetData>")));
    int32_t col = 0, row = 0;
    EXPECT_EQ(v.sheet->m_sheetData->GetLastCell(&col, &row, 1, 1), 1);
    EXPECT_EQ(row, 3) << filled;
    EXPECT_EQ(col, 4) << filled;
  }
  WorksheetPart empty;
  ASSERT_TRUE(empty.Load(Sheet("<sheetData><row r=\"2\"><c r=\"B2\" s=\"1\"/></row></sheetData>")));
  int32_t col = 0, row = 0;
  // With nothing but a styled cell the result is 0 and the row is set to -1, which must not be
  // used as an index.
  EXPECT_EQ(empty.sheet->m_sheetData->GetLastCell(&col, &row, 1, 0), 0);
  EXPECT_EQ(row, -1);
}

// ============================================================ Row heights

TEST(WorksheetSheetData, RowHeightsReadFlagsAsXsdBoolean) {
  struct Case {
    const char* attributes;
    int result;
    double height;
  };
  // A hidden row has height 0 and still returns 1. A missing height or one that is not a number
  // returns 0 and leaves the output at the -1 it started with.
  const Case cases[] = {
      {"ht=\"20\"", 1, 20},           {"ht=\"20\" hidden=\"1\"", 1, 0},   {"ht=\"20\" hidden=\"true\"", 1, 0},
      {"ht=\"20\" hidden=\"0\"", 1, 20}, {"ht=\"20\" hidden=\"false\"", 1, 20}, {"", 0, -1},
      {"ht=\"x\"", 0, -1},
  };
  for (const Case& c : cases) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet(std::string("<sheetData><row r=\"3\" ") + c.attributes + "/></sheetData>")));
    double h = -1;
    EXPECT_EQ(w.sheet->m_sheetData->GetRowHeight(2, &h), c.result) << c.attributes;
    EXPECT_EQ(h, c.height) << c.attributes;
    // Row index 3 is not in the sheet; asking for its height returns 0.
    EXPECT_EQ(w.sheet->m_sheetData->GetRowHeight(3, &h), 0);
  }
}

TEST(WorksheetSheetData, PutRowHeightSetsHeightAndCustomHeight) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"2\" ht=\"20\"><c r=\"A2\"><v>1</v></c></row></sheetData>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // Zero is a valid height and creates row 5. The negative height that follows is refused and
  // leaves the zero in place.
  EXPECT_EQ(data->PutRowHeight(4, 0), 1);
  EXPECT_EQ(data->PutRowHeight(4, -1), 0);
  EXPECT_EQ(data->PutRowHeight(1048576, 10), 0);
  // Every comparison with NaN is false, so a test for negative heights alone would let it through;
  // infinity is not negative either.
  EXPECT_EQ(data->PutRowHeight(5, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(data->PutRowHeight(5, std::numeric_limits<double>::infinity()), 0);
  // A refused height must not leave an empty row behind.
  EXPECT_EQ(data->GetRow(5, 0), nullptr);
  // A row read with "ht" but without "customHeight" gets both.
  EXPECT_EQ(data->PutRowHeight(1, 12.75), 1);
  const std::string out = w.WriteText();
  EXPECT_NE(out.find("<row r=\"2\" ht=\"12.75\" customHeight=\"1\">"), std::string::npos) << out;
  EXPECT_NE(out.find("<row r=\"5\" ht=\"0\" customHeight=\"1\"/>"), std::string::npos) << out;
}

TEST(WorksheetSheetData, NewRowsTakeTheCustomDefaultHeight) {
  for (const char* flag : {"1", "true"}) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet(std::string("<sheetFormatPr defaultRowHeight=\"18\" customHeight=\"") + flag +
                             "\"/><sheetData/>")));
    // The row is created by this call. As the sheet's default height is marked custom, the new row
    // gets it as its own height together with the customHeight flag.
    CT_row* row = w.sheet->m_sheetData->GetRow(3, 1);
    EXPECT_EQ(row->m_ht.View(), u"18");
    EXPECT_EQ(row->m_customHeight.View(), u"1");
  }
  WorksheetPart plain;
  ASSERT_TRUE(plain.Load(Sheet("<sheetFormatPr defaultRowHeight=\"18\"/><sheetData/>")));
  // Without the flag the default height stays with the sheet, and the new row carries no "ht".
  EXPECT_TRUE(plain.sheet->m_sheetData->GetRow(3, 1)->m_ht.View().empty());
}

// ============================================================ Formulas

TEST(WorksheetSheetData, SharedAndArrayFormulasAreParsed) {
  for (bool stream : {true, false}) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(cf::test::ReadFixture("formulas.xml"), stream));
    CT_sheetData* data = w.sheet->m_sheetData;
    ASSERT_TRUE(HasCells(data, {{1, 1}, {1, 2}, {3, 1}, {4, 3}}));
    const CT_f* master = data->GetCell(1, 1)->m_formula;
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->IsSharedMaster());
    EXPECT_EQ(master->GetSharedIndex(), 0);
    int32_t c1, r1, c2, r2;
    ASSERT_TRUE(master->GetGroupRange(c1, r1, c2, r2));
    // The range is given as first column, first row, last column, last row, counted from zero:
    // B2:B4 is 1, 1, 1, 3.
    EXPECT_EQ((std::vector<int32_t>{c1, r1, c2, r2}), (std::vector<int32_t>{1, 1, 1, 3}));
    const CT_f* follower = data->GetCell(1, 2)->m_formula;
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(follower->IsShared());
    EXPECT_FALSE(follower->IsSharedMaster());
    // A follower names its group only by index. It has no range of its own, which -1 marks.
    EXPECT_EQ(follower->m_groupCol1, -1);
    // The array formula's range is parsed, though it has no "si".
    const CT_f* array = data->GetCell(3, 1)->m_formula;
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->IsArray());
    EXPECT_EQ(array->GetSharedIndex(), -1);
    ASSERT_TRUE(array->GetGroupRange(c1, r1, c2, r2));
    EXPECT_EQ((std::vector<int32_t>{c1, r1, c2, r2}), (std::vector<int32_t>{3, 1, 3, 2}));
    // A non-numeric "si" is no group.
    ASSERT_NE(data->GetCell(4, 3)->m_formula, nullptr);
    EXPECT_EQ(data->GetCell(4, 3)->m_formula->GetSharedIndex(), -1);
    EXPECT_FALSE(data->GetCell(4, 3)->m_formula->IsShared());
    // The highest index counts the follower of group 7, whose master is gone.
    EXPECT_EQ(data->GetHighestSharedIndex(), 7);
    // The next index lies above the highest one in use, orphaned followers included. Reusing 7
    // would attach the follower left without a master to a foreign formula.
    EXPECT_EQ(data->NewSharedIndex(), 8);
    EXPECT_EQ(data->FindSharedMaster(0), data->GetCell(1, 1));
    // Group 7 has a follower but no master, so the search returns null and callers have to allow
    // for that.
    EXPECT_EQ(data->FindSharedMaster(7), nullptr);
  }
}

TEST(WorksheetSheetData, FormulaSetterDropsOneLeadingEquals) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData/>")));
  FakeBook book;
  w.sheet->SetOwners(&book, nullptr, 1);
  CT_c* cell = w.sheet->m_sheetData->GetRow(0, 1)->GetCell(2, 1);
  // The value is made before the formula on purpose: the output below must not follow the order of
  // creation.
  CT_v* value = cell->CreateValue(1);
  value->PutText(u"3");
  CT_f* f = cell->CreateFormula(1);
  EXPECT_EQ(f->SetFormulaText(u"=SUM(A1:B1)"), 1);
  EXPECT_EQ(f->GetFormulaText(), u"SUM(A1:B1)");
  // Only one equals sign goes, so ==A1 keeps its second one and becomes =A1.
  f->SetFormulaText(u"==A1");
  EXPECT_EQ(f->GetFormulaText(), u"=A1");
  f->SetFormulaText(u"SUM(A1:B1)");
  // Created after the value, the formula is still written first.
  const std::string out = w.WriteText();
  EXPECT_NE(out.find("<c r=\"C1\"><f>SUM(A1:B1)</f><v>3</v></c>"), std::string::npos) << out;
  // A shift moves the references and the text follows at write.
  f->ShiftRefs(1, 0, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(f->GetFormulaText(), u"SUM(B1:C1)");
}

TEST(WorksheetSheetData, CopiesCarryNoSharedRole) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(cf::test::ReadFixture("formulas.xml")));
  CT_sheetData* data = w.sheet->m_sheetData;
  ASSERT_TRUE(HasCells(data, {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 1}}));
  // This cell stands alone, outside any row or sheet, so the copy has to take all it needs from
  // the source cell.
  CT_c copy;
  // A follower becomes the master's formula moved to its place.
  copy.CopyFrom(*data->GetCell(1, 3));
  ASSERT_NE(copy.m_formula, nullptr);
  // The master in B2 has A2*2. The follower in B4 stands two rows lower, so its own text is A4*2.
  EXPECT_EQ(copy.m_formula->GetFormulaText(), u"A4*2");
  EXPECT_FALSE(copy.m_formula->IsShared());
  // Index and type are emptied too, not just the role: if they were written, the copy would join
  // the source's group again.
  EXPECT_TRUE(copy.m_formula->m_si.View().empty());
  EXPECT_TRUE(copy.m_formula->m_t.View().empty());
  ASSERT_NE(copy.m_value, nullptr);
  // The stored result comes along as it was; copying does not calculate.
  EXPECT_EQ(copy.m_value->GetText(), u"6");
  // The master becomes a plain formula of its own text.
  CT_c master;
  master.CopyFrom(*data->GetCell(1, 1));
  ASSERT_NE(master.m_formula, nullptr);
  EXPECT_EQ(master.m_formula->GetFormulaText(), u"A2*2");
  // A range left on the copy would claim the cells of the source group a second time.
  EXPECT_TRUE(master.m_formula->m_ref.View().empty());
  EXPECT_FALSE(master.m_formula->IsShared());
  // A follower without master keeps its value, not a formula without text.
  CT_c orphan;
  orphan.CopyFrom(*data->GetCell(2, 3));
  EXPECT_EQ(orphan.m_formula, nullptr);
  ASSERT_NE(orphan.m_value, nullptr);
  EXPECT_EQ(orphan.m_value->GetText(), u"0");
  // An array formula keeps its range, and the range goes where the copy goes.
  CT_row* target = data->GetRow(4, 1);
  ASSERT_NE(target, nullptr);
  // From D2 to F5 is two columns and three rows, so the array range D2:D3 becomes F5:F6.
  CT_c* placed = target->CreateCell(5, data->GetCell(3, 1), 1);
  ASSERT_TRUE(placed && placed->m_formula);
  EXPECT_TRUE(placed->m_formula->IsArray());
  EXPECT_EQ(placed->m_formula->m_ref.View(), u"F5:F6");
  // Placing the follower copy leaves the source group as it was.
  target->CreateCell(1, data->GetCell(1, 2), 1);
  EXPECT_EQ(data->FindSharedMaster(0), data->GetCell(1, 1));
  const std::string out = w.WriteText();
  EXPECT_EQ(out.find("si=\"0\" ref"), std::string::npos);
  size_t masters = 0;
  // Counts the elements that still carry the group's range. A second one would mean that a copy
  // had become another master of the same cells.
  for (size_t at = out.find("ref=\"B2:B4\""); at != std::string::npos; at = out.find("ref=\"B2:B4\"", at + 1)) ++masters;
  EXPECT_EQ(masters, 1u) << out;
}

TEST(WorksheetSheetData, CopiedFormulaCellsJoinTheCalculationChain) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(cf::test::ReadFixture("formulas.xml")));
  FakeBook book;
  // The owner is set after loading, so reading the sheet records no calls. The sheet id 3 must
  // come back in each entry.
  w.sheet->SetOwners(&book, nullptr, 3);
  CT_sheetData* data = w.sheet->m_sheetData;
  ASSERT_TRUE(HasCells(data, {{0, 1}, {1, 1}}));
  ASSERT_NE(data->GetRow(9, 1), nullptr);
  data->GetRow(9, 1)->CreateCell(0, data->GetCell(0, 1), 1);  // a value: no entry
  EXPECT_TRUE(book.calls.empty());
  // B2 is copied to B10. The entry must name the target, column 1 and row 9, and not the source.
  data->GetRow(9, 0)->CreateCell(1, data->GetCell(1, 1), 1);
  ASSERT_EQ(book.calls.size(), 1u);
  EXPECT_EQ(book.calls[0].col, 1);
  EXPECT_EQ(book.calls[0].row, 9);
  EXPECT_EQ(book.calls[0].sheetId, 3);
  EXPECT_EQ(book.calls[0].remove, 0);
  // A copied row brings one entry for each formula cell.
  book.calls.clear();
  data->CreateRow(20, data->GetRow(1, 0));
  ASSERT_EQ(book.calls.size(), 2u);
  EXPECT_EQ(book.calls[0].row, 20);
  // Deleting a formula cell drops its entry, so nothing points at it.
  book.calls.clear();
  EXPECT_EQ(data->GetRow(9, 0)->DeleteCell(1), 1);
  ASSERT_EQ(book.calls.size(), 1u);
  EXPECT_EQ(book.calls[0].remove, 1);
  book.calls.clear();
  // Deleting a row drops the entries of both its formula cells, the same number as copying the row
  // had added.
  EXPECT_EQ(data->DeleteRow(20), 1);
  EXPECT_EQ(book.calls.size(), 2u);
}

TEST(WorksheetSheetData, RowCopyBindsEveryAttributeAndTypesItsCells) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<sheetData><row r=\"2\" spans=\"1:3\" s=\"4\" customFormat=\"1\" ht=\"30\" "
                           "hidden=\"1\" outlineLevel=\"1\" x=\"y\"><c r=\"A2\" s=\"4\"><v>5</v></c>"
                           "<c r=\"B2\"><f t=\"shared\" ref=\"B2:B3\" si=\"0\">A2+1</f><v>6</v></c></row>"
                           "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>7</v></c></row></sheetData>")));
  CT_sheetData* data = w.sheet->m_sheetData;
  // The copy goes to index 7, which is row 8. Its cells take the new row number, while their
  // formulas keep the references of the source: B8 has A2+1, not A8+1.
  CT_row* copy = data->CreateRow(7, data->GetRow(1, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCellCount(), 2);
  EXPECT_TRUE(copy->GetCellAt(0)->m_direct);
  EXPECT_EQ(copy->GetCellAt(0)->m_directValue, 5);
  EXPECT_EQ(copy->GetCellAt(0)->GetRow(), 7);
  // Members are bound: changing one changes what is written.
  copy->m_hidden = cf::Bstr();
  // A new height replaces the one that was copied, and the null string assigned above takes
  // "hidden" out of the output.
  copy->m_ht = cf::Bstr(u"31");
  data->CreateRow(8, data->GetRow(2, 0));
  const std::string out = w.WriteText();
  // The attributes come in the order of the source row, including x, which the model has no member
  // for. The copied master B8 is a plain formula without type, range or index.
  EXPECT_NE(out.find("<row r=\"8\" spans=\"1:3\" s=\"4\" customFormat=\"1\" ht=\"31\" outlineLevel=\"1\" x=\"y\">"
                     "<c r=\"A8\" s=\"4\"><v>5</v></c><c r=\"B8\"><f>A2+1</f><v>6</v></c></row>"),
            std::string::npos)
      << out;
  // The follower of the copied row 3 is expanded from its master.
  EXPECT_NE(out.find("<c r=\"B9\"><f>A3+1</f><v>7</v></c>"), std::string::npos) << out;
  EXPECT_EQ(CompareXml(out, out), "");
}

TEST(WorksheetSheetData, AttributesReadEmptyAreWrittenBackAndCopied) {
  // Bound members (s, t, spans, ht) and unknown attributes given empty.
  const std::string row = "<row r=\"2\" spans=\"\" ht=\"\" x=\"\"><c r=\"A2\" s=\"\" t=\"\" y=\"\"><v>5</v></c></row>";
  const std::string xml = Sheet("<sheetData>" + row + "</sheetData>");
  // All four pairs of reader and writer are tried, because an attribute with an empty value could
  // be lost in any of them.
  for (const bool stream : {true, false}) {
    for (const bool text : {true, false}) {
      SCOPED_TRACE(std::string(stream ? "streamed" : "DOM") + (text ? ", text writer" : ", DOM writer"));
      WorksheetPart w;
      ASSERT_TRUE(w.Load(xml, stream));
      w.sheet->SetDirtyTree();
      const std::string out = text ? w.WriteText() : w.WriteDom();
      EXPECT_EQ(CompareXml(xml, out), "") << out;
    }
  }
  // A copied row and its cells write the same attributes; one the model
  // empties is left out.
  WorksheetPart w;
  ASSERT_TRUE(w.Load(xml));
  CT_sheetData* data = w.sheet->m_sheetData;
  CT_row* copy = data->CreateRow(4, data->GetRow(1, 0));
  ASSERT_NE(copy, nullptr);
  // Empty text assigned in the model removes the attribute, while "spans", which was read empty
  // and not touched, is still written as empty.
  copy->m_ht = cf::Bstr(u"");
  const std::string out = w.WriteText();
  // The source row must come out unchanged, its empty "ht" included, so clearing the height of the
  // copy has not reached back to it.
  EXPECT_NE(out.find(row), std::string::npos) << out;
  EXPECT_NE(out.find("<row r=\"5\" spans=\"\" x=\"\"><c r=\"A5\" s=\"\" t=\"\" y=\"\"><v>5</v></c></row>"),
            std::string::npos)
      << out;
}

}  // namespace
