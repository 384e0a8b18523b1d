// The formatter as the print document calls it: its in-place form fits the
// view's display-text function, and the cell streams of a loaded sheet end
// with the run streams of the cells' display texts, read through the
// engine with every code handed over in one reused buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/format/display_text.h"
#include "tests/render/document/view_fixture.h"
#include "tests/render/format/run_text.h"

namespace cf::test {
namespace {

// Runs the formatter through the view's display-text function, first called directly and then from
// a loaded workbook. The string argument works both ways: it brings in the cell's content and
// takes away the run stream. A lone \x01 on entry means that the content is the number passed
// beside it. For the workbook, the function is set before loading, so that it is in place when the
// display texts are made.
TEST(ViewDisplayText, TheInPlaceFormFitsTheView) {
  format::DisplayTextFormatter formatter;
  const DisplayTextFunction function = [&](std::u16string& text, double value, std::u16string_view code,
                                           int32_t doubleMode) { formatter.FormatInPlace(text, value, code, doubleMode); };
  std::u16string number = u"\x01";
  function(number, 1234.5, u"#,##0.00", 0);
  // The literal is split because a hex escape takes every hex digit after it: unsplit, \x01 and
  // the 1 would become the single unit 0x11.
  EXPECT_EQ(number, u"\x01" u"1,234.50");
  std::u16string text = u"abc";
  function(text, 0, u"@\"!\"", 0);
  EXPECT_EQ(text, u"\x02" u"abc!");
  // The string decides, not the number: an empty cell stays empty although 5 is passed.
  std::u16string empty;
  function(empty, 5, u"0", 0);
  EXPECT_EQ(empty, u"");
  std::u16string twoThirds = u"\x01";
  // Mode 1 gives two thirds with 15 significant digits.
  function(twoThirds, 2.0 / 3.0, u"", 1);
  EXPECT_EQ(twoThirds, u"\x01" u"0.666666666666667");
}

TEST(ViewDisplayText, LoadedCellsCarryTheirDisplayTexts) {
  // Code i gets the format id 164 + i, as lower ids are reserved for built-in formats, and cell
  // style i + 1, as style 0 is the default.
  const char* const codes[] = {"0.00", "#,##0_);[Red](#,##0)", "yyyy/m/d (aaa)", "[DBNum1]General", "# ?/?"};
  std::string formats, xfs;
  for (size_t i = 0; i < std::size(codes); ++i) {
    std::string code;
    for (const char* c = codes[i]; *c; ++c) code += *c == '"' ? std::string("&quot;") : std::string(1, *c);
    formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + code + "\"/>";
    xfs += "<xf numFmtId=\"" + std::to_string(164 + i) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  }
  // The counts 5 and 6 are written out and must follow the number of codes, the default style
  // being the sixth.
  const std::string styles =
      std::string("<styleSheet xmlns=\"") + kMainNs + "\"><numFmts count=\"5\">" + formats +
      "</numFmts><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
      "</fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"6\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" +
      xfs + "</cellXfs></styleSheet>";
  struct Case {
    const char* value;
    int style;
    std::u16string runs;
  };
  // In the second row, unit 11 introduces a colour and 10 is the index for [Red].
  const Case cases[] = {
      {"1.005", 1, u"\x01" u"1.01"},
      {"-1234", 2, std::u16string{1, 11, 10} + u"(1,234)"},
      {"45000.25", 3, u"\x01" u"2023/3/15 (水)"},
      {"12345", 4, u"\x01" u"一万二千三百四十五"},
      {"1.75", 5, u"\x01" u"1 3/4"},
  };
  std::string rows;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string r = std::to_string(i + 1);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + std::to_string(cases[i].style) + "\"><v>" +
            cases[i].value + "</v></c></row>";
  }

  ViewFixture f;
  format::DisplayTextFormatter formatter;
  f.view->SetDisplayTextFunction([&](std::u16string& text, double value, std::u16string_view code, int32_t mode) {
    formatter.FormatInPlace(text, value, code, mode);
  });
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", rows)}}, {}, {{"xl/styles.xml", styles}}));
  const CSheetDocument& doc = f.Sheet(0);
  ASSERT_EQ(doc.cellCount, static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 0; i < doc.cellCount; ++i) {
    const SheetCellRecord record = *const_cast<CSheetDocument&>(doc).cells.GetAt(i);
    uint32_t formatIndex = 0;
    std::u16string stream;
    ASSERT_TRUE(f.view->GetPageStore().ReadCellStream(record.stream, formatIndex, stream));
    if (!stream.empty() && stream.back() == 0) stream.pop_back();  // the stream's terminator
    // Looks the case up by the cell's zero-based row, so the order of the stored cells does not
    // matter.
    const Case& c = cases[record.firstRow];
    SCOPED_TRACE(c.value);
    // Without this check a short stream would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(stream.size(), c.runs.size());
    EXPECT_EQ(ShowRuns(stream.substr(stream.size() - c.runs.size())), ShowRuns(c.runs));
  }
}

}  // namespace
}  // namespace cf::test
