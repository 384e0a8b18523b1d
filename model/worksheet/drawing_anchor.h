// The two-cell anchor of a drawing object placed on a range of a sheet from
// pixel offsets and sizes, over the sheet's column widths and row heights:
// the arithmetic the report engine and the command-line tools share.
#pragma once

#include <cstdint>

class CXlsxSheetData;
class ShapeRecord;

namespace cf {

// EMU in one screen pixel (96 dpi).
constexpr int64_t kEmuPerPixel = 9525;

// The pixel values of a placement: offsets of the top-left corner from the
// start cell and of the bottom-right corner from the end cell, and the
// size; -1 where not given.
struct AnchorPixels {
  int32_t sx = -1, sy = -1, ex = -1, ey = -1, width = -1, height = -1;
};

// The pixel width of a column as anchors count it (a hidden column 0):
// `digitWidth` pixels a character of its width, else of the sheet's default
// width, else of `fallbackWidth` characters.
int64_t AnchorColumnPixels(const CXlsxSheetData& sheet, int32_t col, int32_t digitWidth, double fallbackWidth);
// The pixel height of a row (a hidden row 0): its height, else the sheet's
// default, else 13.5 points.
int64_t AnchorRowPixels(const CXlsxSheetData& sheet, int32_t row);

// Sets the record's from/to anchor (EMU offsets) and flips for the range
// (first column, first row, last column, last row as written; a range
// written backwards flips the object) and the pixel values. False, with the
// record left as it was, for a value below -1, one whose EMU leave 32 bits,
// or an object that would run past the sheet's last column or row.
bool ComputeDrawingAnchor(ShapeRecord& record, const CXlsxSheetData& sheet, int32_t col1, int32_t row1,
                          int32_t col2, int32_t row2, const AnchorPixels& at, int32_t digitWidth,
                          double fallbackWidth);

}  // namespace cf
