// Column records (widths and styles split and joined without losing the
// other attributes), merged ranges and hyperlinks and how they move.
#include <gtest/gtest.h>

#include <limits>

#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::WorksheetPart;

// Puts the column records before sheetData and merged ranges or hyperlinks after it, the order
// that the worksheet schema demands.
std::string Sheet(const std::string& before, const std::string& after = "") {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + before +
         "<sheetData/>" + after + "</worksheet>";
}

// The column records as written: "min-max attr=value ..." (min and max
// left out of the attributes).
std::vector<std::string> Records(const std::string& xml) {
  // Parses the written XML again, so the tests compare what is saved and not the objects in
  // memory. Attributes are added in the order they were written, so an expected string such as
  // "3-3 style=3 width=20 customWidth=1" fixes that order too.
  std::vector<std::string> list;
  cf::xml::Document d = cf::xml::Document::Create();
  // A marker instead of an empty list, since an empty list is a valid result for a sheet without
  // column records.
  if (d.Load(xml.data(), xml.size()) != S_OK) return {"<unreadable>"};
  for (const cf::xml::Node& part : d.DocumentElement().Children()) {
    if (part.LocalName() != u"cols") continue;
    for (const cf::xml::Node& col : part.Children()) {
      std::u16string min, max;
      col.GetAttribute(u"min", min);
      col.GetAttribute(u"max", max);
      std::string item = cf::U8(min) + "-" + cf::U8(max);
      for (const cf::xml::Node& a : col.Attributes()) {
        if (a.Name() == u"min" || a.Name() == u"max") continue;
        item += " " + cf::U8(a.Name()) + "=" + cf::U8(a.Value());
      }
      list.push_back(item);
    }
  }
  return list;
}

struct ColumnCase {
  const char* name;
  const char* cols;  // the records read
  // The operation: a width for one column, or a record over a band.
  bool record;
  // Columns count from 0 here but from 1 in the records: first 2 is the record "3-3". A style of
  // -1 means that the record has none.
  int32_t first, last, style;
  // For a record, -1 means no width. 0 is a real width and is written with customWidth.
  double width;
  // With 1 the band is only cleared and no new record takes its place.
  int emptyOnly;
  std::vector<std::string> expected;
};

