// The drawing part holder: loading from a package, relationships resolved by
// the package rules, records, ids, new pictures and shapes, and the
// write-back of the drawing and its relationships.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <set>
#include <sstream>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/content_types.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/support/test_support.h"

using namespace cf::drawingtest;

namespace {

std::string Fixture(const std::string& name) { return ReadFileBytes(cf::test::TestDataDir() + "/drawing/" + name); }

constexpr char16_t kDrawingName[] = u"xl/drawings/drawing1.xml";
constexpr char16_t kRelsName[] = u"xl/drawings/_rels/drawing1.xml.rels";

// A package with a content types part, a drawing part and (when given) its
// relationships, loaded into a holder.
struct Package {
  CXlsxZip zip;
  std::unique_ptr<CT_Types> types;
  CXmlsEntry* typesPart = nullptr;
  CXmlsEntry* drawingPart = nullptr;
  // Declared last and so destroyed first, while the package and the content types it was loaded
  // with are still there.
  std::unique_ptr<CXlsxDrawing> drawing;

  // Does not load the drawing, so a test can add media or other parts first; Load resolves
  // relationship targets against the parts present at that moment. Empty relationships text means
  // no relationships part, not an empty one.
  Package(const std::string& drawingXml, const std::string& relsXml) {
    typesPart = zip.AddXmlEntry(u"[Content_Types].xml", GetNewBookContentTypesXml());
    types = std::make_unique<CT_Types>(typesPart->GetRoot(), nullptr);
    drawingPart = zip.AddXmlEntry(kDrawingName, cf::U16(drawingXml));
    if (!relsXml.empty()) zip.AddXmlEntry(kRelsName, cf::U16(relsXml));
  }
  bool Load() {
    drawing = CXlsxDrawing::Load(zip, types.get(), drawingPart);
    return drawing != nullptr;
  }
  // Serialises the document as it is in memory, so a test sees what Save wrote into the part
  // without storing the package. A missing or binary part gives an empty string.
  std::string PartText(std::u16string_view name) const {
    const CXmlsEntry* part = zip.FindEntry(nullptr, name);
    std::string bytes;
    if (part && part->IsXml()) part->GetDocument().Save(bytes);
    return bytes;
  }
};

// The PNG signature and three more bytes, not a whole picture. That is enough here because the
// checks on content belong to LoadPictureFile, which this helper bypasses by filling the fields
// itself.
PictureImage Png() {
  PictureImage picture;
  static const uint8_t bytes[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  picture.bytes.assign(bytes, bytes + sizeof bytes);
  picture.type = FindPictureFileType(u"x.png");
  picture.description = u"logo.PNG";
  return picture;
}

// Puts the object on cells from column 1, row 1 to column 3, row 5; an AnchorPoint lists column,
// column offset, row, row offset. The reference returned lets the call stand as the argument of
// AddDrawingObject.
ShapeRecord& Placed(ShapeRecord& r, int32_t kind) {
  r.kind = kind;
  r.from = AnchorPoint{1, 0, 1, 0};
  r.to = AnchorPoint{3, 0, 5, 0};
  r.presetShape = ParsePresetShape(u"rect");
  r.cx = 952500;
  r.cy = 952500;
  return r;
}

// Left open on purpose: each user appends its relationships and then the closing tag.
const std::string kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Without a mode the TargetMode attribute is left out altogether, which makes the target one
// inside the package.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target,
                         const std::string& mode = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"" + (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}

std::string Picture(int id, const std::string& embed) {
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) +
         "\" name=\"P\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + embed +
         "\"/></xdr:blipFill><xdr:spPr/></xdr:pic>";
}

// Both pictures sit on the same cells; only their relationship Ids matter to the test.
std::string TwoPictureAnchors(const std::string& first, const std::string& second) {
  const std::string markers =
      "<xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff>"
      "</xdr:from><xdr:to><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff>"
      "</xdr:to>";
  return WrapDrawing("<xdr:twoCellAnchor>" + markers + first + "<xdr:clientData/></xdr:twoCellAnchor>" +
                     "<xdr:twoCellAnchor>" + markers + second + "<xdr:clientData/></xdr:twoCellAnchor>");
}

}  // namespace

