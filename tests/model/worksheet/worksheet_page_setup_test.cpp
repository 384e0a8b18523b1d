// Page setup editing: margins, paper and orientation, print centring,
// headers and footers in schema order, and page breaks with their counts.
#include <gtest/gtest.h>

#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::WorksheetPart;

// The given children follow an empty sheetData, so this suits only children that the schema places
// after it. The r prefix is declared for page setups that carry an r:id.
std::string Sheet(const std::string& after) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData/>" +
         after + "</worksheet>";
}

// A plain substring search: attribute order, spacing and the way numbers are written all have to
// match.
bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(WorksheetPageSetup, MarginsTakeDefaultsAndKeepWhatIsNotGiven) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  // The outputs start at -1 so that a value written by the getter can be told from one it left
  // alone. Without the element the getter returns 0 and still sets the left margin to 0.
  double m[6] = {-1, -1, -1, -1, -1, -1};
  EXPECT_EQ(w.sheet->GetPageMargins(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 0);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(w.sheet->SetPageMargins(0.5, -1, -1, -1, -1, -1), 1);
  std::string out = w.WriteText();
  // The element is created whole: the one given margin plus defaults for the five passed as -1.
  EXPECT_TRUE(Contains(out, "<pageMargins left=\"0.5\" right=\"0.7874\" top=\"0.98425\" bottom=\"0.98425\" "
                            "header=\"0.3\" footer=\"0.3\"/>"))
      << out;
  // Zero is a real margin and only a negative value means not given. Left becomes 0 and right 0.1,
  // while the other four stay as the first call left them.
  EXPECT_EQ(w.sheet->SetPageMargins(0, 0.1, -1, -1, -1, -1), 1);
  EXPECT_EQ(w.sheet->GetPageMargins(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 1);
  EXPECT_EQ((std::vector<double>(m, m + 6)), (std::vector<double>{0, 0.1, 0.98425, 0.98425, 0.3, 0.3}));

  WorksheetPart read;
  ASSERT_TRUE(read.Load(Sheet("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                              "footer=\"0.3\"/>")));
  // Defaults apply only to a new element: right stays at the 0.7 that was read and does not become
  // 0.7874.
  EXPECT_EQ(read.sheet->SetPageMargins(0.25, -1, -1, -1, -1, -1), 1);
  out = read.WriteText();
  EXPECT_TRUE(Contains(out, "<pageMargins left=\"0.25\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                            "footer=\"0.3\"/>"))
      << out;
}

TEST(WorksheetPageSetup, PaperScaleOrientationAndOrder) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  int32_t paper = -1, scale = -1, orientation = -1, order = -1;
  EXPECT_EQ(w.sheet->GetPageSetup(&paper, &scale, &orientation, &order), 0);
  // With only the scale given, the new element also gets paper 9 and portrait. No pageOrder is
  // written, and its absence reads back as 0.
  EXPECT_EQ(w.sheet->SetPageSetup(-1, 85, -1, -1), 1);
  std::string out = w.WriteText();
  EXPECT_TRUE(Contains(out, "<pageSetup paperSize=\"9\" scale=\"85\" orientation=\"portrait\"/>")) << out;
  EXPECT_EQ(w.sheet->GetPageSetup(&paper, &scale, &orientation, &order), 1);
  EXPECT_EQ((std::vector<int32_t>{paper, scale, orientation, order}), (std::vector<int32_t>{9, 85, 2, 0}));
  // Orientation 0 is landscape and 2 is portrait. Paper and scale are passed as -1 and must keep 9
  // and 85 from the call before.
  EXPECT_EQ(w.sheet->SetPageSetup(-1, -1, 0, 1), 1);
  EXPECT_EQ(w.sheet->GetPageSetup(&paper, &scale, &orientation, &order), 1);
  EXPECT_EQ((std::vector<int32_t>{paper, scale, orientation, order}), (std::vector<int32_t>{9, 85, 0, 1}));
  EXPECT_TRUE(Contains(w.WriteText(), "pageOrder=\"overThenDown\"")) << out;
  // Order 0 takes the attribute away; orientation 3 falls back to portrait.
  EXPECT_EQ(w.sheet->SetPageSetup(-1, -1, 3, 0), 1);
  out = w.WriteText();
  EXPECT_FALSE(Contains(out, "pageOrder")) << out;
  EXPECT_TRUE(Contains(out, "orientation=\"portrait\"")) << out;

  // A page setup read from a file keeps its other attributes and its id.
  WorksheetPart read;
  ASSERT_TRUE(read.Load(Sheet("<pageSetup paperSize=\"8\" orientation=\"landscape\" horizontalDpi=\"300\" "
                              "r:id=\"rId1\"/>")));
  EXPECT_EQ(read.sheet->GetPageSetup(&paper, &scale, &orientation, &order), 1);
  // Landscape reads as 0, and the missing scale and page order read as 0 as well.
  EXPECT_EQ((std::vector<int32_t>{paper, scale, orientation, order}), (std::vector<int32_t>{8, 0, 0, 0}));
  EXPECT_EQ(read.sheet->SetPageSetup(9, -1, -1, -1), 1);
  out = read.WriteText();
  // The paper size is replaced where it stands. The element had no scale, so the edit adds scale
  // 100 behind the attributes that were read.
  EXPECT_TRUE(Contains(out, "<pageSetup paperSize=\"9\" orientation=\"landscape\" horizontalDpi=\"300\" r:id=\"rId1\" "
                            "scale=\"100\"/>"))
      << out;
}

