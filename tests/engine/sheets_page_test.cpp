// Sizes, sheets and page setup through IXlsObject over real books: each
// book is saved, checked by the package checker and openpyxl, and read back
// through the engine's read side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

// Turns a failing result into a marker text instead of a test failure, because SheetNames relies
// on that marker to know where the sheets end.
std::string SheetName(CXlsObject& engine, INT index) {
  Bstr name;
  if (engine.GetSheetName(index, name.Put()) != 0) return "<none>";
  return U8(name.View());
}

// The names of the book's sheets, "|"-joined.
std::string SheetNames(CXlsObject& engine) {
  std::string names;
  // Counts up until SheetName reports no sheet, so no sheet count is needed. The separator goes
  // before each name but the first: three new sheets give "Sheet1|Sheet2|Sheet3", and an engine
  // without sheets gives an empty text.
  for (INT i = 0; SheetName(engine, i) != "<none>"; ++i) names += (i ? "|" : "") + SheetName(engine, i);
  return names;
}

// A new book of sheets named A, B, C, ... with sheet 0 current.
void CreateNamedSheets(CXlsObject& engine, const std::string& path, int count) {
  // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the calling
  // test goes on with whatever book it has.
  ASSERT_EQ(engine.CreateBook(W(path).c_str(), 2007, count, nullptr), 0);
  // PutSheetName renames the current sheet, so each one is selected first. Letters are counted
  // from 'A': a count of 5 gives A to E, and a count above 26 would run past Z.
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(engine.SheetNo(i), 0);
    ASSERT_EQ(engine.PutSheetName(W(std::string(1, static_cast<char>('A' + i))).c_str()), 0);
  }
  // The loop leaves the last sheet current; going back to 0 gives callers the start they are
  // promised.
  ASSERT_EQ(engine.SheetNo(0), 0);
}

// The name of the current sheet (found by renaming it, then back).
std::string CurrentSheetName(CXlsObject& engine) {
  // The current sheet can't be asked for directly here, so it is given a marker name and found as
  // the one entry that differs between the lists taken before and after.
  const std::string before = SheetNames(engine);
  if (engine.PutSheetName(u"current") != 0) return "<no current sheet>";
  const std::string after = SheetNames(engine);
  std::string name;
  // Walks both lists name by name, with i and j at the start of the same entry in each. They drift
  // apart once the marker differs in length from the name it replaced: for "A|D|E" with D current,
  // the second entry starts at 2 in both lists, and the third at 4 in one and 10 in the other.
  for (size_t i = 0, j = 0; i < before.size() || j < after.size();) {
    const size_t bi = before.find('|', i), aj = after.find('|', j);
    // For the last name find gives npos, and npos less the start is still longer than what
    // remains, so substr takes the rest of the list.
    const std::string b = before.substr(i, bi - i), a = after.substr(j, aj - j);
    if (a == "current") name = b;
    // Must come before the two steps below: npos + 1 wraps to 0 and would start the walk over from
    // the first name.
    if (bi == std::string::npos || aj == std::string::npos) break;
    i = bi + 1;
    j = aj + 1;
  }
  // Puts the old name back, so a test can ask in the middle of its work and still save the names
  // it expects.
  engine.PutSheetName(W(name).c_str());
  return name;
}

