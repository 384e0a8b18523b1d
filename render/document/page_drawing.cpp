// Drawing one page of the print document: the cells of the page laid out in
// device units, the print centring measured on a trial drawing, then the
// passes from back to front (canvas figures under the cells, fills,
// borders, texts, drawing objects, canvas figures over the cells), and the
// header and footer apart. Everything is read from the sheet document and
// the page store.
#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "platform/win/messages.h"
#include "render/format/header_footer.h"
#include "render/gdi/border_line.h"
#include "render/gdi/cell_fill.h"
#include "render/gdi/cell_text.h"
#include "render/gdi/preset_shape.h"
#include "render/document/page_frame.h"
#include "render/view/xls_view.h"

using cf::render::PageStore;

namespace {

// A border can reach beyond its cell's rectangle, so cells this close to the clip still count as
// touching it.
constexpr int32_t kBorderClipSlack = 15;
constexpr int16_t kCentreAcrossSelection = 6;
// The starting right limit of a text, wide enough to mean none until the paper's right margin cuts
// it. The next constant caps the zoomed limit at the largest signed 16-bit value.
constexpr int64_t kNoRightLimit = 0x100000;
constexpr int64_t kMostRightLimit = 32767;

// Without a clip nothing is outside. A rectangle that just touches the clip's edge counts as
// inside.
bool Outside(const RECT& r, const RECT* clip, int32_t slack = 0) {
  if (!clip) return false;
  return r.right < clip->left - slack || r.left > clip->right + slack || r.bottom < clip->top - slack ||
         r.top > clip->bottom + slack;
}

// Prefix sums of sizes: entry i is the sum of the sizes before i.
std::vector<int64_t> Prefix(const std::vector<int32_t>& sizes) {
  // Sizes 10, 20, 30 give 0, 10, 30, 60. The extra entry at the end is the far edge of the last
  // column or row.
  std::vector<int64_t> sums(sizes.size() + 1, 0);
  for (size_t i = 0; i < sizes.size(); ++i) sums[i + 1] = sums[i] + sizes[i];
  return sums;
}

// The device unit value v at the drawing zoom.
int32_t Zoomed(int64_t v, int32_t zoom) { return Clamp32(v * zoom / 100); }
// Zooms the four edges, not a corner and a size, so cells that share an edge before zooming still
// share it after.
RECT Zoomed(const RECT& r, int32_t zoom) {
  return RECT{Zoomed(r.left, zoom), Zoomed(r.top, zoom), Zoomed(r.right, zoom), Zoomed(r.bottom, zoom)};
}

// Inner margins of a text: a third of a digit across, 3/300 inch down,
// rounded up from 0.1.
int32_t InnerMargin(double v) { return static_cast<int32_t>(std::trunc(v + (v < 0 ? -0.9 : 0.9))); }

}  // namespace

// Gathers what the passes need to know of the current page, or returns false when there is none.
// It copies the zoom, scale and centring offset, so a frame must be built after these are settled;
// the caller sets its device context.
bool CXlsView::Frame(PageFrame& frame) {
  if (m_sheetCount == 0 || !m_current || m_pageInSheet < 0 || m_pageInSheet >= m_current->pageCount) return false;
  CSheetDocument& sheet = *m_current;
  frame.sheet = &sheet;
  frame.page = *sheet.pages.GetAt(m_pageInSheet);
  frame.originX = int64_t{sheet.margins[0]} + sheet.centringOffset[0];
  frame.originY = int64_t{sheet.margins[1]} + sheet.centringOffset[1];
  frame.columnStarts = Prefix(sheet.columnWidths);
  frame.rowStarts = Prefix(sheet.rowHeights);
  frame.zoom = m_zoom;
  frame.scale = sheet.scale;
  // The format cache starts empty with one slot and one read flag per format; FormatOf fills it as
  // cells ask for their formats. A negative count gives an empty cache.
  frame.formats.assign(static_cast<size_t>(std::max(sheet.formatCount, 0)), CellAttrInfo());
  frame.formatRead.assign(frame.formats.size(), 0);
  return true;
}

