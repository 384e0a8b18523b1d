// The automation server's members and their effects, each on a small
// fixture book and checked in the saved file (the package checker and
// openpyxl): the application and its workbooks, sheets found and copied
// across books, renames that references follow, deletions, named styles,
// defined names, pasted pictures and their shapes, saving and closing, the
// page setup and the print journal, the lookups, and the test kit's
// failures.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/device_context.h"
#include "tests/excelapp/server_fixture.h"

namespace {

using cf::ComPtr;
using cf::test::DispArg;
using cf::test::DispResult;
using cf::test::Narrow;
using cf::test::OpenpyxlRun;
using cf::test::Wide;
using cf::test::PartOf;
using cf::test::RelXml;
using cf::test::RelsXml;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// RPC_E_DISCONNECTED, the COM error for an object whose server side is gone. The literal has its
// top bit set and so is unsigned, which is why it needs the cast to the signed HRESULT.
constexpr HRESULT kDisconnected = static_cast<HRESULT>(0x80010108u);

// The indexes in here are tied together and to the sheets below. Font 1 is the one that varies;
// the second cellStyleXfs entry uses it and is the style Highlight; the second cellXfs entry
// points at that style and is what s="1" on a cell selects; the single dxf is dxfId 0 of the
// conditional format. An entry added before these shifts the numbers, and the count attributes
// have to be kept in step.
constexpr char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><%s/><sz val=\"14\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"1\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
    "<cellStyle name=\"Highlight\" xfId=\"1\"/></cellStyles><dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>"
    "</styleSheet>";

// The styles part with the named style "Highlight" bold ("b") or italic ("i").
std::string StylesWith(const char* emphasis) {
  std::string xml = kStyles;
  // A plain text replacement of the two placeholder characters, not a printf: "b" turns <%s/> into
  // <b/>. Only the first %s is replaced, and a template without one would make replace throw.
  xml.replace(xml.find("%s"), 2, emphasis);
  return xml;
}

// Builds the styles part and the workbook relationships that reach it. The sheets take rId1
// upwards, so two sheets give rId1, rId2 and rId90. The count must match the sheets handed to
// WriteBook, and must stay below 90 or a sheet would take the id of the styles.
cf::test::PartList StyledParts(int sheets, const char* emphasis) {
  std::string rels;
  for (int i = 1; i <= sheets; ++i)
    rels += RelXml("rId" + std::to_string(i), "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
  rels += RelXml("rId90", "styles", "styles.xml");
  return {{"xl/styles.xml", StylesWith(emphasis)}, {"xl/_rels/workbook.xml.rels", RelsXml(rels)}};
}

// Page: a formula naming Data, a validation and a conditional format naming
// it, and a book name over Page. Data: the values.
bool WritePageBook(const std::string& path, const std::string& pageName = "Page") {
  // The stored values agree with the formulas: B1 is Data!A1, 10, times 2, and C1 is Total, which
  // is A1 of this sheet, 1, plus 1. A1 has style index 1, so the sheet also carries the named
  // style Highlight.
  const std::string page = WorksheetXml(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\"><f>Data!A1*2</f><v>20</v></c>"
      "<c r=\"C1\"><f>Total+1</f><v>2</v></c></row>",
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
      "<formula>Data!$A$1&gt;5</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"D1\"><formula1>Data!$A$1:$A$2</formula1>"
      "</dataValidation></dataValidations>");
  const std::string data =
      WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>10</v></c></row><row r=\"2\"><c r=\"A2\"><v>11</v></c></row>");
  // The sheet name goes into the Total reference without quotes, so pageName must be one that
  // needs none: "Page" gives Page!$A$1, while a name with a space would give a broken reference.
  // The order matters too, as a test fetches Values as the second name.
  return WriteBook(path, {{pageName, page}, {"Data", data}}, StyledParts(2, "b"), {},
                   "<definedNames><definedName name=\"Total\">" + pageName + "!$A$1</definedName>"
                   "<definedName name=\"Values\">Data!$A$1:$A$2</definedName></definedNames>");
}

// The counterpart of the page book: it has a style Highlight as well, but italic instead of bold,
// so a merge of the styles can be seen in the result. Each sheet named gets the value 3 in A1,
// which tells it from a copied Page, whose A1 is 1.
bool WriteBaseBook(const std::string& path, const std::vector<std::string>& names = {"Base"}) {
  cf::test::PartList sheets;
  for (const std::string& name : names)
    sheets.push_back({name, WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>")});
  return WriteBook(path, sheets, StyledParts(static_cast<int>(names.size()), "i"));
}

std::string FileBytes(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk, which the comparisons before and after a
  // close depend on. A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own application and freshly written page.xlsx and base.xlsx in the scratch
// folder, so a test may change or overwrite them without affecting the next.
class ServerMembers : public cf::test::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, so m_app can be null
    // there.
    ASSERT_TRUE(WritePageBook(m_scratch.File("page.xlsx")));
    ASSERT_TRUE(WriteBaseBook(m_scratch.File("base.xlsx")));
    m_app = NewApplication();
    ASSERT_TRUE(m_app);
  }
  void TearDown() override {
    // The application is quit and released before the base fixture takes down what lies beneath
    // it. The test that quits by itself resets m_app, and the check passes over it here.
    if (m_app) Call(m_app.Get(), u"Quit");
    m_app.Reset();
    ServerTest::TearDown();
  }

  // Saves the book under the name in the scratch folder; the path.
  std::string SaveAs(IDispatch* book, const std::string& name) {
    const std::string path = m_scratch.File(name);
    const std::u16string wide = Wide(path);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. The path therefore comes back even when the save failed.
    EXPECT_EQ(Call(book, u"SaveAs", {DispArg::Text(wide.c_str())}), S_OK);
    return path;
  }
  // The saved file passes the checker and openpyxl reads it.
  void ExpectClean(const std::string& path) {
    std::string output;
    EXPECT_TRUE(cf::test::OoxmlCheck({path}, true, &output)) << output;
  }

  ComPtr<IDispatch> m_app;
};

// ------------------------------------------------------------ Application and workbooks

TEST_F(ServerMembers, TheVersionIsSixteenUnlessTheKitSaysOtherwise) {
  EXPECT_EQ(GetText(m_app.Get(), u"Version"), u"16.0");
  // The text is read when an application is made. The one made next reports 11.0, while m_app,
  // made in SetUp, goes on reporting 16.0.
  cf::excelapp::SetVersionText(u"11.0");
  EXPECT_EQ(GetText(NewApplication().Get(), u"Version"), u"11.0");
  EXPECT_EQ(GetText(m_app.Get(), u"Version"), u"16.0");  // made before
  // Automation's true is -1, so a Boolean property read as a Long gives -1 or 0, not 1.
  EXPECT_EQ(GetLong(m_app.Get(), u"DisplayAlerts"), -1);
  EXPECT_EQ(Put(m_app.Get(), u"DisplayAlerts", DispArg::Bool(0)), S_OK);
  EXPECT_EQ(GetLong(m_app.Get(), u"DisplayAlerts"), 0);
  EXPECT_EQ(Call(m_app.Get(), u"CalculateFull"), S_OK);
}

TEST_F(ServerMembers, EveryObjectOfAQuitApplicationFails) {
  // One object of each of these kinds is fetched while the application still runs. The references
  // are held past Quit, so the pointers stay valid and a failure below comes from the state of the
  // server, not from a released object.
  const ComPtr<IDispatch> books = Get(m_app.Get(), u"Workbooks");
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  ASSERT_TRUE(book);
  const ComPtr<IDispatch> sheets = Get(book.Get(), u"Sheets");
  const ComPtr<IDispatch> sheet = Sheet(book.Get(), 1);
  const ComPtr<IDispatch> setup = Get(sheet.Get(), u"PageSetup");
  const ComPtr<IDispatch> shapes = Get(sheet.Get(), u"Shapes");
  const ComPtr<IDispatch> names = Get(book.Get(), u"Names");
  const ComPtr<IDispatch> styles = Get(book.Get(), u"Styles");
  ASSERT_EQ(Call(m_app.Get(), u"Quit"), S_OK);
  LONG out = 0;
  const struct {
    IDispatch* object;
    const char16_t* member;
  } calls[] = {{m_app.Get(), u"Version"}, {books.Get(), u"Count"}, {book.Get(), u"Name"},
               {sheets.Get(), u"Count"},  {sheet.Get(), u"Name"},  {setup.Get(), u"FirstPageNumber"},
               {shapes.Get(), u"Count"},  {names.Get(), u"Count"}, {styles.Get(), u"Count"}};
  for (const auto& c : calls) {
    // The result slot is a Long even for Version and Name, which are texts. That does not matter
    // here: the call has to report the disconnection before it gets as far as a value to convert.
    EXPECT_EQ(cf::excel::InvokeByName(c.object, c.member, DISPATCH_PROPERTYGET, DispResult::I4(&out)), kDisconnected)
        << Narrow(c.member);
  }
  // Invoke itself, past the lookup, fails too.
  DISPPARAMS none{};
  EXPECT_EQ(sheet->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), kDisconnected);
  // Leaves TearDown no application to quit a second time.
  m_app.Reset();
}

TEST_F(ServerMembers, OpenRefusesAnEmptyFileAndOneThatIsNoWorkbook) {
  // Closing the stream at once leaves a file of zero bytes. Together with a text file, a file that
  // does not exist and a real package with a foreign extension, this shows that the content
  // decides whether a book opens, not the name.
  std::ofstream(m_scratch.File("empty.xlsx")).close();
  std::ofstream(m_scratch.File("text.xlsx")) << "not a package";
  ASSERT_TRUE(WriteBook(m_scratch.File("renamed.dat"), {{"Only", WorksheetXml("")}}));
  const struct {
    const char* file;
    bool opens;
  } cases[] = {{"empty.xlsx", false}, {"text.xlsx", false}, {"missing.xlsx", false}, {"renamed.dat", true}};
  for (const auto& c : cases) {
    HRESULT hr = S_OK;
    const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File(c.file), &hr);
    EXPECT_EQ(bool(book), c.opens) << c.file;
    EXPECT_EQ(SUCCEEDED(hr), c.opens) << c.file;
  }
  // Only renamed.dat is counted: a refused open leaves nothing behind in the collection. The local
  // pointer to that book went with its loop pass, yet the book stays open, since the collection
  // keeps it.
  EXPECT_EQ(GetLong(Get(m_app.Get(), u"Workbooks").Get(), u"Count"), 1);
}

