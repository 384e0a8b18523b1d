// Pictures, shapes, lines and text boxes added through the sheet: corpus
// sheets with and without a drawing, saved and read back by the checker,
// openpyxl and LibreOffice; every refusal leaves the book as it was; the
// rewrite fixture keeps all it holds; a rendered page shows the pictures
// at their anchors; text written into text boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "model/drawing/drawing_part.h"
#include "model/drawing/text_body_elements.h"
#include "model/workbook/content_types.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/part_names.h"
#include "platform/image/image.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::U16;
using cf::U8;
using cf::drawingtest::Placed;
using cf::test::OpenedBook;
using cf::test::PartOf;
using cf::test::SolidPng;
using Error = CXlsxSheetData::DrawingAddError;

// Binary mode keeps the picture bytes exactly as given. A path that cannot be opened leaves the
// stream failed, so the answer is false; an empty string still creates the file, which the refusal
// test needs for its empty picture.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The book opened and saved again with no edit: what a refused add must leave.
bool SaveUntouched(const std::string& in, const std::string& out) {
  // The result goes through the same open and save as a book under test. Comparing with this copy
  // instead of the input leaves out whatever a plain save changes by itself.
  OpenedBook untouched;
  return untouched.Open(in) && untouched.SaveTo(out);
}

// Placed fills in the kind, geometry and anchor first, then the file path is set. The caller's own
// record is returned, so its address can be passed straight to AddDrawingObject; the record has to
// live until that call ends.
ShapeRecord& Picture(ShapeRecord& r, const std::string& file, int32_t row) {
  Placed(r, kShapeKindPicture, u"rect", row);
  r.path = U16(file);
  return r;
}

// The shapes, lines and text boxes every add test puts on a sheet.
std::vector<std::unique_ptr<ShapeRecord>> SeveralShapes(int32_t row) {
  // The records are held by pointer because add hands out references to them: when a later
  // push_back makes the vector grow, the pointers move but the records stay where they are.
  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  const auto add = [&](const char16_t* preset) -> ShapeRecord& {
    shapes.push_back(std::make_unique<ShapeRecord>());
    // The row is raised before it is used, so consecutive shapes stand four rows apart and the
    // first one four rows below the argument. With 48 passed in, the six shapes start at rows 52,
    // 56, 60, 64, 68 and 72.
    return Placed(*shapes.back(), kShapeKindShape, preset, row += 4);
  };
  ShapeRecord& rect = add(u"roundRect");
  rect.noFill = 0;
  rect.fill.rgb = u"FFCC00";
  ShapeRecord& ellipse = add(u"ellipse");
  ellipse.noFill = 0;
  ellipse.fill.schemeColor = ParseSchemeColor(u"accent1");
  ShapeRecord& line = add(u"line");
  line.line.width = 19050;
  line.line.dash = u"dash";
  line.line.tailType = u"triangle";
  ShapeRecord& connector = add(u"straightConnector1");
  connector.line.compound = ParseCompoundLine(u"dbl");
  connector.flipV = 1;
  ShapeRecord& box = add(u"rect");
  box.isTextBox = 1;
  box.textBody.defaultRun.text = u"請求書 No.1\nsecond line";
  box.textBody.defaultRun.bold = 1;
  box.textBody.defaultRun.color.rgb = u"FF0000";
  // This record's text carries U+0001 and a lone high surrogate, U+D800. The corpus test expects
  // the first to vanish and the second to arrive as U+FFFD, so the saved text reads as the three
  // characters followed by the replacement character.
  ShapeRecord& callout = add(u"wedgeRectCallout");
  callout.isTextBox = 1;
  callout.textBody.vertical = ParseTextVertical(u"eaVert");
  // Characters XML cannot hold are dropped from the host's text.
  callout.textBody.defaultRun.text = std::u16string(u"縦\x01書き\xD800");
  return shapes;
}