namespace {

// A cell's format through the frame's cache; the default for one that
// cannot be read.
const CellAttrInfo& FormatOf(PageStore& store, const CSheetDocument& sheet, std::vector<CellAttrInfo>& formats,
                             std::vector<uint8_t>& read, uint32_t index) {
  // Being static, the default can be returned by reference for an index out of range.
  static const CellAttrInfo kNone;
  if (index >= formats.size() || index >= sheet.formatPositions.size()) return kNone;
  if (!read[index]) {
    // Marked before the attempt, so a format that fails to read is not tried again for every cell
    // that uses it.
    read[index] = 1;
    const uint32_t position = sheet.formatPositions[index];
    // A failed read may leave the slot partly written, so it is set back to the default.
    if (position == PageStore::kNoPosition || !store.ReadCellAttr(position, formats[index])) formats[index] = CellAttrInfo();
  }
  return formats[index];
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout of the page's cells and the centring

void CXlsView::LayOutPageCells() {
  // Stores each drawable cell's rectangle in its record, unzoomed; the passes zoom it when they
  // draw. A cell that is not drawable keeps its old rectangle, so a pass must ask Drawable first.
  PageFrame frame;
  if (!Frame(frame)) return;
  CSheetDocument& sheet = *frame.sheet;
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    SheetCellRecord& r = *sheet.cells.GetAt(i);
    if (!frame.Drawable(r)) continue;
    r.left = Clamp32(frame.X(r.firstCol));
    r.top = Clamp32(frame.Y(r.firstRow));
    // The right edge is the start of the column after the last one, so a merged cell covers its
    // full span.
    r.right = Clamp32(frame.X(r.lastCol + 1));
    r.bottom = Clamp32(frame.Y(r.lastRow + 1));
  }
  // Lets PumpDuringDraw notice that the rectangles in the records were written again, perhaps for
  // another page.
  ++m_cellLayout;
}

// Runs while m_recentre is set and clears it at the end, so further calls return at once and keep
// the offsets and the layout until it is set again.
void CXlsView::CentrePage(cf::gdi::DeviceContext* dc, int32_t recompute) {
  if (m_sheetCount == 0 || !m_current || !m_recentre) return;
  CSheetDocument& sheet = *m_current;
  const int32_t keptNoPump = m_noPump;
  // The trial runs the same passes as a real drawing, and these pump messages between cells. No
  // message may come in while zoom, context and offsets hold trial values.
  m_noPump = 1;
  if (recompute) {
    // The offsets are part of the frame's origin. They must be zero before the trial, or the
    // measured bounds would already be shifted by the old centring.
    sheet.centringOffset[0] = sheet.centringOffset[1] = 0;
    if (sheet.centring != 0) {
      LayOutPageCells();
      m_recentre = 0;
      const int32_t keptZoom = m_zoom;
      // Measured at zoom 100, in the units of the paper size and the offsets. It must be set
      // before Frame below, which copies it.
      m_zoom = 100;
      cf::gdi::DeviceContext* keptDC = m_context.GetDC();
      const int32_t keptScale = m_context.GetLayoutScale(), keptContextZoom = m_context.GetZoom();
      std::unique_ptr<cf::gdi::DeviceContext> trial =
          cf::gdi::DeviceContext::CreateRecording(std::max(m_resolutionX, 1), std::max(m_resolutionY, 1));
      // If no recording context could be made, the offsets stay at zero and the page keeps to its
      // margins.
      if (trial) {
        trial->SelectClipRgn(nullptr);
        m_context.SetDC(trial.get());
        m_context.SetMeasuring(1);
        m_context.SetMetafileOutput(1);
        m_context.SetLayoutScale(sheet.scale * 96 / 100);
        m_context.SetZoom(sheet.scale);
        PageFrame frame;
        if (Frame(frame)) {
          frame.dc = trial.get();
          // DrawCellFills and canvas pass 0 are not run here, so pictures under the cells do not
          // affect the centring.
          DrawCellBorders(frame, nullptr);
          DrawCellTexts(frame, nullptr);
          DrawShapes(frame, trial.get());
          DrawCanvasPass(trial.get(), nullptr, 1);
        }
        // The recording has to be closed before its bounds can be read.
        const std::shared_ptr<const cf::gdi::Metafile> drawn = trial->CloseRecording();
        if (drawn && !drawn->IsEmpty()) {
          // The bounds are the inked pixels, both edges in.
          const RECT& b = drawn->GetBounds();
          const int64_t right = int64_t{b.right} + 1, bottom = int64_t{b.bottom} + 1;
          // Bit 1 centres across, bit 2 down. On paper 800 wide with ink from 100 up to 500, (800
          // + 100 - 500) / 2 - 100 gives 100: the ink then runs from 200 to 600. The offset is
          // never negative, so ink already past the middle stays where it is.
          if (sheet.centring & 1)
            sheet.centringOffset[0] = Clamp32(std::max<int64_t>((sheet.paperWidth + b.left - right) / 2 - b.left, 0));
          if (sheet.centring & 2)
            sheet.centringOffset[1] = Clamp32(std::max<int64_t>((sheet.paperHeight + b.top - bottom) / 2 - b.top, 0));
        }
      }
      m_zoom = keptZoom;
      m_context.SetMeasuring(0);
      m_context.SetLayoutScale(keptScale);
      m_context.SetZoom(keptContextZoom);
      // m_context still points at the trial context, which is destroyed at the end of this block,
      // so the old one must be put back before that.
      m_context.SetDC(keptDC);
      m_context.SetMetafileOutput(0);
      m_recentre = 1;
    }
    if (m_printing) {
      // A printer's device context starts at the corner of its printable area.
      sheet.centringOffset[0] += -m_strips[0] + (m_resolutionX / 10 + 9) / 8;
      sheet.centringOffset[1] += -m_strips[1] + (m_resolutionY / 10 + 9) / 8;
    }
  }
  (void)dc;
  // Lays the cells out again with the final offsets; the layout made for the trial had them at
  // zero.
  LayOutPageCells();
  m_recentre = 0;
  m_noPump = keptNoPump;
}

// ---------------------------------------------------------------------------
// The page

bool CXlsView::PumpDuringDraw() {
  // With pumping held off, the answer still tells whether a reset was asked for.
  if (m_noPump) return !m_resetAsked;
  // Taken before the pump, because a message handled there may draw another page and overwrite the
  // cell rectangles.
  const uint32_t layout = m_cellLayout;
  if (m_pump) {
    m_pump();
  } else {
    PumpMessages();
  }
  // A paint in between laid another page's cells out: this page's again.
  if (layout != m_cellLayout && !m_resetAsked) LayOutPageCells();
  // False tells the caller to stop drawing at once.
  return !m_resetAsked;
}

// Draws the current page on dc; a null clip means the whole page. CentrePage comes first, because
// the frame copies the offsets and the passes read the cell rectangles it settles.
void CXlsView::DrawPage(cf::gdi::DeviceContext* dc, const RECT* clip) {
  if (m_sheetCount == 0 || !dc || m_resetAsked) return;
  // Messages pumped during the passes can start another drawing inside this one, so the depth is
  // counted. ResetIfAsked is called after it is lowered, when this drawing is done with the sheet.
  ++m_drawDepth;
  cf::gdi::DeviceContext* keptDC = m_context.GetDC();
  m_context.SetDC(dc);
  CentrePage(dc, 1);
  PageFrame frame;
  if (Frame(frame)) {
    frame.dc = dc;
    DrawCanvasPass(dc, clip, 0);
    // A pass also ends early when a reset was asked for, so the flag is tested again before the
    // next pass touches the sheet.
    if (!m_resetAsked) DrawCellFills(frame, clip);
    if (!m_resetAsked) DrawCellBorders(frame, clip);
    if (!m_resetAsked) DrawCellTexts(frame, clip);
    if (!m_resetAsked) DrawShapes(frame, dc);
    if (!m_resetAsked) DrawCanvasPass(dc, clip, 1);
  }
  m_context.SetDC(keptDC);
  --m_drawDepth;
  ResetIfAsked();
}

void CXlsView::DrawCanvasPass(cf::gdi::DeviceContext* dc, const RECT*, int32_t pass) {
  if (!m_current) return;
  CSheetDocument& sheet = *m_current;
  if (m_pageInSheet < 0 || m_pageInSheet >= sheet.pageCount) return;
  const PageRect page = *sheet.pages.GetAt(m_pageInSheet);
  for (int32_t i = 0; i < sheet.canvasAnchorCount && !m_resetAsked; ++i) {
    const CanvasAnchor anchor = *sheet.canvasAnchors.GetAt(i);
    // The anchor cell alone decides: a figure anchored on another page is not drawn here even if
    // it reaches into this one.
    if (anchor.column < page.firstCol || anchor.column > page.lastCol || anchor.row < page.firstRow ||
        anchor.row > page.lastRow)
      continue;
    ReplayCanvas(dc, anchor.column, anchor.row, anchor.head, pass, 0);
  }
}

void CXlsView::DrawCellFills(const PageFrame& frame, const RECT* clip) {
  CSheetDocument& sheet = *frame.sheet;
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    // Asked before the record is fetched, since a pumped message may have changed its rectangle.
    if (!PumpDuringDraw()) return;
    const SheetCellRecord& r = *sheet.cells.GetAt(i);
    if (!frame.Drawable(r)) continue;
    const RECT rect = Zoomed(RECT{r.left, r.top, r.right, r.bottom}, frame.zoom);
    if (Outside(rect, clip)) continue;
    uint32_t format = 0, bytes = 0;
    // The head of the cell's stream is enough for the format; a cell whose head cannot be read
    // gets no fill.
    if (!m_pageStore.ReadCellStreamHead(r.stream, format, bytes)) continue;
    const CellAttrInfo& a = FormatOf(m_pageStore, sheet, frame.formats, frame.formatRead, format);
    if (a.pattern > 0)
      FillCellPattern(m_context, rect, a.pattern, static_cast<COLORREF>(a.patternColor), static_cast<COLORREF>(a.backColor), 1);
  }
}

