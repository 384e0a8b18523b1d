// Defined names: the keys (local sheet, name without letter case), setting
// and adding, the upkeep for deleted, inserted, renamed and copied sheets,
// the clean-up before a save, and every corpus workbook part back as read.
#include "model/workbook/defined_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/package.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/workbook_part.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Sheets in workbook order: sheetId and name.
class Book : public IDefinedNameBook {
 public:
  // The position in this vector is the zero-based index that localSheetId means; the number in the
  // pair is the sheetId. The two differ in kWorkbook: Data stands at position 1 with sheetId 4.
  std::vector<std::pair<int32_t, std::u16string>> sheets;

  // Letter case does not count: the copy test below asks for SHEET1 and gets Sheet1. A name that
  // fits no sheet gives -1.
  int32_t FindSheetIdByName(std::u16string_view name) const override {
    for (const auto& [id, n] : sheets) {
      if (cf::SheetNamesEqual(n, name)) return id;
    }
    return -1;
  }
  // On false, name keeps what the caller had in it, so the result has to be checked before name is
  // used.
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override {
    for (const auto& [id, n] : sheets) {
      if (id == sheetId) {
        name = n;
        return true;
      }
    }
    return false;
  }
  int32_t GetSheetCount() const override { return static_cast<int32_t>(sheets.size()); }
  // The range is checked before the cast to size_t, so -1 or an index past the end gives -1
  // instead of reading outside the vector.
  int32_t GetSheetIdAt(int32_t index) const override {
    return index >= 0 && index < GetSheetCount() ? sheets[static_cast<size_t>(index)].first : -1;
  }
};

// The tests address these seven names by their positions 0 to 6. Total (3, global) and TOTAL (4,
// local to the first sheet) differ in letter case and scope. The sheetIds 1, 4, 2 do not follow
// the positions 0, 1, 2, so code that mixes up the two numbers gives wrong results here.
constexpr char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"4\" r:id=\"rId2\"/>"
    "<sheet name=\"Last\" sheetId=\"2\" r:id=\"rId3\"/></sheets>"
    "<definedNames>"
    "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">Sheet1!$A$1:$C$9</definedName>"
    "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Sheet1!$A$1:$D$20,Sheet1!$F$30:$G$35</definedName>"
    "<definedName name=\"Answer\">42</definedName>"
    "<definedName name=\"Total\" comment=\"sum\">Sheet1!$B$2</definedName>"
    "<definedName name=\"TOTAL\" localSheetId=\"0\">Data!$C$3</definedName>"
    "<definedName name=\"Mid\" localSheetId=\"1\">Data!$A$1</definedName>"
    "<definedName name=\"End\" localSheetId=\"2\">Last!$A$1</definedName>"
    "</definedNames><calcPr calcId=\"1\"/></workbook>";

// Members are destroyed in reverse order, so zip, declared first, is still there while wb, which
// was read from its part, goes away.
struct Names {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  std::unique_ptr<CT_workbook> wb;
  Book book;
  CT_definedNames* names = nullptr;

  // A constructor cannot report failure, so names stays null when the part could not be added or
  // has no definedNames. The tests assert on names before they use it.
  Names() {
    part = AddPart(zip, "xl/workbook.xml", kWorkbook);
    if (!part) return;
    wb = std::make_unique<CT_workbook>(part->GetRoot(), nullptr);
    // This repeats the sheets element of kWorkbook by hand. Order and sheetIds must stay in step
    // with it, because the names resolve their sheets through the book.
    book.sheets = {{1, u"Sheet1"}, {4, u"Data"}, {2, u"Last"}};
    names = wb->m_definedNames;
    if (names) names->SetBook(&book);
  }
  std::string Text(int index) const { return cf::U8(names->GetDefinedName(index)->GetText()); }
  // The root is marked first because a clean root leaves its document as it was read. A failed
  // write comes back as a text that fits no expected result, so the comparison in the test shows
  // it.
  std::string Written() {
    wb->SetDirty();
    if (!wb->WritePartRoot(part)) return "WRITE FAILED";
    return CanonicalOf(Serialized(*part));
  }
};