// A two-cell anchor from A1 to C5 around one drawing object.
std::string Anchor(const std::string& object) {
  // The markers are zero-based: column 2 and row 4 with zero offsets mean the top left corner of
  // C5, so the object covers A1:B4. The text binds no prefixes itself and has to be spliced into a
  // root that declares xdr, and whatever else the object uses.
  return "<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
         "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff>"
         "<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" +
         object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// The "cNvPr" ids of a drawing part, wherever they stand.
std::vector<int> AllIds(const std::string& drawingXml) {
  std::vector<int> ids;
  // The pattern wants id as the first attribute, directly after the element name. Since it scans
  // plain text, ids inside groups and inside fallback content are found as well. The regex is a
  // named static because the iterators keep a pointer to it and cannot work on a temporary.
  static const std::regex id("<xdr:cNvPr id=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(drawingXml.begin(), drawingXml.end(), id); it != std::sregex_iterator(); ++it)
    ids.push_back(std::stoi((*it)[1]));
  return ids;
}

// One picture of each type the sheet takes, as files the host names: the
// corpus media of that type (a bitmap among them) and the TIFF fixture.
struct PictureFiles {
  // What is written to disk and what the saved package should hold are kept apart, since they can
  // differ: photo.jpg is to be stored as .jpeg, and scan.bmp as .png with the PNG content type.
  struct File {
    std::string path;
    std::string bytes;
    std::u16string storedExtension;
    std::u16string contentType;
  };
  std::vector<File> files;

  // Files are appended in a fixed order, six from the corpus and then the TIFF. The corpus test
  // relies on this order to match each file with its anchor. On false the list may be partly
  // filled, so a caller must stop there.
  bool Make(const cf::test::ScratchDir& dir) {
    const std::string corpus = cf::test::SharedDir() + "/corpus/excel/";
    const struct {
      const char* workbook;
      const char* part;
      const char* file;
      const char16_t* stored;
      const char16_t* type;
    } sources[] = {
        {"embed_image05.xlsx", "xl/media/image1.png", "logo.PNG", u".png", u"image/png"},
        {"header_image11.xlsx", "xl/media/image1.jpeg", "photo.jpg", u".jpeg", u"image/jpeg"},
        {"image56.xlsx", "xl/media/image1.gif", "anim.gif", u".gif", u"image/gif"},
        {"image37.xlsx", "xl/media/image1.wmf", "clip.wmf", u".wmf", u"image/x-wmf"},
        {"image43.xlsx", "xl/media/image1.emf", "clip.emf", u".emf", u"image/x-emf"},
        {"image04.xlsx", "xl/media/image1.bmp", "scan.bmp", u".png", u"image/png"},
    };
    for (const auto& s : sources) {
      const std::string bytes = PartOf(corpus + s.workbook, s.part);
      // PartOf answers with the text "<missing>" when it finds no such part. Without this check
      // that text would be written out as a picture, and the failure would show up later as a
      // refused add instead of naming the corpus book.
      if (bytes == "<missing>" || bytes.empty()) {
        ADD_FAILURE() << s.workbook << " has no " << s.part;
        return false;
      }
      // The entry is stored first so that the write can take its path from back(). The names use
      // mixed and short extensions, such as logo.PNG and photo.jpg, to show that the stored
      // extension does not simply copy the file's.
      files.push_back({dir.File(s.file), bytes, s.stored, s.type});
      if (!WriteBytes(files.back().path, bytes)) return false;
    }
    const std::string tiff = cf::drawingtest::DrawingFixture("picture.tiff");
    if (tiff.empty()) return false;
    files.push_back({dir.File("scan.tiff"), tiff, u".tiff", u"image/tiff"});
    return WriteBytes(files.back().path, tiff);
  }
};

// The names of the media parts a drawing's relationships name, by Id.
std::map<std::string, std::string> ImageTargets(const std::string& relsXml) {
  // An unparsable text gives an empty map, and so does the "<missing>" that PartOf returns,
  // because its tag is never closed. The caller then sees that the embed Id is not in the map.
  std::map<std::string, std::string> targets;
  pugi::xml_document doc;
  if (!doc.load_string(relsXml.c_str())) return targets;
  // The relationship type is not looked at, so charts and other targets are in the map too. This
  // does no harm to a lookup by Id, as Ids are unique within one relationships part.
  for (pugi::xml_node r : doc.child("Relationships").children("Relationship"))
    targets[r.attribute("Id").value()] = r.attribute("Target").value();
  return targets;
}

// A book whose one sheet S has the drawing `drawing` with the relationships
// of the rewrite fixture (a corpus chart and a picture).
bool WriteRewriteBook(const std::string& path, const std::string& drawing) {
  // The fixture's relationships name a chart and a picture, so both parts have to be in the
  // package for it to be complete. The picture is stored as xl/media/image1.png, while the fixture
  // spells its target ../MEDIA/Image1.PNG; the two differ in case on purpose of the later checks
  // on that spelling.
  const std::string rels = cf::drawingtest::DrawingFixture("rewrite.xml.rels");
  const std::string chart = PartOf(cf::test::SharedDir() + "/corpus/excel/chart_bar18.xlsx", "xl/charts/chart1.xml");
  if (rels.empty() || chart == "<missing>") return false;
  return cf::test::WriteBook(path, {{"S", cf::test::WorksheetXml("", "<drawing r:id=\"rId1\"/>")}},
                             {{"xl/worksheets/_rels/sheet1.xml.rels",
                               cf::test::RelsXml(cf::test::RelXml("rId1", "drawing", "../drawings/drawing1.xml"))},
                              {"xl/drawings/drawing1.xml", drawing},
                              {"xl/drawings/_rels/drawing1.xml.rels", rels},
                              {"xl/charts/chart1.xml", chart},
                              {"xl/media/image1.png", SolidPng(8, 8, 0, 0, 0)}});
}

}  // namespace

// The work runs in three passes: add to each corpus sheet and save, put all the saved books
// through the checker and LibreOffice, then open each saved package and follow every new picture
// from its anchor to its media part. The cases carry what the first pass learned over to the last.
TEST(SheetDrawing, PicturesOfEveryTypeAndShapesOnCorpusSheetsWithAndWithoutADrawing) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  PictureFiles pictures;
  ASSERT_TRUE(pictures.Make(dir));
  const std::string corpus = cf::test::SharedDir() + "/corpus/";
  struct Case {
    const char* workbook;
    std::string out;
    int anchorsBefore;
    std::string drawingName;
  };
  // The 0 and the empty name are only starting values. The loop below fills in the real anchor
  // count and drawing name, which is why it takes each case by non-const reference.
  std::vector<Case> cases = {{"excel/array_formula04.xlsx", dir.File("without.xlsx"), 0, ""},
                             {"excel/image04.xlsx", dir.File("with.xlsx"), 0, ""},
                             {"excel/textbox19.xlsx", dir.File("textbox.xlsx"), 0, ""}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.workbook);
    OpenedBook opened;
    ASSERT_TRUE(opened.Open(corpus + c.workbook));
    CXlsxSheetData* sheet = opened.book.GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    // This has to be read before the first add, because the add itself creates a missing drawing
    // and the two situations could no longer be told apart.
    const bool hadDrawing = sheet->GetDrawing() != nullptr;
    c.anchorsBefore = hadDrawing ? sheet->GetDrawing()->GetRoot()->GetItemCount() : 0;
    const int recordsBefore = sheet->GetShapeCount();
    int32_t row = 20;
    // Pictures and shapes draw on one count. On a sheet without a drawing it starts at 0 + 2 = 2,
    // so the seven pictures are named 2 to 8 and the six shapes go on from 9 to 14, with only the
    // word before the number changing.
    int number = c.anchorsBefore + 2;  // the anchors with the new one, plus one
    for (const PictureFiles::File& f : pictures.files) {
      ShapeRecord r;
      // The variable starts out as an error, so finding kNone afterwards proves that a successful
      // add writes it.
      Error why = Error::kBadKind;
      ASSERT_EQ(sheet->AddDrawingObject(&Picture(r, f.path, row += 4), &why), 1) << f.path;
      EXPECT_EQ(why, Error::kNone);
      // A new object's record goes to the end of the sheet's list, so the last index is the one
      // just added.
      const ShapeRecord* added = sheet->GetShape(sheet->GetShapeCount() - 1);
      ASSERT_NE(added, nullptr);
      EXPECT_EQ(added->name, u"図 " + U16(std::to_string(number++)));
      // The description is the file name alone, without its directory and with its case kept, as
      // in logo.PNG.
      EXPECT_EQ(added->description, U16(std::filesystem::path(f.path).filename().string()));
    }
    // The shape records are destroyed when this loop ends, before the book is saved. What reaches
    // the file must therefore have been taken from them during the add.
    for (const auto& shape : SeveralShapes(row)) {
      ASSERT_EQ(sheet->AddDrawingObject(shape.get()), 1);
      EXPECT_EQ(sheet->GetShape(sheet->GetShapeCount() - 1)->name, u"図形 " + U16(std::to_string(number++)));
    }
    // Seven pictures and six shapes make 13. The anchor count in the saved drawing is checked
    // against the same number, so a change to either list has to change both places.
    EXPECT_EQ(sheet->GetShapeCount(), recordsBefore + 13);
    ASSERT_NE(sheet->GetDrawing(), nullptr);
    // The part name is taken only after the adds, as a sheet that started without a drawing has
    // none to ask before them.
    c.drawingName = U8(sheet->GetDrawing()->GetPart()->GetFullName());
    if (!hadDrawing) {
      // The drawing made on first use: its own part, relationship and element.
      EXPECT_EQ(c.drawingName, "xl/drawings/drawing1.xml");
      ASSERT_NE(sheet->GetWorksheet()->m_drawing, nullptr);
    }
    ASSERT_TRUE(opened.SaveTo(c.out));
  }

  std::vector<std::string> outs;
  for (const Case& c : cases) outs.push_back(c.out);
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(outs, true, &report)) << report;
  // The outer key is the path of the saved book, so the result for each case can be looked up
  // again by its out member.
  std::map<std::string, std::map<std::string, std::string>> converted;
  std::string message;
  CF_REQUIRE_CONVERTED(cf::test::LibreOfficeSheets(outs, dir.File("lo"), converted, &message), message);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.workbook);
    // Indexing the map creates an empty entry for a book that has no result, so a missing
    // conversion fails here with the file's name.
    EXPECT_FALSE(converted[c.out].empty()) << "LibreOffice did not convert " << c.out;
    const std::string drawing = PartOf(c.out, c.drawingName);
    ASSERT_NE(drawing, "<missing>");
    // Ids are unique over the whole drawing, the new ones above every old one.
    const std::vector<int> ids = AllIds(drawing);
    // The set drops repeated values, so the sizes agree only when no id occurs twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    // Each picture's embed names a media part with the file's bytes and its type.
    const std::string relsName = cf::Utf16ToUtf8(CInternalFileName(U16(c.drawingName)).GetRelsName());
    const std::map<std::string, std::string> targets = ImageTargets(PartOf(c.out, relsName));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(drawing.c_str()));
    std::vector<pugi::xml_node> anchors;
    // Only the direct children of the root are taken: one node for each anchor, however many
    // objects a group inside it holds.
    for (pugi::xml_node a : doc.first_child().children()) anchors.push_back(a);
    // The count is asserted, not merely expected, because the loop below indexes into this vector
    // without further checks.
    ASSERT_EQ(anchors.size(), static_cast<size_t>(c.anchorsBefore) + 13);
    CXlsxZip saved;
    ASSERT_TRUE(saved.Open(U16(c.out)));
    const CT_Types types(saved.FindEntry(nullptr, u"[Content_Types].xml")->GetRoot(), nullptr);
    for (size_t i = 0; i < pictures.files.size(); ++i) {
      const PictureFiles::File& f = pictures.files[i];
      SCOPED_TRACE(f.path);
      // New anchors follow the old ones in the order of the adds, so picture i stands at
      // anchorsBefore + i. With 2 old anchors, for example, the third picture would be at index 4.
      pugi::xml_node pic = anchors[c.anchorsBefore + i].child("xdr:pic");
      ASSERT_TRUE(pic);
      // A missing element or attribute gives an empty node or value in pugixml, not an error, so a
      // broken chain ends as an empty Id and is reported by the lookup that follows.
      const std::string embed = pic.child("xdr:blipFill").child("a:blip").attribute("r:embed").value();
      ASSERT_TRUE(targets.count(embed)) << embed;
      // Targets are relative to the part that owns them: from xl/drawings/drawing1.xml,
      // ../media/image1.png becomes xl/media/image1.png, which is the form FindEntry takes.
      const std::u16string media = CInternalFileName(U16(c.drawingName)).Resolve(U16(targets.at(embed)));
      EXPECT_TRUE(media.ends_with(f.storedExtension)) << U8(media);
      EXPECT_EQ(std::u16string(types.GetContentType(media)), f.contentType);
      const CXmlsEntry* part = saved.FindEntry(nullptr, media);
      ASSERT_NE(part, nullptr);
      // The length is passed explicitly since picture data contains zero bytes, at which a plain C
      // string would end.
      const std::string bytes(reinterpret_cast<const char*>(part->GetRawBytes()), part->GetRawCount());
      // A bitmap is converted to PNG when it is added, so its bytes cannot match the file's. Only
      // the format of the stored part is checked; every other type must arrive byte for byte.
      if (f.path.ends_with(".bmp")) {
        EXPECT_EQ(cf::image::DetectFormat(part->GetRawBytes(), part->GetRawCount()), cf::image::ImageFormat::kPng);
      } else {
        EXPECT_EQ(bytes, f.bytes);
      }
    }
    // One Default per extension.
    std::map<std::string, int> defaults;
    for (int i = 0; i < types.GetDefaultCount(); ++i) {
      std::string extension = U8(types.GetDefault(i)->m_extension.View());
      // Package extensions are compared without regard to case, so "PNG" and "png" have to count
      // as the same one. The cast to unsigned char is needed because tolower is undefined for
      // negative values.
      for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      ++defaults[extension];
    }
    for (const auto& [extension, n] : defaults) EXPECT_EQ(n, 1) << extension;
    // The host text came through without what XML cannot hold.
    EXPECT_NE(drawing.find("縦書き\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST(SheetDrawing, TheFirstPictureMakesTheDrawingAndLaterOnesTakeTheNextIdsAndNames) {
  cf::test::ScratchDir dir;
  const std::string png = SolidPng(4, 4, 255, 0, 0);
  ASSERT_FALSE(png.empty());
  const std::string file = dir.File("logo.PNG");
  ASSERT_TRUE(WriteBytes(file, png));
  // A book whose content types have no png Default yet.
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", cf::test::WorksheetXml("", "<pageMargins left=\"0.7\" right=\"0.7\" "
                                                                           "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                                                                           "footer=\"0.3\"/>")}}));
  // With this Default taken out, the only way for a png entry to be in the saved content types is
  // that adding the picture put it there.
  ASSERT_TRUE(cf::test::CopyWithReplacement(in, dir.File("nopng.xlsx"), "[Content_Types].xml",
                                            "<Default Extension=\"png\" ContentType=\"image/png\"/>", ""));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(dir.File("nopng.xlsx")));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetDrawing(), nullptr);
  // The png bit has to be clear now for the check after the first picture to mean anything: there
  // it must have been set by the add.
  EXPECT_EQ(opened.book.GetMediaFlags() & CXlsxBookData::kMediaPng, 0u);

  ShapeRecord first;
  ASSERT_EQ(sheet->AddDrawingObject(&Picture(first, file, 1)), 1);
  const ShapeRecord* r = sheet->GetShape(0);
  ASSERT_NE(r, nullptr);
  // In an empty drawing the first object gets id 2, and its generated name carries the same
  // number.
  EXPECT_EQ(r->id, 2);
  EXPECT_EQ(r->name, u"図 2");
  EXPECT_EQ(r->description, u"logo.PNG");
  EXPECT_NE(opened.book.GetMediaFlags() & CXlsxBookData::kMediaPng, 0u);
  ShapeRecord second;
  ASSERT_EQ(sheet->AddDrawingObject(&Picture(second, file, 5)), 1);
  EXPECT_EQ(sheet->GetShape(1)->id, 3);
  EXPECT_EQ(sheet->GetShape(1)->name, u"図 3");
  ShapeRecord shape;
  // The shape continues the numbering of the two pictures: ids are shared by all kinds of object
  // in the drawing, and only the word in front of the number depends on the kind.
  ASSERT_EQ(sheet->AddDrawingObject(&Placed(shape, kShapeKindShape, u"rect", 9)), 1);
  EXPECT_EQ(sheet->GetShape(2)->id, 4);
  EXPECT_EQ(sheet->GetShape(2)->name, u"図形 4");
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));

  const std::string types = PartOf(out, "[Content_Types].xml");
  // Two png pictures were added, yet the extension may be declared only once; a second Default for
  // it would make the package invalid.
  EXPECT_EQ(cf::drawingtest::CountOf(types, "Extension=\"png\""), 1u);
  EXPECT_NE(types.find("PartName=\"/xl/drawings/drawing1.xml\""), std::string::npos);
  // The same file added twice is stored twice, as image1.png and image2.png. Identical content is
  // not shared between the two pictures.
  EXPECT_EQ(PartOf(out, "xl/media/image1.png"), png);
  EXPECT_EQ(PartOf(out, "xl/media/image2.png"), png);
  const std::string sheetRels = PartOf(out, "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(sheetRels.find("Target=\"../drawings/drawing1.xml\""), std::string::npos);
  const std::string worksheet = PartOf(out, "xl/worksheets/sheet1.xml");
  // The Id is captured and not fixed in the test: what matters is that the worksheet's element and
  // the sheet's relationships use the same one.
  const std::regex drawingElement("<drawing r:id=\"(rId[0-9]+)\"/>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(worksheet, m, drawingElement)) << worksheet;
  EXPECT_NE(sheetRels.find("Id=\"" + m[1].str() + "\""), std::string::npos);
  // The drawing element at its schema place: after the page margins.
  EXPECT_LT(worksheet.find("<pageMargins"), worksheet.find("<drawing "));
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;

  // A shape on a drawing whose objects reach id 7 gets id 8.
  OpenedBook again;
  ASSERT_TRUE(again.Open(out));
  CXlsxSheetData* reopened = again.Sheet("S");
  ASSERT_NE(reopened, nullptr);
  ASSERT_NE(reopened->GetDrawing(), nullptr);
  // The highest id now comes from the file and not from the session that assigned it.
  EXPECT_EQ(reopened->GetDrawing()->GetLastId(), 4);
  // These three take ids 5, 6 and 7. The reopened sheet already has records 0 to 2, so the new
  // ones are at 3 to 5, and index 5 below is the one with id 7.
  for (int i = 0; i < 3; ++i) {
    ShapeRecord more;
    ASSERT_EQ(reopened->AddDrawingObject(&Placed(more, kShapeKindShape, u"ellipse", 13 + 4 * i)), 1);
  }
  EXPECT_EQ(reopened->GetShape(5)->id, 7);
  ShapeRecord eighth;
  ASSERT_EQ(reopened->AddDrawingObject(&Placed(eighth, kShapeKindShape, u"rect", 30)), 1);
  EXPECT_EQ(reopened->GetShape(6)->id, 8);
  EXPECT_EQ(reopened->GetShape(6)->name, u"図形 8");
}

