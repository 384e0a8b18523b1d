// Range formatting: fonts, fills, borders, number formats and alignment set
// on ranges, whole rows, whole columns and the whole sheet, and boxes drawn
// around ranges; formats found again rather than added twice; the saved
// files read back by openpyxl and checked by ooxml-check.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::WorksheetXml;
using cf::test::WriteBook;

// Fonts: 0 Calibri, 1 Calibri bold. Fills: 2 yellow, 3 blue. Borders: 1 a
// thin bottom. Cell formats: 0 plain, 1 yellow, 2 blue, 3 bottom border
// (without applyBorder, as some producers write it), 4 number format 14,
// 5 bold.
std::string Styles() {
  // The six cellXfs entries are the baseline for the counts the tests expect: XfCount() starts at
  // 6, so 7 after a call means one format was added. Cells name them by position in s="N", so a
  // new entry belongs at the end, and the expected counts move with it.
  return std::string("<styleSheet xmlns=\"") + cf::test::kMainNs +
         "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
         "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
         "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF0000FF\"/></patternFill></fill></fills>"
         "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
         "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"6\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\"/>"
         "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
}

// A one-sheet book "F" with the styles above; `before` goes in front of
// "sheetData".
struct FormatBook : cf::test::OneSheetBook {
  // Replacing zero characters at the position of "<sheetData>" is an insertion, so `before` lands
  // directly in front of that tag. The tag has to appear in exactly this form in what WorksheetXml
  // returns, since a failed find would make replace throw.
  bool Open(const std::string& sheetData, const std::string& before = "") {
    std::string xml = WorksheetXml(sheetData);
    if (!before.empty()) xml.replace(xml.find("<sheetData>"), 0, before);
    return OneSheetBook::Open("F", xml, {{"xl/styles.xml", Styles()}});
  }
  // The visitor does no counting and just lets the walk go on; the total is ForEachCell's own
  // return value. Tests compare it before and after a call to show that no cells were made.
  int CellCount() const { return Data()->ForEachCell([](const SheetCellView&) { return true; }); }
  int XfCount() const { return opened.book.GetXfCount(); }
};

// What cell_formats.py prints for the file, one line each.
std::string Formats(const std::string& path) {
  // The script is looked up beside this source file through __FILE__, so the tests need the source
  // tree at the path it was compiled from.
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "cell_formats.py").string();
  std::string output;
  // A failed run comes back as text marked "!! " instead of stopping the test, so the script's own
  // message shows up where a test prints `formats`.
  if (cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " '" + script + "' '" + path + "'", &output) != 0)
    return "!! " + output;
  return output;
}

// The line of one cell, column record or row ("F!B2", "F!col H:H", ...).
std::string Line(const std::string& formats, const std::string& what) {
  std::istringstream in(formats);
  std::string line;
  while (std::getline(in, line)) {
    // The space after the name is part of the match, so asking for "F!B2" does not pick up a line
    // for "F!B20". For "F!B2 font=Arial,b" the name has 4 characters and the result starts at 5,
    // "font=Arial,b".
    if (line.rfind(what + " ", 0) == 0) return line.substr(what.size() + 1);
  }
  // Tests also expect this text on purpose, to show that a cell such as F!C6 or F!A11 is not in
  // the saved file.
  return "<none>";
}

// Empty when the check passes, otherwise the checker's output, so comparing with "" prints the
// complaint in the failure message.
std::string Checked(const std::string& path) {
  std::string output;
  return cf::test::OoxmlCheck({path}, true, &output) ? std::string() : output;
}

// The face name matters: SetFont leaves the cells as they are when it is empty. Bold is set so
// that the change differs from font 0 in more than the name, and reads back as "Arial,b".
FontRecord Arial() {
  FontRecord f;
  f.name = cf::Bstr(u"Arial");
  f.bold = 1;
  f.size = 11;
  return f;
}

BorderLineRecord Thin() {
  BorderLineRecord side;
  side.style = 2;  // thin
  return side;
}

// The colour is given without alpha and reads back from the saved file as FF00FF00, with a full
// alpha byte in front.
FillRecord Green() {
  FillRecord f;
  f.patternType = 2;  // solid
  f.foreground.SetRgb(0x00FF00);
  return f;
}

