// ShapeRecord and TextRunRecord: construction, Clear and deep copies.
#include <gtest/gtest.h>

#include "model/drawing/shape_record.h"

namespace {

// The unset fields keep their constructor values. The caller owns the run and moves it into a
// paragraph.
std::unique_ptr<TextRunRecord> MakeRun(const char16_t* text) {
  auto run = std::make_unique<TextRunRecord>();
  run->text = text;
  run->size = 1100;
  run->latin.typeface = u"Arial";
  return run;
}

// A record with every list filled and many fields away from their defaults.
void Fill(ShapeRecord& r) {
  r.from = {1, 2, 3, 4};
  r.to = {5, 6, 7, 8};
  r.path = u"xl/media/image1.png";
  r.name = u"Picture 1";
  r.description = u"logo";
  r.id = 7;
  r.kind = kShapeKindShape;
  r.presetShape = 5;
  r.depth = 1;
  r.x = 10;
  r.cy = 20;
  r.rotation = 5400000;
  r.isTextBox = 1;
  r.fill.rgb = u"FF0000";
  r.gradient.flip = u"x";
  // The list owns its stops through unique_ptr, so a copied record needs newly allocated stops
  // rather than copied pointers.
  r.gradient.stops.push_back(std::make_unique<ValueTextRecord>(ValueTextRecord{0, cf::Bstr(u"FFFFFF")}));
  r.gradient.stops.push_back(std::make_unique<ValueTextRecord>(ValueTextRecord{100000, cf::Bstr(u"000000")}));
  r.pictureFill.embedId = u"rId3";
  r.scene3d.cameraPreset = u"orthographicFront";
  // Setting a later element instead of the first lets the copy test show that more than element 0
  // of the array comes across.
  r.scene3d.lightRotation[2] = 9;
  r.shape3d.extrusionHeight = 12700;
  r.line.width = 12700;
  r.line.dash = u"dash";
  r.styleRefs[kStyleRefFont].schemeColor = 2;
  r.textBody.anchor = 2;
  r.textBody.defaultRun.text = u"default";
  // The paragraphs differ in alignment (l, then ctr) and the runs in text, so a copy that mixed up
  // positions would show at paragraphs[1]->runs[2].
  for (int p = 0; p < 2; ++p) {
    auto paragraph = std::make_unique<ParagraphRecord>();
    paragraph->align = p == 0 ? u"l" : u"ctr";
    paragraph->runs.push_back(MakeRun(u"one"));
    paragraph->runs.push_back(MakeRun(u"two"));
    paragraph->runs.push_back(MakeRun(u"three"));
    r.textBody.paragraphs.push_back(std::move(paragraph));
  }
  r.noFill = 1;
  r.guides.push_back(std::make_unique<GuideRecord>(GuideRecord{u"adj", u"val 16667"}));
  r.adjust[0] = 100;
  r.flipH = 1;
  // The -1 differs both from the cleared 0 and from the 1 in flipH, so a copy that took one flip
  // for the other would be noticed.
  r.flipV = -1;
}

}  // namespace

// Unset is not the same value everywhere: anchors and rotation start at -1, adjust slots at
// kAdjustNotSet, and the flips at 0.
TEST(ShapeRecordTest, NewRecordIsClearedAndFullyInitialised) {
  ShapeRecord r;
  EXPECT_EQ(r.from, (AnchorPoint{-1, -1, -1, -1}));
  EXPECT_EQ(r.to, (AnchorPoint{-1, -1, -1, -1}));
  EXPECT_EQ(r.rotation, -1);
  for (int value : r.adjust) EXPECT_EQ(value, kAdjustNotSet);
  EXPECT_EQ(r.flipH, 0);
  EXPECT_EQ(r.flipV, 0);
  // The fields Clear leaves alone start value-initialised too.
  EXPECT_EQ(r.id, 0);
  EXPECT_EQ(r.scene3d, Scene3dRecord());
  EXPECT_EQ(r.shape3d, Shape3dRecord());
  EXPECT_TRUE(r.path.empty() && r.name.empty() && r.description.empty());
  EXPECT_EQ(r.imageData, nullptr);
  EXPECT_EQ(r.textBodyElement, nullptr);
  // Equality with a new TextRunRecord shows only that both start alike. The next two checks pin
  // the actual starting value, -1.
  EXPECT_EQ(r.textBody.defaultRun, TextRunRecord());
  EXPECT_EQ(r.textBody.defaultRun.latin.pitchFamily, -1);
  EXPECT_EQ(r.textBody.defaultRun.eastAsian.charset, -1);
}

