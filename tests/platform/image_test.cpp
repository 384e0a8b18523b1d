// Picture signatures, PNG and JPEG sizes, and bitmaps converted to PNG: each
// conversion is read back through libpng and compared pixel by pixel.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tests/support/test_support.h"

using cf::image::BitmapToPng;
using cf::image::DetectFormat;
using cf::image::GetPixelSize;
using cf::image::ImageFormat;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

// A bitmap file: file header, a 40-byte info header (or `headerSize`
// bytes), `extra` (masks or palette) and the pixel rows as given.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& extra,
              const Bytes& pixels, uint32_t colorsUsed = 0, uint32_t headerSize = 40) {
  Bytes b(14 + headerSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 14, headerSize);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 46, colorsUsed);
  b.insert(b.end(), extra.begin(), extra.end());
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// A bitmap file with the old 12-byte core header; the caller adds the
// palette and pixels and sets the pixel offset.
Bytes CoreBitmap(uint16_t width, uint16_t height, uint16_t bits) {
  Bytes b(14 + 12, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 14, 12);
  Put16(b, 18, width);
  Put16(b, 20, height);
  Put16(b, 22, 1);
  Put16(b, 24, bits);
  return b;
}

// Decodes a PNG to RGBA pixels, top row first; empty when it does not read.
std::vector<Pixel> DecodePng(const Bytes& png, uint32_t& width, uint32_t& height, bool& hasAlpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  width = image.width;
  height = image.height;
  std::vector<Pixel> pixels(size_t(width) * height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

// A small grey JPEG made by libjpeg.
Bytes MakeJpeg(int width, int height) {
  const std::string jpeg = cf::test::SolidJpeg(width, height, 128, 128, 128);
  return Bytes(jpeg.begin(), jpeg.end());
}

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};

void ExpectConverted(const Bytes& bmp, uint32_t width, uint32_t height, const std::vector<Pixel>& expected,
                     bool alpha = false) {
  Bytes png;
  ASSERT_TRUE(BitmapToPng(bmp.data(), bmp.size(), png));
  EXPECT_EQ(DetectFormat(png.data(), png.size()), ImageFormat::kPng);
  uint32_t w = 0, h = 0;
  bool hasAlpha = false;
  const std::vector<Pixel> pixels = DecodePng(png, w, h, hasAlpha);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(hasAlpha, alpha);
  EXPECT_EQ(pixels, expected);
}

}  // namespace

