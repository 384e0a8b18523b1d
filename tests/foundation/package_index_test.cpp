// The package's own indexes: its XML parts by the local name of their root
// and its parts of bytes by their bytes, each in package order, kept current
// as parts are added, removed and given other contents. Every answer is
// checked against a walk over all parts, the way callers found them before.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "platform/win/text.h"
#include "tests/foundation/zip_fixture.h"
#include "tests/support/test_support.h"

namespace {

std::vector<CXmlsEntry*> WalkByRoot(const CXlsxZip& zip, std::u16string_view local) {
  std::vector<CXmlsEntry*> out;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* part = zip.GetEntry(i);
    if (part->IsXml() && part->GetRootLocalName() == local) out.push_back(part);
  }
  return out;
}

std::vector<CXmlsEntry*> WalkByBytes(const CXlsxZip& zip, const std::string& bytes) {
  std::vector<CXmlsEntry*> out;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* part = zip.GetEntry(i);
    if (part->IsXml() || part->GetRawCount() != bytes.size()) continue;
    if (bytes.empty() || std::string(reinterpret_cast<const char*>(part->GetRawBytes()), bytes.size()) == bytes)
      out.push_back(part);
  }
  return out;
}

std::vector<std::u16string> NamesOf(const std::vector<CXmlsEntry*>& parts) {
  std::vector<std::u16string> names;
  for (const CXmlsEntry* part : parts) names.push_back(part->GetFullName());
  return names;
}

const char16_t* const kRoots[] = {u"chartSpace", u"pivotCacheDefinition", u"worksheet", u"drawing"};

// Every root and every set of bytes the package holds, asked of the index
// and found by a walk.
void ExpectIndexAsWalk(const CXlsxZip& zip, const std::vector<std::string>& bytesAsked) {
  for (const char16_t* root : kRoots)
    EXPECT_EQ(NamesOf(zip.GetPartsByRoot(root)), NamesOf(WalkByRoot(zip, root))) << cf::U8(root);
  for (const std::string& bytes : bytesAsked)
    EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts(bytes.data(), static_cast<uint32_t>(bytes.size()))),
              NamesOf(WalkByBytes(zip, bytes)))
        << bytes;
}

TEST(PackageIndex, PartsByRootFollowAddsAndRemovalsInPackageOrder) {
  CXlsxZip zip;
  zip.AddXmlEntry(u"xl/charts/chart1.xml", u"<c:chartSpace xmlns:c=\"urn:c\"/>");
  zip.AddXmlEntry(u"xl/worksheets/sheet1.xml", u"<worksheet/>");
  zip.AddBinaryEntry(u"xl/media/image1.png", "png", 3);
  zip.AddXmlEntry(u"xl/charts/chart2.xml", u"<chartSpace/>");  // no prefix: the same local name
  zip.AddXmlEntry(u"xl/other.xml", u"<x:chartSpaceX xmlns:x=\"urn:x\"/>");
  CXmlsEntry* third = zip.AddXmlEntry(u"xl/charts/chart3.xml", u"<c:chartSpace xmlns:c=\"urn:other\"/>");
  EXPECT_EQ(NamesOf(zip.GetPartsByRoot(u"chartSpace")),
            (std::vector<std::u16string>{u"xl/charts/chart1.xml", u"xl/charts/chart2.xml", u"xl/charts/chart3.xml"}));
  EXPECT_TRUE(zip.GetPartsByRoot(u"c:chartSpace").empty());  // asked by the local name only
  EXPECT_TRUE(zip.GetPartsByRoot(u"").empty());               // parts of bytes are never listed

  ASSERT_EQ(zip.RemoveEntry(zip.FindEntry(nullptr, u"xl/charts/chart2.xml")), 1);
  // Taken out and put back (a part is never renamed in place): it comes last.
  zip.AddXmlEntry(u"xl/charts/chart2.xml", u"<c:chartSpace xmlns:c=\"urn:c\"/>");
  EXPECT_EQ(NamesOf(zip.GetPartsByRoot(u"chartSpace")),
            (std::vector<std::u16string>{u"xl/charts/chart1.xml", u"xl/charts/chart3.xml", u"xl/charts/chart2.xml"}));
  zip.CopyEntry(u"xl/charts/chart9.xml", third);
  ExpectIndexAsWalk(zip, {"png"});

  zip.RemoveAll();
  EXPECT_TRUE(zip.GetPartsByRoot(u"chartSpace").empty());
  EXPECT_TRUE(zip.FindEqualBinaryParts("png", 3).empty());
  zip.CreateNew();
  ExpectIndexAsWalk(zip, {});
  EXPECT_EQ(zip.GetPartsByRoot(u"workbook").size(), 1u);
}