// The defaults describe a request to add a name without a formula; for a name that exists already,
// such a request changes nothing.
DefinedNameRecord Record(std::u16string name, int32_t local, std::u16string formula = {}, int add = 1) {
  DefinedNameRecord r;
  r.name = std::move(name);
  r.localSheetId = local;
  r.formula = std::move(formula);
  r.add = add;
  return r;
}

TEST(DefinedNames, KeysAreTheLocalSheetAndTheNameWithoutCase) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  // The same letters give three answers: global (-1) finds 3, local sheet 0 finds 4, and local
  // sheet 1 finds nothing. A local lookup does not fall back to the global name.
  EXPECT_EQ(n.names->FindDefinedName(u"Total", -1), 3);
  EXPECT_EQ(n.names->FindDefinedName(u"total", 0), 4);
  EXPECT_EQ(n.names->FindDefinedName(u"TOTAL", 1), -1);
  EXPECT_EQ(n.names->FindDefinedName(u"", -1), -1);
  EXPECT_EQ(n.names->GetDefinedName(4)->GetPosition(), 4);
  // Present, asked to add with no formula: nothing changes.
  DefinedNameRecord same = Record(u"TOTAL", 0);
  EXPECT_EQ(n.names->SetDefinedName(&same), 4);
  // This has to be checked before the replacement below, which marks the collection dirty.
  EXPECT_FALSE(n.names->IsDirty());
  // Present, with a formula: replaced.
  DefinedNameRecord replace = Record(u"total", -1, u"Data!$D$4");
  EXPECT_EQ(n.names->SetDefinedName(&replace), 3);
  EXPECT_EQ(n.Text(3), "Data!$D$4");
  int32_t sheetId = 0, c1, r1, c2, r2;
  ASSERT_TRUE(n.names->GetDefinedName(3)->Formula().GetFirstRef(sheetId, c1, r1, c2, r2));
  // The reference carries the sheetId of Data, 4, and not its position, 1.
  EXPECT_EQ(sheetId, 4);
  EXPECT_TRUE(n.names->IsDirty());
  // Refused: no record, no name, missing without add.
  EXPECT_EQ(n.names->SetDefinedName(nullptr), -1);
  DefinedNameRecord nameless = Record(u"", -1, u"Sheet1!$A$1");
  EXPECT_EQ(n.names->SetDefinedName(&nameless), -1);
  DefinedNameRecord missing = Record(u"Nowhere", -1, u"Sheet1!$A$1", 0);
  EXPECT_EQ(n.names->SetDefinedName(&missing), -1);
  // The three refused calls left the count at the seven names of kWorkbook.
  EXPECT_EQ(n.names->GetNameCount(), 7);
}

TEST(DefinedNames, PrintSettingsAreNamesOfTheirSheet) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  DefinedNameRecord titles = Record(kPrintTitlesName, 2, u"Last!$1:$2");
  // The document has names 0 to 6, so a new key is appended at 7 and the next one at 8. Setting
  // the same key again gives 8 once more and adds nothing.
  EXPECT_EQ(n.names->SetDefinedName(&titles), 7);
  DefinedNameRecord area = Record(kPrintAreaName, 2, u"Last!$A$1:$H$40");
  EXPECT_EQ(n.names->SetDefinedName(&area), 8);
  EXPECT_EQ(n.names->SetDefinedName(&area), 8);
  // The first sheet's print area shares the name but not the local sheet, so it keeps its own
  // entry at 1.
  EXPECT_EQ(n.names->FindDefinedName(kPrintAreaName, 0), 1);
  // The expected text is the input plus two names, so the test also fails when another part of the
  // workbook changes on the way.
  std::string expected = CanonicalOf(kWorkbook);
  const std::string ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}";
  // In the canonical text a child is indented two spaces more than its parent. Inserting before
  // calcPr therefore puts the new lines behind the last definedName.
  expected.insert(expected.find("  <calcPr"),
                  "    <definedName " + ns + " name=\"_xlnm.Print_Titles\" localSheetId=\"2\"\n      T:Last!$1:$2\n" +
                      "    <definedName " + ns + " name=\"_xlnm.Print_Area\" localSheetId=\"2\"\n      T:Last!$A$1:$H$40\n");
  EXPECT_EQ(n.Written(), expected);
}

