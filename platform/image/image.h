// Pictures in memory, the stand-in for the platform's image library: which
// format a picture's bytes are, the pixel size of PNG and JPEG pictures
// (read by libpng and libjpeg), Windows bitmaps (BMP, DIB) converted to
// PNG (written by libpng), and PNG, JPEG and bitmap pictures decoded into
// pixels for drawing. Nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cf::image {

enum class ImageFormat {
  kUnknown,
  kPng,
  kJpeg,
  kGif,
  kBmp,   // a bitmap file: "BM" and its file header, then a DIB
  kDib,   // a bitmap without file header: the info header comes first
  kTiff,  // classic TIFF, either byte order
  kEmf,   // enhanced metafile: a header record with " EMF" at offset 40
  kWmf,   // Windows metafile, with the placeable header or the standard one
};

// The format the bytes' signature names; kUnknown when it is none of these.
ImageFormat DetectFormat(const uint8_t* data, size_t size);

// The pixel width and height of a PNG or JPEG picture, from its header.
// False for any other format or a header that does not read.
bool GetPixelSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// The most pixels (width x height) a picture may declare: readers refuse
// larger ones, and decoding one would take gigabytes.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 28;

// What CheckPicture found.
enum class PictureCheck {
  kOk,
  kTooLarge,    // it declares more than kMaxPicturePixels
  kIncomplete,  // its data is cut short or its structure is damaged
};

// Checks a picture before it is stored: a PNG's chunks are whole up to
// IEND, a JPEG's segments and scans up to EOI, and neither nor a GIF
// declares more than kMaxPicturePixels. Other formats are kOk; their
// bytes are not looked into.
PictureCheck CheckPicture(const uint8_t* data, size_t size);

// Converts a BMP or DIB picture (1, 4, 8, 16, 24 or 32 bits per pixel;
// uncompressed, bit fields, RLE8 or RLE4; bottom-up or top-down) to a PNG
// file in `png`: RGB, or RGBA when the bitmap carries an alpha mask with
// some alpha in it. False (and `png` empty) for anything else, a bitmap
// whose headers do not fit its bytes, or one beyond 2^28 pixels.
bool BitmapToPng(const uint8_t* data, size_t size, std::vector<uint8_t>& png);

// A picture's pixels: rows top first, each pixel four bytes blue, green,
// red, alpha (the byte order of a 32-bit DIB and of a little-endian
// 0xAARRGGBB word), alpha not premultiplied.
struct DecodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
  bool hasAlpha = false;        // some pixel is not opaque
};

// Decodes a PNG (any depth, palette, grey, alpha, interlaced), a JPEG
// (grey, colour, CMYK) or a BMP/DIB picture. False, with `out` empty, for
// any other format, a damaged or cut picture, or one declaring more than
// kMaxPicturePixels.
bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& out);

}  // namespace cf::image
