// Rows and cells held compactly: objects made on demand stay where they are
// across the edits callers may make while holding them, an edit through any
// object a call hands out is what is written, every form writes the same
// text, and cells are read without objects.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/worksheet/sheet_data.h"
#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::CompareXml;
using cf::test::WorksheetPart;

// Rows and cells of the shapes the compact form holds, and of shapes it
// leaves to the element objects (an inline string, an unknown attribute of a
// row or of a cell in the middle of a row, an extension list).
const std::string kMixed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\" spans=\"1:4\" ht=\"22\" customHeight=\"1\">"
    "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"str\" s=\"2\"><v>a&amp;b&#13;</v></c>"
    "<c r=\"C1\"><v>27238.54</v></c><c r=\"D1\"><v>0.8564536937046796</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B2:B4\" si=\"0\">A2*2</f><v>2</v></c>"
    "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c><c r=\"E2\"><f>SUM(A2:D2)</f></c></row>"
    "<row r=\"3\"><c r=\"A3\"><v>-1234567</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
    "<c r=\"C3\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D3\"><v>\xE6\xB8\xAC\xE5\xAE\x9A</v></c></row>"
    "<row r=\"4\" x14ac:dyDescent=\"0.25\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
    "<c r=\"A4\"><v>3</v></c><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
    "<row r=\"6\"><c r=\"A6\"><v>5</v></c><c r=\"B6\" cm=\"1\"><v>2</v></c><c r=\"C6\" s=\"4\"/>"
    "<extLst><ext uri=\"u\"/></extLst></row>"
    "<row r=\"7\" hidden=\"1\"/>"
    "</sheetData></worksheet>";

// Every piece is found in the written text.
void ExpectPieces(const std::string& out, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
}

std::string Written(WorksheetPart& w) {
  w.sheet->SetDirtyTree();
  return w.WriteText();
}

// Records what the tree asks of its book.
class ChainBook : public cf::IWorksheetBook {
 public:
  const cf::ISheetNameLookup* GetSheetNameLookup() const override { return nullptr; }
  int SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) override {
    calls.push_back(CellRefText(col, row).c_str() + std::string(remove ? "-" : "+") + (cell ? "o" : ""));
    return 0;
  }
  std::vector<std::string> calls;
};

// A worksheet part read from kMixed, linked to a book that records the
// calculation-chain calls.
class SheetDataCompact : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Load(kMixed));
    w.sheet->SetOwners(&book, nullptr, 1);
    data = w.sheet->m_sheetData;
  }
  WorksheetPart w;
  ChainBook book;
  CT_sheetData* data = nullptr;
};

