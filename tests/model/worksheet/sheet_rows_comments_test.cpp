// Cell comments follow rows and columns inserted and deleted on their sheet:
// a fixture sheet with notes on B3, D5 (with a threaded comment and its
// reply) and F10 and a form button in its VML drawing, edited before, at and
// after the commented cells. The saved comment refs, the notes' Row, Column
// and Anchor and the threads say where each went; untouched parts come back
// byte-identical; every saved copy passes the checker, and openpyxl and
// LibreOffice find the comments on their new cells. Corpus workbooks and one
// written by openpyxl move the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::RelXml;

// Rows and columns are 0-based in the edit calls, so this is the index of a sheet's last row, the
// one numbered 1048576 in a cell reference.
constexpr int kLastRow = 1048575;
constexpr char kVmlPart[] = "xl/drawings/vmlDrawing1.vml";
constexpr char kCommentsPart[] = "xl/comments1.xml";
constexpr char kThreadsPart[] = "xl/threadedComments/threadedComment1.xml";

// Where a note stands: its cell and its box's anchor text.
struct Note {
  // In A1 form. Objects other than notes carry their bracketed type here instead, as VmlNotes
  // fills it.
  std::string ref;
  // Eight numbers in VML order: left column, its offset, top row, its offset, then the same for
  // the right and bottom edges. Columns and rows are 0-based, so "2, 15, 1, 10, 4, 15, 5, 4" runs
  // from column C, row 2 to column E, row 6.
  std::string anchor;
  bool operator==(const Note&) const = default;
};
// Notes by the text of their comment ("at B3" is the one first on B3).
using Notes = std::map<std::string, Note>;

// Lets a failed comparison print a note's cell and anchor instead of raw bytes. It stands in
// Note's own namespace because GoogleTest finds it through the argument's type.
std::ostream& operator<<(std::ostream& out, const Note& n) { return out << n.ref << " [" << n.anchor << "]"; }

// The one source for the fixture's parts and for what the tests expect. The map sorts by text,
// which here is also the order of the rows (3, 5, 10); FixtureSheet relies on that to write its
// rows in ascending order.
const Notes& Initial() {
  static const Notes notes = {{"at B3", {"B3", "2, 15, 1, 10, 4, 15, 5, 4"}},
                              {"at D5", {"D5", "4, 15, 3, 10, 6, 15, 7, 4"}},
                              {"at F10", {"F10", "6, 15, 8, 10, 8, 15, 12, 4"}}};
  return notes;
}
// Columns A to C, rows 21 to 23. Several cases insert or delete above row 21, so a button treated
// like a note would show a changed anchor there.
constexpr char kButtonAnchor[] = "0, 0, 20, 0, 2, 0, 22, 0";

// Takes a 0-based column. Letters are a base 26 without a zero digit, hence the step to 1-based
// and the col - 1 in each round: 27 becomes 28, gives B and leaves 1, which gives A, so the result
// is "AB".
std::string ColumnLetters(int col) {
  std::string letters;
  for (++col; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), char('A' + (col - 1) % 26));
  return letters;
}

// Column and row (0-based) of a plain cell reference.
std::pair<int, int> CellOf(const std::string& ref) {
  int col = 0;
  size_t at = 0;
  // Reads the letters as base 26 with A as 1, and leaves `at` on the first digit. "F10" gives 6,
  // returned as column 5, and "10" becomes row 9.
  for (; at < ref.size() && ref[at] >= 'A' && ref[at] <= 'Z'; ++at) col = col * 26 + (ref[at] - 'A' + 1);
  // std::stoi throws when no digits follow, so the empty ref that marks a removed note must never
  // get here; Expected drops such notes first.
  return {col - 1, std::stoi(ref.substr(at)) - 1};
}

