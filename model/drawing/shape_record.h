// ShapeRecord and TextRunRecord: the flat, self-contained description of one
// drawing object (anchor, kind, geometry, fill, outline, 3-D, style, text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/workbook/format_records.h"
#include "platform/win/types.h"

class CT_txBody;

// Kinds of drawing object, as ShapeRecord::kind and CXlsxBaseDrw::GetKind give them.
constexpr int32_t kShapeKindPicture = 1;
constexpr int32_t kShapeKindShape = 2;
constexpr int32_t kShapeKindConnector = 3;
constexpr int32_t kShapeKindGroup = 4;
constexpr int32_t kShapeKindGraphicFrame = 5;

// An adjust value that the builders leave out.
constexpr int32_t kAdjustNotSet = 2147483647;
constexpr int kAdjustCount = 5;

// A colour: a scheme colour with its modifiers, or an explicit RGB colour.
struct ShapeColorRecord {
  int32_t schemeColor = 0;  // scheme colour table index; 0 none
  std::u16string rgb;       // "RRGGBB"; empty for a scheme colour
  int32_t rgbAlpha = 0;
  int32_t schemeAlpha = 0;
  int32_t lumMod = 0;
  int32_t lumOff = 0;
  int32_t shade = 0;

  void Clear();
  bool operator==(const ShapeColorRecord&) const = default;
};

// One anchor corner: zero-based cell and EMU offsets; -1 when not set.
struct AnchorPoint {
  int32_t col = -1;
  int32_t colOffset = -1;
  int32_t row = -1;
  int32_t rowOffset = -1;

  void Clear();
  bool operator==(const AnchorPoint&) const = default;
};

// A rectangle given as insets (a:fillToRect, a:tileRect).
struct RectRecord {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const RectRecord&) const = default;
};

struct GradientFillRecord {
  std::u16string flip;
  std::u16string path;
  int32_t rotWithShape = 0;
  RectRecord fillToRect;
  RectRecord tileRect;
  // One per stop: value = its position, text = its explicit colour
  // ("RRGGBB"; empty for a stop in another colour form).
  std::vector<std::unique_ptr<ValueTextRecord>> stops;
  int32_t hasLinear = 0;
  int32_t angle = 0;
  int32_t scaled = 0;

  // Texts empty, numbers 0; the stops stay.
  void Clear();
};

struct PictureFillRecord {
  int32_t tileX = 0;
  int32_t tileY = 0;
  int32_t tileScaleX = 0;
  int32_t tileScaleY = 0;
  std::u16string tileFlip;
  std::u16string tileAlign;
  std::u16string embedId;
  std::u16string target;
  const BYTE* imageData = nullptr;  // borrowed from the package part
  int32_t imageSize = 0;

  void Clear();
};

struct Scene3dRecord {
  std::u16string cameraPreset;
  std::u16string lightRig;
  std::u16string lightDirection;
  int32_t cameraRotation[3] = {0, 0, 0};  // lat, lon, rev
  int32_t lightRotation[3] = {0, 0, 0};

  void Clear();
  bool operator==(const Scene3dRecord&) const = default;
};

struct Shape3dRecord {
  int32_t extrusionHeight = 0;
  int32_t contourWidth = 0;
  int32_t bevelBottomWidth = 0;
  int32_t bevelBottomHeight = 0;
  int32_t bevelTopWidth = 0;
  int32_t bevelTopHeight = 0;

  void Clear() { *this = Shape3dRecord(); }
  bool operator==(const Shape3dRecord&) const = default;
};

struct ShapeLineRecord {
  int32_t width = 0;     // EMU; 0 or less builds 9525
  int32_t compound = 0;  // compound line table index; -1 read but not given
  ShapeColorRecord color;
  std::u16string dash;
  std::u16string headType;
  std::u16string headWidth;
  std::u16string headLength;
  std::u16string tailType;
  std::u16string tailWidth;
  std::u16string tailLength;
  int32_t noLine = 0;

  void Clear();
  bool operator==(const ShapeLineRecord&) const = default;
};

struct StyleRefRecord {
  int32_t index = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t schemeColor = 0;

  bool operator==(const StyleRefRecord&) const = default;
};