TEST_F(ServerMembers, AddMakesABookOfOneSheetNamedSheet1) {
  const ComPtr<IDispatch> books = Get(m_app.Get(), u"Workbooks");
  // The first book is still open when the second is added, and the numbering goes on from Book1 to
  // Book2. The sheet inside is named independently of the book.
  const ComPtr<IDispatch> first = Get(books.Get(), u"Add");
  const ComPtr<IDispatch> second = Get(books.Get(), u"Add");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(SheetNames(first.Get()), std::vector<std::u16string>{u"Sheet1"});
  EXPECT_EQ(GetText(first.Get(), u"Name"), u"Book1");
  EXPECT_EQ(GetText(second.Get(), u"Name"), u"Book2");
  ExpectClean(SaveAs(first.Get(), "added.xlsx"));
}

TEST_F(ServerMembers, WorkbooksCloseClosesEveryBookUnsaved) {
  const std::string before = FileBytes(m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // The rename gives the opened book an unsaved change and the added book has never been saved at
  // all, so Close on the collection meets both kinds. It must drop them without asking for a file
  // and without writing page.xlsx.
  ASSERT_EQ(Put(Sheet(book.Get(), 1).Get(), u"Name", DispArg::Text(u"Changed")), S_OK);
  const ComPtr<IDispatch> books = Get(m_app.Get(), u"Workbooks");
  ASSERT_TRUE(Get(books.Get(), u"Add"));
  EXPECT_EQ(Call(books.Get(), u"Close"), S_OK);
  EXPECT_EQ(GetLong(books.Get(), u"Count"), 0);
  EXPECT_EQ(FileBytes(m_scratch.File("page.xlsx")), before);
  LONG count = 0;
  // The book pointer is still held after the close, but going through it to its sheets must no
  // longer yield a count.
  EXPECT_FALSE(SUCCEEDED(cf::excel::InvokeByName(Get(book.Get(), u"Sheets").Get(), u"Count", DISPATCH_PROPERTYGET,
                                                 DispResult::I4(&count))));
}

// ------------------------------------------------------------ Sheets

TEST_F(ServerMembers, SheetsAreFoundByNumberOrByNameWithoutCase) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> sheets = Get(book.Get(), u"Sheets");
  EXPECT_EQ(GetLong(sheets.Get(), u"Count"), 2);
  // Callers may pass a number as a Long, an Integer or a Double, so each of these types is tried.
  // The keys 0 and 3 lie just outside the valid range of 1 to 2.
  const struct {
    DispArg key;
    const char16_t* name;  // null: refused
  } cases[] = {{DispArg::I4(1), u"Page"},   {DispArg::I2(2), u"Data"},        {DispArg::R8(2.0), u"Data"},
               {DispArg::Text(u"dATA"), u"Data"}, {DispArg::I4(0), nullptr}, {DispArg::I4(3), nullptr},
               {DispArg::Text(u"Nowhere"), nullptr}};
  for (const auto& c : cases) {
    HRESULT hr = S_OK;
    const ComPtr<IDispatch> sheet = Get(sheets.Get(), u"Item", {c.key}, &hr);
    // A refused key has to show in both ways, as a failing result and as a null object, so that a
    // caller who checks either one notices.
    if (!c.name) {
      EXPECT_FALSE(SUCCEEDED(hr));
      EXPECT_FALSE(sheet);
      continue;
    }
    ASSERT_TRUE(sheet) << Narrow(c.name);
    EXPECT_EQ(GetText(sheet.Get(), u"Name"), c.name);
  }
}

