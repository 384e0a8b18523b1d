// Picture signatures, PNG and JPEG sizes, BMP/DIB to PNG conversion, and
// PNG, JPEG and bitmap pictures decoded into pixels.
#include "platform/image/image.h"

// clang-format off: jpeglib.h needs stdio first
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace cf::image {

namespace {

// ---------------------------------------------------------------- little-endian reads

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

bool StartsWith(const uint8_t* data, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

// Sizes of the bitmap info headers Windows has defined.
bool IsInfoHeaderSize(uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool IsDibHeader(const uint8_t* data, size_t size) {
  if (size < 12 || !IsInfoHeaderSize(U32(data))) return false;
  // The planes field is always 1.
  return U32(data) == 12 ? U16(data + 8) == 1 : size >= 16 && U16(data + 12) == 1;
}

bool IsWmf(const uint8_t* data, size_t size) {
  if (StartsWith(data, size, "\xD7\xCD\xC6\x9A", 4)) return true;  // placeable header
  // The standard header: type 1 (memory) or 2 (disk), 9 words long, version 1.0 or 3.0.
  if (size < 18) return false;
  const uint16_t type = U16(data);
  const uint16_t words = U16(data + 2);
  const uint16_t version = U16(data + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// ---------------------------------------------------------------- JPEG header

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

// libjpeg's errors jump back to the caller's setjmp and say nothing.
void QuietJpegErrors(jpeg_decompress_struct& info, JpegError& error) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.manager.output_message = JpegNoMessage;
}

// Only plain C objects live in this frame: a longjmp from libjpeg skips no
// destructor.
bool JpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  jpeg_decompress_struct info;
  JpegError error;
  QuietJpegErrors(info, error);
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    width = info.image_width;
    height = info.image_height;
  }
  jpeg_destroy_decompress(&info);
  return ok && width > 0 && height > 0;
}

bool PngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  width = image.width;
  height = image.height;
  png_image_free(&image);
  return width > 0 && height > 0;
}

// ---------------------------------------------------------------- whole pictures

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool TooMany(uint64_t width, uint64_t height) { return width * height > kMaxPicturePixels; }

// The chunks from IHDR to IEND, each whole within the bytes.
PictureCheck CheckPng(const uint8_t* data, size_t size) {
  constexpr size_t kSignature = 8;
  // Length, type, 13 bytes of IHDR, CRC.
  if (size < kSignature + 8 + 13 + 4 || Be32(data + kSignature) != 13 ||
      std::memcmp(data + kSignature + 4, "IHDR", 4) != 0)
    return PictureCheck::kIncomplete;
  const uint32_t width = Be32(data + kSignature + 8);
  const uint32_t height = Be32(data + kSignature + 12);
  if (width == 0 || height == 0) return PictureCheck::kIncomplete;
  if (TooMany(width, height)) return PictureCheck::kTooLarge;
  bool pixels = false;
  for (size_t at = kSignature; size - at >= 12;) {
    const uint32_t length = Be32(data + at);
    if (length > 0x7FFFFFFFu || size - at - 12 < length) return PictureCheck::kIncomplete;
    const uint8_t* type = data + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) pixels = true;
    if (std::memcmp(type, "IEND", 4) == 0) return pixels ? PictureCheck::kOk : PictureCheck::kIncomplete;
    at += 12 + length;
  }
  return PictureCheck::kIncomplete;
}

bool IsFrameMarker(uint8_t marker) {
  // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments from SOI to EOI, each whole within the bytes, with a frame
// and a scan before the end.
PictureCheck CheckJpeg(const uint8_t* data, size_t size) {
  bool frame = false, scan = false;
  size_t at = 2;  // after SOI
  while (at < size) {
    // Stray bytes before a marker are skipped, as readers skip them.
    while (at < size && data[at] != 0xFF) ++at;
    while (at < size && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) break;
    const uint8_t marker = data[at++];
    if (marker == 0xD9) return frame && scan ? PictureCheck::kOk : PictureCheck::kIncomplete;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0x00 || marker == 0xD8 || size - at < 2) return PictureCheck::kIncomplete;
    const uint16_t length = Be16(data + at);
    if (length < 2 || size - at < length) return PictureCheck::kIncomplete;
    if (IsFrameMarker(marker)) {
      if (length < 8) return PictureCheck::kIncomplete;
      const uint16_t height = Be16(data + at + 3);
      const uint16_t width = Be16(data + at + 5);
      // A height of 0 waits for a DNL segment, which readers do not take.
      if (width == 0 || height == 0) return PictureCheck::kIncomplete;
      if (TooMany(width, height)) return PictureCheck::kTooLarge;
      frame = true;
    }
    at += length;
    if (marker != 0xDA) continue;
    if (!frame) return PictureCheck::kIncomplete;
    scan = true;
    // The entropy-coded data runs to the next marker: an FF that is neither
    // a stuffed FF 00 nor a restart marker.
    for (;;) {
      while (at < size && data[at] != 0xFF) ++at;
      if (size - at < 2) return PictureCheck::kIncomplete;
      const uint8_t next = data[at + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        at += 2;
      } else if (next == 0xFF) {
        ++at;
      } else {
        break;
      }
    }
  }
  return PictureCheck::kIncomplete;
}

// The logical screen of a GIF (its frames lie within it).
PictureCheck CheckGif(const uint8_t* data, size_t size) {
  if (size < 10) return PictureCheck::kIncomplete;
  return TooMany(U16(data + 6), U16(data + 8)) ? PictureCheck::kTooLarge : PictureCheck::kOk;
}

// ---------------------------------------------------------------- bitmaps

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
// The most pixels a run-length bitmap may declare per byte of its data:
// far more than runs of 255 pixels in two bytes give.
constexpr uint64_t kRlePixelsPerByte = 4096;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One colour mask of a bit-field bitmap.
struct Mask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t top = 0;  // the largest value under the mask

  explicit Mask(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    const int bits = std::countr_one(m >> shift);
    top = bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1;
  }
  uint8_t Of(uint32_t pixel, uint8_t none) const {
    if (!mask) return none;
    const uint32_t v = ((pixel & mask) >> shift) & top;
    return static_cast<uint8_t>(top == 255 ? v : (uint64_t(v) * 255 + top / 2) / top);
  }
};