// The anchor text starts on a new line with leading blanks, which is why VmlNotes trims it before
// comparing. All shapes share the same style position; only the anchor and the cell tell them
// apart.
std::string VmlShape(const std::string& id, const std::string& type, const std::string& anchor, int row, int col) {
  std::string data = "<x:ClientData ObjectType=\"" + type + "\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>\n    " +
                     anchor + "</x:Anchor><x:AutoFill>False</x:AutoFill>";
  // A negative row leaves out both elements; the button is written that way because it belongs to
  // no cell.
  if (row >= 0) data += "<x:Row>" + std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) + "</x:Column>";
  return "<v:shape id=\"" + id + "\" type=\"#_x0000_t202\" style='position:absolute;\n  margin-left:59.25pt;"
         "margin-top:1.5pt;width:96pt;height:55.5pt;z-index:1;visibility:hidden' fillcolor=\"#ffffe1\" "
         "o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:textbox style='mso-direction-alt:auto'><div "
         "style='text-align:left'></div></v:textbox>" +
         data + "</x:ClientData></v:shape>";
}

// Shape ids count up from 1025 for the notes, so the button's fixed 1030 stays unique only while
// there are at most five notes.
std::string FixtureVml() {
  std::string shapes;
  int id = 1025;
  for (const auto& [text, note] : Initial()) {
    // CellOf returns the column first, while VmlShape takes the row first.
    const auto [col, row] = CellOf(note.ref);
    shapes += VmlShape("_x0000_s" + std::to_string(id++), "Note", note.anchor, row, col);
  }
  shapes += VmlShape("_x0000_s1030", "Button", kButtonAnchor, -1, -1);
  // Starts straight with the root element and no XML declaration. The test of all cases checks
  // that a rewritten drawing still starts this way.
  return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"\n xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n <o:shapelayout v:ext=\"edit\">\n  <o:idmap "
         "v:ext=\"edit\" data=\"1\"/>\n </o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" "
         "o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path "
         "gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>" +
         shapes + "</xml>";
}

// Each text sits in a rich text run, <text><r><t>, the form that CommentRefs falls back to when
// <text> has no characters of its own.
std::string FixtureComments() {
  std::string list;
  for (const auto& [text, note] : Initial())
    list += "<comment ref=\"" + note.ref + "\" authorId=\"0\"><text><r><t>" + text + "</t></r></text></comment>";
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments xmlns=\"") +
         cf::test::kMainNs + "\"><authors><author>A</author></authors><commentList>" + list +
         "</commentList></comments>";
}

// Two entries share the ref D5, the second tied to the first by parentId. An edit has to move or
// remove both, so the tests look for "Thread" and "Reply" together.
std::string FixtureThreads() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ThreadedComments "
         "xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\" "
         "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><threadedComment ref=\"D5\" "
         "dT=\"2024-01-02T03:04:05.00\" personId=\"{11111111-1111-1111-1111-111111111111}\" "
         "id=\"{22222222-2222-2222-2222-222222222222}\"><text>Thread</text></threadedComment><threadedComment "
         "ref=\"D5\" dT=\"2024-01-02T03:05:05.00\" personId=\"{11111111-1111-1111-1111-111111111111}\" "
         "id=\"{33333333-3333-3333-3333-333333333333}\" parentId=\"{22222222-2222-2222-2222-222222222222}\">"
         "<text>Reply</text></threadedComment></ThreadedComments>";
}

// Gives every commented cell a real row and a value equal to its row number. The legacyDrawing id
// rId2 must match the VML relationship that WriteFixture writes for this sheet.
std::string FixtureSheet() {
  std::string rows;
  for (const auto& [text, note] : Initial()) {
    const int row = CellOf(note.ref).second + 1;
    rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"" + note.ref + "\"><v>" + std::to_string(row) + "</v></c></row>";
  }
  return cf::test::WorksheetXml(rows, "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                                      "header=\"0.3\" footer=\"0.3\"/><legacyDrawing r:id=\"rId2\"/>");
}

