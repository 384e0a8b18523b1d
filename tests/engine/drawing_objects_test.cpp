// Drawing objects through IXlsObject: anchors computed from the current
// reference and the pixel values at 7 pixels per digit, every refusal with
// its number and without a hang, pictures of several types, lines, shapes
// and text boxes saved, checked, reread through the read methods, read by
// openpyxl's drawing reader and rendered by LibreOffice; drawings written
// from XML texts read back as the preview sees them; a text-box variable
// filled, saved and reread.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "model/drawing/shape_record.h"
#include "model/workbook/enum_tables.h"
#include "model/worksheet/sheet.h"
#include "platform/image/image.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

using cf::image::ImageFormat;

ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

int StoredError(CXlsObject& engine) {
  INT stored = -1;
  engine.GetErrorNo(&stored);
  return stored;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// ---- Pictures of one colour in several formats

std::string PngOf(uint8_t r, uint8_t g, uint8_t b) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 4;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {r, g, b});
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::string JpegOf(uint8_t r, uint8_t g, uint8_t b) { return SolidJpeg(8, 8, r, g, b); }

// A 32 x 32 GIF of one colour (big enough that scaling blurs only its
// outermost pixels). Its LZW codes stay 3 bits wide: a clear code before
// every two pixels keeps the table from growing.
std::string GifOf(uint8_t r, uint8_t g, uint8_t b) {
  std::string gif = "GIF89a";
  gif += std::string("\x20\x00\x20\x00\x80\x00\x00", 7);  // 32 x 32, a table of two colours
  gif += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), 0, 0, 0};
  gif += std::string("\x2C\x00\x00\x00\x00\x20\x00\x20\x00\x00\x02", 11);  // the image, 2-bit minimum codes
  constexpr int kClear = 4, kEnd = 5;
  std::vector<int> codes;
  for (int i = 0; i < 32 * 32; i += 2) codes.insert(codes.end(), {kClear, 0, 0});
  codes.push_back(kEnd);
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  for (const int code : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
  }
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  for (size_t at = 0; at < data.size(); at += 255) {  // sub-blocks of at most 255 bytes
    const std::string block = data.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += std::string("\x00\x3B", 2);
  return gif;
}

// A 2 x 2 bitmap of 24 bits per pixel.
std::string BmpOf(uint8_t r, uint8_t g, uint8_t b) {
  std::string bmp(70, '\0');
  const auto put32 = [&bmp](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 70);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  for (size_t row = 0; row < 2; ++row) {
    for (size_t x = 0; x < 2; ++x) {
      const size_t at = 54 + row * 8 + x * 3;
      bmp[at] = static_cast<char>(b);
      bmp[at + 1] = static_cast<char>(g);
      bmp[at + 2] = static_cast<char>(r);
    }
  }
  return bmp;
}

// ---- Records as the drawing automation object hands them over

// Cleared, then no fill, a black outline and an 11-point default run.
ShapeRecord& Reset(ShapeRecord& record) {
  record.Clear();
  record.noFill = 1;
  record.line.color.rgb = u"000000";
  record.textBody.defaultRun.size = 1100;
  return record;
}

// An anchor as cells and pixel offsets.
struct PixelAnchor {
  int32_t fromCol, fromColPx, fromRow, fromRowPx, toCol, toColPx, toRow, toRowPx;
  bool operator==(const PixelAnchor&) const = default;
};

PixelAnchor PixelsOf(const ShapeRecord& r) {
  return {r.from.col, r.from.colOffset / 9525, r.from.row, r.from.rowOffset / 9525,
          r.to.col,   r.to.colOffset / 9525,   r.to.row,   r.to.rowOffset / 9525};
}

PixelAnchor PixelsOf(const ShapeCellPos& p) {
  return {p.fromCol, p.fromColOffset, p.fromRow, p.fromRowOffset, p.toCol, p.toColOffset, p.toRow, p.toRowOffset};
}

std::ostream& operator<<(std::ostream& out, const PixelAnchor& a) {
  return out << "(" << a.fromCol << "+" << a.fromColPx << ", " << a.fromRow << "+" << a.fromRowPx << ") - (" << a.toCol
             << "+" << a.toColPx << ", " << a.toRow << "+" << a.toRowPx << ")";
}

Bstr B(const std::string& text) { return Bstr(W(text)); }

// Runs Python lines with `names` (the file's part names) and `part(name)`
// (a part's bytes) of the file; its output.
std::string PythonOnParts(const std::string& path, const std::string& lines) {
  const std::string script =
      "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nnames=z.namelist()\npart=z.read\n" + lines + "\n";
  std::string out;
  RunCommand(std::string(CELLFORGE_PYTHON) + " -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1",
             &out);
  return out;
}

// The anchors of the first drawing as openpyxl's drawing reader parses them:
// one line per anchor, "pic" or "sp" with from and to in EMU.
std::string OpenpyxlAnchors(const std::string& path) {
  return PythonOnParts(path,
                       "from openpyxl.xml.functions import fromstring\n"
                       "from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing\n"
                       "d=SpreadsheetDrawing.from_tree(fromstring(part('xl/drawings/drawing1.xml')))\n"
                       "for a in d.twoCellAnchor:\n"
                       "  f,t=a._from,a.to\n"
                       "  print('pic' if a.pic is not None else 'sp',f.col,f.colOff,f.row,f.rowOff,"
                       "t.col,t.colOff,t.row,t.rowOff)");
}

// ---------------------------------------------------------------------------
// Anchors

