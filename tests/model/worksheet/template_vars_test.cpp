// Template variables: which cells and text boxes the scan takes, what it
// leaves of them, the order and lookup of the list, the keyword and the
// insert mode, and the variables of a copied sheet.
#include <gtest/gtest.h>

#include "model/drawing/drawing_part.h"
#include "model/drawing/text_body_elements.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// The fixture holds no state. A test that needs a workbook builds its own VarBook, so keyword and
// mode settings stay within that test.
class TemplateVars : public ::testing::Test {};

// One sheet "Vars" with the cells, the shared strings and text boxes.
struct VarBook {
  // Members are destroyed in reverse order, so the opened book goes before the scratch directory
  // that holds its file.
  cf::test::ScratchDir scratch;
  OpenedBook opened;
  // Null until Open succeeds. Entries reads through it without a check, so tests assert Open
  // first.
  CXlsxSheetData* sheet = nullptr;

  // The book's variable settings, given before it is loaded.
  std::u16string keyword{kDefaultVarKeyWord};
  // A set of bits, each one switching a source off. Like the keyword, it has to be changed before
  // Open to have an effect.
  int32_t mode = xvmValidAll;

  // Writes the workbook, hands over the settings, then loads it. The variables are collected
  // during the load, so settings given after it would come too late for this sheet.
  bool Open(const std::string& rows, const std::vector<std::string>& strings, const std::string& anchors = "") {
    const std::string path = scratch.File("in.xlsx");
    if (!cf::test::WriteVariableBook(path, rows, strings, anchors)) return false;
    opened.book.SetVariableSettings(keyword, mode);
    if (!opened.Open(path)) return false;
    sheet = opened.Sheet("Vars");
    return sheet != nullptr;
  }
  // Gives each entry as "name ref" or "name box", in list order, so comparing the result checks
  // the sorting as well as the content. Columns and rows count from 0: column 1, row 1 reads "B2".
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    const CXlsxVarName& vars = sheet->GetVariables();
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
      const VarNameEntry* e = vars.GetAt(i);
      out.push_back(cf::test::Narrow(e->name) + (e->kind == kVarTextBox
                                                     ? std::string(" box")
                                                     : std::string(" ") + CellRefText(e->col, e->row).c_str()));
    }
    return out;
  }
};

// A shared string cell, where index points into the string list given to Open. S("B2", 0, 1) with
// kStrings is a cell of style 1 showing "**Name".
std::string S(const char* ref, int index, int style = 0) {
  return std::string("<c r=\"") + ref + "\" s=\"" + std::to_string(style) + "\" t=\"s\"><v>" + std::to_string(index) +
         "</v></c>";
}

// Strings 0 and 2 begin with the usual keyword "**". String 1 has a single star and must not be
// taken.
const std::vector<std::string> kStrings = {"**Name", "*Name", "**Other"};

