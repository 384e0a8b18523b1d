// Device contexts: their kinds and surfaces, documents and recordings,
// the drawing state, origins and clip regions.
#include "platform/gdi/device_context.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/gdi/fonts.h"

namespace cf::gdi {
namespace {

// Carries GDI-style device contexts on cairo surfaces: PDF documents, images, memory bitmaps and
// recordings, besides contexts that only answer questions about a device. Code that draws gets its
// cairo_t from Cairo(), which first fills the waiting rectangles and then rebuilds a changed clip,
// so the state calls only mark the clip dirty. A print runs through StartDoc, StartPage, EndPage
// and EndDoc in that order, and the PDF takes its target name only in EndDoc. CloseRecording turns
// a recording into a Metafile, which PlayMetafile stretches into a rectangle of another context.
constexpr int32_t kMaxImageSide = 32768;
constexpr int32_t kMostCopies = 9999;  // copies a printer makes of one page
// A recording has no edges: its visible area is as large as coordinates go.
constexpr LONG kUnbounded = 1 << 28;

// Rectangles that do not meet give an empty one, never an inverted one: left 0 to 10 with 20 to 30
// first gives left 20, right 10, and right is then raised to 20.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The box starts inverted so that the first point sets all four sides. Without a point it stays
// inverted, which the check after the loops turns into a zero rectangle. Right and bottom are the
// largest coordinates themselves, not one past them.
RECT BoundsOf(const std::vector<std::vector<POINT>>& figures) {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const auto& figure : figures)
    for (const POINT& p : figure) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
  if (box.left > box.right) return RECT{0, 0, 0, 0};
  return box;
}

// A PDF document written to a file of its own beside the target, renamed
// over it when it is complete: a failed print leaves no half-written file.
struct PdfOutput {
  std::string target;
  // Holds a name as long as the temporary file has to be removed; FinishPdf empties it after the
  // rename.
  std::string partial;
  FILE* file = nullptr;
  bool failed = false;
};

// The stream callback that cairo hands the PDF bytes to. A short write sets `failed` for good, so
// later calls write nothing and FinishPdf does not rename the file.
cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<PdfOutput*>(closure);
  if (out->failed || !out->file || std::fwrite(data, 1, length, out->file) != length) {
    out->failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Only the address of this key matters: cairo uses it to find the PdfOutput attached to a surface.
const cairo_user_data_key_t kPdfOutputKey{};

// Runs when the last reference to the PDF surface goes. A document that was not put in place still
// has its partial name, and that file is deleted here.
void DestroyPdfOutput(void* data) {
  auto* out = static_cast<PdfOutput*>(data);
  if (out->file) std::fclose(out->file);
  if (!out->partial.empty()) std::remove(out->partial.c_str());
  delete out;
}

cairo_surface_t* CreatePdfSurface(const std::string& path, double widthPoints, double heightPoints) {
  auto* out = new PdfOutput();
  out->target = path;
  std::string pattern = path + ".XXXXXX";
  // mkstemp writes the name it chose over the X's in `pattern`. The file lies in the target's own
  // directory, so the later rename stays within one file system and replaces the target in one
  // step.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    delete out;
    return nullptr;
  }
  out->partial = pattern;
  out->file = fdopen(fd, "wb");
  if (!out->file) {
    // After a failed fdopen the descriptor still belongs to this function and has to be closed by
    // hand.
    close(fd);
    std::remove(out->partial.c_str());
    delete out;
    return nullptr;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WritePdfBytes, out, widthPoints, heightPoints);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // The output is not attached to the surface yet, so it has to be freed here as well, and only
    // after the surface that holds it as its closure.
    cairo_surface_destroy(surface);
    DestroyPdfOutput(out);
    return nullptr;
  }
  // From here on the surface owns the output, and destroying the surface closes and cleans up the
  // file.
  cairo_surface_set_user_data(surface, &kPdfOutputKey, out, DestroyPdfOutput);
  return surface;
}

// Finishes a PDF surface; true when the whole file was written and put in
// place.
bool FinishPdf(cairo_surface_t* surface) {
  auto* out = static_cast<PdfOutput*>(cairo_surface_get_user_data(surface, &kPdfOutputKey));
  // Finishing makes cairo write the rest of the document through WritePdfBytes, so `failed` and
  // the surface status tell the whole story only after this call.
  cairo_surface_finish(surface);
  if (!out) return false;
  bool ok = !out->failed && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (out->file) {
    // fclose stands before the && so that the file is closed even when the writing failed. Its own
    // result counts too, because buffered bytes may fail to reach the disk only now. The null
    // afterwards keeps DestroyPdfOutput from closing it a second time.
    ok = std::fclose(out->file) == 0 && ok;
    out->file = nullptr;
  }
  if (ok && std::rename(out->partial.c_str(), out->target.c_str()) == 0) {
    // With the name cleared, DestroyPdfOutput no longer removes anything.
    out->partial.clear();
    return true;
  }
  return false;
}

}  // namespace