// The fixture book at `path`, the VML drawing's text as given.
bool WriteFixture(const cf::test::ScratchDir& dir, const std::string& path, const std::string& vml) {
  const std::string raw = dir.File("raw.xlsx");
  // This type's address lies outside the namespace of the ordinary office relationships, so the
  // relationship is spelled out below instead of going through RelXml with a short name.
  const std::string threadType = "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
  const cf::test::PartList parts = {
      {"xl/worksheets/_rels/sheet1.xml.rels",
       RelsXml(RelXml("rId1", "comments", "../comments1.xml") +
               RelXml("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml") + "<Relationship Id=\"rId3\" Type=\"" +
               threadType + "\" Target=\"../threadedComments/threadedComment1.xml\"/>")},
      {kCommentsPart, FixtureComments()},
      {kVmlPart, vml},
      {kThreadsPart, FixtureThreads()}};
  if (!cf::test::WriteBook(raw, {{"S", FixtureSheet()}}, parts)) return false;
  // Adds the content types of the VML drawing and the threads to the finished package. The
  // replacement ends with the text it searches for, so the png entry stays whole after the two new
  // ones.
  return cf::test::CopyWithReplacement(
      raw, path, "[Content_Types].xml", "<Default Extension=\"png\"",
      "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
      "<Override PartName=\"/xl/threadedComments/threadedComment1.xml\" "
      "ContentType=\"application/vnd.ms-excel.threadedcomments+xml\"/><Default Extension=\"png\"");
}

