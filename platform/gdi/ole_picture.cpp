// OLE pictures over decoded images and recordings.
#include "platform/gdi/ole_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/image/image.h"

namespace cf::gdi {
namespace {

// The largest file a picture is loaded from.
constexpr LONG kMostPictureBytes = LONG{1} << 30;
// Metafile pictures are saved as PNGs at this resolution, at most this many
// pixels a side.
constexpr int32_t kSaveDpi = 192;
// Each side is limited on its own: 8192 pixels at 192 dots per inch cover about 108,373 HIMETRIC,
// and a longer side is scaled down to fit.
constexpr int32_t kMostSavedSide = 8192;

// A cairo image of decoded pixels, premultiplied as cairo takes them.
cairo_surface_t* SurfaceOf(const image::DecodedPicture& picture) {
  // The decoded rows hold 4 bytes a pixel in the order blue, green, red, alpha. The caller owns
  // the surface returned; null means cairo could not make one.
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  cairo_surface_t* surface = cairo_image_surface_create(picture.hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
  // cairo reports failure through an error surface, not a null pointer, so the status is checked
  // before the pixels are touched.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    // Source rows are packed at w * 4 bytes, while cairo's stride may include padding, so each row
    // start is computed separately for both.
    const uint8_t* src = picture.pixels.data() + static_cast<size_t>(y) * w * 4;
    auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x, src += 4) {
      const uint32_t a = src[3];
      // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives (25600 + 127) / 255 =
      // 100. No channel can come out above its alpha, which premultiplied pixels require.
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      dst[x] = picture.hasAlpha ? (a << 24) | (pre(src[2]) << 16) | (pre(src[1]) << 8) | pre(src[0])
                                : 0xFF000000u | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
    }
  }
  // Pixels written behind cairo's back must be announced, or it may go on using what it cached
  // before.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The product is taken in 64 bits and the result capped, so a huge pixel count cannot wrap.
// Fractions are dropped: at 96 pixels to the inch, 100 pixels give 2645.
LONG PixelsToHimetric(uint32_t pixels) {
  return static_cast<LONG>(std::min<int64_t>(int64_t{pixels} * kHimetricPerInch / kScreenDpi, INT32_MAX));
}

// Derived constructors fill in m_contents; the getters and Render then depend on its type and
// size. Render does the coordinate work and leaves Draw a box for the whole picture.
class PictureBase : public RefCounted<IPicture> {
 public:
  HRESULT get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    *type = static_cast<SHORT>(m_contents.type);
    return S_OK;
  }
  HRESULT get_Width(LONG* width) override {
    if (!width) return E_POINTER;
    *width = m_contents.width;
    return S_OK;
  }
  HRESULT get_Height(LONG* height) override {
    if (!height) return E_POINTER;
    *height = m_contents.height;
    return S_OK;
  }

  HRESULT Render(DeviceContext* dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc,
                 const RECT*) override {
    if (!dc) return E_POINTER;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;
    const double w = m_contents.width, h = m_contents.height;
    // Where the whole picture lands: its left and right edges, its top
    // (HIMETRIC y = h) and its bottom (y = 0).
    const double kx = static_cast<double>(cx) / cxSrc, ky = static_cast<double>(cy) / cySrc;
    // For a 2000 x 1000 picture drawn whole at (0, 100) with cx = 200 and cy = -100, kx is 0.1 and
    // ky is -0.1. The box then runs from (0, 0) to (200, 100), which is upright.
    const double left = x - xSrc * kx, right = x + (w - xSrc) * kx;
    const double top = y + (h - ySrc) * ky, bottom = y - ySrc * ky;
    const bool whole = xSrc == 0 && ySrc == 0 && cxSrc == m_contents.width && cySrc == m_contents.height;
    int saved = 0;
    // The box covers the whole picture even when a part is asked for, so the clip keeps the rest
    // from being painted. min and max put the corners in order for negative extents.
    if (!whole) {
      saved = dc->SaveDC();
      dc->IntersectClipRect(std::min(x, x + cx), std::min(y, y + cy), std::max(x, x + cx), std::max(y, y + cy));
    }
    // A tiny source rectangle can blow the edges up enormously; clamping first keeps the rounded
    // value within 32 bits.
    const auto round = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e9, 1e9))); };
    const RECT box{round(left), round(top), round(right), round(bottom)};
    Draw(*dc, box);
    if (saved) dc->RestoreDC(saved);
    return S_OK;
  }

  const Picture& Contents() override { return m_contents; }

 protected:
  // Draws the whole picture so that its top-left corner is the box's
  // (left, top) and its bottom-right corner (right, bottom), which may lie
  // left of or above the first: the picture is then mirrored.
  virtual void Draw(DeviceContext& dc, const RECT& box) = 0;

  Picture m_contents;
};

