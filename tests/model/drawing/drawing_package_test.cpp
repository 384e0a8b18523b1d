// Drawings in whole packages: corpus drawings loaded into the holder and
// listed as records, pictures of every type and shapes of several kinds
// added to corpus sheets, saved, and checked by ooxml-check and openpyxl.
// (The sheet model is not here yet: the tests wire a drawing onto a sheet
// by hand, as it will: part, Override, sheet relationship, drawing element.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/content_types.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/part_names.h"
#include "platform/image/image.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::U16;
using cf::U8;
using cf::drawingtest::Placed;

// Changes to the content types are made in the types tree and reach the package only through Save.
// The tree is built on the root of typesPart, an entry of zip, so zip is declared first and is
// destroyed last.
struct Book {
  CXlsxZip zip;
  CXmlsEntry* typesPart = nullptr;
  std::unique_ptr<CT_Types> types;

  // Fails for a file that can't be opened as a package, and for one whose content types part is
  // absent or was not parsed as XML. The members are then not ready for use.
  bool Open(const std::string& path) {
    if (!zip.Open(U16(path))) return false;
    typesPart = zip.FindEntry(nullptr, u"[Content_Types].xml");
    if (!typesPart || !typesPart->IsXml()) return false;
    types = std::make_unique<CT_Types>(typesPart->GetRoot(), nullptr);
    return true;
  }
  // The types tree is written into its part before the package goes to disk. In the other order,
  // the Overrides and Defaults a test added would be missing from the file. A failed write skips
  // the second step.
  bool Save(const std::string& path) { return types->SetElementData(typesPart, cf::xml::Node()) == 1 && zip.Save(U16(path)); }
};

// The drawing parts of a package (not their relationships).
std::vector<CXmlsEntry*> DrawingParts(const CXlsxZip& zip) {
  // The pointers belong to the package and are good only as long as it is. They come in package
  // order, so the first one is the first drawing part found there. The ".xml" ending alone already
  // leaves out names such as drawing1.xml.rels.
  std::vector<CXmlsEntry*> parts;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* part = zip.GetEntry(i);
    const std::u16string& name = part->GetFullName();
    if (name.starts_with(u"xl/drawings/") && name.ends_with(u".xml") && name.find(u"/_rels/") == std::u16string::npos &&
        name.find(u"vmlDrawing") == std::u16string::npos)
      parts.push_back(part);
  }
  return parts;
}

