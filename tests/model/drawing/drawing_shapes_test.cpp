// Drawing element trees to shape records: a table of cases from small
// drawing fixtures, and the highest object id of a drawing.
#include <gtest/gtest.h>

#include <functional>

#include "model/drawing/drawing_elements.h"
#include "model/drawing/shape_reader.h"
#include "model/workbook/relationships.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/support/test_support.h"

using namespace cf::drawingtest;

namespace {

// Holds the values compared for each record, plus an optional callback for checks that suit one
// case only. An empty callback is skipped, as for the graphic frame below.
struct RecordCase {
  int32_t kind;
  int32_t id;
  const char16_t* name;
  int32_t depth;
  AnchorPoint from;
  AnchorPoint to;
  std::function<void(const ShapeRecord&)> more;
};

// Compares by position, so the order in which the reader emits records is part of the expectation.
// A fatal failure in here returns from this function only, and the calling test carries on.
void CheckRecords(const ShapeRecordList& records, const std::vector<RecordCase>& cases) {
  ASSERT_EQ(records.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const ShapeRecord& r = *records[i];
    const RecordCase& c = cases[i];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.depth, c.depth);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.to, c.to);
    if (c.more) c.more(r);
  }
}

// The end point expected where the reader leaves it unset. These are the values a new ShapeRecord
// starts with, and they keep a missing end apart from cell 0.
const AnchorPoint kNone{-1, -1, -1, -1};

}  // namespace