TEST(ImageTest, SignaturesNameTheirFormat) {
  const struct {
    Bytes bytes;
    ImageFormat format;
  } cases[] = {
      {B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}), ImageFormat::kPng},
      {B({0xFF, 0xD8, 0xFF, 0xE0}), ImageFormat::kJpeg},
      {B({'G', 'I', 'F', '8', '9', 'a', 1}), ImageFormat::kGif},
      {B({'G', 'I', 'F', '8', '7', 'a', 1}), ImageFormat::kGif},
      {B({'G', 'I', 'F', '8', '8', 'a', 1}), ImageFormat::kUnknown},
      {B({'I', 'I', '*', 0, 8, 0, 0, 0}), ImageFormat::kTiff},
      {B({'M', 'M', 0, '*', 0, 0, 0, 8}), ImageFormat::kTiff},
      {B({'I', 'I', '+', 0, 8, 0, 0, 0}), ImageFormat::kUnknown},  // BigTIFF
      {B({0xD7, 0xCD, 0xC6, 0x9A, 0, 0}), ImageFormat::kWmf},
      {B({1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ImageFormat::kWmf},
      {B({2, 0, 9, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ImageFormat::kWmf},
      {B({3, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ImageFormat::kUnknown},
      {B({'B', 'M'}), ImageFormat::kUnknown},
      {{}, ImageFormat::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DetectFormat(c.bytes.data(), c.bytes.size()), c.format);
  }
  Bytes emf(88, 0);
  Put32(emf, 0, 1);
  std::memcpy(emf.data() + 40, " EMF", 4);
  EXPECT_EQ(DetectFormat(emf.data(), emf.size()), ImageFormat::kEmf);
  emf[41] = 'X';
  EXPECT_EQ(DetectFormat(emf.data(), emf.size()), ImageFormat::kUnknown);

  const Bytes bmp = MakeBmp(1, 1, 24, 0, {}, B({0, 0, 255, 0}));
  EXPECT_EQ(DetectFormat(bmp.data(), bmp.size()), ImageFormat::kBmp);
  const Bytes dib(bmp.begin() + 14, bmp.end());
  EXPECT_EQ(DetectFormat(dib.data(), dib.size()), ImageFormat::kDib);
  EXPECT_EQ(DetectFormat(nullptr, 10), ImageFormat::kUnknown);
}

TEST(ImageTest, PngAndJpegSizes) {
  const Bytes bmp = MakeBmp(3, 2, 24, 0, {}, Bytes(2 * 12, 0));
  Bytes png;
  ASSERT_TRUE(BitmapToPng(bmp.data(), bmp.size(), png));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(GetPixelSize(png.data(), png.size(), w, h));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);

  const Bytes jpeg = MakeJpeg(17, 9);
  ASSERT_TRUE(GetPixelSize(jpeg.data(), jpeg.size(), w, h));
  EXPECT_EQ(w, 17u);
  EXPECT_EQ(h, 9u);

  // Headers that do not read, and formats without a size reader.
  Bytes broken(jpeg.begin(), jpeg.begin() + 20);
  EXPECT_FALSE(GetPixelSize(broken.data(), broken.size(), w, h));
  Bytes shortPng(png.begin(), png.begin() + 12);
  EXPECT_FALSE(GetPixelSize(shortPng.data(), shortPng.size(), w, h));
  EXPECT_FALSE(GetPixelSize(bmp.data(), bmp.size(), w, h));
}

TEST(ImageTest, TrueColourBitmaps) {
  // 24 bits, bottom-up: the first row in the file is the bottom row. Rows
  // are padded to four bytes.
  ExpectConverted(MakeBmp(2, 2, 24, 0, {}, B({0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0})), 2, 2,
                  {kBlue, kWhite, kRed, kGreen});
  // Top-down (negative height).
  ExpectConverted(MakeBmp(2, -2, 24, 0, {}, B({0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0})), 2,
                  2, {kRed, kGreen, kBlue, kWhite});
  // 32 bits without masks: the fourth byte is unused, the picture opaque.
  ExpectConverted(MakeBmp(1, 1, 32, 0, {}, B({255, 0, 0, 17})), 1, 1, {kBlue});
  // 16 bits, 5-5-5.
  ExpectConverted(MakeBmp(2, 1, 16, 0, {}, B({0x00, 0x7C, 0x1F, 0x00})), 2, 1, {kRed, kBlue});
}

TEST(ImageTest, BitFieldBitmaps) {
  // 16 bits 5-6-5 through masks after the 40-byte header.
  Bytes masks(12, 0);
  Put32(masks, 0, 0xF800);
  Put32(masks, 4, 0x07E0);
  Put32(masks, 8, 0x001F);
  ExpectConverted(MakeBmp(2, 1, 16, 3, masks, B({0xE0, 0x07, 0x00, 0xF8})), 2, 1, {kGreen, kRed});
  // 32 bits with an alpha mask in a V4 header: alpha kept.
  Bytes v4 = MakeBmp(2, 1, 32, 3, {}, B({0, 0, 255, 128, 255, 255, 255, 255}), 0, 108);
  Put32(v4, 14 + 40, 0x00FF0000);
  Put32(v4, 14 + 44, 0x0000FF00);
  Put32(v4, 14 + 48, 0x000000FF);
  Put32(v4, 14 + 52, 0xFF000000);
  ExpectConverted(v4, 2, 1, {Pixel{255, 0, 0, 128}, kWhite}, true);
  // An alpha mask that leaves every pixel clear is shown opaque.
  Bytes clear = v4;
  clear[clear.size() - 5] = 0;
  clear[clear.size() - 1] = 0;
  ExpectConverted(clear, 2, 1, {kRed, kWhite});
}

TEST(ImageTest, PaletteBitmaps) {
  const Bytes palette = B({0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0});  // black, white, red, green
  // 1 bit: two colours, bits from the high end.
  ExpectConverted(MakeBmp(3, 1, 1, 0, Bytes(palette.begin(), palette.begin() + 8), B({0b10100000, 0, 0, 0})), 3, 1,
                  {kWhite, kBlack, kWhite});
  // 4 bits with colorsUsed 4.
  ExpectConverted(MakeBmp(3, 1, 4, 0, palette, B({0x23, 0x10, 0, 0}), 4), 3, 1, {kRed, kGreen, kWhite});
  // 8 bits; an index beyond the palette is black.
  ExpectConverted(MakeBmp(2, 1, 8, 0, palette, B({2, 200, 0, 0}), 4), 2, 1, {kRed, kBlack});
  // The old 12-byte core header with three-byte palette entries.
  Bytes core = CoreBitmap(2, 1, 8);
  const Bytes triples = B({0, 0, 255, 0, 255, 0});
  core.insert(core.end(), triples.begin(), triples.end());
  std::vector<uint8_t> rest(254 * 3, 0);  // 256 entries in all
  core.insert(core.end(), rest.begin(), rest.end());
  Put32(core, 10, static_cast<uint32_t>(core.size()));
  const Bytes row = B({1, 0, 0, 0});
  core.insert(core.end(), row.begin(), row.end());
  ExpectConverted(core, 2, 1, {kGreen, kRed});
}

TEST(ImageTest, RunLengthBitmaps) {
  const Bytes palette = B({0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0});
  // RLE8, 4 x 2: bottom row "run of 3 red, 1 white", end of line; top row
  // literal green, white, red, black (padded), end of bitmap.
  ExpectConverted(MakeBmp(4, 2, 8, 1, palette, B({3, 2, 1, 1, 0, 0, 0, 4, 3, 1, 2, 0, 0, 1}), 4), 4, 2,
                  {kGreen, kWhite, kRed, kBlack, kRed, kRed, kRed, kWhite});
  // RLE4: a run alternates its two nibbles; a delta skips pixels, which stay index 0.
  ExpectConverted(MakeBmp(4, 1, 4, 2, palette, B({3, 0x23, 0, 2, 0, 0, 0, 1}), 4), 4, 1, {kRed, kGreen, kRed, kBlack});
}

TEST(ImageTest, BadBitmapsAreRefused) {
  const Bytes good = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 0));
  Bytes png;
  ASSERT_TRUE(BitmapToPng(good.data(), good.size(), png));
  const auto refused = [&](Bytes bmp) {
    Bytes out{1, 2, 3};
    const bool ok = BitmapToPng(bmp.data(), bmp.size(), out);
    return !ok && out.empty();
  };
  EXPECT_TRUE(refused(Bytes(good.begin(), good.end() - 1)));      // pixels cut short
  EXPECT_TRUE(refused(Bytes(good.begin(), good.begin() + 30)));   // header cut short
  EXPECT_TRUE(refused(MakeBmp(0, 2, 24, 0, {}, Bytes(16, 0))));   // no width
  EXPECT_TRUE(refused(MakeBmp(2, 0, 24, 0, {}, Bytes(16, 0))));   // no height
  EXPECT_TRUE(refused(MakeBmp(70000, 70000, 24, 0, {}, {})));     // beyond 2^28 pixels
  // 2^28 pixels declared by a few bytes: refused before they are made.
  EXPECT_TRUE(refused(MakeBmp(16384, 16384, 24, 0, {}, Bytes(16, 0))));
  EXPECT_TRUE(refused(MakeBmp(16384, 16384, 8, 1, Bytes(16, 0), B({255, 1, 0, 1}), 4)));
  EXPECT_TRUE(refused(MakeBmp(2, 2, 24, 4, {}, Bytes(16, 0))));   // an embedded JPEG
  EXPECT_TRUE(refused(MakeBmp(2, 2, 12, 0, {}, Bytes(16, 0))));   // no such depth
  EXPECT_TRUE(refused(MakeBmp(2, -2, 8, 1, Bytes(1024, 0), {})));  // RLE is bottom-up only
  EXPECT_TRUE(refused(MakeBmp(2, 2, 8, 0, Bytes(8, 0), Bytes(8, 0), 200)));  // palette past the end
  Bytes rle = MakeBmp(4, 1, 8, 1, Bytes(16, 0), B({0, 8, 1, 2}), 4);  // literal run past the end
  EXPECT_TRUE(refused(rle));
  EXPECT_TRUE(refused(B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})));  // not a bitmap
  // The file header's pixel offset is honoured when it points past the headers.
  Bytes gap = MakeBmp(1, 1, 24, 0, Bytes(8, 0x55), B({0, 255, 0, 0}));
  ExpectConverted(gap, 1, 1, {kGreen});
}

