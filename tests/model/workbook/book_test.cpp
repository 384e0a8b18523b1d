// The workbook model's open and save: the parts it requires and refuses,
// what it mends in the packages it reads, a new workbook, the parts it
// creates on first use, the workbook children it writes back and the
// removal of related parts.
#include <gtest/gtest.h>

#include "foundation/builtin_parts.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::BuildBook;
using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::RelXml;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// A cell of the sheet holding a number, or with a formula when one is given.
CT_c* PutCell(CXlsxSheetData& sheet, int32_t col, int32_t row, std::u16string_view value,
              std::u16string_view formula = {}) {
  // Rows and columns count from zero, so (0, 0) is A1 and (1, 0) is B1. The trailing 1 asks for
  // what is absent to be made: the new-workbook test puts cells into a sheet that has just been
  // added.
  CT_row* r = sheet.GetRow(row, 1);
  CT_c* c = r ? r->GetCell(col, 1) : nullptr;
  if (!c) return nullptr;
  if (!formula.empty()) c->CreateFormula(1)->SetFormulaText(formula);
  // The value is written for a formula as well, as its cached result, and need not be the right
  // one.
  c->CreateValue(1)->SetText(value);
  return c;
}

// ------------------------------------------------------------ Refusals

struct Refusal {
  const char* label;
  // Laid over the standard package by name: a part that exists is replaced, another is added.
  cf::test::PartList parts;
  // Taken out after the parts are laid down, so a name in both lists ends up absent.
  std::vector<std::string> removed;
  BookError error;
};

