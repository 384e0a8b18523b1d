// The sheet snapshot: one sheet read once through the engine's read side
// into the current sheet document and the page store, so that pagination
// and drawing need neither the engine nor the book again. Cell values
// become display texts here, and merged ranges are resolved here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "foundation/print_tables.h"
#include "platform/com/bstr.h"
#include "platform/win/text.h"
#include "render/view/view_owner.h"
#include "render/view/xls_view.h"

namespace {

using cf::render::PageStore;

constexpr int32_t kSmallestScale = 10;
constexpr int32_t kLargestScale = 400;
constexpr size_t kCellTextRoom = 32800;  // units of a cell's text
constexpr size_t kNameBytes = 256;       // a face name from the engine
constexpr int16_t kDistributed = 7;
constexpr int16_t kCentreAcrossSelection = 6;

// A face name from the engine (system code page) as UTF-8.
std::string FaceName(const char* ansi) {
  std::u16string wide;
  if (!cf::AnsiToWide(std::string_view(ansi, strnlen(ansi, kNameBytes)), wide)) return {};
  return cf::U8(wide);
}

// Run units: a number of 16-bit units after a control unit.
void PutUnits(std::u16string& out, const void* value, size_t units) {
  uint8_t bytes[8] = {};
  std::memcpy(bytes, value, units * 2);
  for (size_t i = 0; i < units; ++i) out.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

// The run header that opens a text in a font: face, size, colour, style,
// underline.
void PutFontRuns(std::u16string& out, std::string_view face, double size, uint32_t color, int32_t style,
                 int32_t underline) {
  out.push_back(8);
  out += cf::U16(face);
  out.push_back(0);
  out.push_back(9);
  PutUnits(out, &size, 4);
  out.push_back(5);
  PutUnits(out, &color, 2);
  out.push_back(6);
  out.push_back(static_cast<char16_t>(style & 0xFFFF));
  out.push_back(7);
  out.push_back(static_cast<char16_t>(underline & 0xFFFF));
}

// A colour the engine gives with bit 24 set is an index into the palette.
uint32_t ResolveIndexed(int32_t color) {
  if (color != -1 && (color & 0x01000000)) return GetIndexedColor(color & 0xFFFF);
  return static_cast<uint32_t>(color) & 0xFFFFFF;
}

// The size byte of a line end: the shape data's width + 3 x length.
uint8_t LineEndSize(int32_t size) {
  constexpr uint8_t kSizes[] = {0x00, 0x10, 0x20, 0x40, 0x50, 0x60, 0x80, 0x90, 0xA0};
  return size >= 0 && size <= 8 ? kSizes[size] : 0;
}

bool HasBorderOrFill(const CellAttrInfo& a) {
  return a.topStyle > 0 || a.bottomStyle > 0 || a.leftStyle > 0 || a.rightStyle > 0 || a.diagonal > 0 ||
         a.diagonalStyle > 0 || a.pattern > 0;
}

// The merged ranges of a sheet, found by cell: the ranges over each row are
// listed once, so a cell's lookup costs the ranges of its row only.
class MergeIndex {
 public:
  explicit MergeIndex(std::vector<RECT> ranges) : m_ranges(std::move(ranges)) {
    constexpr int32_t kTallRange = 4096;
    for (int32_t i = 0; i < static_cast<int32_t>(m_ranges.size()); ++i) {
      const RECT& r = m_ranges[static_cast<size_t>(i)];
      if (r.bottom - r.top >= kTallRange) {
        m_tall.push_back(i);
      } else {
        for (int32_t row = r.top; row <= r.bottom; ++row) m_byRow[row].push_back(i);
      }
    }
  }
  const RECT& At(int32_t i) const { return m_ranges[static_cast<size_t>(i)]; }
  size_t Size() const { return m_ranges.size(); }

  // The ranges whose rows hold the row, in the engine's order.
  void Candidates(int32_t row, std::vector<int32_t>& out) const {
    out.clear();
    if (auto it = m_byRow.find(row); it != m_byRow.end()) out = it->second;
    for (const int32_t i : m_tall)
      if (At(i).top <= row && row <= At(i).bottom) out.push_back(i);
    if (!m_tall.empty()) std::sort(out.begin(), out.end());
  }

 private:
  std::vector<RECT> m_ranges;
  std::unordered_map<int32_t, std::vector<int32_t>> m_byRow;
  std::vector<int32_t> m_tall;
};

// One side of a border taken from another format: always, or only where
// the side has none.
void TakeSide(int16_t& style, int32_t& color, int16_t fromStyle, int32_t fromColor, bool always) {
  if (!always && style > 0) return;
  style = fromStyle;
  color = fromColor;
}

bool Inside(const RECT& r, int32_t col, int32_t row) {
  return r.left <= col && col <= r.right && r.top <= row && row <= r.bottom;
}

// A number in the General form when no display-text function is set: up to
// 11 (or 15) significant digits, as a spreadsheet shows a General number.
void GeneralNumber(std::u16string& text, double value, int32_t doubleMode) {
  char buffer[64];
  const int digits = doubleMode ? 15 : 11;
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e11) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  }
  text = u"\x01";
  text += cf::U16(buffer);
}

}  // namespace

