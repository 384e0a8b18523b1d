// The snapshot against an independent reader (openpyxl and the drawing
// parts read apart): over corpus workbooks and the example report's pages,
// the merged ranges and breaks equal the file's, every plain text cell
// keeps its text, and every drawing object kept stands at an anchor of the
// sheet's drawing. And against the xlsx-text tool, which reads the cells
// through the engine's read side apart from the snapshot: every text the
// snapshot shows is the tool's for that cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

struct ReferenceSheet {
  std::string name;
  std::vector<std::array<int, 4>> merges;
  std::vector<int> rowBreaks, colBreaks;
  std::set<std::pair<int, int>> cells;
  std::map<std::pair<int, int>, std::string> texts;
  std::set<std::pair<int, int>> anchors;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// What the reference reader finds; false with its output when it fails.
bool ReadReference(const std::string& book, std::vector<ReferenceSheet>& sheets, std::string& output) {
  const int status = RunCommand(Quote(CELLFORGE_PYTHON) + " " + Quote(CELLFORGE_RENDER_TESTS_DIR "/document/sheet_reference.py") +
                                    " " + Quote(book) + " 2>&1",
                                &output);
  if (status != 0) return false;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
    if (f.empty()) continue;
    if (f[0] == "sheet") {
      sheets.emplace_back();
      sheets.back().name = f.size() > 1 ? f[1] : "";
      continue;
    }
    if (sheets.empty()) return false;
    ReferenceSheet& s = sheets.back();
    if (f[0] == "merge" && f.size() == 5) s.merges.push_back({std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])});
    if (f[0] == "rowbreak") s.rowBreaks.push_back(std::stoi(f[1]));
    if (f[0] == "colbreak") s.colBreaks.push_back(std::stoi(f[1]));
    if (f[0] == "cell") s.cells.insert({std::stoi(f[1]), std::stoi(f[2])});
    if (f[0] == "text") s.texts[{std::stoi(f[1]), std::stoi(f[2])}] = Unescape(f.size() > 3 ? f[3] : "");
    if (f[0] == "anchor") s.anchors.insert({std::stoi(f[1]), std::stoi(f[2])});
  }
  return true;
}


