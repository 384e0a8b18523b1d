// Part names from a sheet's relationship targets.
#include "model/worksheet/part_path.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"

namespace {

using cf::U8;

// Checks that targets are resolved from xl/worksheets, that a leading slash starts at the package
// root, that the flag puts a slash before the result, and that empty or escaping targets give an
// empty string.
TEST(MakeXlPartPath, Targets) {
  EXPECT_EQ(U8(MakeXlPartPath(u"../drawings/drawing1.xml", false)), "xl/drawings/drawing1.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"../drawings/drawing1.xml", true)), "/xl/drawings/drawing1.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"/xl/media/image1.png", false)), "xl/media/image1.png");
  EXPECT_EQ(U8(MakeXlPartPath(u"sub/x.xml", false)), "xl/worksheets/sub/x.xml");
  EXPECT_EQ(U8(MakeXlPartPath(u"../../../x.xml", false)), "");  // out of the package
  EXPECT_EQ(U8(MakeXlPartPath(u"", true)), "");
}

}  // namespace
