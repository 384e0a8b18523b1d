// Pixel checks over image device contexts: which pixels have a colour,
// how many, and the box around them.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"

namespace cf::test {

// The box around the pixels, both edges inclusive; right < left when empty.
struct PixelBox {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  int32_t Width() const { return Empty() ? 0 : right - left + 1; }
  int32_t Height() const { return Empty() ? 0 : bottom - top + 1; }
  bool operator==(const PixelBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PixelBox& b) {
  return os << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The pixels of an image as 0x00BBGGRR colours, row by row.
class Pixels {
 public:
  explicit Pixels(gdi::DeviceContext& dc) { Read(dc.Surface()); }
  explicit Pixels(cairo_surface_t* surface) { Read(surface); }

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  // The colour of a pixel; CLR_INVALID outside the image.
  COLORREF At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return gdi::CLR_INVALID;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
  }

  template <typename Match>
  PixelBox BoxWhere(Match match) const {
    PixelBox box{m_width, m_height, -1, -1};
    for (int32_t y = 0; y < m_height; ++y)
      for (int32_t x = 0; x < m_width; ++x)
        if (match(At(x, y))) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x);
          box.bottom = std::max(box.bottom, y);
        }
    if (box.right < 0) return PixelBox{};
    return box;
  }
  template <typename Match>
  int64_t CountWhere(Match match) const {
    int64_t n = 0;
    for (COLORREF c : m_pixels) n += match(c) ? 1 : 0;
    return n;
  }
  PixelBox BoxOf(COLORREF color) const {
    return BoxWhere([color](COLORREF c) { return c == color; });
  }
  int64_t CountOf(COLORREF color) const {
    return CountWhere([color](COLORREF c) { return c == color; });
  }
  // Everything that is not the white paper.
  PixelBox InkBox() const {
    return BoxWhere([](COLORREF c) { return c != 0xFFFFFF; });
  }
  int64_t InkCount() const {
    return CountWhere([](COLORREF c) { return c != 0xFFFFFF; });
  }
  // The pixels of one row between two columns (inclusive) that have the colour.
  std::string Row(int32_t y, int32_t x0, int32_t x1, COLORREF color) const {
    std::string s;
    for (int32_t x = x0; x <= x1; ++x) s += At(x, y) == color ? '#' : '.';
    return s;
  }
  // Where two images differ: empty when every pixel agrees, else the size
  // or the first pixels that differ and how many do.
  static std::string Differences(const Pixels& a, const Pixels& b) {
    if (a.m_width != b.m_width || a.m_height != b.m_height) return "the images differ in size";
    std::string where;
    int64_t count = 0;
    for (int32_t y = 0; y < a.m_height; ++y)
      for (int32_t x = 0; x < a.m_width; ++x)
        if (a.At(x, y) != b.At(x, y) && ++count <= 3)
          where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, at" + where;
  }
  std::string Column(int32_t x, int32_t y0, int32_t y1, COLORREF color) const {
    std::string s;
    for (int32_t y = y0; y <= y1; ++y) s += At(x, y) == color ? '#' : '.';
    return s;
  }

 private:
  void Read(cairo_surface_t* surface) {
    if (!surface) return;
    cairo_surface_flush(surface);
    m_width = cairo_image_surface_get_width(surface);
    m_height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    m_pixels.resize(static_cast<size_t>(m_width) * m_height);
    for (int32_t y = 0; y < m_height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int32_t x = 0; x < m_width; ++x) {
        const uint32_t v = row[x];
        m_pixels[static_cast<size_t>(y) * m_width + x] = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
      }
    }
  }

  int32_t m_width = 0, m_height = 0;
  std::vector<COLORREF> m_pixels;
};

}  // namespace cf::test