// Loads every sheet of the book and compares it with the reference.
void CompareWithReference(const std::string& book, size_t* shapesSeen = nullptr) {
  SCOPED_TRACE(book);
  std::vector<ReferenceSheet> reference;
  std::string output;
  ASSERT_TRUE(ReadReference(book, reference, output)) << output;
  ViewFixture f;
  f.view->PrepareDocument(-1);
  for (size_t i = 0; i < reference.size(); ++i) f.view->PrepareDocument(static_cast<int32_t>(i));
  f.view->BeginLoad();
  for (const ReferenceSheet& s : reference) f.view->LoadSheet(U16(book).c_str(), U16(s.name).c_str(), -1, "", 0);
  f.view->EndLoad();
  ASSERT_EQ(f.view->GetSheetCount(), static_cast<int32_t>(reference.size()));
  for (size_t i = 0; i < reference.size(); ++i) {
    const ReferenceSheet& ref = reference[i];
    SCOPED_TRACE(ref.name);
    CSheetDocument& doc = const_cast<CSheetDocument&>(f.Sheet(static_cast<int>(i)));
    std::map<std::pair<int, int>, SheetCellRecord> records;
    for (int32_t n = 0; n < doc.cellCount; ++n) {
      const SheetCellRecord& r = *doc.cells.GetAt(n);
      records.emplace(std::make_pair(r.firstCol, r.firstRow), r);
    }
    // Merged ranges: one record at the top-left cell spanning the range, none inside it.
    for (const auto& m : ref.merges) {
      for (const auto& [at, r] : records)
        if (at != std::make_pair(m[0], m[1]) && m[0] <= at.first && at.first <= m[2] && m[1] <= at.second &&
            at.second <= m[3] && r.lastCol == r.firstCol && r.lastRow == r.firstRow && r.stream != 0) {
          // A column format's empty records may stand inside a range; a cell of the file may not.
          EXPECT_FALSE(ref.cells.count(at)) << "a cell inside a merged range kept at " << at.first << "," << at.second;
        }
      if (!ref.cells.count({m[0], m[1]})) continue;
      const auto it = records.find({m[0], m[1]});
      ASSERT_NE(it, records.end()) << "no record for the merged range at " << m[0] << "," << m[1];
      EXPECT_EQ(it->second.lastCol, m[2]);
      EXPECT_EQ(it->second.lastRow, m[3]);
    }
    // Breaks.
    std::vector<int32_t> rows(doc.rowBreaks.begin(), doc.rowBreaks.end()), cols(doc.columnBreaks.begin(), doc.columnBreaks.end());
    std::sort(rows.begin(), rows.end());
    std::sort(cols.begin(), cols.end());
    std::vector<int> refRows = ref.rowBreaks, refCols = ref.colBreaks;
    std::sort(refRows.begin(), refRows.end());
    std::sort(refCols.begin(), refCols.end());
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), refRows);
    EXPECT_EQ(std::vector<int>(cols.begin(), cols.end()), refCols);
    // Plain texts, outside merged ranges but for their top-left cells.
    for (const auto& [at, text] : ref.texts) {
      const bool hidden = std::any_of(ref.merges.begin(), ref.merges.end(), [&](const auto& m) {
        return at != std::make_pair(m[0], m[1]) && m[0] <= at.first && at.first <= m[2] && m[1] <= at.second &&
               at.second <= m[3];
      });
      if (hidden) continue;
      const auto it = records.find(at);
      ASSERT_NE(it, records.end()) << "no record for the text at " << at.first << "," << at.second;
      uint32_t format = 0;
      std::u16string runs;
      ASSERT_TRUE(f.view->GetPageStore().ReadCellStream(it->second.stream, format, runs));
      std::u16string expected = U16(text);
      if (!expected.empty() && expected.back() == u'\n') expected += u'\n';
      const std::u16string shown = RunText(runs);
      // A distributed cell drops its trailing blanks.
      std::u16string trimmed = expected;
      while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\u3000')) trimmed.pop_back();
      EXPECT_TRUE(shown == expected || shown == trimmed) << at.first << "," << at.second << ": " << U8(shown);
    }
    // Drawing objects stand at anchors of the drawing.
    EXPECT_LE(doc.shapes.size(), ref.anchors.size());
    for (const auto& shape : doc.shapes) {
      const std::pair<int, int> from{static_cast<int>(shape->anchor[0] & 0xFFFF), static_cast<int>(shape->anchor[1] & 0xFFFF)};
      EXPECT_TRUE(ref.anchors.count(from)) << "a drawing object at " << from.first << "," << from.second;
    }
    if (shapesSeen) *shapesSeen += doc.shapes.size();
  }
}

#ifdef CELLFORGE_TEXT_TOOL
// A shown text as the text tool writes it: control characters escaped.
std::string ToolField(std::u16string_view text) {
  std::string out;
  std::u16string run;  // printable units, converted together so pairs of surrogates stay whole
  for (char16_t c : text) {
    if (c >= 0x20 && c != 0x7F) {
      run += c;
      continue;
    }
    out += U8(run);
    run.clear();
    if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out + U8(run);
}

// The column letters and row number of a cell (0-based).
std::string CellName(int column, int row) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(row + 1);
}

