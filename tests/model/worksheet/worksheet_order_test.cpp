// Schema order of the worksheet's children and of the children of rows and
// cells: new children land at their schema place in templates that carry
// many other children, and the saved package passes the checker.
#include <gtest/gtest.h>

#include "model/worksheet/child_order.h"
#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::ChildNames;
using cf::test::WorksheetPart;

// The position of a name is its expected rank: sheetPr is 0, sheetData 5, drawing 29 and extLst
// 38. A name added or moved here shifts the rank expected of each name behind it.
const std::vector<std::string> kSequence = {
    "sheetPr",         "dimension",       "sheetViews",      "sheetFormatPr",   "cols",
    "sheetData",       "sheetCalcPr",     "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter",      "sortState",       "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr",      "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",     "pageSetup",       "headerFooter",    "rowBreaks",       "colBreaks",
    "customProperties", "cellWatches",    "ignoredErrors",   "smartTags",       "drawing",
    "legacyDrawing",   "legacyDrawingHF", "drawingHF",       "picture",         "oleObjects",
    "controls",        "webPublishItems", "tableParts",      "extLst"};

TEST(WorksheetOrder, RankTableIsTheSchemaSequence) {
  // The loop below walks only this list, so the size is asserted first; otherwise ranks past the
  // end of the list would go unchecked.
  ASSERT_EQ(kSequence.size(), static_cast<size_t>(cf::kWorksheetRankCount));
  for (size_t i = 0; i < kSequence.size(); ++i) {
    // Both directions are compared, name to rank and rank to name, so that the two lookups cannot
    // drift apart.
    EXPECT_EQ(cf::WorksheetChildRankOf(cf::U16(kSequence[i])), static_cast<int>(i)) << kSequence[i];
    EXPECT_EQ(cf::U8(cf::WorksheetChildName(static_cast<int>(i))), kSequence[i]);
  }
  // A prefix in front of a known name is ignored, but mc:AlternateContent has no rank of its own:
  // its place depends on what it wraps. A row is a child of sheetData, not of the worksheet, and
  // so has no rank either.
  EXPECT_EQ(cf::WorksheetChildRankOf(u"x:sheetData"), cf::kRankSheetData);
  EXPECT_EQ(cf::WorksheetChildRankOf(u"mc:AlternateContent"), cf::kNoRank);
  EXPECT_EQ(cf::WorksheetChildRankOf(u"row"), cf::kNoRank);
  // For the children of cells and rows only the relative order is checked, so their rank numbers
  // may change as long as f < v < is < extLst and c < extLst hold.
  EXPECT_LT(cf::CellChildRankOf(u"f"), cf::CellChildRankOf(u"v"));
  EXPECT_LT(cf::CellChildRankOf(u"v"), cf::CellChildRankOf(u"is"));
  EXPECT_LT(cf::CellChildRankOf(u"is"), cf::CellChildRankOf(u"extLst"));
  EXPECT_LT(cf::RowChildRankOf(u"c"), cf::RowChildRankOf(u"extLst"));
}

// Every editing operation that creates a child, on a template with the
// children that the named-sibling placements get wrong.
void CreateEveryChild(CT_worksheet& sheet, bool withDrawing) {
  // Each edit returns 1 when it took effect. The calls are expectations, not assertions, so one
  // refused edit is reported at its own line and the rest still run.
  EXPECT_EQ(sheet.SetColWidth(2, 12), 1);
  EXPECT_EQ(sheet.SetMergeCell(0, 0, 1, 0, 0), 1);
  EXPECT_EQ(sheet.SetPrintCenter(1), 1);
  // Only the left margin is given; -1 leaves a margin at its present value, or at its default when
  // the element is new.
  EXPECT_EQ(sheet.SetPageMargins(0.5, -1, -1, -1, -1, -1), 1);
  EXPECT_EQ(sheet.SetPageSetup(9, 90, 0, 0), 1);
  EXPECT_EQ(sheet.SetHeaderFooterText(u"&CPage &P", 1, 0), 1);
  // The column break is made before the row break although rowBreaks precedes colBreaks in the
  // schema, so the order of the calls cannot produce the right result by itself.
  EXPECT_EQ(sheet.SetColBreak(3, 0), 1);
  EXPECT_EQ(sheet.SetRowBreak(10, 0), 1);
  // Optional because a drawing refers to a relationship by id, and the test that saves a package
  // adds no relationship for rId9.
  if (withDrawing) {
    EXPECT_EQ(sheet.SetDrawing(u"rId9"), 1);
  }
}

TEST(WorksheetOrder, NewChildrenGoToTheirSchemaPlace) {
  for (bool stream : {true, false}) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(cf::test::ReadFixture("template_children.xml"), stream));
    CreateEveryChild(*w.sheet, true);
    // The whole list is compared, so a child that is lost, doubled or misplaced fails the test,
    // not only a wrong neighbour of a new child.
    const std::vector<std::string> expected = {
        "sheetPr",    "dimension",   "sheetViews", "sheetFormatPr", "cols",          "sheetData",
        "sheetProtection", "mergeCells", "conditionalFormatting", "dataValidations", "hyperlinks",
        "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",     "colBreaks",
        "ignoredErrors", "drawing",   "legacyDrawing", "tableParts",  "extLst"};
    // Each way of reading is paired with its own write-back: streamed rows with the text writer,
    // rows from the DOM with the DOM writer.
    EXPECT_EQ(ChildNames(stream ? w.WriteText() : w.WriteDom()), expected);
  }
}