// ---- Metafiles

Metafile::Metafile(cairo_surface_t* recording, const RECT& bounds, int32_t dpiX, int32_t dpiY)
    : m_recording(recording), m_bounds(bounds), m_dpiX(dpiX), m_dpiY(dpiY) {}

// The metafile owns the one surface reference it was given at construction.
Metafile::~Metafile() {
  if (m_recording) cairo_surface_destroy(m_recording);
}

// ---- Contexts

DeviceContext::DeviceContext() {
  // What a new context draws with: the black pen and the white brush.
  m_state.pen = std::static_pointer_cast<const Pen>(GetStockObject(BLACK_PEN));
  m_state.brush = std::static_pointer_cast<const Brush>(GetStockObject(WHITE_BRUSH));
}

DeviceContext::~DeviceContext() {
  if (m_kind == Kind::kPdf && m_surface) {
    m_pendingRects.clear();
    // An unfinished document is given up: its partial file goes.
    cairo_surface_finish(m_surface);
  }
  // This releases the last references to an unfinished PDF, and so runs DestroyPdfOutput. The
  // finish above has to come first, while the output that receives the bytes still exists.
  DropCairo();
}

// The cairo_t holds a reference of its own to the surface, so both must go before a PDF's output
// is cleaned up.
void DeviceContext::DropCairo() {
  if (m_cr) cairo_destroy(m_cr);
  m_cr = nullptr;
  if (m_surface) cairo_surface_destroy(m_surface);
  m_surface = nullptr;
}