// Setting a width changes one column and keeps the style, hidden state and outline of the record
// around it. Setting a record replaces all that the band had: in the case that joins its
// neighbour, columns 3 and 4 lose width 7 and take style 4 alone.
TEST(WorksheetColumns, RecordsSplitAndJoinKeepingTheirFormat) {
  // In the first case column index 2 lies inside 1-5, so the record is cut into 1-2, 3-3 and 4-5,
  // and only the middle one gets the width. Where the cut parts end up equal to their neighbours
  // they join again, so setting 20 between two records of width 20 leaves a single 1-5. One record
  // case gives its band as 3 to 1, so the ends may come in either order.
  const ColumnCase cases[] = {
      {"width inside a styled record keeps the style",
       "<col min=\"1\" max=\"5\" style=\"3\"/>", false, 2, 2, -1, 20, 0,
       {"1-2 style=3", "3-3 style=3 width=20 customWidth=1", "4-5 style=3"}},
      {"hidden, outline level and collapsed stay, bestFit goes",
       "<col min=\"1\" max=\"5\" width=\"9\" style=\"2\" hidden=\"1\" bestFit=\"1\" outlineLevel=\"1\" collapsed=\"1\"/>",
       false, 1, 1, -1, 30, 0,
       {"1-1 width=9 style=2 hidden=1 bestFit=1 outlineLevel=1 collapsed=1",
        "2-2 width=30 style=2 hidden=1 outlineLevel=1 collapsed=1 customWidth=1",
        "3-5 width=9 style=2 hidden=1 bestFit=1 outlineLevel=1 collapsed=1"}},
      {"at the left edge", "<col min=\"1\" max=\"5\" width=\"9\" customWidth=\"1\"/>", false, 0, 0, -1, 15, 0,
       {"1-1 width=15 customWidth=1", "2-5 width=9 customWidth=1"}},
      {"at the right edge", "<col min=\"1\" max=\"5\" width=\"9\" customWidth=\"1\"/>", false, 4, 4, -1, 15, 0,
       {"1-4 width=9 customWidth=1", "5-5 width=15 customWidth=1"}},
      {"the same width joins its neighbours",
       "<col min=\"1\" max=\"2\" width=\"20\" customWidth=\"1\"/><col min=\"3\" max=\"3\" width=\"10\" customWidth=\"1\"/>"
       "<col min=\"4\" max=\"5\" width=\"20\" customWidth=\"1\"/>",
       false, 2, 2, -1, 20, 0, {"1-5 width=20 customWidth=1"}},
      {"a width equal to the record's keeps one record",
       "<col min=\"1\" max=\"5\" width=\"20\" customWidth=\"1\"/>", false, 2, 2, -1, 20, 0,
       {"1-5 width=20 customWidth=1"}},
      {"no record yet", "", false, 3, 3, -1, 8, 0, {"4-4 width=8 customWidth=1"}},
      {"a zero width is a width", "", false, 0, 0, -1, 0, 0, {"1-1 width=0 customWidth=1"}},
      {"a record across two records replaces their parts",
       "<col min=\"1\" max=\"3\" style=\"1\"/><col min=\"4\" max=\"6\" style=\"2\"/>", true, 3, 1, 5, 9, 0,
       {"1-1 style=1", "2-4 width=9 style=5 customWidth=1", "5-6 style=2"}},
      {"a record equal to its neighbour joins it",
       "<col min=\"1\" max=\"2\" style=\"4\"/><col min=\"3\" max=\"6\" width=\"7\"/>", true, 2, 3, 4, -1, 0,
       {"1-4 style=4", "5-6 width=7"}},
      {"emptying a band cuts the records around it",
       "<col min=\"1\" max=\"6\" width=\"7\"/>", true, 1, 4, -1, -1, 1, {"1-1 width=7", "6-6 width=7"}},
      {"a record over everything", "<col min=\"1\" max=\"16384\" style=\"1\"/>", true, 10, 10, 2, -1, 0,
       {"1-10 style=1", "11-11 style=2", "12-16384 style=1"}},
  };
  for (const ColumnCase& c : cases) {
    WorksheetPart w;
    // Without records the cols element is left out altogether, so these cases also cover a sheet
    // that has to create its column list.
    const std::string cols = *c.cols ? std::string("<cols>") + c.cols + "</cols>" : "";
    ASSERT_TRUE(w.Load(Sheet(cols)));
    if (c.record) {
      ClipColumnRecord r;
      r.firstColumn = c.first;
      r.lastColumn = c.last;
      r.styleIndex = c.style;
      r.width = c.width;
      r.emptyOnly = c.emptyOnly;
      CT_col* made = w.sheet->SetColRecord(r);
      // Clearing a band makes no record, so null is the right answer there and an error in the
      // other cases.
      EXPECT_EQ(made == nullptr, c.emptyOnly != 0) << c.name;
    } else {
      // The result is 1 even when the column already has that width: it tells that the value was
      // accepted, not that something changed.
      EXPECT_EQ(w.sheet->SetColWidth(c.first, c.width), 1) << c.name;
    }
    EXPECT_EQ(Records(w.WriteText()), c.expected) << c.name;
  }
}