// Each case sets up one reason for refusal and checks three things: the error reported, the
// unchanged number of records, and a saved book that matches one saved without any attempt.
TEST(SheetDrawing, EveryRefusalLeavesTheBookAsItWas) {
  cf::test::ScratchDir dir;
  const std::string png = SolidPng(4, 4, 0, 0, 255);
  ASSERT_FALSE(png.empty());
  ASSERT_TRUE(WriteBytes(dir.File("good.png"), png));
  ASSERT_TRUE(WriteBytes(dir.File("text.png"), "this is no picture"));
  ASSERT_TRUE(WriteBytes(dir.File("empty.png"), ""));
  // The content here is a valid PNG, so the refusal can come only from the extension. The file
  // without an extension below works the same way, with its own error.
  ASSERT_TRUE(WriteBytes(dir.File("scan.pcx"), png));
  ASSERT_TRUE(WriteBytes(dir.File("noext"), png));
  ASSERT_TRUE(WriteBytes(dir.File("old.pct"), std::string(600, '\0')));
  // The two letters are a bitmap's signature, but what follows is no usable header. The file gets
  // past a look at its first bytes and has to be refused when it is converted.
  ASSERT_TRUE(WriteBytes(dir.File("bad.bmp"), "BM" + std::string(60, '\x7f')));
  // A valid picture under another type's extension: content and name have to agree, or the part
  // would be stored with the wrong content type.
  ASSERT_TRUE(WriteBytes(dir.File("renamed.jpg"), png));
  std::filesystem::create_directory(dir.File("folder.png"));
  // Opening a pipe for reading blocks until someone writes to it, and nobody does here. The add
  // has to notice that this is no regular file before opening it; otherwise the test hangs instead
  // of failing.
  ASSERT_EQ(mkfifo(dir.File("fifo.png").c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::function<void(ShapeRecord&)> make;
    Error error;
  };
  const auto picture = [&dir](const char* file) {
    // The file name is copied as a pointer, which holds because the callers pass string literals;
    // dir is captured by reference and outlives the cases.
    return [&dir, file](ShapeRecord& r) { Picture(r, dir.File(file), 2); };
  };
  // Each shape case starts from a record that would be accepted and changes one thing, so the
  // refusal can be put down to that change alone.
  const auto shape = [](std::function<void(ShapeRecord&)> change) {
    return [change](ShapeRecord& r) {
      Placed(r, kShapeKindShape, u"rect", 2);
      change(r);
    };
  };
  // Rows and columns are zero-based: XFD is column 16383 and the last row is 1048575, so 16384 and
  // 1048576 are the first values outside the sheet. The last case pairs a good picture file with a
  // bad anchor, so a file that reads well must not leave a media part behind.
  const std::vector<Case> cases = {
      {"kind 3", shape([](ShapeRecord& r) { r.kind = 3; }), Error::kBadKind},
      {"kind 0", shape([](ShapeRecord& r) { r.kind = 0; }), Error::kBadKind},
      {"picture without file", [](ShapeRecord& r) { Placed(r, kShapeKindPicture, u"rect", 2); }, Error::kNoPictureFile},
      {"missing file", picture("missing.png"), Error::kUnreadableFile},
      {"directory", picture("folder.png"), Error::kUnreadableFile},
      {"fifo", picture("fifo.png"), Error::kUnreadableFile},
      {"empty file", picture("empty.png"), Error::kUnreadableFile},
      {"not a picture", picture("text.png"), Error::kWrongContent},
      {"png named jpg", picture("renamed.jpg"), Error::kWrongContent},
      {"pcx", picture("scan.pcx"), Error::kUnsupportedType},
      {"no extension", picture("noext"), Error::kNoExtension},
      {"pict", picture("old.pct"), Error::kPictRefused},
      {"broken bitmap", picture("bad.bmp"), Error::kWrongContent},
      {"to column -1", shape([](ShapeRecord& r) { r.to.col = -1; }), Error::kBadRecord},
      {"negative row", shape([](ShapeRecord& r) { r.from.row = -1; }), Error::kBadRecord},
      {"column past XFD", shape([](ShapeRecord& r) { r.to.col = 16384; }), Error::kBadRecord},
      {"row past the last", shape([](ShapeRecord& r) { r.to.row = 1048576; }), Error::kBadRecord},
      {"negative offset", shape([](ShapeRecord& r) { r.from.colOffset = -9525; }), Error::kBadRecord},
      {"negative extent", shape([](ShapeRecord& r) { r.cx = -1; }), Error::kBadRecord},
      {"text box font size 0", shape([](ShapeRecord& r) {
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 0;
       }),
       Error::kBadRecord},
      {"unknown geometry", shape([](ShapeRecord& r) { r.presetShape = 100000; }), Error::kBadRecord},
      {"bad colour", shape([](ShapeRecord& r) { r.fill.rgb = u"red"; }), Error::kBadRecord},
      {"bad picture record", [&dir](ShapeRecord& r) { Picture(r, dir.File("good.png"), 2).to.row = -1; },
       Error::kBadRecord},
  };

  const std::string corpus = cf::test::SharedDir() + "/corpus/excel/";
  std::vector<std::string> books = {dir.File("plain.xlsx")};
  ASSERT_TRUE(cf::test::WriteBook(books[0], {{"S", cf::test::WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}));
  // The corpus book has pictures already, so there the refusals are also tried on a sheet that is
  // not empty. Without the shared directory the plain book alone is used.
  if (!cf::test::SharedDir().empty()) books.push_back(corpus + "image04.xlsx");
  for (const std::string& book : books) {
    SCOPED_TRACE(book);
    // The book saved untouched is what every refused add must give.
    const std::string base = dir.File("base.xlsx");
    ASSERT_TRUE(SaveUntouched(book, base));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The book is opened afresh for every case, so something left behind by one refusal cannot
      // hide in, or spoil, the next.
      OpenedBook opened;
      ASSERT_TRUE(opened.Open(book));
      CXlsxSheetData* sheet = opened.book.GetSheet(0);
      ASSERT_NE(sheet, nullptr);
      const int shapes = sheet->GetShapeCount();
      ShapeRecord r;
      c.make(r);
      // Starting from kNone shows that a refusal sets the error itself.
      Error why = Error::kNone;
      EXPECT_EQ(sheet->AddDrawingObject(&r, &why), 0);
      EXPECT_EQ(why, c.error) << CXlsxSheetData::DrawingAddErrorText(why);
      EXPECT_EQ(sheet->GetShapeCount(), shapes);
      const std::string out = dir.File("refused.xlsx");
      ASSERT_TRUE(opened.SaveTo(out));
      // An empty list means that no part differs between the two saved books, so nothing was
      // added, dropped or altered on the way to the refusal.
      EXPECT_EQ(cf::test::DifferingParts(base, out), std::vector<std::string>());
    }
    OpenedBook opened;
    ASSERT_TRUE(opened.Open(book));
    Error why = Error::kNone;
    EXPECT_EQ(opened.book.GetSheet(0)->AddDrawingObject(nullptr, &why), 0);
    EXPECT_EQ(why, Error::kNoRecord);
    EXPECT_STRNE(CXlsxSheetData::DrawingAddErrorText(why), "");
  }
}

TEST(SheetDrawing, ASheetNamingADrawingItCannotReadAddsNoSecondOne) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  // The sheet's relationship points to drawing1.xml, but the package holds no such part. Making a
  // new drawing would leave the worksheet with two claims to one, so the add has to refuse.
  ASSERT_TRUE(cf::test::WriteBook(
      in, {{"S", cf::test::WorksheetXml("", "<drawing r:id=\"rId1\"/>")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        cf::test::RelsXml(cf::test::RelXml("rId1", "drawing", "../drawings/drawing1.xml"))}}));
  const std::string base = dir.File("base.xlsx");
  ASSERT_TRUE(SaveUntouched(in, base));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  ShapeRecord r;
  Error why = Error::kNone;
  EXPECT_EQ(opened.Sheet("S")->AddDrawingObject(&Placed(r, kShapeKindShape, u"rect", 1), &why), 0);
  EXPECT_EQ(why, Error::kDrawingUnreadable);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  EXPECT_EQ(cf::test::DifferingParts(base, out), std::vector<std::string>());
}