TEST(PackageIndex, EqualBytesAreFoundBySizeAndHashNeverByName) {
  CXlsxZip zip;
  zip.AddBinaryEntry(u"xl/media/image1.png", "logo-bytes", 10);
  zip.AddBinaryEntry(u"xl/media/image2.png", "other-byte", 10);  // same size, other bytes
  zip.AddBinaryEntry(u"xl/media/image3.jpeg", "logo-bytes", 10);
  zip.AddXmlEntry(u"xl/media/image4.xml", u"<logo-bytes/>");
  zip.AddBinaryEntry(u"xl/media/empty.bin", "", 0);
  EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts("logo-bytes", 10)),
            (std::vector<std::u16string>{u"xl/media/image1.png", u"xl/media/image3.jpeg"}));
  EXPECT_TRUE(zip.FindEqualBinaryParts("logo-byteS", 10).empty());
  EXPECT_TRUE(zip.FindEqualBinaryParts("logo-bytes", 9).empty());
  EXPECT_EQ(zip.FindEqualBinaryParts("", 0).size(), 1u);

  // New bytes in place: found by the new ones, no longer by the old.
  CXmlsEntry* first = zip.FindEntry(nullptr, u"xl/media/image1.png");
  first->SetRawBytes("other-byte", 10);
  EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts("logo-bytes", 10)),
            (std::vector<std::u16string>{u"xl/media/image3.jpeg"}));
  EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts("other-byte", 10)),
            (std::vector<std::u16string>{u"xl/media/image1.png", u"xl/media/image2.png"}));
  first->SetRawBytes("longer logo", 11);
  EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts("longer logo", 11)), (std::vector<std::u16string>{u"xl/media/image1.png"}));
  ASSERT_EQ(zip.RemoveEntry(first), 1);
  EXPECT_TRUE(zip.FindEqualBinaryParts("longer logo", 11).empty());
}

TEST(PackageIndex, APackageReadFromAFileIsIndexedWithoutItsTrees) {
  cf::test::ScratchDir dir;
  const std::string path = dir.Path() + "/indexed.xlsx";
  std::vector<cf::test::ZipItem> items = {
      {"xl/workbook.xml", "<workbook xmlns=\"urn:main\"/>", 8},
      {"xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"urn:c\"/>", 8},
      {"xl/media/image1.png", std::string(3000, 'p'), 8},
      {"xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition xmlns=\"urn:main\"/>", 0},
      {"xl/charts/chart2.xml", "<c:chartSpace xmlns:c=\"urn:c\"><c:chart/></c:chartSpace>", 0},
      {"xl/broken.xml", "<chartSpace>", 8},  // not well-formed: a part of bytes
      {"xl/media/image2.png", std::string(3000, 'p'), 0},
  };
  ASSERT_TRUE(cf::test::WriteZip(path, cf::test::AsWorkbook(items)));
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(cf::U16(path)), 1) << zip.LastErrorText();
  const std::vector<CXmlsEntry*>& charts = zip.GetPartsByRoot(u"chartSpace");
  ASSERT_EQ(NamesOf(charts), (std::vector<std::u16string>{u"xl/charts/chart1.xml", u"xl/charts/chart2.xml"}));
  // Building a tree keeps the part where it was.
  EXPECT_TRUE(charts[1]->GetRoot());
  EXPECT_EQ(NamesOf(zip.GetPartsByRoot(u"chartSpace")),
            (std::vector<std::u16string>{u"xl/charts/chart1.xml", u"xl/charts/chart2.xml"}));
  EXPECT_EQ(NamesOf(zip.FindEqualBinaryParts(std::string(3000, 'p').data(), 3000)),
            (std::vector<std::u16string>{u"xl/media/image1.png", u"xl/media/image2.png"}));
  ExpectIndexAsWalk(zip, {std::string(3000, 'p'), "<chartSpace>"});
}

// Adds, removals, copies and new bytes in a random order: after each step
// the index answers as a walk would.
TEST(PackageIndex, ARandomRunOfEditsKeepsTheIndexAsAWalkFindsIt) {
  std::mt19937 random(33);
  const char16_t* const roots[] = {u"<c:chartSpace xmlns:c=\"urn:c\"/>", u"<pivotCacheDefinition/>", u"<worksheet/>",
                                   u"<x:drawing xmlns:x=\"urn:x\"/>"};
  const std::vector<std::string> contents = {"aaaa", "bbbb", "aaaab", "", "aaaa"};
  CXlsxZip zip;
  int made = 0;
  for (int step = 0; step < 300; ++step) {
    const unsigned what = random() % 5;
    const std::u16string name = u"xl/part" + cf::U16(std::to_string(++made)) + u".bin";
    if (what == 0 || zip.GetCount() == 0) {
      zip.AddXmlEntry(name, roots[random() % 4]);
    } else if (what == 1) {
      const std::string& bytes = contents[random() % contents.size()];
      zip.AddBinaryEntry(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else if (what == 2) {
      zip.RemoveEntry(zip.GetEntry(random() % zip.GetCount()));
    } else if (what == 3) {
      zip.CopyEntry(name, zip.GetEntry(random() % zip.GetCount()));
    } else {
      CXmlsEntry* part = zip.GetEntry(random() % zip.GetCount());
      const std::string& bytes = contents[random() % contents.size()];
      if (!part->IsXml()) part->SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    ExpectIndexAsWalk(zip, contents);
    if (HasFailure()) FAIL() << "at step " << step;
  }
}

}  // namespace
