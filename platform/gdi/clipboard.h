// Pictures and the clipboard. A picture is what an OLE picture holds: a
// bitmap, a metafile or an enhanced metafile (here: a finished recording),
// with its size in HIMETRIC (0.01 mm). The clipboard is the process's own:
// one opener at a time puts data of a format on it and a reader takes it
// off, as the spreadsheet program's paste does with the canvas pictures.
#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace cf::gdi {

inline constexpr int PICTYPE_NONE = 0;
inline constexpr int PICTYPE_BITMAP = 1;
inline constexpr int PICTYPE_METAFILE = 2;
inline constexpr int PICTYPE_ENHMETAFILE = 4;

inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr LONG MM_ANISOTROPIC = 8;

struct Picture {
  int type = PICTYPE_NONE;
  std::shared_ptr<const Bitmap> bitmap;
  std::shared_ptr<const Metafile> metafile;  // a metafile or an enhanced metafile
  LONG width = 0, height = 0;                // HIMETRIC
};

// A metafile as the clipboard holds it: mapping mode, extents, the drawing.
struct METAFILEPICT {
  LONG mm = MM_ANISOTROPIC;
  LONG xExt = 0, yExt = 0;  // HIMETRIC
  std::shared_ptr<const Metafile> hMF;
};

// One format's data on the clipboard.
struct ClipboardData {
  UINT format = 0;
  std::shared_ptr<const Bitmap> bitmap;
  METAFILEPICT metafilePict;
  std::shared_ptr<const Metafile> enhMetafile;
};

// Opens the clipboard for this thread; FALSE while another thread has it open.
BOOL OpenClipboard();
// Removes everything; only while open by this thread.
BOOL EmptyClipboard();
// Puts data of its format on the clipboard (replacing that format's);
// only while open by this thread.
BOOL SetClipboardData(const ClipboardData& data);
BOOL CloseClipboard();
// What the clipboard holds of a format.
std::optional<ClipboardData> GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);

// Opens and empties the clipboard, puts the picture on it by its type (a
// bitmap as a new bitmap of its pixels, a metafile as a metafile picture of
// its size, an enhanced metafile as itself) and closes it. A null or empty
// picture leaves the clipboard empty. The caller keeps its picture.
void CopyPictureToClipboard(const Picture* picture);

}  // namespace cf::gdi