TEST(EngineSheets, SheetNumbersNamesAndRenames) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("sheets.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 3, nullptr), 0);
  EXPECT_EQ(SheetNames(*engine.Get()), "Sheet1|Sheet2|Sheet3");

  // Starts at a value that is neither the expected index nor the -1 of a failed lookup, so a call
  // that wrote nothing would show.
  INT number = 7;
  EXPECT_EQ(engine->GetSheetNo(u"Sheet2", &number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(engine->GetSheetNo(u"nope", &number), errNotSheet);
  // A failed lookup overwrites the 1 found before with -1; a caller that ignores the result
  // doesn't keep the index of another sheet.
  EXPECT_EQ(number, -1);
  EXPECT_EQ(engine->GetSheetNo(u"sheet2", &number), errNotSheet);  // compared exactly
  EXPECT_EQ(engine->GetSheetNo(nullptr, &number), errNotSheet);

  EXPECT_EQ(engine->SheetNo(99), errParam);
  EXPECT_EQ(engine->SheetNo(-1), errParam);
  // The two refused calls above select nothing. From here the third sheet is current, which is why
  // each rename below can change the last name alone.
  ASSERT_EQ(engine->SheetNo(2), 0);
  Bstr name;
  // An index without a sheet is errSheetNo here but errParam from SheetNo above, so callers can't
  // test both methods for the same code.
  EXPECT_EQ(engine->GetSheetName(3, name.Put()), errSheetNo);
  EXPECT_EQ(engine->GetSheetName(-1, name.Put()), errSheetNo);
  EXPECT_EQ(engine->GetSheetName(0, nullptr), errParam);

  struct Rename {
    const char16_t* name;
    int result;
    const char* names;
  };
  const Rename renames[] = {
      {u"a:b", errParam, "Sheet1|Sheet2|Sheet3"},
      {u"Sheet1", errParam, "Sheet1|Sheet2|Sheet3"},  // taken by another sheet
      {u"", errParam, "Sheet1|Sheet2|Sheet3"},
      {u"Sheet3", 0, "Sheet1|Sheet2|Sheet3"},  // its own name
      {u"Daten 1", 0, "Sheet1|Sheet2|Daten 1"},
      {u"Daten 1", 0, "Sheet1|Sheet2|Daten 1"},
  };
  // The rows run on one book and build on each other: the fifth renames the sheet, and the sixth
  // gives it the name it then already has. Reordering them changes the expected lists.
  for (const Rename& r : renames) {
    SCOPED_TRACE(U8(r.name));
    EXPECT_EQ(engine->PutSheetName(r.name), r.result);
    // Read straight after the rename, before SheetNames makes further calls, the last of which
    // fails by design. The fourth row shows that a success replaces the errParam left by the third
    // with 0.
    INT stored = -1;
    engine->GetErrorNo(&stored);
    EXPECT_EQ(stored, r.result);
    EXPECT_EQ(SheetNames(*engine.Get()), r.names);
  }
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  EXPECT_EQ(OpenpyxlRun(path, "print('|'.join(wb.sheetnames))"), "Sheet1|Sheet2|Daten 1\n");
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  EXPECT_EQ(SheetNames(*engine.Get()), "Sheet1|Sheet2|Daten 1");
  EXPECT_EQ(engine->GetSheetNo(u"Daten 1", &number), 0);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineSheets, DeletingKeepsASheetCurrent) {
  CF_REQUIRE_SHARED();
  struct Case {
    // Indexes are zero-based, with current selected before the deletion. In the first row E is
    // current at 4; B and C go, so E must still be current at its new index 2. The names tell this
    // where an index alone could not.
    INT current, first, count;
    int result;
    const char* left;
    // Filled in for the refused rows too: a refused deletion has to leave both the sheets and the
    // current one as they were.
    const char* current_after;
  };
  // With C current, deleting B and C leaves D at index 1, where the band began, so D becomes
  // current. A count of 5 from index 3 is cut to the two sheets there are, D and E, and C is the
  // last one left. Counts 5 and 9 from index 0 both cover the whole book and are refused, while a
  // start at 5 or -1 is no sheet at all and gets the other code.
  const Case cases[] = {
      {4, 1, 2, 0, "A|D|E", "E"},    // behind the band: its number goes down
      {0, 1, 2, 0, "A|D|E", "A"},    // before the band
      {2, 1, 2, 0, "A|D|E", "D"},    // inside: the sheet that took the band's place
      {4, 3, 5, 0, "A|B|C", "C"},    // the count is clamped; nothing after the band: the last
      {1, 1, 0, 0, "A|C|D|E", "C"},  // a count below 1 deletes one sheet
      {1, 0, 5, errParam, "A|B|C|D|E", "B"},
      {1, 0, 9, errParam, "A|B|C|D|E", "B"},
      {1, 5, 1, errSheetNo, "A|B|C|D|E", "B"},
      {1, -1, 1, errSheetNo, "A|B|C|D|E", "B"},
  };
  // Each row gets its own directory, engine and book, so one deletion can't change the starting
  // point of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DelSheet(" << c.first << "," << c.count << ") from " << c.current);
    ScratchDir dir;
    const std::string path = dir.File("del.xlsx");
    auto engine = NewEngine();
    CreateNamedSheets(*engine.Get(), path, 5);
    ASSERT_EQ(engine->SheetNo(c.current), 0);
    EXPECT_EQ(engine->DelSheet(c.first, c.count), c.result);
    EXPECT_EQ(SheetNames(*engine.Get()), c.left);
    // This renames a sheet and restores it, so it also shows that the current sheet can still be
    // written to after the deletion, and the save below sees the original names.
    EXPECT_EQ(CurrentSheetName(*engine.Get()), c.current_after);
    ASSERT_EQ(engine->CloseBook(1), 0);
    std::string output;
    EXPECT_TRUE(OoxmlCheck({path}, false, &output)) << output;
  }
}

TEST(EngineSheets, TheOnlySheetIsNotDeleted) {
  ScratchDir dir;
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(dir.File("one.xlsx")).c_str(), 2007, 1, nullptr), 0);
  // A count of 0 stands for one sheet, so this asks for the same as the next line, and both would
  // leave the book without sheets.
  EXPECT_EQ(engine->DelSheet(0, 0), errParam);
  EXPECT_EQ(engine->DelSheet(0, 1), errParam);
  EXPECT_EQ(SheetNames(*engine.Get()), "Sheet1");
  // Index 1 is past the single sheet, so the start is what gets refused, with errSheetNo rather
  // than the errParam of the two calls above.
  EXPECT_EQ(engine->DelSheet(1, 1), errSheetNo);
}