// Goes through the cells in record order and remembers the one before, so that a line shared by
// two neighbours in a row need not be drawn twice.
void CXlsView::DrawCellBorders(const PageFrame& frame, const RECT* clip) {
  CSheetDocument& sheet = *frame.sheet;
  const SheetCellRecord* previous = nullptr;
  CellAttrInfo previousFormat;
  bool previousDrawn = false;
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    if (!PumpDuringDraw()) return;
    const SheetCellRecord& r = *sheet.cells.GetAt(i);
    if (!frame.Drawable(r)) {
      // A cell that is passed over drew no right side, so the next cell must draw its own left
      // one.
      previousDrawn = false;
      previous = &r;
      continue;
    }
    const RECT rect = Zoomed(RECT{r.left, r.top, r.right, r.bottom}, frame.zoom);
    uint32_t format = 0, bytes = 0;
    if (!m_pageStore.ReadCellStreamHead(r.stream, format, bytes)) {
      previousDrawn = false;
      previous = &r;
      continue;
    }
    const CellAttrInfo a = FormatOf(m_pageStore, sheet, frame.formats, frame.formatRead, format);
    // Tested with slack, unlike the fills. The format is still remembered for the comparison with
    // the next cell.
    if (Outside(rect, clip, kBorderClipSlack)) {
      previousFormat = a;
      previous = &r;
      continue;
    }
    const LONG l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
    if (a.pattern > 0)
      FillCellPattern(m_context, rect, a.pattern, static_cast<COLORREF>(a.patternColor), static_cast<COLORREF>(a.backColor), 0);
    // Style 0 or below means no line. The style travels in the top byte, so 2 becomes 0x02000000.
    const auto line = [&](LONG x1, LONG y1, LONG x2, LONG y2, int16_t style, int32_t color) {
      if (style > 0) DrawBorderLine(m_context, x1, y1, x2, y2, static_cast<uint32_t>(style) << 24, static_cast<COLORREF>(color));
    };
    line(l, t, rt, t, a.topStyle, a.topColor);
    line(l, b, rt, b, a.bottomStyle, a.bottomColor);
    line(rt, t, rt, b, a.rightStyle, a.rightColor);
    // The line shared with the neighbour on the left was drawn as its right side.
    const bool shared = previousDrawn && previous && previous->firstRow == r.firstRow &&
                        previous->lastRow == r.lastRow && previous->lastCol == r.firstCol - 1 &&
                        frame.Width(previous->firstCol) != 0 && previousFormat.rightStyle == a.leftStyle;
    // The left side is left out when the cell before covers the same rows, ends in the column next
    // to this one, has a width and drew the same style. Colours are not compared: where just they
    // differ, the left neighbour's stays.
    if (!shared) line(l, t, l, b, a.leftStyle, a.leftColor);
    // Diagonal 1 falls from the top left, 2 rises from the bottom left, 3 draws both.
    if (a.diagonal == 1 || a.diagonal == 3) line(l, t, rt, b, a.diagonalStyle, a.diagonalColor);
    if (a.diagonal == 2 || a.diagonal == 3) line(l, b, rt, t, a.diagonalStyle, a.diagonalColor);
    previousFormat = a;
    previous = &r;
    previousDrawn = true;
  }
}

