// A worksheet read whole through its parser: every corpus worksheet so read
// writes back through the DOM (built then) as it was; comments and PIs among
// its children are kept as a DOM read keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::CompareXml;
using cf::test::WorksheetPart;

// Each worksheet part is read twice: a copy is saved through its DOM as the expected text, and the
// part itself goes through its parser into a CT_worksheet. That tree is then marked dirty, put
// into the part's DOM with SetElementData, saved, and compared with the copy's text.
TEST(WorksheetStreamed, EveryCorpusWorksheetReadFromItsParserWritesBackThroughTheDom) {
  CF_REQUIRE_SHARED();
  std::vector<std::string> files = cf::test::CorpusWorkbooks();
  // Together with the check on the sheet count at the end, this keeps the test from passing on an
  // empty or mostly skipped corpus, since the loops below use continue for whatever does not fit.
  ASSERT_GT(files.size(), 200u);
  int sheets = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    zip.SetOptions(CXlsxZip::kOptionStreamParts);  // written back through the DOM
    if (!zip.Open(cf::U16(file))) continue;  // not a workbook (the corpus has one such file)
    // Taken once, before CopyEntry is called in the loop, so the bound stays fixed whatever the
    // copies do to the package.
    const size_t count = zip.GetCount();
    for (size_t i = 0; i < count; ++i) {
      CXmlsEntry* part = zip.GetEntry(i);
      // rfind with position 0 can match only at the start, so this is a prefix test:
      // xl/worksheets/sheet1.xml passes, while xl/worksheets/_rels/sheet1.xml.rels does not.
      if (part->GetFullName().rfind(u"xl/worksheets/sheet", 0) != 0) continue;
      if (!part->IsXml() || part->GetRootName() != u"worksheet") continue;
      SCOPED_TRACE(cf::U8(part->GetFullName()));
      // The bytes as read, through a copy: the part itself gets no DOM.
      const CXmlsEntry* copy = zip.CopyEntry(u"xl/original.xml", part);
      ASSERT_NE(copy, nullptr);
      std::string original;
      ASSERT_EQ(copy->GetDocument().Save(original), S_OK);
      CQorXml& parser = part->GetParser();
      ASSERT_TRUE(parser.IsLoaded());
      // The third argument picks the source: the parser here, where WorksheetPart::Load passes
      // null to read from the DOM.
      CT_worksheet sheet(*part, nullptr, &parser);
      ASSERT_NE(sheet.m_sheetData, nullptr);
      EXPECT_EQ(parser.BeginParse(), nullptr) << "the text is released once read";
      // Has to come before SetDirtyTree, as it shows that reading alone leaves the tree
      // unmodified.
      EXPECT_FALSE(sheet.IsDirty());
      sheet.SetDirtyTree();
      ASSERT_EQ(sheet.SetElementData(part, {}), 1);
      std::string written;
      ASSERT_EQ(part->GetDocument().Save(written), S_OK);
      // CompareXml returns the path of the first difference, or an empty string. It disregards
      // attribute order, namespace declarations, prefixes, comments and PIs, so their loss would
      // not show here; the next test looks for the last two itself.
      EXPECT_EQ(CompareXml(original, written), "");
      ++sheets;
    }
  }
  EXPECT_GT(sheets, 200);
}

TEST(WorksheetStreamed, CommentsAndPisAmongTheChildrenAreKeptAsTheDomReadsThem) {
  const std::string xml =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
      "<!-- kept --><?keep this?><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
      "header=\"0.3\" footer=\"0.3\"/></worksheet>";
  WorksheetPart w;
  ASSERT_TRUE(w.Load(xml));
  ASSERT_NE(w.sheet->m_sheetData, nullptr);
  ASSERT_NE(w.sheet->m_pageMargins, nullptr);
  // GetCell takes column, then row, both counted from zero, so A1 is (0, 0).
  ASSERT_NE(w.sheet->m_sheetData->GetCell(0, 0), nullptr);
  EXPECT_FALSE(w.sheet->IsDirty());
  w.sheet->SetDirtyTree();
  // Uses the text write-back, where the corpus test goes through SetElementData.
  const std::string out = w.WriteText();
  // Searched for in the raw output because CompareXml looks only at elements, attributes and text.
  EXPECT_NE(out.find("<!-- kept -->"), std::string::npos) << out;
  EXPECT_NE(out.find("<?keep this?>"), std::string::npos) << out;
  EXPECT_EQ(CompareXml(xml, out), "");
}