// The order of ShapeRecord::styleRefs.
constexpr int kStyleRefLine = 0;
constexpr int kStyleRefFill = 1;
constexpr int kStyleRefEffect = 2;
constexpr int kStyleRefFont = 3;

// A font of a run; -1 in a number means not given.
struct RunFontRecord {
  std::u16string typeface;
  int32_t pitchFamily = -1;
  int32_t charset = -1;  // signed: -128 is Shift-JIS as DrawingML writes it

  void Clear();
  bool operator==(const RunFontRecord&) const = default;
};

// One run of a shape's text (also usable on its own, outside any shape).
struct TextRunRecord {
  std::u16string text;
  std::u16string underline;
  std::u16string paragraphAlign;
  int32_t size = 0;  // hundredths of a point
  int32_t italic = 0;
  int32_t bold = 0;
  RunFontRecord latin;
  RunFontRecord eastAsian;
  ShapeColorRecord color;

  TextRunRecord() = default;
  void Clear();
  // The font name callers show: the Latin typeface, else the East Asian one.
  const std::u16string& FontName() const;
  bool operator==(const TextRunRecord&) const = default;
};

struct ParagraphRecord {
  std::vector<std::unique_ptr<TextRunRecord>> runs;
  std::u16string align;

  // Deep copy: the old runs are freed first, the new ones are new objects.
  ParagraphRecord& CopyFrom(const ParagraphRecord& source);
};

struct TextBodyRecord {
  std::vector<std::unique_ptr<ParagraphRecord>> paragraphs;
  int32_t wrapSquare = 0;
  int32_t rtlColumns = 0;
  int32_t anchor = 0;    // text anchoring table index
  int32_t vertical = 0;  // vertical text table index
  int32_t leftInset = 0;
  int32_t topInset = 0;
  int32_t rightInset = 0;
  int32_t bottomInset = 0;
  TextRunRecord defaultRun;  // the one run the builders write into a new text box

  // Numbers 0 and the default run cleared; the paragraphs stay.
  void Clear();
};

struct GuideRecord {
  std::u16string name;     // "adj", "adj1", ...
  std::u16string formula;  // "val %d"

  bool operator==(const GuideRecord&) const = default;
};

// One drawing object. Texts and lists are owned; imageData, pictureFill's
// image and textBodyElement are borrowed from the open book.
class ShapeRecord {
 public:
  // Every field starts value-initialised, then Clear gives the "not set"
  // values, so nothing (id, 3-D settings included) is ever indeterminate.
  ShapeRecord();
  ~ShapeRecord() = default;
  ShapeRecord(const ShapeRecord&) = delete;
  ShapeRecord& operator=(const ShapeRecord&) = delete;

  // Resets every property to "not set": anchors -1, rotation -1, adjust
  // values kAdjustNotSet, numbers 0, colours cleared. Leaves path, name,
  // description, id, scene3d, shape3d, the gradient stops, the paragraphs
  // and the guides as they are.
  void Clear();
  // Makes this record a deep copy of the source (the old lists are freed
  // first; new list entries are new objects). Returns this record.
  ShapeRecord& CopyFrom(const ShapeRecord& source);

  // The text of a text box: the default run's text.
  const std::u16string& Text() const { return textBody.defaultRun.text; }

  AnchorPoint from;
  AnchorPoint to;
  std::u16string path;
  std::u16string name;
  std::u16string description;
  int32_t id = 0;
  int32_t kind = 0;
  int32_t presetShape = 0;
  int32_t depth = 0;
  const BYTE* imageData = nullptr;
  int32_t imageSize = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  int32_t rotation = -1;
  int32_t isTextBox = 0;
  ShapeColorRecord fill;
  GradientFillRecord gradient;
  PictureFillRecord pictureFill;
  Scene3dRecord scene3d;
  Shape3dRecord shape3d;
  ShapeLineRecord line;
  StyleRefRecord styleRefs[4];
  TextBodyRecord textBody;
  int32_t noFill = 0;
  CT_txBody* textBodyElement = nullptr;
  std::vector<std::unique_ptr<GuideRecord>> guides;
  int32_t adjust[kAdjustCount] = {kAdjustNotSet, kAdjustNotSet, kAdjustNotSet, kAdjustNotSet, kAdjustNotSet};
  int32_t flipH = 0;
  int32_t flipV = 0;
};