// Turns column letters into the zero-based index the range calls take, by parsing them as a cell
// of row 1: "J" becomes "J1" and gives 9. The parsed row is dropped, and letters that do not parse
// give -1.
int32_t Col(const char* letters) {
  int32_t col = 0, row = 0;
  return ParseCellRef(cf::U16(std::string(letters) + "1"), col, row) ? col : -1;
}

// Checks sharing by counting formats and fonts after each call, then confirms in the saved file
// that cells kept the parts of their format that were not set.
TEST(SheetFormat, CellsThatShareAFormatShareTheNewOneAndEqualFormatsAreFoundAgain) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"2\"><c r=\"B2\" s=\"2\"><v>1</v></c><c r=\"C2\" s=\"2\"><v>2</v></c>"
                     "<c r=\"D2\" s=\"1\"><v>3</v></c><c r=\"E2\" s=\"2\"><v>4</v></c></row>"
                     "<row r=\"3\"><c r=\"B3\" s=\"2\"/><c r=\"C3\" s=\"2\"/></row>"));
  const FontRecord font = Arial();
  // Ranges are given as column, row, column, row, counted from zero, so 1, 1, 2, 2 is B2:C3. All
  // four cells start from format 2, which is why a single new format serves them.
  ASSERT_EQ(b.sheet->SetFont(1, 1, 2, 2, &font), 1);
  EXPECT_EQ(b.XfCount(), 7);  // one new format for the four cells
  const int fonts = b.opened.book.GetFontCount();
  ASSERT_EQ(b.sheet->SetFont(1, 1, 2, 2, &font), 1);
  EXPECT_EQ(b.XfCount(), 7);  // the same again adds nothing
  EXPECT_EQ(b.opened.book.GetFontCount(), fonts);
  // Different fills keep their fills: E2 meets the format B2 has now.
  ASSERT_EQ(b.sheet->SetFont(3, 1, 4, 1, &font), 1);
  // D2 is yellow, and yellow with Arial did not exist yet, so the count goes from 7 to 8. E2 is
  // blue and finds the format made for B2:C3.
  EXPECT_EQ(b.XfCount(), 8);
  CellValueRecord r;
  // GetValue is called for the style index in its record: (4, 1) is E2 and (1, 2) is B3, which got
  // the same format as B2 in the first call.
  ASSERT_EQ(b.sheet->GetValue(4, 1, &r), 1);
  const int32_t e2 = r.styleIndex;
  ASSERT_EQ(b.sheet->GetValue(1, 2, &r), 1);
  EXPECT_EQ(e2, r.styleIndex);
  // A font without a face name changes nothing; a null font resets it.
  FontRecord nameless = Arial();
  nameless.name = cf::Bstr();
  ASSERT_EQ(b.sheet->SetFont(1, 1, 1, 1, &nameless), 1);
  EXPECT_EQ(b.XfCount(), 8);
  // A second corner of -1, -1 means the single cell at the first corner, here C3. The reset takes
  // away the font and leaves the blue fill, as the expected line for C3 shows.
  ASSERT_EQ(b.sheet->SetFont(2, 2, -1, -1, nullptr), 1);

  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string formats = Formats(out);
  EXPECT_EQ(Line(formats, "F!B2"), "font=Arial,b fill=solid:FF0000FF");
  EXPECT_EQ(Line(formats, "F!C3"), "font=Calibri fill=solid:FF0000FF");
  EXPECT_EQ(Line(formats, "F!D2"), "font=Arial,b fill=solid:FFFFFF00");
  EXPECT_EQ(Line(formats, "F!E2"), "font=Arial,b fill=solid:FF0000FF");
  EXPECT_NE(formats.find("alike 0"), std::string::npos) << formats;
}