TEST(SheetDataCompactForms, EveryFormWritesTheSameText) {
  WorksheetPart compact;
  ASSERT_TRUE(compact.Load(kMixed));
  const std::string expected = Written(compact);
  EXPECT_EQ(CompareXml(kMixed, expected), "") << expected;
  // The number texts are written back as they were read.
  ExpectPieces(expected, {"<c r=\"D1\"><v>0.8564536937046796</v></c>",
                          "<c r=\"B1\" t=\"str\" s=\"2\"><v>a&amp;b&#13;</v></c>"});

  // Every row and cell made into its object: the same bytes.
  WorksheetPart objects;
  ASSERT_TRUE(objects.Load(kMixed));
  CT_sheetData* data = objects.sheet->m_sheetData;
  for (int r = 0; r < data->GetRowCount(); ++r) {
    CT_row* row = data->GetRowAt(r);
    ASSERT_NE(row, nullptr);
    for (int k = 0; k < row->GetCellCount(); ++k) ASSERT_NE(row->GetCellAt(k), nullptr);
  }
  EXPECT_EQ(Written(objects), expected);

  // Read from the DOM, everything is an object from the start: the same tree.
  WorksheetPart dom;
  ASSERT_TRUE(dom.Load(kMixed, false));
  EXPECT_EQ(CompareXml(expected, Written(dom)), "");

  // Compact rows written through the DOM, and a generic copy of the sheet
  // data, carry every row and cell.
  WorksheetPart viaDom;
  ASSERT_TRUE(viaDom.Load(kMixed));
  viaDom.sheet->SetDirtyTree();
  EXPECT_EQ(CompareXml(kMixed, viaDom.WriteDom()), "");
  std::unique_ptr<CXlsxBase> copy = viaDom.sheet->m_sheetData->CloneGeneric();
  int rows = 0, cells = 0;
  for (int i = 0; i < copy->GetChildEntryCount(); ++i) {
    const CXlsxBase* row = copy->GetChildEntry(i);
    if (!row->NameIs(u"row")) continue;
    ++rows;
    for (int k = 0; k < row->GetChildEntryCount(); ++k) cells += row->GetChildEntry(k)->NameIs(u"c") ? 1 : 0;
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(cells, 18);
}

TEST_F(SheetDataCompact, ObjectsAreMadeOnceAndStayWhereTheyAre) {
  CT_c* c2 = data->GetCell(2, 1);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(data->GetCell(2, 1), c2);
  CT_row* row2 = data->GetRow(1, 0);
  EXPECT_EQ(row2, data->GetRowAt(1));
  EXPECT_EQ(c2->GetRowElement(), row2);
  EXPECT_EQ(row2->GetCellAt(2), c2);
  EXPECT_EQ(row2->GetCell(2, 0), c2);
  ASSERT_EQ(data->SeekCell(2, 1), 1);
  CT_c* walked = nullptr;
  CT_row* walkedRow = nullptr;
  ASSERT_EQ(data->NextCell(nullptr, nullptr, &walkedRow, &walked), 1);
  EXPECT_EQ(walked, c2);
  EXPECT_EQ(walkedRow, row2);
  // What the streamed reader gives: a typed value and style, the type bound.
  EXPECT_EQ(c2->m_t.View(), u"b");
  ASSERT_NE(c2->m_value, nullptr);
  EXPECT_EQ(c2->m_value->GetText(), u"1");
  EXPECT_EQ(data->GetCell(0, 0)->m_styleIndex, 1);
  EXPECT_TRUE(data->GetCell(0, 0)->m_direct);
  EXPECT_EQ(data->GetCell(0, 0)->m_directValue, 0);
  EXPECT_EQ(data->GetCell(3, 2)->m_value->GetText(), u"\u6E2C\u5B9A");
  EXPECT_EQ(data->GetCell(1, 0)->m_value->GetText(), u"a&b\r");
}

TEST_F(SheetDataCompact, HeldObjectsSurviveTheEditsAroundThem) {
  CT_row* row3 = data->GetRow(2, 0);
  CT_c* a3 = row3->GetCell(0, 0);
  CT_c* d3 = row3->GetCell(3, 0);
  CT_f* master = data->GetCell(1, 1)->m_formula;
  CT_v* value = data->GetCell(2, 0)->m_value;
  ASSERT_TRUE(row3 && a3 && d3 && master && value);
  // Rows and cells come and go around them; the arrays that hold them move.
  for (int32_t r = 100; r < 140; ++r) ASSERT_NE(data->GetRow(r, 1), nullptr);
  data->CreateRow(2000, data->GetRow(0, 0));
  ASSERT_NE(data->CreateRow(4, nullptr), nullptr);  // row 5, before row 6
  for (int32_t c = 10; c < 40; ++c) ASSERT_NE(row3->GetCell(c, 1), nullptr);
  ASSERT_NE(row3->CreateCell(1, nullptr, 1), nullptr);  // replaces B3
  EXPECT_EQ(row3->DeleteCell(2), 1);
  EXPECT_EQ(data->DeleteRow(5), 1);
  EXPECT_EQ(data->EraseRows(100, 119), 20);
  EXPECT_EQ(data->ShiftRowNumbers(2, 1), 1);
  EXPECT_EQ(row3->ShiftCellColumns(3, 2), 1);
  int32_t col = 0, row = 0;
  EXPECT_EQ(data->GetLastCell(&col, &row, 1, 1), 1);
  EXPECT_EQ(data->FindSharedMaster(0)->m_formula, master);
  data->SetDirtyTree();
  EXPECT_NE(w.WriteDom(), "<failed>");
  // Still the same objects, at their new places.
  EXPECT_EQ(data->GetRow(3, 0), row3);
  EXPECT_EQ(row3->GetRowNumber(), 3);
  EXPECT_EQ(data->GetCell(0, 3), a3);
  EXPECT_EQ(data->GetCell(5, 3), d3);
  EXPECT_EQ(d3->GetColumn(), 5);
  EXPECT_EQ(d3->GetRow(), 3);
  // And edits through them are written.
  a3->m_directValue = 99;
  value->SetText(u"3.25");
  master->SetFormulaText(u"=A2*3");
  const std::string out = w.WriteText();
  ExpectPieces(out, {"<c r=\"A4\"><v>99</v></c>", "<c r=\"F4\"><v>\xE6\xB8\xAC\xE5\xAE\x9A</v></c>",
                     "<c r=\"C1\"><v>3.25</v></c>", "<f t=\"shared\" ref=\"B2:B4\" si=\"0\">A2*3</f>"});
  EXPECT_EQ(out.find("r=\"C4\""), std::string::npos) << out;
}

TEST_F(SheetDataCompact, EditsThroughEveryHandedOutObjectAreWritten) {
  data->GetRowAt(0)->m_ht = cf::Bstr(u"30");                       // a row by index
  data->GetRow(1, 0)->SetAttributeValue(u"spans", u"1:5");          // a row by number
  data->GetRow(1, 0)->GetCellAt(0)->m_directValue = 11;            // a cell by index
  data->GetCell(4, 1)->m_formula->ShiftRefs(1, 0, 0, 0, 0, 1, 0, 0);  // a formula
  CT_c* walked = nullptr;
  data->SeekCell(0, 2);
  ASSERT_EQ(data->NextCell(nullptr, nullptr, nullptr, &walked), 1);
  walked->RemoveValue();                                            // a cell from the cursor
  walked->CreateValue(1)->PutText(u"7.5");
  data->GetRow(6, 0)->m_hidden = cf::Bstr();                        // an empty row
  CT_row* copy = data->CreateRow(9, data->GetRow(0, 0));            // a copy of a compact row
  copy->GetCell(2, 0)->m_value->SetText(u"8");
  const std::string out = w.WriteText();
  ExpectPieces(out, {"<row r=\"1\" spans=\"1:4\" ht=\"30\" customHeight=\"1\">",
                     "<row r=\"2\" spans=\"1:5\"><c r=\"A2\"><v>11</v></c>", "<f>SUM(B2:E2)</f>",
                     "<c r=\"A3\"><v>7.5</v></c>", "<row r=\"7\"/>",
                     "<row r=\"10\" spans=\"1:4\" ht=\"30\" customHeight=\"1\"><c r=\"A10\" s=\"1\" t=\"s\"><v>0</v></c>"
                     "<c r=\"B10\" t=\"str\" s=\"2\"><v>a&amp;b&#13;</v></c><c r=\"C10\"><v>8</v></c>"});
  // The template row is as it was.
  ExpectPieces(out, {"<c r=\"C1\"><v>27238.54</v></c>"});
}

TEST_F(SheetDataCompact, CellsAreReadWithoutTheirObjects) {
  std::vector<std::string> seen;
  int objects = 0;
  const int n = data->ForEachCell([&](const SheetCellView& v) {
    std::string s = CellRefText(v.col, v.row).c_str();
    s += " s" + std::to_string(v.styleIndex) + " t=" + std::string(v.type);
    if (v.direct) s += " =" + std::to_string(v.directValue);
    if (v.hasValue && !v.direct) s += " v=" + std::string(v.value);
    if (v.hasFormula) {
      s += " f=" + std::string(v.formula);
      if (!v.formulaType.empty()) s += " " + std::string(v.formulaType) + ":" + std::to_string(v.sharedIndex);
      if (!v.formulaRef.empty()) s += " " + std::string(v.formulaRef);
    }
    if (v.inlineString) s += " is";
    if (v.object) ++objects;
    seen.push_back(s);
    return true;
  });
  EXPECT_EQ(n, 18);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "A1 s1 t=s =0",
                      "B1 s2 t=str v=a&b\r",
                      "C1 s-1 t= v=27238.54",
                      "D1 s-1 t= v=0.8564536937046796",
                      "A2 s-1 t= =1",
                      "B2 s-1 t= v=2 f=A2*2 shared:0 B2:B4",
                      "C2 s-1 t=b v=1",
                      "D2 s-1 t=e v=#N/A",
                      "E2 s-1 t= f=SUM(A2:D2)",
                      "A3 s-1 t= =-1234567",
                      "B3 s-1 t= v=4 f= shared:0",
                      "C3 s-1 t=inlineStr is",
                      "D3 s-1 t= v=\xE6\xB8\xAC\xE5\xAE\x9A",
                      "A4 s-1 t= =3",
                      "B4 s-1 t= v=6 f= shared:0",
                      "A6 s-1 t= =5",
                      "B6 s-1 t= =2",
                      "C6 s4 t=",
                  }));
  // Only the cells the compact form does not hold (the inline string, the
  // unknown attribute) are objects; the walk made none.
  EXPECT_EQ(objects, 2);
  EXPECT_EQ(data->ForEachCell([](const SheetCellView&) { return false; }), 1);

  // An edited cell shows its object's state.
  SheetCellView view;
  std::string scratch;
  ASSERT_TRUE(data->GetCellView(2, 0, view, scratch));
  EXPECT_EQ(view.object, nullptr);
  w.sheet->m_sheetData->GetCell(2, 0)->m_value->SetText(u"1.5");
  ASSERT_TRUE(data->GetCellView(2, 0, view, scratch));
  EXPECT_NE(view.object, nullptr);
  EXPECT_EQ(view.value, "1.5");
  EXPECT_FALSE(data->GetCellView(5, 0, view, scratch));
  // A row object reads its cells the same way.
  ASSERT_TRUE(data->GetRowAt(2)->GetCellView(3, view, scratch));
  EXPECT_EQ(view.col, 3);
  EXPECT_EQ(view.row, 2);
  EXPECT_EQ(view.value, "\xE6\xB8\xAC\xE5\xAE\x9A");
}