TEST_F(TemplateVars, SharedStringCellsWithTheKeywordAreVariablesAndAreEmptied) {
  VarBook b;
  ASSERT_TRUE(b.Open("<row r=\"2\">" + S("B2", 0, 1) + S("C2", 1) +
                         "<c r=\"D2\"><v>12</v></c></row>"
                         "<row r=\"5\">" +
                         S("A5", 0) + "<c r=\"B5\" t=\"s\"><v></v></c></row>",
                     kStrings));
  // Both entries have the same name, so the row decides the order: B2 before A5. The number in D2
  // and the empty index in B5 yield nothing.
  EXPECT_EQ(b.Entries(), (std::vector<std::string>{"**Name B2", "**Name A5"}));
  int32_t first = -1, count = 0;
  // The lookup ignores case. Entries of one name lie next to each other, so the first index and a
  // count are enough to describe them all.
  EXPECT_EQ(b.sheet->GetVariables().FindName(u"**NAME", &first, &count), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(b.sheet->GetVariables().GetAt(0)->styleIndex, 1);
  EXPECT_EQ(b.sheet->GetVariables().FindName(u"**Missing", &first, &count), 0);
  // The place keeps its style and nothing else.
  const CT_c* cell = b.sheet->GetWorksheet()->m_sheetData->GetCell(1, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->m_direct);
  EXPECT_EQ(cell->m_value, nullptr);
  EXPECT_TRUE(cell->m_t.View().empty());
  EXPECT_EQ(cell->m_s.View(), u"1");
  const std::string out = b.scratch.File("out.xlsx");
  ASSERT_TRUE(b.opened.SaveTo(out));
  const std::string saved = cf::test::PartOf(out, "xl/worksheets/sheet1.xml");
  // C2 keeps its string index 1, so emptying the variable cells must not renumber the shared
  // strings.
  EXPECT_NE(saved.find("<c r=\"B2\" s=\"1\"/><c r=\"C2\" s=\"0\" t=\"s\"><v>1</v></c>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<c r=\"A5\" s=\"0\"/>"), std::string::npos) << saved;
}

// A1 has a formula whose stored text result is "**Total", and B1 has the shared string "**Other".
// Each mode bit removes one kind of source, which the four cases show on the same two cells.
TEST_F(TemplateVars, FormulaResultsAreVariablesUnlessTheModeSaysOtherwise) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"**\"&amp;\"Total\"</f><v>**Total</v></c>" + S("B1", 2) + "</row>";
  struct Case {
    int32_t mode;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{{xvmValidAll, {"**Other B1", "**Total A1"}},
                                         {xvmInvalidAnswer, {"**Other B1"}},
                                         {xvmInvalidTextBox | xvmInvalidCellText, {"**Total A1"}},
                                         {7, {}}}) {
    SCOPED_TRACE(c.mode);
    VarBook b;
    b.mode = c.mode;
    ASSERT_TRUE(b.Open(rows, kStrings));
    EXPECT_EQ(b.Entries(), c.expected);
    // A formula whose result became a variable is gone with its index entry.
    const bool taken = !(c.mode & xvmInvalidAnswer);
    // The expectation comes from the mode, not from the list: where results are refused, the
    // formula has to stay in the index.
    EXPECT_EQ(b.opened.book.GetFormulaIndex().Contains(1, 0, 0), !taken);
  }
}

TEST_F(TemplateVars, TextBoxesWithTheKeywordAreVariablesWhenTheirTextIsOneName) {
  VarBook b;
  // The first two boxes both spell "**Title", split differently over their runs. The third has its
  // text in two parts, "**A" and "B", and is no variable. The last repeats the name of cell B2.
  ASSERT_TRUE(b.Open(S("B2", 0).insert(0, "<row r=\"2\">") + "</row>", kStrings,
                     cf::test::TextBoxAnchorXml(2, {{"**", "Title"}}) + cf::test::TextBoxAnchorXml(3, {{"**Ti", "tle"}}) + cf::test::TextBoxAnchorXml(4, {{"**A"}, {"B"}}) +
                         cf::test::TextBoxAnchorXml(5, {{"**Name"}})));
  // One "**Title box" stands for the two boxes of that name, while "**Name" is listed twice
  // because a cell and a box are different places.
  EXPECT_EQ(b.Entries(), (std::vector<std::string>{"**Name B2", "**Name box", "**Title box"}));
  CXlsxDrawing* drawing = b.sheet->GetDrawing();
  ASSERT_NE(drawing, nullptr);
  // The record keeps the name in its one run; the text box keeps one empty run.
  const ShapeRecord* title = b.sheet->GetShape(0);
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->textBody.paragraphs.size(), 1u);
  ASSERT_EQ(title->textBody.paragraphs[0]->runs.size(), 1u);
  EXPECT_EQ(title->textBody.paragraphs[0]->runs[0]->text, u"**");
  // The entry points at the shape's own text body element, so whoever fills the variable writes
  // straight into the drawing.
  EXPECT_EQ(b.sheet->GetVariables().GetAt(2)->textBody, title->textBodyElement);
  const std::string out = b.scratch.File("out.xlsx");
  ASSERT_TRUE(b.opened.SaveTo(out));
  const std::string saved = cf::test::PartOf(out, "xl/drawings/drawing1.xml");
  EXPECT_EQ(saved.find("<a:t>Title</a:t>"), std::string::npos) << saved;
  // The second "**Title" box was not listed, so its text must survive the save.
  EXPECT_NE(saved.find("<a:t>tle</a:t>"), std::string::npos) << saved;
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST_F(TemplateVars, AnotherKeywordFindsOtherNames) {
  // Only 1 to 64 characters are taken: the book keeps its own otherwise.
  CXlsxBookData book;
  // Both calls must be refused, one for an empty keyword and one for 65 characters, leaving "**"
  // in place.
  book.SetVariableSettings(u"", xvmValidAll);
  book.SetVariableSettings(std::u16string(65, u'#'), xvmValidAll);
  EXPECT_EQ(book.GetVarKeyWord(), u"**");
  book.SetVariableSettings(std::u16string(64, u'#'), xvmInvalidAnswer);
  EXPECT_EQ(book.GetVarKeyWord(), std::u16string(64, u'#'));
  EXPECT_EQ(book.GetVarInsertMode(), xvmInvalidAnswer);
  VarBook b;
  b.keyword = u"##";
  ASSERT_TRUE(b.Open("<row r=\"1\">" + S("A1", 0) + S("B1", 1) + "</row>", {"**Name", "##Name"}));
  EXPECT_EQ(b.Entries(), (std::vector<std::string>{"##Name B1"}));
  // Another book opened beside it keeps the usual keyword.
  VarBook usual;
  // The same content gives the other cell here, which shows that the keyword belongs to the book
  // and is not shared between open books.
  ASSERT_TRUE(usual.Open("<row r=\"1\">" + S("A1", 0) + S("B1", 1) + "</row>", {"**Name", "##Name"}));
  EXPECT_EQ(usual.Entries(), (std::vector<std::string>{"**Name A1"}));
  EXPECT_EQ(StartsWithKeyWord(nullptr, 0, u"**"), 0);
  // An empty keyword matches nothing; otherwise all texts would count as variables.
  EXPECT_EQ(StartsWithKeyWord(u"**x", u""), 0);
}

