// The drawing objects of device contexts: pens, brushes, fonts, bitmaps
// and regions, with the constants their callers use. Objects are immutable
// once made (a bitmap's pixels excepted, which a memory context draws into)
// and shared: a context holds what is selected into it, so deleting a
// handle never leaves a context drawing with a dangling object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace cf::gdi {

struct POINT {
  LONG x = 0;
  LONG y = 0;
  bool operator==(const POINT&) const = default;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
  bool operator==(const SIZE&) const = default;
};

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// Object types (GetObjectType).
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HATCHED = 2;
inline constexpr int BS_PATTERN = 3;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

// Region kinds and combinations.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_COPY = 5;

// Raster operations of the block transfers.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr UINT DIB_RGB_COLORS = 0;

// Text output.
inline constexpr UINT ETO_OPAQUE = 2;
inline constexpr UINT ETO_CLIPPED = 4;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// Fonts.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr size_t LF_FACESIZE = 32;  // characters, the terminator included

// A logical font. The face name is UTF-8 and holds at most
// LF_FACESIZE - 1 characters.
struct LOGFONT {
  LONG lfHeight = 0;      // < 0: the em in device units; > 0: the character cell's height
  LONG lfWidth = 0;       // 0: the face's own proportions
  LONG lfEscapement = 0;  // tenths of a degree, counterclockwise
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  std::string lfFaceName;
};
// Sets the face name, cut to LF_FACESIZE - 1 characters.
void SetFaceName(LOGFONT& font, std::string_view utf8Name);

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  BYTE tmCharSet = 0;
};

// A device-independent bitmap's header (40 bytes in its packed form).
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0: rows bottom-up; < 0: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = 0;  // only uncompressed bitmaps are read
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
// A bitmap's header, colour table and bits, as a packed DIB holds them.
struct DibView {
  BITMAPINFOHEADER header;
  std::span<const RGBQUAD> colors;
  std::span<const uint8_t> bits;
};
// Reads a packed DIB (header, colour table, rows); false when the bytes are
// too short for what the header says or the format is not an uncompressed
// 1, 4, 8, 24 or 32 bits per pixel one of at most 32768 pixels a side.
bool ParsePackedDib(std::span<const uint8_t> bytes, DibView& out);
// The bytes of one row of a DIB, padded to 4 bytes.
uint32_t DibStride(int32_t width, int bitCount);

class GdiObject {
 public:
  explicit GdiObject(int type) : m_type(type) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  int Type() const { return m_type; }

 private:
  int m_type;
};

class Pen : public GdiObject {
 public:
  Pen(int style, int width, COLORREF color) : GdiObject(OBJ_PEN), style(style), width(width), color(color) {}
  const int style;
  const int width;  // device units; 0 and 1 are the one-pixel pen
  const COLORREF color;
};

class Bitmap;

class Brush : public GdiObject {
 public:
  Brush(int style, COLORREF color, int hatch, std::shared_ptr<const Bitmap> pattern)
      : GdiObject(OBJ_BRUSH), style(style), color(color), hatch(hatch), pattern(std::move(pattern)) {}
  const int style;
  const COLORREF color;
  const int hatch;
  const std::shared_ptr<const Bitmap> pattern;  // a pattern brush's tile, copied when made
};

struct FontRealization;

class Font : public GdiObject {
 public:
  Font(const LOGFONT& logFont, std::shared_ptr<const FontRealization> realized)
      : GdiObject(OBJ_FONT), logFont(logFont), realized(std::move(realized)) {}
  const LOGFONT logFont;
  const std::shared_ptr<const FontRealization> realized;  // the installed face standing for it
};

// A bitmap: its pixels as an opaque 24-bit image, with the bit depth it was
// made with (GetObject reports it).
class Bitmap : public GdiObject {
 public:
  Bitmap(int32_t width, int32_t height, int bitCount);
  ~Bitmap() override;
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  int BitCount() const { return m_bitCount; }
  cairo_surface_t* Surface() const { return m_surface; }
  // The colour of a pixel, or CLR_INVALID outside the bitmap.
  COLORREF GetPixel(int32_t x, int32_t y) const;
  // Writes the pixels of a DIB into the bitmap, stretched from the source
  // rectangle to the destination one (nearest pixel).
  void PutDib(const DibView& dib, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
              int32_t sw, int32_t sh);

 private:
  int32_t m_width, m_height;
  int m_bitCount;
  cairo_surface_t* m_surface = nullptr;
};

class Region : public GdiObject {
 public:
  explicit Region(const RECT& rect) : GdiObject(OBJ_REGION), rect(rect) {}
  const RECT rect;  // device units, right and bottom exclusive
};

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

using HGDIOBJ = std::shared_ptr<const GdiObject>;
using HPEN = std::shared_ptr<const Pen>;
using HBRUSH = std::shared_ptr<const Brush>;
using HFONT = std::shared_ptr<const Font>;
using HBITMAP = std::shared_ptr<Bitmap>;
using HRGN = std::shared_ptr<const Region>;

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush tiling a copy of the bitmap (null for none).
HBRUSH CreatePatternBrush(const std::shared_ptr<const Bitmap>& bitmap);
// A brush tiling a packed DIB; null when the DIB cannot be read.
HBRUSH CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib, UINT usage);
// The font standing for a logical font: the installed face of its name
// (the Japanese Gothic one for a name nothing provides, and for Japanese
// text in a face without it); null only when no face is installed at all.
HFONT CreateFontIndirect(const LOGFONT& logFont);
// A bitmap of the DIB's size and depth holding its pixels (bits may be
// empty: the bitmap is then black). Null for an unreadable header or a
// size beyond 32768 a side.
HBITMAP CreateDIBitmap(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colors,
                       std::span<const uint8_t> bits);
// An opaque 24-bit bitmap, black.
HBITMAP CreateBitmap(int32_t width, int32_t height);
HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom);
HGDIOBJ GetStockObject(int index);
int GetObjectType(const HGDIOBJ& object);
int GetObjectType(const GdiObject* object);

// The hook every object a renderer makes passes through, and its deletion,
// which releases the handle. The objects registered and not yet deleted on
// this thread are counted, so that a test can see that a drawing gave
// back everything it made.
void RegisterGdiObject(const GdiObject* object);
void CountGdiObjectDeleted(const GdiObject* object);
template <typename T>
void DeleteGdiObject(std::shared_ptr<T>& object) {
  if (!object) return;
  CountGdiObjectDeleted(object.get());
  object.reset();
}
int64_t LiveGdiObjectCount();

}  // namespace cf::gdi
