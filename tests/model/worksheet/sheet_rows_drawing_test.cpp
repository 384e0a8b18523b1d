// Drawing objects follow rows and columns inserted and deleted on their
// sheet: a fixture sheet with a picture in a two-cell anchor, a shape, a
// picture that moves without sizing, one that stays put, a one-cell and an
// absolute anchor, a group and a control in alternate content, edited above,
// inside, below and across them. The saved markers and the drawing's records
// say where each object went; untouched drawings come back byte-identical;
// every saved copy passes the checker and openpyxl, and LibreOffice prints
// the pictures where they moved. A chart of the corpus moves the same way.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "model/drawing/drawing_part.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::RelXml;

// from col, colOff, row, rowOff, then the same of "to" (-1 without one).
using Corners = std::array<int, 8>;
using Placement = std::map<std::string, Corners>;

// Both limits are 0-based: row 1048576 and column XFD. Markers pushed beyond them are expected to
// stop there.
constexpr int kLastRow = 1048575;
constexpr int kLastCol = 16383;

// `at` picks the half of the corners to write: 0 for "from", 4 for "to". The element order col,
// colOff, row, rowOff is fixed by the drawing schema and matches the order in Corners.
std::string Marker(const char* name, const Corners& c, int at) {
  return std::string("<xdr:") + name + "><xdr:col>" + std::to_string(c[at]) + "</xdr:col><xdr:colOff>" +
         std::to_string(c[at + 1]) + "</xdr:colOff><xdr:row>" + std::to_string(c[at + 2]) +
         "</xdr:row><xdr:rowOff>" + std::to_string(c[at + 3]) + "</xdr:rowOff></xdr:" + name + ">";
}