// pugixml does not resolve namespaces and keeps the prefix in the name, so "x:Row" has to be cut
// to "Row" before comparing.
std::string LocalName(const pugi::xml_node& node) {
  const std::string name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and returns the first match. Without one it returns an empty node,
// on which pugixml calls give empty text or 0, so callers can chain on it unchecked.
pugi::xml_node Child(const pugi::xml_node& parent, const std::string& local) {
  for (pugi::xml_node child : parent.children())
    if (LocalName(child) == local) return child;
  return {};
}

// Trims both ends only; the blanks between the anchor's numbers stay and count in comparisons.
// Text made of nothing but whitespace gives an empty string.
std::string Squeezed(std::string text) {
  const size_t first = text.find_first_not_of(" \r\n\t");
  const size_t last = text.find_last_not_of(" \r\n\t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Comment texts and their refs as the comments part holds them, in order.
std::vector<std::pair<std::string, std::string>> CommentRefs(const std::string& xml) {
  std::vector<std::pair<std::string, std::string>> out;
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) return out;
  // Takes characters directly under <text> if there are some, otherwise those of the first run.
  // Later runs are not read, so a comment split over several runs shows only its start here.
  for (pugi::xml_node comment : Child(doc.document_element(), "commentList").children("comment"))
    out.emplace_back(comment.child_value("text")[0] ? comment.child_value("text")
                                                    : comment.child("text").child("r").child_value("t"),
                     comment.attribute("ref").value());
  return out;
}

// The notes of a VML drawing in order: their cell (from Row and Column)
// and anchor; other objects as "<type>" and their anchor.
std::vector<Note> VmlNotes(const std::string& vml) {
  std::vector<Note> out;
  pugi::xml_document doc;
  // A marker entry rather than an empty list, so that a broken drawing cannot pass for one without
  // notes.
  if (!doc.load_string(vml.c_str())) return {{"<not well-formed>", ""}};
  for (pugi::xml_node shape : doc.document_element().children()) {
    // Skips the shapelayout and shapetype elements that stand beside the shapes under the root.
    if (LocalName(shape) != "shape") continue;
    const pugi::xml_node data = Child(shape, "ClientData");
    const std::string type = data.attribute("ObjectType").value();
    const std::string anchor = Squeezed(Child(data, "Anchor").text().get());
    // Has to come before Row and Column are read: the button has neither, as_int would give 0 for
    // both, and it would pass for a note on A1.
    if (type != "Note") {
      out.push_back({"<" + type + ">", anchor});
      continue;
    }
    const int row = Child(data, "Row").text().as_int(), col = Child(data, "Column").text().as_int();
    out.push_back({ColumnLetters(col) + std::to_string(row + 1), anchor});
  }
  return out;
}

// Each entry is the ref, a blank and the text, such as "D5 Reply". An empty list means a part that
// parses but holds no threads, which is what rows-deleted-at expects; text that does not parse
// gives the marker instead.
std::vector<std::string> ThreadRefs(const std::string& xml) {
  std::vector<std::string> out;
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) return {"<not well-formed>"};
  for (pugi::xml_node thread : doc.document_element().children("threadedComment"))
    out.push_back(std::string(thread.attribute("ref").value()) + " " + thread.child_value("text"));
  return out;
}

// One edit and its outcome. Each case starts from the untouched fixture, so the expected places
// are those after this edit alone.
struct Case {
  // Also the stem of the saved file's name, so it must be unique and fit for a path.
  const char* name;
  // Returns the edit call's own result; SaveCases takes anything but 1 as a failure.
  std::function<int(CXlsxSheetData&)> edit;
  // When the map is empty, the comments, drawing and threads parts must also be byte-identical to
  // the fixture's.
  std::map<std::string, Note> moved;  // notes that move; an empty ref: the note goes
};

// The calls take a 0-based start and a count. DeleteRows and DeleteColumns get 1 as third argument
// where the cells behind close up; rows-emptied passes 0 and expects every note to stay.
const std::vector<Case>& Cases() {
  // Box edges move on their own. With two rows inserted at index 0, D5's edges 3 and 7 become 5
  // and 9. An edge inside a deleted band goes to the band's start and loses its offset: deleting
  // rows 0 and 1 turns B3's top "1, 10" into "0, 0", while its bottom goes from 5 to 3. In
  // rows-to-the-end, B3's bottom would be 5 + 1048571 = 1048576 and is held at 1048575.
  static const std::vector<Case> cases = {
      {"rows-before", [](CXlsxSheetData& s) { return s.InsertRows(0, 2); },
       {{"at B3", {"B5", "2, 15, 3, 10, 4, 15, 7, 4"}},
        {"at D5", {"D7", "4, 15, 5, 10, 6, 15, 9, 4"}},
        {"at F10", {"F12", "6, 15, 10, 10, 8, 15, 14, 4"}}}},
      // At D5's row: D5 and what lies below move, B3's box grows.
      {"rows-at", [](CXlsxSheetData& s) { return s.InsertRows(4, 1); },
       {{"at B3", {"B3", "2, 15, 1, 10, 4, 15, 6, 4"}},
        {"at D5", {"D6", "4, 15, 3, 10, 6, 15, 8, 4"}},
        {"at F10", {"F11", "6, 15, 9, 10, 8, 15, 13, 4"}}}},
      {"rows-after", [](CXlsxSheetData& s) { return s.InsertRows(30, 3); }, {}},
      // Row 5 goes with D5's comment and thread; B3's box loses a row.
      {"rows-deleted-at", [](CXlsxSheetData& s) { return s.DeleteRows(4, 1, 1); },
       {{"at B3", {"B3", "2, 15, 1, 10, 4, 15, 4, 4"}},
        {"at D5", {"", ""}},
        {"at F10", {"F9", "6, 15, 7, 10, 8, 15, 11, 4"}}}},
      // Rows 1 and 2 go: B3's top corner was in them.
      {"rows-deleted-before", [](CXlsxSheetData& s) { return s.DeleteRows(0, 2, 1); },
       {{"at B3", {"B1", "2, 15, 0, 0, 4, 15, 3, 4"}},
        {"at D5", {"D3", "4, 15, 1, 10, 6, 15, 5, 4"}},
        {"at F10", {"F8", "6, 15, 6, 10, 8, 15, 10, 4"}}}},
      {"rows-deleted-after", [](CXlsxSheetData& s) { return s.DeleteRows(20, 5, 1); }, {}},
      {"rows-emptied", [](CXlsxSheetData& s) { return s.DeleteRows(4, 1, 0); }, {}},
      // F10 is pushed off the sheet; the boxes reaching row 6 stop at its end.
      {"rows-to-the-end", [](CXlsxSheetData& s) { return s.InsertRows(5, kLastRow + 1 - 5); },
       {{"at B3", {"B3", "2, 15, 1, 10, 4, 15, 1048575, 4"}},
        {"at D5", {"D5", "4, 15, 3, 10, 6, 15, 1048575, 4"}},
        {"at F10", {"", ""}}}},
      {"columns-at", [](CXlsxSheetData& s) { return s.InsertColumns(3, 2); },
       {{"at B3", {"B3", "2, 15, 1, 10, 6, 15, 5, 4"}},
        {"at D5", {"F5", "6, 15, 3, 10, 8, 15, 7, 4"}},
        {"at F10", {"H10", "8, 15, 8, 10, 10, 15, 12, 4"}}}},
      {"columns-deleted-at", [](CXlsxSheetData& s) { return s.DeleteColumns(1, 1, 1); },
       {{"at B3", {"", ""}},
        {"at D5", {"C5", "3, 15, 3, 10, 5, 15, 7, 4"}},
        {"at F10", {"E10", "5, 15, 8, 10, 7, 15, 12, 4"}}}},
      {"columns-after", [](CXlsxSheetData& s) { return s.InsertColumns(12, 1); }, {}},
  };
  return cases;
}

// Starts from the fixture's notes, so a note that a case does not name is still checked, at its
// old place.
Notes Expected(const Case& c) {
  Notes expected = Initial();
  for (const auto& [text, note] : c.moved) {
    if (note.ref.empty())
      expected.erase(text);
    else
      expected[text] = note;
  }
  return expected;
}

// Edits a fresh copy of the fixture for each case and saves it as
// <case>.xlsx; the saved files.
std::vector<std::string> SaveCases(const cf::test::ScratchDir& dir, const std::string& in,
                                   const std::vector<Case>& cases) {
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    // Opened anew in each round, so that no edit builds on the one before.
    OpenedBook opened;
    // Every failure ends the loop instead of skipping the case. The result is then shorter than
    // `cases`, which the callers check, and saved[i] always belongs to cases[i].
    if (!opened.Open(in)) break;
    CXlsxSheetData* sheet = opened.Sheet("S");
    if (!sheet || c.edit(*sheet) != 1) break;
    const std::string out = dir.File(std::string(c.name) + ".xlsx");
    if (!opened.SaveTo(out)) break;
    saved.push_back(out);
  }
  return saved;
}