// The band is the run of count columns starting at col, counted from 0. Inserting moves the
// records behind it to the right, and deleting either leaves a gap or closes it.
TEST(WorksheetColumns, ColumnEditsAlongTheBand) {
  struct Case {
    const char* name;
    const char* cols;
    int insert;  // 1 insert, 0 delete
    int32_t col, count;
    // Read only for a deletion. Removing columns 3 and 4 from 1-6 leaves 1-2 and 5-6 without a
    // shift; with it, 5-6 moves to 3-4 and joins the first part as 1-4.
    int shift;
    std::vector<std::string> expected;
  };
  // When columns 2 to 5 are deleted with a shift, the record 3-8 keeps its columns 6 to 8, which
  // become 2-4. Insertion stops at column 16384, the last of a sheet: 1-16384 stays as it is, and
  // a record pushed wholly past that edge is dropped.
  const Case cases[] = {
      {"delete inside, no shift: split", "<col min=\"1\" max=\"6\" width=\"7\"/>", 0, 2, 2, 0,
       {"1-2 width=7", "5-6 width=7"}},
      {"delete inside with shift: shorter", "<col min=\"1\" max=\"6\" width=\"7\"/>", 0, 2, 2, 1, {"1-4 width=7"}},
      {"delete over the start with shift",
       "<col min=\"1\" max=\"1\" width=\"1\"/><col min=\"3\" max=\"8\" width=\"7\"/>", 0, 1, 4, 1,
       {"1-1 width=1", "2-4 width=7"}},
      {"insert moves and widens", "<col min=\"3\" max=\"5\" width=\"7\"/><col min=\"1\" max=\"16384\"/>", 1, 2, 2, 0,
       {"5-7 width=7", "1-16384"}},
      {"insert pushes a record off the sheet", "<col min=\"16384\" max=\"16384\" width=\"7\"/>", 1, 100, 1, 0, {}},
      {"insert keeps a record left of the band", "<col min=\"16000\" max=\"16100\" width=\"7\"/>", 1, 16200, 500, 0,
       {"16000-16100 width=7"}},
  };
  for (const Case& c : cases) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet(std::string("<cols>") + c.cols + "</cols>")));
    if (c.insert) {
      // The edit goes straight to the column list, which exists because each case loads a cols
      // element.
      w.sheet->m_cols->InsertColumns(c.col, c.count);
    } else {
      w.sheet->m_cols->DeleteColumns(c.col, c.count, c.shift);
    }
    EXPECT_EQ(Records(w.WriteText()), c.expected) << c.name;
  }
}

TEST(WorksheetColumns, WidthsStylesAndHiddenColumns) {
  WorksheetPart w;
  // The hidden attribute comes in both spellings of an XML boolean, "1" and "true", and "false"
  // must count as visible.
  ASSERT_TRUE(w.Load(Sheet("<cols><col min=\"1\" max=\"1\" width=\"12.5\" hidden=\"1\"/>"
                           "<col min=\"2\" max=\"2\" width=\"12.5\" hidden=\"true\"/>"
                           "<col min=\"3\" max=\"3\" width=\"12.5\" hidden=\"false\" style=\"0\"/>"
                           "<col min=\"5\" max=\"7\" style=\"4\"/></cols>")));
  // Starting from -1 shows that the 0 read below was really stored by the call.
  double width = -1;
  // A hidden column reports success with width 0, although its record still holds 12.5.
  EXPECT_EQ(w.sheet->GetColWidth(0, &width), 1);
  EXPECT_EQ(width, 0.0);
  width = -1;
  EXPECT_EQ(w.sheet->GetColWidth(1, &width), 1);
  EXPECT_EQ(width, 0.0);
  EXPECT_EQ(w.sheet->GetColWidth(2, &width), 1);
  EXPECT_EQ(width, 12.5);
  EXPECT_EQ(w.sheet->GetColWidth(5, &width), 0);  // no width
  EXPECT_EQ(w.sheet->GetColWidth(3, &width), 0);  // no record
  // An explicit style 0 is told apart from -1, which stands for a column without a record as well
  // as for a record without a style.
  EXPECT_EQ(w.sheet->GetColXfNo(2), 0);
  EXPECT_EQ(w.sheet->GetColXfNo(6), 4);
  EXPECT_EQ(w.sheet->GetColXfNo(3), -1);
  EXPECT_EQ(w.sheet->GetColXfNo(0), -1);
  // Columns 5 and 6 share the record 5-7, so both lookups must give the same object and not a
  // copy. Index 7 is column 8, just past its end.
  EXPECT_EQ(w.sheet->FindColRecord(5), w.sheet->FindColRecord(4));
  EXPECT_EQ(w.sheet->FindColRecord(7), nullptr);
  // The last valid index is 16383. This, a negative width and a NaN are refused, and the check at
  // the end makes sure that refused edits do not mark the sheet as changed.
  EXPECT_EQ(w.sheet->SetColWidth(16384, 10), 0);
  EXPECT_EQ(w.sheet->SetColWidth(0, -1), 0);
  EXPECT_EQ(w.sheet->SetColWidth(0, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_FALSE(w.sheet->IsDirty());
}

// The records are neither sorted nor separate: 4-9 comes first, and column 2 lies in both 1-2 and
// 2-3. A search that relies on sorted records would miss some of them.
TEST(WorksheetColumns, OverlappingRecordsFromOtherProducersAreStillFound) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("<cols><col min=\"4\" max=\"9\" width=\"5\"/><col min=\"1\" max=\"2\" width=\"6\"/>"
                           "<col min=\"2\" max=\"3\" width=\"7\"/></cols>")));
  double width = 0;
  // Column 2 takes 6 from the record 1-2, not 7 from 2-3.
  const double expected[] = {6, 6, 7, 5, 5};
  for (int32_t col = 0; col < 5; ++col) {
    EXPECT_EQ(w.sheet->GetColWidth(col, &width), 1) << col;
    EXPECT_EQ(width, expected[col]) << col;
  }
}

