// The name tables: one array per value list, closed by a null entry.
#include "model/workbook/enum_tables.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace {

// A table of names; `bound` counts the closing null entry.
struct NameTable {
  // Not owned: it points at one of the static arrays below, whose literals live as long as the
  // program.
  const char16_t* const* names;
  int bound;

  // The last index within bound holds the closing null, so it gives null just like an index
  // outside the table. Index 0 gives an empty string in the tables that start with one, so callers
  // must tell "" from null.
  const char16_t* Name(int index) const { return index >= 0 && index < bound ? names[index] : nullptr; }
  // A linear search that returns the first match. An empty name gives 0 where the table starts
  // with an empty entry, and -1 where it does not.
  int Parse(const char16_t* name) const {
    if (!name) return -1;
    // Comparing as views compares the characters; comparing the pointers would only match the very
    // same string.
    const std::u16string_view text(name);
    // The null test stops the search before the closing entry, which must not be compared as text.
    for (int i = 0; i < bound && names[i]; ++i) {
      if (text == names[i]) return i;
    }
    return -1;
  }
};

// Takes the array by reference so that N is deduced from it. A plain pointer does not compile
// here, which rules out a wrong length.
template <size_t N>
constexpr NameTable Table(const char16_t* const (&names)[N]) {
  return NameTable{names, static_cast<int>(N)};
}

// The position of a name is its number, here and in the arrays below. Inserting or reordering
// names changes the meaning of every number after that point, so code and stored values using them
// would have to change too.
constexpr const char16_t* kBorderStyles[] = {
    u"", u"none", u"thin", u"medium", u"dashed", u"dotted", u"thick", u"double", u"hair", u"mediumDashed",
    u"dashDot", u"mediumDashDot", u"dashDotDot", u"mediumDashDotDot", u"slantDashDot", nullptr};
constexpr const char16_t* kVertAlignRun[] = {u"", u"baseline", u"superscript", u"subscript", nullptr};
constexpr const char16_t* kFontSchemes[] = {u"", u"none", u"major", u"minor", nullptr};
// "none" is a value of its own at 1, apart from the empty entry at 0. The two gray percentages
// come last, at 18 and 19.
constexpr const char16_t* kPatternTypes[] = {
    u"", u"none", u"solid", u"mediumGray", u"darkGray", u"lightGray", u"darkHorizontal", u"darkVertical",
    u"darkDown", u"darkUp", u"darkGrid", u"darkTrellis", u"lightHorizontal", u"lightVertical", u"lightDown",
    u"lightUp", u"lightGrid", u"lightTrellis", u"gray125", u"gray0625", nullptr};
constexpr const char16_t* kGradientTypes[] = {u"", u"linear", u"path", nullptr};
// There is no empty entry, so 0 is the real value "landscape" and cannot stand for "not given".
constexpr const char16_t* kOrientations[] = {u"landscape", u"default", u"portrait", nullptr};
constexpr const char16_t* kHorizontalAlignments[] = {
    u"", u"general", u"left", u"center", u"right", u"fill", u"justify", u"centerContinuous", u"distributed", nullptr};
// Numbers do not carry over between the two alignment tables: "center" is 2 here but 3 in the
// horizontal one, and "distributed" is 5 here but 8 there.
constexpr const char16_t* kVerticalAlignments[] = {u"",        u"top",         u"center", u"bottom",
                                                   u"justify", u"distributed", nullptr};
