// The relationships part: Ids that stay unique, types, copies, removal with
// holders, the part a relationship names, and write-back.
#include "model/workbook/relationships.h"

#include <gtest/gtest.h>

#include "foundation/package.h"
#include "model/workbook/part_names.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// The four entries differ on purpose: Ids rId1, rId3 and lower-case rid7 leave gaps, R5 does not
// start with "rId", and the theme entry has its attributes in another order. Tests below rely on 7
// being the highest number, so a new entry here can change the Ids they expect.
constexpr char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Target=\"theme/theme1.xml\" Id=\"rid7\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\"/>"
    "<Relationship Id=\"R5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
    "Target=\"https://example.com/\" TargetMode=\"External\"/>"
    "</Relationships>";

TEST(Relationships, NewIdsCountOnFromTheHighestRId) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/_rels/workbook.xml.rels", kRels);
  ASSERT_NE(part, nullptr);
  CT_Relationships rels(part->GetRoot(), nullptr);
  ASSERT_EQ(rels.GetRelationshipCount(), 4);
  // The next number is the highest one plus one, not the first gap: rId2 is free, yet rid7 gives 7
  // + 1 = 8. The lower-case "rid" therefore counts as well.
  EXPECT_EQ(rels.AddRelationship(u"image", u"../media/image1.png")->GetId(), u"rId8");
  EXPECT_EQ(rels.AddRelationship(u"image", u"../media/image2.png")->GetId(), u"rId9");
  EXPECT_TRUE(rels.IsDirty());
}

TEST(Relationships, IdsStayUniqueAfterCopiesAndAdds) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "a.rels", kRels);
  ASSERT_NE(part, nullptr);
  CT_Relationships source(part->GetRoot(), nullptr);
  CT_Relationships rels;
  // With no entries the count starts at rId1; this Id is also the one the later copy collides
  // with.
  EXPECT_EQ(rels.AddRelationship(u"drawing", u"../drawings/drawing1.xml")->GetId(), u"rId1");
  // The copy keeps the source's Id when it is free and raises the count.
  CT_Relationship copy;
  copy.m_id = cf::Bstr(u"rId10");
  copy.m_type = cf::Bstr(u"t");
  EXPECT_EQ(rels.AddCopy(copy, u"x.xml")->GetId(), u"rId10");
  // The copied rId10 raised the count from 1 to 10, so the next Id is 11. Without that, adding
  // would reach rId10 a second time after enough calls.
  EXPECT_EQ(rels.AddRelationship(u"image", u"a.png")->GetId(), u"rId11");
  // An Id already used here gives a new one.
  copy.m_id = cf::Bstr(u"rId1");
  // rId1 belongs to the drawing added first, so the copy cannot keep it and takes the next number,
  // 11 + 1 = 12.
  EXPECT_EQ(rels.AddCopy(copy)->GetId(), u"rId12");
  // External copies keep their mode.
  CT_Relationship* external = rels.AddCopy(*source.FindById(u"R5"));
  // R5 is free in this part, so it is kept although it does not have the rId form.
  EXPECT_EQ(external->GetId(), u"R5");
  EXPECT_TRUE(external->IsExternal());
  EXPECT_EQ(external->GetTarget(), u"https://example.com/");
  std::vector<std::u16string> ids;
  for (int i = 0; i < rels.GetRelationshipCount(); ++i) ids.emplace_back(rels.GetRelationship(i)->GetId());
  std::sort(ids.begin(), ids.end());
  // Sorting puts equal Ids side by side, so adjacent_find returning the end means that no two of
  // the five are the same.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(Relationships, ShortTypesGetTheStandardNamespace) {
  CT_Relationships rels;
  EXPECT_EQ(rels.AddRelationship(u"image", u"../media/image1.png")->GetType(),
            u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
  const std::u16string full = u"http://schemas.microsoft.com/office/2006/relationships/vbaProject";
  // A type that is already a full address is kept whole; only a bare word such as "image" gets the
  // prefix. The next line shows that the scheme is recognised in capitals too and that its case is
  // not changed.
  EXPECT_EQ(rels.AddRelationship(full, u"vbaProject.bin")->GetType(), full);
  EXPECT_EQ(rels.AddRelationship(u"HTTPS://example.com/rel", u"x")->GetType(), u"HTTPS://example.com/rel");
}

TEST(Relationships, FindByIdIsExactAndWorksForLargeParts) {
  CT_Relationships rels;
  // The loop gives rId1 to rId100 in order, so rIdN sits at index N - 1 until something is
  // removed.
  for (int i = 0; i < 100; ++i) rels.AddRelationship(u"hyperlink", u"#A" + IntToString(i));
  int index = -1;
  ASSERT_NE(rels.FindById(u"rId42", &index), nullptr);
  EXPECT_EQ(index, 41);
  // Lookup goes by exact case, unlike the numbering of new Ids, which counts "rid7" as 7.
  EXPECT_EQ(rels.FindById(u"RID42"), nullptr);
  EXPECT_EQ(rels.FindById(u"rId101"), nullptr);
  // Removing rId3 at index 2 moves all later entries down by one: rId50 goes from index 49 to 48.
  // Whatever FindById uses to look up an Id has to follow that shift.
  ASSERT_EQ(rels.RemoveRelationship(rels.FindById(u"rId3")), 1);
  EXPECT_EQ(rels.FindById(u"rId3"), nullptr);
  ASSERT_NE(rels.FindById(u"rId50", &index), nullptr);
  EXPECT_EQ(index, 48);
  // The removed rId3 is not handed out again; the highest number is still 100, so the new entry
  // gets 101.
  EXPECT_EQ(rels.AddRelationship(u"hyperlink", u"#B")->GetId(), u"rId101");
  EXPECT_NE(rels.FindById(u"rId101"), nullptr);
}

