// Pagination: the loaded sheets laid out for the chosen printer (or the
// screen) and cut into pages by width, height and manual breaks, keeping
// only the pages each sheet's page-range text names. No workbook and no
// page-store record is read here: only the sizes and lists the snapshot
// left in the sheet documents.
#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "render/util/font_width_cache.h"
#include "render/util/page_range.h"
#include "render/view/view_owner.h"
#include "render/view/xls_view.h"

namespace {

using namespace cf::gdi;

constexpr int32_t kA4Width = 2100, kA4Length = 2970;

// A row whose height the sheet does not give (no default either) is as
// high as a spreadsheet makes a row of the default font: 15 points at 11.
int32_t DefaultRowHeight(double fontSize) {
  const double points = std::round(std::clamp(fontSize, 1.0, 409.0) * 15.0 / 11.0 * 4.0) / 4.0;
  return static_cast<int32_t>(points * 100.0);
}

// The band starts of one direction: 0, every position where the running
// size passes the room or a manual break stands, then the count.
std::vector<int32_t> BandStarts(const std::vector<int32_t>& sizes, const std::vector<int32_t>& breaks, int64_t room,
                                bool overFit) {
  const int32_t count = static_cast<int32_t>(sizes.size());
  std::vector<bool> isBreak(sizes.size(), false);
  for (const int32_t b : breaks)
    if (b >= 0 && b < count) isBreak[static_cast<size_t>(b)] = true;
  std::vector<int32_t> starts{0};
  int64_t running = 0;
  for (int32_t c = 0; c < count; ++c) {
    const int32_t size = sizes[static_cast<size_t>(c)];
    if (!overFit) running += size;
    if (running > room || isBreak[static_cast<size_t>(c)]) {
      if (c != 0) starts.push_back(c);
      // Under OverFit only the breaks cut: the running size stays out of it.
      running = overFit ? 0 : size;
    }
  }
  starts.push_back(count);
  return starts;
}

// Shrinks the sizes of every band whose sum exceeds the room to fit it;
// `slack` units per size of the band are kept free (the room stays at
// least 1).
void FitBands(std::vector<int32_t>& sizes, const std::vector<int32_t>& starts, int64_t room, bool slack) {
  for (size_t b = 0; b + 1 < starts.size(); ++b) {
    const size_t first = static_cast<size_t>(starts[b]), end = static_cast<size_t>(starts[b + 1]);
    int64_t sum = 0;
    for (size_t i = first; i < end; ++i) sum += sizes[i];
    if (sum <= 0 || room >= sum) continue;
    const int64_t fit = std::max<int64_t>(1, slack ? room - static_cast<int64_t>(end - first) : room);
    for (size_t i = first; i < end; ++i) sizes[i] = static_cast<int32_t>(int64_t{sizes[i]} * fit / sum);
  }
}

}  // namespace