TEST_F(ServerMembers, AWorksheetStaysBoundToItsSheetAsOthersMove) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // The objects follow their sheets, not their positions. Page, Data becomes Page, Data, Page (2)
  // by the copy and then Data, Page (2) by the deletion. Data has moved from place 2 to place 1
  // and still answers as Data, while the object of the deleted sheet fails instead of answering
  // for the sheet now in its place.
  const ComPtr<IDispatch> data = Sheet(book.Get(), 2);
  const ComPtr<IDispatch> page = Sheet(book.Get(), 1);
  ASSERT_EQ(CallNamed(page.Get(), u"Copy", {u"After"}, {DispArg::Dispatch(data.Get())}), S_OK);
  ASSERT_EQ(Call(page.Get(), u"Delete"), S_OK);
  EXPECT_EQ(SheetNames(book.Get()), (std::vector<std::u16string>{u"Data", u"Page (2)"}));
  EXPECT_EQ(GetText(data.Get(), u"Name"), u"Data");
  cf::Bstr name;
  EXPECT_FALSE(
      SUCCEEDED(cf::excel::InvokeByName(page.Get(), u"Name", DISPATCH_PROPERTYGET, DispResult::Text(name.Put()))));
  EXPECT_TRUE(name.View().empty());
}

TEST_F(ServerMembers, ANamePutIsFollowedByFormulasNamesValidationsAndConditionalFormats) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // The new name has a space, so references to it must gain quotes as well as the new text:
  // Data!A1 has to become 'My Values'!A1.
  ASSERT_EQ(Put(Sheet(book.Get(), u"Data").Get(), u"Name", DispArg::Text(u"My Values")), S_OK);
  const ComPtr<IDispatch> page = Sheet(book.Get(), 1);
  EXPECT_FALSE(SUCCEEDED(Put(page.Get(), u"Name", DispArg::Text(u"my values"))));  // taken, without case
  // A slash is not allowed in a sheet name. After both refusals the sheet is still called Page.
  EXPECT_FALSE(SUCCEEDED(Put(page.Get(), u"Name", DispArg::Text(u"a/b"))));
  const std::string path = SaveAs(book.Get(), "renamed.xlsx");
  ExpectClean(path);
  // The rules are printed as a list of lists, because openpyxl holds the formulas of a rule as a
  // list. Python switches to double quotes around a text that contains single ones, hence the
  // mixed quoting in the last expected line.
  EXPECT_EQ(OpenpyxlRun(path,
                        "print(ws['B1'].value)\n"
                        "print(wb.defined_names['Values'].attr_text)\n"
                        "print(ws.data_validations.dataValidation[0].formula1)\n"
                        "print([r.formula for cf in ws.conditional_formatting for r in cf.rules])\n"),
            "='My Values'!A1*2\n'My Values'!$A$1:$A$2\n'My Values'!$A$1:$A$2\n[[\"'My Values'!$A$1>5\"]]\n");
}

TEST_F(ServerMembers, ANamePutIsFollowedByTheChartsSeries) {
  const std::string shared = cf::test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "../shared is missing: no corpus workbook with a chart";
  const ComPtr<IDispatch> book = Open(m_app.Get(), shared + "/corpus/excel/chart_area04.xlsx");
  ASSERT_TRUE(book) << "corpus/excel/chart_area04.xlsx cannot be opened";
  // The corpus workbook is changed only in memory; the save below goes to the scratch folder and
  // leaves the shared file alone.
  ASSERT_EQ(Put(Sheet(book.Get(), 1).Get(), u"Name", DispArg::Text(u"Report Data")), S_OK);
  const std::string path = SaveAs(book.Get(), "chart.xlsx");
  ExpectClean(path);
  // Two checks are needed: that the series has the quoted new name, and that no reference with the
  // old name Sheet1 is left elsewhere in the chart. On failure only the first 400 characters of
  // the part are shown.
  const std::string chart = PartOf(path, "xl/charts/chart1.xml");
  EXPECT_NE(chart.find("<c:f>'Report Data'!$A$1:$A$5</c:f>"), std::string::npos) << chart.substr(0, 400);
  EXPECT_EQ(chart.find("Sheet1!"), std::string::npos);
}

