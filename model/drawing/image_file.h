// Picture files for new pictures: CLoadMemoryFile reads a whole file into
// memory; LoadPictureFile reads an image file the host names, checks that
// its bytes are the picture type its extension says, converts bitmaps to
// PNG and gives the bytes with the media type they are stored under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

// A whole file in memory.
class CLoadMemoryFile {
 public:
  CLoadMemoryFile() = default;
  virtual ~CLoadMemoryFile() = default;
  CLoadMemoryFile(const CLoadMemoryFile&) = delete;
  CLoadMemoryFile& operator=(const CLoadMemoryFile&) = delete;

  // Reads the whole regular file at `path` (UTF-16): 1 when every byte was
  // read, else 0 with an empty image. The previous bytes are freed first.
  // Refused: a path that is no valid UTF-16, a file that cannot be opened,
  // anything but a regular file (directories, FIFOs, devices), a file above
  // the size limit, one that changes while it is read, and an empty file.
  int LoadFile(std::u16string_view path);
  // Frees the bytes.
  void Clear();

  // The largest file LoadFile takes, in bytes (50 MiB unless set).
  static uint32_t GetSizeLimit();
  static void SetSizeLimit(uint32_t bytes);
  static constexpr uint32_t kDefaultSizeLimit = 50u * 1024u * 1024u;

  uint32_t size = 0;       // byte count
  std::vector<BYTE> data;  // the bytes; empty when nothing is loaded
};

// How a picture file is stored in the package, by its file extension.
struct PictureFileType {
  const char16_t* fileExtension;  // as the file is named, lower case (".jpg")
  const char16_t* extension;      // the stored part's extension (".jpeg")
  const char16_t* contentType;    // the content-type Default of `extension`
  uint32_t mediaFlag;             // the book's media bit: 1 JPEG, 2 GIF, 4 PNG, 8 WMF, 16 EMF, 32 TIFF
};

// The type for a file name's extension (after the last "." that follows
// the first character of the name, compared without case); null for no
// extension or one that no picture type has.
const PictureFileType* FindPictureFileType(std::u16string_view fileName);

// Results of LoadPictureFile.
enum class PictureLoadResult {
  kLoaded,
  kNoExtension,    // the name has no extension
  kUnsupported,    // an extension that is no picture type
  kRefused,        // a picture type that cannot be stored here (PICT)
  kUnreadable,     // CLoadMemoryFile refused the file
  kWrongContent,   // the bytes are not the type the extension says
  kNotConverted,   // a bitmap that could not be converted to PNG
  kTooLarge,       // it declares more pixels than readers take (cf::image::CheckPicture)
  kIncomplete,     // its data is cut short or damaged (cf::image::CheckPicture)
};

// A picture ready to become a media part.
struct PictureImage {
  std::vector<BYTE> bytes;                // as stored (a bitmap already converted to PNG)
  const PictureFileType* type = nullptr;  // the stored type
  std::u16string description;             // the file name without its folder

  void Clear();
};

// Reads and checks the image file at `path` into `picture` (cleared first,
// and left clear on failure). A BMP or DIB is converted to PNG; a PICT is
// refused, as nothing here can convert it; so is a picture bomb (too many
// pixels declared) and a picture whose data is not whole.
PictureLoadResult LoadPictureFile(std::u16string_view path, PictureImage& picture);
