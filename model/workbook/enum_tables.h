// Name tables of the value lists the component edits: each value's number is
// its index in the table. The name functions give null outside the table;
// the parse functions give -1 for a null or unknown name (exact, with case).
#pragma once

#include <cstdint>

// Border line styles: 1 "none", 2 "thin" ... 14 "slantDashDot".
const char16_t* GetBorderStyleName(int index);
int ParseBorderStyle(const char16_t* name);
// Run vertical alignment: 1 "baseline", 2 "superscript", 3 "subscript".
const char16_t* GetVertAlignRunName(int index);
int ParseVertAlignRun(const char16_t* name);
// Font scheme: 1 "none", 2 "major", 3 "minor".
const char16_t* GetFontSchemeName(int index);
int ParseFontScheme(const char16_t* name);
// Fill patterns: 1 "none", 2 "solid", 3 "mediumGray" ... 19 "gray0625".
const char16_t* GetPatternTypeName(int index);
int ParsePatternType(const char16_t* name);
// Gradient fill types: 1 "linear", 2 "path".
const char16_t* GetGradientTypeName(int index);
int ParseGradientType(const char16_t* name);
// Page orientation: 0 "landscape", 1 "default", 2 "portrait" (no empty entry).
const char16_t* GetOrientationName(int index);
int ParseOrientation(const char16_t* name);
// Horizontal cell alignment: 1 "general" ... 8 "distributed".
const char16_t* GetHorizontalAlignmentName(int index);
int ParseHorizontalAlignment(const char16_t* name);
// Vertical cell alignment: 1 "top" ... 5 "distributed".
const char16_t* GetVerticalAlignmentName(int index);
int ParseVerticalAlignment(const char16_t* name);
// Preset shapes: 1 "line" ... 187 "chartPlus" (the drawing object's shape numbers).
const char16_t* GetPresetShapeName(int index);
int ParsePresetShape(const char16_t* name);
// Compound lines: 1 "sng" ... 5 "tri"; "none" also parses as 0.
const char16_t* GetCompoundLineName(int index);
int ParseCompoundLine(const char16_t* name);
// Text anchoring: 1 "t", 2 "ctr", 3 "b", 4 "just", 5 "dist".
const char16_t* GetTextAnchorName(int index);
int ParseTextAnchor(const char16_t* name);
// Underline: 1 "single", 2 "double", 3 "singleAccounting", 4 "doubleAccounting".
const char16_t* GetUnderlineName(int index);
int ParseUnderline(const char16_t* name);
// Line end types: 1 "triangle" ... 5 "arrow".
const char16_t* GetLineEndTypeName(int index);
int ParseLineEndType(const char16_t* name);
// Line end width and length: 0 "sm", 1 "med", 2 "lg" (no empty entry).
const char16_t* GetLineEndSizeName(int index);
int ParseLineEndSize(const char16_t* name);
// Preset dashes: 1 "sysDot" ... 7 "lgDashDotDot".
const char16_t* GetPresetDashName(int index);
int ParsePresetDash(const char16_t* name);
// Paragraph alignment: 1 "ctr" ... 7 "thaiDist".
const char16_t* GetTextAlignName(int index);
int ParseTextAlign(const char16_t* name);
// Vertical text: 1 "eaVert" ... 7 "wordArtVertRtl".
const char16_t* GetTextVerticalName(int index);
int ParseTextVertical(const char16_t* name);

// Scheme colours of the theme, 19 entries: 1 "lt1", 2 "dk1", 3 "lt2",
// 4 "dk2", 5..10 "accent1".."accent6", 11 "hlink", 12 "folHlink", 13 "bg1",
// 14 "tx1", 15 "bg2", 16 "tx2", 17 "phClr"; 18 is the closing null entry.
int GetSchemeColorCount();
const char16_t* GetSchemeColorName(int index);
int ParseSchemeColor(const char16_t* name);
// The default colour as 0xRRGGBB: white for "lt1"/"bg1" (the window colour),
// black for "dk1"/"tx1" (the window-text colour), kSchemePlaceholderColor
// for "phClr" (not a colour), 0 at 0 and 18; kNoSchemeColor (-1) outside 0..18.
constexpr uint32_t kNoSchemeColor = 0xFFFFFFFFu;
constexpr uint32_t kSchemePlaceholderColor = 0xFFFFFFFEu;
uint32_t GetSchemeColorDefault(int index);
uint32_t GetSchemeColorDefaultByName(const char16_t* name);
// The default of index i + 1 (0 is "lt1"); kNoSchemeColor unless 0 <= i and i + 1 < 19.
uint32_t GetSchemeColorDefaultFrom1(int i);
