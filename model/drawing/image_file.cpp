// Whole files in memory, and picture files checked and converted for storing.
#include "model/drawing/image_file.h"

#include <atomic>

#include "platform/image/image.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

// ---------------------------------------------------------------- CLoadMemoryFile

namespace {

// Shared by all loads in the process; atomic, so one thread may change it while another is
// loading.
std::atomic<uint32_t> gSizeLimit{CLoadMemoryFile::kDefaultSizeLimit};

}  // namespace

uint32_t CLoadMemoryFile::GetSizeLimit() { return gSizeLimit.load(); }

// Takes effect with the next load; one already under way has read its limit.
void CLoadMemoryFile::SetSizeLimit(uint32_t bytes) { gSizeLimit.store(bytes); }

void CLoadMemoryFile::Clear() {
  // clear() alone keeps the buffer's capacity, so a large picture would go on holding its memory;
  // shrink_to_fit asks for it back.
  data.clear();
  data.shrink_to_fit();
  size = 0;
}

int CLoadMemoryFile::LoadFile(std::u16string_view path) {
  // Emptied first, so a failed load leaves no bytes of an earlier file behind.
  Clear();
  bool lossy = false;
  const std::string path8 = cf::Utf16ToUtf8(path, &lossy);
  // A path that does not convert exactly could name another file, and an embedded NUL would end
  // the name early in a system call.
  if (lossy || path8.empty() || path8.find('\0') != std::string::npos) return 0;
  std::vector<uint8_t> bytes;
  // An empty file counts as a failure. The bytes go to a local first, so data is filled only on
  // success.
  if (cf::ReadRegularFile(path8, GetSizeLimit(), bytes) != cf::FileReadStatus::kOk || bytes.empty()) return 0;
  data = std::move(bytes);
  // The size limit is itself 32 bits wide, so the length of a file within it fits.
  size = static_cast<uint32_t>(data.size());
  return 1;
}

// ---------------------------------------------------------------- picture types

namespace {

// The first text is the extension looked up; the next two are the extension and content type for
// storing. They differ where a picture is converted: .bmp and .dib are stored as .png. Rows with
// the same content type have the same number.
constexpr PictureFileType kPictureTypes[] = {
    {u".jpeg", u".jpeg", u"image/jpeg", 1},  {u".jpg", u".jpeg", u"image/jpeg", 1},
    {u".gif", u".gif", u"image/gif", 2},     {u".png", u".png", u"image/png", 4},
    {u".bmp", u".png", u"image/png", 4},     {u".dib", u".png", u"image/png", 4},
    {u".wmf", u".wmf", u"image/x-wmf", 8},   {u".pct", u".emf", u"image/x-emf", 16},
    {u".emf", u".emf", u"image/x-emf", 16},  {u".tif", u".tiff", u"image/tiff", 32},
    {u".tiff", u".tiff", u"image/tiff", 32},
};

// The file name after its folder.
std::u16string_view FileNameOf(std::u16string_view path) {
  // Either slash ends the folder, so C:\a/b.png gives b.png; a path ending in a slash gives an
  // empty name.
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Which signatures a file of that extension may have.
bool ContentMatches(std::u16string_view fileExtension, cf::image::ImageFormat format) {
  using cf::image::ImageFormat;
  // The comparisons are case-sensitive, which works because the caller passes the table's
  // lower-case extension, not the one in the file name.
  const std::u16string_view e = fileExtension;
  if (e == u".jpeg" || e == u".jpg") return format == ImageFormat::kJpeg;
  if (e == u".gif") return format == ImageFormat::kGif;
  if (e == u".png") return format == ImageFormat::kPng;
  // The two bitmap extensions accept either form, as both are converted to PNG anyway.
  if (e == u".bmp" || e == u".dib") return format == ImageFormat::kBmp || format == ImageFormat::kDib;
  if (e == u".wmf") return format == ImageFormat::kWmf;
  if (e == u".emf") return format == ImageFormat::kEmf;
  if (e == u".tif" || e == u".tiff") return format == ImageFormat::kTiff;
  return false;
}

}  // namespace

const PictureFileType* FindPictureFileType(std::u16string_view fileName) {
  const std::u16string_view name = FileNameOf(fileName);
  const size_t dot = name.rfind(u'.');
  // A name that only starts with a dot, such as .png, has no extension.
  if (dot == std::u16string_view::npos || dot == 0) return nullptr;
  const std::u16string_view extension = name.substr(dot);
  for (const PictureFileType& type : kPictureTypes) {
    // Case is ignored: photo.old.PNG gives .PNG and finds the .png row. The result points into the
    // constant table, so it stays valid and must not be freed.
    if (cf::EqualsNoCaseAscii(extension, type.fileExtension)) return &type;
  }
  return nullptr;
}

void PictureImage::Clear() {
  bytes.clear();
  type = nullptr;
  description.clear();
}

PictureLoadResult LoadPictureFile(std::u16string_view path, PictureImage& picture) {
  // Every refusal below therefore leaves the picture empty, with a null type.
  picture.Clear();
  const std::u16string_view name = FileNameOf(path);
  const size_t dot = name.rfind(u'.');
  // The lookup below returns null for this case too; testing here first lets the caller tell a
  // missing extension from an unknown one.
  if (dot == std::u16string_view::npos || dot == 0) return PictureLoadResult::kNoExtension;
  const PictureFileType* type = FindPictureFileType(name);
  if (!type) return PictureLoadResult::kUnsupported;
  // PICT would need a converter to EMF that this system does not have;
  // storing its bytes as ".emf" gives a picture no reader can show.
  if (std::u16string_view(type->fileExtension) == u".pct") return PictureLoadResult::kRefused;
  CLoadMemoryFile file;
  if (!file.LoadFile(path)) return PictureLoadResult::kUnreadable;
  const cf::image::ImageFormat format = cf::image::DetectFormat(file.data.data(), file.data.size());
  // The signature must agree with the extension, or the bytes would be stored under a wrong
  // content type: a PNG renamed to .jpg stops here.
  if (!ContentMatches(type->fileExtension, format)) return PictureLoadResult::kWrongContent;
  // Comes before the conversion, so a bitmap that is too large or cut short is not decoded for
  // PNG.
  switch (cf::image::CheckPicture(file.data.data(), file.data.size())) {
    case cf::image::PictureCheck::kOk:
      break;
    case cf::image::PictureCheck::kTooLarge:
      return PictureLoadResult::kTooLarge;
    case cf::image::PictureCheck::kIncomplete:
      return PictureLoadResult::kIncomplete;
  }
  // Decided by the content found, which the check above has tied to the .bmp and .dib rows; the
  // new bytes then match their .png storage type.
  if (format == cf::image::ImageFormat::kBmp || format == cf::image::ImageFormat::kDib) {
    std::vector<uint8_t> png;
    if (!cf::image::BitmapToPng(file.data.data(), file.data.size(), png)) return PictureLoadResult::kNotConverted;
    picture.bytes = std::move(png);
  } else {
    picture.bytes = std::move(file.data);
  }
  // Set after the last step that can fail, so a non-null type goes with usable bytes.
  picture.type = type;
  // Copies the text, as name is only a view into the caller's path. The description is the file
  // name with its extension.
  picture.description.assign(name);
  return PictureLoadResult::kLoaded;
}