// Each case departs from a loadable one-sheet package in a single respect, so the error can be put
// down to that respect. Load answers 0 and LastError holds the reason.
TEST(BookLoad, RefusesWhatIsNoUsableWorkbookAndSaysWhy) {
  const std::string strictBook =
      "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheets/></workbook>";
  // Strict is recognised in two places: the namespace of the workbook root, and the relationship
  // type in _rels/.rels while the workbook part itself stays Transitional. In the last case rId1
  // belongs to the sheet, while rId9 has no sheet element that names it, although both point at
  // the same part.
  const std::vector<Refusal> cases = {
      {"no content types", {}, {"[Content_Types].xml"}, BookError::NoContentTypes},
      {"no package relationships", {}, {"_rels/.rels"}, BookError::NoPackageRelationships},
      {"no workbook part", {}, {"xl/workbook.xml"}, BookError::NoWorkbook},
      {"Strict workbook", {{"xl/workbook.xml", strictBook}}, {}, BookError::StrictWorkbook},
      {"Strict office document",
       {{"_rels/.rels", RelsXml("<Relationship Id=\"rId1\" "
                             "Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" "
                             "Target=\"xl/workbook.xml\"/>")}},
       {},
       BookError::StrictWorkbook},
      {"not a workbook",
       {{"xl/workbook.xml", std::string("<worksheet xmlns=\"") + cf::test::kMainNs + "\"/>"}},
       {},
       BookError::NotWorkbook},
      {"no workbook relationships", {}, {"xl/_rels/workbook.xml.rels"}, BookError::NoWorkbookRelationships},
      {"worksheet relationship without sheet",
       {{"xl/_rels/workbook.xml.rels",
         RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") + RelXml("rId9", "worksheet", "worksheets/sheet1.xml"))}},
       {},
       BookError::UnknownSheetRelationship},
  };
  // Keyed by error, so the two Strict cases share one entry: eight cases leave seven texts. A
  // plain list would hold the Strict text twice and fail the check below.
  std::map<BookError, std::string> texts;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    CXlsxZip zip;
    ASSERT_TRUE(BuildBook(zip, {{"Sheet1", WorksheetXml("")}}, c.parts, c.removed));
    CXlsxBookData book;
    EXPECT_EQ(book.Load(zip), 0);
    EXPECT_EQ(book.LastError(), c.error);
    texts[c.error] = book.LastErrorText();
  }
  // Each reason has a text of its own.
  std::set<std::string> distinct;
  for (const auto& [error, text] : texts) EXPECT_TRUE(distinct.insert(text).second) << text;
}

// ------------------------------------------------------------ Mends on load

TEST(BookLoad, MissingThemeKeepsTheDefaultColours) {
  CXlsxZip zip;
  // BuildBook also drops the theme's Override, but the workbook relationship rId101 still targets
  // theme1.xml. The load thus meets a relationship with no part behind it and must not refuse the
  // book for that.
  ASSERT_TRUE(BuildBook(zip, {{"Sheet1", WorksheetXml("")}}, {}, {"xl/theme/theme1.xml"}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip)) << book.LastErrorText();
  ASSERT_EQ(book.GetThemeColors().size(), 19u);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(book.GetThemeColor(i), GetSchemeColorDefault(i)) << i;
}

// The theme declares DrawingML as its default namespace where files usually bind it to the prefix
// a, so a lookup by the literal name a:clrScheme would find nothing. Colours are found by slot,
// and a slot the scheme does not settle keeps its default.
TEST(BookLoad, ThemeColoursComeFromTheThemeWhateverItsPrefix) {
  const std::string theme =
      "<theme xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><themeElements><clrScheme "
      "name=\"x\"><dk1><sysClr val=\"windowText\" lastClr=\"000000\"/></dk1><dk2><srgbClr val=\"1F497D\"/></dk2>"
      "<accent1><srgbClr val=\"C0504D\"/></accent1></clrScheme></themeElements></theme>";
  CXlsxZip zip;
  ASSERT_TRUE(BuildBook(zip, {{"Sheet1", WorksheetXml("")}}, {{"xl/theme/theme1.xml", theme}}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  EXPECT_EQ(book.GetThemeColor(4), 0x1F497Du);                   // dk2
  EXPECT_EQ(book.GetThemeColor(5), 0xC0504Du);                   // accent1
  EXPECT_EQ(book.GetThemeColor(2), GetSchemeColorDefault(2));    // dk1 given as a system colour
  EXPECT_EQ(book.GetThemeColor(13), GetSchemeColorDefault(13));  // bg1, never listed
}

TEST(BookLoad, ContentTypesWithoutOverridesGetThemWithoutDoublingDefaults) {
  // A new book whose content types name nothing yet, one Default given in
  // upper case.
  cf::test::ScratchDir scratch;
  // This replaces the content types BuildBook composes. They hold no Override and no Default for
  // xml, and RELS differs in case from the extension the package uses.
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"RELS\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"PNG\" ContentType=\"image/png\"/></Types>";
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  // No sheets are given, so the workbook loads with an empty sheets element and AddSheet below
  // adds the first one.
  ASSERT_TRUE(BuildBook(zip, {}, {{"[Content_Types].xml", types}}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip)) << book.LastErrorText();
  // Extensions compare without case: one Default each, and "PNG" counts.
  const CT_Types& loaded = *book.GetContentTypes();
  // The two Defaults given plus one that the load adds. Comparing extensions by case would add
  // another rels beside RELS and give a higher count.
  EXPECT_EQ(loaded.GetDefaultCount(), 3);
  EXPECT_TRUE(book.GetMediaFlags() & CXlsxBookData::kMediaPng);
  for (const char16_t* part :
       {u"/xl/workbook.xml", u"/xl/styles.xml", u"/xl/theme/theme1.xml", u"/docProps/core.xml", u"/docProps/app.xml"})
    EXPECT_NE(loaded.FindOverride(part), nullptr) << cf::test::Narrow(part);
  ASSERT_TRUE(book.AddSheet(std::nullopt, -1, std::nullopt));
  const std::string out = scratch.File("out.xlsx");
  // The order matters: book.Save puts the model's changes into the package and zip.Save then
  // writes the package to disk.
  ASSERT_TRUE(book.Save());
  ASSERT_TRUE(zip.Save(cf::U16(out)));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(BookLoad, EmptyWorkbookRelationshipsGetThemeAndStyles) {
  CXlsxZip zip;
  ASSERT_TRUE(BuildBook(zip, {}, {{"xl/_rels/workbook.xml.rels", RelsXml("")}}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  const CT_Relationships* rels = book.GetWorkbookRelations();
  ASSERT_EQ(rels->GetRelationshipCount(), 2);
  EXPECT_EQ(rels->GetRelationship(0)->GetId(), u"rId1");
  EXPECT_EQ(rels->GetRelationship(0)->GetTarget(), u"theme/theme1.xml");
  EXPECT_EQ(rels->GetRelationship(1)->GetTarget(), u"styles.xml");
  EXPECT_NE(book.GetStyles(), nullptr);
  // One cell format came in with the style sheet. A book without a style sheet answers -1 here.
  EXPECT_EQ(book.GetXfCount(), 1);
}

TEST(BookLoad, TargetsResolveByThePackageRules) {
  CXlsxZip zip;
  // Relative targets start from the folder of the source part, xl/, and a leading slash starts
  // from the package root. "./sub/../styles.xml" therefore comes to xl/styles.xml, and sub need
  // not exist. Simply joining the text to xl/ would look for xl//xl/worksheets/sheet1.xml.
  ASSERT_TRUE(BuildBook(zip, {{"Abs", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}},
                        {{"xl/_rels/workbook.xml.rels", RelsXml(RelXml("rId1", "worksheet", "/xl/worksheets/sheet1.xml") +
                                                             RelXml("rId2", "styles", "./sub/../styles.xml"))}}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  CXlsxSheetData* sheet = book.GetSheetByName(u"Abs");
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(sheet->GetWorksheet()->m_sheetData->GetCell(0, 0), nullptr);
  EXPECT_NE(book.GetStyles(), nullptr);
}

// ------------------------------------------------------------ A new workbook

TEST(BookNew, NewWorkbookWithOneSheetOpensEverywhere) {
  cf::test::ScratchDir scratch;
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  ASSERT_TRUE(zip.CreateNew());
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip)) << book.LastErrorText();
  // With no name given the book picks one itself, and the checks below expect number 1 throughout:
  // the name Sheet1, the part sheet1.xml and the id 1.
  ASSERT_TRUE(book.AddSheet(std::nullopt, -1, std::nullopt));
  ASSERT_EQ(book.GetSheetCount(), 1);
  CXlsxSheetData* sheet = book.GetSheet(0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetName(), u"Sheet1");
  EXPECT_EQ(sheet->GetPart()->GetFullName(), u"xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet->GetSheetId(), 1);
  ASSERT_NE(PutCell(*sheet, 0, 0, u"21"), nullptr);
  // The cached 0 is wrong on purpose: 21 * 2 is 42, so a 42 read back below must come from a
  // calculation.
  ASSERT_NE(PutCell(*sheet, 1, 0, u"0", u"=A1*2"), nullptr);
  const std::string out = scratch.File("new.xlsx");
  ASSERT_TRUE(book.Save());
  ASSERT_TRUE(zip.Save(cf::U16(out)));

  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  const auto cells = cf::test::OpenpyxlCells({out});
  EXPECT_EQ(cells.at(out), "Sheet1!A1=21\nSheet1!B1='=A1*2'\n");
  std::map<std::string, std::map<std::string, std::string>> sheets;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets({out}, scratch.Path(), sheets, &message), message);
  // A program that took the cached value would give "21,0". The profile LibreOffice runs with
  // makes it recalculate.
  EXPECT_EQ(sheets[out]["Sheet1"], "21,42\n");
}

// ------------------------------------------------------------ Parts made on first use

TEST(BookParts, FirstFormatEditOfABookWithoutStylesMakesTheStyleSheet) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteBook(path, {{"Sheet1", WorksheetXml("")}},
                        {{"xl/_rels/workbook.xml.rels", RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml"))}},
                        {"xl/styles.xml"}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  // -1 stands for no style sheet at all, as opposed to one with no formats, and GetXf answers null
  // for index 0.
  EXPECT_EQ(book.book.GetXfCount(), -1);
  EXPECT_EQ(book.book.GetXf(0), nullptr);
  XfRecord xf;
  xf.fontId = 0;
  const int index = book.book.FindOrAddXf(&xf);
  EXPECT_GE(index, 0);
  EXPECT_GE(book.book.GetXfCount(), 1);
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  EXPECT_NE(PartOf(out, "xl/styles.xml"), "<missing>");
}

TEST(BookParts, FirstStringOfABookWithoutSharedStringsMakesThePart) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteBook(path, {{"Sheet1", WorksheetXml("")}}));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  EXPECT_EQ(book.book.GetSharedStrings(), nullptr);
  // The first call makes the part and gives index 0. The second gives 0 again: an equal text is
  // reused and not stored twice.
  EXPECT_EQ(book.book.AddSharedString(u"Total"), 0);
  EXPECT_EQ(book.book.AddSharedString(u"Total"), 0);
  std::u16string text;
  EXPECT_TRUE(book.book.GetSharedString(0, text));
  EXPECT_EQ(text, u"Total");
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_NE(PartOf(out, "xl/sharedStrings.xml").find("<t>Total</t>"), std::string::npos);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(BookParts, AWorkbookAtThePackageRootGainsItsNewPartsBesideIt) {
  cf::test::ScratchDir scratch;
  // The layout of a minimal producer: every part at the root.
  const std::string in = scratch.File("root.xlsx");
  {
    CXlsxZip zip;
    // CreateNew brings parts of its own. The loop below takes the first entry away until none is
    // left, so that the package holds just what is listed here.
    ASSERT_TRUE(zip.CreateNew());
    while (zip.GetCount() > 0) zip.RemoveEntry(zip.GetEntry(0));
    // The relationships of a root-level workbook.xml live in _rels/workbook.xml.rels, and their
    // targets have no folder. B1 holds 2, the number the formula below works on.
    const std::pair<const char16_t*, std::string> parts[] = {
        {u"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Override PartName=\"/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {u"_rels/.rels", RelsXml(RelXml("rId1", "officeDocument", "workbook.xml"))},
        {u"_rels/workbook.xml.rels", RelsXml(RelXml("rId1", "worksheet", "sheet1.xml"))},
        {u"workbook.xml", std::string("<workbook xmlns=\"") + cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {u"sheet1.xml", WorksheetXml("<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>")},
    };
    for (const auto& [name, text] : parts) ASSERT_NE(zip.AddXmlEntry(name, cf::U16(text)), nullptr);
    ASSERT_TRUE(zip.Save(cf::U16(in)));
  }
  const std::vector<std::string> books = {in, cf::test::SharedDir() + "/corpus/other/2_minimal.xlsx"};
  for (const std::string& path : books) {
    if (path != in && !cf::FileExists(path)) continue;  // without ../shared, only the book made here
    SCOPED_TRACE(path);
    OpenedBook book;
    ASSERT_TRUE(book.Open(path)) << book.book.LastErrorText();
    CXlsxSheetData* sheet = book.book.GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    // A text, a format and a formula: shared strings, a style sheet and a
    // calculation chain made on first use.
    ASSERT_TRUE(sheet->PutCellValue(0, 0, 0, u"Total"));
    XfRecord xf;
    xf.fontId = 0;
    ASSERT_GE(book.book.FindOrAddXf(&xf), 0);
    // C1 is column 2, row 0. The formula goes in without an '=' and with its result: B1 is 2, so
    // B1*2 is 4.
    CellValueRecord formula;
    formula.type = CellValueRecord::kFormulaNumber;
    formula.text = u"B1*2";
    formula.number = 4;
    ASSERT_TRUE(sheet->PutValue(2, 0, formula));
    const std::string out = scratch.File("out.xlsx");
    ASSERT_TRUE(book.SaveTo(out));
    const std::vector<std::string> names = cf::test::PartNames(out);
    // New parts belong in the folder of the workbook part, here the root. The second loop catches
    // parts put into a hard-coded xl/ folder.
    for (const char* part : {"sharedStrings.xml", "styles.xml", "sharedCalcs.xml"})
      EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
    for (const char* misplaced : {"xl/sharedStrings.xml", "xl/styles.xml", "xl/sharedCalcs.xml"})
      EXPECT_EQ(std::find(names.begin(), names.end(), misplaced), names.end()) << misplaced;
    const std::string rels = PartOf(out, "_rels/workbook.xml.rels");
    EXPECT_NE(rels.find("Target=\"sharedStrings.xml\""), std::string::npos) << rels;
    std::string report;
    EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;
    EXPECT_EQ(cf::test::OpenpyxlRun(out, "print(ws['A1'].value, ws['C1'].value)"), "Total =B1*2\n");
  }
}

TEST(BookParts, NewTableIdsFollowTheHighestOfThePackage) {
  auto table = [](int id) {
    return std::string("<table xmlns=\"") + cf::test::kMainNs + "\" id=\"" + std::to_string(id) + "\" name=\"T" +
           std::to_string(id) + "\" displayName=\"T" + std::to_string(id) +
           "\" ref=\"A1:A2\">"
           "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"A\"/></tableColumns></table>";
  };
  CXlsxZip zip;
  // The tables hang on no relationship; their ids count because the parts are in the package. The
  // file numbers 1 and 2 differ from the ids 3 and 7, so the 8 cannot come from the file names.
  ASSERT_TRUE(BuildBook(zip, {{"Sheet1", WorksheetXml("")}},
                        {{"xl/tables/table1.xml", table(3)}, {"xl/tables/table2.xml", table(7)}}));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  EXPECT_EQ(book.GetNewTableId(), 8);
  // The id 8 was handed out and not used in any table, yet the next call moves on, so two tables
  // made in a row get different ids.
  EXPECT_EQ(book.GetNewTableId(), 9);
}

TEST(BookParts, RelationKinds) {
  uint32_t flags = 0;
  const std::u16string prefix = kRelationshipTypePrefix;
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"drawing", &flags), CXlsxBookData::kRelationDrawing);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"table", &flags), CXlsxBookData::kRelationTable);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"chart", &flags), CXlsxBookData::kRelationChart);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"pivotTable", &flags), CXlsxBookData::kRelationPivotTable);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"comments", &flags), CXlsxBookData::kRelationComments);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"hyperlink", &flags), CXlsxBookData::kRelationHyperlink);
  // flags was passed to six calls and not reset between them, so the bits gather: 0x3F is 63, the
  // six low bits.
  EXPECT_EQ(flags, 0x3Fu);
  // The type after the prefix has to match as a whole: vmlDrawing is not taken for drawing. The
  // prefix counts as well, so urn:other/drawing is unknown, and flags may be null.
  EXPECT_EQ(CXlsxBookData::GetRelationKind(prefix + u"vmlDrawing", &flags), 0);
  EXPECT_EQ(CXlsxBookData::GetRelationKind(u"urn:other/drawing", nullptr), 0);
}