void CXlsView::LayOutDocument(int32_t show) {
  // The device: the printer with the current sheet's paper, else the screen.
  std::unique_ptr<DeviceContext> dc;
  DevMode settings;
  if (m_printerSettings.size() > 1 && ReadDevMode(m_printerSettings, settings)) {
    ApplySheetToDevMode(m_printerName, settings);
    dc = DeviceContext::CreatePrinter(*m_printers, m_printerName, settings);
  }
  if (!dc) dc = DeviceContext::CreateDisplay();
  dc->SetMapMode(MM_TEXT);
  TakePrinterPapers();
  if (!dc->IsPrinter()) m_papers.clear();

  m_resolutionX = dc->GetDeviceCaps(LOGPIXELSX);
  m_resolutionY = m_printing ? dc->GetDeviceCaps(LOGPIXELSY) : m_resolutionX;
  m_context.SetDC(dc.get());
  m_context.SetResolution(m_resolutionX, m_resolutionY);
  m_strips[0] = dc->GetDeviceCaps(PHYSICALOFFSETX);
  m_strips[1] = dc->GetDeviceCaps(PHYSICALOFFSETY);
  m_strips[2] = dc->GetDeviceCaps(PHYSICALWIDTH) - dc->GetDeviceCaps(HORZRES) - m_strips[0];
  m_strips[3] = dc->GetDeviceCaps(PHYSICALHEIGHT) - dc->GetDeviceCaps(VERTRES) - m_strips[1];
  if (!dc->IsPrinter()) std::fill(std::begin(m_strips), std::end(m_strips), 0);

  m_totalPages = 0;
  m_pageList = CSegmentedArray<PageListEntry, 8>();
  for (int32_t i = 0; i < m_sheetCount; ++i) {
    m_layoutPageCounter = 0;
    if (CSheetDocument* sheet = SheetAt(i)) sheet->pageCount = 0;
    PaginateSheet(i);
  }
  m_currentPage = std::clamp(m_currentPage, m_totalPages > 0 ? 1 : 0, m_totalPages);
  // The context keeps the resolution and the default font, not the device.
  m_context.SetDC(nullptr);
  dc.reset();

  // The sheet shown is that of the current page again.
  const int32_t kept = m_currentPage;
  if (const PageListEntry* entry = GetPageEntry(kept - 1)) {
    m_current = SheetAt(entry->sheet);
    m_pageInSheet = entry->page;
  }
  if (show) {
    m_currentPage = 0;
    SetPage(kept);
  }
}