TEST_F(ServerMembers, DeletingTheLastVisibleSheetIsRefused) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // With two visible sheets the first deletion is allowed. It leaves Page alone, so the next one
  // would empty the book and is refused without changing the list.
  EXPECT_EQ(Call(Sheet(book.Get(), 2).Get(), u"Delete"), S_OK);
  EXPECT_FALSE(SUCCEEDED(Call(Sheet(book.Get(), 1).Get(), u"Delete")));
  EXPECT_EQ(SheetNames(book.Get()), std::vector<std::u16string>{u"Page"});
  const std::string path = SaveAs(book.Get(), "one.xlsx");
  ExpectClean(path);
  // The formula that named the deleted sheet is an error now, not a
  // reference to some other sheet.
  EXPECT_EQ(OpenpyxlRun(path, "print(wb.sheetnames, ws['B1'].value)\n"), "['Page'] =#REF!A1*2\n");
}

TEST_F(ServerMembers, AHiddenSheetDoesNotCountAsTheVisibleOneKept) {
  // The book is made by editing the saved workbook part, so the search text has to match the sheet
  // element as WriteBook writes it. The assertion stops the test if the copy could not be made.
  ASSERT_TRUE(cf::test::CopyWithReplacement(m_scratch.File("page.xlsx"), m_scratch.File("hidden.xlsx"), "xl/workbook.xml",
                                            "<sheet name=\"Data\"", "<sheet name=\"Data\" state=\"hidden\""));
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("hidden.xlsx"));
  // Two sheets exist but only Page is visible, so deleting it is refused. A rule that merely
  // counted sheets would let it through. The hidden Data can go, because a visible sheet remains.
  EXPECT_FALSE(SUCCEEDED(Call(Sheet(book.Get(), u"Page").Get(), u"Delete")));
  EXPECT_FALSE(SUCCEEDED(Call(Sheet(book.Get(), u"Data").Get(), u"Select")));  // hidden
  EXPECT_EQ(Call(Sheet(book.Get(), u"Data").Get(), u"Delete"), S_OK);
  EXPECT_EQ(SheetNames(book.Get()), std::vector<std::u16string>{u"Page"});
}

// ------------------------------------------------------------ Copies

struct CopyCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* label;
  std::vector<std::string> baseSheets;
  const char16_t* place;  // "Before" or "After"
  LONG target;            // 1-based sheet of the base
  std::vector<std::u16string> names;
  LONG copyAt;  // 1-based place of the copy
};

class CopyIntoAnotherBook : public ServerMembers, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyIntoAnotherBook, TheCopyLandsAtItsPlaceNamedUniquelyAndActive) {
  const CopyCase& c = GetParam();
  // Overwrites the base.xlsx from SetUp with the sheets of this case. It has to happen before the
  // book is opened below.
  ASSERT_TRUE(WriteBaseBook(m_scratch.File("base.xlsx"), c.baseSheets));
  const ComPtr<IDispatch> base = Open(m_app.Get(), m_scratch.File("base.xlsx"));
  const ComPtr<IDispatch> page = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  ASSERT_TRUE(base && page);
  const ComPtr<IDispatch> target = Sheet(base.Get(), c.target);
  ASSERT_EQ(CallNamed(Sheet(page.Get(), u"Page").Get(), u"Copy", {c.place}, {DispArg::Dispatch(target.Get())}), S_OK);
  EXPECT_EQ(SheetNames(base.Get()), c.names);
  EXPECT_EQ(GetText(Get(base.Get(), u"ActiveSheet").Get(), u"Name"), c.names[c.copyAt - 1]);
  EXPECT_EQ(SheetNames(page.Get()), (std::vector<std::u16string>{u"Page", u"Data"}));  // the source is as it was
  // The source book is closed before the joined one is saved, so whatever the link needs from it
  // must have been taken over by then.
  ASSERT_EQ(Call(page.Get(), u"Close", {DispArg::Bool(0)}), S_OK);
  const std::string path = SaveAs(base.Get(), "joined.xlsx");
  ExpectClean(path);
  // The copy's formula names the page book's sheet through a link, with the
  // value it had.
  const std::string copy = Narrow(c.names[c.copyAt - 1]);
  // In [1]Data!A1*2 the [1] is the number of the external link within the joined book, and one
  // link is expected in all. A1 prints 1, the value on Page, and not the 3 that the base's own
  // sheets hold.
  EXPECT_EQ(OpenpyxlRun(path, "s = wb['" + copy + "']\nprint(s['A1'].value, s['B1'].value, len(wb._external_links))\n"),
            "1 =[1]Data!A1*2 1\n");
  EXPECT_NE(PartOf(path, "xl/externalLinks/externalLink1.xml").find("20"), std::string::npos);
  EXPECT_NE(PartOf(path, "xl/externalLinks/_rels/externalLink1.xml.rels").find("page.xlsx"), std::string::npos);
}

