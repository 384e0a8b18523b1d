// A rename reaches what names the sheet however it came into the book: a
// validation put into a sheet after it was read, the conditional formats
// and names of many copies, a cell formula of a copy, a defined name left
// changed by a row insert, and a prefix that named no sheet until a sheet
// of that name was added.
#include <gtest/gtest.h>

#include <string>

#include "model/workbook/book.h"
#include "model/workbook/defined_names.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::Narrow;
using cf::test::WorksheetXml;

std::string Number(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

std::string Formula(const std::string& ref, const std::string& formula) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>0</v></c>";
}

// The first element child of `parent` with that local name, or null.
CXlsxBase* ChildNamed(const CXlsxBase& parent, std::u16string_view local) {
  for (int i = 0; i < parent.GetChildEntryCount(); ++i) {
    CXlsxBase* child = parent.GetChildEntry(i);
    if (child && child->IsElement() && child->GetLocalName() == local) return child;
  }
  return nullptr;
}

// The text of the rule formula at conditionalFormatting/cfRule/formula.
std::string RuleFormula(CXlsxSheetData& sheet) {
  const CXlsxBase* format = ChildNamed(*sheet.GetWorksheet(), u"conditionalFormatting");
  const CXlsxBase* rule = format ? ChildNamed(*format, u"cfRule") : nullptr;
  const CXlsxBase* formula = rule ? ChildNamed(*rule, u"formula") : nullptr;
  return formula ? Narrow(formula->GetTextContent()) : "<none>";
}

// The formula text of a cell (without "="), "<none>" without one.
std::string FormulaAt(CXlsxSheetData& sheet, int32_t col, int32_t row) {
  CT_c* cell = sheet.GetWorksheet()->m_sheetData->GetCell(col, row);
  return cell && cell->m_formula ? Narrow(cell->m_formula->GetFormulaText()) : "<none>";
}

std::string NameText(CXlsxBookData& book, std::u16string_view name, int32_t localSheetId) {
  CT_definedNames* names = book.GetWorkbook() ? book.GetWorkbook()->m_definedNames : nullptr;
  if (!names) return "<no names>";
  const int at = names->FindDefinedName(name, localSheetId);
  return at < 0 ? "<missing>" : Narrow(names->GetDefinedName(at)->GetTextContent());
}

bool WriteTwoSheets(const std::string& path, const std::string& notes, const std::string& workbookExtra = "") {
  return cf::test::WriteBook(path,
                             {{"Data", WorksheetXml("<row r=\"1\">" + Number("A1", "1") + Number("B1", "2") + "</row>")},
                              {"Notes", notes}},
                             {}, {}, workbookExtra);
}

// A sheet read without any rule gets a validation through the element
// tree afterwards; renaming the sheet it names rewrites it.
TEST(SheetRenameReach, AValidationPutInAfterTheReadFollowsARename) {
  cf::test::ScratchDir scratch;
  const std::string file = scratch.File("book.xlsx");
  ASSERT_TRUE(WriteTwoSheets(file, WorksheetXml("<row r=\"1\">" + Number("A1", "5") + "</row>")));
  cf::test::OpenedBook book;
  ASSERT_TRUE(book.Open(file));
  CXlsxSheetData* notes = book.Sheet("Notes");
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(notes->GetWorksheet(), nullptr);
  CXlsxBase* validations = notes->GetWorksheet()->AddNewChild(u"dataValidations");
  CXlsxBase* validation = validations->AddNewChild(u"dataValidation");
  validation->SetAttributeValue(u"type", u"list");
  validation->SetAttributeValue(u"sqref", u"B2");
  CXlsxBase* formula = validation->AddNewChild(u"formula1");
  formula->SetText(u"Data!$A$1:$B$1");

  ASSERT_EQ(book.book.RenameSheet(u"Data", u"Items"), 1);
  EXPECT_EQ(Narrow(formula->GetTextContent()), "Items!$A$1:$B$1");
}

// A sheet with a conditional format over another sheet, a print area and a
// formula over that sheet is copied 30 times, each copy renamed; then the
// sheet they all name is renamed. Every copy's rule and formula follow, and
// every copy's print area names the copy by its new name.
TEST(SheetRenameReach, ManyRenamedCopiesAllFollowTheSheetTheyName) {
  cf::test::ScratchDir scratch;
  const std::string file = scratch.File("book.xlsx");
  const std::string notes = WorksheetXml(
      "<row r=\"1\">" + Formula("A1", "Data!A1*2") + "</row>",
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>Data!$B$1&gt;1"
      "</formula></cfRule></conditionalFormatting>");
  ASSERT_TRUE(WriteTwoSheets(file, notes,
                             "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">"
                             "Notes!$A$1:$C$3</definedName></definedNames>"));
  cf::test::OpenedBook book;
  ASSERT_TRUE(book.Open(file));
  constexpr int kCopies = 30;
  for (int k = 1; k <= kCopies; ++k) {
    ASSERT_EQ(book.book.AddSheet(std::nullopt, -1, std::u16string_view(u"Notes")), 1) << k;
    CXlsxSheetData* copy = book.book.GetSheet(book.book.GetSheetCount() - 1);
    ASSERT_NE(copy, nullptr);
    const std::u16string name = u"Page " + cf::U16(std::to_string(k));
    ASSERT_EQ(book.book.RenameSheet(copy->GetName(), name), 1) << k;
  }
  ASSERT_EQ(book.book.RenameSheet(u"Data", u"Items"), 1);

  ASSERT_EQ(book.book.GetSheetCount(), kCopies + 2);
  for (int i = 1; i < book.book.GetSheetCount(); ++i) {
    CXlsxSheetData* sheet = book.book.GetSheet(i);
    ASSERT_NE(sheet, nullptr);
    const std::string name = Narrow(sheet->GetName());
    SCOPED_TRACE(name);
    EXPECT_EQ(RuleFormula(*sheet), "Items!$B$1>1");
    EXPECT_EQ(FormulaAt(*sheet, 0, 0), "Items!A1*2");
    const std::string quoted = name.find(' ') != std::string::npos ? "'" + name + "'" : name;
    EXPECT_EQ(NameText(book.book, u"_xlnm.Print_Area", i), quoted + "!$A$1:$C$3");
  }
}

// A defined name that a row insert changed, and a formula whose prefix
// named no sheet until a sheet of that name was added, are both read anew
// by a later rename.
TEST(SheetRenameReach, ANameLeftChangedAndAPrefixThatNamedNoSheetAreReadAgain) {
  cf::test::ScratchDir scratch;
  const std::string file = scratch.File("book.xlsx");
  ASSERT_TRUE(WriteTwoSheets(file, WorksheetXml("<row r=\"1\">" + Formula("A1", "SUM(Later!A1:A3)") + "</row>"),
                             "<definedNames><definedName name=\"Total\">Data!$A$1:$B$1</definedName>"
                             "</definedNames>"));
  cf::test::OpenedBook book;
  ASSERT_TRUE(book.Open(file));
  CXlsxSheetData* data = book.Sheet("Data");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->InsertRows(0, 2), 1);
  ASSERT_EQ(book.book.AddSheet(u"Later", -1, std::nullopt), 1);
  ASSERT_EQ(book.book.RenameSheet(u"Later", u"Afterwards"), 1);
  EXPECT_EQ(NameText(book.book, u"Total", -1), "Data!$A$3:$B$3");
  CXlsxSheetData* notes = book.Sheet("Notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(FormulaAt(*notes, 0, 0), "SUM(Afterwards!A1:A3)");
}

}  // namespace