TEST(WorksheetPageSetup, PrintCentringReadsXsdBoolean) {
  struct Case {
    const char* attributes;
    int32_t flags;
  };
  // The flags are a bit set: 1 for horizontal and 2 for vertical. The word "false" must count as
  // off although the attribute is present, and an element without attributes still returns 1 with
  // flags 0.
  const Case cases[] = {{"horizontalCentered=\"1\"", 1},      {"horizontalCentered=\"true\"", 1},
                        {"verticalCentered=\"true\"", 2},      {"horizontalCentered=\"0\" verticalCentered=\"1\"", 2},
                        {"horizontalCentered=\"false\"", 0},   {"", 0}};
  for (const Case& c : cases) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(Sheet(std::string("<printOptions ") + c.attributes + "/>")));
    int32_t flags = -1;
    EXPECT_EQ(w.sheet->GetPrintCenter(&flags), 1);
    EXPECT_EQ(flags, c.flags) << c.attributes;
  }
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  int32_t flags = -1;
  EXPECT_EQ(w.sheet->GetPrintCenter(&flags), 0);
  EXPECT_EQ(w.sheet->SetPrintCenter(3), 1);
  EXPECT_TRUE(Contains(w.WriteText(), "<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>"));
  // Going from 3 to 2 removes horizontalCentered altogether instead of writing it as 0.
  EXPECT_EQ(w.sheet->SetPrintCenter(2), 1);
  EXPECT_TRUE(Contains(w.WriteText(), "<printOptions verticalCentered=\"1\"/>"));
}

TEST(WorksheetPageSetup, HeadersAndFootersAreWrittenInSchemaOrder) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  // The second argument chooses header (0) or footer (1), the third the kind of page: 0 is odd and
  // 2 is first. The first-page header is made before the odd texts, so the writer cannot rely on
  // creation order.
  EXPECT_EQ(w.sheet->SetHeaderFooterText(u"first", 0, 2), 1);
  EXPECT_EQ(w.sheet->SetHeaderFooterText(u"&L&P of &N", 1, 0), 1);
  EXPECT_EQ(w.sheet->SetHeaderFooterText(u"odd", 0, 0), 1);
  // There is no page kind 3; the call returns 0 and no text is stored.
  EXPECT_EQ(w.sheet->SetHeaderFooterText(u"x", 0, 3), 0);
  EXPECT_EQ(w.sheet->SetHeaderFooterMode(3), 1);
  const std::string out = w.WriteText();
  EXPECT_TRUE(Contains(out, "<headerFooter differentOddEven=\"1\" differentFirst=\"1\"><oddHeader>odd</oddHeader>"
                            "<oddFooter>&amp;L&amp;P of &amp;N</oddFooter><firstHeader>first</firstHeader>"
                            "</headerFooter>"))
      << out;
  // Replacing a text keeps the one element.
  EXPECT_EQ(w.sheet->SetHeaderFooterText(u"odd 2", 0, 0), 1);
  EXPECT_TRUE(Contains(w.WriteDom(), "<oddHeader>odd 2</oddHeader><oddFooter>"));
}