// ------------------------------------------------------------ Headers read within their bounds

namespace {

using cf::image::CheckPicture;
using cf::image::PictureCheck;

// A 52-byte info header (red, green and blue masks inside it) with alpha
// bit fields: the alpha mask follows the header.
Bytes AlphaBitFields52(bool withAlphaMask) {
  Bytes bmp = MakeBmp(2, 1, 32, 6, {}, {}, 0, 52);
  Put32(bmp, 14 + 40, 0x00FF0000);
  Put32(bmp, 14 + 44, 0x0000FF00);
  Put32(bmp, 14 + 48, 0x000000FF);
  if (!withAlphaMask) {
    Put32(bmp, 10, static_cast<uint32_t>(bmp.size()));
    Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    return bmp;
  }
  Bytes alpha(4, 0);
  Put32(alpha, 0, 0xFF000000);
  bmp.insert(bmp.end(), alpha.begin(), alpha.end());
  Put32(bmp, 10, static_cast<uint32_t>(bmp.size()));
  const Bytes pixels = B({0, 0, 255, 128, 255, 255, 255, 255});
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  return bmp;
}

// The bytes in a heap block of exactly their size, so that the sanitizer
// sees a read past the end.
struct Exact {
  explicit Exact(const Bytes& bytes, size_t size) : data(new uint8_t[size ? size : 1]), size(size) {
    std::memcpy(data.get(), bytes.data(), size);
  }
  std::unique_ptr<uint8_t[]> data;
  size_t size;
};

}  // namespace