// The comments of each file as openpyxl reads them: "sheet!A1=text" lines.
std::map<std::string, std::string> OpenpyxlComments(const std::vector<std::string>& paths) {
  // The script is looked up next to this source file, so the test depends on the source tree being
  // there at run time but not on the working directory.
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "sheet_comments.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + cf::test::Quote(script);
  for (const std::string& p : paths) command += " " + cf::test::Quote(p);
  std::string output;
  // The "!!" key matches no path, so each later lookup by file name fails instead of comparing
  // against leftovers. All files go through one Python run, and one failure therefore affects them
  // all.
  if (cf::test::RunCommand(command, &output) != 0) return {{"!!", output}};
  return cf::test::LinesByFile(output);
}

// Sorting by row and then column matters because the notes come sorted by text, which need not be
// the order of their cells. Notes with an empty ref must be gone already, as CellOf cannot read
// them.
std::string CommentLines(const std::string& sheet, const Notes& notes) {
  std::map<std::pair<int, int>, std::string> byCell;  // row, column: openpyxl's order
  for (const auto& [text, note] : notes) {
    const auto [col, row] = CellOf(note.ref);
    byCell[{row, col}] = sheet + "!" + note.ref + "=" + text + "\n";
  }
  std::string lines;
  for (const auto& [cell, line] : byCell) lines += line;
  return lines;
}