// Sides are set one at a time and merged with those a cell already has, while a box gives a cell
// just the sides that lie on the outline.
TEST(SheetFormat, BordersAreMergedAndBoxesFrameTheirRange) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"2\"><c r=\"F2\" s=\"3\"><v>5</v></c></row>"));
  const BorderLineRecord thin = Thin();
  // A side without a style never removes one that is there, and the format
  // read without applyBorder still shows its border.
  ASSERT_EQ(b.sheet->SetLeftBorder(5, 1, -1, -1, &thin), 1);
  // B5:D7. The middle cell C6 touches no edge, so it gets no border and no cell is made for it.
  ASSERT_EQ(b.sheet->PutBox(1, 4, 3, 6, &thin), 1);
  // A box around one cell puts all four sides on it, as F5 shows.
  ASSERT_EQ(b.sheet->PutBox(5, 4, -1, -1, &thin), 1);
  // The extra bit 8 next to kDiagonalUp does not reach the file: H5 reads back with "up" alone.
  ASSERT_EQ(b.sheet->SetDiagonalBorder(7, 4, -1, -1, &thin, BorderRecord::kDiagonalUp | 8), 1);
  // Counted before the refused calls, so that a call which made cells and then returned 0 would be
  // noticed. Unlike a null font, which resets, a null line is refused.
  const int cells = b.CellCount();
  EXPECT_EQ(b.sheet->SetBorder(1, 4, 3, 6, &thin, 7), 0);
  EXPECT_EQ(b.sheet->SetBorder(1, 4, 3, 6, nullptr, 0), 0);
  EXPECT_EQ(b.sheet->PutBox(1, 4, 3, 6, nullptr), 0);
  EXPECT_EQ(b.CellCount(), cells);

  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string formats = Formats(out);
  EXPECT_EQ(Line(formats, "F!F2"), "font=Calibri border=left:thin,bottom:thin");
  const std::pair<const char*, const char*> box[] = {
      {"F!B5", "font=Calibri border=left:thin,top:thin"},
      {"F!C5", "font=Calibri border=top:thin"},
      {"F!D5", "font=Calibri border=right:thin,top:thin"},
      {"F!B6", "font=Calibri border=left:thin"},
      {"F!C6", "<none>"},
      {"F!D6", "font=Calibri border=right:thin"},
      {"F!B7", "font=Calibri border=left:thin,bottom:thin"},
      {"F!C7", "font=Calibri border=bottom:thin"},
      {"F!D7", "font=Calibri border=right:thin,bottom:thin"},
      {"F!F5", "font=Calibri border=left:thin,right:thin,top:thin,bottom:thin"},
      {"F!H5", "font=Calibri border=diagonal:thin,up"},
  };
  for (const auto& [cell, expected] : box) EXPECT_EQ(Line(formats, cell), expected) << cell;
  EXPECT_NE(formats.find("alike 0"), std::string::npos) << formats;
}

// None of the four cells exists at first. A new cell starts from its row's format if the row has
// one, otherwise from its column's, and the font is then set on top, so the fill that was visible
// there stays.
TEST(SheetFormat, NewCellsStartFromTheFormatTheirPlaceShowed) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"9\" s=\"1\" customFormat=\"1\"/><row r=\"10\" s=\"1\"/>",
                     "<cols><col min=\"8\" max=\"8\" width=\"15\" customWidth=\"1\" style=\"2\"/></cols>"));
  const FontRecord font = Arial();
  ASSERT_EQ(b.sheet->SetFont(1, 8, -1, -1, &font), 1);  // B9 in the yellow row
  // The sheet data has no row 12, so nothing stands before column H's blue format.
  ASSERT_EQ(b.sheet->SetFont(7, 11, -1, -1, &font), 1);  // H12 in the blue column
  ASSERT_EQ(b.sheet->SetFont(7, 8, -1, -1, &font), 1);   // H9: the row's, not the column's
  ASSERT_EQ(b.sheet->SetFont(1, 9, -1, -1, &font), 1);   // B10: "s" without customFormat is no format
  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string formats = Formats(out);
  EXPECT_EQ(Line(formats, "F!B9"), "font=Arial,b fill=solid:FFFFFF00");
  EXPECT_EQ(Line(formats, "F!H12"), "font=Arial,b fill=solid:FF0000FF");
  EXPECT_EQ(Line(formats, "F!H9"), "font=Arial,b fill=solid:FFFFFF00");
  EXPECT_EQ(Line(formats, "F!B10"), "font=Arial,b");
}

