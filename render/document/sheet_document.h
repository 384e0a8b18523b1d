// CSheetDocument: one loaded sheet of the print document: what the sheet
// snapshot read through the engine (paper, margins, sizes, breaks, page
// setup, the default font, drawing objects, positions of its records in the
// page store) and what pagination laid out (device geometry and pages).
// Device units are those of the layout device at drawing zoom 100 %.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ole_picture.h"
#include "platform/image/image.h"
#include "render/util/segmented_array.h"

// One drawn cell or merged range.
struct SheetCellRecord {
  int32_t firstCol, firstRow, lastCol, lastRow;  // inclusive; a single cell has first equal to last
  int32_t left, top, right, bottom;              // its device rectangle on the current page
  uint32_t stream;                               // page-store position of its cell stream
};

// The columns and rows of one page, inclusive, 0-based.
struct PageRect {
  int32_t firstCol, firstRow, lastCol, lastRow;
  bool operator==(const PageRect&) const = default;
};

// One canvas chain anchored on the sheet.
struct CanvasAnchor {
  uint8_t type;      // type of the chain's first record
  int32_t column, row;
  uint32_t head;     // page-store position of the chain head; 0xFFFFFFFF until the first record
};

// A drawing object's outline: width in EMU, the line style word, colours,
// and the line ends (type, and width class in bits 4-5 and length class in
// bits 6-7 of the size).
struct ShapeLine {
  int32_t width = 0;
  uint32_t style = 0;
  uint32_t foreColor = 0;
  uint32_t backColor = 0;
  uint8_t headType = 0, headSize = 0, tailType = 0, tailSize = 0;
};

// A drawing object's fill: the fill style word (0 solid, 5 translucent) and colours.
struct ShapeFill {
  uint32_t style = 0;
  uint32_t color1 = 0;
  uint32_t color2 = 0;
};

// A drawing object's text: alignment (0 not given, 1 left, 2 centre, 3
// right), vertical anchor (0 top, 1 centre, 2 bottom), rotation code (0, 90,
// 180, 255), the page-store position of its run stream, insets in 0.1 mm.
struct ShapeTextBox {
  uint8_t horizontal = 0;
  uint8_t vertical = 0;
  uint8_t rotation = 0;
  uint32_t stream = 0;
  int32_t leftInset = 0, topInset = 0, rightInset = 0, bottomInset = 0;
};

// A picture's bytes as the engine handed them.
struct ShapePicture {
  std::vector<uint8_t> bytes;
  cf::image::ImageFormat format = cf::image::ImageFormat::kUnknown;

  // The picture decoded for drawing, made when first asked for; null when
  // the bytes make none this system draws (metafiles, GIF, TIFF).
  cf::gdi::IPicture* Decoded() const {
    if (!m_tried) {
      m_tried = true;
      m_decoded = cf::gdi::LoadPicture(bytes);
    }
    return m_decoded.Get();
  }

 private:
  mutable bool m_tried = false;
  mutable cf::ComPtr<cf::gdi::IPicture> m_decoded;
};

// One drawn drawing object.
struct ViewShape {
  std::unique_ptr<ShapeLine> line;
  std::unique_ptr<ShapeFill> fill;
  std::unique_ptr<ShapeTextBox> textBox;
  std::shared_ptr<const ShapePicture> picture;
  // From column, from row, to column, to row: each in the low 16 bits, the
  // offset into it (1/96 inch) in the high 16 bits.
  uint32_t anchor[4] = {0, 0, 0, 0};
  int32_t kind = 0;
  int32_t rotation = 0;
  int32_t adjust1 = 0, adjust2 = 0;
  int32_t flipH = 0, flipV = 0;
};

// What a sheet document holds of its sheet, and its layout.
struct SheetContents {
  // ---- Read from the sheet
  int32_t scale = 100;         // print scale, percent, 10 to 400
  int32_t paperNumber = 9;     // Windows paper number
  int32_t orientation = 2;     // 0 landscape; any other value portrait
  int32_t formatCount = 0;     // cell formats, raised by one for every private copy
  int32_t fontCount = 0;
  std::u16string sheetName;
  std::vector<uint32_t> formatPositions;  // by format index; kNoPosition for none
  std::vector<uint32_t> fontPositions;    // by font index
  std::u16string header, footer;          // each beginning with "&L", "&C" or "&R"
  std::string pageRange;                  // which of the sheet's pages are kept
  std::string defaultFontName;            // UTF-8; empty until the sheet is read
  double defaultFontSize = 0.0;
  uint32_t defaultFontColor = 0;
  int32_t defaultFontStyle = 0, defaultFontUnderline = 0;
  int32_t marginMm[4] = {0, 0, 0, 0};     // left, top, right, bottom
  int32_t headerTenths = 0, footerTenths = 0;
  int32_t paperWidthTenths = 0, paperLengthTenths = 0;
  std::vector<int32_t> columnWidthsRead;  // 1/256 digit; -1: the default
  std::vector<int32_t> rowHeightsRead;    // 1/100 point
  std::string paperName;                  // a custom paper's form name, or the printer's paper chosen
  int32_t customPaper = 0;
  std::vector<int32_t> columnBreaks, rowBreaks;  // first column (row) of each new page
  std::vector<std::unique_ptr<ViewShape>> shapes;
  int32_t pageOrder = 0;       // 1 across then down; else down then across
  int32_t centring = 0;        // bit 0 horizontally, bit 1 vertically
  int32_t centringOffset[2] = {0, 0};
  CSegmentedArray<SheetCellRecord, 256> cells;
  int32_t cellCount = 0;

  // ---- Laid out
  int32_t headerMargin = 0, footerMargin = 0;
  int32_t paperWidth = 0, paperHeight = 0;
  int32_t margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::vector<int32_t> columnWidths;  // device units, for the used columns
  std::vector<int32_t> rowHeights;
  CSegmentedArray<PageRect, 4> pages;
  int32_t pageCount = 0;
};

class CSheetDocument : public SheetContents {
 public:
  CSheetDocument() = default;
  CSheetDocument(const CSheetDocument&) = delete;
  CSheetDocument& operator=(const CSheetDocument&) = delete;

  // Everything back to a new document's state but the canvas anchors, which
  // the page's canvas figures put there before the sheet is loaded: a
  // reused document keeps nothing of the sheet it held before.
  void Reset() { static_cast<SheetContents&>(*this) = SheetContents(); }

  // ---- Put there before loading
  CSegmentedArray<CanvasAnchor, 4> canvasAnchors;
  int32_t canvasAnchorCount = 0;
};