TEST(Relationships, RemovingARelationshipNullsItsHolders) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "a.rels", kRels);
  ASSERT_NE(part, nullptr);
  // Both pointers are declared outside the block so that they outlive the relationships and can be
  // looked at after the model is destroyed.
  CT_Relationship* holder = nullptr;
  CT_Relationship* other = nullptr;
  {
    CT_Relationships rels(part->GetRoot(), nullptr);
    holder = rels.FindById(u"rId3");
    other = rels.FindById(u"rId1");
    // WatchHolder takes the address of the pointer, not the relationship, because the pointer
    // itself is set to null later. The variable must therefore still exist when the relationship
    // goes away.
    rels.WatchHolder(&holder);
    rels.WatchHolder(&other);
    EXPECT_EQ(rels.RemoveRelationship(holder), 1);
    EXPECT_EQ(holder, nullptr);
    EXPECT_NE(other, nullptr);
    // A null pointer, or a relationship that is not in this part, removes nothing and gives 0
    // instead of failing.
    EXPECT_EQ(rels.RemoveRelationship(nullptr), 0);
    CT_Relationship stranger;
    EXPECT_EQ(rels.RemoveRelationship(&stranger), 0);
    EXPECT_TRUE(rels.IsDirty());
  }
  EXPECT_EQ(other, nullptr);  // the part's model is gone: so is what it held
}

TEST(Relationships, TargetsResolveToPartsOrReportWhyNot) {
  CXlsxZip zip;
  AddPart(zip, "xl/worksheets/sheet1.xml", "<worksheet/>");
  AddPart(zip, "xl/drawings/drawing1.xml", "<wsDr/>");
  CT_Relationships rels;
  const CInternalFileName source(u"xl/worksheets/sheet1.xml");
  struct Case {
    const char16_t* target;
    const char16_t* mode;
    int status;
  };
  // Relative targets start from the folder of the source part, xl/worksheets, so
  // "../drawings/drawing1.xml" becomes xl/drawings/drawing1.xml, while "../../../x.xml" climbs
  // three levels from a folder two deep and leaves the package. The External case names a part
  // that exists, which shows that the mode decides before the path does.
  const Case cases[] = {
      {u"../drawings/drawing1.xml", u"", CT_Relationships::kTargetFound},
      {u"/xl/drawings/drawing1.xml", u"", CT_Relationships::kTargetFound},
      {u"sheet1.xml", u"", CT_Relationships::kTargetFound},
      {u"../drawings/drawing9.xml", u"", CT_Relationships::kTargetMissing},
      {u"../../../x.xml", u"", CT_Relationships::kTargetNotPart},
      {u"../drawings/drawing1.xml", u"External", CT_Relationships::kTargetNotPart},
      {u"http://example.com/", u"", CT_Relationships::kTargetNotPart},
  };
  for (const Case& c : cases) {
    CT_Relationship* rel = rels.AddRelationship(u"drawing", c.target);
    if (*c.mode) {
      rel->m_targetMode = cf::Bstr(c.mode);
      rel->BindAttribute(u"TargetMode", &rel->m_targetMode);
    }
    int status = 99;
    CXmlsEntry* found = CT_Relationships::FindTargetPart(*rel, source, zip, &status);
    EXPECT_EQ(status, c.status) << cf::U8(c.target);
    EXPECT_EQ(found != nullptr, c.status == CT_Relationships::kTargetFound);
  }
}

TEST(Relationships, ADirtyPartIsRewrittenWithNewEntriesInAttributeOrder) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/_rels/workbook.xml.rels", kRels);
  ASSERT_NE(part, nullptr);
  const std::string original = Serialized(*part);
  CT_Relationships rels(part->GetRoot(), nullptr);
  // Saving a clean model still returns 1; success does not mean that anything was written.
  ASSERT_EQ(rels.SetElementData(part, cf::xml::Node()), 1);
  EXPECT_EQ(Serialized(*part), original);  // clean: untouched
  rels.AddRelationship(u"sharedStrings", u"sharedStrings.xml");
  ASSERT_EQ(rels.SetElementData(part, cf::xml::Node()), 1);
  const std::string saved = CanonicalOf(Serialized(*part));
  EXPECT_NE(saved.find("Target=\"theme/theme1.xml\" Id=\"rid7\""), std::string::npos);  // as read
  // The new entry is written as Id, Type, Target, while the theme entry above keeps the order it
  // was read with. The search depends on CanonicalOf leaving attribute order alone.
  EXPECT_NE(saved.find("<Relationship {http://schemas.openxmlformats.org/package/2006/relationships} Id=\"rId8\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                       "Target=\"sharedStrings.xml\""),
            std::string::npos)
      << saved;
}

}  // namespace