// An empty editAs leaves the attribute out, which the format reads as "twoCell": the object then
// moves and sizes with its cells. The fixture has both spellings, and the cases expect the same
// behaviour from each.
std::string TwoCell(const std::string& editAs, const Corners& c, const std::string& object) {
  return "<xdr:twoCellAnchor" + (editAs.empty() ? "" : " editAs=\"" + editAs + "\"") + ">" + Marker("from", c, 0) +
         Marker("to", c, 4) + object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// `rid` must be one of the image relationships in FixtureParts. The size in the transform is the
// same for every picture; where it stands comes from the anchor around it.
std::string Picture(int id, const std::string& name, const std::string& rid) {
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + rid +
         "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"1428750\" cy=\"762000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
         "</xdr:spPr></xdr:pic>";
}

std::string Shape(int id, const std::string& name) {
  return "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/>"
         "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>";
}

// Where the fixture's objects stand before any edit.
const Placement& Initial() {
  // Keyed by object name, so names must be unique in the drawing. "Pinned" is absent because an
  // absolute anchor has no cell markers, and the group's members because they have no anchor of
  // their own. Picture covers B4 to C8, with its last corner 50 units into row 8.
  static const Placement placement = {
      {"Picture", {1, 100, 3, 200, 3, 0, 7, 50}},       // two-cell, no editAs
      {"Shape", {1, 0, 10, 0, 3, 0, 12, 0}},            // editAs twoCell
      {"Mover", {5, 0, 3, 300, 6, 0, 5, 0}},            // editAs oneCell
      {"Fixed", {5, 0, 10, 0, 6, 0, 12, 0}},            // editAs absolute
      {"Note", {8, 0, 4, 0, -1, -1, -1, -1}},           // one-cell anchor
      {"Group", {10, 0, 2, 0, 12, 0, 6, 0}},            // group of a shape and a connector
      {"Check", {0, 0, 20, 0, 2, 0, 22, 0}},            // alternate content, editAs oneCell
      {"Check fallback", {0, 0, 20, 0, 2, 0, 22, 0}},
  };
  return placement;
}

// Used twice: to write the fixture and to find the same text in the saved part. The closing tag is
// left out because the object follows inside the element.
constexpr char kAbsolute[] = "<xdr:absoluteAnchor><xdr:pos x=\"3810000\" y=\"190500\"/>"
                             "<xdr:ext cx=\"100\" cy=\"100\"/>";

std::string FixtureDrawing() {
  const Placement& at = Initial();
  // The connector sits inside the group, so that the records can be checked for a member that is
  // not a plain shape.
  const std::string connector =
      "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"11\" name=\"Link\"/><xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>"
      "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm><a:prstGeom prst=\"line\">"
      "<a:avLst/></a:prstGeom></xdr:spPr></xdr:cxnSp>";
  // The group's own name element stands before its members, which ReadPlacement needs in order to
  // list the anchor under "Group" and not under "Member".
  const std::string group =
      "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"9\" name=\"Group\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>"
      "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"100\" "
      "cy=\"100\"/></a:xfrm></xdr:grpSpPr>" +
      Shape(10, "Member") + connector + "</xdr:grpSp>";
  const Corners& note = at.at("Note");
  // The alternate content holds a complete anchor in the choice and another in the fallback. They
  // start at the same cells and every case expects the same move for both, so a program reading
  // either branch finds the object in the same place.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr xmlns:xdr=\""
                     "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\""
                     "http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"") +
         cf::test::kRelNs +
         "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" +
         TwoCell("", at.at("Picture"), Picture(2, "Picture", "rId1")) +
         TwoCell("twoCell", at.at("Shape"), Shape(3, "Shape")) +
         TwoCell("oneCell", at.at("Mover"), Picture(4, "Mover", "rId2")) +
         TwoCell("absolute", at.at("Fixed"), Picture(5, "Fixed", "rId3")) + "<xdr:oneCellAnchor>" +
         Marker("from", note, 0) + "<xdr:ext cx=\"100\" cy=\"100\"/>" + Shape(6, "Note") +
         "<xdr:clientData/></xdr:oneCellAnchor>" + kAbsolute + Shape(7, "Pinned") +
         "<xdr:clientData/></xdr:absoluteAnchor>" + TwoCell("", at.at("Group"), group) +
         "<mc:AlternateContent><mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
         "Requires=\"a14\">" +
         TwoCell("oneCell", at.at("Check"), Shape(12, "Check")) + "</mc:Choice><mc:Fallback>" +
         TwoCell("oneCell", at.at("Check fallback"), Shape(13, "Check fallback")) +
         "</mc:Fallback></mc:AlternateContent></xdr:wsDr>";
}

// Rows 15 points high, every column as wide, a cell at A1 and margins of
// half an inch, so that a printed page shows where the pictures are.
std::string FixtureSheet() {
  // The drawing's id rId1 must match the sheet relationship in FixtureParts. Equal rows and
  // columns let the print test work out distances by counting cells.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
         cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
         "\"><sheetFormatPr defaultRowHeight=\"15\" customHeight=\"1\"/><cols><col min=\"1\" max=\"30\" "
         "width=\"10.140625\" customWidth=\"1\"/></cols><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
         "<t>x</t></is></c></row><row r=\"6\"><c r=\"B6\"><v>6</v></c></row></sheetData><pageMargins left=\"0.5\" "
         "right=\"0.5\" top=\"0.5\" bottom=\"0.5\" header=\"0\" footer=\"0\"/><drawing r:id=\"rId1\"/></worksheet>";
}

// Red belongs to Picture, green to Mover and blue to Fixed, through rId1 to rId3. The print test
// finds the pictures on the page by these colours.
cf::test::PartList FixtureParts() {
  return {{"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))},
          {"xl/drawings/drawing1.xml", FixtureDrawing()},
          {"xl/drawings/_rels/drawing1.xml.rels",
           RelsXml(RelXml("rId1", "image", "../media/image1.png") + RelXml("rId2", "image", "../media/image2.png") +
                   RelXml("rId3", "image", "../media/image3.png"))},
          {"xl/media/image1.png", cf::test::SolidPng(16, 16, 255, 0, 0)},
          {"xl/media/image2.png", cf::test::SolidPng(16, 16, 0, 255, 0)},
          {"xl/media/image3.png", cf::test::SolidPng(16, 16, 0, 0, 255)}};
}

// Tells a missing element from a 0. A one-cell anchor has no "to", and pugixml finds no children
// in the empty node it returns, so all four of its numbers come out as -1, as Initial() has them
// for "Note".
int Number(const pugi::xml_node& marker, const char* name) {
  const pugi::xml_node child = marker.child(name);
  return child ? child.text().as_int() : -1;
}

// The corners of every anchored object of a drawing part, by the name of
// its first object (a group by its own name).
Placement ReadPlacement(const std::string& xml) {
  Placement out;
  pugi::xml_document doc;
  // Text that does not parse gives an empty map; the callers look names up with count or compare
  // with a filled map, so this cannot pass unnoticed.
  if (!doc.load_string(xml.c_str())) return out;
  // The search goes to any depth, so it also reaches the anchors inside the alternate content.
  // pugixml compares the prefixed name as written, so a drawing using another prefix than xdr
  // would give nothing.
  for (const pugi::xpath_node& hit : doc.select_nodes("//xdr:twoCellAnchor | //xdr:oneCellAnchor")) {
    const pugi::xml_node anchor = hit.node();
    // The first match in document order, which for a group is the group itself.
    const pugi::xml_node name = anchor.select_node(".//xdr:cNvPr").node();
    const pugi::xml_node from = anchor.child("xdr:from"), to = anchor.child("xdr:to");
    out[name.attribute("name").value()] = {Number(from, "xdr:col"), Number(from, "xdr:colOff"),
                                           Number(from, "xdr:row"), Number(from, "xdr:rowOff"),
                                           Number(to, "xdr:col"),   Number(to, "xdr:colOff"),
                                           Number(to, "xdr:row"),   Number(to, "xdr:rowOff")};
  }
  return out;
}

// The records of the sheet's drawing, as the read side sees them; a group's
// members stand at their group's anchor.
Placement RecordPlacement(CXlsxSheetData& sheet) {
  Placement out;
  const CXlsxDrawing* drawing = sheet.GetDrawing();
  // The null check makes a sheet without a drawing give an empty map. Records with the same name
  // would overwrite each other, so the callers rely on unique names.
  for (int i = 0; drawing && i < drawing->GetShapeCount(); ++i) {
    const ShapeRecord* r = drawing->GetShape(i);
    // Puts the record's fields into the order of Corners, so that it compares directly with what
    // ReadPlacement took from the file.
    out[cf::test::Narrow(r->name)] = {r->from.col, r->from.colOffset, r->from.row, r->from.rowOffset,
                                      r->to.col,   r->to.colOffset,   r->to.row,   r->to.rowOffset};
  }
  return out;
}

// Turns corners into text so that a failed check can be read: Picture's start gives "1,100,3,200 :
// 3,0,7,50", with the colon between the two corners.
std::string Text(const Corners& c) {
  std::string out;
  for (size_t i = 0; i < c.size(); ++i) out += (i == 4 ? " : " : i ? "," : "") + std::to_string(c[i]);
  return out;
}

// One edit on a freshly opened fixture. An empty `moved` also demands that the drawing part comes
// back byte-identical.
struct Case {
  const char* name;
  // Gives back the edit call's result, which the test requires to be 1.
  std::function<int(CXlsxSheetData&)> edit;
  Placement moved;  // the objects that move, where to; every other one stays
};

// Starts are 0-based. The tables follow three rules: a corner at or behind an insert shifts by the
// count; a corner in a deleted band goes to the band's start with offset 0; an object with editAs
// oneCell follows its "from" corner and keeps its span. Nothing is ever removed, unlike comments
// on deleted cells.
const std::vector<Case>& Cases() {
  // In rows-deleted-across, rows 4 to 6 go: Picture's end at row 7 lies behind them and becomes 4
  // with its offset 50 kept, while Mover starts at row 3 and keeps its end at 5 although that row
  // is deleted. In rows-deleted-around, rows 2 to 7 go: Mover's start drops from 3 to 2, and its
  // span of two rows puts the end at 4.
  static const std::vector<Case> cases = {
      {"rows-above", [](CXlsxSheetData& s) { return s.InsertRows(0, 2); },
       {{"Picture", {1, 100, 5, 200, 3, 0, 9, 50}},
        {"Shape", {1, 0, 12, 0, 3, 0, 14, 0}},
        {"Mover", {5, 0, 5, 300, 6, 0, 7, 0}},
        {"Note", {8, 0, 6, 0, -1, -1, -1, -1}},
        {"Group", {10, 0, 4, 0, 12, 0, 8, 0}},
        {"Check", {0, 0, 22, 0, 2, 0, 24, 0}},
        {"Check fallback", {0, 0, 22, 0, 2, 0, 24, 0}}}},
      // Inside a two-cell object it grows; a one-cell one keeps its size.
      {"rows-inside", [](CXlsxSheetData& s) { return s.InsertRows(5, 2); },
       {{"Picture", {1, 100, 3, 200, 3, 0, 9, 50}},
        {"Shape", {1, 0, 12, 0, 3, 0, 14, 0}},
        {"Group", {10, 0, 2, 0, 12, 0, 8, 0}},
        {"Check", {0, 0, 22, 0, 2, 0, 24, 0}},
        {"Check fallback", {0, 0, 22, 0, 2, 0, 24, 0}}}},
      {"rows-below", [](CXlsxSheetData& s) { return s.InsertRows(30, 3); }, {}},
      // Rows 5 to 7 go: corners in them move to the band's start.
      {"rows-deleted-across", [](CXlsxSheetData& s) { return s.DeleteRows(4, 3, 1); },
       {{"Picture", {1, 100, 3, 200, 3, 0, 4, 50}},
        {"Shape", {1, 0, 7, 0, 3, 0, 9, 0}},
        {"Group", {10, 0, 2, 0, 12, 0, 4, 0}},
        {"Check", {0, 0, 17, 0, 2, 0, 19, 0}},
        {"Check fallback", {0, 0, 17, 0, 2, 0, 19, 0}}}},
      // Rows 3 to 8 go: what lay wholly inside is kept, no height left.
      {"rows-deleted-around", [](CXlsxSheetData& s) { return s.DeleteRows(2, 6, 1); },
       {{"Picture", {1, 100, 2, 0, 3, 0, 2, 0}},
        {"Shape", {1, 0, 4, 0, 3, 0, 6, 0}},
        {"Mover", {5, 0, 2, 0, 6, 0, 4, 0}},
        {"Note", {8, 0, 2, 0, -1, -1, -1, -1}},
        {"Group", {10, 0, 2, 0, 12, 0, 2, 0}},
        {"Check", {0, 0, 14, 0, 2, 0, 16, 0}},
        {"Check fallback", {0, 0, 14, 0, 2, 0, 16, 0}}}},
      {"rows-emptied", [](CXlsxSheetData& s) { return s.DeleteRows(3, 3, 0); }, {}},
      {"rows-to-the-end", [](CXlsxSheetData& s) { return s.InsertRows(5, kLastRow + 1 - 5); },
       {{"Picture", {1, 100, 3, 200, 3, 0, kLastRow, 50}},
        {"Shape", {1, 0, kLastRow, 0, 3, 0, kLastRow, 0}},
        {"Group", {10, 0, 2, 0, 12, 0, kLastRow, 0}},
        {"Check", {0, 0, kLastRow, 0, 2, 0, kLastRow, 0}},
        {"Check fallback", {0, 0, kLastRow, 0, 2, 0, kLastRow, 0}}}},
      {"columns-left", [](CXlsxSheetData& s) { return s.InsertColumns(0, 1); },
       {{"Picture", {2, 100, 3, 200, 4, 0, 7, 50}},
        {"Shape", {2, 0, 10, 0, 4, 0, 12, 0}},
        {"Mover", {6, 0, 3, 300, 7, 0, 5, 0}},
        {"Note", {9, 0, 4, 0, -1, -1, -1, -1}},
        {"Group", {11, 0, 2, 0, 13, 0, 6, 0}},
        {"Check", {1, 0, 20, 0, 3, 0, 22, 0}},
        {"Check fallback", {1, 0, 20, 0, 3, 0, 22, 0}}}},
      {"columns-inside", [](CXlsxSheetData& s) { return s.InsertColumns(2, 2); },
       {{"Picture", {1, 100, 3, 200, 5, 0, 7, 50}},
        {"Shape", {1, 0, 10, 0, 5, 0, 12, 0}},
        {"Mover", {7, 0, 3, 300, 8, 0, 5, 0}},
        {"Note", {10, 0, 4, 0, -1, -1, -1, -1}},
        {"Group", {12, 0, 2, 0, 14, 0, 6, 0}}}},
      {"columns-deleted", [](CXlsxSheetData& s) { return s.DeleteColumns(1, 2, 1); },
       {{"Picture", {1, 0, 3, 200, 1, 0, 7, 50}},
        {"Shape", {1, 0, 10, 0, 1, 0, 12, 0}},
        {"Mover", {3, 0, 3, 300, 4, 0, 5, 0}},
        {"Note", {6, 0, 4, 0, -1, -1, -1, -1}},
        {"Group", {8, 0, 2, 0, 10, 0, 6, 0}}}},
      {"columns-to-the-end", [](CXlsxSheetData& s) { return s.InsertColumns(4, kLastCol + 1 - 4); },
       {{"Mover", {kLastCol, 0, 3, 300, kLastCol, 0, 5, 0}},
        {"Note", {kLastCol, 0, 4, 0, -1, -1, -1, -1}},
        {"Group", {kLastCol, 0, 2, 0, kLastCol, 0, 6, 0}}}},
  };
  return cases;
}

// Objects a case does not name keep their first place in the result, so the test also catches one
// that moved when it should not.
Placement Expected(const Case& c) {
  Placement expected = Initial();
  for (const auto& [name, corners] : c.moved) expected[name] = corners;
  return expected;
}

TEST(SheetRowsDrawing, ObjectsFollowEveryEditAsASpreadsheetProgramMovesThem) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", FixtureSheet()}}, FixtureParts()));
  const std::string drawingIn = PartOf(in, "xl/drawings/drawing1.xml");
  // Proves writer and reader agree before any edit, so later differences come from the edit and
  // the save.
  ASSERT_EQ(ReadPlacement(drawingIn), Initial()) << "the fixture's drawing reads back as written";

  std::vector<std::string> saved;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A fresh book for each case keeps the edits from adding up.
    OpenedBook opened;
    ASSERT_TRUE(opened.Open(in));
    CXlsxSheetData* sheet = opened.Sheet("S");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->GetDrawing(), nullptr);
    ASSERT_EQ(c.edit(*sheet), 1);

    const Placement expected = Expected(c);
    // The records move with their anchors; a group's members with it.
    const Placement records = RecordPlacement(*sheet);
    // The records are checked before saving, so an error in the model shows apart from one in
    // writing the part. The two objects in alternate content are not asked for here; only the
    // saved part is checked for them.
    for (const char* name : {"Picture", "Shape", "Mover", "Fixed", "Note", "Group", "Member", "Link"}) {
      // Member and Link are compared with the group's corners, since that is the anchor they stand
      // at.
      const std::string anchor = std::string(name) == "Member" || std::string(name) == "Link" ? "Group" : name;
      ASSERT_TRUE(records.count(name)) << name;
      EXPECT_EQ(Text(records.at(name)), Text(expected.at(anchor))) << "record of " << name;
    }

    const std::string out = dir.File(std::string(c.name) + ".xlsx");
    ASSERT_TRUE(opened.SaveTo(out));
    saved.push_back(out);
    const std::string drawingOut = PartOf(out, "xl/drawings/drawing1.xml");
    const Placement placed = ReadPlacement(drawingOut);
    // Walks the expected names, so a lost object fails here by name.
    for (const auto& [name, corners] : expected) {
      ASSERT_TRUE(placed.count(name)) << name;
      EXPECT_EQ(Text(placed.at(name)), Text(corners)) << name;
    }
    // The element has to survive with its exact text, in copies whose drawing was rewritten as
    // well as in untouched ones.
    EXPECT_NE(drawingOut.find(kAbsolute), std::string::npos) << "the absolute anchor stays where it was";
    // Nothing moved: the part is not written again.
    if (c.moved.empty()) {
      EXPECT_EQ(drawingOut, drawingIn);
    }
  }

  std::string output;
  // One run of the checker over all copies, after the loop; a failed ASSERT in the loop ends the
  // test before this point.
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, true, &output)) << output;
}