TEST(EngineDrawing, AnchorsAtSevenPixelsPerDigit) {
  ScratchDir dir;
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(dir.File("anchors.xlsx")).c_str(), 2007, 1, nullptr), 0);
  // A new sheet: columns of 9 characters (63 pixels), rows of 13.5 points
  // (18 pixels).
  struct Case {
    const char16_t* ref;
    INT sx, sy, ex, ey, width, height;
    PixelAnchor expected;
    int32_t flipH, flipV;
  };
  const Case cases[] = {
      // 70 pixels from B's edge: 7 into C; 100 wide: 56 in C, 44 in D.
      {u"B2", 70, -1, -1, -1, 100, -1, {2, 7, 1, 0, 3, 44, 1, 18}, 0, 0},
      {u"B2", 63, -1, -1, -1, 10, -1, {1, 63, 1, 0, 2, 10, 1, 18}, 0, 0},  // at B's right edge
      {u"B2", 64, -1, -1, -1, 10, -1, {2, 1, 1, 0, 2, 11, 1, 18}, 0, 0},
      // Nothing given: from the start cell's edge to the end cell's far edge.
      {u"B2:D4", -1, -1, -1, -1, -1, -1, {1, 0, 1, 0, 3, 63, 3, 18}, 0, 0},
      // Written right to left: flipped; the next object in the same record is not.
      {u"C2:A2", -1, -1, -1, -1, -1, -1, {0, 63, 1, 0, 2, 0, 1, 18}, 1, 0},
      {u"A2:C2", -1, -1, -1, -1, -1, -1, {0, 0, 1, 0, 2, 63, 1, 18}, 0, 0},
      {u"B3:B2", -1, -1, -1, -1, -1, -1, {1, 0, 1, 18, 1, 63, 2, 0}, 0, 1},
      // A size of 0 ends where the object starts.
      {u"B2:D4", 5, 3, -1, -1, 0, 0, {1, 5, 1, 3, 1, 5, 1, 3}, 0, 0},
      // The start cell holds only what lies right of the offset: 53 in B, 7 in C.
      {u"B2", 10, -1, -1, -1, 60, -1, {1, 10, 1, 0, 2, 7, 1, 18}, 0, 0},
      {u"B2", 10, -1, -1, -1, 53, -1, {1, 10, 1, 0, 1, 63, 1, 18}, 0, 0},
      // End offsets from the end cell's edge.
      {u"B2:C3", -1, -1, 70, 20, -1, -1, {1, 0, 1, 0, 3, 7, 3, 2}, 0, 0},
      {u"B2:C3", -1, -1, 0, 0, -1, -1, {1, 0, 1, 0, 2, 0, 2, 0}, 0, 0},
      // Rows the same way: 20 down is 2 into row 3; 30 high is 16 there and 14 in row 4.
      {u"B2", -1, 20, -1, -1, -1, 30, {1, 0, 2, 2, 1, 63, 3, 14}, 0, 0},
      // The offset moves a variable-free item's cell first.
      {u"B2_[1:1]", -1, -1, -1, -1, 63, 18, {2, 0, 2, 0, 2, 63, 2, 18}, 0, 0},
      {u"XFD1048576", -1, -1, -1, -1, 63, 18, {16383, 0, 1048575, 0, 16383, 63, 1048575, 18}, 0, 0},
  };
  ShapeRecord record;
  Reset(record);
  INT count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.ref));
    ASSERT_EQ(engine->PutErrorNo(77), 0);
    ASSERT_EQ(engine->Cell(c.ref, 0, 0), 0);
    EXPECT_EQ(engine->AddShape(5, c.sx, c.sy, c.ex, c.ey, c.width, c.height, &record), 0);
    EXPECT_EQ(StoredError(*engine.Get()), 77);  // a success is not stored
    EXPECT_EQ(PixelsOf(record), c.expected);
    EXPECT_EQ(record.flipH, c.flipH);
    EXPECT_EQ(record.flipV, c.flipV);
    EXPECT_EQ(record.kind, kShapeKindShape);
    EXPECT_EQ(record.presetShape, 5);
    INT pos = -1;
    ASSERT_EQ(engine->GetShapeCnt(&count, &pos), 0);
    EXPECT_EQ(pos, 0);
  }
  EXPECT_EQ(count, static_cast<INT>(std::size(cases)));
  // Read back, the last object's row needs more than 16 bits.
  ShapeDrawInfo info;
  ShapeCellPos cells;
  ASSERT_EQ(engine->GetShapeData(count - 1, &info, &cells), 0);
  EXPECT_EQ(PixelsOf(cells), cases[std::size(cases) - 1].expected);
  // The first case in EMU, as the anchor holds it.
  ASSERT_EQ(engine->Cell(u"B2", 0, 0), 0);
  ASSERT_EQ(engine->AddShape(5, 70, -1, -1, -1, 100, -1, &record), 0);
  EXPECT_EQ(record.from.colOffset, 66675);
  EXPECT_EQ(record.to.colOffset, 44 * 9525);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineDrawing, RefusalsHaveTheirNumbersAndLeaveTheRecord) {
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("text.txt"), "not a picture"));
  ASSERT_TRUE(WriteBytes(dir.File("jpeg.png"), JpegOf(0, 0, 0)));
  ASSERT_TRUE(WriteBytes(dir.File("good.png"), PngOf(1, 2, 3)));
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.png")));
  ASSERT_TRUE(WriteBytes(dir.File("bomb.jpg"), cf::test::JpegDeclaring(65535, 65535)));
  ASSERT_TRUE(WriteBytes(dir.File("bomb.png"), cf::test::PngDeclaring(100000, 100000)));
  const std::string png = PngOf(1, 2, 3);
  ASSERT_TRUE(WriteBytes(dir.File("cut.png"), png.substr(0, png.size() - 12)));
  auto engine = NewEngine();
  ShapeRecord record;
  Reset(record);
  EXPECT_EQ(engine->AddShape(5, -1, -1, -1, -1, -1, -1, &record), errSheetNo);  // no book
  EXPECT_EQ(StoredError(*engine.Get()), errSheetNo);
  EXPECT_EQ(engine->GetShapeType(nullptr, nullptr), errNotOpen);
  ASSERT_EQ(engine->CreateBook(W(dir.File("refusals.xlsx")).c_str(), 2007, 1, nullptr), 0);

  enum Method { kImage, kLine, kShape, kTextBox };
  struct Case {
    const char* what;
    const char16_t* ref;
    Method method;
    INT type;
    std::string file;  // AddImage's file name, "<null>" for none
    INT sx, sy, ex, ey, width, height;
    int result;
    bool refusedByTheSheet = false;  // the record was filled for the sheet, which refused it
  };
  const std::string missing = dir.File("missing.png");
  const Case cases[] = {
      {"width below -1", u"B2", kShape, 5, "", -1, -1, -1, -1, -5, -1, errParam},
      {"height below -1", u"B2", kShape, 5, "", -1, -1, -1, -1, -1, -2, errParam},
      {"offset below -1", u"B2", kShape, 5, "", -2, -1, -1, -1, -1, -1, errParam},
      {"end offset below -1", u"B2", kShape, 5, "", -1, -1, -1, -9, -1, -1, errParam},
      {"EMU beyond 32 bits", u"B2", kShape, 5, "", 1000000, -1, -1, -1, 100, -1, errParam},
      {"height's EMU beyond 32 bits", u"B2", kShape, 5, "", -1, -1, -1, -1, -1, 300000, errParam},
      {"start past the last column", u"XFD1", kShape, 5, "", 100, -1, -1, -1, -1, -1, errParam},
      {"width past the last column", u"XFD1", kShape, 5, "", -1, -1, -1, -1, 100, -1, errParam},
      {"end offset past the last column", u"XFD1", kShape, 5, "", -1, -1, 100, -1, -1, -1, errParam},
      {"height past the last row", u"A1048576", kShape, 5, "", -1, -1, -1, -1, -1, 100, errParam},
      {"start past the last row", u"A1048576", kShape, 5, "", -1, 30, -1, -1, -1, -1, errParam},
      {"off the sheet", u"XFE1", kShape, 5, "", -1, -1, -1, -1, -1, -1, errLocate},
      {"an offset off the sheet", u"B3_[-5:0]", kShape, 5, "", -1, -1, -1, -1, -1, -1, errLocate},
      {"a missing variable", u"**NOPE", kShape, 5, "", -1, -1, -1, -1, -1, -1, errVarPoint},
      {"a shape type as a line", u"B2", kLine, 3, "", -1, -1, -1, -1, -1, -1, errParam},
      {"below the connectors", u"B2", kLine, 95, "", -1, -1, -1, -1, -1, -1, errParam},
      {"above the connectors", u"B2", kLine, 105, "", -1, -1, -1, -1, -1, -1, errParam},
      {"a line type as a shape", u"B2", kShape, 2, "", -1, -1, -1, -1, -1, -1, errParam},
      {"past the last shape", u"B2", kShape, 188, "", -1, -1, -1, -1, -1, -1, errParam},
      {"a text box of type 0", u"B2", kTextBox, 0, "", -1, -1, -1, -1, -1, -1, errParam},
      {"an empty file name", u"B2", kImage, 0, "", -1, -1, -1, -1, -1, -1, errParam},
      {"no file name", u"B2", kImage, 0, "<null>", -1, -1, -1, -1, -1, -1, errParam},
      {"a missing file", u"B2", kImage, 0, missing, -1, -1, -1, -1, -1, -1, errDontOpen, true},
      {"a folder", u"B2", kImage, 0, dir.File("folder.png"), -1, -1, -1, -1, -1, -1, errDontOpen, true},
      {"no picture type", u"B2", kImage, 0, dir.File("text.txt"), -1, -1, -1, -1, -1, -1, errParam, true},
      {"bytes of another type", u"B2", kImage, 0, dir.File("jpeg.png"), -1, -1, -1, -1, -1, -1, errParam, true},
      {"a JPEG bomb", u"B2", kImage, 0, dir.File("bomb.jpg"), -1, -1, -1, -1, 10, 10, errParam, true},
      {"a PNG bomb", u"B2", kImage, 0, dir.File("bomb.png"), -1, -1, -1, -1, -1, -1, errParam, true},
      {"a PNG cut short", u"B2", kImage, 0, dir.File("cut.png"), -1, -1, -1, -1, -1, -1, errParam, true},
      {"a good picture off the sheet", u"XFE1", kImage, 0, dir.File("good.png"), -1, -1, -1, -1, -1, -1, errLocate},
  };
  // One object placed first: every refusal must leave the record as it was.
  ASSERT_EQ(engine->Cell(u"D5", 0, 0), 0);
  ASSERT_EQ(engine->AddShape(5, 1, 2, -1, -1, 30, 40, &record), 0);
  PixelAnchor placed = PixelsOf(record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(engine->Cell(c.ref, 0, 0), 0);
    const Bstr file = c.file == "<null>" ? Bstr() : B(c.file);
    int result = -1;
    switch (c.method) {
      case kImage:
        result = engine->AddImage(file.Get(), c.sx, c.sy, c.ex, c.ey, c.width, c.height, &record);
        break;
      case kLine:
        result = engine->AddLine(c.type, c.sx, c.sy, c.ex, c.ey, c.width, c.height, &record);
        break;
      case kShape:
        result = engine->AddShape(c.type, c.sx, c.sy, c.ex, c.ey, c.width, c.height, &record);
        break;
      case kTextBox:
        result = engine->AddTextBox(c.type, B("x").Get(), c.sx, c.sy, c.ex, c.ey, c.width, c.height, &record);
        break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(StoredError(*engine.Get()), c.result);
    if (!c.refusedByTheSheet) {
      EXPECT_EQ(PixelsOf(record), placed);
    }
    placed = PixelsOf(record);
  }
  ASSERT_EQ(engine->Cell(u"B2", 0, 0), 0);
  EXPECT_EQ(engine->AddShape(5, -1, -1, -1, -1, -1, -1, nullptr), errParam);
  // The types at the ends of each list are taken.
  for (const INT type : {1, 2, 96, 104}) EXPECT_EQ(engine->AddLine(type, -1, -1, -1, -1, -1, -1, &record), 0) << type;
  for (const INT type : {3, 187}) EXPECT_EQ(engine->AddShape(type, -1, -1, -1, -1, -1, -1, &record), 0) << type;
  INT count = 0, pos = 0;
  ASSERT_EQ(engine->GetShapeCnt(&count, &pos), 0);
  EXPECT_EQ(count, 7);  // the first object and these six: no refusal added one
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({dir.File("refusals.xlsx")}, true, &output)) << output;
}

