// Copies of parts for a copied sheet: free names, the parts a part leads to,
// shared and external targets, names outside the package.
#include <gtest/gtest.h>

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_copy.h"
#include "model/workbook/relationships.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::Narrow;
using cf::test::RelXml;
using cf::test::RelsXml;

void Add(CXlsxZip& zip, const std::u16string& name, const std::string& xml = "<x/>") {
  std::u16string text;
  cf::Utf8ToUtf16(xml, text);
  ASSERT_NE(zip.AddXmlEntry(name, text), nullptr) << Narrow(name);
}

std::string Text(const CXlsxZip& zip, const std::u16string& name) {
  const CXmlsEntry* part = zip.FindEntry(nullptr, name);
  std::string out;
  if (!part) return "<missing>";
  part->GetDocument().Save(out);
  return out;
}

TEST(PartCopy, FreeNamesComeAfterTheHighestNumberAndNeverRepeatOne) {
  struct Case {
    std::vector<std::u16string> parts;
    std::u16string like;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {{u"xl/charts/chart1.xml", u"xl/charts/chart2.xml"}, u"xl/charts/chart1.xml", 3},
      // Another extension shares the numbers; names compare without case.
      {{u"xl/media/image4.png", u"XL/Media/IMAGE6.JPEG"}, u"xl/media/image1.png", 7},
      // A relationships part left behind takes its name.
      {{u"xl/charts/chart1.xml", u"xl/charts/_rels/chart2.xml.rels"}, u"xl/charts/chart1.xml", 3},
      // The name is normalised first.
      {{u"xl/charts/chart1.xml"}, u"xl/./charts/../charts/chart1.xml", 2},
      // Numbers past 32 bits, or at their end: a free one below.
      {{u"xl/charts/chart1.xml", u"xl/charts/chart99999999999.xml"}, u"xl/charts/chart1.xml", 2},
      {{u"xl/charts/chart2147483646.xml"}, u"xl/charts/chart1.xml", 1},
      // Outside the package root.
      {{}, u"../../evil1.png", -1},
      {{}, u"xl/../../evil1.png", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.like));
    CXlsxZip zip;
    for (const std::u16string& p : c.parts) zip.AddBinaryEntry(p, "x", 1);
    EXPECT_EQ(FreePartNumber(zip, c.like), c.number);
  }
}

// chart1 leads to a picture, to its user shapes (which lead to the same
// picture), to the workbook's theme, to an external link, to a part the
// package lacks and to a name outside the package.
struct ChartPackage {
  CXlsxZip zip;
  CT_Types types;

  ChartPackage() {
    Add(zip, u"xl/workbook.xml");
    Add(zip, u"xl/theme/theme1.xml");
    Add(zip, u"xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>");
    Add(zip, u"xl/charts/_rels/chart1.xml.rels",
        RelsXml(RelXml("rId1", "image", "../media/image1.png") +
                RelXml("rId2", "chartUserShapes", "/xl/drawings/drawing1.xml") +
                RelXml("rId3", "theme", "../theme/theme1.xml") +
                "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>" +
                RelXml("rId5", "image", "../media/missing.png") + RelXml("rId6", "image", "../../../evil1.png")));
    Add(zip, u"xl/drawings/drawing1.xml");
    Add(zip, u"xl/drawings/_rels/drawing1.xml.rels", RelsXml(RelXml("rId1", "image", "../media/image1.png")));
    zip.AddBinaryEntry(u"xl/media/image1.png", "png", 3);
    types.AddOverride(u"/xl/charts/chart1.xml", u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
  }
};

TEST(PartCopy, APartComesWithCopiesOfWhatItLeadsToEachOnce) {
  ChartPackage p;
  CPartCopy copier(p.zip, &p.types);
  copier.Share(p.zip.FindEntry(nullptr, u"xl/theme/theme1.xml"));
  CXmlsEntry* chart = copier.Copy(p.zip.FindEntry(nullptr, u"xl/charts/chart1.xml"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetFullName(), u"xl/charts/chart2.xml");
  // Asked again, the same copy.
  EXPECT_EQ(copier.Copy(p.zip.FindEntry(nullptr, u"xl/charts/chart1.xml")), chart);
  // The chart and its user shapes; the picture's bytes stay shared.
  ASSERT_EQ(copier.GetCopies().size(), 2u);
  EXPECT_EQ(p.zip.FindEntry(nullptr, u"xl/media/image2.png"), nullptr);
  const std::string rels = Text(p.zip, u"xl/charts/_rels/chart2.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"../media/image1.png\""),
            std::string::npos)
      << rels;
  // An absolute target stays absolute; shared, external and missing targets
  // name what they named.
  EXPECT_NE(rels.find("Target=\"/xl/drawings/drawing2.xml\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"../theme/theme1.xml\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"https://example.com/\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"../media/missing.png\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"../../../evil1.png\""), std::string::npos) << rels;
  for (size_t i = 0; i < p.zip.GetCount(); ++i)
    EXPECT_EQ(p.zip.GetEntry(i)->GetFullName().find(u".."), std::u16string::npos);
  EXPECT_NE(Text(p.zip, u"xl/drawings/_rels/drawing2.xml.rels").find("Target=\"../media/image1.png\""),
            std::string::npos);
  // The copy's content type is its source's; the source's parts are as they were.
  const CT_Override* type = p.types.FindOverride(u"/xl/charts/chart2.xml");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->m_contentType.View(), u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
  EXPECT_NE(Text(p.zip, u"xl/charts/_rels/chart1.xml.rels").find("Target=\"../media/image1.png\""), std::string::npos);
}

}  // namespace