// A new, empty drawing part on the sheet, wired as the sheet model will:
// the part and its Override, the sheet's relationship and its "drawing"
// element. Null when the sheet is not there.
CXmlsEntry* WireDrawing(Book& book, std::u16string_view sheetName) {
  CXmlsEntry* sheet = book.zip.FindEntry(nullptr, sheetName);
  if (!sheet || !sheet->IsXml()) return nullptr;
  // The same number goes into the part name, the Override and the relationship target. All three
  // must agree, or the sheet would point to a part that isn't there or has no type.
  const std::u16string number = cf::U16(std::to_string(book.zip.GetNextPartNumber(u"xl/drawings/drawing")));
  const std::u16string name = u"xl/drawings/drawing" + number + u".xml";
  CXmlsEntry* part = book.zip.AddXmlEntry(name, GetEmptyDrawingXml());
  // Part names in the content types start with a slash, while entry names in the package do not.
  book.types->AddOverrideBySuffix(u"/" + name, u".drawing+xml");

  const std::u16string relsName = CInternalFileName(sheetName).GetRelsName();
  CXmlsEntry* relsPart = book.zip.FindEntry(nullptr, relsName);
  // A sheet that had no relationships gets an empty part first; one that has them keeps them, and
  // the new entry is added to those.
  if (!relsPart) relsPart = book.zip.AddXmlEntry(relsName, GetEmptyRelationshipsXml());
  CT_Relationships rels(relsPart->GetRoot(), nullptr);
  // The target is relative to the folder of the sheet: from xl/worksheets,
  // ../drawings/drawing1.xml leads to xl/drawings/drawing1.xml.
  CT_Relationship* relationship = rels.AddRelationship(u"drawing", u"../drawings/drawing" + number + u".xml");
  // Held for the r:id attribute set further down, which must name exactly this relationship.
  const std::u16string id(relationship->GetId());
  // The relationships tree is local to this function, so the new entry would be lost if it were
  // not written into its part here. A failure here also gives null.
  if (rels.SetElementData(relsPart, cf::xml::Node()) != 1) return nullptr;

  cf::xml::Node root = sheet->GetRoot();
  const std::u16string prefix = root.Prefix();
  cf::xml::Document document = sheet->GetDocument();
  // The element takes the namespace and the prefix of the sheet's root: a root written as
  // x:worksheet gets x:drawing, one with a default namespace gets plain drawing.
  cf::xml::Node drawing =
      document.CreateElement(prefix.empty() ? u"drawing" : prefix + u":drawing", root.NamespaceUri());
  // Declared on the element itself, so r:id resolves even when the sheet's root does not declare
  // the prefix.
  drawing.SetAttribute(u"xmlns:r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  drawing.SetAttribute(u"r:id", id);
  // In front of the first child the schema puts behind "drawing".
  const std::set<std::u16string> later = {u"legacyDrawing", u"legacyDrawingHF", u"drawingHF", u"picture",
                                          u"oleObjects",    u"controls",        u"webPublishItems", u"tableParts",
                                          u"extLst"};
  // Stays empty when none of the later elements is present; "drawing" then belongs at the end of
  // the sheet.
  cf::xml::Node before;
  for (const cf::xml::Node& child : root.Children()) {
    // Local names are compared, so a prefixed sheet works too. The first match in document order
    // is the right spot, since everything from there on must follow "drawing".
    if (child.Type() == cf::xml::NODE_ELEMENT && later.count(child.LocalName())) {
      before = child;
      break;
    }
  }
  root.InsertBefore(drawing, before);
  return part;
}

// The bytes of a part of a corpus workbook, written to `path`.
bool ExtractPart(const std::string& workbook, std::u16string_view partName, const std::string& path) {
  // The part's bytes are owned by the package opened here, so they are written out before it goes
  // out of scope. XML parts are refused because only the raw bytes of a binary part are written.
  CXlsxZip zip;
  if (!zip.Open(U16(workbook))) return false;
  const CXmlsEntry* part = zip.FindEntry(nullptr, partName);
  if (!part || part->IsXml()) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(part->GetRawBytes()), part->GetRawCount());
  return static_cast<bool>(out);
}

// An XML part is serialised from its document, so two such parts are compared in the form the
// serialiser gives them and not by the bytes stored in the archive.
std::string PartBytes(const CXmlsEntry& part) {
  std::string bytes;
  if (part.IsXml()) {
    part.GetDocument().Save(bytes);
  } else {
    bytes.assign(reinterpret_cast<const char*>(part.GetRawBytes()), part.GetRawCount());
  }
  return bytes;
}

}  // namespace