TEST(ImageTest, AFiftyTwoByteHeaderWithAlphaBitFieldsReadsItsAlphaMaskWithinTheBytes) {
  const Bytes whole = AlphaBitFields52(true);
  ExpectConverted(whole, 2, 1, {Pixel{255, 0, 0, 128}, kWhite}, true);
  // The same as a bitmap without its file header.
  ExpectConverted(Bytes(whole.begin() + 14, whole.end()), 2, 1, {Pixel{255, 0, 0, 128}, kWhite}, true);
  // The file ends with the header: no alpha mask to read, and nothing read past the end.
  for (const Bytes& cut : {AlphaBitFields52(false), Bytes(whole.begin() + 14, whole.begin() + 14 + 52)}) {
    const Exact bytes(cut, cut.size());
    Bytes png{1};
    EXPECT_FALSE(BitmapToPng(bytes.data.get(), bytes.size, png));
    EXPECT_TRUE(png.empty());
  }
}

TEST(ImageTest, TruncatedHeadersOfEveryTypeAreRefusedOrReadWithinBounds) {
  Bytes masks(12, 0);
  Put32(masks, 0, 0xF800);
  Put32(masks, 4, 0x07E0);
  Put32(masks, 8, 0x001F);
  Bytes v5 = MakeBmp(1, 1, 32, 3, {}, B({1, 2, 3, 4}), 0, 124);
  Put32(v5, 14 + 40, 0xFF0000);
  const Bytes palette = B({0, 0, 0, 0, 255, 255, 255, 0});
  Bytes core = CoreBitmap(1, 1, 24);
  Put32(core, 10, 26);
  core.insert(core.end(), {0, 0, 255, 0});
  const Bytes bmp24 = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 7));
  Bytes emf(88, 0);
  Put32(emf, 0, 1);
  std::memcpy(emf.data() + 40, " EMF", 4);
  const std::string png = cf::test::SolidPng(3, 2, 10, 20, 30);
  const std::string jpeg = cf::test::SolidJpeg(5, 4, 10, 20, 30);
  using namespace std::string_literals;
  const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"s +
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"s;

  const struct {
    const char* name;
    Bytes bytes;
    ImageFormat format;
    uint32_t width, height;  // from GetPixelSize, 0 when it has none
    bool bitmap;             // converts to PNG, and only when whole
  } cases[] = {
      {"PNG", Bytes(png.begin(), png.end()), ImageFormat::kPng, 3, 2, false},
      {"JPEG", Bytes(jpeg.begin(), jpeg.end()), ImageFormat::kJpeg, 5, 4, false},
      {"GIF", Bytes(gif.begin(), gif.end()), ImageFormat::kGif, 0, 0, false},
      {"BMP 24 bits", bmp24, ImageFormat::kBmp, 0, 0, true},
      {"BMP core header", core, ImageFormat::kBmp, 0, 0, true},
      {"BMP bit fields", MakeBmp(2, 1, 16, 3, masks, B({0xE0, 0x07, 0x00, 0xF8})), ImageFormat::kBmp, 0, 0, true},
      {"BMP 52 bytes, alpha", AlphaBitFields52(true), ImageFormat::kBmp, 0, 0, true},
      {"BMP V5", v5, ImageFormat::kBmp, 0, 0, true},
      {"BMP palette", MakeBmp(3, 1, 1, 0, palette, B({0b10100000, 0, 0, 0})), ImageFormat::kBmp, 0, 0, true},
      {"DIB", Bytes(bmp24.begin() + 14, bmp24.end()), ImageFormat::kDib, 0, 0, true},
      {"TIFF", B({'I', 'I', '*', 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0}), ImageFormat::kTiff, 0, 0,
       false},
      {"EMF", emf, ImageFormat::kEmf, 0, 0, false},
      {"WMF placeable", B({0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0}), ImageFormat::kWmf, 0, 0, false},
      {"WMF", B({1, 0, 9, 0, 0, 3, 20, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0}), ImageFormat::kWmf, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DetectFormat(c.bytes.data(), c.bytes.size()), c.format);
    for (size_t n = 0; n <= c.bytes.size(); ++n) {
      SCOPED_TRACE(n);
      const Exact cut(c.bytes, n);
      const bool whole = n == c.bytes.size();
      const ImageFormat format = DetectFormat(cut.data.get(), n);
      if (whole) {
        EXPECT_EQ(format, c.format);
      }
      uint32_t w = 0, h = 0;
      if (GetPixelSize(cut.data.get(), n, w, h)) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
      } else {
        EXPECT_FALSE(whole && c.width != 0);
      }
      Bytes converted;
      const bool ok = BitmapToPng(cut.data.get(), n, converted);
      EXPECT_EQ(ok, whole && c.bitmap);
      EXPECT_EQ(converted.empty(), !ok);
      const PictureCheck check = CheckPicture(cut.data.get(), n);
      if (whole) {
        EXPECT_EQ(check, PictureCheck::kOk);
      } else if (c.format == ImageFormat::kPng || c.format == ImageFormat::kJpeg) {
        // A cut PNG or JPEG is either no longer one or not whole.
        EXPECT_TRUE(format != c.format || check == PictureCheck::kIncomplete);
      }
    }
  }
}