// The result is a flat list in which a group comes before its members and depth gives the nesting:
// Group 3 has depth 0, Oval 4 and Group 11 have 1, and the connector has 2. Members carry the
// anchor of the outermost group.
TEST(DrawingShapesTest, MixedDrawingGivesOneRecordPerObject) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  ShapeRecordList records;
  // With null relationships a picture still gives a record, but its path and image data stay
  // unset.
  AddDrawingRecords(*d->root, nullptr, records);
  const AnchorPoint groupFrom{6, 0, 3, 0};
  const AnchorPoint groupTo{9, 0, 9, 0};
  const CT_sp* firstShape = FirstShape(d->root.get());
  ASSERT_TRUE(firstShape && firstShape->txBody);
  // Kept to compare addresses: the record's textBodyElement points into the element tree and not
  // to a copy, so the tree must outlive any use of that pointer.
  auto* textBody = firstShape->txBody;
  CheckRecords(
      records,
      {
          {kShapeKindShape, 2, u"TextBox 1", 0, {1, 9525, 2, 0}, {4, 0, 8, 19050},
           [&](const ShapeRecord& r) {
             EXPECT_TRUE(r.description.empty());
             EXPECT_EQ(r.x, 695325);
             EXPECT_EQ(r.y, 381000);
             EXPECT_EQ(r.cx, 1828800);
             EXPECT_EQ(r.cy, 1143000);
             EXPECT_EQ(r.rotation, 5400000);
             EXPECT_EQ(r.flipH, 1);
             EXPECT_EQ(r.flipV, 0);
             // What path holds depends on the kind. For a shape it is the name of the preset
             // geometry, with its number in presetShape; for a picture it is the name of the image
             // part.
             EXPECT_EQ(r.path, u"roundRect");
             EXPECT_EQ(r.presetShape, 26);
             ASSERT_EQ(r.guides.size(), 1u);
             EXPECT_EQ(*r.guides[0], (GuideRecord{u"adj", u"val 16667"}));
             EXPECT_EQ(r.fill.rgb, u"FF0000");
             EXPECT_EQ(r.fill.schemeColor, 0);
             EXPECT_EQ(r.line.width, 12700);
             EXPECT_EQ(r.line.compound, 2);
             EXPECT_EQ(r.line.color.schemeColor, 5);
             EXPECT_EQ(r.line.color.shade, 50000);
             EXPECT_EQ(r.line.dash, u"dash");
             EXPECT_EQ(r.line.tailType, u"triangle");
             EXPECT_EQ(r.line.tailWidth, u"med");
             EXPECT_EQ(r.line.tailLength, u"lg");
             EXPECT_TRUE(r.line.headType.empty());
             EXPECT_EQ(r.styleRefs[kStyleRefLine], (StyleRefRecord{2, 0, 0, 0, 5}));
             EXPECT_EQ(r.styleRefs[kStyleRefFill], (StyleRefRecord{1, 0, 0, 0, 5}));
             // The middle fields get three different values, so swapping two of them would fail
             // the comparison.
             EXPECT_EQ(r.styleRefs[kStyleRefEffect], (StyleRefRecord{0, 10, 20, 30, 0}));
             EXPECT_EQ(r.styleRefs[kStyleRefFont], (StyleRefRecord{0, 0, 0, 0, 2}));
             EXPECT_EQ(r.isTextBox, 1);
             EXPECT_EQ(r.textBodyElement, textBody);
             EXPECT_EQ(r.textBody.anchor, 2);
             EXPECT_EQ(r.textBody.vertical, 4);
             EXPECT_EQ(r.textBody.wrapSquare, 1);
             EXPECT_EQ(r.textBody.rtlColumns, 0);
             EXPECT_EQ(r.textBody.leftInset, 91440);
             EXPECT_EQ(r.textBody.topInset, 0);
             ASSERT_EQ(r.textBody.paragraphs.size(), 2u);
             const ParagraphRecord& first = *r.textBody.paragraphs[0];
             EXPECT_EQ(first.align, u"ctr");
             ASSERT_EQ(first.runs.size(), 2u);  // fields and breaks are no runs
             const TextRunRecord& a = *first.runs[0];
             EXPECT_EQ(a.text, u"A");
             EXPECT_EQ(a.size, 1100);
             EXPECT_EQ(a.bold, 1);
             EXPECT_EQ(a.latin, (RunFontRecord{u"Arial", 34, 0}));
             // The negative value has to survive, so this field must stay signed.
             EXPECT_EQ(a.eastAsian, (RunFontRecord{u"MS Gothic", 49, -128}));
             EXPECT_EQ(a.color.rgb, u"0000FF");
             EXPECT_EQ(a.FontName(), u"Arial");
             EXPECT_EQ(first.runs[1]->text, u"B");
             // The second run has a default font record; the Arial of the run before it does not
             // carry over.
             EXPECT_EQ(first.runs[1]->latin, RunFontRecord());
             const TextRunRecord& spaced = *r.textBody.paragraphs[1]->runs[0];
             // Leading and trailing spaces belong to the text and must not be trimmed.
             EXPECT_EQ(spaced.text, u"  two spaces ");
             EXPECT_EQ(spaced.italic, 1);
             EXPECT_EQ(spaced.underline, u"sng");
             EXPECT_TRUE(r.textBody.defaultRun.text.empty());
           }},
          {kShapeKindPicture, 3, u"Picture 2", 0, {5, 0, 1, 0}, kNone,
           [](const ShapeRecord& r) {
             EXPECT_EQ(r.description, u"logo.png");
             EXPECT_TRUE(r.path.empty());  // no relationships: no image
             EXPECT_EQ(r.imageData, nullptr);
             EXPECT_EQ(r.x, 3048000);
             EXPECT_EQ(r.cx, 304800);
             EXPECT_EQ(r.presetShape, 0);  // a picture's geometry is not read
           }},
          {kShapeKindGroup, 4, u"Group 3", 0, groupFrom, groupTo,
           [](const ShapeRecord& r) {
             EXPECT_EQ(r.x, 100);
             EXPECT_EQ(r.cy, 400);
           }},
          {kShapeKindShape, 5, u"Oval 4", 1, groupFrom, groupTo,
           [](const ShapeRecord& r) {
             EXPECT_EQ(r.presetShape, 35);
             EXPECT_EQ(r.noFill, 1);
             EXPECT_EQ(r.line.noLine, 1);
             EXPECT_EQ(r.line.compound, -1);  // a:ln without cmpd
             EXPECT_EQ(r.isTextBox, 0);
             EXPECT_EQ(r.textBodyElement, nullptr);
             EXPECT_EQ(r.scene3d.cameraPreset, u"orthographicFront");
             EXPECT_EQ(r.scene3d.cameraRotation[2], 3);
             EXPECT_EQ(r.scene3d.lightRig, u"threePt");
             EXPECT_EQ(r.scene3d.lightDirection, u"t");
             EXPECT_EQ(r.scene3d.lightRotation[0], 4);
             // All six values differ, so a field filled from the wrong attribute shows up.
             EXPECT_EQ(r.shape3d, (Shape3dRecord{12700, 6350, 38100, 19050, 63500, 25400}));
           }},
          {kShapeKindGroup, 12, u"Group 11", 1, groupFrom, groupTo,
           [](const ShapeRecord& r) {
             // The -1 of a new record remains, which keeps a group without a rotation apart from
             // one with rotation 0.
             EXPECT_EQ(r.rotation, -1);
             EXPECT_EQ(r.cx, 0);
           }},
          {kShapeKindConnector, 6, u"Straight Connector 5", 2, groupFrom, groupTo,
           [](const ShapeRecord& r) {
             EXPECT_EQ(r.flipV, 1);
             EXPECT_EQ(r.presetShape, 1);
             EXPECT_EQ(r.line.width, 19050);
             EXPECT_EQ(r.line.color, ShapeColorRecord());  // an hslClr is not read
             EXPECT_EQ(r.line.headType, u"oval");
           }},
      });
}