TEST_F(TemplateVars, ACopiedSheetCarriesItsVariables) {
  VarBook b;
  ASSERT_TRUE(b.Open("<row r=\"3\">" + S("C3", 0) + "</row>", kStrings, cf::test::TextBoxAnchorXml(2, {{"**Box"}})));
  ASSERT_TRUE(b.opened.book.AddSheet(u"Copy", -1, std::u16string_view(u"Vars")));
  CXlsxSheetData* copy = b.opened.Sheet("Copy");
  ASSERT_NE(copy, nullptr);
  // The cell variable, and the text box of the copy's own drawing.
  ASSERT_EQ(copy->GetVariables().GetCount(), 2);
  // The entry is picked by its kind, so the test does not depend on the order of the two.
  const VarNameEntry* cell = copy->GetVariables().GetAt(0)->kind == kVarCell ? copy->GetVariables().GetAt(0)
                                                                             : copy->GetVariables().GetAt(1);
  const VarNameEntry* box = cell == copy->GetVariables().GetAt(0) ? copy->GetVariables().GetAt(1)
                                                                   : copy->GetVariables().GetAt(0);
  EXPECT_EQ(cell->name, u"**Name");
  EXPECT_EQ(cell->row, 2);
  EXPECT_EQ(box->name, u"**Box");
  ASSERT_EQ(copy->GetShapeCount(), 1);
  EXPECT_EQ(box->textBody, copy->GetShape(0)->textBodyElement);
  // If the copy's entry still pointed at the source's element, filling the copy would change the
  // text box on "Vars".
  EXPECT_NE(box->textBody, b.opened.Sheet("Vars")->GetShape(0)->textBodyElement);
  // The copy was made from the emptied source.
  EXPECT_EQ(copy->GetWorksheet()->m_sheetData->GetCell(2, 2)->m_value, nullptr);
}

TEST_F(TemplateVars, TheListKeepsOneOfEachPlaceInNameOrder) {
  CXlsxVarName vars;
  VarNameEntry e;
  e.name = u"**b";
  e.row = 4;
  EXPECT_EQ(vars.AddIfAbsent(e), 1);
  EXPECT_EQ(vars.AddIfAbsent(e), 0);
  // The same row under another name is a new entry, so the name is part of what makes an entry
  // unique.
  e.name = u"**A";
  EXPECT_EQ(vars.AddIfAbsent(e), 1);
  e.row = 1;
  EXPECT_EQ(vars.AddIfAbsent(e), 1);
  e.kind = kVarTextBox;
  e.row = e.col = -1;
  EXPECT_EQ(vars.AddIfAbsent(e), 1);
  ASSERT_EQ(vars.GetCount(), 4);
  EXPECT_EQ(vars.GetAt(0)->row, 1);
  EXPECT_EQ(vars.GetAt(1)->row, 4);
  // A text box sorts after the cells of its name, although its row of -1 is lower than theirs.
  EXPECT_EQ(vars.GetAt(2)->kind, kVarTextBox);
  EXPECT_EQ(vars.GetAt(3)->name, u"**b");
  EXPECT_EQ(vars.GetAt(4), nullptr);
  EXPECT_EQ(vars.GetAt(-1), nullptr);
}

}  // namespace