TEST_F(SheetDataCompact, QueriesOfCompactRowsMakeNoObjects) {
  double h = 0;
  EXPECT_EQ(data->GetRowHeight(0, &h), 1);
  EXPECT_EQ(h, 22);
  EXPECT_EQ(data->GetRowHeight(6, &h), 1);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(data->GetRowHeight(1, &h), 0);
  int32_t c1, r1, c2, r2;
  ASSERT_TRUE(data->GetUsedRange(c1, r1, c2, r2));
  EXPECT_EQ((std::vector<int32_t>{c1, r1, c2, r2}), (std::vector<int32_t>{0, 0, 4, 6}));
  int32_t col = 0, row = 0;
  EXPECT_EQ(data->GetLastCell(&col, &row, 1, 0), 1);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(data->GetRowNumberAt(4), 5);
  EXPECT_EQ(data->GetRowNumberAt(9), -1);
  int made = 0;
  data->ForEachCell([&](const SheetCellView& v) {
    made += v.object && v.row < 2 ? 1 : 0;
    return true;
  });
  EXPECT_EQ(made, 0);
}

TEST_F(SheetDataCompact, DeletedCompactFormulaCellsLeaveTheChain) {
  EXPECT_EQ(data->EraseRows(1, 1), 1);  // B2 and E2 hold formulas; no objects were made
  EXPECT_EQ(book.calls, (std::vector<std::string>{"B2-", "E2-"}));
  book.calls.clear();
  data->GetCell(1, 2);  // made: its row is an object now
  EXPECT_EQ(data->DeleteRow(2), 1);
  EXPECT_EQ(book.calls, (std::vector<std::string>{"B3-o"}));
}

}  // namespace