// Takes over the surface and keeps the file's bytes beside it: drawing uses the surface, saving
// uses the bytes.
class ImagePicture final : public PictureBase {
 public:
  ImagePicture(std::vector<uint8_t> file, cairo_surface_t* surface, uint32_t width, uint32_t height)
      : m_file(std::move(file)), m_surface(surface), m_pixelWidth(width), m_pixelHeight(height) {
    m_contents.type = PICTYPE_BITMAP;
    m_contents.width = PixelsToHimetric(width);
    m_contents.height = PixelsToHimetric(height);
    // A JPEG goes into a PDF page as the file it is, not as pixels.
    if (image::DetectFormat(m_file.data(), m_file.size()) == image::ImageFormat::kJpeg) {
      // With no destroy callback, cairo only borrows these bytes. m_file must therefore stay
      // unchanged while the surface exists; the destructor drops the surface before the members
      // go.
      cairo_surface_set_mime_data(m_surface, CAIRO_MIME_TYPE_JPEG, m_file.data(), m_file.size(), nullptr, nullptr);
    }
  }
  ~ImagePicture() override { cairo_surface_destroy(m_surface); }

  HRESULT SaveAsFile(IStream* stream, BOOL, LONG* size) override {
    if (!stream) return E_POINTER;
    ULONG written = 0;
    const HRESULT hr = stream->Write(m_file.data(), static_cast<ULONG>(m_file.size()), &written);
    // The count is reported before the result is judged, so a failed or short write still tells
    // how much went out.
    if (size) *size = static_cast<LONG>(written);
    if (FAILED(hr)) return hr;
    return written == m_file.size() ? S_OK : STG_E_MEDIUMFULL;
  }

  const Picture& Contents() override {
    // The bitmap on white, made when first asked for.
    std::call_once(m_bitmapMade, [this] {
      // A 24-bit bitmap has no alpha, hence the white ground painted under the picture. call_once
      // makes concurrent first callers wait for the finished bitmap.
      auto bitmap = std::make_shared<Bitmap>(static_cast<int32_t>(m_pixelWidth), static_cast<int32_t>(m_pixelHeight), 24);
      cairo_t* cr = cairo_create(bitmap->Surface());
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_surface(cr, m_surface, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(bitmap->Surface());
      m_contents.bitmap = std::move(bitmap);
    });
    return m_contents;
  }

 protected:
  void Draw(DeviceContext& dc, const RECT& box) override {
    // The differences keep their sign, so a mirrored box arrives as a negative width or height.
    dc.DrawImage(box.left, box.top, box.right - box.left, box.bottom - box.top, m_surface, 0, 0, m_pixelWidth,
                 m_pixelHeight);
  }

 private:
  std::vector<uint8_t> m_file;
  cairo_surface_t* m_surface;
  uint32_t m_pixelWidth, m_pixelHeight;
  std::once_flag m_bitmapMade;
};

class MetafilePicture final : public PictureBase {
 public:
  MetafilePicture(std::shared_ptr<const Metafile> metafile, LONG width, LONG height) {
    m_contents.type = PICTYPE_ENHMETAFILE;
    m_contents.metafile = std::move(metafile);
    m_contents.width = width;
    m_contents.height = height;
  }