// Loads each drawing, checks its records against the package, then saves it untouched and expects
// no change at all.
TEST(DrawingPackageTest, CorpusDrawingsLoadListAndWriteBackOnlyWhenChanged) {
  CF_REQUIRE_SHARED();
  std::vector<std::string> books;
  for (const std::string& f : cf::test::CorpusFiles("excel")) {
    const std::string name = std::filesystem::path(f).filename().string();
    if (name.find("image") != std::string::npos || name.find("textbox") != std::string::npos ||
        name.find("chart") != std::string::npos)
      books.push_back(f);
  }
  // Added by hand because it lies outside the excel folder listed above.
  books.push_back(cf::test::SharedDir() + "/corpus/other/14_images.xlsx");
  int drawings = 0, pictures = 0, textBoxes = 0, frames = 0;
  for (const std::string& path : books) {
    SCOPED_TRACE(path);
    Book book;
    ASSERT_TRUE(book.Open(path));
    for (CXmlsEntry* part : DrawingParts(book.zip)) {
      SCOPED_TRACE(U8(part->GetFullName()));
      std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(book.zip, book.types.get(), part);
      ASSERT_NE(drawing, nullptr);
      ++drawings;
      std::set<int32_t> ids;
      // Starting at -1 forces the first record to depth 0. After that the depth may grow by one at
      // a time but fall by any amount: 0, 1, 2, 0 is accepted, while 0, 2 is not.
      int32_t previousDepth = -1;
      for (int i = 0; i < drawing->GetShapeCount(); ++i) {
        const ShapeRecord& r = *drawing->GetShape(i);
        EXPECT_GE(r.id, 1);
        EXPECT_LE(r.id, drawing->GetLastId());
        EXPECT_LE(r.depth, previousDepth + 1);  // a member follows its group
        previousDepth = r.depth;
        EXPECT_GE(r.from.col, 0);
        // Rows count from zero, so 1048575 is the last of the sheet's 1048576 rows.
        EXPECT_LE(r.from.row, 1048575);
        // A picture whose image could not be found in the package has an empty path and is left
        // out of the count.
        if (r.kind == kShapeKindPicture && !r.path.empty()) {
          // A picture carries the bytes of its media part.
          const CXmlsEntry* media = book.zip.FindEntry(nullptr, r.path);
          ASSERT_NE(media, nullptr);
          // The pointers themselves are equal: the record does not copy the image but points into
          // the media part, and so must not be used after that part is gone.
          EXPECT_EQ(r.imageData, media->GetRawBytes());
          EXPECT_EQ(r.imageSize, static_cast<int32_t>(media->GetRawCount()));
          EXPECT_GT(r.imageSize, 0);
          ++pictures;
        }
        textBoxes += r.textBodyElement != nullptr;
        frames += r.kind == kShapeKindGraphicFrame;
      }
      // Taken after the load and before the save, so the comparison below covers exactly what Save
      // does to a tree nobody changed.
      const std::string before = PartBytes(*part);
      EXPECT_EQ(drawing->Save(), 1);
      EXPECT_FALSE(part->GetDocument().IsModified());
      EXPECT_EQ(PartBytes(*part), before);
    }
  }
  // Without these lower bounds the test would pass on an empty list of books, or if the loader
  // gave no records at all.
  EXPECT_GT(drawings, 50);
  EXPECT_GT(pictures, 10);
  EXPECT_GT(textBoxes, 5);
  EXPECT_GT(frames, 40);
}