TEST(EngineSheets, CopiesKeepTheCurrentSheet) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("copy.xlsx");
  auto engine = NewEngine();
  // The book starts as A, B with A current. The first copy goes in at 0 and pushes A to 1 and B to
  // 2; the second goes to the end; the third goes in at 2 and pushes B to 3. That makes five
  // sheets, with the current one followed by name and not by index.
  CreateNamedSheets(*engine.Get(), path, 2);
  // A copy before the current sheet moves it on; one after it does not.
  ASSERT_EQ(engine->CopySheet(0, 0), 0);
  // A copy can't share the name of its source, so reading "A" here proves the original is current
  // and not the copy that took its index.
  EXPECT_EQ(CurrentSheetName(*engine.Get()), "A");
  ASSERT_EQ(engine->SheetNo(2), 0);
  ASSERT_EQ(engine->CopySheet(2, -1), 0);  // appended
  EXPECT_EQ(CurrentSheetName(*engine.Get()), "B");
  ASSERT_EQ(engine->CopySheet(0, 2), 0);  // at the current sheet's place
  EXPECT_EQ(CurrentSheetName(*engine.Get()), "B");
  EXPECT_EQ(engine->CopySheet(9, 0), errSheetNo);
  const std::string names = SheetNames(*engine.Get());
  // Four separators mean five sheets: the two created and three copies. The test doesn't fix what
  // the copies are called, and later checks that those names survive the save.
  EXPECT_EQ(std::count(names.begin(), names.end(), '|'), 4) << names;
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  EXPECT_EQ(SheetNames(*engine.Get()), names);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineSizes, WidthsAndHeightsRoundTrip) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("sizes.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 1, nullptr), 0);

  // One address with one size; width chooses between PutColWidth and PutRowHeight, and result is
  // the code that call must give.
  struct Put {
    const char16_t* cell;
    bool width;
    double value;
    int result;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The order counts, as later rows overwrite earlier ones. Column B takes 8.43, refuses NaN and
  // 256, takes 255 and ends at 8.43 again. Heights have two kinds of refusal: 410 and NaN give
  // errParam, -3 gives errWrite. A range with one end off the sheet sizes nothing, which is why F
  // still shows the default below.
  const Put puts[] = {
      {u"B2", true, 8.43, 0},        {u"C1:D1", true, 0.5, 0},         {u"E1", true, 0, 0},
      {u"B1", true, nan, errParam},  {u"B1", true, 256, errParam},     {u"B1", true, 255, 0},
      {u"B1", true, 8.43, 0},        {u"A1:A3", false, 20, 0},         {u"A1", false, 410, errParam},
      {u"A1", false, nan, errParam}, {u"A1", false, -3, errWrite},     {u"**nope", true, 5, errVarPoint},
      {u"XFE1", true, 5, errLocate}, {u"A1:XFE1", true, 5, errLocate}, {u"5", false, 5, errLocate},
  };
  for (const Put& p : puts) {
    SCOPED_TRACE(U8(p.cell));
    // Cell accepts each of these texts, even a variable the sheet lacks or a column past XFD. The
    // fault comes out of the size call that follows, so checking Cell alone proves nothing about
    // an address.
    ASSERT_EQ(engine->Cell(p.cell, 0, 0), S_OK);
    EXPECT_EQ(p.width ? engine->PutColWidth(p.value) : engine->PutRowHeight(p.value), p.result);
  }
  struct Get {
    const char16_t* cell;
    bool width;
    double value;
  };
  // The addresses differ from those written to where that shows more: D9 proves that the whole of
  // column D was sized by C1:D1, and A2 that A1:A3 reached its middle row. F1 and A5 were not
  // sized and give the defaults.
  const Get gets[] = {
      {u"B2", true, 8.43},  {u"D9", true, 0.5},
      {u"E1", true, 0.0},   {u"F1", true, 8.38},  // the book's default: 7 pixels a digit
      {u"A2", false, 20.0}, {u"A5", false, 13.5},
  };
  for (const Get& g : gets) {
    SCOPED_TRACE(U8(g.cell));
    ASSERT_EQ(engine->Cell(g.cell, 0, 0), S_OK);
    // No size can be -99, so a getter that returned 0 without writing would be caught.
    double value = -99;
    EXPECT_EQ(g.width ? engine->GetColWidth(&value) : engine->GetRowHeight(&value), 0);
    EXPECT_DOUBLE_EQ(value, g.value);
  }
  ASSERT_EQ(engine->Cell(u"**nope", 0, 0), S_OK);
  double value = 0;
  // Reading resolves the address as writing does, so an unknown variable gives the same code.
  EXPECT_EQ(engine->GetColWidth(&value), errVarPoint);
  EXPECT_EQ(engine->GetRowHeight(&value), errVarPoint);
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  // The file holds wider numbers than the caller gave: 8.43 is stored as 9.055, which is 0.625
  // more, and 0.5 as 0.8125, which is 0.5 times 1.625. The getters undo this, as the read below
  // gives 8.43 again.
  EXPECT_EQ(OpenpyxlRun(path,
                     "ws=wb.worksheets[0]\n"
                     "print(ws.column_dimensions['B'].width, ws.column_dimensions['C'].width, "
                     "ws.row_dimensions[3].height)"),
            "9.055 0.8125 20.0\n");

  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  ASSERT_EQ(engine->Cell(u"B7", 0, 0), S_OK);
  EXPECT_EQ(engine->GetColWidth(&value), 0);
  EXPECT_DOUBLE_EQ(value, 8.43);
  // One element more than the six columns asked for; the 99 left in it proves that the call stops
  // at the count.
  std::vector<INT> widths(7, 99);
  ASSERT_EQ(engine->GetColWidthEx(6, widths.data()), 0);
  // These are the widths as stored, times 256 and cut to whole numbers: 9.055 becomes 2318 and
  // 0.8125 becomes 208. Columns A and F have no width of their own and give -1, which keeps them
  // apart from the hidden E with its true 0.
  EXPECT_EQ(widths, (std::vector<INT>{-1, 2318, 208, 208, 0, -1, 99}));
  std::vector<INT> heights(6, 99);
  ASSERT_EQ(engine->GetRowHeightEx(5, heights.data()), 0);
  // Hundredths of the height: 20 becomes 2000. Unlike the widths, rows without a height of their
  // own are filled with the default, 13.5 as 1350, instead of -1.
  EXPECT_EQ(heights, (std::vector<INT>{2000, 2000, 2000, 1350, 1350, 99}));
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineSizes, VariablesAreSizedAtTheirCell) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  // The report template: **Customer at B3, **ReportNo at G3, **Period at B4.
  const std::string templ = dir.File("template.xlsx");
  std::string out;
  ASSERT_EQ(RunCommand(std::string(CELLFORGE_PYTHON) + " '" + SharedDir() + "/bench/make-workbook.py' --template '" +
                           templ + "'",
                       &out),
            0)
      << out;
  const std::string path = dir.File("report.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->OpenBook(W(path).c_str(), W(templ).c_str(), nullptr), 0);
  // Two items in one address: **Customer at B3 moved one column right is C3, and **ReportNo stays
  // at G3. The single call below therefore has to size columns C and G.
  ASSERT_EQ(engine->Cell(u"**Customer_[1:0],**ReportNo", 0, 0), S_OK);
  EXPECT_EQ(engine->PutColWidth(12), 0);
  ASSERT_EQ(engine->Cell(u"**Period", 0, 0), S_OK);
  EXPECT_EQ(engine->PutRowHeight(25), 0);
  // Five columns left of B3 is off the sheet. The variable exists, so the code is errLocate and
  // not the errVarPoint of an unknown name.
  ASSERT_EQ(engine->Cell(u"**Customer_[-5:0]", 0, 0), S_OK);
  EXPECT_EQ(engine->PutColWidth(12), errLocate);
  double value = 0;
  // C1 and G9 lie off the variables' row 3, so they show that whole columns were sized; the last
  // item reads the same width back through the variable.
  for (const char16_t* cell : {u"C1", u"G9", u"**ReportNo"}) {
    ASSERT_EQ(engine->Cell(cell, 0, 0), S_OK);
    EXPECT_EQ(engine->GetColWidth(&value), 0);
    EXPECT_DOUBLE_EQ(value, 12) << U8(cell);
  }
  ASSERT_EQ(engine->Cell(u"**Period_[3:0]", 0, 0), S_OK);  // the row of the moved cell
  EXPECT_EQ(engine->GetRowHeight(&value), 0);
  EXPECT_DOUBLE_EQ(value, 25);
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  // Both widths of 12 are stored as 12.625, while the height of 25 goes into the file unchanged.
  EXPECT_EQ(OpenpyxlRun(path,
                     "ws=wb.worksheets[0]\n"
                     "print(ws.column_dimensions['C'].width, ws.column_dimensions['G'].width, "
                     "ws.row_dimensions[4].height)"),
            "12.625 12.625 25.0\n");
}

TEST(EnginePageSetup, APaperByNameComesFromThePrintersPapers) {
  ScratchDir dir;
  const std::string path = dir.File("paper.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 1, nullptr), 0);
  // A3 landscape on the default printer, whose A3 is paper 8; a printer
  // the layer does not know falls back to the default one.
  ASSERT_EQ(engine->SetPaperSize(2970, 4200, "A3", "No such printer"), 0);
  // The setter above was given no scale or resolution, so what comes back in xres and yres was
  // taken from the printer along with the paper.
  INT paper = 0, scale = 0, orientation = 0, xres = 0, yres = 0;
  ASSERT_EQ(engine->GetPageMode2(&paper, &scale, &orientation, &xres, &yres), 0);
  EXPECT_EQ(paper, 8);
  EXPECT_EQ(xres, -4);  // the printer's quality (high) and resolution
  EXPECT_EQ(yres, 600);
  // Sizes are in tenths of a millimetre: 2970 by 4200 is 297 by 420 mm. The width is the larger of
  // the two, which is what makes the sheet landscape.
  INT length = 0, width = 0;
  Bstr form;
  ASSERT_EQ(engine->GetPaperSize(&length, &width, form.Put()), 0);
  EXPECT_EQ(length, 2970);
  EXPECT_EQ(width, 4200);
  EXPECT_EQ(form.View(), u"A3");
  // A name the printer does not know changes nothing.
  EXPECT_EQ(engine->SetPaperSize(2100, 2970, "A4 wide", nullptr), errWrite);
  ASSERT_EQ(engine->GetPaperSize(&length, &width, form.Put()), 0);
  EXPECT_EQ(form.View(), u"A3");
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  EXPECT_EQ(OpenpyxlRun(path, "print(wb.worksheets[0].page_setup.paperSize)"), "8\n");
}

TEST(EnginePageSetup, SettingsRoundTrip) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = dir.File("page.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 2, nullptr), 0);
  ASSERT_EQ(engine->SheetNo(1), 0);
  // The blank in this name is deliberate: references to the sheet must then be quoted in the saved
  // names, as the checks on workbook.xml expect. All the settings below go to this second sheet,
  // and Sheet1 must stay without a print area.
  ASSERT_EQ(engine->PutSheetName(u"Q1 Data"), 0);

  // Takes the orientation first and the paper third, while GetPageMode2 gives the paper first and
  // the orientation third. Orientation 0 is landscape.
  EXPECT_EQ(engine->SetPageMode2(0, 85, 8, 1), 0);
  // Left, right, top, bottom, header and footer in millimetres. A negative value leaves its margin
  // alone, be it -1 or -2: top and bottom keep their 0.75 inch.
  EXPECT_EQ(engine->SetMargin2(20, 15, -1, -2, 10, 5), 0);
  EXPECT_EQ(engine->SetPrintCenter(3), 0);
  EXPECT_EQ(engine->SetSheetMode(0, 0, 0, 0, 0, 1), 0);
  // The fourth argument picks the header with 0 and the footer with 1; the last one picks the
  // pages, 0 to 2, with 2 for the first page. A null part writes nothing, so no centre section
  // shows up in the header read back below.
  EXPECT_EQ(engine->SetHeaderFooterEx(u"Title", nullptr, u"&P", 0, 0), 0);
  // The carriage return is dropped on the way: the footer is saved and read back as "Page".
  EXPECT_EQ(engine->SetHeaderFooter(u"", u"Pa\rge", nullptr, 1), 0);
  EXPECT_EQ(engine->SetHeaderFooterEx(u"First", u"", u"", 0, 2), 0);
  EXPECT_EQ(engine->SetHeaderFooterEx(nullptr, nullptr, nullptr, 0, 0), 0);  // nothing to set
  EXPECT_EQ(engine->SetHeaderFooterEx(u"x", nullptr, nullptr, 0, 3), errParam);
  EXPECT_EQ(engine->SetHeaderFooterEx(u"x", nullptr, nullptr, 0, -1), errParam);
  EXPECT_EQ(engine->SetHeaderFooterMode(2), 0);

  struct Area {
    INT a, b, c, d;
    int result;
  };
  // Two corners, each a zero-based column and row, here with the lower right one first: (5, 29)
  // and (1, 1) are saved as $B$2:$F$30. The refused rows try a column below 0, a column past 16383
  // and a row past 1048575, and must leave that first area standing.
  for (const Area& a : {Area{5, 29, 1, 1, 0}, Area{-1, 0, 1, 1, errParam}, Area{0, 0, 16384, 1, errParam},
                        Area{0, 1048576, 0, 0, errParam}}) {
    EXPECT_EQ(engine->SetPrintArea(a.a, a.b, a.c, a.d), a.result);
  }
  // First and last row, then first and last column, zero-based: 0 to 2 and 0 to 1 become $1:$3 and
  // $A:$B. A -1 means not given, while -2 or -5 is refused. The last row gives nothing at all,
  // succeeds, and must not clear the titles already set.
  for (const Area& t :
       {Area{0, 2, 0, 1, 0}, Area{-2, 0, -1, -1, errParam}, Area{0, 0, -1, -5, errParam},
        Area{1048576, -1, -1, -1, errParam}, Area{-1, -1, 16384, -1, errParam}, Area{-1, -1, -1, -1, 0}}) {
    EXPECT_EQ(engine->SetPrintTitle(t.a, t.b, t.c, t.d), t.result);
  }
  // A paper the printer does not have, or none: nothing changes.
  EXPECT_EQ(engine->SetPaperSize(2970, 2100, "No such paper", nullptr), errWrite);
  EXPECT_EQ(engine->SetPaperSize(2970, 2100, nullptr, nullptr), errWrite);

  // Breaks: before column C and row 5, one before F; none at column A or
  // row 1, whose removal must not take the others along.
  ASSERT_EQ(engine->Cell(u"C5", 0, 0), S_OK);
  // At C5 this sets two breaks, one before the column and one before the row.
  EXPECT_EQ(engine->PutBreak(1), 0);
  // SetBreak names its sheet, column and row itself and doesn't use the address given to Cell; -1
  // for the row sets a column break alone. The last argument sets with 1 and removes with 0, so
  // the pair of calls below cancels out.
  EXPECT_EQ(engine->SetBreak(1, 5, -1, 1), 0);
  EXPECT_EQ(engine->SetBreak(1, 9, 20, 1), 0);
  EXPECT_EQ(engine->SetBreak(1, 9, 20, 0), 0);
  ASSERT_EQ(engine->Cell(u"A1", 0, 0), S_OK);
  EXPECT_EQ(engine->PutBreak(0), 0);
  EXPECT_EQ(engine->SetBreak(1, 0, 0, 0), 0);
  EXPECT_EQ(engine->SetBreak(9, 1, 1, 1), errSheetNo);
  ASSERT_EQ(engine->Cell(u"**nope", 0, 0), S_OK);
  EXPECT_EQ(engine->PutBreak(1), errVarPoint);
  ASSERT_EQ(engine->Cell(u"XFE1", 0, 0), S_OK);
  EXPECT_EQ(engine->PutBreak(1), errLocate);
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  // Margins are stored in inches, hence the factor 25.4. Break ids count the columns or rows in
  // front of the break: C has id 2, F has id 5 and row 5 has id 4.
  EXPECT_EQ(OpenpyxlRun(path,
                     "ws=wb['Q1 Data']\np=ws.page_setup\nm=ws.page_margins\n"
                     "print(p.orientation, p.scale, p.paperSize, p.pageOrder)\n"
                     "print(round(m.left*25.4,6), round(m.right*25.4,6), m.top, round(m.footer*25.4,6))\n"
                     "print(ws.print_options.horizontalCentered, ws.print_options.verticalCentered)\n"
                     "print(ws.oddHeader.left.text, ws.oddFooter.center.text, "
                     "ws.firstHeader.left.text, ws.HeaderFooter.differentFirst)\n"
                     "print(ws.print_title_rows, ws.print_title_cols)\n"
                     "print([b.id for b in ws.col_breaks.brk], [b.id for b in ws.row_breaks.brk])\n"
                     "print(wb['Sheet1'].print_area)"),
            "landscape 85 8 overThenDown\n"
            "20.0 15.0 0.75 5.0\n"
            "True True\n"
            "Title Page First True\n"
            "$1:$3 $A:$B\n"
            "[2, 5] [4]\n"
            "None\n");
  const std::string workbook = PartOf(path, "xl/workbook.xml");
  EXPECT_NE(workbook.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'Q1 Data'!$B$2:$F$30<"),
            std::string::npos)
      << workbook;
  // The title columns stand before the rows in the saved name, although SetPrintTitle takes the
  // rows first. The localSheetId is the zero-based index of the sheet.
  EXPECT_NE(workbook.find("localSheetId=\"1\">'Q1 Data'!$A:$B,'Q1 Data'!$1:$3<"), std::string::npos) << workbook;

  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  ASSERT_EQ(engine->SheetNo(1), 0);
  RECT margin{};
  SHORT header = 0, footer = 0;
  ASSERT_EQ(engine->GetMargin(&margin, &header, &footer), 0);
  EXPECT_EQ(margin.left, 20);
  EXPECT_EQ(margin.right, 15);
  EXPECT_EQ(margin.top, 19);  // 0.75 inch
  EXPECT_EQ(margin.bottom, 19);
  EXPECT_EQ(header, 10);
  EXPECT_EQ(footer, 5);
  INT paper = 0, scale = 0, orientation = 0, xres = -7, yres = -7;
  ASSERT_EQ(engine->GetPageMode2(&paper, &scale, &orientation, &xres, &yres), 0);
  EXPECT_EQ(paper, 8);
  EXPECT_EQ(scale, 85);
  EXPECT_EQ(orientation, 0);
  EXPECT_EQ(xres, -7);  // no printer settings
  LONG unused = 0;
  INT comment = 0, order = -1, center = -1;
  ASSERT_EQ(engine->GetSheetMode(&unused, &unused, &unused, &unused, &comment, &order, &center), 0);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(center, 3);
  Bstr head, foot;
  // The sections come joined into one text, each behind its own mark: &L, &C or &R. These are the
  // texts of the ordinary pages; "First" belongs to the first page and is absent.
  ASSERT_EQ(engine->GetHeadFoot(head.Put(), foot.Put()), 0);
  EXPECT_EQ(U8(head.View()), "&LTitle&R&P");
  EXPECT_EQ(U8(foot.View()), "&CPage");
  INT vcount = 0, hcount = 0;
  ASSERT_EQ(engine->GetBreakCnt(&vcount, &hcount), 0);
  ASSERT_EQ(vcount, 2);
  ASSERT_EQ(hcount, 1);
  // Both arrays are one longer than the number of breaks, so a value written past the last break
  // would replace a -1.
  INT vbreaks[3] = {-1, -1, -1}, hbreaks[2] = {-1, -1};
  ASSERT_EQ(engine->GetVBreak(vbreaks, 3), 0);
  ASSERT_EQ(engine->GetHBreak(hbreaks, 2), 0);
  EXPECT_EQ(vbreaks[0], 2);
  EXPECT_EQ(vbreaks[1], 5);
  EXPECT_EQ(vbreaks[2], -1);  // only as many as there are
  EXPECT_EQ(hbreaks[0], 4);
  EXPECT_EQ(hbreaks[1], -1);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

// The control: a page band open or not.
class FakeHost : public IEngineHost {
 public:
  // The engine asks this to learn whether a page band is open; a test flips the field between
  // calls to change the answer.
  HRESULT GetStatus(VARIANT_BOOL* pVal) override {
    *pVal = open ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  bool open = false;
};

TEST(EnginePageSetup, ABandChangesItsOutputSheet) {
  ScratchDir dir;
  auto engine = NewEngine();
  FakeHost host;
  engine->SetHostControl(&host);
  ASSERT_EQ(engine->CreateBook(W(dir.File("band.xlsx")).c_str(), 2007, 3, nullptr), 0);
  host.open = true;
  // With a band open this setting lands two sheets after the current one: from sheet 0 it goes to
  // 2, and from sheet 1 it would go to 3, which a book of three sheets lacks.
  EXPECT_EQ(engine->SetMargin2(30, -1, -1, -1, -1, -1), 0);  // sheet 2, not 0
  EXPECT_EQ(engine->SetPrintArea(0, 0, 1, 1), 0);
  ASSERT_EQ(engine->SheetNo(1), 0);
  EXPECT_EQ(engine->SetMargin2(30, -1, -1, -1, -1, -1), errSheetNo);  // no sheet 3
  EXPECT_EQ(engine->SetHeaderFooterMode(1), 0);                       // the current sheet itself
  host.open = false;

  RECT margin{};
  SHORT header = 0, footer = 0;
  // The getter cuts to whole millimetres and doesn't round: 17.78 comes back as 17. Sheets 0 and 1
  // must still have the default, since the first call went to sheet 2 and the second was refused.
  const INT expected[] = {17, 17, 30};  // 0.7 inch is 17.78 mm
  for (INT i = 0; i < 3; ++i) {
    ASSERT_EQ(engine->SheetNo(i), 0);
    ASSERT_EQ(engine->GetMargin(&margin, &header, &footer), 0);
    EXPECT_EQ(margin.left, expected[i]) << "sheet " << i;
  }
  // The host is declared after the engine and so is destroyed before it; taking it away here keeps
  // the engine from holding a pointer to an object that is gone.
  engine->SetHostControl(nullptr);
}

TEST(EngineSheets, EveryMethodNeedsABook) {
  auto engine = NewEngine();
  double d = 0;
  INT i = 0;
  Bstr b;
  RECT rc{};
  SHORT s = 0;
  LONG l = 0;
  INT values[4] = {};
  // Building this list makes all the calls, in the order written and before any result is
  // compared, so one wrong answer doesn't hide the others. The missing book is reported ahead of
  // faults in the arguments: GetFormat gets a null buffer and still gives errNotOpen.
  const std::vector<std::pair<const char*, HRESULT>> results = {
      {"PutColWidth", engine->PutColWidth(5)},
      {"GetColWidth", engine->GetColWidth(&d)},
      {"PutRowHeight", engine->PutRowHeight(5)},
      {"GetRowHeight", engine->GetRowHeight(&d)},
      {"PutBreak", engine->PutBreak(1)},
      {"SetBreak", engine->SetBreak(0, 1, 1, 1)},
      {"SheetNo", engine->SheetNo(0)},
      {"GetSheetNo", engine->GetSheetNo(u"Sheet1", &i)},
      {"GetSheetName", engine->GetSheetName(0, b.Put())},
      {"PutSheetName", engine->PutSheetName(u"x")},
      {"DelSheet", engine->DelSheet(0, 1)},
      {"CopySheet", engine->CopySheet(0, 0)},
      {"SetPageMode2", engine->SetPageMode2(1, 100, 9, 1)},
      {"SetMargin2", engine->SetMargin2(1, 1, 1, 1, 1, 1)},
      {"SetPrintCenter", engine->SetPrintCenter(1)},
      {"SetSheetMode", engine->SetSheetMode(0, 0, 0, 0, 0, 0)},
      {"SetHeaderFooter", engine->SetHeaderFooter(u"a", u"b", u"c", 0)},
      {"SetHeaderFooterMode", engine->SetHeaderFooterMode(0)},
      {"SetPrintArea", engine->SetPrintArea(0, 0, 1, 1)},
      {"SetPrintTitle", engine->SetPrintTitle(0, 0, -1, -1)},
      {"SetPaperSize", engine->SetPaperSize(1, 1, "A4", nullptr)},
      {"GetAttrCnt", engine->GetAttrCnt(&i, &i, &i)},
      {"GetMaxData", engine->GetMaxData(&i, &i)},
      {"GetColWidthEx", engine->GetColWidthEx(4, values)},
      {"GetRowHeight2", engine->GetRowHeight2(0, &d)},
      {"GetRowHeightEx", engine->GetRowHeightEx(4, values)},
      {"GetFormat", engine->GetFormat(1, nullptr, 0)},
      {"GetPageMode2", engine->GetPageMode2(&i, &i, &i, &i, &i)},
      {"GetPaperSize", engine->GetPaperSize(&i, &i, b.Put())},
      {"GetfMCellCnt", engine->GetfMCellCnt(&i)},
      {"GetBreakCnt", engine->GetBreakCnt(&i, &i)},
      {"GetHeadFoot", engine->GetHeadFoot(b.Put(), b.Put())},
      {"GetMargin", engine->GetMargin(&rc, &s, &s)},
      {"GetSheetMode", engine->GetSheetMode(&l, &l, &l, &l, &i, &i, &i)},
      {"GetColXfNo", engine->GetColXfNo(0, &i)},
      {"GetLastPos", engine->GetLastPos(&i, &i, 0, 0)},
  };
  for (const auto& [method, result] : results) EXPECT_EQ(result, errNotOpen) << method;
  INT stored = 0;
  // The failure is also kept as the last error, so callers that look at GetErrorNo alone learn the
  // same.
  engine->GetErrorNo(&stored);
  EXPECT_EQ(stored, errNotOpen);
  // Zero widths or heights are nothing to read, with or without a book.
  EXPECT_EQ(engine->GetColWidthEx(0, nullptr), S_OK);
  EXPECT_EQ(engine->GetRowHeightEx(0, nullptr), S_OK);
}

// A stand-in book has sheets to select but no workbook model: the methods
// that need the model refuse it instead of reading its sheet tokens.
TEST(EngineSheets, AStandInBookIsSelectedButNotRead) {
  EngineFixture engine;
  // The sheets are bare tokens in the fake book's log, enough to be counted and selected.
  engine.books.log.sheets = {FakeSheet{1, {}}, FakeSheet{2, {}}};
  ASSERT_EQ(engine->CreateBook(u"stand-in.xlsx", 2007, 1, nullptr), 0);
  // The indexes run up to 2 here: the log lists two sheets, and CreateBook asks for one more.
  EXPECT_EQ(engine->SheetNo(2), 0);
  EXPECT_EQ(engine->SheetNo(3), errParam);
  INT x = 0, y = 0;
  // Selecting a sheet works, yet the model methods answer as if no book were open, whether they
  // read, as this one does, or write, as the next ones do.
  EXPECT_EQ(engine->GetMaxData(&x, &y), errNotOpen);
  EXPECT_EQ(engine->PutColWidth(5), errNotOpen);
  EXPECT_EQ(engine->DelSheet(0, 1), errNotOpen);
  EXPECT_EQ(engine->SetMargin2(1, 1, 1, 1, 1, 1), errNotOpen);
  EXPECT_EQ(engine->CloseBook(0), 0);
}

}  // namespace
}  // namespace cf::test
