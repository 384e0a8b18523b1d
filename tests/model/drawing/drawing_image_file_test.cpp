// Whole files read into memory, and picture files checked against their
// extension and converted for storing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "model/drawing/image_file.h"
#include "platform/image/image.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace {

// Binary mode keeps every byte as given. Opening also truncates, so writing a name a second time
// replaces the earlier content; the content test relies on this when several of its cases share
// the name b.png.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A 1x1 24-bit bitmap file (one red pixel).
std::string RedBitmap() {
  // 54 bytes are the 14-byte file header plus the 40-byte info header. Byte 10 holds the offset of
  // the pixels (54) and byte 14 the size of the info header (40). Starting from zeros leaves the
  // upper bytes of each little-endian field right for such small values.
  std::string b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = 1;
  b[22] = 1;
  b[26] = 1;
  b[28] = 24;
  // One row of one pixel in blue, green, red order, padded to four bytes. The explicit length is
  // needed because the literal starts with a NUL, which would otherwise end the string at once.
  b += std::string("\0\0\xFF\0", 4);
  // Set after the pixels are appended, so that it is the full size: 54 + 4 = 58, which fits in the
  // lowest byte of the field.
  b[2] = static_cast<char>(b.size());
  return b;
}

// Whole pictures of one pixel: PNG and JPEG are stored only when whole.
const std::string kPng = cf::test::SolidPng(1, 1, 255, 0, 0);
const std::string kJpeg = cf::test::SolidJpeg(1, 1, 255, 0, 0);
// The length is given because the bytes contain NULs; a plain literal would stop at the first one,
// after seven bytes.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);
// Only the leading bytes look like a TIFF. The content test expects this to load, so for TIFF, as
// for the placeable WMF below, the start of the file decides and not its whole structure.
const std::string kTiff("II*\0rest", 8);
const std::string kPlaceableWmf("\xD7\xCD\xC6\x9Arest", 8);

// A zeroed header with only two marks set: the first record type, 1, and the " EMF" signature at
// offset 40.
std::string Emf() {
  std::string emf(88, '\0');
  emf[0] = 1;
  std::memcpy(emf.data() + 40, " EMF", 4);
  return emf;
}

}  // namespace

// A single loader serves the whole test, so each call also has to replace or clear what the one
// before it left.
TEST(LoadMemoryFileTest, ReadsRegularFilesWholeAndRefusesTheRest) {
  cf::test::ScratchDir dir;
  const std::string file = dir.File("a.bin");
  WriteFile(file, "hello");
  CLoadMemoryFile loader;
  ASSERT_EQ(loader.LoadFile(cf::U16(file)), 1);
  EXPECT_EQ(loader.size, 5u);
  EXPECT_EQ(std::string(loader.data.begin(), loader.data.end()), "hello");

  // A second call first frees the first file's bytes, also when it fails.
  const std::string other = dir.File("b.bin");
  WriteFile(other, "xy");
  ASSERT_EQ(loader.LoadFile(cf::U16(other)), 1);
  EXPECT_EQ(loader.size, 2u);
  EXPECT_EQ(loader.LoadFile(cf::U16(dir.File("missing"))), 0);
  EXPECT_EQ(loader.size, 0u);
  EXPECT_TRUE(loader.data.empty());

  const std::string empty = dir.File("empty.png");
  WriteFile(empty, "");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir.File("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const struct {
    std::u16string path;
    int result;
  } cases[] = {
      {cf::U16(empty), 0},            // an empty file is no picture
      {cf::U16(dir.Path()), 0},       // a directory
      {cf::U16(fifo), 0},             // a FIFO would block a plain open
      {u"/dev/zero", 0},              // a device would never end
      {u"", 0},
      {std::u16string(u"a\xD800.png"), 0},  // no valid UTF-16
      {cf::U16(link), 1},             // a link to a regular file is that file
  };
  // The last case succeeds after a run of refusals, which shows that a refused file does not spoil
  // the loader for the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(cf::U8(c.path));
    EXPECT_EQ(loader.LoadFile(c.path), c.result);
    // Size is zero exactly when the load failed, so a refused file can't leave bytes of an earlier
    // one behind.
    EXPECT_EQ(loader.size == 0, c.result == 0);
  }
}

