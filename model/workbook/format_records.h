// The format value records that carry the parts of a cell format between the
// report engine, the range formatting and the style sheet. Records compare
// field by field (never as raw memory: the structs have padding).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"

// A colour: any of its parts may be set; the set-flags say which.
struct ColorRecord {
  static constexpr uint32_t kIndexed = 1;
  static constexpr uint32_t kAuto = 2;
  static constexpr uint32_t kRgb = 4;
  static constexpr uint32_t kTheme = 8;
  static constexpr uint32_t kTint = 16;

  uint32_t setFlags = 0;
  int32_t indexed = 0;
  int32_t autoColor = 0;
  // ARGB, as files write it ("FF4F81BD"). SetRgb stores an RGB value with
  // alpha FF, so that the engine's colours equal the ones read from files.
  uint32_t rgb = 0;
  int32_t theme = 0;
  double tint = 0.0;

  void SetIndexed(int32_t value);
  void SetAuto(int32_t value);
  // RGB 0xRRGGBB from the engine: stored as 0xFFRRGGBB.
  void SetRgb(uint32_t value);
  // ARGB as read from a file ("rgb" attribute): stored as it is.
  void SetArgb(uint32_t value);
  void SetTheme(int32_t value);
  void SetTint(double value);
  // The "rgb" text of a file (8 or 6 hex digits; 6 mean alpha FF); false
  // (nothing set) for anything else.
  bool SetArgbText(std::u16string_view text);
  // "FFRRGGBB" for the "rgb" attribute.
  std::u16string GetArgbText() const;

  // Equal when the same parts are set to the same values. Two rgb values are
  // equal when they match, or when their RGB matches and either alpha is FF.
  bool operator==(const ColorRecord& other) const;
  bool operator!=(const ColorRecord& other) const { return !(*this == other); }
  static bool RgbEquals(uint32_t a, uint32_t b);
};

struct FontRecord {
  cf::Bstr name;  // face name; copies of the record copy the text
  int32_t bold = 0;
  int32_t charset = 0;
  int32_t condense = 0;
  int32_t extend = 0;
  int32_t family = 0;
  int32_t italic = 0;
  int32_t outline = 0;
  int32_t scheme = 0;
  int32_t shadow = 0;
  int32_t strike = 0;
  double size = 0.0;  // points
  int32_t underline = 0;
  int32_t vertAlign = 0;  // index: 1 baseline, 2 superscript, 3 subscript
  ColorRecord color;

  bool operator==(const FontRecord& other) const;
  bool operator!=(const FontRecord& other) const { return !(*this == other); }
};

struct FillRecord {
  int32_t patternType = 0;  // index: 1 none, 2 solid, 3 mediumGray ... 19 gray0625
  int32_t gradientType = 0;
  int32_t imageId = 0;
  int32_t texture = 0;
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double degree = 0.0;
  ColorRecord foreground;  // the visible colour of a solid fill
  ColorRecord background;

  bool operator==(const FillRecord& other) const;
  bool operator!=(const FillRecord& other) const { return !(*this == other); }
};

// Alignment values; 0 = not given.
struct AlignmentRecord {
  int32_t horizontal = 0;  // index: 1 general ... 8 distributed
  int32_t indent = 0;
  int32_t justifyLastLine = 0;
  int32_t mergeCell = 0;
  int32_t readingOrder = 0;
  int32_t relativeIndent = 0;
  int32_t shrinkToFit = 0;
  int32_t textRotation = 0;
  int32_t vertical = 0;  // index: 1 top ... 5 distributed
  int32_t wrapText = 0;

  bool operator==(const AlignmentRecord& other) const;
  bool operator!=(const AlignmentRecord& other) const { return !(*this == other); }
};

struct XfRecord {
  // Apply flags.
  static constexpr int32_t kApplyAlignment = 1;
  static constexpr int32_t kApplyBorder = 2;
  static constexpr int32_t kApplyFill = 4;
  static constexpr int32_t kApplyFont = 8;
  static constexpr int32_t kApplyNumberFormat = 16;
  static constexpr int32_t kApplyProtection = 32;

  int32_t numFmtId = 0;
  int32_t fontId = 0;
  int32_t fillId = 0;
  int32_t borderId = 0;
  int32_t xfId = 0;
  int32_t applyFlags = 0;
  int32_t pivotButton = 0;
  int32_t quotePrefix = 0;
  AlignmentRecord alignment;
  int32_t locked = 0;
  int32_t hidden = 0;
  int32_t protection = 0;

  // The first eight values (ids, apply flags, pivotButton, quotePrefix) to 0.
  void ClearIds();
  bool operator==(const XfRecord& other) const;
  bool operator!=(const XfRecord& other) const { return !(*this == other); }
};

// A value and a text: a number format's id and format code.
struct ValueTextRecord {
  int32_t value = 0;
  cf::Bstr text;

  bool operator==(const ValueTextRecord& other) const;
  bool operator!=(const ValueTextRecord& other) const { return !(*this == other); }
};

struct BorderLineRecord {
  int32_t style = 0;  // index: 1 none, 2 thin ... 14 slantDashDot
  ColorRecord color;

  bool operator==(const BorderLineRecord& other) const;
  bool operator!=(const BorderLineRecord& other) const { return !(*this == other); }
};
