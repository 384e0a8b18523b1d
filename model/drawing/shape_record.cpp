// ShapeRecord and TextRunRecord: clearing and deep copies.
#include "model/drawing/shape_record.h"

// ---------------------------------------------------------------- small parts

void ShapeColorRecord::Clear() { *this = ShapeColorRecord(); }

// The defaults are -1, not 0, because column 0 and row 0 are a real cell, A1.
void AnchorPoint::Clear() { *this = AnchorPoint(); }

// Resets field by field because assigning a new record would also drop the stops, which have to
// stay. A field added to the struct must be added here too.
void GradientFillRecord::Clear() {
  flip.clear();
  path.clear();
  rotWithShape = 0;
  fillToRect = RectRecord();
  tileRect = RectRecord();
  hasLinear = 0;
  angle = 0;
  scaled = 0;
}

// Forgets the borrowed image pointer without freeing the bytes, which belong to the package part.
void PictureFillRecord::Clear() { *this = PictureFillRecord(); }

void Scene3dRecord::Clear() { *this = Scene3dRecord(); }

void ShapeLineRecord::Clear() { *this = ShapeLineRecord(); }

void RunFontRecord::Clear() { *this = RunFontRecord(); }

void TextRunRecord::Clear() { *this = TextRunRecord(); }

// Returns a reference into this record, so it is valid only while the record lives and its
// typefaces are unchanged. If both are empty the result is an empty string.
const std::u16string& TextRunRecord::FontName() const {
  return latin.typeface.empty() ? eastAsian.typeface : latin.typeface;
}

ParagraphRecord& ParagraphRecord::CopyFrom(const ParagraphRecord& source) {
  // Without this test, copying a paragraph onto itself would free its runs before they were read.
  if (&source == this) return *this;
  runs.clear();
  runs.reserve(source.runs.size());
  for (const auto& run : source.runs) {
    // Null entries are dropped, so the copy can have fewer runs than the source.
    if (run) runs.push_back(std::make_unique<TextRunRecord>(*run));
  }
  align = source.align;
  return *this;
}

void TextBodyRecord::Clear() {
  wrapSquare = 0;
  rtlColumns = 0;
  // Cleared to 0, which differs from the -1 that reading a body without an anchor gives.
  anchor = 0;
  vertical = 0;
  leftInset = 0;
  topInset = 0;
  rightInset = 0;
  bottomInset = 0;
  defaultRun.Clear();
}

// ---------------------------------------------------------------- ShapeRecord

ShapeRecord::ShapeRecord() { Clear(); }

void ShapeRecord::Clear() {
  from.Clear();
  to.Clear();
  kind = 0;
  presetShape = 0;
  depth = 0;
  imageData = nullptr;
  imageSize = 0;
  x = 0;
  y = 0;
  cx = 0;
  cy = 0;
  // 0 is a real rotation, so -1 stands for "not set"; ReadTransform relies on it when the
  // attribute is missing.
  rotation = -1;
  isTextBox = 0;
  fill.Clear();
  gradient.Clear();
  pictureFill.Clear();
  line.Clear();
  for (auto& ref : styleRefs) ref = StyleRefRecord();
  textBody.Clear();
  noFill = 0;
  textBodyElement = nullptr;
  // An adjust value may well be 0, so a number outside normal use marks the unset ones.
  for (auto& value : adjust) value = kAdjustNotSet;
  flipH = 0;
  flipV = 0;
}

// Copies member by member because the lists of unique_ptr rule out plain assignment. A new field
// must be added here as well: AddObjectRecords passes its records through this method, so a
// forgotten one would be lost without an error.
ShapeRecord& ShapeRecord::CopyFrom(const ShapeRecord& source) {
  if (&source == this) return *this;
  from = source.from;
  to = source.to;
  path = source.path;
  name = source.name;
  description = source.description;
  id = source.id;
  kind = source.kind;
  presetShape = source.presetShape;
  depth = source.depth;
  // Both records then point to the same bytes; the image itself is not duplicated.
  imageData = source.imageData;
  imageSize = source.imageSize;
  x = source.x;
  y = source.y;
  cx = source.cx;
  cy = source.cy;
  rotation = source.rotation;
  isTextBox = source.isTextBox;
  fill = source.fill;

  gradient.flip = source.gradient.flip;
  gradient.path = source.gradient.path;
  gradient.rotWithShape = source.gradient.rotWithShape;
  gradient.fillToRect = source.gradient.fillToRect;
  gradient.tileRect = source.gradient.tileRect;
  // The old stops go first, then each non-null one is cloned, so the two records never share a
  // stop.
  gradient.stops.clear();
  gradient.stops.reserve(source.gradient.stops.size());
  for (const auto& stop : source.gradient.stops) {
    if (stop) gradient.stops.push_back(std::make_unique<ValueTextRecord>(*stop));
  }
  gradient.hasLinear = source.gradient.hasLinear;
  gradient.angle = source.gradient.angle;
  gradient.scaled = source.gradient.scaled;

  // These structs own no unique_ptr lists, so plain assignment copies them whole.
  pictureFill = source.pictureFill;
  scene3d = source.scene3d;
  shape3d = source.shape3d;
  line = source.line;
  for (int i = 0; i < 4; ++i) styleRefs[i] = source.styleRefs[i];

  textBody.paragraphs.clear();
  textBody.paragraphs.reserve(source.textBody.paragraphs.size());
  for (const auto& paragraph : source.textBody.paragraphs) {
    if (!paragraph) continue;
    auto copy = std::make_unique<ParagraphRecord>();
    copy->CopyFrom(*paragraph);
    textBody.paragraphs.push_back(std::move(copy));
  }
  textBody.wrapSquare = source.textBody.wrapSquare;
  textBody.rtlColumns = source.textBody.rtlColumns;
  textBody.anchor = source.textBody.anchor;
  textBody.vertical = source.textBody.vertical;
  textBody.leftInset = source.textBody.leftInset;
  textBody.topInset = source.textBody.topInset;
  textBody.rightInset = source.textBody.rightInset;
  textBody.bottomInset = source.textBody.bottomInset;
  textBody.defaultRun = source.textBody.defaultRun;

  noFill = source.noFill;
  // The element is shared with the source, not cloned, unlike the paragraphs above.
  textBodyElement = source.textBodyElement;

  guides.clear();
  guides.reserve(source.guides.size());
  for (const auto& guide : source.guides) {
    if (guide) guides.push_back(std::make_unique<GuideRecord>(*guide));
  }
  for (int i = 0; i < kAdjustCount; ++i) adjust[i] = source.adjust[i];
  flipH = source.flipH;
  flipV = source.flipV;
  return *this;
}