// The limit is inclusive: a file of 1000 bytes is refused at 999 and read at 1000. It belongs to
// the class and not to a loader, so it outlasts this test unless it is put back.
TEST(LoadMemoryFileTest, SizeLimitIsASetting) {
  cf::test::ScratchDir dir;
  const std::string file = dir.File("big.bin");
  WriteFile(file, Repeat('x', 1000));
  EXPECT_EQ(CLoadMemoryFile::GetSizeLimit(), CLoadMemoryFile::kDefaultSizeLimit);
  CLoadMemoryFile::SetSizeLimit(999);
  CLoadMemoryFile loader;
  EXPECT_EQ(loader.LoadFile(cf::U16(file)), 0);
  // The loader made under the old limit is used again, so the limit has to be looked up at each
  // load.
  CLoadMemoryFile::SetSizeLimit(1000);
  EXPECT_EQ(loader.LoadFile(cf::U16(file)), 1);
  // The checks above are EXPECT and not ASSERT, so a failure still reaches this line and later
  // tests get the default limit.
  CLoadMemoryFile::SetSizeLimit(CLoadMemoryFile::kDefaultSizeLimit);
}

// Case is ignored, and the last dot counts only when it is in the file name and has something
// before it, so ".png" and "dir.png/file" have no type. The type is the one the picture is stored
// as: bmp and dib map to png because they are converted.
TEST(PictureFileTest, TypesByExtension) {
  const struct {
    const char16_t* name;
    const char16_t* extension;  // null: no type
    const char16_t* contentType;
    uint32_t flag;
  } cases[] = {
      {u"C:\\img\\logo.PNG", u".png", u"image/png", 4},
      {u"photo.jpg", u".jpeg", u"image/jpeg", 1},
      {u"photo.JPEG", u".jpeg", u"image/jpeg", 1},
      {u"anim.gif", u".gif", u"image/gif", 2},
      {u"scan.bmp", u".png", u"image/png", 4},
      {u"scan.dib", u".png", u"image/png", 4},
      {u"clip.wmf", u".wmf", u"image/x-wmf", 8},
      {u"clip.emf", u".emf", u"image/x-emf", 16},
      {u"old.pct", u".emf", u"image/x-emf", 16},
      {u"fax.tif", u".tiff", u"image/tiff", 32},
      {u"fax.tiff", u".tiff", u"image/tiff", 32},
      {u"scan.pcx", nullptr, nullptr, 0},
      {u"noext", nullptr, nullptr, 0},
      {u".png", nullptr, nullptr, 0},
      {u"dir.png/file", nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(cf::U8(c.name));
    const PictureFileType* type = FindPictureFileType(c.name);
    if (!c.extension) {
      EXPECT_EQ(type, nullptr);
      // Leaves before the checks below, which read through the type pointer.
      continue;
    }
    ASSERT_NE(type, nullptr);
    // Wrapped in views so that the text is compared; the bare pointers would compare by address.
    EXPECT_EQ(std::u16string_view(type->extension), c.extension);
    EXPECT_EQ(std::u16string_view(type->contentType), c.contentType);
    EXPECT_EQ(type->mediaFlag, c.flag);
  }
}

// Each case differs in the stage at which loading stops. The short b.bmp has its signature and the
// start of its info header but no dimensions, so it passes as a bitmap and then fails to convert.
// Cutting 12 bytes off the PNG removes its closing IEND chunk (length, type and checksum of 4
// bytes each); cutting 2 off the JPEG removes its end marker.
TEST(PictureFileTest, ContentMustBeWhatTheExtensionSays) {
  cf::test::ScratchDir dir;
  const struct {
    const char* name;
    std::string bytes;
    PictureLoadResult result;
  } cases[] = {
      {"a.png", kPng, PictureLoadResult::kLoaded},
      {"a.jpg", kJpeg, PictureLoadResult::kLoaded},
      {"a.gif", kGif, PictureLoadResult::kLoaded},
      {"a.tif", kTiff, PictureLoadResult::kLoaded},
      {"a.wmf", kPlaceableWmf, PictureLoadResult::kLoaded},
      {"a.emf", Emf(), PictureLoadResult::kLoaded},
      {"a.bmp", RedBitmap(), PictureLoadResult::kLoaded},
      {"b.png", kJpeg, PictureLoadResult::kWrongContent},    // a JPEG named .png
      {"b.png", RedBitmap(), PictureLoadResult::kWrongContent},
      {"b.jpg", "plain text", PictureLoadResult::kWrongContent},
      {"b.emf", kPlaceableWmf, PictureLoadResult::kWrongContent},
      {"b.bmp", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), PictureLoadResult::kNotConverted},
      {"a.pct", Repeat('\0', 600), PictureLoadResult::kRefused},
      // Picture bombs, and pictures whose data is cut short.
      {"bomb.png", cf::test::PngDeclaring(100000, 100000), PictureLoadResult::kTooLarge},
      {"bomb.jpg", cf::test::JpegDeclaring(65535, 65535), PictureLoadResult::kTooLarge},
      {"bomb.gif", std::string("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00;", 14), PictureLoadResult::kTooLarge},
      {"cut.png", kPng.substr(0, kPng.size() - 12), PictureLoadResult::kIncomplete},
      {"cut.jpg", kJpeg.substr(0, kJpeg.size() - 2), PictureLoadResult::kIncomplete},
      {"a.pcx", kPng, PictureLoadResult::kUnsupported},
      {"noext", kPng, PictureLoadResult::kNoExtension},
      {"empty.png", "", PictureLoadResult::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteFile(path, c.bytes);
    PictureImage picture;
    // Filled beforehand so that the check below proves a failed load clears the caller's picture
    // instead of leaving old values in it.
    picture.description = u"stale";
    EXPECT_EQ(LoadPictureFile(cf::U16(path), picture), c.result);
    if (c.result != PictureLoadResult::kLoaded) {
      EXPECT_TRUE(picture.bytes.empty());
      EXPECT_EQ(picture.type, nullptr);
      EXPECT_TRUE(picture.description.empty());
      continue;
    }
    ASSERT_NE(picture.type, nullptr);
    // The path passed in has the scratch directory in front, so the description is the file name
    // alone.
    EXPECT_EQ(picture.description, cf::U16(c.name));
  }
  PictureImage missing;
  EXPECT_EQ(LoadPictureFile(cf::U16(dir.File("missing.png")), missing), PictureLoadResult::kUnreadable);
}

// The stored type and the bytes must agree: the type says .png, and the bytes are looked at
// separately to show they were converted and not merely renamed.
TEST(PictureFileTest, BitmapsAreStoredAsRealPng) {
  cf::test::ScratchDir dir;
  for (const char* name : {"photo.bmp", "photo.dib"}) {
    SCOPED_TRACE(name);
    WriteFile(dir.File(name), RedBitmap());
    PictureImage picture;
    ASSERT_EQ(LoadPictureFile(cf::U16(dir.File(name)), picture), PictureLoadResult::kLoaded);
    EXPECT_EQ(std::u16string_view(picture.type->extension), u".png");
    EXPECT_EQ(cf::image::DetectFormat(picture.bytes.data(), picture.bytes.size()), cf::image::ImageFormat::kPng);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(cf::image::GetPixelSize(picture.bytes.data(), picture.bytes.size(), w, h));
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
  }
  // A DIB without file header, named .dib.
  const std::string bitmap = RedBitmap();
  // Dropping the 14-byte file header leaves 44 bytes: the info header and the one row of pixels.
  // There is no "BM" at the start to recognise it by.
  WriteFile(dir.File("bare.dib"), bitmap.substr(14));
  PictureImage bare;
  EXPECT_EQ(LoadPictureFile(cf::U16(dir.File("bare.dib")), bare), PictureLoadResult::kLoaded);
  EXPECT_EQ(cf::image::DetectFormat(bare.bytes.data(), bare.bytes.size()), cf::image::ImageFormat::kPng);
}