// Some names occur in other tables under other numbers: "triangle" is 3 and "diamond" 6 here, but
// they are 1 and 3 among the line end types.
constexpr const char16_t* kPresetShapes[] = {
    u"",
    u"line", u"lineInv", u"triangle", u"rtTriangle", u"rect", u"diamond", u"parallelogram", u"trapezoid",
    u"nonIsoscelesTrapezoid", u"pentagon", u"hexagon", u"heptagon", u"octagon", u"decagon", u"dodecagon",
    u"star4", u"star5", u"star6", u"star7", u"star8", u"star10", u"star12", u"star16", u"star24", u"star32",
    u"roundRect", u"round1Rect", u"round2SameRect", u"round2DiagRect", u"snipRoundRect", u"snip1Rect",
    u"snip2SameRect", u"snip2DiagRect", u"plaque", u"ellipse", u"teardrop", u"homePlate", u"chevron",
    u"pieWedge", u"pie", u"blockArc", u"donut", u"noSmoking", u"rightArrow", u"leftArrow", u"upArrow",
    u"downArrow", u"stripedRightArrow", u"notchedRightArrow", u"bentUpArrow", u"leftRightArrow", u"upDownArrow",
    u"leftUpArrow", u"leftRightUpArrow", u"quadArrow", u"leftArrowCallout", u"rightArrowCallout",
    u"upArrowCallout", u"downArrowCallout", u"leftRightArrowCallout", u"upDownArrowCallout",
    u"quadArrowCallout", u"bentArrow", u"uturnArrow", u"circularArrow", u"leftCircularArrow",
    u"leftRightCircularArrow", u"curvedRightArrow", u"curvedLeftArrow", u"curvedUpArrow", u"curvedDownArrow",
    u"swooshArrow", u"cube", u"can", u"lightningBolt", u"heart", u"sun", u"moon", u"smileyFace",
    u"irregularSeal1", u"irregularSeal2", u"foldedCorner", u"bevel", u"frame", u"halfFrame", u"corner",
    u"diagStripe", u"chord", u"arc", u"leftBracket", u"rightBracket", u"leftBrace", u"rightBrace",
    u"bracketPair", u"bracePair", u"straightConnector1", u"bentConnector2", u"bentConnector3",
    u"bentConnector4", u"bentConnector5", u"curvedConnector2", u"curvedConnector3", u"curvedConnector4",
    u"curvedConnector5", u"callout1", u"callout2", u"callout3", u"accentCallout1", u"accentCallout2",
    u"accentCallout3", u"borderCallout1", u"borderCallout2", u"borderCallout3", u"accentBorderCallout1",
    u"accentBorderCallout2", u"accentBorderCallout3", u"wedgeRectCallout", u"wedgeRoundRectCallout",
    u"wedgeEllipseCallout", u"cloudCallout", u"cloud", u"ribbon", u"ribbon2", u"ellipseRibbon",
    u"ellipseRibbon2", u"leftRightRibbon", u"verticalScroll", u"horizontalScroll", u"wave", u"doubleWave",
    u"plus", u"flowChartProcess", u"flowChartDecision", u"flowChartInputOutput", u"flowChartPredefinedProcess",
    u"flowChartInternalStorage", u"flowChartDocument", u"flowChartMultidocument", u"flowChartTerminator",
    u"flowChartPreparation", u"flowChartManualInput", u"flowChartManualOperation", u"flowChartConnector",
    u"flowChartPunchedCard", u"flowChartPunchedTape", u"flowChartSummingJunction", u"flowChartOr",
    u"flowChartCollate", u"flowChartSort", u"flowChartExtract", u"flowChartMerge", u"flowChartOfflineStorage",
    u"flowChartOnlineStorage", u"flowChartMagneticTape", u"flowChartMagneticDisk", u"flowChartMagneticDrum",
    u"flowChartDisplay", u"flowChartDelay", u"flowChartAlternateProcess", u"flowChartOffpageConnector",
    u"actionButtonBlank", u"actionButtonHome", u"actionButtonHelp", u"actionButtonInformation",
    u"actionButtonForwardNext", u"actionButtonBackPrevious", u"actionButtonEnd", u"actionButtonBeginning",
    u"actionButtonReturn", u"actionButtonDocument", u"actionButtonSound", u"actionButtonMovie", u"gear6",
    u"gear9", u"funnel", u"mathPlus", u"mathMinus", u"mathMultiply", u"mathDivide", u"mathEqual",
    u"mathNotEqual", u"cornerTabs", u"squareTabs", u"plaqueTabs", u"chartX", u"chartStar", u"chartPlus",
    nullptr};
constexpr const char16_t* kCompoundLines[] = {u"", u"sng", u"dbl", u"thickThin", u"thinThick", u"tri", nullptr};
constexpr const char16_t* kTextAnchors[] = {u"", u"t", u"ctr", u"b", u"just", u"dist", nullptr};
constexpr const char16_t* kUnderlines[] = {u"", u"single", u"double", u"singleAccounting", u"doubleAccounting",
                                           nullptr};
// "none" is not in this list, so parsing it gives -1, not 0.
constexpr const char16_t* kLineEndTypes[] = {u"", u"triangle", u"stealth", u"diamond", u"oval", u"arrow", nullptr};
// As with the orientations, 0 is a real value here, "sm".
constexpr const char16_t* kLineEndSizes[] = {u"sm", u"med", u"lg", nullptr};
// "solid" is not listed, so parsing it gives -1.
constexpr const char16_t* kPresetDashes[] = {u"",      u"sysDot",    u"sysDash",        u"dash", u"dashDot",
                                             u"lgDash", u"lgDashDot", u"lgDashDotDot", nullptr};
// The short names are shared with the text anchors but numbered differently: "ctr" is 1 here and 2
// there, "just" 3 and 4, "dist" 2 and 5.
constexpr const char16_t* kTextAligns[] = {u"", u"ctr", u"dist", u"just", u"justLow", u"l", u"r", u"thaiDist", nullptr};
constexpr const char16_t* kTextVerticals[] = {u"",        u"eaVert",      u"horz",           u"mongolianVert",
                                              u"vert",    u"vert270",     u"wordArtVert",    u"wordArtVertRtl",
                                              nullptr};