// Draws each text with two rectangles, an unzoomed one for layout and a zoomed one for drawing,
// and with limits that say how far it may overflow into neighbouring cells.
void CXlsView::DrawCellTexts(const PageFrame& frame, const RECT* clip) {
  CSheetDocument& sheet = *frame.sheet;
  const int32_t zoom = frame.zoom, scale = frame.scale;
  const int32_t zs = zoom * scale / 100;
  const int32_t d = m_context.GetDigitWidth(), vr = m_resolutionY;
  // px and py are for the layout, pz and qz for the zoomed drawing. With a digit 7 wide and scale
  // 100, 7 / 3 = 2.33 gives 3; at resolution 96, 0.96 gives 1.
  const int32_t px = InnerMargin(d * scale / 100 / 3.0), py = InnerMargin(vr * 3 * scale / 100 / 300.0);
  const int32_t pz = InnerMargin(d * zs / 100 / 3.0), qz = InnerMargin(vr * 3 * zs / 100 / 300.0);
  // The run streams' byte counts, read once each.
  std::vector<int64_t> bytesOf(static_cast<size_t>(sheet.cellCount), -1);
  // -1 marks a count not read yet. A failed read is stored as 0, so that cell counts as empty and
  // is not read again.
  const auto runBytes = [&](int32_t i) -> int64_t {
    int64_t& known = bytesOf[static_cast<size_t>(i)];
    if (known < 0) {
      uint32_t format = 0, bytes = 0;
      known = m_pageStore.ReadCellStreamHead(sheet.cells.GetAt(i)->stream, format, bytes) ? bytes : 0;
    }
    return known;
  };
  std::u16string runs;
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    if (!PumpDuringDraw()) return;
    const SheetCellRecord r = *sheet.cells.GetAt(i);
    if (!frame.Drawable(r) || runBytes(i) == 0) continue;
    uint32_t format = 0;
    if (!m_pageStore.ReadCellStream(r.stream, format, runs) || runs.empty()) continue;
    const int32_t m = static_cast<int32_t>(runs.size() * 2);
    const CellAttrInfo& a = FormatOf(m_pageStore, sheet, frame.formats, frame.formatRead, format);
    RECT cell{r.left, r.top, r.right, r.bottom};

    // Centred across the following empty cells of the same alignment.
    if (a.horizontal == kCentreAcrossSelection) {
      // Stops at a gap in the columns, another row, a cell with more than one byte of runs or
      // another alignment. With columns 50 wide and two empty cells following, a cell from 0 to 50
      // becomes 0 to 150.
      for (int32_t j = i + 1, column = r.firstCol + 1; j < sheet.cellCount; ++j, ++column) {
        const SheetCellRecord& next = *sheet.cells.GetAt(j);
        if (next.firstRow != r.firstRow || next.firstCol != column || runBytes(j) > 1) break;
        uint32_t nextFormat = 0, nextBytes = 0;
        if (!m_pageStore.ReadCellStreamHead(next.stream, nextFormat, nextBytes)) break;
        if (FormatOf(m_pageStore, sheet, frame.formats, frame.formatRead, nextFormat).horizontal != kCentreAcrossSelection)
          break;
        cell.right += frame.Width(column);
      }
    }

    int64_t limitLeft = frame.originX, limitRight = kNoRightLimit;
    int32_t rotation = a.rotation;
    // A vertical text setting of 1, 2 or 3 overrides the format's own rotation.
    if (a.verticalText == 1) rotation = 255;
    if (a.verticalText == 2) rotation = 90;
    if (a.verticalText == 3) rotation = 180;
    const int32_t horizontal = a.horizontal == 8 ? 7 : a.horizontal;
    // Texts with other rotations keep the wide limits and do not look at their neighbours.
    if (rotation == 0 || rotation == 255) {
      // A text overflows up to the next cell with text in its row, and back
      // to the previous one.
      if (i + 1 < sheet.cellCount && sheet.cells.GetAt(i + 1)->firstRow == r.firstRow) {
        for (int32_t j = i + 1; j < sheet.cellCount && sheet.cells.GetAt(j)->firstRow == r.firstRow; ++j) {
          if (runBytes(j) <= 1) continue;
          const int32_t c = sheet.cells.GetAt(j)->firstCol;
          // The search ends at the first cell with text even when that lies on another page; the
          // limit then stays at the paper's margin.
          if (c >= frame.page.firstCol && c <= frame.page.lastCol) limitRight = frame.X(c);
          break;
        }
      }
      if (i > 0 && sheet.cells.GetAt(i - 1)->firstRow == r.firstRow) {
        for (int32_t j = i - 1; j >= 0 && sheet.cells.GetAt(j)->firstRow == r.firstRow; --j) {
          if (runBytes(j) <= 1) continue;
          // The overflow to the left ends where the neighbour's last column does, which matters
          // when it is merged.
          limitLeft = frame.X(sheet.cells.GetAt(j)->lastCol + 1);
          break;
        }
      }
    }
    limitRight = std::min<int64_t>(limitRight, int64_t{sheet.paperWidth} - sheet.margins[2]);
    // Overflow is sideways only: top and bottom are the cell's own edges.
    RECT limits{Zoomed(limitLeft, zoom), Zoomed(cell.top, zoom),
                Clamp32(std::min<int64_t>(limitRight * zoom / 100, kMostRightLimit)), Zoomed(cell.bottom, zoom)};
    RECT drawn = Zoomed(cell, zoom);
    RECT layout{cell.left + px, cell.top + py, cell.right - px, cell.bottom - py};
    drawn = RECT{drawn.left + pz, drawn.top + qz, drawn.right - pz, drawn.bottom - qz};
    // The limits are tested and not the cell, because an overflowing text can reach the clip when
    // its cell does not.
    if (Outside(limits, clip)) continue;
    DrawCellText(m_context, runs.data(), m, layout, drawn, rotation, a.vertical, a.wrap, horizontal, a.shrink, a.indent,
                 limits, 0);
  }
}

