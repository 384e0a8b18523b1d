// Part names: splitting, relationships part names, the target forms
// relationships use (relative, "../", "./", absolute, external) and names
// renumbered for copies.
#include "model/workbook/part_names.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"

namespace {

// Checks how part names are split, resolved against a relationship's target and renumbered. A name
// object starts as the source part, and ResolveTarget turns it into the target, so folder and file
// name then describe the target. A target that names no part in the package gives an empty name.
TEST(PartNames, SplitKeepsFolderAndFileName) {
  const CInternalFileName n(u"xl/worksheets/sheet1.xml");
  EXPECT_EQ(n.GetFolder(), u"xl/worksheets/");
  EXPECT_EQ(n.GetFileName(), u"sheet1.xml");
  EXPECT_EQ(n.GetRelsName(), u"xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_EQ(CInternalFileName(u"xl/workbook.xml").GetRelsName(), u"xl/_rels/workbook.xml.rels");
  EXPECT_EQ(CInternalFileName(u"[Content_Types].xml").GetFolder(), u"");
  // The drive is dropped, while the backslashes stay as they were.
  EXPECT_EQ(CInternalFileName(u"C:\\tmp\\a.xml").GetFolder(), u"\\tmp\\");
  const CInternalFileName empty(u"");
  EXPECT_TRUE(empty.GetFolder().empty() && empty.GetFileName().empty());
}

TEST(PartNames, TargetsResolveInEveryForm) {
  struct Case {
    const char* source;
    const char* target;
    const char* expected;
  };
  // For xl/drawings/drawing1.xml and ../media/image1.png, the folder xl/drawings/ loses one level
  // and media/image1.png is added to xl/. From xl/workbook.xml there is only one level to leave,
  // so ../../x.xml gives an empty name. So do a scheme, a drive letter and a target that ends in a
  // slash.
  const Case cases[] = {
      {"xl/workbook.xml", "worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
      {"xl/drawings/drawing1.xml", "../media/image1.png", "xl/media/image1.png"},
      {"xl/charts/sub/chart1.xml", "../../media/a.png", "xl/media/a.png"},
      {"xl/worksheets/sheet1.xml", "./../tables/./table1.xml", "xl/tables/table1.xml"},
      {"xl/worksheets/sheet1.xml", "/xl/worksheets/sheet3.xml", "xl/worksheets/sheet3.xml"},
      {"xl/workbook.xml", "/xl/../docProps/app.xml", "docProps/app.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},  // the package's own relationships
      {"[Content_Types].xml", "xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "..\\media\\x.png", "media/x.png"},
      {"xl/workbook.xml", "../../x.xml", ""},  // climbs out of the package
      {"xl/workbook.xml", "", ""},
      {"xl/worksheets/sheet1.xml", "https://example.com/a.xml", ""},
      {"xl/worksheets/sheet1.xml", "mailto:someone@example.com", ""},
      {"xl/worksheets/sheet1.xml", "file:///C:/x.xlsx", ""},
      {"xl/worksheets/sheet1.xml", "C:\\docs\\x.xlsx", ""},
      {"xl/workbook.xml", "worksheets/", ""},
  };
  for (const Case& c : cases) {
    // Each case needs a new object, because resolving replaces the source name.
    CInternalFileName n(cf::U16(c.source));
    const std::u16string got = n.ResolveTarget(cf::U16(c.target));
    EXPECT_EQ(cf::U8(got), c.expected) << c.source << " + " << c.target;
    // The object holds the same result as was returned, so after a failure its name is empty as
    // well.
    EXPECT_EQ(cf::U8(n.GetFullName()), c.expected);
  }
  CInternalFileName n(u"xl/worksheets/sheet1.xml");
  n.ResolveTarget(u"../media/image1.png");
  EXPECT_EQ(n.GetFolder(), u"xl/media/");
  EXPECT_EQ(n.GetFileName(), u"image1.png");
}

// The whole run of digits before the extension is replaced, so table12 with 3 becomes table3 and
// not table13.
TEST(RenumberPartName, TrailingDigits) {
  EXPECT_EQ(cf::U8(RenumberPartName(u"../tables/table12.xml", 3)), "../tables/table3.xml");
  EXPECT_EQ(cf::U8(RenumberPartName(u"../drawings/drawing1.xml", 5)), "../drawings/drawing5.xml");
  // Zero means no number: the digits go, and the extension with them.
  EXPECT_EQ(cf::U8(RenumberPartName(u"../drawings/drawing1.xml", 0)), "../drawings/drawing");
  EXPECT_EQ(cf::U8(RenumberPartName(u"table.xml", 2)), "table2.xml");
  // The dot in the folder b.c does not start an extension; the digits are looked for in the file
  // name, at its end here.
  EXPECT_EQ(cf::U8(RenumberPartName(u"a1/b.c/x7", 9)), "a1/b.c/x9");
}

}  // namespace
