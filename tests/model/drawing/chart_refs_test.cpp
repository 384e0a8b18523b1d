// The chart formula rewrite in each of its modes, and which parts count as
// charts.
#include "model/drawing/chart_refs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "model/formula/cell_ref.h"
#include "model/workbook/content_types.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

// A sheet lookup over a fixed table, so the rewrite can be tested without a workbook. An unknown
// name gives -1, and an unknown id gives false and leaves the caller's text alone.
class Names : public cf::ISheetNameLookup {
 public:
  int32_t FindSheetIdByName(std::u16string_view name) const override {
    for (const auto& [id, n] : m_names) {
      // Names are compared with the model's own rule and not with ==, so the lookup matches sheets
      // as the model does.
      if (cf::SheetNamesEqual(n, name)) return id;
    }
    return -1;
  }
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override {
    const auto it = m_names.find(sheetId);
    if (it == m_names.end()) return false;
    name = it->second;
    return true;
  }
  // "Data (2)" has a space and parentheses, so a formula that refers to it needs quotes. Id 5 is
  // left free for the test of a sheet that no formula names.
  std::map<int32_t, std::u16string> m_names{{1, u"Data"}, {2, u"Other"}, {7, u"Data (2)"}};
};

// Six formulas: the same range twice, another sheet, a union of both sheets, a defined name, and a
// sheet name with no cell behind it. No mode may touch the last two.
constexpr char kChart[] =
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:ser>"
    "<c:f>Data!$B$2:$B$9</c:f><c:f>Data!$B$2:$B$9</c:f><c:f>Other!$A$1</c:f><c:f>(Data!$A$1,Other!$A$5)</c:f>"
    "<c:f>Total</c:f><c:f>Data!</c:f></c:ser></c:chartSpace>";

// The chart above as a part of a new package.
CXmlsEntry* ChartPart(CXlsxZip& zip) {
  // The package must be set up before a part is added. The pointer returned is to an entry of this
  // zip, so the zip has to outlive it.
  zip.CreateNew();
  return cf::test::AddPart(zip, "xl/charts/chart1.xml", kChart);
}

std::string Formulas(const CXmlsEntry& part) {
  // The root's first child is the c:ser element and its children are the formulas. Each text is
  // followed by a bar, the last one too, so an emptied formula would still show.
  std::string out;
  for (const cf::xml::Node& f : part.GetRoot().FirstChild().Children()) out += cf::Utf16ToUtf8(f.Text()) + "|";
  return out;
}

struct ChartCase {
  const char* label;
  // The modes take different arguments, so each case wraps its own call and hands back what the
  // mode returned.
  std::function<int(CDirectChangeChart&, CXmlsEntry*, const Names&)> run;
  const char* expected;
  int changed;
};

TEST(ChartRewrite, EachModeRebuildsOnlyTheReferencesToTheSheetAndEachFormulaOnce) {
  // A rename or renumbering of sheet 1 touches formulas 1, 2 and 4, hence 3; the union keeps its
  // Other part. The shift puts three rows in at row 4 (index 3), so $B$9 becomes $B$12 while $B$2
  // and $A$1 lie above and stay, which leaves 2 changed formulas. Deleting sheet 2 puts #REF! for
  // the sheet name in formulas 3 and 4 and keeps the cell addresses.
  const std::vector<ChartCase> cases = {
      {"rename", [](CDirectChangeChart& c, CXmlsEntry* p, const Names& n) { return c.SetRename(p, &n, 1, u"Q1 Data"); },
       "'Q1 Data'!$B$2:$B$9|'Q1 Data'!$B$2:$B$9|Other!$A$1|('Q1 Data'!$A$1,Other!$A$5)|Total|Data!|", 3},
      {"shift: three rows above row 4",
       [](CDirectChangeChart& c, CXmlsEntry* p, const Names& n) { return c.SetShift(p, &n, 1, 0, 3, 0, 0, 0, 3, 1); },
       "Data!$B$2:$B$12|Data!$B$2:$B$12|Other!$A$1|(Data!$A$1,Other!$A$5)|Total|Data!|", 2},
      {"renumber to a copy",
       [](CDirectChangeChart& c, CXmlsEntry* p, const Names& n) { return c.SetRenumber(p, &n, 1, 7); },
       "'Data (2)'!$B$2:$B$9|'Data (2)'!$B$2:$B$9|Other!$A$1|('Data (2)'!$A$1,Other!$A$5)|Total|Data!|", 3},
      {"delete", [](CDirectChangeChart& c, CXmlsEntry* p, const Names& n) { return c.SetDelete(p, &n, 2); },
       "Data!$B$2:$B$9|Data!$B$2:$B$9|#REF!$A$1|(Data!$A$1,#REF!$A$5)|Total|Data!|", 2},
  };
  for (const ChartCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case needs a fresh package, because a mode rewrites the part in place.
    CXlsxZip zip;
    CXmlsEntry* part = ChartPart(zip);
    ASSERT_NE(part, nullptr);
    const Names names;
    CDirectChangeChart change;
    EXPECT_EQ(c.run(change, part, names), 1);
    EXPECT_EQ(Formulas(*part), c.expected);
    EXPECT_EQ(change.GetChangedCount(), c.changed);
  }
}

