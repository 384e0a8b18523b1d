// Part names from a sheet's relationship targets, and renumbered part names.
#include "model/worksheet/part_path.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"

namespace {

using cf::U8;

TEST(MakeXlPartPath, Targets) {
  EXPECT_EQ(U8(MakeXlPartPath(u"../drawings/drawing1.xml", false)), "xl/drawings/drawing1.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"../drawings/drawing1.xml", true)), "/xl/drawings/drawing1.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"/xl/media/image1.png", false)), "xl/media/image1.png");
  EXPECT_EQ(U8(MakeXlPartPath(u"sub/x.xml", false)), "xl/worksheets/sub/x.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"../../../x.xml", false)), "");  // out of the package
  EXPECT_EQ(U8(MakeXlPartPath(u"", true)), "");
}

TEST(RenumberPartName, TrailingDigits) {
  EXPECT_EQ(U8(RenumberPartName(u"../tables/table12.xml", 3)), "../tables/table3.xml");
  EXPECT_EQ(U8(RenumberPartName(u"../drawings/drawing1.xml", 5)), "../drawings/drawing5.xml");
  EXPECT_EQ(U8(RenumberPartName(u"../drawings/drawing1.xml", 0)), "../drawings/drawing");
  EXPECT_EQ(U8(RenumberPartName(u"table.xml", 2)), "table2.xml");
  EXPECT_EQ(U8(RenumberPartName(u"a1/b.c/x7", 9)), "a1/b.c/x9");
}

}  // namespace