TEST(SheetRowsComments, CommentsNotesAndThreadsFollowEveryEdit) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteFixture(dir, in, FixtureVml()));
  // The baselines are read from the written package, the same way as the saved copies, so that the
  // byte comparisons below compare like with like.
  const std::string commentsIn = PartOf(in, kCommentsPart), vmlIn = PartOf(in, kVmlPart),
                    threadsIn = PartOf(in, kThreadsPart);
  // Checks the reader before it is trusted with results: a drawing that did not parse would give a
  // single entry.
  ASSERT_EQ(VmlNotes(vmlIn).size(), 4u) << "the fixture's drawing holds three notes and a button";

  const std::vector<std::string> saved = SaveCases(dir, in, Cases());
  // Must be an ASSERT: the loop below pairs saved[i] with Cases()[i].
  ASSERT_EQ(saved.size(), Cases().size()) << "every case was edited and saved";
  const std::map<std::string, std::string> read = OpenpyxlComments(saved);
  for (size_t i = 0; i < saved.size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(c.name);
    const Notes expected = Expected(c);
    const std::string comments = PartOf(saved[i], kCommentsPart), vml = PartOf(saved[i], kVmlPart),
                      threads = PartOf(saved[i], kThreadsPart);
    std::vector<std::pair<std::string, std::string>> refs;
    std::vector<Note> notes;
    // Walks the fixture's order, so the comparisons also require the surviving comments and notes
    // to keep their order within their parts.
    for (const auto& [text, note] : Initial()) {
      if (!expected.count(text)) continue;
      refs.emplace_back(text, expected.at(text).ref);
      notes.push_back(expected.at(text));
    }
    notes.push_back({"<Button>", kButtonAnchor});  // form controls stay
    EXPECT_EQ(CommentRefs(comments), refs);
    EXPECT_EQ(VmlNotes(vml), notes);
    std::vector<std::string> threadRefs;
    // The thread and its reply go wherever D5's comment goes. If that comment was deleted the list
    // stays empty, and both entries must have left the part.
    if (expected.count("at D5")) threadRefs = {expected.at("at D5").ref + " Thread", expected.at("at D5").ref + " Reply"};
    EXPECT_EQ(ThreadRefs(threads), threadRefs);
    if (c.moved.empty()) {
      EXPECT_EQ(comments, commentsIn) << "nothing moved: the comments part is as it was";
      EXPECT_EQ(vml, vmlIn) << "nothing moved: the VML drawing is as it was";
      EXPECT_EQ(threads, threadsIn);
    } else {
      EXPECT_EQ(vml.rfind("<xml", 0), 0u) << "the drawing keeps its form, without a declaration";
    }
    const auto it = read.find(saved[i]);
    ASSERT_NE(it, read.end()) << "openpyxl read " << saved[i];
    EXPECT_EQ(it->second, CommentLines("S", expected));
  }
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, true, &output)) << output;
}

