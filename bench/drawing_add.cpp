// Adding many pictures (one PNG file, read again for each) and shapes to one
// drawing, then writing the drawing and saving the package: the time per
// object must stay flat as the count grows. Measured twice: on the drawing
// holder alone, and through the sheet of a workbook (the file and the
// record checked, the drawing made on first use, the book saved).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/book.h"
#include "model/workbook/content_types.h"
#include "model/workbook/enum_tables.h"
#include "model/worksheet/sheet.h"
#include "platform/image/image.h"

namespace {

// A 64 x 64 bitmap converted to PNG, written as the picture file to add.
bool WritePicture(const std::string& path) {
  const int side = 64;
  // The file header takes 14 bytes and the info header 40, so pixels start at 54. A row is 64 * 3
  // = 192 bytes, already a multiple of four, so no row padding is needed.
  std::vector<uint8_t> bmp(54 + side * side * 3, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The header fields are little-endian and each value here is below 256, so setting the low byte
  // is enough; the other bytes stay zero from the vector's fill.
  bmp[10] = 54;
  bmp[14] = 40;
  bmp[18] = side;
  bmp[22] = side;
  bmp[26] = 1;
  bmp[28] = 24;
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> png;
  if (!cf::image::BitmapToPng(bmp.data(), bmp.size(), png)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers the open and
  // the write.
  return static_cast<bool>(out);
}

// Fills the fields that both kinds of object share and returns the same record, so that a caller
// can fill it and pass it on in one expression. With i = 1 the picture spans rows 3 to 5 and the
// shape rows 4 to 6.
ShapeRecord& Place(ShapeRecord& r, int32_t kind, int32_t row) {
  r.kind = kind;
  r.from = AnchorPoint{1, 0, row, 0};
  r.to = AnchorPoint{3, 0, row + 2, 0};
  r.presetShape = ParsePresetShape(u"rect");
  r.cx = 1219200;
  r.cy = 381000;
  r.isTextBox = kind == kShapeKindShape;
  r.textBody.defaultRun.size = 1100;
  r.textBody.defaultRun.text = u"text";
  return r;
}

// Seconds for a whole run, not per object; meaningful only when the run returned true.
struct Timing {
  double add = 0;
  double save = 0;
};

// Works on a bare package: content types and one empty drawing part, with no workbook around them.
bool Run(int count, const std::string& picturePath, const std::string& outPath, Timing& timing) {
  CXlsxZip zip;
  CXmlsEntry* typesPart = zip.AddXmlEntry(u"[Content_Types].xml", GetNewBookContentTypesXml());
  CT_Types types(typesPart->GetRoot(), nullptr);
  CXmlsEntry* part = zip.AddXmlEntry(u"xl/drawings/drawing1.xml", GetEmptyDrawingXml());
  std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(zip, &types, part);
  if (!drawing) return false;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    PictureImage picture;
    // Loading stays inside the timed loop, because the sheet's run is also given nothing but a
    // path for each picture.
    if (LoadPictureFile(cf::U16(picturePath), picture) != PictureLoadResult::kLoaded) return false;
    ShapeRecord pic;
    if (!drawing->AddDrawingObject(Place(pic, kShapeKindPicture, 3 * i), &picture)) return false;
    ShapeRecord shape;
    if (!drawing->AddDrawingObject(Place(shape, kShapeKindShape, 3 * i + 1), nullptr)) return false;
  }
  timing.add = cf::bench::Seconds(start);
  const auto saveStart = std::chrono::steady_clock::now();
  // The order matters: the drawing was loaded with a pointer to the content types, so these go
  // back into their part after it, and the package is written last to take in both.
  if (!drawing->Save() || types.SetElementData(typesPart, cf::xml::Node()) != 1) return false;
  if (!zip.Save(cf::U16(outPath))) return false;
  timing.save = cf::bench::Seconds(saveStart);
  // Each pass adds a picture and a shape, so 1000 passes must leave 2000 objects; otherwise the
  // times count as a failed run.
  return drawing->GetShapeCount() == 2 * count;
}

// The same through the sheet of a new workbook.
bool RunSheet(int count, const std::string& picturePath, const std::string& outPath, Timing& timing) {
  CXlsxZip zip;
  CXlsxBookData book;
  if (!zip.CreateNew() || !book.Load(zip) || !book.AddSheet(std::nullopt, -1, std::nullopt)) return false;
  CXlsxSheetData* sheet = book.GetSheet(0);
  if (!sheet) return false;
  const std::u16string path = cf::U16(picturePath);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    ShapeRecord pic;
    // Place returns a reference to pic itself, so the path lands in the record passed below.
    Place(pic, kShapeKindPicture, 3 * i).path = path;
    if (!sheet->AddDrawingObject(&pic)) return false;
    ShapeRecord shape;
    if (!sheet->AddDrawingObject(&Place(shape, kShapeKindShape, 3 * i + 1))) return false;
  }
  timing.add = cf::bench::Seconds(start);
  const auto saveStart = std::chrono::steady_clock::now();
  // The book writes its state into the package first; the package then goes to disk.
  if (!book.Save() || !zip.Save(cf::U16(outPath))) return false;
  timing.save = cf::bench::Seconds(saveStart);
  return sheet->GetShapeCount() == 2 * count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_drawing_add", {}, 0, none)) return 2;
  const std::string picture = "bench_drawing_picture.png";
  const std::string out = "bench_drawing_add.xlsx";
  if (!WritePicture(picture)) {
    std::fprintf(stderr, "cannot write %s\n", picture.c_str());
    return 1;
  }
  std::printf("%-8s %8s %10s %10s %14s %14s\n", "through", "pictures", "add s", "save s", "add us/object",
              "save us/object");
  // Both functions have the same signature, so the two pairs share one type and can stand in one
  // list.
  for (const auto& [label, run] : {std::pair{"holder", &Run}, std::pair{"sheet", &RunSheet}}) {
    for (int count : {1000, 2000, 4000}) {
      Timing t;
      if (!run(count, picture, out, t)) {
        std::fprintf(stderr, "%s run of %d failed\n", label, count);
        return 1;
      }
      // Two objects per pass: 0.2 s for 2000 pictures is 4000 objects, or 50 us each.
      std::printf("%-8s %8d %10.3f %10.3f %14.1f %14.1f\n", label, count, t.add, t.save, 1e6 * t.add / (2 * count),
                  1e6 * t.save / (2 * count));
    }
  }
  // All the runs share this process, so the peak is that of the largest, not of each row.
  std::printf("peak %ld MiB\n", cf::bench::PeakMiB());
  std::remove(picture.c_str());
  std::remove(out.c_str());
  return 0;
}