TEST(ImageTest, PictureBombsAndPicturesCutShortAreRefused) {
  const auto check = [](const std::string& bytes) {
    return CheckPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  const std::string png = cf::test::SolidPng(2, 2, 1, 2, 3);
  const std::string jpeg = cf::test::SolidJpeg(2, 2, 1, 2, 3);
  EXPECT_EQ(check(png), PictureCheck::kOk);
  EXPECT_EQ(check(jpeg), PictureCheck::kOk);
  // Declared sizes: 2^28 pixels is the most taken.
  EXPECT_EQ(check(cf::test::PngDeclaring(100000, 100000)), PictureCheck::kTooLarge);
  EXPECT_EQ(check(cf::test::PngDeclaring(16384, 16385)), PictureCheck::kTooLarge);
  EXPECT_EQ(check(cf::test::PngDeclaring(16384, 16384)), PictureCheck::kOk);
  EXPECT_EQ(check(cf::test::PngDeclaring(0, 10)), PictureCheck::kIncomplete);
  EXPECT_EQ(check(cf::test::JpegDeclaring(65535, 65535)), PictureCheck::kTooLarge);
  EXPECT_EQ(check(cf::test::JpegDeclaring(16384, 16384)), PictureCheck::kOk);
  EXPECT_EQ(check(cf::test::JpegDeclaring(100, 0)), PictureCheck::kIncomplete);  // a height left to DNL
  using namespace std::string_literals;
  EXPECT_EQ(check("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00;"s), PictureCheck::kTooLarge);
  EXPECT_EQ(check("GIF89a\x01\x00\x01\x00\x00\x00\x00;"s), PictureCheck::kOk);
  // Data cut short: a PNG without IEND, or without pixels; a JPEG without
  // EOI, or cut inside its scan; a segment running past the end.
  const size_t iend = png.rfind("IEND") - 4;
  EXPECT_EQ(check(png.substr(0, iend)), PictureCheck::kIncomplete);
  EXPECT_EQ(check(png.substr(0, 33) + png.substr(iend)), PictureCheck::kIncomplete);
  EXPECT_EQ(check(jpeg.substr(0, jpeg.size() - 2)), PictureCheck::kIncomplete);
  EXPECT_EQ(check(jpeg.substr(0, jpeg.find("\xFF\xDA"s)) + "\xFF\xD9"s), PictureCheck::kIncomplete);
  std::string longSegment = jpeg;
  longSegment[4] = '\x7F';  // the first segment's length, past the end
  EXPECT_EQ(check(longSegment), PictureCheck::kIncomplete);
  // Bytes after the end mark are left alone; other formats are not looked into.
  EXPECT_EQ(check(png + "trailing"), PictureCheck::kOk);
  EXPECT_EQ(check(jpeg + "trailing"), PictureCheck::kOk);
  EXPECT_EQ(check("II*\0"s), PictureCheck::kOk);
  EXPECT_EQ(check(""), PictureCheck::kOk);
}

// ---------------------------------------------------------------- decoding

namespace {

using cf::image::DecodedPicture;
using cf::image::DecodePicture;

// The pixel at (x, y) of a decoded picture, as red, green, blue, alpha.
Pixel At(const DecodedPicture& p, uint32_t x, uint32_t y) {
  const uint8_t* q = p.pixels.data() + (size_t{y} * p.width + x) * 4;
  return Pixel{q[2], q[1], q[0], q[3]};
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(ImageDecodeTest, PngJpegAndBitmapsDecodeToTheirPixels) {
  DecodedPicture png;
  const Bytes solid = FromText(cf::test::SolidPng(3, 2, 255, 0, 0));
  ASSERT_TRUE(DecodePicture(solid.data(), solid.size(), png));
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_FALSE(png.hasAlpha);
  EXPECT_EQ(At(png, 2, 1), kRed);

  DecodedPicture jpeg;
  const Bytes grey = FromText(cf::test::SolidJpeg(8, 4, 200, 200, 200));
  ASSERT_TRUE(DecodePicture(grey.data(), grey.size(), jpeg));
  EXPECT_EQ(jpeg.width, 8u);
  EXPECT_EQ(jpeg.height, 4u);
  const Pixel p = At(jpeg, 4, 2);
  EXPECT_NEAR(p.r, 200, 3);
  EXPECT_EQ(p.a, 255);

  // A bottom-up 24-bit bitmap: its first row in the file is the picture's last.
  const Bytes rows = B({0, 0, 255, 0, 255, 0, 0, 0,    // bottom row: red, green (padded to 8 bytes)
                        255, 0, 0, 255, 255, 255, 0, 0});  // top row: blue, white
  const Bytes bmp = MakeBmp(2, 2, 24, 0, {}, rows);
  DecodedPicture bitmap;
  ASSERT_TRUE(DecodePicture(bmp.data(), bmp.size(), bitmap));
  EXPECT_EQ(At(bitmap, 0, 0), kBlue);
  EXPECT_EQ(At(bitmap, 1, 0), kWhite);
  EXPECT_EQ(At(bitmap, 0, 1), kRed);
  EXPECT_EQ(At(bitmap, 1, 1), kGreen);
}

TEST(ImageDecodeTest, DamagedAndForeignPicturesAreRefusedEmpty) {
  const Bytes png = FromText(cf::test::SolidPng(4, 4, 0, 0, 255));
  const Bytes jpeg = FromText(cf::test::SolidJpeg(16, 16, 10, 20, 30));
  const Bytes bomb = FromText(cf::test::PngDeclaring(100000, 100000));
  const Bytes gif = FromText("GIF89a\x01\x00\x01\x00\x00\x00\x00;");
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"png cut short", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + 40)},
      {"a picture bomb", bomb},
      {"a GIF", gif},
      {"nothing", {}},
      {"noise", B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
  };
  for (const Case& c : cases) {
    DecodedPicture out;
    out.width = 7;
    EXPECT_FALSE(DecodePicture(c.bytes.data(), c.bytes.size(), out)) << c.name;
    EXPECT_EQ(out.width, 0u) << c.name;
    EXPECT_TRUE(out.pixels.empty()) << c.name;
  }
}
