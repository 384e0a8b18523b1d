// OLE pictures: the picture objects hosts hand to the canvas, that the page
// drawing makes of a sheet's pictures and that the canvas gives back as
// pictures of its figures. A bitmap picture is decoded from a PNG, JPEG or
// bitmap file and keeps that file, so that saving it gives the same bytes
// back; an enhanced-metafile picture holds a finished recording. Sizes are
// HIMETRIC (0.01 mm); bitmaps count 96 pixels to the inch.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/gdi/clipboard.h"
#include "platform/gdi/device_context.h"

namespace cf::gdi {

inline constexpr LONG kHimetricPerInch = 2540;

struct IPicture : IUnknown {
  static constexpr GUID kIid = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
  // PICTYPE_BITMAP or PICTYPE_ENHMETAFILE.
  virtual HRESULT get_Type(SHORT* type) = 0;
  virtual HRESULT get_Width(LONG* width) = 0;
  virtual HRESULT get_Height(LONG* height) = 0;
  // Draws the source rectangle (HIMETRIC, its y counted upward from the
  // picture's bottom edge) into the destination (x, y, cx, cy) in logical
  // units: the source's lower left corner lands on (x, y), so a negative cy
  // draws the picture upright. `bounds` is not used.
  virtual HRESULT Render(DeviceContext* dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc,
                         LONG cySrc, const RECT* bounds) = 0;
  // Writes the picture as a file into the stream: a bitmap picture the file
  // it was loaded from, a metafile picture a PNG of it at 192 dots per inch.
  virtual HRESULT SaveAsFile(IStream* stream, BOOL saveMemCopy, LONG* size) = 0;
  // What it holds, for the clipboard: a bitmap (its pixels on white) or the
  // recording.
  virtual const Picture& Contents() = 0;
};

// A picture from the bytes of a PNG, JPEG, BMP or DIB file; null for any
// other format or a picture that does not decode.
ComPtr<IPicture> LoadPicture(std::span<const uint8_t> bytes);
// The same from `size` bytes of a stream at its position: S_OK,
// E_INVALIDARG for no stream or a size outside 1 to 1 GiB,
// CTL_E_INVALIDPICTURE for bytes that make no picture, or the stream's
// error; the stream stands after the bytes read.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID iid, void** out);
// A picture of a finished recording of the given HIMETRIC size (a size
// below 1 takes the recording's bounds at its resolution); null for no
// recording.
ComPtr<IPicture> CreateMetafilePicture(std::shared_ptr<const Metafile> metafile, LONG width, LONG height);

inline constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A017Cu);

}  // namespace cf::gdi
