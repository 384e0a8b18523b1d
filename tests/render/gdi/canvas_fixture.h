// An image to draw the renderers into: a device context of a size and
// resolution with a render context over it, at a zoom and print scale.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/device_context.h"
#include "render/document/render_context.h"
#include "tests/platform/pixel_probe.h"

namespace cf::test {

struct Canvas {
  explicit Canvas(int width, int height, int dpi = 96, int zoom = 100, int scale = 100)
      : dc(gdi::DeviceContext::CreateImage(width, height, dpi, dpi)) {
    context.SetDC(dc.get());
    context.SetResolution(dpi, dpi);
    context.SetZoom(zoom * scale / 100);
    context.SetLayoutScale(scale * 96 / 100);
  }
  Pixels Read() { return Pixels(*dc); }

  std::unique_ptr<gdi::DeviceContext> dc;
  RenderContext context;
};

// The folder of the golden pictures.
inline std::string GoldenDir() { return std::string(CELLFORGE_TEST_DATA) + "/render"; }

// Compares an image with a golden PNG: at most `tolerance` pixels may
// differ. With CELLFORGE_UPDATE_GOLDENS set the golden is written instead.
// Answers an empty text when they agree, else what differs.
std::string CompareWithGolden(gdi::DeviceContext& dc, const std::string& name, int tolerance = 4);

}  // namespace cf::test