// A part gives a drawing only when it is XML and its root has both the right name and the right
// namespace. A drawing with nothing in it is still valid: it has no relationships and no shapes,
// yet its list counts as loaded.
TEST(DrawingPartTest, NoDrawingForAMissingOrForeignPart) {
  Package p(WrapDrawing(""), "");
  EXPECT_EQ(CXlsxDrawing::Load(p.zip, p.types.get(), nullptr), nullptr);
  CXmlsEntry* raw = p.zip.AddBinaryEntry(u"xl/drawings/drawing2.xml", "<xdr:wsDr", 9);  // did not parse
  EXPECT_EQ(CXlsxDrawing::Load(p.zip, p.types.get(), raw), nullptr);
  CXmlsEntry* sheet = p.zip.AddXmlEntry(u"xl/drawings/drawing3.xml", GetEmptyWorksheetXml());
  EXPECT_EQ(CXlsxDrawing::Load(p.zip, p.types.get(), sheet), nullptr);
  // The root has the right name and prefix, so only the namespace address can tell it from a
  // drawing.
  CXmlsEntry* otherNamespace =
      p.zip.AddXmlEntry(u"xl/drawings/drawing4.xml", u"<xdr:wsDr xmlns:xdr=\"urn:not-drawing\"/>");
  EXPECT_EQ(CXlsxDrawing::Load(p.zip, p.types.get(), otherNamespace), nullptr);
  ASSERT_TRUE(p.Load());
  EXPECT_EQ(p.drawing->GetRelations(), nullptr);
  EXPECT_EQ(p.drawing->GetShapeCount(), 0);
  EXPECT_TRUE(p.drawing->IsShapesLoaded());
}

// Targets are resolved from the folder of the drawing, xl/drawings, unless they start with a
// slash. Case is ignored and dot segments are removed, so "../media/./sub/../image1.png" leads to
// xl/media/image1.png. A target outside the package, or one that names no part, resolves to null.
TEST(DrawingPartTest, TargetsResolveByThePackageRules) {
  const std::string rels = kRels + Relationship("rId1", "image", "../media/image1.png") +
                           Relationship("rId2", "image", "/xl/media/image2.png") +
                           Relationship("rId3", "image", "../MEDIA/IMAGE3.PNG") +
                           Relationship("rId4", "image", "../media/./sub/../image1.png") +
                           Relationship("rId5", "image", "../media/gone.png") +
                           Relationship("rId6", "hyperlink", "https://example.com/a.png", "External") +
                           "</Relationships>";
  Package p(TwoPictureAnchors(Picture(2, "rId3"), Picture(3, "rId5")), rels);
  // Added before Load, because that is when the targets are looked up.
  CXmlsEntry* one = p.zip.AddBinaryEntry(u"xl/media/image1.png", "1", 1);
  CXmlsEntry* two = p.zip.AddBinaryEntry(u"xl/media/image2.png", "22", 2);
  CXmlsEntry* three = p.zip.AddBinaryEntry(u"xl/media/image3.png", "333", 3);
  ASSERT_TRUE(p.Load());
  const CT_Relationships* relations = p.drawing->GetRelations();
  ASSERT_NE(relations, nullptr);
  EXPECT_EQ(p.drawing->GetRelationsPart(), p.zip.FindEntry(nullptr, kRelsName));
  // In the order of the relationships: the first and the fourth spell the same part differently,
  // the fifth names a part that isn't there, and the sixth is external.
  const CXmlsEntry* expected[] = {one, two, three, one, nullptr, nullptr};
  ASSERT_EQ(relations->GetRelationshipCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(relations->GetRelationship(i)->m_part, expected[i]);
  }
  // Pictures carry the bytes of the part their relationship names; one
  // whose part is missing has none.
  ASSERT_EQ(p.drawing->GetShapeCount(), 2);
  // The path is the name of the part found, not the upper-case spelling of the target.
  EXPECT_EQ(p.drawing->GetShape(0)->path, u"xl/media/image3.png");
  EXPECT_EQ(p.drawing->GetShape(0)->imageData, three->GetRawBytes());
  EXPECT_EQ(p.drawing->GetShape(0)->imageSize, 3);
  EXPECT_EQ(p.drawing->GetShape(1)->imageData, nullptr);
  EXPECT_EQ(p.drawing->GetShape(1)->path, u"");
  // An index past the end or below zero gives null, so a caller has to test the result.
  EXPECT_EQ(p.drawing->GetShape(2), nullptr);
  EXPECT_EQ(p.drawing->GetShape(-1), nullptr);

  // The book removes a part: no record keeps pointing into it.
  p.drawing->ForgetPart(three);
  // The part is forgotten before it is removed from the package. Records point into its bytes, so
  // in the other order they would point to freed memory for a while.
  EXPECT_EQ(relations->GetRelationship(2)->m_part, nullptr);
  // The picture stays in the list and only loses its image.
  ASSERT_EQ(p.drawing->GetShapeCount(), 2);
  EXPECT_EQ(p.drawing->GetShape(0)->imageData, nullptr);
  ASSERT_EQ(p.zip.RemoveEntry(three), 1);
  p.drawing->ForgetPart(p.drawing->GetRelationsPart());
  // Forgetting the relationships part drops the whole relationships tree, while the shapes already
  // listed remain.
  EXPECT_EQ(p.drawing->GetRelations(), nullptr);
  EXPECT_EQ(p.drawing->GetShapeCount(), 2);
}