// ============================================================ Merged ranges

TEST(WorksheetColumns, MergedRangesAddRemoveAndRefuseOverlaps) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  // The arguments are column and row of one corner, then of the other, counted from 0. The last
  // one is 0 to merge and 1 to remove.
  EXPECT_EQ(w.sheet->SetMergeCell(0, 0, 1, 1, 0), 1);
  EXPECT_NE(w.WriteText().find("<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells>"), std::string::npos);
  EXPECT_EQ(w.sheet->SetMergeCell(1, 1, 2, 2, 0), 0);  // overlaps
  EXPECT_EQ(w.sheet->SetMergeCell(2, 2, 2, 2, 0), 0);  // one cell
  EXPECT_EQ(w.sheet->SetMergeCell(3, 4, 1, 2, 0), 1);  // corners ordered
  // Columns 3 and 1 with rows 4 and 2 are put in order before the reference is built, which gives
  // B3:D5.
  EXPECT_EQ(w.sheet->m_mergeCells->GetMergeAt(1)->m_ref.View(), u"B3:D5");
  // One cell inside a merged range is enough to remove the whole range.
  EXPECT_EQ(w.sheet->SetMergeCell(1, 0, 1, 0, 1), 1);  // removing B1 removes A1:B2
  ASSERT_EQ(w.sheet->m_mergeCells->GetMergeCount(), 1);
  EXPECT_EQ(w.sheet->m_mergeCells->GetMergeAt(0)->m_ref.View(), u"B3:D5");
  EXPECT_EQ(w.sheet->SetMergeCell(-1, 0, 1, 0, 0), 0);
  EXPECT_NE(w.WriteText().find("<mergeCells count=\"1\"><mergeCell ref=\"B3:D5\"/></mergeCells>"), std::string::npos);
}

TEST(WorksheetColumns, OverlapsAreFoundInAnyOrderAndBadRangesSkipped) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("", "<mergeCells count=\"5\"><mergeCell ref=\"E10:F11\"/><mergeCell ref=\"A1:B2\"/>"
                               "<mergeCell ref=\"ZZZZ1:A1\"/><mergeCell ref=\"C5:D6\"/><mergeCell ref=\"A20:B20\"/>"
                               "</mergeCells>")));
  // A reference that cannot be read keeps its place in the list with column -1, so the overlap
  // check can pass over it.
  EXPECT_EQ(w.sheet->m_mergeCells->GetMergeAt(2)->m_col1, -1);
  EXPECT_EQ(w.sheet->SetMergeCell(2, 5, 2, 6, 0), 0);  // C6:C7 meets C5:D6
  EXPECT_EQ(w.sheet->SetMergeCell(4, 8, 4, 9, 0), 0);  // E9:E10 meets E10:F11
  EXPECT_EQ(w.sheet->SetMergeCell(0, 2, 1, 3, 0), 1);  // A3:B4 meets nothing
  const std::string out = w.WriteText();
  // The unreadable reference is written back as it was read and is included in the count: five
  // read and one added make six.
  EXPECT_NE(out.find("<mergeCell ref=\"ZZZZ1:A1\"/>"), std::string::npos) << out;
  EXPECT_NE(out.find("count=\"6\""), std::string::npos) << out;
}