TEST(DefinedNames, DeletedAndInsertedSheets) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  EXPECT_EQ(n.names->FindDefinedName(u"End", 2), 6);  // the index is built
  // Position 1 is Data. Its local name Mid goes, and End changes twice: its local sheet from 2 to
  // 1, and its own position from 6 to 5.
  ASSERT_EQ(n.names->OnSheetDeleted(1), 1);
  ASSERT_EQ(n.names->GetNameCount(), 6);
  EXPECT_EQ(n.names->FindDefinedName(u"Mid", 1), -1);
  EXPECT_EQ(n.names->FindDefinedName(u"End", 2), -1);
  EXPECT_EQ(n.names->FindDefinedName(u"End", 1), 5);  // moved down, index in step
  // TOTAL refers to a cell of Data but is local to Sheet1. The local sheet decides what is
  // removed, so it stays.
  EXPECT_EQ(n.names->FindDefinedName(u"TOTAL", 0), 4);
  EXPECT_EQ(n.names->FindDefinedName(u"Answer", -1), 2);
  DefinedNameRecord end = Record(u"End", 1, u"Last!$B$2");
  // Setting by the new key must hit the existing entry. A stale index would append a second End
  // instead.
  EXPECT_EQ(n.names->SetDefinedName(&end), 5);
  // Two sheets come in at position 0, so local sheets 0 and 1 become 2 and 3.
  ASSERT_EQ(n.names->OnSheetsInserted(0, 2), 1);
  EXPECT_EQ(n.names->GetDefinedName(0)->GetLocalSheetId(), 2);
  EXPECT_EQ(n.names->GetDefinedName(5)->GetLocalSheetId(), 3);
  // A global name has -1, which is no position and must not be shifted to 1.
  EXPECT_EQ(n.names->GetDefinedName(3)->GetLocalSheetId(), -1);
  EXPECT_EQ(n.names->FindDefinedName(u"End", 3), 5);
  const std::string written = n.Written();
  // The attribute in the document has to follow the shift too, not just the value held in memory.
  EXPECT_NE(written.find("name=\"End\" localSheetId=\"3\""), std::string::npos) << written;
  EXPECT_EQ(written.find("Mid"), std::string::npos);
}

TEST(DefinedNames, RenamedSheetsAndDeletedReferences) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  // Sheet1 becomes "Q1 Data".
  n.book.sheets[0].second = u"Q1 Data";
  // The argument is a sheetId. Marking leaves the texts as they are; they are rebuilt later with
  // the names the book gives at that time, so the book must have the new name by then.
  ASSERT_EQ(n.names->MarkSheetRefs(1), 1);
  // Rows 1 to 20 of Sheet1 are deleted: the first print area goes, the
  // second stays and moves; a name of a deleted cell shows #REF!.
  ASSERT_EQ(n.names->ShiftRefs(1, 0, 0, 0, 20, 0, 0, 1), 1);
  // Last (sheetId 2) is deleted.
  n.book.sheets.pop_back();
  // The book no longer knows sheetId 2, so the rebuilt text of End has no prefix. A deleted cell
  // on a living sheet keeps its prefix, as in name 0.
  ASSERT_EQ(n.names->MarkSheetRefs(2), 1);
  // The texts of the marked names are rebuilt here in one go, after the three changes above.
  ASSERT_EQ(n.names->CleanUp(), 1);
  EXPECT_EQ(n.Text(0), "'Q1 Data'!#REF!");
  EXPECT_EQ(n.Text(1), "'Q1 Data'!#REF!,'Q1 Data'!$F$10:$G$15") << "the live area stays";
  EXPECT_EQ(n.Text(2), "42");
  EXPECT_EQ(n.Text(3), "'Q1 Data'!#REF!");
  EXPECT_EQ(n.Text(4), "Data!$C$3");  // untouched
  EXPECT_EQ(n.Text(6), "#REF!");      // nothing left of it
  EXPECT_EQ(n.names->GetNameCount(), 7);  // no name is lost
  // Marked, then rebuilt from the formulas at once (-1).
  n.book.sheets[1].second = u"New Data";
  ASSERT_EQ(n.names->MarkSheetRefs(4), 1);
  EXPECT_EQ(n.Text(4), "Data!$C$3");
  ASSERT_EQ(n.names->MarkSheetRefs(-1), 1);
  EXPECT_EQ(n.Text(4), "'New Data'!$C$3");
  // Rebuilding clears the modified state, so a later clean-up has nothing left to do for this
  // name.
  EXPECT_FALSE(n.names->GetDefinedName(4)->Formula().IsModified());
}