TEST(WorksheetOrder, AWrappedChildStandsWhereWhatItWrapsStands) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
      "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls/></mc:Choice><mc:Fallback/></mc:AlternateContent>"
      "</worksheet>"));
  // The wrapper holds controls, rank 35, and is placed by that. The drawing has rank 29 and
  // pageMargins 20, so the drawing goes between them and not behind the wrapper at the end.
  EXPECT_EQ(w.sheet->SetDrawing(u"rId1"), 1);
  EXPECT_EQ(ChildNames(w.WriteText()),
            (std::vector<std::string>{"sheetData", "pageMargins", "drawing", "mc:AlternateContent"}));
}

TEST(WorksheetOrder, TheDrawingReferenceDeclaresItsNamespace) {
  WorksheetPart w;
  // The root does not declare the r prefix, so adding the drawing has to bring the declaration
  // along.
  ASSERT_TRUE(w.Load("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
                     "</worksheet>"));
  EXPECT_EQ(w.sheet->SetDrawing(u"rId3"), 1);
  const std::string out = w.WriteText();
  // The element is matched exactly, with nothing but r:id on it, so the declaration has to stand
  // on an element around it.
  EXPECT_NE(out.find("<drawing r:id=\"rId3\"/>"), std::string::npos) << out;
  cf::xml::Document d = cf::xml::Document::Create();
  // The text search above would also match an undeclared prefix. Reading the output again and
  // asking for the attribute's namespace shows that r is bound to the right one.
  ASSERT_EQ(d.Load(out.data(), out.size()), S_OK) << out;
  std::u16string id;
  cf::xml::Node drawing = d.DocumentElement().Children().back();
  ASSERT_EQ(drawing.Attributes().size(), 1u);
  EXPECT_EQ(drawing.Attributes()[0].NamespaceUri(), kRelationshipsNamespace);
}

TEST(WorksheetOrder, CellsBeforeTheRowsExtensionListAndFormulaBeforeValue) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     "<row r=\"1\"><extLst><ext uri=\"u\"/></extLst></row>"
                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>"));
  // On the sheet data, GetRow takes the row and a create flag; on a row, GetCell takes the column
  // and a create flag. Row 1 is only looked up here, while A1 is created in a row that so far
  // holds nothing but its extLst.
  CT_c* a1 = w.sheet->m_sheetData->GetRow(0, 0)->GetCell(0, 1);
  a1->CreateValue(1)->PutText(u"1");
  CT_c* a2 = w.sheet->m_sheetData->GetCell(0, 1);
  // The leading equals sign is dropped, so ="x" is stored as "x". The new formula must go in front
  // of the existing "is" child.
  a2->CreateFormula(1)->SetFormulaText(u"=\"x\"");
  const std::string out = w.WriteText();
  EXPECT_NE(out.find("<row r=\"1\"><c r=\"A1\"><v>1</v></c><extLst><ext uri=\"u\"/></extLst></row>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<c r=\"A2\" t=\"inlineStr\"><f>\"x\"</f><is><t>x</t></is></c>"), std::string::npos) << out;
}

TEST(WorksheetOrder, SavedTemplatePassesTheChecker) {
  CF_REQUIRE_SHARED();
  // The template leaves gaps that the new children must fill: mergeCells between sheetProtection
  // and conditionalFormatting, and printOptions through colBreaks between hyperlinks and
  // ignoredErrors.
  const std::string templ =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><dimension ref=\"A1:C3\"/>"
      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
      "<sheetProtection sheet=\"1\"/><conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"cellIs\" priority=\"1\" "
      "operator=\"greaterThan\"><formula>1</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"B1\"><formula1>0</formula1>"
      "</dataValidation></dataValidations><hyperlinks><hyperlink ref=\"A3\" location=\"Sheet1!A1\"/></hyperlinks>"
      "<ignoredErrors><ignoredError sqref=\"C1\" formula=\"1\"/></ignoredErrors></worksheet>";
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  ASSERT_TRUE(zip.Open(cf::U16(cf::test::SharedDir() + "/corpus/excel/simple05.xlsx")));
  CXmlsEntry* old = zip.FindEntry(u"xl/worksheets/", u"sheet1.xml");
  ASSERT_NE(old, nullptr);
  // The old entry goes before one of the same name is added, so the package has a single
  // sheet1.xml and what refers to it by that name still finds a part.
  zip.RemoveEntry(old);
  CXmlsEntry* part = zip.AddXmlEntry(u"xl/worksheets/sheet1.xml", cf::U16(templ));
  ASSERT_NE(part, nullptr);
  // The parser gets the text before the worksheet is built on it, because the constructor reads
  // the rows from the parser when it holds text.
  ASSERT_TRUE(part->GetParser().Load(templ.data(), templ.size()));
  CT_worksheet sheet(part->GetRoot(), nullptr, &part->GetParser());
  CreateEveryChild(sheet, false);
  // The edits live only in the tree until WriteText puts them into the part, so this has to come
  // before the package is saved.
  ASSERT_TRUE(sheet.WriteText(part, part->GetParser()));
  cf::test::ScratchDir scratch;
  const std::string out = scratch.File("order.xlsx");
  ASSERT_TRUE(zip.Save(cf::U16(out)));
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;
}

}  // namespace
