// Table parts: edits that keep what the model does not know, columns that
// stay valid, the highest table id found by content type or root, and the
// owning list.
#include "model/workbook/tables.h"

#include <gtest/gtest.h>

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Runs CT_table, its columns, the table id search and CXlsxDeleteTable against small packages
// built in memory. The table tests share one path: XML goes in as a part, a CT_table is built over
// the part's root, members are changed, WritePart puts the tree back, and the part's canonical
// text is checked. This sample mixes values the tests edit with content such as filterColumn and
// extLst that has to come back unchanged.
constexpr char kTable[] =
    "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"3\" name=\"Table1\" "
    "displayName=\"Table1\" ref=\"A1:B3\" totalsRowShown=\"0\">"
    "<autoFilter ref=\"A1:B3\"><filterColumn colId=\"0\"><filters><filter val=\"x\"/></filters></filterColumn>"
    "</autoFilter>"
    "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Name\"/>"
    "<tableColumn id=\"2\" name=\"Total\"><calculatedColumnFormula>A2*2</calculatedColumnFormula></tableColumn>"
    "</tableColumns>"
    "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showRowStripes=\"1\"/>"
    "<extLst><ext uri=\"{X}\"><x:y xmlns:x=\"urn:x\"/></ext></extLst></table>";

TEST(Tables, EditsKeepEverythingTheModelDoesNotKnow) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/tables/table1.xml", kTable);
  ASSERT_NE(part, nullptr);
  CT_table table(part->GetRoot(), nullptr);
  EXPECT_EQ(table.GetId(), 3);
  ASSERT_NE(table.m_autoFilter, nullptr);
  ASSERT_NE(table.m_tableColumns, nullptr);
  ASSERT_EQ(table.m_tableColumns->GetColumnCount(), 2);
  // The table and its filter each hold a range of their own, so growing the table by a row means
  // changing both.
  table.m_ref = cf::Bstr(u"A1:B4");
  table.m_autoFilter->m_ref = cf::Bstr(u"A1:B4");
  table.m_tableColumns->GetColumn(0)->m_name = cf::Bstr(u"Who");
  table.m_tableColumns->GetColumn(0)->SetDirty();
  ASSERT_EQ(table.WritePart(part), 1);
  std::string expected = CanonicalOf(kTable);
  // Each pass replaces the first old ref still present: the table's own, then the filter's,
  // because the first no longer matches. Old and new text have equal length.
  for (std::string from : {"ref=\"A1:B3\"", "ref=\"A1:B3\""}) expected.replace(expected.find(from), from.size(), "ref=\"A1:B4\"");
  // The 11 is the length of name="Name" with its quotes.
  expected.replace(expected.find("name=\"Name\""), 11, "name=\"Who\"");
  EXPECT_EQ(CanonicalOf(Serialized(*part)), expected);
}

TEST(Tables, NewColumnsGetTheNextIdAUniqueNameAndTheCount) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/tables/table1.xml", kTable);
  ASSERT_NE(part, nullptr);
  CT_table table(part->GetRoot(), nullptr);
  CT_tableColumns* columns = table.m_tableColumns;
  // The ids in use are 1 and 2, so the new one is 3. The clash with Total makes the name fall back
  // to Column1, and position 1 puts the column before Total.
  CT_tableColumn* a = columns->NewColumn(u"total", 1);  // taken without case
  EXPECT_EQ(a->m_id.View(), u"3");
  EXPECT_EQ(a->m_name.View(), u"Column1");
  // An empty name also asks for a generated one, and Column1 is taken by now.
  CT_tableColumn* b = columns->NewColumn(u"");
  EXPECT_EQ(b->m_id.View(), u"4");
  EXPECT_EQ(b->m_name.View(), u"Column2");
  CT_tableColumn* c = columns->NewColumn(u"Extra");
  EXPECT_EQ(c->m_name.View(), u"Extra");
  EXPECT_EQ(columns->GetColumn(1), a);
  ASSERT_EQ(table.WritePart(part), 1);
  const std::string saved = CanonicalOf(Serialized(*part));
  // The sample says count="2"; three columns were added, so the count has to be worked out afresh
  // when writing.
  EXPECT_NE(saved.find("count=\"5\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<tableColumn {http://schemas.openxmlformats.org/spreadsheetml/2006/main} id=\"3\" "
                       "name=\"Column1\""),
            std::string::npos);
  // A missing Column1 would give npos, the largest value, and fail here too.
  EXPECT_LT(saved.find("name=\"Column1\""), saved.find("name=\"Total\""));
}

TEST(Tables, ATableWithoutAutoFilterWritesNone) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/tables/table2.xml",
                             "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"7\">"
                             "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"A\"/></tableColumns></table>");
  ASSERT_NE(part, nullptr);
  CT_table table(part->GetRoot(), nullptr);
  EXPECT_EQ(table.m_autoFilter, nullptr);
  // Marks the whole tree for writing, so a filter element made up by the writer would show.
  table.SetDirtyTree();
  ASSERT_EQ(table.WritePart(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)).find("autoFilter"), std::string::npos);
}

TEST(Tables, TheHighestIdComesFromEveryTablePartWhateverItsName) {
  CXlsxZip zip;
  AddPart(zip, "xl/tables/table1.xml", kTable);  // id 3
  AddPart(zip, "xl/lists/list9.xml",
          "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"12\"/>");
  AddPart(zip, "xl/custom/t.xml", "<t xmlns=\"urn:other\" id=\"40\"/>");  // typed by its content type below
  AddPart(zip, "xl/tables/table5.xml", "<notATable xmlns=\"urn:x\" id=\"99\"/>");
  CXmlsEntry* typesPart = AddPart(zip, "[Content_Types].xml",
                                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Override PartName=\"/xl/custom/t.xml\" "
                                  "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
                                  "</Types>");
  ASSERT_NE(typesPart, nullptr);
  CT_Types types(typesPart->GetRoot(), nullptr);
  // The ids that count are 3, 12 and 40. The part with 40 has a foreign root and counts through
  // its content type alone; the one with 99 has neither a table root nor a table type, despite its
  // path.
  EXPECT_EQ(FindHighestTableId(zip, &types), 40);
  // Without content types just the root decides, so 40 drops out and 12 is left.
  EXPECT_EQ(FindHighestTableId(zip, nullptr), 12);
  CXlsxZip empty;
  EXPECT_EQ(FindHighestTableId(empty, nullptr), 0);
}

// An element that counts its deletions.
class Counted : public CXlsxBase {
 public:
  explicit Counted(int* deleted) : m_deleted(deleted) {}
  ~Counted() override { ++*m_deleted; }
  // Not owned; the counter must outlive the element, whose destructor writes to it.
  int* m_deleted;
};

TEST(Tables, TheDeleteTableOwnsWhatItHolds) {
  int deleted = 0;
  {
    CXlsxDeleteTable list;
    auto* a = new Counted(&deleted);
    list.Add(a);
    list.Add(new Counted(&deleted));
    // A null is not stored, so the count below stays at 2.
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    // Removing deletes the element at once, so the pointer a must not be used after this.
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.Get(5), nullptr);
  }
  // Leaving the scope destroyed the list and the one element it still held, 1 + 1 = 2.
  EXPECT_EQ(deleted, 2);
}

}  // namespace