// Builds one drawing with seven pictures and seven shapes on a sheet that had none, saves it, has
// the file checked from outside, and reads it back. The order in which objects are added fixes
// their ids, names and media numbers, and the checks at the end depend on it.
TEST(DrawingPackageTest, PicturesOfEveryTypeAndShapesOnACorpusSheet) {
  CF_REQUIRE_SHARED();
  const std::string corpus = cf::test::SharedDir() + "/corpus/excel/";
  cf::test::ScratchDir dir;
  // One picture of each type, as files the host names.
  const struct {
    const char* workbook;
    const char16_t* part;
    const char* file;
  } sources[] = {
      {"embed_image05.xlsx", u"xl/media/image1.png", "logo.PNG"},
      {"header_image11.xlsx", u"xl/media/image1.jpeg", "photo.jpg"},
      {"image56.xlsx", u"xl/media/image1.gif", "anim.gif"},
      {"image37.xlsx", u"xl/media/image1.wmf", "clip.wmf"},
      {"image43.xlsx", u"xl/media/image1.emf", "clip.emf"},
      {"image04.xlsx", u"xl/media/image1.bmp", "scan.bmp"},
  };
  // The order matters later: entry i becomes shape i, and its media part is image i + 1.
  std::vector<std::string> files;
  for (const auto& s : sources) {
    ASSERT_TRUE(ExtractPart(corpus + s.workbook, s.part, dir.File(s.file))) << s.workbook;
    files.push_back(dir.File(s.file));
  }
  // This one is used straight from the test data, as the seventh and last picture.
  files.push_back(cf::test::TestDataDir() + "/drawing/picture.tiff");

  const std::string out = dir.File("pictures.xlsx");
  {
    Book book;
    ASSERT_TRUE(book.Open(corpus + "array_formula04.xlsx"));
    CXmlsEntry* part = WireDrawing(book, u"xl/worksheets/sheet1.xml");
    ASSERT_NE(part, nullptr);
    std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(book.zip, book.types.get(), part);
    ASSERT_NE(drawing, nullptr);
    // Each object is put four rows below the one before. The seven pictures take rows 0 to 24 and
    // leave row at 28 for the first shape.
    int32_t row = 0;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      // The loaded picture ends with each pass, while the drawing is saved after the loop, so what
      // was added must not depend on it any more.
      PictureImage picture;
      ASSERT_EQ(LoadPictureFile(U16(file), picture), PictureLoadResult::kLoaded);
      ShapeRecord r;
      ASSERT_EQ(drawing->AddDrawingObject(Placed(r, kShapeKindPicture, u"rect", row), &picture), 1);
      row += 4;
    }
    // Shapes, lines and text boxes of several kinds.
    ShapeRecord rect;
    Placed(rect, kShapeKindShape, u"roundRect", row);
    rect.noFill = 0;
    rect.fill.rgb = u"FFCC00";
    rect.adjust[0] = 30000;
    ShapeRecord ellipse;
    // From here on the row is advanced before placing: the first shape already used the value the
    // loop left.
    Placed(ellipse, kShapeKindShape, u"ellipse", row += 4);
    ellipse.noFill = 0;
    ellipse.fill.schemeColor = ParseSchemeColor(u"accent1");
    ellipse.line.color.rgb.clear();
    ShapeRecord line;
    Placed(line, kShapeKindShape, u"line", row += 4);
    // Line widths in DrawingML are in EMU, 12700 to the point, so 19050 is 1.5 points and the
    // 38100 of the double line below is 3 points.
    line.line.width = 19050;
    line.line.dash = u"dash";
    line.line.tailType = u"triangle";
    line.line.tailWidth = u"med";
    line.flipV = 1;
    ShapeRecord inverse;
    Placed(inverse, kShapeKindShape, u"lineInv", row += 4);
    inverse.line.compound = ParseCompoundLine(u"dbl");
    inverse.line.width = 38100;
    ShapeRecord box;
    Placed(box, kShapeKindShape, u"rect", row += 4);
    box.isTextBox = 1;
    // The line break stays inside a single run. The read-back expects one paragraph with this
    // exact text, so the break must not turn into a second paragraph.
    box.textBody.defaultRun.text = u"請求書 No.1\nsecond line";
    box.textBody.defaultRun.paragraphAlign = u"ctr";
    box.textBody.defaultRun.bold = 1;
    box.textBody.defaultRun.latin = RunFontRecord{u"ＭＳ Ｐゴシック", 50, -128};
    // A copy of the Latin font, so it has to come after the line that sets that one.
    box.textBody.defaultRun.eastAsian = box.textBody.defaultRun.latin;
    box.textBody.defaultRun.color.rgb = u"FF0000";
    ShapeRecord vertical;
    Placed(vertical, kShapeKindShape, u"wedgeRectCallout", row += 4);
    vertical.isTextBox = 1;
    vertical.textBody.vertical = ParseTextVertical(u"eaVert");
    vertical.textBody.anchor = ParseTextAnchor(u"ctr");
    vertical.textBody.defaultRun.text = u"縦書き";
    vertical.textBody.defaultRun.italic = 1;
    vertical.textBody.defaultRun.underline = u"sng";
    // Angles are in 60000ths of a degree: 5400000 / 60000 = 90 degrees.
    vertical.rotation = 5400000;
    // A text box with no text of its own must be added and pass the package check as well.
    ShapeRecord empty;
    Placed(empty, kShapeKindShape, u"rect", row += 4);
    empty.isTextBox = 1;
    // These become shapes 7 to 13 in this order, which puts the text box at 7 + 4 = 11, the index
    // used in the read-back.
    for (ShapeRecord* r : {&rect, &ellipse, &line, &inverse, &box, &vertical, &empty}) {
      ASSERT_EQ(drawing->AddDrawingObject(*r, nullptr), 1);
    }
    // Two steps in this order: the drawing is written into its part, then the package to disk.
    // Saving the book first would store the drawing part without the new objects.
    ASSERT_EQ(drawing->Save(), 1);
    ASSERT_TRUE(book.Save(out));
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;

  // Read back: the media parts and their types, the bitmap as a real PNG,
  // every object with a unique id and the names the model gives.
  Book saved;
  ASSERT_TRUE(saved.Open(out));
  // One sequence of numbers runs across all types, so the names tell the order of adding. The
  // extension is that of the stored type: photo.jpg became image2.jpeg and scan.bmp became
  // image6.png.
  const std::map<std::u16string, std::u16string> media = {
      {u"xl/media/image1.png", u"image/png"},  {u"xl/media/image2.jpeg", u"image/jpeg"},
      {u"xl/media/image3.gif", u"image/gif"},  {u"xl/media/image4.wmf", u"image/x-wmf"},
      {u"xl/media/image5.emf", u"image/x-emf"}, {u"xl/media/image6.png", u"image/png"},
      {u"xl/media/image7.tiff", u"image/tiff"},
  };
  for (const auto& [name, type] : media) {
    SCOPED_TRACE(U8(name));
    const CXmlsEntry* part = saved.zip.FindEntry(nullptr, name);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(saved.types->GetContentType(name)), type);
  }
  const CXmlsEntry* bitmap = saved.zip.FindEntry(nullptr, u"xl/media/image6.png");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(cf::image::DetectFormat(bitmap->GetRawBytes(), bitmap->GetRawCount()), cf::image::ImageFormat::kPng);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(cf::image::GetPixelSize(bitmap->GetRawBytes(), bitmap->GetRawCount(), w, h));
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 32u);

  const std::vector<CXmlsEntry*> drawings = DrawingParts(saved.zip);
  // Exactly one, the part wired in above; the workbook brought no drawing of its own.
  ASSERT_EQ(drawings.size(), 1u);
  std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(saved.zip, saved.types.get(), drawings[0]);
  ASSERT_NE(drawing, nullptr);
  ASSERT_EQ(drawing->GetShapeCount(), 14);
  std::set<int32_t> ids;
  for (int i = 0; i < drawing->GetShapeCount(); ++i) {
    const ShapeRecord& r = *drawing->GetShape(i);
    ids.insert(r.id);
    // The first id in a drawing is 2, so the fourteen objects have ids 2 to 15.
    EXPECT_EQ(r.id, i + 2);
    // Pictures and shapes share one count and differ only in the word in front: the last picture
    // ends in 8 and the first shape in 9.
    EXPECT_EQ(r.name, (i < 7 ? u"図 " : u"図形 ") + U16(std::to_string(i + 2)));
    if (i < 7) {
      // The description keeps the name of the source file, with its case and its extension, also
      // for the bitmap that was stored as PNG.
      EXPECT_EQ(r.description, U16(std::filesystem::path(files[i]).filename().string()));
      EXPECT_GT(r.imageSize, 0);
    }
  }
  EXPECT_EQ(ids.size(), 14u);
  EXPECT_EQ(drawing->GetShape(11)->textBody.paragraphs.size(), 1u);
  EXPECT_EQ(drawing->GetShape(11)->textBody.paragraphs[0]->runs[0]->text, u"請求書 No.1\nsecond line");
}