// Whole columns and rows store the format in their own records, and cells already inside them are
// changed as well, since a cell's own format hides that of its row or column.
TEST(SheetFormat, WholeColumnsRowsAndTheSheetSetTheirOwnFormatAndMakeNoCells) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"2\"><c r=\"A2\"><v>0</v></c><c r=\"J2\"><v>6</v></c></row>"
                     "<row r=\"3\"><c r=\"J3\" s=\"1\"><v>7</v></c><c r=\"K3\" s=\"5\"><v>8</v></c></row>"
                     "<row r=\"12\" s=\"5\" customFormat=\"1\"><c r=\"H12\"><v>9</v></c></row>",
                     "<cols><col min=\"8\" max=\"8\" width=\"15\" customWidth=\"1\" style=\"2\"/></cols>"));
  const int cells = b.CellCount();
  const FillRecord green = Green();
  // Rows 0 to kLastRow make this the whole column, and the last column of -1 stands for the first
  // one again. J2 and J3 exist and turn green; J3 loses its yellow.
  ASSERT_EQ(b.sheet->SetFill(Col("J"), 0, -1, cf::kLastRow, &green), 1);
  ValueTextRecord code;
  code.text = cf::Bstr(u"0.000");
  ASSERT_EQ(b.sheet->SetNumFmt(Col("H"), 0, Col("I"), cf::kLastRow, &code), 1);
  AlignmentRecord center;
  center.horizontal = 3;  // center
  center.wrapText = 1;
  // Rows 11 and 12 across the full width. Row 11 is not in the sheet data, while row 12 is bold
  // and must stay so.
  ASSERT_EQ(b.sheet->SetAlignment(0, 10, cf::kLastColumn, 11, &center), 1);
  EXPECT_EQ(b.CellCount(), cells);
  // The same code again finds its number format.
  const int formats = b.opened.book.GetNumFmtCount();
  ASSERT_EQ(b.sheet->SetNumFmt(Col("K"), 2, -1, -1, &code), 1);
  EXPECT_EQ(b.opened.book.GetNumFmtCount(), formats);

  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string looks = Formats(out);
  EXPECT_EQ(Line(looks, "F!J2"), "font=Calibri fill=solid:FF00FF00");
  EXPECT_EQ(Line(looks, "F!J3"), "font=Calibri fill=solid:FF00FF00");
  EXPECT_EQ(Line(looks, "F!col J:J"), "width=9.140625 font=Calibri fill=solid:FF00FF00");
  EXPECT_EQ(Line(looks, "F!col H:H"), "width=15.0 font=Calibri fill=solid:FF0000FF numfmt=0.000");
  EXPECT_EQ(Line(looks, "F!col I:I"), "width=9.140625 font=Calibri numfmt=0.000");
  // H12 had plain format 0 of its own, so it shows neither the column's blue nor the row's bold.
  // It gains the number format through column H and the alignment through row 12.
  EXPECT_EQ(Line(looks, "F!H12"), "font=Calibri numfmt=0.000 align=center,wrap");
  EXPECT_EQ(Line(looks, "F!K3"), "font=Calibri,b numfmt=0.000");
  EXPECT_EQ(Line(looks, "F!row 11"), "font=Calibri align=center,wrap");
  EXPECT_EQ(Line(looks, "F!row 12"), "font=Calibri,b align=center,wrap");
  EXPECT_EQ(Line(looks, "F!A11"), "<none>");
  EXPECT_NE(looks.find("alike 0"), std::string::npos) << looks;
  const std::string xml = PartOf(out, "xl/worksheets/sheet1.xml");
  // The style number is left open because it depends on how many formats were added before; the
  // rest of the record must be written as it was read.
  EXPECT_NE(xml.find("<col min=\"8\" max=\"8\" width=\"15\" customWidth=\"1\" style=\""), std::string::npos) << xml;
}