TEST(SheetRowsDrawing, AnObjectAddedSinceOpeningMovesToo) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx"), png = dir.File("dot.png");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", FixtureSheet()}}, FixtureParts()));
  {
    // The inner block closes the stream, so the picture's bytes are on disk before the book is
    // given the path.
    std::ofstream file(png, std::ios::binary);
    file << cf::test::SolidPng(4, 4, 255, 0, 255);
  }
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ShapeRecord record;
  record.kind = kShapeKindPicture;
  record.path = cf::U16(png);
  record.presetShape = ParsePresetShape(u"rect");
  // The order is column, column offset, row, row offset, as in Corners. The picture starts in row
  // index 4 and ends in 6, so the insert at 5 below falls inside it.
  record.from = AnchorPoint{2, 0, 4, 10};
  record.to = AnchorPoint{3, 0, 6, 20};
  ASSERT_EQ(sheet->AddDrawingObject(&record), 1);
  const CXlsxDrawing* drawing = sheet->GetDrawing();
  ASSERT_NE(drawing, nullptr);
  // Takes the new object to be the last record of the drawing.
  const int added = drawing->GetShapeCount() - 1;
  ASSERT_GE(added, 0);
  // The record was added without a name, so the one it received is read back and used as the key
  // in both lookups.
  const std::string name = cf::test::Narrow(drawing->GetShape(added)->name);

  // New pictures move without sizing.
  ASSERT_EQ(sheet->InsertRows(5, 3), 1);
  ASSERT_EQ(sheet->InsertColumns(0, 1), 1);
  // Rows 4 and 6 stay, because the insert at 5 comes after the start and the size is kept; an
  // object that sizes with its cells would end at 9. The column inserted at 0 moves both corners,
  // from 2 to 3 and from 3 to 4.
  const Corners expected = {3, 0, 4, 10, 4, 0, 6, 20};
  EXPECT_EQ(Text(RecordPlacement(*sheet).at(name)), Text(expected));
  const std::string out = dir.File("added.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const Placement placed = ReadPlacement(PartOf(out, "xl/drawings/drawing1.xml"));
  ASSERT_EQ(placed.count(name), 1u);
  EXPECT_EQ(Text(placed.at(name)), Text(expected));
}