TEST(SheetRowsComments, LibreOfficeFindsTheCommentsOnTheirNewCells) {
  if (cf::test::RunCommand("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteFixture(dir, in, FixtureVml()));
  std::vector<Case> cases;
  // Only cases that move or remove a note are converted.
  for (const Case& c : Cases())
    if (!c.moved.empty()) cases.push_back(c);
  const std::vector<std::string> saved = SaveCases(dir, in, cases);
  ASSERT_EQ(saved.size(), cases.size());
  // LibreOffice saves each as a workbook of its own, which openpyxl reads.
  const std::string outDir = dir.File("lo-out");
  // A profile of its own keeps this run apart from a LibreOffice that is already open, which would
  // otherwise share the user's profile and could take over the request.
  std::string command = "soffice -env:UserInstallation=file://" + dir.File("lo-profile") +
                        " --headless --convert-to xlsx --outdir " + cf::test::Quote(outDir);
  for (const std::string& f : saved) command += " " + cf::test::Quote(f);
  std::string output;
  ASSERT_EQ(cf::test::RunCommand(command, &output), 0) << output;
  std::vector<std::string> converted;
  // The converter keeps each file's name, so converted[i] still belongs to cases[i]; only the
  // folder differs from saved[i].
  for (const std::string& f : saved) converted.push_back(outDir + "/" + std::filesystem::path(f).filename().string());
  const std::map<std::string, std::string> read = OpenpyxlComments(converted);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto it = read.find(converted[i]);
    ASSERT_NE(it, read.end()) << "LibreOffice wrote " << converted[i] << ": " << output;
    // Compares cells and texts only. Note boxes are left out, since LibreOffice writes the
    // workbook anew in its own way.
    EXPECT_EQ(it->second, CommentLines("S", Expected(cases[i])));
  }
}

TEST(SheetRowsComments, ADrawingThatDoesNotParseStaysAsItIs) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  // Older files break lines with an unclosed <br>.
  std::string vml = FixtureVml();
  // 35 is the length of the searched text. Only the first note is changed, but one unclosed tag is
  // enough to make the whole drawing unreadable as XML.
  vml.replace(vml.find("<div style='text-align:left'></div>"), 35, "<div style='text-align:left'>a<br>b</div>");
  ASSERT_TRUE(WriteFixture(dir, in, vml));
  ASSERT_EQ(PartOf(in, kVmlPart), vml);
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->InsertRows(0, 1), 1);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  // The edit still succeeds and the comments part moves, while the drawing is carried over byte
  // for byte, so its notes keep the old Row and Column.
  EXPECT_EQ(PartOf(out, kVmlPart), vml);
  const std::vector<std::pair<std::string, std::string>> refs = {{"at B3", "B4"}, {"at D5", "D6"}, {"at F10", "F11"}};
  EXPECT_EQ(CommentRefs(PartOf(out, kCommentsPart)), refs);
}

