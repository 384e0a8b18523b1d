// docProps/app.xml names the book's worksheets: after sheets were added,
// renamed or deleted its worksheet group names the sheets of the saved
// book, and everything else in it stays as it was.
#include <gtest/gtest.h>

#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::PartOf;
using cf::test::WorksheetXml;

constexpr char kVt[] = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// An app.xml part: the heading pairs (heading, count) and the titles.
std::string AppXml(const std::vector<std::pair<std::string, int>>& groups, const std::vector<std::string>& titles,
                   const std::string& other = "<Application>Microsoft Excel</Application>") {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
                     "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                     "xmlns:vt=\"" + kVt + "\">" + other;
  // With no groups both lists are left out, and titles passed along with them would be dropped
  // silently.
  if (!groups.empty()) {
    // Each group takes two variants, its heading and its count, so two groups give size="4".
    text += "<HeadingPairs><vt:vector size=\"" + std::to_string(groups.size() * 2) + "\" baseType=\"variant\">";
    // Headings go in unescaped, as do the titles below, so a case must not use a bare & or < in
    // them.
    for (const auto& [heading, count] : groups)
      text += "<vt:variant><vt:lpstr>" + heading + "</vt:lpstr></vt:variant><vt:variant><vt:i4>" +
              std::to_string(count) + "</vt:i4></vt:variant>";
    // The size is the number of titles given, not the sum of the counts, which lets a case state
    // lists that disagree: a count of 3 over two titles.
    text += "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" + std::to_string(titles.size()) +
            "\" baseType=\"lpstr\">";
    for (const std::string& t : titles) text += "<vt:lpstr>" + t + "</vt:lpstr>";
    text += "</vt:vector></TitlesOfParts>";
  }
  return text + "<AppVersion>12.0000</AppVersion></Properties>";
}

enum class Edit { kNone, kAddRenameDelete };

struct Case {
  const char* label;
  std::string before;
  Edit edit;
  std::string after;  // empty: the part comes back byte for byte
};

TEST(AppProperties, TheWorksheetGroupFollowsTheBooksSheetsAndNothingElseChanges) {
  const std::vector<std::string> edited = {"Pages", "Three"};
  // The book starts with the sheets One and Two. "Template" is neither of them, so in the stale
  // case only the heading can identify the group, and its count must grow from 1 to 2. "Sheets of
  // mine" matches by neither heading nor titles, so that part must stay untouched.
  const Case cases[] = {
      {"a group with named ranges after it",
       AppXml({{"Worksheets", 2}, {"Named Ranges", 1}}, {"One", "Two", "One!Print_Area"}), Edit::kAddRenameDelete,
       AppXml({{"Worksheets", 2}, {"Named Ranges", 1}}, {"Pages", "Three", "One!Print_Area"})},
      {"the group found by its titles under another heading",
       AppXml({{"Charts", 0}, {"Arbeitsblätter", 2}}, {"One", "Two"}), Edit::kAddRenameDelete,
       AppXml({{"Charts", 0}, {"Arbeitsblätter", 2}}, {"Pages", "Three"})},
      {"stale titles found by the heading", AppXml({{"ワークシート", 1}}, {"Template"}), Edit::kAddRenameDelete,
       AppXml({{"ワークシート", 2}}, {"Pages", "Three"})},
      {"an unchanged book", AppXml({{"Worksheets", 1}}, {"Template"}), Edit::kNone, ""},
      {"no group of worksheets", AppXml({{"Sheets of mine", 1}}, {"Template"}), Edit::kAddRenameDelete, ""},
      {"no lists", AppXml({}, {}), Edit::kAddRenameDelete, ""},
      {"lists that disagree", AppXml({{"Worksheets", 3}}, {"One", "Two"}), Edit::kAddRenameDelete, ""},
  };
  cf::test::ScratchDir dir;
  // The cases share the two file names, each overwriting the last. A failed ASSERT ends the whole
  // test, so later cases do not run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CXlsxZip zip;
    ASSERT_TRUE(cf::test::BuildBook(zip, {{"One", WorksheetXml("")}, {"Two", WorksheetXml("")}},
                                    {{"docProps/app.xml", c.before}}));
    const std::string in = dir.File("in.xlsx");
    ASSERT_EQ(zip.Save(cf::U16(in)), 1);
    CXlsxZip opened;
    ASSERT_TRUE(opened.Open(cf::U16(in)));
    CXlsxBookData book;
    ASSERT_TRUE(book.Load(opened)) << book.LastErrorText();
    // One, Two becomes One, Two, Three, then One, Pages, Three, then Pages, Three. Index 0 is
    // still One at the deletion because Three went in at the end.
    if (c.edit == Edit::kAddRenameDelete) {
      ASSERT_TRUE(book.AddSheet(std::u16string_view(u"Three"), 9, std::u16string_view(u"One")));
      ASSERT_TRUE(book.RenameSheet(u"Two", u"Pages"));
      ASSERT_TRUE(book.DeleteSheets(0, 1));
    }
    // The model is saved into the opened package first; the package is what then goes to the file.
    ASSERT_TRUE(book.Save());
    const std::string out = dir.File("out.xlsx");
    ASSERT_EQ(opened.Save(cf::U16(out)), 1);
    const std::string saved = PartOf(out, "docProps/app.xml");
    // Compared with the part as stored in the input file. These cases skip the checker below.
    if (c.after.empty()) {
      EXPECT_EQ(saved, PartOf(in, "docProps/app.xml"));
      continue;
    }
    // Written anew: the same text but for the declaration's line end.
    std::string expected = c.after;
    // The first line feed is the one ending the declaration, so "?>\n" becomes "?>\r\n".
    expected.insert(expected.find('\n'), "\r");
    EXPECT_EQ(saved, expected);
    std::string output;
    EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  }
}

}  // namespace