TEST(SheetDrawing, AFailureAfterTheDrawingWasMadeTakesItAwayAgain) {
  cf::test::ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("dot.png"), SolidPng(2, 2, 0, 255, 0)));
  // Relationships left behind for the new drawing that are no XML: the
  // picture's relationship cannot be made once the drawing is there.
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", cf::test::WorksheetXml("")}},
                                  {{"xl/drawings/_rels/drawing1.xml.rels", "<Rel"}}));
  const std::string base = dir.File("base.xlsx");
  ASSERT_TRUE(SaveUntouched(in, base));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ShapeRecord r;
  Error why = Error::kNone;
  EXPECT_EQ(sheet->AddDrawingObject(&Picture(r, dir.File("dot.png"), 1), &why), 0);
  // The file and the record are both good, so the add gets as far as creating parts before it
  // fails. This is the case where it has work to undo, unlike the refusals that are decided
  // beforehand.
  EXPECT_EQ(why, Error::kPartFailed);
  // The new drawing left its mark in three places, and each must be cleared: the sheet's drawing
  // object, the relationships the sheet did not have before, and the worksheet's drawing element.
  EXPECT_EQ(sheet->GetDrawing(), nullptr);
  EXPECT_EQ(sheet->GetRelations(), nullptr);
  EXPECT_EQ(sheet->GetWorksheet()->m_drawing, nullptr);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  // Equal part names show that neither the drawing nor a media part for the picture stayed in the
  // package.
  EXPECT_EQ(cf::test::PartNames(out), cf::test::PartNames(base));
  // The parts the call edited and restored may be written again, with the
  // same content.
  for (const std::string& part : cf::test::DifferingParts(base, out))
    EXPECT_EQ(cf::drawingtest::CompareXmlTrees(PartOf(base, part), PartOf(out, part)), "") << part;
  // A shape needs no relationships: it is added.
  ShapeRecord shape;
  // The add also shows that the sheet is still usable after the failed call, with no half-removed
  // drawing in the way.
  EXPECT_EQ(sheet->AddDrawingObject(&Placed(shape, kShapeKindShape, u"rect", 1)), 1);
}