TEST(SheetRowsComments, CorpusNotesFollowRowEdits) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string in = cf::test::SharedDir() + "/corpus/excel/comment06.xlsx";
  const std::vector<Note> before = VmlNotes(PartOf(in, kVmlPart));
  ASSERT_EQ(before.size(), 5u) << "comment06.xlsx has notes on A1 to A5";
  // Pins the starting anchor as well, so that a changed corpus file is noticed here and not as a
  // puzzling failure further down.
  ASSERT_EQ(before[2], (Note{"A3", "1, 15, 1, 10, 3, 15, 5, 4"}));

  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("Sheet1");
  ASSERT_NE(sheet, nullptr);
  // A2 to A5 go to A4 to A7; then row 5 (once A3) goes.
  ASSERT_EQ(sheet->InsertRows(1, 2), 1);
  // Index 4 is row 5, where the insert above has put the old A3. The old A4 and A5, by then on A6
  // and A7, close up to A5 and A6.
  ASSERT_EQ(sheet->DeleteRows(4, 1, 1), 1);
  const std::string out = dir.File("comment06.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));

  // The texts are all alike in this workbook, so only the refs can tell the comments apart.
  std::vector<std::string> refs;
  for (const auto& [text, ref] : CommentRefs(PartOf(out, kCommentsPart))) refs.push_back(ref);
  EXPECT_EQ(refs, (std::vector<std::string>{"A1", "A4", "A5", "A6"}));
  std::vector<std::string> noteCells;
  for (const Note& note : VmlNotes(PartOf(out, kVmlPart))) noteCells.push_back(note.ref);
  // Both parts must name the same cells in the same order; a note left behind in the drawing would
  // show up here.
  EXPECT_EQ(noteCells, refs);
  const std::map<std::string, std::string> read = OpenpyxlComments({out});
  ASSERT_EQ(read.count(out), 1u);
  EXPECT_EQ(read.at(out),
            "Sheet1!A1=Some text\nSheet1!A4=Some text\nSheet1!A5=Some text\nSheet1!A6=Some text\n");
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(SheetRowsComments, AnEditOnOneSheetLeavesTheOtherSheetsCommentsAlone) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string in = cf::test::SharedDir() + "/corpus/other/10_comments_hyperlinks_formulae.xlsx";
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("Sheet1");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->InsertColumns(0, 1), 1);
  const std::string out = dir.File("two-sheets.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const std::vector<std::string> differing = cf::test::DifferingParts(in, out);
  // These two parts carry Sheet2's comments. Their absence from the list of differing parts means
  // they were saved unchanged.
  for (const char* untouched : {"xl/comments2.xml", "xl/drawings/vmlDrawing2.vml"})
    EXPECT_EQ(std::count(differing.begin(), differing.end(), untouched), 0) << untouched;
  const std::map<std::string, std::string> read = OpenpyxlComments({out});
  ASSERT_EQ(read.count(out), 1u);
  EXPECT_EQ(read.at(out),
            "Sheet1!B1=Sheet1 comment\nSheet1!B2=Sheet1 comment2\nSheet2!A1=Sheet2 comment\n"
            "Sheet2!A2=Sheet2 comment2\n");
  std::vector<std::string> noteCells;
  for (const Note& note : VmlNotes(PartOf(out, kVmlPart))) noteCells.push_back(note.ref);
  EXPECT_EQ(noteCells, (std::vector<std::string>{"B1", "B2"}));
  // The file names a calculation chain it lacks; the copy adds no problem.
  std::string before, after;
  // The results of both runs are ignored on purpose, since the input already has a problem. What
  // counts is that the lists of problems are equal, each looked up by its own file's name.
  cf::test::OoxmlCheck({in}, true, &before);
  cf::test::OoxmlCheck({out}, true, &after);
  EXPECT_EQ(cf::test::CheckerProblems(after)["two-sheets.xlsx"],
            cf::test::CheckerProblems(before)["10_comments_hyperlinks_formulae.xlsx"])
      << after;
}

TEST(SheetRowsComments, CommentsOfAnOpenpyxlBookFollowColumnEdits) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("openpyxl.xlsx");
  // Sheet T has a comment on D5 too, the same cell as on S, so an edit that reached the wrong
  // sheet would move it.
  const std::string script =
      "import openpyxl,sys\nfrom openpyxl.comments import Comment\nwb=openpyxl.Workbook()\nws=wb.active\n"
      "ws.title='S'\nfor ref in ('B3','D5','F5'):\n  ws[ref]=ref\n  ws[ref].comment=Comment('on '+ref,'me')\n"
      "t=wb.create_sheet('T')\nt['D5'].comment=Comment('other','me')\nwb.save(sys.argv[1])\n";
  std::string output;
  ASSERT_EQ(cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " -c " + cf::test::Quote(script) + " " +
                                     cf::test::Quote(in),
                                 &output),
            0)
      << output;
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->InsertColumns(2, 1), 1);     // D5 and F5 go to E5 and G5
  ASSERT_EQ(sheet->DeleteColumns(6, 1, 1), 1);  // G5's comment goes
  ASSERT_EQ(sheet->DeleteColumns(0, 1, 1), 1);  // B3 and E5 come back to A3 and D5
  const std::string out = dir.File("edited.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const std::map<std::string, std::string> read = OpenpyxlComments({out});
  ASSERT_EQ(read.count(out), 1u);
  // D5's comment went to E5 and back, so it alone would not show that the edits worked; the move
  // of B3 to A3 and the loss of F5's comment do.
  EXPECT_EQ(read.at(out), "S!A3=on B3\nS!D5=on D5\nT!D5=other\n");
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

}  // namespace