bool CXlsView::SnapshotSheet(int32_t sheetNumber, std::string_view pageRange) {
  CSheetDocument& doc = *m_current;
  IXlsObject& xls = *m_engine;
  if (xls.SheetNo(sheetNumber) != S_OK) return false;
  doc.pageRange = std::string(pageRange);

  // ---- The default font
  {
    char name[kNameBytes] = {};
    double size = 0.0;
    INT color = 0, style = 0, underline = 0;
    if (xls.GetFont(0, name, static_cast<INT>(kNameBytes), &size, &color, &style, &underline) == S_OK) {
      doc.defaultFontName = FaceName(name);
      doc.defaultFontSize = size;
      doc.defaultFontColor = static_cast<uint32_t>(color);
      doc.defaultFontStyle = style;
      doc.defaultFontUnderline = underline;
    }
  }

  // ---- Header and footer: each read afresh, never the previous sheet's
  {
    cf::Bstr header, footer;
    if (xls.GetHeadFoot(header.Put(), footer.Put()) == S_OK) {
      const auto store = [](std::u16string_view text) {
        const bool sectioned =
            text.size() >= 2 && text[0] == u'&' && (text[1] == u'L' || text[1] == u'C' || text[1] == u'R');
        return sectioned ? std::u16string(text) : u"&C" + std::u16string(text);
      };
      doc.header = store(header.View());
      doc.footer = store(footer.View());
    }
  }

  // ---- Cell formats and fonts into the page store
  INT formatCount = 0, numberFormatCount = 0, fontCount = 0;
  if (xls.GetAttrCnt(&formatCount, &numberFormatCount, &fontCount) != S_OK) formatCount = fontCount = 0;
  doc.formatCount = std::max(formatCount, 0);
  doc.fontCount = std::max(fontCount, 0);
  doc.formatPositions.assign(static_cast<size_t>(doc.formatCount), PageStore::kNoPosition);
  doc.fontPositions.assign(static_cast<size_t>(doc.fontCount) + 1, PageStore::kNoPosition);
  for (int32_t i = 0; i < doc.formatCount; ++i) {
    CellAttrInfo attr;
    if (xls.GetAttr(i, &attr) == S_OK) doc.formatPositions[static_cast<size_t>(i)] = m_pageStore.AppendCellAttr(attr);
  }
  for (int32_t i = 0; i < doc.fontCount; ++i) {
    char name[kNameBytes] = {};
    double size = 0.0;
    INT color = 0, style = 0, underline = 0;
    if (xls.GetFont(i, name, static_cast<INT>(kNameBytes), &size, &color, &style, &underline) != S_OK) continue;
    doc.fontPositions[static_cast<size_t>(i)] = m_pageStore.AppendFont(cf::render::FontData{
        FaceName(name), size, static_cast<uint32_t>(color), static_cast<uint32_t>(style),
        static_cast<uint32_t>(underline)});
  }
  // A format index past the list, or one without a record, reads format 0.
  const auto formatPosition = [&doc](int64_t index) {
    if (index >= 0 && index < static_cast<int64_t>(doc.formatPositions.size()) &&
        doc.formatPositions[static_cast<size_t>(index)] != PageStore::kNoPosition)
      return doc.formatPositions[static_cast<size_t>(index)];
    return doc.formatPositions.empty() ? PageStore::kNoPosition : doc.formatPositions[0];
  };
  const auto fontPosition = [&doc](int64_t index) {
    if (index >= 0 && index < static_cast<int64_t>(doc.fontPositions.size()) &&
        doc.fontPositions[static_cast<size_t>(index)] != PageStore::kNoPosition)
      return doc.fontPositions[static_cast<size_t>(index)];
    return doc.fontPositions.empty() ? PageStore::kNoPosition : doc.fontPositions[0];
  };

  int32_t usedCols = 0, usedRows = 0;
  const auto cover = [&](int32_t col, int32_t row) {
    usedCols = std::max(usedCols, col + 1);
    usedRows = std::max(usedRows, row + 1);
  };

  // ---- Drawing objects
  INT shapeCount = 0, position = 0;
  if (xls.GetShapeCnt(&shapeCount, &position) != S_OK) shapeCount = 0;
  for (INT n = 0; n < shapeCount; ++n) {
    const INT kept = position;
    INT kind = 0;
    xls.GetShapeType(&kind, &position);
    ShapeDrawInfo data;
    ShapeCellPos at;
    if (xls.GetShapeData(kept, &data, &at) != S_OK) continue;
    if (at.fromCol < 0 || at.fromRow < 0 || at.toCol < 0 || at.toRow < 0) continue;
    if (at.fromCol == 0 && at.toCol == 0 && at.fromColOffset == 0 && at.toColOffset == 0) continue;
    if (at.fromRow == 0 && at.toRow == 0 && at.fromRowOffset == 0 && at.toRowOffset == 0) continue;
    auto shape = std::make_unique<ViewShape>();
    shape->kind = data.geometry;
    shape->rotation = data.rotation;
    shape->adjust1 = data.adjust1;
    shape->adjust2 = data.adjust2;
    shape->flipH = data.flipH;
    shape->flipV = data.flipV;
    if (!data.picture.empty()) {
      auto picture = std::make_shared<ShapePicture>();
      picture->bytes = std::move(data.picture);
      picture->format = data.pictureFormat;
      shape->picture = std::move(picture);
    }
    const auto pack = [](int32_t cell, int32_t offset) {
      return (static_cast<uint32_t>(cell) & 0xFFFF) | (static_cast<uint32_t>(offset) << 16);
    };
    shape->anchor[0] = pack(at.fromCol, at.fromColOffset);
    shape->anchor[1] = pack(at.fromRow, at.fromRowOffset);
    shape->anchor[2] = pack(at.toCol, at.toColOffset);
    shape->anchor[3] = pack(at.toRow, at.toRowOffset);
    cover(std::max(at.fromCol, at.toCol), std::max(at.fromRow, at.toRow));
    if (data.lineColor != -1) {
      auto line = std::make_unique<ShapeLine>();
      line->width = data.lineWidth;
      if (data.dash >= 0 && data.dash <= 7) line->style |= static_cast<uint32_t>(data.dash + 1);
      if (data.compound >= 0 && data.compound <= 4) line->style |= static_cast<uint32_t>(data.compound + 1) * 16;
      line->foreColor = ResolveIndexed(data.lineColor);
      line->headType = static_cast<uint8_t>(data.startArrowType & 0xFF);
      line->headSize = LineEndSize(data.startArrowSize);
      line->tailType = static_cast<uint8_t>(data.endArrowType & 0xFF);
      line->tailSize = LineEndSize(data.endArrowSize);
      shape->line = std::move(line);
    }
    if (data.noFill == 0) {
      auto fill = std::make_unique<ShapeFill>();
      fill->style = data.fillAlpha ? 5 : 0;
      fill->color1 = ResolveIndexed(data.fillColor);
      shape->fill = std::move(fill);
    }
    if (data.textFlag) {
      auto box = std::make_unique<ShapeTextBox>();
      box->leftInset = data.leftInset;
      box->topInset = data.topInset;
      box->rightInset = data.rightInset;
      box->bottomInset = data.bottomInset;
      TextBoxInfo info;
      xls.GetTextBoxInfo(kept, &info);
      box->horizontal = info.alignment == 1 ? 2 : info.alignment == 5 ? 1 : info.alignment == 6 ? 3 : 0;
      box->vertical = info.anchor == 2 ? 1 : info.anchor == 3 ? 2 : 0;
      switch (info.direction) {
        case 1:
        case 7: box->rotation = 255; break;
        case 4: box->rotation = 180; break;
        case 5: box->rotation = 90; break;
        default: box->rotation = 0; break;
      }
      // The runs, bounded: runs past the store's limit are left out.
      std::u16string runs;
      const int32_t paragraphs = std::min<int32_t>(info.paragraphCount, static_cast<int32_t>(info.runCounts.size()));
      for (int32_t p = 0; p < paragraphs; ++p) {
        for (int32_t r = 0; r < info.runCounts[static_cast<size_t>(p)]; ++r) {
          TextRunInfo run;
          run.size = doc.defaultFontSize;  // a run without a size of its own
          if (xls.GetTextBoxData(kept, p, r, &run) != S_OK) continue;
          std::u16string piece;
          PutFontRuns(piece, cf::U8(run.fontName), run.size, static_cast<uint32_t>(run.color), run.style,
                      run.underline);
          piece += run.text;
          if (runs.size() + piece.size() + 2 > cf::render::kMaxRunStreamUnits) break;
          runs += piece;
        }
        if (runs.size() + 2 <= cf::render::kMaxRunStreamUnits) runs.push_back(10);
      }
      runs.push_back(0);
      box->stream = m_pageStore.AppendTextBoxStream(runs);
      shape->textBox = std::move(box);
    }
    doc.shapes.push_back(std::move(shape));
  }

  // ---- Paper and margins
  {
    INT paper = 9, scale = 100, orientation = 2, xres = 0, yres = 0;
    if (xls.GetPageMode2(&paper, &scale, &orientation, &xres, &yres) == S_OK) {
      doc.paperNumber = paper;
      doc.scale = scale;
      doc.orientation = orientation;
    }
    // The layout divides by the scale: it stays in the range a sheet may have.
    doc.scale = std::clamp(doc.scale, kSmallestScale, kLargestScale);
    INT length = 0, width = 0;
    cf::Bstr paperName;
    if (xls.GetPaperSize(&length, &width, paperName.Put()) == S_OK) {
      doc.paperLengthTenths = length;
      doc.paperWidthTenths = width;
      std::string name;
      if (cf::WideToAnsiPrefix(paperName.View(), 64, name)) doc.paperName = name;
    }
    doc.customPaper = m_nt ? (doc.paperNumber > 118 ? 1 : 0) : (doc.paperNumber == 256 ? 1 : 0);
    RECT margins{};
    SHORT header = 0, footer = 0;
    if (xls.GetMargin(&margins, &header, &footer) == S_OK) {
      doc.marginMm[0] = margins.left;
      doc.marginMm[1] = margins.top;
      doc.marginMm[2] = margins.right;
      doc.marginMm[3] = margins.bottom;
      doc.headerTenths = header * 10;
      doc.footerTenths = footer * 10;
    }
  }

  // ---- Merged ranges
  INT mergeCount = 0;
  std::vector<RECT> ranges;
  if (xls.GetfMCellCnt(&mergeCount) == S_OK && mergeCount > 0) {
    ranges.resize(static_cast<size_t>(mergeCount));
    if (xls.GetfMCellScope(ranges.data(), mergeCount) != S_OK) ranges.clear();
  }
  const MergeIndex merges(std::move(ranges));
  std::vector<int32_t> topLeftRecord(merges.Size(), -1);  // the cell record of each range's top-left cell
  std::vector<int32_t> candidates;

  // ---- Cells
  const int32_t doubleMode = m_owner ? m_owner->GetDoubleMode() : 0;
  std::vector<char16_t> textBuffer(kCellTextRoom + 1);
  std::u16string display, runs;
  WCHAR code[256];
  CellAttrInfo attr;
  cf::render::FontData font;
  for (INT cursor = 0;;) {
    INT col = 0, row = 0, xf = 0, kind = 0, next = 1;  // the engine writes the cursor only when it changes
    double number = 0.0;
    LONG integer = 0;
    textBuffer[0] = 0;
    if (xls.GetReadBin(&col, &row, &xf, textBuffer.data(), static_cast<INT>(kCellTextRoom), &kind, &number, &integer,
                       cursor, &next) != S_OK ||
        next <= 0)
      break;
    cursor = next;
    if (col < 0 || row < 0) continue;
    display.assign(textBuffer.data(), std::char_traits<char16_t>::length(textBuffer.data()));
    if (kind == 2 || kind == 3) {
      display = u"\x01";
      if (kind == 3) number = integer;
    } else if (kind != 1) {
      display.clear();
    }
    attr = CellAttrInfo();
    const uint32_t attrPosition = formatPosition(xf);
    if (attrPosition != PageStore::kNoPosition) m_pageStore.ReadCellAttr(attrPosition, attr);
    merges.Candidates(row, candidates);
    attr.merge = 0;
    for (const int32_t m : candidates)
      if (Inside(merges.At(m), col, row)) attr.merge = 1;
    if (kind != 0 || !display.empty() || HasBorderOrFill(attr) || attr.merge || attr.horizontal == kCentreAcrossSelection)
      cover(col, row);

    // The display text, cleared for every cell.
    code[0] = 0;
    xls.GetFormat(attr.numberFormat, code, 256);
    if (!display.empty()) {
      if (m_displayText) {
        m_displayText(display, number, code, doubleMode);
      } else if (display[0] == 1) {
        GeneralNumber(display, number, doubleMode);
      }
      if (!display.empty() && display.back() == 10) display.push_back(10);
    }
    if (attr.horizontal == kDistributed)
      while (!display.empty() && (display.back() == u' ' || display.back() == u'\u3000')) display.pop_back();

    // The merged range the cell belongs to, tried in the engine's order.
    int32_t lastCol = col, lastRow = row;
    bool dropped = false;
    for (const int32_t m : candidates) {
      const RECT& r = merges.At(m);
      if (r.left == col && r.top == row) {
        lastCol = r.right;
        lastRow = r.bottom;
        topLeftRecord[static_cast<size_t>(m)] = doc.cellCount;
        break;
      }
      const bool bottomLeft = col == r.left && row == r.bottom;
      const bool topRight = col == r.right && row == r.top;
      if ((bottomLeft || topRight) && topLeftRecord[static_cast<size_t>(m)] >= 0) {
        // The range's border is completed on its top-left cell's own format.
        const SheetCellRecord* corner = doc.cells.GetAt(topLeftRecord[static_cast<size_t>(m)]);
        uint32_t cornerFormat = 0;
        std::u16string ignored;
        CellAttrInfo top;
        const uint32_t cornerPosition =
            corner && m_pageStore.ReadCellStream(corner->stream, cornerFormat, ignored) ? formatPosition(cornerFormat)
                                                                                       : PageStore::kNoPosition;
        if (cornerPosition != PageStore::kNoPosition && m_pageStore.ReadCellAttr(cornerPosition, top)) {
          // The corner's outer side, and the range's other side where it has none.
          if (bottomLeft) {
            TakeSide(top.bottomStyle, top.bottomColor, attr.bottomStyle, attr.bottomColor, true);
            TakeSide(top.leftStyle, top.leftColor, attr.leftStyle, attr.leftColor, false);
          }
          if (topRight) {
            TakeSide(top.rightStyle, top.rightColor, attr.rightStyle, attr.rightColor, true);
            TakeSide(top.topStyle, top.topColor, attr.topStyle, attr.topColor, false);
          }
          m_pageStore.WriteCellAttr(cornerPosition, top);
        }
      }
      if (Inside(r, col, row)) {
        dropped = true;
        break;
      }
    }
    if (dropped) continue;

    // The stream names a format that has a record: the cell's own, else format 0.
    uint32_t formatIndex = xf >= 0 && xf < static_cast<INT>(doc.formatPositions.size()) &&
                                   doc.formatPositions[static_cast<size_t>(xf)] != PageStore::kNoPosition
                               ? static_cast<uint32_t>(xf)
                               : 0;
    if (lastCol != col || lastRow != row) {
      // The range gets a private format that its corner cells complete.
      formatIndex = static_cast<uint32_t>(doc.formatCount);
      ++doc.formatCount;
      doc.formatPositions.push_back(m_pageStore.AppendCellAttr(attr));
    }

    // The run header in the cell's font, then the display text.
    runs.clear();
    if (!display.empty()) {
      font = cf::render::FontData();
      const uint32_t fontAt = fontPosition(attr.font);
      if (fontAt != PageStore::kNoPosition) m_pageStore.ReadFont(fontAt, font);
      PutFontRuns(runs, font.name, font.size, font.color, static_cast<int32_t>(font.style),
                  static_cast<int32_t>(font.underline));
      runs += display;
      runs.push_back(0);
    }
    const uint32_t stream = m_pageStore.AppendCellStream(formatIndex, runs);
    if (stream == PageStore::kNoPosition) continue;
    *doc.cells.GetAt(doc.cellCount) = SheetCellRecord{col, row, lastCol, lastRow, 0, 0, 0, 0, stream};
    ++doc.cellCount;
  }

  // ---- The used extent covers the canvas anchors too
  for (int32_t i = 0; i < doc.canvasAnchorCount; ++i) {
    const CanvasAnchor* anchor = doc.canvasAnchors.GetAt(i);
    cover(std::max(anchor->column, 0), std::max(anchor->row, 0));
  }

  // ---- Column formats: empty cells down to the last used row
  for (int32_t c = 0; c < usedCols; ++c) {
    INT columnFormat = -1;
    if (xls.GetColXfNo(c, &columnFormat) != S_OK || columnFormat == -1) continue;
    std::vector<bool> covered(static_cast<size_t>(usedRows), false);
    const int32_t existing = doc.cellCount;
    for (int32_t i = 0; i < existing; ++i) {
      const SheetCellRecord& cell = *doc.cells.GetAt(i);
      if (cell.firstCol > c || c > cell.lastCol) continue;
      for (int32_t r = std::max(cell.firstRow, 0); r <= std::min(cell.lastRow, usedRows - 1); ++r)
        covered[static_cast<size_t>(r)] = true;
    }
    for (int32_t r = 0; r < usedRows; ++r) {
      if (covered[static_cast<size_t>(r)]) continue;
      const uint32_t stream = m_pageStore.AppendCellStream(static_cast<uint32_t>(columnFormat), u"");
      if (stream == PageStore::kNoPosition) continue;
      *doc.cells.GetAt(doc.cellCount) = SheetCellRecord{c, r, c, r, 0, 0, 0, 0, stream};
      ++doc.cellCount;
    }
  }

  // ---- Sizes, breaks, page order and centring
  doc.columnWidthsRead.assign(static_cast<size_t>(usedCols), -1);
  doc.rowHeightsRead.assign(static_cast<size_t>(usedRows), 0);
  if (usedCols > 0) xls.GetColWidthEx(usedCols, doc.columnWidthsRead.data());
  if (usedRows > 0) xls.GetRowHeightEx(usedRows, doc.rowHeightsRead.data());
  INT columnBreaks = 0, rowBreaks = 0;
  if (xls.GetBreakCnt(&columnBreaks, &rowBreaks) != S_OK) columnBreaks = rowBreaks = 0;
  columnBreaks = std::max(columnBreaks, 0);
  rowBreaks = std::max(rowBreaks, 0);
  doc.columnBreaks.assign(static_cast<size_t>(columnBreaks), 0);
  doc.rowBreaks.assign(static_cast<size_t>(rowBreaks), 0);
  if (columnBreaks > 0 && xls.GetVBreak(doc.columnBreaks.data(), columnBreaks) != S_OK) doc.columnBreaks.clear();
  if (rowBreaks > 0 && xls.GetHBreak(doc.rowBreaks.data(), rowBreaks) != S_OK) doc.rowBreaks.clear();
  LONG gridLine = 0, blackWhite = 0, draft = 0, headNo = 0;
  INT comment = 0, order = 0, centring = 0;
  if (xls.GetSheetMode(&gridLine, &blackWhite, &draft, &headNo, &comment, &order, &centring) == S_OK) {
    doc.pageOrder = order;
    doc.centring = centring;
  }
  return true;
}
