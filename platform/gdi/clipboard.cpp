// The process's clipboard.
#include "platform/gdi/clipboard.h"

#include <cairo.h>

#include <map>
#include <mutex>

namespace cf::gdi {
namespace {

// Keeps one clipboard for the whole process, a map from format to data behind a mutex. A writer
// opens, empties, sets and closes on one thread, since changes are let through only for the thread
// whose id was stored at opening. Readers need not open it and get a copy of the entry, whose
// pictures stay shared. Each call that touches the data takes the lock itself and std::mutex is
// not recursive, so CopyPictureToClipboard holds no lock while it calls the others.
struct Clipboard {
  std::mutex mutex;
  bool open = false;
  std::thread::id owner;
  std::map<UINT, ClipboardData> data;
};

Clipboard& TheClipboard() {
  static Clipboard clipboard;
  return clipboard;
}

bool OpenHere(const Clipboard& c) { return c.open && c.owner == std::this_thread::get_id(); }

// A bitmap of another's pixels.
std::shared_ptr<const Bitmap> CopyOf(const Bitmap& source) {
  auto copy = std::make_shared<Bitmap>(source.Width(), source.Height(), source.BitCount());
  cairo_t* cr = cairo_create(copy->Surface());
  cairo_set_source_surface(cr, source.Surface(), 0, 0);
  // SOURCE replaces the new bitmap's pixels, alpha included, where cairo's default operator would
  // blend over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

}  // namespace

BOOL OpenClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The owner may open again, but openings are not counted: a single CloseClipboard ends them all.
  if (c.open && c.owner != std::this_thread::get_id()) return 0;
  c.open = true;
  c.owner = std::this_thread::get_id();
  return 1;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return 0;
  c.data.clear();
  return 1;
}

BOOL SetClipboardData(const ClipboardData& data) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return 0;
  c.data[data.format] = data;
  return 1;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return 0;
  c.open = false;
  return 1;
}

std::optional<ClipboardData> GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.data.find(format);
  if (it == c.data.end()) return std::nullopt;
  return it->second;
}

bool IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format).has_value(); }

void CopyPictureToClipboard(const Picture* picture) {
  if (!OpenClipboard()) return;
  EmptyClipboard();
  if (picture) {
    ClipboardData data;
    switch (picture->type) {
      case PICTYPE_BITMAP:
        if (picture->bitmap) {
          data.format = CF_BITMAP;
          data.bitmap = CopyOf(*picture->bitmap);
        }
        break;
      case PICTYPE_METAFILE:
        if (picture->metafile) {
          data.format = CF_METAFILEPICT;
          data.metafilePict = METAFILEPICT{MM_ANISOTROPIC, picture->width, picture->height, picture->metafile};
        }
        break;
      case PICTYPE_ENHMETAFILE:
        if (picture->metafile) {
          data.format = CF_ENHMETAFILE;
          data.enhMetafile = picture->metafile;
        }
        break;
      default:
        break;
    }
    // Format 0 means the picture had nothing to give, so the clipboard stays as empty as
    // EmptyClipboard left it.
    if (data.format != 0) SetClipboardData(data);
  }
  CloseClipboard();
}

}  // namespace cf::gdi