// Adds a picture and a text box to drawings that already have content, then compares the saved
// package with the original part by part.
TEST(DrawingPackageTest, ObjectsAddedToCorpusDrawingsKeepTheRestOfThePackage) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string corpus = cf::test::SharedDir() + "/corpus/";
  const std::string png = dir.File("logo.png");
  ASSERT_TRUE(ExtractPart(corpus + "excel/embed_image05.xlsx", u"xl/media/image1.png", png));
  PictureImage picture;
  ASSERT_EQ(LoadPictureFile(U16(png), picture), PictureLoadResult::kLoaded);
  std::vector<std::string> outputs;
  for (const char* name : {"excel/image04.xlsx", "excel/image_anchor07.xlsx", "excel/textbox19.xlsx",
                           "excel/textbox39.xlsx", "excel/chart_bar18.xlsx", "excel/chartsheet04.xlsx",
                           "other/14_images.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.File(std::filesystem::path(name).filename().string());
    // The parts that are allowed to differ. The content types are in from the start, since a new
    // picture may need a Default; the others are added once their names are known.
    std::set<std::u16string> changed = {u"[Content_Types].xml"};
    std::u16string relationsName;
    {
      Book book;
      ASSERT_TRUE(book.Open(corpus + name));
      const std::vector<CXmlsEntry*> parts = DrawingParts(book.zip);
      ASSERT_FALSE(parts.empty());
      std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(book.zip, book.types.get(), parts[0]);
      ASSERT_NE(drawing, nullptr);
      const int32_t highest = drawing->GetLastId();
      ShapeRecord r;
      ASSERT_EQ(drawing->AddDrawingObject(Placed(r, kShapeKindPicture, u"rect", 20), &picture), 1);
      ShapeRecord box;
      // Placed returns the record it filled, so the flag can be set in the same statement.
      Placed(box, kShapeKindShape, u"rect", 25).isTextBox = 1;
      box.textBody.defaultRun.text = u"added";
      ASSERT_EQ(drawing->AddDrawingObject(box, nullptr), 1);
      // Two objects were added, and the first id is never below 2. A drawing whose highest id was
      // 7 ends at 9, and one without ids ends at max(0, 1) + 2 = 3.
      EXPECT_EQ(drawing->GetLastId(), std::max(highest, 1) + 2);
      ASSERT_EQ(drawing->Save(), 1);
      changed.insert(parts[0]->GetFullName());
      relationsName = drawing->GetRelationsPart()->GetFullName();
      changed.insert(relationsName);
      // The picture was added just before the text box, so it is the last but one record. Its path
      // names the new media part.
      changed.insert(drawing->GetShape(drawing->GetShapeCount() - 2)->path);
      ASSERT_TRUE(book.Save(out));
    }
    outputs.push_back(out);
    // Every part the add did not touch comes back as it was.
    Book original, saved;
    // Opened again from the corpus, so the comparison does not use the package that was changed in
    // memory.
    ASSERT_TRUE(original.Open(corpus + name));
    ASSERT_TRUE(saved.Open(out));
    // One media part more, and the relationships part when the drawing had none.
    const bool hadRelations = original.zip.FindEntry(nullptr, relationsName) != nullptr;
    // The count catches parts that should not have been added; the loop below visits only the
    // original's parts and would not see them.
    EXPECT_EQ(saved.zip.GetCount(), original.zip.GetCount() + (hadRelations ? 1 : 2));
    for (size_t i = 0; i < original.zip.GetCount(); ++i) {
      const CXmlsEntry* part = original.zip.GetEntry(i);
      if (changed.count(part->GetFullName())) continue;
      const CXmlsEntry* copy = saved.zip.FindEntry(nullptr, part->GetFullName());
      ASSERT_NE(copy, nullptr) << U8(part->GetFullName());
      EXPECT_EQ(PartBytes(*copy), PartBytes(*part)) << U8(part->GetFullName());
    }
  }
  // All saved workbooks are checked in a single call after the loop, and the report is shown when
  // one fails.
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(outputs, true, &report)) << report;
}