// The last case traced: the base has Page and Page (2), so the copy of Page finds both names taken
// and becomes Page (3). Placed before sheet 2 it stands second, which gives Page, Page (3), Page
// (2) and copyAt 2. The case before it shows that "page" blocks "Page", as sheet names are
// compared without case.
INSTANTIATE_TEST_SUITE_P(
    Places, CopyIntoAnotherBook,
    ::testing::Values(CopyCase{"AfterTheOnlySheet", {"Base"}, u"After", 1, {u"Base", u"Page"}, 2},
                      CopyCase{"BeforeTheOnlySheet", {"Base"}, u"Before", 1, {u"Page", u"Base"}, 1},
                      CopyCase{"AfterTheFirstOfTwo", {"Base", "End"}, u"After", 1, {u"Base", u"Page", u"End"}, 2},
                      CopyCase{"ANameTakenGetsANumber", {"page"}, u"After", 1, {u"page", u"Page (2)"}, 2},
                      CopyCase{"NumbersCountOn", {"Page", "Page (2)"}, u"Before", 2,
                               {u"Page", u"Page (3)", u"Page (2)"}, 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ServerMembers, ACopyNeedsExactlyOnePlaceThatIsAWorksheet) {
  const ComPtr<IDispatch> base = Open(m_app.Get(), m_scratch.File("base.xlsx"));
  const ComPtr<IDispatch> page = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> source = Sheet(page.Get(), 1);
  const ComPtr<IDispatch> target = Sheet(base.Get(), 1);
  // A null object (a failed fetch) is no position: refused, not a new book.
  EXPECT_FALSE(SUCCEEDED(CallNamed(source.Get(), u"Copy", {u"After"}, {DispArg::Dispatch(nullptr)})));
  // A workbook is a live object, but not a sheet that a copy could be placed beside.
  EXPECT_FALSE(SUCCEEDED(CallNamed(source.Get(), u"Copy", {u"Before"}, {DispArg::Dispatch(base.Get())})));
  // With no place, with both places or with an argument name the member does not know, the call is
  // refused as a whole.
  EXPECT_FALSE(SUCCEEDED(Call(source.Get(), u"Copy")));
  EXPECT_FALSE(SUCCEEDED(CallNamed(source.Get(), u"Copy", {u"Before", u"After"},
                                   {DispArg::Dispatch(target.Get()), DispArg::Dispatch(target.Get())})));
  EXPECT_FALSE(SUCCEEDED(CallNamed(source.Get(), u"Copy", {u"Where"}, {DispArg::Dispatch(target.Get())})));
  // Neither book list nor sheet list may have grown: the refusals must come before anything is
  // inserted, and the copy without a place must not have opened a third book.
  EXPECT_EQ(SheetNames(base.Get()), std::vector<std::u16string>{u"Base"});
  EXPECT_EQ(GetLong(Get(m_app.Get(), u"Workbooks").Get(), u"Count"), 2);
}

TEST_F(ServerMembers, ACopyWithinTheBookKeepsItsReferencesInTheBook) {
  const ComPtr<IDispatch> page = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // The sheet is its own target here, so the copy goes in front of the sheet it is made from,
  // which moves to second place.
  ASSERT_EQ(CallNamed(Sheet(page.Get(), 1).Get(), u"Copy", {u"Before"}, {DispArg::Dispatch(Sheet(page.Get(), 1).Get())}),
            S_OK);
  EXPECT_EQ(SheetNames(page.Get()), (std::vector<std::u16string>{u"Page (2)", u"Page", u"Data"}));
  const std::string path = SaveAs(page.Get(), "inbook.xlsx");
  ExpectClean(path);
  // Data is in the same book, so the copied formula keeps its plain reference and no external link
  // is made, unlike a copy into another book.
  EXPECT_EQ(OpenpyxlRun(path, "print(wb['Page (2)']['B1'].value, len(wb._external_links))\n"), "=Data!A1*2 0\n");
}

// ------------------------------------------------------------ Styles and names

TEST_F(ServerMembers, StylesMergeReplacesTheSameNamedStyles) {
  const ComPtr<IDispatch> base = Open(m_app.Get(), m_scratch.File("base.xlsx"));
  const ComPtr<IDispatch> page = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> styles = Get(base.Get(), u"Styles");
  // Both books have the same two style names, Normal and Highlight, so the merge has something to
  // replace and nothing to add.
  EXPECT_EQ(GetLong(styles.Get(), u"Count"), 2);
  ASSERT_EQ(Call(styles.Get(), u"Merge", {DispArg::Dispatch(page.Get())}), S_OK);
  // Only a workbook is accepted as the source; a worksheet of that same book and a plain number
  // are refused.
  EXPECT_FALSE(SUCCEEDED(Call(styles.Get(), u"Merge", {DispArg::Dispatch(Sheet(page.Get(), 1).Get())})));
  EXPECT_FALSE(SUCCEEDED(Call(styles.Get(), u"Merge", {DispArg::I4(1)})));
  const std::string path = SaveAs(base.Get(), "merged.xlsx");
  ExpectClean(path);
  // Highlight was italic in the base and bold in the page book. Bold without italic shows that the
  // style was replaced as a whole and not combined. The sort makes the output independent of the
  // order in which the styles are stored.
  EXPECT_EQ(OpenpyxlRun(path, "print(sorted((s.name, bool(s.font.b), bool(s.font.i)) for s in wb._named_styles))\n"),
            "[('Highlight', True, False), ('Normal', False, False)]\n");
}

TEST_F(ServerMembers, NamesAreRenamedWithTheirUsesAndDeleted) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> names = Get(book.Get(), u"Names");
  ASSERT_EQ(GetLong(names.Get(), u"Count"), 2);
  // The lookup ignores case, but the object reports the name as the book spells it.
  const ComPtr<IDispatch> total = Get(names.Get(), u"Item", {DispArg::Text(u"total")});
  ASSERT_TRUE(total);
  EXPECT_EQ(GetText(total.Get(), u"Name"), u"Total");
  // A defined name that reads as a cell address would be ambiguous in a formula, and one that
  // differs from Values only in case would clash with it.
  EXPECT_FALSE(SUCCEEDED(Put(total.Get(), u"Name", DispArg::Text(u"A1"))));      // a cell
  EXPECT_FALSE(SUCCEEDED(Put(total.Get(), u"Name", DispArg::Text(u"values"))));  // taken
  ASSERT_EQ(Put(total.Get(), u"Name", DispArg::Text(u"__NAME_Modify__1")), S_OK);
  EXPECT_FALSE(Get(names.Get(), u"Item", {DispArg::I4(3)}));
  // The renamed entry keeps its place as the first of two, so number 2 is Values, and number 3
  // above was already past the end.
  const ComPtr<IDispatch> values = Get(names.Get(), u"Item", {DispArg::I4(2)});
  ASSERT_EQ(Call(values.Get(), u"Delete"), S_OK);
  EXPECT_FALSE(SUCCEEDED(Call(values.Get(), u"Delete")));  // gone
  EXPECT_EQ(GetLong(names.Get(), u"Count"), 1);
  const std::string path = SaveAs(book.Get(), "names.xlsx");
  ExpectClean(path);
  // The formula in C1 was Total+1 and has to carry the new name, or it would point at a name that
  // no longer exists.
  EXPECT_EQ(OpenpyxlRun(path, "print([d.name for d in wb.defined_names.definedName], ws['C1'].value)\n"),
            "['__NAME_Modify__1'] =__NAME_Modify__1+1\n");
}

// ------------------------------------------------------------ Pictures and shapes

// Puts a bitmap of the size on the process's clipboard.
void PutBitmap(int32_t width, int32_t height) {
  auto bitmap = std::make_shared<cf::gdi::Bitmap>(width, height, 24);
  cf::gdi::Picture picture;
  picture.type = cf::gdi::PICTYPE_BITMAP;
  picture.bitmap = bitmap;
  // The extent is in hundredths of a millimetre, 2540 to the inch, at 96 pixels to the inch: 96
  // pixels give 2540 and 48 give 1270. Multiplying first matters in whole numbers, as 10 / 96
  // would be 0 while 10 * 2540 / 96 is 264.
  picture.width = width * 2540 / 96;
  picture.height = height * 2540 / 96;
  cf::gdi::CopyPictureToClipboard(&picture);
}

TEST_F(ServerMembers, PasteAddsTheClipboardsPictureAsTheLastShapeAtTheActiveCell) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> sheet = Sheet(book.Get(), 1);
  // The clipboard belongs to the process and may still hold a picture from an earlier test, so it
  // is emptied before the paste that has to fail.
  cf::gdi::CopyPictureToClipboard(nullptr);
  EXPECT_FALSE(SUCCEEDED(Call(sheet.Get(), u"Paste")));  // nothing there
  PutBitmap(96, 48);
  // Cells takes the row first and then the column: (3, 4) is D3, and (6, 2) further down is B6.
  // The selected cell is where the paste puts the picture's top left corner.
  ASSERT_EQ(Call(Get(sheet.Get(), u"Cells", {DispArg::I4(3), DispArg::I4(4)}).Get(), u"Select"), S_OK);
  ASSERT_EQ(Call(sheet.Get(), u"Paste"), S_OK);
  PutBitmap(10, 10);
  ASSERT_EQ(Call(Get(sheet.Get(), u"Cells", {DispArg::I4(6), DispArg::I4(2)}).Get(), u"Select"), S_OK);
  ASSERT_EQ(Call(sheet.Get(), u"Paste"), S_OK);
  const ComPtr<IDispatch> shapes = Get(sheet.Get(), u"Shapes");
  ASSERT_EQ(GetLong(shapes.Get(), u"Count"), 2);
  const ComPtr<IDispatch> first = Get(shapes.Get(), u"Item", {DispArg::I4(1)});
  EXPECT_FALSE(Get(shapes.Get(), u"Item", {DispArg::I4(3)}));
  // Sizes are in points, 72 to the inch: 96 pixels at 96 to the inch are 72 points, and 48 pixels
  // are 36.
  EXPECT_DOUBLE_EQ(GetDouble(first.Get(), u"Width"), 72.0);
  EXPECT_DOUBLE_EQ(GetDouble(first.Get(), u"Height"), 36.0);
  // Locked: the other side follows.
  EXPECT_EQ(GetLong(first.Get(), u"LockAspectRatio"), -1);
  // Doubling the height from 36 to 72 has to double the width as well, from 72 to 144.
  ASSERT_EQ(Put(first.Get(), u"Height", DispArg::R4(72)), S_OK);
  EXPECT_DOUBLE_EQ(GetDouble(first.Get(), u"Width"), 144.0);
  // Unlocked, as the join sizes it: each side on its own.
  ASSERT_EQ(Put(first.Get(), u"LockAspectRatio", DispArg::Bool(0)), S_OK);
  ASSERT_EQ(Put(first.Get(), u"Height", DispArg::R4(30)), S_OK);
  ASSERT_EQ(Put(first.Get(), u"Width", DispArg::R4(60)), S_OK);
  EXPECT_DOUBLE_EQ(GetDouble(first.Get(), u"Height"), 30.0);
  EXPECT_DOUBLE_EQ(GetDouble(first.Get(), u"Width"), 60.0);
  EXPECT_FALSE(SUCCEEDED(Put(first.Get(), u"Width", DispArg::R4(-1))));
  ASSERT_EQ(Call(first.Get(), u"IncrementLeft", {DispArg::R4(48)}), S_OK);  // a column of 64 pixels is 48 points
  ASSERT_EQ(Call(first.Get(), u"IncrementTop", {DispArg::R4(15)}), S_OK);   // a row
  // openpyxl counts columns and rows from 0, so E4 is expected as 4 3 and B6 as 1 5. The first
  // picture is still listed first, and its changes of size have not moved its corner.
  const std::string path = SaveAs(book.Get(), "pasted.xlsx");
  ExpectClean(path);
  // Anchored from D3 moved a column and a row: E4; the second at B6.
  EXPECT_EQ(OpenpyxlRun(path,
                        "for i in ws._images:\n"
                        "  a = i.anchor._from\n"
                        "  print(a.col, a.row)\n"),
            "4 3\n1 5\n");
}

