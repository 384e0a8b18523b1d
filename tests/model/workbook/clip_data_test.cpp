// The copy buffer: modes, clearing, and copies that stay valid when their
// source rows and sheet are gone.
#include "model/workbook/clip_data.h"

#include <gtest/gtest.h>

#include "foundation/package.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

// Checks that the copy buffer starts empty, owns what is put into it and can be pasted from
// repeatedly. Cells and rows go in as clones without a parent, so the sheet they came from can be
// destroyed, and each paste clones them again so that the buffer keeps its own. Clear empties the
// contents and resets mode and source sheet, but leaves the origin alone.
TEST(ClipData, ANewBufferIsEmpty) {
  CXlsxClipData clip;
  EXPECT_EQ(clip.m_mode, CXlsxClipData::kEmpty);
  EXPECT_EQ(clip.m_sourceSheet, -1);
  EXPECT_EQ(clip.GetCellCount(), 0);
  ClipColumnRecord r;
  EXPECT_EQ(r.firstColumn, -1);
  EXPECT_EQ(r.styleIndex, -1);
  EXPECT_EQ(r.width, -1.0);
  EXPECT_EQ(r.emptyOnly, 0);
}

// Copies inside an inner scope, so that the sheet, its part and the zip are all gone before the
// first paste.
TEST(ClipData, CopiesOutliveTheirSourceAndPasteManyTimes) {
  CXlsxClipData clip;
  {
    // The source sheet: rows with cells, one with a formula.
    CXlsxZip zip;
    CXmlsEntry* part = cf::test::AddPart(zip, "xl/worksheets/sheet1.xml",
                                         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                         "<c r=\"B1\"><f>A1*2</f><v>2</v></c></row></sheetData></worksheet>");
    ASSERT_NE(part, nullptr);
    auto sheet = std::make_unique<CXlsxBase>();
    ASSERT_EQ(sheet->GetElementData(part->GetRoot()), 1);
    // The first child of the worksheet is sheetData, and its first child is the row. This pointer
    // is dead once the row is removed below.
    CXlsxBase* row = sheet->GetChildEntry(0)->GetChildEntry(0);
    clip.m_originColumn = 0;
    clip.m_originRow = 0;
    clip.m_width = 2;
    clip.m_height = 1;
    // Clones are added because the buffer keeps what it is given; the originals still belong to
    // the row.
    for (int i = 0; i < row->GetChildEntryCount(); ++i) clip.AddCell(row->GetChildEntry(i)->CloneGeneric());
    clip.AddRow(row->CloneGeneric());
    clip.AddMergeRange({0, 0, 1, 0});
    clip.m_mode = CXlsxClipData::kRows;
    clip.m_sourceSheet = 1;
    // The source rows go, then the whole sheet.
    sheet->GetChildEntry(0)->RemoveChildAt(0);
    sheet.reset();
  }
  ASSERT_EQ(clip.GetCellCount(), 2);
  // Two rounds show that pasting uses nothing up. Had the first adopted the buffer's own cells,
  // the parent check would fail in the second.
  for (int paste = 0; paste < 2; ++paste) {
    CXlsxBase target;
    target.SetName(u"row");
    for (int i = 0; i < clip.GetCellCount(); ++i) {
      EXPECT_EQ(clip.GetCell(i)->GetParent(), nullptr);
      target.AdoptChild(clip.GetCell(i)->CloneGeneric())->SetDirty();
    }
    ASSERT_EQ(target.GetChildEntryCount(), 2);
    EXPECT_EQ(target.GetChildEntry(1)->GetAttribute(u"r"), u"B1");
    EXPECT_EQ(target.GetChildEntry(1)->GetChildEntry(0)->GetText(), u"A1*2");
  }
  EXPECT_EQ(clip.GetRow(0)->GetAttribute(u"r"), u"1");
  EXPECT_EQ(clip.GetMergeRanges().size(), 1u);

  // Changed from 0 first, so that the check after Clear can tell a kept origin from one reset to
  // 0.
  clip.m_originColumn = 4;
  clip.Clear();
  EXPECT_EQ(clip.m_mode, CXlsxClipData::kEmpty);
  EXPECT_EQ(clip.m_sourceSheet, -1);
  EXPECT_EQ(clip.GetCellCount(), 0);
  EXPECT_EQ(clip.GetRowCount(), 0);
  EXPECT_TRUE(clip.GetMergeRanges().empty());
  EXPECT_EQ(clip.m_originColumn, 4);  // origin and size stay
}

}  // namespace