void CXlsView::PaginateSheet(int32_t sheetIndex) {
  CSheetDocument* sheetPointer = SheetAt(sheetIndex);
  if (!sheetPointer) return;
  CSheetDocument& sheet = *sheetPointer;
  const bool overFit = m_owner && m_owner->GetOverFit();
  m_current = &sheet;
  const int32_t hr = std::max(m_resolutionX, 1), vr = std::max(m_resolutionY, 1);

  // Factors of the default font: rows through the width cache, columns
  // through the digit width on the layout device.
  const double size = sheet.defaultFontSize;
  const int32_t tenths = static_cast<int32_t>(std::trunc(std::clamp(size, 0.0, 10000.0) * 10.0));
  const int64_t rowFactor = int64_t{GetFontWidthFactor(sheet.defaultFontName.c_str(), tenths)} * vr / 300;
  SetDefaultFont(m_context, sheet.defaultFontName, size, sheet.defaultFontStyle, sheet.defaultFontUnderline);
  const int32_t digit = m_context.GetDigitWidth();
  const int32_t defaultWidth = GetDigitWidthFactor(sheet.defaultFontName, size);

  // ---- The paper
  const PaperInfo* taken = nullptr;
  if (sheet.customPaper == 1) {
    if (!sheet.paperName.empty())
      for (const PaperInfo& paper : m_papers)
        if (!taken && paper.name == sheet.paperName) taken = &paper;
    if (!taken) {
      for (const PaperInfo& paper : m_papers) {
        if (taken || paper.number != sheet.paperNumber) continue;
        if (sheet.paperWidthTenths == 0 || sheet.paperWidthTenths == paper.width ||
            sheet.paperLengthTenths == paper.length)
          taken = &paper;
      }
      if (taken) sheet.paperName = taken->name;
    }
    if (!taken && m_nt) sheet.paperWidthTenths = sheet.paperLengthTenths = 0;
  } else {
    for (const PaperInfo& paper : m_papers)
      if (!taken && paper.number == sheet.paperNumber) taken = &paper;
    if (!taken) sheet.paperWidthTenths = sheet.paperLengthTenths = 0;
  }
  if (taken) {
    sheet.paperWidthTenths = taken->width;
    sheet.paperLengthTenths = taken->length;
  }
  if (sheet.paperWidthTenths <= 0 || sheet.paperLengthTenths <= 0) {
    sheet.paperWidthTenths = kA4Width;
    sheet.paperLengthTenths = kA4Length;
  }
  const int64_t width = sheet.paperWidthTenths, length = sheet.paperLengthTenths;
  if (sheet.orientation != 0) {
    sheet.paperWidth = static_cast<int32_t>(width * hr / 254);
    sheet.paperHeight = static_cast<int32_t>(length * vr / 254);
  } else {
    sheet.paperWidth = static_cast<int32_t>(length * hr / 254);
    sheet.paperHeight = static_cast<int32_t>(width * vr / 254);
  }

  // ---- Margins, never inside the printer's unprintable strips
  sheet.headerMargin = static_cast<int32_t>(int64_t{sheet.headerTenths} * vr / 254);
  sheet.footerMargin = static_cast<int32_t>(int64_t{sheet.footerTenths} * vr / 254);
  const int32_t resolutions[4] = {hr, vr, hr, vr};
  for (int i = 0; i < 4; ++i) {
    sheet.margins[i] = static_cast<int32_t>(int64_t{sheet.marginMm[i]} * 10 * resolutions[i] / 254);
    sheet.margins[i] = std::max(sheet.margins[i], m_strips[i]);
  }
  sheet.headerMargin = std::max(sheet.headerMargin, m_strips[1]);
  sheet.footerMargin = std::max(sheet.footerMargin, m_strips[3]);

  // ---- Column widths and row heights in device units, at the sheet's scale
  const int32_t scale = sheet.scale;
  sheet.columnWidths.resize(sheet.columnWidthsRead.size());
  for (size_t c = 0; c < sheet.columnWidthsRead.size(); ++c) {
    const int32_t read = sheet.columnWidthsRead[c];
    const double w = read == -1 ? defaultWidth : read;
    const double exact = digit * w / 256.0;
    const int64_t device = static_cast<int64_t>(std::trunc(exact + (exact < 0 ? -0.5 : 0.5)));
    sheet.columnWidths[c] = static_cast<int32_t>(std::max<int64_t>(device, 0) * scale / 100);
  }
  const int32_t defaultRow = DefaultRowHeight(size);
  sheet.rowHeights.resize(sheet.rowHeightsRead.size());
  for (size_t r = 0; r < sheet.rowHeightsRead.size(); ++r) {
    const int32_t read = sheet.rowHeightsRead[r] < 0 ? defaultRow : sheet.rowHeightsRead[r];
    const int64_t device = static_cast<int64_t>(std::trunc(rowFactor * (read / 100.0) / 409.0));
    sheet.rowHeights[r] = static_cast<int32_t>(device * scale / 100);
  }

  // ---- Bands and pages
  const int64_t roomAcross = int64_t{sheet.paperWidth} - sheet.margins[0] - sheet.margins[2];
  const int64_t roomDown = int64_t{sheet.paperHeight} - sheet.margins[1] - sheet.margins[3];
  const std::vector<int32_t> columns = BandStarts(sheet.columnWidths, sheet.columnBreaks, roomAcross, overFit);
  const std::vector<int32_t> rows = BandStarts(sheet.rowHeights, sheet.rowBreaks, roomDown, overFit);
  const cf::render::PageRangeList range(sheet.pageRange);
  const bool acrossThenDown = sheet.pageOrder == 1;
  const size_t outerCount = (acrossThenDown ? rows : columns).size() - 1;
  const size_t innerCount = (acrossThenDown ? columns : rows).size() - 1;
  for (size_t outer = 0; outer < outerCount; ++outer) {
    for (size_t inner = 0; inner < innerCount; ++inner) {
      ++m_layoutPageCounter;
      if (!range.Contains(m_layoutPageCounter)) continue;
      const size_t c = acrossThenDown ? inner : outer;
      const size_t r = acrossThenDown ? outer : inner;
      *m_pageList.GetAt(m_totalPages) = PageListEntry{sheetIndex, sheet.pageCount};
      ++m_totalPages;
      *sheet.pages.GetAt(sheet.pageCount) = PageRect{columns[c], rows[r], columns[c + 1] - 1, rows[r + 1] - 1};
      ++sheet.pageCount;
    }
  }
  if (overFit) {
    FitBands(sheet.columnWidths, columns, roomAcross, true);
    FitBands(sheet.rowHeights, rows, roomDown, false);
  }
}