// A name whose prefix named no sheet takes the sheet renamed to that name;
// names that name neither stay as they were.
TEST(DefinedNames, ARenameGivesAnUnknownPrefixItsSheet) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  DefinedNameRecord later;
  later.name = u"Later";
  later.formula = u"'Later Sheet'!$A$1";
  later.add = 1;
  const int at = n.names->SetDefinedName(&later);
  ASSERT_GE(at, 0);
  ASSERT_FALSE(n.names->GetDefinedName(at)->Formula().Tokens().empty());
  // The formula is still split into tokens when its prefix fits no sheet; the reference then
  // carries -1 as its sheetId.
  EXPECT_EQ(n.names->GetDefinedName(at)->Formula().Tokens()[0].sheetId, -1);
  // Data (sheetId 4) becomes "Later Sheet".
  n.book.sheets[1].second = u"Later Sheet";
  ASSERT_EQ(n.names->MarkSheetRefs(4), 1);
  // The rebuild handles two kinds of name here: name 4, bound to sheetId 4, gets the new prefix,
  // and the unresolved one is bound to that sheet.
  ASSERT_EQ(n.names->MarkSheetRefs(-1), 1);
  EXPECT_EQ(n.names->GetDefinedName(at)->Formula().Tokens()[0].sheetId, 4);
  EXPECT_EQ(n.Text(4), "'Later Sheet'!$C$3");
  // Renamed again, the name follows it.
  n.book.sheets[1].second = u"Final";
  ASSERT_EQ(n.names->MarkSheetRefs(4), 1);
  ASSERT_EQ(n.names->MarkSheetRefs(-1), 1);
  // The name is now bound by sheetId, so it follows a second rename although its old text no
  // longer fits any sheet.
  EXPECT_EQ(n.Text(at), "Final!$A$1");
  EXPECT_EQ(n.Text(4), "Final!$C$3");
  EXPECT_EQ(n.Text(0), "Sheet1!$A$1:$C$9");
  EXPECT_EQ(n.Text(2), "42");
  // A constant has no sheet reference, so marking and rebuilding must leave it clean.
  EXPECT_FALSE(n.names->GetDefinedName(2)->IsDirty());
}