// Loads every sheet of the book and compares the shown text of each cell
// with the tool's line for it.
void CompareWithTextTool(const std::string& book) {
  SCOPED_TRACE(book);
  std::string output;
  ASSERT_EQ(RunCommand(Quote(CELLFORGE_TEXT_TOOL) + " " + Quote(book) + " 2>/dev/null", &output), 0) << output;
  std::map<std::string, std::string> tool;  // "SHEET!REF" -> text
  std::vector<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    const std::string sheet = line.substr(0, a);
    if (std::find(names.begin(), names.end(), sheet) == names.end()) names.push_back(sheet);
    tool[sheet + "!" + line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  ASSERT_FALSE(tool.empty()) << "the tool found no cell";
  ViewFixture f;
  f.view->PrepareDocument(-1);
  for (size_t i = 0; i < names.size(); ++i) f.view->PrepareDocument(static_cast<int32_t>(i));
  f.view->BeginLoad();
  for (const std::string& name : names) f.view->LoadSheet(U16(book).c_str(), U16(name).c_str(), -1, "", 0);
  f.view->EndLoad();
  ASSERT_EQ(f.view->GetSheetCount(), static_cast<int32_t>(names.size()));
  size_t compared = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    CSheetDocument& doc = const_cast<CSheetDocument&>(f.Sheet(static_cast<int>(i)));
    for (int32_t n = 0; n < doc.cellCount; ++n) {
      const SheetCellRecord& r = *doc.cells.GetAt(n);
      uint32_t format = 0;
      std::u16string runs;
      if (!f.view->GetPageStore().ReadCellStream(r.stream, format, runs)) continue;
      std::u16string shown = RunText(runs);
      // A number's text carries the mark that lets the drawing show #s for it.
      if (!shown.empty() && shown[0] == u'\x01') shown.erase(0, 1);
      if (shown.empty()) continue;
      const std::string at = names[i] + "!" + CellName(r.firstCol, r.firstRow);
      const auto it = tool.find(at);
      ASSERT_NE(it, tool.end()) << at << " shows \"" << ToolField(shown) << "\" but the tool has no text there";
      // A distributed cell drops its trailing blanks, and a text ending in
      // a line break keeps one more for the layout.
      std::string expected = it->second;
      const std::string mine = ToolField(shown);
      std::string trimmed = expected;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      EXPECT_TRUE(mine == expected || mine == trimmed || mine == expected + "\\n") << at << ": \"" << mine << "\" against the tool's \""
                                                                            << expected << "\"";
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u);
}
#endif

// One test per workbook, so that ctest spreads them.
class CorpusSnapshot : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusSnapshot, EqualsTheReference) {
  CF_REQUIRE_SHARED();
  CompareWithReference(SharedDir() + "/corpus/excel/" + GetParam() + ".xlsx");
}

#define CELLFORGE_SNAPSHOT_CORPUS                                                                                \
  ::testing::Values("merge_cells01", "merge_range01", "merge_range04", "merge_range05", "page_breaks01",           \
                    "page_breaks02", "page_breaks04", "print_across01", "print_area01", "print_options01",          \
                    "print_options03", "set_print_scale01", "fit_to_pages01", "header04", "image04",                \
                    "image_anchor07", "textbox19", "textbox29", "set_row03", "default_row01")
INSTANTIATE_TEST_SUITE_P(Workbooks, CorpusSnapshot, CELLFORGE_SNAPSHOT_CORPUS);

#ifdef CELLFORGE_TEXT_TOOL
class CorpusTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusTexts, EqualTheTextTools) {
  CF_REQUIRE_SHARED();
  const std::string book = SharedDir() + "/corpus/excel/" + GetParam() + ".xlsx";
  std::string output;
  RunCommand(Quote(CELLFORGE_TEXT_TOOL) + " " + Quote(book) + " 2>/dev/null", &output);
  if (output.empty()) GTEST_SKIP() << GetParam() << " has no cell with a value";
  CompareWithTextTool(book);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, CorpusTexts, CELLFORGE_SNAPSHOT_CORPUS);
#endif

TEST(ReferenceSnapshot, PicturesAndTextBoxesOfTheCorpusAreKept) {
  CF_REQUIRE_SHARED();
  size_t shapes = 0;
  for (const char* name : {"image04", "image_anchor07", "textbox19", "textbox29"})
    CompareWithReference(SharedDir() + "/corpus/excel/" + name + ".xlsx", &shapes);
  EXPECT_GE(shapes, 4u);
}

#ifdef CELLFORGE_EXAMPLE_PROGRAM
TEST(ReferenceSnapshot, TheExampleReportsPages) {
  ScratchDir dir;
  std::string output;
  const std::string report = MakeExampleReport(dir, &output);
  ASSERT_FALSE(report.empty()) << output;
  size_t shapes = 0;
  CompareWithReference(report, &shapes);
  // Each of the three pages has its logo and its text box.
  EXPECT_EQ(shapes, 6u);
#ifdef CELLFORGE_TEXT_TOOL
  CompareWithTextTool(report);
#endif
}
#endif

}  // namespace
}  // namespace cf::test
