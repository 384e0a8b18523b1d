// Drawing a full A4 page of 50 x 60 bordered, filled cells with text: at
// 96 dpi into an image (aim: under 20 ms) and at 600 dpi into a PDF page
// (aim: under 50 ms). Beside them, the same page's fills and borders alone
// and its texts alone, the page with texts too long for their cells (each
// cut by its cell), and a floor: the page's strings put straight onto
// cairo, one call each, without layout.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "render/document/render_context.h"
#include "render/gdi/border_line.h"
#include "render/gdi/cell_fill.h"
#include "render/gdi/cell_text.h"
#include "render/gdi/text_runs.h"

namespace {

constexpr int kColumns = 50, kRows = 60;

// The texts: what fits a cell 3.6 mm wide in 8 points (a code of two
// characters, a number of up to two digits), or, overflowing, codes and
// numbers of four and five characters that each cell cuts off.
struct Page {
  int dpi;
  int width, height;  // device units
  std::vector<std::u16string> texts;

  Page(int dpi, bool overflowing) : dpi(dpi), width(2100 * dpi / 254), height(2970 * dpi / 254) {
    cf::render::RunFont font;
    font.face = "ＭＳ Ｐゴシック";
    font.size = overflowing ? 9.0 : 8.0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        std::u16string runs = cf::render::FontHeader(font, 0, c % 3 != 0);
        const int n = r * kColumns + c;
        const std::string value = overflowing ? (c % 3 == 0 ? "A" + std::to_string(n) : std::to_string(r * 37 + c))
                                              : (c % 3 == 0 ? std::string(1, static_cast<char>('A' + n % 26)) +
                                                                  std::to_string(n % 10)
                                                            : std::to_string((r * 37 + c) % 100));
        runs += std::u16string(value.begin(), value.end());
        runs.push_back(0);
        texts.push_back(std::move(runs));
      }
  }
  // The cell grid inside 15 mm margins.
  RECT Cell(int c, int r) const {
    const int margin = 150 * dpi / 254;
    const int w = (width - 2 * margin) / kColumns, h = (height - 2 * margin) / kRows;
    return RECT{margin + c * w, margin + r * h, margin + (c + 1) * w, margin + (r + 1) * h};
  }
};

// In the page drawing's order: all fills, then all borders (a thin grid,
// each shared line drawn once), then all texts. A header row and banded rows.
void DrawPage(RenderContext& context, const Page& page, bool cells, bool texts) {
  const uint32_t thin = 1u << 24;
  if (cells) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        FillCellPattern(context, page.Cell(c, r), 1, 0, r == 0 ? 0xC0A080 : (r / 2) % 2 ? 0xF0FFF0 : 0xFFFFFF, true);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const RECT cell = page.Cell(c, r);
        FillCellPattern(context, cell, 1, 0, 0, false);
        DrawBorderLine(context, cell.left, cell.top, cell.right, cell.top, thin, 0x404040);
        DrawBorderLine(context, cell.left, cell.bottom, cell.right, cell.bottom, thin, 0x404040);
        if (c == 0) DrawBorderLine(context, cell.left, cell.top, cell.left, cell.bottom, thin, 0x404040);
        DrawBorderLine(context, cell.right, cell.top, cell.right, cell.bottom, thin, 0x404040);
      }
  }
  if (texts) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const RECT cell = page.Cell(c, r);
        const std::u16string& runs = page.texts[static_cast<size_t>(r * kColumns + c)];
        DrawCellText(context, runs.data(), static_cast<int32_t>(runs.size() * 2), cell, cell, 0, 2, 0, 0, 0, 0, cell,
                     0);
      }
  }
}

void Prepare(RenderContext& context, cf::gdi::DeviceContext* dc, int dpi) {
  context.SetDC(dc);
  context.SetResolution(dpi, dpi);
  context.SetZoom(100);
  context.SetLayoutScale(96);
  SetDefaultFont(context, "ＭＳ Ｐゴシック", 9.0, 0, 0);
}

void ImagePage(benchmark::State& state, bool cells, bool texts, bool overflowing = false) {
  const Page page(96, overflowing);
  auto dc = cf::gdi::DeviceContext::CreateImage(page.width, page.height);
  RenderContext context;
  Prepare(context, dc.get(), 96);
  DrawPage(context, page, cells, texts);  // fonts and glyphs met once
  for (auto _ : state) {
    DrawPage(context, page, cells, texts);
    benchmark::DoNotOptimize(dc->Surface());
  }
}

void BM_Page96dpi(benchmark::State& state) { ImagePage(state, true, true); }
void BM_Page96dpiFillsAndBorders(benchmark::State& state) { ImagePage(state, true, false); }
void BM_Page96dpiTexts(benchmark::State& state) { ImagePage(state, false, true); }
void BM_Page96dpiOverflowingTexts(benchmark::State& state) { ImagePage(state, true, true, true); }

void PdfPage(benchmark::State& state, bool cells, bool texts, bool overflowing = false) {
  const Page page(600, overflowing);
  const std::string path = "/tmp/cellforge-bench-" + std::to_string(getpid()) + ".pdf";
  auto dc = cf::gdi::DeviceContext::CreatePdf(path, page.width, page.height, 600, 600);
  RenderContext context;
  Prepare(context, dc.get(), 600);
  for (auto _ : state) {
    dc->StartPage();
    DrawPage(context, page, cells, texts);
    dc->EndPage();
  }
  dc->EndDoc();  // after the timed loop
  std::remove(path.c_str());
}

void BM_Page600dpiPdf(benchmark::State& state) { PdfPage(state, true, true); }
void BM_Page600dpiPdfFillsAndBorders(benchmark::State& state) { PdfPage(state, true, false); }
void BM_Page600dpiPdfTexts(benchmark::State& state) { PdfPage(state, false, true); }
void BM_Page600dpiPdfOverflowingTexts(benchmark::State& state) { PdfPage(state, true, true, true); }

// The floor: each string of the page put onto the image with one cairo
// call, in one font, with no measuring, layout or clipping.
void BM_Page96dpiStringsStraightOntoCairo(benchmark::State& state) {
  const Page page(96, false);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "IPAPGothic", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::vector<std::string> utf8;
  for (const std::u16string& runs : page.texts) {
    std::string s;
    for (char16_t u : runs)
      if (u >= '0' && u <= 'Z') s.push_back(static_cast<char>(u));
    utf8.push_back(s);
  }
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const RECT cell = page.Cell(c, r);
        cairo_move_to(cr, cell.left + 1, cell.bottom - 3);
        cairo_show_text(cr, utf8[static_cast<size_t>(r * kColumns + c)].c_str());
      }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_Page96dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page96dpiFillsAndBorders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page96dpiTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page96dpiOverflowingTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page96dpiStringsStraightOntoCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page600dpiPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page600dpiPdfFillsAndBorders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page600dpiPdfTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page600dpiPdfOverflowingTexts)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