// Column records are made to cover A to XFD, split where the widths differ. Row 4 and B2 have
// formats of their own that would hide the columns' one, so they must take the font too.
TEST(SheetFormat, TheWholeSheetTakesTheFormatThroughItsColumnsAndRows) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"2\"><c r=\"B2\" s=\"5\"><v>1</v></c></row><row r=\"4\" s=\"1\" customFormat=\"1\"/>",
                     "<sheetFormatPr defaultRowHeight=\"15\" defaultColWidth=\"11.5\"/>"
                     "<cols><col min=\"3\" max=\"4\" width=\"20\" customWidth=\"1\"/></cols>"));
  const int cells = b.CellCount();
  const FontRecord font = Arial();
  // C:D keeps its width of 20, and the gaps A:B and E:XFD get records carrying the sheet's default
  // of 11.5, so setting a font does not change how wide columns are.
  ASSERT_EQ(b.sheet->SetFont(0, 0, cf::kLastColumn, cf::kLastRow, &font), 1);
  EXPECT_EQ(b.CellCount(), cells);
  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string looks = Formats(out);
  EXPECT_EQ(Line(looks, "F!B2"), "font=Arial,b");
  EXPECT_EQ(Line(looks, "F!col A:B"), "width=11.5 font=Arial,b");
  EXPECT_EQ(Line(looks, "F!col C:D"), "width=20.0 font=Arial,b");
  EXPECT_EQ(Line(looks, "F!col E:XFD"), "width=11.5 font=Arial,b");
  EXPECT_EQ(Line(looks, "F!row 4"), "font=Arial,b fill=solid:FFFFFF00");
}

TEST(SheetFormat, NumberFormatsByIdOrCodeAndRangesOutsideTheSheet) {
  FormatBook b;
  ASSERT_TRUE(b.Open("<row r=\"1\"><c r=\"A1\"><v>45000</v></c><c r=\"B1\"><v>1.5</v></c></row>"));
  ValueTextRecord date;
  // With no text set, the value picks the number format by its id; the record further down carries
  // a code as text instead.
  date.value = 14;
  ASSERT_EQ(b.sheet->SetNumFmt(0, 0, -1, -1, &date), 1);
  CellValueRecord r;
  ASSERT_EQ(b.sheet->GetValue(0, 0, &r), 1);
  EXPECT_EQ(r.styleIndex, 4);  // format 4 already shows number format 14
  ValueTextRecord code;
  code.text = cf::Bstr(u"#,##0.0000");
  ASSERT_EQ(b.sheet->SetNumFmt(1, 0, -1, -1, &code), 1);
  // Taken before the refused calls. The count must be the same after them, so a refusal may not
  // leave an unused format behind.
  const int xfs = b.XfCount();
  const FontRecord font = Arial();
  EXPECT_EQ(b.sheet->SetFont(0, 0, cf::kLastColumn + 1, 0, &font), 0);
  EXPECT_EQ(b.sheet->SetFont(-1, 0, 0, 0, &font), 0);
  EXPECT_EQ(b.sheet->SetFont(0, 0, 0, cf::kLastRow + 1, &font), 0);
  EXPECT_EQ(b.sheet->FormatRange(0, 0, 0, 0, 4, &font), 0);
  EXPECT_EQ(b.sheet->FormatRange(0, 0, 0, 0, 6, &font), 0);
  // Billions of cells would be made: refused (whole rows or columns make none).
  EXPECT_EQ(b.sheet->SetFont(1, 1, cf::kLastColumn - 1, cf::kLastRow - 1, &font), 0);
  EXPECT_EQ(b.XfCount(), xfs);
  // Corners given the other way round name the same range.
  ASSERT_EQ(b.sheet->SetFont(1, 1, 0, 0, &font), 1);

  const std::string out = b.Save("out.xlsx");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Checked(out), "");
  const std::string looks = Formats(out);
  EXPECT_EQ(Line(looks, "F!A1"), "font=Arial,b numfmt=mm-dd-yy");
  EXPECT_EQ(Line(looks, "F!B1"), "font=Arial,b numfmt=#,##0.0000");
  // B2 did not exist before the last call, so its presence shows that the swapped corners covered
  // the whole of A1:B2. A1 and B1 keep their number formats under the new font.
  EXPECT_EQ(Line(looks, "F!B2"), "font=Arial,b");
}

}  // namespace