TEST(SheetRowsDrawing, LibreOfficePrintsThePicturesWhereTheyMoved) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", FixtureSheet()}}, FixtureParts()));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  // Two rows above everything, one column in front of the red picture's
  // far corner: it grows a column and moves down with the green one,
  // which keeps its size; the blue one stays.
  ASSERT_EQ(sheet->InsertRows(0, 2), 1);
  // Index 2 lies between the red picture's columns 1 and 3, so only its end moves, to 4. Green
  // starts at column 5 and goes to 6 as a whole.
  ASSERT_EQ(sheet->InsertColumns(2, 1), 1);
  const std::string out = dir.File("moved.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));

  std::string output;
  cf::test::RenderedPage page;
  CF_REQUIRE_CONVERTED(cf::test::RenderFirstPage(out, dir, page, &output), output);
  // Each box is left, top, right, bottom with both ends included, hence the + 1 wherever a width
  // or height is taken. A colour that is not on the page shows as a negative number, which the
  // next three lines rule out.
  const std::array<int, 4> red = page.BoxOf(255, 0, 0), green = page.BoxOf(0, 255, 0), blue = page.BoxOf(0, 0, 255);
  ASSERT_GE(red[0], 0) << "no red picture on the page";
  ASSERT_GE(green[0], 0) << "no green picture on the page";
  ASSERT_GE(blue[0], 0) << "no blue picture on the page";
  // At 72 dpi a row is 15 points. Red now covers B6:D9, green G6:G7 and
  // blue F11:F12 as before.
  const double row = 15.0, column = (red[2] - red[0] + 1) / 3.0;
  // Red started in row index 3 and green too, so after two inserted rows both tops lie in row 6,
  // only a fraction of a point apart.
  EXPECT_NEAR(green[1], red[1], 2);
  // Row indexes 5 to 9 make four rows, 60 points, with a tenth allowed for rounding on the page.
  // Without the move of its lower corner the picture would be cut to two rows.
  EXPECT_NEAR(red[3] - red[1] + 1, 4 * row, 0.1 * 4 * row);
  EXPECT_NEAR(green[3] - green[1] + 1, 2 * row, 0.1 * 2 * row);
  // Blue stays at row index 10 while red now starts at 5, which leaves five rows or 75 points
  // between their tops. Had blue moved along, it would be seven.
  EXPECT_NEAR(blue[1] - red[1], 5 * row, 0.1 * 5 * row);
  // Green now starts at column 6 and blue still at 5, one column apart. The column's width comes
  // from red's own three columns, so the check does not depend on how the page converts widths.
  EXPECT_NEAR(green[0] - blue[0], column, 0.2 * column);
  EXPECT_NEAR(green[2] - green[0] + 1, column, 0.2 * column);
}