struct Bitmap {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t header = 0;  // offset of the info header
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // positive; topDown says the order of the rows
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = kRgb;
  std::vector<Rgba> palette;
  Mask red, green, blue, alpha;
  size_t pixels = 0;  // offset of the pixel data
  size_t pixelEnd = 0;
};

bool ReadHeaders(const uint8_t* data, size_t size, bool fileHeader, Bitmap& bmp) {
  bmp.data = data;
  bmp.size = size;
  bmp.header = fileHeader ? 14 : 0;
  if (size < bmp.header + 12) return false;
  const uint8_t* h = data + bmp.header;
  bmp.headerSize = U32(h);
  if (!IsInfoHeaderSize(bmp.headerSize) || size < bmp.header + bmp.headerSize) return false;
  uint32_t colorsUsed = 0;
  size_t entrySize = 4;
  if (bmp.headerSize == 12) {
    bmp.width = U16(h + 4);
    bmp.height = U16(h + 6);
    bmp.bits = U16(h + 10);
    entrySize = 3;
  } else {
    bmp.width = I32(h + 4);
    const int32_t height = I32(h + 8);
    bmp.topDown = height < 0;
    bmp.height = height < 0 ? -int64_t(height) : height;
    bmp.bits = U16(h + 14);
    bmp.compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  if (bmp.width <= 0 || bmp.height <= 0 || TooMany(uint64_t(bmp.width), uint64_t(bmp.height))) return false;
  switch (bmp.compression) {
    case kRgb:
      if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 16 && bmp.bits != 24 && bmp.bits != 32)
        return false;
      break;
    case kRle8:
    case kRle4:
      if (bmp.bits != (bmp.compression == kRle8 ? 8u : 4u) || bmp.topDown) return false;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bmp.bits != 16 && bmp.bits != 32) return false;
      break;
    default:
      return false;  // embedded JPEG or PNG, CMYK forms
  }
  size_t at = bmp.header + bmp.headerSize;
  if (bmp.compression == kBitFields || bmp.compression == kAlphaBitFields) {
    // The masks sit at the end of the longer headers (52 bytes: red, green
    // and blue; 56 and more: alpha too); those the header has no room for
    // follow it. Each is read only where the header or the bytes hold it.
    const size_t inHeader = bmp.headerSize >= 52 ? std::min<size_t>((bmp.headerSize - 40) / 4, 4) : 0;
    const size_t count = bmp.compression == kAlphaBitFields || inHeader == 4 ? 4 : 3;
    uint32_t masks[4] = {};
    for (size_t i = 0; i < count; ++i) {
      if (i < inHeader) {
        masks[i] = U32(h + 40 + 4 * i);
      } else {
        if (size < at + 4) return false;
        masks[i] = U32(data + at);
        at += 4;
      }
    }
    bmp.red = Mask(masks[0]);
    bmp.green = Mask(masks[1]);
    bmp.blue = Mask(masks[2]);
    if (count == 4) bmp.alpha = Mask(masks[3]);
  } else if (bmp.bits == 16) {
    bmp.red = Mask(0x7C00);
    bmp.green = Mask(0x03E0);
    bmp.blue = Mask(0x001F);
  }
  if (bmp.bits <= 8) {
    const uint32_t most = uint32_t(1) << bmp.bits;
    const uint32_t entries = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
    if (size < at + entries * entrySize) return false;
    bmp.palette.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + at + i * entrySize;
      bmp.palette[i] = Rgba{e[2], e[1], e[0], 255};
    }
    at += entries * entrySize;
  } else if (bmp.headerSize > 12 && colorsUsed > 0 && colorsUsed <= 65536) {
    at += size_t(colorsUsed) * 4;  // an optional palette before true-colour pixels
  }
  if (fileHeader) {
    const uint32_t offset = U32(data + 10);
    // The file header names where the pixels start; it must not point into the headers.
    if (offset >= bmp.header + bmp.headerSize && offset <= size) at = offset;
  }
  if (at > size) return false;
  bmp.pixels = at;
  bmp.pixelEnd = size;
  return true;
}

