// The workbook part's elements: what the model does not know survives,
// sheets and their ids, r:id by namespace, duplicates, flags.
#include "model/workbook/workbook_part.h"

#include <gtest/gtest.h>

#include "foundation/package.h"
#include "model/workbook/relationships.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Reads workbook parts into CT_workbook, edits sheets and names, and checks what is written back.
// Most tests put XML into a package, build the model over the part's root, change it, and write
// with WritePartRoot; others write just the sheets element. Dirty marks link the edits to the
// write, and a new sheet takes its prefixes from the elements above it. This sample includes
// awkward cases: a comment between sheets, a sheet without an id, ids out of order, and two calcPr
// elements.
constexpr char kWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
    "<workbookPr date1904=\"true\" defaultThemeVersion=\"124226\"/>"
    "<workbookProtection lockStructure=\"1\"/>"
    "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" activeTab=\"2\" firstSheet=\"1\"/></bookViews>"
    "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><!-- between -->"
    "<sheet name=\"Five\" sheetId=\"5\" state=\"hidden\" r:id=\"rId2\"/>"
    "<sheet name=\"Three\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"NoId\" r:id=\"rId4\"/></sheets>"
    "<externalReferences><externalReference r:id=\"rId9\"/></externalReferences>"
    "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">One!$A$1:$B$2</definedName>"
    "<definedName name=\"Total\">Five!$C$3</definedName></definedNames>"
    "<calcPr calcId=\"124519\"/><calcPr calcId=\"2\"/>"
    "<extLst><ext uri=\"{A}\"><y/></ext></extLst></workbook>";

TEST(WorkbookPart, ReadsTheKnownChildrenAndKeepsTheRest) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml", kWorkbook);
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  ASSERT_NE(wb.m_fileVersion, nullptr);
  EXPECT_EQ(wb.m_fileVersion->m_rupBuild.View(), u"4505");
  ASSERT_NE(wb.m_workbookPr, nullptr);
  EXPECT_TRUE(wb.m_workbookPr->IsDate1904());  // "true" is set
  ASSERT_NE(wb.m_bookViews, nullptr);
  EXPECT_EQ(wb.m_bookViews->GetView(0)->GetActiveTab(), 2);
  EXPECT_EQ(wb.m_bookViews->GetView(0)->GetFirstSheet(), 1);
  ASSERT_NE(wb.m_sheets, nullptr);
  ASSERT_EQ(wb.m_sheets->GetSheetCount(), 4);
  ASSERT_NE(wb.m_definedNames, nullptr);
  ASSERT_EQ(wb.m_definedNames->GetNameCount(), 2);
  EXPECT_EQ(wb.m_definedNames->GetDefinedName(0)->GetLocalSheetId(), 0);
  // A name without localSheetId belongs to the whole workbook and reports -1, which cannot be
  // mistaken for sheet 0.
  EXPECT_EQ(wb.m_definedNames->GetDefinedName(1)->GetLocalSheetId(), -1);
  EXPECT_EQ(wb.m_definedNames->GetDefinedName(1)->GetText(), u"Five!$C$3");
  // Two calcPr: the first is typed, both are kept.
  ASSERT_NE(wb.m_calcPr, nullptr);
  EXPECT_EQ(wb.m_calcPr->m_calcId.View(), u"124519");
  int calcPrs = 0;
  // NameIs adds 1 for each match; walking the entries also reaches the second calcPr, which
  // m_calcPr does not point to.
  for (int i = 0; i < wb.GetChildEntryCount(); ++i) calcPrs += wb.GetChildEntry(i)->NameIs(u"calcPr");
  EXPECT_EQ(calcPrs, 2);

  // Without this an unedited tree would have nothing to write, and the comparison would prove
  // little.
  wb.SetDirtyTree();
  ASSERT_EQ(wb.WritePartRoot(part), 1);
  std::string expected = CanonicalOf(kWorkbook);
  // The comment among the typed sheets is kept; it follows them.
  const std::string comment = "    C: between \n";
  expected.erase(expected.find(comment), comment.size());
  // The comment goes in just before the next sibling of sheets. Keeping its indent, it reads as
  // the last child of sheets.
  expected.insert(expected.find("  <externalReferences"), comment);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), expected);
}