// Covers what needs relationships or makes the reader skip an object. The archive entries and
// relationships are set up by hand before the read.
TEST(DrawingShapesTest, CasesOfRecordsFixture) {
  auto d = LoadDrawing(DrawingFixture("records.xml"));
  ASSERT_TRUE(d);
  // Ten bytes that need not form a real image, since the checks compare only the buffer's address
  // and its length.
  const std::string png = "\x89PNG-bytes";
  CXmlsEntry* image = d->zip.AddBinaryEntry(u"xl/media/image1.png", png.data(), static_cast<uint32_t>(png.size()));
  // This part exists but has no bytes, which the reader treats differently from an image it cannot
  // find: the first drops the picture, the second keeps it without image data.
  CXmlsEntry* empty = d->zip.AddBinaryEntry(u"xl/media/image2.png", "", 0);
  CXmlsEntry* relsPart =
      d->zip.AddXmlEntry(u"xl/drawings/_rels/drawing1.xml.rels", cf::U16(DrawingFixture("records.xml.rels")));
  ASSERT_TRUE(image && empty && relsPart);
  CT_Relationships relations(relsPart->GetRoot(), nullptr);
  auto* toImage = relations.FindById(u"rId5");
  auto* toEmpty = relations.FindById(u"rId6");
  ASSERT_TRUE(toImage && toEmpty);
  // The relationships come from XML text alone, so the test attaches the archive entries itself.
  // This has to happen before AddDrawingRecords, which takes the image bytes from them.
  toImage->m_part = image;
  toEmpty->m_part = empty;

  ShapeRecordList records;
  AddDrawingRecords(*d->root, &relations, records);
  const AnchorPoint from{2, 100, 3, 200};
  const AnchorPoint to{6, 0, 9, 50};
  CheckRecords(
      records,
      {
          {kShapeKindGraphicFrame, 8, u"Chart 1", 0, from, to, nullptr},
          // id 0, a picture without blip, a group with id 0 and its members,
          // and the anchor without xdr:from give no record.
          {kShapeKindPicture, 41, u"Picture 41", 0, from, to,
           [&](const ShapeRecord& r) {
             EXPECT_EQ(r.path, u"xl/media/image1.png");
             // The same address as the entry's buffer: the record borrows the bytes, so the
             // archive must outlive it.
             EXPECT_EQ(r.imageData, image->GetRawBytes());
             EXPECT_EQ(r.imageSize, static_cast<int32_t>(png.size()));
             EXPECT_EQ(r.x, 11);
             EXPECT_EQ(r.cy, 14);
           }},
          {kShapeKindPicture, 42, u"Picture 42", 0, from, to,
           [](const ShapeRecord& r) {
             // A picture without a resolved image keeps its record and its place in the list, with
             // the image fields unset.
             EXPECT_TRUE(r.path.empty());
             EXPECT_EQ(r.imageData, nullptr);
             EXPECT_EQ(r.imageSize, 0);
           }},
          // Picture 43's image part has no bytes: no record.
          {kShapeKindShape, 44, u"Filled", 0, from, kNone,
           [&](const ShapeRecord& r) {
             EXPECT_EQ(r.flipH, 1);  // "true"
             EXPECT_EQ(r.flipV, 0);
             EXPECT_EQ(r.gradient.flip, u"xy");
             EXPECT_EQ(r.gradient.rotWithShape, 1);
             EXPECT_EQ(r.gradient.path, u"circle");
             EXPECT_EQ(r.gradient.fillToRect, (RectRecord{50000, 40000, 30000, 20000}));
             // Negative values are real data here, so -1 in a rectangle cannot be taken as a mark
             // for unset.
             EXPECT_EQ(r.gradient.tileRect, (RectRecord{-1, -2, -3, -4}));
             ASSERT_EQ(r.gradient.stops.size(), 2u);
             EXPECT_EQ(r.gradient.stops[0]->value, 0);
             EXPECT_EQ(r.gradient.stops[0]->text.View(), u"FFFFFF");
             EXPECT_EQ(r.gradient.stops[1]->value, 100000);
             // The stop stays in the list with its position 100000 even though it has no RGB text,
             // so readers of the stops must allow for an empty one.
             EXPECT_TRUE(r.gradient.stops[1]->text.View().empty());  // a scheme colour stop
             EXPECT_EQ(r.gradient.hasLinear, 0);
             // The id is kept as the drawing spells it, although the relationship it matches is
             // rId5.
             EXPECT_EQ(r.pictureFill.embedId, u"RID5");
             // This is the relative target as the relationship gives it, whereas the path of
             // Picture 41 is the full part name, xl/media/image1.png, for the same image.
             EXPECT_EQ(r.pictureFill.target, u"../media/image1.png");  // Id compared without case
             EXPECT_EQ(r.pictureFill.imageData, image->GetRawBytes());
             EXPECT_EQ(r.pictureFill.tileScaleY, 80000);
             EXPECT_EQ(r.pictureFill.tileAlign, u"ctr");
             EXPECT_EQ(r.line.width, 25400);
             // Zero stands for an explicit none, while a missing attribute gives -1, as for Oval 4
             // in the mixed drawing.
             EXPECT_EQ(r.line.compound, 0);  // "none"
             // The flag does not wipe the other line fields: the width of 25400 is still there, so
             // code that draws the line has to test noLine as well.
             EXPECT_EQ(r.line.noLine, 1);
           }},
          {kShapeKindShape, 45, u"Flagged", 0, from, to,
           [](const ShapeRecord& r) {
             EXPECT_EQ(r.isTextBox, 1);  // txBox without a body
             EXPECT_EQ(r.textBody.anchor, 0);  // no body: nothing read
             EXPECT_EQ(r.path, u"notAShape");
             // An unknown preset gives -1 and keeps its name in path, while 0 is left where no
             // geometry was read, as for a picture.
             EXPECT_EQ(r.presetShape, -1);
             ASSERT_EQ(r.guides.size(), 2u);
             EXPECT_EQ(r.guides[1]->name, u"adj2");
             // A scheme colour leaves the RGB text empty. The case One cell shows the reverse,
             // with RGB text and a scheme colour of 0.
             EXPECT_EQ(r.fill, (ShapeColorRecord{6, u"", 0, 30000, 60000, 40000, 90000}));
           }},
          {kShapeKindShape, 46, u"One cell", 0, {7, 0, 1, 0}, kNone,
           [](const ShapeRecord& r) { EXPECT_EQ(r.fill, (ShapeColorRecord{0, u"ABCDEF", 50000, 0, 0, 0, 0})); }},
      });

  // The anchor without xdr:from reports it; the others report 1.
  auto* noFrom = ItemAs<CT_twoCellAnchor>(d->root.get(), 4);
  ASSERT_TRUE(noFrom);
  ShapeRecordList none;
  EXPECT_EQ(AddAnchorRecords(*noFrom, &relations, none), 0);
  EXPECT_TRUE(none.empty());
  auto* zeroId = ItemAs<CT_twoCellAnchor>(d->root.get(), 1);
  ASSERT_TRUE(zeroId);
  // The result 1 does not mean that a record was added: this anchor's object has id 0, so the list
  // stays empty. Callers that need a count have to look at the list.
  EXPECT_EQ(AddAnchorRecords(*zeroId, &relations, none), 1);
  EXPECT_TRUE(none.empty());
}