void CXlsView::DrawShapes(const PageFrame& frame, cf::gdi::DeviceContext* dc) {
  CSheetDocument& sheet = *frame.sheet;
  cf::gdi::DeviceContext* keptDC = m_context.GetDC();
  const int32_t hr = m_resolutionX, vr = m_resolutionY, zoom = frame.zoom;
  std::u16string runs;
  for (const std::unique_ptr<ViewShape>& shapePointer : sheet.shapes) {
    // Leaves the loop and not the method, so that the context's device context is still put back
    // below.
    if (!PumpDuringDraw()) break;
    const ViewShape& shape = *shapePointer;
    // A shape standing exactly on the corner of a cell with canvas figures
    // is the canvas's own.
    bool canvasOwn = false;
    for (int32_t i = 0; i < sheet.canvasAnchorCount && !canvasOwn; ++i) {
      const CanvasAnchor& anchor = *sheet.canvasAnchors.GetAt(i);
      // The anchor holds the column or row in its low half and an offset in its high half, so it
      // equals the plain number only when the offset is zero.
      canvasOwn = static_cast<uint32_t>(anchor.column) == shape.anchor[0] && static_cast<uint32_t>(anchor.row) == shape.anchor[1];
    }
    if (canvasOwn) continue;
    const int32_t fromCol = static_cast<int32_t>(shape.anchor[0] & 0xFFFF), fromRow = static_cast<int32_t>(shape.anchor[1] & 0xFFFF);
    const int32_t toCol = static_cast<int32_t>(shape.anchor[2] & 0xFFFF), toRow = static_cast<int32_t>(shape.anchor[3] & 0xFFFF);
    // A shape is drawn on every page its anchor range touches. The smaller and larger ends are
    // taken because the two anchors may come in either order.
    if (std::max(fromCol, toCol) < frame.page.firstCol || std::min(fromCol, toCol) > frame.page.lastCol ||
        std::max(fromRow, toRow) < frame.page.firstRow || std::min(fromRow, toRow) > frame.page.lastRow)
      continue;
    // Offsets into the anchor cells (1/96 inch) follow the print scale as
    // the columns and rows do.
    const auto offset = [&](uint32_t packed, int32_t resolution) {
      // An anchor of 0x00300002 is column 2 with offset 48. At resolution 600 and scale 50 that is
      // 48 * 600 / 96 = 300, then 150.
      return int64_t{static_cast<int32_t>(packed >> 16)} * resolution / 96 * frame.scale / 100;
    };
    const RECT box{Clamp32(frame.X(fromCol) + offset(shape.anchor[0], hr)), Clamp32(frame.Y(fromRow) + offset(shape.anchor[1], vr)),
                   Clamp32(frame.X(toCol) + offset(shape.anchor[2], hr)), Clamp32(frame.Y(toRow) + offset(shape.anchor[3], vr))};
    const RECT drawn = Zoomed(box, zoom);
    DrawPresetShape(dc, m_context, drawn, shape, false);

    if (shape.textBox && m_pageStore.ReadTextBoxStream(shape.textBox->stream, runs) && !runs.empty()) {
      const ShapeTextBox& t = *shape.textBox;
      // Insets count 254 to the inch and, unlike the anchor offsets, do not follow the print
      // scale: 25 at resolution 96 gives 9.
      const RECT text{Clamp32(box.left + int64_t{t.leftInset} * hr / 254), Clamp32(box.top + int64_t{t.topInset} * vr / 254),
                      Clamp32(box.right - int64_t{t.rightInset} * hr / 254),
                      Clamp32(box.bottom - int64_t{t.bottomInset} * vr / 254)};
      const RECT textDrawn = Zoomed(text, zoom);
      DrawTextOnDC(m_context, dc, runs.data(), static_cast<int32_t>(runs.size() * 2), text, textDrawn, t.rotation,
                   t.vertical, 1, t.horizontal, 0, 0, textDrawn);
    }
    // Drawn last, over the shape and its text. As in the canvas replay it starts at the bottom
    // edge with a negative height, since IPicture measures upwards.
    if (shape.picture) {
      if (cf::gdi::IPicture* picture = shape.picture->Decoded()) {
        LONG width = 0, height = 0;
        picture->get_Width(&width);
        picture->get_Height(&height);
        picture->Render(dc, drawn.left, drawn.bottom, drawn.right - drawn.left, drawn.top - drawn.bottom, 0, 0, width,
                        height, nullptr);
      }
    }
  }
  m_context.SetDC(keptDC);
}