TEST(WorksheetPageSetup, BreaksAndTheirCounts) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(Sheet("")));
  // A second break at the same row returns 0 and adds nothing, so the count cannot grow from
  // repeats.
  EXPECT_EQ(w.sheet->SetRowBreak(10, 0), 1);
  EXPECT_EQ(w.sheet->SetRowBreak(10, 0), 0);
  // Valid row breaks run from 1 to 1048575 and column breaks from 1 to 16383; zero and the sheet
  // size itself are refused.
  EXPECT_EQ(w.sheet->SetRowBreak(0, 0), 0);
  EXPECT_EQ(w.sheet->SetRowBreak(1048576, 0), 0);
  EXPECT_EQ(w.sheet->SetColBreak(16383, 0), 1);
  EXPECT_EQ(w.sheet->SetColBreak(16384, 0), 0);
  // Row 4 is added after row 10 but must be written first, because breaks are kept sorted by id.
  EXPECT_EQ(w.sheet->SetRowBreak(4, 0), 1);
  std::string out = w.WriteText();
  EXPECT_TRUE(Contains(out, "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"4\" max=\"16383\" man=\"1\"/>"
                            "<brk id=\"10\" max=\"16383\" man=\"1\"/></rowBreaks>"))
      << out;
  EXPECT_TRUE(Contains(out, "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"16383\" max=\"1048575\" "
                            "man=\"1\"/></colBreaks>"))
      << out;
  // With 1 as the last argument a break is removed; row 7 has none, so nothing changes and 0 is
  // returned. Id 0 with removal clears the column breaks, and the empty collection is then not
  // written.
  EXPECT_EQ(w.sheet->SetRowBreak(7, 1), 0);
  EXPECT_EQ(w.sheet->SetRowBreak(4, 1), 1);
  EXPECT_EQ(w.sheet->SetColBreak(0, 1), 1);
  out = w.WriteText();
  EXPECT_FALSE(Contains(out, "colBreaks")) << out;
  EXPECT_TRUE(Contains(out, "<rowBreaks count=\"1\" manualBreakCount=\"1\">")) << out;
}

TEST(WorksheetPageSetup, BreaksReadKeepTheirCountsUntilChanged) {
  const std::string xml = Sheet("<rowBreaks count=\"2\" manualBreakCount=\"1\"><brk id=\"5\" max=\"16383\" man=\"1\"/>"
                                "<brk id=\"20\" max=\"16383\"/></rowBreaks>");
  WorksheetPart w;
  ASSERT_TRUE(w.Load(xml));
  // The read element is a row-break collection: row limits apply.
  EXPECT_EQ(w.sheet->m_rowBreaks->m_rowFlag, 1);
  // An unchanged sheet writes no text at all, so it is marked dirty to see what an unedited
  // collection looks like when written.
  w.sheet->SetDirty();
  std::string out = w.WriteText();
  EXPECT_TRUE(Contains(out, "<rowBreaks count=\"2\" manualBreakCount=\"1\">")) << out;
  // Row 100000 lies beyond the last column, 16383, so it would be refused if the collection that
  // was read were taken for column breaks.
  EXPECT_EQ(w.sheet->SetRowBreak(100000, 0), 1);
  out = w.WriteText();
  // Only breaks with "man" set are manual.
  EXPECT_TRUE(Contains(out, "<rowBreaks count=\"3\" manualBreakCount=\"2\">")) << out;
  EXPECT_TRUE(Contains(out, "<brk id=\"20\" max=\"16383\"/><brk id=\"100000\" max=\"16383\" man=\"1\"/>")) << out;
}

}  // namespace