// An element that is no drawing object, and a shape without the properties that carry its id, both
// give 0 and leave the list alone.
TEST(DrawingShapesTest, OnlyDrawingObjectsGiveRecords) {
  CT_clientData clientData;
  CXlsxBase plain;
  ShapeRecordList records;
  EXPECT_EQ(AddObjectRecords(clientData, AnchorPoint(), AnchorPoint(), 0, nullptr, records), 0);
  EXPECT_EQ(AddObjectRecords(plain, AnchorPoint(), AnchorPoint(), 0, nullptr, records), 0);
  CT_sp empty;  // no non-visual properties
  EXPECT_EQ(AddObjectRecords(empty, AnchorPoint(), AnchorPoint(), 0, nullptr, records), 0);
  EXPECT_TRUE(records.empty());
}

// Reading must not change the tree or leave state behind in it. Each pass fills its own list, and
// the ids are compared in order.
TEST(DrawingShapesTest, ReadingTwiceGivesTheSameList) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  ShapeRecordList first;
  ShapeRecordList second;
  AddDrawingRecords(*d->root, nullptr, first);
  AddDrawingRecords(*d->root, nullptr, second);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i]->id, second[i]->id);
}

// The two maxima differ on purpose: the records reach 12, the tree 20. An id chosen from the
// records alone could therefore collide with an object that gave no record.
TEST(DrawingShapesTest, HighestIdComesFromTheWholeTree) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  ShapeRecordList records;
  AddDrawingRecords(*d->root, nullptr, records);
  int32_t highestRecord = 0;
  for (const auto& r : records) highestRecord = std::max(highestRecord, r->id);
  EXPECT_EQ(highestRecord, 12);
  // The id 20 of the shape inside alternate content counts too.
  EXPECT_EQ(HighestObjectId(*d->root), 20);

  auto records2 = LoadDrawing(DrawingFixture("records.xml"));
  ASSERT_NE(records2, nullptr);
  EXPECT_EQ(HighestObjectId(*records2->root), 46);  // the anchor without xdr:from included
  CT_wsDr emptyRoot;
  // An empty drawing gives 0, an id that no record ever has, so one above the highest is still a
  // valid id.
  EXPECT_EQ(HighestObjectId(emptyRoot), 0);
}

// The expected records of real workbooks are not listed, so this checks only limits that hold for
// any drawing.
TEST(DrawingShapesTest, CorpusDrawingsConvert) {
  CF_REQUIRE_SHARED();
  int records = 0;
  for (const std::string& workbook : cf::test::CorpusFiles("excel")) {
    for (const auto& [name, xml] : ReadDrawingParts(workbook)) {
      SCOPED_TRACE(workbook);
      auto d = LoadDrawing(xml);
      ASSERT_TRUE(d);
      ShapeRecordList list;
      AddDrawingRecords(*d->root, nullptr, list);
      for (const auto& r : list) {
        // Objects with id 0 give no record, so 1 is the lowest id that can appear.
        EXPECT_GE(r->id, 1);
        EXPECT_LE(r->id, HighestObjectId(*d->root));
        // The range check relies on picture being the lowest kind and graphic frame the highest; a
        // kind added outside that range would fail here.
        EXPECT_GE(r->kind, kShapeKindPicture);
        EXPECT_LE(r->kind, kShapeKindGraphicFrame);
      }
      records += static_cast<int>(list.size());
    }
  }
  // Guards against a run in which no drawing produced a record and the loop checked nothing.
  EXPECT_GT(records, 0);
}
