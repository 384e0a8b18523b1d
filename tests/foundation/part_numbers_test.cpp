// The next free part number of a prefix, kept as parts are added and
// worked out again when one is removed.
#include <gtest/gtest.h>

#include "foundation/package.h"

TEST(PartNumbersTest, NextNumberFollowsAddsAndRemovals) {
  CXlsxZip zip;
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 1);
  CXmlsEntry* one = zip.AddBinaryEntry(u"xl/media/image1.png", "1", 1);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 2);
  zip.AddBinaryEntry(u"xl/Media/IMAGE7.png", "7", 1);  // names compare without case
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 8);
  EXPECT_EQ(zip.GetNextPartNumber(u"XL/MEDIA/IMAGE"), 8);
  zip.AddXmlEntry(u"xl/media/image3.xml", u"<a/>");  // lower: no change
  zip.CopyEntry(u"xl/media/image12.png", one);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 13);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/drawings/drawing"), 1);
  // A removal may take the highest number with it.
  ASSERT_EQ(zip.RemoveEntry(zip.FindEntry(nullptr, u"xl/media/image12.png")), 1);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 8);
  zip.RemoveAll();
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/media/image"), 1);
}