// Makes `surface` the one this context draws on and takes over the caller's reference to it. A
// null surface leaves the context without a cairo_t and of kind kNone. The resolution, offsets and
// text smoothing must be set before the call, since they are read here.
void DeviceContext::InitSurface(cairo_surface_t* surface, Kind kind) {
  DropCairo();
  m_pendingRects.clear();
  m_kind = kind;
  m_surface = surface;
  if (!surface) {
    m_kind = Kind::kNone;
    return;
  }
  m_cr = cairo_create(surface);
  // A new cairo_t starts with its own source and font, so what SolidSource and UseFont remember of
  // the previous one no longer holds.
  m_sourceKnown = false;
  m_fontFace = nullptr;
  // Glyph positions are ours: cairo's metrics are not asked for.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  if (kind != Kind::kPdf)
    cairo_font_options_set_antialias(options, m_smoothText ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(m_cr, options);
  cairo_font_options_destroy(options);
  if (kind == Kind::kPdf) {
    // PDF user space counts 72 points to the inch. At 600 dpi the scale is 0.12, so 100 device
    // units become 12 points. The translation comes after the scale and is therefore measured in
    // device units.
    cairo_scale(m_cr, 72.0 / m_dpiX, 72.0 / m_dpiY);
    // A printer's device origin is the corner of its printable area.
    cairo_translate(m_cr, m_offsetX, m_offsetY);
  } else {
    // Shapes get hard pixel edges; the smoothing of text is set apart from this, in the font
    // options above.
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  }
  // The new cairo_t has no clip yet, so the one in the state must be applied before the next
  // drawing.
  m_clipDirty = true;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateDisplay() {
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "DISPLAY";
  // A screen of 1920 x 1080 pixels; it has no unprintable strips.
  dc->m_physicalWidth = 1920;
  dc->m_physicalHeight = 1080;
  return dc;
}

// Makes a context that knows the printer's measures but has no surface until StartDoc. Null when
// the registry does not have the printer.
std::unique_ptr<DeviceContext> DeviceContext::CreatePrinter(const PrinterRegistry& printers, std::string_view name,
                                                            const DevMode& settings) {
  const std::shared_ptr<const PrinterInfo> printer = printers.Find(name);
  if (!printer) return nullptr;
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = printer->name;
  dc->m_printer = true;
  dc->m_dpiX = printer->dpiX;
  dc->m_dpiY = printer->dpiY;
  dc->m_offsetX = printer->offsetX;
  dc->m_offsetY = printer->offsetY;
  int32_t width = 0, length = 0;
  // The paper comes from the first source that has one: the paper number if it is set and the
  // printer knows it, then a size given in the settings, then the printer's first paper. With none
  // of them the size stays 0 by 0 and StartDoc refuses to begin.
  if (const PaperInfo* paper = (settings.fields & DM_PAPERSIZE) ? printer->PaperByNumber(settings.paperSize) : nullptr) {
    width = paper->width;
    length = paper->length;
  } else if (settings.paperWidth > 0 && settings.paperLength > 0) {
    width = settings.paperWidth;
    length = settings.paperLength;
  } else if (!printer->papers.empty()) {
    width = printer->papers.front().width;
    length = printer->papers.front().length;
  }
  // Swapped before the conversion to dots, so that each side is multiplied by the resolution of
  // the axis it ends up on.
  if (settings.orientation == DMORIENT_LANDSCAPE) std::swap(width, length);
  if (settings.fields & DM_COPIES) dc->m_copies = std::clamp<int32_t>(settings.copies, 1, kMostCopies);
  // Paper is measured in tenths of a millimetre, 254 to the inch. A width of 2100 at 600 dpi gives
  // 1260000 / 254, cut down to 4960 dots. The product is taken in 64 bits so that large papers at
  // high resolutions do not overflow.
  dc->m_physicalWidth = static_cast<int32_t>(int64_t{width} * dc->m_dpiX / 254);
  dc->m_physicalHeight = static_cast<int32_t>(int64_t{length} * dc->m_dpiY / 254);
  // Strips wider than half the paper leave nothing to print on: they shrink.
  dc->m_offsetX = std::clamp(dc->m_offsetX, 0, dc->m_physicalWidth / 2);
  dc->m_offsetY = std::clamp(dc->m_offsetY, 0, dc->m_physicalHeight / 2);
  return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateImage(int32_t width, int32_t height, int32_t dpiX, int32_t dpiY,
                                                          bool smoothText) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || dpiX < 1 || dpiY < 1 ||
      dpiX > kMaxResolution || dpiY > kMaxResolution)
    return nullptr;
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "IMAGE";
  dc->m_dpiX = dpiX;
  dc->m_dpiY = dpiY;
  dc->m_physicalWidth = width;
  dc->m_physicalHeight = height;
  dc->m_smoothText = smoothText;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  dc->InitSurface(surface, Kind::kImage);
  // White paper.
  dc->SolidSource(dc->m_cr, 0xFFFFFF);
  cairo_paint(dc->m_cr);
  return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateRecording(int32_t dpiX, int32_t dpiY) {
  if (dpiX < 1 || dpiY < 1 || dpiX > kMaxResolution || dpiY > kMaxResolution) return nullptr;
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "METAFILE";
  dc->m_dpiX = dpiX;
  dc->m_dpiY = dpiY;
  // A recording surface without extents is unbounded, so nothing drawn is cut off at an edge.
  dc->InitSurface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr), Kind::kRecording);
  return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreatePdf(const std::string& path, int32_t width, int32_t height,
                                                        int32_t dpiX, int32_t dpiY) {
  if (width < 1 || height < 1 || dpiX < 1 || dpiY < 1 || dpiX > kMaxResolution || dpiY > kMaxResolution)
    return nullptr;
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "PDF";
  dc->m_printer = true;
  dc->m_dpiX = dpiX;
  dc->m_dpiY = dpiY;
  dc->m_physicalWidth = width;
  dc->m_physicalHeight = height;
  // StartDoc accepts only printers with a page size, which is why those fields are filled in
  // first. The file is opened at once, and a path that cannot be written gives null here.
  if (dc->StartDoc(path) <= 0) return nullptr;
  return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatibleDC() const {
  std::unique_ptr<DeviceContext> dc(new DeviceContext());
  dc->m_name = "MEMORY";
  // The kind is set before the bitmap because SelectObject refuses bitmaps in other kinds of
  // context. The 1 by 1 bitmap gives the context a surface until the caller selects a real one.
  dc->m_kind = Kind::kMemory;
  dc->m_dpiX = m_dpiX;
  dc->m_dpiY = m_dpiY;
  dc->SelectObject(CreateBitmap(1, 1));
  return dc;
}

int DeviceContext::GetDeviceCaps(int index) const {
  switch (index) {
    case TECHNOLOGY:
      return m_kind == Kind::kRecording ? DT_METAFILE : m_printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case BITSPIXEL:
      return 24;
    case LOGPIXELSX:
      return m_dpiX;
    case LOGPIXELSY:
      return m_dpiY;
    case PHYSICALWIDTH:
      return m_printer ? m_physicalWidth : 0;
    case PHYSICALHEIGHT:
      return m_printer ? m_physicalHeight : 0;
    case PHYSICALOFFSETX:
      return m_printer ? m_offsetX : 0;
    case PHYSICALOFFSETY:
      return m_printer ? m_offsetY : 0;
    case HORZRES:
      if (m_kind == Kind::kMemory) return m_state.bitmap ? m_state.bitmap->Width() : 0;
      // The printable width is the paper less a strip on both sides: 4960 dots with an offset of
      // 100 leave 4760. Contexts that are not printers have no strips.
      return m_physicalWidth - 2 * (m_printer ? m_offsetX : 0);
    case VERTRES:
      if (m_kind == Kind::kMemory) return m_state.bitmap ? m_state.bitmap->Height() : 0;
      return m_physicalHeight - 2 * (m_printer ? m_offsetY : 0);
    default:
      return 0;
  }
}

// ---- Documents

int DeviceContext::StartDoc(const std::string& path) {
  if (!m_printer || m_kind != Kind::kNone || m_physicalWidth < 1 || m_physicalHeight < 1) return -1;
  // Dots become points, 72 to the inch: 4960 dots at 600 dpi make a page 595.2 points wide.
  cairo_surface_t* surface =
      CreatePdfSurface(path, m_physicalWidth * 72.0 / m_dpiX, m_physicalHeight * 72.0 / m_dpiY);
  if (!surface) return -1;
  InitSurface(surface, Kind::kPdf);
  m_pageOpen = false;
  m_docFailed = false;
  return 1;
}

int DeviceContext::StartPage() {
  if (m_kind != Kind::kPdf || m_pageOpen) return -1;
  m_pageOpen = true;
  return 1;
}

int DeviceContext::EndPage() {
  if (m_kind != Kind::kPdf || !m_pageOpen) return -1;
  // Waiting rectangles belong to this page and have to be filled before it is put out.
  Cairo();
  // cairo_copy_page puts the page out and keeps its contents, cairo_show_page puts it out and
  // clears it. Three copies are thus two copy calls and one show call.
  for (int32_t copy = 1; copy < m_copies; ++copy) cairo_copy_page(m_cr);
  cairo_show_page(m_cr);
  m_pageOpen = false;
  return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? 1 : -1;
}

int DeviceContext::EndDoc() {
  if (m_kind != Kind::kPdf) return -1;
  if (m_pageOpen) EndPage();
  Cairo();
  // The cairo_t goes first, but the surface must outlive FinishPdf, which looks up the output
  // attached to it. Destroying the surface afterwards frees that output and, if the rename did not
  // happen, removes the partial file.
  cairo_destroy(m_cr);
  m_cr = nullptr;
  const bool ok = FinishPdf(m_surface);
  cairo_surface_destroy(m_surface);
  m_surface = nullptr;
  m_kind = Kind::kNone;
  return ok ? 1 : -1;
}

// Gives the document up: the file is never renamed over the target, and dropping the surface
// deletes it.
int DeviceContext::AbortDoc() {
  if (m_kind != Kind::kPdf) return -1;
  cairo_surface_finish(m_surface);
  DropCairo();
  m_kind = Kind::kNone;
  m_pageOpen = false;
  return 1;
}

// ---- Recordings

std::shared_ptr<const Metafile> DeviceContext::CloseRecording() {
  if (m_kind != Kind::kRecording) return nullptr;
  Cairo();
  cairo_surface_flush(m_surface);
  double x = 0, y = 0, w = 0, h = 0;
  cairo_recording_surface_ink_extents(m_surface, &x, &y, &w, &h);
  // Both edges are inclusive, so right and bottom of -1 beside 0 stand for no pixels at all.
  RECT bounds{0, 0, -1, -1};
  if (w > 0 && h > 0) {
    // The pixels whose centres the ink covers, both edges inclusive.
    bounds.left = static_cast<LONG>(std::ceil(x - 0.5));
    bounds.top = static_cast<LONG>(std::ceil(y - 0.5));
    // Ink from x = 10 with a width of 5 gives left = ceil(9.5) = 10 and right = ceil(14.5) - 1 =
    // 14, five pixels. Ink from 0.6 to 0.9 covers no centre: left is 1 and right is 0, which the
    // check below turns into the empty bounds.
    bounds.right = static_cast<LONG>(std::ceil(x + w - 0.5)) - 1;
    bounds.bottom = static_cast<LONG>(std::ceil(y + h - 0.5)) - 1;
    if (bounds.right < bounds.left || bounds.bottom < bounds.top) bounds = RECT{0, 0, -1, -1};
  }
  // An extra reference for the Metafile, since DropCairo gives up the context's own.
  cairo_surface_t* recording = cairo_surface_reference(m_surface);
  DropCairo();
  m_kind = Kind::kNone;
  return std::make_shared<Metafile>(recording, bounds, m_dpiX, m_dpiY);
}

// Stretches the inked bounds of the metafile over `rect`, given in logical units. A context
// without a surface, an empty metafile or a rectangle without width or height draws nothing and
// still counts as success.
BOOL DeviceContext::PlayMetafile(const Metafile& metafile, const RECT& rect) {
  cairo_t* cr = Cairo();
  if (!cr) return 1;
  if (metafile.IsEmpty()) return 1;
  const RECT& b = metafile.GetBounds();
  const POINT tl = ToDevice(rect.left, rect.top), br = ToDevice(rect.right, rect.bottom);
  // The bounds include their last pixel, hence the + 1: bounds 10 to 14 into a width of 10 give a
  // scale of 2. A rectangle with swapped corners gives a negative scale and mirrors the picture,
  // while the clip below uses the sorted corners.
  const double sx = static_cast<double>(br.x - tl.x) / (b.right - b.left + 1);
  const double sy = static_cast<double>(br.y - tl.y) / (b.bottom - b.top + 1);
  if (sx == 0 || sy == 0) return 1;
  cairo_save(cr);
  cairo_rectangle(cr, std::min(tl.x, br.x), std::min(tl.y, br.y), std::abs(br.x - tl.x), std::abs(br.y - tl.y));
  cairo_clip(cr);
  // cairo applies the last transformation first: a point is moved by the bounds' corner to the
  // origin, scaled, and then moved to the target corner.
  cairo_translate(cr, tl.x, tl.y);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, -b.left, -b.top);
  cairo_set_source_surface(cr, metafile.Surface(), 0, 0);
  cairo_paint(cr);
  // The restore also brings back the earlier source, so the colour SolidSource remembers stays
  // true.
  cairo_restore(cr);
  return 1;
}

// ---- Pixels

cairo_surface_t* DeviceContext::Surface() {
  if (m_kind == Kind::kImage || m_kind == Kind::kMemory) {
    cairo_surface_flush(m_surface);
    return m_surface;
  }
  return nullptr;
}

COLORREF DeviceContext::GetPixel(LONG x, LONG y) {
  cairo_surface_t* surface = Surface();
  if (!surface) return CLR_INVALID;
  const POINT d = ToDevice(x, y);
  if (d.x < 0 || d.y < 0 || d.x >= cairo_image_surface_get_width(surface) ||
      d.y >= cairo_image_surface_get_height(surface))
    return CLR_INVALID;
  const uint8_t* row = cairo_image_surface_get_data(surface) +
                       static_cast<size_t>(d.y) * static_cast<size_t>(cairo_image_surface_get_stride(surface));
  uint32_t v;
  std::memcpy(&v, row + 4 * d.x, 4);
  // cairo keeps red in bits 16 to 23 and blue in the lowest byte, while COLORREF has red lowest:
  // the pixel 0x112233 becomes 0x332211.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

COLORREF DeviceContext::SetPixel(LONG x, LONG y, COLORREF color) {
  const POINT d = ToDevice(x, y);
  const RECT r{d.x, d.y, d.x + 1, d.y + 1};
  FillSolidRects(&r, 1, color);
  return color & 0xFFFFFF;
}

bool DeviceContext::WritePng(const std::string& path) {
  cairo_surface_t* surface = Surface();
  return surface && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool DeviceContext::EncodePng(std::vector<uint8_t>& out) {
  out.clear();
  cairo_surface_t* surface = Surface();
  if (!surface) return false;
  // The lambda captures nothing, so that it converts to the plain function pointer cairo wants;
  // the vector travels as the closure.
  const auto write = [](void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  };
  return cairo_surface_write_to_png_stream(surface, write, &out) == CAIRO_STATUS_SUCCESS;
}

// ---- State

int DeviceContext::SaveDC() {
  m_saved.push_back(m_state);
  return static_cast<int>(m_saved.size());
}

BOOL DeviceContext::RestoreDC(int saved) {
  const int levels = static_cast<int>(m_saved.size());
  // Negative numbers count back from the newest level: with 3 levels saved, -1 gives 3 and -3
  // gives 1. Zero is rejected by the check that follows.
  const int target = saved < 0 ? levels + saved + 1 : saved;  // the level to go back to
  if (target < 1 || target > levels) return 0;
  const HBITMAP bitmap = m_state.bitmap;
  m_state = std::move(m_saved[static_cast<size_t>(target - 1)]);
  // The restored level and those saved after it are gone; it cannot be restored twice.
  m_saved.resize(static_cast<size_t>(target - 1));
  // A memory context keeps drawing into the bitmap selected.
  if (m_kind == Kind::kMemory && m_state.bitmap != bitmap) {
    HBITMAP restored = std::move(m_state.bitmap);
    // The bitmap in use is put back into the state first, so that SelectObject sees a regular
    // change and moves the surface along with the bitmap.
    m_state.bitmap = bitmap;
    SelectObject(restored);
  }
  m_clipDirty = true;
  return 1;
}

int DeviceContext::SetMapMode(int mode) {
  // Only the text mode is drawn: one logical unit is one device unit.
  if (mode != MM_TEXT) return 0;
  return std::exchange(m_state.mapMode, mode);
}

COLORREF DeviceContext::SetTextColor(COLORREF color) { return std::exchange(m_state.textColor, color & 0xFFFFFF); }

namespace {

BOOL Exchange(POINT& field, LONG x, LONG y, POINT* old) {
  if (old) *old = field;
  field = POINT{x, y};
  return 1;
}

BOOL Read(const POINT& field, POINT* out) {
  if (!out) return 0;
  *out = field;
  return 1;
}

}  // namespace

BOOL DeviceContext::SetWindowOrgEx(LONG x, LONG y, POINT* old) { return Exchange(m_state.windowOrg, x, y, old); }
BOOL DeviceContext::GetWindowOrgEx(POINT* out) const { return Read(m_state.windowOrg, out); }
BOOL DeviceContext::SetViewportOrgEx(LONG x, LONG y, POINT* old) { return Exchange(m_state.viewportOrg, x, y, old); }
BOOL DeviceContext::GetViewportOrgEx(POINT* out) const { return Read(m_state.viewportOrg, out); }
BOOL DeviceContext::SetBrushOrgEx(LONG x, LONG y, POINT* old) { return Exchange(m_state.brushOrg, x, y, old); }
BOOL DeviceContext::GetBrushOrgEx(POINT* out) const { return Read(m_state.brushOrg, out); }
BOOL DeviceContext::LPtoDP(POINT* points, int count) const {
  if (!points || count < 0) return 0;
  for (int i = 0; i < count; ++i) points[i] = ToDevice(points[i].x, points[i].y);
  return 1;
}
BOOL DeviceContext::DPtoLP(POINT* points, int count) const {
  if (!points || count < 0) return 0;
  for (int i = 0; i < count; ++i) points[i] = ToLogical(points[i].x, points[i].y);
  return 1;
}

HPEN DeviceContext::SelectObject(const HPEN& pen) {
  if (!pen) return nullptr;
  return std::exchange(m_state.pen, pen);
}
HBRUSH DeviceContext::SelectObject(const HBRUSH& brush) {
  if (!brush) return nullptr;
  return std::exchange(m_state.brush, brush);
}
HFONT DeviceContext::SelectObject(const HFONT& font) {
  // A null font puts the context's own default font back.
  return std::exchange(m_state.font, font);
}
HBITMAP DeviceContext::SelectObject(const HBITMAP& bitmap) {
  if (!bitmap || m_kind != Kind::kMemory) return nullptr;
  HBITMAP old = std::exchange(m_state.bitmap, bitmap);
  // The context takes a reference of its own, because DropCairo will release it while the bitmap
  // keeps its own.
  InitSurface(cairo_surface_reference(bitmap->Surface()), Kind::kMemory);
  return old;
}
// Sends an untyped handle to the overload for its type; the casts are valid because GetObjectType
// has named the type first.
HGDIOBJ DeviceContext::SelectObject(const HGDIOBJ& object) {
  switch (GetObjectType(object)) {
    case OBJ_PEN:
      return SelectObject(std::static_pointer_cast<const Pen>(object));
    case OBJ_BRUSH:
      return SelectObject(std::static_pointer_cast<const Brush>(object));
    case OBJ_FONT:
      return SelectObject(std::static_pointer_cast<const Font>(object));
    case OBJ_BITMAP:
      // Bitmaps are handed around as their own handles: the const one
      // cannot be drawn into.
      return nullptr;
    default:
      return nullptr;
  }
}

// ---- Clipping

RECT DeviceContext::DeviceBox() const {
  switch (m_kind) {
    case Kind::kRecording:
      // Both sides at 2^28 keep the width at 2^29, which still fits a 32-bit LONG.
      return RECT{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
    case Kind::kMemory:
      return RECT{0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
    default:
      return RECT{0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
  }
}

// For a path only its bounding box counts, so this can be larger than the area really left to draw
// in.
RECT DeviceContext::ClipBoxDevice() const {
  RECT box = DeviceBox();
  for (const ClipPart& part : m_state.clip) box = Intersect(box, part.box);
  return box;
}

bool DeviceContext::ClipIsRects() const {
  return std::all_of(m_state.clip.begin(), m_state.clip.end(), [](const ClipPart& p) { return p.isRect; });
}

// Adds a part to the clip, which is the intersection of its parts. As long as they are all
// rectangles they are kept as one; once a path is among them, further parts are appended.
void DeviceContext::AddClip(ClipPart part, int mode) {
  if (mode == RGN_COPY) m_state.clip.clear();
  // Rectangles intersect into one rectangle.
  if (part.isRect && ClipIsRects() && !m_state.clip.empty()) {
    m_state.clip.front().box = Intersect(m_state.clip.front().box, part.box);
  } else {
    m_state.clip.push_back(std::move(part));
  }
  m_clipDirty = true;
}

int DeviceContext::SelectClipRgn(const HRGN& region) { return ExtSelectClipRgn(region, RGN_COPY); }

// The region is taken in device units, unlike the rectangle of IntersectClipRect, which goes
// through ToDevice. A null region with RGN_COPY removes the clip.
int DeviceContext::ExtSelectClipRgn(const HRGN& region, int mode) {
  if (mode != RGN_AND && mode != RGN_COPY) return RGN_ERROR;
  if (!region) {
    if (mode != RGN_COPY) return RGN_ERROR;
    m_state.clip.clear();
    m_clipDirty = true;
    return SIMPLEREGION;
  }
  ClipPart part;
  part.box = region->rect;
  AddClip(std::move(part), mode);
  return GetClipBox(nullptr);
}

int DeviceContext::IntersectClipRect(LONG left, LONG top, LONG right, LONG bottom) {
  const POINT a = ToDevice(left, top), b = ToDevice(right, bottom);
  ClipPart part;
  part.box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  AddClip(std::move(part), RGN_AND);
  return GetClipBox(nullptr);
}

int DeviceContext::GetClipBox(RECT* out) const {
  const RECT box = ClipBoxDevice();
  if (out) {
    const POINT a = ToLogical(box.left, box.top), b = ToLogical(box.right, box.bottom);
    *out = RECT{a.x, a.y, b.x, b.y};
  }
  if (IsEmpty(box)) return NULLREGION;
  return ClipIsRects() ? SIMPLEREGION : COMPLEXREGION;
}

// Tests against the clip's bounding box, so under a path clip a rectangle can count as visible
// where the path leaves it out.
BOOL DeviceContext::RectVisible(const RECT& rect) const {
  const POINT a = ToDevice(rect.left, rect.top), b = ToDevice(rect.right, rect.bottom);
  const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return IsEmpty(Intersect(r, ClipBoxDevice())) ? 0 : 1;
}

// ---- Paths

BOOL DeviceContext::BeginPath() {
  m_inPath = true;
  m_pathDone = false;
  m_path.clear();
  return 1;
}

BOOL DeviceContext::EndPath() {
  if (!m_inPath) return 0;
  m_inPath = false;
  m_pathDone = true;
  return 1;
}

BOOL DeviceContext::AbortPath() {
  m_inPath = false;
  m_pathDone = false;
  m_path.clear();
  return 1;
}

BOOL DeviceContext::CloseFigure() {
  if (!m_inPath || m_path.empty()) return 0;
  // Figures are closed when filled or clipped; a new one starts here.
  m_path.emplace_back();
  return 1;
}

BOOL DeviceContext::FillPath() {
  if (!m_pathDone) return 0;
  if (m_state.brush) FillFigures(m_path, *m_state.brush);
  AbortPath();
  return 1;
}

BOOL DeviceContext::SelectClipPath(int mode) {
  if (!m_pathDone || (mode != RGN_AND && mode != RGN_COPY)) return 0;
  ClipPart part;
  part.isRect = false;
  std::erase_if(m_path, [](const std::vector<POINT>& f) { return f.size() < 2; });
  part.box = BoundsOf(m_path);
  // The figures move into the clip part, so BoundsOf has to read them before this. AbortPath then
  // resets the path, which can be used only once.
  part.figures = std::move(m_path);
  // The fill mode is fixed now; changing it later does not alter this clip.
  part.winding = m_state.polyFillMode == WINDING;
  AbortPath();
  AddClip(std::move(part), mode);
  return 1;
}

void DeviceContext::SolidSource(cairo_t* cr, COLORREF color) {
  color &= 0xFFFFFF;
  if (m_sourceKnown && m_source == color) return;
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
  m_sourceKnown = true;
  m_source = color;
}

void DeviceContext::UseFont(cairo_t* cr, cairo_font_face_t* face, double em, double angle) {
  if (face == m_fontFace && em == m_fontEm && angle == m_fontAngle) return;
  cairo_set_font_face(cr, face);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, em, em);
  // Device y grows downwards and cairo turns from x towards y, so the minus makes positive angles
  // turn counterclockwise.
  cairo_matrix_rotate(&matrix, -angle);
  cairo_set_font_matrix(cr, &matrix);
  m_fontFace = face;
  m_fontEm = em;
  m_fontAngle = angle;
}

namespace {

// Rectangles of one colour joined where they make one rectangle: those of
// one band that touch or overlap, then those of one column. The union is
// the same, the fill far shorter (a grid's borders become one rectangle a
// line).
void JoinRects(std::vector<RECT>& rects) {
  // Sorting puts rectangles that may join next to each other, so each is compared only with the
  // last one kept. The results are packed at the front of the same vector; `out` never passes `i`.
  auto join = [&rects](auto key, auto touching, auto extend) {
    std::sort(rects.begin(), rects.end(), key);
    size_t out = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
      if (out > 0 && touching(rects[out - 1], rects[i]))
        extend(rects[out - 1], rects[i]);
      else
        rects[out++] = rects[i];
    }
    rects.resize(out);
  };
  // Boxes 0 to 10 and 10 to 20 of the same band touch and become 0 to 20. The larger right side is
  // kept because a rectangle may lie wholly inside the one before it.
  join([](const RECT& a, const RECT& b) { return std::tie(a.top, a.bottom, a.left) < std::tie(b.top, b.bottom, b.left); },
       [](const RECT& a, const RECT& b) { return a.top == b.top && a.bottom == b.bottom && b.left <= a.right; },
       [](RECT& a, const RECT& b) { a.right = std::max(a.right, b.right); });
  join([](const RECT& a, const RECT& b) { return std::tie(a.left, a.right, a.top) < std::tie(b.left, b.right, b.top); },
       [](const RECT& a, const RECT& b) { return a.left == b.left && a.right == b.right && b.top <= a.bottom; },
       [](RECT& a, const RECT& b) { a.bottom = std::max(a.bottom, b.bottom); });
}

}  // namespace

// Fills the waiting rectangles, which share one colour, in a single call. It works on m_cr
// directly, as Cairo() calls it and would otherwise call itself; m_cr must not be null when
// rectangles wait.
void DeviceContext::FlushRects() {
  if (m_pendingRects.empty()) return;
  JoinRects(m_pendingRects);
  cairo_new_path(m_cr);
  for (const RECT& r : m_pendingRects) cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // With the winding rule, overlapping rectangles are filled as their union; the even-odd rule
  // would leave holes where two overlap.
  cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
  SolidSource(m_cr, m_pendingColour);
  cairo_fill(m_cr);
  m_pendingRects.clear();
}

cairo_t* DeviceContext::Cairo() {
  if (!m_cr) return nullptr;
  // Rectangles waiting to be filled go first, under the clip they were drawn in.
  FlushRects();
  if (m_clipDirty) {
    // A cairo clip can only shrink, so it is reset and built anew from the state. Each cairo_clip
    // intersects with the previous ones and uses up the path.
    cairo_reset_clip(m_cr);
    for (const ClipPart& part : m_state.clip) {
      cairo_new_path(m_cr);
      if (part.isRect) {
        cairo_rectangle(m_cr, part.box.left, part.box.top, std::max(0, part.box.right - part.box.left),
                        std::max(0, part.box.bottom - part.box.top));
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
      } else {
        AppendFigures(m_cr, part.figures);
        cairo_set_fill_rule(m_cr, part.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      }
      cairo_clip(m_cr);
    }
    cairo_new_path(m_cr);
    m_clipDirty = false;
  }
  return m_cr;
}

}  // namespace cf::gdi