  HRESULT SaveAsFile(IStream* stream, BOOL, LONG* size) override {
    if (!stream) return E_POINTER;
    // Cleared early so that a failure before the write reports zero bytes.
    if (size) *size = 0;
    // A width of 21000 HIMETRIC gives 21000 * 192 / 2540 = 1587 pixels; the lower bound of 1 keeps
    // a very thin picture from having no pixels.
    const auto side = [](LONG himetric) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{himetric} * kSaveDpi / kHimetricPerInch, 1, kMostSavedSide));
    };
    const int32_t w = side(m_contents.width), h = side(m_contents.height);
    std::unique_ptr<DeviceContext> dc = DeviceContext::CreateImage(w, h, kSaveDpi, kSaveDpi, true);
    if (!dc) return E_OUTOFMEMORY;
    Draw(*dc, RECT{0, 0, w, h});
    std::vector<uint8_t> png;
    if (!dc->EncodePng(png)) return E_FAIL;
    ULONG written = 0;
    const HRESULT hr = stream->Write(png.data(), static_cast<ULONG>(png.size()), &written);
    if (size) *size = static_cast<LONG>(written);
    if (FAILED(hr)) return hr;
    return written == png.size() ? S_OK : STG_E_MEDIUMFULL;
  }

 protected:
  void Draw(DeviceContext& dc, const RECT& box) override { dc.PlayMetafile(*m_contents.metafile, box); }
};

}  // namespace

ComPtr<IPicture> LoadPicture(std::span<const uint8_t> bytes) {
  image::DecodedPicture decoded;
  if (bytes.empty() || !image::DecodePicture(bytes.data(), bytes.size(), decoded)) return nullptr;
  cairo_surface_t* surface = SurfaceOf(decoded);
  if (!surface) return nullptr;
  return ComPtr<IPicture>::Attach(new ImagePicture(std::vector<uint8_t>(bytes.begin(), bytes.end()), surface,
                                                   decoded.width, decoded.height));
}

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream || size < 1 || size > kMostPictureBytes) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  // The buffer is sized by the caller's figure before anything is read, so a failed allocation is
  // turned into a result code here.
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
  if (FAILED(hr)) return hr;
  // A stream may hold fewer bytes than asked for. Only those read are decoded, and none at all
  // ends as CTL_E_INVALIDPICTURE.
  bytes.resize(read);
  ComPtr<IPicture> picture = LoadPicture(bytes);
  if (!picture) return CTL_E_INVALIDPICTURE;
  // The caller gets a reference of its own for the interface asked for; the local one is released
  // on return.
  return picture->QueryInterface(iid, out);
}

ComPtr<IPicture> CreateMetafilePicture(std::shared_ptr<const Metafile> metafile, LONG width, LONG height) {
  if (!metafile) return nullptr;
  // One missing extent replaces both, so the size comes wholly from the recording.
  if (width < 1 || height < 1) {
    const RECT& b = metafile->GetBounds();
    // The bounds include their last pixel, hence the + 1: 0 to 95 at 96 dots per inch is 96
    // pixels, or 2540 HIMETRIC. An empty recording counts as one pixel.
    const int64_t pw = metafile->IsEmpty() ? 1 : b.right - b.left + 1, ph = metafile->IsEmpty() ? 1 : b.bottom - b.top + 1;
    width = static_cast<LONG>(pw * kHimetricPerInch / std::max(metafile->DpiX(), 1));
    height = static_cast<LONG>(ph * kHimetricPerInch / std::max(metafile->DpiY(), 1));
  }
  // The division can yield 0, as for one pixel at 3000 dots per inch, so each extent is raised to
  // at least 1.
  return ComPtr<IPicture>::Attach(new MetafilePicture(std::move(metafile), std::max<LONG>(width, 1),
                                                      std::max<LONG>(height, 1)));
}

}  // namespace cf::gdi