TEST_F(ServerMembers, PasteDrawsAMetafileAtItsExtent) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> sheet = Sheet(book.Get(), 1);
  auto recording = cf::gdi::DeviceContext::CreateRecording(96, 96);
  ASSERT_TRUE(recording);
  // The filled area of 40 by 20 pixels is the same size as the extent given to the picture below.
  recording->FillRect({0, 0, 40, 20}, cf::gdi::CreateSolidBrush(0x0000FF));
  cf::gdi::Picture picture;
  picture.type = cf::gdi::PICTYPE_ENHMETAFILE;
  picture.metafile = recording->CloseRecording();
  ASSERT_TRUE(picture.metafile);
  // Whole-number division cuts this to 1058, a little under 40 pixels, and the height to 529.
  picture.width = 40 * 2540 / 96;
  picture.height = 20 * 2540 / 96;
  cf::gdi::CopyPictureToClipboard(&picture);
  ASSERT_EQ(Call(sheet.Get(), u"Paste"), S_OK);
  const ComPtr<IDispatch> shape = Get(Get(sheet.Get(), u"Shapes").Get(), u"Item", {DispArg::I4(1)});
  // 40 pixels are 40 * 72 / 96 = 30 points. The cut extent of 1058 taken directly would give about
  // 29.99, so the expected size is that of whole pixels.
  EXPECT_DOUBLE_EQ(GetDouble(shape.Get(), u"Width"), 30.0);
  EXPECT_DOUBLE_EQ(GetDouble(shape.Get(), u"Height"), 15.0);
  ExpectClean(SaveAs(book.Get(), "metafile.xlsx"));
}

// ------------------------------------------------------------ Saving and closing

