// Pens, brushes, fonts, bitmaps and regions, and DIBs read from their
// packed form.
#include "platform/gdi/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/fonts.h"

namespace cf::gdi {
namespace {

// Longest side accepted, in pixels. With at most 4 bytes a pixel, a row stays within 131072 bytes,
// and a height within this bound can be negated without overflow.
constexpr int32_t kMaxBitmapSide = 32768;

// One counter per thread: an object registered on one thread and deleted on another leaves the
// first count one too high and the second one too low.
thread_local int64_t t_liveObjects = 0;

// The top byte is widened before its shift because a promoted int would have bit 31, its sign bit,
// shifted into.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// DibPixel treats every depth it has no case for as 32 bits, so other depths have to be turned
// away here first.
bool SupportedDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// The colour of pixel x of a DIB row.
uint32_t DibPixel(const DibView& dib, const uint8_t* row, int32_t x) {
  // Looks a palette index up and packs it as 0x00RRGGBB, the layout of the cairo surface rather
  // than of a COLORREF. An index past a shortened colour table gives black.
  auto fromTable = [&](uint32_t index) -> uint32_t {
    if (index >= dib.colors.size()) return 0;
    const RGBQUAD& q = dib.colors[index];
    return (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
  };
  switch (dib.header.biBitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      // Even pixels sit in the high four bits, odd ones in the low four: x = 3 is the low half of
      // byte 1.
      return fromTable((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8:
      return fromTable(row[x]);
    case 24: {
      const uint8_t* p = row + 3 * x;
      return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
    // 32 bits per pixel: blue, green, red, and a fourth byte that is ignored.
    default: {
      const uint8_t* p = row + 4 * x;
      return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
  }
}

// Returns the longest prefix of whole UTF-8 sequences that fits in the given number of UTF-16
// units. The lead byte alone gives a sequence's length, and a sequence cut off by the end of the
// string is dropped.
std::string_view CutToCharacters(std::string_view s, size_t characters) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < characters) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + length > s.size()) break;
    i += length;
    // A supplementary character takes two UTF-16 units of the name.
    count += length == 4 ? 2 : 1;
  }
  // Only a four-byte sequence adds two units, so only it can overshoot, and it is taken back
  // whole. With a limit of 31, thirty ASCII letters and one supplementary character count 32, and
  // the thirty letters remain.
  if (count > characters) i -= 4;
  return s.substr(0, i);
}

}  // namespace

void SetFaceName(LOGFONT& font, std::string_view utf8Name) {
  font.lfFaceName = std::string(CutToCharacters(utf8Name, LF_FACESIZE - 1));
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 4 words
// or 16 bytes. The product is formed in 64 bits; the width must not be negative, which callers
// check beforehand.
uint32_t DibStride(int32_t width, int bitCount) {
  return static_cast<uint32_t>(((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4);
}

// The result points into the given bytes and copies only the header, so those bytes must outlive
// the view. On failure the output is left untouched.
bool ParsePackedDib(std::span<const uint8_t> bytes, DibView& out) {
  if (bytes.size() < 40) return false;
  const uint8_t* p = bytes.data();
  BITMAPINFOHEADER h;
  h.biSize = ReadLe32(p);
  h.biWidth = static_cast<LONG>(ReadLe32(p + 4));
  h.biHeight = static_cast<LONG>(ReadLe32(p + 8));
  h.biPlanes = ReadLe16(p + 12);
  h.biBitCount = ReadLe16(p + 14);
  h.biCompression = ReadLe32(p + 16);
  h.biSizeImage = ReadLe32(p + 20);
  h.biXPelsPerMeter = static_cast<LONG>(ReadLe32(p + 24));
  h.biYPelsPerMeter = static_cast<LONG>(ReadLe32(p + 28));
  h.biClrUsed = ReadLe32(p + 32);
  h.biClrImportant = ReadLe32(p + 36);
  // A header longer than 40 bytes is accepted; its extra fields are skipped, since the colour
  // table is looked for at biSize.
  if (h.biSize < 40 || h.biSize > bytes.size() || h.biCompression != 0 || !SupportedDepth(h.biBitCount)) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxBitmapSide || h.biHeight == 0 || h.biHeight < -kMaxBitmapSide ||
      h.biHeight > kMaxBitmapSide)
    return false;
  size_t colorCount = 0;
  if (h.biBitCount <= 8) {
    const size_t full = size_t{1} << h.biBitCount;
    // Zero colours used means a full table, 256 entries at 8 bits. A larger count than the depth
    // can index is cut to the full table.
    colorCount = h.biClrUsed == 0 ? full : std::min<size_t>(h.biClrUsed, full);
  }
  const size_t tableBytes = colorCount * 4;
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  const uint64_t bitsBytes = rows * DibStride(h.biWidth, h.biBitCount);
  // The sum cannot wrap in 64 bits, as each part is bounded by the checks above. A 2 by 2 image of
  // 8 bits with a full table needs 40 + 1024 + 2 * 4 = 1072 bytes; bytes beyond the need are left
  // out of the view.
  if (h.biSize + tableBytes + bitsBytes > bytes.size()) return false;
  out.header = h;
  static_assert(sizeof(RGBQUAD) == 4);
  // The table is read in place, which works because RGBQUAD is four single bytes in the stored
  // order.
  out.colors = std::span<const RGBQUAD>(reinterpret_cast<const RGBQUAD*>(p + h.biSize), colorCount);
  out.bits = bytes.subspan(h.biSize + tableBytes, static_cast<size_t>(bitsBytes));
  return true;
}

// ---- Bitmaps

Bitmap::Bitmap(int32_t width, int32_t height, int bitCount)
    : GdiObject(OBJ_BITMAP), m_width(width), m_height(height), m_bitCount(bitCount) {
  // Pixels take 32 bits each here whatever bitCount says; the depth is only remembered for
  // BitCount().
  m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(m_surface);
  std::memset(cairo_image_surface_get_data(m_surface), 0,
              static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) * static_cast<size_t>(height));
  cairo_surface_mark_dirty(m_surface);
}

Bitmap::~Bitmap() { cairo_surface_destroy(m_surface); }

COLORREF Bitmap::GetPixel(int32_t x, int32_t y) const {
  // RGB() leaves the top byte zero, so CLR_INVALID cannot be confused with a real colour.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  cairo_surface_flush(m_surface);
  const uint8_t* row = cairo_image_surface_get_data(m_surface) +
                       static_cast<size_t>(y) * static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
  uint32_t v;
  std::memcpy(&v, row + 4 * x, 4);
  // Swaps red and blue on the way out: a stored 0x112233 is returned as the COLORREF 0x332211.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Does not check the length of the bits: they must hold every row the header announces, as
// ParsePackedDib and CreateDIBitmap make sure.
void Bitmap::PutDib(const DibView& dib, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const int32_t rows = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  const uint32_t stride = DibStride(dib.header.biWidth, dib.header.biBitCount);
  // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards;
  // otherwise pending drawing or cached copies could disagree with the memory.
  cairo_surface_flush(m_surface);
  uint8_t* data = cairo_image_surface_get_data(m_surface);
  const int dstStride = cairo_image_surface_get_stride(m_surface);
  for (int32_t y = std::max(0, dy); y < std::min(m_height, dy + dh); ++y) {
    // Scales the offset within the destination, rounding down: 2 source rows over 4 destination
    // rows give 0, 0, 1, 1. Rows falling outside the DIB leave the bitmap's pixels as they were.
    const int32_t srcY = sy + static_cast<int32_t>(static_cast<int64_t>(y - dy) * sh / dh);
    if (srcY < 0 || srcY >= rows) continue;
    // sy counts from the top of the image, while a positive height stores the bottom row first: of
    // 10 rows, row 0 is then stored as row 9.
    const int32_t storedRow = dib.header.biHeight > 0 ? rows - 1 - srcY : srcY;
    const uint8_t* row = dib.bits.data() + static_cast<size_t>(storedRow) * stride;
    uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(dstStride));
    for (int32_t x = std::max(0, dx); x < std::min(m_width, dx + dw); ++x) {
      const int32_t srcX = sx + static_cast<int32_t>(static_cast<int64_t>(x - dx) * sw / dw);
      if (srcX < 0 || srcX >= dib.header.biWidth) continue;
      out[x] = DibPixel(dib, row, srcX) | 0xFF000000u;
    }
  }
  cairo_surface_mark_dirty(m_surface);
}

// ---- Making objects

HPEN CreatePen(int style, int width, COLORREF color) {
  // A negative width becomes 0, the one-pixel pen, and the colour's top byte is dropped.
  return std::make_shared<Pen>(style, std::max(0, width), color & 0xFFFFFF);
}

HBRUSH CreateSolidBrush(COLORREF color) { return std::make_shared<Brush>(BS_SOLID, color & 0xFFFFFF, 0, nullptr); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return std::make_shared<Brush>(BS_HATCHED, color & 0xFFFFFF, hatch, nullptr);
}

HBRUSH CreatePatternBrush(const std::shared_ptr<const Bitmap>& bitmap) {
  if (!bitmap) return nullptr;
  // The brush gets its own copy, so drawing into the source bitmap later does not change the tile.
  auto copy = std::make_shared<Bitmap>(bitmap->Width(), bitmap->Height(), bitmap->BitCount());
  cairo_t* cr = cairo_create(copy->Surface());
  cairo_set_source_surface(cr, bitmap->Surface(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return std::make_shared<Brush>(BS_PATTERN, 0, 0, std::move(copy));
}

HBRUSH CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib, UINT usage) {
  DibView dib;
  if (usage != DIB_RGB_COLORS || !ParsePackedDib(packedDib, dib)) return nullptr;
  // This bitmap is freshly made and held by nobody else, so the brush takes it without another
  // copy.
  HBITMAP bitmap = CreateDIBitmap(dib.header, dib.colors, dib.bits);
  if (!bitmap) return nullptr;
  return std::make_shared<Brush>(BS_PATTERN, 0, 0, std::move(bitmap));
}

HFONT CreateFontIndirect(const LOGFONT& logFont) {
  // The face is resolved once, here; the font keeps the logical font as requested next to what it
  // resolved to.
  std::shared_ptr<const FontRealization> realized = RealizeFont(logFont);
  if (!realized) return nullptr;
  return std::make_shared<Font>(logFont, std::move(realized));
}

HBITMAP CreateDIBitmap(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colors,
                       std::span<const uint8_t> bits) {
  if (header.biWidth <= 0 || header.biWidth > kMaxBitmapSide || header.biHeight == 0 ||
      header.biHeight < -kMaxBitmapSide || header.biHeight > kMaxBitmapSide || !SupportedDepth(header.biBitCount))
    return nullptr;
  const int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  auto bitmap = std::make_shared<Bitmap>(header.biWidth, rows, header.biBitCount);
  const uint64_t needed = static_cast<uint64_t>(rows) * DibStride(header.biWidth, header.biBitCount);
  // Without bits the bitmap stays black; bits that are present but too short fail the whole call.
  if (!bits.empty()) {
    if (bits.size() < needed) return nullptr;
    DibView dib{header, colors, bits};
    // Equal rectangles make this a one-to-one copy. The header keeps its sign, so PutDib turns
    // bottom-up rows over and the bitmap always ends up top-down.
    bitmap->PutDib(dib, 0, 0, header.biWidth, rows, 0, 0, header.biWidth, rows);
  }
  return bitmap;
}

HBITMAP CreateBitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  return std::make_shared<Bitmap>(width, height, 24);
}

// Corners (10, 20) and (5, 8) give the rectangle 5, 8, 10, 20.
HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom) {
  // A region is normalised: its corners are ordered.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return std::make_shared<Region>(r);
}

// An index not listed gives null. These objects are not registered in the live count, so passing
// such a handle to DeleteGdiObject would lower the count without a matching registration.
HGDIOBJ GetStockObject(int index) {
  // Stock objects are made once and shared by every thread: they never change.
  static const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  static const HBRUSH black = CreateSolidBrush(0);
  static const HBRUSH none = std::make_shared<Brush>(BS_NULL, 0, 0, nullptr);
  static const HPEN whitePen = CreatePen(PS_SOLID, 0, 0xFFFFFF);
  static const HPEN blackPen = CreatePen(PS_SOLID, 0, 0);
  static const HPEN nullPen = CreatePen(PS_NULL, 0, 0);
  switch (index) {
    case WHITE_BRUSH:
      return white;
    case BLACK_BRUSH:
      return black;
    case NULL_BRUSH:
      return none;
    case WHITE_PEN:
      return whitePen;
    case BLACK_PEN:
      return blackPen;
    case NULL_PEN:
      return nullPen;
    default:
      return nullptr;
  }
}

// A null object gives 0, which is none of the OBJ_ values.
int GetObjectType(const GdiObject* object) { return object ? object->Type() : 0; }
int GetObjectType(const HGDIOBJ& object) { return GetObjectType(object.get()); }

// Only counts and takes no ownership; each registration needs one matching deletion on the same
// thread for the count to return to its start.
void RegisterGdiObject(const GdiObject* object) {
  if (object) ++t_liveObjects;
}
void CountGdiObjectDeleted(const GdiObject* object) {
  if (object) --t_liveObjects;
}
int64_t LiveGdiObjectCount() { return t_liveObjects; }

}  // namespace cf::gdi