// Kept in step with kSchemeDefaults below: an entry added here needs its colour at the same index
// there.
constexpr const char16_t* kSchemeColors[] = {
    u"", u"lt1", u"dk1", u"lt2", u"dk2", u"accent1", u"accent2", u"accent3", u"accent4", u"accent5", u"accent6",
    u"hlink", u"folHlink", u"bg1", u"tx1", u"bg2", u"tx2", u"phClr", nullptr};

// The system window colour and window-text colour, as RGB.
constexpr uint32_t kWindowColor = 0xFFFFFF;
// Black has the value 0, the same as the unused entries at both ends of the defaults, so a result
// of 0 does not tell which was meant.
constexpr uint32_t kWindowTextColor = 0x000000;
// Indexed like kSchemeColors. The bg and tx entries at 13 to 16 repeat the lt and dk values at 1
// to 4: "tx2" at 16 has the same 0x1F497D as "dk2" at 4.
constexpr uint32_t kSchemeDefaults[] = {
    0,        kWindowColor, kWindowTextColor, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
    0x9BBB59, 0x8064A2,     0x4BACC6,         0xF79646, 0x0000FF, 0x800080, kWindowColor,
    kWindowTextColor,       0xEEECE1,         0x1F497D, kSchemePlaceholderColor, 0};

// The sizes include the closing null, so 16 border entries mean numbers 0 to 14. These checks
// catch a lost or added name at compile time, but not two names that swapped places.
static_assert(std::size(kBorderStyles) == 16 && std::size(kVertAlignRun) == 5 && std::size(kFontSchemes) == 5);
static_assert(std::size(kPatternTypes) == 21 && std::size(kGradientTypes) == 4 && std::size(kOrientations) == 4);
static_assert(std::size(kHorizontalAlignments) == 10 && std::size(kVerticalAlignments) == 7);
static_assert(std::size(kPresetShapes) == 189 && std::size(kCompoundLines) == 7 && std::size(kTextAnchors) == 7);
static_assert(std::size(kUnderlines) == 6 && std::size(kLineEndTypes) == 7 && std::size(kLineEndSizes) == 4);
static_assert(std::size(kPresetDashes) == 9 && std::size(kTextAligns) == 9 && std::size(kTextVerticals) == 9);
// Both sizes must agree because GetSchemeColorDefault checks its index against the name table and
// then reads the colour array.
static_assert(std::size(kSchemeColors) == 19 && std::size(kSchemeDefaults) == 19);

// Each table takes its bound from its array, so a changed list needs no change here, only in the
// size checks above.
constexpr NameTable kBorderStyleTable = Table(kBorderStyles);
constexpr NameTable kVertAlignRunTable = Table(kVertAlignRun);
constexpr NameTable kFontSchemeTable = Table(kFontSchemes);
constexpr NameTable kPatternTypeTable = Table(kPatternTypes);
constexpr NameTable kGradientTypeTable = Table(kGradientTypes);
constexpr NameTable kOrientationTable = Table(kOrientations);
constexpr NameTable kHorizontalTable = Table(kHorizontalAlignments);
constexpr NameTable kVerticalTable = Table(kVerticalAlignments);
constexpr NameTable kPresetShapeTable = Table(kPresetShapes);
constexpr NameTable kCompoundLineTable = Table(kCompoundLines);
constexpr NameTable kTextAnchorTable = Table(kTextAnchors);
constexpr NameTable kUnderlineTable = Table(kUnderlines);
constexpr NameTable kLineEndTypeTable = Table(kLineEndTypes);
constexpr NameTable kLineEndSizeTable = Table(kLineEndSizes);
constexpr NameTable kPresetDashTable = Table(kPresetDashes);
constexpr NameTable kTextAlignTable = Table(kTextAligns);
constexpr NameTable kTextVerticalTable = Table(kTextVerticals);
constexpr NameTable kSchemeColorTable = Table(kSchemeColors);

}  // namespace