TEST(WorkbookPart, SheetIdsAndLookupByRelationshipId) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml", kWorkbook);
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  CT_sheets* sheets = wb.m_sheets;
  ASSERT_NE(sheets, nullptr);
  ASSERT_GT(sheets->GetSheetCount(), 3);
  // The fourth sheet has no sheetId, which is reported as -1 and does not disturb the highest id.
  EXPECT_EQ(sheets->GetSheet(3)->GetSheetId(), -1);
  EXPECT_EQ(sheets->GetHighestSheetId(), 5);
  // One above the highest id, not above the count: four sheets plus one would give 5, which the
  // sheet Five already has.
  EXPECT_EQ(sheets->RaiseHighestSheetId(), 6);
  int index = -1;
  EXPECT_EQ(sheets->FindByRelId(u"rId3", &index), sheets->GetSheet(2));
  EXPECT_EQ(index, 2);
  // A marker value: a failed search must leave the caller's index alone. The search for RID3 fails
  // because case counts.
  index = 77;
  EXPECT_EQ(sheets->FindByRelId(u"RID3", &index), nullptr);
  EXPECT_EQ(index, 77);
}

TEST(WorkbookPart, ARenameKeepsTheOtherAttributes) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml", kWorkbook);
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  CT_sheet* five = wb.m_sheets->GetSheet(1);
  five->m_name = cf::Bstr(u"Renamed");
  // The mark has to be set by hand after assigning to a member. It climbs to the parents, here
  // sheets, but does not reach siblings such as bookViews.
  five->SetDirty();
  EXPECT_TRUE(wb.m_sheets->IsDirty());
  EXPECT_FALSE(wb.m_bookViews->IsDirty());
  ASSERT_EQ(wb.WritePartRoot(part), 1);
  const std::string saved = CanonicalOf(Serialized(*part));
  // The whole run of attributes is searched, so a lost, added or reordered one fails as well.
  EXPECT_NE(saved.find("name=\"Renamed\" sheetId=\"5\" state=\"hidden\" r:id=\"rId2\""), std::string::npos) << saved;
}

TEST(WorkbookPart, RelationshipIdsAreFoundByNamespaceAndNewSheetsDeclareIt) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml",
                             "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<x:sheets><x:sheet name=\"A\" sheetId=\"2\" rel:id=\"rId7\"/></x:sheets></x:workbook>");
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  ASSERT_NE(wb.m_sheets, nullptr);
  ASSERT_EQ(wb.m_sheets->GetSheetCount(), 1);
  // The attribute is spelled rel:id here, so a search for the literal name r:id would find
  // nothing.
  EXPECT_EQ(wb.m_sheets->GetSheet(0)->m_rid.View(), u"rId7");
  CT_sheet* added = wb.m_sheets->NewSheet();
  // A new sheet uses the prefix of its surroundings; without x: it would fall outside the
  // spreadsheet namespace.
  EXPECT_EQ(added->GetNameText(), u"x:sheet");
  added->m_name = cf::Bstr(u"B");
  added->SetSheetId(wb.m_sheets->RaiseHighestSheetId());
  added->m_rid = cf::Bstr(u"rId8");
  // Record 4 is the relationship id, after name, sheetId, state and type. It uses rel because the
  // document already binds that prefix.
  EXPECT_EQ(added->GetAttributeRecord(4)->name.View(), u"rel:id");

  // A workbook that binds no prefix to the relationships namespace: the new
  // sheet's r:id is declared where the sheets element is written.
  CXmlsEntry* bare = AddPart(zip, "xl/workbook2.xml",
                             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheets/></workbook>");
  ASSERT_NE(bare, nullptr);
  CT_workbook wb2(bare->GetRoot(), nullptr);
  CT_sheet* s = wb2.m_sheets->NewSheet();
  s->m_name = cf::Bstr(u"S");
  s->SetSheetId(1);
  s->m_rid = cf::Bstr(u"rId1");
  EXPECT_EQ(s->GetAttributeRecord(4)->name.View(), u"r:id");
  // The book writes a dirty sheets element into a new element that replaces the old one.
  cf::xml::Node fresh = wb2.m_sheets->CreateDomElement(bare, bare->GetRoot());
  ASSERT_EQ(wb2.m_sheets->SetElementData(bare, fresh), 1);
  cf::xml::Node root = bare->GetRoot();
  // ReplaceChild takes the new node first and the old one second; the first child is the empty
  // sheets element.
  ASSERT_EQ(root.ReplaceChild(fresh, root.FirstChild()), S_OK);
  const std::string saved = Serialized(*bare);
  // The r prefix is declared on sheets, since the workbook element itself is not rewritten.
  // Without it r:id would be an unbound prefix.
  EXPECT_EQ(CanonicalOf(saved),
            "<workbook {http://schemas.openxmlformats.org/spreadsheetml/2006/main} "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"\n"
            "  <sheets {http://schemas.openxmlformats.org/spreadsheetml/2006/main} "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"\n"
            "    <sheet {http://schemas.openxmlformats.org/spreadsheetml/2006/main} name=\"S\" sheetId=\"1\" "
            "r:id=\"rId1\"\n")
      << saved;
}