TEST(EngineDrawing, HiddenColumnsAndRowsArePassedOverWithoutAHang) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  struct Book {
    const char* name;
    std::string beforeData;
    std::string sheetData;
  };
  const std::string rows15 = "<sheetFormatPr defaultRowHeight=\"15\"/>";
  const Book books[] = {
      {"all.xlsx", rows15 + "<cols><col min=\"1\" max=\"16384\" width=\"0\" hidden=\"1\" customWidth=\"1\"/></cols>",
       ""},
      {"some.xlsx", rows15 + "<cols><col min=\"3\" max=\"5\" width=\"9\" hidden=\"1\" customWidth=\"1\"/></cols>", ""},
      {"rows.xlsx", rows15, "<row r=\"3\" hidden=\"1\"/><row r=\"4\" ht=\"30\" customHeight=\"1\"/>"},
      {"nodefault.xlsx", "", ""},
  };
  std::vector<std::string> files;
  for (const Book& b : books) {
    files.push_back(dir.File(b.name));
    ASSERT_TRUE(WriteBook(files.back(), {{"S", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                                           "standalone=\"yes\"?>\n<worksheet xmlns=\"") +
                                                   kMainNs + "\">" + b.beforeData + "<sheetData>" + b.sheetData +
                                                   "</sheetData></worksheet>"}}));
  }
  auto engine = NewEngine();
  ShapeRecord record;
  Reset(record);
  const auto open = [&](const std::string& file) {
    return engine->OpenBook(W(file).c_str(), nullptr, nullptr) == 0 && engine->Cell(u"B2", 0, 0) == 0;
  };
  ASSERT_TRUE(open(files[0]));
  EXPECT_EQ(engine->AddShape(5, -1, -1, -1, -1, 100, -1, &record), errParam);
  EXPECT_EQ(engine->AddShape(5, 10, -1, -1, -1, -1, -1, &record), errParam);
  EXPECT_EQ(engine->AddShape(5, -1, -1, 10, -1, -1, -1, &record), errParam);
  // Without sizes it stays in its cell: B's edge to B's edge, 20 pixels high.
  ASSERT_EQ(engine->AddShape(5, -1, -1, -1, -1, -1, -1, &record), 0);
  EXPECT_EQ(PixelsOf(record), (PixelAnchor{1, 0, 1, 0, 1, 0, 1, 20}));
  ASSERT_EQ(engine->CloseBook(1), 0);

  ASSERT_TRUE(open(files[1]));
  // 70 from B: 63 in B, C to E hidden, 7 into F; then 100 wide: 56 in F, 44 in G.
  ASSERT_EQ(engine->AddShape(5, 70, -1, -1, -1, 100, -1, &record), 0);
  EXPECT_EQ(PixelsOf(record), (PixelAnchor{5, 7, 1, 0, 6, 44, 1, 20}));
  ASSERT_EQ(engine->CloseBook(1), 0);

  ASSERT_TRUE(open(files[2]));
  // 50 high: 20 in row 2, none in the hidden row 3, 30 of row 4's 40.
  ASSERT_EQ(engine->AddShape(5, -1, -1, -1, -1, -1, 50, &record), 0);
  EXPECT_EQ(PixelsOf(record), (PixelAnchor{1, 0, 1, 0, 1, 63, 3, 30}));
  ASSERT_EQ(engine->CloseBook(1), 0);

  // A sheet that states no row height has rows of the default font's 13.5 points.
  ASSERT_TRUE(open(files[3]));
  ASSERT_EQ(engine->AddShape(5, -1, -1, -1, -1, -1, -1, &record), 0);
  EXPECT_EQ(PixelsOf(record), (PixelAnchor{1, 0, 1, 0, 1, 63, 1, 18}));
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck(files, true, &output)) << output;
}