// Covers the three states of the relationships name: taken by an XML part, free, and taken by
// something that is not XML.
TEST(DrawingPartTest, CreateRelationsReusesAPartOfThatName) {
  Package p(WrapDrawing(""), "");
  ASSERT_TRUE(p.Load());
  EXPECT_EQ(p.drawing->LoadRelations(), 0);
  // A relationships part that appeared after the load (or was missed) is
  // taken, not doubled.
  p.zip.AddXmlEntry(u"xl/drawings/_rels/DRAWING1.xml.rels", cf::U16(kRels + Relationship("rId7", "image", "x.png") +
                                                                     "</Relationships>"));
  // Counted after the part was added, so an unchanged count proves that CreateRelations took it
  // over, although its name differs in case.
  const size_t parts = p.zip.GetCount();
  CT_Relationships* relations = p.drawing->CreateRelations();
  ASSERT_NE(relations, nullptr);
  EXPECT_EQ(p.zip.GetCount(), parts);
  EXPECT_EQ(relations->GetRelationshipCount(), 1);
  // A repeated call gives the same object, so relationships added through an earlier pointer are
  // kept.
  EXPECT_EQ(p.drawing->CreateRelations(), relations);

  // Without one, a new part is added, written at the first save.
  Package fresh(WrapDrawing(""), "");
  ASSERT_TRUE(fresh.Load());
  CT_Relationships* created = fresh.drawing->CreateRelations();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(fresh.drawing->GetRelationsPart(), fresh.zip.FindEntry(nullptr, kRelsName));
  created->AddRelationship(u"image", u"../media/image1.png");
  EXPECT_EQ(fresh.drawing->Save(), 1);
  EXPECT_EQ(CountOf(fresh.PartText(kRelsName), "Target=\"../media/image1.png\""), 1u);

  // A part of that name that is no XML is not replaced by a second entry.
  Package broken(WrapDrawing(""), "");
  broken.zip.AddBinaryEntry(kRelsName, "<Rel", 4);
  ASSERT_TRUE(broken.Load());
  const size_t before = broken.zip.GetCount();
  EXPECT_EQ(broken.drawing->CreateRelations(), nullptr);
  EXPECT_EQ(broken.zip.GetCount(), before);
  ShapeRecord r;
  // Refused in any case, since a picture needs an image. The call also fills the record for the
  // next one, which has an image and fails only because no relationship can be stored.
  EXPECT_EQ(broken.drawing->AddDrawingObject(Placed(r, kShapeKindPicture), nullptr), 0);
  const PictureImage png = Png();
  EXPECT_EQ(broken.drawing->AddDrawingObject(r, &png), 0);
  // The refused picture must not leave a media part behind that nothing refers to.
  EXPECT_EQ(broken.zip.GetCount(), before);
}

// The fixture is saved without any change; neither the drawing nor its relationships may be marked
// as modified.
TEST(DrawingPartTest, SaveWritesOnlyWhatChanged) {
  const std::string original = Fixture("rewrite.xml");
  ASSERT_FALSE(original.empty());
  Package p(original, Fixture("rewrite.xml.rels"));
  ASSERT_TRUE(p.Load());
  std::string before;
  // Serialised after the load and before the save, so both strings come from the same serialiser
  // and can be compared byte by byte.
  ASSERT_EQ(p.drawingPart->GetDocument().Save(before), S_OK);
  EXPECT_EQ(p.drawing->Save(), 1);
  EXPECT_FALSE(p.drawingPart->GetDocument().IsModified());
  EXPECT_FALSE(p.drawing->GetRelationsPart()->GetDocument().IsModified());
  std::string after;
  p.drawingPart->GetDocument().Save(after);
  EXPECT_EQ(after, before);
}

