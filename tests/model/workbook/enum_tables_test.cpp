// The name tables: every name maps both ways, unknown names and indexes give
// the not-found values, and the scheme colours' defaults are RGB.
#include "model/workbook/enum_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/text.h"

namespace {

// Checks the enum name tables through pairs of function pointers, so that one loop runs the same
// round trip over each of them. The bound of a case counts the closing entry, and emptyFirst tells
// whether index 0 is the empty name. The round trip can't notice two names that changed places, so
// EdgeCases pins single names to their numbers. The last test reads the scheme colours' defaults
// by index, by name and by an index shifted by one.
struct TableCase {
  const char* label;
  const char16_t* (*name)(int);
  int (*parse)(const char16_t*);
  int bound;
  bool emptyFirst;
};

// A bound is one more than the number of names: border has 16, so its names are 0 to 14 and index
// 15 gives null. A name added to a table needs its bound raised here too.
const TableCase kTables[] = {
    {"border", GetBorderStyleName, ParseBorderStyle, 16, true},
    {"vertAlignRun", GetVertAlignRunName, ParseVertAlignRun, 5, true},
    {"fontScheme", GetFontSchemeName, ParseFontScheme, 5, true},
    {"pattern", GetPatternTypeName, ParsePatternType, 21, true},
    {"gradient", GetGradientTypeName, ParseGradientType, 4, true},
    {"orientation", GetOrientationName, ParseOrientation, 4, false},
    {"horizontal", GetHorizontalAlignmentName, ParseHorizontalAlignment, 10, true},
    {"vertical", GetVerticalAlignmentName, ParseVerticalAlignment, 7, true},
    {"presetShape", GetPresetShapeName, ParsePresetShape, 189, true},
    {"compoundLine", GetCompoundLineName, ParseCompoundLine, 7, true},
    {"textAnchor", GetTextAnchorName, ParseTextAnchor, 7, true},
    {"underline", GetUnderlineName, ParseUnderline, 6, true},
    {"lineEndType", GetLineEndTypeName, ParseLineEndType, 7, true},
    {"lineEndSize", GetLineEndSizeName, ParseLineEndSize, 4, false},
    {"presetDash", GetPresetDashName, ParsePresetDash, 9, true},
    {"textAlign", GetTextAlignName, ParseTextAlign, 9, true},
    {"textVertical", GetTextVerticalName, ParseTextVertical, 9, true},
    {"schemeColor", GetSchemeColorName, ParseSchemeColor, 19, true},
};

// Going from index to name and back also shows that the names of a table differ: a name held twice
// would parse to one index and fail at the other.
TEST(EnumTables, EveryNameMapsBothWays) {
  for (const TableCase& t : kTables) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(t.name(-1), nullptr);
    EXPECT_EQ(t.name(t.bound), nullptr);
    EXPECT_EQ(t.name(t.bound - 1), nullptr);  // the closing entry
    for (int i = 0; i < t.bound - 1; ++i) {
      const char16_t* n = t.name(i);
      // Stops the test here, because the lines below build strings from the pointer.
      ASSERT_NE(n, nullptr) << i;
      EXPECT_EQ(t.parse(n), i) << cf::U8(n);
      if (i == 0) {
        // Where the first name is empty, the round trip has just shown that empty text parses to
        // 0.
        EXPECT_EQ(std::u16string(n).empty(), t.emptyFirst);
      }
    }
    EXPECT_EQ(t.parse(nullptr), -1);
    EXPECT_EQ(t.parse(u"noSuchValue"), -1);
  }
}

TEST(EnumTables, EdgeCases) {
  EXPECT_EQ(ParseBorderStyle(u"thin"), 2);
  // Names are compared with case, so a capital letter makes a name unknown.
  EXPECT_EQ(ParseBorderStyle(u"Thin"), -1);
  EXPECT_EQ(GetBorderStyleName(14), std::u16string(u"slantDashDot"));
  // The table's own name for 0 is the empty one; "none" is a second spelling that only the parser
  // knows.
  EXPECT_EQ(ParseCompoundLine(u"none"), 0);
  EXPECT_EQ(ParseCompoundLine(u""), 0);
  EXPECT_EQ(ParseCompoundLine(u"single"), -1);
  EXPECT_EQ(ParseOrientation(u"portrait"), 2);
  // Orientation has a real name at index 0, so empty text is unknown here and does not parse to 0.
  EXPECT_EQ(ParseOrientation(u""), -1);
  EXPECT_EQ(GetPresetShapeName(3), std::u16string(u"triangle"));
  EXPECT_EQ(GetPresetShapeName(187), std::u16string(u"chartPlus"));
  EXPECT_EQ(GetPresetShapeName(96), std::u16string(u"straightConnector1"));
  EXPECT_EQ(ParsePresetShape(u"rect"), 5);
  EXPECT_EQ(ParsePatternType(u"gray0625"), 19);
  EXPECT_EQ(ParseHorizontalAlignment(u"centerContinuous"), 7);
  EXPECT_EQ(ParseVerticalAlignment(u"distributed"), 5);
}

TEST(EnumTables, SchemeColourDefaultsAreRgb) {
  EXPECT_EQ(GetSchemeColorCount(), 19);
  EXPECT_EQ(GetSchemeColorDefault(1), 0xFFFFFFu);   // lt1: window
  EXPECT_EQ(GetSchemeColorDefault(2), 0x000000u);   // dk1: window text
  EXPECT_EQ(GetSchemeColorDefault(13), 0xFFFFFFu);  // bg1
  EXPECT_EQ(GetSchemeColorDefault(14), 0x000000u);  // tx1
  EXPECT_EQ(GetSchemeColorDefault(5), 0x4F81BDu);
  EXPECT_EQ(GetSchemeColorDefault(11), 0x0000FFu);  // hlink: blue as RGB
  EXPECT_EQ(GetSchemeColorDefault(17), kSchemePlaceholderColor);
  // Index 18 is the closing entry: it has no name, but it is within the count of 19 and gives 0.
  // The first index past the table is 19.
  EXPECT_EQ(GetSchemeColorDefault(18), 0u);
  EXPECT_EQ(GetSchemeColorDefault(19), kNoSchemeColor);
  EXPECT_EQ(GetSchemeColorDefault(-1), kNoSchemeColor);
  EXPECT_EQ(GetSchemeColorDefaultByName(u"accent6"), 0xF79646u);
  EXPECT_EQ(GetSchemeColorDefaultByName(u"accent7"), kNoSchemeColor);
  // This variant counts from one entry later: 0 reads index 1 (white), 17 reads the closing entry
  // 18, and 18 is already past the end.
  EXPECT_EQ(GetSchemeColorDefaultFrom1(0), 0xFFFFFFu);
  EXPECT_EQ(GetSchemeColorDefaultFrom1(3), 0x1F497Du);
  EXPECT_EQ(GetSchemeColorDefaultFrom1(17), 0u);
  EXPECT_EQ(GetSchemeColorDefaultFrom1(18), kNoSchemeColor);
  EXPECT_EQ(GetSchemeColorDefaultFrom1(-1), kNoSchemeColor);
}

}  // namespace