// ---------------------------------------------------------------------------
// Objects of every kind, saved and read back

TEST(EngineDrawing, ObjectsOfEveryKindRoundTrip) {
  CF_REQUIRE_SHARED();
  // Without LibreOffice the rendering skips (RenderFirstPage says so).
  if (RunCommand("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "pdftoppm (poppler-utils) is needed to render the page";
  ScratchDir dir;
  struct Picture {
    const char* file;
    std::string bytes;
    const char16_t* ref;
    INT sx, sy, ex, ey, width, height;
    ImageFormat format;  // as the preview gets it
    bool stored;         // kept as the file holds it
  };
  const Picture pictures[] = {
      // C + 7 to D + 44, row 2 + 5 to row 4 + 9.
      {"red.png", PngOf(255, 0, 0), u"B2", 70, 5, -1, -1, 100, 40, ImageFormat::kPng, true},
      // Exactly the cells B6, F2 (written right to left and bottom up) and H8.
      {"green.jpg", JpegOf(0, 255, 0), u"B6:C7", -1, -1, 0, 0, -1, -1, ImageFormat::kJpeg, true},
      {"blue.gif", GifOf(0, 0, 255), u"G3:F2", -1, -1, 0, 0, -1, -1, ImageFormat::kGif, true},
      {"magenta.bmp", BmpOf(255, 0, 255), u"H8:I9", -1, -1, 0, 0, -1, -1, ImageFormat::kPng, false},
  };
  const std::string path = dir.File("objects.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(path).c_str(), 2007, 1, nullptr), 0);
  ShapeRecord record;
  Reset(record);
  std::vector<PixelAnchor> anchors;
  std::vector<std::array<int32_t, 2>> flips;
  const auto placed = [&]() {
    anchors.push_back(PixelsOf(record));
    flips.push_back({record.flipH, record.flipV});
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    ASSERT_TRUE(WriteBytes(dir.File(p.file), p.bytes));
    ASSERT_EQ(engine->Cell(p.ref, 0, 0), 0);
    ASSERT_EQ(engine->AddImage(B(dir.File(p.file)).Get(), p.sx, p.sy, p.ex, p.ey, p.width, p.height, &record), 0);
    EXPECT_EQ(record.kind, kShapeKindPicture);
    EXPECT_EQ(record.presetShape, ParsePresetShape(u"rect"));
    placed();
  }
  EXPECT_EQ(flips[2], (std::array<int32_t, 2>{1, 1}));
  // A line right to left, a connector, a shape, then a text box: each Add
  // sets its own kind, geometry and text in the same record.
  ASSERT_EQ(engine->Cell(u"E12:B10", 0, 0), 0);
  ASSERT_EQ(engine->AddLine(1, -1, -1, 0, 0, -1, -1, &record), 0);
  EXPECT_TRUE(record.path.empty());
  EXPECT_EQ(record.kind, kShapeKindShape);
  placed();
  ASSERT_EQ(engine->Cell(u"B14:D15", 0, 0), 0);
  ASSERT_EQ(engine->AddLine(97, -1, -1, -1, -1, -1, -1, &record), 0);
  placed();
  record.noFill = 0;
  record.fill.rgb = u"FFCC00";
  ASSERT_EQ(engine->Cell(u"F14", 0, 0), 0);
  ASSERT_EQ(engine->AddShape(ParsePresetShape(u"roundRect"), 4, 4, -1, -1, 120, 50, &record), 0);
  placed();
  record.textBody.defaultRun.bold = 1;
  record.textBody.defaultRun.color.rgb = u"008080";
  ASSERT_EQ(engine->Cell(u"B18", 0, 0), 0);
  ASSERT_EQ(engine->AddTextBox(5, B("請求書 No.1").Get(), -1, -1, -1, -1, 200, 36, &record), 0);
  EXPECT_EQ(record.isTextBox, 1);
  placed();
  // A shape after the text box has no text.
  ASSERT_EQ(engine->AddShape(ParsePresetShape(u"ellipse"), -1, -1, -1, -1, -1, -1, &record), 0);
  EXPECT_EQ(record.isTextBox, 0);
  EXPECT_TRUE(record.Text().empty());
  placed();
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  ASSERT_TRUE(OoxmlCheck({path}, true, &output)) << output;
  // openpyxl's drawing reader sees the same anchors.
  std::string expected;
  for (size_t i = 0; i < anchors.size(); ++i) {
    const PixelAnchor& a = anchors[i];
    expected += std::string(i < std::size(pictures) ? "pic" : "sp");
    for (const int32_t v : {a.fromCol, a.fromColPx * 9525, a.fromRow, a.fromRowPx * 9525, a.toCol, a.toColPx * 9525,
                            a.toRow, a.toRowPx * 9525})
      expected += " " + std::to_string(v);
    expected += "\n";
  }
  EXPECT_EQ(OpenpyxlAnchors(path), expected);
  EXPECT_EQ(PythonOnParts(path, "print(sorted(n for n in names if n.startswith('xl/media/')))"),
            "['xl/media/image1.png', 'xl/media/image2.jpeg', 'xl/media/image3.gif', 'xl/media/image4.png']\n");

  // The read methods give it all back.
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  INT count = 0, pos = 7;
  ASSERT_EQ(engine->GetShapeCnt(&count, &pos), 0);
  ASSERT_EQ(count, static_cast<INT>(anchors.size()));
  EXPECT_EQ(pos, 0);
  for (INT i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "object " << i);
    ShapeDrawInfo info;
    ShapeCellPos cells;
    ASSERT_EQ(engine->GetShapeData(i, &info, &cells), 0);
    EXPECT_EQ(PixelsOf(cells), anchors[static_cast<size_t>(i)]);
    EXPECT_EQ(info.flipH, flips[static_cast<size_t>(i)][0]);
    EXPECT_EQ(info.flipV, flips[static_cast<size_t>(i)][1]);
    if (i < static_cast<INT>(std::size(pictures))) {
      const Picture& p = pictures[i];
      EXPECT_EQ(info.pictureFormat, p.format);
      EXPECT_EQ(cf::image::DetectFormat(info.picture.data(), info.picture.size()), p.format);
      if (p.stored) {
        EXPECT_EQ(std::string(info.picture.begin(), info.picture.end()), p.bytes);
      }
    } else {
      EXPECT_TRUE(info.picture.empty());
    }
  }
  ShapeDrawInfo line, connector, shape, box;
  ShapeCellPos cells;
  ASSERT_EQ(engine->GetShapeData(4, &line, &cells), 0);
  EXPECT_EQ(line.geometry, 1);
  EXPECT_EQ(line.lineColor, 0);  // black
  EXPECT_EQ(line.lineWidth, 9525);
  ASSERT_EQ(engine->GetShapeData(5, &connector, &cells), 0);
  EXPECT_EQ(connector.geometry, 97);
  ASSERT_EQ(engine->GetShapeData(6, &shape, &cells), 0);
  EXPECT_EQ(shape.geometry, ParsePresetShape(u"roundRect"));
  EXPECT_EQ(shape.adjust1, 3600);
  EXPECT_EQ(shape.noFill, 0);
  EXPECT_EQ(shape.fillColor, 0x00CCFF);  // FFCC00 as a Windows colour
  ASSERT_EQ(engine->GetShapeData(7, &box, &cells), 0);
  EXPECT_EQ(box.textFlag, 1);
  TextBoxInfo layout;
  ASSERT_EQ(engine->GetTextBoxInfo(7, &layout), 0);
  EXPECT_EQ(layout.paragraphCount, 1);
  EXPECT_EQ(layout.runCounts, std::vector<int32_t>{1});
  EXPECT_EQ(layout.anchor, ParseTextAnchor(u"t"));
  TextRunInfo run;
  ASSERT_EQ(engine->GetTextBoxData(7, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"請求書 No.1");
  EXPECT_EQ(run.size, 11.0);
  EXPECT_EQ(run.style, 1);
  EXPECT_EQ(run.color, 0x808000);
  ASSERT_EQ(engine->CloseBook(0), 0);

  // LibreOffice shows the pictures where they were anchored. At 72 dpi a
  // pixel is 0.75 points; the green picture fills B6 exactly, so it gives
  // the left edge of B and a column's width as LibreOffice lays them out.
  RenderedPage page;
  CF_REQUIRE_CONVERTED(RenderFirstPage(path, dir, page, &output), output);
  const std::array<int, 4> red = page.BoxOf(255, 0, 0), green = page.BoxOf(0, 255, 0), blue = page.BoxOf(0, 0, 255),
                           magenta = page.BoxOf(255, 0, 255);
  for (const auto* box : {&red, &green, &blue, &magenta}) ASSERT_GE((*box)[0], 0) << "a picture is missing";
  // Rows keep their 13.5 points; measured on a whole pixel grid they would
  // add up a rounding per row.
  const double col = green[2] - green[0] + 1, row = 13.5, left = green[0], top = green[1] - 5 * row;
  EXPECT_NEAR(green[3] - green[1] + 1, row, 1.5);
  constexpr double kSlack = 2.5;
  EXPECT_NEAR(red[0], left + col + 7 * 0.75, kSlack);
  EXPECT_NEAR(red[2] + 1, left + 2 * col + 44 * 0.75, kSlack);
  EXPECT_NEAR(red[1], top + row + 5 * 0.75, kSlack);
  EXPECT_NEAR(red[3] + 1, top + 3 * row + 9 * 0.75, kSlack);
  EXPECT_NEAR(blue[0], left + 4 * col, kSlack);
  EXPECT_NEAR(blue[2] + 1, left + 5 * col, kSlack);
  EXPECT_NEAR(blue[1], top + row, kSlack);
  EXPECT_NEAR(blue[3] + 1, top + 2 * row, kSlack);
  EXPECT_NEAR(magenta[0], left + 6 * col, kSlack);
  EXPECT_NEAR(magenta[1], top + 7 * row, kSlack);
  EXPECT_NEAR(magenta[3] - magenta[1], row - 1, kSlack);
}

// ---------------------------------------------------------------------------
// Drawings written from XML texts, as the preview reads them

constexpr char kDrawingNs[] =
    "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

std::string Marker(const char* name, int col, int colOff, int row, int rowOff) {
  return std::string("<xdr:") + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" +
         std::to_string(colOff) + "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" +
         std::to_string(rowOff) + "</xdr:rowOff></xdr:" + name + ">";
}

std::string Shape(int id, const std::string& properties, const std::string& rest = "") {
  return "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"S" +
         std::to_string(id) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + properties + "</xdr:spPr>" + rest +
         "</xdr:sp>";
}

std::string Anchor(const std::string& from, const std::string& to, const std::string& object) {
  return "<xdr:twoCellAnchor>" + from + to + object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// A drawing of the forms the preview meets: guides, scheme and RGB colours,
// style references, arrows, insets, several paragraphs and runs, a
// one-cell anchor.
std::string ReadDrawing() {
  const std::string xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"190500\"/></a:xfrm>";
  const std::string rounded =
      Shape(2,
            "<a:xfrm rot=\"5400000\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
            "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst></a:prstGeom>"
            "<a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>"
            "<a:ln w=\"19050\" cmpd=\"dbl\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
            "<a:prstDash val=\"dash\"/><a:headEnd type=\"triangle\" w=\"lg\" len=\"med\"/><a:tailEnd type=\"arrow\"/>"
            "</a:ln>",
            "<xdr:txBody><a:bodyPr lIns=\"91440\" tIns=\"0\" anchor=\"ctr\" vert=\"eaVert\"/><a:lstStyle/>"
            "<a:p><a:pPr algn=\"r\"/><a:r><a:rPr lang=\"ja-JP\" sz=\"1400\" b=\"1\" i=\"1\" u=\"sng\"><a:solidFill>"
            "<a:srgbClr val=\"00FF00\"/></a:solidFill><a:latin typeface=\"Arial\"/></a:rPr><a:t>Title</a:t></a:r>"
            "<a:r><a:rPr lang=\"ja-JP\" sz=\"900\"/><a:t> more</a:t></a:r></a:p>"
            "<a:p><a:r><a:rPr lang=\"ja-JP\"/><a:t>**NAME</a:t></a:r></a:p></xdr:txBody>");
  const std::string styled =
      Shape(3, xfrm + "<a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom><a:noFill/>",
            "<xdr:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:lnRef><a:fillRef idx=\"1\">"
            "<a:schemeClr val=\"accent3\"/></a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/>"
            "</a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"dk1\"/></a:fontRef></xdr:style>");
  const std::string brace =
      Shape(4, xfrm +
                   "<a:prstGeom prst=\"leftBrace\"><a:avLst><a:gd name=\"adj1\" fmla=\"val 5000\"/>"
                   "<a:gd name=\"adj2\" fmla=\"val 20000000\"/></a:avLst></a:prstGeom>"
                   "<a:ln><a:noFill/></a:ln>");
  const std::string plainBrace = Shape(5, xfrm +
                                              "<a:prstGeom prst=\"rightBrace\"><a:avLst/></a:prstGeom><a:solidFill>"
                                              "<a:schemeClr val=\"accent1\"><a:lumMod val=\"150000\"/></a:schemeClr>"
                                              "</a:solidFill>");
  const std::string oneCell =
      "<xdr:oneCellAnchor>" + Marker("from", 7, 19050, 3, 0) + "<xdr:ext cx=\"952500\" cy=\"190500\"/>" +
      Shape(6, xfrm + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>") + "<xdr:clientData/></xdr:oneCellAnchor>";
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr ") + kDrawingNs + ">" +
         Anchor(Marker("from", 1, 95250, 2, 19050), Marker("to", 4, 0, 6, 9524), rounded) +
         Anchor(Marker("from", 1, 0, 8, 0), Marker("to", 2, 0, 9, 0), styled) +
         Anchor(Marker("from", 1, 0, 10, 0), Marker("to", 2, 0, 11, 0), brace) +
         Anchor(Marker("from", 1, 0, 12, 0), Marker("to", 2, 0, 13, 0), plainBrace) + oneCell + "</xdr:wsDr>";
}

// A book whose one sheet shows the drawing.
bool WriteDrawingBook(const std::string& path, const std::string& drawing) {
  return WriteBook(
      path, {{"S", WorksheetXml("", "<drawing r:id=\"rId1\"/>")}},
      {{"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))},
       {"xl/drawings/drawing1.xml", drawing}});
}

TEST(EngineDrawing, ReadAsThePreviewDrawsIt) {
  ScratchDir dir;
  const std::string path = dir.File("read.xlsx");
  ASSERT_TRUE(WriteDrawingBook(path, ReadDrawing()));
  auto engine = NewEngine();
  ShapeDrawInfo info;
  ShapeCellPos cells;
  TextBoxInfo layout;
  TextRunInfo run;
  EXPECT_EQ(engine->GetShapeData(0, &info, &cells), errNotOpen);
  EXPECT_EQ(engine->GetTextBoxInfo(0, &layout), errNotOpen);
  EXPECT_EQ(engine->GetTextBoxData(0, 0, 0, &run), errNotOpen);
  EXPECT_EQ(engine->GetObjectData(0, nullptr, 0), errNotOpen);
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  INT count = 0, pos = 0;
  ASSERT_EQ(engine->GetShapeCnt(&count, &pos), 0);
  ASSERT_EQ(count, 5);
  INT type = 9;
  pos = 3;
  ASSERT_EQ(engine->GetShapeType(&type, &pos), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(engine->GetObjectData(0, nullptr, 0), 0);

  // The accent colours of the book's theme, 0xRRGGBB.
  CXlsxBookData* book = XlsObjectTestAccess::Sheet(*engine.Get())->GetBook();
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(book->GetThemeColor(ParseSchemeColor(u"accent1")), 0x4F81BDu) << "the new-workbook theme changed";
  ASSERT_EQ(book->GetThemeColor(ParseSchemeColor(u"accent2")), 0xC0504Du);
  ASSERT_EQ(book->GetThemeColor(ParseSchemeColor(u"accent3")), 0x9BBB59u);

  ASSERT_EQ(engine->GetShapeData(0, &info, &cells), 0);
  EXPECT_EQ(info.geometry, ParsePresetShape(u"roundRect"));
  EXPECT_EQ(info.adjust1, 5400);  // 25000 x 216 / 1000
  EXPECT_EQ(info.adjust2, 0);
  EXPECT_EQ(info.rotation, 90);
  EXPECT_EQ(info.flipH, 1);
  EXPECT_EQ(info.flipV, 0);
  EXPECT_EQ(info.fillColor, 0x8D603B);  // accent1 at 75 %: 3B 60 8D
  EXPECT_EQ(info.fillAlpha, 0);
  EXPECT_EQ(info.lineColor, 0x0000FF);  // FF0000 as a Windows colour
  EXPECT_EQ(info.lineWidth, 19050);
  EXPECT_EQ(info.compound, 1);  // dbl
  EXPECT_EQ(info.dash, ParsePresetDash(u"dash"));
  EXPECT_EQ(info.startArrowType, ParseLineEndType(u"triangle"));
  EXPECT_EQ(info.startArrowSize, 2 + 3 * 1);  // lg wide, med long
  EXPECT_EQ(info.endArrowType, ParseLineEndType(u"arrow"));
  EXPECT_EQ(info.endArrowSize, 0);
  EXPECT_EQ(info.textFlag, 1);
  EXPECT_EQ(info.leftInset, 25);  // 91440 / 3600
  EXPECT_EQ(info.topInset, 13);   // 0: the default
  EXPECT_EQ(info.rightInset, 25);
  EXPECT_EQ(info.bottomInset, 13);
  EXPECT_TRUE(info.picture.empty());
  EXPECT_EQ(PixelsOf(cells), (PixelAnchor{1, 10, 2, 2, 4, 0, 6, 0}));

  ASSERT_EQ(engine->GetTextBoxInfo(0, &layout), 0);
  EXPECT_EQ(layout.anchor, ParseTextAnchor(u"ctr"));
  EXPECT_EQ(layout.alignment, ParseTextAlign(u"r"));
  EXPECT_EQ(layout.direction, ParseTextVertical(u"eaVert"));
  EXPECT_EQ(layout.paragraphCount, 2);
  EXPECT_EQ(layout.runCounts, (std::vector<int32_t>{2, 1}));
  run.fontName = u"caller's";
  run.style = 4;
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"Title");
  EXPECT_EQ(run.fontName, u"Arial");
  EXPECT_EQ(run.size, 14.0);
  EXPECT_EQ(run.style, 4 | 1 | 2);  // OR-ed into the caller's bits
  EXPECT_EQ(run.underline, 1);
  EXPECT_EQ(run.color, 0x00FF00);
  TextRunInfo second;
  second.fontName = u"caller's";
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 1, &second), 0);
  EXPECT_EQ(second.text, u" more");
  EXPECT_EQ(second.fontName, u"caller's");  // the run names none
  EXPECT_EQ(second.size, 9.0);
  EXPECT_EQ(second.color, 0);
  // Only the first run of the first paragraph can be a variable's value:
  // the second paragraph's keyword text is its own.
  TextRunInfo keyworded;
  ASSERT_EQ(engine->GetTextBoxData(0, 1, 0, &keyworded), 0);
  EXPECT_EQ(keyworded.text, u"**NAME");
  for (const auto& [row, col] : {std::pair{2, 0}, {0, 2}, {1, 1}, {-1, 0}, {0, -1}}) {
    SCOPED_TRACE(testing::Message() << row << "," << col);
    EXPECT_EQ(engine->GetTextBoxData(0, row, col, &keyworded), errParam);
  }

  // Colours of the style's references; no line.
  ASSERT_EQ(engine->GetShapeData(1, &info, &cells), 0);
  EXPECT_EQ(info.adjust1, 3600);        // roundRect without guides
  EXPECT_EQ(info.lineColor, 0x4D50C0);  // accent2
  EXPECT_EQ(info.noFill, 1);
  EXPECT_EQ(info.fillColor, 0x59BB9B);  // accent3
  EXPECT_EQ(info.lineWidth, 9525);
  EXPECT_EQ(info.dash, 0);
  EXPECT_EQ(info.compound, 0);
  EXPECT_EQ(info.rotation, 0);
  EXPECT_EQ(info.textFlag, 0);
  EXPECT_EQ(info.leftInset, 25);
  EXPECT_EQ(info.topInset, 13);
  ASSERT_EQ(engine->GetShapeData(2, &info, &cells), 0);
  EXPECT_EQ(info.lineColor, -1);
  EXPECT_EQ(info.adjust1, 1080);     // 5000 x 216 / 1000
  EXPECT_EQ(info.adjust2, 4320000);  // 20000000 x 216 / 1000, past 32 bits on the way
  ASSERT_EQ(engine->GetShapeData(3, &info, &cells), 0);
  EXPECT_EQ(info.adjust1, 1800);
  EXPECT_EQ(info.adjust2, 10800);
  // accent1 brightened by half: 4F 81 BD to 75 C0 and a blue that stops at FF.
  EXPECT_EQ(info.fillColor, 0xFFC075);
  // A one-cell anchor ends at its start cell plus the extent.
  ASSERT_EQ(engine->GetShapeData(4, &info, &cells), 0);
  EXPECT_EQ(PixelsOf(cells), (PixelAnchor{7, 2, 3, 0, 7, 100, 3, 20}));

  // No object there: nothing written.
  ShapeDrawInfo untouched;
  untouched.geometry = 77;
  ShapeCellPos untouchedCells;
  untouchedCells.fromCol = 77;
  EXPECT_EQ(engine->GetShapeData(5, &untouched, &untouchedCells), 0);
  EXPECT_EQ(engine->GetShapeData(-1, &untouched, &untouchedCells), 0);
  EXPECT_EQ(untouched.geometry, 77);
  EXPECT_EQ(untouchedCells.fromCol, 77);
  TextBoxInfo untouchedLayout;
  EXPECT_EQ(engine->GetTextBoxInfo(5, &untouchedLayout), 0);
  EXPECT_EQ(untouchedLayout.paragraphCount, 0);
  EXPECT_EQ(engine->GetShapeData(0, nullptr, &cells), errParam);
  EXPECT_EQ(engine->GetTextBoxInfo(0, nullptr), errParam);
  EXPECT_EQ(engine->GetTextBoxData(0, 0, 0, nullptr), errParam);
  ASSERT_EQ(engine->CloseBook(0), 0);
}

TEST(EngineDrawing, LuminanceAdjustment) {
  struct Case {
    int32_t color, lumMod, lumOff, extra, expected;
  };
  const Case cases[] = {
      {0x8040C0, 0, 0, 0, 0x8040C0},          // no modulation: unchanged
      {0x8040C0, 75000, 0, 0, 0x603090},      // x - trunc(x / 4 + 0.9): 80 40 C0 to 60 30 90
      {0x000000, 75000, 25000, 0, 0x404040},  // an offset lightens: trunc(255 / 4 + 0.9)
      {0x8040C0, 200000, 0, 0, 0xFF7FFF},     // twice as bright saturates, never wraps
      {0xE1ECEE, 50000, 0, 0, 0x548B94},      // the shades of one theme background
      {0xE1ECEE, 12345, 0, 0, 0xE1ECEE},     {0xFFFFFF, 50000, 0, 50000, 0xBCBCBC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.color << " " << std::dec << c.lumMod << " " << c.lumOff);
    EXPECT_EQ(XlsObjectTestAccess::AdjustLuminance(c.color, c.lumMod, c.lumOff, c.extra), c.expected);
  }
}

// ---------------------------------------------------------------------------
// A text-box variable

TEST(EngineDrawing, TextBoxVariableFilledSavedAndReread) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string templ = dir.File("template.xlsx"), report = dir.File("report.xlsx");
  auto engine = NewEngine();
  // The template: a text box holding the variable, made by the engine.
  ASSERT_EQ(engine->CreateBook(W(templ).c_str(), 2007, 1, nullptr), 0);
  ShapeRecord record;
  Reset(record);
  ASSERT_EQ(engine->Cell(u"B2", 0, 0), 0);
  ASSERT_EQ(engine->AddTextBox(5, B("**MEMO").Get(), -1, -1, -1, -1, 150, 40, &record), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);
  // The report is the template read and written to a file of its own.
  ASSERT_EQ(engine->OpenBook(W(report).c_str(), W(templ).c_str(), nullptr), 0);
  LONG found = 0;
  ASSERT_EQ(engine->VarCheck(B("**MEMO").Get(), &found), 0);
  ASSERT_EQ(found, -1);
  // The value goes where a template value goes: into the box's first run.
  CXlsxSheetData* sheet = XlsObjectTestAccess::Sheet(*engine.Get());
  ASSERT_NE(sheet, nullptr);
  int32_t first = 0, entries = 0;
  ASSERT_EQ(sheet->GetVariables().FindName(u"**MEMO", &first, &entries), 1);
  const VarNameEntry* entry = sheet->GetVariables().GetAt(first);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(sheet->SetTextBoxText(entry->textBody, u"請求金額 42,000円"), 1);
  // The preview reads the value, not the variable's name.
  TextRunInfo run;
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &run), 0);
  EXPECT_EQ(run.text, u"請求金額 42,000円");
  ASSERT_EQ(engine->CloseBook(1), 0);

  std::string output;
  EXPECT_TRUE(OoxmlCheck({report}, true, &output)) << output;
  EXPECT_NE(PartOf(report, "xl/drawings/drawing1.xml").find("請求金額 42,000円"), std::string::npos);
  ASSERT_EQ(engine->ReadBook(W(report).c_str(), nullptr), 0);
  TextRunInfo reread;
  ASSERT_EQ(engine->GetTextBoxData(0, 0, 0, &reread), 0);
  EXPECT_EQ(reread.text, u"請求金額 42,000円");
  ASSERT_EQ(engine->CloseBook(0), 0);
}

}  // namespace
}  // namespace cf::test