// ---------------------------------------------------------------------------
// Header and footer

void CXlsView::DrawHeaderFooter(cf::gdi::DeviceContext* dc) {
  if (m_sheetCount == 0 || !m_current || !dc) return;
  const CSheetDocument& sheet = *m_current;
  cf::gdi::DeviceContext* keptDC = m_context.GetDC();
  m_context.SetDC(dc);
  const int32_t hr = m_resolutionX, zoom = m_zoom;
  // The side margin is 180/254 of an inch whatever the sheet's own margins are: 68 at resolution
  // 96.
  const int32_t e = hr * 180 / 254;
  const int32_t w = sheet.paperWidth, h = sheet.paperHeight;
  const auto draw = [&](const std::u16string& codes, RECT rect, int32_t vertical) {
    RECT drawn{Zoomed(rect.left, zoom), Zoomed(rect.top, zoom), Zoomed(w, zoom) - Zoomed(e, zoom),
               Zoomed(rect.bottom, zoom)};
    if (m_printing) {
      // Printed from the corner of the printable area, at 100 %.
      rect = RECT{rect.left - m_strips[0], rect.top - m_strips[1], rect.right - m_strips[0], rect.bottom - m_strips[1]};
      drawn = rect;
    }
    // The three sections share one rectangle and differ in alignment alone: section + 1 is passed
    // as the horizontal one. An empty section is skipped.
    for (int32_t section = 0; section < 3; ++section) {
      std::u16string runs =
          cf::format::ExpandHeaderFooter(codes, section, m_currentPage, m_totalPages, sheet.sheetName);
      if (runs.empty()) continue;
      runs.push_back(0);
      DrawCellText(m_context, runs.data(), static_cast<int32_t>(runs.size() * 2), rect, drawn, 0, vertical, 0,
                   section + 1, 0, 0, drawn, 0);
    }
  };
  // The two rectangles overlap over much of the page's height; the vertical alignment, 0 for the
  // header and 2 for the footer, keeps the texts apart.
  draw(sheet.header, RECT{e, sheet.headerMargin, w - e, h - sheet.margins[1]}, 0);
  draw(sheet.footer, RECT{e, sheet.margins[1], w - e, h - sheet.footerMargin}, 2);
  m_context.SetDC(keptDC);
}