TEST(SheetDrawing, ADrawingTheWorksheetDidNotShowGetsItsElement) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  // The relationship rId5 and the empty drawing part exist, but the worksheet has no drawing
  // element pointing to them. The add is to use that part and write an element with the same Id,
  // not make a second drawing.
  ASSERT_TRUE(cf::test::WriteBook(in, {{"S", cf::test::WorksheetXml("")}},
                                  {{"xl/worksheets/_rels/sheet1.xml.rels",
                                    cf::test::RelsXml(cf::test::RelXml("rId5", "drawing", "../drawings/drawing1.xml"))},
                                   {"xl/drawings/drawing1.xml", cf::drawingtest::WrapDrawing("")}}));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  ShapeRecord r;
  ASSERT_EQ(opened.Sheet("S")->AddDrawingObject(&Placed(r, kShapeKindShape, u"rect", 1)), 1);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  EXPECT_NE(PartOf(out, "xl/worksheets/sheet1.xml").find("<drawing r:id=\"rId5\"/>"), std::string::npos);
  // The shape went into the existing drawing, so the package has the same parts as before.
  EXPECT_EQ(cf::test::PartNames(out), cf::test::PartNames(in));
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;
}

TEST(SheetDrawing, LeftOverRelationshipsOfTheNewDrawingAreTakenNotDoubled) {
  cf::test::ScratchDir dir;
  const std::string png = SolidPng(2, 2, 0, 255, 0);
  ASSERT_TRUE(WriteBytes(dir.File("dot.png"), png));
  // A relationships part left behind for the drawing name the sheet will use
  // (drawing3: T has drawing2), and T's drawing, whose objects stand in
  // groups.
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(
      in, {{"S", cf::test::WorksheetXml("")}, {"T", cf::test::WorksheetXml("", "<drawing r:id=\"rId1\"/>")}},
      {{"xl/drawings/_rels/drawing3.xml.rels",
        cf::test::RelsXml(cf::test::RelXml("rId4", "image", "../media/old.png"))},
       {"xl/worksheets/_rels/sheet2.xml.rels",
        cf::test::RelsXml(cf::test::RelXml("rId1", "drawing", "../drawings/drawing2.xml"))},
       {"xl/drawings/drawing2.xml", cf::drawingtest::DrawingFixture("mixed.xml")}}));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  ShapeRecord r;
  ASSERT_EQ(opened.Sheet("S")->AddDrawingObject(&Picture(r, dir.File("dot.png"), 1)), 1);
  ASSERT_NE(opened.Sheet("S")->GetDrawing(), nullptr);
  // The new number lies above the 2 already in use, which leads to the very name the left-over
  // relationships belong to.
  EXPECT_EQ(opened.Sheet("S")->GetDrawing()->GetPart()->GetFullName(), u"xl/drawings/drawing3.xml");
  ASSERT_NE(opened.Sheet("T")->GetDrawing(), nullptr);
  // The highest id is read before the add. It has to include objects inside groups; if those were
  // passed over, the new shape could take an id already in use.
  const int32_t highest = opened.Sheet("T")->GetDrawing()->GetLastId();
  ShapeRecord s;
  ASSERT_EQ(opened.Sheet("T")->AddDrawingObject(&Placed(s, kShapeKindShape, u"rect", 30)), 1);
  EXPECT_EQ(opened.Sheet("T")->GetShape(opened.Sheet("T")->GetShapeCount() - 1)->id, highest + 1);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  // The saved package opens (a doubled entry would refuse it) and has one
  // relationships part for the new drawing, holding the old Id and the new one.
  const std::vector<std::string> names = cf::test::PartNames(out);
  // The list of names keeps repeated entries, so a part written twice under one name would be
  // counted as 2 here.
  EXPECT_EQ(std::count(names.begin(), names.end(), "xl/drawings/_rels/drawing3.xml.rels"), 1);
  const std::string rels = PartOf(out, "xl/drawings/_rels/drawing3.xml.rels");
  // The old relationship stays even though the picture it names is not in the package, and the new
  // one takes the next number, rId5, so the two cannot clash.
  EXPECT_NE(rels.find("Id=\"rId4\""), std::string::npos);
  EXPECT_NE(rels.find("Id=\"rId5\""), std::string::npos) << rels;
  const std::vector<int> ids = AllIds(PartOf(out, "xl/drawings/drawing2.xml"));
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(SheetDrawing, ThePictureAddedToTheRewriteFixtureKeepsEverythingElse) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string original = cf::drawingtest::DrawingFixture("rewrite.xml");
  ASSERT_FALSE(original.empty());
  const std::string png = SolidPng(8, 8, 0, 0, 0);
  ASSERT_TRUE(WriteBytes(dir.File("new.png"), png));
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteRewriteBook(in, original));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->GetDrawing(), nullptr);
  ShapeRecord r;
  ASSERT_EQ(sheet->AddDrawingObject(&Picture(r, dir.File("new.png"), 14)), 1);
  // Above the fallback's id 20, the highest of the tree.
  EXPECT_EQ(sheet->GetShape(sheet->GetShapeCount() - 1)->id, 21);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));

  // Without the new last anchor, the part is the fixture: every element,
  // attribute, text, order and prefix (mc:AlternateContent and its
  // fallback, the absolute anchor, the a14 extension, descr="", the break
  // and the field between the runs).
  const std::string saved = PartOf(out, "xl/drawings/drawing1.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(saved.c_str()));
  pugi::xml_node root = doc.first_child();
  // New anchors are appended, so the added picture is the last child of the root. Its name is
  // checked first, so the removal below takes out the right kind of node.
  pugi::xml_node last = root.last_child();
  ASSERT_STREQ(last.name(), "xdr:twoCellAnchor");
  EXPECT_STREQ(last.child("xdr:pic").child("xdr:nvPicPr").child("xdr:cNvPr").attribute("descr").value(), "new.png");
  root.remove_child(last);
  std::ostringstream stripped;
  // pugixml writes its own line breaks and indentation, so the result is compared with the fixture
  // as a tree and not as text.
  doc.save(stripped);
  EXPECT_EQ(cf::drawingtest::CompareXmlTrees(original, stripped.str()), "");
  // The new picture has the description new.png, so an empty one found here can only be the
  // fixture's, kept as an empty attribute and not dropped.
  EXPECT_NE(saved.find("descr=\"\""), std::string::npos);
  // The old relationships stay as they were, the new one is added.
  const std::string rels = PartOf(out, "xl/drawings/_rels/drawing1.xml.rels");
  // The target keeps its unusual capitals. The new picture gets image2.png, so the number 1 was
  // seen as taken in spite of the different spelling.
  EXPECT_NE(rels.find("Target=\"../MEDIA/Image1.PNG\""), std::string::npos);
  EXPECT_NE(rels.find("Target=\"../media/image2.png\""), std::string::npos);
  EXPECT_EQ(PartOf(out, "xl/media/image2.png"), png);
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;
}