TEST(SheetRowsDrawing, ACorpusChartFollowsRowsAndColumns) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string in = cf::test::SharedDir() + "/corpus/excel/chart_line03.xlsx";
  const Placement before = ReadPlacement(PartOf(in, "xl/drawings/drawing1.xml"));
  ASSERT_EQ(before.count("Chart 1"), 1u) << "chart_line03.xlsx holds its chart frame";
  // Fixes the starting corners, including the offsets of the far corner, because the expected
  // result below is worked out from them.
  ASSERT_EQ(Text(before.at("Chart 1")), Text({4, 0, 8, 0, 11, 304800, 22, 76200}));

  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("Sheet1");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->InsertRows(0, 3), 1);
  ASSERT_EQ(sheet->InsertColumns(0, 2), 1);
  ASSERT_EQ(sheet->DeleteRows(12, 2, 1), 1);  // inside the frame: it shrinks
  // Columns 4 and 11 go up by two. Rows 8 and 22 become 11 and 25; deleting indexes 12 and 13 then
  // lies after the start and before the end, so only the end drops, to 23. No corner was in the
  // deleted band, so the offsets stay.
  const Corners expected = {6, 0, 11, 0, 13, 304800, 23, 76200};
  const Placement records = RecordPlacement(*sheet);
  ASSERT_EQ(records.count("Chart 1"), 1u);
  // Checks the chart's record in the open book first; the saved part is compared with the same
  // corners below.
  EXPECT_EQ(Text(records.at("Chart 1")), Text(expected));

  const std::string out = dir.File("chart.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const Placement after = ReadPlacement(PartOf(out, "xl/drawings/drawing1.xml"));
  ASSERT_EQ(after.count("Chart 1"), 1u);
  EXPECT_EQ(Text(after.at("Chart 1")), Text(expected));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

}  // namespace