TEST(DrawingPartTest, AFailedWriteLeavesThePartAsItWas) {
  const std::string original = Fixture("rewrite.xml");
  Package p(original, "");
  ASSERT_TRUE(p.Load());
  // A name the DOM refuses, in the first anchor: the write fails halfway.
  auto* anchor = dynamic_cast<CT_twoCellAnchor*>(p.drawing->GetRoot()->GetItem(0));
  ASSERT_NE(anchor, nullptr);
  // An XML name can't contain a space, so the tree accepts the child but the document refuses it
  // during the write.
  anchor->AddNewChild(u"bad name");
  EXPECT_EQ(p.drawing->Save(), 0);
  // Save reports the failure, and the document still equals the fixture: what was written before
  // the refusal must not show.
  EXPECT_EQ(CompareXmlTrees(original, p.PartText(kDrawingName)), "");
  // All three anchors are still there, none lost and none written twice.
  EXPECT_EQ(CountOf(p.PartText(kDrawingName), "<xdr:twoCellAnchor"), 3u);
}

// Writing into a different part means that the new root has to carry the namespace declarations
// and attributes of the old one, as the built-in empty drawing can't be relied on to have them.
TEST(DrawingPartTest, TreeWrittenIntoAnotherRootDeclaresWhatItUses) {
  const std::string original = Fixture("rewrite.xml");
  Package p(original, "");
  ASSERT_TRUE(p.Load());
  // A copied sheet's drawing: the tree of one part written into a new part
  // made from the built-in empty drawing.
  CXmlsEntry* copy = p.zip.AddXmlEntry(u"xl/drawings/drawing2.xml", GetEmptyDrawingXml());
  ASSERT_NE(copy, nullptr);
  // The tree has not been changed since the load, so it is marked by hand to have all of it
  // written.
  p.drawing->GetRoot()->SetDirty();
  ASSERT_EQ(p.drawing->GetRoot()->SetElementData(copy, cf::xml::Node()), 1);
  const std::string written = p.PartText(u"xl/drawings/drawing2.xml");
  EXPECT_EQ(CompareXmlTrees(original, written), "");
  // Ignorable lists prefixes, not namespaces, so a14 must also be declared on the new root for the
  // list to mean anything.
  EXPECT_NE(written.find("mc:Ignorable=\"a14\""), std::string::npos);
  EXPECT_NE(written.find("xmlns:mc="), std::string::npos);
  EXPECT_NE(written.find("xmlns:a14="), std::string::npos);
}

// Cells beyond the sheet are moved to its nearest edge while the offsets stay. Column 20000
// becomes 16383 and row -3 becomes 0; in the second corner, column -1 becomes 0 and row
// 99999999999, which does not even fit in 32 bits, becomes 1048575.
TEST(DrawingPartTest, RecordsKeepTheirCellsOnTheSheet) {
  const std::string xml = WrapDrawing(
      "<xdr:twoCellAnchor><xdr:from><xdr:col>20000</xdr:col><xdr:colOff>5</xdr:colOff><xdr:row>-3</xdr:row>"
      "<xdr:rowOff>7</xdr:rowOff></xdr:from><xdr:to><xdr:col>-1</xdr:col><xdr:colOff>0</xdr:colOff>"
      "<xdr:row>99999999999</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" "
      "name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>"
      "<xdr:oneCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"1\" cy=\"1\"/><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" "
      "name=\"T\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:oneCellAnchor>");
  Package p(xml, "");
  ASSERT_TRUE(p.Load());
  ASSERT_EQ(p.drawing->GetShapeCount(), 2);
  EXPECT_EQ(p.drawing->GetShape(0)->from, (AnchorPoint{16383, 5, 0, 7}));
  EXPECT_EQ(p.drawing->GetShape(0)->to, (AnchorPoint{0, 0, 1048575, 0}));
  EXPECT_EQ(p.drawing->GetShape(1)->from, (AnchorPoint{3, 0, 4, 0}));
  EXPECT_EQ(p.drawing->GetShape(1)->to, AnchorPoint());  // a one-cell anchor has no second corner
  // Loading again gives the same list, not a doubled one.
  EXPECT_EQ(p.drawing->LoadShapes(), 1);
  EXPECT_EQ(p.drawing->GetShapeCount(), 2);
  CXlsxDrawing empty;
  // A holder that was never loaded from a part has no tree to list, so the call reports failure.
  EXPECT_EQ(empty.LoadShapes(), 0);
}