TEST(SheetDrawing, TextWrittenIntoATextBoxReplacesItsRunsAndDropsWhatXmlCannotHold) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string original = cf::drawingtest::DrawingFixture("rewrite.xml");
  ASSERT_FALSE(original.empty());
  // The fixture's text box holds "A", a break, "B" and a field; a second box
  // is a template variable and a third has a run without text element.
  const std::string variable =
      Anchor("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"30\" name=\"Var\"/><xdr:cNvSpPr txBox=\"1\"/>"
                                  "</xdr:nvSpPr><xdr:spPr/><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>**title</a:t></a:r>"
                                  "</a:p></xdr:txBody></xdr:sp>");
  const std::string bare =
      Anchor("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"31\" name=\"Bare\"/><xdr:cNvSpPr txBox=\"1\"/>"
                                  "</xdr:nvSpPr><xdr:spPr/><xdr:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\"/>"
                                  "</a:r></a:p></xdr:txBody></xdr:sp>");
  std::string drawing = original;
  // The two boxes go in before the root's closing tag, after the fixture's own anchors. The
  // fixture's text box thus remains in the first anchor, where the check of its paragraph looks
  // for it.
  drawing.insert(drawing.rfind("</xdr:wsDr>"), variable + bare);
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteRewriteBook(in, drawing));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  // The variable was found when the book opened, its text emptied.
  int32_t first = -1, count = 0;
  // The search gives the index of the first entry with that name and how many there are; the index
  // is then used to fetch the entry and the text body it points to.
  ASSERT_EQ(sheet->GetVariables().FindName(u"**title", &first, &count), 1);
  const VarNameEntry* entry = sheet->GetVariables().GetAt(first);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->textBody, nullptr);
  // The text holds U+0002, which XML does not allow. The saved run is expected to join what stands
  // on both sides of it, with the space kept.
  EXPECT_EQ(sheet->SetTextBoxText(entry->textBody, u"請求書\x02 2024"), 1);

  const CT_txBody* fixtureBox = nullptr;
  const CT_txBody* bareBox = nullptr;
  // The two other boxes hold no variable, so their text bodies are reached through the shape
  // records, which are found by name.
  for (int i = 0; i < sheet->GetShapeCount(); ++i) {
    const ShapeRecord* shape = sheet->GetShape(i);
    if (shape->name == u"TextBox 1") fixtureBox = shape->textBodyElement;
    if (shape->name == u"Bare") bareBox = shape->textBodyElement;
  }
  ASSERT_NE(fixtureBox, nullptr);
  ASSERT_NE(bareBox, nullptr);
  EXPECT_EQ(sheet->SetTextBoxText(fixtureBox, u"one value"), 1);
  EXPECT_EQ(sheet->SetTextBoxText(bareBox, u"given"), 1);
  // A body that is none of this drawing's is refused.
  CT_txBody stranger;
  EXPECT_EQ(sheet->SetTextBoxText(&stranger, u"x"), 0);
  // A null body is answered with 0 like a foreign one, so a caller can pass on a record's pointer
  // without testing it.
  EXPECT_EQ(sheet->SetTextBoxText(nullptr, u"x"), 0);

  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  const std::string saved = PartOf(out, "xl/drawings/drawing1.xml");
  EXPECT_NE(saved.find("<a:t>請求書 2024</a:t>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<a:t>one value</a:t>"), std::string::npos);
  EXPECT_NE(saved.find("<a:t>given</a:t>"), std::string::npos);
  // The break and the field that stood between the runs are gone with them.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(saved.c_str()));
  // The path goes through the first anchor of the drawing, which is the fixture's own text box.
  pugi::xml_node paragraph = doc.first_child().first_child().child("xdr:sp").child("xdr:txBody").child("a:p");
  std::vector<std::string> children;
  for (pugi::xml_node c : paragraph.children()) children.push_back(c.name());
  // One run is left out of the two that stood there, and the paragraph's end properties survive.
  // They must stay behind the run, as the schema allows them only at the end of a paragraph.
  EXPECT_EQ(children, (std::vector<std::string>{"a:r", "a:endParaRPr"}));
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;

  // A sheet whose drawing went (its part was removed) refuses the variable.
  CXmlsEntry* part = sheet->GetDrawing()->GetPart();
  sheet->ForgetPart(part);
  EXPECT_EQ(sheet->GetDrawing(), nullptr);
  EXPECT_EQ(sheet->SetTextBoxText(entry->textBody, u"late"), 0);
}

