// The flat records the read side of the engine fills for the preview: a
// cell format, a drawing object, its anchor cells and its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

// One cell format (GetAttr). Colours are Windows colours.
struct CellAttrInfo {
  int16_t font = 0;
  int16_t numberFormat = 0;
  int16_t horizontal = 0;
  int16_t wrap = 0;
  int16_t vertical = 0;
  int16_t verticalText = 0;
  int16_t topStyle = 0, bottomStyle = 0, leftStyle = 0, rightStyle = 0;
  int32_t topColor = 0, bottomColor = 0, leftColor = 0, rightColor = 0;
  int16_t pattern = 0;
  int32_t patternColor = 0;
  int32_t backColor = 0;
  int16_t shrink = 0;
  int16_t merge = 0;
  int16_t diagonal = 0;
  int16_t diagonalStyle = 0;
  int32_t diagonalColor = 0;
  int16_t indent = 0;
  int16_t rotation = 0;
  int16_t locked = 0;
  int16_t hidden = 0;
};

// One drawing object as the preview draws it (GetShapeData).
struct ShapeDrawInfo {
  int32_t geometry = 0;
  int32_t rotation = 0;
  int32_t adjust1 = 0;
  int32_t adjust2 = 0;
  int32_t dash = 0;
  int32_t compound = 0;
  int32_t lineWidth = 0;
  int32_t lineColor = 0;
  int32_t startArrowType = 0;
  int32_t startArrowSize = 0;
  int32_t endArrowType = 0;
  int32_t endArrowSize = 0;
  int32_t noFill = 0;
  int32_t fillAlpha = 0;
  int32_t fillColor = 0;
  int32_t textFlag = 0;
  int32_t leftInset = 0, topInset = 0, rightInset = 0, bottomInset = 0;
  // The picture of a picture object: its bytes and their format (empty
  // otherwise); no file is made for it.
  std::vector<uint8_t> picture;
  cf::image::ImageFormat pictureFormat = cf::image::ImageFormat::kUnknown;
  int32_t flipH = 0;
  int32_t flipV = 0;
};

// The anchor cells of a drawing object; offsets in pixels.
struct ShapeCellPos {
  int32_t fromCol = 0, fromColOffset = 0, fromRow = 0, fromRowOffset = 0;
  int32_t toCol = 0, toColOffset = 0, toRow = 0, toRowOffset = 0;
};

// The paragraph layout of a text box (GetTextBoxInfo).
struct TextBoxInfo {
  int16_t anchor = 0;
  int16_t alignment = 0;
  int16_t direction = 0;
  int32_t paragraphCount = 0;
  std::vector<int32_t> runCounts;  // one per paragraph
};

// One text run of a text box (GetTextBoxData).
struct TextRunInfo {
  std::u16string text;
  std::u16string fontName;
  double size = 0.0;
  int32_t color = 0;
  int32_t style = 0;  // bits: 1 bold, 2 italic; OR-ed into what the caller put there
  int32_t underline = 0;
};