TEST(DefinedNames, CopiedSheetGetsItsOwnNames) {
  Names n;
  ASSERT_NE(n.names, nullptr);
  // Sheet1 copied to the end as sheetId 9.
  n.book.sheets.push_back({9, u"Sheet1 (2)"});
  ASSERT_EQ(n.names->CopyForSheet(n.book, u"SHEET1", -1), 1);  // found without case
  // The global Total and the local TOTAL meet in one local name of the
  // copy: the local one, copied last, gives its text.
  ASSERT_EQ(n.names->GetNameCount(), 10);
  struct Want {
    const char16_t* name;
    const char* text;
  };
  const Want want[] = {
      {u"_xlnm._FilterDatabase", "'Sheet1 (2)'!$A$1:$C$9"},
      {kPrintAreaName, "'Sheet1 (2)'!$A$1:$D$20,'Sheet1 (2)'!$F$30:$G$35"},
      {u"Total", "Data!$C$3"},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(cf::U8(w.name));
    const int at = n.names->FindDefinedName(w.name, 3);
    // New names stand behind the seven old ones, so a smaller position would mean that an original
    // was found.
    ASSERT_GE(at, 7);
    EXPECT_EQ(n.Text(at), w.text);
  }
  EXPECT_EQ(n.names->FindDefinedName(u"Answer", 3), -1);  // no reference: not copied
  EXPECT_EQ(n.names->FindDefinedName(u"Mid", 3), -1);
  // Everything but the sheet is copied: the filter name stays hidden.
  const CT_definedName* filter = n.names->GetDefinedName(n.names->FindDefinedName(u"_xlnm._FilterDatabase", 3));
  EXPECT_EQ(filter->m_hidden.View(), u"1");
  EXPECT_EQ(filter->GetLocalSheetId(), 3);
  // Total was copied first with its attributes; TOTAL, coming after it, replaced just the formula.
  // The entry therefore mixes the comment of one with the text of the other.
  const CT_definedName* total = n.names->GetDefinedName(n.names->FindDefinedName(u"Total", 3));
  EXPECT_EQ(total->m_comment.View(), u"sum");  // from the global name
  const std::string written = n.Written();
  EXPECT_NE(written.find("name=\"_xlnm._FilterDatabase\" localSheetId=\"3\" hidden=\"1\""), std::string::npos)
      << written;
  // Copied again onto the same sheet: the texts are replaced, nothing added.
  ASSERT_EQ(n.names->CopyForSheet(n.book, u"Sheet1", 3), 1);
  EXPECT_EQ(n.names->GetNameCount(), 10);
  // An unknown source sheet is reported with 0.
  EXPECT_EQ(n.names->CopyForSheet(n.book, u"Nowhere", 3), 0);
}

TEST(DefinedNames, EveryCorpusWorkbookPartComesBackEqual) {
  CF_REQUIRE_SHARED();
  int names = 0;
  for (const std::string& file : cf::test::CorpusFiles("excel")) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);
    CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/workbook.xml");
    ASSERT_NE(part, nullptr);
    // Taken before anything is written, because WritePartRoot changes this same document.
    const std::string original = Canonical(part->GetRoot());
    CT_workbook wb(part->GetRoot(), nullptr);
    ASSERT_NE(wb.m_sheets, nullptr);
    Book book;
    for (int i = 0; i < wb.m_sheets->GetSheetCount(); ++i) {
      const CT_sheet* s = wb.m_sheets->GetSheet(i);
      book.sheets.push_back({s->GetSheetId(), std::u16string(s->m_name.View())});
    }
    if (CT_definedNames* dn = wb.m_definedNames) {
      dn->SetBook(&book);
      for (int i = 0; i < dn->GetNameCount(); ++i, ++names) {
        const CT_definedName* name = dn->GetDefinedName(i);
        // Looking up a name by its own key must lead back to its own position, which also shows
        // that no two names in a file share a key.
        EXPECT_EQ(dn->FindDefinedName(name->m_name.View(), name->GetLocalSheetId()), i);
        // Reading alone must not mark a formula. Otherwise the clean-up below would rebuild texts
        // that nobody changed.
        EXPECT_FALSE(name->Formula().IsModified());
      }
      ASSERT_EQ(dn->CleanUp(), 1);
      EXPECT_FALSE(dn->IsDirty());
    }
    // Marking the whole tree makes the writer go through the elements; a clean root would leave
    // the document untouched and the comparison would prove nothing.
    wb.SetDirtyTree();
    ASSERT_EQ(wb.WritePartRoot(part), 1);
    EXPECT_EQ(CanonicalOf(Serialized(*part)), original);
  }
  // Guards against a pass without content: with an empty corpus or unread names the loop above
  // would check nothing.
  EXPECT_GT(names, 20);
}

}  // namespace