TEST(WorksheetColumns, MergedRangesAndHyperlinksMoveWithTheirCells) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("", "<mergeCells count=\"4\"><mergeCell ref=\"A5:B8\"/><mergeCell ref=\"A3:B4\"/>"
                               "<mergeCell ref=\"A1:B4\"/><mergeCell ref=\"D4:D6\"/></mergeCells>"
                               "<hyperlinks><hyperlink ref=\"A3:C5\" location=\"x\"/><hyperlink ref=\"C4\" location=\"y\"/>"
                               "<hyperlink ref=\"A2:C9\" location=\"z\"/>"
                               "<hyperlink ref=\"A4:C7\" location=\"w\"/></hyperlinks>")));
  // Three rows inserted at row 6.
  w.sheet->m_mergeCells->ShiftRefs(0, 5, 0, 0, 0, 3);
  // The second argument is the row, counted from 0, where the change starts, and the last is the
  // number of rows inserted. Merged ranges and links are separate lists, so each has to be moved
  // by its own call.
  w.sheet->m_hyperlinks->ShiftRefs(0, 5, 0, 0, 0, 3);
  std::vector<std::u16string> refs;
  for (int i = 0; i < w.sheet->m_mergeCells->GetMergeCount(); ++i)
    refs.emplace_back(w.sheet->m_mergeCells->GetMergeAt(i)->m_ref.View());
  // Ranges that contain row 6 grow by three rows, as A5:B8 becomes A5:B11. Those that end above it
  // stay.
  EXPECT_EQ(refs, (std::vector<std::u16string>{u"A5:B11", u"A3:B4", u"A1:B4", u"D4:D9"}));
  // Rows 3 to 5 deleted.
  w.sheet->m_mergeCells->ShiftRefs(0, 2, 0, 3, 0, 0);
  // Here the fourth argument is the number of rows deleted, starting at row index 2.
  w.sheet->m_hyperlinks->ShiftRefs(0, 2, 0, 3, 0, 0);
  refs.clear();
  for (int i = 0; i < w.sheet->m_mergeCells->GetMergeCount(); ++i)
    refs.emplace_back(w.sheet->m_mergeCells->GetMergeAt(i)->m_ref.View());
  // A3:B4 lay wholly inside the deleted rows and is gone. A5:B11 loses row 5, and its rows 6 to 11
  // move up to 3 to 8.
  EXPECT_EQ(refs, (std::vector<std::u16string>{u"A3:B8", u"A1:B2", u"D3:D6"}));
  // A linked range shrinks but stays; a link wholly inside the band goes.
  std::vector<std::u16string> links;
  for (int i = 0; i < w.sheet->m_hyperlinks->GetHyperlinkCount(); ++i)
    links.emplace_back(w.sheet->m_hyperlinks->GetHyperlinkAt(i)->m_ref.View());
  // A2:C9 grew to A2:C12 and shrank back to A2:C9. A4:C7 became A4:C10, lost rows 4 and 5 and
  // moved up to A3:C7.
  EXPECT_EQ(links, (std::vector<std::u16string>{u"A2:C9", u"A3:C7"}));
  const std::string out = w.WriteText();
  // The count has to follow the removal; the file was read with four ranges.
  EXPECT_NE(out.find("<mergeCells count=\"3\">"), std::string::npos) << out;
}

}  // namespace
