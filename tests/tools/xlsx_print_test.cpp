// The xlsx-print tool as a user runs it: a workbook's pages printed into a
// PDF file (all of them or the ones a page text selects) or drawn into PNG
// images; missing files, folders, files that are no workbook and page
// texts that select nothing are refused with their reason in one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/model/workbook/book_test_support.h"
#include "tests/render/view/pdf_probe.h"
#include "tests/support/test_support.h"

#ifdef CELLFORGE_PRINT_TOOL

namespace {

using cf::test::Quote;

// The two streams are kept apart because a good run lists the written files on stdout, while a
// refused one must leave stdout empty and give its reason on stderr.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Binary mode keeps PNG bytes unchanged. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The arguments are pasted into the command as shell text, so callers must quote each path
// themselves. Both streams go to fixed files in the scratch folder, which the next run overwrites.
ToolRun PrintTool(const std::string& arguments, const cf::test::ScratchDir& dir) {
  ToolRun run;
  const std::string outFile = dir.File("stdout.txt"), errFile = dir.File("stderr.txt");
  run.status = cf::test::RunCommand("(" + Quote(CELLFORGE_PRINT_TOOL) + " " + arguments + " > " + Quote(outFile) +
                                    " 2> " + Quote(errFile) + ")");
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

// A workbook of `pages` pages: a manual break after every row.
std::string Book(const cf::test::ScratchDir& dir, int pages) {
  std::string rows, breaks = "<rowBreaks>";
  for (int r = 1; r <= pages; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>page" +
            std::to_string(r) + "</t></is></c></row>";
  // A break follows row r, so n pages need n - 1 breaks: four pages get them after rows 1, 2 and
  // 3.
  for (int r = 1; r < pages; ++r) breaks += "<brk id=\"" + std::to_string(r) + "\" max=\"16383\" man=\"1\"/>";
  const std::string path = dir.File("book.xlsx");
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(cf::test::WriteBook(path, {{"Sheet1", cf::test::WorksheetXml(rows, breaks + "</rowBreaks>")}}));
  return path;
}

TEST(XlsxPrint, PrintsThePagesIntoAPdf) {
  cf::test::ScratchDir dir;
  const std::string book = Book(dir, 4), pdf = dir.File("out.pdf");
  ToolRun run = PrintTool(Quote(book) + " " + Quote(pdf), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, pdf + "\n");
  std::vector<cf::test::PdfPage> pages = cf::test::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[2].Text(), "page3");

  // Page texts count from 1, and the same output path is used again, so the two pages must replace
  // the four from the first run.
  run = PrintTool(Quote(book) + " " + Quote(pdf) + " 2,4", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  pages = cf::test::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].Text(), "page2");
  EXPECT_EQ(pages[1].Text(), "page4");
}

TEST(XlsxPrint, DrawsEachPageIntoAPng) {
  cf::test::ScratchDir dir;
  const std::string book = Book(dir, 2), images = dir.File("pages");
  const ToolRun run = PrintTool("--png " + Quote(images) + " " + Quote(book), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, images + "/page-001.png\n" + images + "/page-002.png\n");
  const std::string png = ReadAll(images + "/page-002.png");
  // Width and height are the big-endian numbers at bytes 16 to 19 and 20 to 23, so the lambda
  // below may index up to 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // A4 at 96 dpi.
  const auto be32 = [&](size_t at) {
    // Each char goes through uint8_t first, or a byte above 127 could be sign-extended and spoil
    // the sum. Bytes 00 00 03 19 give 3 * 256 + 25 = 793.
    return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
           (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  // 210 mm is 793.7 pixels and 297 mm is 1122.5, so the tolerance of 2 accepts rounding either
  // way.
  EXPECT_NEAR(be32(16), 793u, 2);
  EXPECT_NEAR(be32(20), 1122u, 2);
}

TEST(XlsxPrint, FailuresSayWhyInOneLine) {
  cf::test::ScratchDir dir;
  const std::string book = Book(dir, 3), pdf = dir.File("out.pdf");
  const std::string text = dir.File("notes.txt");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool runs.
  std::ofstream(text) << "not a workbook";
  struct Case {
    std::string arguments;
    std::string reason;
  } cases[] = {
      {Quote(dir.File("missing.xlsx")) + " " + Quote(pdf), "cannot open"},
      {Quote(dir.Path()) + " " + Quote(pdf), "folder"},
      {Quote(text) + " " + Quote(pdf), "cannot open"},
      {Quote(book) + " " + Quote(pdf) + " 7-9", "select none of the 3 pages"},
      {Quote(book) + " " + Quote(pdf) + " x-y", "not a page list"},
      {Quote(book) + " " + Quote(dir.File("no/such/folder/out.pdf")), "cannot print"},
      {"--png " + Quote(text) + " " + Quote(book), "not a folder"},
      {Quote(book), "too few arguments"},
      {"--pages " + Quote(book) + " " + Quote(pdf), "unknown option"},
  };
  for (const Case& c : cases) {
    const ToolRun run = PrintTool(c.arguments, dir);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err.rfind("xlsx-print: ", 0), 0u) << run.err;
    // Only the first line is searched; without a line break, find returns npos and substr keeps
    // the whole text.
    EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(c.reason), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace

#endif