TEST(ChartRewrite, AChartThatNamesNoSheetStaysAsItWasRead) {
  CXlsxZip zip;
  CXmlsEntry* part = ChartPart(zip);
  ASSERT_NE(part, nullptr);
  const Names names;
  CDirectChangeChart change;
  // Id 5 is not in the lookup, so no formula can refer to it. The document must not even be marked
  // as modified.
  change.SetRename(part, &names, 5, u"Elsewhere");
  EXPECT_EQ(change.GetChangedCount(), 0);
  EXPECT_FALSE(part->GetDocument().IsModified());
}

TEST(ChartRewrite, ChartsAreFoundByContentTypeAndRoot) {
  CXlsxZip zip;
  zip.CreateNew();
  cf::test::AddPart(zip, "xl/charts/chart1.xml", kChart);
  cf::test::AddPart(zip, "xl/charts/chart2.xml", kChart);
  // The root has the right local name but another namespace, so it is no chart, not even when the
  // root alone decides.
  cf::test::AddPart(zip, "xl/other.xml", "<c:chartSpace xmlns:c=\"urn:other\"/>");
  CT_Types types;
  types.AddOverride(u"/xl/charts/chart1.xml", u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
  std::vector<CXmlsEntry*> found = FindChartParts(zip, &types);
  // Both chart parts have a chart root, but only chart1 has the content type.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetFullName(), u"xl/charts/chart1.xml");
  // Without a type table the root alone decides, so chart2 is found as well.
  EXPECT_EQ(FindChartParts(zip, nullptr).size(), 2u);
}

// The type alone or the root alone does not make a chart, and the charts
// come in package order as parts are removed and added again.
TEST(ChartRewrite, ChartsFollowThePackageAsPartsComeAndGo) {
  static constexpr char16_t kType[] = u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
  CXlsxZip zip;
  zip.CreateNew();
  CT_Types types;
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "xl/charts/chart" + std::to_string(i) + ".xml";
    cf::test::AddPart(zip, name, kChart);
    types.AddOverride(u"/" + cf::U16(name), kType);
  }
  cf::test::AddPart(zip, "xl/charts/chart5.xml", "<worksheet/>");  // the type says chart, the root does not
  types.AddOverride(u"/xl/charts/chart5.xml", kType);
  // Searches again on each call, so the second list reflects the parts removed and added in
  // between.
  const auto names = [&] {
    std::vector<std::u16string> out;
    for (const CXmlsEntry* part : FindChartParts(zip, &types)) out.push_back(part->GetFileName());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"chart1.xml", u"chart2.xml", u"chart3.xml", u"chart4.xml"}));
  zip.RemoveEntry(zip.FindEntry(nullptr, u"xl/charts/chart2.xml"));
  cf::test::AddPart(zip, "xl/charts/chart2.xml", kChart);
  zip.RemoveEntry(zip.FindEntry(nullptr, u"xl/charts/chart4.xml"));
  // The new chart2 stands at the end of the package and so comes after chart3. The type overrides
  // were never removed, so chart4 is missing only because its part is gone.
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"chart1.xml", u"chart3.xml", u"chart2.xml"}));
}

}  // namespace