// The positions are measured on a page that LibreOffice exports and pdftoppm turns into pixels.
// Both pictures are solid colours that occur nowhere else on the page, so each can be found by its
// colour alone.
TEST(SheetDrawing, LibreOfficeShowsThePicturesAtTheirAnchors) {
  // Without LibreOffice the rendering skips (RenderFirstPage says so).
  if (cf::test::RunCommand("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "pdftoppm (poppler-utils) is needed to render the page";
  cf::test::ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("red.png"), SolidPng(16, 16, 255, 0, 0)));
  ASSERT_TRUE(WriteBytes(dir.File("blue.png"), SolidPng(16, 16, 0, 0, 255)));
  // Columns of 75 pixels and rows of 20 pixels, half-inch margins, no headers.
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(
      in, {{"S", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
                     cf::test::kMainNs + "\" xmlns:r=\"" + cf::test::kRelNs +
                     "\"><sheetFormatPr defaultRowHeight=\"15\" customHeight=\"1\"/><cols><col min=\"1\" max=\"30\" "
                     "width=\"10.140625\" customWidth=\"1\"/></cols><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                     "<is><t>x</t></is></c></row></sheetData><pageMargins left=\"0.5\" right=\"0.5\" top=\"0.5\" "
                     "bottom=\"0.5\" header=\"0\" footer=\"0\"/></worksheet>"}}));
  OpenedBook opened;
  ASSERT_TRUE(opened.Open(in));
  CXlsxSheetData* sheet = opened.Sheet("S");
  ASSERT_NE(sheet, nullptr);
  // The record is filled by hand, so that the extent agrees exactly with the anchor: two columns
  // and four rows at the column and row sizes set above.
  const auto place = [](ShapeRecord& r, const std::string& file, int32_t col, int32_t row) {
    r.kind = kShapeKindPicture;
    r.path = U16(file);
    r.presetShape = ParsePresetShape(u"rect");
    r.from = AnchorPoint{col, 0, row, 0};
    r.to = AnchorPoint{col + 2, 0, row + 4, 0};
    // The extent is in EMU, 9525 to a pixel at 96 dpi. Two columns of 75 pixels give 1428750, and
    // four rows of 20 pixels give 762000 for the height.
    r.cx = 2 * 75 * 9525;
    r.cy = 4 * 20 * 9525;
    return &r;
  };
  ShapeRecord red, blue;
  ASSERT_EQ(sheet->AddDrawingObject(place(red, dir.File("red.png"), 1, 1)), 1);   // B2:D6
  ASSERT_EQ(sheet->AddDrawingObject(place(blue, dir.File("blue.png"), 5, 9)), 1);  // F10:H14
  const std::string out = dir.File("pictures.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));

  std::string output;
  cf::test::RenderedPage page;
  CF_REQUIRE_CONVERTED(cf::test::RenderFirstPage(out, dir, page, &output), output);
  // The box is read as left, top, right and bottom, with the last two inclusive. A negative left
  // edge means that the colour was not found.
  const std::array<int, 4> r = page.BoxOf(255, 0, 0);
  const std::array<int, 4> b = page.BoxOf(0, 0, 255);
  ASSERT_GE(r[0], 0) << "no red picture on the page";
  ASSERT_GE(b[0], 0) << "no blue picture on the page";
  // At 72 dpi a row is 15 points; a column is as wide as LibreOffice makes
  // ten characters of its font, so it is measured on the red picture, which
  // spans two columns and four rows from B2. The blue one starts four
  // columns right of it and eight rows down.
  const double row = 15.0, margin = 36.0;
  // The edges are inclusive, so the width is their difference plus one; half of it is one column.
  const double column = (r[2] - r[0] + 1) / 2.0;
  // The other horizontal checks scale with this measured width, so a badly drawn red picture could
  // satisfy them by itself. These bounds keep the measure plausible first.
  EXPECT_GT(column, 40);
  EXPECT_LT(column, 100);
  // Four rows of 15 points are 60 pixels at 72 dpi, with 6 allowed either way.
  EXPECT_NEAR(r[3] - r[1] + 1, 4 * row, 0.1 * 4 * row);
  EXPECT_NEAR(r[0], margin + column, 0.25 * column);
  // B2 starts one row below the half-inch margin: 36 + 15 = 51, give or take half a row, 7.5.
  EXPECT_NEAR(r[1], margin + row, 0.5 * row);
  EXPECT_NEAR(b[0] - r[0], 4 * column, 0.1 * 4 * column);
  // The blue picture's row index is 9 and the red one's is 1, so they are 8 rows or 120 pixels
  // apart, within 12. Measuring from picture to picture cancels any shift of the whole page.
  EXPECT_NEAR(b[1] - r[1], 8 * row, 0.1 * 8 * row);
  EXPECT_NEAR(b[2] - b[0], r[2] - r[0], 3);
}