TEST(BookParts, DeleteRelatedPartsEndsOnCyclesAndKeepsSharedParts) {
  // sheet1 -> a.xml <-> b.xml (a cycle), sheet1 -> shared.png <- sheet2.
  const cf::test::PartList parts = {
      {"xl/worksheets/_rels/sheet1.xml.rels",
       RelsXml(RelXml("rId1", "x", "../extra/a.xml") + RelXml("rId2", "image", "../media/shared.png"))},
      {"xl/worksheets/_rels/sheet2.xml.rels", RelsXml(RelXml("rId1", "image", "../media/shared.png"))},
      {"xl/extra/a.xml", "<a/>"},
      {"xl/extra/_rels/a.xml.rels", RelsXml(RelXml("rId1", "x", "b.xml"))},
      {"xl/extra/b.xml", "<b/>"},
      {"xl/extra/_rels/b.xml.rels", RelsXml(RelXml("rId1", "x", "a.xml"))},
      {"xl/media/shared.png", "PNG"},
  };
  CXlsxZip zip;
  ASSERT_TRUE(BuildBook(zip, {{"One", WorksheetXml("")}, {"Two", WorksheetXml("")}}, parts));
  CXlsxBookData book;
  ASSERT_TRUE(book.Load(zip));
  // The answer is not a count: five entries go and it is 1. It says that something was removed,
  // and the second call below finds nothing and answers 0.
  EXPECT_EQ(book.DeleteRelatedParts(u"xl/worksheets/sheet1.xml"), 1);
  for (const char16_t* gone : {u"xl/worksheets/_rels/sheet1.xml.rels", u"xl/extra/a.xml", u"xl/extra/b.xml",
                               u"xl/extra/_rels/a.xml.rels", u"xl/extra/_rels/b.xml.rels"})
    EXPECT_EQ(zip.FindEntry(nullptr, gone), nullptr) << cf::test::Narrow(gone);
  // sheet2 still refers to the picture; deleting it would leave that relationship without a
  // target. The sheet part that the walk starts from also stays, and removing it is up to the
  // caller.
  EXPECT_NE(zip.FindEntry(nullptr, u"xl/media/shared.png"), nullptr);
  EXPECT_NE(zip.FindEntry(nullptr, u"xl/worksheets/sheet1.xml"), nullptr);
  EXPECT_EQ(book.DeleteRelatedParts(u"xl/worksheets/sheet1.xml"), 0);
}