// The list is flat and in document order, with a group just before its members; the depth alone
// tells where a member belongs. Here the connector at index 5 lies in the group at index 4, which
// lies in the one at index 2.
TEST(DrawingPartTest, GroupsAreFollowedByTheirMembers) {
  Package p(Fixture("mixed.xml"), "");
  ASSERT_TRUE(p.Load());
  std::vector<std::pair<int32_t, int32_t>> kindsAndDepths;
  for (int i = 0; i < p.drawing->GetShapeCount(); ++i)
    kindsAndDepths.emplace_back(p.drawing->GetShape(i)->kind, p.drawing->GetShape(i)->depth);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {kShapeKindShape, 0}, {kShapeKindPicture, 0}, {kShapeKindGroup, 0},
      {kShapeKindShape, 1}, {kShapeKindGroup, 1},   {kShapeKindConnector, 2},
  };
  EXPECT_EQ(kindsAndDepths, expected);
  // Members carry the corners of their group's anchor.
  EXPECT_EQ(p.drawing->GetShape(5)->from, p.drawing->GetShape(2)->from);
  EXPECT_EQ(p.drawing->GetLastId(), 20);
}

// The fixture's highest id is 20, so the three new objects get 21, 22 and 23, whatever kind they
// are.
TEST(DrawingPartTest, NewObjectsTakeIdsAboveEveryIdInTheTree) {
  Package p(Fixture("rewrite.xml"), Fixture("rewrite.xml.rels"));
  // Takes the first media name before anything is added, so the new pictures have to start at
  // image2.
  p.zip.AddBinaryEntry(u"xl/media/image1.png", "\x89PNG", 4);
  ASSERT_TRUE(p.Load());
  // The highest id is that of the fallback shape, which gives no record.
  EXPECT_EQ(p.drawing->GetLastId(), 20);
  const int recordsBefore = p.drawing->GetShapeCount();

  ShapeRecord shape;
  ASSERT_EQ(p.drawing->AddDrawingObject(Placed(shape, kShapeKindShape), nullptr), 1);
  const PictureImage png = Png();
  ShapeRecord picture;
  ASSERT_EQ(p.drawing->AddDrawingObject(Placed(picture, kShapeKindPicture), &png), 1);
  // The same record and image are added again on purpose: the second object still gets its own id,
  // its own media part and its own relationship.
  ASSERT_EQ(p.drawing->AddDrawingObject(picture, &png), 1);
  EXPECT_EQ(p.drawing->GetLastId(), 23);
  ASSERT_EQ(p.drawing->GetShapeCount(), recordsBefore + 3);

  // Two typed anchors were there; names count the anchors with the new one, plus one.
  const ShapeRecord* first = p.drawing->GetShape(recordsBefore);
  EXPECT_EQ(first->id, 21);
  EXPECT_EQ(first->kind, kShapeKindShape);
  // Names and ids are counted separately. With two anchors before, the first new one makes three,
  // and one more gives 4, although its id is 21; the next object gets 5.
  EXPECT_EQ(first->name, u"図形 4");
  const ShapeRecord* second = p.drawing->GetShape(recordsBefore + 1);
  EXPECT_EQ(second->id, 22);
  EXPECT_EQ(second->name, u"図 5");
  EXPECT_EQ(second->description, u"logo.PNG");
  EXPECT_EQ(second->path, u"xl/media/image2.png");  // image1 was taken
  // The size and the bytes come from the new media part and must match the image that was handed
  // in.
  EXPECT_EQ(second->imageSize, static_cast<int32_t>(png.bytes.size()));
  ASSERT_NE(second->imageData, nullptr);
  EXPECT_EQ(std::memcmp(second->imageData, png.bytes.data(), png.bytes.size()), 0);
  EXPECT_EQ(p.drawing->GetShape(recordsBefore + 2)->path, u"xl/media/image3.png");

  // Every id of the drawing is unique, and the relationship Ids follow the
  // ones the part had.
  ASSERT_EQ(p.drawing->Save(), 1);
  const std::string xml = p.PartText(kDrawingName);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  std::set<int> ids;
  int count = 0;
  // Matching by local name finds the elements under any prefix, including the one in the fallback
  // branch that has no record but still takes up an id.
  for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='cNvPr']")) {
    ids.insert(n.node().attribute("id").as_int());
    ++count;
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(count));
  // The two pictures continue after the fixture's own relationships, with rId3 and rId4.
  EXPECT_NE(xml.find("r:embed=\"rId3\""), std::string::npos);
  EXPECT_NE(xml.find("r:embed=\"rId4\""), std::string::npos);
  const std::string rels = p.PartText(kRelsName);
  EXPECT_NE(rels.find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"../media/image2.png\""),
            std::string::npos);
  // The Default of the picture type, once.
  EXPECT_EQ(p.types->FindDefault(u"png") != nullptr, true);
  // Two pictures of the same type were added, so the count shows whether the second one added the
  // Default again. Case is ignored in the comparison, as for extensions in a package.
  int pngDefaults = 0;
  for (int i = 0; i < p.types->GetDefaultCount(); ++i)
    pngDefaults += cf::EqualsNoCaseAscii(p.types->GetDefault(i)->m_extension.View(), u"png") ? 1 : 0;
  EXPECT_EQ(pngDefaults, 1);
}