// The pairs below only forward to their table. Names returned are static strings and must not be
// freed. A name that was parsed comes back the same from its number: "thin" gives 2, and 2 gives
// "thin".
const char16_t* GetBorderStyleName(int index) { return kBorderStyleTable.Name(index); }
int ParseBorderStyle(const char16_t* name) { return kBorderStyleTable.Parse(name); }
const char16_t* GetVertAlignRunName(int index) { return kVertAlignRunTable.Name(index); }
int ParseVertAlignRun(const char16_t* name) { return kVertAlignRunTable.Parse(name); }
const char16_t* GetFontSchemeName(int index) { return kFontSchemeTable.Name(index); }
int ParseFontScheme(const char16_t* name) { return kFontSchemeTable.Parse(name); }
const char16_t* GetPatternTypeName(int index) { return kPatternTypeTable.Name(index); }
int ParsePatternType(const char16_t* name) { return kPatternTypeTable.Parse(name); }
const char16_t* GetGradientTypeName(int index) { return kGradientTypeTable.Name(index); }
int ParseGradientType(const char16_t* name) { return kGradientTypeTable.Parse(name); }
const char16_t* GetOrientationName(int index) { return kOrientationTable.Name(index); }
// An empty name gives -1 here, because the table has no empty entry.
int ParseOrientation(const char16_t* name) { return kOrientationTable.Parse(name); }
const char16_t* GetHorizontalAlignmentName(int index) { return kHorizontalTable.Name(index); }
int ParseHorizontalAlignment(const char16_t* name) { return kHorizontalTable.Parse(name); }
const char16_t* GetVerticalAlignmentName(int index) { return kVerticalTable.Name(index); }
int ParseVerticalAlignment(const char16_t* name) { return kVerticalTable.Parse(name); }
const char16_t* GetPresetShapeName(int index) { return kPresetShapeTable.Name(index); }
int ParsePresetShape(const char16_t* name) { return kPresetShapeTable.Parse(name); }
const char16_t* GetCompoundLineName(int index) { return kCompoundLineTable.Name(index); }
// The special case comes before the search, which would give -1 for "none". Both "none" and ""
// become 0, and 0 is named "", so "none" does not survive a round trip. A null name still gives
// -1.
int ParseCompoundLine(const char16_t* name) {
  // A file may say "none" for no compound line.
  if (name && std::u16string_view(name) == u"none") return 0;
  return kCompoundLineTable.Parse(name);
}
const char16_t* GetTextAnchorName(int index) { return kTextAnchorTable.Name(index); }
int ParseTextAnchor(const char16_t* name) { return kTextAnchorTable.Parse(name); }
const char16_t* GetUnderlineName(int index) { return kUnderlineTable.Name(index); }
int ParseUnderline(const char16_t* name) { return kUnderlineTable.Parse(name); }
const char16_t* GetLineEndTypeName(int index) { return kLineEndTypeTable.Name(index); }
int ParseLineEndType(const char16_t* name) { return kLineEndTypeTable.Parse(name); }
const char16_t* GetLineEndSizeName(int index) { return kLineEndSizeTable.Name(index); }
// Test the result with < 0, not for zero: "sm" parses as 0, while an unknown or empty name gives
// -1.
int ParseLineEndSize(const char16_t* name) { return kLineEndSizeTable.Parse(name); }
const char16_t* GetPresetDashName(int index) { return kPresetDashTable.Name(index); }
int ParsePresetDash(const char16_t* name) { return kPresetDashTable.Parse(name); }
const char16_t* GetTextAlignName(int index) { return kTextAlignTable.Name(index); }
int ParseTextAlign(const char16_t* name) { return kTextAlignTable.Parse(name); }
const char16_t* GetTextVerticalName(int index) { return kTextVerticalTable.Name(index); }
int ParseTextVertical(const char16_t* name) { return kTextVerticalTable.Parse(name); }

// Counts the empty entry at 0 and the closing null at 18, so it gives 19. A loop over the real
// names runs from 1 to 17 and must expect null from the last index.
int GetSchemeColorCount() { return kSchemeColorTable.bound; }
const char16_t* GetSchemeColorName(int index) { return kSchemeColorTable.Name(index); }
int ParseSchemeColor(const char16_t* name) { return kSchemeColorTable.Parse(name); }

// Index 18 passes the check although it has no name, and gives 0. Index 17 gives the placeholder
// marker, which callers must handle before using the result as a colour.
uint32_t GetSchemeColorDefault(int index) {
  if (index < 0 || index >= kSchemeColorTable.bound) return kNoSchemeColor;
  return kSchemeDefaults[index];
}

// "accent1" parses to 5 and gives 0x4F81BD. An empty name parses to 0 and gives 0, while a null or
// unknown one gives kNoSchemeColor.
uint32_t GetSchemeColorDefaultByName(const char16_t* name) {
  const int index = ParseSchemeColor(name);
  return index < 0 ? kNoSchemeColor : GetSchemeColorDefault(index);
}

// Shifts past the empty entry: i 0 gives white for "lt1", i 4 gives "accent1", i 16 the
// placeholder. i 17 lands on the closing entry and gives 0; from 18 on there is no colour.
uint32_t GetSchemeColorDefaultFrom1(int i) {
  // The negative test is needed on its own, since i = -1 would otherwise land on the empty entry
  // and give 0.
  if (i < 0 || i + 1 >= kSchemeColorTable.bound) return kNoSchemeColor;
  return GetSchemeColorDefault(i + 1);
}
