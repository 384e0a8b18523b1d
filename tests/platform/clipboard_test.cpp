// Pictures on the clipboard: a bitmap as a copy of its pixels, a metafile
// as a metafile picture of its size, an enhanced metafile as itself,
// nothing for no picture; one opener at a time.
#include <gtest/gtest.h>

#include <thread>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/device_context.h"

namespace cf::gdi {
namespace {

TEST(Clipboard, ABitmapPictureGoesOnAsACopyOfItsPixels) {
  HBITMAP bitmap = CreateBitmap(4, 3);
  auto memory = DeviceContext::CreateDisplay()->CreateCompatibleDC();
  memory->SelectObject(bitmap);
  memory->FillRect(RECT{0, 0, 2, 3}, CreateSolidBrush(RGB(255, 0, 0)));
  Picture picture;
  picture.type = PICTYPE_BITMAP;
  picture.bitmap = bitmap;
  CopyPictureToClipboard(&picture);
  const auto data = GetClipboardData(CF_BITMAP);
  ASSERT_TRUE(data);
  ASSERT_TRUE(data->bitmap);
  EXPECT_NE(data->bitmap.get(), bitmap.get());
  EXPECT_EQ(data->bitmap->Width(), 4);
  EXPECT_EQ(data->bitmap->GetPixel(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(data->bitmap->GetPixel(3, 0), 0u);
  // The picture is the caller's still: drawing on it changes no copy.
  memory->FillRect(RECT{0, 0, 4, 3}, CreateSolidBrush(RGB(0, 0, 255)));
  EXPECT_EQ(GetClipboardData(CF_BITMAP)->bitmap->GetPixel(3, 0), 0u);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
}

TEST(Clipboard, MetafilesGoOnByTheirKind) {
  auto recording = DeviceContext::CreateRecording(96, 96);
  recording->FillRect(RECT{0, 0, 10, 10}, CreateSolidBrush(0));
  std::shared_ptr<const Metafile> metafile = recording->CloseRecording();
  Picture picture;
  picture.type = PICTYPE_METAFILE;
  picture.metafile = metafile;
  picture.width = 2646;
  picture.height = 1323;
  CopyPictureToClipboard(&picture);
  const auto pict = GetClipboardData(CF_METAFILEPICT);
  ASSERT_TRUE(pict);
  EXPECT_EQ(pict->metafilePict.mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->metafilePict.xExt, 2646);
  EXPECT_EQ(pict->metafilePict.yExt, 1323);
  EXPECT_EQ(pict->metafilePict.hMF, metafile);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));  // emptied first
  picture.type = PICTYPE_ENHMETAFILE;
  CopyPictureToClipboard(&picture);
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE)->enhMetafile, metafile);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  // No picture: an empty clipboard.
  CopyPictureToClipboard(nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
}

TEST(Clipboard, OneOpenerAtATime) {
  ASSERT_TRUE(OpenClipboard());
  bool other = true;
  std::thread([&] { other = OpenClipboard(); }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());  // not open
  std::thread([&] {
    other = OpenClipboard();
    CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
}

}  // namespace
}  // namespace cf::gdi