// ------------------------------------------------------------ Save

TEST(BookSave, ChangedCellsAskForAFullCalculationOnLoad) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  ASSERT_TRUE(WriteBook(path, {{"Sheet1", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}, {}, {},
                        "<calcPr calcId=\"191029\"/>"));
  {
    // First the counter-check: opened and saved with no change, the workbook part comes out the
    // same, so the calculation request is tied to the change and not to saving.
    OpenedBook book;
    ASSERT_TRUE(book.Open(path));
    const std::string out = scratch.File("untouched.xlsx");
    ASSERT_TRUE(book.SaveTo(out));
    EXPECT_EQ(PartOf(out, "xl/workbook.xml"), PartOf(path, "xl/workbook.xml"));
  }
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_NE(PutCell(*book.Sheet("Sheet1"), 0, 0, u"2"), nullptr);
  const std::string out = scratch.File("changed.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_NE(PartOf(out, "xl/workbook.xml").find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"), std::string::npos)
      << PartOf(out, "xl/workbook.xml");
}

TEST(BookSave, NewDefinedNamesGoToTheirSchemaPlace) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // The schema sets the order of workbook children: sheets, functionGroups, definedNames, calcPr.
  // The two given here lie on either side of the place where the new element belongs.
  ASSERT_TRUE(WriteBook(path, {{"Sheet1", WorksheetXml("")}}, {}, {},
                        "<functionGroups builtInGroupCount=\"16\"/><calcPr calcId=\"191029\"/>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  EXPECT_EQ(book.book.GetDefinedNameCount(), -1);
  DefinedNameRecord name;
  name.name = u"Total";
  name.formula = u"Sheet1!$A$1";
  name.add = 1;
  EXPECT_EQ(book.book.SetDefinedName(&name), 0);
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  const std::string workbook = PartOf(out, "xl/workbook.xml");
  const size_t groups = workbook.find("<functionGroups"), names = workbook.find("<definedNames>"),
               calc = workbook.find("<calcPr");
  // npos is the largest size_t, so without this check an absent definedNames would pass the first
  // comparison below.
  ASSERT_NE(names, std::string::npos) << workbook;
  EXPECT_LT(groups, names);
  EXPECT_LT(names, calc);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(BookSave, DefinedNamesLeftEmptyAreRemoved) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("in.xlsx");
  // localSheetId counts sheets from zero, so 1 ties the name to Two, the sheet that its formula
  // points to as well.
  ASSERT_TRUE(WriteBook(path, {{"One", WorksheetXml("")}, {"Two", WorksheetXml("")}}, {}, {},
                        "<definedNames><definedName name=\"x\" localSheetId=\"1\">Two!$A$1</definedName>"
                        "</definedNames>"));
  OpenedBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_TRUE(book.book.DeleteSheets(1, 1));
  const std::string out = scratch.File("out.xlsx");
  ASSERT_TRUE(book.SaveTo(out));
  EXPECT_EQ(PartOf(out, "xl/workbook.xml").find("definedNames"), std::string::npos);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

}  // namespace