// Covers the starting values of the counters and how a media target is written, first from the
// usual folder and then from another one.
TEST(DrawingPartTest, FirstObjectsOfAnEmptyDrawing) {
  Package p(WrapDrawing(""), "");
  ASSERT_TRUE(p.Load());
  // No ids give 0 here, and yet the first object gets 2 and not 1.
  EXPECT_EQ(p.drawing->GetLastId(), 0);
  const PictureImage png = Png();
  ShapeRecord picture;
  ASSERT_EQ(p.drawing->AddDrawingObject(Placed(picture, kShapeKindPicture), &png), 1);
  // The first object gets id 2 and the name 図 2; the relationships part is
  // new, and so is its Default when the package lacked it.
  const ShapeRecord* record = p.drawing->GetShape(0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->id, 2);
  EXPECT_EQ(record->name, u"図 2");
  EXPECT_EQ(record->description, u"logo.PNG");
  ASSERT_NE(p.drawing->GetRelationsPart(), nullptr);
  EXPECT_EQ(p.drawing->GetRelationsPart()->GetFullName(), kRelsName);
  // Asked for by part name, so this holds whether the type comes from a Default or an Override.
  EXPECT_EQ(std::u16string(p.types->GetContentType(u"xl/media/image1.png")), u"image/png");
  ShapeRecord shape;
  ASSERT_EQ(p.drawing->AddDrawingObject(Placed(shape, kShapeKindShape), nullptr), 1);
  EXPECT_EQ(p.drawing->GetShape(1)->id, 3);
  EXPECT_EQ(p.drawing->GetShape(1)->name, u"図形 3");
  EXPECT_EQ(p.drawing->GetShape(1)->description, u"");

  // A drawing kept elsewhere names its media from the package root.
  Package elsewhere(WrapDrawing(""), "");
  // A second drawing in the same package, loaded into its own holder; the one made by the
  // constructor is never loaded.
  CXmlsEntry* part = elsewhere.zip.AddXmlEntry(u"xl/drawings/sub/other.xml", cf::U16(WrapDrawing("")));
  auto drawing = CXlsxDrawing::Load(elsewhere.zip, elsewhere.types.get(), part);
  ASSERT_NE(drawing, nullptr);
  ASSERT_EQ(drawing->AddDrawingObject(picture, &png), 1);
  EXPECT_EQ(drawing->GetRelationsPart()->GetFullName(), u"xl/drawings/sub/_rels/other.xml.rels");
  // Outside xl/drawings the relative form ../media would lead to the wrong folder, so the target
  // starts at the root.
  EXPECT_EQ(drawing->GetRelations()->GetRelationship(0)->GetTarget(), u"/xl/media/image1.png");
  EXPECT_EQ(drawing->GetShape(0)->path, u"xl/media/image1.png");
}