Rgba PaletteColor(const Bitmap& bmp, uint32_t index) {
  return index < bmp.palette.size() ? bmp.palette[index] : Rgba{};
}

// The palette indexes of an RLE bitmap, bottom row first; pixels a run skips
// keep index 0.
bool DecodeRle(const Bitmap& bmp, std::vector<uint8_t>& indexes) {
  const size_t w = static_cast<size_t>(bmp.width);
  const size_t h = static_cast<size_t>(bmp.height);
  indexes.assign(w * h, 0);
  const bool four = bmp.compression == kRle4;
  size_t x = 0, y = 0, i = bmp.pixels;
  const size_t end = bmp.pixelEnd;
  auto put = [&](uint8_t value) {
    if (x < w && y < h) indexes[y * w + x] = value;
    ++x;
  };
  while (i + 2 <= end) {
    const uint8_t count = bmp.data[i];
    const uint8_t value = bmp.data[i + 1];
    i += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > end) return false;
      x += bmp.data[i];
      y += bmp.data[i + 1];
      i += 2;
    } else {  // a literal run of `value` pixels, padded to a word
      const size_t bytes = four ? (value + 1u) / 2u : value;
      if (i + bytes > end) return false;
      for (unsigned k = 0; k < value; ++k) {
        const uint8_t b = bmp.data[i + (four ? k / 2 : k)];
        put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      i += (bytes + 1) & ~size_t(1);
    }
    if (y >= h) return true;
  }
  return true;  // a bitmap without its end mark keeps what it gave
}