TEST(WorkbookPart, ANewSheetWritesOnlyWhatIsSet) {
  CT_sheets sheets;
  // There is no part behind these sheets, so the name and the r prefix that a new sheet relies on
  // are set by hand first.
  sheets.SetName(u"sheets");
  sheets.DeclareNamespace(u"r", kRelationshipsNamespace);
  CT_sheet* s = sheets.NewSheet();
  EXPECT_TRUE(sheets.IsDirty());
  // All five attributes exist from the start, but state and type are never given a value and must
  // be missing from the text below.
  ASSERT_EQ(s->GetAttributeCount(), 5);
  const char16_t* names[] = {u"name", u"sheetId", u"state", u"type", u"r:id"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->GetAttributeRecord(i)->name.View(), names[i]);
  s->m_name = cf::Bstr(u"New");
  s->SetSheetId(4);
  s->m_rid = cf::Bstr(u"rId4");
  CQorXml parser;
  ASSERT_EQ(sheets.WriteXmlTempFile(parser), 1);
  const std::string text = cf::test::WrittenText(parser);
  EXPECT_NE(text.find("<sheet name=\"New\" sheetId=\"4\" r:id=\"rId4\"/>"), std::string::npos) << text;
}

TEST(WorkbookPart, AnEmptyDefinedNamesIsLeftOut) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml", kWorkbook);
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  // Takes out both names, starting at 0. No SetDirty follows, so the removal itself has to cause
  // the write.
  ASSERT_EQ(wb.m_definedNames->RemoveChildren(0, 2), 1);
  ASSERT_EQ(wb.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)).find("definedNames"), std::string::npos);
}

TEST(WorkbookPart, RelationshipsAreOwnedByTheWorkbook) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/workbook.xml", kWorkbook);
  ASSERT_NE(part, nullptr);
  CT_workbook wb(part->GetRoot(), nullptr);
  auto rels = std::make_unique<CT_Relationships>();
  rels->SetOwner(&wb);
  // Taken before the move, which leaves rels empty.
  CT_Relationships* raw = rels.get();
  wb.SetRelationships(std::move(rels));
  EXPECT_EQ(wb.GetRelationships(), raw);
  EXPECT_EQ(raw->GetParent(), nullptr);  // its own part root
  raw->AddRelationship(u"worksheet", u"worksheets/sheet1.xml");
  // Relationships are saved as a part of their own, so adding one must not cause the workbook part
  // to be rewritten.
  EXPECT_FALSE(wb.IsDirty());
}

}  // namespace