TEST_F(ServerMembers, SaveAsThenCloseWithChangesWritesOnlyThere) {
  const std::string source = FileBytes(m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const std::string path = SaveAs(book.Get(), "saved.xlsx");
  EXPECT_EQ(GetText(book.Get(), u"Name"), u"saved.xlsx");
  // SaveAs has tied the book to its new file, as the name shows. This later change must therefore
  // reach saved.xlsx when the book is closed, and page.xlsx must keep its bytes.
  ASSERT_EQ(Put(Sheet(book.Get(), 2).Get(), u"Name", DispArg::Text(u"Later")), S_OK);
  ASSERT_EQ(Call(book.Get(), u"Close", {DispArg::Bool(1)}), S_OK);
  EXPECT_EQ(FileBytes(m_scratch.File("page.xlsx")), source);
  ExpectClean(path);
  EXPECT_EQ(OpenpyxlRun(path, "print(wb.sheetnames)\n"), "['Page', 'Later']\n");
  EXPECT_FALSE(SUCCEEDED(Call(book.Get(), u"Close", {DispArg::Bool(0)})));  // closed
}

TEST_F(ServerMembers, CloseWithChangesWritesTheFileTheBookCameFrom) {
  ASSERT_TRUE(WritePageBook(m_scratch.File("own.xlsx")));
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("own.xlsx"));
  // The rename shows in two places of the written file, the list of sheets and the formula in B1,
  // so the check covers the sheet part as well as the workbook part.
  ASSERT_EQ(Put(Sheet(book.Get(), 2).Get(), u"Name", DispArg::Text(u"Later")), S_OK);
  ASSERT_EQ(Call(book.Get(), u"Close", {DispArg::Bool(1)}), S_OK);
  ExpectClean(m_scratch.File("own.xlsx"));
  EXPECT_EQ(OpenpyxlRun(m_scratch.File("own.xlsx"), "print(wb.sheetnames, ws['B1'].value)\n"),
            "['Page', 'Later'] =Later!A1*2\n");
}

TEST_F(ServerMembers, CloseWithoutChangesNeverWrites) {
  const std::string source = FileBytes(m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // Without this change the test would prove little, since a close would have nothing to write
  // anyway.
  ASSERT_EQ(Put(Sheet(book.Get(), 2).Get(), u"Name", DispArg::Text(u"Later")), S_OK);
  ASSERT_EQ(Call(book.Get(), u"Close", {DispArg::Bool(0)}), S_OK);
  EXPECT_EQ(FileBytes(m_scratch.File("page.xlsx")), source);
  EXPECT_EQ(GetLong(Get(m_app.Get(), u"Workbooks").Get(), u"Count"), 0);
  // Opened again, it is the file's book.
  EXPECT_EQ(SheetNames(Open(m_app.Get(), m_scratch.File("page.xlsx")).Get()),
            (std::vector<std::u16string>{u"Page", u"Data"}));
}

TEST_F(ServerMembers, ANewBookClosedWithChangesNeedsAFile) {
  const ComPtr<IDispatch> book = Get(Get(m_app.Get(), u"Workbooks").Get(), u"Add");
  // The book has no file yet and none is given, so there is nowhere to write the changes. The
  // refused call must leave the book open, because the same object is closed again below, this
  // time with a file name.
  EXPECT_FALSE(SUCCEEDED(Call(book.Get(), u"Close", {DispArg::Bool(1)})));
  const std::u16string path = Wide(m_scratch.File("new.xlsx"));
  ASSERT_EQ(CallNamed(book.Get(), u"Close", {u"SaveChanges", u"Filename"},
                      {DispArg::Bool(1), DispArg::Text(path.c_str())}),
            S_OK);
  ExpectClean(m_scratch.File("new.xlsx"));
}

// ------------------------------------------------------------ Selection, page setup and printing

TEST_F(ServerMembers, ARangeIsSelectedOnlyOnTheActiveSheet) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> data = Sheet(book.Get(), 2);
  // Page is the active sheet after opening. A cell of Data can be fetched all the same, but not
  // selected or activated until its sheet is.
  const ComPtr<IDispatch> cell = Get(data.Get(), u"Cells", {DispArg::I4(2), DispArg::I4(3)});
  EXPECT_FALSE(SUCCEEDED(Call(cell.Get(), u"Select")));
  EXPECT_FALSE(SUCCEEDED(Call(cell.Get(), u"Activate")));
  ASSERT_EQ(Call(data.Get(), u"Select", {DispArg::Bool(1)}), S_OK);
  EXPECT_EQ(GetText(Get(book.Get(), u"ActiveSheet").Get(), u"Name"), u"Data");
  EXPECT_EQ(Call(cell.Get(), u"Select"), S_OK);
  EXPECT_EQ(Call(Get(data.Get(), u"Cells", {DispArg::I4(4), DispArg::I4(1)}).Get(), u"Activate"), S_OK);
  // Rows and columns count from 1, so row 0 yields no object.
  EXPECT_FALSE(Get(data.Get(), u"Cells", {DispArg::I4(0), DispArg::I4(1)}));
  const std::string path = SaveAs(book.Get(), "selected.xlsx");
  ExpectClean(path);
  // C2 was selected first and A4 activated afterwards. A4 lies outside that selection, so it
  // becomes both the active cell and the selection.
  EXPECT_EQ(OpenpyxlRun(path, "print(wb.active.title, wb.active.active_cell, wb.active.selected_cell)\n"),
            "Data A4 A4\n");
}