// The bitmap as RGBA rows, top row first.
bool DecodePixels(const Bitmap& bmp, std::vector<Rgba>& out) {
  const size_t w = static_cast<size_t>(bmp.width);
  const size_t h = static_cast<size_t>(bmp.height);
  const bool rle = bmp.compression == kRle8 || bmp.compression == kRle4;
  const uint64_t stride = ((uint64_t(w) * bmp.bits + 31) / 32) * 4;
  // The bytes are checked before the pixels are made: a header of a few
  // bytes may declare 2^28 pixels. Runs give at most 255 pixels for two
  // bytes; a run-length bitmap declaring thousands of pixels a byte is a
  // bomb.
  const uint64_t dataBytes = bmp.pixelEnd - bmp.pixels;
  if (rle ? uint64_t(w) * h > (dataBytes + 2) * kRlePixelsPerByte : bmp.pixels + stride * h > bmp.pixelEnd)
    return false;
  out.assign(w * h, Rgba{});
  if (rle) {
    std::vector<uint8_t> indexes;
    if (!DecodeRle(bmp, indexes)) return false;
    for (size_t y = 0; y < h; ++y) {
      for (size_t x = 0; x < w; ++x) out[(h - 1 - y) * w + x] = PaletteColor(bmp, indexes[y * w + x]);
    }
    return true;
  }
  for (size_t row = 0; row < h; ++row) {
    const uint8_t* src = bmp.data + bmp.pixels + stride * row;
    Rgba* dst = out.data() + (bmp.topDown ? row : h - 1 - row) * w;
    for (size_t x = 0; x < w; ++x) {
      switch (bmp.bits) {
        case 1:
          dst[x] = PaletteColor(bmp, (src[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          dst[x] = PaletteColor(bmp, (src[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F);
          break;
        case 8:
          dst[x] = PaletteColor(bmp, src[x]);
          break;
        case 16: {
          const uint32_t p = U16(src + 2 * x);
          dst[x] = Rgba{bmp.red.Of(p, 0), bmp.green.Of(p, 0), bmp.blue.Of(p, 0), bmp.alpha.Of(p, 255)};
          break;
        }
        case 24:
          dst[x] = Rgba{src[3 * x + 2], src[3 * x + 1], src[3 * x], 255};
          break;
        case 32: {
          const uint32_t p = U32(src + 4 * x);
          if (bmp.compression == kRgb) {
            dst[x] = Rgba{src[4 * x + 2], src[4 * x + 1], src[4 * x], 255};  // the fourth byte is unused
          } else {
            dst[x] = Rgba{bmp.red.Of(p, 0), bmp.green.Of(p, 0), bmp.blue.Of(p, 0), bmp.alpha.Of(p, 255)};
          }
          break;
        }
      }
    }
  }
  return true;
}

bool WritePng(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height, std::vector<uint8_t>& png) {
  // A mask that gives every pixel alpha 0 is taken as no alpha at all, as
  // Windows shows such bitmaps opaque.
  bool anyAlpha = false;
  bool allClear = true;
  for (const Rgba& p : pixels) {
    if (p.a != 255) anyAlpha = true;
    if (p.a != 0) allClear = false;
  }
  const bool alpha = anyAlpha && !allClear;
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> rows(pixels.size() * channels);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint8_t* d = rows.data() + i * channels;
    d[0] = pixels[i].r;
    d[1] = pixels[i].g;
    d[2] = pixels[i].b;
    if (alpha) d[3] = pixels[i].a;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t needed = 0;
  if (!png_image_write_to_memory(&image, nullptr, &needed, 0, rows.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  png.resize(needed);
  if (!png_image_write_to_memory(&image, png.data(), &needed, 0, rows.data(), 0, nullptr)) {
    png_image_free(&image);
    png.clear();
    return false;
  }
  png.resize(needed);
  png_image_free(&image);
  return true;
}

// ---------------------------------------------------------------- decoding

bool DecodePng(const uint8_t* data, size_t size, DecodedPicture& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || TooMany(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  out.width = image.width;
  out.height = image.height;
  try {
    out.pixels.resize(size_t{image.width} * image.height * 4);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return true;
}

// The pixels are written straight into the caller's buffer, sized before the
// scan starts; only plain C objects live in this frame, as in JpegSize.
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedPicture& out) {
  jpeg_decompress_struct info;
  JpegError error;
  QuietJpegErrors(info, error);
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
      TooMany(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Adobe's CMYK pictures store the inks inverted.
  const bool inverted = cmyk && info.saw_Adobe_marker;
  jpeg_start_decompress(&info);
  const uint32_t w = info.output_width, h = info.output_height;
  const int channels = info.output_components;
  if ((channels != 3 && channels != 4) || w == 0 || h == 0 || TooMany(w, h)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.width = w;
  out.height = h;
  try {
    out.pixels.resize(size_t{w} * h * 4);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, w * channels, 1);
  while (info.output_scanline < h) {
    const JDIMENSION y = info.output_scanline;
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;
    uint8_t* dst = out.pixels.data() + size_t{y} * w * 4;
    const JSAMPLE* src = row[0];
    for (uint32_t x = 0; x < w; ++x, dst += 4) {
      if (channels == 3) {
        dst[0] = src[3 * x + 2];
        dst[1] = src[3 * x + 1];
        dst[2] = src[3 * x];
      } else {
        const JSAMPLE* p = src + 4 * x;
        const unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
        const unsigned yl = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
        dst[0] = static_cast<uint8_t>(yl * k / 255);
        dst[1] = static_cast<uint8_t>(m * k / 255);
        dst[2] = static_cast<uint8_t>(c * k / 255);
      }
      dst[3] = 255;
    }
  }
  // A picture cut short keeps the rows it had, as viewers show it; the rest stays black.
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodeBitmap(const uint8_t* data, size_t size, bool fileHeader, DecodedPicture& out) {
  Bitmap bmp;
  if (!ReadHeaders(data, size, fileHeader, bmp) || bmp.width <= 0 || bmp.height <= 0 ||
      TooMany(static_cast<uint64_t>(bmp.width), static_cast<uint64_t>(bmp.height)))
    return false;
  std::vector<Rgba> pixels;
  if (!DecodePixels(bmp, pixels)) return false;
  // As for the PNG conversion: a mask that clears every pixel means no alpha.
  bool allClear = true;
  for (const Rgba& p : pixels)
    if (p.a != 0) allClear = false;
  out.width = static_cast<uint32_t>(bmp.width);
  out.height = static_cast<uint32_t>(bmp.height);
  out.pixels.resize(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint8_t* d = out.pixels.data() + 4 * i;
    d[0] = pixels[i].b;
    d[1] = pixels[i].g;
    d[2] = pixels[i].r;
    d[3] = allClear ? 255 : pixels[i].a;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public

ImageFormat DetectFormat(const uint8_t* data, size_t size) {
  if (!data) return ImageFormat::kUnknown;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::kPng;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return ImageFormat::kGif;
  if (StartsWith(data, size, "BM", 2) && size >= 18 && IsInfoHeaderSize(U32(data + 14))) return ImageFormat::kBmp;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return ImageFormat::kTiff;
  if (size >= 44 && U32(data) == 1 && std::memcmp(data + 40, " EMF", 4) == 0) return ImageFormat::kEmf;
  if (IsWmf(data, size)) return ImageFormat::kWmf;
  if (IsDibHeader(data, size)) return ImageFormat::kDib;
  return ImageFormat::kUnknown;
}

bool GetPixelSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  switch (DetectFormat(data, size)) {
    case ImageFormat::kPng:
      return PngSize(data, size, width, height);
    case ImageFormat::kJpeg:
      return JpegSize(data, size, width, height);
    default:
      return false;
  }
}

PictureCheck CheckPicture(const uint8_t* data, size_t size) {
  switch (DetectFormat(data, size)) {
    case ImageFormat::kPng:
      return CheckPng(data, size);
    case ImageFormat::kJpeg:
      return CheckJpeg(data, size);
    case ImageFormat::kGif:
      return CheckGif(data, size);
    default:
      return PictureCheck::kOk;
  }
}

bool BitmapToPng(const uint8_t* data, size_t size, std::vector<uint8_t>& png) {
  png.clear();
  const ImageFormat format = DetectFormat(data, size);
  if (format != ImageFormat::kBmp && format != ImageFormat::kDib) return false;
  try {
    Bitmap bmp;
    if (!ReadHeaders(data, size, format == ImageFormat::kBmp, bmp)) return false;
    std::vector<Rgba> pixels;
    if (!DecodePixels(bmp, pixels)) return false;
    return WritePng(pixels, static_cast<uint32_t>(bmp.width), static_cast<uint32_t>(bmp.height), png);
  } catch (const std::bad_alloc&) {
    png.clear();
    return false;
  }
}

bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& out) {
  out = DecodedPicture();
  bool ok = false;
  try {
    switch (DetectFormat(data, size)) {
      case ImageFormat::kPng: ok = DecodePng(data, size, out); break;
      case ImageFormat::kJpeg: ok = DecodeJpeg(data, size, out); break;
      case ImageFormat::kBmp: ok = DecodeBitmap(data, size, true, out); break;
      case ImageFormat::kDib: ok = DecodeBitmap(data, size, false, out); break;
      default: break;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    out = DecodedPicture();
    return false;
  }
  for (size_t i = 3; i < out.pixels.size(); i += 4) {
    if (out.pixels[i] != 255) {
      out.hasAlpha = true;
      break;
    }
  }
  return true;
}

}  // namespace cf::image