// Each case has to be refused before the first change: no media part, no relationships, nothing
// marked as changed, no record and no id used up.
TEST(DrawingPartTest, AFailedAddChangesNothing) {
  Package p(WrapDrawing(""), "");
  ASSERT_TRUE(p.Load());
  const size_t parts = p.zip.GetCount();
  const PictureImage png = Png();
  PictureImage none;
  const struct {
    const char* what;
    int32_t kind;
    // Applied after Placed, so each case starts from a valid record and spoils just one thing.
    // Lambdas without captures convert to this plain function pointer.
    void (*change)(ShapeRecord&);
    const PictureImage* picture;
  } cases[] = {
      {"kind 3", kShapeKindConnector, [](ShapeRecord&) {}, nullptr},
      {"picture without image", kShapeKindPicture, [](ShapeRecord&) {}, nullptr},
      {"picture with an empty image", kShapeKindPicture, [](ShapeRecord&) {}, &none},
      {"picture off the sheet", kShapeKindPicture, [](ShapeRecord& r) { r.to.col = 16384; }, &png},
      {"text box with font size 0",
       kShapeKindShape,
       [](ShapeRecord& r) {
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 0;
       },
       nullptr},
      {"no second corner", kShapeKindShape, [](ShapeRecord& r) { r.to = AnchorPoint(); }, nullptr},
  };
  // The cases share one package, so something left behind by one of them would also show up in
  // those that follow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeRecord r;
    // For the case that puts the picture off the sheet, column 16384 is one past the last, 16383.
    Placed(r, c.kind);
    c.change(r);
    EXPECT_EQ(p.drawing->AddDrawingObject(r, c.picture), 0);
    EXPECT_EQ(p.zip.GetCount(), parts);
    EXPECT_EQ(p.drawing->GetRelations(), nullptr);
    EXPECT_FALSE(p.drawing->GetRoot()->IsDirty());
    EXPECT_FALSE(p.types->IsDirty());
    EXPECT_EQ(p.drawing->GetShapeCount(), 0);
    EXPECT_EQ(p.drawing->GetLastId(), 0);
  }
  // Without a part behind it the holder has nowhere to put an object, so even a valid shape is
  // refused.
  CXlsxDrawing detached;
  ShapeRecord r;
  EXPECT_EQ(detached.AddDrawingObject(Placed(r, kShapeKindShape), nullptr), 0);
}

// Proves that the rest is untouched by taking the new anchor out of the written part again and
// comparing what remains with the fixture.
TEST(DrawingPartTest, AddingAPictureKeepsEverythingElseOfTheDrawing) {
  const std::string original = Fixture("rewrite.xml");
  ASSERT_FALSE(original.empty());
  Package p(original, Fixture("rewrite.xml.rels"));
  ASSERT_TRUE(p.Load());
  const PictureImage png = Png();
  ShapeRecord picture;
  ASSERT_EQ(p.drawing->AddDrawingObject(Placed(picture, kShapeKindPicture), &png), 1);
  ASSERT_EQ(p.drawing->Save(), 1);
  const std::string written = p.PartText(kDrawingName);
  // Without its last anchor the part is the original: every element,
  // attribute, text, order and prefix.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(written.c_str()));
  pugi::xml_node root = doc.document_element();
  // New objects go behind all existing anchors, so the last child of the root is the picture just
  // added.
  pugi::xml_node added = root.last_child();
  EXPECT_STREQ(added.name(), "xdr:twoCellAnchor");
  EXPECT_STREQ(added.attribute("editAs").value(), "oneCell");
  // Id 21 is one above the fixture's highest, 20; the name below ends in 4, from two anchors
  // before, the new one, and one more.
  EXPECT_STREQ(added.child("xdr:pic").child("xdr:nvPicPr").child("xdr:cNvPr").attribute("id").value(), "21");
  EXPECT_STREQ(added.child("xdr:pic").child("xdr:nvPicPr").child("xdr:cNvPr").attribute("name").value(), "図 4");
  root.remove_child(added);
  std::ostringstream rest;
  // Raw format adds no indentation, which might otherwise look like a difference in text.
  doc.save(rest, "", pugi::format_raw);
  EXPECT_EQ(CompareXmlTrees(original, rest.str()), "");
  // The fixture's empty description survives as an empty attribute and is not dropped. The new
  // picture adds no second one, since its description is logo.PNG.
  EXPECT_EQ(CountOf(written, "descr=\"\""), 1u);
  // The content of the fallback branch, which has no record, is written back once, neither lost
  // nor doubled.
  EXPECT_EQ(CountOf(written, "<a:t>Fallback text</a:t>"), 1u);
  EXPECT_EQ(CountOf(written, "<a:t>F</a:t>"), 1u);
}