TEST(WorksheetStreamed, EveryChildReadFromTheParserIsTypedAsFromTheDom) {
  const std::string xml =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<dimension ref=\"A1:C3\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
      "<selection activeCell=\"B2\" sqref=\"B2\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"3\" width=\"12\" customWidth=\"1\"/></cols>"
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
      "<mergeCells count=\"1\"><mergeCell ref=\"B2:C3\"/></mergeCells>"
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId2\"/></hyperlinks>"
      "<phoneticPr fontId=\"1\"/><printOptions horizontalCentered=\"1\"/>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
      "<pageSetup paperSize=\"9\" orientation=\"landscape\" r:id=\"rId3\"/>"
      "<headerFooter differentFirst=\"1\"><oddHeader>&amp;P</oddHeader><firstFooter>f</firstFooter></headerFooter>"
      "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"5\" max=\"16383\" man=\"1\"/></rowBreaks>"
      "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"2\" max=\"1048575\" man=\"1\"/></colBreaks>"
      "<drawing r:id=\"rId1\"/></worksheet>";
  WorksheetPart streamed, fromDom;
  ASSERT_TRUE(streamed.Load(xml));
  // With false, Load hands no parser to CT_worksheet, so the same XML is read from the DOM.
  ASSERT_TRUE(fromDom.Load(xml, false));
  const CT_worksheet& a = *streamed.sheet;
  const CT_worksheet& b = *fromDom.sheet;
  // Held as void pointers so that members of different types fit one table; only their presence is
  // checked, on both sides.
  const void* const members[][2] = {
      {a.m_dimension, b.m_dimension},     {a.m_sheetViews, b.m_sheetViews},   {a.m_sheetFormatPr, b.m_sheetFormatPr},
      {a.m_cols, b.m_cols},               {a.m_phoneticPr, b.m_phoneticPr},   {a.m_printOptions, b.m_printOptions},
      {a.m_pageMargins, b.m_pageMargins}, {a.m_pageSetup, b.m_pageSetup},     {a.m_headerFooter, b.m_headerFooter},
      {a.m_drawing, b.m_drawing},         {a.m_mergeCells, b.m_mergeCells},   {a.m_colBreaks, b.m_colBreaks},
      {a.m_rowBreaks, b.m_rowBreaks},     {a.m_hyperlinks, b.m_hyperlinks},
  };
  for (const auto& m : members) {
    EXPECT_NE(m[0], nullptr);
    EXPECT_NE(m[1], nullptr);
  }
  // The loop above uses EXPECT and carries on after a null, so the members dereferenced below are
  // asserted here first.
  ASSERT_TRUE(a.m_cols && a.m_mergeCells && a.m_rowBreaks && a.m_colBreaks && a.m_sheetViews && a.m_headerFooter &&
              a.m_hyperlinks && a.m_pageSetup && a.m_drawing);
  // What the members derive from their attributes, the same either way.
  ASSERT_EQ(a.m_cols->GetColCount(), 1);
  // Columns are kept from zero: min 2 and max 3 become 1 and 2.
  EXPECT_EQ(a.m_cols->GetColAt(0)->m_firstCol, 1);
  EXPECT_EQ(a.m_cols->GetColAt(0)->m_lastCol, 2);
  ASSERT_EQ(a.m_mergeCells->GetMergeCount(), 1);
  // The far corner of B2:C3, also from zero: C is column 2 and row 3 is 2.
  EXPECT_EQ(a.m_mergeCells->GetMergeAt(0)->m_col2, 2);
  EXPECT_EQ(a.m_mergeCells->GetMergeAt(0)->m_row2, 2);
  // Tells row breaks (1) from column breaks (0).
  EXPECT_EQ(a.m_rowBreaks->m_rowFlag, 1);
  EXPECT_EQ(a.m_colBreaks->m_rowFlag, 0);
  ASSERT_EQ(a.m_rowBreaks->GetBreakCount(), 1);
  // Unlike column bounds, a break's id is kept unshifted: 5 stays 5.
  EXPECT_EQ(a.m_rowBreaks->GetBreakAt(0)->m_position, 5);
  ASSERT_EQ(a.m_sheetViews->GetViewCount(), 1);
  ASSERT_NE(a.m_sheetViews->GetViewAt(0)->GetSelection(), nullptr);
  EXPECT_EQ(a.m_sheetViews->GetViewAt(0)->GetSelection()->m_activeCell.View(), u"B2");
  ASSERT_NE(a.m_headerFooter->m_oddHeader, nullptr);
  // The parser has to resolve the entity: &amp;P in the XML is &P in the text.
  EXPECT_EQ(a.m_headerFooter->m_oddHeader->GetText(), u"&P");
  ASSERT_EQ(a.m_hyperlinks->GetHyperlinkCount(), 1);
  EXPECT_EQ(a.m_hyperlinks->GetHyperlinkAt(0)->m_ref.View(), u"A1");
  EXPECT_EQ(a.m_pageSetup->m_rid.View(), u"rId3");
  EXPECT_EQ(a.m_drawing->m_rid.View(), u"rId1");
  // And written back alike.
  streamed.sheet->SetDirtyTree();
  fromDom.sheet->SetDirtyTree();
  // An exact string comparison, stricter than CompareXml: attribute order and prefixes count too.
  // The values above were checked on the streamed tree only; this brings in the one read from the
  // DOM.
  EXPECT_EQ(streamed.WriteText(), fromDom.WriteText());
}

}  // namespace