// Clear is a partial reset, so code that reuses a record after it still finds the old lists, id,
// name, path and 3D settings there.
TEST(ShapeRecordTest, ClearKeepsListsTextsAndThreeD) {
  ShapeRecord r;
  Fill(r);
  r.Clear();
  EXPECT_EQ(r.from, (AnchorPoint{-1, -1, -1, -1}));
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.rotation, -1);
  EXPECT_EQ(r.fill, ShapeColorRecord());
  // The gradient is cleared only in part: flip is emptied here, while its two stops survive
  // further down. The text body behaves alike, losing anchor and default run but keeping its
  // paragraphs.
  EXPECT_TRUE(r.gradient.flip.empty());
  EXPECT_TRUE(r.pictureFill.embedId.empty());
  EXPECT_EQ(r.line, ShapeLineRecord());
  EXPECT_EQ(r.styleRefs[kStyleRefFont], StyleRefRecord());
  EXPECT_EQ(r.textBody.anchor, 0);
  EXPECT_TRUE(r.textBody.defaultRun.text.empty());
  EXPECT_EQ(r.noFill, 0);
  EXPECT_EQ(r.adjust[0], kAdjustNotSet);
  EXPECT_EQ(r.flipV, 0);
  // What Clear leaves as it was.
  EXPECT_EQ(r.path, u"xl/media/image1.png");
  EXPECT_EQ(r.name, u"Picture 1");
  EXPECT_EQ(r.description, u"logo");
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.scene3d.cameraPreset, u"orthographicFront");
  EXPECT_EQ(r.shape3d.extrusionHeight, 12700);
  EXPECT_EQ(r.gradient.stops.size(), 2u);
  EXPECT_EQ(r.textBody.paragraphs.size(), 2u);
  EXPECT_EQ(r.guides.size(), 1u);
}

TEST(ShapeRecordTest, CopyIsDeepAndOutlivesTheSource) {
  ShapeRecord copy;
  {
    // The inner scope destroys the source before the last checks, so a pointer shared with the
    // copy would dangle by then.
    ShapeRecord source;
    Fill(source);
    copy.CopyFrom(source);
    // A fatal check, because the loop below indexes both paragraphs and would run past the end of
    // a shorter list.
    ASSERT_EQ(copy.textBody.paragraphs.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
      const auto& a = *source.textBody.paragraphs[p];
      const auto& b = *copy.textBody.paragraphs[p];
      // Different addresses rule out sharing and equal contents rule out a blank replacement, so
      // both kinds of check are needed.
      EXPECT_NE(&a, &b);
      EXPECT_EQ(a.align, b.align);
      ASSERT_EQ(b.runs.size(), 3u);
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(a.runs[i].get(), b.runs[i].get());
        EXPECT_EQ(*a.runs[i], *b.runs[i]);
      }
    }
    EXPECT_NE(copy.gradient.stops[0].get(), source.gradient.stops[0].get());
    EXPECT_NE(copy.guides[0].get(), source.guides[0].get());
  }
  // The source is gone; the copy holds its own values.
  EXPECT_EQ(copy.textBody.paragraphs[1]->runs[2]->text, u"three");
  EXPECT_EQ(copy.textBody.paragraphs[1]->align, u"ctr");
  EXPECT_EQ(copy.gradient.stops[1]->text.View(), u"000000");
  EXPECT_EQ(copy.guides[0]->formula, u"val 16667");
  EXPECT_EQ(copy.from, (AnchorPoint{1, 2, 3, 4}));
  EXPECT_EQ(copy.id, 7);
  EXPECT_EQ(copy.scene3d.lightRotation[2], 9);
  EXPECT_EQ(copy.textBody.defaultRun.text, u"default");
  EXPECT_EQ(copy.flipV, -1);
}

// The target starts with two paragraphs, two stops and one guide. Copying a source with one
// paragraph must leave one, not three, and the source's empty lists must empty the target's.
TEST(ShapeRecordTest, CopyIntoFilledRecordReplacesItsLists) {
  ShapeRecord target;
  Fill(target);
  ShapeRecord source;
  source.textBody.paragraphs.push_back(std::make_unique<ParagraphRecord>());
  source.textBody.paragraphs[0]->runs.push_back(MakeRun(u"only"));
  target.CopyFrom(source);
  ASSERT_EQ(target.textBody.paragraphs.size(), 1u);
  EXPECT_EQ(target.textBody.paragraphs[0]->runs[0]->text, u"only");
  EXPECT_TRUE(target.gradient.stops.empty());
  EXPECT_TRUE(target.guides.empty());
  EXPECT_TRUE(target.name.empty());
  EXPECT_EQ(target.id, 0);
  // Source and target are the same object here, so emptying the target's lists before reading the
  // source would lose the run checked next.
  target.CopyFrom(target);  // self-copy keeps everything
  EXPECT_EQ(target.textBody.paragraphs[0]->runs[0]->text, u"only");
}

TEST(TextRunRecordTest, FontNamePrefersLatin) {
  TextRunRecord run;
  EXPECT_TRUE(run.FontName().empty());
  // The East Asian name is set first because a Latin name would hide it; adding Arial then shows
  // that Latin wins while both are present.
  run.eastAsian.typeface = u"MS Gothic";
  EXPECT_EQ(run.FontName(), u"MS Gothic");
  run.latin.typeface = u"Arial";
  EXPECT_EQ(run.FontName(), u"Arial");
  // Unlike ShapeRecord::Clear, this one brings the whole run back to its initial state.
  run.Clear();
  EXPECT_EQ(run, TextRunRecord());
}