TEST_F(ServerMembers, FirstPageNumbersAndSectionsReachThePrintJournal) {
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> sheet = Sheet(book.Get(), 1);
  const ComPtr<IDispatch> setup = Get(sheet.Get(), u"PageSetup");
  // Zero, a negative number and 40000, which is too large for a signed 16-bit number, all have to
  // be kept as given. The loop leaves the last one in place, and the first print below is expected
  // to carry it.
  const std::vector<LONG> numbers = {1, 0, 7, -3, 40000};
  for (const LONG n : numbers) {
    ASSERT_EQ(Put(setup.Get(), u"FirstPageNumber", DispArg::I4(n)), S_OK);
    EXPECT_EQ(GetLong(setup.Get(), u"FirstPageNumber"), n);
  }
  // The texts are to come back exactly as put. Codes such as &D and &P, the doubled ampersand and
  // the empty text are neither expanded nor dropped on the way.
  const struct {
    const char16_t* member;
    const char16_t* text;
  } sections[] = {{u"LeftHeader", u"Report"},      {u"CenterHeader", u"(FileName)"}, {u"RightHeader", u"&D"},
                  {u"LeftFooter", u""},            {u"CenterFooter", u"Page &P of 7"}, {u"RightFooter", u"&&1"}};
  for (const auto& s : sections) ASSERT_EQ(Put(setup.Get(), s.member, DispArg::Text(s.text)), S_OK);
  for (const auto& s : sections) EXPECT_EQ(GetText(setup.Get(), s.member), s.text) << Narrow(s.member);
  // Names and values are paired by position, so the two lists have to be changed together.
  ASSERT_EQ(CallNamed(sheet.Get(), u"PrintOut", {u"From", u"To", u"Copies", u"Preview", u"ActivePrinter"},
                      {DispArg::I4(2), DispArg::I4(2), DispArg::I4(3), DispArg::Bool(0), DispArg::Text(u"PDF")}),
            S_OK);
  // Changed between the two prints to show that an entry keeps the page setup of its own moment:
  // the first stays at 40000 and the second has 5.
  ASSERT_EQ(Put(setup.Get(), u"FirstPageNumber", DispArg::I4(5)), S_OK);
  ASSERT_EQ(Call(sheet.Get(), u"PrintOut"), S_OK);
  const auto prints = cf::excelapp::Prints();
  // The journal is expected to hold these two prints and nothing from before.
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0].book, u"page.xlsx");
  EXPECT_EQ(prints[0].sheet, u"Page");
  EXPECT_EQ(prints[0].from, 2);
  EXPECT_EQ(prints[0].to, 2);
  EXPECT_EQ(prints[0].copies, 3);
  EXPECT_EQ(prints[0].printer, u"PDF");
  EXPECT_EQ(prints[0].firstPageNumber, 40000);
  EXPECT_EQ(prints[0].leftHeader, u"Report");
  EXPECT_EQ(prints[0].centerHeader, u"(FileName)");
  EXPECT_EQ(prints[0].rightHeader, u"&D");
  EXPECT_EQ(prints[0].centerFooter, u"Page &P of 7");
  EXPECT_EQ(prints[0].rightFooter, u"&&1");
  EXPECT_EQ(prints[1].firstPageNumber, 5);
  // PrintOut without arguments prints one copy.
  EXPECT_EQ(prints[1].copies, 1);
  const std::string path = SaveAs(book.Get(), "setup.xlsx");
  ExpectClean(path);
  // A first page number in the file takes effect only when useFirstPageNumber is set beside it, so
  // both are checked.
  EXPECT_EQ(OpenpyxlRun(path,
                        "print(ws.page_setup.firstPageNumber, ws.page_setup.useFirstPageNumber)\n"
                        "print(ws.oddHeader.left.text, ws.oddFooter.center.text)\n"),
            "5 True\nReport Page &P of 7\n");
}

// ------------------------------------------------------------ Lookups and the test kit

TEST_F(ServerMembers, MembersAreFoundWithoutCaseAndUnknownNamesFail) {
  DISPID id = 0;
  const char16_t* names[] = {u"wORKBOOKS"};
  EXPECT_EQ(m_app->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  // One letter short of Workbooks, as Calculate below is a shortened CalculateFull: the whole name
  // has to match, not just its beginning.
  const char16_t* unknown[] = {u"Workbook"};
  EXPECT_EQ(m_app->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(Call(m_app.Get(), u"Calculate"), DISP_E_UNKNOWNNAME);
  const ComPtr<IDispatch> book = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  // An unknown argument name fails the call before it does anything, so the book is still open and
  // counted in the next line.
  EXPECT_EQ(CallNamed(book.Get(), u"Close", {u"Save"}, {DispArg::Bool(0)}), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(GetLong(Get(m_app.Get(), u"workbooks").Get(), u"COUNT"), 1);
}

TEST_F(ServerMembers, TheKitFailsTheNthCallOfAMemberAndJournalsEveryCall) {
  const ComPtr<IDispatch> base = Open(m_app.Get(), m_scratch.File("base.xlsx"));
  const ComPtr<IDispatch> page = Open(m_app.Get(), m_scratch.File("page.xlsx"));
  const ComPtr<IDispatch> source = Sheet(page.Get(), 1);
  const ComPtr<IDispatch> target = Sheet(base.Get(), 1);
  // The code with which Excel reports its general run-time error 1004 to automation callers.
  constexpr HRESULT kRefused = static_cast<HRESULT>(0x800A03ECu);
  // Comes after the books are opened and the sheets fetched, so that the journal starts with the
  // first copy and calls.front() below is that call.
  cf::excelapp::ResetTestKit();
  // The member is matched without case, and the failure strikes the second call alone; the third
  // goes through again.
  cf::excelapp::FailMember(u"worksheet.COPY", 2, kRefused);
  const auto copy = [&] { return CallNamed(source.Get(), u"Copy", {u"After"}, {DispArg::Dispatch(target.Get())}); };
  EXPECT_EQ(copy(), S_OK);
  EXPECT_EQ(copy(), kRefused);
  EXPECT_EQ(copy(), S_OK);
  // Each copy goes directly after Base. The first gives Base, Page; the refused one adds nothing;
  // the third is named Page (2) and pushes Page back. A refused call that had still inserted a
  // sheet would show up here as a third copy.
  EXPECT_EQ(SheetNames(base.Get()), (std::vector<std::u16string>{u"Base", u"Page (2)", u"Page"}));
  const auto calls = cf::excelapp::Calls();
  std::vector<HRESULT> copies;
  // The journal also holds calls to other members, so the copies are picked out by name, here in
  // the member's own spelling and not the one given to FailMember. The refused call is recorded
  // too, with the result it was made to return.
  for (const auto& call : calls) {
    if (call.member == u"Worksheet.Copy") copies.push_back(call.result);
  }
  EXPECT_EQ(copies, (std::vector<HRESULT>{S_OK, kRefused, S_OK}));
  EXPECT_EQ(calls.front().flags, DISPATCH_METHOD);
}

}  // namespace
